/*
 * Exercises an in-memory table: columns laid out in a record block, a cursor that picks the record
 * the field objects read and write, and the searching, sorting, copying and change events built on
 * both. Most tests share a fixture with an "id" and a "name" column, add records, and then use the
 * two column pointers, whose values follow the cursor. Record numbers run from 1, with 0 before
 * the first record and the count plus 1 after the last. Adding, deleting and searching move the
 * cursor, so the order of calls matters.
 */
#include "base/settings/KT.DataSet.h"

#include "base/core/KT.Exceptions.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

class DataSetTest : public ::testing::Test {
protected:
    // Adds one record per text in column "name" and its index in column "id".
    void Fill(const std::vector<std::u16string>& Names) {
        // AddRecord leaves the cursor on the new record, so both setters write there. After two
        // texts the cursor stays on record 2, whose id is 1.
        for (size_t i = 0; i < Names.size(); ++i) {
            Set.AddRecord();
            Name->SetAsString(Names[i]);
            Id->SetAsInteger(static_cast<int32_t>(i));
        }
    }
    // Walks the cursor down the column and leaves it on the last record, so a test that checks
    // RecNo has to do so before calling this.
    std::vector<std::u16string> Column(TktField* Field) {
        std::vector<std::u16string> Values;
        for (int32_t Rec = 1; Rec <= Set.RecordCount(); ++Rec) {
            Set.SetRecNo(Rec);
            Values.push_back(Field->AsString());
        }
        return Values;
    }

    // Members are built in declaration order. Set has to stay above the two fields, because their
    // initializers already call it.
    TktDataSet Set;
    TktField* Id = Set.AddField(u"id", TktFieldType::Int);
    TktField* Name = Set.AddField(u"name", TktFieldType::Str);
};

} // namespace

// A column takes its data size plus one byte: 0 + 4 + 1 puts the text column at 5, and 5 + 8 + 1
// puts the Boolean column at 14.
TEST(DataSetLayout, ColumnsGetNumbersOffsetsAndSizes) {
    TktDataSet Set;
    TktField* A = Set.AddField(u"a", TktFieldType::Int);
    TktField* B = Set.AddField(u"b", TktFieldType::Str);
    TktField* C = Set.AddField(u"c", TktFieldType::Boolean);
    EXPECT_EQ(std::make_tuple(A->FieldNo(), A->DataOffset(), A->DataSize()), std::make_tuple(1, 0, 4));
    EXPECT_EQ(std::make_tuple(B->FieldNo(), B->DataOffset(), B->DataSize()), std::make_tuple(2, 5, 8));
    EXPECT_EQ(std::make_tuple(C->FieldNo(), C->DataOffset(), C->DataSize()), std::make_tuple(3, 14, 1));
    // A name that exists in another case gives the existing column with its type.
    EXPECT_EQ(Set.AddField(u"B", TktFieldType::Int), B);
    EXPECT_EQ(B->FieldType(), TktFieldType::Str);
    EXPECT_EQ(Set.FieldCount(), 3);
    EXPECT_EQ(Set.FindField(u"C"), C);
    // FindField with a number matches the field number, which starts at 1 here, while GetField
    // takes an index from 0. With three columns, index 3 is therefore already out of range and
    // gives null.
    EXPECT_EQ(Set.FindField(2), B);
    EXPECT_EQ(Set.FieldByName(u"x"), nullptr);
    EXPECT_EQ(Set.GetField(3), nullptr);
    EXPECT_EQ(Set.GetField(-1), nullptr);
}

TEST_F(DataSetTest, ValuesFollowTheCursor) {
    TktField* Flag = Set.AddField(u"flag", TktFieldType::Boolean);
    TktField* When = Set.AddField(u"when", TktFieldType::DateTime);
    Fill({u"alpha", u"beta"});
    // Fill has left the cursor on record 2, so these two values belong to "beta". The same columns
    // stay null in record 1 and read as false there.
    Flag->SetAsBoolean(true);
    When->SetAsSQLTime(123456789);
    Set.SetRecNo(1);
    EXPECT_EQ(Name->AsString(), u"alpha");
    EXPECT_EQ(Id->AsInteger(), 0);
    EXPECT_TRUE(Flag->IsNull());
    EXPECT_FALSE(Flag->AsBoolean());
    Set.SetRecNo(2);
    EXPECT_EQ(Name->AsString(), u"beta");
    EXPECT_TRUE(Flag->AsBoolean());
    EXPECT_EQ(When->AsSQLTime(), 123456789);
    Name->Clear();
    EXPECT_TRUE(Name->IsNull());
    EXPECT_EQ(Name->AsString(), u"");
}

TEST_F(DataSetTest, ColumnAddedAfterRecordsGrowsTheBlock) {
    Fill({u"a"});
    TktField* Later = Set.AddField(u"later", TktFieldType::Int64);
    EXPECT_TRUE(Later->IsNull());
    // 2^40 needs more than 32 bits, so a column given too little room in the enlarged record would
    // lose the value or damage its neighbour "name".
    Later->SetAsInt64(int64_t(1) << 40);
    EXPECT_EQ(Later->AsInt64(), int64_t(1) << 40);
    EXPECT_EQ(Name->AsString(), u"a");
}

TEST_F(DataSetTest, ObjectColumnsHoldTheirObjects) {
    TktField* Ids = Set.AddField(u"ids", TktFieldType::Int64a);
    Fill({u"a", u"b"});
    // Asking for the list creates it in the current record only, here record 2. Record 1 is
    // checked with IsNull instead, since asking for its list would create one.
    ASSERT_NE(Ids->GetInt64List(), nullptr);
    Ids->GetInt64List()->Add(int64_t(7));
    Set.SetRecNo(1);
    EXPECT_TRUE(Ids->IsNull());
    Set.SetRecNo(2);
    EXPECT_EQ(Ids->GetInt64List()->Count(), 1);
    EXPECT_TRUE(Set.DelRecord());
}

TEST(DataSetValueless, ColumnsWithoutStorageRefuseValues) {
    for (TktFieldType Type :
         {TktFieldType::Null, TktFieldType::PropSet, TktFieldType::Float2, TktFieldType::Matrix}) {
        TktDataSet Set;
        TktField* Field = Set.AddField(u"f", Type);
        Set.AddRecord();
        EXPECT_EQ(Field->DataSize(), 0);
        TktFieldData Value = int32_t(5);
        // Both calls report failure, yet GetData still overwrites the 5 with the zero value of the
        // type, so a caller never sees its old buffer content as data.
        EXPECT_FALSE(Field->SetData(&Value));
        EXPECT_FALSE(Field->GetData(&Value));
        EXPECT_TRUE(Value == ZeroFieldData(Type));
    }
}

TEST_F(DataSetTest, CursorMovesAndLimits) {
    EXPECT_FALSE(Set.First());
    EXPECT_EQ(Set.RecNo(), 0);
    // In an empty set the position after the last record is 0 + 1, so a failed Last ends on 1
    // while a failed First ends on 0.
    EXPECT_FALSE(Set.Last());
    EXPECT_EQ(Set.RecNo(), 1);
    EXPECT_TRUE(Set.Empty());
    EXPECT_TRUE(Set.Bof());
    EXPECT_TRUE(Set.Eof());

    Fill({u"a", u"b", u"c"});
    EXPECT_TRUE(Set.First());
    EXPECT_TRUE(Set.Next());
    EXPECT_TRUE(Set.Next());
    // The third step goes from record 3 to position 4, past the end: the move happens although the
    // result is false. Prev mirrors this by stepping from 1 to 0.
    EXPECT_FALSE(Set.Next());
    EXPECT_TRUE(Set.Eof());
    EXPECT_EQ(Set.RecNo(), 4);
    Set.SetRecNo(5);
    EXPECT_EQ(Set.RecNo(), 4);
    EXPECT_TRUE(Set.Last());
    EXPECT_EQ(Set.RecNo(), 3);
    EXPECT_TRUE(Set.Prev());
    EXPECT_TRUE(Set.Prev());
    EXPECT_FALSE(Set.Prev());
    EXPECT_EQ(Set.RecNo(), 0);
    // Off the records, reading gives zero values and writing is refused.
    EXPECT_EQ(Name->AsString(), u"");
    TktFieldData Value = int32_t(1);
    EXPECT_FALSE(Id->SetData(&Value));
}

TEST_F(DataSetTest, DelRecordKeepsTheCursorOnARecord) {
    Fill({u"a", u"b", u"c"});
    Set.SetRecNo(2);
    // The next record moves up into the freed number, so the cursor stays on 2 and shows "c".
    // Deleting that last record leaves no successor, and the cursor falls back to 1, then to 0.
    EXPECT_TRUE(Set.DelRecord());
    EXPECT_EQ(Set.RecNo(), 2);
    EXPECT_EQ(Name->AsString(), u"c");
    EXPECT_TRUE(Set.DelRecord());
    EXPECT_EQ(Set.RecNo(), 1);
    EXPECT_EQ(Name->AsString(), u"a");
    EXPECT_TRUE(Set.DelRecord());
    EXPECT_EQ(Set.RecNo(), 0);
    EXPECT_FALSE(Set.DelRecord());
}

TEST_F(DataSetTest, ClearDataKeepsOnlyDefaultColumns) {
    // Without records nothing is removed.
    Set.ClearData();
    EXPECT_EQ(Set.FieldCount(), 2);

    TktField* Keep = Set.AddDefaultField(u"keep", TktFieldType::Str, true);
    EXPECT_TRUE(Keep->Calculated());
    Fill({u"a", u"b"});
    Keep->SetAsString(u"kept text");
    // Removes the records together with "id" and "name", which were added by AddField, so the rest
    // of the test works with Keep alone.
    Set.ClearData();
    ASSERT_EQ(Set.FieldCount(), 1);
    EXPECT_EQ(Set.GetField(0), Keep);
    EXPECT_EQ(Keep->FieldNo(), 0);
    EXPECT_EQ(Keep->DataOffset(), 0);
    EXPECT_EQ(Set.RecordCount(), 0);
    EXPECT_EQ(Set.RecNo(), 0);
    Set.AddRecord();
    // The text written before ClearData must not show up in the new record, even though the column
    // object is the same.
    EXPECT_TRUE(Keep->IsNull());
    Keep->SetAsString(u"again");
    EXPECT_EQ(Keep->AsString(), u"again");
}

TEST_F(DataSetTest, LocateByTextAndNumber) {
    TktField* RowId = Set.AddField(u"RowId", TktFieldType::Int64);
    Fill({u"Alpha", u"Beta", u"Gamma"});
    for (int32_t Rec = 1; Rec <= 3; ++Rec) {
        Set.SetRecNo(Rec);
        RowId->SetAsInt64(100 + Rec);
    }
    // Text is matched without regard to case. LocateID(101) searches the "RowId" column, which
    // holds 101 to 103, and not "id", which holds 0 to 2.
    EXPECT_TRUE(Set.LocateFieldData(u"name", u"beta"));
    EXPECT_EQ(Set.RecNo(), 2);
    EXPECT_TRUE(Set.LocateID(101));
    EXPECT_EQ(Set.RecNo(), 1);
    EXPECT_FALSE(Set.LocateFieldData(u"name", u"delta"));
    // A search without a match does not return to its starting record: it began on 1 and ends on
    // the last record, 3.
    EXPECT_EQ(Set.RecNo(), 3);
    EXPECT_FALSE(Set.LocateFieldData(u"id", int64_t(9)));
    EXPECT_EQ(Set.RecNo(), 3);
}

TEST_F(DataSetTest, SortTextPlainAndLogical) {
    Fill({u"10", u"9", u"1a"});
    Set.SetRecNo(2);
    // Plain order compares character by character, so "10" and "1a" come before "9". Logical order
    // compares digit runs as numbers: 1, 9, 10.
    Set.Sort(u"name", true, false);
    EXPECT_EQ(Column(Name), (std::vector<std::u16string>{u"10", u"1a", u"9"}));
    Set.Sort(u"name", true, true);
    EXPECT_EQ(Column(Name), (std::vector<std::u16string>{u"1a", u"9", u"10"}));
    Set.SetRecNo(2);
    Set.Sort(u"name", false, true);
    EXPECT_EQ(Set.RecNo(), 2);
    EXPECT_EQ(Column(Name), (std::vector<std::u16string>{u"10", u"9", u"1a"}));
}

TEST_F(DataSetTest, SortNumbersAndByAlternativeColumn) {
    TktField* Group = Set.AddField(u"group", TktFieldType::Str);
    Fill({u"d", u"b", u"c", u"a", u"e"});
    const std::vector<std::u16string> Groups{u"y", u"x", u"y", u"x", u"x"};
    for (int32_t Rec = 1; Rec <= 5; ++Rec) {
        Set.SetRecNo(Rec);
        Group->SetAsString(Groups[static_cast<size_t>(Rec - 1)]);
    }
    Set.Sort(u"id", false, false);
    EXPECT_EQ(Column(Id), (std::vector<std::u16string>{u"4", u"3", u"2", u"1", u"0"}));
    // Equal groups are ordered by name. The sort before left the "x" records as e, a, b, so the
    // result a, b, e can't come from keeping their earlier order.
    Set.Sort(u"group", true, false, u"name", false);
    EXPECT_EQ(Column(Group), (std::vector<std::u16string>{u"x", u"x", u"x", u"y", u"y"}));
    EXPECT_EQ(Column(Name), (std::vector<std::u16string>{u"a", u"b", u"e", u"c", u"d"}));
}

TEST_F(DataSetTest, AssignCopiesMatchingColumnsByName) {
    TktDataSet Source;
    TktField* SourceName = Source.AddField(u"NAME", TktFieldType::Str);
    TktField* SourceId = Source.AddField(u"id", TktFieldType::Str);
    Source.AddField(u"other", TktFieldType::Int);
    Source.AddRecord();
    SourceName->SetAsString(u"copied");
    SourceId->SetAsString(u"42");
    Set.AddRecord();
    // Columns pair up by name without regard to case, and values are converted to the target's
    // type: the text "42" arrives as the number 42. "other" has no partner and is skipped. Both
    // sets need a current record.
    Set.Assign(Source);
    EXPECT_EQ(Name->AsString(), u"copied");
    EXPECT_EQ(Id->AsInteger(), 42);
    // Text that does not fit a numeric column raises.
    SourceId->SetAsString(u"x");
    EXPECT_THROW(Set.Assign(Source), Exception);
}

TEST_F(DataSetTest, AssignToInt64ListSortsAndRestoresTheCursor) {
    Fill({u"a", u"b", u"c", u"d"});
    const std::vector<int32_t> Ids{5, 3, 5, 1};
    for (int32_t Rec = 1; Rec <= 4; ++Rec) {
        Set.SetRecNo(Rec);
        Id->SetAsInteger(Ids[static_cast<size_t>(Rec - 1)]);
    }
    Set.SetRecNo(2);
    TktInt64List All;
    // The ids 5, 3, 5, 1 arrive sorted, with the second 5 dropped only when distinct values are
    // asked for. The column is read over all records, yet the cursor returns to 2.
    Set.AssignToInt64List(u"id", All, false);
    EXPECT_EQ(std::vector<uint64_t>(All.Values().begin(), All.Values().end()),
              (std::vector<uint64_t>{1, 3, 5, 5}));
    TktInt64List Distinct;
    Set.AssignToInt64List(u"id", Distinct, true);
    EXPECT_EQ(std::vector<uint64_t>(Distinct.Values().begin(), Distinct.Values().end()),
              (std::vector<uint64_t>{1, 3, 5}));
    EXPECT_EQ(Set.RecNo(), 2);
}

TEST_F(DataSetTest, FieldChangesFireTheEventUnlessLoading) {
    std::vector<TktField*> Changed;
    Set.SetOnFieldChange([&](TktBaseDataSet* DataSet, TktField* Field) {
        EXPECT_EQ(DataSet, &Set);
        Changed.push_back(Field);
    });
    Set.AddRecord();
    Name->SetAsString(u"x");
    // One entry shows that adding the record raised no event of its own and that the setter raised
    // exactly one.
    EXPECT_EQ(Changed, (std::vector<TktField*>{Name}));
    EXPECT_TRUE(Name->Modified());
    Set.ClearModified();
    EXPECT_FALSE(Name->Modified());
    // While loading, a setter stores its value but neither raises the event nor marks the field as
    // modified.
    Set.SetLoadingData(true);
    Id->SetAsInteger(3);
    EXPECT_EQ(Changed.size(), 1u);
    EXPECT_FALSE(Id->Modified());
    Set.SetLoadingData(false);
    Set.AddField(u"ROWID", TktFieldType::Int64);
    // Marks fields without raising events and passes over the row id column, whose name is
    // recognised in any case.
    Set.SetModified();
    EXPECT_TRUE(Id->Modified());
    EXPECT_FALSE(Set.FindField(u"rowid")->Modified());
    EXPECT_EQ(Changed.size(), 1u);
}
