// Collection membership on a real Collections database: folders, hand-made inclusions and
// exclusions, rule results, and the edits with their revision touch.
#include "data/search/KT.Collections.Loader.h"

#include "base/containers/KT.Int64List.h"
#include "data/blobs/CR.BlobData.h"
#include "data/models/Collections_Model.h"
#include "data/search/KT.Collections.h"
#include "data/search/tests/KT.SearchTestSupport.h"

namespace {

using C = TktCollectionLoadContext;
using TIDs = std::vector<int64_t>;

// Sets up a small tree in a real Collections database and drives TktCollectionLoader against it.
// Add writes the rows, Load runs a load whose callback plays the library's rule procedure, and
// Stored and Revision read back what an edit wrote. GoogleTest builds a new fixture for each test,
// so edits and the Calls record do not carry over.
class CollectionLoader : public TSearchProfile {
protected:
    void SetUp() override {
        TSearchProfile::SetUp();
        DB = Access->OpenCollections(TCollectionsRevKey::Media, TDataOpen::NoRevTracking);
        // 1 folder { 2 collection +5 +7, 3 folder { 4 collection -7 } }; 5 collection by rules;
        // 6 and 7 folders that hold each other, 8 a collection in them; 9 rules on, none stored.
        Add(1, 0, TktLibraryType::ltFolder);
        Add(2, 1, TktLibraryType::ltCollection, {5, 7});
        Add(3, 1, TktLibraryType::ltFolder);
        Add(4, 3, TktLibraryType::ltCollection, {}, {7});
        Add(5, 0, TktLibraryType::ltCollection, {3}, {}, true);
        // 6 names 7 as its parent and 7 names 6, so a walk down the tree comes back to where it
        // began. 8 hangs under 7, which is why loading 6 must still give 9.
        Add(6, 7, TktLibraryType::ltFolder);
        Add(7, 6, TktLibraryType::ltFolder);
        Add(8, 7, TktLibraryType::ltCollection, {9});
        Add(9, 0, TktLibraryType::ltCollection, {}, {}, true);
        CollectionsMdl::condition condition;
        // The values are numbers as text because the callback in Load turns them into result IDs.
        for (const char16_t* value : {u"11", u"12"})
            DB->Exec(InsertInto(condition.Entity())
                         ->Value(condition.detail_id(), Param(int64_t{5}))
                         ->Value(condition.field_fld(), Param(std::u16string(u"title")))
                         ->Value(condition.value1(), Param(std::u16string(value))));
    }

    // Writes the collection row and, for ltCollection, a detail row with the two lists; a folder
    // gets no detail. The detail takes the collection's ID as its rowid, so a condition with
    // detail_id 5 belongs to collection 5.
    void Add(int64_t ID, int64_t Parent, TktLibraryType Type, const TIDs& In = {}, const TIDs& Out = {},
             bool UseRules = false) {
        CollectionsMdl::collection collection;
        DB->Exec(InsertInto(collection.Entity())
                     ->Value(collection.rowid(), Param(ID))
                     ->Value(collection.parent_id(), Param(Parent))
                     ->Value(collection.collection_type(), Param(static_cast<int32_t>(Type)))
                     ->Value(collection.name(), Param(std::u16string(u"c"))));
        if (Type != TktLibraryType::ltCollection)
            return;
        CollectionsMdl::detail detail;
        DB->Exec(InsertInto(detail.Entity())
                     ->Value(detail.rowid(), Param(ID))
                     ->Value(detail.collection_id(), Param(ID))
                     ->Value(detail.use_rules(), Param(UseRules))
                     ->Value(detail.match_type(), Param(1))
                     ->Value(detail.inclusions(), Blob(In))
                     ->Value(detail.exclusions(), Blob(Out)));
    }
    static TQueryExpr Blob(const TIDs& IDs) {
        TktInt64List list;
        list.Assign(std::span<const int64_t>(IDs), TktListAssignOp::slaCopy);
        return CRBlob::Int64ListParam(&list);
    }
    // The stored list of a collection; "null" for NULL.
    std::string Stored(int64_t ID, const char16_t* Column) {
        // Column goes into the SQL as plain text, so pass only literal column names. The first use
        // keeps NULL apart from an empty list, which would otherwise both come out as an empty
        // string.
        const auto row = DB->FetchOne(
            RawRead(Format(u"select %s is null, %s from detail where collection_id = %d",
                           {std::u16string(Column), std::u16string(Column), static_cast<int32_t>(ID)})));
        if (row->GetByIndex(0).AsInt64Or(0) != 0)
            return "null";
        std::string text;
        for (int64_t id : CRBlob::DecodeInt64s(row->GetByIndex(1).AsBytesOr({})))
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    int64_t Revision() {
        return Scalar(DB, u"select revision_num from revision where tablename = 'collection' and key = 3");
    }

    // Start is what the source already holds, so the result shows whether the loader merges into
    // the list or leaves it alone. The callback notes the rowid it was asked for and adds value1
    // of every rule as an ID.
    TIDs Load(int64_t ID, C Ctx, TIDs Start = {}, const TktThread* Thread = nullptr) {
        TktDataSourceDataBase data(false);
        data.CollectionID = ID;
        data.CollectionLoadCtx = Ctx;
        data.CollectionIDs = std::make_unique<TIDs>(std::move(Start));
        TktCollectionLoader::LoadCollectionResults(
            Thread, Access, data,
            [&](const TktThread*, TktDataSourceDataBase&, const std::shared_ptr<IDataObj>& Collection,
                const std::shared_ptr<IDataObjList>& Rules, TktInt64List& Results) {
                Calls.push_back(Collection->GetByName(u"rowid").AsInt64Or(-1));
                for (int32_t i = 0; i < Rules->GetCount(); ++i)
                    Results.Add(Rules->GetItem(i)->GetByName(u"value1").AsInt64Or(-1));
            });
        return *data.CollectionIDs;
    }

    std::shared_ptr<IDataSource> DB;
    TIDs Calls;
};

} // namespace

// Inclusions are united before exclusions are taken off: 2 gives 5 and 7, 4 excludes 7, so folder
// 1 loads as 5.
TEST_F(CollectionLoader, FoldersUniteTheirCollectionsThenSubtractTheExclusions) {
    struct Case {
        int64_t ID;
        C Ctx;
        TIDs Start, IDs;
    };
    // Results are merged with Start in ascending order: 100 and 1 with the stored 5 and 7 give 1,
    // 5, 7, 100. The unknown collection 42 and the context value 7 leave Start as it was.
    const std::vector<Case> cases = {
        {1, C::clcAll, {}, {5}},
        {1, C::clcInclusions, {}, {5, 7}},
        {1, C::clcExclusions, {}, {7}},
        {2, C::clcAll, {100, 1}, {1, 5, 7, 100}},
        {4, C::clcAll, {}, {}},
        {6, C::clcAll, {}, {9}}, // folders that hold each other: each row once
        {42, C::clcAll, {3}, {3}},
        {1, static_cast<C>(7), {3}, {3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.ID, c.Ctx, c.Start), c.IDs) << c.ID << " " << static_cast<int>(c.Ctx);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(CollectionLoader, RuleResultsComeFromTheLibrarysProcedure) {
    EXPECT_EQ(Load(5, C::clcAll), (TIDs{3, 11, 12}));
    EXPECT_EQ(Calls, TIDs{5});
    // Rules on but none stored: the procedure is not asked.
    EXPECT_EQ(Load(9, C::clcAll), TIDs{});
    EXPECT_EQ(Calls, TIDs{5});
    TIdleThread thread;
    thread.SetAbortThread(true);
    // With the abort flag up before the load, the stored 3 still arrives but the rules are not
    // run, so 11 and 12 are absent.
    EXPECT_EQ(Load(5, C::clcAll, {}, &thread), TIDs{3});
    EXPECT_EQ(Calls, TIDs{5});
}

TEST_F(CollectionLoader, EditsChangeEveryCollectionBelowAndTouchTheRevision) {
    const int64_t before = Revision();
    const int64_t ids[] = {7, 8};
    // The edit on folder 1 reaches collections 2 and 4. Collection 2 already has 7, so only 8 is
    // new; collection 4 gains both and loses its exclusion of 7, and the emptied list is stored as
    // NULL.
    TktCollectionLoader::IncludeCollectionIDs(Access, 1, ids, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Stored(2, u"inclusions"), "5,7,8");
    EXPECT_EQ(Stored(4, u"inclusions"), "7,8");
    EXPECT_EQ(Stored(4, u"exclusions"), "null");
    // One step for the whole call, although two collections changed. Revision gives -1 while there
    // is no row, and the clamp makes the first touch come out as 1.
    EXPECT_EQ(Revision(), std::max<int64_t>(before, 0) + 1);

    // Excluding moves an id; AllIDs purges ids of items that no longer exist.
    const int64_t five[] = {5};
    const int64_t existing[] = {5, 8};
    // Collection 2 holds 5, 7, 8 here: 5 moves to the exclusions and 7 goes because it is not
    // among the existing ids.
    TktCollectionLoader::ExcludeCollectionIDs(Access, 2, five, existing, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Stored(2, u"inclusions"), "8");
    EXPECT_EQ(Stored(2, u"exclusions"), "5");

    // Lifting an exclusion does not include the id again, so 5 ends up in neither list.
    TktCollectionLoader::UnExcludeCollectionIDs(Access, 2, five, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Stored(2, u"exclusions"), "null");
    EXPECT_EQ(Stored(2, u"inclusions"), "8");
    // Un-including what was never included rewrites nothing but still touches the revision.
    const int64_t r = Revision();
    const int64_t never[] = {99};
    TktCollectionLoader::UnIncludeCollectionIDs(Access, 2, never, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Stored(2, u"inclusions"), "8");
    EXPECT_EQ(Revision(), r + 1);
    // No such collection: nothing, not even the revision.
    TktCollectionLoader::IncludeCollectionIDs(Access, 42, never, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Revision(), r + 1);

    TktInt64List list;
    list.Add(7);
    // Through folder 3 the edit reaches collection 4, whose 7,8 becomes 8.
    TktCollectionLoader::UnIncludeCollectionIDs(Access, 3, list, nullptr, TktLibraryResourceType::lrtMedia);
    EXPECT_EQ(Stored(4, u"inclusions"), "8");
}
