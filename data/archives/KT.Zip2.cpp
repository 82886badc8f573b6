#include "data/archives/KT.Zip2.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/io/KT.PosixIO.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using KTStr::FromUTF8;
using KTStr::ToUTF8;

[[noreturn]] void RaiseZipError(std::u16string_view Context, std::u16string_view What, const char* Detail) {
    RaiseKTErrorCtx(Context, u"%s: %s", {What, Detail ? Detail : "unknown error"});
}

// Closes the package without writing; the pass's own error is the one to report.
struct TZipReader {
    zip_t* Zip = nullptr;
    ~TZipReader() {
        if (Zip)
            zip_discard(Zip);
    }
};

// A zip over a copy of the descriptor, read from its start; null when the content is no zip.
zip_t* ZipOnHandle(int Handle, int& Error) {
    const int copy = fcntl(Handle, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) {
        if (copy >= 0)
            KTPosix::Close(copy);
        Error = ZIP_ER_OPEN;
        return nullptr;
    }
    zip_t* result = zip_fdopen(copy, ZIP_RDONLY | ZIP_CHECKCONS, &Error);
    if (!result)
        KTPosix::Close(copy);
    return result;
}

int64_t HandleSize(int Handle) {
    struct stat info {};
    return fstat(Handle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Entry names are relative paths; the zip's own separator "/" and "\" both split them.
std::vector<std::string> SafeNameParts(const std::string& Name) {
    std::vector<std::string> parts;
    if (Name.empty() || Name[0] == '/' || Name[0] == '\\')
        return {};
    if (Name.size() >= 2 && Name[1] == ':') // a drive prefix
        return {};
    std::string part;
    for (size_t i = 0; i <= Name.size(); ++i) {
        const char c = i < Name.size() ? Name[i] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

// A descriptor that is closed when replaced or when it goes.
class TFd {
public:
    explicit TFd(int Fd = -1) noexcept : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(TFd&& Other) noexcept {
        std::swap(FFd, Other.FFd);
        return *this;
    }
    ~TFd() {
        if (FFd >= 0)
            KTPosix::CloseKeepingErrno(FFd);
    }
    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

} // namespace

std::vector<std::u16string> ConfinedNameParts(std::u16string_view Name) {
    if (Name.find(u'\0') != std::u16string_view::npos)
        return {};
    std::vector<std::u16string> parts;
    for (const std::string& part : SafeNameParts(ToUTF8(Name)))
        parts.push_back(FromUTF8(part));
    return parts;
}

namespace {

bool IsAllowedKind(zip_t* Zip, zip_uint64_t Index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(Zip, Index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const mode_t kind = (attributes >> 16) & S_IFMT;
    return kind == 0 || kind == S_IFREG || kind == S_IFDIR;
}

// Opens (making it when missing) the sub-folder Name of Parent, never through a link.
int OpenSubFolder(int Parent, const std::string& Name, bool& Made) {
    Made = mkdirat(Parent, Name.c_str(), 0777) == 0;
    if (!Made && errno != EEXIST)
        return -1;
    return openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The free bytes where Folder is or would be made (its nearest existing folder), or -1.
int64_t FreeBytesFor(std::string Folder) {
    for (;;) {
        struct statvfs info {};
        if (statvfs(Folder.empty() ? "." : Folder.c_str(), &info) == 0)
            return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR)
            return -1;
        while (!Folder.empty() && Folder.back() == '/')
            Folder.pop_back();
        const size_t slash = Folder.rfind('/');
        if (Folder.empty() || slash == std::string::npos)
            return -1;
        Folder.resize(slash + 1);
    }
}

} // namespace

// ---- Extraction -------------------------------------------------------------------------------

struct TktZip2::TKeptEntry {
    zip_uint64_t Index = 0;
    std::u16string Name;
    std::vector<std::string> Parts;
    bool Folder = false;
    int64_t Size = 0;
    int64_t Packed = 0;
};

TktZip2::TktZip2()
    : FFilesToAdd(std::make_unique<TktFileList>()), FFilesToStore(std::make_unique<TktFileList>()) {}

TktZip2::~TktZip2() {
    try {
        Close();
    } catch (...) {
    }
}

bool TktZip::IsValid(std::u16string_view FileName) {
    const std::string path = ToUTF8(FileName);
    const int handle = path.empty() ? -1 : KTPosix::Open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (handle < 0)
        return false;
    int error = 0;
    zip_t* zip = HandleSize(handle) > 0 ? ZipOnHandle(handle, error) : nullptr;
    if (zip)
        zip_discard(zip);
    KTPosix::Close(handle);
    return zip != nullptr;
}

bool TktZip2::DoOpenFile(int Handle, bool Create) {
    FHandle = Handle;
    if (Create || HandleSize(Handle) == 0) {
        FIsZip = true;
        return true;
    }
    int error = 0;
    zip_t* zip = ZipOnHandle(Handle, error);
    FIsZip = zip != nullptr;
    if (zip)
        zip_discard(zip);
    return FIsZip;
}

bool TktZip2::DoOpenStream(const std::shared_ptr<IRandomStream>& Stream) {
    FStream = Stream;
    const int64_t size = Stream->GetSize();
    if (size == 0) {
        FIsZip = true;
        return true;
    }
    zip_t* zip = OpenForReading();
    FIsZip = zip != nullptr;
    if (zip)
        zip_discard(zip);
    return FIsZip;
}

void TktZip2::DoClose() {
    if (FHandle >= 0)
        KTPosix::Close(FHandle);
    FHandle = -1;
    FStream.reset();
    FStreamBytes.clear();
    FIsZip = false;
}

void TktZip2::DoBaseDirChanged(std::u16string_view Dir) {
    if (FBound && !Dir.empty())
        ForceDirectories(Dir);
}

zip_t* TktZip2::OpenForReading() {
    int error = 0;
    if (FHandle >= 0)
        return HandleSize(FHandle) > 0 ? ZipOnHandle(FHandle, error) : nullptr;
    if (!FStream)
        return nullptr;
    FStream->SetPosition(0);
    FStreamBytes.resize(static_cast<size_t>(FStream->GetSize()));
    if (!FStreamBytes.empty())
        FStream->ReadExact(FStreamBytes.data(), static_cast<int64_t>(FStreamBytes.size()));
    zip_error_t sourceError;
    zip_error_init(&sourceError);
    zip_source_t* source =
        zip_source_buffer_create(FStreamBytes.data(), FStreamBytes.size(), 0, &sourceError);
    zip_error_fini(&sourceError);
    if (!source)
        return nullptr;
    zip_error_t openError;
    zip_error_init(&openError);
    zip_t* result = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    zip_error_fini(&openError);
    if (!result)
        zip_source_free(source);
    return result;
}

std::vector<TktZip2::TKeptEntry> TktZip2::CollectEntries(zip_t* Zip, const TktFileMaskList& Masks) {
    std::vector<TKeptEntry> kept;
    const zip_int64_t count = zip_get_num_entries(Zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t info;
        if (zip_stat_index(Zip, index, ZIP_FL_ENC_GUESS, &info) != 0 || !info.name)
            RaiseZipError(u"TktZip.ExtractFiles", u"unreadable entry", zip_strerror(Zip));
        TKeptEntry entry{index,
                         FromUTF8(info.name),
                         SafeNameParts(info.name),
                         false,
                         static_cast<int64_t>(info.size),
                         static_cast<int64_t>(info.comp_size)};
        if (!ZipEntryInMaskList(entry.Name, Masks))
            continue;
        // Checked before anything is written: one bad entry fails the whole pass.
        if (entry.Parts.empty() || !IsAllowedKind(Zip, index))
            RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"refused entry \"%s\"", {entry.Name});
        if ((info.valid & ZIP_STAT_SIZE) == 0 || (info.valid & ZIP_STAT_COMP_SIZE) == 0 ||
            info.size > static_cast<zip_uint64_t>(INT64_MAX))
            RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"entry \"%s\" declares no size", {entry.Name});
        if (entry.Size > 65536 && entry.Size / MaxInflateRatio > entry.Packed)
            RaiseKTErrorCtx(u"TktZip.ExtractFiles",
                            u"entry \"%s\" unpacks to more than %d times its packed size",
                            {entry.Name, MaxInflateRatio});
        const char last = info.name[std::char_traits<char>::length(info.name) - 1];
        entry.Folder = last == '/' || last == '\\';
        kept.push_back(std::move(entry));
    }
    return kept;
}

bool TktZip2::ExtractEntry(zip_t* Zip, int DirHandle, const TKeptEntry& Entry) {
    TFd folder(fcntl(DirHandle, F_DUPFD_CLOEXEC, 0));
    const size_t folders = Entry.Folder ? Entry.Parts.size() : Entry.Parts.size() - 1;
    bool madeAbove = false; // a folder made by this entry holds all that comes after it
    for (size_t i = 0; i < folders; ++i) {
        bool made = false;
        folder = TFd(OpenSubFolder(folder.Get(), Entry.Parts[i], made));
        if (made && !madeAbove)
            FWritten.emplace_back(Entry.Parts.begin(), Entry.Parts.begin() + static_cast<ptrdiff_t>(i) + 1);
        madeAbove = madeAbove || made;
        if (folder.Get() < 0)
            RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"cannot create folder for \"%s\": %s",
                            {Entry.Name, strerror(errno)});
    }
    if (Entry.Folder)
        return true;
    const std::string& name = Entry.Parts.back();
    TFd file(openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"cannot create \"%s\": %s", {Entry.Name, strerror(errno)});
    if (!madeAbove)
        FWritten.push_back(Entry.Parts);
    zip_file_t* source = zip_fopen_index(Zip, Entry.Index, 0);
    if (!source) {
        unlinkat(folder.Get(), name.c_str(), 0);
        RaiseZipError(u"TktZip.ExtractFiles", Entry.Name, zip_strerror(Zip));
    }
    std::array<char, 65536> buffer;
    int64_t written = 0;
    zip_int64_t got = 0;
    std::string error;
    bool aborted = false;
    while ((got = zip_fread(source, buffer.data(), buffer.size())) > 0) {
        // Never a byte past the declared size: a package cannot write more than it declared.
        if (got > Entry.Size - written) {
            error = "more bytes than declared";
            break;
        }
        if (!KTPosix::WriteAll(file.Get(), buffer.data(), static_cast<size_t>(got))) {
            error = strerror(errno);
            break;
        }
        written += got;
        ZipByteProgress(Entry.Name, written);
        if (FAbort) {
            aborted = true;
            break;
        }
    }
    if (got < 0)
        error = zip_file_strerror(source);
    zip_fclose(source);
    if (error.empty() && !aborted && written != Entry.Size)
        error = "size mismatch";
    if (error.empty() && !aborted) {
        ZipByteProgress(Entry.Name, written);
        return true;
    }
    unlinkat(folder.Get(), name.c_str(), 0);
    if (aborted)
        return false;
    RaiseZipError(u"TktZip.ExtractFiles", Entry.Name, error.c_str());
}

void TktZip2::CheckRoom(const std::vector<TKeptEntry>& Kept) {
    int64_t total = 0;
    for (const TKeptEntry& entry : Kept) {
        if (entry.Size > FMaxExtractSize - total)
            RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"the package declares more than %d bytes",
                            {FMaxExtractSize});
        total += entry.Size;
    }
    const int64_t free = FFreeSpaceQuery ? FFreeSpaceQuery(FBaseDir) : FreeBytesFor(ToUTF8(FBaseDir));
    if (free >= 0 && total > free)
        RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"the package needs %d bytes, %d are free on \"%s\"",
                        {total, free, FBaseDir});
}

void TktZip2::RemoveWritten(int DirHandle) {
    std::vector<std::string> kept;
    for (auto it = FWritten.rbegin(); it != FWritten.rend(); ++it) {
        TFd folder(fcntl(DirHandle, F_DUPFD_CLOEXEC, 0));
        for (size_t i = 0; i + 1 < it->size() && folder.Get() >= 0; ++i)
            folder =
                TFd(openat(folder.Get(), (*it)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.Get() < 0)
            continue; // gone with a folder removed before
        for (const std::string& path : KTPosix::RemoveTreeAt(folder.Get(), it->back())) {
            std::string full;
            for (size_t i = 0; i + 1 < it->size(); ++i)
                full += (*it)[i] + "/";
            kept.push_back(full + path);
        }
    }
    FWritten.clear();
    for (const std::string& path : kept)
        KTLog::WriteFmt(TLogSeverity::Warning, u"TktZip.ExtractFiles", u"could not remove \"%s\" from \"%s\"",
                        {FromUTF8(path), FBaseDir});
}

void TktZip2::StartPass(int64_t Total) {
    FAbort = false;
    FFinishingAbort = false;
    FLastPercent = 0;
    FProgress = 0;
    FLastProgress = 0;
    FMaxProgress = Total;
}

void TktZip2::DoExtract(const TktFileMaskList& Masks) {
    if (!FBound || !FIsZip)
        return;
    TZipReader reader{OpenForReading()};
    if (!reader.Zip)
        return;
    const std::vector<TKeptEntry> kept = CollectEntries(reader.Zip, Masks);
    CheckRoom(kept);
    int64_t total = 0;
    for (const TKeptEntry& entry : kept)
        total += entry.Size;
    StartPass(total);
    if (kept.empty())
        return;
    if (!ForceDirectories(FBaseDir))
        RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"cannot create folder \"%s\"", {FBaseDir});
    TFd base(KTPosix::Open(ToUTF8(FBaseDir).c_str(), O_RDONLY | O_DIRECTORY));
    if (base.Get() < 0)
        RaiseKTErrorCtx(u"TktZip.ExtractFiles", u"cannot open folder \"%s\": %s",
                        {FBaseDir, strerror(errno)});
    FWritten.clear();
    try {
        for (const TKeptEntry& entry : kept) {
            if (!ExtractEntry(reader.Zip, base.Get(), entry))
                break;
            EntryDone();
            if (FAbort)
                break;
        }
    } catch (...) {
        RemoveWritten(base.Get());
        throw;
    }
    FWritten.clear();
}

// ---- Progress ---------------------------------------------------------------------------------

void TktZip2::ZipByteProgress(const std::u16string& FileName, int64_t Position) {
    if (FFinishingAbort)
        return;
    FLastProgress = FProgress + Position;
    int32_t percent = 100; // an empty pass is complete
    if (FMaxProgress > 0) {
        const int64_t scaled = FLastProgress * 100;
        int64_t quotient = scaled / FMaxProgress;
        const int64_t twice = (scaled % FMaxProgress) * 2;
        if (twice > FMaxProgress || (twice == FMaxProgress && quotient % 2 != 0))
            ++quotient;
        percent = static_cast<int32_t>(std::min<int64_t>(quotient, 100));
    }
    if (percent == FLastPercent)
        return;
    if (FOnFileProgress)
        FOnFileProgress(*this, FileName, percent, FAbort);
    if (FOnProgress)
        FOnProgress(*this, percent, FAbort);
    FLastPercent = percent;
}

// ---- Compression ------------------------------------------------------------------------------

namespace {

// One queued file as libzip reads it while the package is written; reports its byte position.
struct TFileSource {
    TktZip2* Owner = nullptr;
    std::string Path;
    std::u16string Name;
    int Handle = -1;
    int64_t Position = 0;
    bool Started = false;
    zip_error_t Error;
};

zip_int64_t ReadFileSource(void* State, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
    auto& source = *static_cast<TFileSource*>(State);
    switch (Command) {
    case ZIP_SOURCE_OPEN:
        // An abort ends the pass before the next file; the one being read is finished.
        if (source.Owner->Aborted()) {
            zip_error_set(&source.Error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        source.Handle = KTPosix::Open(source.Path.c_str(), O_RDONLY | O_NOCTTY);
        if (source.Handle < 0) {
            zip_error_set(&source.Error, ZIP_ER_OPEN, errno);
            return -1;
        }
        source.Position = 0;
        source.Started = true;
        return 0;
    case ZIP_SOURCE_READ: {
        const ssize_t got = KTPosix::Read(source.Handle, Data, Length);
        if (got < 0) {
            zip_error_set(&source.Error, ZIP_ER_READ, errno);
            return -1;
        }
        source.Position += got;
        if (got > 0)
            source.Owner->ZipByteProgress(source.Name, source.Position);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        source.Owner->ZipByteProgress(source.Name, source.Position);
        source.Owner->EntryDone();
        if (source.Handle >= 0)
            KTPosix::Close(source.Handle);
        source.Handle = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* info = static_cast<zip_stat_t*>(Data);
        struct stat file {};
        if (stat(source.Path.c_str(), &file) != 0) {
            zip_error_set(&source.Error, ZIP_ER_READ, errno);
            return -1;
        }
        zip_stat_init(info);
        info->size = static_cast<zip_uint64_t>(file.st_size);
        info->mtime = file.st_mtime;
        info->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.Error, Data, Length);
    case ZIP_SOURCE_FREE:
        return 0; // owned by the pass
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source.Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

std::string FolderPart(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

int64_t SizeOf(const TktFileListObject& Item) {
    return Item.IsFolder() ? 0 : Item.SearchRec.Size;
}

} // namespace

struct TktZip2::TQueued {
    zip_int64_t Index = -1;
    bool FromStore = false;
    std::unique_ptr<TFileSource> Source; // null for a folder
};

void TktZip2::DoAddFiles(std::u16string_view FileMask, bool Recursive, bool StoreOnly) {
    TktFileList& list = StoreOnly ? *FFilesToStore : *FFilesToAdd;
    list.AddSource(IncludeTrailingDelim(FBaseDir) + std::u16string(FileMask), faAnyFile, Recursive);
}

std::vector<TktZip2::TQueued> TktZip2::QueueEntries(zip_t* Zip) {
    const std::u16string base = IncludeTrailingDelim(FBaseDir);
    std::vector<TQueued> queued;
    for (TktFileList* list : {FFilesToAdd.get(), FFilesToStore.get()}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            const TktFileListObject& item = *list->GetItem(i);
            // Names leave the folder only by a mask reaching out of it: such a package would
            // carry names that no extraction may write.
            if (item.FullName.size() <= base.size() || item.FullName.compare(0, base.size(), base) != 0 ||
                SafeNameParts(ToUTF8(item.FullName.substr(base.size()))).empty())
                RaiseKTErrorCtx(u"TktZip.CompressFiles", u"\"%s\" is outside \"%s\"", {item.FullName, base});
            const std::u16string name = item.FullName.substr(base.size());
            TQueued entry;
            entry.FromStore = list == FFilesToStore.get();
            if (item.IsFolder()) {
                entry.Index = zip_dir_add(Zip, ToUTF8(name).c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                entry.Source = std::make_unique<TFileSource>();
                entry.Source->Owner = this;
                entry.Source->Path = ToUTF8(item.FullName);
                entry.Source->Name = name;
                zip_error_init(&entry.Source->Error);
                zip_source_t* source = zip_source_function(Zip, ReadFileSource, entry.Source.get());
                entry.Index = source ? zip_file_add(Zip, ToUTF8(name).c_str(), source,
                                                    ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                     : -1;
                if (source && entry.Index < 0)
                    zip_source_free(source);
                bool store = entry.FromStore;
                for (const std::u16string& dir : FStoreDirNames)
                    store = store || item.FullName.find(u"/" + dir + u"/") != std::u16string::npos;
                if (entry.Index >= 0)
                    zip_set_file_compression(Zip, static_cast<zip_uint64_t>(entry.Index),
                                             store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
            }
            if (entry.Index < 0)
                RaiseZipError(u"TktZip.CompressFiles", item.FullName, zip_strerror(Zip));
            queued.push_back(std::move(entry));
        }
    }
    return queued;
}

void TktZip2::CloseWritten(zip_t* Zip, std::vector<TQueued>& Queued) {
    if (zip_close(Zip) == 0)
        return;
    if (!FAbort) {
        const std::string error = zip_strerror(Zip);
        zip_discard(Zip);
        RaiseZipError(u"TktZip.CompressFiles", FFileName, error.c_str());
    }
    // Aborted: keep the entries up to the last file that was read, drop the rest and write again.
    size_t written = 0;
    while (written < Queued.size() && (!Queued[written].Source || Queued[written].Source->Started))
        ++written;
    while (written > 0 && !Queued[written - 1].Source && written < Queued.size())
        --written; // a folder entry goes with the files after it
    for (size_t i = written; i < Queued.size(); ++i)
        zip_delete(Zip, static_cast<zip_uint64_t>(Queued[i].Index));
    Queued.resize(written);
    FFinishingAbort = true;
    const int result = zip_close(Zip);
    FFinishingAbort = false;
    if (result != 0) {
        const std::string error = zip_strerror(Zip);
        zip_discard(Zip);
        RaiseZipError(u"TktZip.CompressFiles", FFileName, error.c_str());
    }
}

void TktZip2::DoCompress() {
    if (!FBound || !FIsZip)
        return;
    int64_t total = 0;
    for (TktFileList* list : {FFilesToAdd.get(), FFilesToStore.get()})
        for (int32_t i = 0; i < list->Count(); ++i)
            total += SizeOf(*list->GetItem(i));
    StartPass(total);
    if (FFilesToAdd->Count() + FFilesToStore->Count() == 0)
        return;
    zip_source_t* buffer = nullptr;
    zip_t* zip = nullptr;
    int error = 0;
    if (FHandle >= 0) {
        zip = zip_open(ToUTF8(FFileName).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    } else {
        zip_error_t sourceError;
        zip_error_init(&sourceError);
        buffer = zip_source_buffer_create(nullptr, 0, 0, &sourceError);
        zip_error_fini(&sourceError);
        zip_error_t openError;
        zip_error_init(&openError);
        zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &openError) : nullptr;
        zip_error_fini(&openError);
        if (zip)
            zip_source_keep(buffer);
    }
    if (!zip) {
        if (buffer)
            zip_source_free(buffer);
        RaiseKTErrorCtx(u"TktZip.CompressFiles", u"cannot write \"%s\"", {FFileName});
    }
    std::vector<TQueued> queued;
    try {
        queued = QueueEntries(zip);
    } catch (...) {
        zip_discard(zip);
        if (buffer)
            zip_source_free(buffer);
        throw;
    }
    try {
        CloseWritten(zip, queued);
    } catch (...) {
        if (buffer)
            zip_source_free(buffer);
        throw;
    }
    size_t fromAdd = 0;
    for (const TQueued& entry : queued)
        fromAdd += entry.FromStore ? 0 : 1;
    for (size_t i = 0; i < fromAdd; ++i)
        FFilesToAdd->Delete(0);
    for (size_t i = fromAdd; i < queued.size(); ++i)
        FFilesToStore->Delete(0);
    if (buffer) {
        std::vector<uint8_t> bytes;
        zip_stat_t info;
        if (zip_source_stat(buffer, &info) == 0 && zip_source_open(buffer) == 0) {
            bytes.resize(static_cast<size_t>(info.size));
            zip_source_read(buffer, bytes.data(), bytes.size());
            zip_source_close(buffer);
        }
        zip_source_free(buffer);
        FStream->SetPosition(0);
        FStream->WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
        // libzip wrote a new file and renamed it into place: hold the new one.
        const int handle = KTPosix::Open(ToUTF8(FFileName).c_str(), O_RDWR | O_NOCTTY);
        if (handle >= 0) {
            // The package is whole on disk before anyone renames it into place.
            KTPosix::Sync(handle);
            KTPosix::SyncFolder(FolderPart(ToUTF8(FFileName)));
            KTPosix::Close(FHandle);
            FHandle = handle;
            KTPosix::SetLock(FHandle, F_WRLCK);
        }
    }
}
