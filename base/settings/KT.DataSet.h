#pragma once
// In-memory data sets. TktDataSet is a small table: typed columns (TktField) and records held as
// byte blocks, with a current-record cursor. A column holds no value itself: it reads and writes
// the value of the current record, so moving the cursor changes what every column shows.
//
// Record block: a 32-bit length L, then L bytes. For each column, the byte at its DataOffset is
// the assigned flag (non-zero: a value is present) and the DataSize bytes behind it the value
// slot: numbers inline; Str and RTF a pointer to an owned NUL-terminated UTF-8 copy; object types
// a pointer to an owned holder of the shared object.
#include "base/containers/KT.Int64List.h"
#include "base/containers/KT.Objects.h"
#include "base/settings/KT.Fields.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TktBaseDataSet;

class TktField : public TktBaseField {
public:
    TktField(TktBaseDataSet* ADataSet, std::u16string AFieldName, TktFieldType AFieldType);
    ~TktField() override { ClearLow(); }

    const std::u16string& FieldName() const noexcept { return FFieldName; }
    TktBaseDataSet* DataSet() const noexcept { return FBaseDataSet; }
    int32_t FieldNo() const noexcept { return FFieldNo; }
    int32_t DataOffset() const noexcept { return FDataOffset; }
    int32_t DataSize() const noexcept { return FDataSize; }
    bool Calculated() const noexcept { return FCalculated; }
    bool DefaultField() const noexcept { return FDefaultField; }
    bool Dirty() const noexcept { return FDirty; }
    void SetDirty(bool Value) noexcept { FDirty = Value; }
    bool WantIsTransparent() const noexcept { return FWantIsTransparent; }
    void SetWantIsTransparent(bool Value) noexcept { FWantIsTransparent = Value; }

    bool GetData(TktFieldData* Buffer) const override;
    bool SetData(const TktFieldData* Buffer) override;
    // Also fires the data set's OnFieldChange, unless it is loading data.
    void SetModified(bool Value) override;

private:
    friend class TktFieldList;
    friend class TktBaseDataSet;
    friend class TktDataSet;

    std::u16string FFieldName;
    TktBaseDataSet* FBaseDataSet;
    int32_t FFieldNo = 0;
    int32_t FDataOffset = 0;
    int32_t FDataSize = 0;
    bool FCalculated = false;
    bool FDefaultField = false;
    bool FDirty = false;
    bool FWantIsTransparent = false;
};

// Bytes of a column's value slot: 0 for types that never hold a value.
int32_t FieldDataSize(TktFieldType FieldType) noexcept;

// Owns its columns and numbers them as they are added.
class TktFieldList : public TktObjectList {
public:
    TktField* Items(int32_t Index) const { return static_cast<TktField*>(TktObjectList::Items(Index)); }
    // Gives the field the next FieldNo, the next data offset and its type's data size.
    int32_t Add(TktField* Field);
    void Clear() noexcept;

private:
    int32_t FLastFieldNo = 0;
    int32_t FNextDataOffset = 0;
};

class TktBaseDataSet : public TktObject {
public:
    using TFieldChangeEvent = std::function<void(TktBaseDataSet* DataSet, TktField* Field)>;

    TktBaseDataSet();
    TktBaseDataSet(const TktBaseDataSet&) = delete;
    TktBaseDataSet& operator=(const TktBaseDataSet&) = delete;
    ~TktBaseDataSet() override;

    virtual int32_t GetRecordCount() const = 0;
    int32_t RecordCount() const { return GetRecordCount(); }
    // The base copies the type's zero value into a given buffer and answers false.
    virtual bool GetFieldData(const TktField& Field, TktFieldData* Buffer) const;
    virtual bool SetFieldData(TktField& Field, const TktFieldData* Buffer) = 0;
    virtual TktFieldList& GetFieldList() { return *FFieldList; }
    TktFieldList& FieldList() { return GetFieldList(); }
    virtual TktField* CreateField(std::u16string_view Name, TktFieldType FieldType);
    // Every column's Dirty and Modified become false (no event).
    virtual void ClearModified();

    int32_t FieldCount() const { return FFieldList->Count(); }
    // nullptr when Index is out of range.
    TktField* GetField(int32_t Index) const;
    // An existing column of that name (ASCII case ignored) is returned unchanged.
    TktField* AddField(std::u16string_view Name, TktFieldType FieldType);
    TktField* AddCalculatedField(std::u16string_view Name, TktFieldType FieldType);
    TktField* AddDefaultField(std::u16string_view Name, TktFieldType FieldType, bool Calculated);
    TktField* FindField(std::u16string_view Name) const;
    TktField* FindField(int32_t FieldNo) const;
    bool TryFindField(std::u16string_view Name, TktField*& Field) const;
    bool TryFindField(int32_t FieldNo, TktField*& Field) const;
    // As FindField: nullptr when absent.
    TktField* FieldByName(std::u16string_view Name) const { return FindField(Name); }

    int32_t RecNo() const noexcept { return FRecNo; }
    // Ignored unless it differs and is at most RecordCount + 1; runs ClearModified.
    void SetRecNo(int32_t Value);
    // EOF is a C library macro: the cursor tests are named Bof and Eof.
    bool Bof() const;
    bool Eof() const;
    bool Empty() const { return RecordCount() == 0; }
    bool First();
    bool Last();
    bool Next();
    bool Prev();

    bool LoadingData() const noexcept { return FLoadingData; }
    void SetLoadingData(bool Value) noexcept { FLoadingData = Value; }
    const TFieldChangeEvent& OnFieldChange() const noexcept { return FOnFieldChange; }
    void SetOnFieldChange(TFieldChangeEvent Value) { FOnFieldChange = std::move(Value); }

    // Every column except "rowid" becomes modified (no event).
    void SetModified();
    // Every column becomes a default column.
    void LockFieldNames();
    // Copies Source's current record into this one, matching columns by name.
    void Assign(TktBaseDataSet& Source);
    // The column's AsInt64 of every record, sorted ascending; Distinct drops repeated values.
    void AssignToInt64List(std::u16string_view FieldName, TktInt64List& List, bool Distinct);

protected:
    bool OnRecord() const { return !Bof() && !Eof(); }

    std::unique_ptr<TktFieldList> FFieldList;
    int32_t FRecNo = 0;

private:
    bool FLoadingData = false;
    TFieldChangeEvent FOnFieldChange;
};

class TktDataSet : public TktBaseDataSet {
public:
    TktDataSet() = default;
    ~TktDataSet() override;

    int32_t GetRecordCount() const override { return FRowBuffer.Count(); }
    bool GetFieldData(const TktField& Field, TktFieldData* Buffer) const override;
    bool SetFieldData(TktField& Field, const TktFieldData* Buffer) override;

    // Appends an all-null record and makes it current.
    bool AddRecord();
    // False when the cursor is not on a record.
    bool DelRecord();
    // Frees every record and every column that is not a default column; does nothing without
    // columns or records.
    void ClearData();
    bool LocateFieldData(std::u16string_view FieldName, std::u16string_view Text);
    bool LocateFieldData(std::u16string_view FieldName, int64_t Value);
    bool LocateID(int64_t RowId) { return LocateFieldData(u"rowid", RowId); }
    // HandleNumbers: logical order (digit runs by value, letters without case) for text columns.
    void Sort(std::u16string_view FieldName, bool Ascending, bool HandleNumbers);
    // Runs of equal texts in FieldName are then sorted ascending by AltFieldName.
    void Sort(std::u16string_view FieldName, bool Ascending, bool HandleNumbers,
              std::u16string_view AltFieldName, bool AltHandleNumbers);
    // Swaps the blocks of two records (1-based).
    void Exchange(int32_t RecNo1, int32_t RecNo2);

private:
    uint8_t* CurrentBlock() const;
    void FreeRecord();
    void SortRange(TktField& Field, bool Ascending, bool HandleNumbers, int32_t L, int32_t R);

    TktList FRowBuffer;
};
