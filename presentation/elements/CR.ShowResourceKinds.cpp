/*
 * Loads show resources that are backed by a picture or video file and sets up the factories for
 * the resource kinds. Loading from rows runs from Assign to the base class, which fills the
 * metadata, and then to AssignDocumentRows or AssignMediaRow, depending on which row the list
 * holds. Both check stored names before using them as paths, and for a kind with a file they set
 * FFileName, its path on this computer. Name, size and date of the file enter both hashes through
 * FoldFile. The fields are guarded by the resource lock, which methods take again while holding
 * it, so it must be re-entrant.
 */
#include "presentation/elements/CR.ShowResourceKinds.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileIO.h"
#include "base/profile/CR.TokenPath.h"
#include "data/core/KT.EntityStore.h"
#include "graphics/helpers/KT.FNVHash.h"

#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace {

using T = TktShowResourceType;

constexpr std::u16string_view AssignContext = u"TktImageResource.Assign";
// The specific rows a file-backed resource may have in a presentation document, in the order
// they are looked for.
constexpr std::u16string_view SpecificTables[] = {u"resource_image", u"resource_powerpoint",
                                                  u"resource_video", u"resource_audio", u"resource_dvd"};

// A NUL would cut the name short at the system call, so that it named another file. (Rows keep
// texts as UTF-8: an unpaired surrogate has become U+FFFD before it gets here.)
void CheckStoredText(std::u16string_view Column, std::u16string_view Value) {
    if (Value.find(u'\0') != std::u16string_view::npos)
        RaiseKTErrorCtx(AssignContext, u"The stored %s holds a NUL character.", {Column});
}

bool IsPathDelimiter(char16_t C) {
    return C == u'/' || C == u'\\';
}

// Splits at both delimiters and compares whole segments, so "a..b" passes while "pics\..\x.png" is
// caught at its second segment, which starts at index 5.
bool HasParentSegment(std::u16string_view Value) {
    // The bound includes Value.size(), so the empty segment after a trailing delimiter is still
    // visited. Once end reaches the size, start becomes size + 1 and the loop ends.
    for (size_t start = 0; start <= Value.size();) {
        size_t end = start;
        while (end < Value.size() && !IsPathDelimiter(Value[end]))
            ++end;
        if (Value.substr(start, end - start) == u"..")
            return true;
        start = end + 1;
    }
    return false;
}

// Stored on Windows or here: a leading delimiter or a drive.
bool IsRootedText(std::u16string_view Value) {
    // A letter with a colon counts even without a delimiter after it, so "C:x.png" is rooted as
    // well.
    return (!Value.empty() && IsPathDelimiter(Value[0])) ||
           (Value.size() >= 2 && Value[1] == u':' &&
            ((Value[0] >= u'A' && Value[0] <= u'Z') || (Value[0] >= u'a' && Value[0] <= u'z')));
}

// A stored path that may be absolute (an imported or shared file): it may not climb with "..".
void CheckStoredPath(std::u16string_view Column, std::u16string_view Value) {
    CheckStoredText(Column, Value);
    if (HasParentSegment(Value))
        RaiseKTErrorCtx(AssignContext, u"The stored %s '%s' climbs folders with \"..\".", {Column, Value});
}

// A name stored relative to a folder (a packed copy, a library file) stays inside that folder.
void CheckStoredRelativeName(std::u16string_view Column, std::u16string_view Value) {
    // The ".." check alone would let an absolute name through, so that is refused separately.
    CheckStoredPath(Column, Value);
    if (IsRootedText(Value))
        RaiseKTErrorCtx(AssignContext, u"The stored %s '%s' is not relative to its folder.", {Column, Value});
}

// The host path of a stored token path; an empty path for an empty text.
TFilePath Resolve(const std::shared_ptr<ITokenMap>& Tokens, std::u16string_view Value) {
    if (Value.empty())
        return {};
    // Without a token map the text is read as a plain Windows path.
    return Tokens ? Tokens->FromTokenized(Value) : TFilePath::FromWindows(Value);
}

// The resolved stored path when it is absolute; a relative one names no place here (it would be
// looked for in whatever the current folder is), so the resource gets no file.
TFilePath HostPath(const std::shared_ptr<ITokenMap>& Tokens, std::u16string_view Value) {
    TFilePath path = Resolve(Tokens, Value);
    return IsRelativePath(path.Text()) ? TFilePath() : path;
}

// Only an absolute path is a place on this computer: a stored text that resolves to a relative
// one would be looked for in whatever the current folder is.
bool IsExistingFile(const TFilePath& Path) {
    if (Path.Text().empty() || IsRelativePath(Path.Text()))
        return false;
    // With an error_code the query returns false on failure instead of throwing, so an unreachable
    // drive counts as no file.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(KTStr::ToUTF8(Path.Text())), error);
}

bool IsBlankText(std::u16string_view Value) {
    // An empty text is blank too, since the search then finds nothing.
    return Value.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

std::u16string Text(IEntityObj& Row, std::u16string_view Name) {
    return Row.GetByName(Name).AsStringOr(u"");
}

// Rows store instants; the resource holds local time, the zero date for none.
TDateTime LocalDate(IEntityObj& Row, std::u16string_view Name) {
    const TPropValue value = Row.GetByName(Name);
    // Tested before the conversion, so that a null date is not read as an instant.
    if (value.IsNullOrEmpty())
        return ZeroDate;
    return TicksToDateTime(value.GetAsInstant().ToLocalTicks());
}

} // namespace

TFilePath TktImageResource::FileName() const {
    std::lock_guard lock(ResourceLock());
    return FFileName;
}

void TktImageResource::SetFileName(const TFilePath& Value) {
    std::lock_guard lock(ResourceLock());
    if (FFileName.Text() == Value.Text())
        return;
    FFileName = Value;
    SetPrepared(false);
}

std::u16string TktImageResource::OrgFileName() const {
    std::lock_guard lock(ResourceLock());
    return FOrgFileName;
}

// Shared setter for the texts that tell which file the resource stands for. Field must be a member
// of this object, because it is compared and written under this object's lock. An equal value
// leaves both hashes as they are.
void TktImageResource::SetIdentityText(std::u16string& Field, const std::u16string& Value) {
    std::lock_guard lock(ResourceLock());
    if (Field == Value)
        return;
    Field = Value;
    InvalidateResourceHash();
    InvalidateDataHash();
}

void TktImageResource::SetOrgFileName(const std::u16string& Value) {
    SetIdentityText(FOrgFileName, Value);
}

std::u16string TktImageResource::FileHash() const {
    std::lock_guard lock(ResourceLock());
    return FFileHash;
}

void TktImageResource::SetFileHash(const std::u16string& Value) {
    SetIdentityText(FFileHash, Value);
}

std::u16string TktImageResource::DBFileName() const {
    std::lock_guard lock(ResourceLock());
    return FDBFileName;
}

std::u16string TktImageResource::SharedFileName() const {
    std::lock_guard lock(ResourceLock());
    return FSharedFileName;
}

int64_t TktImageResource::FileSize() const {
    std::lock_guard lock(ResourceLock());
    return FFileSize;
}

TDateTime TktImageResource::ModifiedDate() const {
    std::lock_guard lock(ResourceLock());
    return FModifiedDate;
}

TDateTime TktImageResource::ModifiedDateNormalized() const {
    return RoundUpTo2Seconds(ModifiedDate());
}

int32_t TktImageResource::AspectRatioOrd() const {
    std::lock_guard lock(ResourceLock());
    return FAspectRatio;
}

int32_t TktImageResource::UsageTypeOrd() const {
    std::lock_guard lock(ResourceLock());
    return FUsageType;
}

int32_t TktImageResource::GetWidth() {
    std::lock_guard lock(ResourceLock());
    return FWidth;
}

int32_t TktImageResource::GetHeight() {
    std::lock_guard lock(ResourceLock());
    return FHeight;
}

void TktImageResource::Assign(const TktShowResource& Src) {
    TktShowResource::Assign(Src);
    // A source without file fields gives just the metadata copied by the base class, and the
    // fields here stay as they are.
    const auto* image = dynamic_cast<const TktImageResource*>(&Src);
    if (!image || image == this)
        return;
    // The base class has released its own pair of locks by now, so both are taken again for the
    // file fields.
    std::scoped_lock both(ResourceLock(), image->ResourceLock());
    FFileName = image->FFileName;
    FFileHash = image->FFileHash;
    FOrgFileName = image->FOrgFileName;
    FSharedFileName = image->FSharedFileName;
    FFileSize = image->FFileSize;
    FModifiedDate = image->FModifiedDate;
    FWidth = image->FWidth;
    FHeight = image->FHeight;
    FAspectRatio = image->FAspectRatio;
    FUsageType = image->FUsageType;
    InvalidateResourceHash();
    InvalidateDataHash();
}

void TktImageResource::Assign(const std::shared_ptr<ITokenMap>& Tokens,
                              const std::shared_ptr<IDataSource>& DB,
                              const std::shared_ptr<IEntityObjList>& Src,
                              const std::vector<TFilePath>& MediaDirs) {
    if (!Src)
        return;
    // Held over the whole load, so the locking getters on other threads do not see half-loaded
    // fields.
    std::lock_guard lock(ResourceLock());
    TktShowResource::Assign(Tokens, DB, Src, MediaDirs);
    // The base Assign has already raised an error if the list holds neither row, so the media row
    // dereferenced below exists.
    if (FindRow(*Src, u"resource"))
        AssignDocumentRows(Tokens, *Src, MediaDirs);
    else
        AssignMediaRow(Tokens, *FindRow(*Src, u"media"));
    // Repeated after the base class did it, because the file fields that enter the hashes were
    // loaded later.
    InvalidateResourceHash();
    InvalidateDataHash();
}

void TktImageResource::AssignDocumentRows(const std::shared_ptr<ITokenMap>& Tokens, IEntityObjList& Src,
                                          const std::vector<TFilePath>& MediaDirs) {
    std::shared_ptr<IEntityObj> specific;
    // The first table with a row wins, so the order in SpecificTables decides when a list holds
    // several.
    for (const std::u16string_view table : SpecificTables)
        if ((specific = FindRow(Src, table)))
            break;
    if (!specific)
        RaiseKTErrorCtxMsg(AssignContext, u"No specific resource object found in the EntityObjList");
    const T type = ResourceType();
    FModifiedDate = LocalDate(*specific, u"modified_date");
    // For audio and web resources FWidth and FHeight keep their values.
    if (type != T::rtAudio && type != T::rtWeb) {
        FWidth = specific->GetByName(u"width").AsIntegerOr(0);
        FHeight = specific->GetByName(u"height").AsIntegerOr(0);
    }
    if (type != T::rtDVD) {
        FOrgFileName = Text(*specific, u"original_filename");
        CheckStoredPath(u"original file name", FOrgFileName);
        FFileSize = specific->GetByName(u"filesize").AsInt64Or(0);
        if (const auto file = FindRow(Src, u"file")) {
            FDBFileName = Text(*file, u"filename");
            FFileHash = Text(*file, u"file_hash");
            FSharedFileName = Text(*file, u"shared_filename");
        }
        // Both names are checked before the search below joins or resolves them. An empty name
        // passes, as it has no segment to refuse.
        CheckStoredRelativeName(u"packed file name", FDBFileName);
        CheckStoredPath(u"shared file name", FSharedFileName);
        TFilePath found;
        if (!FDBFileName.empty())
            for (const TFilePath& dir : MediaDirs) {
                if (IsBlankText(dir.Text()))
                    continue;
                // Folders are tried in the caller's order, and the first existing copy ends the
                // search.
                if (const TFilePath candidate = dir / TFilePath::FromWindows(FDBFileName);
                    IsExistingFile(candidate)) {
                    found = candidate;
                    break;
                }
            }
        if (found.Text().empty())
            if (const TFilePath shared = Resolve(Tokens, FSharedFileName); IsExistingFile(shared))
                found = shared;
        if (found.Text().empty()) {
            // Neither copy exists, so the names and the hash that describe them are dropped before
            // the library row is tried. A rowid that is null or 0 counts as no library row.
            FDBFileName.clear();
            FFileHash.clear();
            FSharedFileName.clear();
            const auto library = FindRow(Src, type == T::rtPowerPoint ? u"file_item" : u"media");
            if (library && library->GetByName(u"rowid").AsInt64Or(0) != 0) {
                const std::u16string path = Text(*library, u"path");
                const std::u16string name = Text(*library, u"filename");
                CheckStoredPath(u"library path", path);
                CheckStoredRelativeName(u"library file name", name);
                found = Resolve(Tokens, IncludeTrailingDelim(path) + name);
            }
        }
        // The imported path is the last resort and need not exist: an absolute one is kept, so
        // FFileName can name a missing file. CheckFoundFile then leaves the stored size and date
        // alone.
        if (!IsExistingFile(found))
            found = HostPath(Tokens, FOrgFileName);
        FFileName = found;
        CheckFoundFile();
    }
    // Runs after the base class has loaded the title, and gives an untitled resource the base name
    // of its original file.
    if (Title().empty() && !FOrgFileName.empty())
        SetTitle(FileBaseName(Resolve(Tokens, FOrgFileName).Text()));
}

// Loads a row of the media library. Folder and name are joined into FOrgFileName, and FFileName is
// that path on this computer. The disk is not consulted, so size and date are the stored ones and
// the file may be missing.
void TktImageResource::AssignMediaRow(const std::shared_ptr<ITokenMap>& Tokens, IEntityObj& Media) {
    const std::u16string path = Text(Media, u"path");
    const std::u16string name = Text(Media, u"filename");
    CheckStoredPath(u"library path", path);
    CheckStoredRelativeName(u"library file name", name);
    FOrgFileName = path.empty() ? name : IncludeTrailingDelim(path) + name;
    // If the row has no folder and the name resolves to a relative path, HostPath gives an empty
    // FFileName.
    FFileName = HostPath(Tokens, FOrgFileName);
    FFileHash = Text(Media, u"file_hash");
    FFileSize = Media.GetByName(u"filesize").AsInt64Or(0);
    FModifiedDate = LocalDate(Media, u"modified_date");
    FUsageType = Media.GetByName(u"usage_type").AsIntegerOr(0);
    FAspectRatio = Media.GetByName(u"aspect_type").AsIntegerOr(0);
    FWidth = Media.GetByName(u"width").AsIntegerOr(0);
    FHeight = Media.GetByName(u"height").AsIntegerOr(0);
}

// Adds name, size and date of the file to a hash. MarkEmptyName decides what an empty name does:
// in the resource hash FoldText folds its marker, in the data hash the name adds nothing. A DVD
// has no file and leaves the hash unchanged.
void TktImageResource::FoldFile(uint32_t& Hash, bool MarkEmptyName) {
    if (ResourceType() == T::rtDVD)
        return;
    std::lock_guard lock(ResourceLock());
    if (MarkEmptyName || !FFileName.Text().empty())
        FoldText(FFileName.Text(), Hash);
    // The values are folded as raw bytes. The date is the rounded one, so time stamps of 10:00:01
    // and 10:00:02 both become 10:00:02 and hash alike.
    const int64_t size = FFileSize;
    const double date = ModifiedDateNormalized();
    FNVHashUpdate(&size, sizeof size, Hash);
    FNVHashUpdate(&date, sizeof date, Hash);
}

// Needs FFileName, FFileSize and FModifiedDate to be loaded, and must run before Assign
// invalidates the hashes, because a new size or date enters them.
void TktImageResource::CheckFoundFile() {
    if (!IsExistingFile(FFileName))
        return;
    std::error_code error;
    const auto size =
        std::filesystem::file_size(std::filesystem::path(KTStr::ToUTF8(FFileName.Text())), error);
    int64_t localTicks = 0;
    // The file can vanish after the first test. A failed query keeps the stored values and asks
    // for no refresh; error has to be tested before size is used, since file_size returns a huge
    // number on failure.
    if (error || !TryGetFileLastWrite(FFileName.Text(), localTicks))
        return;
    const TDateTime date = TicksToDateTime(localTicks);
    if (static_cast<int64_t>(size) == FFileSize && SameFileDateTime(date, FModifiedDate) == 0)
        return;
    FFileSize = static_cast<int64_t>(size);
    FModifiedDate = date;
    SetNeedsRefresh(true);
}

void TktImageResource::UpdateResourceHash(uint32_t& Hash) {
    TktShowResource::UpdateResourceHash(Hash);
    FoldFile(Hash, true);
}

void TktImageResource::UpdateDataHash(uint32_t& Hash) {
    TktShowResource::UpdateDataHash(Hash);
    FoldFile(Hash, false);
}

std::shared_ptr<TktShowResourceKinds> NewShowResourceKinds() {
    auto kinds = std::make_shared<TktShowResourceKinds>();
    // Gives the kinds from rtNone to rtBuildVideo a plain resource first; the calls after the loop
    // then replace some of them. Register overwrites a slot, so the reverse order would undo the
    // special classes.
    for (auto kind = static_cast<int>(T::rtNone); kind <= static_cast<int>(T::rtBuildVideo); ++kind) {
        const auto type = static_cast<T>(kind);
        // The type is captured by value, because the factory is called after the loop variable is
        // gone.
        kinds->Register(type, [type](std::u16string UID) {
            return std::make_unique<TktShowResource>(type, std::move(UID));
        });
    }
    kinds->Register(T::rtText,
                    [](std::u16string UID) { return std::make_unique<TktTextResource>(std::move(UID)); });
    kinds->Register(T::rtImage,
                    [](std::u16string UID) { return std::make_unique<TktImageResource>(std::move(UID)); });
    // Both kinds share one class. The type handed to it is what later makes AssignDocumentRows and
    // FoldFile skip the file for a DVD.
    for (const T type : {T::rtVideo, T::rtDVD})
        kinds->Register(type, [type](std::u16string UID) {
            return std::make_unique<TktVideoResource>(std::move(UID), type);
        });
    return kinds;
}

void RegisterShowResourceKinds() {
    KTServices::Exchange<TktShowResourceKinds>(NewShowResourceKinds());
}
