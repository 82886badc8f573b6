#pragma once
// Type services and conversions driven by type information.
//
// The services answer questions about a type at run time: Boolean and date types, the signedness
// of 64-bit integers, set layouts, qualified names, whether a value may be compared and hashed
// as its raw bytes, and the fields of records and classes (built once per type and shared).
//
// The conversions turn a value of any described type into a variable of another. Each takes a
// Raise argument: False selects the trying mode (False on failure), True the raising mode
// (EConversionException "M: cannot convert from S to D", or EUnhandledCaseException for a kind
// the conversion does not handle). A trying conversion that fails may already have written part
// of the destination. The text conversion is also the process's value-to-text handler, so
// messages name enumeration values.
//
//   int32_t n;  KTType::TryTo(u"42", n);          TColour c = KTType::To<TColour>(u"green");
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.HashTable.h"
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.Sync.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TOrd64Type : uint8_t { otSQuad, otUQuad };
KT_ENUM_INFO("KT.TypeEx", TOrd64Type, otSQuad, otUQuad)

// The three date and time types (TDateTime, TDate, TTime), all doubles counting days.
enum class TTemporalType : uint8_t { ttDateTime, ttDate, ttTime };
KT_ENUM_INFO("KT.TypeEx", TTemporalType, ttDateTime, ttDate, ttTime)

// ---- Fields of records and classes ------------------------------------------------------------

struct TKTRttiField {
    std::u16string Name;
    PTypeInfo Info = nullptr; // nullptr when the field's type is not described
    int32_t Offset = 0;
    int32_t Size = 0; // 0 when the type is unknown
};
// Field lists are shared and never change once built.
using TKTRttiFields = std::shared_ptr<const std::vector<TKTRttiField>>;

struct TFieldsCacheKey {
    PTypeInfo Info = nullptr;
    PTypeInfo ExcludeBase = nullptr; // a class descriptor, or nullptr
    bool IncludeInherited = false;
};

class TFieldsCacheKeyHasher : public TDisposable, public IHasher<TFieldsCacheKey> {
public:
    bool Equals(const TFieldsCacheKey& Left, const TFieldsCacheKey& Right) const override;
    uint32_t GetHashCode(const TFieldsCacheKey& Value) const override;
};

struct TFieldsCacheEntry {
    TFieldsCacheKey Key;
    TKTRttiFields Value;
};

// The process-wide store of field lists. Not thread-safe by itself: KTType::GetFields guards it.
class TFieldsCache : public THashCollection<TFieldsCacheEntry, THashEntryKey<TFieldsCacheEntry>> {
public:
    using TEntry = TFieldsCacheEntry;

    TFieldsCache();
    static KT::TDisposableUPtr<TFieldsCache> Create();
    // False when the key is present (the stored list stays).
    bool TryAdd(const TFieldsCacheKey& Key, const TKTRttiFields& Value);
    bool TryGet(const TFieldsCacheKey& Key, TKTRttiFields& Value) const;
};

namespace KTType {

// ---- Type services ----------------------------------------------------------------------------

// True for the Boolean type (Which 0). C++ has no ByteBool, WordBool or LongBool (1 to 3).
bool IsBoolType(PTypeInfo Info, int32_t& Which);
bool IsBoolType(PTypeInfo Info);
// A 64-bit integer type is otUQuad when its minimum is 0 and its maximum, read signed, is -1.
// Any other type raises EConversionException "KTType.GetOrd64Type: failure".
TOrd64Type GetOrd64Type(PTypeInfo Info);
bool IsTemporalType(PTypeInfo Info, TTemporalType& Temporal);
// Integer, character, enumeration, wide character and 64-bit integer types; False for nullptr.
bool IsOrdinalType(PTypeInfo Info);
// False unless Info is a set whose element type is known; Min and Max are the element type's.
bool SetInfo(PTypeInfo Info, int32_t& Size, int32_t& ByteOffset, int64_t& Min, int64_t& Max);
// Unit "." name; starts with "." for a type without public unit.
std::u16string QualifiedTypeName(PTypeInfo Info);
// Empty when a value's raw bytes are its value (it may be compared and hashed as bytes); else why not.
std::u16string RawLayoutReason(PTypeInfo Info);
// The fields of a record or class (with its ancestors' when IncludeInherited, less those declared
// by ExcludeBase and its ancestors), own fields first. Built once per key and shared.
TKTRttiFields GetFields(PTypeInfo Info, PTypeInfo ExcludeBase, bool IncludeInherited);

// ---- Conversions ------------------------------------------------------------------------------

// Converts a value of SrcInfo's type into a variable of DstInfo's type; the same descriptor copies.
bool DoTryTo(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
// The text of a value; Text is cleared first.
bool DoTryToStr(const void* Src, PTypeInfo SrcInfo, std::u16string& Text, bool Raise);
// The ordinals of a set (ascending), or of a static or dynamic array of ordinals.
bool DoTryToOrds(const void* Src, PTypeInfo SrcInfo, std::vector<int32_t>& Ords, bool Raise);
// Copies a value of type Info, reference counts included.
void DoAssign(const void* Src, void* Dst, PTypeInfo Info);

// The sub-conversions, each with its own method name in messages.
bool DoTryToInt64(const void* Src, PTypeInfo SrcInfo, int64_t& Value, bool Raise);
bool DoTryToInt(const void* Src, PTypeInfo SrcInfo, int32_t& Value, bool Raise);
// Target tells texts to be read as dates or times when it is a temporal type.
bool DoTryToDouble(const void* Src, PTypeInfo SrcInfo, double& Value, PTypeInfo Target, bool Raise);
bool DoTryToChar(const void* Src, PTypeInfo SrcInfo, char16_t& Value, bool Raise);
bool DoTryToEnum(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
bool DoTryToSet(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
bool DoTryToIntf(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
bool DoTryToStaticArray(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
bool DoTryToDynArray(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise);
// Nearest integer (ties to even) / toward zero; accepted for -2^63 <= V < 2^63.
bool DoTryRound(double V, int64_t& Value, bool Raise);
bool DoTryTrunc(double V, int64_t& Value, bool Raise);
// An integral V, its low 16 bits.
bool DoTryDoubleToChar(double V, char16_t& Value, bool Raise);
// Booleans by the Boolean text rules (a number, "True"/"False" in any case, or one of the letters
// F N T Y in any case); other enumerations by value name under the Unicode fold.
bool DoTryStrToEnum(std::u16string_view Text, void* Dst, PTypeInfo DstInfo, bool Raise);
bool DoTryStrToDouble(std::u16string_view Text, double& Value, PTypeInfo Target, bool Raise);
// Stores an ordinal into an enumeration or integer variable: within the type's minimum and
// maximum, written in 1, 2 or 4 bytes by its ordinal sub-kind; False otherwise.
bool TryStoreOrdinal(int64_t Value, void* Dst, PTypeInfo DstInfo);

// The platform's text rules the conversions build on.
// Optional leading blanks and sign, then decimal digits, or hexadecimal after "$" or "0x".
bool TryStrToInt64(std::u16string_view Text, int64_t& Value);
// A number (non-zero is True), or "True" / "False" in any letter case.
bool TryStrToBool(std::u16string_view Text, bool& Value);
// Dates and times as days since 1899-12-30 (years 1 to 9999). A date is "yyyy-mm-dd" or three
// numbers in the order and with the date separator of the short date format (a year of one or two
// digits lies within 50 years of now); a time is "h:nn", "h:nn:ss" or "h:nn:ss.zzz" with ":" or
// the time separator, optionally followed by an AM or PM marker. ttDateTime takes a date, a time,
// or a date and a time separated by a blank. Without settings, the user's.
bool TryStrToTemporal(std::u16string_view Text, TTemporalType Temporal, double& Value);
bool TryStrToTemporal(std::u16string_view Text, TTemporalType Temporal, double& Value,
                      const TFormatSettings& Settings);
// "yyyy-mm-dd hh:nn:ss", without the date on 1899-12-30 and without the time at midnight; False
// for a value beyond the years 1 to 9999.
bool TryTemporalToStr(double Value, std::u16string& Text);

// Typed forms.
template <class S, class D>
bool TryTo(const S& Src, D& Dst) {
    return DoTryTo(&Src, TypeInfo<S>(), &Dst, TypeInfo<D>(), false);
}
template <class D, class S>
D To(const S& Src) {
    D result{};
    DoTryTo(&Src, TypeInfo<S>(), &result, TypeInfo<D>(), true);
    return result;
}
// Text literals convert as strings.
template <class D>
bool TryTo(const char16_t* Src, D& Dst) {
    return TryTo(std::u16string(Src), Dst);
}
template <class D>
D To(const char16_t* Src) {
    return To<D>(std::u16string(Src));
}
template <class T>
std::u16string ToStr(const T& Value) {
    std::u16string text;
    DoTryToStr(&Value, TypeInfo<T>(), text, true);
    return text;
}

// Registers the text conversion as the process's value-to-text handler, unless one is
// registered already (a nested start of the library).
void ClassCreate();

} // namespace KTType
