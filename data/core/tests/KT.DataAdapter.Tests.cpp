#include "data/core/KT.DataAdapter.h"

#include "data/test/KT.DataTestSupport.h"
#include "data/test/KT.FakeDriver.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

namespace {

// ---- Configuration ----------------------------------------------------------------------------

TEST(DataConfig, DefaultsAndTheirIdentityText) {
    const auto config = TFakeConfig::New(u"x");
    EXPECT_EQ(config->GetOptions().Mask(), 7u);
    EXPECT_EQ(config->GetLockTimeoutMS(), -1);
    EXPECT_EQ(config->GetPoolMaxLifetimeMS(), 300000);
    EXPECT_EQ(config->GetPoolMinSize(), 0);
    EXPECT_EQ(config->GetPoolTimeoutMS(), 60000);
    EXPECT_FALSE(config->GetBlobFactory());
    EXPECT_EQ(config->TDataConfig::GetSourceName(), u"");
    EXPECT_EQ(config->GetConnectionString(),
              u"fake:x|opts=7|lock=-1|poolLife=300000|poolMin=0|poolTimeout=60000");
}

TEST(DataConfig, ChainedSettersAppearInTheIdentityText) {
    const auto config = TFakeConfig::New(u"");
    config->SetOptions({TContextOption::Pooling})
        .SetLockTimeoutMS(30000)
        .SetPoolMaxLifetimeMS(0)
        .SetPoolMinSize(2)
        .SetPoolTimeoutMS(-5);
    EXPECT_EQ(config->GetConnectionString(), u"fake:|opts=4|lock=30000|poolLife=0|poolMin=2|poolTimeout=-5");
}

TEST(DataConfig, IdentityTextIsKeptUntilAssign) {
    const auto config = TFakeConfig::New(u"a");
    const std::u16string first = config->GetConnectionString();
    config->SetLockTimeoutMS(5);
    EXPECT_EQ(config->GetConnectionString(), first);

    config->Assign(*TFakeConfig::New(u"b"));
    EXPECT_EQ(config->GetConnectionString(),
              u"fake:b|opts=7|lock=-1|poolLife=300000|poolMin=0|poolTimeout=60000");
}

TEST(DataConfig, CloneHasTheSameClassSettingsAndIdentity) {
    const auto config = TFakeConfig::New(u"songs");
    int32_t calls = 0;
    config->SetBlobFactory([&calls](const void*, int64_t) {
        ++calls;
        return std::shared_ptr<IBlob>();
    });
    config->SetPoolMinSize(3).SetOptions({TContextOption::Locking});

    const std::shared_ptr<IDataConfig> clone = config->Clone();
    ASSERT_NE(std::dynamic_pointer_cast<TFakeConfig>(clone), nullptr);
    EXPECT_NE(clone, std::static_pointer_cast<IDataConfig>(config));
    EXPECT_EQ(clone->GetConnectionString(), config->GetConnectionString());
    EXPECT_EQ(clone->GetSourceName(), u"songs");
    clone->GetBlobFactory()(nullptr, 0);
    EXPECT_EQ(calls, 1);
}

TEST(DataConfig, IdentityTextBuiltByManyThreadsIsOneText) {
    const auto config = TFakeConfig::New(u"shared");
    std::vector<std::u16string> texts(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] {
            pthread_setname_np(pthread_self(), "IdentityText");
            texts[i] = config->GetConnectionString();
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& text : texts)
        EXPECT_EQ(text, texts.front());
}

// ---- Write-event buffer -----------------------------------------------------------------------

struct TItemKey {
    TWriteOp Op;
    std::u16string Entity;
    int64_t Id;
};

std::vector<TItemKey> Keys(const std::vector<TWriteEventItem>& Items) {
    std::vector<TItemKey> keys;
    for (const auto& item : Items)
        keys.push_back({item.Op, item.EntityName, item.Id});
    return keys;
}

void ExpectKeys(const std::vector<TWriteEventItem>& Items, const std::vector<TItemKey>& Expected) {
    const auto keys = Keys(Items);
    ASSERT_EQ(keys.size(), Expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].Op, Expected[i].Op) << i;
        EXPECT_EQ(keys[i].Entity, Expected[i].Entity) << i;
        EXPECT_EQ(keys[i].Id, Expected[i].Id) << i;
    }
}

TEST(WriteEventBuffer, ExtractSortsByOpThenDatabaseThenTableAndEmpties) {
    const auto buffer = NewWriteEventBuffer();
    buffer->Add(TWriteOp::Delete, u"main", u"t1", 5);
    buffer->Add(TWriteOp::Insert, u"main", u"t2", 1);
    buffer->Add(TWriteOp::Insert, u"main", u"t1", 2);
    buffer->Add(TWriteOp::Update, u"main", u"T3", 7); // upper case sorts before lower case
    buffer->Add(TWriteOp::Update, u"main", u"t0", 8);
    buffer->Add(TWriteOp::Update, u"aux", u"t9", 9); // the database name decides first

    ExpectKeys(buffer->Extract(), {{TWriteOp::Insert, u"t1", 2},
                                   {TWriteOp::Insert, u"t2", 1},
                                   {TWriteOp::Update, u"t9", 9},
                                   {TWriteOp::Update, u"T3", 7},
                                   {TWriteOp::Update, u"t0", 8},
                                   {TWriteOp::Delete, u"t1", 5}});
    EXPECT_EQ(buffer->Mark(), 0);
    EXPECT_TRUE(buffer->Extract().empty());
}

TEST(WriteEventBuffer, RewindToDropsOnlyFromThePosition) {
    struct TCase {
        int32_t Position;
        int32_t Left;
    };
    for (const TCase c : {TCase{0, 0}, TCase{2, 2}, TCase{4, 4}, TCase{5, 4}, TCase{-1, 4}}) {
        const auto buffer = NewWriteEventBuffer();
        for (int64_t id = 1; id <= 4; ++id)
            buffer->Add(TWriteOp::Insert, u"main", u"t", id);
        buffer->RewindTo(c.Position);
        EXPECT_EQ(buffer->Mark(), c.Left) << c.Position;
    }
}

TEST(WriteEventBuffer, AddsFromSeveralThreadsAreAllKept) {
    const auto buffer = NewWriteEventBuffer();
    constexpr int32_t PerThread = 2000;
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            pthread_setname_np(pthread_self(), "EventAdder");
            for (int32_t i = 0; i < PerThread; ++i)
                buffer->Add(static_cast<TWriteOp>(t), u"main", u"t", i);
        });
    int32_t extracted = 0;
    for (int32_t i = 0; i < 20; ++i)
        extracted += static_cast<int32_t>(buffer->Extract().size());
    for (auto& thread : threads)
        thread.join();
    extracted += static_cast<int32_t>(buffer->Extract().size());
    EXPECT_EQ(extracted, 3 * PerThread);
}

TEST(WriteEventBuffer, InspectShowsTheFirstTenItems) {
    TWriteEventBuffer buffer;
    for (int64_t id = 1; id <= 11; ++id)
        buffer.Add(TWriteOp::Update, u"main", u"songs", id);
    TRecordingWriter writer;
    buffer.InspectProps(writer);

    const auto& lines = writer.Lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"Prop Count=11");
    EXPECT_EQ(lines[1], u"BeginList Events");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"BeginObject "), 10);
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"Prop RowId=10"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), u"Prop RowId=11"), lines.end());
    EXPECT_EQ(lines[lines.size() - 2], u"Value ...");
    EXPECT_EQ(lines.back(), u"EndList");
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"Value Update"), lines.end());
}

// ---- Savepoints through a driver's connection -------------------------------------------------

TEST(WriteEventBuffer, RolledBackSavepointTakesBackItsItems) {
    const auto db = std::make_shared<TFakeDatabase>();
    const auto events = NewWriteEventBuffer();
    std::shared_ptr<IDataConnection> conn;
    ASSERT_EQ(TFakeAdapter(db).TryCreateConnection(TFakeConfig::New(), events, conn),
              TDataOpenResult::Existed);
    const auto fake = AsFake(conn);

    conn->BeginTransaction();
    for (int64_t id = 1; id <= 3; ++id)
        fake->RecordWrite(TWriteOp::Insert, u"main", u"t", id);
    const auto outer = conn->BeginSavepoint();
    EXPECT_EQ(outer->GetEventMark(), 3);
    EXPECT_EQ(outer->GetName(), u"kt_batch_1");
    fake->RecordWrite(TWriteOp::Update, u"main", u"t", 4);
    const auto inner = conn->BeginSavepoint();
    fake->RecordWrite(TWriteOp::Update, u"main", u"t", 5);
    conn->EndSavepoint(inner, true); // released: its item stays
    EXPECT_EQ(events->Mark(), 5);
    conn->EndSavepoint(outer, false);
    EXPECT_EQ(events->Mark(), 3);

    conn->EndTransaction(false);
    EXPECT_EQ(events->Mark(), 0);
}

TEST(WriteEventBuffer, SavepointWithoutBufferHasNoMark) {
    const auto db = std::make_shared<TFakeDatabase>();
    std::shared_ptr<IDataConnection> conn;
    TFakeAdapter(db).TryCreateConnection(TFakeConfig::New(), nullptr, conn);
    conn->BeginTransaction();
    const auto sp = conn->BeginSavepoint();
    EXPECT_EQ(sp->GetEventMark(), -1);
    conn->EndSavepoint(sp, false);
}

} // namespace
