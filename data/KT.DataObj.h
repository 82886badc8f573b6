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
#include "KT.DataRow.h"
#include "KT.Inspect.h"
#include "KT.Instant.h"
#include "KT.Variant.h"

#include <cstdint>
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
