#pragma once
// A list of files and folders gathered from wildcard sources, which can be sorted, copied, moved,
// renamed and deleted with progress reports. Not shared between threads.
#include "base/core/KT.Types.h"
#include "base/files/KT.FileSearch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One entry of a list.
class TktFileListObject {
public:
    // The folder plus the name.
    std::u16string FullName;
    // As found.
    TktSearchRec SearchRec;
    // The length of the source folder part, delimiter included: cut off, it leaves the entry's
    // path relative to its source.
    int32_t RootPathLen = 0;
    // Not set by the list; free for the caller.
    std::u16string Hash;

    bool IsFolder() const noexcept { return (SearchRec.Attr & faDirectory) != 0; }
    // FullName after its first RootPathLen characters.
    std::u16string RelativeName() const;
};

// Orders entries by FullName in the shell's logical order (digit runs by value, letters without
// case), so a folder comes before the entries inside it.
class TktFileListObjectComparer : public IComparer<const TktFileListObject*> {
public:
    int32_t Compare(const TktFileListObject* const& Left,
                    const TktFileListObject* const& Right) const override;
};

using TktFileListProgressEvent =
    std::function<void(const std::u16string& FileName, const std::u16string& AltText, int32_t Progress)>;

class TktFileList {
public:
    // Empty, without limit.
    TktFileList() = default;
    virtual ~TktFileList() = default;
    TktFileList(const TktFileList&) = delete;
    TktFileList& operator=(const TktFileList&) = delete;

    int32_t Count() const noexcept { return static_cast<int32_t>(FFileList.size()); }
    // An index outside 0..Count-1 raises ERangeError.
    TktFileListObject* GetItem(int32_t Index) const;
    // Puts Item at Index, freeing the entry it replaces.
    void PutItem(int32_t Index, std::unique_ptr<TktFileListObject> Item);

    // Adds the files and folders matching WildPath ("/a/*.txt"; the mask applies to the names of
    // the folders it enters, too) whose attributes match Attr; with Recursive also those of the
    // matching subfolders, except symbolic links. A folder comes before its content. Each folder
    // level stops at Limit entries of its own (nested levels included), so one call can exceed
    // Limit by what its last nested level added. Answers how many were added.
    int32_t AddSource(std::u16string_view WildPath, int32_t Attr, bool Recursive);

    // The first entry whose bare name equals FileName without letter case; -1 when none.
    int32_t IndexOfFile(std::u16string_view FileName) const;
    // The first entry whose bare name matches the PCRE2 pattern (without letter case; a match
    // anywhere in the name counts); -1 when none. An invalid pattern raises
    // EInvalidArgumentException.
    int32_t IndexOfFileRegex(std::u16string_view Pattern) const;

    void Delete(int32_t Index);
    void Clear() { FFileList.clear(); }
    // By TktFileListObjectComparer; entries that compare equal keep their order.
    void Sort();

    // Copies every file (folders are skipped) to DestPath plus its path relative to its source,
    // creating folders as needed. A target is replaced only by a complete copy. When any file
    // failed, the others are still tried, then EKTException names the count and the first that
    // failed, and Progress stays below 100.
    void CopyFilesTo(std::u16string_view DestPath);
    // The same, moving the files (replacing targets); the list keeps only the files that failed.
    void MoveFilesTo(std::u16string_view DestPath);
    // Gives every file the extension NewExt (with its "." as the caller writes it), replacing
    // files of the new names; failures as above, and the list keeps only the files that failed.
    void RenameFilesTo(std::u16string_view NewExt);
    // Sorts, then removes from the last entry to the first while not Cancelled: folders only when
    // empty, files. Removed entries leave the list; those that could not be removed stay.
    void DeleteAllFiles();

    int32_t Limit() const noexcept { return FLimit; }
    void SetLimit(int32_t Value) noexcept { FLimit = Value; }
    // Set by the caller (for example from the progress event) to stop DeleteAllFiles.
    bool Cancelled() const noexcept { return FCancelled; }
    void SetCancelled(bool Value) noexcept { FCancelled = Value; }

    // Setting a different value stores it and calls DoProgressChanged.
    const std::u16string& ProgressFileName() const noexcept { return FProgressFileName; }
    void SetProgressFileName(const std::u16string& Value);
    const std::u16string& ProgressAltText() const noexcept { return FProgressAltText; }
    void SetProgressAltText(const std::u16string& Value);
    // 0..100.
    int32_t Progress() const noexcept { return FProgress; }
    void SetProgress(int32_t Value);

    const TktFileListProgressEvent& OnProgressChanged() const noexcept { return FOnProgressChanged; }
    void SetOnProgressChanged(TktFileListProgressEvent Value) { FOnProgressChanged = std::move(Value); }

protected:
    // Calls OnProgressChanged with the current values when it is assigned.
    virtual void DoProgressChanged();

private:
    int32_t GatherSource(const std::u16string& WildPath, int32_t RootPathLen, int32_t Attr, bool Recursive);
    int32_t GatherFolders(const std::u16string& Base, const std::u16string& Folder,
                          const std::u16string& Mask, int32_t RootPathLen, int32_t Attr, bool Recursive);
    int32_t GatherFiles(const std::u16string& Base, const std::u16string& Folder, int32_t RootPathLen,
                        int32_t Attr, int32_t Count);
    bool LimitReached(int32_t Count) const noexcept { return FLimit != -1 && Count >= FLimit; }
    void AddEntry(const std::u16string& Folder, const TktFileSearch& Search, int32_t RootPathLen);
    void CheckIndex(int32_t Index) const;
    // Clears the progress texts without an event and sets Progress to 0.
    void StartProgress();
    using TTransfer = std::function<bool(const TktFileListObject& Item)>;
    std::vector<std::u16string> TransferEach(const TTransfer& Transfer);
    void KeepOnly(const std::vector<std::u16string>& Failed);
    // Copies or moves every file below DestPath.
    void TransferFilesTo(std::u16string_view DestPath, bool Move);

    std::vector<std::unique_ptr<TktFileListObject>> FFileList;
    bool FCancelled = false;
    int32_t FLimit = -1;
    std::u16string FProgressFileName;
    std::u16string FProgressAltText;
    int32_t FProgress = 0;
    TktFileListProgressEvent FOnProgressChanged;
};

// Whether entry attributes A match requested attributes R: R has all of faAnyFile, or A and R
// share a bit, or R has faNormal and A has none of read-only, hidden, system, directory, archive.
bool AttrMatches(int32_t A, int32_t R) noexcept;
