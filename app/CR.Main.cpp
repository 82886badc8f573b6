// Program entry of Cantorellia.
#include "CantorelliaVersion.h"
#include "KT.Base.h"
#include "KT.Log.h"

int main() {
    KT::TLibraryScope library;
    KTLog::InfoFmt(u"Cantorellia", u"%s %s started", {u"Cantorellia", CANTORELLIA_VERSION_TEXT});
    return 0;
}
