/*
 * Keeps named, typed values in a tree of property sets and moves such trees to and from ini files,
 * variants and a text dump. A set owns its values in FDictionary, and a value of type PropSet
 * holds a further set, which stands for an ini section. New values enter through SetField, which
 * ties them to the set whose default-value event GetData asks while a value is null. When a file
 * is read, the type of a value already present decides how its text is parsed, so typed values
 * have to exist before ReadFile. Reads and writes end in RememberFile, whose date IsUpToDate later
 * compares with the file.
 */
#include "base/settings/KT.PropertySet.h"

#include "base/core/KT.DateTime.h"
#include "base/core/KT.DateUtils.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.MemIniFile.h"
#include "base/io/KT.PosixIO.h"
#include "base/types/KT.TypeEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using TFT = TktFieldType;

// Copies the wanted alternative out of the raw value, or gives a value-initialised V (0, empty
// text, null pointer) when another one is held. For objects the copy is a further shared pointer,
// so the object lives at least as long as the caller keeps the result.
template <class V>
V RawAs(const TktFieldData& Data) {
    if (const V* value = std::get_if<V>(&Data))
        return *value;
    return V{};
}

// Keeps the low 32 bits: 4294967295 becomes -1 and 4294967296 becomes 0.
int32_t Low32(int64_t Value) {
    return static_cast<int32_t>(static_cast<uint32_t>(Value));
}

std::u16string DecimalText(int64_t Value) {
    const std::string digits = std::to_string(Value);
    return std::u16string(digits.begin(), digits.end());
}

// General format with up to 15 significant digits and "." as decimal separator: "12.5", "1E20".
std::u16string GeneralFloatText(double Value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", Value);
    std::string text = buffer;
    const size_t e = text.find('E');
    // C signs and pads the exponent: "1E+20" is turned into "1E20" and "1E-05" into "1E-5".
    if (e != std::string::npos) {
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
            exponent.erase(0, 1);
        // The bound of size() - 1 keeps one digit when the exponent consists of zeros.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
    }
    return KTStr::FromUTF8(text);
}

std::u16string RegionalFloatText(double Value) {
    std::u16string text = FloatToText(Value);
    std::replace(text.begin(), text.end(), u'.', UserDecimalSeparator());
    return text;
}

// GetPropertyValue applies this to the caller's default to decide whether stored text is to be
// read as a number.
bool IsNumberOrBoolean(const TVariant& Value) {
    switch (Value.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varBoolean:
        return true;
    default:
        return false;
    }
}

bool IsVoid(const TVariant& Value) {
    return Value.IsNull() || Value.IsEmpty();
}

// Null equals null and empty equals empty; other values are equal when they compare equal.
bool VariantsEqual(const TVariant& Left, const TVariant& Right) {
    // Void values are matched by type code alone, so Null and Empty differ from each other and
    // neither reaches Compare.
    if (IsVoid(Left) || IsVoid(Right))
        return Left.VarType() == Right.VarType();
    try {
        return KTVar::Compare(Left, Right) == 0;
    } catch (const std::exception&) {
        // Values that cannot be compared count as different, so SetPropertyValue goes on to store
        // the new one.
        return false;
    }
}

// The 32-bit DOS date-time (local, 2-second resolution) of a modification time; 0 before 1980.
uint32_t DosDateTime(time_t Time) {
    std::tm parts{};
    if (localtime_r(&Time, &parts) == nullptr || parts.tm_year < 80)
        return 0;
    // Day fills bits 0 to 4, month bits 5 to 8, years since 1980 the bits from 9; the time packs
    // two-second units, minutes and hours alike. 2024-03-15 13:45:31 gives date 44 * 512 + 3 * 32
    // + 15 = 22639 and time 13 * 2048 + 45 * 32 + 15 = 28079; second 30 gives the same.
    const uint32_t date =
        static_cast<uint32_t>(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    const uint32_t time =
        static_cast<uint32_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
    return (date << 16) | time;
}

// Opens the file and answers its last-write DOS date-time; false when it cannot be opened.
bool TryFileDosDate(const std::u16string& FileName, uint32_t& Date) {
    const KTPosix::TFdGuard fd(KTPosix::Open(KTStr::ToUTF8(FileName).c_str(), O_RDONLY));
    struct stat info {};
    const bool ok = fd.Get() >= 0 && fstat(fd.Get(), &info) == 0;
    // A file dated before 1980 also gives 0, so the answer, not the date, tells whether the file
    // could be opened.
    Date = ok ? DosDateTime(info.st_mtime) : 0;
    return ok;
}

// The copy gets its own bytes, so edits to one blob do not show in the other; a missing stream
// stays missing.
std::shared_ptr<IMemoryStream> CopyStream(const std::shared_ptr<IMemoryStream>& Source) {
    if (!Source)
        return nullptr;
    const auto bytes = Source->Bytes();
    return NewMemoryStream(TBytes(bytes.begin(), bytes.end()));
}

// Copies by saving the list and loading a new one from the result, the same binary form that
// ReadValue and WriteValue use for files.
template <class TList>
std::shared_ptr<TList> CopyList(const std::shared_ptr<TList>& Source) {
    if (!Source)
        return nullptr;
    auto copy = std::make_shared<TList>();
    const auto stream = NewMemoryStream();
    Source->SaveToStream(*stream);
    copy->LoadFromStream(*stream);
    return copy;
}

// The whole stream, from its start, as hexadecimal text.
void WriteStream(TktMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                 IMemoryStream& Stream) {
    Stream.SetPosition(0);
    Ini.WriteBinaryStream(Section, Key, Stream);
    // Rewound again because for a Blob field this is the held stream itself, not a copy.
    Stream.SetPosition(0);
}

std::shared_ptr<IMemoryStream> ReadStream(const TktMemIniFile& Ini, std::u16string_view Section,
                                          std::u16string_view Key) {
    auto stream = NewMemoryStream();
    Ini.ReadBinaryStream(Section, Key, *stream);
    // LoadBitmapFromStream takes only the remaining bytes, so without the rewind it would find
    // none.
    stream->SetPosition(0);
    return stream;
}

// Text that the 32-bit parse refuses gets a second try as 64 bits in an Int64 field; in an Int or
// Byte field it is dropped and the value stays untouched.
void ReadIntegerInto(const TktMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                     TktPropertyValue& Value) {
    const std::u16string text = Ini.ReadString(Section, Key, u"");
    int32_t number = 0;
    if (!KTMemIniFileDetail::TryParseIniInteger(text, number)) {
        // Int64 values are written whole; the 32-bit rule still comes first, so the hexadecimal
        // texts of older files ("$FFFFFFFF" is -1) read as they did.
        int64_t wide = 0;
        if (Value.FieldType() == TFT::Int64 && KTType::TryStrToInt64(text, wide))
            Value.SetAsInt64(wide);
        return;
    }
    if (Value.FieldType() == TFT::Byte)
        Value.SetAsByte(static_cast<uint8_t>(number));
    else
        Value.SetAsInt64(number);
}

void ReadValue(const TktMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
               TktPropertyValue& Value) {
    // The field's type, not the look of the text, picks the parser. Types without a case, PropSet
    // among them, ignore the text, so a plain key cannot overwrite a nested set of the same name.
    switch (Value.FieldType()) {
    case TFT::Int:
    case TFT::Int64:
    case TFT::Byte:
        ReadIntegerInto(Ini, Section, Key, Value);
        break;
    case TFT::Numeric: {
        double number = 0;
        // Text that is no number leaves the earlier value, so a default set before the read
        // survives.
        if (TrySettingsTextToFloat(Ini.ReadString(Section, Key, u""), number))
            Value.SetAsDouble(number);
        break;
    }
    case TFT::Str:
        Value.SetAsString(Ini.ReadString(Section, Key, Value.AsString()));
        break;
    case TFT::Boolean:
        Value.SetAsBoolean(Ini.ReadBool(Section, Key, Value.AsBoolean()));
        break;
    case TFT::DateTime: {
        const TDateTime current = Value.AsDateTime();
        const TDateTime read = Ini.ReadDateTime(Section, Key, current);
        // Only a changed value goes through the local time conversion.
        if (read.Value != current.Value)
            Value.SetAsDateTime(read);
        break;
    }
    case TFT::Blob: {
        IMemoryStream* blob = Value.GetBlobStream();
        if (blob == nullptr)
            break;
        // The held stream is refilled in place, which keeps pointers to it valid; without
        // clearing, longer old content would leave its tail.
        blob->Clear();
        Ini.ReadBinaryStream(Section, Key, *blob);
        blob->SetPosition(0);
        break;
    }
    case TFT::Int32a:
        if (TktInt32List* list = Value.GetInt32List())
            list->LoadFromStream(*ReadStream(Ini, Section, Key));
        break;
    case TFT::Int64a:
        if (TktInt64List* list = Value.GetInt64List())
            list->LoadFromStream(*ReadStream(Ini, Section, Key));
        break;
    case TFT::JPEG:
    case TFT::BMP:
    case TFT::PNG:
    case TFT::IMG:
        // The image type is detected from the bytes, not taken from the field; bytes of no known
        // type leave the present bitmap unchanged.
        if (TktBitmap* bitmap = Value.GetBitmap())
            LoadBitmapFromStream(*bitmap, *ReadStream(Ini, Section, Key));
        break;
    default:
        break;
    }
}

void WriteValue(TktMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                TktPropertyValue& Value) {
    // Each case writes the form that ReadValue parses for the same type, so the two switches have
    // to change together.
    switch (Value.FieldType()) {
    case TFT::Int:
        Ini.WriteInteger(Section, Key, Value.AsInteger());
        break;
    case TFT::Int64:
        // Written as whole decimal text because AsInteger would cut the value to 32 bits.
        Ini.WriteString(Section, Key, DecimalText(Value.AsInt64()));
        break;
    case TFT::Byte:
        Ini.WriteInteger(Section, Key, Value.AsByte());
        break;
    case TFT::Numeric:
        Ini.WriteString(Section, Key, GeneralFloatText(Value.AsDouble()));
        break;
    case TFT::Str:
        Ini.WriteString(Section, Key, Value.AsString());
        break;
    case TFT::Boolean:
        Ini.WriteBool(Section, Key, Value.AsBoolean());
        break;
    case TFT::DateTime: {
        TktFieldData data;
        // Takes the raw ticks, since AsSQLTime would turn a stored 0 into the current instant.
        Value.GetData(&data);
        Ini.WriteDateTime(Section, Key, SQLTimeToDateTime(RawAs<int64_t>(data), true));
        break;
    }
    case TFT::Blob:
        if (IMemoryStream* blob = Value.GetBlobStream())
            WriteStream(Ini, Section, Key, *blob);
        break;
    case TFT::Int32a:
        if (TktInt32List* list = Value.GetInt32List()) {
            const auto stream = NewMemoryStream();
            list->SaveToStream(*stream);
            WriteStream(Ini, Section, Key, *stream);
        }
        break;
    case TFT::Int64a:
        if (TktInt64List* list = Value.GetInt64List()) {
            const auto stream = NewMemoryStream();
            list->SaveToStream(*stream);
            WriteStream(Ini, Section, Key, *stream);
        }
        break;
    case TFT::JPEG:
    case TFT::BMP:
    case TFT::PNG:
    case TFT::IMG:
        // ImageExtension picks the codec: an IMG bitmap with transparency goes out as PNG, which
        // keeps it, and any other IMG bitmap as JPEG.
        if (TktBitmap* bitmap = Value.GetBitmap()) {
            const auto stream = NewMemoryStream();
            // An empty bitmap has nothing to encode: it is written as an empty value.
            if (!bitmap->IsEmpty())
                SaveBitmapToStream(*bitmap, *stream, Value.ImageExtension());
            WriteStream(Ini, Section, Key, *stream);
        }
        break;
    default:
        break;
    }
}

std::u16string DumpText(const TktPropertyValue& Value) {
    // Tested first, since the conversions below would show a zero or the event's default as if it
    // were stored.
    if (Value.IsNull())
        return u"<null>";
    switch (Value.FieldType()) {
    case TFT::JPEG:
    case TFT::BMP:
    case TFT::PNG:
    case TFT::IMG:
    case TFT::Int32a:
    case TFT::Int64a:
        return u"<data>";
    case TFT::Blob:
        return u"<blob>";
    case TFT::Int:
    case TFT::Int64:
    case TFT::Byte:
        return DecimalText(Value.AsInteger());
    case TFT::Numeric:
        return RegionalFloatText(Value.AsDouble());
    case TFT::Str:
        return Value.AsString();
    case TFT::Boolean:
        return Value.AsBoolean() ? u"True" : u"False";
    case TFT::DateTime:
        return FormatDateTime(u"c", Value.AsDateTime());
    // The nested entries follow as lines of their own, added by WriteToStringList.
    case TFT::PropSet:
        return {};
    default:
        return u"<unhandled field type>";
    }
}

} // namespace

// ---- TktPropertyValue -------------------------------------------------------------------------

bool TktPropertyValue::GetData(TktFieldData* Buffer) const {
    if (!FNull) {
        if (Buffer != nullptr)
            *Buffer = FValue;
        return true;
    }
    // Without a buffer the answer comes at once, so IsNull does not fire the default event. With
    // one, the zero value goes in first and stays there when no default is supplied. A supplied
    // default makes the answer true, although IsNull still reports null.
    if (Buffer == nullptr)
        return false;
    *Buffer = ZeroFieldData(FieldType());
    return DefaultData(*Buffer);
}

// Asks the event of the owning set and converts its variant to the raw form of the field's type.
// Nothing is stored: the value stays null and the event is asked again at the next read. A handler
// must not read the null value through its conversions, because they lead back here through
// GetData.
bool TktPropertyValue::DefaultData(TktFieldData& Buffer) const {
    if (FOwner == nullptr || !FOwner->OnPropSetDefVal())
        return false;
    TVariant value;
    FOwner->OnPropSetDefVal()(FOwner, const_cast<TktPropertyValue*>(this), value);
    // An event that leaves the variant unassigned supplies no default either.
    if (IsVoid(value))
        return false;
    switch (FieldType()) {
    case TFT::Int:
        Buffer = Low32(KTVar::ToInt64(value));
        return true;
    case TFT::Int64:
    case TFT::DateTime:
        // For DateTime the variant is taken as a tick count, not as a date.
        Buffer = KTVar::ToInt64(value);
        return true;
    case TFT::Numeric:
        Buffer = KTVar::ToDouble(value);
        return true;
    case TFT::Str:
        Buffer = KTStr::ToUTF8(KTVar::ToStr(value));
        return true;
    case TFT::Boolean: {
        bool flag = false;
        // A variant not recognised as Boolean is taken as a number: 0 is false, anything else
        // true.
        if (!KTVar::TryToBool(value, flag))
            flag = KTVar::ToInt64(value) != 0;
        Buffer = flag;
        return true;
    }
    case TFT::Byte:
        Buffer = static_cast<uint8_t>(KTVar::ToInt64(value));
        return true;
    // Object types and RTF get no default from the event; the caller keeps the zero value.
    default:
        return false;
    }
}

// Replaces the raw value, never refuses it and leaves Modified alone. For object types the shared
// pointer itself is stored; the reference to the previous object is released, so plain pointers to
// that object may end here.
bool TktPropertyValue::SetData(const TktFieldData* Buffer) {
    FNull = Buffer == nullptr;
    FValue = FNull ? TktFieldData() : *Buffer;
    return true;
}

// Creates the nested set on first use, so merely asking a null PropSet value turns it into a
// non-null empty set. Callers that must leave it null test IsNull first. The pointer is valid
// while this value holds the set.
TktPropertySet* TktPropertyValue::GetPropSet() {
    if (FieldType() != TFT::PropSet)
        return nullptr;
    if (const auto held = RawAs<std::shared_ptr<TktPropertySet>>(FValue); held && !FNull)
        return held.get();
    auto created = std::make_shared<TktPropertySet>();
    const TktFieldData data = created;
    SetData(&data);
    return created.get();
}

// Makes a deep copy, so neither value sees later edits to the other's objects. The type follows
// Source; owner and Modified are not taken over. The self test is needed because ClearLow would
// destroy the data about to be read.
void TktPropertyValue::Assign(const TktPropertyValue& Source) {
    if (&Source == this)
        return;
    ClearLow();
    SetFieldType(Source.FieldType());
    // FNull is read directly, so a null source gives a null copy without firing its default event.
    if (Source.FNull)
        return;
    const TktFieldData& data = Source.FValue;
    TktFieldData copy;
    if (IsImageFieldType(FieldType())) {
        // ClearLow left no bitmap here, so GetBitmap makes a new one to copy into. A source that
        // is not null yet holds no bitmap is reproduced as just that.
        if (const auto bitmap = RawAs<std::shared_ptr<TktBitmap>>(data))
            GetBitmap()->Assign(*bitmap);
        else
            FNull = false;
        return;
    }
    switch (FieldType()) {
    case TFT::PropSet:
        // A source without a set arrives as a null pointer, for which Assign leaves an empty set.
        GetPropSet()->Assign(RawAs<std::shared_ptr<TktPropertySet>>(data).get());
        return;
    case TFT::Blob:
        copy = CopyStream(RawAs<std::shared_ptr<IMemoryStream>>(data));
        break;
    case TFT::Int32a:
        copy = CopyList(RawAs<std::shared_ptr<TktInt32List>>(data));
        break;
    case TFT::Int64a:
        copy = CopyList(RawAs<std::shared_ptr<TktInt64List>>(data));
        break;
    default:
        // The raw value: a copy through a variant would lose precision of DateTime ticks.
        copy = data;
        break;
    }
    SetData(&copy);
}

// ---- TktPropertySet: values -------------------------------------------------------------------

TktPropertySet::TktPropertySet(bool Ordered) {
    // Only ordered sets have this list. Code that adds or removes keys has to keep it in step with
    // FDictionary.
    if (Ordered)
        FOrderedList = std::make_unique<TktPropertyOrderList>();
}

TktPropertySet::~TktPropertySet() = default;

// Takes ownership and makes this set the value's owner. A value already under Key is destroyed,
// which ends the pointers Field gave out for it, while the key keeps its place in the order list.
// The returned pointer is valid until the key is replaced or removed.
TktPropertyValue* TktPropertySet::SetField(const std::u16string& Key,
                                           std::unique_ptr<TktPropertyValue> Value) {
    TktPropertyValue* stored = Value.get();
    stored->SetOwner(this);
    if (FOrderedList && std::find(FOrderedList->begin(), FOrderedList->end(), Key) == FOrderedList->end())
        FOrderedList->push_back(Key);
    FDictionary[Key] = std::move(Value);
    return stored;
}

TktPropertyValue* TktPropertySet::Field(const std::u16string& Key) const {
    const auto it = FDictionary.find(Key);
    return it == FDictionary.end() ? nullptr : it->second.get();
}

// FieldType counts only when the value is created; one already present comes back with the type it
// has.
TktPropertyValue* TktPropertySet::Field(const std::u16string& Key, bool Create, TktFieldType FieldType) {
    TktPropertyValue* value = Field(Key);
    if (value == nullptr && Create)
        value = SetField(Key, std::make_unique<TktPropertyValue>(FieldType));
    return value;
}

// Null stands for a missing section, a missing key or a plain value named Section. Looking into a
// null section makes it an empty set through GetPropSet.
TktPropertyValue* TktPropertySet::Field(const std::u16string& Section, const std::u16string& Key) const {
    TktPropertyValue* section = Field(Section);
    if (section == nullptr || section->FieldType() != TFT::PropSet)
        return nullptr;
    return section->GetPropSet()->Field(Key);
}

// Create also makes a missing section, but does not turn a plain value of that name into one: the
// answer is then null.
TktPropertyValue* TktPropertySet::Field(const std::u16string& Section, const std::u16string& Key, bool Create,
                                        TktFieldType FieldType) {
    TktPropertyValue* section = Field(Section, Create, TFT::PropSet);
    if (section == nullptr || section->FieldType() != TFT::PropSet)
        return nullptr;
    return section->GetPropSet()->Field(Key, Create, FieldType);
}

bool TktPropertySet::Contains(const std::u16string& Key) const {
    return FDictionary.contains(Key);
}

bool TktPropertySet::Contains(const std::u16string& Section, const std::u16string& Key) const {
    TktPropertyValue* section = Field(Section);
    return section != nullptr && section->FieldType() == TFT::PropSet && section->GetPropSet()->Contains(Key);
}

void TktPropertySet::Remove(const std::u16string& Key) {
    if (FOrderedList) {
        const auto it = std::find(FOrderedList->begin(), FOrderedList->end(), Key);
        if (it != FOrderedList->end())
            FOrderedList->erase(it);
    }
    FDictionary.erase(Key);
}

void TktPropertySet::Remove(const std::u16string& Section, const std::u16string& Key) {
    TktPropertyValue* section = Field(Section);
    if (section != nullptr && section->FieldType() == TFT::PropSet)
        section->GetPropSet()->Remove(Key);
}

// Removing at this level first means that a nested set stored under Key goes as a whole and is not
// walked. The recursion changes the dictionaries of nested sets, not the one being iterated.
void TktPropertySet::RemoveRecursive(const std::u16string& Key) {
    Remove(Key);
    for (auto& [key, value] : FDictionary)
        if (value->FieldType() == TFT::PropSet)
            value->GetPropSet()->RemoveRecursive(Key);
}

void TktPropertySet::Clear() {
    if (FOrderedList)
        FOrderedList->clear();
    FDictionary.clear();
}

// ---- TktPropertySet: copies -------------------------------------------------------------------

void TktPropertySet::Assign(const TktPropertySet* Source) {
    if (Source == this)
        return;
    Clear();
    if (Source == nullptr)
        return;
    for (const auto& [key, value] : Source->FDictionary) {
        auto copy = std::make_unique<TktPropertyValue>();
        copy->Assign(*value);
        SetField(key, std::move(copy));
    }
}

// Without CanOverride present values win and nested sets merge key by key: {A=1, S{x=1}} merged
// with {A=2, B=3, S{x=5, y=6}} gives {A=1, B=3, S{x=1, y=6}}. With CanOverride each key of Source
// is removed here first, so S is replaced as a whole and keys found only in the old S are lost.
void TktPropertySet::Merge(const TktPropertySet* Source, bool CanOverride) {
    if (Source == nullptr || Source == this)
        return;
    for (const auto& [key, value] : Source->FDictionary) {
        if (CanOverride)
            Remove(key);
        TktPropertyValue* mine = Field(key);
        if (mine == nullptr) {
            auto copy = std::make_unique<TktPropertyValue>();
            copy->Assign(*value);
            SetField(key, std::move(copy));
        } else if (mine->FieldType() == TFT::PropSet && value->FieldType() == TFT::PropSet) {
            mine->GetPropSet()->Merge(value->GetPropSet(), CanOverride);
        }
    }
}

// Both copy before removing: the source may be the very set that the removal frees.
void TktPropertySet::AssignSection(const TktPropertySet& Source, const std::u16string& Section) {
    TktPropertyValue* source = Source.Field(Section);
    std::unique_ptr<TktPropertyValue> copy;
    if (source != nullptr && source->FieldType() == TFT::PropSet) {
        copy = std::make_unique<TktPropertyValue>(TFT::PropSet);
        copy->GetPropSet()->Assign(source->GetPropSet());
    }
    // Runs even when Source has no such section, which then disappears here too.
    Remove(Section);
    if (copy)
        SetField(Section, std::move(copy));
}

void TktPropertySet::AssignPropertySetToSection(const TktPropertySet* Source, const std::u16string& Section) {
    auto copy = std::make_unique<TktPropertyValue>(TFT::PropSet);
    // A null Source gives an empty section, whereas AssignSection leaves none when its source is
    // missing.
    copy->GetPropSet()->Assign(Source);
    Remove(Section);
    SetField(Section, std::move(copy));
}

// ---- TktPropertySet: variants -----------------------------------------------------------------

TVariant TktPropertySet::GetPropertyValue(const std::u16string& Key, const TVariant& Default) const {
    TktPropertyValue* value = Field(Key);
    // IsNull does not ask the default event, so for a null value the caller's Default wins over
    // the event's.
    if (value == nullptr || value->IsNull())
        return Default;
    // Values read from a file under unknown keys are text, so the type of Default says what the
    // caller expects: "12.5" with Default 0 gives the number 12.5, with a text default it stays
    // "12.5". Text that is no number is returned as text, not replaced by Default.
    if (value->FieldType() == TFT::Str && IsNumberOrBoolean(Default)) {
        double number = 0;
        if (TrySettingsTextToFloat(value->AsString(), number))
            return TVariant(number);
    }
    return value->AsVariant();
}

TVariant TktPropertySet::GetPropertyValue(const std::u16string& Section, const std::u16string& Key,
                                          const TVariant& Default) const {
    TktPropertyValue* section = Field(Section);
    // The null test keeps this lookup from creating the nested set through GetPropSet.
    if (section == nullptr || section->FieldType() != TFT::PropSet || section->IsNull())
        return Default;
    return section->GetPropSet()->GetPropertyValue(Key, Default);
}

// Answers whether a value was stored. An equal value is left alone, so Modified is not set without
// a change. FieldType serves new keys only; an existing value converts Value to its own type.
bool TktPropertySet::SetPropertyValue(const std::u16string& Key, TktFieldType FieldType,
                                      const TVariant& Value) {
    TktPropertyValue* value = Field(Key);
    if (value != nullptr && VariantsEqual(value->AsVariant(), Value))
        return false;
    if (value == nullptr)
        value = Field(Key, true, FieldType);
    value->SetAsVariant(Value);
    return true;
}

bool TktPropertySet::SetPropertyValueIfNeeded(const std::u16string& Key, TktFieldType FieldType,
                                              const TVariant& Value) {
    // A key holding a null value counts as present and stays null.
    if (Contains(Key))
        return false;
    Field(Key, true, FieldType)->SetAsVariant(Value);
    return true;
}

std::vector<std::u16string> TktPropertySet::DelimitedFieldToStringList(const std::u16string& Key,
                                                                       char16_t Delimiter) const {
    TktPropertyValue* value = Field(Key);
    if (value == nullptr)
        return {};
    return SplitDelimitedText(value->AsString(), Delimiter);
}

// ---- TktPropertySet: files --------------------------------------------------------------------

std::vector<std::u16string> TktPropertySet::SortedKeys() const {
    std::vector<std::u16string> keys;
    keys.reserve(FDictionary.size());
    for (const auto& entry : FDictionary)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end()); // by UTF-16 code units: upper case first
    return keys;
}

// Files one ini key into the tree. An empty Section means this set itself, any other name the
// nested set of that name, created when missing. An existing value parses the text by its own
// type; an unknown key becomes Str, so "Count=5" stays the text "5" unless an Int value Count was
// there before.
void TktPropertySet::ReadEntry(const TktMemIniFile& Ini, const std::u16string& Section,
                               const std::u16string& Key) {
    TktPropertySet* target = this;
    if (!Section.empty()) {
        // A section named after a plain top-level value has no set to go to: its keys are skipped.
        TktPropertyValue* section = Field(Section, true, TFT::PropSet);
        if (section->FieldType() != TFT::PropSet)
            return;
        target = section->GetPropSet();
    }
    if (TktPropertyValue* value = target->Field(Key))
        ReadValue(Ini, Section, Key, *value);
    else
        target->Field(Key, true, TFT::Str)->SetAsString(Ini.ReadString(Section, Key, u""));
}

// Reads over the present content without clearing it, so values whose keys are not in the file
// keep what they had. The event comes last, when the remembered name and date are already set.
void TktPropertySet::ReadFile(const std::u16string& FileName) {
    {
        TktMemIniFile ini(FileName, TStrFold::None);
        std::vector<std::u16string> sections;
        ini.ReadSections(sections);
        for (const auto& section : sections) {
            std::vector<std::u16string> keys;
            ini.ReadSection(section, keys);
            for (const auto& key : keys)
                ReadEntry(ini, section, key);
        }
    }
    RememberFile(FileName);
    if (FOnPropSetRead)
        FOnPropSetRead(this);
}

void TktPropertySet::WriteSection(TktMemIniFile& Ini, const std::u16string& Section) {
    for (const auto& key : SortedKeys()) {
        TktPropertyValue& value = *Field(key);
        if (value.FieldType() == TFT::PropSet) {
            // When a single section is written, the ini still holds the file's earlier content,
            // and keys since removed from the nested set would otherwise stay in it.
            Ini.EraseSection(key);
            value.GetPropSet()->WriteSection(Ini, key);
        } else if (!value.IsNull()) {
            // A null value is left out: read back, the reader's default still applies.
            WriteValue(Ini, Section, key, value);
        }
    }
}

void TktPropertySet::WriteFile(const std::u16string& FileName) {
    WriteFileSection(FileName, {});
}

// An empty Section replaces the whole content of the file. A name replaces that section and those
// of the nested sets, and keeps the others.
void TktPropertySet::WriteFileSection(const std::u16string& FileName, const std::u16string& Section) {
    {
        TktMemIniFile ini(FileName, TStrFold::None);
        if (Section.empty())
            ini.Clear();
        else
            ini.EraseSection(Section);
        WriteSection(ini, Section);
        ini.UpdateFile();
    }
    // Has to follow UpdateFile: the date kept is then that of the new file, and the set's own
    // write does not look like an outside change.
    RememberFile(FileName);
    if (FOnPropSetWrite)
        FOnPropSetWrite(this);
}

void TktPropertySet::RememberFile(const std::u16string& FileName) {
    uint32_t date = 0;
    if (TryFileDosDate(FileName, date)) {
        FFileName = FileName;
        FLastFileDate = date;
    } else {
        // Forgets an earlier file as well, after which IsUpToDate answers true.
        FFileName.clear();
        FLastFileDate = 0;
    }
}

// False only when the remembered file opens and its date differs, be it newer or older. With no
// remembered file, a zero date or a file that does not open, the answer is true. Dates compare in
// two-second steps.
bool TktPropertySet::IsUpToDate() const {
    uint32_t date = 0;
    if (FFileName.empty() || FLastFileDate == 0 || !TryFileDosDate(FFileName, date))
        return true;
    return date == FLastFileDate;
}

// ---- TktPropertySet: text dump ----------------------------------------------------------------

void TktPropertySet::WriteToStringList(std::vector<std::u16string>& List, int32_t Indent) const {
    const std::u16string blanks(static_cast<size_t>(std::max(Indent, 0)) * 4, u' ');
    for (const auto& key : SortedKeys()) {
        TktPropertyValue* value = Field(key);
        if (value == nullptr) {
            List.push_back(blanks + key + u" (Null): <value not found in dictionary>");
            continue;
        }
        const std::u16string typeName = FieldTypeName(static_cast<int32_t>(value->FieldType()));
        List.push_back(blanks + key + u" (" + typeName + u"): " + DumpText(*value));
        // A null set is not entered, since GetPropSet would create one during a mere dump.
        if (value->FieldType() == TFT::PropSet && !value->IsNull())
            value->GetPropSet()->WriteToStringList(List, Indent + 1);
    }
}

void TktPropertySet::DebugInspect(IOutStream& Stream) const {
    std::vector<std::u16string> lines;
    WriteToStringList(lines, 0);
    for (const auto& line : lines) {
        const std::string bytes = KTStr::ToUTF8(line) + "\r\n";
        Stream.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
}
