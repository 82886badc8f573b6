/*
 * Reads the entries of a zip archive through libzip, opened from a file or from bytes in memory.
 * Opening closes whatever was open, then checks the entry count; after that a name is turned into
 * an index by Find, and the index goes to the reading, copying and link calls. Both ReadWithin
 * forms, and Read through one of them, end in ReadEntry, which applies the size limit. An archive
 * opened from memory keeps pointing into FBytes, so the two live and go together.
 */
#include "powerpoint/zip/KT.OOXZip.h"

#include "base/core/KT.Utf8.h"

using KTStr::FromUTF8;
using KTStr::ToUTF8;

#include <sys/stat.h>

#include <algorithm>
#include <zip.h>

namespace {

// Throws with libzip's reason after a colon, or with What alone when Error is null. The text is
// copied before the throw, so the exception does not depend on the archive's error object.
[[noreturn]] void RaiseZip(std::u16string_view What, zip_error_t* Error) {
    std::u16string text(What);
    if (Error != nullptr)
        text += u": " + FromUTF8(zip_error_strerror(Error));
    throw TraceRaise(EktOOXZipError(text));
}

} // namespace

TktOOXZip::~TktOOXZip() {
    Close();
}

void TktOOXZip::Close() noexcept {
    // The archive is discarded before FBytes is cleared, because its source may still point into
    // that buffer. Discarding writes nothing back, and the null pointer makes a second Close
    // harmless.
    if (FZip != nullptr)
        zip_discard(FZip);
    FZip = nullptr;
    FBytes.clear();
}

void TktOOXZip::OpenFile(const std::u16string& FileName) {
    Close();
    int code = 0;
    FZip = zip_open(ToUTF8(FileName).c_str(), ZIP_RDONLY, &code);
    if (FZip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        RaiseZip(u"Cannot open the package", &error);
    }
    CheckEntryCount();
}

void TktOOXZip::OpenBytes(std::vector<uint8_t> Bytes) {
    Close();
    FBytes = std::move(Bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: FBytes keeps owning it and must not change while
    // the archive is open.
    zip_source_t* source = zip_source_buffer_create(FBytes.data(), FBytes.size(), 0, &error);
    if (source == nullptr)
        RaiseZip(u"Cannot open the package", &error);
    FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (FZip == nullptr) {
        // A successful open takes over the source; after a failed one it still belongs to the
        // caller and has to be freed here, before the bytes it points to.
        zip_source_free(source);
        FBytes.clear();
        RaiseZip(u"Cannot open the package", &error);
    }
    CheckEntryCount();
}

void TktOOXZip::CheckEntryCount() {
    // Exactly 65536 entries still pass; one more closes the archive before raising, so Active is
    // false afterwards.
    if (zip_get_num_entries(FZip, 0) > DefaultMaxEntries) {
        Close();
        throw TraceRaise(EktOOXZipError(u"Too many entries in the package"));
    }
}

int64_t TktOOXZip::Find(std::u16string_view Name) const {
    // libzip takes a C string that ends at the first NUL, so "a/B.xml\0x" would otherwise find
    // "a/B.xml".
    if (FZip == nullptr || Name.empty() || Name.find(u'\0') != std::u16string_view::npos)
        return -1;
    const std::string name = ToUTF8(Name);
    zip_int64_t index = zip_name_locate(FZip, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        index = zip_name_locate(FZip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return index;
}

std::vector<std::u16string> TktOOXZip::Names() const {
    std::vector<std::u16string> names;
    if (FZip == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(FZip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // An unreadable name becomes an empty string instead of being left out, so a position in
        // the result stays equal to the entry's index.
        names.push_back(name != nullptr ? FromUTF8(name) : std::u16string());
    }
    return names;
}

std::vector<uint8_t> TktOOXZip::Read(int64_t Index) const {
    std::optional<std::vector<uint8_t>> bytes = ReadWithin(Index, FMaxEntrySize);
    if (!bytes)
        throw TraceRaise(EktOOXZipError(u"Package entry too large"));
    return std::move(*bytes);
}

namespace {

// Inflates the entry into Bytes, up to Limit; false when the entry declares or
// inflates to more. A declared size beyond the limit needs no inflating to be refused; a smaller
// one may lie, so the limit holds while inflating too.
template <typename TBytes>
bool ReadEntry(zip* Zip, int64_t Index, size_t Limit, TBytes& Bytes) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size counts only when libzip marks it as valid; without it the loop below alone enforces
    // the limit.
    const bool declared = zip_stat_index(Zip, static_cast<zip_uint64_t>(Index), 0, &stat) == 0 &&
                          (stat.valid & ZIP_STAT_SIZE) != 0;
    if (declared && stat.size > Limit)
        return false;
    zip_file_t* file = zip_fopen_index(Zip, static_cast<zip_uint64_t>(Index), 0);
    if (file == nullptr)
        RaiseZip(u"Cannot read the entry", zip_get_error(Zip));
    Bytes.clear();
    // The declared size may lie larger too: the reservation trusts it only so far.
    Bytes.reserve(declared ? std::min(static_cast<size_t>(stat.size), size_t{4} << 20) : 0);
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            zip_fclose(file);
            RaiseZip(u"Cannot read the entry", zip_get_error(Zip));
        }
        if (got == 0)
            break;
        // Bytes never holds more than Limit, so the subtraction cannot wrap. With a Limit of
        // 100000, a first chunk of 65536 fits and leaves 34464; a second full chunk is refused
        // before it is appended.
        if (static_cast<size_t>(got) > Limit - Bytes.size()) {
            zip_fclose(file);
            return false;
        }
        Bytes.insert(Bytes.end(), buffer, buffer + got);
    }
    zip_fclose(file);
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> TktOOXZip::ReadWithin(int64_t Index, size_t Limit) const {
    if (FZip == nullptr || Index < 0)
        throw TraceRaise(EktOOXZipError(u"No such entry"));
    std::vector<uint8_t> bytes;
    if (!ReadEntry(FZip, Index, Limit, bytes))
        return std::nullopt;
    return bytes;
}

bool TktOOXZip::ReadWithin(int64_t Index, size_t Limit, std::string& Bytes) const {
    if (FZip == nullptr || Index < 0)
        throw TraceRaise(EktOOXZipError(u"No such entry"));
    return ReadEntry(FZip, Index, Limit, Bytes);
}

bool TktOOXZip::CopyEntryTo(int64_t Index, zip* Target, const std::string& Name) const {
    if (FZip == nullptr || Index < 0)
        return false;
    // ZIP_FL_COMPRESSED passes the stored bytes on without inflating them, so no size limit
    // applies here; 0 and -1 select the whole entry.
    zip_source_t* source =
        zip_source_zip(Target, FZip, static_cast<zip_uint64_t>(Index), ZIP_FL_COMPRESSED, 0, -1);
    if (source == nullptr)
        return false;
    // Target owns the source once the add succeeds; on failure it is freed here. Without an
    // overwrite flag, a Name that Target already has also ends in false.
    if (zip_file_add(Target, Name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

bool TktOOXZip::IsLink(int64_t Index) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (FZip == nullptr || zip_file_get_external_attributes(FZip, static_cast<zip_uint64_t>(Index), 0,
                                                            &system, &attributes) != 0)
        return false;
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // octal 120777, a link. For other systems those bits are not read as a mode.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}
