#include "base/files/KT.FileList.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

struct TPcreCodeFree {
    void operator()(pcre2_code* Code) const noexcept { pcre2_code_free(Code); }
};
struct TPcreMatchFree {
    void operator()(pcre2_match_data* Data) const noexcept { pcre2_match_data_free(Data); }
};
using TPcreCode = std::unique_ptr<pcre2_code, TPcreCodeFree>;
using TPcreMatch = std::unique_ptr<pcre2_match_data, TPcreMatchFree>;

PCRE2_SPTR AsPcreText(std::u16string_view Text) {
    return reinterpret_cast<PCRE2_SPTR>(Text.data());
}

[[noreturn]] void RaiseBadPattern(int ErrorCode, PCRE2_SIZE Offset) {
    PCRE2_UCHAR buffer[256] = {};
    pcre2_get_error_message(ErrorCode, buffer, std::size(buffer));
    const std::u16string message(reinterpret_cast<const char16_t*>(buffer));
    RaiseInvalidArgument(u"TktFileList.IndexOfFileRegex", u"Pattern",
                         Format(u"%s at offset %d", {message, static_cast<int64_t>(Offset)}));
}

// Case-insensitive; names that are not valid UTF-16 are matched where they are valid.
TPcreCode CompileNamePattern(std::u16string_view Pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    TPcreCode code(pcre2_compile(AsPcreText(Pattern), Pattern.size(),
                                 PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset,
                                 nullptr));
    if (!code)
        RaiseBadPattern(error, offset);
    return code;
}

bool IsDotEntry(std::u16string_view Name) {
    return Name == u"." || Name == u"..";
}

std::u16string FolderPart(std::u16string_view Path) {
    return std::u16string(Path.substr(0, Path.size() - ExtractFileName(Path).size()));
}

// A folder goes only when empty; a symbolic link that leads to a folder is itself removed.
bool RemoveEntry(const TktFileListObject& Item) {
    const std::string path = KTStr::ToUTF8(Item.FullName);
    if (Item.IsFolder() && (Item.SearchRec.Attr & faReparsePoint) == 0)
        return rmdir(path.c_str()) == 0;
    return unlink(path.c_str()) == 0;
}

int32_t PercentOf(int64_t Part, int64_t Whole) {
    return Whole > 0 ? static_cast<int32_t>(Part * 100 / Whole) : 100;
}

} // namespace

bool AttrMatches(int32_t A, int32_t R) noexcept {
    if ((R & faAnyFile) == faAnyFile || (A & R) != 0)
        return true;
    return (R & faNormal) != 0 && (A & (faReadOnly | faHidden | faSysFile | faDirectory | faArchive)) == 0;
}

// ---- TktFileListObject ------------------------------------------------------------------------

std::u16string TktFileListObject::RelativeName() const {
    const size_t cut = static_cast<size_t>(std::clamp<int64_t>(RootPathLen, 0, FullName.size()));
    return FullName.substr(cut);
}

int32_t TktFileListObjectComparer::Compare(const TktFileListObject* const& Left,
                                           const TktFileListObject* const& Right) const {
    return CompareLogical(Left->FullName, Right->FullName);
}

// ---- TktFileList: entries ---------------------------------------------------------------------

void TktFileList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw TraceRaise(ERangeError());
}

TktFileListObject* TktFileList::GetItem(int32_t Index) const {
    CheckIndex(Index);
    return FFileList[static_cast<size_t>(Index)].get();
}

void TktFileList::PutItem(int32_t Index, std::unique_ptr<TktFileListObject> Item) {
    CheckIndex(Index);
    FFileList[static_cast<size_t>(Index)] = std::move(Item);
}

void TktFileList::Delete(int32_t Index) {
    CheckIndex(Index);
    FFileList.erase(FFileList.begin() + Index);
}

void TktFileList::Sort() {
    const TktFileListObjectComparer comparer;
    std::stable_sort(FFileList.begin(), FFileList.end(), [&comparer](const auto& A, const auto& B) {
        return comparer.Compare(A.get(), B.get()) < 0;
    });
}

int32_t TktFileList::IndexOfFile(std::u16string_view FileName) const {
    for (size_t i = 0; i < FFileList.size(); ++i)
        if (KTStr::Same(FFileList[i]->SearchRec.Name, FileName, TStrFold::Unicode))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TktFileList::IndexOfFileRegex(std::u16string_view Pattern) const {
    const TPcreCode code = CompileNamePattern(Pattern);
    const TPcreMatch match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match)
        throw TraceRaise(EOutOfMemory());
    for (size_t i = 0; i < FFileList.size(); ++i) {
        const std::u16string& name = FFileList[i]->SearchRec.Name;
        if (pcre2_match(code.get(), AsPcreText(name), name.size(), 0, 0, match.get(), nullptr) >= 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- TktFileList: gathering -------------------------------------------------------------------

int32_t TktFileList::AddSource(std::u16string_view WildPath, int32_t Attr, bool Recursive) {
    const std::u16string wildPath(WildPath);
    const auto rootPathLen = static_cast<int32_t>(wildPath.size() - ExtractFileName(wildPath).size());
    return GatherSource(wildPath, rootPathLen, Attr, Recursive);
}

int32_t TktFileList::GatherSource(const std::u16string& WildPath, int32_t RootPathLen, int32_t Attr,
                                  bool Recursive) {
    const std::u16string mask = ExtractFileName(WildPath);
    const std::u16string base = mask.empty() ? ExcludeTrailingDelim(WildPath) : WildPath;
    const std::u16string folder = IncludeTrailingDelim(FolderPart(base));
    int32_t count = 0;
    if (Recursive || mask.empty() || (Attr & faDirectory) != 0)
        count = GatherFolders(base, folder, mask, RootPathLen, Attr, Recursive);
    return GatherFiles(base, folder, RootPathLen, Attr, count);
}

int32_t TktFileList::GatherFolders(const std::u16string& Base, const std::u16string& Folder,
                                   const std::u16string& Mask, int32_t RootPathLen, int32_t Attr,
                                   bool Recursive) {
    int32_t count = 0;
    for (TktFileSearch search(Base, Attr | faDirectory); search.Found(); search.FindNext()) {
        if (LimitReached(count))
            break;
        if (IsDotEntry(search.Name()) || !search.HasAttr(faDirectory))
            continue;
        if (AttrMatches(search.Attr(), Attr)) {
            AddEntry(Folder, search, RootPathLen);
            ++count;
        }
        // Symbolic links are not entered: they may lead outside the source or round in a loop.
        if (Recursive && !Mask.empty() && !search.HasAttr(faReparsePoint))
            count +=
                GatherSource(Folder + search.Name() + HostPathDelim + Mask, RootPathLen, Attr, Recursive);
    }
    return count;
}

int32_t TktFileList::GatherFiles(const std::u16string& Base, const std::u16string& Folder,
                                 int32_t RootPathLen, int32_t Attr, int32_t Count) {
    for (TktFileSearch search(Base, Attr | faArchive | faNormal); search.Found(); search.FindNext()) {
        if (LimitReached(Count))
            break;
        if (IsDotEntry(search.Name()) || search.HasAttr(faDirectory) || !AttrMatches(search.Attr(), Attr))
            continue;
        AddEntry(Folder, search, RootPathLen);
        ++Count;
    }
    return Count;
}

void TktFileList::AddEntry(const std::u16string& Folder, const TktFileSearch& Search, int32_t RootPathLen) {
    auto item = std::make_unique<TktFileListObject>();
    item->FullName = Folder + Search.Name();
    item->SearchRec = Search.SearchRec();
    item->RootPathLen = RootPathLen;
    FFileList.push_back(std::move(item));
}

// ---- TktFileList: progress --------------------------------------------------------------------

void TktFileList::SetProgressFileName(const std::u16string& Value) {
    if (Value == FProgressFileName)
        return;
    FProgressFileName = Value;
    DoProgressChanged();
}

void TktFileList::SetProgressAltText(const std::u16string& Value) {
    if (Value == FProgressAltText)
        return;
    FProgressAltText = Value;
    DoProgressChanged();
}

void TktFileList::SetProgress(int32_t Value) {
    if (Value == FProgress)
        return;
    FProgress = Value;
    DoProgressChanged();
}

void TktFileList::DoProgressChanged() {
    if (FOnProgressChanged)
        FOnProgressChanged(FProgressFileName, FProgressAltText, FProgress);
}

void TktFileList::StartProgress() {
    FProgressFileName.clear();
    FProgressAltText.clear();
    SetProgress(0);
}

// ---- TktFileList: file operations -------------------------------------------------------------

namespace {

// Runs Body; Progress ends at 100 whether Body returns or raises.
template <class F>
void WithFinalProgress(TktFileList& List, F&& Body) {
    try {
        Body();
    } catch (...) {
        try {
            List.SetProgress(100);
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    List.SetProgress(100);
}

[[noreturn]] void RaiseTransferFailed(std::u16string_view Context, std::u16string_view Verb,
                                      const std::vector<std::u16string>& Failed) {
    RaiseKTErrorCtx(Context, u"%d of the files could not be %s, the first: '%s'",
                    {static_cast<int64_t>(Failed.size()), Verb, Failed.front()});
}

} // namespace

// Tries every file, whatever failed before it. Progress counts only what was done, so that it
// reaches 100 only when nothing failed. Answers the names that failed.
std::vector<std::u16string> TktFileList::TransferEach(const TTransfer& Transfer) {
    StartProgress();
    std::vector<std::u16string> failed;
    for (int32_t i = 0; i < Count(); ++i) {
        const TktFileListObject item = *FFileList[static_cast<size_t>(i)];
        if (!item.IsFolder()) {
            SetProgressFileName(item.FullName);
            if (!Transfer(item))
                failed.push_back(item.FullName);
        }
        SetProgress(PercentOf(int64_t{i} + 1 - static_cast<int64_t>(failed.size()), Count()));
    }
    return failed;
}

// After a move or rename the list keeps only the files that failed, so the caller can see them.
void TktFileList::KeepOnly(const std::vector<std::u16string>& Failed) {
    std::erase_if(FFileList, [&Failed](const std::unique_ptr<TktFileListObject>& Item) {
        return Item->IsFolder() || std::find(Failed.begin(), Failed.end(), Item->FullName) == Failed.end();
    });
}

// A failed file raises at the end, after all others were tried; its target stays as it was.
void TktFileList::TransferFilesTo(std::u16string_view DestPath, bool Move) {
    const std::u16string dest = IncludeTrailingDelim(DestPath);
    const std::vector<std::u16string> failed = TransferEach([&](const TktFileListObject& Item) {
        const std::u16string target = dest + Item.RelativeName();
        // Both replace the target only once the new file is complete: the copy writes a temporary
        // file beside it and renames that over it.
        return ForceDirectories(FolderPart(target)) && (Move ? MoveFileReplacing(Item.FullName, target)
                                                             : CopyFileWithProgress(Item.FullName, target));
    });
    if (Move)
        KeepOnly(failed);
    if (!failed.empty())
        RaiseTransferFailed(Move ? u"TktFileList.MoveFilesTo" : u"TktFileList.CopyFilesTo",
                            Move ? u"moved" : u"copied", failed);
    SetProgress(100);
}

void TktFileList::CopyFilesTo(std::u16string_view DestPath) {
    TransferFilesTo(DestPath, false);
}

void TktFileList::MoveFilesTo(std::u16string_view DestPath) {
    TransferFilesTo(DestPath, true);
}

void TktFileList::RenameFilesTo(std::u16string_view NewExt) {
    const std::vector<std::u16string> failed = TransferEach([&](const TktFileListObject& Item) {
        return MoveFileReplacing(Item.FullName, StripExt(Item.FullName) + std::u16string(NewExt));
    });
    KeepOnly(failed);
    if (!failed.empty())
        RaiseTransferFailed(u"TktFileList.RenameFilesTo", u"renamed", failed);
    SetProgress(100);
}

void TktFileList::DeleteAllFiles() {
    Sort();
    StartProgress();
    const int32_t total = Count();
    WithFinalProgress(*this, [&] {
        // From the end: a folder sorts before its content, so the content goes first.
        for (int32_t i = total - 1; i >= 0 && !FCancelled; --i) {
            if (i < Count() && !FFileList[static_cast<size_t>(i)]->FullName.empty()) {
                SetProgressFileName(FFileList[static_cast<size_t>(i)]->FullName);
                // The progress event may have changed the list.
                if (i < Count() && RemoveEntry(*FFileList[static_cast<size_t>(i)]))
                    FFileList.erase(FFileList.begin() + i);
            }
            SetProgress(PercentOf(int64_t{total} - (int64_t{i} + 1), total));
        }
    });
}
