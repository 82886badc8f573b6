#pragma once
// Versions of stored data: a four-part version text with a packed value that orders versions, and
// a version with the oldest version that can still read the data.
//
// Packing puts the parts, from the first, into 16-bit fields from the top of a signed 64-bit
// value: "A" (any case) is 0, "B" 1, a number n is n + 2, an absent or empty part 0. Parts beyond
// the fourth are ignored. So "6.5.1.0" has the fields 8, 7, 3, 2 and "6.B.5" (8, 1, 7, 0) lies below
// "6.0.0.0" (8, 2, 2, 2).
//
//   TcrVersion stored = u"8.0.6.0";
//   if (stored < DocumentDataVersion().FVersion) ...
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct TcrVersion {
    std::u16string FStr; // the text as given
    int64_t FInt = 0;    // its packed value

    TcrVersion() = default;
    // Raises EConvertError for a part that is neither "A", "B" nor a 32-bit integer, and for a
    // part whose field would lie outside 0 to 65535.
    TcrVersion(std::u16string_view Value) : FStr(Value), FInt(Pack(Value)) {}
    TcrVersion(const char16_t* Value) : TcrVersion(std::u16string_view(Value)) {}

    explicit operator std::u16string() const { return FStr; }

    // Versions compare by their packed values alone: "8.1.0" equals "8.1.0.A", "8.1" lies below "8.1.0".
    // The values compare unsigned: a first field past 32767 sets the sign bit and still orders as
    // the larger number.
    friend bool operator==(const TcrVersion& A, const TcrVersion& B) noexcept { return A.FInt == B.FInt; }
    friend std::strong_ordering operator<=>(const TcrVersion& A, const TcrVersion& B) noexcept {
        return static_cast<uint64_t>(A.FInt) <=> static_cast<uint64_t>(B.FInt);
    }

    static int64_t Pack(std::u16string_view Value);
};

struct TcrVersionRange {
    TcrVersion FVersion;    // the version of the data
    TcrVersion FMinVersion; // the oldest version that can read it

    // Both bounds included.
    bool Contains(const TcrVersion& AVersion) const {
        return AVersion >= FMinVersion && AVersion <= FVersion;
    }
};

inline bool In(const TcrVersion& Left, const TcrVersionRange& Right) {
    return Right.Contains(Left);
}
