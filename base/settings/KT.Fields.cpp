/*
 * Converts one typed field value to and from integers, floats, booleans, text, dates and variants,
 * and gives access to the lists, streams and bitmaps a field can hold. Getters fetch the raw value
 * through ReadData or the virtual GetData and convert it by the field type. Setters convert to the
 * field's own type first, pass the result to Store and then call SetModified, so a conversion that
 * raises leaves value and flag untouched. The base GetData and SetData keep nothing; a derived
 * class supplies the storage. Numeric getters read bad text as zero, while SetAsString raises on
 * it for numeric types.
 */
#include "base/settings/KT.Fields.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using TFT = TktFieldType;

// ---- Raw values -------------------------------------------------------------------------------

template <class V>
V RawAs(const TktFieldData& Data) {
    // Data that is empty or holds another alternative gives V's zero, so getters need no check for
    // an unassigned field.
    if (const V* value = std::get_if<V>(&Data))
        return *value;
    return V{};
}

// Naming the alternative keeps the variant from choosing by conversion. The type stored must be
// exactly the one RawAs asks for later, or the value would read as zero.
template <class V>
TktFieldData MakeData(V Value) {
    return TktFieldData(std::in_place_type<V>, std::move(Value));
}

// ---- Numbers ----------------------------------------------------------------------------------

// The low 64 bits of X's integer part (toward zero); 0 for NaN and the infinities.
int64_t TruncBits(double X) {
    constexpr double two63 = 9223372036854775808.0;
    constexpr double two64 = 18446744073709551616.0;
    if (!std::isfinite(X))
        return 0;
    const double whole = std::trunc(X);
    // Casting a double outside the int64 range is undefined, so this test comes before the cast.
    // 2.9 gives 2 and -2.9 gives -2.
    if (whole >= -two63 && whole < two63)
        return static_cast<int64_t>(whole);
    // Beyond 2^63 a double is a multiple of 2^11, so its remainder modulo 2^64 is exact.
    uint64_t bits = static_cast<uint64_t>(std::fmod(std::fabs(whole), two64));
    // Negates in two's complement, which unsigned arithmetic does without overflow. Without a
    // minus sign, 2^63 comes out as the lowest int64 and 2^64 as 0.
    if (whole < 0)
        bits = 0 - bits;
    return static_cast<int64_t>(bits);
}

// Rounded half to even first.
int64_t RoundBits(double X) {
    return TruncBits(std::nearbyint(X));
}

// Wraps and does not clamp: 4294967295 becomes -1 and 4294967297 becomes 1.
int32_t Low32(int64_t Value) {
    return static_cast<int32_t>(static_cast<uint32_t>(Value));
}

// Keeps the value modulo 256: 300 gives 44 and -1 gives 255.
uint8_t Low8(int64_t Value) {
    return static_cast<uint8_t>(Value);
}

bool IsHexText(std::u16string_view Text) {
    return Text.find(u'$') != std::u16string_view::npos || Text.find(u"0x") != std::u16string_view::npos ||
           Text.find(u"0X") != std::u16string_view::npos;
}

// Decimal text within the 32-bit range, or hexadecimal text of up to 32 bits.
bool TryTextToInt32(std::u16string_view Text, int32_t& Value) {
    int64_t value = 0;
    if (!KTType::TryStrToInt64(Text, value))
        return false;
    if (value >= INT32_MIN && value <= INT32_MAX) {
        Value = static_cast<int32_t>(value);
        return true;
    }
    // Hexadecimal text names a bit pattern, so 0xFFFFFFFF is accepted and becomes -1. The same
    // number in decimal, 4294967295, is refused as out of range.
    if (IsHexText(Text) && value > 0 && value <= static_cast<int64_t>(UINT32_MAX)) {
        Value = Low32(value);
        return true;
    }
    return false;
}

[[noreturn]] void RaiseNotInteger(std::u16string_view Text) {
    RaiseConvertErrorFmt(u"%s is not a valid integer value", {QuoteSingle(Text)});
}

[[noreturn]] void RaiseNotFloat(std::u16string_view Text) {
    RaiseConvertErrorFmt(u"%s is not a valid floating point value", {QuoteSingle(Text)});
}

// The raising counterpart of TryTextToInt32, for the setters; getters use the Try form and fall
// back to 0.
int32_t ParseInt32(std::u16string_view Text) {
    int32_t value = 0;
    if (!TryTextToInt32(Text, value))
        RaiseNotInteger(Text);
    return value;
}

int64_t ParseInt64(std::u16string_view Text) {
    int64_t value = 0;
    if (!KTType::TryStrToInt64(Text, value))
        RaiseNotInteger(Text);
    return value;
}

// With ".", else with the user's separator.
double ParseNumeric(std::u16string_view Text) {
    // The point is tried first, so text written with "." reads the same whatever separator the
    // user has set.
    double value = 0;
    if (!TryTextToFloatWith(Text, u'.', value) && !TryTextToFloatWith(Text, UserDecimalSeparator(), value))
        RaiseNotFloat(Text);
    return value;
}

std::u16string DecimalText(int64_t Value) {
    const std::string digits = std::to_string(Value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string BooleanText(bool Value) {
    return Value ? u"True" : u"False";
}

// Text that is not recognised as a boolean counts as false, and no error is raised.
bool TextAsBoolean(std::u16string_view Text) {
    bool value = false;
    return KTType::TryStrToBool(Text, value) && value;
}

// ---- Texts and times --------------------------------------------------------------------------

// Text bytes as UTF-8, or as Windows-1252 when they are not valid UTF-8; cut before the first NUL.
std::u16string DecodeTextBytes(std::string_view Bytes) {
    // Without a NUL, find returns npos and substr takes all the bytes.
    const std::string_view text = Bytes.substr(0, Bytes.find('\0'));
    return KTStr::FromUTF8OrWindows1252(text);
}

TDateTime LocalDateTimeOfTicks(int64_t Ticks) {
    return TicksToDateTime(TInstant(Ticks).ToLocalTicks());
}

int64_t TicksOfLocalDateTime(TDateTime Value) {
    return TInstant::FromLocal(Value).Ticks();
}

// A field read as a number of type T, one rule for every numeric reader: whole values (integers,
// dates, booleans as 1 and 0, bytes) go through FromWhole, fractions through FromFraction, texts
// through Parse (0 when they do not parse); other types read as 0.
template <class T, class TFromWhole, class TFromFraction, class TParse>
T ReadNumber(TFT Type, const TktFieldData& Data, TFromWhole FromWhole, TFromFraction FromFraction,
             TParse Parse) {
    switch (Type) {
    case TFT::Int:
        return FromWhole(RawAs<int32_t>(Data));
    case TFT::Int64:
    case TFT::DateTime:
        return FromWhole(RawAs<int64_t>(Data));
    case TFT::Numeric:
        return FromFraction(RawAs<double>(Data));
    case TFT::Str:
    case TFT::RTF: {
        // Parse may leave something in value when it fails, so its answer decides and a failure
        // gives a fresh zero.
        T value{};
        return Parse(KTStr::FromUTF8(RawAs<std::string>(Data)), value) ? value : T{};
    }
    case TFT::Boolean:
        return FromWhole(RawAs<bool>(Data) ? 1 : 0);
    case TFT::Byte:
        return FromWhole(RawAs<uint8_t>(Data));
    default:
        return T{};
    }
}

} // namespace

// ---- Types ------------------------------------------------------------------------------------

std::u16string FieldTypeName(int32_t Ordinal) {
    // Matrix is taken as the highest ordinal: a type placed behind it would get an empty name
    // here.
    if (Ordinal < 0 || Ordinal > static_cast<int32_t>(TFT::Matrix))
        return {};
    return EnumValueName(TypeInfo<TktFieldType>(), Ordinal);
}

bool IsImageFieldType(TktFieldType FieldType) noexcept {
    return FieldType == TFT::JPEG || FieldType == TFT::BMP || FieldType == TFT::PNG || FieldType == TFT::IMG;
}

// The alternative chosen here is the one the getters ask RawAs for. Object types get a null
// pointer and not an empty object; HeldObject takes that null as its cue to create one.
TktFieldData ZeroFieldData(TktFieldType FieldType) {
    switch (FieldType) {
    case TFT::Int:
        return MakeData<int32_t>(0);
    case TFT::Int64:
    case TFT::DateTime:
        return MakeData<int64_t>(0);
    case TFT::Numeric:
        return MakeData<double>(0);
    case TFT::Str:
    case TFT::RTF:
        return MakeData<std::string>({});
    case TFT::Boolean:
        return MakeData<bool>(false);
    case TFT::Byte:
        return MakeData<uint8_t>(0);
    case TFT::Blob:
        return MakeData<std::shared_ptr<IMemoryStream>>({});
    case TFT::Int32a:
        return MakeData<std::shared_ptr<TktInt32List>>({});
    case TFT::Int64a:
        return MakeData<std::shared_ptr<TktInt64List>>({});
    case TFT::JPEG:
    case TFT::BMP:
    case TFT::PNG:
    case TFT::IMG:
        return MakeData<std::shared_ptr<TktBitmap>>({});
    case TFT::PropSet:
        return MakeData<std::shared_ptr<TktPropertySet>>({});
    default:
        return {};
    }
}

// ---- Storage ----------------------------------------------------------------------------------

bool TktBaseField::GetData(TktFieldData* Buffer) const {
    // Even without storage Buffer gets a value of the right alternative, and false says that
    // nothing is assigned.
    if (Buffer != nullptr)
        *Buffer = ZeroFieldData(FFieldType);
    return false;
}

bool TktBaseField::SetData(const TktFieldData* /*Buffer*/) {
    return false;
}

void TktBaseField::SetModified(bool Value) {
    if (FModified != Value)
        FModified = Value;
}

// Drops GetData's answer, so an unassigned field cannot be told from a zero one. Callers to whom
// that matters, such as AsDateTime, call GetData themselves. If GetData leaves data empty, RawAs
// still gives zero.
TktFieldData TktBaseField::ReadData() const {
    TktFieldData data;
    GetData(&data);
    return data;
}

void TktBaseField::Clear() {
    // The order lets a change handler run from SetModified find the value already cleared.
    ClearLow();
    SetModified(true);
}

bool TktBaseField::IsBlobType() const noexcept {
    switch (FFieldType) {
    case TFT::Blob:
    case TFT::Int32a:
    case TFT::Int64a:
    case TFT::JPEG:
    case TFT::BMP:
    case TFT::PNG:
    case TFT::PropSet:
    case TFT::IMG:
        return true;
    default:
        return false;
    }
}

std::u16string TktBaseField::ImageExtension() const {
    switch (FFieldType) {
    case TFT::JPEG:
        return u".jpg";
    case TFT::BMP:
        return u".bmp";
    case TFT::PNG:
        return u".png";
    case TFT::IMG:
        // An IMG field does not fix its format, so the extension depends on the bitmap held. The
        // temporary shared pointer lives to the end of this statement and keeps the raw pointer
        // valid during the call.
        return std::u16string(AutoImageExtension(RawAs<std::shared_ptr<TktBitmap>>(ReadData()).get()));
    default:
        return {};
    }
}

// ---- Held objects -----------------------------------------------------------------------------

template <class TObject, class TMake>
TObject* TktBaseField::HeldObject(TMake Make) {
    // The raw pointer outlives this local shared pointer because the storage has its own
    // reference. It stays good until the field's value is replaced or freed, so callers should not
    // keep it across that.
    if (const auto held = RawAs<std::shared_ptr<TObject>>(ReadData()))
        return held.get();
    const std::shared_ptr<TObject> created = Make();
    // Created on first use. If the value cannot be stored, as in a data set whose cursor is on no
    // record, created is the last reference and the object dies here; hence nullptr.
    return Store(MakeData<std::shared_ptr<TObject>>(created)) ? created.get() : nullptr;
}

// Not a plain read: asking an unassigned field for its list stores a new empty one. The two
// getters after it work the same way.
TktInt32List* TktBaseField::GetInt32List() {
    if (FFieldType != TFT::Int32a)
        return nullptr;
    return HeldObject<TktInt32List>([] { return std::make_shared<TktInt32List>(); });
}

TktInt64List* TktBaseField::GetInt64List() {
    if (FFieldType != TFT::Int64a)
        return nullptr;
    return HeldObject<TktInt64List>([] { return std::make_shared<TktInt64List>(); });
}

IMemoryStream* TktBaseField::GetBlobStream() {
    if (FFieldType != TFT::Blob)
        return nullptr;
    IMemoryStream* stream = HeldObject<IMemoryStream>([] { return NewMemoryStream(); });
    // Callers start reading at the first byte. The stream is shared, so this also moves the
    // position for anyone still holding it from an earlier call.
    if (stream != nullptr)
        stream->SetPosition(0);
    return stream;
}

TktBitmap* TktBaseField::GetBitmap() {
    if (!IsImageFieldType(FFieldType))
        return nullptr;
    return HeldObject<TktBitmap>(
        [] { return std::shared_ptr<TktBitmap>(TktBitmap::CreateBitmap(TktBitmapType::btGUI)); });
}

// Passes on the bitmap itself without copying pixels. Both fields then refer to one object, so a
// change through either shows in both. The types must be equal: a JPEG field takes nothing from a
// PNG field.
void TktBaseField::TakeData(TktBaseField& Source) {
    if (!IsImageFieldType(FFieldType) || Source.FFieldType != FFieldType)
        return;
    const auto bitmap = RawAs<std::shared_ptr<TktBitmap>>(Source.ReadData());
    // The source gives up its FFreeData mark only after the bitmap is stored here; if Store fails
    // the source is unchanged.
    if (bitmap && Store(MakeData<std::shared_ptr<TktBitmap>>(bitmap)))
        Source.FFreeData = false;
}

// ---- String lists and SQL text ----------------------------------------------------------------

std::vector<std::u16string> TktBaseField::CreateStringList() const {
    // Commas inside double quotes do not split, and an empty text gives an empty list.
    return SplitDelimitedText(AsString(), u',');
}

void TktBaseField::SetUsingStringList(const std::vector<std::u16string>& Strings) {
    std::u16string text;
    // Every line ends with a line break, the last one too: a and b become "a\r\nb\r\n", and an
    // empty list stores an empty text.
    for (const std::u16string& line : Strings) {
        text += line;
        text += u"\r\n";
    }
    SetAsString(text);
}

std::u16string TktBaseField::AsDBString() const {
    // The word null goes out unquoted, so it stays distinct from a text field that contains
    // "null".
    if (IsNull())
        return u"null";
    switch (FFieldType) {
    case TFT::Boolean:
        return QuoteSingle(AsBoolean() ? u"1" : u"0");
    case TFT::DateTime:
        // Written as the raw tick number. The text from AsString depends on local time and would
        // not be a stable stored form.
        return QuoteSingle(DecimalText(RawAs<int64_t>(ReadData())));
    default:
        return QuoteSingle(AsString());
    }
}

// ---- Integer and Boolean getters --------------------------------------------------------------

int32_t TktBaseField::AsInteger() const {
    // Values too wide for 32 bits keep their low bits: an Int64 field with 4294967297 reads as 1.
    // Fractions are cut toward zero first, so -2.9 reads as -2.
    return ReadNumber<int32_t>(
        FFieldType, ReadData(), [](int64_t Whole) { return Low32(Whole); },
        [](double Fraction) { return Low32(TruncBits(Fraction)); },
        [](const std::u16string& Text, int32_t& Value) { return TryTextToInt32(Text, Value); });
}

int64_t TktBaseField::AsInt64() const {
    return ReadNumber<int64_t>(
        FFieldType, ReadData(), [](int64_t Whole) { return Whole; },
        [](double Fraction) { return TruncBits(Fraction); },
        [](const std::u16string& Text, int64_t& Value) { return KTType::TryStrToInt64(Text, Value); });
}

double TktBaseField::AsDouble() const {
    return ReadNumber<double>(
        FFieldType, ReadData(), [](int64_t Whole) { return static_cast<double>(Whole); },
        [](double Fraction) { return Fraction; },
        [](const std::u16string& Text, double& Value) { return TrySettingsTextToFloat(Text, Value); });
}

bool TktBaseField::AsBoolean() const {
    const TktFieldData data = ReadData();
    switch (FFieldType) {
    case TFT::Int:
        return RawAs<int32_t>(data) != 0;
    case TFT::Int64:
    case TFT::DateTime:
        return RawAs<int64_t>(data) != 0;
    case TFT::Numeric:
        // Judged by the integer part, as in SetAsDouble: 0.5 and -0.9 are false, 1.2 is true.
        return std::trunc(RawAs<double>(data)) != 0;
    case TFT::Str:
    case TFT::RTF:
        return TextAsBoolean(KTStr::FromUTF8(RawAs<std::string>(data)));
    case TFT::Boolean:
        return RawAs<bool>(data);
    default:
        return false;
    }
}

uint8_t TktBaseField::AsByte() const {
    const TktFieldData data = ReadData();
    switch (FFieldType) {
    case TFT::Int:
        return Low8(RawAs<int32_t>(data));
    case TFT::Int64:
        return Low8(RawAs<int64_t>(data));
    case TFT::Numeric:
        // Rounds where AsInteger cuts: 3.5 gives 4 here and 3 there, while 2.5 gives 2 because
        // halves go to the even neighbour.
        return Low8(RoundBits(RawAs<double>(data)));
    case TFT::Str: {
        int32_t value = 0;
        return TryTextToInt32(KTStr::FromUTF8(RawAs<std::string>(data)), value) ? Low8(value) : 0;
    }
    case TFT::Boolean:
        return RawAs<bool>(data) ? 1 : 0;
    case TFT::Byte:
        return RawAs<uint8_t>(data);
    default:
        return 0;
    }
}

// ---- Integer and Boolean setters --------------------------------------------------------------

void TktBaseField::SetAsInteger(int32_t Value) {
    SetAsInt64(Value); // every type takes a 32-bit value as it takes its 64-bit widening
}

// The common path for whole numbers, also used by SetAsInteger and by the default branches of
// SetAsDouble and SetAsBoolean. Narrow types keep the low bits. A DateTime field takes Value as
// ticks, with no time zone conversion.
void TktBaseField::SetAsInt64(int64_t Value) {
    switch (FFieldType) {
    case TFT::Int:
        Store(MakeData<int32_t>(Low32(Value)));
        break;
    case TFT::Int64:
    case TFT::DateTime:
        Store(MakeData<int64_t>(Value));
        break;
    case TFT::Numeric:
        Store(MakeData<double>(static_cast<double>(Value)));
        break;
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(KTStr::ToUTF8(DecimalText(Value))));
        break;
    case TFT::Boolean:
        Store(MakeData<bool>(Value != 0));
        break;
    case TFT::Byte:
        Store(MakeData<uint8_t>(Low8(Value)));
        break;
    default:
        break;
    }
    SetModified(true);
}

void TktBaseField::SetAsDouble(double Value) {
    switch (FFieldType) {
    case TFT::Numeric:
        Store(MakeData<double>(Value));
        break;
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(KTStr::ToUTF8(FloatText(Value))));
        break;
    case TFT::Boolean:
        Store(MakeData<bool>(std::trunc(Value) != 0));
        break;
    default:
        SetAsInt64(TruncBits(Value)); // the integer part, cut to the type's width
        // SetAsInt64 has already marked the field as modified. A Byte field given 300.7 goes
        // through 300 and stores 44.
        return;
    }
    SetModified(true);
}

void TktBaseField::SetAsBoolean(bool Value) {
    switch (FFieldType) {
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(KTStr::ToUTF8(BooleanText(Value))));
        break;
    case TFT::Byte:
        break;
    default:
        SetAsInt64(Value ? 1 : 0);
        // Returns here for the same reason: SetAsInt64 has set the modified flag. Text fields took
        // the branch above and hold "True" or "False", not 1 or 0.
        return;
    }
    SetModified(true);
}

void TktBaseField::SetAsByte(uint8_t Value) {
    if (FFieldType == TFT::RTF || FFieldType == TFT::DateTime) {
        SetModified(true);
        return;
    }
    SetAsInt64(Value);
}

// ---- Texts ------------------------------------------------------------------------------------

std::u16string TktBaseField::BlobText() const {
    // Reads the stored pointer directly, since GetBlobStream would create a stream for an
    // unassigned field and rewind an existing one. The local shared pointer keeps the bytes alive
    // while they are decoded.
    const auto stream = RawAs<std::shared_ptr<IMemoryStream>>(ReadData());
    if (!stream)
        return {};
    const auto bytes = stream->Bytes();
    return DecodeTextBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TktBaseField::SetBlobBytes(std::string_view Bytes) {
    IMemoryStream* stream = GetBlobStream();
    if (stream == nullptr)
        return;
    // Emptied first, or a shorter text would leave the tail of the longer one behind it. The
    // stream object itself is reused, so pointers from GetBlobStream stay valid and see the new
    // bytes.
    stream->Clear();
    stream->WriteString(Bytes);
    stream->SetPosition(0);
}

std::u16string TktBaseField::AsString() const {
    switch (FFieldType) {
    case TFT::Int:
    case TFT::Int64:
    case TFT::Byte:
        return DecimalText(AsInt64());
    case TFT::Numeric:
        return FloatText(AsDouble());
    case TFT::Str:
    case TFT::RTF:
        return KTStr::FromUTF8(RawAs<std::string>(ReadData()));
    case TFT::Boolean:
        return BooleanText(AsBoolean());
    case TFT::DateTime: {
        TktFieldData data;
        // Asks GetData itself, so an unassigned date gives an empty text and not the formatted
        // time of tick 0.
        if (!GetData(&data))
            return {};
        const TDateTime local = LocalDateTimeOfTicks(RawAs<int64_t>(data));
        return FormatDateTime(u"tt", local) + u", " + FormatDateTime(u"ddddd", local);
    }
    case TFT::Blob:
        return BlobText();
    default:
        return {};
    }
}

// Text that does not parse raises for Int, Int64, DateTime, Numeric and Byte before anything is
// stored. An unrecognised Boolean text is stored as false.
void TktBaseField::SetAsString(std::u16string_view Value) {
    switch (FFieldType) {
    case TFT::Int:
        Store(MakeData<int32_t>(ParseInt32(Value)));
        break;
    case TFT::Int64:
    case TFT::DateTime:
        // A DateTime field expects the tick number as digits. The formatted text that AsString
        // returns for it does not parse here; use SetAsDateTime for a date.
        Store(MakeData<int64_t>(ParseInt64(Value)));
        break;
    case TFT::Numeric:
        Store(MakeData<double>(ParseNumeric(Value)));
        break;
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(KTStr::ToUTF8(Value)));
        break;
    case TFT::Boolean:
        Store(MakeData<bool>(TextAsBoolean(Value)));
        break;
    case TFT::Byte:
        // Parsed as 32 bits and then cut, so "300" stores 44 and "-1" stores 255.
        Store(MakeData<uint8_t>(Low8(ParseInt32(Value))));
        break;
    case TFT::Blob:
        SetBlobBytes(KTStr::ToUTF8(Value));
        break;
    default:
        break;
    }
    SetModified(true);
}

std::string TktBaseField::AsUTF8String() const {
    switch (FFieldType) {
    case TFT::Str:
    case TFT::RTF:
        // Text is held as UTF-8 already, so the stored bytes go out without a trip through UTF-16.
        return RawAs<std::string>(ReadData());
    case TFT::Int:
    case TFT::Int64:
    case TFT::Numeric:
    case TFT::Boolean:
    case TFT::Byte:
    case TFT::DateTime:
    case TFT::Blob:
        return KTStr::ToUTF8(AsString());
    default:
        return {};
    }
}

void TktBaseField::SetAsUTF8String(std::string_view Value) {
    switch (FFieldType) {
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(std::string(Value)));
        SetModified(true);
        break;
    case TFT::Blob:
        // The bytes are stored as given, without decoding, so data that is not valid UTF-8
        // survives unchanged.
        SetBlobBytes(Value);
        SetModified(true);
        break;
    default:
        // SetAsString sets the modified flag, so this branch does not.
        SetAsString(KTStr::FromUTF8(Value));
        break;
    }
}

// ---- Dates and times --------------------------------------------------------------------------

TDateTime TktBaseField::AsDateTime() const {
    TktFieldData data;
    if (!GetData(&data))
        return ZeroDate;
    switch (FFieldType) {
    case TFT::DateTime:
        // A DateTime field holds UTC ticks and is shifted to local time here; an Int64 field is
        // read without a shift. In a zone two hours ahead, ticks for 12:00 give 14:00 from the
        // first and 12:00 from the second.
        return LocalDateTimeOfTicks(RawAs<int64_t>(data));
    case TFT::Int64:
        return TicksToDateTime(RawAs<int64_t>(data));
    default:
        return LocalDateTimeOfTicks(0);
    }
}

void TktBaseField::SetAsDateTime(TDateTime Value) {
    // Mirrors AsDateTime: a DateTime field turns local time into UTC ticks, an Int64 field stores
    // Value unshifted. Other types are left alone and are not marked as modified.
    if (FFieldType == TFT::DateTime)
        SetAsSQLTime(TicksOfLocalDateTime(Value));
    else if (FFieldType == TFT::Int64)
        SetAsSQLTime(DateTimeToTicks(Value));
}

TDateTime TktBaseField::AsDateTimeUTC() const {
    TktFieldData data;
    if (!GetData(&data))
        return ZeroDate;
    // Both types give their ticks unshifted here, so for an Int64 field this equals AsDateTime.
    if (FFieldType == TFT::DateTime || FFieldType == TFT::Int64)
        return TicksToDateTime(RawAs<int64_t>(data));
    return TicksToDateTime(0);
}

void TktBaseField::SetAsDateTimeUTC(TDateTime Value) {
    if (FFieldType == TFT::DateTime || FFieldType == TFT::Int64)
        SetAsSQLTime(DateTimeToTicks(Value));
}

int64_t TktBaseField::AsSQLTime() const {
    if (FFieldType != TFT::DateTime && FFieldType != TFT::Int64)
        return 0;
    const int64_t ticks = RawAs<int64_t>(ReadData());
    // Zero ticks stand for no time, so an unassigned or zero field answers with the current time.
    // Two calls can therefore differ.
    return ticks != 0 ? ticks : TInstant::Now().Ticks();
}

void TktBaseField::SetAsSQLTime(int64_t Value) {
    if (FFieldType == TFT::DateTime || FFieldType == TFT::Int64)
        Store(MakeData<int64_t>(Value));
    SetModified(true);
}

// ---- Variants ---------------------------------------------------------------------------------

TVariant TktBaseField::AsVariant() const {
    const TktFieldData data = ReadData();
    switch (FFieldType) {
    case TFT::Int:
        return RawAs<int32_t>(data);
    case TFT::Int64:
        return RawAs<int64_t>(data);
    case TFT::Numeric:
        return RawAs<double>(data);
    case TFT::Str:
    case TFT::RTF:
        return KTStr::FromUTF8(RawAs<std::string>(data));
    case TFT::Boolean:
        return RawAs<bool>(data);
    case TFT::Byte:
        return RawAs<uint8_t>(data);
    case TFT::DateTime:
        // Handed out as local time, which matches SetAsVariant: it sends a DateTime through
        // SetAsDateTime, and that expects local time.
        return LocalDateTimeOfTicks(RawAs<int64_t>(data));
    default:
        return {};
    }
}

void TktBaseField::SetAsVariant(const TVariant& Value) {
    // A null variant unassigns the field, where a setter given 0 would leave it assigned.
    if (Value.IsNull()) {
        Clear();
        return;
    }
    switch (FFieldType) {
    case TFT::Int:
        Store(MakeData<int32_t>(Low32(KTVar::ToInt64(Value))));
        break;
    case TFT::Int64:
        Store(MakeData<int64_t>(KTVar::ToInt64(Value)));
        break;
    case TFT::Numeric:
        Store(MakeData<double>(KTVar::ToDouble(Value)));
        break;
    case TFT::Str:
    case TFT::RTF:
        Store(MakeData<std::string>(KTStr::ToUTF8(KTVar::ToStr(Value))));
        break;
    case TFT::Boolean: {
        bool b = false;
        // Raised before Store, so the old value stays. A Boolean field is stricter here than in
        // SetAsString, which turns unreadable text into false.
        if (!KTVar::TryToBool(Value, b))
            RaiseConversionErrorFmt(u"KTVar.%s: cannot convert from Variant to %s", {u"ToBool", u"Boolean"});
        Store(MakeData<bool>(b));
        break;
    }
    case TFT::Byte:
        Store(MakeData<uint8_t>(Low8(KTVar::ToInt64(Value))));
        break;
    case TFT::DateTime:
        SetAsDateTime(TDateTime(KTVar::ToDouble(Value)));
        break;
    default:
        break;
    }
    SetModified(true);
}

// ---- Helpers ----------------------------------------------------------------------------------

bool TryTextToFloatWith(std::u16string_view Text, char16_t DecimalSeparator, double& Value) {
    if (DecimalSeparator == u'.')
        return TryTextToFloat(Text, Value);
    // With another separator a point is refused. Otherwise "1.5" would be accepted under the comma
    // rule, and "1.234,5" would turn into "1.234.5".
    if (Text.find(u'.') != std::u16string_view::npos) {
        Value = 0;
        return false;
    }
    std::u16string text(Text);
    std::replace(text.begin(), text.end(), DecimalSeparator, u'.');
    return TryTextToFloat(text, Value);
}

bool TrySettingsTextToFloat(std::u16string_view Text, double& Value) {
    // Tried in order: point, the user's separator, comma. So "1,5" reads as 1.5 even where the
    // user's separator is a point, and settings written under another locale still load.
    if (!TryTextToFloatWith(Text, u'.', Value) && !TryTextToFloatWith(Text, UserDecimalSeparator(), Value) &&
        !TryTextToFloatWith(Text, u',', Value))
        return false;
    // Beyond the double range: infinity would be written as text that reads as no number.
    if (std::isfinite(Value))
        return true;
    Value = 0;
    return false;
}

// For a,"b,c", the result is a, then b,c, then an empty field, because the text ends with a
// delimiter. Blanks are kept as part of a field.
std::vector<std::u16string> SplitDelimitedText(std::u16string_view Text, char16_t Delimiter) {
    std::vector<std::u16string> fields;
    size_t i = 0;
    while (i < Text.size()) {
        std::u16string field;
        if (Text[i] == u'"') {
            for (++i; i < Text.size(); ++i) {
                // A quote ends the field unless another quote follows it. If the closing quote is
                // absent, the field runs to the end of the text.
                if (Text[i] == u'"' && (i + 1 >= Text.size() || Text[i + 1] != u'"')) {
                    ++i;
                    break;
                }
                if (Text[i] == u'"')
                    ++i; // a doubled quote stands for one
                field += Text[i];
            }
        } else {
            // find gives npos for the last field, and min turns that into the end of the text. Two
            // delimiters in a row give an empty field between them.
            const size_t end = std::min(Text.find(Delimiter, i), Text.size());
            field.assign(Text.substr(i, end - i));
            i = end;
        }
        fields.push_back(std::move(field));
        // The increment inside the test steps over the delimiter in every case; the comparison
        // then detects that it was the last character.
        if (i < Text.size() && Text[i] == Delimiter && ++i == Text.size())
            fields.emplace_back();
    }
    return fields;
}

bool LoadBitmapFromStream(TktBitmap& Bitmap, IInStream& Stream) {
    // The limit is the largest possible one, as no length is stored with the bitmap. Nothing else
    // should follow it in the stream.
    const TBytes bytes = Stream.ReadFull(std::numeric_limits<int64_t>::max());
    return Bitmap.LoadFromBytes(bytes);
}

void SaveBitmapToStream(const TktBitmap& Bitmap, IOutStream& Stream, std::u16string_view Extension) {
    // Encoded in memory first, so an exception during encoding leaves the stream untouched. The
    // image bytes are written bare, with no length in front.
    const std::vector<uint8_t> bytes = Bitmap.SaveToBytes(Extension);
    Stream.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}
