/*
 * Converts variants to integers, doubles, Booleans, characters, ordinals, texts and interfaces,
 * and puts variants in order. Each trying conversion picks its branch from the type code, because
 * the code tells which payload may be read. Text payloads pass through number readers with a fixed
 * notation first and fall back to the platform's parsers and the Boolean words. The raising forms
 * call the trying ones and turn False into an exception. Null handling, the text of null and the
 * wording of Booleans come from one process-wide settings object that can be changed at any time.
 */
#include "base/types/KT.Variant.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.Str.h"
#include "base/types/KT.TypeEx.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

// The descriptor is built on the first call and keeps its address afterwards, so it can be handed
// out as a plain pointer. The generic description is made first, then its kind and name are
// replaced.
PTypeInfo KTDescribeType(KTTypeTag<TVariant>) {
    static const TTypeInfo info = [] {
        TTypeInfo i = KTTypeInfoDetail::Describe<TVariant>();
        i.Kind = TTypeKind::tkVariant;
        KTTypeInfoDetail::SetSystemName(i, u"Variant");
        return i;
    }();
    return &info;
}

namespace {

// An empty text gives #0, so converting it to a character succeeds.
char16_t FirstCharOf(std::u16string_view Text) {
    return Text.empty() ? u'\0' : Text.front();
}

// ---- Settings ---------------------------------------------------------------------------------

struct TVarSettings {
    // The two atomics are independent flags that publish no other data, so relaxed access is
    // enough. The string cannot be read and replaced atomically and therefore needs Lock.
    std::atomic<bool> NullStrictConvert{true};
    std::atomic<TBooleanToStringRule> BooleanRule{TBooleanToStringRule::bsrAsIs};
    std::mutex Lock;
    std::u16string NullText;
};

// The object is created on first use and never deleted, so conversions that run during static
// destruction still find it.
TVarSettings& Settings() {
    static TVarSettings& settings = *new TVarSettings;
    return settings;
}

bool NullFails() {
    return Settings().NullStrictConvert.load(std::memory_order_relaxed);
}

// ---- Texts under the fixed locale -------------------------------------------------------------

// The results the OLE Automation text conversions distinguish.
enum class TOleResult { Ok, TypeMismatch, Overflow };

bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

// Strips only spaces and tabs; a line break stays and makes the number reader reject the text. The
// result points into the caller's text.
std::u16string_view TrimSpace(std::u16string_view Text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!Text.empty() && blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && blank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

void CopyDigits(std::u16string_view Text, size_t& Pos, std::u16string& Out) {
    while (Pos < Text.size() && IsDigit(Text[Pos]))
        Out += Text[Pos++];
}

// Blanks around, an optional sign, digits with "," between digits as thousands separator, an
// optional "." with digits, an optional exponent. Out is the text without separators.
bool NormaliseNumber(std::u16string_view Text, std::u16string& Out) {
    // Out must be empty on entry, since text is only appended. "-1,234.50e3" becomes "-1234.50e3".
    // Blanks are not skipped here: OleStrToDouble trims first, and any blank left over fails the
    // final position test.
    size_t i = 0;
    if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-'))
        Out += Text[i++];
    // Taken after the sign, so that a sign alone does not count as a digit.
    const size_t start = Out.size();
    // A comma is dropped only between digits, and group sizes are not checked: "1,2,3" reads as
    // 123. In "12," the loop stops at the comma and the last test returns False.
    while (i < Text.size()) {
        if (IsDigit(Text[i]))
            Out += Text[i++];
        else if (Text[i] == u',' && Out.size() > start && i + 1 < Text.size() && IsDigit(Text[i + 1]))
            ++i;
        else
            break;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." alone does not.
    bool digits = Out.size() > start;
    if (i < Text.size() && Text[i] == u'.') {
        Out += Text[i++];
        const size_t before = Out.size();
        CopyDigits(Text, i, Out);
        digits = digits || Out.size() > before;
    }
    if (!digits)
        return false;
    if (i < Text.size() && (Text[i] == u'e' || Text[i] == u'E')) {
        Out += Text[i++];
        if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-'))
            Out += Text[i++];
        // An exponent mark needs at least one digit after its optional sign, so "1e" and "1e+" are
        // rejected.
        if (i >= Text.size() || !IsDigit(Text[i]))
            return false;
        CopyDigits(Text, i, Out);
    }
    // Anything left over, such as a unit or a second point, makes the whole text invalid.
    return i == Text.size();
}

// Mismatch and overflow are kept apart because callers try other readings only after a mismatch; a
// number that is too large is final. On overflow Value already holds the infinity.
TOleResult OleStrToDouble(std::u16string_view Text, double& Value) {
    std::u16string plain;
    if (!NormaliseNumber(TrimSpace(Text), plain) || !TryTextToFloat(plain, Value))
        return TOleResult::TypeMismatch;
    return std::isinf(Value) ? TOleResult::Overflow : TOleResult::Ok;
}

// Rounds half to even, as OLE does.
TOleResult OleStrToInt32(std::u16string_view Text, int32_t& Value) {
    double v = 0;
    const TOleResult r = OleStrToDouble(Text, v);
    if (r != TOleResult::Ok)
        return r;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    v = std::nearbyint(v);
    // The range is tested after rounding and before the cast, which would be undefined outside it.
    // 2147483647.4 still fits, while 2147483647.5 rounds up to 2147483648 and overflows.
    if (v < INT32_MIN || v > INT32_MAX)
        return TOleResult::Overflow;
    Value = static_cast<int32_t>(v);
    return TOleResult::Ok;
}

// The words are tried first, then any number, where non-zero is True. Value is written only when
// the result is Ok.
TOleResult OleStrToBool(std::u16string_view Text, bool& Value) {
    const std::u16string_view t = TrimSpace(Text);
    if (KTStr::Same(t, u"True", TStrFold::Unicode) || KTStr::Same(t, u"False", TStrFold::Unicode)) {
        Value = KTStr::Same(t, u"True", TStrFold::Unicode);
        return TOleResult::Ok;
    }
    double v = 0;
    const TOleResult r = OleStrToDouble(t, v);
    if (r == TOleResult::Ok)
        Value = v != 0;
    return r;
}

std::u16string DecimalText(int64_t V) {
    const std::string s = std::to_string(V);
    return std::u16string(s.begin(), s.end());
}

std::u16string UnsignedText(uint64_t V) {
    const std::string s = std::to_string(V);
    return std::u16string(s.begin(), s.end());
}

// The texts of -128 to 255, made once.
const std::u16string& SmallIntText(int64_t V) {
    // Index 0 holds "-128" and index 383 holds "255". There is no bounds check here, so callers
    // must test the range first, as IntText and UIntText do.
    static const auto table = [] {
        std::array<std::u16string, 384> texts;
        for (int64_t i = 0; i < 384; ++i)
            texts[i] = DecimalText(i - 128);
        return texts;
    }();
    return table[static_cast<size_t>(V + 128)];
}

std::u16string IntText(int64_t V) {
    return V >= -128 && V <= 255 ? SmallIntText(V) : DecimalText(V);
}
std::u16string UIntText(uint64_t V) {
    return V <= 255 ? SmallIntText(static_cast<int64_t>(V)) : UnsignedText(V);
}

std::u16string BoolText(bool V) {
    switch (Settings().BooleanRule.load(std::memory_order_relaxed)) {
    case TBooleanToStringRule::bsrLower:
        return V ? u"true" : u"false";
    case TBooleanToStringRule::bsrUpper:
        return V ? u"TRUE" : u"FALSE";
    default:
        return V ? u"True" : u"False";
    }
}

// ---- Conversion helpers -----------------------------------------------------------------------

// The platform's integer parser, then OLE's 32-bit and double readers, then the Boolean words.
bool TextToInt64(std::u16string_view Text, int64_t& Value) {
    // The order decides the result: "$1F" is taken by the first parser as 31, "1,234" by the
    // 32-bit reader as 1234, and "3,000,000,000" overflows that one and is rounded from the
    // double.
    if (KTType::TryStrToInt64(Text, Value))
        return true;
    int32_t i32 = 0;
    if (OleStrToInt32(Text, i32) == TOleResult::Ok) {
        Value = i32;
        return true;
    }
    double d = 0;
    bool b = false;
    switch (OleStrToDouble(Text, d)) {
    case TOleResult::Ok:
        return KTType::DoTryRound(d, Value, false);
    case TOleResult::TypeMismatch:
        if (!KTType::TryStrToBool(Text, b))
            return false;
        // The word "True" gives 1 here, whereas a Boolean variant gives -1 in TryToInt64.
        Value = b ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool TextToDouble(std::u16string_view Text, double& Value) {
    bool b = false;
    switch (OleStrToDouble(Text, Value)) {
    case TOleResult::Ok:
        return true;
    case TOleResult::TypeMismatch:
        // The untrimmed, unnormalised text gets a second chance with the plain parser before the
        // Boolean words are tried.
        if (TryTextToFloat(Text, Value))
            return true;
        if (!KTType::TryStrToBool(Text, b))
            return false;
        Value = b ? 1.0 : 0.0;
        return true;
    default:
        return false;
    }
}

// Also tells that the payload is read with VInt; the unsigned codes below use VUInt.
bool IsSignedCode(TVarType T) {
    return T == varSmallint || T == varInteger || T == varShortInt || T == varInt64;
}

bool IsUnsignedCode(TVarType T) {
    return T == varByte || T == varWord || T == varLongWord || T == varUInt64;
}

[[noreturn]] void RaiseVarConversion(std::u16string_view Routine, std::u16string_view Target) {
    RaiseConversionErrorFmt(u"KTVar.%s: cannot convert from Variant to %s", {Routine, Target});
}

// ---- Order ------------------------------------------------------------------------------------

// Numbers 0, strings 1, other values 2, empty 3, null 4.
int32_t OrderClass(TVarType T) {
    // The class numbers are the sort order used by Compare, so changing one moves that whole
    // group.
    if (T == varEmpty)
        return 3;
    if (T == varNull)
        return 4;
    if (T == varUString)
        return 1;
    // The ranges rely on the numeric order of the codes: 2 to 7 covers the small integers, floats,
    // currency and date, 16 to 21 the remaining integers. Interfaces (13) fall through to 2.
    if ((T >= varSmallint && T <= varDate) || T == varBoolean || (T >= varShortInt && T <= varUInt64))
        return 0;
    return 2;
}

bool IsIntegralCode(TVarType T) {
    return IsSignedCode(T) || IsUnsignedCode(T) || T == varBoolean;
}

// 128 bits hold both the signed and the unsigned 64-bit range, so -1 sorts below
// 18446744073709551615. A Boolean counts as -1 or 0, which puts True before False.
__int128 IntegralValue(const TVariant& V) {
    if (V.VarType() == varBoolean)
        return V.VBoolean() ? -1 : 0;
    return IsSignedCode(V.VarType()) ? static_cast<__int128>(V.VInt()) : static_cast<__int128>(V.VUInt());
}

template <class T>
int32_t Sign(T Left, T Right) {
    return Left < Right ? -1 : Right < Left ? 1 : 0; // NaN compares as neither
}

int32_t CompareNumbers(const TVariant& Left, const TVariant& Right) {
    // Integers and currency pairs are compared exactly. As doubles, 9007199254740992 and
    // 9007199254740993 would come out equal.
    if (IsIntegralCode(Left.VarType()) && IsIntegralCode(Right.VarType()))
        return Sign(IntegralValue(Left), IntegralValue(Right));
    if (Left.VarType() == varCurrency && Right.VarType() == varCurrency)
        return Sign(Left.VCurrency().Units, Right.VCurrency().Units);
    double l = 0;
    double r = 0;
    // The results can be ignored, because every code in the number class converts to a double.
    KTVar::TryToDouble(Left, l);
    KTVar::TryToDouble(Right, r);
    return Sign(l, r);
}

int32_t CompareTexts(std::u16string_view Left, std::u16string_view Right) {
    // Reduces the result to -1, 0 or 1, the values Compare returns for numbers too.
    const int32_t c = KTStr::Compare(Left, Right, TStrFold::None);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// ---- Deferred values --------------------------------------------------------------------------

bool TTryVarAs::TryAs(void* Dst, PTypeInfo DstInfo) const {
    // An unset function counts as "no value". The fetched variant lives only for this call, and
    // Dst is untouched if nothing was fetched.
    TVariant value;
    if (!FTryGet || !FTryGet(value))
        return false;
    return KTType::DoTryTo(&value, TypeInfo<TVariant>(), Dst, DstInfo, false);
}

namespace KTVar {

// ---- Settings ---------------------------------------------------------------------------------

bool NullStrictConvert() noexcept {
    return Settings().NullStrictConvert.load(std::memory_order_relaxed);
}
void SetNullStrictConvert(bool Value) noexcept {
    Settings().NullStrictConvert.store(Value, std::memory_order_relaxed);
}

std::u16string NullAsStringValue() {
    // The copy is completed before the lock is released; handing out a reference would let a
    // setter change the text while it is being read.
    std::lock_guard lock(Settings().Lock);
    return Settings().NullText;
}

void SetNullAsStringValue(std::u16string Value) {
    std::lock_guard lock(Settings().Lock);
    Settings().NullText = std::move(Value);
}

TBooleanToStringRule BooleanToStringRule() noexcept {
    return Settings().BooleanRule.load(std::memory_order_relaxed);
}
void SetBooleanToStringRule(TBooleanToStringRule Value) noexcept {
    Settings().BooleanRule.store(Value, std::memory_order_relaxed);
}

// ---- Trying conversions -----------------------------------------------------------------------

bool TryToInt64(const TVariant& V, int64_t& Value) {
    const TVarType t = V.VarType();
    if (IsSignedCode(t)) {
        Value = V.VInt();
        return true;
    }
    if (IsUnsignedCode(t)) {
        Value = static_cast<int64_t>(V.VUInt()); // unsigned 64-bit values keep their bits
        return true;
    }
    switch (t) {
    case varEmpty:
        Value = 0;
        return true;
    case varNull:
        // The output is zeroed even when strict null handling makes the call fail.
        Value = 0;
        return !NullFails();
    case varBoolean:
        Value = V.VBoolean() ? -1 : 0;
        return true;
    case varSingle:
        return KTType::DoTryRound(V.VSingle(), Value, false);
    case varDouble:
    case varDate:
        return KTType::DoTryRound(V.VDouble(), Value, false);
    case varCurrency:
        // Currency is stored in ten-thousandths: 25000 units are 2.5, which rounds to the even 2.
        return KTType::DoTryRound(static_cast<double>(V.VCurrency().Units) / 10000.0, Value, false);
    case varUString:
        return TextToInt64(V.VUString(), Value);
    default:
        return false; // interfaces have no number
    }
}

bool TryToDouble(const TVariant& V, double& Value) {
    const TVarType t = V.VarType();
    if (IsSignedCode(t)) {
        // Integers beyond 2^53 may lose their lowest digits here, which is why CompareNumbers
        // handles integer pairs separately.
        Value = static_cast<double>(V.VInt());
        return true;
    }
    if (IsUnsignedCode(t)) {
        Value = static_cast<double>(V.VUInt());
        return true;
    }
    switch (t) {
    case varEmpty:
        Value = 0;
        return true;
    case varNull:
        Value = 0;
        return !NullFails();
    case varBoolean:
        Value = V.VBoolean() ? -1.0 : 0.0;
        return true;
    case varSingle:
        Value = V.VSingle();
        return true;
    case varDouble:
    case varDate:
        Value = V.VDouble();
        return true;
    case varCurrency:
        Value = static_cast<double>(V.VCurrency().Units) / 10000.0;
        return true;
    case varUString:
        return TextToDouble(V.VUString(), Value);
    default:
        return false;
    }
}

bool TryToBool(const TVariant& V, bool& Value) {
    const TVarType t = V.VarType();
    if (IsSignedCode(t) || IsUnsignedCode(t) || t == varCurrency) {
        // Currency shares the signed integer payload, and a test for zero needs no scaling: 0.0001
        // is 1 unit and therefore True.
        Value = IsUnsignedCode(t) ? V.VUInt() != 0 : V.VInt() != 0;
        return true;
    }
    switch (t) {
    case varEmpty:
        Value = false;
        return true;
    case varNull:
        Value = false;
        return !NullFails();
    case varBoolean:
        Value = V.VBoolean();
        return true;
    case varSingle:
        Value = V.VSingle() != 0;
        return true;
    case varDouble:
    case varDate:
        Value = V.VDouble() != 0;
        return true;
    case varUString: {
        const std::u16string& s = V.VUString();
        // Settles the two common numeric Boolean texts without running the number reader.
        if (s == u"0" || s == u"-1") {
            Value = s == u"-1";
            return true;
        }
        switch (OleStrToBool(s, Value)) {
        case TOleResult::Ok:
            return true;
        // Only a text that is no number gets the platform's Boolean rules; an overflow fails at
        // once.
        case TOleResult::TypeMismatch:
            return KTType::TryStrToBool(s, Value);
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

bool TryToChar(const TVariant& V, char16_t& Value) {
    const TVarType t = V.VarType();
    switch (t) {
    case varEmpty:
        Value = 0;
        return true;
    case varNull:
        Value = 0;
        return !NullFails();
    case varSingle:
        return KTType::DoTryDoubleToChar(V.VSingle(), Value, false);
    case varDouble:
        return KTType::DoTryDoubleToChar(V.VDouble(), Value, false);
    case varCurrency:
        return KTType::DoTryDoubleToChar(static_cast<double>(V.VCurrency().Units) / 10000.0, Value, false);
    case varDate:
        return false;
    case varUString:
        // Takes the first character and does not read a number: the text "65" gives "6", while the
        // integer 65 gives "A".
        Value = FirstCharOf(V.VUString());
        return true;
    case varBoolean:
        Value = V.VBoolean() ? u'Y' : u'N';
        return true;
    // Integers keep their low 16 bits, so 65601 also gives "A". Interfaces arrive here too and
    // fail in TryToInt64.
    default: {
        int64_t v = 0;
        if (!TryToInt64(V, v))
            return false;
        Value = static_cast<char16_t>(v);
        return true;
    }
    }
}

bool TryToEnum(const TVariant& V, PTypeInfo Info, void* Value) {
    const TVarType t = V.VarType();
    // Values above INT64_MAX are refused before the cast, which would turn 18446744073709551615
    // into -1, a valid value for a signed target type.
    if (IsUnsignedCode(t))
        return V.VUInt() <= static_cast<uint64_t>(INT64_MAX) &&
               KTType::TryStoreOrdinal(static_cast<int64_t>(V.VUInt()), Value, Info);
    switch (t) {
    case varEmpty:
        // Empty becomes the type's lowest value, which need not be 0.
        return KTType::TryStoreOrdinal(Info->MinValue, Value, Info);
    case varNull:
        return !NullFails() && KTType::TryStoreOrdinal(Info->MinValue, Value, Info);
    case varBoolean:
        // True is stored as ordinal 1, not as the -1 of the numeric conversions, which would lie
        // below the minimum of an enumeration starting at 0.
        return KTType::TryStoreOrdinal(V.VBoolean() ? 1 : 0, Value, Info);
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        // Fractional kinds are refused even when the value is whole, such as 2.0.
        return false;
    case varUString:
        return KTType::DoTryStrToEnum(V.VUString(), Value, Info, false);
    default: {
        int64_t v = 0;
        return TryToInt64(V, v) && KTType::TryStoreOrdinal(v, Value, Info);
    }
    }
}

bool TryToStr(const TVariant& V, std::u16string& Value) {
    switch (V.VarType()) {
    case varEmpty:
        Value.clear();
        return true;
    case varNull:
        // Under strict null handling Value keeps its previous content.
        if (NullFails())
            return false;
        Value = NullAsStringValue();
        return true;
    case varSmallint:
    case varInteger:
    case varShortInt:
        Value = IntText(V.VInt());
        return true;
    case varByte:
    case varWord:
    case varLongWord:
        Value = UIntText(V.VUInt());
        return true;
    case varInt64:
        Value = DecimalText(V.VInt());
        return true;
    case varUInt64:
        Value = UnsignedText(V.VUInt());
        return true;
    case varSingle:
        Value = FloatToText(V.VSingle());
        return true;
    case varDouble:
        Value = FloatToText(V.VDouble());
        return true;
    case varCurrency:
        // Passes the scaled integer itself, avoiding the detour through a double that the numeric
        // conversions take.
        Value = CurrencyToText(V.VCurrency().Units);
        return true;
    case varDate:
        // Fails for days outside the years 1 to 9999, so a date variant does not always have a
        // text.
        return KTType::TryTemporalToStr(V.VDouble(), Value);
    case varBoolean:
        Value = BoolText(V.VBoolean());
        return true;
    case varUString:
        Value = V.VUString();
        return true;
    default:
        return false;
    }
}

bool TryToIntf(const TVariant& V, PTypeInfo Info, void* Value) {
    // A descriptor that is no interface or has no setter raises even in this trying form, because
    // the caller's request is wrong, not the value.
    if (!Info || Info->Kind != TTypeKind::tkInterface || !Info->Ops.SetIntf)
        throw TraceRaise(EKTException(u"KTIntf.TryCast: interface has no GUID"));
    if (V.VarType() != varUnknown)
        return false;
    // A null interface counts as a failed conversion and never reaches the setter.
    return V.VUnknown() && Info->Ops.SetIntf(Value, V.VUnknown());
}

// ---- Raising forms ----------------------------------------------------------------------------

int64_t ToInt64(const TVariant& V) {
    int64_t value = 0;
    if (!TryToInt64(V, value))
        RaiseVarConversion(u"ToInt64", u"Int64");
    return value;
}

double ToDouble(const TVariant& V) {
    double value = 0;
    if (!TryToDouble(V, value))
        RaiseVarConversion(u"ToDouble", u"Double");
    return value;
}

char16_t ToChar(const TVariant& V) {
    char16_t value = 0;
    if (!TryToChar(V, value))
        RaiseVarConversion(u"ToChar", u"Char");
    return value;
}

// Info must not be nullptr: its bounds are read during the conversion and its name goes into the
// message.
void ToEnum(const TVariant& V, PTypeInfo Info, void* Value) {
    if (!TryToEnum(V, Info, Value))
        RaiseVarConversion(u"ToEnum", Info->Name);
}

std::u16string ToStr(const TVariant& V) {
    std::u16string value;
    if (!TryToStr(V, value))
        RaiseVarConversion(u"ToStr", u"string");
    return value;
}

void ToIntf(const TVariant& V, PTypeInfo Info, void* Value) {
    // The message names IInterface whatever interface Info describes.
    if (!TryToIntf(V, Info, Value))
        RaiseVarConversion(u"ToIntf", u"IInterface");
}

// ---- Order ------------------------------------------------------------------------------------

int32_t Compare(const TVariant& Left, const TVariant& Right) {
    const int32_t left = OrderClass(Left.VarType());
    const int32_t right = OrderClass(Right.VarType());
    // Different classes are settled without looking at the values, so the number 10 sorts before
    // the text "2".
    if (left != right)
        return left < right ? -1 : 1;
    switch (left) {
    case 0:
        return CompareNumbers(Left, Right);
    case 1:
        return CompareTexts(Left.VUString(), Right.VUString());
    case 2:
        // Values without an order of their own are compared by their texts.
        return CompareTexts(ToStr(Left), ToStr(Right));
    default:
        // Two empty or two null variants are equal, whatever the null settings say.
        return 0;
    }
}

} // namespace KTVar
