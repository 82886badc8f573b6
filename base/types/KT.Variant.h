#pragma once
// TVariant, the tagged union that settings bags, property values and data rows hand around, and
// its conversions to typed values.
//
// The trying conversions (KTVar::TryTo...) never raise for a value they cannot convert: they
// answer False and may leave the output partly written. The raising forms (KTVar::To...) raise
// EConversionException "KTVar.<routine>: cannot convert from Variant to <target>".
//
// Texts are read and written under one fixed locale, whatever the user's settings: "." as decimal
// separator, "," as optional thousands separator when reading, "True" and "False" as Boolean
// words, dates as "yyyy-mm-dd hh:nn:ss" (see KTType::TryStrToTemporal).
#include "base/core/KT.Disposable.h"
#include "base/core/KT.TypInfo.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// Type codes of the values a TVariant can hold (the numbers are those of OLE Automation).
using TVarType = uint16_t;
inline constexpr TVarType varEmpty = 0;
inline constexpr TVarType varNull = 1;
inline constexpr TVarType varSmallint = 2;  // int16_t
inline constexpr TVarType varInteger = 3;   // int32_t
inline constexpr TVarType varSingle = 4;    // float
inline constexpr TVarType varDouble = 5;    // double
inline constexpr TVarType varCurrency = 6;  // TCurrency
inline constexpr TVarType varDate = 7;      // TDateTime
inline constexpr TVarType varBoolean = 11;  // bool; as a number False is 0 and True -1
inline constexpr TVarType varUnknown = 13;  // std::shared_ptr<IInterface>
inline constexpr TVarType varShortInt = 16; // int8_t
inline constexpr TVarType varByte = 17;     // uint8_t
inline constexpr TVarType varWord = 18;     // uint16_t
inline constexpr TVarType varLongWord = 19; // uint32_t
inline constexpr TVarType varInt64 = 20;    // int64_t
inline constexpr TVarType varUInt64 = 21;   // uint64_t
inline constexpr TVarType varUString = 258; // std::u16string

class TVariant {
public:
    TVariant() noexcept = default;
    static TVariant Null() noexcept {
        TVariant v;
        v.FType = varNull;
        return v;
    }
    TVariant(bool V) noexcept : FType(varBoolean), FBool(V) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
        TVariant(T V)
    noexcept : FType(IntType<T>()) {
        if constexpr (std::is_signed_v<T>)
            FInt = V;
        else
            FUInt = V;
    }
    TVariant(float V) noexcept : FType(varSingle), FSingle(V) {}
    TVariant(double V) noexcept : FType(varDouble), FDouble(V) {}
    TVariant(TCurrency V) noexcept : FType(varCurrency), FInt(V.Units) {}
    template <int Tag>
    TVariant(TDaysValue<Tag> V) noexcept : FType(varDate), FDouble(V.Value) {}
    TVariant(std::u16string V) noexcept : FType(varUString), FStr(std::move(V)) {}
    TVariant(std::u16string_view V) : FType(varUString), FStr(V) {}
    TVariant(const char16_t* V) : FType(varUString), FStr(V ? V : u"") {}
    template <class I>
    TVariant(const std::shared_ptr<I>& V)
        : FType(varUnknown), FIntf(std::dynamic_pointer_cast<IInterface>(V)) {}

    TVarType VarType() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }

    // The payload; each is valid only for the codes named.
    int64_t VInt() const noexcept { return FInt; }          // varSmallint, varInteger, varShortInt, varInt64
    uint64_t VUInt() const noexcept { return FUInt; }       // varByte, varWord, varLongWord, varUInt64
    float VSingle() const noexcept { return FSingle; }      // varSingle
    double VDouble() const noexcept { return FDouble; }     // varDouble, varDate
    TCurrency VCurrency() const noexcept { return {FInt}; } // varCurrency
    bool VBoolean() const noexcept { return FBool; }        // varBoolean
    const std::u16string& VUString() const noexcept { return FStr; }               // varUString
    const std::shared_ptr<IInterface>& VUnknown() const noexcept { return FIntf; } // varUnknown

    friend PTypeInfo KTDescribeType(KTTypeTag<TVariant>);

private:
    template <class T>
    static constexpr TVarType IntType() {
        static_assert(sizeof(T) <= 8);
        constexpr TVarType s[] = {varShortInt, varSmallint, varInteger, varInt64};
        constexpr TVarType u[] = {varByte, varWord, varLongWord, varUInt64};
        constexpr int i = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
        return std::is_signed_v<T> ? s[i] : u[i];
    }

    TVarType FType = varEmpty;
    union {
        int64_t FInt = 0;
        uint64_t FUInt;
        float FSingle;
        double FDouble;
        bool FBool;
    };
    std::u16string FStr;
    std::shared_ptr<IInterface> FIntf;
};

// How Boolean variants are written as text.
enum class TBooleanToStringRule : uint8_t { bsrAsIs, bsrLower, bsrUpper };
KT_ENUM_INFO("KT.Variant", TBooleanToStringRule, bsrAsIs, bsrLower, bsrUpper)

// Fetches a value on demand (for example one key of a settings bag); False when there is none.
using TTryGetVarFunc = std::function<bool(TVariant& Value)>;

// A value to be converted later, as a settings bag's TryGet hands it out.
struct TTryVarAs {
    TTryGetVarFunc FTryGet;

    void Init(TTryGetVarFunc TryGet) { FTryGet = std::move(TryGet); }
    // False when there is no value or it does not convert (KTType::DoTryTo in the trying mode).
    bool TryAs(void* Dst, PTypeInfo DstInfo) const;
    template <class T>
    bool TryAs(T& Dst) const {
        return TryAs(&Dst, TypeInfo<T>());
    }
};

// The same as a settings bag's Get hands it out.
struct TVarAs {
    TTryGetVarFunc FTryGet;

    void Init(TTryGetVarFunc TryGet) { FTryGet = std::move(TryGet); }
};

namespace KTVar {

// Process-wide settings the conversions read.
// Strict null conversion (on by default): a null variant converts to no number, character or text.
bool NullStrictConvert() noexcept;
void SetNullStrictConvert(bool Value) noexcept;
// The text of null when strict conversion is off (empty by default).
std::u16string NullAsStringValue();
void SetNullAsStringValue(std::u16string Value);
TBooleanToStringRule BooleanToStringRule() noexcept;
void SetBooleanToStringRule(TBooleanToStringRule Value) noexcept;

bool TryToInt64(const TVariant& V, int64_t& Value);
bool TryToDouble(const TVariant& V, double& Value);
bool TryToBool(const TVariant& V, bool& Value);
bool TryToChar(const TVariant& V, char16_t& Value);
// Value points to a variable of the ordinal type Info describes; checked against its bounds.
bool TryToEnum(const TVariant& V, PTypeInfo Info, void* Value);
bool TryToStr(const TVariant& V, std::u16string& Value);
// Value points to a std::shared_ptr of the interface type Info describes.
bool TryToIntf(const TVariant& V, PTypeInfo Info, void* Value);

int64_t ToInt64(const TVariant& V);
double ToDouble(const TVariant& V);
char16_t ToChar(const TVariant& V);
void ToEnum(const TVariant& V, PTypeInfo Info, void* Value);
std::u16string ToStr(const TVariant& V);
void ToIntf(const TVariant& V, PTypeInfo Info, void* Value);

template <class E>
E ToEnum(const TVariant& V) {
    E result{};
    ToEnum(V, TypeInfo<E>(), &result);
    return result;
}
template <class I>
std::shared_ptr<I> ToIntf(const TVariant& V) {
    std::shared_ptr<I> result;
    ToIntf(V, TypeInfo<std::shared_ptr<I>>(), &result);
    return result;
}

// Orders variants: numbers, then texts, then other values, then empty, then null. Within numbers
// and within texts by value (texts by code unit); values that cannot be compared are compared by
// their texts, so two interface variants raise the text conversion's error.
int32_t Compare(const TVariant& Left, const TVariant& Right);

} // namespace KTVar
