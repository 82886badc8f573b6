// A second process for the settings-file tests: "KT.MemIniFile.Holder <file>". It opens the file
// with an exclusive lock, as another program that holds it without sharing, and prints "ready"
// (or "failed" and ends with 1). At the first line on its standard input it prints "unchanged"
// or "changed" (the file at the path against its content when taken), lets go and prints
// "released"; at the second line it ends.
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/types/KT.Base.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Content(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Say(const char* Line) {
    std::puts(Line);
    std::fflush(stdout);
}

bool AwaitLine() {
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1)
        if (c == '\n')
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    KT::TLibraryScope library;
    const std::string path = argv[1];
    const std::string taken = Content(path);
    const int holder = OpenLockFileExclusive(KTStr::FromUTF8(path));
    Say(holder >= 0 ? "ready" : "failed");
    if (holder < 0)
        return 1;
    AwaitLine();
    Say(Content(path) == taken ? "unchanged" : "changed");
    close(holder);
    Say("released");
    AwaitLine();
    return 0;
}
