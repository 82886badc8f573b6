// A second process for the named-mutex tests: "KT.SysMutex.Holder <name> lock|create".
// It locks (or only creates) the mutex, prints "ready", then waits for a line on its standard
// input before it unlocks and ends. A test that kills it instead leaves the mutex abandoned.
#include "base/core/KT.Utf8.h"
#include "base/synchronization/KT.SysMutex.h"
#include "base/types/KT.Base.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    KT::TLibraryScope library;
    const std::u16string name = KTStr::FromUTF8(argv[1]);
    const bool lock = std::strcmp(argv[2], "lock") == 0;
    auto mutex = lock ? TktMutex::Lock(name, 5000) : TktMutex::Create(name);
    if (!mutex)
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[16];
    (void)!read(STDIN_FILENO, line, sizeof line);
    if (lock)
        mutex->UnLock(true);
    return 0;
}
