#include "base/system/KT.Port.h"

#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"

#include <dlfcn.h>
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::u16string ShellFolder(int32_t CSIDL) {
    return ExcludeTrailingDelim(ShellFolderPath(CSIDL));
}

// The value of $XDG_DOCUMENTS_DIR in a user-dirs.dirs text: "$HOME/name" or "/path", quoted.
// Empty when the line is missing, malformed, or names the home folder itself (which disables it).
std::u16string UserDirsDocuments(std::u16string_view Text, std::u16string_view Home) {
    static constexpr std::u16string_view Key = u"XDG_DOCUMENTS_DIR=\"";
    static constexpr std::u16string_view HomeVar = u"$HOME";
    std::u16string found;
    for (const std::u16string& line : SplitLines(Text, true)) {
        if (!line.starts_with(Key) || !line.ends_with(u'"') || line.size() == Key.size())
            continue;
        std::u16string value = line.substr(Key.size(), line.size() - Key.size() - 1);
        if (value.starts_with(HomeVar) && !Home.empty())
            value = std::u16string(Home) + value.substr(HomeVar.size());
        found = IsRelativePath(value) ? std::u16string() : ExcludeTrailingDelim(value);
    }
    return found == Home ? std::u16string() : found;
}

std::u16string DocumentsFolder() {
    if (const char* moved = std::getenv("XDG_DOCUMENTS_DIR"); moved != nullptr && moved[0] == '/')
        return ExcludeTrailingDelim(KTStr::FromUTF8(moved));
    const std::u16string home = ShellFolder(CSIDL_PROFILE);
    const std::u16string config = ShellFolder(CSIDL_APPDATA);
    if (!config.empty()) {
        const std::u16string listed = UserDirsDocuments(LoadFileAsString(config + u"/user-dirs.dirs"), home);
        if (!listed.empty())
            return listed;
    }
    return home.empty() ? home : home + u"/Documents";
}

} // namespace

// ---- Well-known folders -----------------------------------------------------------------------

std::u16string KnownFolderPath(const TGUID& FolderId) {
    if (FolderId == FOLDERID_ProgramData || FolderId == FOLDERID_LocalAppData)
        return ShellFolder(CSIDL_COMMON_APPDATA);
    if (FolderId == FOLDERID_RoamingAppData)
        return ShellFolder(CSIDL_APPDATA);
    if (FolderId == FOLDERID_PublicDocuments || FolderId == FOLDERID_Documents)
        return DocumentsFolder();
    return {};
}

std::u16string ProgramDataDir() {
    return KnownFolderPath(FOLDERID_ProgramData);
}

std::u16string CommonAppDataDir() {
    return ProgramDataDir();
}

std::u16string PublicDocumentsDir() {
    return KnownFolderPath(FOLDERID_PublicDocuments);
}

std::u16string UserAppDataDir() {
    return KnownFolderPath(FOLDERID_RoamingAppData);
}

// ---- Shared libraries -------------------------------------------------------------------------

TLibHandle PortLoadLibrary(std::u16string_view Path) {
    if (Path.empty() || Path.front() != HostPathDelim)
        return nullptr;
    return dlopen(KTStr::ToUTF8(Path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void PortFreeLibrary(TLibHandle Handle) {
    if (Handle != nullptr)
        dlclose(Handle);
}

void* PortGetProcAddress(TLibHandle Handle, std::u16string_view Name) {
    if (Handle == nullptr || Name.empty())
        return nullptr;
    return dlsym(Handle, KTStr::ToUTF8(Name).c_str());
}

// ---- User and clock ---------------------------------------------------------------------------

std::u16string LoggedOnUserName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_name == nullptr)
        return {};
    return KTStr::FromUTF8(result->pw_name);
}

int64_t NanoClock() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
