#pragma once
// Value cells and fetched rows.
//
// A cell is two header bytes (state, kind) followed by a payload whose width follows the kind;
// cells sit packed, unaligned, at fixed offsets in one value block per row. Payloads are read and
// written with memcpy only. Every typed read and write converts between kinds and reports a
// value that does not convert as a False result; only invalid kinds and internal misuse raise.
//
//   TDataFieldBuilder b;  b.Add(u"id", TFieldKind::Int64, u"");  b.Add(u"name", TFieldKind::String, u"");
//   TDataRow row;  row.Init(b);  row.GetValuePtr(1)->SetAsString(u"Psalm 23");
#include "base/core/KT.TypInfo.h"
#include "data/core/KT.DataBlob.h"
#include "data/core/KT.DataDefs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How a checked conversion answers a value it cannot convert: Failure gives the default and
// False, Default gives the default and True, Error raises the conversion error.
enum class TValueAccessMode : uint8_t { Default, Failure, Error };
KT_ENUM_INFO("KT.DataRow", TValueAccessMode, Default, Failure, Error)

// The module-wide modes of numeric range checks and of text parsing.
inline constexpr TValueAccessMode DataValueRangeMode = TValueAccessMode::Failure;
inline constexpr TValueAccessMode DataValueParseMode = TValueAccessMode::Failure;

struct TDataValue;
using PDataValue = TDataValue*;

// The value cell. Only the two header bytes are members; the payload follows them in the block
// that holds the cell, so a cell must always live in storage of at least SizeOf(kind) bytes.
//
// Payload by kind: Boolean and Byte 1 byte, Integer 4, Int64 8, Float and DateTime an 8-byte
// double (DateTime counts days since 1899-12-30), String an owned pointer to a zero-terminated
// UTF-8 copy (none for empty text), Blob an owned pointer to a box holding one reference to a
// non-empty IBlob (none without a blob).
struct TDataValue {
    uint8_t FState; // TDataValueState
    uint8_t FKind;  // TFieldKind, fixed by Init

    // Payload width plus the two header bytes; raises for an invalid kind.
    static int32_t SizeOf(TFieldKind Kind);

    // A cell in its own zeroed allocation, state Empty.
    static PDataValue Alloc(TFieldKind Kind);
    // Releases the payload and the allocation of a cell from Alloc; Value becomes nullptr.
    static void Free(PDataValue& Value);

    // Writes the kind byte of a cell in zeroed storage.
    void Init(TFieldKind Kind) noexcept { FKind = static_cast<uint8_t>(Kind); }
    // Releases the payload, stores the kind's default and sets State (Empty or Null).
    void Clear(TDataValueState State);
    // Deep copy, kind included: the cell's storage must have room for the source's kind.
    void Assign(const TDataValue& Source);
    // Cells that are both not Set are equal when their states match; text compares exactly.
    bool Equal(const TDataValue& Other) const;

    TFieldKind Kind() const noexcept { return static_cast<TFieldKind>(FKind); }
    TDataValueState State() const noexcept { return static_cast<TDataValueState>(FState); }
    bool IsEmpty() const noexcept { return State() == TDataValueState::Empty; }
    bool IsNull() const noexcept { return State() == TDataValueState::Null; }
    bool IsSet() const noexcept { return State() == TDataValueState::Set; }

    // True when the cell is Set and its value converts; on False, Value holds nothing to use.
    bool GetAsBoolean(bool& Value) const;
    bool GetAsByte(uint8_t& Value) const;
    bool GetAsInteger(int32_t& Value) const;
    bool GetAsInt64(int64_t& Value) const;
    bool GetAsDouble(double& Value) const;
    bool GetAsDateTime(TDateTime& Value) const;
    bool GetAsString(std::u16string& Value) const;
    bool GetAsUTF8String(std::string& Value) const;
    bool GetAsBytes(TBytes& Value) const;
    bool GetAsBlob(std::shared_ptr<IBlob>& Value) const;

    // True when the value converted to the cell's kind and was stored (state Set); a False
    // result leaves the cell unchanged.
    bool SetAsBoolean(bool Value);
    bool SetAsByte(uint8_t Value);
    bool SetAsInteger(int32_t Value);
    bool SetAsInt64(int64_t Value);
    bool SetAsDouble(double Value);
    bool SetAsDateTime(TDateTime Value);
    bool SetAsString(std::u16string_view Value);
    bool SetAsUTF8String(std::string_view Value);
    // No bytes store no blob (a Blob cell becomes Empty).
    bool SetAsBytes(const TBytes& Value);
    bool SetAsBytes(const void* Data, int64_t Size);
    // Only Blob cells take blobs; no blob or an empty one leaves no reference.
    bool SetAsBlob(const std::shared_ptr<IBlob>& Value);

    // The raw store and read of a value of the cell's own kind. Source and Dest point to bool,
    // uint8_t, int32_t, int64_t, double (Float, DateTime), std::string_view / std::string
    // (String, UTF-8) or std::shared_ptr<IBlob> (Blob). SetData(nullptr) leaves the cell Empty.
    void SetData(const void* Source);
    bool GetData(void* Dest) const;
    // Releases the text copy or blob reference; the payload is then empty.
    void FreeData();

    // The checked conversions; Default goes to Result when the value does not convert.
    static bool CheckedFromFloat(double Value, int64_t Default, int64_t& Result, TValueAccessMode Mode);
    static bool CheckedFromInt64(int64_t Value, uint8_t Default, uint8_t& Result, TValueAccessMode Mode);
    static bool CheckedFromInt64(int64_t Value, int32_t Default, int32_t& Result, TValueAccessMode Mode);
    // "True" or "False" in any letter case, or a number (0 is False).
    static bool CheckedFromStr(std::u16string_view Text, bool Default, bool& Result, TValueAccessMode Mode);
    static bool CheckedFromStr(std::u16string_view Text, int64_t Default, int64_t& Result,
                               TValueAccessMode Mode);
    // Locale-independent decimal text.
    static bool CheckedFromStr(std::u16string_view Text, double Default, double& Result,
                               TValueAccessMode Mode);
    // The user's regional date and time text (the invariant "yyyy-mm-dd hh:nn:ss" reads too).
    static bool CheckedFromStr(std::u16string_view Text, TDateTime Default, TDateTime& Result,
                               TValueAccessMode Mode);

private:
    unsigned char* Payload() noexcept { return reinterpret_cast<unsigned char*>(this) + 2; }
    const unsigned char* Payload() const noexcept { return reinterpret_cast<const unsigned char*>(this) + 2; }
    template <class T>
    T Load() const noexcept;
    template <class T>
    void Store(const T& Value) noexcept;

    const char* TextPtr() const noexcept;
    std::string_view TextView() const noexcept;
    std::shared_ptr<IBlob> BlobRef() const;
    void StoreText(std::string_view Utf8);
    void StoreBlob(const std::shared_ptr<IBlob>& Blob);
    bool StoreTextAsBlob(std::string_view Utf8);
    // Method is measured only when the kind is invalid.
    void CheckKind(const char16_t* Method) const;
};

static_assert(sizeof(TDataValue) == 2 && alignof(TDataValue) == 1, "the cell header is two packed bytes");

// ---- Fields and rows --------------------------------------------------------------------------

struct TDataField {
    std::u16string FName;
    int32_t FIndex = 0;
    int32_t FOffset = 0;
    TFieldKind FKind = TFieldKind::Unknown;
    std::u16string FNativeType;
};

// The field list of a result, shared by its rows and never changed once built.
using TDataFields = std::shared_ptr<const std::vector<TDataField>>;

// Lays fields out one after another: each cell starts at the end of the previous one, rounded up
// to the alignment of its size (1: none, 2-3: 2, 4-7: 4, larger: 8).
class TDataFieldBuilder {
public:
    void Add(std::u16string_view Name, TFieldKind Kind, std::u16string_view NativeType);
    void Clear() noexcept { FData.clear(); }
    int32_t Count() const noexcept { return static_cast<int32_t>(FData.size()); }
    void Reserve(int32_t N);
    TDataFields Build() const;
    // The end of the last cell, with no padding after it; 0 without fields.
    int32_t RowSize() const;

private:
    std::vector<TDataField> FData;
};

// A fetched row: the shared field list and one owned value block. Rows move, never copy: use
// DeepClone for a copy. The destructor frees what Free frees.
class TDataRow {
public:
    TDataRow() noexcept = default;
    ~TDataRow();
    TDataRow(TDataRow&& Other) noexcept;
    TDataRow& operator=(TDataRow&& Other) noexcept;
    TDataRow(const TDataRow&) = delete;
    TDataRow& operator=(const TDataRow&) = delete;

    void Init(const TDataFieldBuilder& Builder);
    // Raises when the row already has fields; every cell starts Empty.
    void Init(int32_t RowSize, TDataFields Fields);

    TDataRow DeepClone() const;
    uint8_t* DeepCloneData() const;
    // A new block with deep copies of the cells of Source; nullptr for no source. The caller
    // releases it with FreeData.
    static uint8_t* DeepCloneData(const uint8_t* Source, int32_t Size, const TDataFields& Fields);
    // Moves fields, size and block into the result; this row is empty afterwards.
    TDataRow TakeData();
    // Releases every cell's payload and the block, and drops the fields.
    void Free() noexcept;
    // A fresh block of Empty cells; the fields stay.
    void Clear();
    // Clears every cell (releasing text copies and blobs) and frees the block; nothing for none.
    static void FreeData(uint8_t*& Block, const TDataFields& Fields);

    // The first field whose name matches under Unicode case folding; -1 when none does.
    int32_t IndexOf(std::u16string_view Name) const;
    // Method is a text or a literal; a literal is measured only when the check fails.
    template <class TMethod>
    void CheckFieldIndex(const TMethod& Method, int32_t Index) const {
        if (Index < 0 || Index >= FieldCount()) [[unlikely]]
            FieldIndexError(Method, Index, FieldCount());
    }
    int32_t CheckFieldName(std::u16string_view Method, std::u16string_view Name) const;
    [[noreturn]] static void FieldNameError(std::u16string_view Method, std::u16string_view Name);
    [[noreturn]] static void FieldIndexError(std::u16string_view Method, int32_t Index, int32_t Count);

    TDataValue* GetValuePtr(int32_t Index);
    const TDataValue* GetValuePtr(int32_t Index) const;
    // The cell of an index already checked (CheckFieldIndex, TDataLoader::Init), for loops that
    // fill or read every cell of a row. A row with fields always has a block that holds them all.
    TDataValue* ValuePtrUnchecked(int32_t Index) noexcept {
        return reinterpret_cast<TDataValue*>(FData + (*FFields)[static_cast<size_t>(Index)].FOffset);
    }
    std::vector<std::u16string> GetNames() const;

    const TDataFields& Fields() const noexcept { return FFields; }
    int32_t FieldCount() const noexcept { return FFields ? static_cast<int32_t>(FFields->size()) : 0; }
    int32_t Size() const noexcept { return FSize; }
    const uint8_t* Data() const noexcept { return FData; }
    bool Assigned() const noexcept { return FData != nullptr; }

private:
    // FFields set implies FData set, with room for every field.
    TDataFields FFields;
    int32_t FSize = 0;
    uint8_t* FData = nullptr;
};

// Frees every row and empties the array.
void FreeRows(std::vector<TDataRow>& Rows) noexcept;

// A cursor on one field of one row, for readers filling rows.
struct TDataLoader {
    TDataRow* FRow = nullptr;
    int32_t FIndex = 0;

    void Init(TDataRow& Row, int32_t Index) {
        Row.CheckFieldIndex(u"LoadData", Index);
        FRow = &Row;
        FIndex = Index;
    }
    // The cell Init pointed at, without the checks of GetValuePtr.
    TDataValue& Cell() const noexcept { return *FRow->ValuePtrUnchecked(FIndex); }
    void SetNull();
    bool SetAsBytes(const void* Data, int64_t Size);
};

// A typed reader of one cell: the forms ending in Or answer the given default, the others the
// type's default (zero, empty), when the cell does not read as the type.
struct TDataAccessor {
    PDataValue FData = nullptr;

    void Init(TDataRow& Row, int32_t Index) { FData = Row.GetValuePtr(Index); }

    bool AsBooleanOr(bool Default) const;
    uint8_t AsByteOr(uint8_t Default) const;
    TBytes AsBytesOr(const TBytes& Default) const;
    TDateTime AsDateTimeOr(TDateTime Default) const;
    double AsDoubleOr(double Default) const;
    int64_t AsInt64Or(int64_t Default) const;
    int32_t AsIntegerOr(int32_t Default) const;
    std::u16string AsStringOr(std::u16string_view Default) const;
    std::string AsUTF8StringOr(std::string_view Default) const;

    bool GetAsBoolean() const { return AsBooleanOr(false); }
    uint8_t GetAsByte() const { return AsByteOr(0); }
    TBytes GetAsBytes() const { return AsBytesOr({}); }
    TDateTime GetAsDateTime() const { return AsDateTimeOr(0.0); }
    double GetAsDouble() const { return AsDoubleOr(0.0); }
    int64_t GetAsInt64() const { return AsInt64Or(0); }
    int32_t GetAsInteger() const { return AsIntegerOr(0); }
    std::u16string GetAsString() const { return AsStringOr(u""); }
    std::string GetAsUTF8String() const { return AsUTF8StringOr(""); }

    bool IsEmpty() const noexcept { return FData->IsEmpty(); }
    bool IsNull() const noexcept { return FData->IsNull(); }
    TFieldKind Kind() const noexcept { return FData->Kind(); }
};
