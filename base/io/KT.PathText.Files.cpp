// Unit KT.PathText, file part.
#include "base/io/KT.PathText.Files.h"

#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using KTPosix::WriteAll;

bool CopyData(int From, int To) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t count = KTPosix::Read(From, buffer.data(), buffer.size());
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!WriteAll(To, buffer.data(), static_cast<size_t>(count)))
            return false;
    }
}

// The folder part of Path with its trailing "/", or "" for a bare name.
std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// A hidden name beside Target; the name part is cut so the whole stays within NAME_MAX.
std::string TempTemplateBeside(const std::string& Target) {
    const std::string folder = FolderOf(Target);
    return folder + "." + Target.substr(folder.size(), 200) + ".XXXXXX";
}

// Source's data, mode and times into a new file beside Target, flushed, then renamed over Target.
bool CopyOver(int Source, const struct stat& Info, const std::string& Target) {
    std::string temp = TempTemplateBeside(Target);
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return false;
    const struct timespec times[2] = {Info.st_atim, Info.st_mtim};
    bool ok = CopyData(Source, out) && fchmod(out, Info.st_mode & 07777) == 0 && futimens(out, times) == 0 &&
              fsync(out) == 0;
    int error = errno;
    if (KTPosix::Close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), Target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    KTPosix::SyncFolder(FolderOf(Target));
    return true;
}

} // namespace

namespace KTPathTextDetail {

bool MoveByCopy(const std::string& Source, const std::string& Target) {
    struct stat info {};
    if (lstat(Source.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV; // only regular files are copied between file systems
        return false;
    }
    const int in = KTPosix::Open(Source.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    const bool copied = CopyOver(in, info, Target);
    KTPosix::CloseKeepingErrno(in);
    return copied && unlink(Source.c_str()) == 0;
}

} // namespace KTPathTextDetail

bool MoveFileReplace(std::u16string_view Source, std::u16string_view Target) {
    return MoveFileReplaceEx(Source, Target, false);
}

bool MoveFileReplaceEx(std::u16string_view Source, std::u16string_view Target, bool AllowCopy) {
    // A file's own mode never blocks rename(2): a read-only target is replaced like any other.
    const std::string source = KTStr::ToUTF8(Source);
    const std::string target = KTStr::ToUTF8(Target);
    if (rename(source.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EXDEV || !AllowCopy)
        return false;
    return KTPathTextDetail::MoveByCopy(source, target);
}

bool MoveFileReplaceSynced(std::u16string_view Source, std::u16string_view Target) {
    const std::string source = KTStr::ToUTF8(Source);
    const std::string target = KTStr::ToUTF8(Target);
    const int fd = KTPosix::Open(source.c_str(), O_RDONLY | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = KTPosix::Sync(fd) == 0;
    KTPosix::CloseKeepingErrno(fd);
    if (!synced || KTPosix::Rename(source.c_str(), target.c_str()) != 0)
        return false;
    KTPosix::SyncFolder(FolderOf(target));
    return true;
}

bool DeleteFileProc(std::u16string_view Path) {
    return unlink(KTStr::ToUTF8(Path).c_str()) == 0;
}

void CloseHandleProc(int Handle) {
    if (Handle >= 0)
        KTPosix::Close(Handle);
}

void DoNothing() {}
