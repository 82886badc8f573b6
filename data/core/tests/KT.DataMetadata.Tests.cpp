/*
 * Tests the cache of entity definitions through a fake metadata source that serves tables
 * registered with AddTable and counts its reads. GetEntity looks a name up without regard to case,
 * reads the definition on a miss and keeps it for later calls; a failed read leaves the cache as
 * it was. Reading runs outside the cache lock, so several threads may read the same table, yet one
 * definition is stored and handed to them. The OnRead hook lets a test fail or hold up a read.
 */
#include "data/core/KT.DataMetadata.h"

#include "data/test/KT.EntityTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using testing::ElementsAre;

class MetadataTest : public testing::Test {
protected:
    void SetUp() override {
        // The three tables cover a single identity key, a two-part key with a plain field between
        // its parts, and no key at all.
        FMeta->AddTable(u"song",
                        {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey, TFieldAttr::Identity}),
                         FieldDef(u"title", TFieldKind::String, {TFieldAttr::Required}),
                         FieldDef(u"lang", TFieldKind::String, {TFieldAttr::HasDefault}, u"'en'")});
        FMeta->AddTable(u"pair", {FieldDef(u"a", TFieldKind::Integer, {TFieldAttr::PrimaryKey}),
                                  FieldDef(u"note", TFieldKind::String),
                                  FieldDef(u"b", TFieldKind::Integer, {TFieldAttr::PrimaryKey})});
        FMeta->AddTable(u"plain", {FieldDef(u"x", TFieldKind::Float)});
    }

    std::shared_ptr<TFakeMetadata> FMeta = TFakeMetadata::New();
};

TEST_F(MetadataTest, DefinitionHoldsKeysIdentityAndAttributes) {
    TTestTable song(u"song"), pair(u"pair"), plain(u"plain");
    const TQueryEntity songEntity = song.Entity();
    const PEntityDef s = FMeta->GetEntity(songEntity);
    EXPECT_EQ(s->FName, u"song");
    EXPECT_THAT(s->FPKIndexes, ElementsAre(0));
    EXPECT_EQ(s->FIdentityIndex, 0);
    EXPECT_EQ(s->FAllAttrs, TFieldAttrSet({TFieldAttr::PrimaryKey, TFieldAttr::Identity, TFieldAttr::Required,
                                           TFieldAttr::HasDefault}));
    EXPECT_EQ(s->IndexOf(u"TITLE"), 1);
    EXPECT_EQ(s->IndexOf(u"missing"), -1);
    EXPECT_EQ(s->Field(2).DefaultExpr, u"'en'");
    EXPECT_EQ(s->EntityExpr().Expr(), songEntity.Expr()); // the same node, so the same qualifier

    const PEntityDef p = FMeta->GetEntity(pair.Entity());
    // Key indexes are field positions: a is at 0, note at 1 and b at 2.
    EXPECT_THAT(p->FPKIndexes, ElementsAre(0, 2));
    EXPECT_EQ(p->FIdentityIndex, -1);

    const PEntityDef x = FMeta->GetEntity(plain.Entity());
    EXPECT_TRUE(x->FPKIndexes.empty());
    EXPECT_EQ(x->FIdentityIndex, -1);
    EXPECT_TRUE(x->FAllAttrs.Empty());
    EXPECT_THAT(FMeta->GetFieldNames(song.Entity()), ElementsAre(u"id", u"title", u"lang"));
}

TEST_F(MetadataTest, NamesDifferingInCaseShareOneCachedDefinition) {
    TTestTable lower(u"song"), upper(u"SONG");
    const PEntityDef first = FMeta->GetEntity(lower.Entity());
    EXPECT_EQ(FMeta->GetEntity(upper.Entity()), first);
    EXPECT_EQ(FMeta->GetEntity(lower.Entity()), first);
    EXPECT_EQ(FMeta->Reads.load(), 1);
    EXPECT_EQ(FMeta->CachedCount(), 1);
}

TEST_F(MetadataTest, UnknownEntityRaisesAndIsNotCached) {
    TTestTable ghost(u"ghost");
    const std::u16string expected = u"TMetadataBase.GetEntity: unknown entity \"ghost\" on \"fake.db\"";
    EXPECT_EQ(RaisedMessage<EDataLibException>([&] { FMeta->GetEntity(ghost.Entity()); }), expected);
    EXPECT_EQ(RaisedMessage<EDataLibException>([&] { FMeta->GetFieldNames(ghost.Entity()); }), expected);
    // Two reads for two calls show that the failure was not remembered, which is why the table is
    // found once it has been added.
    EXPECT_EQ(FMeta->Reads.load(), 2);
    FMeta->AddTable(u"ghost", {FieldDef(u"id", TFieldKind::Integer)});
    EXPECT_EQ(FMeta->GetEntity(ghost.Entity())->FName, u"ghost");
}

TEST_F(MetadataTest, ReadErrorPassesThroughAndCachesNothing) {
    TTestTable song(u"song");
    FMeta->OnRead = [](const TQueryEntity&) { RaiseKTError(u"disk gone"); };
    EXPECT_EQ(RaisedMessage<EKTException>([&] { FMeta->GetEntity(song.Entity()); }), u"disk gone");
    EXPECT_EQ(FMeta->CachedCount(), 0);
    // With the hook removed the same call succeeds, so the failed read left no half-made entry
    // behind.
    FMeta->OnRead = nullptr;
    EXPECT_EQ(FMeta->GetEntity(song.Entity())->FName, u"song");
}

TEST_F(MetadataTest, PointerArrayGrowsByTheLibraryRule) {
    std::vector<int32_t> lengths{FMeta->CacheCapacity()};
    std::vector<std::unique_ptr<TTestTable>> tables;
    // Capacity is sampled after each insertion. It grows by 4 up to 12, then by 16 up to 76, and
    // the 77th definition adds half of 76, giving 114; fewer than 77 tables would not reach that
    // last step.
    for (int32_t i = 0; i < 77; ++i) {
        const std::u16string name = Format(u"t%d", {i});
        FMeta->AddTable(name, {FieldDef(u"id", TFieldKind::Integer)});
        tables.push_back(std::make_unique<TTestTable>(name));
        FMeta->GetEntity(tables.back()->Entity());
        if (FMeta->CacheCapacity() != lengths.back())
            lengths.push_back(FMeta->CacheCapacity());
    }
    EXPECT_THAT(lengths, ElementsAre(0, 4, 8, 12, 28, 44, 60, 76, 114));
    // Every definition is still found after the moves, at its first address.
    const PEntityDef t5 = FMeta->GetEntity(tables[5]->Entity());
    EXPECT_EQ(t5->FName, u"t5");
    EXPECT_EQ(FMeta->GetEntity(tables[5]->Entity()), t5);
    // The repeated lookups of t5 add nothing to the 77 reads made while filling.
    EXPECT_EQ(FMeta->Reads.load(), 77);
}

TEST_F(MetadataTest, ConcurrentMissesStoreOneDefinition) {
    TTestTable song(u"song");
    const TQueryEntity entity = song.Entity();
    std::vector<std::future<PEntityDef>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [&] { return FMeta->GetEntity(entity); }));
    const PEntityDef first = results[0].get();
    // Threads that miss together may each read the table, so the read count is not checked here;
    // what matters is that they all get the stored pointer rather than one of their own.
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i].get(), first);
    EXPECT_EQ(FMeta->CachedCount(), 1);
}

// Reading a definition takes the database's lock; the cache must not be locked meanwhile, or a
// thread that holds the database lock and asks for a definition would wait forever.
TEST_F(MetadataTest, ReadingRunsWithoutTheCacheLock) {
    TTestTable song(u"song"), pair(u"pair"), plain(u"plain");
    const TQueryEntity cached = song.Entity();
    const TQueryEntity missing = pair.Entity();
    FMeta->GetEntity(cached);
    bool othersFinished = false;
    FMeta->OnRead = [&](const TQueryEntity& Entity) {
        // Reading pair below enters this hook again on the other thread; returning for names other
        // than plain stops it from starting yet another task.
        if (Entity.Name().Name != u"plain")
            return;
        // This runs while plain is still being read. One call is a hit and the other a miss that
        // has to store its result, so both would block if the reading thread held the cache lock.
        auto other = std::async(std::launch::async, [&] {
            FMeta->GetEntity(cached);
            FMeta->GetEntity(missing);
        });
        othersFinished = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    FMeta->GetEntity(plain.Entity());
    EXPECT_TRUE(othersFinished);
    EXPECT_EQ(FMeta->CachedCount(), 3);
}

TEST_F(MetadataTest, InspectWritesNameAndCachedCount) {
    TTestTable song(u"song");
    FMeta->GetEntity(song.Entity());
    TRecordingWriter writer;
    FMeta->InspectProps(writer);
    EXPECT_THAT(writer.Lines, ElementsAre(u"Prop Name=fake.db", u"Prop CachedEntities=1"));
}

} // namespace
