#pragma once
// The zip package object over libzip. Callers create it through TktZip::Create and use IktZip.
#include "base/files/KT.FileList.h"
#include "data/archives/KT.ZipArchive.h"

#include <memory>
#include <string>
#include <vector>

struct zip;

class TktZip2 final : public TktZip {
public:
    TktZip2();
    ~TktZip2() override;

    // Called by the entry readers and writers with the byte position inside the current file.
    void ZipByteProgress(const std::u16string& FileName, int64_t Position);
    // The current file is finished: its bytes count as done.
    void EntryDone() { FProgress = FLastProgress; }
    bool Aborted() const { return FAbort && !FFinishingAbort; }

protected:
    bool DoOpenFile(int Handle, bool Create) override;
    bool DoOpenStream(const std::shared_ptr<IRandomStream>& Stream) override;
    void DoClose() override;
    void DoBaseDirChanged(std::u16string_view Dir) override;
    void DoExtract(const TktFileMaskList& Masks) override;
    void DoAddFiles(std::u16string_view FileMask, bool Recursive, bool StoreOnly) override;
    void DoCompress() override;

private:
    struct TKeptEntry;
    struct TQueued;
    friend class TktZip;

    zip* OpenForReading();
    std::vector<TKeptEntry> CollectEntries(zip* Zip, const TktFileMaskList& Masks);
    void CheckRoom(const std::vector<TKeptEntry>& Kept);
    // False when the pass was aborted within the entry (its partial file is gone).
    bool ExtractEntry(zip* Zip, int DirHandle, const TKeptEntry& Entry);
    void RemoveWritten(int DirHandle);
    std::vector<TQueued> QueueEntries(zip* Zip);
    void CloseWritten(zip* Zip, std::vector<TQueued>& Queued);
    void StartPass(int64_t Total);

    // Files and top folders an extraction pass made, relative to the base folder.
    std::vector<std::vector<std::string>> FWritten;
    int FHandle = -1;                       // the bound file, or -1
    std::shared_ptr<IRandomStream> FStream; // the bound caller's stream, or null
    std::vector<uint8_t> FStreamBytes;      // its content during a pass
    bool FIsZip = false;                    // the bound content is a package (or empty)
    std::unique_ptr<TktFileList> FFilesToAdd;
    std::unique_ptr<TktFileList> FFilesToStore;
    bool FAbort = false;
    bool FFinishingAbort = false; // rewriting the finished entries after an abort
    int64_t FProgress = 0;
    int64_t FMaxProgress = 0;
    int64_t FLastProgress = 0;
    int32_t FLastPercent = 0;
};
