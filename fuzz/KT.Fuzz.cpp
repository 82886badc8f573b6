/*
 * Shared support for the fuzz targets: it starts the library, cuts the raw input into parts and
 * texts, and keeps files in one temporary folder. A target runs the code under test inside
 * Refusable, where a refusal comes back as false. A failed check, an internal error or a failed
 * file write aborts instead, which ends the run on that input. The folder and the library scope
 * are made on first use and shared by later inputs in the process.
 */
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.Base.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace KTFuzz {

namespace {

// Removed at the end of the process; a crashed run leaves its folder in $TMPDIR.
class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-fuzz-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so pattern holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string At(std::string_view Name) const { return FPath + "/" + std::string(Name); }

private:
    std::string FPath;
};

const TTempFolder& TempFolder() {
    static const TTempFolder folder;
    return folder;
}

} // namespace

void StartLibrary() {
    static const KT::TLibraryScope library;
}

void Fail(const char* Check, const char* File, int Line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", File, Line, Check);
    std::abort();
}

// Exceptions of other types are not caught here and leave the function.
bool Refusable(void (*Read)(void*), void* Context) {
    try {
        Read(Context);
        return true;
    } catch (const EInternalException& e) {
        std::fprintf(stderr, "internal error: %s\n", e.what());
        std::abort();
    } catch (const Exception&) {
        return false;
    }
}

std::span<const uint8_t> TParts::Next() {
    // Bytes 41 FF FF 42 give 41, then 42. Without a separator the whole rest is the part, and
    // later calls return empty spans. Writing i + 1 keeps an empty rest from wrapping below zero.
    for (size_t i = 0; i + 1 < FRest.size(); ++i) {
        if (FRest[i] == 0xFF && FRest[i + 1] == 0xFF) {
            const auto part = FRest.first(i);
            FRest = FRest.subspan(i + 2);
            return part;
        }
    }
    const auto part = FRest;
    FRest = {};
    return part;
}

// Uses up a whole part: bytes after its first are dropped.
uint8_t TParts::NextByte() {
    const auto part = Next();
    return part.empty() ? 0 : part[0];
}

TIniEntry TIniEntry::From(TParts& Parts) {
    TIniEntry entry;
    entry.Section = TextOf(Parts.Next());
    entry.Key = TextOf(Parts.Next());
    entry.Value = TextOf(Parts.Next());
    return entry;
}

// Little-endian pairs; an odd last byte is dropped, and surrogates are not checked.
std::u16string Utf16Of(std::span<const uint8_t> Bytes) {
    std::u16string text(Bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
    return text;
}

bool HasLoneSurrogate(std::u16string_view Text) {
    return KTStr::FindUnpairedSurrogate(Text) != std::u16string_view::npos;
}

std::string_view CharsOf(std::span<const uint8_t> Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

std::u16string TextOf(std::span<const uint8_t> Bytes) {
    return KTStr::FromUTF8(CharsOf(Bytes));
}

std::u16string WriteTempFile(std::string_view Name, std::span<const uint8_t> Bytes) {
    const std::string path = TempFolder().At(Name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // Closing first flushes the buffer, so the test below also sees late write errors.
    out.close();
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
    return KTStr::FromUTF8(path);
}

std::u16string FreshTempPath(std::string_view Name) {
    const std::string path = TempFolder().At(Name);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return KTStr::FromUTF8(path);
}

} // namespace KTFuzz
