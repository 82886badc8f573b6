// A second program on a profile, for the profile lock tests:
//   CR.Profile.Holder open <data root> <options>   opens the profile (registers as a client)
//   CR.Profile.Holder exclusive <data root>        holds exclusive use of the profile
//   CR.Profile.Holder options <data root>          holds the options lock
// Each tries without waiting and prints "ready <lock file>", or "failed <error ordinal>" and
// ends with 1; then it waits for a line on its standard input before it lets go and ends.
#include "base/core/KT.Utf8.h"
#include "base/profile/CR.Profile.h"
#include "base/types/KT.Base.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int Report(bool Ok, const TFilePath& LockFile, TProfileLockError Error) {
    if (Ok)
        std::printf("ready %s\n", KTStr::ToUTF8(LockFile.Text()).c_str());
    else
        std::printf("failed %d\n", static_cast<int>(Error));
    std::fflush(stdout);
    return Ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    KT::TLibraryScope library;
    const std::string mode = argv[1];
    const TFilePath root(KTStr::FromUTF8(argv[2]));
    const TFileSeg options(KTStr::FromUTF8(argc > 3 ? argv[3] : "Default"));
    auto profile = NewProfile({TcrUId::New(), TFileSeg(u"Holder"), root, options});
    std::shared_ptr<IProfileLockScope> scope;
    TProfileLockError error = TProfileLockError::None;
    int result = 2;
    if (mode == "open") {
        const bool ok = profile->TryOpen(error) == TProfileOpenResult::Success;
        result = Report(ok, ok ? profile->GetLock()->GetSharedFile() : TFilePath(), error);
    } else if (mode == "exclusive" || mode == "options") {
        profile->GetPaths()->Materialize();
        scope = mode == "exclusive" ? profile->GetLock()->TryExclusive(TFilePath(), error, 0)
                                    : profile->GetLock()->TryOptions(error, 0);
        result = Report(scope != nullptr, scope ? scope->GetLockFile() : TFilePath(), error);
    }
    if (result != 0)
        return result;
    char line[16];
    (void)!read(STDIN_FILENO, line, sizeof line);
    return 0;
}
