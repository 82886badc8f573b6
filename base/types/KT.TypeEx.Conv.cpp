// Unit KT.TypeEx, part Conv.
// Conversions between any two described types, in a trying and a raising mode.
#include "base/core/KT.DateTime.h"
#include "base/core/KT.FormatSettings.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"
#include "base/types/KT.Variant.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

char16_t FirstCharOf(std::u16string_view Text) {
    return Text.empty() ? u'\0' : Text.front();
}

using enum TTypeKind;

constexpr std::u16string_view MDoTryTo = u"KTType.DoTryTo";
constexpr double TwoPow63 = 9223372036854775808.0;

template <class T>
T Load(const void* P) noexcept {
    T v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

template <class T>
void Store(void* P, T V) noexcept {
    std::memcpy(P, &V, sizeof V);
}

bool Fail(bool Raise, std::u16string_view Method, PTypeInfo Src, PTypeInfo Dst) {
    if (Raise)
        RaiseConversionError(Method, Src, Dst);
    return false;
}

template <class T>
bool Unhandled(bool Raise, std::u16string_view Method, T Value) {
    if (Raise)
        RaiseUnhandledCase(Method, Value);
    return false;
}

const std::u16string& StrOf(const void* Src) {
    return *static_cast<const std::u16string*>(Src);
}
const TVariant& VarOf(const void* Src) {
    return *static_cast<const TVariant*>(Src);
}

std::u16string DecimalText(int64_t V) {
    const std::string s = std::to_string(V);
    return std::u16string(s.begin(), s.end());
}

// Ordinal values by sub-kind, sign- or zero-extended.
bool TryLoadOrdinal(const void* Src, TOrdType Type, int64_t& Value) {
    switch (Type) {
    case TOrdType::otSByte:
        Value = Load<int8_t>(Src);
        return true;
    case TOrdType::otUByte:
        Value = Load<uint8_t>(Src);
        return true;
    case TOrdType::otSWord:
        Value = Load<int16_t>(Src);
        return true;
    case TOrdType::otUWord:
        Value = Load<uint16_t>(Src);
        return true;
    case TOrdType::otSLong:
        Value = Load<int32_t>(Src);
        return true;
    case TOrdType::otULong:
        Value = Load<uint32_t>(Src);
        return true;
    }
    return false;
}

// Floats by sub-kind as a double; currency as its value (units / 10000).
bool TryLoadFloat(const void* Src, TFloatType Type, double& Value) {
    switch (Type) {
    case TFloatType::ftSingle:
        Value = Load<float>(Src);
        return true;
    case TFloatType::ftDouble:
        Value = Load<double>(Src);
        return true;
    case TFloatType::ftExtended:
        Value = static_cast<double>(Load<long double>(Src));
        return true;
    case TFloatType::ftComp:
        Value = static_cast<double>(Load<int64_t>(Src));
        return true;
    case TFloatType::ftCurr:
        Value = static_cast<double>(Load<int64_t>(Src)) / 10000.0;
        return true;
    }
    return false;
}

bool InInt64Range(double V) {
    return V >= -TwoPow63 && V < TwoPow63;
}

// ---- Sets -------------------------------------------------------------------------------------

int64_t SetFirstValue(PTypeInfo Info) {
    return 8 * static_cast<int64_t>(Info->SetByteOffset);
}

bool SetHasBit(const void* Set, uint32_t Bit) {
    return (static_cast<const uint8_t*>(Set)[Bit / 8] >> (Bit % 8)) & 1u;
}

// Puts V into the set when its bit lies within the stored bytes; answers whether it did.
bool SetPut(void* Set, PTypeInfo Info, int64_t V) {
    const int64_t bit = V - SetFirstValue(Info);
    if (bit < 0 || bit >= 8 * static_cast<int64_t>(Info->Size))
        return false;
    static_cast<uint8_t*>(Set)[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    return true;
}

std::vector<int64_t> SetValues(const void* Set, PTypeInfo Info) {
    std::vector<int64_t> values;
    for (uint32_t bit = 0; bit < 8 * Info->Size; ++bit)
        if (SetHasBit(Set, bit))
            values.push_back(SetFirstValue(Info) + bit);
    return values;
}

bool IsArrayKind(TTypeKind Kind) {
    return Kind == tkArray || Kind == tkDynArray;
}

// The element count and first element of a static or dynamic array.
size_t ArrayLength(const void* Arr, PTypeInfo Info) {
    return Info->Kind == tkArray ? Info->ElCount : Info->Ops.Length(Arr);
}

const uint8_t* ArrayData(const void* Arr, PTypeInfo Info) {
    if (Info->Kind == tkArray)
        return static_cast<const uint8_t*>(Arr);
    return static_cast<const uint8_t*>(Info->Ops.Data(const_cast<void*>(Arr)));
}

uint8_t* ArrayData(void* Arr, PTypeInfo Info) {
    return Info->Kind == tkArray ? static_cast<uint8_t*>(Arr) : static_cast<uint8_t*>(Info->Ops.Data(Arr));
}

// Converts N elements in order; the same element type copies. The first failure stops.
bool CopyElements(const uint8_t* Src, PTypeInfo SrcEl, uint32_t SrcSize, uint8_t* Dst, PTypeInfo DstEl,
                  uint32_t DstSize, size_t N, bool Raise) {
    for (size_t i = 0; i < N; ++i) {
        const uint8_t* s = Src + i * SrcSize;
        uint8_t* d = Dst + i * DstSize;
        if (SrcEl == DstEl)
            KTType::DoAssign(s, d, DstEl);
        else if (!KTType::DoTryTo(s, SrcEl, d, DstEl, Raise))
            return false;
    }
    return true;
}

// The values of a set, ascending, into array elements: one-byte elements of the set's own
// element type directly, others converted from a 32-bit integer.
bool SetValuesToElements(const std::vector<int64_t>& Values, PTypeInfo SetEl, uint8_t* Dst, PTypeInfo DstEl,
                         uint32_t DstSize, bool Raise) {
    for (size_t i = 0; i < Values.size(); ++i) {
        uint8_t* d = Dst + i * DstSize;
        const auto v = static_cast<int32_t>(Values[i]);
        if (DstEl == SetEl && DstSize == 1)
            *d = static_cast<uint8_t>(v);
        else if (!KTType::DoTryTo(&v, TypeInfo<int32_t>(), d, DstEl, Raise))
            return false;
    }
    return true;
}

bool CountMismatch(bool Raise, std::u16string_view Method) {
    if (Raise)
        throw TraceRaise(EConversionException(ComposeMessage(Method, u"element count mismatch", u"")));
    return false;
}

bool SetToSet(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    constexpr std::u16string_view m = u"KTType.DoTrySetToSet";
    if (!SrcInfo->ElType || !DstInfo->ElType)
        return false;
    const PTypeInfo srcEl = SrcInfo->ElType;
    const PTypeInfo dstEl = DstInfo->ElType;
    for (int64_t v : SetValues(Src, SrcInfo)) {
        const bool srcOk = v >= srcEl->MinValue && v <= srcEl->MaxValue;
        if (srcOk && v >= dstEl->MinValue && v <= dstEl->MaxValue) {
            SetPut(Dst, DstInfo, v);
            continue;
        }
        if (Raise) {
            const PTypeInfo side = srcOk ? dstEl : srcEl;
            const std::u16string_view sideName = srcOk ? u"Dst" : u"Src";
            RaiseConversionErrorFmt(
                u"%s: cannot convert from %s to %s - %s ( %sMin: %d, %sMax: %d, Value: %d )",
                {m, SrcInfo->Name, DstInfo->Name, srcOk ? u"item out of bounds" : u"unexpected item",
                 sideName, side->MinValue, sideName, side->MaxValue, v});
        }
        return false;
    }
    return true;
}

bool ArrayToSet(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    const PTypeInfo el = SrcInfo->ElType;
    const size_t n = ArrayLength(Src, SrcInfo);
    const uint8_t* data = ArrayData(Src, SrcInfo);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* item = data + i * SrcInfo->ElSize;
        int32_t v = 0;
        if (el == DstInfo->ElType && SrcInfo->ElSize == 1)
            v = *item;
        else if (!KTType::DoTryToInt(item, el, v, Raise))
            return false;
        SetPut(Dst, DstInfo, v); // values beyond the stored bytes are skipped
    }
    return true;
}

// ---- Stores -----------------------------------------------------------------------------------

bool StoreFloat(double V, void* Dst, PTypeInfo DstInfo, bool Raise, PTypeInfo SrcInfo) {
    switch (DstInfo->FloatType) {
    case TFloatType::ftSingle:
        if (!(V >= -3.4028235e38 && V <= 3.4028235e38))
            return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
        Store(Dst, static_cast<float>(V));
        return true;
    case TFloatType::ftDouble:
        if (!(V >= -DBL_MAX && V <= DBL_MAX))
            return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
        Store(Dst, V);
        return true;
    case TFloatType::ftExtended:
        Store(Dst, static_cast<long double>(V));
        return true;
    case TFloatType::ftComp:
        if (!InInt64Range(V))
            return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
        Store(Dst, static_cast<int64_t>(std::nearbyint(V)));
        return true;
    case TFloatType::ftCurr: {
        const double units = V * 10000.0;
        if (!InInt64Range(units))
            return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
        Store(Dst, static_cast<int64_t>(std::nearbyint(units)));
        return true;
    }
    }
    return Unhandled(Raise, MDoTryTo, DstInfo->FloatType);
}

bool ToFloat(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    if (DstInfo->FloatType == TFloatType::ftCurr && SrcInfo->Kind == tkUString) {
        int64_t units = 0;
        if (!TryTextToCurrency(StrOf(Src), units))
            return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
        Store(Dst, units);
        return true;
    }
    double v = 0;
    return KTType::DoTryToDouble(Src, SrcInfo, v, DstInfo, Raise) &&
           StoreFloat(v, Dst, DstInfo, Raise, SrcInfo);
}

bool ToInteger(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    int64_t v = 0;
    if (!KTType::DoTryToInt64(Src, SrcInfo, v, Raise))
        return false;
    return KTType::TryStoreOrdinal(v, Dst, DstInfo) || Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
}

// ---- Text of a value --------------------------------------------------------------------------

bool FloatText(const void* Src, PTypeInfo SrcInfo, std::u16string& Text, bool Raise) {
    switch (SrcInfo->FloatType) {
    case TFloatType::ftSingle:
    case TFloatType::ftDouble:
    case TFloatType::ftExtended: {
        double v = 0;
        TryLoadFloat(Src, SrcInfo->FloatType, v);
        Text = FloatToText(v);
        return true;
    }
    case TFloatType::ftComp:
        Text = DecimalText(Load<int64_t>(Src));
        return true;
    case TFloatType::ftCurr:
        Text = CurrencyToText(Load<int64_t>(Src));
        return true;
    }
    return Unhandled(Raise, u"KTType.DoTryToStr", SrcInfo->FloatType);
}

bool EnumText(const void* Src, PTypeInfo SrcInfo, std::u16string& Text, bool Raise) {
    int32_t v = 0;
    if (!KTType::DoTryToInt(Src, SrcInfo, v, Raise))
        return false;
    if (KTType::IsBoolType(SrcInfo))
        Text = v != 0 ? u"True" : u"False";
    else
        Text = EnumValueName(EnumBaseType(SrcInfo), v);
    return !Text.empty() || Fail(Raise, u"KTType.DoTryToStr", SrcInfo, TypeInfo<std::u16string>());
}

// Objects: "nil" or their own text. Interfaces: "nil"; any other reference has no text (in both modes).
bool ReferenceText(const void* Src, PTypeInfo SrcInfo, std::u16string& Text) {
    if (SrcInfo->Ops.IsNil(Src))
        Text = u"nil";
    else if (SrcInfo->Kind == tkClass)
        Text = SrcInfo->Ops.ObjectText(Src);
    else
        return false;
    return true;
}

} // namespace

namespace KTType {

// ---- Platform text rules ----------------------------------------------------------------------

bool TryStrToInt64(std::u16string_view Text, int64_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+'))
        negative = Text[i++] == u'-';
    uint32_t base = 10;
    if (i < Text.size() && Text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= Text.size())
        return false;
    uint64_t magnitude = 0;
    const uint64_t limit = base == 16 ? UINT64_MAX : uint64_t{1} << 63; // hexadecimal gives the bits
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    if (base == 10 && !negative && magnitude > static_cast<uint64_t>(INT64_MAX))
        return false;
    Value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

bool TryStrToBool(std::u16string_view Text, bool& Value) {
    double number = 0;
    if (TryTextToFloat(Text, number)) {
        Value = number != 0;
        return true;
    }
    if (KTStr::Same(Text, u"True", TStrFold::Ascii))
        Value = true;
    else if (KTStr::Same(Text, u"False", TStrFold::Ascii))
        Value = false;
    else
        return false;
    return true;
}

// ---- Sub-conversions --------------------------------------------------------------------------

bool DoTryRound(double V, int64_t& Value, bool Raise) {
    if (!InInt64Range(V))
        return Fail(Raise, u"KTType.DoTryRound", TypeInfo<double>(), TypeInfo<int64_t>());
    Value = static_cast<int64_t>(std::nearbyint(V)); // the default rounding mode: ties to even
    return true;
}

bool DoTryTrunc(double V, int64_t& Value, bool Raise) {
    if (!InInt64Range(V))
        return Fail(Raise, u"KTType.DoTryTrunc", TypeInfo<double>(), TypeInfo<int64_t>());
    Value = static_cast<int64_t>(V);
    return true;
}

bool DoTryDoubleToChar(double V, char16_t& Value, bool Raise) {
    if (std::isnan(V) || V != std::trunc(V))
        return Fail(Raise, u"KTType.DoTryDoubleToChar", TypeInfo<double>(), TypeInfo<char16_t>());
    int64_t v = 0;
    if (!DoTryTrunc(V, v, Raise))
        return false;
    Value = static_cast<char16_t>(v);
    return true;
}

bool TryStoreOrdinal(int64_t Value, void* Dst, PTypeInfo DstInfo) {
    if (!IsOrdinalType(DstInfo) || DstInfo->Kind == tkInt64 || Value < DstInfo->MinValue ||
        Value > DstInfo->MaxValue)
        return false;
    switch (DstInfo->OrdType) {
    case TOrdType::otSByte:
    case TOrdType::otUByte:
        Store(Dst, static_cast<uint8_t>(Value));
        return true;
    case TOrdType::otSWord:
    case TOrdType::otUWord:
        Store(Dst, static_cast<uint16_t>(Value));
        return true;
    case TOrdType::otSLong:
    case TOrdType::otULong:
        Store(Dst, static_cast<uint32_t>(Value));
        return true;
    }
    return false;
}

bool DoTryToInt64(const void* Src, PTypeInfo SrcInfo, int64_t& Value, bool Raise) {
    constexpr std::u16string_view m = u"KTType.DoTryToInt64";
    switch (SrcInfo->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkChar:
    case tkWChar:
        return TryLoadOrdinal(Src, SrcInfo->OrdType, Value) || Unhandled(Raise, m, SrcInfo->OrdType);
    case tkFloat: {
        double v = 0;
        if (!TryLoadFloat(Src, SrcInfo->FloatType, v))
            return Unhandled(Raise, m, SrcInfo->FloatType);
        return DoTryRound(v, Value, Raise);
    }
    case tkUString:
        if (TryStrToInt64(StrOf(Src), Value))
            return true;
        if (Raise)
            RaiseConvertErrorFmt(u"%s is not a valid integer value", {QuoteSingle(StrOf(Src))});
        return false;
    case tkVariant:
        if (!Raise)
            return KTVar::TryToInt64(VarOf(Src), Value);
        Value = KTVar::ToInt64(VarOf(Src));
        return true;
    case tkInt64:
        Value = Load<int64_t>(Src);
        if (GetOrd64Type(SrcInfo) == TOrd64Type::otUQuad && Value < 0)
            return Fail(Raise, m, SrcInfo, TypeInfo<int64_t>());
        return true;
    default:
        return Unhandled(Raise, m, SrcInfo->Kind);
    }
}

bool DoTryToInt(const void* Src, PTypeInfo SrcInfo, int32_t& Value, bool Raise) {
    int64_t v = 0;
    if (!DoTryToInt64(Src, SrcInfo, v, Raise))
        return false;
    if (v < INT32_MIN || v > INT32_MAX)
        return Fail(Raise, u"KTType.DoTryToInt", SrcInfo, TypeInfo<int32_t>());
    Value = static_cast<int32_t>(v);
    return true;
}

bool DoTryStrToDouble(std::u16string_view Text, double& Value, PTypeInfo Target, bool Raise) {
    TTemporalType temporal{};
    if (IsTemporalType(Target, temporal)) {
        if (TryStrToTemporal(Text, temporal, Value))
            return true;
        if (Raise) {
            static constexpr std::u16string_view messages[] = {
                u"%s is not a valid date and time", u"%s is not a valid date", u"%s is not a valid time"};
            RaiseConvertErrorFmt(messages[static_cast<int>(temporal)], {QuoteSingle(Text)});
        }
        return false;
    }
    if (Raise) {
        Value = TextToFloat(Text);
        return true;
    }
    return TryTextToFloat(Text, Value);
}

bool DoTryToDouble(const void* Src, PTypeInfo SrcInfo, double& Value, PTypeInfo Target, bool Raise) {
    constexpr std::u16string_view m = u"KTType.DoTryToDouble";
    int64_t ordinal = 0;
    switch (SrcInfo->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkChar:
    case tkWChar:
        if (!TryLoadOrdinal(Src, SrcInfo->OrdType, ordinal))
            return Unhandled(Raise, m, SrcInfo->OrdType);
        Value = static_cast<double>(ordinal);
        return true;
    case tkFloat:
        return TryLoadFloat(Src, SrcInfo->FloatType, Value) || Unhandled(Raise, m, SrcInfo->FloatType);
    case tkUString:
        return DoTryStrToDouble(StrOf(Src), Value, Target, Raise);
    case tkVariant:
        if (!Raise)
            return KTVar::TryToDouble(VarOf(Src), Value);
        Value = KTVar::ToDouble(VarOf(Src));
        return true;
    case tkInt64:
        if (GetOrd64Type(SrcInfo) == TOrd64Type::otUQuad)
            Value = static_cast<double>(Load<uint64_t>(Src));
        else
            Value = static_cast<double>(Load<int64_t>(Src));
        return true;
    default:
        return Unhandled(Raise, m, SrcInfo->Kind);
    }
}

bool DoTryToChar(const void* Src, PTypeInfo SrcInfo, char16_t& Value, bool Raise) {
    int64_t v = 0;
    double d = 0;
    switch (SrcInfo->Kind) {
    case tkInteger:
    case tkInt64:
        if (!DoTryToInt64(Src, SrcInfo, v, Raise))
            return false;
        Value = static_cast<char16_t>(v);
        return true;
    case tkChar:
        Value = Load<uint8_t>(Src);
        return true;
    case tkEnumeration:
        if (!DoTryToInt64(Src, SrcInfo, v, Raise))
            return false;
        Value = IsBoolType(SrcInfo) ? (v != 0 ? u'Y' : u'N') : static_cast<char16_t>(v);
        return true;
    case tkFloat:
        return DoTryToDouble(Src, SrcInfo, d, TypeInfo<double>(), Raise) &&
               DoTryDoubleToChar(d, Value, Raise);
    case tkUString:
        Value = FirstCharOf(StrOf(Src));
        return true;
    case tkWChar:
        Value = Load<char16_t>(Src);
        return true;
    case tkVariant:
        if (!Raise)
            return KTVar::TryToChar(VarOf(Src), Value);
        Value = KTVar::ToChar(VarOf(Src));
        return true;
    default:
        return Unhandled(Raise, u"KTType.DoTryToChar", SrcInfo->Kind);
    }
}

bool DoTryStrToEnum(std::u16string_view Text, void* Dst, PTypeInfo DstInfo, bool Raise) {
    if (IsBoolType(DstInfo)) {
        bool b = false;
        if (!TryStrToBool(Text, b)) {
            if (Text.size() != 1 || !KTStr::Contains(u"FNfnTYty", Text, TStrFold::None))
                return Fail(Raise, u"KTType.DoTryStrToEnum", TypeInfo<std::u16string>(), DstInfo);
            b = KTStr::Contains(u"TYty", Text, TStrFold::None);
        }
        return TryStoreOrdinal(b ? 1 : 0, Dst, DstInfo);
    }
    const PTypeInfo names = EnumBaseType(DstInfo);
    for (int64_t v = DstInfo->MinValue; DstInfo->Kind == tkEnumeration && v <= DstInfo->MaxValue; ++v)
        if (KTStr::Same(EnumValueName(names, v), Text, TStrFold::Unicode) && TryStoreOrdinal(v, Dst, DstInfo))
            return true;
    return Fail(Raise, u"KTType.DoTryStrToEnum", TypeInfo<std::u16string>(), DstInfo);
}

bool DoTryToEnum(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    const bool isBool = IsBoolType(DstInfo);
    auto store = [&](int64_t v) {
        if (isBool && v != 0)
            v = 1;
        return TryStoreOrdinal(v, Dst, DstInfo) || Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
    };
    int32_t i32 = 0;
    int64_t i64 = 0;
    double d = 0;
    switch (SrcInfo->Kind) {
    case tkInteger:
    case tkEnumeration:
        return DoTryToInt(Src, SrcInfo, i32, Raise) && store(i32);
    case tkInt64:
        return DoTryToInt64(Src, SrcInfo, i64, Raise) && store(i64);
    case tkChar:
    case tkWChar: {
        char16_t c = 0;
        if (!isBool)
            return Fail(Raise, u"KTType.DoTryToEnum", SrcInfo, DstInfo);
        return DoTryToChar(Src, SrcInfo, c, Raise) &&
               DoTryStrToEnum(std::u16string(1, c), Dst, DstInfo, Raise);
    }
    case tkFloat:
        if (!isBool)
            return Fail(Raise, u"KTType.DoTryToEnum", SrcInfo, DstInfo);
        return DoTryToDouble(Src, SrcInfo, d, TypeInfo<double>(), Raise) && store(d != 0 ? 1 : 0);
    case tkUString:
        return DoTryStrToEnum(StrOf(Src), Dst, DstInfo, Raise);
    case tkVariant:
        if (!Raise)
            return KTVar::TryToEnum(VarOf(Src), DstInfo, Dst);
        KTVar::ToEnum(VarOf(Src), DstInfo, Dst);
        return true;
    default:
        return Unhandled(Raise, u"KTType.DoTryToEnum", SrcInfo->Kind);
    }
}

bool DoTryToSet(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    std::memset(Dst, 0, DstInfo->Size);
    int32_t v = 0;
    switch (SrcInfo->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkWChar:
    case tkInt64:
        if (!DoTryToInt(Src, SrcInfo, v, Raise) || !DstInfo->ElType)
            return false;
        // A value outside the element type is no failure of the conversion, just no set.
        return v >= DstInfo->ElType->MinValue && v <= DstInfo->ElType->MaxValue && SetPut(Dst, DstInfo, v);
    case tkSet:
        return SetToSet(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkArray:
    case tkDynArray:
        return ArrayToSet(Src, SrcInfo, Dst, DstInfo, Raise);
    default:
        return Unhandled(Raise, u"KTType.DoTryToSet", SrcInfo->Kind);
    }
}

bool DoTryToIntf(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    if (!DstInfo->Ops.SetIntf)
        throw TraceRaise(EKTException(u"KTIntf.TryCast: interface has no GUID"));
    switch (SrcInfo->Kind) {
    case tkClass:
    case tkInterface: {
        // The destination is cleared when the cast fails.
        if (DstInfo->Ops.SetIntf(Dst, SrcInfo->Ops.GetIntf(Src)))
            return true;
        return Fail(Raise, u"KTIntf.Cast", TypeInfo<std::shared_ptr<IInterface>>(), DstInfo);
    }
    case tkVariant:
        if (!Raise)
            return KTVar::TryToIntf(VarOf(Src), DstInfo, Dst);
        KTVar::ToIntf(VarOf(Src), DstInfo, Dst);
        return true;
    default:
        return Unhandled(Raise, u"KTType.DoTryToIntf", SrcInfo->Kind);
    }
}

bool DoTryToStaticArray(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    uint8_t* dst = static_cast<uint8_t*>(Dst);
    if (SrcInfo->Kind == tkSet) {
        const std::vector<int64_t> values = SetValues(Src, SrcInfo);
        if (values.size() != DstInfo->ElCount)
            return CountMismatch(Raise, u"KTType.DoTrySetToStaticArray");
        return SetValuesToElements(values, SrcInfo->ElType, dst, DstInfo->ElType, DstInfo->ElSize, Raise);
    }
    if (!IsArrayKind(SrcInfo->Kind))
        return Fail(Raise, u"KTType.DoTryToStaticArray", SrcInfo, DstInfo);
    const size_t n = ArrayLength(Src, SrcInfo);
    if (n != DstInfo->ElCount)
        return CountMismatch(Raise, u"KTType.DoTryToStaticArray");
    return CopyElements(ArrayData(Src, SrcInfo), SrcInfo->ElType, SrcInfo->ElSize, dst, DstInfo->ElType,
                        DstInfo->ElSize, n, Raise);
}

bool DoTryToDynArray(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    if (SrcInfo->Kind == tkSet) {
        const std::vector<int64_t> values = SetValues(Src, SrcInfo);
        DstInfo->Ops.SetLength(Dst, values.size());
        return SetValuesToElements(values, SrcInfo->ElType, ArrayData(Dst, DstInfo), DstInfo->ElType,
                                   DstInfo->ElSize, Raise);
    }
    if (!IsArrayKind(SrcInfo->Kind))
        return Fail(Raise, u"KTType.DoTryToDynArray", SrcInfo, DstInfo);
    const size_t n = ArrayLength(Src, SrcInfo);
    DstInfo->Ops.SetLength(Dst, n);
    return CopyElements(ArrayData(Src, SrcInfo), SrcInfo->ElType, SrcInfo->ElSize, ArrayData(Dst, DstInfo),
                        DstInfo->ElType, DstInfo->ElSize, n, Raise);
}

// ---- Main entry points ------------------------------------------------------------------------

bool DoTryTo(const void* Src, PTypeInfo SrcInfo, void* Dst, PTypeInfo DstInfo, bool Raise) {
    if (!SrcInfo || !DstInfo) {
        if (Raise)
            throw TraceRaise(
                EConversionException(SrcInfo ? u"DstInfo is not assigned" : u"SrcInfo is not assigned"));
        return false;
    }
    if (SrcInfo == DstInfo) {
        DoAssign(Src, Dst, DstInfo);
        return true;
    }
    char16_t c = 0;
    int64_t v = 0;
    switch (DstInfo->Kind) {
    case tkInteger:
        return ToInteger(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkChar:
        if (!DoTryToChar(Src, SrcInfo, c, Raise))
            return false;
        Store(Dst, static_cast<uint8_t>(c));
        return true;
    case tkWChar:
        if (!DoTryToChar(Src, SrcInfo, c, Raise))
            return false;
        Store(Dst, c);
        return true;
    case tkEnumeration:
        return DoTryToEnum(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkFloat:
        return ToFloat(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkSet:
        return DoTryToSet(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkArray:
        return DoTryToStaticArray(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkInterface:
        return DoTryToIntf(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkInt64:
        if (!DoTryToInt64(Src, SrcInfo, v, Raise))
            return false;
        Store(Dst, v); // an unsigned destination keeps the bits
        return true;
    case tkDynArray:
        return DoTryToDynArray(Src, SrcInfo, Dst, DstInfo, Raise);
    case tkUString:
        return DoTryToStr(Src, SrcInfo, *static_cast<std::u16string*>(Dst), Raise);
    default:
        return Fail(Raise, MDoTryTo, SrcInfo, DstInfo);
    }
}

bool DoTryToStr(const void* Src, PTypeInfo SrcInfo, std::u16string& Text, bool Raise) {
    Text.clear();
    int64_t v = 0;
    switch (SrcInfo->Kind) {
    case tkUnknown:
        Text = u"<unknown>";
        return true;
    case tkInteger:
    case tkInt64:
        if (!DoTryToInt64(Src, SrcInfo, v, Raise))
            return false;
        Text = DecimalText(v);
        return true;
    case tkChar:
        Text = KTStr::FromUTF8(std::string_view(static_cast<const char*>(Src), 1));
        return true;
    case tkWChar:
        Text.assign(1, Load<char16_t>(Src));
        return true;
    case tkEnumeration:
        return EnumText(Src, SrcInfo, Text, Raise);
    case tkFloat:
        return FloatText(Src, SrcInfo, Text, Raise);
    case tkUString:
        Text = StrOf(Src);
        return true;
    case tkClass:
    case tkInterface:
        return ReferenceText(Src, SrcInfo, Text);
    case tkVariant:
        if (!Raise)
            return KTVar::TryToStr(VarOf(Src), Text);
        Text = KTVar::ToStr(VarOf(Src));
        return true;
    default:
        return Unhandled(Raise, u"KTType.DoTryToStr", SrcInfo->Kind);
    }
}

bool DoTryToOrds(const void* Src, PTypeInfo SrcInfo, std::vector<int32_t>& Ords, bool Raise) {
    Ords.clear();
    if (SrcInfo && SrcInfo->Kind == tkSet && IsOrdinalType(SrcInfo->ElType)) {
        for (int64_t v : SetValues(Src, SrcInfo))
            Ords.push_back(static_cast<int32_t>(v));
        return true;
    }
    if (SrcInfo && IsArrayKind(SrcInfo->Kind) && IsOrdinalType(SrcInfo->ElType)) {
        const size_t n = ArrayLength(Src, SrcInfo);
        const uint8_t* data = ArrayData(Src, SrcInfo);
        Ords.resize(n);
        for (size_t i = 0; i < n; ++i)
            if (!DoTryToInt(data + i * SrcInfo->ElSize, SrcInfo->ElType, Ords[i], Raise))
                return false;
        return true;
    }
    return Fail(Raise, u"KTType.DoTryToOrds", SrcInfo, TypeInfo<std::vector<int32_t>>());
}

void DoAssign(const void* Src, void* Dst, PTypeInfo Info) {
    if (!Info->Ops.Assign)
        RaiseUnhandledCase(u"KTType.DoAssign", Info->Kind);
    Info->Ops.Assign(Dst, Src);
}

} // namespace KTType

// ---- Date and time text -----------------------------------------------------------------------

namespace {

// A cursor over date or time text.
struct TScan {
    std::u16string_view Text;
    size_t Pos = 0;

    bool AtEnd() const { return Pos == Text.size(); }
    // MinDigits to MaxDigits decimal digits; Digits tells how many were read.
    bool Number(size_t MinDigits, size_t MaxDigits, uint16_t& Value, size_t* Digits = nullptr) {
        size_t n = 0;
        Value = 0;
        while (Pos < Text.size() && n < MaxDigits && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
            Value = static_cast<uint16_t>(Value * 10 + (Text[Pos++] - u'0'));
            ++n;
        }
        if (Digits)
            *Digits = n;
        return n >= MinDigits;
    }
    bool Char(char16_t C) {
        if (Pos >= Text.size() || Text[Pos] != C)
            return false;
        ++Pos;
        return true;
    }
};

std::u16string_view TrimBlanks(std::u16string_view Text) {
    while (!Text.empty() && Text.front() == u' ')
        Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == u' ')
        Text.remove_suffix(1);
    return Text;
}

// The order of year, month and day in a short date format, by the first letter of each
// ("dd.mm.yyyy" gives "dmy"); month, day, year when the format does not name all three.
std::u16string DateOrder(std::u16string_view Format) {
    std::u16string order;
    for (char16_t c : Format) {
        const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        if ((lower == u'y' || lower == u'm' || lower == u'd') && order.find(lower) == std::u16string::npos)
            order += lower;
    }
    return order.size() == 3 ? order : u"mdy";
}

// A year written with one or two digits lies within 50 years of the current one.
uint16_t WidenYear(uint16_t Year) {
    const int current = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()))
            .year());
    const int century = current - 50;
    int year = Year + century / 100 * 100;
    if (year < century)
        year += 100;
    return static_cast<uint16_t>(year);
}

// "yyyy-mm-dd", or three numbers in the settings' order and date separator.
bool TryParseDate(std::u16string_view Text, const TFormatSettings& Settings, TDateTime& Date) {
    TScan iso{Text};
    uint16_t y = 0, m = 0, d = 0;
    if (iso.Number(4, 4, y) && iso.Char(u'-') && iso.Number(1, 2, m) && iso.Char(u'-') &&
        iso.Number(1, 2, d) && iso.AtEnd())
        return TryEncodeDate(y, m, d, Date);
    const std::u16string order = DateOrder(Settings.ShortDateFormat);
    TScan scan{Text};
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0 && !scan.Char(Settings.DateSeparator))
            return false;
        uint16_t value = 0;
        size_t digits = 0;
        if (!scan.Number(1, 4, value, &digits))
            return false;
        (order[i] == u'y'   ? y
         : order[i] == u'm' ? m
                            : d) = order[i] == u'y' && digits <= 2 ? WidenYear(value) : value;
    }
    return scan.AtEnd() && TryEncodeDate(y, m, d, Date);
}

// Removes a trailing AM or PM marker (the settings' or the English one, any letter case).
bool CutDayHalf(std::u16string_view& Text, const TFormatSettings& Settings, bool& Pm) {
    const std::u16string_view markers[] = {Settings.TimeAMString, Settings.TimePMString, u"AM", u"PM"};
    for (size_t i = 0; i < 4; ++i) {
        if (!markers[i].empty() && KTStr::EndsWith(Text, markers[i], TStrFold::Unicode)) {
            Text = TrimBlanks(Text.substr(0, Text.size() - markers[i].size()));
            Pm = i % 2 == 1;
            return true;
        }
    }
    return false;
}

// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz" with ":" or the settings' time separator, and an optional
// AM or PM marker.
bool TryParseTime(std::u16string_view Text, const TFormatSettings& Settings, TDateTime& Time) {
    bool pm = false;
    const bool twelveHour = CutDayHalf(Text, Settings, pm);
    TScan scan{Text};
    auto separator = [&] { return scan.Char(u':') || scan.Char(Settings.TimeSeparator); };
    uint16_t h = 0, n = 0, s = 0, ms = 0;
    if (!scan.Number(1, 2, h) || !separator() || !scan.Number(2, 2, n))
        return false;
    if (separator()) {
        if (!scan.Number(2, 2, s))
            return false;
        size_t digits = 0;
        if (scan.Char(u'.') && !scan.Number(1, 3, ms, &digits))
            return false;
        for (; digits > 0 && digits < 3; ++digits)
            ms = static_cast<uint16_t>(ms * 10);
    }
    if (twelveHour) {
        if (h < 1 || h > 12)
            return false;
        h = static_cast<uint16_t>(h % 12 + (pm ? 12 : 0));
    }
    return scan.AtEnd() && TryEncodeTime(h, n, s, ms, Time);
}

bool TryParseDateTime(std::u16string_view Text, const TFormatSettings& Settings, TDateTime& Value) {
    if (TryParseDate(Text, Settings, Value) || TryParseTime(Text, Settings, Value))
        return true;
    const size_t blank = Text.find(u' ');
    TDateTime date, time;
    if (blank == std::u16string_view::npos || !TryParseDate(Text.substr(0, blank), Settings, date) ||
        !TryParseTime(TrimBlanks(Text.substr(blank + 1)), Settings, time))
        return false;
    // Before 1899-12-30 the whole part counts days backwards while the fraction counts forwards.
    Value = date >= 0 ? date + time : date - time;
    return true;
}

} // namespace

namespace KTType {

bool TryStrToTemporal(std::u16string_view Text, TTemporalType Temporal, double& Value) {
    return TryStrToTemporal(Text, Temporal, Value, UserFormatSettings());
}

bool TryStrToTemporal(std::u16string_view Text, TTemporalType Temporal, double& Value,
                      const TFormatSettings& Settings) {
    Text = TrimBlanks(Text);
    TDateTime result;
    bool ok = false;
    switch (Temporal) {
    case TTemporalType::ttDateTime:
        ok = TryParseDateTime(Text, Settings, result);
        break;
    case TTemporalType::ttDate:
        ok = TryParseDate(Text, Settings, result);
        break;
    case TTemporalType::ttTime:
        ok = TryParseTime(Text, Settings, result);
        break;
    }
    if (ok)
        Value = result;
    return ok;
}

bool TryTemporalToStr(double Value, std::u16string& Text) {
    constexpr double AfterLastDate = 2958466; // 10000-01-01
    if (!std::isfinite(Value) || std::fabs(Value) >= AfterLastDate)
        return false;
    const TDateTimeParts p = DecodeDateTime(Value);
    const bool noDate = p.Year == 1899 && p.Month == 12 && p.Day == 30;
    const bool noTime = p.Hour == 0 && p.Minute == 0 && p.Second == 0;
    Text.clear();
    if (!noDate)
        Text = Format(u"%.4d-%.2d-%.2d", {p.Year, p.Month, p.Day});
    if (noDate || !noTime)
        Text += Format(noDate ? u"%.2d:%.2d:%.2d" : u" %.2d:%.2d:%.2d", {p.Hour, p.Minute, p.Second});
    return true;
}

} // namespace KTType
