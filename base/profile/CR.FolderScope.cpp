#include "base/profile/CR.FolderScope.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.IPCLock.h"
#include "base/io/KT.PosixIO.h"
#include "base/profile/CR.AppPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char16_t PresencePrefix[] = u"cr.scope.";
// How long one wait for the presence lock lasts before the scope checks that somebody holds it.
constexpr int32_t PresenceWaitSliceMS = 2000;
// Folders nested deeper than this are left in place (each level holds a descriptor open).
constexpr int MaxEmptyDepth = 64;

std::string RealPath(const std::string& Path) {
    char resolved[PATH_MAX];
    return realpath(Path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The canonical path of an open folder.
std::string PathOfHandle(int Handle) {
    return RealPath("/proc/self/fd/" + std::to_string(Handle));
}

bool StrictlyInside(const std::string& Path, const std::string& Area) {
    return Area.size() > 1 && Path.size() > Area.size() + 1 && Path.compare(0, Area.size(), Area) == 0 &&
           Path[Area.size()] == '/';
}

std::vector<std::string> EntryNames(int FolderHandle) {
    std::vector<std::string> names;
    const int listing = dup(FolderHandle);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            KTPosix::Close(listing);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Removes the entries of the open folder; a symbolic link is removed itself, never entered.
void RemoveEntries(int FolderHandle, int Depth) {
    for (const std::string& name : EntryNames(FolderHandle)) {
        struct stat info {};
        if (fstatat(FolderHandle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            unlinkat(FolderHandle, name.c_str(), 0);
            continue;
        }
        const int sub =
            Depth <= 0 ? -1
                       : openat(FolderHandle, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            RemoveEntries(sub, Depth - 1);
            KTPosix::Close(sub);
        }
        unlinkat(FolderHandle, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

namespace CRFolderScope {

bool EmptyFolderInside(const TFilePath& Folder, const TFilePath& Area) {
    const std::string area = Area.Text().empty() ? std::string() : RealPath(KTStr::ToUTF8(Area.Text()));
    if (area.empty())
        return false;
    // Opened without following a final link (a trailing delimiter would make the system follow
    // it); the open folder is checked, so a swap after the check changes nothing.
    const int handle = KTPosix::Open(KTStr::ToUTF8(ExcludeTrailingDelim(Folder.Text())).c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (handle < 0)
        return false;
    const bool inside = StrictlyInside(PathOfHandle(handle), area);
    if (inside)
        RemoveEntries(handle, MaxEmptyDepth);
    KTPosix::Close(handle);
    return inside;
}

} // namespace CRFolderScope

namespace {

std::mutex GAreaLock;
TFilePath GAreaOverride; // guarded by GAreaLock

TFilePath TemporaryArea() {
    {
        std::lock_guard guard(GAreaLock);
        if (!GAreaOverride.Text().empty())
            return GAreaOverride;
    }
    return GlobalSysPaths().FTemp;
}

} // namespace

TFilePath CRFolderScopeDetail::SetTemporaryArea(const TFilePath& Area) {
    std::lock_guard guard(GAreaLock);
    return std::exchange(GAreaOverride, Area);
}

// ---- TFolderScope -----------------------------------------------------------------------------

TFilePath TFolderScope::PresenceFile(const TFilePath& AFolder) {
    // Spellings with and without a trailing delimiter name one folder, so they share one file.
    const TFilePath folder(ExcludeTrailingDelim(AFolder.Text()));
    return folder.Parent() / TFilePath(std::u16string(PresencePrefix) + folder.FileName());
}

TFolderScope::TFolderScope(const TFilePath& AFolder) : FFolder(AFolder) {
    if (AllCharsIn(AFolder.Text(), CharSetWhitespace()))
        throw TraceRaise(EKTException(u"FolderScope requires a folder"));
    const TFilePath presence = PresenceFile(FFolder);
    FPresence = NewFileRWLock(presence.Text());
    // Waits while another scope empties the folder. A presence file that cannot be made and that
    // nobody holds would make that wait endless.
    while (!FPresence->TryBeginRead()) {
        if (!IsLockFileHeld(presence.Text())) {
            if (FPresence->TryBeginRead())
                return;
            throw TraceRaise(
                EKTException(Format(u"FolderScope cannot register its presence in %s", {presence.Text()})));
        }
        if (FPresence->BeginRead(PresenceWaitSliceMS))
            return;
    }
}

void TFolderScope::DoDispose() {
    if (FPresence) {
        FPresence->EndRead();
        if (FPresence->TryBeginWrite()) {
            // No other scope of the folder exists in any process.
            if (!CRFolderScope::EmptyFolderInside(FFolder, TemporaryArea()))
                KTLog::WarningFmt(
                    u"TFolderScope.Dispose",
                    u"%s is not emptied: it is missing, a link, or not inside the temporary area",
                    {FFolder.Text()});
            FPresence->EndWrite();
        }
        FPresence.reset();
    }
    TDisposable::DoDispose();
}

std::shared_ptr<IFolderScope> NewFolderScope(const TFilePath& AFolder) {
    return KT::MakeShared<TFolderScope>(AFolder);
}
