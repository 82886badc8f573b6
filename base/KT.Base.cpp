#include "KT.Base.h"

#include "KT.Log.h"

namespace KT {

void InitLibrary() { KTLog::ClassCreate(); }

void DoneLibrary() { KTLog::ClassDestroy(); }

} // namespace KT
