#include "base/files/KT.FileIO.h"

#include "base/containers/KT.DynArray.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileSearch.h"
#include "base/io/KT.PlatformFiles.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct TSearchContext {
    bool Recursive = false;
    TTraversalOrder Order = TTraversalOrder::toBreadthFirst;
    std::u16string FileMask;
    bool HasMask = false;
    const TPathVisitor* Visitor = nullptr;
    bool Stopped = false;
    TArrayQueue<std::u16string> Frontier;

    bool DoSearch(std::u16string_view Root);

private:
    std::u16string TakeNext();
    void Scan(const std::u16string& Folder);
    // Whether the search goes on.
    bool VisitEntry(const std::u16string& Path, const TktFileSearch& Entry);
};

std::u16string JoinPath(std::u16string_view Folder, std::u16string_view Name) {
    std::u16string path(Folder);
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path + std::u16string(Name);
}

std::u16string TSearchContext::TakeNext() {
    switch (Order) {
    case TTraversalOrder::toBreadthFirst:
        return Frontier.Take();
    case TTraversalOrder::toDepthFirst:
        return Frontier.TakeLast();
    default:
        RaiseUnhandledCase(u"DoSearch", Order);
    }
}

bool TSearchContext::DoSearch(std::u16string_view Root) {
    if (Order != TTraversalOrder::toBreadthFirst && Order != TTraversalOrder::toDepthFirst)
        RaiseUnhandledCase(u"DoSearch", Order);
    Frontier.Add(std::u16string(Root));
    while (Frontier.Count() > 0 && !Stopped)
        Scan(TakeNext());
    return !Stopped;
}

void TSearchContext::Scan(const std::u16string& Folder) {
    for (TktFileSearch entry(JoinPath(Folder, u"*"), faAnyFile); entry.Found(); entry.FindNext()) {
        if (entry.Name() == u"." || entry.Name() == u"..")
            continue;
        if (!VisitEntry(JoinPath(Folder, entry.Name()), entry)) {
            Stopped = true;
            return;
        }
    }
}

bool TSearchContext::VisitEntry(const std::u16string& Path, const TktFileSearch& Entry) {
    if (Entry.HasAttr(faDirectory)) {
        if (!HasMask && !(*Visitor)(Path))
            return false;
        if (!Recursive || Entry.HasAttr(faReparsePoint))
            return true;
        if (Order == TTraversalOrder::toBreadthFirst) {
            Frontier.Add(Path);
            return true;
        }
        // Depth-first is a pre-order walk: the folder's content comes before its next sibling.
        Scan(Path);
        return !Stopped;
    }
    if (!HasMask || (FileMask != u"*" && !MatchesFileMask(Entry.Name(), FileMask, TStrFold::Unicode)))
        return true;
    return (*Visitor)(Path);
}

bool Search(std::u16string_view Root, std::u16string_view Mask, bool Recursive, TTraversalOrder Order,
            const TPathVisitor& Visitor) {
    TSearchContext context;
    context.Recursive = Recursive;
    context.Order = Order;
    context.FileMask = std::u16string(Mask);
    context.HasMask = !Mask.empty();
    context.Visitor = &Visitor;
    return context.DoSearch(Root);
}

std::vector<std::u16string> Collect(std::u16string_view Root, std::u16string_view Mask, bool Recursive,
                                    TTraversalOrder Order, const TPathFilter& Filter) {
    std::vector<std::u16string> result;
    Search(Root, Mask, Recursive, Order, [&](const std::u16string& Path) {
        if (!Filter || Filter(Path))
            result.push_back(Path);
        return true;
    });
    return result;
}

} // namespace

namespace DirSearch {

bool Visit(std::u16string_view Root, bool Recursive, TTraversalOrder Order, const TPathVisitor& Visitor) {
    return Search(Root, u"", Recursive, Order, Visitor);
}

std::vector<std::u16string> GetAll(std::u16string_view Root, bool Recursive, TTraversalOrder Order,
                                   const TPathFilter& Filter) {
    return Collect(Root, u"", Recursive, Order, Filter);
}

} // namespace DirSearch

namespace FileSearch {

bool Visit(std::u16string_view Root, std::u16string_view Mask, bool Recursive, TTraversalOrder Order,
           const TPathVisitor& Visitor) {
    return Search(Root, Mask, Recursive, Order, Visitor);
}

std::vector<std::u16string> GetAll(std::u16string_view Root, std::u16string_view Mask, bool Recursive,
                                   TTraversalOrder Order, const TPathFilter& Filter) {
    return Collect(Root, Mask, Recursive, Order, Filter);
}

std::u16string FindFirst(std::u16string_view Root, std::u16string_view Mask, bool Recursive,
                         TTraversalOrder Order, const TPathFilter& Filter) {
    std::u16string first;
    Search(Root, Mask, Recursive, Order, [&](const std::u16string& Path) {
        if (Filter && !Filter(Path))
            return true;
        first = Path;
        return false;
    });
    return first;
}

std::vector<std::u16string> CopyAll(std::u16string_view Root, std::u16string_view Mask,
                                    std::u16string_view DstPath, bool Recursive, TTraversalOrder Order,
                                    bool SkipExisting) {
    std::vector<std::u16string> copied;
    bool folderMade = false;
    Search(Root, Mask, Recursive, Order, [&](const std::u16string& Path) {
        const size_t slash = Path.rfind(u'/');
        const std::u16string dest = JoinPath(DstPath, std::u16string_view(Path).substr(slash + 1));
        if (SkipExisting && PathExists(dest))
            return true;
        if (!folderMade) {
            if (!ForceDirectories(DstPath))
                RaiseLastOSErrorTraced();
            folderMade = true;
        }
        errno = 0;
        if (!CopyFileWithProgress(Path, dest)) {
            if (errno == 0)
                errno = EIO;
            RaiseLastOSErrorTraced();
        }
        copied.push_back(dest);
        return true;
    });
    return copied;
}

} // namespace FileSearch

namespace {

bool IsReadOnlyFile(const std::u16string& Path) {
    struct stat info {};
    return lstat(KTStr::ToUTF8(Path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & S_IWUSR) == 0;
}

} // namespace

std::vector<std::u16string> DeleteFileList(const std::vector<std::u16string>& Files, bool ClearReadOnly) {
    std::vector<std::u16string> failed;
    for (const std::u16string& file : Files) {
        const bool refused = IsReadOnlyFile(file) && !ClearReadOnly;
        if (refused || !RemoveFile(file))
            failed.push_back(file);
    }
    return failed;
}

bool IsFolderEmpty(std::u16string_view Path) {
    DIR* dir = opendir(KTStr::ToUTF8(Path).c_str());
    if (dir == nullptr)
        return true;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

bool FileInUse(std::u16string_view FileName) {
    return IsFileInUse(FileName);
}

bool IsVisiblePath(std::u16string_view Path) {
    return !IsHiddenFile(Path) && !IsSystemFile(Path);
}

bool SetFileHidden(std::u16string_view Path, bool Hidden) {
    return SetHiddenAttribute(Path, Hidden);
}

bool TryGetFileLastWrite(std::u16string_view Path, int64_t& Ticks) {
    int64_t utc = 0;
    Ticks = 0;
    if (!TryGetLastWriteTime(Path, utc))
        return false;
    Ticks = TInstant::FromTicks(utc).ToLocalTicks();
    return true;
}
