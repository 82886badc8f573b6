#include "powerpoint/zip/KT.OOXZip.h"

#include "base/core/KT.Utf8.h"

using KTStr::FromUTF8;
using KTStr::ToUTF8;

#include <sys/stat.h>
#include <zip.h>

namespace {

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
    zip_source_t* source = zip_source_buffer_create(FBytes.data(), FBytes.size(), 0, &error);
    if (source == nullptr)
        RaiseZip(u"Cannot open the package", &error);
    FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (FZip == nullptr) {
        zip_source_free(source);
        FBytes.clear();
        RaiseZip(u"Cannot open the package", &error);
    }
    CheckEntryCount();
}

void TktOOXZip::CheckEntryCount() {
    if (zip_get_num_entries(FZip, 0) > DefaultMaxEntries) {
        Close();
        throw TraceRaise(EktOOXZipError(u"Too many entries in the package"));
    }
}

int64_t TktOOXZip::Find(std::u16string_view Name) const {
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
        names.push_back(name != nullptr ? FromUTF8(name) : std::u16string());
    }
    return names;
}

std::vector<uint8_t> TktOOXZip::Read(int64_t Index) const {
    if (FZip == nullptr || Index < 0)
        throw TraceRaise(EktOOXZipError(u"No such entry"));
    zip_file_t* file = zip_fopen_index(FZip, static_cast<zip_uint64_t>(Index), 0);
    if (file == nullptr)
        RaiseZip(u"Cannot read the entry", zip_get_error(FZip));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            zip_fclose(file);
            RaiseZip(u"Cannot read the entry", zip_get_error(FZip));
        }
        if (got == 0)
            break;
        // The cap holds while inflating, whatever size the entry declares.
        if (bytes.size() + static_cast<size_t>(got) > FMaxEntrySize) {
            zip_fclose(file);
            throw TraceRaise(EktOOXZipError(u"Package entry too large"));
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    zip_fclose(file);
    return bytes;
}

bool TktOOXZip::IsLink(int64_t Index) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (FZip == nullptr || zip_file_get_external_attributes(FZip, static_cast<zip_uint64_t>(Index), 0,
                                                            &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}
