#include "base/files/KT.FileSecurity.h"

#include "base/core/KT.FilePath.h"
#include "base/core/KT.Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The process's umask, read without changing it (umask() itself can only be read by setting it,
// which races with other threads creating files). All bits when it cannot be read, so that
// nothing is granted then.
mode_t CurrentUmask() {
    mode_t mask = 0777;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

bool TrusteeReadBit(TFileTrustee Trustee, mode_t& Bit) {
    switch (Trustee) {
    case TFileTrustee::Users:
        Bit = S_IRGRP;
        return true;
    case TFileTrustee::Everyone:
        Bit = S_IROTH;
        return true;
    }
    return false;
}

bool MayDeleteFrom(const std::string& Path, const struct stat& Info) {
    std::string folder = KTStr::ToUTF8(TFilePath(KTStr::FromUTF8(Path)).Parent().Text());
    if (folder.empty() || folder == Path) // a bare name lies in the current folder
        folder = ".";
    struct stat folderInfo {};
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        stat(folder.c_str(), &folderInfo) != 0)
        return false;
    const uid_t user = geteuid();
    if ((folderInfo.st_mode & S_ISVTX) == 0 || user == 0 || user == Info.st_uid || user == folderInfo.st_uid)
        return true;
    errno = EACCES;
    return false;
}

} // namespace

bool GrantFileAccess(std::u16string_view Path, TFileTrustee Trustee, TFileAccessRights Rights) {
    mode_t readBit = 0;
    if (!TrusteeReadBit(Trustee, readBit)) {
        errno = EINVAL;
        return false;
    }
    const std::string path = KTStr::ToUTF8(Path);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    const mode_t wanted = Rights.Contains(TFileAccessRight::Read) ? readBit & ~CurrentUmask() : 0;
    if ((info.st_mode & wanted) == wanted)
        return true;
    return chmod(path.c_str(), (info.st_mode & 07777) | wanted) == 0;
}

bool HasFileAccess(std::u16string_view Path, TFileAccessRights Rights) {
    const std::string path = KTStr::ToUTF8(Path);
    int mode = F_OK;
    if (Rights.Contains(TFileAccessRight::Read))
        mode |= R_OK;
    if (Rights.Contains(TFileAccessRight::Write))
        mode |= W_OK;
    if (Rights.Contains(TFileAccessRight::Execute))
        mode |= X_OK;
    if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0)
        return false;
    struct stat info {};
    if (!Rights.Contains(TFileAccessRight::Delete))
        return true;
    return stat(path.c_str(), &info) == 0 && MayDeleteFrom(path, info);
}
