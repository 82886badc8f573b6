// A second process for the lock-file tests: "KT.IPCLock.Holder read|write|mutex <lock file>" or
// "KT.IPCLock.Holder scope <folder>". It takes the lock without waiting (or makes a folder scope),
// prints "ready" (or "failed" and ends with 1), then waits
// for a line on its standard input before it releases the lock and ends. A test that kills it
// instead shows what a crash leaves behind.
#include "base/core/KT.Utf8.h"
#include "base/files/KT.IPCLock.h"
#include "base/profile/CR.FolderScope.h"
#include "base/types/KT.Base.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

bool TakeLock(const std::string& Mode, const std::shared_ptr<IRWLock>& RW,
              const std::shared_ptr<IMutex>& Mutex) {
    if (Mode == "read")
        return RW->TryBeginRead();
    if (Mode == "write")
        return RW->TryBeginWrite();
    return Mode == "mutex" && Mutex->TryLock();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    KT::TLibraryScope library;
    const std::string mode = argv[1];
    const std::u16string path = KTStr::FromUTF8(argv[2]);
    auto rw = NewFileRWLock(path);
    auto mutex = NewFileLockMutex(path);
    auto scope = mode == "scope" ? NewFolderScope(path) : nullptr;
    const bool locked = scope || TakeLock(mode, rw, mutex);
    std::puts(locked ? "ready" : "failed");
    std::fflush(stdout);
    if (!locked)
        return 1;
    char line[16];
    (void)!read(STDIN_FILENO, line, sizeof line);
    // Dropping the objects releases the lock file (the last scope empties its folder).
    return 0;
}
