#pragma once
// What the fuzz targets share. A target is one LLVMFuzzerTestOneInput over a reader of outside
// bytes. It answers 0 for every input. The reader may refuse bad input with the system's
// exceptions (Exception and its kin, internal errors aside); anything else is a finding and ends
// the process: another exception, a broken invariant (KT_FUZZ_CHECK), a sanitizer report, a hang.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace KTFuzz {

// Starts the base library once for the process.
void StartLibrary();

[[noreturn]] void Fail(const char* Check, const char* File, int Line);

// Runs Read and answers whether it finished; the system's exceptions other than internal errors
// are the reader refusing its input. An internal error is a finding.
bool Refusable(void (*Read)(void*), void* Context);
template <class F>
bool Refusable(F&& Read) {
    using TRead = std::remove_reference_t<F>;
    return Refusable([](void* C) { (*static_cast<TRead*>(C))(); }, &Read);
}

// The input cut into parts at each pair of 0xFF bytes (no UTF-8 text holds 0xFF, and in UTF-16
// the pair is the noncharacter U+FFFF), so that one input can feed several arguments.
class TParts {
public:
    explicit TParts(std::span<const uint8_t> Bytes) : FRest(Bytes) {}
    // The next part; empty once the input is used up.
    std::span<const uint8_t> Next();
    // The next part's first byte (0 when there is none), for a choice among a few modes.
    uint8_t NextByte();
    std::span<const uint8_t> Rest() const { return FRest; }

private:
    std::span<const uint8_t> FRest;
};

// A section, key and value to write to a settings file: the next three parts, as UTF-8 text.
struct TIniEntry {
    std::u16string Section, Key, Value;
    static TIniEntry From(TParts& Parts);
};

// The bytes as UTF-16 little-endian code units (an odd last byte is dropped): every unit,
// lone surrogates included, can be reached.
std::u16string Utf16Of(std::span<const uint8_t> Bytes);
// Whether Text holds a surrogate that is not part of a pair (such text is not the same text once
// converted to UTF-8: the unit becomes U+FFFD).
bool HasLoneSurrogate(std::u16string_view Text);
// The bytes as UTF-8 text (invalid sequences become U+FFFD).
std::u16string TextOf(std::span<const uint8_t> Bytes);
std::string_view CharsOf(std::span<const uint8_t> Bytes);

// A file of this process's temporary folder holding the bytes (the same path for the same Name).
std::u16string WriteTempFile(std::string_view Name, std::span<const uint8_t> Bytes);
// The path of a file of that name in the temporary folder, whose file is removed first.
std::u16string FreshTempPath(std::string_view Name);

} // namespace KTFuzz

#define KT_FUZZ_CHECK(Condition) ((Condition) ? (void)0 : KTFuzz::Fail(#Condition, __FILE__, __LINE__))
