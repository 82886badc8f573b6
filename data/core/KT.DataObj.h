#pragma once
// Typed access to fetched values: the search argument TDataValueArg, the field accessor
// TPropValue of data objects, column slices over lists of rows, and the read-only value object
// (KT::DataObj::TDataValue, reached as IDataValue) with its result wrapper TDataValueResult.
//
// Reads never raise for empty, null or unconvertible values: they answer the type's default or
// the default passed to the forms ending in Or. Writes compare with the current value first and
// tell the owning object before a real change.
//
//   int64_t id = obj->GetByName(u"id").AsInt64Or(-1);
//   obj->GetByName(u"title").SetAsString(u"Amazing Grace");
#include "base/core/KT.Inspect.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Str.h"
#include "base/types/KT.Variant.h"
#include "data/core/KT.DataRow.h"
#include "data/core/KT.List.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A kind and a value, for searches and auxiliary values; made by implicit conversion.
struct TDataValueArg {
    TFieldKind FKind;
    TVariant FValue;

    TDataValueArg(int32_t Value) : FKind(TFieldKind::Integer), FValue(Value) {}
    TDataValueArg(int64_t Value) : FKind(TFieldKind::Int64), FValue(Value) {}
    // Widened without sign.
    TDataValueArg(uint32_t Value) : FKind(TFieldKind::Int64), FValue(static_cast<int64_t>(Value)) {}
    TDataValueArg(uint8_t Value) : FKind(TFieldKind::Byte), FValue(Value) {}
    TDataValueArg(bool Value) : FKind(TFieldKind::Boolean), FValue(Value) {}
    TDataValueArg(float Value) : FKind(TFieldKind::Float), FValue(static_cast<double>(Value)) {}
    TDataValueArg(double Value) : FKind(TFieldKind::Float), FValue(Value) {}
    TDataValueArg(long double Value) : FKind(TFieldKind::Float), FValue(static_cast<double>(Value)) {}
    TDataValueArg(TDateTime Value) : FKind(TFieldKind::DateTime), FValue(Value) {}
    TDataValueArg(std::u16string Value) : FKind(TFieldKind::String), FValue(std::move(Value)) {}
    TDataValueArg(std::u16string_view Value) : FKind(TFieldKind::String), FValue(Value) {}
    TDataValueArg(const char16_t* Value) : FKind(TFieldKind::String), FValue(Value) {}
    // UTF-8 text, held as UTF-16.
    TDataValueArg(std::string_view Utf8);
    TDataValueArg(const std::string& Utf8) : TDataValueArg(std::string_view(Utf8)) {}
    TDataValueArg(const char* Utf8) : TDataValueArg(std::string_view(Utf8 ? Utf8 : "")) {}
    // Its 100-ns ticks.
    TDataValueArg(TInstant Value) : FKind(TFieldKind::Int64), FValue(Value.Ticks()) {}
};

// What a data object does before one of its row fields changes.
class IInternal_DataObj : public virtual IInterface {
public:
    virtual void BeforeMutate(int32_t FieldIndex) = 0;
};

// A named value that travels with a data object without being a column; the object owns the
// record and its cell.
struct TAuxValue {
    std::u16string Name;
    PDataValue Data = nullptr;
};

// The accessor of one value of a data object: a field of its row or an auxiliary value. It keeps
// the object alive.
class TPropValue {
public:
    TPropValue() = default;
    TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TDataRow* Row, int32_t Index);
    TPropValue(std::shared_ptr<IInternal_DataObj> Obj, TAuxValue* Aux);

    // Reads: the type's default (false, 0, 0.0, empty) when the value does not read.
    bool GetAsBoolean() const;
    uint8_t GetAsByte() const;
    int32_t GetAsInteger() const;
    int64_t GetAsInt64() const;
    double GetAsDouble() const;
    TDateTime GetAsDateTime() const;
    std::u16string GetAsString() const;
    TBytes GetAsBytes() const;
    // The Int64 as ticks; the instant of 0 ticks when it does not read.
    TInstant GetAsInstant() const;

    bool AsBooleanOr(bool Default) const;
    uint8_t AsByteOr(uint8_t Default) const;
    TBytes AsBytesOr(const TBytes& Default) const;
    TDateTime AsDateTimeOr(TDateTime Default) const;
    double AsDoubleOr(double Default) const;
    int64_t AsInt64Or(int64_t Default) const;
    int32_t AsIntegerOr(int32_t Default) const;
    std::u16string AsStringOr(std::u16string_view Default) const;
    std::string AsUTF8StringOr(std::string_view Default) const;
    TInstant AsInstantOr(TInstant Default) const;

    bool IsEmpty() const;
    bool IsNull() const;
    bool IsNullOrEmpty() const;
    TDataValueState State() const;
    TFieldKind Kind() const;
    // The auxiliary value's name, else the field's.
    std::u16string GetName() const;

    // Writes: nothing happens when the value reads back equal (after conversion) to the new one.
    // A value that does not convert to the cell's kind changes nothing, tells nobody and gives
    // False. Otherwise the owner hears of the change (row fields only), then the value is stored.
    bool SetAsBoolean(bool Value);
    bool SetAsInteger(int32_t Value);
    bool SetAsInt64(int64_t Value);
    bool SetAsDouble(double Value);
    bool SetAsString(std::u16string_view Value);
    // As its ticks.
    bool SetAsInstant(TInstant Value);
    // An empty array sets the value to null.
    bool SetAsBytes(const TBytes& Value);
    bool SetAsBytes(const void* Data, int64_t Size);
    void SetNull();

    // Reads the value as Integer and stores it into an enumeration variable when it lies within
    // the enumeration's range.
    template <class E>
    bool TryAsEnum(E& Target) const {
        return TryAsEnum(&Target, TypeInfo<E>());
    }
    bool TryAsEnum(void* Target, PTypeInfo EnumType) const;
    // Whether the value, read as Byte, is a member of the set.
    template <class E>
    bool AsEnumInSet(const TFlags<E>& Set) const {
        return AsEnumInSet(&Set, TypeInfo<TFlags<E>>(), TypeInfo<E>());
    }
    // Raises when SetType is not a set of EnumType or its members do not lie within 0 to 255.
    bool AsEnumInSet(const void* Set, PTypeInfo SetType, PTypeInfo EnumType) const;

    const std::shared_ptr<IInternal_DataObj>& Obj() const noexcept { return FObj; }
    TDataRow* Row() const noexcept { return FRow; }
    TAuxValue* Aux() const noexcept { return FAux; }
    int32_t Index() const noexcept { return FIndex; }

private:
    TDataValue* Cell() const;
    template <class Same, class Store>
    bool Mutate(Same IsSame, Store StoreInto);
    void TellOwner();

    std::shared_ptr<IInternal_DataObj> FObj;
    TDataRow* FRow = nullptr;
    TAuxValue* FAux = nullptr;
    int32_t FIndex = -1;
};

// ---- Value objects ----------------------------------------------------------------------------

// A single fetched value, read-only.
class IDataValue : public virtual IInterface {
public:
    virtual TFieldKind GetKind() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual bool GetIsNull() const = 0;
    virtual bool GetAsBoolean() const = 0;
    virtual uint8_t GetAsByte() const = 0;
    virtual TBytes GetAsBytes() const = 0;
    virtual TDateTime GetAsDateTime() const = 0;
    virtual TInstant GetAsInstant() const = 0;
    virtual double GetAsDouble() const = 0;
    virtual int64_t GetAsInt64() const = 0;
    virtual int32_t GetAsInteger() const = 0;
    virtual std::u16string GetAsString() const = 0;
    virtual std::string GetAsUTF8String() const = 0;
    virtual bool AsBooleanOr(bool Default) const = 0;
    virtual uint8_t AsByteOr(uint8_t Default) const = 0;
    virtual TBytes AsBytesOr(const TBytes& Default) const = 0;
    virtual TDateTime AsDateTimeOr(TDateTime Default) const = 0;
    virtual TInstant AsInstantOr(TInstant Default) const = 0;
    virtual double AsDoubleOr(double Default) const = 0;
    virtual int64_t AsInt64Or(int64_t Default) const = 0;
    virtual int32_t AsIntegerOr(int32_t Default) const = 0;
    virtual std::u16string AsStringOr(std::u16string_view Default) const = 0;
    virtual std::string AsUTF8StringOr(std::string_view Default) const = 0;
};

namespace KT::DataObj {

// The value object: owns the row it came from and reads one of its fields.
class TDataValue final : public IDataValue, public IInspectable {
public:
    // Takes the row's data (the row is left empty).
    static std::shared_ptr<TDataValue> CreateTake(TDataRow& Row, int32_t FieldIndex);
    // Keeps a deep copy of the row.
    static std::shared_ptr<TDataValue> CreateClone(const TDataRow& Row, int32_t FieldIndex);

    TFieldKind GetKind() const override { return FAccessor.Kind(); }
    bool GetIsEmpty() const override { return FAccessor.IsEmpty(); }
    bool GetIsNull() const override { return FAccessor.IsNull(); }
    bool GetAsBoolean() const override { return FAccessor.GetAsBoolean(); }
    uint8_t GetAsByte() const override { return FAccessor.GetAsByte(); }
    TBytes GetAsBytes() const override { return FAccessor.GetAsBytes(); }
    TDateTime GetAsDateTime() const override { return FAccessor.GetAsDateTime(); }
    TInstant GetAsInstant() const override { return TInstant(FAccessor.GetAsInt64()); }
    double GetAsDouble() const override { return FAccessor.GetAsDouble(); }
    int64_t GetAsInt64() const override { return FAccessor.GetAsInt64(); }
    int32_t GetAsInteger() const override { return FAccessor.GetAsInteger(); }
    std::u16string GetAsString() const override { return FAccessor.GetAsString(); }
    std::string GetAsUTF8String() const override { return FAccessor.GetAsUTF8String(); }
    bool AsBooleanOr(bool Default) const override { return FAccessor.AsBooleanOr(Default); }
    uint8_t AsByteOr(uint8_t Default) const override { return FAccessor.AsByteOr(Default); }
    TBytes AsBytesOr(const TBytes& Default) const override { return FAccessor.AsBytesOr(Default); }
    TDateTime AsDateTimeOr(TDateTime Default) const override { return FAccessor.AsDateTimeOr(Default); }
    TInstant AsInstantOr(TInstant Default) const override {
        return TInstant(FAccessor.AsInt64Or(Default.Ticks()));
    }
    double AsDoubleOr(double Default) const override { return FAccessor.AsDoubleOr(Default); }
    int64_t AsInt64Or(int64_t Default) const override { return FAccessor.AsInt64Or(Default); }
    int32_t AsIntegerOr(int32_t Default) const override { return FAccessor.AsIntegerOr(Default); }
    std::u16string AsStringOr(std::u16string_view Default) const override {
        return FAccessor.AsStringOr(Default);
    }
    std::string AsUTF8StringOr(std::string_view Default) const override {
        return FAccessor.AsUTF8StringOr(Default);
    }

    // "Kind", "IsNull", "IsEmpty" and "Value" (the value as text, empty when it does not read).
    void InspectProps(IInspectWriter& Writer) const override;

    const TDataRow& Row() const noexcept { return FRow; }
    int32_t FieldIndex() const noexcept { return FFieldIndex; }

private:
    TDataValue(TDataRow&& Row, int32_t FieldIndex);

    TDataRow FRow;
    TDataAccessor FAccessor;
    int32_t FFieldIndex;
};

} // namespace KT::DataObj

std::shared_ptr<IDataValue> TakeDataValue(TDataRow& Row, int32_t FieldIndex);
// The one shared empty value: an Integer field named "empty" that was never set.
std::shared_ptr<IDataValue> EmptyDataValue();

// What single-value fetches return: a value object read with defaults.
struct TDataValueResult {
    std::shared_ptr<IDataValue> FValue;
    const TDataRow* FRow = nullptr;
    int32_t FIndex = 0;

    TDataValueResult() = default;
    // Reads the value object's own row. Without a value (or with a value of another class) the
    // result reads as empty.
    TDataValueResult(std::shared_ptr<IDataValue> Value);
    operator std::shared_ptr<IDataValue>() const { return FValue; }

    bool AsBooleanOr(bool Default) const;
    uint8_t AsByteOr(uint8_t Default) const;
    TBytes AsBytesOr(const TBytes& Default) const;
    TDateTime AsDateTimeOr(TDateTime Default) const;
    double AsDoubleOr(double Default) const;
    int64_t AsInt64Or(int64_t Default) const;
    int32_t AsIntegerOr(int32_t Default) const;
    std::u16string AsStringOr(std::u16string_view Default) const;
    std::string AsUTF8StringOr(std::string_view Default) const;
    TInstant AsInstantOr(TInstant Default) const;

    TBytes GetAsBytes() const { return AsBytesOr({}); }
    int64_t GetAsInt64() const { return AsInt64Or(0); }
    int32_t GetAsInteger() const { return AsIntegerOr(0); }
    std::u16string GetAsString() const { return AsStringOr(u""); }

    bool IsEmpty() const;
    template <class E>
    bool TryAsEnum(E& Target) const {
        return TryAsEnum(&Target, TypeInfo<E>());
    }
    bool TryAsEnum(void* Target, PTypeInfo EnumType) const;

private:
    const ::TDataValue* Cell() const;
};

// ---- Column slices ----------------------------------------------------------------------------

enum class TNullMode : uint8_t { Skip, Error };
KT_ENUM_INFO("KT.DataObj", TNullMode, Skip, Error)

// The rows of a list of data objects, reached without making the objects.
class IDataRowList : public virtual IInterface {
public:
    virtual int32_t GetCount() const = 0;
    virtual TDataRow* GetItemRow(int32_t Index) = 0;
};

// One column of a list, read into typed arrays in list order. The slice keeps the list alive.
class TPropSlice {
public:
    TPropSlice() = default;
    TPropSlice(std::shared_ptr<IDataRowList> Rows, TFieldKind Kind, std::u16string Name, int32_t Index);

    // A value object over a deep copy of each item's row.
    std::vector<std::shared_ptr<IDataValue>> AsArray() const;

    // Values that do not read are left out (Skip) or raise (Error).
    std::vector<bool> AsBooleans(TNullMode Mode) const;
    std::vector<uint8_t> AsBytes(TNullMode Mode) const;
    std::vector<TDateTime> AsDateTimes(TNullMode Mode) const;
    std::vector<TInstant> AsInstants(TNullMode Mode) const;
    std::vector<double> AsDoubles(TNullMode Mode) const;
    std::vector<int64_t> AsInt64s(TNullMode Mode) const;
    std::vector<int32_t> AsIntegers(TNullMode Mode) const;
    std::vector<std::u16string> AsStrings(TNullMode Mode) const;

    // One element per item: the default stands for each value that does not read.
    std::vector<bool> AsBooleansOr(bool Default) const;
    std::vector<uint8_t> AsBytesOr(uint8_t Default) const;
    std::vector<TDateTime> AsDateTimesOr(TDateTime Default) const;
    std::vector<TInstant> AsInstantsOr(TInstant Default) const;
    std::vector<double> AsDoublesOr(double Default) const;
    std::vector<int64_t> AsInt64sOr(int64_t Default) const;
    std::vector<int32_t> AsIntegersOr(int32_t Default) const;
    std::vector<std::u16string> AsStringsOr(std::u16string_view Default) const;

    TFieldKind Kind() const noexcept { return FKind; }
    const std::u16string& Name() const noexcept { return FName; }
    int32_t Index() const noexcept { return FIndex; }

private:
    int32_t Count() const { return FRows ? FRows->GetCount() : 0; }
    const ::TDataValue* CellOf(int32_t Item) const;
    template <class T, class Read>
    std::vector<T> ReadColumn(std::u16string_view Op, TNullMode Mode, Read ReadCell) const;
    template <class T, class Read>
    std::vector<T> ReadColumnOr(const T& Default, Read ReadCell) const;

    std::shared_ptr<IDataRowList> FRows;
    TFieldKind FKind = TFieldKind::Unknown;
    std::u16string FName;
    int32_t FIndex = -1;
};

// ---- Data objects -----------------------------------------------------------------------------

// One fetched or new row seen as a dynamic object, with its state, per-field modification marks
// and named auxiliary values that are not columns.
class IDataObj : public virtual IInterface {
public:
    virtual int32_t GetCount() const = 0;
    virtual std::vector<std::u16string> GetNames() const = 0;
    virtual TPropValue GetByIndex(int32_t Index) = 0;
    virtual TPropValue GetByName(std::u16string_view Name) = 0;
    virtual bool GetHasName(std::u16string_view Name) const = 0;
    virtual TDataObjState GetState() const = 0;
    virtual void SetState(TDataObjState State) = 0;
    virtual bool GetFieldModified(int32_t Index) const = 0;
    virtual void SetFieldModified(int32_t Index, bool Value) = 0;
    // -1 when absent; names compare under Unicode case folding.
    virtual int32_t IndexOf(std::u16string_view Name) const = 0;
    // False, and the accessor untouched, when absent.
    virtual bool TryByName(std::u16string_view Name, TPropValue& Accessor) = 0;
    // Replaces the row by the given one's data (the given row is left empty); state Existing.
    virtual void Take(TDataRow& Row) = 0;
    // An unknown name gives an accessor that reads as every type's default and keeps nothing.
    virtual TPropValue GetAux(std::u16string_view Name) = 0;
    virtual int32_t GetAuxCount() const = 0;
    virtual std::vector<std::u16string> GetAuxNames() const = 0;
    virtual bool GetHasAux(std::u16string_view Name) const = 0;
    virtual void ClearAux(std::u16string_view Name) = 0;
    virtual void SetAux(std::u16string_view Name, const TDataValueArg& Value) = 0;
    virtual bool TryAux(std::u16string_view Name, TPropValue& Accessor) = 0;
};

class TDataObj : public IInspectable,
                 public IInternal_DataObj,
                 public IDataObj,
                 public std::enable_shared_from_this<TDataObj> {
public:
    // State New, every cell Empty.
    static std::shared_ptr<TDataObj> CreateNew(int32_t RowSize, TDataFields Fields);
    // State Existing; takes the row's data (the row is left empty).
    static std::shared_ptr<TDataObj> CreateTake(TDataRow& Row);
    // State Existing; keeps a deep copy of the row.
    static std::shared_ptr<TDataObj> CreateClone(const TDataRow& Row);
    ~TDataObj() override;
    TDataObj(const TDataObj&) = delete;
    TDataObj& operator=(const TDataObj&) = delete;

    int32_t GetCount() const override { return FRow.FieldCount(); }
    std::vector<std::u16string> GetNames() const override { return FRow.GetNames(); }
    TPropValue GetByIndex(int32_t Index) override;
    TPropValue GetByName(std::u16string_view Name) override;
    bool GetHasName(std::u16string_view Name) const override { return IndexOf(Name) >= 0; }
    TDataObjState GetState() const override { return FState; }
    void SetState(TDataObjState State) override;
    bool GetFieldModified(int32_t Index) const override;
    void SetFieldModified(int32_t Index, bool Value) override;
    int32_t IndexOf(std::u16string_view Name) const override;
    bool TryByName(std::u16string_view Name, TPropValue& Accessor) override;
    void Take(TDataRow& Row) override;

    TPropValue GetAux(std::u16string_view Name) override;
    int32_t GetAuxCount() const override { return static_cast<int32_t>(FAux.size()); }
    std::vector<std::u16string> GetAuxNames() const override;
    bool GetHasAux(std::u16string_view Name) const override { return FindAux(Name) >= 0; }
    void ClearAux(std::u16string_view Name) override;
    void SetAux(std::u16string_view Name, const TDataValueArg& Value) override;
    bool TryAux(std::u16string_view Name, TPropValue& Accessor) override;

    // Snapshots the row before the first change of an Existing object, which becomes Modified.
    void BeforeMutate(int32_t FieldIndex) override;

    // "Fields" with each field as text ("<null>" when it does not read), then "Aux" when there
    // are auxiliary values.
    void InspectProps(IInspectWriter& Writer) const override;

    TDataRow& Row() noexcept { return FRow; }
    const TDataRow& Row() const noexcept { return FRow; }

protected:
    TDataObj(TDataRow&& Row, TDataObjState State);

private:
    void ResetMarks();
    void FreeOriginal() noexcept;
    int32_t FindAux(std::u16string_view Name) const;
    void BuildFields() const;
    void InspectAux(IInspectWriter& Writer) const;

    // Sorted (name, position) pairs, built on the first lookup for the current row.
    mutable bool FBuiltFields = false;
    mutable std::vector<std::pair<std::u16string, int32_t>> FFields;
    TDataRow FRow;
    uint8_t* FOriginal = nullptr;
    std::vector<TTriState> FFieldModified;
    TDataObjState FState;
    std::vector<std::unique_ptr<TAuxValue>> FAux;
};

std::shared_ptr<IDataObj> TakeDataObj(TDataRow& Row);
std::shared_ptr<IDataObj> CloneDataObj(const TDataRow& Row);

// ---- Data-object lists ------------------------------------------------------------------------

using TDataObjRef = std::shared_ptr<IDataObj>;
// A predicate on one field accessor of an item.
using TPropFilter = std::function<bool(const TPropValue&)>;

class IDataObjList : public IList<TDataObjRef> {
public:
    using IList<TDataObjRef>::IndexOf;

    virtual void SetState(TDataObjState State) = 0;
    virtual TPropSlice ByField(int32_t FieldIndex) = 0;
    virtual TPropSlice ByField(std::u16string_view FieldName) = 0;

    virtual int32_t IndexOf(int32_t FieldIndex, const TDataValueArg& Value) = 0;
    virtual int32_t IndexOf(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) = 0;
    virtual int32_t IndexOf(int32_t FieldIndex, const TPropFilter& Filter) = 0;
    virtual int32_t IndexOf(std::u16string_view FieldName, const TDataValueArg& Value) = 0;
    virtual int32_t IndexOf(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) = 0;
    virtual int32_t IndexOf(std::u16string_view FieldName, const TPropFilter& Filter) = 0;

    // Raise "item not found in list" when nothing matches.
    virtual TDataObjRef Find(int32_t FieldIndex, const TDataValueArg& Value) = 0;
    virtual TDataObjRef Find(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) = 0;
    virtual TDataObjRef Find(int32_t FieldIndex, const TPropFilter& Filter) = 0;
    virtual TDataObjRef Find(std::u16string_view FieldName, const TDataValueArg& Value) = 0;
    virtual TDataObjRef Find(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) = 0;
    virtual TDataObjRef Find(std::u16string_view FieldName, const TPropFilter& Filter) = 0;

    virtual bool TryFind(int32_t FieldIndex, const TDataValueArg& Value, TDataObjRef& Obj) = 0;
    virtual bool TryFind(int32_t FieldIndex, std::u16string_view Text, TDataObjRef& Obj, TStrFold Fold) = 0;
    virtual bool TryFind(int32_t FieldIndex, const TPropFilter& Filter, TDataObjRef& Obj) = 0;
    virtual bool TryFind(std::u16string_view FieldName, const TDataValueArg& Value, TDataObjRef& Obj) = 0;
    virtual bool TryFind(std::u16string_view FieldName, std::u16string_view Text, TDataObjRef& Obj,
                         TStrFold Fold) = 0;
    virtual bool TryFind(std::u16string_view FieldName, const TPropFilter& Filter, TDataObjRef& Obj) = 0;

    // The matching items in list order, shared with this list.
    virtual std::shared_ptr<IDataObjList> FindAll(int32_t FieldIndex, const TDataValueArg& Value) = 0;
    virtual std::shared_ptr<IDataObjList> FindAll(int32_t FieldIndex, std::u16string_view Text,
                                                  TStrFold Fold) = 0;
    virtual std::shared_ptr<IDataObjList> FindAll(int32_t FieldIndex, const TPropFilter& Filter) = 0;
    virtual std::shared_ptr<IDataObjList> FindAll(std::u16string_view FieldName,
                                                  const TDataValueArg& Value) = 0;
    virtual std::shared_ptr<IDataObjList> FindAll(std::u16string_view FieldName, std::u16string_view Text,
                                                  TStrFold Fold) = 0;
    virtual std::shared_ptr<IDataObjList> FindAll(std::u16string_view FieldName,
                                                  const TPropFilter& Filter) = 0;
};

using TDataObjListRef = std::shared_ptr<IDataObjList>;

// A plain list of data objects (TDataObj or derived). TList's own IList base is not virtual, so
// every list operation is restated here to serve both IList paths.
class TDataObjListBase : public TList<TDataObjRef>, public IDataObjList, public IDataRowList {
public:
    using Base = TList<TDataObjRef>;

    int32_t GetCount() const override { return Base::GetCount(); }
    int32_t GetHigh() const override { return Base::GetHigh(); }
    bool GetIsEmpty() const override { return Base::GetIsEmpty(); }
    TDataObjRef GetItem(int32_t Index) override { return Base::GetItem(Index); }
    void SetItem(int32_t Index, const TDataObjRef& Value) override { Base::SetItem(Index, Value); }
    void Add(const TDataObjRef& Value) override { Base::Add(Value); }
    void Add(const std::vector<TDataObjRef>& Values) override { Base::Add(Values); }
    void Add(const TListRef& Other) override { Base::Add(Other); }
    void Add(const std::vector<TListRef>& Others) override { Base::Add(Others); }
    void Insert(int32_t Index, const TDataObjRef& Value) override { Base::Insert(Index, Value); }
    int32_t IndexOf(const TDataObjRef& Value) override { return Base::IndexOf(Value); }
    int32_t IndexOf(const TDataObjRef& Value, const TComparer& Comparer) override {
        return Base::IndexOf(Value, Comparer);
    }
    bool Contains(const TDataObjRef& Value) override { return Base::Contains(Value); }
    bool Contains(const TDataObjRef& Value, const TComparer& Comparer) override {
        return Base::Contains(Value, Comparer);
    }
    void Clear() override { Base::Clear(); }
    void Delete(int32_t Index) override { Base::Delete(Index); }
    void DeleteRange(int32_t Index, int32_t Count) override { Base::DeleteRange(Index, Count); }
    void DeleteLast() override { Base::DeleteLast(); }
    int32_t Remove(const TDataObjRef& Value) override { return Base::Remove(Value); }
    int32_t Remove(const TDataObjRef& Value, const TComparer& Comparer) override {
        return Base::Remove(Value, Comparer);
    }
    void Sort() override { Base::Sort(); }
    void Sort(const TComparer& Comparer) override { Base::Sort(Comparer); }
    // Goes through the list's interface, so a lazy list makes its items one by one.
    std::shared_ptr<IListEnumerator<TDataObjRef>> GetEnumerator() override;
    std::vector<TDataObjRef> ToArray() override { return Base::ToArray(); }

    // The row inside the item's data object.
    TDataRow* GetItemRow(int32_t Index) override;

    void SetState(TDataObjState State) override;
    TPropSlice ByField(int32_t FieldIndex) override;
    TPropSlice ByField(std::u16string_view FieldName) override;

    int32_t IndexOf(int32_t FieldIndex, const TDataValueArg& Value) override;
    int32_t IndexOf(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override;
    int32_t IndexOf(int32_t FieldIndex, const TPropFilter& Filter) override;
    int32_t IndexOf(std::u16string_view FieldName, const TDataValueArg& Value) override;
    int32_t IndexOf(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override;
    int32_t IndexOf(std::u16string_view FieldName, const TPropFilter& Filter) override;

    TDataObjRef Find(int32_t FieldIndex, const TDataValueArg& Value) override;
    TDataObjRef Find(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override;
    TDataObjRef Find(int32_t FieldIndex, const TPropFilter& Filter) override;
    TDataObjRef Find(std::u16string_view FieldName, const TDataValueArg& Value) override;
    TDataObjRef Find(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override;
    TDataObjRef Find(std::u16string_view FieldName, const TPropFilter& Filter) override;

    bool TryFind(int32_t FieldIndex, const TDataValueArg& Value, TDataObjRef& Obj) override;
    bool TryFind(int32_t FieldIndex, std::u16string_view Text, TDataObjRef& Obj, TStrFold Fold) override;
    bool TryFind(int32_t FieldIndex, const TPropFilter& Filter, TDataObjRef& Obj) override;
    bool TryFind(std::u16string_view FieldName, const TDataValueArg& Value, TDataObjRef& Obj) override;
    bool TryFind(std::u16string_view FieldName, std::u16string_view Text, TDataObjRef& Obj,
                 TStrFold Fold) override;
    bool TryFind(std::u16string_view FieldName, const TPropFilter& Filter, TDataObjRef& Obj) override;

    TDataObjListRef FindAll(int32_t FieldIndex, const TDataValueArg& Value) override;
    TDataObjListRef FindAll(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override;
    TDataObjListRef FindAll(int32_t FieldIndex, const TPropFilter& Filter) override;
    TDataObjListRef FindAll(std::u16string_view FieldName, const TDataValueArg& Value) override;
    TDataObjListRef FindAll(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override;
    TDataObjListRef FindAll(std::u16string_view FieldName, const TPropFilter& Filter) override;

protected:
    using TMatch = std::function<bool(const TPropValue&)>;
    int32_t IndexWhere(int32_t FieldIndex, const TMatch& Match);
    // The first item's position of the field; -1 for an empty list or an unknown name.
    int32_t FieldIndexOf(std::u16string_view FieldName);
    // FieldName names the field in the error text of the name forms; null for the index forms.
    TDataObjRef FindWhere(int32_t FieldIndex, const std::u16string_view* FieldName, const TMatch& Match);
    bool TryFindWhere(int32_t FieldIndex, const TMatch& Match, TDataObjRef& Obj);
    TDataObjListRef FindAllWhere(int32_t FieldIndex, const TMatch& Match);
    TDataObjListRef FindAllByName(std::u16string_view FieldName, const TMatch& Match);
    std::shared_ptr<TDataObjListBase> Self();
};

// A list over fetched rows that makes each data object when it is first asked for.
class TDataObjList : public TDataObjListBase {
public:
    explicit TDataObjList(std::vector<TDataRow> Rows);

    using TDataObjListBase::IndexOf;
    using TDataObjListBase::Sort;

    TDataObjRef GetItem(int32_t Index) override;
    int32_t IndexOf(const TDataObjRef& Value, const TComparer& Comparer) override;
    void Sort(const TComparer& Comparer) override;
    std::vector<TDataObjRef> ToArray() override;
    TDataRow* GetItemRow(int32_t Index) override;

    // Changes of the item order make every item first, so that no raw row loses its place.
    void Insert(int32_t Index, const TDataObjRef& Value) override;
    void Clear() override;
    void Delete(int32_t Index) override;
    void DeleteRange(int32_t Index, int32_t Count) override;
    void DeleteLast() override;

protected:
    // Makes the data object of a row; here it takes the row.
    virtual TDataObjRef NewItem(TDataRow& Row);
    void Materialize();

private:
    std::vector<TDataRow> FRows;
    bool FMaterialized = false;
};

// Takes the rows over.
TDataObjListRef NewDataObjList(std::vector<TDataRow> Rows);
TDataObjListRef NewEmptyDataObjList();
TDataObjListRef NewDataObjListOf(const std::vector<TDataObjRef>& Objs);
