#include "data/core/KT.DataRow.h"

#include "base/core/KT.NumText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t CellHeaderSize = 2;
constexpr int32_t PayloadWidths[] = {0, 1, 1, 4, 8, 8, 8, 8, 8}; // by TFieldKind

bool IsValidKind(uint8_t Kind) noexcept {
    return Kind <= static_cast<uint8_t>(TFieldKind::Blob);
}

// ---- Text of blobs ----------------------------------------------------------------------------

// UTF-8, or Windows-1252 when the bytes are not UTF-8; cut before the first NUL.
std::u16string BlobBytesToText(const TBytes& Bytes) {
    std::u16string text = KTStr::FromUTF8OrWindows1252(
        std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

std::u16string DecimalText(int64_t Value) {
    const std::string digits = std::to_string(Value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string BooleanText(bool Value) {
    return Value ? u"True" : u"False";
}

// "truncated value is not 0"; NaN has no truth value.
bool TryFloatToBoolean(double Value, bool& Result) {
    if (std::isnan(Value))
        return false;
    Result = std::trunc(Value) != 0.0;
    return true;
}

template <class T>
bool ConversionFailed(std::u16string_view Method, T Default, T& Result, TValueAccessMode Mode, PTypeInfo Src,
                      PTypeInfo Dst) {
    switch (Mode) {
    case TValueAccessMode::Failure:
        Result = Default;
        return false;
    case TValueAccessMode::Default:
        Result = Default;
        return true;
    case TValueAccessMode::Error:
        RaiseConversionError(Method, Src, Dst);
    }
    RaiseUnhandledCase(Method, Mode);
}

[[noreturn]] void RaiseBadKind(std::u16string_view Method, uint8_t Kind) {
    RaiseUnhandledCase(Method, static_cast<TFieldKind>(Kind));
}

} // namespace

// ---- Cell: payload ----------------------------------------------------------------------------

template <class T>
T TDataValue::Load() const noexcept {
    T value;
    std::memcpy(&value, Payload(), sizeof(T));
    return value;
}

template <class T>
void TDataValue::Store(const T& Value) noexcept {
    std::memcpy(Payload(), &Value, sizeof(T));
}

const char* TDataValue::TextPtr() const noexcept {
    return Load<const char*>();
}

// A text is kept with its length in front, so a NUL inside it is kept too.
std::string_view TDataValue::TextView() const noexcept {
    const char* text = TextPtr();
    if (!text)
        return {};
    size_t len = 0;
    std::memcpy(&len, text - sizeof(size_t), sizeof(size_t));
    return {text, len};
}

std::shared_ptr<IBlob> TDataValue::BlobRef() const {
    const auto* box = Load<const std::shared_ptr<IBlob>*>();
    return box ? *box : nullptr;
}

void TDataValue::CheckKind(const char16_t* Method) const {
    if (!IsValidKind(FKind)) [[unlikely]]
        RaiseBadKind(Method, FKind);
}

void TDataValue::StoreText(std::string_view Utf8) {
    FreeData();
    const size_t len = Utf8.size();
    if (len == 0)
        return;
    char* block = new char[sizeof(size_t) + len + 1];
    std::memcpy(block, &len, sizeof(size_t));
    char* copy = block + sizeof(size_t);
    std::memcpy(copy, Utf8.data(), len);
    copy[len] = '\0';
    Store(static_cast<const char*>(copy));
}

void TDataValue::StoreBlob(const std::shared_ptr<IBlob>& Blob) {
    FreeData();
    if (Blob && Blob->GetSize() > 0)
        Store(new std::shared_ptr<IBlob>(Blob));
}

bool TDataValue::StoreTextAsBlob(std::string_view Utf8) {
    return SetAsBytes(Utf8.data(), static_cast<int64_t>(Utf8.size()));
}

int32_t TDataValue::SizeOf(TFieldKind Kind) {
    const auto ordinal = static_cast<uint8_t>(Kind);
    if (!IsValidKind(ordinal))
        RaiseBadKind(u"TDataValue.SizeOf", ordinal);
    return PayloadWidths[ordinal] + CellHeaderSize;
}

PDataValue TDataValue::Alloc(TFieldKind Kind) {
    auto* cell = reinterpret_cast<PDataValue>(new unsigned char[SizeOf(Kind)]());
    cell->Init(Kind);
    return cell;
}

void TDataValue::Free(PDataValue& Value) {
    if (!Value)
        return;
    Value->FreeData();
    delete[] reinterpret_cast<unsigned char*>(Value);
    Value = nullptr;
}

void TDataValue::FreeData() {
    switch (Kind()) {
    case TFieldKind::Unknown:
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        return;
    case TFieldKind::String:
        if (const char* text = TextPtr())
            delete[](text - sizeof(size_t));
        Store<const char*>(nullptr);
        return;
    case TFieldKind::Blob:
        delete Load<const std::shared_ptr<IBlob>*>();
        Store<const std::shared_ptr<IBlob>*>(nullptr);
        return;
    }
    RaiseBadKind(u"TDataValue.FreeData", FKind);
}

void TDataValue::Clear(TDataValueState State) {
    FreeData();
    std::memset(Payload(), 0, PayloadWidths[FKind]);
    FState = static_cast<uint8_t>(State);
}

void TDataValue::SetData(const void* Source) {
    switch (Kind()) {
    case TFieldKind::Unknown:
        if (Source)
            throw TraceRaise(EInternalException(u"TDataValue.SetData", u"attempt to set unknown data value"));
        break;
    case TFieldKind::Boolean:
        Store<uint8_t>(Source && *static_cast<const bool*>(Source) ? 1 : 0);
        break;
    case TFieldKind::Byte:
        Store<uint8_t>(Source ? *static_cast<const uint8_t*>(Source) : 0);
        break;
    case TFieldKind::Integer:
        Store<int32_t>(Source ? *static_cast<const int32_t*>(Source) : 0);
        break;
    case TFieldKind::Int64:
        Store<int64_t>(Source ? *static_cast<const int64_t*>(Source) : 0);
        break;
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        Store<double>(Source ? *static_cast<const double*>(Source) : 0.0);
        break;
    case TFieldKind::String:
        StoreText(Source ? *static_cast<const std::string_view*>(Source) : std::string_view());
        break;
    case TFieldKind::Blob:
        StoreBlob(Source ? *static_cast<const std::shared_ptr<IBlob>*>(Source) : nullptr);
        break;
    default:
        RaiseBadKind(u"TDataValue.SetData", FKind);
    }
    FState = static_cast<uint8_t>(Source ? TDataValueState::Set : TDataValueState::Empty);
}

bool TDataValue::GetData(void* Dest) const {
    CheckKind(u"TDataValue.GetData");
    if (Kind() == TFieldKind::Unknown)
        return false;
    if (!Dest)
        throw TraceRaise(EInternalException(u"TDataValue.GetData", u"Value required"));
    switch (Kind()) {
    case TFieldKind::Boolean:
        *static_cast<bool*>(Dest) = Load<uint8_t>() != 0;
        break;
    case TFieldKind::Byte:
        *static_cast<uint8_t*>(Dest) = Load<uint8_t>();
        break;
    case TFieldKind::Integer:
        *static_cast<int32_t*>(Dest) = Load<int32_t>();
        break;
    case TFieldKind::Int64:
        *static_cast<int64_t*>(Dest) = Load<int64_t>();
        break;
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        *static_cast<double*>(Dest) = Load<double>();
        break;
    case TFieldKind::String: {
        *static_cast<std::string*>(Dest) = TextView();
        break;
    }
    case TFieldKind::Blob:
        *static_cast<std::shared_ptr<IBlob>*>(Dest) = BlobRef();
        break;
    case TFieldKind::Unknown:
        break;
    }
    return IsSet();
}

// ---- Cell: copy and compare -------------------------------------------------------------------

void TDataValue::Assign(const TDataValue& Source) {
    Source.CheckKind(u"TDataValue.Assign");
    if (&Source == this)
        return;
    FreeData();
    FKind = Source.FKind;
    FState = Source.FState;
    std::memset(Payload(), 0,
                PayloadWidths[FKind]); // a stale payload of the old kind must not read as a pointer
    if (!IsSet())
        return;
    switch (Kind()) {
    case TFieldKind::String:
        StoreText(Source.TextView());
        break;
    case TFieldKind::Blob:
        StoreBlob(Source.BlobRef());
        break;
    default:
        std::memcpy(Payload(), Source.Payload(), PayloadWidths[FKind]);
    }
}

bool TDataValue::Equal(const TDataValue& Other) const {
    if (FState != Other.FState)
        return false;
    if (!IsSet())
        return true;
    if (FKind != Other.FKind)
        return false;
    switch (Kind()) {
    case TFieldKind::Unknown:
        return true;
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
        return Load<uint8_t>() == Other.Load<uint8_t>();
    case TFieldKind::Integer:
        return Load<int32_t>() == Other.Load<int32_t>();
    case TFieldKind::Int64:
        return Load<int64_t>() == Other.Load<int64_t>();
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        return Load<double>() == Other.Load<double>();
    case TFieldKind::String: {
        const char* a = TextPtr();
        const char* b = Other.TextPtr();
        if (a == b)
            return true;
        return a && b && TextView() == Other.TextView();
    }
    case TFieldKind::Blob: {
        const auto a = BlobRef();
        const auto b = Other.BlobRef();
        if (a == b)
            return true;
        return a && b && a->Equals(b);
    }
    }
    RaiseBadKind(u"TDataValue.Equals", FKind);
}

// ---- Cell: checked conversions ----------------------------------------------------------------

bool TDataValue::CheckedFromFloat(double Value, int64_t Default, int64_t& Result, TValueAccessMode Mode) {
    if (KTType::DoTryTrunc(Value, Result, false))
        return true;
    return ConversionFailed(u"TDataValue.CheckedFromFloat", Default, Result, Mode, TypeInfo<double>(),
                            TypeInfo<int64_t>());
}

bool TDataValue::CheckedFromInt64(int64_t Value, uint8_t Default, uint8_t& Result, TValueAccessMode Mode) {
    if (Value >= 0 && Value <= 255) {
        Result = static_cast<uint8_t>(Value);
        return true;
    }
    return ConversionFailed(u"TDataValue.CheckedFromInt64", Default, Result, Mode, TypeInfo<int64_t>(),
                            TypeInfo<uint8_t>());
}

bool TDataValue::CheckedFromInt64(int64_t Value, int32_t Default, int32_t& Result, TValueAccessMode Mode) {
    if (Value >= INT32_MIN && Value <= INT32_MAX) {
        Result = static_cast<int32_t>(Value);
        return true;
    }
    return ConversionFailed(u"TDataValue.CheckedFromInt64", Default, Result, Mode, TypeInfo<int64_t>(),
                            TypeInfo<int32_t>());
}

bool TDataValue::CheckedFromStr(std::u16string_view Text, bool Default, bool& Result, TValueAccessMode Mode) {
    if (KTType::TryStrToBool(Text, Result))
        return true;
    return ConversionFailed(u"TDataValue.CheckedFromStr", Default, Result, Mode, TypeInfo<std::u16string>(),
                            TypeInfo<bool>());
}

bool TDataValue::CheckedFromStr(std::u16string_view Text, int64_t Default, int64_t& Result,
                                TValueAccessMode Mode) {
    if (KTType::TryStrToInt64(Text, Result))
        return true;
    return ConversionFailed(u"TDataValue.CheckedFromStr", Default, Result, Mode, TypeInfo<std::u16string>(),
                            TypeInfo<int64_t>());
}

bool TDataValue::CheckedFromStr(std::u16string_view Text, double Default, double& Result,
                                TValueAccessMode Mode) {
    if (TryTextToFloat(Text, Result))
        return true;
    return ConversionFailed(u"TDataValue.CheckedFromStr", Default, Result, Mode, TypeInfo<std::u16string>(),
                            TypeInfo<double>());
}

bool TDataValue::CheckedFromStr(std::u16string_view Text, TDateTime Default, TDateTime& Result,
                                TValueAccessMode Mode) {
    double days = 0;
    if (KTType::TryStrToTemporal(Text, TTemporalType::ttDateTime, days)) {
        Result = days;
        return true;
    }
    return ConversionFailed(u"TDataValue.CheckedFromStr", Default, Result, Mode, TypeInfo<std::u16string>(),
                            TypeInfo<TDateTime>());
}

// ---- Cell: getters ----------------------------------------------------------------------------

namespace {

// The payload of a Set Boolean, Byte, Integer or Int64 cell, widened.
int64_t IntegerOf(const TDataValue& Cell) {
    switch (Cell.Kind()) {
    case TFieldKind::Boolean: {
        bool value = false;
        Cell.GetData(&value);
        return value ? 1 : 0;
    }
    case TFieldKind::Byte: {
        uint8_t value = 0;
        Cell.GetData(&value);
        return value;
    }
    case TFieldKind::Integer: {
        int32_t value = 0;
        Cell.GetData(&value);
        return value;
    }
    default: {
        int64_t value = 0;
        Cell.GetData(&value);
        return value;
    }
    }
}

double DoubleOf(const TDataValue& Cell) {
    double value = 0;
    Cell.GetData(&value);
    return value;
}

std::u16string TextOf(const TDataValue& Cell) {
    std::string text;
    Cell.GetData(&text);
    return KTStr::FromUTF8(text);
}

} // namespace

bool TDataValue::GetAsBoolean(bool& Value) const {
    Value = false;
    switch (Kind()) {
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        Value = IsSet() && IntegerOf(*this) != 0;
        return IsSet();
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        return IsSet() && TryFloatToBoolean(DoubleOf(*this), Value);
    case TFieldKind::String:
        return IsSet() && CheckedFromStr(TextOf(*this), false, Value, DataValueParseMode);
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.GetAsBoolean", FKind);
}

bool TDataValue::GetAsInt64(int64_t& Value) const {
    Value = 0;
    switch (Kind()) {
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        if (IsSet())
            Value = IntegerOf(*this);
        return IsSet();
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        return IsSet() && CheckedFromFloat(DoubleOf(*this), 0, Value, DataValueRangeMode);
    case TFieldKind::String:
        return IsSet() && CheckedFromStr(TextOf(*this), int64_t{0}, Value, DataValueParseMode);
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.GetAsInt64", FKind);
}

bool TDataValue::GetAsByte(uint8_t& Value) const {
    Value = 0;
    CheckKind(u"TDataValue.GetAsByte");
    int64_t wide = 0;
    if (Kind() == TFieldKind::Byte) {
        if (IsSet())
            Value = static_cast<uint8_t>(IntegerOf(*this));
        return IsSet();
    }
    return GetAsInt64(wide) && CheckedFromInt64(wide, uint8_t{0}, Value, DataValueRangeMode);
}

bool TDataValue::GetAsInteger(int32_t& Value) const {
    Value = 0;
    CheckKind(u"TDataValue.GetAsInteger");
    int64_t wide = 0;
    return GetAsInt64(wide) && CheckedFromInt64(wide, int32_t{0}, Value, DataValueRangeMode);
}

bool TDataValue::GetAsDouble(double& Value) const {
    Value = 0;
    switch (Kind()) {
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        if (IsSet())
            Value = static_cast<double>(IntegerOf(*this));
        return IsSet();
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        if (IsSet())
            Value = DoubleOf(*this);
        return IsSet();
    case TFieldKind::String:
        return IsSet() && CheckedFromStr(TextOf(*this), 0.0, Value, DataValueParseMode);
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.GetAsDouble", FKind);
}

bool TDataValue::GetAsDateTime(TDateTime& Value) const {
    double days = 0;
    const bool ok = GetAsDouble(days); // text reads as a day number too
    Value = days;
    return ok;
}

bool TDataValue::GetAsString(std::u16string& Value) const {
    Value.clear();
    switch (Kind()) {
    case TFieldKind::Boolean:
        if (IsSet())
            Value = BooleanText(IntegerOf(*this) != 0);
        return IsSet();
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        if (IsSet())
            Value = DecimalText(IntegerOf(*this));
        return IsSet();
    case TFieldKind::Float:
        if (IsSet())
            Value = FloatToText(DoubleOf(*this));
        return IsSet();
    case TFieldKind::DateTime:
        return IsSet() && KTType::TryTemporalToStr(DoubleOf(*this), Value);
    case TFieldKind::String:
        if (IsSet())
            Value = TextOf(*this);
        return IsSet();
    case TFieldKind::Blob:
        if (IsSet()) {
            const auto blob = BlobRef();
            if (blob)
                Value = BlobBytesToText(blob->GetBytes());
        }
        return IsSet();
    case TFieldKind::Unknown:
        return false;
    }
    RaiseBadKind(u"TDataValue.GetAsString", FKind);
}

bool TDataValue::GetAsUTF8String(std::string& Value) const {
    Value.clear();
    CheckKind(u"TDataValue.GetAsUTF8String");
    if (Kind() == TFieldKind::String)
        return GetData(&Value);
    std::u16string text;
    if (!GetAsString(text))
        return false;
    Value = KTStr::ToUTF8(text);
    return true;
}

bool TDataValue::GetAsBytes(TBytes& Value) const {
    Value.clear();
    CheckKind(u"TDataValue.GetAsBytes");
    if (Kind() != TFieldKind::Blob || !IsSet())
        return false;
    if (const auto blob = BlobRef())
        Value = blob->GetBytes();
    return true;
}

bool TDataValue::GetAsBlob(std::shared_ptr<IBlob>& Value) const {
    Value.reset();
    CheckKind(u"TDataValue.GetAsBlob");
    return Kind() == TFieldKind::Blob && GetData(&Value);
}

// ---- Cell: setters ----------------------------------------------------------------------------

namespace {

// Stores an integer in a Boolean, Byte, Integer or Int64 cell without a range check (the caller
// checked it).
void StoreInteger(TDataValue& Cell, int64_t Value) {
    switch (Cell.Kind()) {
    case TFieldKind::Boolean: {
        const bool value = Value != 0;
        Cell.SetData(&value);
        break;
    }
    case TFieldKind::Byte: {
        const auto value = static_cast<uint8_t>(Value);
        Cell.SetData(&value);
        break;
    }
    case TFieldKind::Integer: {
        const auto value = static_cast<int32_t>(Value);
        Cell.SetData(&value);
        break;
    }
    default:
        Cell.SetData(&Value);
    }
}

void StoreDouble(TDataValue& Cell, double Value) {
    Cell.SetData(&Value);
}

} // namespace

bool TDataValue::SetAsBoolean(bool Value) {
    switch (Kind()) {
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        StoreInteger(*this, Value ? 1 : 0);
        return true;
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        StoreDouble(*this, Value ? 1.0 : 0.0);
        return true;
    case TFieldKind::String:
        return SetAsString(BooleanText(Value));
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.SetAsBoolean", FKind);
}

bool TDataValue::SetAsByte(uint8_t Value) {
    CheckKind(u"TDataValue.SetAsByte");
    return SetAsInt64(Value);
}

bool TDataValue::SetAsInteger(int32_t Value) {
    CheckKind(u"TDataValue.SetAsInteger");
    return SetAsInt64(Value);
}

bool TDataValue::SetAsInt64(int64_t Value) {
    switch (Kind()) {
    case TFieldKind::Boolean:
    case TFieldKind::Int64:
        StoreInteger(*this, Value);
        return true;
    case TFieldKind::Byte: {
        uint8_t value = 0;
        if (!CheckedFromInt64(Value, uint8_t{0}, value, DataValueRangeMode))
            return false;
        StoreInteger(*this, value);
        return true;
    }
    case TFieldKind::Integer: {
        int32_t value = 0;
        if (!CheckedFromInt64(Value, int32_t{0}, value, DataValueRangeMode))
            return false;
        StoreInteger(*this, value);
        return true;
    }
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        StoreDouble(*this, static_cast<double>(Value));
        return true;
    case TFieldKind::String:
        return SetAsString(DecimalText(Value));
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.SetAsInt64", FKind);
}

bool TDataValue::SetAsDouble(double Value) {
    switch (Kind()) {
    case TFieldKind::Boolean: {
        bool value = false;
        if (!TryFloatToBoolean(Value, value))
            return false;
        StoreInteger(*this, value ? 1 : 0);
        return true;
    }
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64: {
        int64_t value = 0;
        return CheckedFromFloat(Value, 0, value, DataValueRangeMode) && SetAsInt64(value);
    }
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        StoreDouble(*this, Value);
        return true;
    case TFieldKind::String:
        return SetAsString(FloatToText(Value));
    case TFieldKind::Unknown:
    case TFieldKind::Blob:
        return false;
    }
    RaiseBadKind(u"TDataValue.SetAsDouble", FKind);
}

bool TDataValue::SetAsDateTime(TDateTime Value) {
    return SetAsDouble(Value.Value);
}

bool TDataValue::SetAsString(std::u16string_view Value) {
    switch (Kind()) {
    case TFieldKind::Boolean: {
        bool value = false;
        if (!CheckedFromStr(Value, false, value, DataValueParseMode))
            return false;
        StoreInteger(*this, value ? 1 : 0);
        return true;
    }
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64: {
        int64_t value = 0;
        return CheckedFromStr(Value, int64_t{0}, value, DataValueParseMode) && SetAsInt64(value);
    }
    case TFieldKind::Float: {
        double value = 0;
        if (!CheckedFromStr(Value, 0.0, value, DataValueParseMode))
            return false;
        StoreDouble(*this, value);
        return true;
    }
    case TFieldKind::DateTime: {
        TDateTime value;
        if (!CheckedFromStr(Value, TDateTime(), value, DataValueParseMode))
            return false;
        StoreDouble(*this, value.Value);
        return true;
    }
    case TFieldKind::String:
        return SetAsUTF8String(KTStr::ToUTF8(Value));
    case TFieldKind::Blob:
        return StoreTextAsBlob(KTStr::ToUTF8(Value));
    case TFieldKind::Unknown:
        return false;
    }
    RaiseBadKind(u"TDataValue.SetAsString", FKind);
}

bool TDataValue::SetAsUTF8String(std::string_view Value) {
    CheckKind(u"TDataValue.SetAsUTF8String");
    switch (Kind()) {
    case TFieldKind::String:
        SetData(&Value);
        return true;
    case TFieldKind::Blob:
        return StoreTextAsBlob(Value);
    case TFieldKind::Unknown:
        return false;
    default:
        return SetAsString(KTStr::FromUTF8(Value));
    }
}

bool TDataValue::SetAsBytes(const TBytes& Value) {
    return SetAsBytes(Value.data(), static_cast<int64_t>(Value.size()));
}

bool TDataValue::SetAsBytes(const void* Data, int64_t Size) {
    // Only a Blob cell takes bytes: spare the copy for the others.
    if (Data == nullptr || Size <= 0 || Kind() != TFieldKind::Blob)
        return SetAsBlob(nullptr);
    return SetAsBlob(NewBytesBlob(Data, Size));
}

bool TDataValue::SetAsBlob(const std::shared_ptr<IBlob>& Value) {
    CheckKind(u"TDataValue.SetAsBlob");
    if (Kind() != TFieldKind::Blob)
        return false;
    SetData(Value ? &Value : nullptr);
    return true;
}

// ---- Field builder ----------------------------------------------------------------------------

void TDataFieldBuilder::Add(std::u16string_view Name, TFieldKind Kind, std::u16string_view NativeType) {
    const int32_t size = TDataValue::SizeOf(Kind);
    int32_t offset = 0;
    if (!FData.empty()) {
        offset = FData.back().FOffset + TDataValue::SizeOf(FData.back().FKind);
        AdvanceAligned(offset, size);
    }
    FData.push_back({std::u16string(Name), Count(), offset, Kind, std::u16string(NativeType)});
}

void TDataFieldBuilder::Reserve(int32_t N) {
    if (N > 0)
        FData.reserve(FData.size() + static_cast<size_t>(N));
}

TDataFields TDataFieldBuilder::Build() const {
    return std::make_shared<const std::vector<TDataField>>(FData);
}

int32_t TDataFieldBuilder::RowSize() const {
    return FData.empty() ? 0 : FData.back().FOffset + TDataValue::SizeOf(FData.back().FKind);
}

// ---- Row --------------------------------------------------------------------------------------

namespace {

uint8_t* NewBlock(int32_t Size) {
    return new uint8_t[static_cast<size_t>(Size > 0 ? Size : 0)]();
}

TDataValue* CellAt(uint8_t* Block, const TDataField& Field) {
    return reinterpret_cast<TDataValue*>(Block + Field.FOffset);
}

const TDataValue* CellAt(const uint8_t* Block, const TDataField& Field) {
    return reinterpret_cast<const TDataValue*>(Block + Field.FOffset);
}

// Writes the kind byte of every cell of a zeroed block.
void InitCells(uint8_t* Block, const std::vector<TDataField>& Fields) noexcept {
    for (const TDataField& field : Fields)
        CellAt(Block, field)->Init(field.FKind);
}

} // namespace

TDataRow::~TDataRow() {
    Free();
}

TDataRow::TDataRow(TDataRow&& Other) noexcept
    : FFields(std::move(Other.FFields)), FSize(Other.FSize), FData(Other.FData) {
    Other.FSize = 0;
    Other.FData = nullptr;
}

TDataRow& TDataRow::operator=(TDataRow&& Other) noexcept {
    if (this != &Other) {
        Free();
        FFields = std::move(Other.FFields);
        FSize = Other.FSize;
        FData = Other.FData;
        Other.FSize = 0;
        Other.FData = nullptr;
    }
    return *this;
}

void TDataRow::Init(const TDataFieldBuilder& Builder) {
    Init(Builder.RowSize(), Builder.Build());
}

void TDataRow::Init(int32_t RowSize, TDataFields Fields) {
    if (FFields)
        throw TraceRaise(EInternalException(u"TDataRow.Init", u"row is already initialized"));
    if (Fields) {
        for (const TDataField& field : *Fields) {
            if (RowSize < field.FOffset + TDataValue::SizeOf(field.FKind))
                throw TraceRaise(EInternalException(u"TDataRow.Init", u"field out of row bounds"));
        }
    }
    // The block comes first: a failed allocation leaves the row without fields.
    uint8_t* block = NewBlock(RowSize);
    if (Fields)
        InitCells(block, *Fields);
    FFields = std::move(Fields);
    FSize = RowSize;
    FData = block;
}

TDataRow TDataRow::DeepClone() const {
    TDataRow clone;
    clone.FData = DeepCloneData();
    clone.FFields = FFields;
    clone.FSize = FSize;
    return clone;
}

uint8_t* TDataRow::DeepCloneData() const {
    return DeepCloneData(FData, FSize, FFields);
}

uint8_t* TDataRow::DeepCloneData(const uint8_t* Source, int32_t Size, const TDataFields& Fields) {
    if (!Source)
        return nullptr;
    uint8_t* block = NewBlock(Size);
    if (!Fields)
        return block;
    try {
        for (const TDataField& field : *Fields)
            CellAt(block, field)->Assign(*CellAt(Source, field));
    } catch (...) {
        FreeData(block, Fields);
        throw;
    }
    return block;
}

TDataRow TDataRow::TakeData() {
    if (!FData)
        throw TraceRaise(EInternalException(u"TDataRow.TakeData", u"row is not assigned"));
    return std::move(*this);
}

void TDataRow::Free() noexcept {
    try {
        FreeData(FData, FFields);
    } catch (const std::exception& e) {
        ReportAndFree(e); // a corrupt kind byte; the block is lost rather than the process
    }
    FData = nullptr;
    FSize = 0;
    FFields.reset();
}

void TDataRow::Clear() {
    if (!FFields)
        return;
    uint8_t* block = NewBlock(FSize);
    InitCells(block, *FFields);
    try {
        FreeData(FData, FFields);
    } catch (...) {
        delete[] block;
        throw;
    }
    FData = block;
}

void TDataRow::FreeData(uint8_t*& Block, const TDataFields& Fields) {
    if (!Block)
        return;
    if (Fields) {
        // The block goes next: releasing what the cells own is enough.
        for (const TDataField& field : *Fields)
            CellAt(Block, field)->FreeData();
    }
    delete[] Block;
    Block = nullptr;
}

int32_t TDataRow::IndexOf(std::u16string_view Name) const {
    for (int32_t i = 0; i < FieldCount(); ++i) {
        if (KTStr::Same((*FFields)[i].FName, Name, TStrFold::Unicode))
            return i;
    }
    return -1;
}

int32_t TDataRow::CheckFieldName(std::u16string_view Method, std::u16string_view Name) const {
    const int32_t index = IndexOf(Name);
    if (index < 0)
        FieldNameError(Method, Name);
    return index;
}

void TDataRow::FieldNameError(std::u16string_view Method, std::u16string_view Name) {
    RaiseDataLibError(Method, u"unknown field \"%s\"", {Name});
}

void TDataRow::FieldIndexError(std::u16string_view Method, int32_t Index, int32_t Count) {
    RaiseDataLibError(Method, u"field index %d out of bounds (0, %d)", {Index, Count});
}

const TDataValue* TDataRow::GetValuePtr(int32_t Index) const {
    CheckFieldIndex(u"TDataRow.GetValuePtr", Index);
    const TDataField& field = (*FFields)[Index];
    if (!FData || FSize < field.FOffset + TDataValue::SizeOf(field.FKind))
        throw TraceRaise(EInternalException(u"TDataRow.GetValuePtr", u"field out of row bounds"));
    return CellAt(FData, field);
}

TDataValue* TDataRow::GetValuePtr(int32_t Index) {
    return const_cast<TDataValue*>(std::as_const(*this).GetValuePtr(Index));
}

std::vector<std::u16string> TDataRow::GetNames() const {
    std::vector<std::u16string> names;
    names.reserve(FieldCount());
    for (int32_t i = 0; i < FieldCount(); ++i)
        names.push_back((*FFields)[i].FName);
    return names;
}

void FreeRows(std::vector<TDataRow>& Rows) noexcept {
    for (TDataRow& row : Rows)
        row.Free();
    Rows.clear();
}

// ---- Loader and accessor ----------------------------------------------------------------------

void TDataLoader::SetNull() {
    FRow->GetValuePtr(FIndex)->Clear(TDataValueState::Null);
}

bool TDataLoader::SetAsBytes(const void* Data, int64_t Size) {
    return FRow->GetValuePtr(FIndex)->SetAsBytes(Data, Size);
}

namespace {

template <class T, class Getter>
T ReadOr(const TDataValue* Cell, Getter Get, T Default) {
    T value{};
    return (Cell->*Get)(value) ? value : Default;
}

} // namespace

bool TDataAccessor::AsBooleanOr(bool Default) const {
    return ReadOr(FData, &TDataValue::GetAsBoolean, Default);
}
uint8_t TDataAccessor::AsByteOr(uint8_t Default) const {
    return ReadOr(FData, &TDataValue::GetAsByte, Default);
}
TBytes TDataAccessor::AsBytesOr(const TBytes& Default) const {
    return ReadOr(FData, &TDataValue::GetAsBytes, Default);
}
TDateTime TDataAccessor::AsDateTimeOr(TDateTime Default) const {
    return ReadOr(FData, &TDataValue::GetAsDateTime, Default);
}
double TDataAccessor::AsDoubleOr(double Default) const {
    return ReadOr(FData, &TDataValue::GetAsDouble, Default);
}
int64_t TDataAccessor::AsInt64Or(int64_t Default) const {
    return ReadOr(FData, &TDataValue::GetAsInt64, Default);
}
int32_t TDataAccessor::AsIntegerOr(int32_t Default) const {
    return ReadOr(FData, &TDataValue::GetAsInteger, Default);
}
std::u16string TDataAccessor::AsStringOr(std::u16string_view Default) const {
    return ReadOr(FData, &TDataValue::GetAsString, std::u16string(Default));
}
std::string TDataAccessor::AsUTF8StringOr(std::string_view Default) const {
    return ReadOr(FData, &TDataValue::GetAsUTF8String, std::string(Default));
}
