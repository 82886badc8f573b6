/*
 * Reads and writes single typed values held in row cells, and reads whole columns of them. Reads
 * share one path: find the cell, try the typed getter, and fall back to a default if there is no
 * cell or the getter fails. Writes through an accessor compare first, convert into a scratch cell,
 * tell the owning object, and only then touch the real cell. Value objects own a row and are
 * read-only, result wrappers point into such an object's row, and slices walk a list's rows by a
 * fixed field index. An accessor with neither row nor auxiliary value raises when its cell is
 * needed, while a result without a row answers defaults.
 */
#include "KT.DataObj.h"

#include "KT.TypeEx.h"
#include "KT.Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

// A cell of the given kind outside any row, for converting a value before it is stored.
class TScratchCell {
public:
    // The kind is that of the cell the value is meant for, so a conversion here succeeds or fails
    // as it would there.
    explicit TScratchCell(TFieldKind Kind) { Cell().Init(Kind); }
    ~TScratchCell() {
        if (FBytes[1] <= static_cast<uint8_t>(TFieldKind::Blob)) // a bad kind holds nothing
            Cell().FreeData();
    }
    // A copy would duplicate the raw bytes, and both destructors would then free the same data.
    TScratchCell(const TScratchCell&) = delete;
    TScratchCell& operator=(const TScratchCell&) = delete;

    TDataValue& Cell() noexcept { return *reinterpret_cast<TDataValue*>(FBytes); }

private:
    // These bytes stand in for a TDataValue, so they must be large enough for one, and the
    // destructor relies on the kind lying at offset 1.
    alignas(8) unsigned char FBytes[10] = {};
};

// The value goes through a 32-bit integer first, and DoTryTo then fits it to the enumeration.
// Without a cell, or when the cell does not read as an integer, Target is not touched.
bool TryCellAsEnum(const TDataValue* Cell, void* Target, PTypeInfo EnumType) {
    int32_t value = 0;
    return Cell && Cell->GetAsInteger(value) &&
           KTType::DoTryTo(&value, TypeInfo<int32_t>(), Target, EnumType, false);
}

// T is deduced from Default alone, so the default's type must be exactly what the getter fills in.
// That is why the string readers turn their view into a string before calling. Whatever a failed
// getter left in the local is dropped: a cell that does not read, asked with Default -1, gives -1.
template <class T, class Getter>
T ReadOr(const TDataValue* Cell, Getter Get, T Default) {
    T value{};
    return Cell && (Cell->*Get)(value) ? value : Default;
}

// A null pointer or a size of zero or less stands for no bytes and matches only an empty value.
// Testing this first keeps a negative size from becoming a huge unsigned number in the comparison
// below.
bool SameBytes(const TBytes& Current, const void* Data, int64_t Size) {
    if (Data == nullptr || Size <= 0)
        return Current.empty();
    // The sizes are compared first, so memcmp does not read past the end of either buffer.
    return Current.size() == static_cast<uint64_t>(Size) &&
           std::memcmp(Current.data(), Data, Current.size()) == 0;
}

} // namespace

TDataValueArg::TDataValueArg(std::string_view Utf8)
    : FKind(TFieldKind::String), FValue(KTStr::FromUTF8(Utf8)) {}

// ---- Property values --------------------------------------------------------------------------

TPropValue::TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TDataRow* Row, int32_t Index)
    : FObj(std::move(Obj)), FRow(Row), FIndex(Index) {}

// FRow stays null and FIndex stays -1 here, so methods must test FAux before they use the row.
TPropValue::TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TAuxValue* Aux)
    : FObj(std::move(Obj)), FAux(Aux) {}

// The cell is looked up again on each call, not stored in the accessor. An auxiliary value takes
// precedence over a row.
TDataValue* TPropValue::Cell() const {
    if (FAux)
        return FAux->Data;
    if (!FRow)
        throw TraceRaise(EInternalException(u"TPropValue.Cell", u"accessor is not assigned"));
    return FRow->GetValuePtr(FIndex);
}

// The plain getters are the Or forms with the type's default, so a result of false, 0 or empty
// does not tell a stored value from one that is null or did not convert.
bool TPropValue::GetAsBoolean() const {
    return AsBooleanOr(false);
}
uint8_t TPropValue::GetAsByte() const {
    return AsByteOr(0);
}
int32_t TPropValue::GetAsInteger() const {
    return AsIntegerOr(0);
}
int64_t TPropValue::GetAsInt64() const {
    return AsInt64Or(0);
}
double TPropValue::GetAsDouble() const {
    return AsDoubleOr(0.0);
}
TDateTime TPropValue::GetAsDateTime() const {
    return AsDateTimeOr(0.0);
}
std::u16string TPropValue::GetAsString() const {
    return AsStringOr(u"");
}
TBytes TPropValue::GetAsBytes() const {
    return AsBytesOr({});
}
TInstant TPropValue::GetAsInstant() const {
    return AsInstantOr(TInstant());
}

// Cell() runs before ReadOr, so an unassigned accessor raises here too; the default covers only
// values that do not read.
bool TPropValue::AsBooleanOr(bool Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsBoolean, Default);
}
uint8_t TPropValue::AsByteOr(uint8_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsByte, Default);
}
TBytes TPropValue::AsBytesOr(const TBytes& Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsBytes, Default);
}
TDateTime TPropValue::AsDateTimeOr(TDateTime Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsDateTime, Default);
}
double TPropValue::AsDoubleOr(double Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsDouble, Default);
}
int64_t TPropValue::AsInt64Or(int64_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsInt64, Default);
}
int32_t TPropValue::AsIntegerOr(int32_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsInteger, Default);
}
std::u16string TPropValue::AsStringOr(std::u16string_view Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsString, std::u16string(Default));
}
std::string TPropValue::AsUTF8StringOr(std::string_view Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsUTF8String, std::string(Default));
}
// The default travels as its ticks and is rebuilt from them, so both outcomes take the same Int64
// path.
TInstant TPropValue::AsInstantOr(TInstant Default) const {
    return TInstant(AsInt64Or(Default.Ticks()));
}

bool TPropValue::IsEmpty() const {
    return Cell()->IsEmpty();
}
bool TPropValue::IsNull() const {
    return Cell()->IsNull();
}
bool TPropValue::IsNullOrEmpty() const {
    return !Cell()->IsSet();
}
TDataValueState TPropValue::State() const {
    return Cell()->State();
}
TFieldKind TPropValue::Kind() const {
    return Cell()->Kind();
}

// Unlike Cell, this answers an empty name for an unassigned accessor. For a row field the index
// goes through CheckFieldIndex before it is used on the field list.
std::u16string TPropValue::GetName() const {
    if (FAux)
        return FAux->Name;
    if (!FRow)
        return {};
    FRow->CheckFieldIndex(u"TPropValue.GetName", FIndex);
    return (*FRow->Fields())[FIndex].FName;
}

// Auxiliary values and accessors without an owner change silently. It has to be called before the
// cell is written, so that BeforeMutate runs while the old value is still in place.
void TPropValue::TellOwner() {
    if (FRow && !FAux && FObj)
        FObj->BeforeMutate(FIndex);
}

// The value is converted into a scratch cell first, so that a value the cell cannot take neither
// reaches the cell nor marks the object modified.
template <class Same, class Store>
bool TPropValue::Mutate(Same IsSame, Store StoreInto) {
    // This pointer is used again after the owner has been told, so BeforeMutate must not move or
    // free the row's cells.
    TDataValue* cell = Cell();
    // Equality is judged on the value as read back, not on the stored kind: a cell of another kind
    // that reads as 5 is left as it is by SetAsInteger(5), and the owner hears nothing.
    if (IsSame(*cell))
        return true;
    TScratchCell converted(cell->Kind());
    if (!StoreInto(converted.Cell()))
        return false;
    // Past this point the conversion has succeeded, so the owner is told only of a value that is
    // about to be stored.
    TellOwner();
    cell->Assign(converted.Cell());
    return true;
}

// The comparison needs a successful read as well as an equal value. Writing false to a null field
// is therefore a real change, although GetAsBoolean already answers false for it. The other
// setters follow the same pattern.
bool TPropValue::SetAsBoolean(bool Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            bool current = false;
            return C.GetAsBoolean(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsBoolean(Value); });
}

bool TPropValue::SetAsInteger(int32_t Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            int32_t current = 0;
            return C.GetAsInteger(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsInteger(Value); });
}

bool TPropValue::SetAsInt64(int64_t Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            int64_t current = 0;
            return C.GetAsInt64(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsInt64(Value); });
}

// The comparison is exact, with no tolerance. NaN never equals itself, so writing it again counts
// as a change, while -0.0 equals 0.0 and leaves a stored 0.0 alone.
bool TPropValue::SetAsDouble(double Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            double current = 0;
            return C.GetAsDouble(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsDouble(Value); });
}

// Text is compared code unit by code unit, so a change of case alone, such as "abc" to "Abc", is
// stored and reported.
bool TPropValue::SetAsString(std::u16string_view Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            std::u16string current;
            return C.GetAsString(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsString(Value); });
}

bool TPropValue::SetAsInstant(TInstant Value) {
    return SetAsInt64(Value.Ticks());
}

// The empty case is handled here because the pointer form below does not itself turn an empty
// value into null.
bool TPropValue::SetAsBytes(const TBytes& Value) {
    if (Value.empty()) {
        SetNull();
        return true;
    }
    return SetAsBytes(Value.data(), static_cast<int64_t>(Value.size()));
}

// With a null pointer or a size of zero or less, a cell that already reads as an empty array is
// left alone; otherwise the arguments go to the cell's own SetAsBytes, which decides whether to
// accept them.
bool TPropValue::SetAsBytes(const void* Data, int64_t Size) {
    return Mutate(
        [Data, Size](const TDataValue& C) {
            TBytes current;
            return C.GetAsBytes(current) && SameBytes(current, Data, Size);
        },
        [Data, Size](TDataValue& C) { return C.SetAsBytes(Data, Size); });
}

// There is nothing to convert, so this skips Mutate but keeps its order: no change means no
// notice, and the owner is told before the cell is cleared. A cell that is empty but not null
// still becomes null.
void TPropValue::SetNull() {
    TDataValue* cell = Cell();
    if (cell->IsNull())
        return;
    TellOwner();
    cell->Clear(TDataValueState::Null);
}

bool TPropValue::TryAsEnum(void* Target, PTypeInfo EnumType) const {
    return TryCellAsEnum(Cell(), Target, EnumType);
}

// Base types are compared, so a set over a subrange matches its parent enumeration. The set is
// checked before the cell is read, which means that an unsuitable set raises even when the value
// is null.
bool TPropValue::AsEnumInSet(const void* Set, PTypeInfo SetType, PTypeInfo EnumType) const {
    if (!SetType || SetType->Kind != TTypeKind::tkSet || !EnumType ||
        EnumBaseType(SetType->ElType) != EnumBaseType(EnumType))
        RaiseDataLibErrorFmt(u"TPropValue.AsEnumInSet: \"%s\" is not a set of \"%s\"",
                             {SetType ? SetType->Name : u"", EnumType ? EnumType->Name : u""});
    // Members are gathered as 32-bit numbers so that one outside the byte range is noticed instead
    // of being cut down to fit. An empty list passes the range check and simply contains no value.
    std::vector<int32_t> members;
    const bool converted =
        KTType::DoTryToOrds(Set, SetType, members, false) &&
        std::all_of(members.begin(), members.end(), [](int32_t M) { return M >= 0 && M <= 255; });
    if (!converted)
        RaiseDataLibErrorFmt(u"TPropValue.AsEnumInSet: cannot convert \"%s\" to a set of ordinals",
                             {SetType->Name});
    // A value that does not read is no member, so null is not mistaken for ordinal 0.
    uint8_t value = 0;
    if (!Cell()->GetAsByte(value))
        return false;
    return std::find(members.begin(), members.end(), value) != members.end();
}

// ---- Value objects ----------------------------------------------------------------------------

namespace KT::DataObj {

// The accessor is set up on the member FRow, after the data has moved there, and not on the
// parameter, which has been emptied.
TDataValue::TDataValue(TDataRow&& Row, int32_t FieldIndex) : FRow(std::move(Row)), FFieldIndex(FieldIndex) {
    FAccessor.Init(FRow, FieldIndex);
}

std::shared_ptr<TDataValue> TDataValue::CreateTake(TDataRow& Row, int32_t FieldIndex) {
    Row.GetValuePtr(FieldIndex); // a bad index raises before the row is taken
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<TDataValue>(new TDataValue(Row.TakeData(), FieldIndex));
}

// The index is checked before the cost of a deep copy is paid. The source row is left unchanged.
std::shared_ptr<TDataValue> TDataValue::CreateClone(const TDataRow& Row, int32_t FieldIndex) {
    Row.GetValuePtr(FieldIndex);
    return std::shared_ptr<TDataValue>(new TDataValue(Row.DeepClone(), FieldIndex));
}

// The text passed for "Value" is a view of a temporary string that lives until the end of this
// statement, so a writer that keeps it must copy it.
void TDataValue::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Kind", EnumValueName(TypeInfo<TFieldKind>(), static_cast<int64_t>(GetKind())))
        .Prop(u"IsNull", GetIsNull())
        .Prop(u"IsEmpty", GetIsEmpty())
        .Prop(u"Value", std::u16string_view(GetAsString()));
}

} // namespace KT::DataObj

std::shared_ptr<IDataValue> TakeDataValue(TDataRow& Row, int32_t FieldIndex) {
    return KT::DataObj::TDataValue::CreateTake(Row, FieldIndex);
}

// The object is built on the first call and handed to every caller. Sharing works because
// IDataValue offers no way to write.
std::shared_ptr<IDataValue> EmptyDataValue() {
    static const std::shared_ptr<IDataValue> empty = [] {
        TDataFieldBuilder fields;
        fields.Add(u"empty", TFieldKind::Integer, u"");
        TDataRow row;
        row.Init(fields);
        return TakeDataValue(row, 0);
    }();
    return empty;
}

// ---- Value results ----------------------------------------------------------------------------

TDataValueResult::TDataValueResult(std::shared_ptr<IDataValue> Value) : FValue(std::move(Value)) {
    // The cast of a null pointer gives null, so a missing value and one of another class both
    // leave FRow unset. FRow points into the object held by FValue and is set only here: replacing
    // FValue alone would leave the result reading the old row.
    if (const auto* obj = dynamic_cast<const KT::DataObj::TDataValue*>(FValue.get())) {
        FRow = &obj->Row();
        FIndex = obj->FieldIndex();
    }
}

// A null answer is normal here and makes the readers below fall back: on a result without a row,
// AsIntegerOr(7) gives 7.
const TDataValue* TDataValueResult::Cell() const {
    return FRow ? FRow->GetValuePtr(FIndex) : nullptr;
}

bool TDataValueResult::AsBooleanOr(bool Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsBoolean, Default);
}
uint8_t TDataValueResult::AsByteOr(uint8_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsByte, Default);
}
TBytes TDataValueResult::AsBytesOr(const TBytes& Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsBytes, Default);
}
TDateTime TDataValueResult::AsDateTimeOr(TDateTime Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsDateTime, Default);
}
double TDataValueResult::AsDoubleOr(double Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsDouble, Default);
}
int64_t TDataValueResult::AsInt64Or(int64_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsInt64, Default);
}
int32_t TDataValueResult::AsIntegerOr(int32_t Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsInteger, Default);
}
std::u16string TDataValueResult::AsStringOr(std::u16string_view Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsString, std::u16string(Default));
}
std::string TDataValueResult::AsUTF8StringOr(std::string_view Default) const {
    return ReadOr(Cell(), &TDataValue::GetAsUTF8String, std::string(Default));
}
TInstant TDataValueResult::AsInstantOr(TInstant Default) const {
    return TInstant(AsInt64Or(Default.Ticks()));
}

// No value at all counts as empty; otherwise the cell's own state decides.
bool TDataValueResult::IsEmpty() const {
    const TDataValue* cell = Cell();
    return !cell || cell->IsEmpty();
}

bool TDataValueResult::TryAsEnum(void* Target, PTypeInfo EnumType) const {
    return TryCellAsEnum(Cell(), Target, EnumType);
}

// ---- Column slices ----------------------------------------------------------------------------

TPropSlice::TPropSlice(std::shared_ptr<IDataRowList> Rows, TFieldKind Kind, std::u16string Name,
                       int32_t Index)
    : FRows(std::move(Rows)), FKind(Kind), FName(std::move(Name)), FIndex(Index) {}

// FRows is not tested here. The callers loop up to Count(), which is 0 for a slice without a list.
const TDataValue* TPropSlice::CellOf(int32_t Item) const {
    return FRows->GetItemRow(Item)->GetValuePtr(FIndex);
}

// For a column of 5, null, 7, Skip gives 5, 7 and Error raises at index 1. After a skip, positions
// in the result no longer match positions in the list. The count is taken once, so the list must
// not shrink during the read.
template <class T, class Read>
std::vector<T> TPropSlice::ReadColumn(std::u16string_view Op, TNullMode Mode, Read ReadCell) const {
    const int32_t count = Count();
    std::vector<T> values;
    values.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        T value{};
        if (ReadCell(*CellOf(i), value)) {
            values.push_back(value);
            continue;
        }
        switch (Mode) {
        case TNullMode::Skip:
            break;
        case TNullMode::Error:
            // This case has no break because the call leaves by raising.
            RaiseDataLibErrorFmt(u"TFieldValuesAccessor: null value encountered at index %d for field \"%s\"",
                                 {i, FName});
        // Mode is looked at only when a value fails to read, so an unknown mode goes unnoticed in
        // a column where every value reads.
        default:
            RaiseUnhandledCase(Op, Mode);
        }
    }
    return values;
}

// Element i belongs to item i: a column of 5, null, 7 with default 0 gives 5, 0, 7. Use this form
// when several columns must stay aligned.
template <class T, class Read>
std::vector<T> TPropSlice::ReadColumnOr(const T& Default, Read ReadCell) const {
    const int32_t count = Count();
    std::vector<T> values;
    values.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        T value{};
        values.push_back(ReadCell(*CellOf(i), value) ? value : Default);
    }
    return values;
}

namespace {

// These readers give the cell getters one common shape, a cell and a target answering whether it
// read. The strict and the defaulting form of a column share the same reader, so they agree on
// which values read.
const auto ReadBoolean = [](const TDataValue& C, bool& V) { return C.GetAsBoolean(V); };
const auto ReadByte = [](const TDataValue& C, uint8_t& V) { return C.GetAsByte(V); };
const auto ReadDateTime = [](const TDataValue& C, TDateTime& V) { return C.GetAsDateTime(V); };
const auto ReadDouble = [](const TDataValue& C, double& V) { return C.GetAsDouble(V); };
const auto ReadInt64 = [](const TDataValue& C, int64_t& V) { return C.GetAsInt64(V); };
const auto ReadInteger = [](const TDataValue& C, int32_t& V) { return C.GetAsInteger(V); };
const auto ReadString = [](const TDataValue& C, std::u16string& V) { return C.GetAsString(V); };
// Instants are stored as Int64 ticks, so the number is read first and V is set only if that
// succeeds.
const auto ReadInstant = [](const TDataValue& C, TInstant& V) {
    int64_t ticks = 0;
    if (!C.GetAsInt64(ticks))
        return false;
    V = TInstant(ticks);
    return true;
};

} // namespace

// Each item yields an object, including null and empty ones. Every object owns a copy of the whole
// row, not just of this field, so it does not depend on the list afterwards, but wide rows make
// this costly.
std::vector<std::shared_ptr<IDataValue>> TPropSlice::AsArray() const {
    const int32_t count = Count();
    std::vector<std::shared_ptr<IDataValue>> values;
    values.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        values.push_back(KT::DataObj::TDataValue::CreateClone(*FRows->GetItemRow(i), FIndex));
    return values;
}

// The name passed here serves only the error for an unhandled mode.
std::vector<bool> TPropSlice::AsBooleans(TNullMode Mode) const {
    return ReadColumn<bool>(u"AsBooleans", Mode, ReadBoolean);
}
// This reads one byte from each item. It is not the byte array that TPropValue::GetAsBytes returns
// for a single value.
std::vector<uint8_t> TPropSlice::AsBytes(TNullMode Mode) const {
    return ReadColumn<uint8_t>(u"AsBytes", Mode, ReadByte);
}
std::vector<TDateTime> TPropSlice::AsDateTimes(TNullMode Mode) const {
    return ReadColumn<TDateTime>(u"AsDateTimes", Mode, ReadDateTime);
}
std::vector<TInstant> TPropSlice::AsInstants(TNullMode Mode) const {
    return ReadColumn<TInstant>(u"AsInstants", Mode, ReadInstant);
}
std::vector<double> TPropSlice::AsDoubles(TNullMode Mode) const {
    return ReadColumn<double>(u"AsDoubles", Mode, ReadDouble);
}
std::vector<int64_t> TPropSlice::AsInt64s(TNullMode Mode) const {
    return ReadColumn<int64_t>(u"AsInt64s", Mode, ReadInt64);
}
std::vector<int32_t> TPropSlice::AsIntegers(TNullMode Mode) const {
    return ReadColumn<int32_t>(u"AsIntegers", Mode, ReadInteger);
}
std::vector<std::u16string> TPropSlice::AsStrings(TNullMode Mode) const {
    return ReadColumn<std::u16string>(u"AsStrings", Mode, ReadString);
}

std::vector<bool> TPropSlice::AsBooleansOr(bool Default) const {
    return ReadColumnOr<bool>(Default, ReadBoolean);
}
std::vector<uint8_t> TPropSlice::AsBytesOr(uint8_t Default) const {
    return ReadColumnOr<uint8_t>(Default, ReadByte);
}
std::vector<TDateTime> TPropSlice::AsDateTimesOr(TDateTime Default) const {
    return ReadColumnOr<TDateTime>(Default, ReadDateTime);
}
std::vector<TInstant> TPropSlice::AsInstantsOr(TInstant Default) const {
    return ReadColumnOr<TInstant>(Default, ReadInstant);
}
std::vector<double> TPropSlice::AsDoublesOr(double Default) const {
    return ReadColumnOr<double>(Default, ReadDouble);
}
std::vector<int64_t> TPropSlice::AsInt64sOr(int64_t Default) const {
    return ReadColumnOr<int64_t>(Default, ReadInt64);
}
std::vector<int32_t> TPropSlice::AsIntegersOr(int32_t Default) const {
    return ReadColumnOr<int32_t>(Default, ReadInteger);
}
// The view is copied into a string once, and that string serves for every item that does not read.
std::vector<std::u16string> TPropSlice::AsStringsOr(std::u16string_view Default) const {
    return ReadColumnOr<std::u16string>(std::u16string(Default), ReadString);
}
