// Data objects into data sets and back, and the row-id set bridges.
#include "data/support/CR.DataCompat.h"

#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "data/test/KT.DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Rows of (rowid Int64, title String, data Blob).
TDataRow Row(int64_t Id, std::u16string_view Title) {
    TDataRow row =
        MakeRow({{u"rowid", TFieldKind::Int64}, {u"title", TFieldKind::String}, {u"data", TFieldKind::Blob}});
    row.GetValuePtr(0)->SetAsInt64(Id);
    row.GetValuePtr(1)->SetAsString(Title);
    return row;
}

TDataObjListRef Objects(std::vector<TDataRow> Rows) {
    return NewDataObjList(std::move(Rows));
}

std::vector<uint64_t> ValuesOf(const TktInt64List& List) {
    return {List.Values().begin(), List.Values().end()};
}

} // namespace

TEST(DataCompat, CopyValueIntoAField) {
    TktDataSet set;
    TktField* field = set.AddField(u"n", TktFieldType::Int64);
    set.AddRecord();
    field->SetAsInt64(7);

    TDataRow row = MakeRow({{u"n", TFieldKind::Int64}, {u"d", TFieldKind::DateTime}});
    std::vector<TDataRow> rows;
    rows.push_back(std::move(row));
    auto list = Objects(std::move(rows));
    auto item = list->GetItem(0);
    CRCompat::CopyValue(item->GetByIndex(0), *field); // empty: kept
    EXPECT_EQ(field->AsInt64(), 7);
    item->GetByIndex(0).SetNull();
    CRCompat::CopyValue(item->GetByIndex(0), *field);
    EXPECT_TRUE(field->IsNull());
    item->GetByIndex(1).SetAsInt64(5);
    try {
        CRCompat::CopyValue(item->GetByIndex(1), *field);
        FAIL();
    } catch (const ENotSupportedException& e) {
        EXPECT_EQ(e.Message(), u"CRCompat.CopyValue: TFieldKind case not supported - DateTime");
    }
}

TEST(DataCompat, BlobsGoIntoFieldsByTheirType) {
    TktDataSet set;
    TktField* int64s = set.AddField(u"a", TktFieldType::Int64a);
    TktField* int32s = set.AddField(u"b", TktFieldType::Int32a);
    set.AddRecord();
    std::vector<TDataRow> rows;
    rows.push_back(Row(1, u"x"));
    rows.back().GetValuePtr(2)->SetAsBytes(TBytes(12, 1));
    auto obj = Objects(std::move(rows))->GetItem(0);
    TLogCapture log;
    CRCompat::CopyValue(obj->GetByName(u"data"), *int64s);
    EXPECT_EQ(int64s->GetInt64List()->Count(), 1);
    EXPECT_NE(log.Texts().at(0).find(u"blob length not a multiple of 8"), std::u16string::npos);
    CRCompat::CopyValue(obj->GetByName(u"data"), *int32s);
    EXPECT_EQ(int32s->GetInt32List()->Count(), 3);

    // And back into a row cell: the list's bytes; an empty list gives null.
    TDataRow cell = MakeRow({{u"a", TFieldKind::Blob}});
    TDataLoader loader;
    loader.Init(cell, 0);
    CRCompat::CopyValue(*int32s, loader);
    TBytes bytes;
    ASSERT_TRUE(cell.GetValuePtr(0)->GetAsBytes(bytes));
    EXPECT_EQ(bytes, TBytes(12, 1));
    int32s->GetInt32List()->Clear();
    CRCompat::CopyValue(*int32s, loader);
    EXPECT_TRUE(cell.GetValuePtr(0)->IsNull());
}

TEST(DataCompat, ToDataSetAppendsRecordsAndMarksModifiedValues) {
    std::vector<TDataRow> rows;
    rows.push_back(Row(1, u"one"));
    rows.push_back(Row(2, u"two"));
    auto list = Objects(std::move(rows));
    list->GetItem(1)->SetFieldModified(1, true);
    TktDataSet set;
    CRCompat::ToDataSet(list, set, false);
    ASSERT_EQ(set.RecordCount(), 2);
    EXPECT_EQ(set.FieldCount(), 3);
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_EQ(set.FindField(u"title")->AsString(), u"one");
    EXPECT_FALSE(set.FindField(u"title")->Modified());
    set.SetRecNo(2);
    EXPECT_EQ(set.FindField(u"title")->AsString(), u"two");
    // Moving between records clears the marks, so they show where the fill ends: on the last
    // object's record when appending.
    TktDataSet appended;
    CRCompat::ToDataSet(list, appended, true);
    EXPECT_EQ(appended.RecNo(), 2);
    EXPECT_TRUE(appended.FindField(u"title")->Modified());
    EXPECT_FALSE(appended.FindField(u"rowid")->Modified());

    CRCompat::ToDataSet(NewEmptyDataObjList(), set, true);
    EXPECT_EQ(set.RecordCount(), 2);
    CRCompat::ToDataSet(TDataObjListRef(), set, false);
    EXPECT_EQ(set.RecordCount(), 0);
    EXPECT_EQ(set.FieldCount(), 3);
}

TEST(DataCompat, MergeIntoDataSetKeepsOneRecord) {
    std::vector<TDataRow> rows;
    rows.push_back(Row(1, u"one"));
    rows.push_back(Row(2, u"two"));
    auto list = Objects(std::move(rows));
    TktDataSet set;
    CRCompat::MergeIntoDataSet(list->GetItem(0), set);
    EXPECT_EQ(set.RecordCount(), 1);
    CRCompat::MergeIntoDataSet(list->GetItem(1), set);
    EXPECT_EQ(set.RecordCount(), 1);
    EXPECT_EQ(set.FindField(u"title")->AsString(), u"two");
    set.AddRecord();
    try {
        CRCompat::MergeIntoDataSet(list->GetItem(0), set);
        FAIL();
    } catch (const EKTException& e) {
        EXPECT_EQ(e.Message(), u"CRCompat.MergeIntoDataSet: DataSet has more than one row");
    }
}

TEST(DataCompat, ToEntityObjCarriesTheModifiedValues) {
    TTestTempFolder folder;
    auto engine = NewSQLiteEngine();
    auto db = NewDataSource(engine->NewContext(
        engine->NewConfig(TFilePath(folder.At16("t.db")), {TDataOpen::AllowCreate}, TICULocaleID::Root())));
    db->Exec(RawWrite(u"create table item (rowid integer primary key, title text, n integer)"));
    auto store = NewEntityStore(db, engine->NewMetadata(db));
    TEntityRef ref;
    const TQueryEntity item = TQueryEntity::Of(ref, u"item");

    EXPECT_EQ(CRCompat::ToEntityObj(*store, item, nullptr), nullptr);
    TktDataSet set;
    EXPECT_NE(CRCompat::ToEntityObj(*store, item, &set), nullptr); // empty: a new object

    set.AddField(u"title", TktFieldType::Str);
    set.AddField(u"n", TktFieldType::Int);
    set.AddRecord();
    set.FindField(u"title")->SetAsString(u"kept");
    set.FindField(u"n")->SetAsInteger(4);
    set.FindField(u"n")->SetModified(false);
    auto obj = CRCompat::ToEntityObj(*store, item, &set);
    EXPECT_EQ(obj->GetByName(u"title").GetAsString(), u"kept");
    EXPECT_TRUE(obj->GetFieldModified(obj->IndexOf(u"title")));
    EXPECT_FALSE(obj->GetFieldModified(obj->IndexOf(u"n")));

    set.AddRecord();
    EXPECT_THROW(CRCompat::ToEntityObj(*store, item, &set), EInvalidArgumentException);
}

TEST(DataCompat, StringListsKeepEveryStringAsItIs) {
    const std::vector<std::u16string> strings{u"", std::u16string(u"a\0b", 3), u"\xD800", u"x\r\ny", u"'\"",
                                              u""};
    const std::vector<std::u16string> list = CRCompat::ArrayToStringList(strings);
    EXPECT_EQ(list, strings);
    EXPECT_GE(list.capacity(), strings.size());
    EXPECT_EQ(CRCompat::StringListToArray(list), strings);
    EXPECT_TRUE(CRCompat::ArrayToStringList({}).empty());
}

TEST(DataCompat, IdSetBridges) {
    const std::vector<int64_t> values{5, 5, 7};
    EXPECT_EQ(CRCompat::Int64ArrayToBucketList(values)->Count(), 2);
    const auto list = CRCompat::Int64ArrayToList(values);
    EXPECT_EQ(ValuesOf(*list), (std::vector<uint64_t>{5, 5, 7}));
    EXPECT_FALSE(list->Sorted());
    EXPECT_EQ(CRCompat::Int64ListToArray(*list), values);
    auto bucket = CRCompat::Int64ArrayToBucketList(values);
    auto back = CRCompat::BucketListToInt64Array(*bucket);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<int64_t>{5, 7}));
    const auto set = TSet<int64_t>::Create();
    for (int64_t v : {9, 3, 9, 4})
        set->Add(v);
    auto fromSet = CRCompat::BucketListToInt64Array(*CRCompat::Int64SetToBucketList(*set));
    std::sort(fromSet.begin(), fromSet.end());
    EXPECT_EQ(fromSet, (std::vector<int64_t>{3, 4, 9}));
    const auto ids = CRCompat::Int64ListToScriptureIDs(*list);
    EXPECT_EQ(CRCompat::ScriptureIDsToInt64Array(ids)[2], 7);

    TktInt32List ints;
    for (int32_t v : {-1, 0, 255, 256})
        ints.Add(static_cast<uint32_t>(v));
    const auto bytes = CRCompat::Int32ListToByteSet(&ints);
    EXPECT_EQ(bytes.count(), 2u);
    EXPECT_TRUE(bytes.test(0) && bytes.test(255));
    EXPECT_TRUE(CRCompat::Int32ListToByteSet(nullptr).none());
}

TEST(DataCompat, AssignInt64ArrayByOperator) {
    using Op = TktListAssignOp;
    struct TCase {
        Op Operator;
        std::vector<int64_t> Source, Dest;
        std::vector<uint64_t> Expected;
    } cases[] = {
        {Op::slaCopy, {3, 1, 3}, {9}, {3, 1, 3}},
        {Op::slaAnd, {3, 1}, {1, 2, 3, 3}, {1, 3, 3}},
        {Op::slaAnd, {}, {1, 2}, {}},
        {Op::slaOr, {9, 4}, {1}, {1, 4, 9}},
        {Op::slaXor, {2, 5}, {1, 2, 3}, {1, 3, 5}},
        {Op::slaSubSrc, {2}, {1, 2, 3, 2}, {1, 3}},
        {Op::slaSubDest, {2, 5}, {5}, {2}},
    };
    for (const auto& c : cases) {
        TktInt64List dest;
        for (int64_t v : c.Dest)
            dest.Add(v);
        CRCompat::AssignInt64Array(c.Source, dest, c.Operator);
        EXPECT_EQ(ValuesOf(dest), c.Expected) << static_cast<int>(c.Operator);
    }
}
