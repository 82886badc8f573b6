/*
 * Keeps table rows as raw memory blocks and lets columns read and write the row under the cursor.
 * A column forwards GetData and SetData to its data set, which finds the current block, adds the
 * column's offset and moves a typed value through the slot helpers. Offsets are dealt out when a
 * column joins the field list, so a row older than a column is lengthened on first write, and
 * ClearData repacks offsets once the rows are gone. Searching, sorting and copying move the one
 * shared cursor, so code that must not disturb it saves and restores FRecNo.
 */
#include "base/settings/KT.DataSet.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.StringUtils.h"
#include "base/core/KT.Utf8.h"
#include "graphics/bitmap/KT.Bitmap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Serves column names and the text search of LocateFieldData alike. Only ASCII letters fold, so
// "RowID" equals "rowid".
bool SameName(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Ascii);
}

bool IsTextType(TktFieldType FieldType) noexcept {
    return FieldType == TktFieldType::Str || FieldType == TktFieldType::RTF;
}

// These types keep a pointer to a heap TktFieldData in their slot. A type added here also needs
// pointer room from FieldDataSize, or the pointer would run over the next column's flag.
bool IsObjectType(TktFieldType FieldType) noexcept {
    switch (FieldType) {
    case TktFieldType::Blob:
    case TktFieldType::Int32a:
    case TktFieldType::Int64a:
        return true;
    default:
        return IsImageFieldType(FieldType);
    }
}

// ---- Record blocks: int32 length, then the bytes ----

int32_t BlockLength(const uint8_t* Block) {
    int32_t Length;
    std::memcpy(&Length, Block, sizeof(Length));
    return Length;
}

// Length leaves out the four bytes that store it: a Length of 16 allocates 20. calloc matters,
// because zero flags mark every column as unassigned and zero pointer slots are what FreeSlot
// expects on the first write.
uint8_t* NewBlock(int32_t Length) {
    auto* Block = static_cast<uint8_t*>(std::calloc(1, sizeof(int32_t) + static_cast<size_t>(Length)));
    if (Block == nullptr)
        throw std::bad_alloc();
    std::memcpy(Block, &Length, sizeof(Length));
    return Block;
}

// Zero-fills the new bytes.
uint8_t* GrowBlock(uint8_t* Block, int32_t Length) {
    // Read before realloc, since the old pointer may be dead afterwards. Length must not be below
    // it, or the memset count would turn into a huge size_t.
    const int32_t Old = BlockLength(Block);
    auto* Grown = static_cast<uint8_t*>(std::realloc(Block, sizeof(int32_t) + static_cast<size_t>(Length)));
    // After a failed realloc the old block is still valid, and the row list still refers to it.
    if (Grown == nullptr)
        throw std::bad_alloc();
    std::memset(Grown + sizeof(int32_t) + Old, 0, static_cast<size_t>(Length - Old));
    std::memcpy(Grown, &Length, sizeof(Length));
    return Grown;
}

// Slots sit behind a one-byte flag and are often unaligned: an Int in the first column starts at
// byte 5 of the block. memcpy works at any address, a cast pointer does not.
template <class T>
T ReadSlot(const uint8_t* Slot) {
    T Value;
    std::memcpy(&Value, Slot, sizeof(T));
    return Value;
}

template <class T>
void WriteSlot(uint8_t* Slot, T Value) {
    std::memcpy(Slot, &Value, sizeof(T));
}

// A null Buffer, or one holding another alternative than T, gives Zero and no error.
template <class T>
T Held(const TktFieldData* Buffer, T Zero) {
    if (Buffer == nullptr)
        return Zero;
    const T* Value = std::get_if<T>(Buffer);
    return Value ? *Value : Zero;
}

// The terminating NUL is copied too, because ReadSlotData finds the end of the text by it.
char* CopyText(const std::string& Text) {
    auto* Copy = new char[Text.size() + 1];
    std::memcpy(Copy, Text.c_str(), Text.size() + 1);
    return Copy;
}

// Frees what a Str, RTF or object slot refers to and clears it.
void FreeSlot(TktFieldType FieldType, uint8_t* Slot) {
    if (IsTextType(FieldType))
        delete[] ReadSlot<char*>(Slot);
    else if (IsObjectType(FieldType))
        delete ReadSlot<TktFieldData*>(Slot);
    // The null lets FreeSlot run again on the same slot without a double delete, and ReadSlotData
    // turns it into an empty text or the type's zero value.
    WriteSlot<void*>(Slot, nullptr);
}

TktFieldData ReadSlotData(TktFieldType FieldType, const uint8_t* Slot) {
    switch (FieldType) {
    case TktFieldType::Int:
        return ReadSlot<int32_t>(Slot);
    case TktFieldType::Int64:
    case TktFieldType::DateTime:
        return ReadSlot<int64_t>(Slot);
    case TktFieldType::Numeric:
        return ReadSlot<double>(Slot);
    case TktFieldType::Boolean:
        return Slot[0] != 0;
    case TktFieldType::Byte:
        return Slot[0];
    default:
        break;
    }
    if (IsTextType(FieldType)) {
        const char* Text = ReadSlot<const char*>(Slot);
        return std::string(Text ? Text : "");
    }
    // Copying the holder copies its shared pointer, so the caller gets the same object as the row
    // and not a duplicate of it.
    const TktFieldData* Object = ReadSlot<const TktFieldData*>(Slot);
    return Object ? *Object : ZeroFieldData(FieldType);
}

void WriteSlotData(TktFieldType FieldType, uint8_t* Slot, const TktFieldData* Buffer) {
    switch (FieldType) {
    case TktFieldType::Int:
        return WriteSlot(Slot, Held<int32_t>(Buffer, 0));
    case TktFieldType::Int64:
    case TktFieldType::DateTime:
        return WriteSlot(Slot, Held<int64_t>(Buffer, 0));
    case TktFieldType::Numeric:
        return WriteSlot(Slot, Held<double>(Buffer, 0.0));
    case TktFieldType::Boolean:
        return WriteSlot<uint8_t>(Slot, Held<bool>(Buffer, false) ? 1 : 0);
    case TktFieldType::Byte:
        return WriteSlot<uint8_t>(Slot, Held<uint8_t>(Buffer, 0));
    default:
        break;
    }
    // The old copy is always released: text copies and object holders belong to the record alone
    // (objects themselves are shared, so a value handed on by TakeData stays alive elsewhere).
    FreeSlot(FieldType, Slot);
    // With no Buffer the slot stays at the null that FreeSlot left, so clearing a value and
    // releasing its memory are one step.
    if (Buffer == nullptr)
        return;
    if (IsTextType(FieldType)) {
        if (const auto* Text = std::get_if<std::string>(Buffer))
            WriteSlot(Slot, CopyText(*Text));
    } else if (IsObjectType(FieldType))
        WriteSlot(Slot, new TktFieldData(*Buffer));
}

} // namespace

// The flag byte is not counted here; TktFieldList::Add puts it on top. The 8 covers 64-bit
// integers, doubles and pointers alike, and must match what ReadSlotData and WriteSlotData move
// for the type.
int32_t FieldDataSize(TktFieldType FieldType) noexcept {
    switch (FieldType) {
    case TktFieldType::Int:
        return 4;
    case TktFieldType::Boolean:
    case TktFieldType::Byte:
        return 1;
    case TktFieldType::Null:
    case TktFieldType::PropSet:
    case TktFieldType::Float2:
    case TktFieldType::Matrix:
        return 0;
    default:
        return 8;
    }
}

// ---- TktField ----

TktField::TktField(TktBaseDataSet* ADataSet, std::u16string AFieldName, TktFieldType AFieldType)
    : TktBaseField(AFieldType), FFieldName(std::move(AFieldName)), FBaseDataSet(ADataSet) {}

bool TktField::GetData(TktFieldData* Buffer) const {
    return FBaseDataSet->GetFieldData(*this, Buffer);
}

bool TktField::SetData(const TktFieldData* Buffer) {
    return FBaseDataSet->SetFieldData(*this, Buffer);
}

void TktField::SetModified(bool Value) {
    // The event fires on a change of the flag, not on each write: a second setter call on a column
    // that is already modified stays silent until ClearModified has run.
    if (FBaseDataSet->LoadingData() || Value == Modified())
        return;
    TktBaseField::SetModified(Value);
    if (FBaseDataSet->OnFieldChange())
        FBaseDataSet->OnFieldChange()(FBaseDataSet, this);
}

// ---- TktFieldList ----

int32_t TktFieldList::Add(TktField* Field) {
    // Each column takes its data size plus one flag byte. Int, Boolean and Str added in that order
    // get offsets 0, 5 and 7, and the next column would start at 16.
    Field->FFieldNo = ++FLastFieldNo;
    Field->FDataOffset = FNextDataOffset;
    Field->FDataSize = FieldDataSize(Field->FieldType());
    FNextDataOffset += Field->FDataSize + 1;
    return TktObjectList::Add(Field);
}

// Offsets start again at 0, so no row with values in the old layout may be in use after this.
void TktFieldList::Clear() noexcept {
    TktObjectList::Clear();
    FLastFieldNo = 0;
    FNextDataOffset = 0;
}

// ---- TktBaseDataSet ----

TktBaseDataSet::TktBaseDataSet() : FFieldList(std::make_unique<TktFieldList>()) {}

TktBaseDataSet::~TktBaseDataSet() = default;

bool TktBaseDataSet::GetFieldData(const TktField& Field, TktFieldData* Buffer) const {
    if (Buffer != nullptr)
        *Buffer = ZeroFieldData(Field.FieldType());
    return false;
}

TktField* TktBaseDataSet::CreateField(std::u16string_view Name, TktFieldType FieldType) {
    return new TktField(this, std::u16string(Name), FieldType);
}

void TktBaseDataSet::ClearModified() {
    for (int32_t i = 0; i < FieldCount(); ++i) {
        TktField* Field = GetField(i);
        Field->SetDirty(false);
        // The qualified call goes past TktField::SetModified, which would fire OnFieldChange for
        // every column on each cursor move.
        Field->TktBaseField::SetModified(false);
    }
}

TktField* TktBaseDataSet::GetField(int32_t Index) const {
    if (Index < 0 || Index >= FieldCount())
        return nullptr;
    return FFieldList->Items(Index);
}

TktField* TktBaseDataSet::AddField(std::u16string_view Name, TktFieldType FieldType) {
    // The requested type is not compared, so the caller may get a column of another type than it
    // asked for.
    if (TktField* Existing = FindField(Name))
        return Existing;
    // The unique_ptr keeps the column until the list has taken it, so an exception from Add does
    // not leak it.
    std::unique_ptr<TktField> Field(CreateField(Name, FieldType));
    GetFieldList().Add(Field.get());
    return Field.release();
}

TktField* TktBaseDataSet::AddCalculatedField(std::u16string_view Name, TktFieldType FieldType) {
    TktField* Field = AddField(Name, FieldType);
    Field->FCalculated = true;
    return Field;
}

TktField* TktBaseDataSet::AddDefaultField(std::u16string_view Name, TktFieldType FieldType, bool Calculated) {
    TktField* Field = AddField(Name, FieldType);
    // AddField may have returned an existing column; its flags are overwritten here. Default
    // columns are the ones that ClearData keeps.
    Field->FDefaultField = true;
    Field->FCalculated = Calculated;
    return Field;
}

TktField* TktBaseDataSet::FindField(std::u16string_view Name) const {
    for (int32_t i = 0; i < FieldCount(); ++i)
        if (SameName(GetField(i)->FieldName(), Name))
            return GetField(i);
    return nullptr;
}

TktField* TktBaseDataSet::FindField(int32_t FieldNo) const {
    for (int32_t i = 0; i < FieldCount(); ++i)
        if (GetField(i)->FieldNo() == FieldNo)
            return GetField(i);
    return nullptr;
}

bool TktBaseDataSet::TryFindField(std::u16string_view Name, TktField*& Field) const {
    Field = FindField(Name);
    return Field != nullptr;
}

bool TktBaseDataSet::TryFindField(int32_t FieldNo, TktField*& Field) const {
    Field = FindField(FieldNo);
    return Field != nullptr;
}

void TktBaseDataSet::SetRecNo(int32_t Value) {
    // One past the last row is allowed because that is the Eof position: with 3 rows, 4 is
    // accepted and 5 is ignored.
    if (Value == FRecNo || Value > RecordCount() + 1)
        return;
    FRecNo = Value;
    ClearModified();
}

bool TktBaseDataSet::Bof() const {
    return RecordCount() == 0 || FRecNo < 1;
}

bool TktBaseDataSet::Eof() const {
    return RecordCount() == 0 || FRecNo > RecordCount();
}

bool TktBaseDataSet::First() {
    // Without rows the cursor goes to 0 here and to 1 in Last, the places before and behind an
    // empty table; Bof and Eof are both true there.
    SetRecNo(RecordCount() > 0 ? 1 : 0);
    return !Bof();
}

bool TktBaseDataSet::Last() {
    SetRecNo(RecordCount() > 0 ? RecordCount() : 1);
    return !Eof();
}

bool TktBaseDataSet::Next() {
    // From the last of 3 rows this moves to 4 and answers false; a further call stays there. From
    // 0 it moves to the first row.
    if (!Eof())
        SetRecNo(FRecNo + 1);
    return !Eof();
}

bool TktBaseDataSet::Prev() {
    if (!Bof())
        SetRecNo(FRecNo - 1);
    return !Bof();
}

void TktBaseDataSet::SetModified() {
    for (int32_t i = 0; i < FieldCount(); ++i)
        if (!SameName(GetField(i)->FieldName(), u"rowid"))
            GetField(i)->TktBaseField::SetModified(true);
}

void TktBaseDataSet::LockFieldNames() {
    for (int32_t i = 0; i < FieldCount(); ++i)
        GetField(i)->FDefaultField = true;
}

// Columns that Source lacks keep their value. The cursors of both sets stay where they are, so
// each must already be on the wanted record.
void TktBaseDataSet::Assign(TktBaseDataSet& Source) {
    for (int32_t i = 0; i < FieldCount(); ++i) {
        TktField* Dest = GetField(i);
        TktField* From = Source.FindField(Dest->FieldName());
        if (From == nullptr)
            continue;
        const TktFieldType Type = Dest->FieldType();
        // Images are copied by content into the bitmap of this record, so later changes to one
        // side do not show in the other.
        if (IsImageFieldType(Type) && Type == From->FieldType()) {
            // Dates cannot take the text route below: AsString gives a formatted local time, while
            // SetAsString expects a whole number for a DateTime column and would raise.
            if (From->IsNull())
                Dest->Clear();
            else if (TktBitmap* Bitmap = Dest->GetBitmap())
                Bitmap->Assign(*From->GetBitmap());
        } else if (Type == TktFieldType::DateTime)
            Dest->SetAsDateTime(From->AsDateTime());
        else if (Type == TktFieldType::Boolean)
            Dest->SetAsBoolean(From->AsBoolean());
        else
            Dest->SetAsString(From->AsString());
    }
}

void TktBaseDataSet::AssignToInt64List(std::u16string_view FieldName, TktInt64List& List, bool Distinct) {
    TktField* Field = FindField(FieldName);
    if (Field == nullptr)
        return;
    // Reading a column of every row means moving the cursor, so its place is put back on both the
    // normal and the error path.
    const int32_t Saved = FRecNo;
    try {
        for (int32_t Rec = 1; Rec <= RecordCount(); ++Rec) {
            SetRecNo(Rec);
            List.Add(Field->AsInt64());
        }
    } catch (...) {
        SetRecNo(Saved);
        throw;
    }
    SetRecNo(Saved);
    List.Sort();
    // Equal values are neighbours after the sort. Going backwards keeps the indexes still to be
    // visited valid when Delete closes the gap: 1, 3, 3 loses index 2 and becomes 1, 3.
    if (Distinct)
        for (int32_t i = List.Count() - 1; i > 0; --i)
            if (List.Values()[static_cast<size_t>(i)] == List.Values()[static_cast<size_t>(i - 1)])
                List.Delete(i);
}

// ---- TktDataSet ----

TktDataSet::~TktDataSet() {
    // Rows go before columns, because the type of a column tells how to release what its slots
    // point to.
    ClearData();
    // The columns go here, while their SetData still reaches this class.
    FFieldList->Clear();
    // ClearData returns early when there are no columns, so rows added to a set without columns
    // are still here.
    for (int32_t i = 0; i < FRowBuffer.Count(); ++i)
        std::free(FRowBuffer.Items(i));
}

uint8_t* TktDataSet::CurrentBlock() const {
    if (!OnRecord())
        return nullptr;
    return static_cast<uint8_t*>(FRowBuffer.Items(FRecNo - 1));
}

bool TktDataSet::GetFieldData(const TktField& Field, TktFieldData* Buffer) const {
    const uint8_t* Block = CurrentBlock();
    // Off a record, or for a type without a slot, the base answers with the zero value and false.
    if (Block == nullptr || Field.DataSize() == 0)
        return TktBaseDataSet::GetFieldData(Field, Buffer);
    // The row was made before this column was added. With an Int column alone its length is 5, and
    // a Boolean added later needs 7. The value counts as unassigned and Buffer is left as it was.
    if (BlockLength(Block) < Field.DataOffset() + Field.DataSize() + 1)
        return false;
    const uint8_t* Flag = Block + sizeof(int32_t) + Field.DataOffset();
    if (Buffer != nullptr)
        *Buffer = ReadSlotData(Field.FieldType(), Flag + 1);
    return *Flag != 0;
}

bool TktDataSet::SetFieldData(TktField& Field, const TktFieldData* Buffer) {
    uint8_t* Block = CurrentBlock();
    if (Block == nullptr || Field.DataSize() == 0)
        return false;
    const int32_t Needed = Field.DataOffset() + Field.DataSize() + 1;
    if (BlockLength(Block) < Needed) {
        // realloc may move the block, so the list entry must be replaced before anything else
        // looks up this row.
        Block = GrowBlock(Block, Needed);
        FRowBuffer.SetItems(FRecNo - 1, Block);
    }
    uint8_t* Flag = Block + sizeof(int32_t) + Field.DataOffset();
    *Flag = Buffer != nullptr ? 1 : 0;
    WriteSlotData(Field.FieldType(), Flag + 1, Buffer);
    return true;
}

bool TktDataSet::AddRecord() {
    int32_t Length = 0;
    if (FieldCount() > 0) {
        // Offsets rise in the order of the columns, so the end of the last column is the length of
        // the whole row.
        const TktField* LastField = GetField(FieldCount() - 1);
        Length = LastField->DataOffset() + LastField->DataSize() + 1;
    }
    FRowBuffer.Add(NewBlock(Length));
    SetRecNo(RecordCount());
    return true;
}

void TktDataSet::FreeRecord() {
    for (int32_t i = 0; i < FieldCount(); ++i)
        GetField(i)->ClearLow();
    // The block is looked up again after the loop, since SetFieldData may have replaced it with a
    // longer one.
    std::free(FRowBuffer.Items(FRecNo - 1));
    FRowBuffer.SetItems(FRecNo - 1, nullptr);
}

bool TktDataSet::DelRecord() {
    if (!OnRecord())
        return false;
    FreeRecord();
    FRowBuffer.Delete(FRecNo - 1);
    // The cursor keeps its number and so shows the following row. After deleting row 3 of 3 it
    // would be past the end and steps back to 2.
    if (RecordCount() == 0)
        FRecNo = 0;
    else if (FRecNo > RecordCount())
        FRecNo = RecordCount();
    return true;
}

void TktDataSet::ClearData() {
    if (FieldCount() == 0 || RecordCount() == 0)
        return;
    for (int32_t Rec = 1; Rec <= RecordCount(); ++Rec) {
        // FreeRecord works on the current record, so the cursor has to walk along. It is set
        // directly, and the flags are cleared once at the end.
        FRecNo = Rec;
        FreeRecord();
    }
    FRowBuffer.Clear();
    // Backwards, so that a deletion does not shift the columns still to be checked.
    for (int32_t i = FieldCount() - 1; i >= 0; --i)
        if (!GetField(i)->DefaultField())
            FFieldList->Delete(i);
    // Closing the gaps of the deleted columns is possible just because no row is left that uses
    // the old offsets.
    int32_t Offset = 0;
    for (int32_t i = 0; i < FieldCount(); ++i) {
        TktField* Field = GetField(i);
        Field->FFieldNo = i;
        Field->FDataOffset = Offset;
        Offset += Field->DataSize() + 1;
    }
    FRecNo = 0;
    ClearModified();
}

bool TktDataSet::LocateFieldData(std::u16string_view FieldName, std::u16string_view Text) {
    TktField* Field = FindField(FieldName);
    if (Field == nullptr)
        return false;
    if (SameName(Field->AsString(), Text))
        return true;
    ClearModified();
    for (int32_t Rec = 1; Rec <= RecordCount(); ++Rec) {
        // Set directly, because SetRecNo would clear the flags of all columns at every step. A
        // search without a match ends on the last row.
        FRecNo = Rec;
        if (SameName(Field->AsString(), Text))
            return true;
    }
    return false;
}

bool TktDataSet::LocateFieldData(std::u16string_view FieldName, int64_t Value) {
    TktField* Field = FindField(FieldName);
    if (Field == nullptr)
        return false;
    // A match on the current row wins, even when an earlier row has the same value.
    if (OnRecord() && Field->AsInt64() == Value)
        return true;
    ClearModified();
    for (int32_t Rec = 1; Rec <= RecordCount(); ++Rec) {
        FRecNo = Rec;
        if (Field->AsInt64() == Value)
            return true;
    }
    return false;
}

void TktDataSet::Exchange(int32_t RecNo1, int32_t RecNo2) {
    // Only the block pointers change places. The cursor keeps its number, so if it stands on one
    // of the two it now shows the other row.
    FRowBuffer.Exchange(RecNo1 - 1, RecNo2 - 1);
}

namespace {

bool IsNumericSortType(TktFieldType FieldType) {
    return FieldType == TktFieldType::Int || FieldType == TktFieldType::Int64 ||
           FieldType == TktFieldType::Numeric || FieldType == TktFieldType::DateTime;
}

// Holds a copy of the value, so the pivot of SortRange stays the same while rows are exchanged and
// the cursor moves. One of the two members is filled, depending on the column type.
struct TSortKey {
    double Number = 0;
    std::u16string Text;
};

TSortKey ReadSortKey(const TktField& Field) {
    if (Field.FieldType() == TktFieldType::DateTime)
        return {static_cast<double>(Field.AsInt64()), {}};
    if (IsNumericSortType(Field.FieldType()))
        return {Field.AsDouble(), {}};
    return {0, Field.AsString()};
}

int32_t CompareKeys(const TSortKey& A, const TSortKey& B, bool Numeric, bool HandleNumbers) {
    if (Numeric)
        return A.Number < B.Number ? -1 : (A.Number > B.Number ? 1 : 0);
    if (HandleNumbers)
        return CompareLogical(A.Text, B.Text);
    return A.Text.compare(B.Text) < 0 ? -1 : (A.Text == B.Text ? 0 : 1);
}

} // namespace

// Quicksort on rows L to R, both included and 1-based. Rows with equal keys may change their
// order.
void TktDataSet::SortRange(TktField& Field, bool Ascending, bool HandleNumbers, int32_t L, int32_t R) {
    const bool Numeric = IsNumericSortType(Field.FieldType());
    const int32_t Sign = Ascending ? 1 : -1;
    // The column shows the value of the current row, so the cursor must be on Rec before the key
    // is read. Sign turns the result round for descending order.
    auto Compare = [&](int32_t Rec, const TSortKey& Pivot) {
        SetRecNo(Rec);
        return Sign * CompareKeys(ReadSortKey(Field), Pivot, Numeric, HandleNumbers);
    };
    int32_t I;
    do {
        SetRecNo((L + R) / 2);
        const TSortKey Pivot = ReadSortKey(Field);
        I = L;
        int32_t J = R;
        do {
            while (Compare(I, Pivot) < 0)
                ++I;
            while (Compare(J, Pivot) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    Exchange(I, J);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            SortRange(Field, Ascending, HandleNumbers, L, J);
        // The left part is sorted by recursion, the right part by another turn of the loop. In the
        // example rows 2 and 3 follow, giving 1, 2, 3.
        L = I;
    } while (I < R);
}

namespace {

// Sets the record number back when the scope ends, also when an error passes.
class TRecNoKeeper {
public:
    explicit TRecNoKeeper(TktBaseDataSet& DataSet) : FDataSet(DataSet), FRecNo(DataSet.RecNo()) {}
    // Restores the position and not the row: after a sort the same number may show different data.
    ~TRecNoKeeper() { FDataSet.SetRecNo(FRecNo); }
    TRecNoKeeper(const TRecNoKeeper&) = delete;
    TRecNoKeeper& operator=(const TRecNoKeeper&) = delete;

private:
    TktBaseDataSet& FDataSet;
    int32_t FRecNo;
};

} // namespace

void TktDataSet::Sort(std::u16string_view FieldName, bool Ascending, bool HandleNumbers) {
    TRecNoKeeper Keeper(*this);
    TktField* Field = FindField(FieldName);
    if (Field != nullptr && RecordCount() > 1)
        SortRange(*Field, Ascending, HandleNumbers, 1, RecordCount());
}

void TktDataSet::Sort(std::u16string_view FieldName, bool Ascending, bool HandleNumbers,
                      std::u16string_view AltFieldName, bool AltHandleNumbers) {
    if (RecordCount() == 0)
        return;
    TRecNoKeeper Keeper(*this);
    // Must come first, since the loop below finds equal texts only where they are neighbours.
    Sort(FieldName, Ascending, HandleNumbers);
    TktField* Field = FindField(FieldName);
    TktField* AltField = FindField(AltFieldName);
    if (Field == nullptr || AltField == nullptr || FieldName == AltFieldName)
        return;
    int32_t Start = 1;
    while (Start <= RecordCount()) {
        SetRecNo(Start);
        const std::u16string Text = Field->AsString();
        // End grows to the last row with the same text. For a, a, b the first run is 1 to 2 and
        // gets sorted by AltField; the next starts at 3 and, being a single row, is left alone.
        int32_t End = Start;
        while (End < RecordCount()) {
            SetRecNo(End + 1);
            if (Field->AsString() != Text)
                break;
            ++End;
        }
        if (End > Start)
            SortRange(*AltField, true, AltHandleNumbers, Start, End);
        Start = End + 1;
    }
}
