// Program entry of Cantorellia.
#include "base/core/KT.Log.h"
#include "base/system/CantorelliaVersion.h"
#include "base/types/KT.Base.h"

#include <csignal>

int main() {
    // Writes to a closed pipe or socket raise an error where they happen instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    KT::TLibraryScope library;
    KTLog::InfoFmt(u"Cantorellia", u"%s %s started", {u"Cantorellia", CANTORELLIA_VERSION_TEXT});
    return 0;
}
