#include "base/core/KT.HashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- Helpers ----------------------------------------------------------------------------------

// Inverse of a multiplication by an odd constant modulo 2^32 (Newton's iteration).
constexpr uint32_t InverseOf(uint32_t C) {
    uint32_t x = C;
    for (int i = 0; i < 5; ++i)
        x *= 2u - C * x;
    return x;
}

// The hash code whose mix is Mixed: lets a test choose a key's first group and tag.
constexpr uint32_t Unmix(uint32_t H) {
    H ^= H >> 16;
    H *= InverseOf(0xC2B2AE35u);
    H ^= (H >> 13) ^ (H >> 26);
    H *= InverseOf(0x85EBCA6Bu);
    H ^= H >> 16;
    return H;
}
static_assert(HashMix32(Unmix(0x12345678u)) == 0x12345678u);
static_assert(HashMix32(Unmix(0xFE000001u)) == 0xFE000001u);

constexpr uint32_t MixedFor(uint8_t Tag, uint32_t Group) {
    return (static_cast<uint32_t>(Tag) << 25) | Group;
}

// A key that carries the mixed hash it should get.
struct TProbeKey {
    int32_t Id;
    uint32_t Mixed;
};

class TProbeHasher : public IHasher<TProbeKey> {
public:
    mutable int EqualsCalls = 0;
    bool Equals(const TProbeKey& Left, const TProbeKey& Right) const override {
        ++EqualsCalls;
        return Left.Id == Right.Id;
    }
    uint32_t GetHashCode(const TProbeKey& Value) const override { return Unmix(Value.Mixed); }
};

// Equality by ==, hash codes from a function.
template <class K>
class TFnHasher : public IHasher<K> {
public:
    explicit TFnHasher(std::function<uint32_t(const K&)> Hash) : FHash(std::move(Hash)) {}
    bool Equals(const K& Left, const K& Right) const override { return Left == Right; }
    uint32_t GetHashCode(const K& Value) const override { return FHash(Value); }

private:
    std::function<uint32_t(const K&)> FHash;
};

uint32_t FoldInt64(int64_t V) {
    const auto u = static_cast<uint64_t>(V);
    return static_cast<uint32_t>(u ^ (u >> 32));
}

std::shared_ptr<IHasher<int64_t>> IntHasher() {
    return std::make_shared<TFnHasher<int64_t>>(FoldInt64);
}

// The same hash as IntHasher, known at compile time.
struct TStaticIntHasher {
    bool Equals(int64_t Left, int64_t Right) const noexcept { return Left == Right; }
    uint32_t GetHashCode(int64_t Value) const noexcept { return FoldInt64(Value); }
};

using TIntSet = THashCollection<int64_t>;
using TProbeSet = THashCollection<TProbeKey>;

template <class C, class... A>
auto Make(A&&... Args) {
    return KT::MakeUnique<C>(std::forward<A>(Args)...);
}

std::vector<int64_t> SlotsInOrder(const TSwissTable& Table) {
    std::vector<int64_t> slots;
    TSwissTable::TSlotIterator it;
    Table.StartIteration(it);
    for (int64_t s = Table.NextSlot(it); s >= 0; s = Table.NextSlot(it))
        slots.push_back(s);
    return slots;
}

int64_t CountControl(const TSwissTable& Table, uint8_t Value) {
    int64_t n = 0;
    for (int64_t s = 0; s < Table.Capacity(); ++s)
        n += Table.ControlByte(s) == Value ? 1 : 0;
    return n;
}

// Empty slots never drop below an eighth of the table: growth counts the rest.
void ExpectConsistent(const TSwissTable& Table) {
    const int64_t tombstones = CountControl(Table, KTSwiss::CtrlDeleted);
    const int64_t empty = CountControl(Table, KTSwiss::CtrlEmpty);
    EXPECT_EQ(Table.Capacity() - empty - tombstones, Table.Count64());
    EXPECT_EQ(Table.Growth(), Table.Capacity() * 7 / 8 - Table.Count64() - tombstones);
    EXPECT_GE(Table.Growth(), 0);
    EXPECT_EQ(static_cast<int64_t>(SlotsInOrder(Table).size()), Table.Count64());
}

// ---- Group word tests -------------------------------------------------------------------------

TEST(KTSwissGroup, WordTestsClassifyEachControlByte) {
    // byte k = slot k: empty, deleted, tag 0, tag 0x7F, tag 5, empty, tag 5, deleted
    const uint64_t word = 0x80'05'FF'05'7F'00'80'FFull;
    EXPECT_EQ(KTSwiss::MatchEmpty(word), 0x00'00'80'00'00'00'00'80ull);
    EXPECT_EQ(KTSwiss::MatchEmptyOrDeleted(word), 0x80'00'80'00'00'00'80'80ull);
    EXPECT_EQ(KTSwiss::MatchOccupied(word), 0x00'80'00'80'80'80'00'00ull);
    // Every true candidate is reported; extra candidates are confirmed by the hasher.
    EXPECT_EQ(KTSwiss::MatchTag(word, 5) & 0x00'80'00'80'00'00'00'00ull, 0x00'80'00'80'00'00'00'00ull);
    EXPECT_EQ(KTSwiss::MatchTag(word, 0x7F), 0x00'00'00'00'80'00'00'00ull);
    EXPECT_EQ(KTSwiss::LowestByte(0x00'80'00'00'00'00'00'00ull), 6);
}

// ---- Creation, growth and probing -------------------------------------------------------------

TEST(KTHashTable, FreshTableHasOneEmptyGroupAndAnswersWithoutComparing) {
    auto hasher = std::make_shared<TProbeHasher>();
    auto table = Make<TProbeSet>(hasher);
    EXPECT_EQ(table->Capacity(), 8);
    EXPECT_EQ(table->Growth(), 7);
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_TRUE(table->GetIsEmpty());
    EXPECT_EQ(table->IndexOf({1, MixedFor(3, 0)}), -1);
    EXPECT_EQ(hasher->EqualsCalls, 0);
    EXPECT_TRUE(SlotsInOrder(*table).empty());
    EXPECT_TRUE(table->ToArray().empty());
}

TEST(KTHashTable, EighthInsertionGrowsToSixteenSlots) {
    auto table = Make<TIntSet>(IntHasher());
    for (int64_t k = 1; k <= 7; ++k)
        EXPECT_TRUE(table->Add(k * 1000));
    EXPECT_EQ(table->Capacity(), 8);
    EXPECT_EQ(table->Growth(), 0);

    EXPECT_TRUE(table->Add(8000));
    EXPECT_EQ(table->Capacity(), 16);
    EXPECT_EQ(table->Growth(), 6);
    for (int64_t k = 1; k <= 8; ++k)
        EXPECT_GE(table->IndexOf(k * 1000), 0) << k;
    EXPECT_EQ(table->IndexOf(9000), -1);
}

TEST(KTHashTable, GrowthKeepsTheLoadFactorAndEveryKey) {
    auto table = Make<TIntSet>(IntHasher());
    std::mt19937_64 rng(7);
    std::vector<int64_t> keys;
    for (int i = 0; i < 5000; ++i) {
        const int64_t key = static_cast<int64_t>(rng());
        const int64_t before = table->Capacity();
        ASSERT_TRUE(table->Add(key));
        keys.push_back(key);
        EXPECT_LE(table->Count64(), table->Capacity() * 7 / 8);
        if (table->Capacity() != before) { // a growth rehash leaves at most half the slots in use
            EXPECT_EQ(table->Capacity(), 2 * before);
            EXPECT_LE(table->Count64() - 1, table->Capacity() / 2);
        }
    }
    EXPECT_EQ(table->Capacity(), 8192);
    for (int64_t key : keys)
        ASSERT_GE(table->IndexOf(key), 0);
    EXPECT_EQ(table->IndexOf(12345), -1);
    ExpectConsistent(*table);
}

// Keys that all start at group 0 fill the groups in triangular probe order: 0, 1, 3, 2.
TEST(KTHashTable, ProbingVisitsGroupsInTriangularSteps) {
    auto table = Make<TProbeSet>(std::make_shared<TProbeHasher>());
    std::vector<TProbeKey> keys;
    for (int32_t i = 0; i < 25; ++i) {
        keys.push_back({i, MixedFor(static_cast<uint8_t>(i * 5 % 128), 0)});
        ASSERT_TRUE(table->Add(keys.back()));
    }
    ASSERT_EQ(table->Capacity(), 32);

    std::vector<int64_t> expected;
    for (int64_t s = 0; s < 16; ++s)
        expected.push_back(s);
    for (int64_t s = 24; s < 32; ++s)
        expected.push_back(s);
    expected.push_back(16);
    for (int32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(table->IndexOf(keys[i]), expected[i]) << "key " << i;
        EXPECT_EQ(table->ControlByte(expected[i]), keys[i].Mixed >> 25);
    }
}

// ---- Erasing and tombstones -------------------------------------------------------------------

TEST(KTHashTable, ErasingFromAGroupWithAnEmptySlotLeavesItEmpty) {
    auto table = Make<TIntSet>(IntHasher());
    for (int64_t k = 1; k <= 7; ++k)
        table->Add(k); // a single group, now full
    const int64_t slot = table->IndexOf(4);
    EXPECT_TRUE(table->Remove(4));
    EXPECT_EQ(table->ControlByte(slot), KTSwiss::CtrlEmpty);
    EXPECT_EQ(table->Growth(), 1);
    EXPECT_FALSE(table->Remove(4));
    EXPECT_EQ(table->GetCount(), 6);
}

TEST(KTHashTable, TombstoneKeepsProbesGoingAndIsReusedWithoutGrowth) {
    auto table = Make<TProbeSet>(std::make_shared<TProbeHasher>());
    for (int32_t i = 0; i < 8; ++i) // the eighth grows to two groups; group 0 is then full
        table->Add({i, MixedFor(static_cast<uint8_t>(10 + i), 0)});
    const TProbeKey past{100, MixedFor(1, 0)};
    table->Add(past);
    ASSERT_EQ(table->Capacity(), 16);
    ASSERT_EQ(table->IndexOf(past), 8); // probed past group 0

    const int64_t growth = table->Growth();
    ASSERT_TRUE(table->Remove({3, MixedFor(13, 0)}));
    EXPECT_EQ(table->ControlByte(3), KTSwiss::CtrlDeleted);
    EXPECT_EQ(table->Growth(), growth);
    EXPECT_EQ(table->IndexOf(past), 8);

    const TProbeKey reuse{101, MixedFor(2, 0)};
    table->Add(reuse);
    EXPECT_EQ(table->IndexOf(reuse), 3);
    EXPECT_EQ(table->ControlByte(3), 2);
    EXPECT_EQ(table->Growth(), growth);
    EXPECT_EQ(table->GetCount(), 9);

    // Group 1 still has empty slots: erasing there needs no tombstone.
    ASSERT_TRUE(table->Remove(past));
    EXPECT_EQ(table->ControlByte(8), KTSwiss::CtrlEmpty);
    EXPECT_EQ(table->Growth(), growth + 1);
    ExpectConsistent(*table);
}

// All keys start at group 0 of a two-group table, so removals out of the full group leave
// tombstones and fresh insertions consume group 1 until a rehash at the same capacity.
TEST(KTHashTable, SteadyChurnRehashesInPlaceAndDropsTombstones) {
    auto table = Make<TProbeSet>(std::make_shared<TProbeHasher>());
    std::deque<TProbeKey> live;
    int32_t nextId = 0;
    auto addNext = [&] {
        live.push_back({nextId, MixedFor(static_cast<uint8_t>(nextId % 128), 0)});
        ++nextId;
        ASSERT_TRUE(table->Add(live.back()));
    };
    for (int i = 0; i < 8; ++i)
        addNext();
    ASSERT_EQ(table->Capacity(), 16);

    int tombstonesDropped = 0;
    int64_t previousTombstones = 0;
    for (int cycle = 0; cycle < 500; ++cycle) {
        addNext();
        ASSERT_TRUE(table->Remove(live.front()));
        live.pop_front();
        ASSERT_EQ(table->Capacity(), 16) << "cycle " << cycle;
        const int64_t tombstones = CountControl(*table, KTSwiss::CtrlDeleted);
        tombstonesDropped += tombstones < previousTombstones && tombstones == 0 ? 1 : 0;
        previousTombstones = tombstones;
        ExpectConsistent(*table);
    }
    EXPECT_GT(tombstonesDropped, 0);
    for (const TProbeKey& key : live)
        EXPECT_GE(table->IndexOf(key), 0) << key.Id;
}

TEST(KTHashTable, RandomChurnBelowHalfLoadNeverGrows) {
    auto table = Make<TIntSet>(IntHasher());
    std::mt19937_64 rng(11);
    std::deque<int64_t> live;
    for (int i = 0; i < 100; ++i) {
        live.push_back(static_cast<int64_t>(rng()));
        table->Add(live.back());
    }
    for (int i = 0; i < 40; ++i) { // 60 live of 128 slots
        table->Remove(live.front());
        live.pop_front();
    }
    const int64_t capacity = table->Capacity();
    ASSERT_EQ(capacity, 128);
    for (int i = 0; i < 20000; ++i) {
        live.push_back(static_cast<int64_t>(rng()));
        ASSERT_TRUE(table->Add(live.back()));
        ASSERT_TRUE(table->Remove(live.front()));
        live.pop_front();
    }
    EXPECT_EQ(table->Capacity(), capacity);
    for (int64_t key : live)
        ASSERT_GE(table->IndexOf(key), 0);
    ExpectConsistent(*table);
}

// ---- Collisions --------------------------------------------------------------------------------

TEST(KTHashTable, FullyCollidingHashCodesAreStoredAndFound) {
    auto constant = std::make_shared<TFnHasher<std::u16string>>([](const std::u16string&) { return 7u; });
    auto table = Make<THashCollection<std::u16string>>(constant);
    auto name = [](int i) {
        return u"a key long enough to live on the heap #" + std::u16string(1, char16_t(u'A' + i % 26)) +
               std::u16string(size_t(i / 26 + 1), u'x');
    };
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(table->Add(name(i))) << i;
    EXPECT_FALSE(table->Add(name(42)));
    for (int i = 0; i < 300; i += 3)
        ASSERT_TRUE(table->Remove(name(i)));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(table->IndexOf(name(i)) >= 0, i % 3 != 0) << i;
    EXPECT_EQ(table->IndexOf(u"absent"), -1);
    EXPECT_EQ(table->GetCount(), 200);
    ExpectConsistent(*table);
}

// ---- Adding, removing, clearing and element lifetime -------------------------------------------

struct TCopyCounted {
    static inline int Copies = 0;
    std::u16string Text;
    explicit TCopyCounted(std::u16string T) : Text(std::move(T)) {}
    TCopyCounted(const TCopyCounted& Other) : Text(Other.Text) { ++Copies; }
    TCopyCounted(TCopyCounted&&) noexcept = default;
};

struct TCountedEntry {
    int64_t Key;
    TCopyCounted Value;
};
using TCountedMap = THashCollection<TCountedEntry, THashEntryKey<TCountedEntry>>;

TEST(KTHashTable, AddOfAPresentKeyLeavesTheStoredElementUntouched) {
    auto table = Make<TCountedMap>(IntHasher());
    const TCountedEntry first{5, TCopyCounted(u"first")};
    EXPECT_TRUE(table->Add(first));
    TCopyCounted::Copies = 0;
    const TCountedEntry second{5, TCopyCounted(u"second")};
    EXPECT_FALSE(table->Add(second));
    EXPECT_EQ(TCopyCounted::Copies, 0);
    EXPECT_EQ(table->ElementAt(table->IndexOf(5)).Value.Text, u"first");
    EXPECT_EQ(table->GetCount(), 1);
}

struct TSharedEntry {
    int64_t Key;
    std::shared_ptr<int> Token;
};
using TSharedMap = THashCollection<TSharedEntry, THashEntryKey<TSharedEntry>>;

// Records the hook calls.
class THookedMap : public TSharedMap {
public:
    using TSharedMap::TSharedMap;
    std::vector<int64_t> Removed;
    int Clears = 0;

protected:
    void ElementRemoved(TSharedEntry& Element) override {
        EXPECT_TRUE(Element.Token); // still alive when the hook runs
        Removed.push_back(Element.Key);
    }
    void BeforeClear() override { ++Clears; }
};

TEST(KTHashTable, RemovedAndClearedElementsAreReleasedExactlyOnce) {
    auto token = std::make_shared<int>(0);
    auto table = Make<THookedMap>(IntHasher());
    for (int64_t k = 0; k < 100; ++k)
        table->Add({k, token});
    EXPECT_EQ(token.use_count(), 101);

    for (int64_t k = 0; k < 10; ++k)
        table->Remove(k);
    EXPECT_EQ(token.use_count(), 91);
    EXPECT_EQ(table->Removed.size(), 10u);

    const int64_t capacity = table->Capacity();
    table->Clear();
    EXPECT_EQ(table->Clears, 1);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(table->Removed.size(), 10u); // clearing is not a removal per element
    EXPECT_EQ(table->Capacity(), capacity);
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_EQ(table->Growth(), capacity * 7 / 8);
    EXPECT_EQ(CountControl(*table, KTSwiss::CtrlEmpty), capacity);

    table->Add({7, token});
    EXPECT_GE(table->IndexOf(7), 0);
    EXPECT_EQ(table->GetCount(), 1);
}

TEST(KTHashTable, DisposalReleasesElementsAfterTheClearHook) {
    auto token = std::make_shared<int>(0);
    auto table = Make<THookedMap>(IntHasher());
    for (int64_t k = 0; k < 20; ++k)
        table->Add({k, token});
    table->Dispose();
    EXPECT_EQ(table->Clears, 1);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(table->GetIsEmpty());
    EXPECT_EQ(table->IndexOf(3), -1);
    table->Clear(); // a disposed table stays a valid empty one
    EXPECT_TRUE(table->Add({3, token}));
    EXPECT_GE(table->IndexOf(3), 0);
    table.reset();
    EXPECT_EQ(token.use_count(), 1);

    auto dropped = Make<TSharedMap>(IntHasher());
    dropped->Add({1, token});
    dropped.reset(); // the last reference runs the same disposal
    EXPECT_EQ(token.use_count(), 1);
}

TEST(KTHashTable, RemoveWhereTakingEverythingLeavesAConsistentEmptyTable) {
    auto token = std::make_shared<int>(0);
    auto table = Make<THookedMap>(IntHasher());
    for (int64_t k = 0; k < 50; ++k)
        table->Add({k, token});

    EXPECT_EQ(table->RemoveWhere([](const TSharedEntry& E) { return E.Key % 5 == 0; }), 10);
    EXPECT_EQ(table->RemoveWhere([](const TSharedEntry&) { return true; }), 40);
    EXPECT_EQ(table->Removed.size(), 50u);
    EXPECT_TRUE(table->GetIsEmpty());
    EXPECT_EQ(token.use_count(), 1);
    ExpectConsistent(*table);
    EXPECT_EQ(table->RemoveWhere([](const TSharedEntry&) { return true; }), 0);

    table->Add({3, token});
    EXPECT_GE(table->IndexOf(3), 0);
}

TEST(KTHashTable, AddRangeSkipsDuplicatesAndToArrayFollowsSlotOrder) {
    auto table = Make<TIntSet>(IntHasher());
    const std::vector<int64_t> items{5, 3, 5, 9, 3, 1};
    table->AddRange(items);
    EXPECT_EQ(table->GetCount(), 4);

    std::vector<int64_t> walked;
    for (int64_t slot : SlotsInOrder(*table))
        walked.push_back(table->ElementAt(slot));
    EXPECT_EQ(table->ToArray(), walked);
    std::vector<int64_t> ranged(table->begin(), table->end());
    EXPECT_EQ(ranged, walked);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<int64_t>{1, 3, 5, 9}));
}

// ---- Iteration -------------------------------------------------------------------------------

TEST(KTHashTable, IterationAfterDeletesVisitsExactlyTheRemainingElements) {
    auto table = Make<TIntSet>(IntHasher());
    for (int64_t k = 0; k < 200; ++k)
        table->Add(k * 7);
    for (int64_t k = 0; k < 200; k += 4)
        table->Remove(k * 7);

    const auto slots = SlotsInOrder(*table);
    EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
    std::set<int64_t> seen;
    for (int64_t s : slots) {
        EXPECT_LT(table->ControlByte(s), 0x80);
        seen.insert(table->ElementAt(s));
    }
    std::set<int64_t> expected;
    for (int64_t k = 0; k < 200; ++k)
        if (k % 4 != 0)
            expected.insert(k * 7);
    EXPECT_EQ(seen, expected);
}

TEST(KTHashTable, ErasingTheSlotJustVisitedDoesNotDisturbTheWalk) {
    auto table = Make<TIntSet>(IntHasher());
    for (int64_t k = 0; k < 100; ++k)
        table->Add(k);
    const auto before = SlotsInOrder(*table);

    std::vector<int64_t> visited;
    TSwissTable::TSlotIterator it;
    table->StartIteration(it);
    for (int64_t s = table->NextSlot(it); s >= 0; s = table->NextSlot(it)) {
        visited.push_back(s);
        if (table->ElementAt(s) % 2 == 1)
            table->Remove(table->ElementAt(s));
    }
    EXPECT_EQ(visited, before);
    EXPECT_EQ(table->NextSlot(it), -1); // stays finished
    EXPECT_EQ(table->GetCount(), 50);
    for (int64_t v : *table)
        EXPECT_EQ(v % 2, 0);
}

// ---- Moves and aliasing ----------------------------------------------------------------------

struct TMoveOnlyEntry {
    int64_t Key;
    std::unique_ptr<std::u16string> Value;
};

TEST(KTHashTable, MoveOnlyElementsSurviveEveryRehash) {
    auto table = Make<THashCollection<TMoveOnlyEntry, THashEntryKey<TMoveOnlyEntry>>>(IntHasher());
    for (int64_t k = 0; k < 1000; ++k) {
        bool isNew = false;
        table->FindOrPrepareInsert(
            k, isNew, k,
            std::make_unique<std::u16string>(u"value number " + std::u16string(size_t(k % 40), u'v')));
        ASSERT_TRUE(isNew);
    }
    EXPECT_TRUE(table->Add(TMoveOnlyEntry{5000, nullptr}));
    bool isNew = true;
    auto unused = std::make_unique<std::u16string>(u"kept by the caller");
    table->FindOrPrepareInsert(7, isNew, int64_t{7}, std::move(unused));
    EXPECT_FALSE(isNew);
    EXPECT_TRUE(unused); // a present key consumes nothing
    for (int64_t k = 0; k < 1000; ++k) {
        const int64_t slot = table->IndexOf(k);
        ASSERT_GE(slot, 0);
        ASSERT_EQ(table->ElementAt(slot).Value->size(), 13u + size_t(k % 40));
    }
    EXPECT_EQ(table->RemoveWhere([](const TMoveOnlyEntry& E) { return E.Key % 3 == 0; }), 334);
    EXPECT_EQ(table->GetCount(), 667);
}

TEST(KTHashTable, HeapStringsSurviveGrowthRemovalAndClear) {
    auto table = Make<THashCollection<std::u16string>>(std::make_shared<TFnHasher<std::u16string>>(
        [](const std::u16string& S) { return static_cast<uint32_t>(std::hash<std::u16string>()(S)); }));
    auto text = [](int i) {
        return u"setting.group.entry-" + std::u16string(size_t(i % 17 + 1), u'z') + u"/" +
               std::u16string(1, char16_t(u'0' + i % 10)) + std::u16string(size_t(i / 10), u'#');
    };
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(table->Add(text(i)));
    for (int i = 0; i < 400; i += 2)
        ASSERT_TRUE(table->Remove(text(i)));
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(table->IndexOf(text(i)) >= 0, i % 2 == 1);
    table->Clear();
    EXPECT_TRUE(table->Add(text(1)));
    EXPECT_EQ(table->ToArray(), std::vector<std::u16string>{text(1)});
}

struct TTextEntry {
    int64_t Key;
    std::u16string Value;
};
using TTextMap = THashCollection<TTextEntry, THashEntryKey<TTextEntry>>;

TEST(KTHashTable, ElementBuiltFromAStoredElementSurvivesTheRehashItTriggers) {
    auto table = Make<TTextMap>(IntHasher());
    const std::u16string longText(100, u'q');
    for (int64_t k = 0; k < 7; ++k)
        table->Add({k, longText + char16_t(u'0' + k)});
    ASSERT_EQ(table->Growth(), 0);
    bool isNew = false;
    const int64_t slot =
        table->FindOrPrepareInsert(100, isNew, int64_t{100}, table->ElementAt(table->IndexOf(3)).Value);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(table->Capacity(), 16);
    EXPECT_EQ(table->ElementAt(slot).Value, longText + u'3');
    EXPECT_EQ(table->ElementAt(table->IndexOf(3)).Value, longText + u'3');
}

// ---- Hashers known at compile time -----------------------------------------------------------

TEST(KTHashTable, StaticHasherLaysOutSlotsLikeTheInterfaceHasher) {
    auto fast = Make<THashCollection<int64_t, THashSelfKey<int64_t>, TStaticIntHasher>>();
    auto intf = Make<TIntSet>(IntHasher());
    std::mt19937_64 rng(3);
    for (int i = 0; i < 3000; ++i) {
        const int64_t key = static_cast<int64_t>(rng() % 5000);
        EXPECT_EQ(fast->Add(key), intf->Add(key));
        if (i % 3 == 0) {
            const int64_t gone = static_cast<int64_t>(rng() % 5000);
            EXPECT_EQ(fast->Remove(gone), intf->Remove(gone));
        }
    }
    EXPECT_EQ(fast->ToArray(), intf->ToArray());
    EXPECT_EQ(fast->Capacity(), intf->Capacity());
    ExpectConsistent(*fast);
}

// ---- Failures ----------------------------------------------------------------------------------

TEST(KTHashTable, NilHasherIsRefused) {
    try {
        Make<TIntSet>(std::shared_ptr<IHasher<int64_t>>());
        FAIL() << "no exception";
    } catch (const EInvalidArgumentException& E) {
        EXPECT_EQ(E.Message(), u"TSwissTable.Create: invalid argument \"Hasher\" - nil");
    }
}

TEST(KTHashTable, SlotIndexOutsideTheTableRaisesTheRangeError) {
    auto table = Make<TIntSet>(IntHasher());
    EXPECT_THROW(table->ControlByte(-1), ERangeError);
    EXPECT_THROW(table->ControlByte(8), ERangeError);
    EXPECT_EQ(table->ControlByte(7), KTSwiss::CtrlEmpty);
}

struct TRaisingHasher : IHasher<int64_t> {
    mutable int64_t Poisoned = -1;
    bool Equals(const int64_t& Left, const int64_t& Right) const override { return Left == Right; }
    uint32_t GetHashCode(const int64_t& Value) const override {
        if (Value == Poisoned)
            throw std::runtime_error("cannot hash");
        return FoldInt64(Value);
    }
};

TEST(KTHashTable, HasherRaisingInALookupLeavesTheTableUnchanged) {
    auto hasher = std::make_shared<TRaisingHasher>();
    auto table = Make<TIntSet>(hasher);
    table->Add(1);
    hasher->Poisoned = 2;
    EXPECT_THROW(table->Add(2), std::runtime_error);
    EXPECT_THROW(table->IndexOf(2), std::runtime_error);
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->Growth(), 6);
}

// The rehash hashes every element before it moves one, so a failure there changes nothing.
TEST(KTHashTable, HasherRaisingInARehashLeavesTheTableAsItWas) {
    auto hasher = std::make_shared<TRaisingHasher>();
    auto table = Make<TIntSet>(hasher);
    for (int64_t k = 1; k <= 7; ++k)
        table->Add(k);
    const auto layout = table->ToArray();

    hasher->Poisoned = 4; // an element already stored
    EXPECT_THROW(table->Add(100), std::runtime_error);
    EXPECT_EQ(table->Capacity(), 8);
    EXPECT_EQ(table->GetCount(), 7);
    EXPECT_EQ(table->Growth(), 0);
    EXPECT_EQ(table->ToArray(), layout);

    hasher->Poisoned = -1;
    EXPECT_TRUE(table->Add(100));
    EXPECT_EQ(table->Capacity(), 16);
    for (int64_t k : {1, 2, 3, 4, 5, 6, 7, 100})
        EXPECT_GE(table->IndexOf(k), 0) << k;
}

struct TFragile {
    bool Fail = false;
    std::u16string Text;
    TFragile(bool F, std::u16string T) : Fail(F), Text(std::move(T)) {}
    TFragile(const TFragile& Other) : Fail(Other.Fail), Text(Other.Text) {
        if (Fail)
            throw std::runtime_error("copy refused");
    }
    TFragile(TFragile&&) noexcept = default;
};
struct TFragileEntry {
    int64_t Key;
    TFragile Value;
};

TEST(KTHashTable, ElementConstructorRaisingLeavesTheTableUnchanged) {
    auto table = Make<THashCollection<TFragileEntry, THashEntryKey<TFragileEntry>>>(IntHasher());
    for (int64_t k = 1; k <= 6; ++k)
        table->Add({k, TFragile(false, u"ok")});
    const TFragileEntry bad{50, TFragile(true, u"bad")};

    EXPECT_THROW(table->Add(bad), std::runtime_error); // into a free slot
    EXPECT_EQ(table->IndexOf(50), -1);
    EXPECT_EQ(table->GetCount(), 6);
    EXPECT_EQ(table->Growth(), 1);

    table->Add({7, TFragile(false, u"ok")});
    EXPECT_THROW(table->Add(bad), std::runtime_error); // before the rehash it would trigger
    EXPECT_EQ(table->Capacity(), 8);
    EXPECT_EQ(table->GetCount(), 7);
    ExpectConsistent(*table);
}

// ---- Inspection --------------------------------------------------------------------------------

class TRecordingWriter : public IInspectWriter {
public:
    using IInspectWriter::Prop;
    using IInspectWriter::Value;
    std::u16string Text;

    IInspectWriter& BeginObject(std::u16string_view) override { return Add(u"{"); }
    IInspectWriter& EndObject() override { return Add(u"}"); }
    IInspectWriter& BeginList(std::u16string_view) override { return Add(u"["); }
    IInspectWriter& EndList() override { return Add(u"]"); }
    IInspectWriter& Prop(std::u16string_view N, std::u16string_view) override { return Named(N, u"str"); }
    IInspectWriter& Prop(std::u16string_view N, int32_t) override { return Named(N, u"i32"); }
    IInspectWriter& Prop(std::u16string_view N, int64_t V) override { return Named(N, u"i64:" + Num(V)); }
    IInspectWriter& Prop(std::u16string_view N, bool) override { return Named(N, u"bool"); }
    IInspectWriter& Prop(std::u16string_view N, double) override { return Named(N, u"dbl"); }
    IInspectWriter& Prop(std::u16string_view N, const IInterface*) override { return Named(N, u"obj"); }
    IInspectWriter& Prop(std::u16string_view N, const std::shared_ptr<IInterface>&) override {
        return Named(N, u"intf");
    }
    TInspectAny Prop(std::u16string_view N) override {
        Named(N, u"");
        return TInspectAny(*this);
    }
    IInspectWriter& Value(std::u16string_view) override { return Add(u"str"); }
    IInspectWriter& Value(int32_t) override { return Add(u"i32"); }
    IInspectWriter& Value(int64_t) override { return Add(u"i64"); }
    IInspectWriter& Value(bool) override { return Add(u"bool"); }
    IInspectWriter& Value(double) override { return Add(u"dbl"); }
    IInspectWriter& Value(const IInterface*) override { return Add(u"obj"); }
    IInspectWriter& Value(const std::shared_ptr<IInterface>&) override { return Add(u"intf"); }
    IInspectWriter& Value(const void* V, PTypeInfo Info) override {
        return Add(Info->Name + u":" + *static_cast<const std::u16string*>(V));
    }

private:
    static std::u16string Num(int64_t V) {
        const std::string s = std::to_string(V);
        return std::u16string(s.begin(), s.end());
    }
    IInspectWriter& Add(std::u16string_view S) {
        Text += S;
        Text += u' ';
        return *this;
    }
    IInspectWriter& Named(std::u16string_view Name, std::u16string_view Kind) {
        Text += Name;
        Text += u'=';
        return Add(Kind);
    }
};

TEST(KTHashTable, InspectionWritesTheCountThenEachElementInSlotOrder) {
    // One hash code for both: they take the lowest free slots in the order they are added.
    auto table = Make<THashCollection<std::u16string>>(
        std::make_shared<TFnHasher<std::u16string>>([](const std::u16string&) { return 5u; }));
    table->Add(u"b");
    table->Add(u"a");
    TRecordingWriter writer;
    table->InspectProps(writer);
    EXPECT_EQ(writer.Text, u"Count=i64:2 string:b string:a ");
}

} // namespace
