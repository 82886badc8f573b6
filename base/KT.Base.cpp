#include "KT.Base.h"

#include "KT.Log.h"
#include "KT.TypeEx.h"

namespace KT {

void InitLibrary() {
    KTLog::ClassCreate();
    KTType::ClassCreate();
}

void DoneLibrary() { KTLog::ClassDestroy(); }

} // namespace KT
