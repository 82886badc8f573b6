#include "base/files/KT.FileSearch.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

struct TDirCloser {
    void operator()(DIR* Dir) const noexcept { closedir(Dir); }
};
using TDirPtr = std::unique_ptr<DIR, TDirCloser>;

bool IsDotEntry(std::u16string_view Name) {
    return Name == u"." || Name == u"..";
}

int32_t AttrOfMode(mode_t Mode) {
    int32_t attr = 0;
    if (S_ISDIR(Mode))
        attr |= faDirectory;
    else if (S_ISREG(Mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if ((Mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    return attr;
}

// A symbolic link reports what it leads to (size, time, kind) plus faReparsePoint; a dangling
// link only faReparsePoint and its own values.
bool StatEntry(int DirFd, const char* RawName, int32_t& Attr, struct stat& Info) {
    if (fstatat(DirFd, RawName, &Info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISLNK(Info.st_mode)) {
        Attr = AttrOfMode(Info.st_mode);
        return true;
    }
    struct stat target {};
    if (fstatat(DirFd, RawName, &target, 0) != 0) {
        Attr = faReparsePoint;
        return true;
    }
    Info = target;
    Attr = AttrOfMode(target.st_mode) | faReparsePoint;
    return true;
}

int64_t FileTicks(const struct stat& Info) {
    return TInstant::FromFileTime(Info.st_mtim).Ticks();
}

std::u16string ReplaceAnyFileMasks(std::u16string_view Path) {
    std::u16string result(Path);
    for (size_t at = result.find(u"*.*"); at != std::u16string::npos; at = result.find(u"*.*", at + 1))
        result.replace(at, 3, u"*");
    return result;
}

} // namespace

namespace {

// Whether the mask element at At (a "?", a set or one character) takes C; Next is the element after it.
bool ElementTakes(std::u16string_view Mask, size_t At, char16_t C, bool Sets, TStrFold Fold, size_t& Next) {
    const char16_t c = FoldChar(C, Fold);
    Next = At + 1;
    if (Mask[At] == u'?')
        return true;
    const size_t close = Sets && Mask[At] == u'[' ? Mask.find(u']', At + 2) : std::u16string_view::npos;
    if (close == std::u16string_view::npos)
        return FoldChar(Mask[At], Fold) == c;
    Next = close + 1;
    size_t i = At + 1;
    const bool negate = Mask[i] == u'!';
    if (negate)
        ++i;
    bool found = false;
    for (; i < close; ++i) {
        const char16_t low = FoldChar(Mask[i], Fold);
        if (i + 2 < close && Mask[i + 1] == u'-') {
            found = found || (c >= low && c <= FoldChar(Mask[i + 2], Fold));
            i += 2;
        } else {
            found = found || c == low;
        }
    }
    return found != negate;
}

bool MatchesWildcards(std::u16string_view Name, std::u16string_view Mask, bool Sets, TStrFold Fold) {
    size_t n = 0;
    size_t m = 0;
    size_t starMask = std::u16string_view::npos;
    size_t starName = 0;
    size_t next = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && Mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < Mask.size() && ElementTakes(Mask, m, Name[n], Sets, Fold, next)) {
            ++n;
            m = next;
        } else if (starMask != std::u16string_view::npos) {
            // Let the last "*" take one more character and try again from there.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}

} // namespace

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
    return MatchesWildcards(Name, Mask, true, TStrFold::Unicode);
}

bool MatchesFileMask(std::u16string_view Name, std::u16string_view Mask, TStrFold Fold) {
    return MatchesWildcards(Name, Mask, false, Fold);
}

TktFileSearch::TktFileSearch(std::u16string_view Path, int32_t Attr) {
    FSearchRec.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    const std::u16string path = ReplaceAnyFileMasks(Path);
    const std::u16string mask = ExtractFileName(path);
    ReadFolder(path.substr(0, path.size() - mask.size()), mask);
    FFound = TakeNext();
}

void TktFileSearch::ReadFolder(const std::u16string& Folder, std::u16string_view Mask) {
    const std::u16string folder = Folder.empty() ? std::u16string(u".") : Folder;
    if (Mask.empty())
        return;
    TDirPtr dir(opendir(KTStr::ToUTF8(folder).c_str()));
    if (!dir)
        return;
    const TStrFold fold = GetFolderCaseSensitivity(folder) == TFolderCaseSensitivity::CaseInsensitive
                              ? TStrFold::Unicode
                              : TStrFold::None;
    while (const dirent* item = readdir(dir.get())) {
        TEntry entry;
        entry.Name = KTStr::FromUTF8(item->d_name);
        if (!MatchesFileMask(entry.Name, Mask, fold))
            continue;
        struct stat info {};
        // An entry that vanished since the folder was read is left out.
        if (!StatEntry(dirfd(dir.get()), item->d_name, entry.Attr, info))
            continue;
        if (entry.Name.front() == u'.' && !IsDotEntry(entry.Name))
            entry.Attr |= faHidden;
        if ((entry.Attr & FSearchRec.ExcludeAttr) != 0)
            continue;
        entry.Size = S_ISDIR(info.st_mode) ? 0 : static_cast<int64_t>(info.st_size);
        entry.WriteTime = FileTicks(info);
        FSearchRec.Pending.push_back(std::move(entry));
    }
    std::sort(FSearchRec.Pending.begin(), FSearchRec.Pending.end(), [](const TEntry& A, const TEntry& B) {
        const int32_t folded = KTStr::Compare(A.Name, B.Name, TStrFold::Unicode);
        return folded != 0 ? folded < 0 : KTStr::Compare(A.Name, B.Name, TStrFold::None) < 0;
    });
}

bool TktFileSearch::TakeNext() {
    if (FSearchRec.Next >= FSearchRec.Pending.size())
        return false;
    FSearchRec.Current = std::move(FSearchRec.Pending[FSearchRec.Next++]);
    return true;
}

bool TktFileSearch::FindNext() {
    FFound = TakeNext();
    return FFound;
}

void TktFileSearch::FindClose() {
    FSearchRec.Pending.clear();
    FSearchRec.Pending.shrink_to_fit();
    FSearchRec.Next = 0;
}

TDateTime TktFileSearch::TimeStampUTC() const {
    return SQLTimeToDateTime(FSearchRec.Current.WriteTime, false);
}

TDateTime TktFileSearch::TimeStamp() const {
    return SQLTimeToDateTime(FSearchRec.Current.WriteTime, true);
}

TktSearchRec TktFileSearch::SearchRec() const {
    TktSearchRec rec;
    rec.Size = Size();
    rec.Attr = Attr();
    rec.Name = Name();
    rec.TimeStamp = TimeStamp();
    rec.TimeStampUTC = TimeStampUTC();
    return rec;
}
