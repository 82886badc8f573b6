#pragma once
// Zip packages in batches: bind a file or stream, name files by masks relative to a base folder,
// then run one extraction or one compression pass with byte-based progress that can abort it.
//
// Entry names come from outside. Before an extraction writes anything, every kept entry is
// checked: names are relative ("/" and "\" both separate), with no "..", no rooted or
// drive-prefixed form, and no entry is a symbolic link; a bad entry fails the whole pass. Entries
// become regular files and folders under BaseDir with the user's default mode; a size or CRC
// mismatch fails the pass.
//
// Unpacking is bounded: a pass whose declared total passes the free space or MaxExtractSize, or
// an entry declaring more than MaxInflateRatio times its packed size, is refused before anything
// is written; an entry stops the moment its output passes its declared size; an abort takes
// effect within the entry and removes its partial file. A failed pass removes what it wrote.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Intf.h"
#include "base/io/KT.Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TktZip;

// Sender, percent, abort (in and out).
using TktZipProgress = std::function<void(TktZip& Sender, int32_t Progress, bool& Abort)>;
using TktZipFileProgress =
    std::function<void(TktZip& Sender, const std::u16string& FileName, int32_t Progress, bool& Abort)>;

// How Open binds a file by name.
//   ReadDenyWrite  an existing package for reading; other writers are kept out by an OFD read lock
//   Create         a new, empty package (an existing file is truncated)
enum class TktZipFileMode : uint8_t { ReadDenyWrite, Create };

// One mask per ";"-separated part, trimmed and case-folded; empty parts stay as empty masks.
class TktFileMaskList {
public:
    explicit TktFileMaskList(std::u16string_view Masks);
    const std::vector<std::u16string>& Items() const { return FItems; }

private:
    std::vector<std::u16string> FItems;
};

// "*" any run (also none), "?" exactly one character; "*" and "*.*" match every non-empty text.
bool ZipWildMatch(std::u16string_view Text, std::u16string_view Pattern);
// Whether the entry name matches one of the masks (folder part and file name, case ignored).
bool ZipEntryInMaskList(std::u16string_view EntryName, const TktFileMaskList& Masks);

// The parts of a relative entry or file name that stays under its root ("/" and "\" both separate,
// "." parts dropped); empty for a name that is blank, rooted, drive-prefixed, holds NUL or a ".."
// part.
std::vector<std::u16string> ConfinedNameParts(std::u16string_view Name);

class IktZip : public virtual IInterface {
public:
    virtual bool GetActive() const = 0;
    virtual std::u16string GetFileName() const = 0;
    virtual void SetFileName(std::u16string_view Value) = 0;
    virtual std::u16string GetBaseDir() const = 0;
    virtual void SetBaseDir(std::u16string_view Value) = 0;
    virtual TktZipProgress GetOnProgress() const = 0;
    virtual void SetOnProgress(TktZipProgress Value) = 0;
    // Never raise: a missing or locked file, a stream error or content that is no zip give False.
    virtual bool Open(std::u16string_view FileName, TktZipFileMode Mode) = 0;
    virtual bool Open(const std::shared_ptr<IRandomStream>& Stream) = 0;
    virtual bool Open(TktZipFileMode Mode) = 0;
    virtual void Close() = 0;
    virtual void AddExtractFileMask(std::u16string_view FileMask) = 0;
    virtual void ExtractFiles() = 0;
    virtual void ExtractFiles(std::u16string_view FileMask) = 0;
    virtual void AddFiles(std::u16string_view FileMask, bool StoreOnly) = 0;
    virtual void AddFilesRecursive(std::u16string_view FileMask, bool StoreOnly) = 0;
    virtual void CompressFiles() = 0;
};

// The state and public operations; the platform work is done by the subclass that Create makes.
class TktZip : public IktZip {
public:
    static std::shared_ptr<TktZip> Create();
    // Whether the file is a zip package (an empty file is not).
    static bool IsValid(std::u16string_view FileName);
    static std::u16string AddFileMask(std::u16string_view FileMask, std::u16string_view WildCard);

    ~TktZip() override = default;

    bool GetActive() const override { return FBound; }
    std::u16string GetFileName() const override { return FFileName; }
    void SetFileName(std::u16string_view Value) override { FFileName = Value; }
    std::u16string GetBaseDir() const override { return FBaseDir; }
    void SetBaseDir(std::u16string_view Value) override;
    TktZipProgress GetOnProgress() const override { return FOnProgress; }
    void SetOnProgress(TktZipProgress Value) override { FOnProgress = std::move(Value); }
    TktZipFileProgress GetOnFileProgress() const { return FOnFileProgress; }
    void SetOnFileProgress(TktZipFileProgress Value) { FOnFileProgress = std::move(Value); }
    // Folder names whose files are added without compression.
    std::vector<std::u16string>& StoreDirNames() { return FStoreDirNames; }
    // The most bytes one extraction pass may declare.
    int64_t GetMaxExtractSize() const { return FMaxExtractSize; }
    void SetMaxExtractSize(int64_t Value) { FMaxExtractSize = Value; }
    // The free bytes on the file system of a folder; by default the system's answer (tests and
    // callers that keep room for other writes set their own).
    using TFreeSpaceQuery = std::function<int64_t(const std::u16string& Folder)>;
    void SetFreeSpaceQuery(TFreeSpaceQuery Value) { FFreeSpaceQuery = std::move(Value); }

    static constexpr int64_t DefaultMaxExtractSize = int64_t{64} << 30;
    // Deflate cannot pack tighter than about 1:1032; an entry claiming more is refused.
    static constexpr int64_t MaxInflateRatio = 1100;

    bool Open(std::u16string_view FileName, TktZipFileMode Mode) override;
    bool Open(const std::shared_ptr<IRandomStream>& Stream) override;
    bool Open(TktZipFileMode Mode) override;
    void Close() override;
    void AddExtractFileMask(std::u16string_view FileMask) override;
    void ExtractFiles() override;
    void ExtractFiles(std::u16string_view FileMask) override;
    void AddFiles(std::u16string_view FileMask, bool StoreOnly) override;
    void AddFilesRecursive(std::u16string_view FileMask, bool StoreOnly) override;
    void CompressFiles() override;

protected:
    TktZip() = default;

    // The bound content: a file held open (FFileHandle) or the caller's stream.
    virtual bool DoOpenFile(int Handle, bool Create) = 0;
    virtual bool DoOpenStream(const std::shared_ptr<IRandomStream>& Stream) = 0;
    virtual void DoClose() = 0;
    virtual void DoBaseDirChanged(std::u16string_view Dir) = 0;
    virtual void DoExtract(const TktFileMaskList& Masks) = 0;
    virtual void DoAddFiles(std::u16string_view FileMask, bool Recursive, bool StoreOnly) = 0;
    virtual void DoCompress() = 0;

    bool FBound = false;
    std::u16string FFileName;
    std::u16string FBaseDir;
    std::u16string FExtractFileMask;
    TktZipProgress FOnProgress;
    TktZipFileProgress FOnFileProgress;
    std::vector<std::u16string> FStoreDirNames;
    int64_t FMaxExtractSize = DefaultMaxExtractSize;
    TFreeSpaceQuery FFreeSpaceQuery;
};
