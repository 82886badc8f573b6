/*
 * Parses mask text, matches entry names against it, and carries the open and close steps that do
 * not depend on the zip library. Masks and entry names are folded the same way, so matching is
 * plain character comparison. Every Open first closes what was bound, then hands a locked file or
 * a stream to the subclass through the Do methods. Extraction masks gather between Open and
 * ExtractFiles, and Close drops them.
 */
#include "data/archives/KT.ZipArchive.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PosixIO.h"
#include "data/archives/KT.Zip2.h"

#include <fcntl.h>

namespace {

bool IsBlank(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

// Both separators become "\", so "media/pic.png" and "media\pic.png" compare equal.
std::u16string Folded(std::u16string_view Text) {
    std::u16string result(Text);
    for (char16_t& c : result)
        c = c == u'/' ? u'\\' : FoldUnicodeChar(c);
    return result;
}

// Splits at the last "\" into folder part (without it) and file name; false without a folder.
bool SplitFolder(std::u16string_view Path, std::u16string_view& Folder, std::u16string_view& Name) {
    const size_t slash = Path.rfind(u'\\');
    if (slash == std::u16string_view::npos) {
        Folder = {};
        Name = Path;
        return false;
    }
    Folder = Path.substr(0, slash);
    Name = Path.substr(slash + 1);
    return true;
}

} // namespace

TktFileMaskList::TktFileMaskList(std::u16string_view Masks) {
    size_t start = 0;
    while (true) {
        // With no further ";" the count is npos and substr takes the rest. "a;;b" gives "a", ""
        // and "b"; an empty text gives one empty mask, which matches only an empty name.
        const size_t end = Masks.find(u';', start);
        std::u16string_view part = Masks.substr(start, end == std::u16string_view::npos ? end : end - start);
        while (!part.empty() && IsBlank(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && IsBlank(part.back()))
            part.remove_suffix(1);
        FItems.push_back(Folded(part));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
}

bool ZipWildMatch(std::u16string_view Text, std::u16string_view Pattern) {
    if (Pattern == u"*" || Pattern == u"*.*")
        return !Text.empty();
    if (Pattern.empty())
        return Text.empty();
    if (Pattern.front() == u'*') {
        if (Pattern.size() == 1)
            return true;
        // Tries each length for the star's run: "*.png" on "pic.png" succeeds at i = 3, where
        // ".png" is left on both sides.
        for (size_t i = 0; i <= Text.size(); ++i)
            if (ZipWildMatch(Text.substr(i), Pattern.substr(1)))
                return true;
        return false;
    }
    if (Text.empty())
        return false;
    if (Pattern.front() != u'?' && Pattern.front() != Text.front())
        return false;
    return ZipWildMatch(Text.substr(1), Pattern.substr(1));
}

bool ZipEntryInMaskList(std::u16string_view EntryName, const TktFileMaskList& Masks) {
    std::u16string entry = Folded(EntryName);
    // A folder entry such as "media/" is matched by its own name "media", not by an empty one.
    while (!entry.empty() && entry.back() == u'\\')
        entry.pop_back();
    std::u16string_view entryFolder, entryName;
    SplitFolder(entry, entryFolder, entryName);
    for (const std::u16string& mask : Masks.Items()) {
        std::u16string_view maskFolder, maskName;
        // A mask without a folder part reaches into every folder: "*.png" takes "media\pic.png". A
        // mask folder must match the whole entry folder, and its "*" also runs across "\".
        if (SplitFolder(mask, maskFolder, maskName) && !ZipWildMatch(entryFolder, maskFolder))
            continue;
        if (ZipWildMatch(entryName, maskName))
            return true;
    }
    return false;
}

std::shared_ptr<TktZip> TktZip::Create() {
    return std::make_shared<TktZip2>();
}

std::u16string TktZip::AddFileMask(std::u16string_view FileMask, std::u16string_view WildCard) {
    // Joining onto an empty text would leave a leading ";" and so an extra empty mask.
    if (FileMask.empty())
        return std::u16string(WildCard);
    return std::u16string(FileMask) + u";" + std::u16string(WildCard);
}

void TktZip::SetBaseDir(std::u16string_view Value) {
    FBaseDir = Value;
    DoBaseDirChanged(FBaseDir);
}

bool TktZip::Open(std::u16string_view FileName, TktZipFileMode Mode) {
    SetFileName(FileName);
    return Open(Mode);
}

bool TktZip::Open(TktZipFileMode Mode) {
    Close();
    const std::string path = KTStr::ToUTF8(FFileName);
    const bool create = Mode == TktZipFileMode::Create;
    const int handle = path.empty() ? -1
                       : create     ? KTPosix::Open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY, 0666)
                                    : KTPosix::Open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (handle < 0)
        return false;
    // Read or write, no other open may write the package while it is bound.
    if (!KTPosix::SetLock(handle, create ? F_WRLCK : F_RDLCK)) {
        // The subclass has not been given the handle yet, so Close() could not release it.
        KTPosix::Close(handle);
        return false;
    }
    try {
        FBound = true;
        return DoOpenFile(handle, create);
    } catch (...) {
        Close();
        return false;
    }
}

bool TktZip::Open(const std::shared_ptr<IRandomStream>& Stream) {
    // Keeps GetFileName from reporting the file of an earlier binding.
    FFileName.clear();
    Close();
    if (!Stream)
        return false;
    try {
        FBound = true;
        return DoOpenStream(Stream);
    } catch (...) {
        Close();
        return false;
    }
}

void TktZip::Close() {
    // Masks added before an Open are lost here, so they must be added after it.
    FExtractFileMask.clear();
    DoClose();
    FBound = false;
}

void TktZip::AddExtractFileMask(std::u16string_view FileMask) {
    FExtractFileMask = AddFileMask(FExtractFileMask, FileMask);
}

void TktZip::ExtractFiles() {
    // Taken out before the pass runs, so a pass that throws does not leave its masks to the next
    // one; the clear is needed as a moved-from string has no specified content.
    const std::u16string masks = std::move(FExtractFileMask);
    FExtractFileMask.clear();
    ExtractFiles(masks);
}

void TktZip::ExtractFiles(std::u16string_view FileMask) {
    DoExtract(TktFileMaskList(FileMask));
}

void TktZip::AddFiles(std::u16string_view FileMask, bool StoreOnly) {
    DoAddFiles(FileMask, false, StoreOnly);
}

void TktZip::AddFilesRecursive(std::u16string_view FileMask, bool StoreOnly) {
    DoAddFiles(FileMask, true, StoreOnly);
}

void TktZip::CompressFiles() {
    DoCompress();
}
