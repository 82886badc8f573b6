/*
 * Reads and writes typed cells of data rows through accessors, and builds data objects, column
 * slices and searchable lists on top of them. A getter tries a conversion and falls back to a
 * default; a setter converts into a spare cell, tells the owning object and only then writes, so
 * the object can copy its row before the first change. Change tracking later compares cells with
 * that copy. Lists hand out objects, and the lazy one keeps raw rows until an item is asked for,
 * so operations that move items must first turn every row into an object.
 */
#include "data/core/KT.DataObj.h"

#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"

#include <algorithm>
#include <cstring>

namespace {

// A cell of the given kind outside any row, for converting a value before it is stored.
class TScratchCell {
public:
    explicit TScratchCell(TFieldKind Kind) { Cell().Init(Kind); }
    // Frees what the conversion left in the cell, since Assign in Mutate works from this cell and
    // does not end its life. The kind is read straight from the raw bytes, so this depends on the
    // cell keeping its kind in its second byte.
    ~TScratchCell() {
        if (FBytes[1] <= static_cast<uint8_t>(TFieldKind::Blob)) // a bad kind holds nothing
            Cell().FreeData();
    }
    TScratchCell(const TScratchCell&) = delete;
    TScratchCell& operator=(const TScratchCell&) = delete;

    TDataValue& Cell() noexcept { return *reinterpret_cast<TDataValue*>(FBytes); }

private:
    // Raw storage for one cell, zeroed and aligned to 8. It must stay at least as large as a
    // TDataValue, because Cell() reinterprets these bytes in place.
    alignas(8) unsigned char FBytes[10] = {};
};

// Goes through a 32-bit integer: the cell must first read as one, then the type library converts
// that ordinal to the enum. A missing cell or a failed read gives false before Target is passed
// on.
bool TryCellAsEnum(const TDataValue* Cell, void* Target, PTypeInfo EnumType) {
    int32_t value = 0;
    return Cell && Cell->GetAsInteger(value) &&
           KTType::DoTryTo(&value, TypeInfo<int32_t>(), Target, EnumType, false);
}

// Shared fallback for the typed getters of both accessor classes. Getter is a TDataValue member
// that reports success; its output is used only on success, so a half-written value from a failed
// read cannot leak out. A null Cell also gives Default.
template <class T, class Getter>
T ReadOr(const TDataValue* Cell, Getter Get, T Default) {
    T value{};
    return Cell && (Cell->*Get)(value) ? value : Default;
}

bool SameBytes(const TBytes& Current, const void* Data, int64_t Size) {
    // A null pointer or a size of zero or less stands for no bytes, so it equals only an empty
    // array. Returning here also keeps memcmp away from a null pointer.
    if (Data == nullptr || Size <= 0)
        return Current.empty();
    return Current.size() == static_cast<uint64_t>(Size) &&
           std::memcmp(Current.data(), Data, Current.size()) == 0;
}

} // namespace

TDataValueArg::TDataValueArg(std::string_view Utf8)
    : FKind(TFieldKind::String), FValue(KTStr::FromUTF8(Utf8)) {}

// ---- Property values --------------------------------------------------------------------------

TPropValue::TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TDataRow* Row, int32_t Index)
    : FObj(std::move(Obj)), FRow(Row), FIndex(Index) {}

// An auxiliary value belongs to no row. Aux is a raw pointer, so Obj is held to keep its owner
// alive as long as the accessor.
TPropValue::TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TAuxValue* Aux)
    : FObj(std::move(Obj)), FAux(Aux) {}

// Finds the cell again on each call instead of caching it, so an accessor still works after SetAux
// has swapped the cell behind an auxiliary entry. The auxiliary target wins over the row, and an
// accessor with neither raises.
TDataValue* TPropValue::Cell() const {
    if (FAux)
        return FAux->Data;
    if (!FRow)
        throw TraceRaise(EInternalException(u"TPropValue.Cell", u"accessor is not assigned"));
    return FRow->GetValuePtr(FIndex);
}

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
    // An unreadable cell gives an empty array, so the caller cannot tell it from a cell that holds
    // no bytes; TryAs-style or IsNull checks are needed for that.
    return AsBytesOr({});
}
TInstant TPropValue::GetAsInstant() const {
    return AsInstantOr(TInstant());
}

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
TInstant TPropValue::AsInstantOr(TInstant Default) const {
    // An instant is kept as its Int64 tick count. The default makes the same round trip through
    // ticks, so one Int64 read covers both outcomes.
    return TInstant(AsInt64Or(Default.Ticks()));
}

bool TPropValue::IsEmpty() const {
    return Cell()->IsEmpty();
}
bool TPropValue::IsNull() const {
    return Cell()->IsNull();
}
bool TPropValue::IsNullOrEmpty() const {
    // Relies on IsSet being the opposite of both null and empty, so one test covers the two
    // states.
    return !Cell()->IsSet();
}
TDataValueState TPropValue::State() const {
    return Cell()->State();
}
TFieldKind TPropValue::Kind() const {
    return Cell()->Kind();
}

// Unlike Cell(), an accessor that is not assigned gives an empty name here instead of raising.
std::u16string TPropValue::GetName() const {
    if (FAux)
        return FAux->Name;
    if (!FRow)
        return {};
    FRow->CheckFieldIndex(u"TPropValue.GetName", FIndex);
    return (*FRow->Fields())[FIndex].FName;
}

// Must run before the cell is changed, because the owner copies its row at this moment. Auxiliary
// values are left out: they are not row fields, so changing them does not mark the object
// modified.
void TPropValue::TellOwner() {
    if (FRow && !FAux && FObj)
        FObj->BeforeMutate(FIndex);
}

// The value is converted into a scratch cell first, so that a value the cell cannot take neither
// reaches the cell nor marks the object modified.
template <class Same, class Store>
bool TPropValue::Mutate(Same IsSame, Store StoreInto) {
    TDataValue* cell = Cell();
    // Writing the value the cell already holds succeeds without telling the owner, so an Existing
    // object stays Existing. A cell that cannot be read as the type never counts as the same and
    // goes on to the store.
    if (IsSame(*cell))
        return true;
    // The scratch cell takes the kind of the target, so the value goes through the same conversion
    // it would meet in the real cell.
    TScratchCell converted(cell->Kind());
    if (!StoreInto(converted.Cell()))
        return false;
    // The order matters: the owner's copy has to hold the old value, so it is told after the
    // conversion has succeeded but before the cell is overwritten.
    TellOwner();
    cell->Assign(converted.Cell());
    return true;
}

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

bool TPropValue::SetAsDouble(double Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            double current = 0;
            // NaN does not equal itself, so storing NaN over NaN goes through a full write and
            // tells the owner again.
            return C.GetAsDouble(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsDouble(Value); });
}

bool TPropValue::SetAsString(std::u16string_view Value) {
    return Mutate(
        [Value](const TDataValue& C) {
            std::u16string current;
            // The comparison is exact, so changing only the case of a text, such as "abc" to
            // "ABC", is a real change, although name lookups and text searches by argument ignore
            // case.
            return C.GetAsString(current) && current == Value;
        },
        [Value](TDataValue& C) { return C.SetAsString(Value); });
}

bool TPropValue::SetAsInstant(TInstant Value) {
    return SetAsInt64(Value.Ticks());
}

bool TPropValue::SetAsBytes(const TBytes& Value) {
    // An empty array is stored as null, not as a blob of length zero. The pointer form below does
    // not make this switch and passes its data and size to the cell.
    if (Value.empty()) {
        SetNull();
        return true;
    }
    return SetAsBytes(Value.data(), static_cast<int64_t>(Value.size()));
}

bool TPropValue::SetAsBytes(const void* Data, int64_t Size) {
    return Mutate(
        [Data, Size](const TDataValue& C) {
            TBytes current;
            return C.GetAsBytes(current) && SameBytes(current, Data, Size);
        },
        [Data, Size](TDataValue& C) { return C.SetAsBytes(Data, Size); });
}

void TPropValue::SetNull() {
    TDataValue* cell = Cell();
    // A cell that is already null returns before the owner is told, so clearing it twice does not
    // mark the object modified.
    if (cell->IsNull())
        return;
    TellOwner();
    cell->Clear(TDataValueState::Null);
}

bool TPropValue::TryAsEnum(void* Target, PTypeInfo EnumType) const {
    return TryCellAsEnum(Cell(), Target, EnumType);
}

// Tells whether the cell's ordinal is a member of Set. Wrong types and unusable sets raise before
// the cell is read; a cell that cannot be read as a byte is simply in no set and gives false.
bool TPropValue::AsEnumInSet(const void* Set, PTypeInfo SetType, PTypeInfo EnumType) const {
    // Both sides are reduced to their base enum before the comparison, so a set over a subrange is
    // accepted for its parent enum.
    if (!SetType || SetType->Kind != TTypeKind::tkSet || !EnumType ||
        EnumBaseType(SetType->ElType) != EnumBaseType(EnumType))
        RaiseDataLibErrorFmt(u"TPropValue.AsEnumInSet: \"%s\" is not a set of \"%s\"",
                             {SetType ? SetType->Name : u"", EnumType ? EnumType->Name : u""});
    std::vector<int32_t> members;
    const bool converted =
        KTType::DoTryToOrds(Set, SetType, members, false) &&
        std::all_of(members.begin(), members.end(), [](int32_t M) { return M >= 0 && M <= 255; });
    if (!converted)
        RaiseDataLibErrorFmt(u"TPropValue.AsEnumInSet: cannot convert \"%s\" to a set of ordinals",
                             {SetType->Name});
    uint8_t value = 0;
    if (!Cell()->GetAsByte(value))
        return false;
    return std::find(members.begin(), members.end(), value) != members.end();
}

// ---- Value objects ----------------------------------------------------------------------------

namespace KT::DataObj {

TDataValue::TDataValue(TDataRow&& Row, int32_t FieldIndex) : FRow(std::move(Row)), FFieldIndex(FieldIndex) {
    // Binds to the member FRow, not to the Row parameter, whose data has already been moved away.
    // The accessor depends on FRow, so FRow must be initialised first.
    FAccessor.Init(FRow, FieldIndex);
}

std::shared_ptr<TDataValue> TDataValue::CreateTake(TDataRow& Row, int32_t FieldIndex) {
    Row.GetValuePtr(FieldIndex); // a bad index raises before the row is taken
    return std::shared_ptr<TDataValue>(new TDataValue(Row.TakeData(), FieldIndex));
}

// Copies the whole row, not just one cell, so the value lives on independently of the source row.
// The index is tried first so that a bad one raises before the copy is made.
std::shared_ptr<TDataValue> TDataValue::CreateClone(const TDataRow& Row, int32_t FieldIndex) {
    Row.GetValuePtr(FieldIndex);
    return std::shared_ptr<TDataValue>(new TDataValue(Row.DeepClone(), FieldIndex));
}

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

// One shared instance, built on first use; C++ makes the initialisation of a local static run once
// even when threads arrive together. Callers all receive the same object.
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
    if (const auto* obj = dynamic_cast<const KT::DataObj::TDataValue*>(FValue.get())) {
        // Points into the object that FValue holds, so the row lives as long as this result does.
        FRow = &obj->Row();
        FIndex = obj->FieldIndex();
    }
}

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

bool TDataValueResult::IsEmpty() const {
    const TDataValue* cell = Cell();
    // No cell at all counts as empty, where TPropValue would raise.
    return !cell || cell->IsEmpty();
}

bool TDataValueResult::TryAsEnum(void* Target, PTypeInfo EnumType) const {
    return TryCellAsEnum(Cell(), Target, EnumType);
}

// ---- Column slices ----------------------------------------------------------------------------

TPropSlice::TPropSlice(std::shared_ptr<IDataRowList> Rows, TFieldKind Kind, std::u16string Name,
                       int32_t Index)
    : FRows(std::move(Rows)), FKind(Kind), FName(std::move(Name)), FIndex(Index) {}

// Asks the list for the row, not for the object, so reading a column of the lazy list does not
// create objects for rows that have none yet.
const TDataValue* TPropSlice::CellOf(int32_t Item) const {
    return FRows->GetItemRow(Item)->GetValuePtr(FIndex);
}

// Reads one cell per row in list order. Whatever ReadCell cannot read is handled by Mode, which
// covers failed conversions as well as nulls. With Skip the result can be shorter than the list:
// cells 5, null, 7 give 5, 7, so positions no longer match row numbers.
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
            RaiseDataLibErrorFmt(u"TFieldValuesAccessor: null value encountered at index %d for field \"%s\"",
                                 {i, FName});
        // Reached only when a cell cannot be read, so an unknown mode goes unnoticed on a column
        // where every cell reads. Op names the calling method in the error.
        default:
            RaiseUnhandledCase(Op, Mode);
        }
    }
    return values;
}

// Keeps one result per row, so positions match the list: cells 5, null, 7 with a default of 0 give
// 5, 0, 7. Use this form when the result is matched with other columns.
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

const auto ReadBoolean = [](const TDataValue& C, bool& V) { return C.GetAsBoolean(V); };
const auto ReadByte = [](const TDataValue& C, uint8_t& V) { return C.GetAsByte(V); };
const auto ReadDateTime = [](const TDataValue& C, TDateTime& V) { return C.GetAsDateTime(V); };
const auto ReadDouble = [](const TDataValue& C, double& V) { return C.GetAsDouble(V); };
const auto ReadInt64 = [](const TDataValue& C, int64_t& V) { return C.GetAsInt64(V); };
const auto ReadInteger = [](const TDataValue& C, int32_t& V) { return C.GetAsInteger(V); };
const auto ReadString = [](const TDataValue& C, std::u16string& V) { return C.GetAsString(V); };
// Cells have no instant getter, so the ticks are read as Int64 first. V is left alone when that
// fails, which lets the caller apply its own default or null mode.
const auto ReadInstant = [](const TDataValue& C, TInstant& V) {
    int64_t ticks = 0;
    if (!C.GetAsInt64(ticks))
        return false;
    V = TInstant(ticks);
    return true;
};

} // namespace

// Each value gets its own deep copy of its whole row, so the results outlive the list and do not
// follow later changes. The cost grows with the width of the row, not only with the number of
// items.
std::vector<std::shared_ptr<IDataValue>> TPropSlice::AsArray() const {
    const int32_t count = Count();
    std::vector<std::shared_ptr<IDataValue>> values;
    values.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        values.push_back(KT::DataObj::TDataValue::CreateClone(*FRows->GetItemRow(i), FIndex));
    return values;
}

std::vector<bool> TPropSlice::AsBooleans(TNullMode Mode) const {
    return ReadColumn<bool>(u"AsBooleans", Mode, ReadBoolean);
}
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
std::vector<std::u16string> TPropSlice::AsStringsOr(std::u16string_view Default) const {
    return ReadColumnOr<std::u16string>(std::u16string(Default), ReadString);
}

// ---- Data objects -----------------------------------------------------------------------------

namespace {

// Shown by the Inspect methods for a cell that cannot be read as text, which keeps it distinct
// from an empty string.
constexpr std::u16string_view NullText = u"<null>";

// The accessor target of an auxiliary name that is absent: a fresh cell of kind Unknown per miss,
// so threads that miss at once share nothing, and no write reaches any object.
class TMissingAux final : public IInternal_DataObj {
public:
    // The cell is allocated by hand and so has to be freed by hand in the destructor.
    TMissingAux() { FAux.Data = TDataValue::Alloc(TFieldKind::Unknown); }
    ~TMissingAux() override { TDataValue::Free(FAux.Data); }
    void BeforeMutate(int32_t) override {}
    TAuxValue* Aux() noexcept { return &FAux; }

private:
    TAuxValue FAux;
};

TPropValue MissingAuxAccessor() {
    auto owner = std::make_shared<TMissingAux>();
    // Fetched before the owner is moved into the accessor, since the local pointer is null
    // afterwards. The accessor then becomes the only holder of the owner and its cell.
    TAuxValue* aux = owner->Aux();
    return TPropValue(std::move(owner), aux);
}

// Byte, Integer and Int64 values are all kept as Int64.
TFieldKind AuxCellKind(TFieldKind Kind) {
    switch (Kind) {
    case TFieldKind::Byte:
    case TFieldKind::Integer:
        return TFieldKind::Int64;
    default:
        return Kind;
    }
}

// A byte argument sits in the unsigned slot of the variant, the other integer kinds in the signed
// one, so the slot must be chosen by the variant's own type before widening.
int64_t ArgAsInt64(const TDataValueArg& Arg) {
    return Arg.FValue.VarType() == varByte ? static_cast<int64_t>(Arg.FValue.VUInt()) : Arg.FValue.VInt();
}

// Writes by the kind of the argument and expects a cell that AuxCellKind chose for that kind,
// which is why the three integer kinds share the Int64 setter. Unknown and Blob arguments raise.
void StoreAux(TDataValue& Cell, const TDataValueArg& Arg) {
    switch (Arg.FKind) {
    case TFieldKind::Boolean:
        Cell.SetAsBoolean(Arg.FValue.VBoolean());
        break;
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        Cell.SetAsInt64(ArgAsInt64(Arg));
        break;
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        Cell.SetAsDouble(Arg.FValue.VDouble());
        break;
    case TFieldKind::String:
        Cell.SetAsString(Arg.FValue.VUString());
        break;
    default:
        RaiseUnhandledCase(u"SetAux", Arg.FKind);
    }
}

// Uses the same Unicode fold as the sorted field index. The two must agree, or a binary search
// could land on an entry that this test then rejects.
bool SameName(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

} // namespace

// Row data is taken over, and the marks are sized from the row's field count, so FRow must be in
// place before ResetMarks runs.
TDataObj::TDataObj(TDataRow&& Row, TDataObjState State) : FRow(std::move(Row)), FState(State) {
    ResetMarks();
}

// Starts in state New, in which every field counts as modified. Objects made from a row by taking
// or cloning start as Existing.
std::shared_ptr<TDataObj> TDataObj::CreateNew(int32_t RowSize, TDataFields Fields) {
    TDataRow row;
    row.Init(RowSize, std::move(Fields));
    return std::shared_ptr<TDataObj>(new TDataObj(std::move(row), TDataObjState::New));
}

std::shared_ptr<TDataObj> TDataObj::CreateTake(TDataRow& Row) {
    return std::shared_ptr<TDataObj>(new TDataObj(Row.TakeData(), TDataObjState::Existing));
}

std::shared_ptr<TDataObj> TDataObj::CreateClone(const TDataRow& Row) {
    return std::shared_ptr<TDataObj>(new TDataObj(Row.DeepClone(), TDataObjState::Existing));
}

TDataObj::~TDataObj() {
    // The original has to go first: freeing it needs the field layout, which is read from FRow.
    FreeOriginal();
    FRow.Free();
    for (std::unique_ptr<TAuxValue>& aux : FAux)
        TDataValue::Free(aux->Data);
}

// Unknown means not decided, so the answer comes from comparing with the original. The array is
// resized as well, because Take may bring a row with a different number of fields.
void TDataObj::ResetMarks() {
    FFieldModified.assign(static_cast<size_t>(FRow.FieldCount()), TTriState::Unknown);
}

void TDataObj::FreeOriginal() noexcept {
    if (FOriginal)
        TDataRow::FreeData(FOriginal, FRow.Fields());
    FOriginal = nullptr;
}

TPropValue TDataObj::GetByIndex(int32_t Index) {
    FRow.CheckFieldIndex(u"TDataObj.GetByIndex", Index);
    // The accessor shares ownership of this object, so the object must itself be held by a
    // shared_ptr. It points at the member FRow, not at the row's data, so after Take it reads the
    // new row.
    return TPropValue(shared_from_this(), &FRow, Index);
}

TPropValue TDataObj::GetByName(std::u16string_view Name) {
    const int32_t index = IndexOf(Name);
    if (index < 0)
        TDataRow::FieldNameError(u"TDataObj.GetByName", Name);
    return GetByIndex(index);
}

// Leaves Accessor untouched when the name is unknown, so the caller must look at the result before
// using it.
bool TDataObj::TryByName(std::u16string_view Name, TPropValue& Accessor) {
    const int32_t index = IndexOf(Name);
    if (index < 0)
        return false;
    Accessor = GetByIndex(index);
    return true;
}

// Builds the name index that IndexOf searches: pairs of name and field index, sorted by folded
// name. It is rebuilt from scratch, so Take only needs to clear FBuiltFields to have the new
// fields picked up at the next lookup.
void TDataObj::BuildFields() const {
    FFields.clear();
    if (const TDataFields& fields = FRow.Fields()) {
        for (const TDataField& field : *fields)
            FFields.emplace_back(field.FName, field.FIndex);
    }
    // A stable sort keeps names that differ only in case in field order, so a lookup finds the
    // first of them. With ID at 0, Name at 1 and id at 2, asking for "Id" gives 0.
    std::stable_sort(FFields.begin(), FFields.end(), [](const auto& A, const auto& B) {
        return KTStr::Compare(A.first, B.first, TStrFold::Unicode) < 0;
    });
    FBuiltFields = true;
}

int32_t TDataObj::IndexOf(std::u16string_view Name) const {
    if (!FBuiltFields)
        BuildFields();
    const auto found =
        std::lower_bound(FFields.begin(), FFields.end(), Name, [](const auto& Entry, auto Key) {
            return KTStr::Compare(Entry.first, Key, TStrFold::Unicode) < 0;
        });
    // lower_bound gives the first entry not below the name, which may be a different, later name,
    // so equality still has to be tested.
    if (found == FFields.end() || !SameName(found->first, Name))
        return -1;
    return found->second;
}

// Called before a cell changes. The first change to an Existing object copies the row data and
// moves the state to Modified; later changes find the state already moved and keep that first
// copy. New objects take no copy, since they have no stored version to compare with.
void TDataObj::BeforeMutate(int32_t FieldIndex) {
    if (FState == TDataObjState::Existing) {
        if (!FOriginal)
            FOriginal = FRow.DeepCloneData();
        FState = TDataObjState::Modified;
    }
    // A field marked unmodified by hand goes back to being compared, because the coming write may
    // make that mark untrue. A mark of True stays.
    if (FieldIndex >= 0 && FieldIndex < static_cast<int32_t>(FFieldModified.size()) &&
        FFieldModified[FieldIndex] == TTriState::False)
        FFieldModified[FieldIndex] = TTriState::Unknown;
}

// Answers in order: New objects report every field as modified; without an original the object's
// state decides for all fields; then an explicit mark wins; otherwise the cell is compared with
// the original. So a cell changed from 5 to 7 and back to 5 reports false, although the object's
// state stays Modified.
bool TDataObj::GetFieldModified(int32_t Index) const {
    FRow.CheckFieldIndex(u"TDataObj.GetFieldModified", Index);
    if (FState == TDataObjState::New)
        return true;
    if (!FOriginal)
        return FState == TDataObjState::Modified;
    switch (FFieldModified[Index]) {
    case TTriState::True:
        return true;
    case TTriState::False:
        return false;
    default:
        break;
    }
    // The original is a bare copy of the row data with the same layout, so the field's offset in
    // the row also finds its old cell there.
    const auto* original = reinterpret_cast<const TDataValue*>(FOriginal + (*FRow.Fields())[Index].FOffset);
    return !FRow.GetValuePtr(Index)->Equal(*original);
}

void TDataObj::SetFieldModified(int32_t Index, bool Value) {
    FRow.CheckFieldIndex(u"TDataObj.SetFieldModified", Index);
    // Marking a field modified counts as a change to the object: the original is copied and the
    // state moves on even though no cell was written. Marking it unmodified leaves the state as it
    // is.
    if (Value)
        BeforeMutate(Index);
    FFieldModified[Index] = Value ? TTriState::True : TTriState::False;
}

void TDataObj::SetState(TDataObjState State) {
    if (State == FState)
        return;
    // Going to Existing accepts the current values as the new baseline, so the old copy and the
    // marks are dropped and the next write makes a fresh copy. Other states keep both.
    if (State == TDataObjState::Existing) {
        FreeOriginal();
        ResetMarks();
    }
    FState = State;
}

// Replaces the row in place and starts again as Existing. The original is freed before the row
// because its layout comes from the old fields. Auxiliary values are not touched and carry over to
// the new row.
void TDataObj::Take(TDataRow& Row) {
    FBuiltFields = false;
    FreeOriginal();
    FRow.Free();
    FRow = Row.TakeData();
    ResetMarks();
    FState = TDataObjState::Existing;
}

int32_t TDataObj::FindAux(std::u16string_view Name) const {
    for (size_t i = 0; i < FAux.size(); ++i) {
        if (SameName(FAux[i]->Name, Name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A missing name does not raise, unlike GetByName; it gives an accessor to a throwaway cell, so
// writing through it stores nothing in this object. New auxiliary values are created with SetAux.
TPropValue TDataObj::GetAux(std::u16string_view Name) {
    TPropValue accessor;
    return TryAux(Name, accessor) ? accessor : MissingAuxAccessor();
}

bool TDataObj::TryAux(std::u16string_view Name, TPropValue& Accessor) {
    const int32_t index = FindAux(Name);
    if (index < 0)
        return false;
    // The entry is held through a unique_ptr, so its address stays the same while FAux grows. The
    // accessor is valid until ClearAux removes the entry.
    Accessor = TPropValue(shared_from_this(), FAux[index].get());
    return true;
}

std::vector<std::u16string> TDataObj::GetAuxNames() const {
    std::vector<std::u16string> names;
    names.reserve(FAux.size());
    for (const std::unique_ptr<TAuxValue>& aux : FAux)
        names.push_back(aux->Name);
    return names;
}

void TDataObj::ClearAux(std::u16string_view Name) {
    const int32_t index = FindAux(Name);
    if (index < 0)
        return;
    // The cell is released by hand before its entry is erased, as the destructor does for the
    // entries that remain.
    TDataValue::Free(FAux[index]->Data);
    FAux.erase(FAux.begin() + index);
}

void TDataObj::SetAux(std::u16string_view Name, const TDataValueArg& Value) {
    // Row fields and auxiliary values share one set of names, compared without regard to case, so
    // a name can never mean two different things.
    if (IndexOf(Name) >= 0)
        RaiseDataLibErrorFmt(u"TDataObj.SetAux: \"%s\" is already a field of this object", {Name});
    const TFieldKind kind = AuxCellKind(Value.FKind);
    int32_t index = FindAux(Name);
    if (index < 0) {
        auto aux = std::make_unique<TAuxValue>();
        aux->Name = std::u16string(Name);
        aux->Data = TDataValue::Alloc(kind);
        FAux.push_back(std::move(aux));
        index = static_cast<int32_t>(FAux.size()) - 1;
    } else if (FAux[index]->Data->Kind() != kind) {
        TDataValue::Free(FAux[index]->Data);
        FAux[index]->Data = TDataValue::Alloc(kind);
    }
    StoreAux(*FAux[index]->Data, Value);
}

void TDataObj::InspectProps(IInspectWriter& Writer) const {
    Writer.BeginObject(u"Fields");
    for (int32_t i = 0; i < FRow.FieldCount(); ++i) {
        std::u16string text;
        const bool reads = FRow.GetValuePtr(i)->GetAsString(text);
        Writer.Prop((*FRow.Fields())[i].FName, reads ? std::u16string_view(text) : NullText);
    }
    Writer.EndObject();
    if (!FAux.empty())
        InspectAux(Writer);
}

void TDataObj::InspectAux(IInspectWriter& Writer) const {
    Writer.BeginObject(u"Aux");
    for (const std::unique_ptr<TAuxValue>& aux : FAux) {
        std::u16string text;
        const bool reads = aux->Data->GetAsString(text);
        Writer.Prop(aux->Name, reads ? std::u16string_view(text) : NullText);
    }
    Writer.EndObject();
}

std::shared_ptr<IDataObj> TakeDataObj(TDataRow& Row) {
    return TDataObj::CreateTake(Row);
}

std::shared_ptr<IDataObj> CloneDataObj(const TDataRow& Row) {
    return TDataObj::CreateClone(Row);
}

// ---- Data-object lists ------------------------------------------------------------------------

namespace {

constexpr std::u16string_view ByFieldMethod = u"TDataObjListBase.ByField";

// The argument's kind, not the field's, decides how the field is read. A cell that cannot be read
// takes the getter's default, so a search for Integer 0, false or an empty text also matches items
// whose field is null. Texts match without regard to case.
bool MatchesArg(const TPropValue& Field, const TDataValueArg& Arg) {
    switch (Arg.FKind) {
    case TFieldKind::Boolean:
        return Field.GetAsBoolean() == Arg.FValue.VBoolean();
    case TFieldKind::Byte:
        return static_cast<int64_t>(Field.GetAsByte()) == ArgAsInt64(Arg);
    case TFieldKind::Integer:
        return static_cast<int64_t>(Field.GetAsInteger()) == ArgAsInt64(Arg);
    case TFieldKind::Int64:
        return Field.GetAsInt64() == ArgAsInt64(Arg);
    case TFieldKind::Float:
        return Field.GetAsDouble() == Arg.FValue.VDouble();
    case TFieldKind::DateTime:
        return Field.GetAsDateTime().Value == Arg.FValue.VDouble();
    case TFieldKind::String:
        return SameName(Field.GetAsString(), Arg.FValue.VUString());
    case TFieldKind::Unknown:
        throw TraceRaise(ENotSupportedException(u"IndexOf", u"unknown field kind"));
    case TFieldKind::Blob:
        throw TraceRaise(ENotSupportedException(u"IndexOf", u"blob field"));
    }
    RaiseUnhandledCase(u"IndexOf", Arg.FKind);
}

// The kinds that no item can match are refused before any item is made.
void CheckSearchKind(const TDataValueArg& Arg) {
    // An unassigned accessor is enough here, because for these two kinds MatchesArg raises before
    // it reads the field.
    if (Arg.FKind == TFieldKind::Unknown || Arg.FKind == TFieldKind::Blob)
        (void)MatchesArg(TPropValue(), Arg);
}

std::function<bool(const TPropValue&)> ArgMatch(const TDataValueArg& Value) {
    CheckSearchKind(Value);
    // Value is captured by reference, so the predicate must not outlive the call that created it.
    // The searches below use it up before they return.
    return [&Value](const TPropValue& Field) { return MatchesArg(Field, Value); };
}

std::function<bool(const TPropValue&)> TextMatch(std::u16string_view Text, TStrFold Fold) {
    // Text is a view, so its characters must stay alive while the predicate is in use. Unlike a
    // String argument, this form lets the caller choose the fold.
    return [Text, Fold](const TPropValue& Field) { return KTStr::Same(Field.GetAsString(), Text, Fold); };
}

std::u16string IndexDetails(int32_t FieldIndex) {
    return u"FieldIndex = " + Format(u"%d", {FieldIndex});
}

std::u16string NameDetails(std::u16string_view FieldName) {
    return u"Field = " + std::u16string(FieldName);
}

} // namespace

// Slices and enumerators share ownership of the list through this, so the list must itself be held
// by a shared_ptr.
std::shared_ptr<TDataObjListBase> TDataObjListBase::Self() {
    return std::static_pointer_cast<TDataObjListBase>(shared_from_this());
}

std::shared_ptr<IListEnumerator<TDataObjRef>> TDataObjListBase::GetEnumerator() {
    std::shared_ptr<IList<TDataObjRef>> list = std::static_pointer_cast<IDataObjList>(Self());
    return std::make_shared<TListEnumerator<TDataObjRef>>(std::move(list));
}

TDataRow* TDataObjListBase::GetItemRow(int32_t Index) {
    TDataObjRef item = GetItem(Index);
    auto* obj = dynamic_cast<TDataObj*>(item.get());
    if (!obj)
        throw TraceRaise(EInternalException(u"TDataObjListBase.GetItemRow", u"the item is not a TDataObj"));
    return &obj->Row(); // the list keeps the object alive
}

void TDataObjListBase::SetState(TDataObjState State) {
    // Goes through GetItem, so on the lazy list this creates an object for every row.
    for (int32_t i = 0; i < GetCount(); ++i)
        GetItem(i)->SetState(State);
}

// Kind and name come from the first row and stand for the whole column, which assumes that all
// items share one field layout. An empty list has no row to check against, so any index is
// accepted and the kind stays Unknown.
TPropSlice TDataObjListBase::ByField(int32_t FieldIndex) {
    TFieldKind kind = TFieldKind::Unknown;
    std::u16string name;
    if (GetCount() > 0) {
        const TDataRow* row = GetItemRow(0);
        row->CheckFieldIndex(ByFieldMethod, FieldIndex);
        kind = (*row->Fields())[FieldIndex].FKind;
        name = (*row->Fields())[FieldIndex].FName;
    }
    return TPropSlice(Self(), kind, std::move(name), FieldIndex);
}

// The name is resolved once, on the first row, and the index is then used for every item. On an
// empty list it cannot be resolved, so the slice carries index -1 and kind Unknown instead of
// raising.
TPropSlice TDataObjListBase::ByField(std::u16string_view FieldName) {
    TFieldKind kind = TFieldKind::Unknown;
    int32_t index = -1;
    if (GetCount() > 0) {
        const TDataRow* row = GetItemRow(0);
        index = row->CheckFieldName(ByFieldMethod, FieldName);
        kind = (*row->Fields())[index].FKind;
    }
    return TPropSlice(Self(), kind, std::u16string(FieldName), index);
}

// Base of the index searches: returns the first match in list order, or -1. The field index is
// checked by GetByIndex on each item, so a bad index, including the -1 of an unknown name, is
// refused on a list with items but passes unnoticed on an empty one.
int32_t TDataObjListBase::IndexWhere(int32_t FieldIndex, const TMatch& Match) {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (Match(GetItem(i)->GetByIndex(FieldIndex)))
            return i;
    }
    return -1;
}

int32_t TDataObjListBase::FieldIndexOf(std::u16string_view FieldName) {
    return GetCount() > 0 ? GetItem(0)->IndexOf(FieldName) : -1;
}

// FieldName is null for the index forms and otherwise serves two purposes: it tells that the index
// came from a name, and it supplies the detail text of the error raised when nothing matches.
TDataObjRef TDataObjListBase::FindWhere(int32_t FieldIndex, const std::u16string_view* FieldName,
                                        const TMatch& Match) {
    // A name form on an empty list has no field index to test.
    const int32_t index = !FieldName || GetCount() > 0 ? IndexWhere(FieldIndex, Match) : -1;
    if (index < 0)
        RaiseDataLibErrorDetails(u"Find", u"item not found in list",
                                 FieldName ? NameDetails(*FieldName) : IndexDetails(FieldIndex));
    return GetItem(index);
}

// Sets Obj on both outcomes: a miss clears it to null, so an object left from an earlier search
// does not survive.
bool TDataObjListBase::TryFindWhere(int32_t FieldIndex, const TMatch& Match, TDataObjRef& Obj) {
    const int32_t index = IndexWhere(FieldIndex, Match);
    Obj = index < 0 ? nullptr : GetItem(index);
    return index >= 0;
}

// The result holds references to the same objects in their original order, not copies, so a change
// made through either list shows in both.
TDataObjListRef TDataObjListBase::FindAllWhere(int32_t FieldIndex, const TMatch& Match) {
    std::vector<TDataObjRef> found;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TDataObjRef item = GetItem(i);
        if (Match(item->GetByIndex(FieldIndex)))
            found.push_back(std::move(item));
    }
    return NewDataObjListOf(found);
}

TDataObjListRef TDataObjListBase::FindAllByName(std::u16string_view FieldName, const TMatch& Match) {
    if (GetCount() == 0)
        return NewEmptyDataObjList();
    return FindAllWhere(FieldIndexOf(FieldName), Match);
}

int32_t TDataObjListBase::IndexOf(int32_t FieldIndex, const TDataValueArg& Value) {
    return IndexWhere(FieldIndex, ArgMatch(Value));
}
int32_t TDataObjListBase::IndexOf(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) {
    return IndexWhere(FieldIndex, TextMatch(Text, Fold));
}
int32_t TDataObjListBase::IndexOf(int32_t FieldIndex, const TPropFilter& Filter) {
    return IndexWhere(FieldIndex, Filter);
}
int32_t TDataObjListBase::IndexOf(std::u16string_view FieldName, const TDataValueArg& Value) {
    // An empty list answers -1 at once, before the field name or the kind of Value is looked at.
    return GetCount() == 0 ? -1 : IndexOf(FieldIndexOf(FieldName), Value);
}
int32_t TDataObjListBase::IndexOf(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) {
    return GetCount() == 0 ? -1 : IndexOf(FieldIndexOf(FieldName), Text, Fold);
}
int32_t TDataObjListBase::IndexOf(std::u16string_view FieldName, const TPropFilter& Filter) {
    return GetCount() == 0 ? -1 : IndexOf(FieldIndexOf(FieldName), Filter);
}

TDataObjRef TDataObjListBase::Find(int32_t FieldIndex, const TDataValueArg& Value) {
    return FindWhere(FieldIndex, nullptr, ArgMatch(Value));
}
TDataObjRef TDataObjListBase::Find(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) {
    return FindWhere(FieldIndex, nullptr, TextMatch(Text, Fold));
}
TDataObjRef TDataObjListBase::Find(int32_t FieldIndex, const TPropFilter& Filter) {
    return FindWhere(FieldIndex, nullptr, Filter);
}
TDataObjRef TDataObjListBase::Find(std::u16string_view FieldName, const TDataValueArg& Value) {
    // The arguments are built before the search, so an Unknown or Blob value is refused even on an
    // empty list, where IndexOf by name would return -1.
    return FindWhere(FieldIndexOf(FieldName), &FieldName, ArgMatch(Value));
}
TDataObjRef TDataObjListBase::Find(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) {
    return FindWhere(FieldIndexOf(FieldName), &FieldName, TextMatch(Text, Fold));
}
TDataObjRef TDataObjListBase::Find(std::u16string_view FieldName, const TPropFilter& Filter) {
    return FindWhere(FieldIndexOf(FieldName), &FieldName, Filter);
}

bool TDataObjListBase::TryFind(int32_t FieldIndex, const TDataValueArg& Value, TDataObjRef& Obj) {
    return TryFindWhere(FieldIndex, ArgMatch(Value), Obj);
}
bool TDataObjListBase::TryFind(int32_t FieldIndex, std::u16string_view Text, TDataObjRef& Obj,
                               TStrFold Fold) {
    return TryFindWhere(FieldIndex, TextMatch(Text, Fold), Obj);
}
bool TDataObjListBase::TryFind(int32_t FieldIndex, const TPropFilter& Filter, TDataObjRef& Obj) {
    return TryFindWhere(FieldIndex, Filter, Obj);
}
bool TDataObjListBase::TryFind(std::u16string_view FieldName, const TDataValueArg& Value, TDataObjRef& Obj) {
    // Goes through IndexOf by name, not TryFindWhere, to get its early answer for an empty list.
    const int32_t index = IndexOf(FieldName, Value);
    Obj = index < 0 ? nullptr : GetItem(index);
    return index >= 0;
}
bool TDataObjListBase::TryFind(std::u16string_view FieldName, std::u16string_view Text, TDataObjRef& Obj,
                               TStrFold Fold) {
    const int32_t index = IndexOf(FieldName, Text, Fold);
    Obj = index < 0 ? nullptr : GetItem(index);
    return index >= 0;
}
bool TDataObjListBase::TryFind(std::u16string_view FieldName, const TPropFilter& Filter, TDataObjRef& Obj) {
    const int32_t index = IndexOf(FieldName, Filter);
    Obj = index < 0 ? nullptr : GetItem(index);
    return index >= 0;
}

TDataObjListRef TDataObjListBase::FindAll(int32_t FieldIndex, const TDataValueArg& Value) {
    return FindAllWhere(FieldIndex, ArgMatch(Value));
}
TDataObjListRef TDataObjListBase::FindAll(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) {
    return FindAllWhere(FieldIndex, TextMatch(Text, Fold));
}
TDataObjListRef TDataObjListBase::FindAll(int32_t FieldIndex, const TPropFilter& Filter) {
    return FindAllWhere(FieldIndex, Filter);
}
TDataObjListRef TDataObjListBase::FindAll(std::u16string_view FieldName, const TDataValueArg& Value) {
    // As with Find by name, the kind of Value is checked before the empty-list shortcut is
    // reached.
    return FindAllByName(FieldName, ArgMatch(Value));
}
TDataObjListRef TDataObjListBase::FindAll(std::u16string_view FieldName, std::u16string_view Text,
                                          TStrFold Fold) {
    return FindAllByName(FieldName, TextMatch(Text, Fold));
}
TDataObjListRef TDataObjListBase::FindAll(std::u16string_view FieldName, const TPropFilter& Filter) {
    return FindAllByName(FieldName, Filter);
}

// ---- The lazy list ----

TDataObjList::TDataObjList(std::vector<TDataRow> Rows) : FRows(std::move(Rows)) {
    // One null slot per row; a null means the object has not been made yet. The size is read from
    // FRows because Rows has already been moved from.
    FItems.Add(std::vector<TDataObjRef>(FRows.size()));
}

TDataObjRef TDataObjList::NewItem(TDataRow& Row) {
    return TakeDataObj(Row);
}

// Makes the object on first request and stores it, so later calls return the same one. The row
// gives up its data here, and from then on the object in the slot is the only source. Slot and row
// are matched by position, a pairing that holds only while no item has moved.
TDataObjRef TDataObjList::GetItem(int32_t Index) {
    TDataObjRef item = FItems.GetItemValue(Index);
    if (!item && Index < static_cast<int32_t>(FRows.size())) {
        item = NewItem(FRows[Index]);
        FItems.SetItemValue(Index, item);
    }
    return item;
}

TDataRow* TDataObjList::GetItemRow(int32_t Index) {
    // Once an object exists, or for an item beyond the original rows, the data lives in the
    // object, so the base method fetches it. Otherwise the raw row is returned without making an
    // object.
    if (FItems.GetItemValue(Index) || Index >= static_cast<int32_t>(FRows.size()))
        return TDataObjListBase::GetItemRow(Index);
    return &FRows[Index];
}

// Must run before anything that moves slots. Take three rows where only item 1 has been made:
// deleting slot 0 would move that item to slot 0, and GetItem(1) would then take row 1, already
// emptied, instead of row 2. The flag makes later calls cheap.
void TDataObjList::Materialize() {
    if (FMaterialized)
        return;
    for (int32_t i = 0; i < GetCount(); ++i)
        GetItem(i);
    FMaterialized = true;
}

// Creates every object that is still missing, since callers get object references, not rows.
std::vector<TDataObjRef> TDataObjList::ToArray() {
    std::vector<TDataObjRef> items;
    items.reserve(static_cast<size_t>(GetCount()));
    for (int32_t i = 0; i < GetCount(); ++i)
        items.push_back(GetItem(i));
    return items;
}

int32_t TDataObjList::IndexOf(const TDataObjRef& Value, const TComparer& Comparer) {
    // The base search compares the stored references directly, so slots still null would be
    // compared as nulls instead of as their objects.
    Materialize();
    return TDataObjListBase::IndexOf(Value, Comparer);
}

void TDataObjList::Sort(const TComparer& Comparer) {
    // Sorting reorders the slots but not FRows, and the comparer needs real objects to look at.
    Materialize();
    TDataObjListBase::Sort(Comparer);
}

void TDataObjList::Insert(int32_t Index, const TDataObjRef& Value) {
    // An insertion shifts the later slots away from the rows they were paired with.
    Materialize();
    TDataObjListBase::Insert(Index, Value);
}

void TDataObjList::Clear() {
    Materialize();
    TDataObjListBase::Clear();
}

void TDataObjList::Delete(int32_t Index) {
    Materialize();
    TDataObjListBase::Delete(Index);
}

void TDataObjList::DeleteRange(int32_t Index, int32_t Count) {
    Materialize();
    TDataObjListBase::DeleteRange(Index, Count);
}

void TDataObjList::DeleteLast() {
    Materialize();
    TDataObjListBase::DeleteLast();
}

TDataObjListRef NewDataObjList(std::vector<TDataRow> Rows) {
    return std::make_shared<TDataObjList>(std::move(Rows));
}

TDataObjListRef NewEmptyDataObjList() {
    return std::make_shared<TDataObjListBase>();
}

// Builds a plain list without raw rows behind it. It holds the same objects as Objs, and adding to
// it or removing from it later does not affect the list they came from.
TDataObjListRef NewDataObjListOf(const std::vector<TDataObjRef>& Objs) {
    auto list = std::make_shared<TDataObjListBase>();
    list->Add(Objs);
    return list;
}
