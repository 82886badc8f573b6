/*
 * Exercises entity objects and the typed and plain lists that hold them, all in memory with no
 * store or database behind them. Definitions are built by hand, rows are made from ids, and
 * objects come either from a definition alone (state New) or from a row (state Existing). The list
 * tests then check when objects are created, how entity searches match, and how the entity view,
 * the plain data view and the IList view all reach the same items.
 */
#include "data/core/KT.EntityStore.h"

#include "data/test/KT.EntityTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// A definition made directly from its fields.
TEntityDef MakeDef(std::u16string_view Name, std::vector<TFieldDef> Fields) {
    // Every definition gets a table object of its own that ends with this call. When a test later
    // searches with another TTestTable, a match therefore cannot come from sharing one table
    // object.
    TTestTable table{std::u16string(Name)};
    TEntityDef def;
    def.Init(Name, table.Entity(), std::move(Fields));
    return def;
}

// The columns stand in the same order as in FSong, id at 0 and title at 1, which is why the tests
// can read by index after joining such a row to that definition.
TDataRow SongRow(int64_t Id, std::u16string_view Title) {
    TDataRow row = MakeRow({{u"id", TFieldKind::Int64}, {u"title", TFieldKind::String}});
    row.GetValuePtr(0)->SetAsInt64(Id);
    row.GetValuePtr(1)->SetAsString(Title);
    return row;
}

// Rows keep the order of the ids passed in, so {3, 1, 2} gives an unsorted list, and each title
// follows its id, as in "song 3".
std::vector<TDataRow> SongRows(std::initializer_list<int64_t> Ids) {
    std::vector<TDataRow> rows;
    for (int64_t id : Ids)
        rows.push_back(SongRow(id, Format(u"song %d", {id})));
    return rows;
}

// Goes through Entity_ToArray, so it creates every object of the list, and it needs an Int64 id in
// column 0.
std::vector<int64_t> Ids(const TEntityListRef& List) {
    std::vector<int64_t> ids;
    for (const TEntityObjRef& obj : List->Entity_ToArray())
        ids.push_back(obj->GetByIndex(0).GetAsInt64());
    return ids;
}

// Holds two definitions that differ in name and field count. Objects and lists receive their
// addresses, and as fixture members they outlive everything a test body creates.
class EntityObjTest : public testing::Test {
protected:
    TEntityDef FSong = MakeDef(u"song", {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey}),
                                         FieldDef(u"title", TFieldKind::String)});
    TEntityDef FBook = MakeDef(u"book", {FieldDef(u"id", TFieldKind::Int64)});
};

TEST_F(EntityObjTest, NewObjectHasTheDefinitionsFieldsAllEmpty) {
    TEntityObjRef obj;
    {
        // The definition dies at the end of this block while the object lives on, so the checks
        // below would read freed memory if the object had kept just the pointer.
        const TEntityDef def =
            MakeDef(u"song", {FieldDef(u"id", TFieldKind::Int64), FieldDef(u"title", TFieldKind::String)});
        obj = NewEntityObj(&def);
    }
    // The object keeps its own copy of the definition.
    EXPECT_EQ(obj->GetEntityDef()->FName, u"song");
    EXPECT_EQ(obj->GetState(), TDataObjState::New);
    EXPECT_THAT(obj->GetNames(), ElementsAre(u"id", u"title"));
    EXPECT_EQ(obj->GetByIndex(1).Kind(), TFieldKind::String);
    EXPECT_TRUE(obj->GetByIndex(0).IsEmpty() && obj->GetByIndex(1).IsEmpty());
    // The field pointer must lead into the copy's own array. A copy that took over the old pointer
    // would still point into the destroyed definition.
    EXPECT_EQ(obj->GetEntityDef()->Fields(), obj->GetEntityDef()->FFields.Items());
}

TEST_F(EntityObjTest, ObjectFromRowTakesTheRow) {
    TDataRow row = SongRow(7, u"Psalm 23");
    // The object takes over the row's storage and leaves the variable unassigned, so a row can
    // serve for one object and must be filled again before another use.
    TEntityObjRef obj = NewEntityObjFromRow(&FSong, row);
    EXPECT_FALSE(row.Assigned());
    EXPECT_EQ(obj->GetState(), TDataObjState::Existing);
    EXPECT_EQ(obj->GetByName(u"TITLE").GetAsString(), u"Psalm 23");
    EXPECT_EQ(obj->GetEntityDef()->Fields(), FSong.Fields()); // shared, not copied
    // The first write to an Existing object moves it to Modified and flags that field; title is
    // index 1.
    obj->GetByName(u"title").SetAsString(u"Psalm 24");
    EXPECT_EQ(obj->GetState(), TDataObjState::Modified);
    EXPECT_TRUE(obj->GetFieldModified(1));
}

TEST_F(EntityObjTest, InspectAddsTheDefinition) {
    TEntityObjRef obj = NewEntityObj(&FBook);
    TRecordingWriter writer;
    // InspectProps belongs to another interface, hence the cast. The check accepts further lines
    // and any order, so it does not pin down the full output.
    std::dynamic_pointer_cast<IInspectable>(obj)->InspectProps(writer);
    EXPECT_THAT(writer.Lines,
                testing::IsSupersetOf({u"BeginObject Fields", u"BeginObject Def", u"Prop Name=book"}));
}

TEST_F(EntityObjTest, TypedListMakesEachObjectOnceOnFirstAccess) {
    TTypedEntityListRef list = NewTypedEntityObjList(&FSong, SongRows({1, 2, 3}));
    EXPECT_EQ(list->GetCount(), 3);
    // Item 1 is asked for before its neighbours, and asking again must give the same pointer.
    // Otherwise edits made through one reference would be lost to the next reader.
    TEntityObjRef second = list->Entity_GetItem(1);
    EXPECT_EQ(list->Entity_GetItem(1), second);
    EXPECT_EQ(second->GetState(), TDataObjState::Existing);
    EXPECT_EQ(second->GetEntityDef()->FName, u"song");
    EXPECT_EQ(list->IndexOf(second), 1);
    EXPECT_EQ(list->IndexOf(TDataObjRef(second)), 1); // one identity through either interface
    EXPECT_EQ(list->GetEntityDef()->FName, u"song");
    // Slices read the rows without making the objects.
    EXPECT_THAT(list->ByField(u"id").AsInt64s(TNullMode::Error), ElementsAre(1, 2, 3));
}

TEST_F(EntityObjTest, FindAllOfNothingGivesAnEmptyListOfTheSameKind) {
    TTypedEntityListRef typed = NewTypedEntityObjList(&FSong, SongRows({1}));
    TTestTable ghost(u"ghost");
    // An empty result from a typed list still carries that list's definition, here song, although
    // the search was for ghost.
    auto none = typed->FindAll(ghost.Entity());
    auto asTyped = std::dynamic_pointer_cast<ITypedEntityObjList>(none);
    ASSERT_NE(asTyped, nullptr);
    EXPECT_EQ(asTyped->GetCount(), 0);
    EXPECT_EQ(asTyped->GetEntityDef()->FName, u"song");

    // A plain list has no definition to pass on and there is no match to take one from, so the
    // result is plain as well.
    auto plainNone = NewEntityObjList()->FindAll(ghost.Entity());
    EXPECT_EQ(plainNone->GetCount(), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<ITypedEntityObjList>(plainNone), nullptr);
}

TEST_F(EntityObjTest, FindAllTakesTheFirstMatchsDefinitionAndIgnoresCase) {
    // Differs from FSong in the case of its name and has one field instead of two, so the result
    // shows which definition was chosen.
    TEntityDef attached = MakeDef(u"SONG", {FieldDef(u"id", TFieldKind::Int64)});
    TEntityListRef list = NewEntityObjList();
    TDataRow a = SongRow(1, u"a");
    TDataRow c = SongRow(3, u"c");
    // The order is book, song, SONG, song. The search for "Song" matches positions 1, 2 and 3, and
    // the first of these brings FSong's definition, which the field pointer comparison confirms.
    list->Add(std::vector<TEntityObjRef>{NewEntityObj(&FBook), NewEntityObjFromRow(&FSong, a),
                                         NewEntityObj(&attached), NewEntityObjFromRow(&FSong, c)});
    TTestTable song(u"Song");
    auto found = std::dynamic_pointer_cast<ITypedEntityObjList>(list->FindAll(song.Entity()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetCount(), 3);
    EXPECT_EQ(found->GetEntityDef()->Fields(), FSong.Fields());
    EXPECT_EQ(list->Find(song.Entity()), list->Entity_GetItem(1));
}

TEST_F(EntityObjTest, FindWithoutMatchRaisesAndTryFindKeepsTheValue) {
    TEntityListRef list = NewTypedEntityObjList(&FSong, {NewEntityObj(&FSong)});
    TTestTable ghost(u"ghost");
    EXPECT_EQ(RaisedMessage<EDataLibException>([&] { list->Find(ghost.Entity()); }),
              u"Find: item not found in list - Entity = ghost");
    TEntityObjRef kept = NewEntityObj(&FBook);
    // Starts with a real object so that a failed TryFind that cleared its output would be noticed.
    TEntityObjRef value = kept;
    EXPECT_FALSE(list->TryFind(ghost.Entity(), value));
    EXPECT_EQ(value, kept);
}

TEST_F(EntityObjTest, RemoveAllRemovesAdjacentMatches) {
    TEntityListRef list = NewEntityObjList();
    // Two matches stand side by side at 0 and 1. A loop that removed item 0 and then stepped to
    // index 1 would skip the second one and return 2 instead of 3.
    list->Add(std::vector<TEntityObjRef>{NewEntityObj(&FSong), NewEntityObj(&FSong), NewEntityObj(&FBook),
                                         NewEntityObj(&FSong)});
    TTestTable song(u"song");
    EXPECT_EQ(list->RemoveAll(song.Entity()), 3);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Entity_GetItem(0)->GetEntityDef()->FName, u"book");
}

TEST_F(EntityObjTest, NewObjAddsOnlyWhenAsked) {
    TTypedEntityListRef list = NewTypedEntityObjList(&FSong, SongRows({1}));
    // The object is built from the list's definition but stays outside the list, so the caller
    // holds it alone and the count remains 1.
    TEntityObjRef loose = list->NewObj(false);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(loose->GetState(), TDataObjState::New);
    TEntityObjRef added = list->NewObj(true);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Entity_GetItem(1), added);
}

TEST_F(EntityObjTest, EnumeratorStopsAtTheCountItSaw) {
    TTypedEntityListRef list = NewTypedEntityObjList(&FSong, SongRows({1, 2}));
    // The end is fixed when the enumerator is made. The list grows to three items afterwards, yet
    // the loop still gives 1 and 2.
    auto it = list->Entity_GetEnumerator();
    list->NewObj(true);
    std::vector<int64_t> seen;
    while (it->MoveNext())
        seen.push_back(it->GetCurrent()->GetByIndex(0).GetAsInt64());
    EXPECT_THAT(seen, ElementsAre(1, 2));
}

TEST_F(EntityObjTest, ComparersOverEntityObjectsSortAndSearch) {
    TTypedEntityListRef list = NewTypedEntityObjList(&FSong, SongRows({3, 1, 2}));
    const TEntityObjComparer byId = KTComparer::ByKey<TEntityObjRef, int64_t>(
        [](const TEntityObjRef& Obj) { return Obj->GetByIndex(0).GetAsInt64(); });
    list->Sort(byId);
    EXPECT_THAT(Ids(list), ElementsAre(1, 2, 3));
    // A separate object whose id equals that of a list item: equal by the key comparer, different
    // by identity. After sorting to 1, 2, 3 its match is at position 1.
    TEntityObjRef probe = list->NewObj(false);
    probe->GetByIndex(0).SetAsInt64(2);
    EXPECT_EQ(list->IndexOf(probe, byId), 1);
    EXPECT_EQ(list->IndexOf(probe), -1); // by identity
    // With the comparer, what leaves the list is its own object with id 2, not the probe.
    EXPECT_EQ(list->Remove(probe, byId), 1);
    EXPECT_THAT(Ids(list), ElementsAre(1, 3));
}

TEST_F(EntityObjTest, PlainDataObjectsFailTheTypedReads) {
    TEntityListRef list = NewEntityObjList();
    TDataRow row = SongRow(1, u"x");
    // A list of entity objects accepts a plain data object; the conversion fails later, when an
    // item is read as an entity object.
    list->Add(TakeDataObj(row));
    TTestTable song(u"song");
    EXPECT_THROW(list->Entity_GetItem(0), EConversionException);
    EXPECT_THROW(list->Entity_ToArray(), EConversionException);
    EXPECT_THROW(list->FindAll(song.Entity()), EConversionException);
    // Gives Sort a pair to compare. The comparer's key is a constant 0 that ignores its argument,
    // so the exception must come from converting the plain object.
    list->Add(NewEntityObj(&FSong));
    const TEntityObjComparer any =
        KTComparer::ByKey<TEntityObjRef, int64_t>([](const TEntityObjRef&) { return 0; });
    EXPECT_THROW(list->Sort(any), EConversionException);
}

TEST_F(EntityObjTest, ListAsIListOfEntityObjects) {
    TEntityListRef list = NewTypedEntityObjList(&FSong);
    // The view works on the same items as the list: what is added or inserted through it shows up
    // in the list's count and order.
    TEntityObjListRef view = list->AsList();
    view->Add(NewEntityObj(&FSong));
    view->Insert(0, NewEntityObj(&FBook));
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(view->GetItem(0)->GetEntityDef()->FName, u"book");
    EXPECT_EQ(view->IndexOf(list->Entity_GetItem(1)), 1);
    std::vector<std::u16string> names;
    for (const TEntityObjRef& obj : view->ToArray())
        names.push_back(obj->GetEntityDef()->FName);
    EXPECT_THAT(names, ElementsAre(u"book", u"song"));
    auto other = NewEntityObjList();
    // Adding lists takes over their items one by one, so the same view of two objects given twice
    // makes four entries.
    other->Add(std::vector<TEntityObjListRef>{view, view});
    EXPECT_EQ(other->GetCount(), 4);
}

} // namespace
