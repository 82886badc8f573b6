/*
 * Tests the hash map: which calls raise and which answer false, how key and value hashers decide
 * equality, in which order pairs come out, and who frees the objects in owning maps. For the
 * order, ModelSlotOrder rebuilds the table's slot rules on its own and the map must agree with it,
 * so a change to hashing, probing or growth shows up there. For ownership, TTracked objects count
 * themselves in the fixture's Live field, which the tests read after steps that may free
 * something.
 */
#include "base/containers/KT.Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Helpers ----------------------------------------------------------------------------------

template <class E, class F>
std::u16string MessageOf(F&& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.Message();
    }
    // Records a failure and goes on, so the caller's comparison with the empty text fails as well.
    ADD_FAILURE() << "nothing raised";
    return {};
}

// The slot order in which a fresh table holds Keys inserted in that order, worked out from the
// table's rules alone: FNV-1a of the key's bytes, the MurmurHash3 finaliser, triangular probing
// from group (hash and group mask), the lowest free slot of a group, and a rehash (doubling when
// more than half full) once the growth allowance of 7/8 of the slots is used up.
std::vector<int64_t> ModelSlotOrder(const std::vector<int64_t>& Keys) {
    // 8 slots allow 7 keys. The 8th key finds the allowance used up and doubles the table to 16,
    // leaving 14 - 7 = 7 more; the 15th doubles it to 32.
    int64_t capacity = 8, growth = 7;
    std::vector<bool> used(8);
    std::vector<int64_t> held(8);
    auto place = [&](int64_t Key) {
        const uint32_t h = HashMix32(KTHasher::Fnv1a(&Key, sizeof Key));
        // Groups hold 8 slots and their number is a power of two, so the mask picks one: it is 0
        // for a single group and 3 for 32 slots.
        const uint64_t mask = static_cast<uint64_t>(capacity / 8 - 1);
        uint64_t group = h & mask;
        // The step grows by one each round, giving offsets 0, 1, 3, 6 from the first group, which
        // reaches every group when their number is a power of two. The loop ends because the
        // growth allowance keeps some slots free.
        for (uint64_t step = 1;; group = (group + step++) & mask)
            for (uint64_t k = 0; k < 8; ++k)
                if (!used[group * 8 + k]) {
                    used[group * 8 + k] = true;
                    held[group * 8 + k] = Key;
                    return;
                }
    };
    int64_t count = 0;
    for (int64_t key : Keys) {
        if (growth <= 0) {
            // Keys are collected in slot order and placed again in that order; another order could
            // put keys that share a group into different slots.
            std::vector<int64_t> old;
            for (int64_t s = 0; s < capacity; ++s)
                if (used[s])
                    old.push_back(held[s]);
            if (count > capacity / 2)
                capacity *= 2;
            used.assign(static_cast<size_t>(capacity), false);
            held.assign(static_cast<size_t>(capacity), 0);
            growth = capacity * 7 / 8 - count;
            for (int64_t k : old)
                place(k);
        }
        place(key);
        --growth;
        ++count;
    }
    std::vector<int64_t> order;
    for (int64_t s = 0; s < capacity; ++s)
        if (used[s])
            order.push_back(held[s]);
    return order;
}

template <class K, class V>
std::vector<K> EnumeratedKeys(const IMap<K, V>& Map) {
    std::vector<K> keys;
    for (auto e = Map.GetEnumerator(); e.MoveNext();)
        keys.push_back(e.Current().Key);
    return keys;
}

// Counts live instances, so tests see what an owning map freed.
class TTracked {
public:
    // The counter is held by reference and must outlive the instance, whose destructor writes to
    // it.
    explicit TTracked(int32_t Id, int32_t& Live) : FId(Id), FLive(Live) { ++FLive; }
    ~TTracked() { --FLive; }
    int32_t Id() const { return FId; }

private:
    int32_t FId;
    int32_t& FLive;
};

class IMapThing : public virtual IInterface {};

struct TMapKeyWithIntf {
    int32_t Id;
    std::shared_ptr<IMapThing> Obj;
    KT_RECORD_INFO("KT.Tests", TMapKeyWithIntf, Id, Obj)
};

struct TMapNamedKey {
    std::u16string Name;
    int32_t Id;
    KT_RECORD_INFO("KT.Tests", TMapNamedKey, Name, Id)
};

// Every key in one bucket: the hasher's equality alone tells them apart.
class TCollidingHasher : public IHasher<int64_t> {
public:
    bool Equals(const int64_t& Left, const int64_t& Right) const override { return Left == Right; }
    uint32_t GetHashCode(const int64_t&) const override { return 7; }
};

// ---- Adding and reading -----------------------------------------------------------------------

TEST(KTMap, AddOfAPresentKeyRaisesAndKeepsTheOldValue) {
    auto map = TMap<int64_t, std::u16string>::Create();
    map->Add(1, u"one");
    EXPECT_EQ(MessageOf<EInvalidArgumentException>([&] { map->Add(1, u"uno"); }),
              u"Add: invalid argument \"Duplicate key\"");
    EXPECT_FALSE(map->TryAdd(1, u"eins"));
    EXPECT_EQ(map->GetItem(1), u"one");
    EXPECT_EQ(map->GetCount(), 1);
    map->AddOrUpdate(1, u"un");
    EXPECT_EQ(map->GetItem(1), u"un");
    // SetItem adds an absent key instead of raising, which gives the second of the three pairs
    // counted below.
    map->SetItem(2, u"deux");
    EXPECT_TRUE(map->TryAdd(3, u"trois"));
    EXPECT_EQ(map->GetCount(), 3);
}

TEST(KTMap, AbsentKeysRaiseWhereTheyMustAndAnswerFalseElsewhere) {
    auto map = TMap<int64_t, int32_t>::Create();
    map->Add(1, 10);
    // A value the map does not hold, so that a failed TryGet can be seen to leave the variable
    // alone.
    int32_t value = -1;
    EXPECT_FALSE(map->TryGet(2, value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(map->HasKey(2));
    EXPECT_FALSE(map->Remove(2));
    EXPECT_EQ(MessageOf<EInvalidArgumentException>([&] { map->GetItem(2); }),
              u"GetItem: invalid argument \"Key not found\"");
    EXPECT_EQ(MessageOf<EInvalidArgumentException>([&] { map->Extract(2); }),
              u"Extract: invalid argument \"Key not found\"");
    int64_t k = 0;
    EXPECT_EQ(MessageOf<EInvalidArgumentException>([&] { map->ExtractPair(2, k, value); }),
              u"ExtractPair: invalid argument \"Key not found\"");
    EXPECT_EQ(map->GetCount(), 1);
    EXPECT_TRUE(map->TryGet(1, value));
    EXPECT_EQ(value, 10);
}

TEST(KTMap, ExtractHandsOverAndRemoves) {
    auto map = TMap<std::u16string, std::u16string>::Create();
    map->Add(u"a", u"alpha");
    map->Add(u"b", u"beta");
    EXPECT_EQ(map->Extract(u"a"), u"alpha");
    std::u16string key, value;
    map->ExtractPair(u"b", key, value);
    EXPECT_EQ(key, u"b");
    EXPECT_EQ(value, u"beta");
    EXPECT_TRUE(map->GetIsEmpty());
}

TEST(KTMap, HasValueUsesTheValueHasher) {
    auto exact = TMap<int64_t, std::u16string>::Create();
    exact->Add(1, u"Amen");
    EXPECT_TRUE(exact->HasValue(u"Amen"));
    EXPECT_FALSE(exact->HasValue(u"AMEN"));
    // The first hasher serves the keys and the second the values, so HasValue can fold while the
    // keys keep their default comparison.
    auto folded = TMap<int64_t, std::u16string>::CreateWith(KTHasher::ForType<int64_t>(),
                                                            KTHasher::ForStrings(TStrFold::Unicode));
    folded->Add(1, u"Amen");
    EXPECT_TRUE(folded->HasValue(u"AMEN"));
}

TEST(KTMap, ValuesWithoutHashFailOnlyWhenSearched) {
    auto map = TMap<int64_t, std::function<void()>>::Create();
    int32_t calls = 0;
    map->Add(1, [&calls] { ++calls; });
    map->GetItem(1)();
    EXPECT_EQ(calls, 1);
    // Adding and calling needed neither hash nor equality for std::function; HasValue has to
    // compare values and is the call that raises.
    EXPECT_THROW(map->HasValue(nullptr), ENotSupportedException);
}

// ---- Keys and hashers -------------------------------------------------------------------------

// Extended keys have no default hasher; an explicit one makes the map usable.
class TExtendedHasher : public IHasher<long double> {
public:
    bool Equals(const long double& Left, const long double& Right) const override { return Left == Right; }
    uint32_t GetHashCode(const long double& Value) const override {
        // Equal long doubles round to the same double and so hash alike. Different ones may also
        // round to one double, which is a mere collision that Equals settles.
        return KTHasher::ForType<double>()->GetHashCode(static_cast<double>(Value));
    }
};

TEST(KTMap, KeyTypeWithoutDefaultHasherWorksThroughCreateWith) {
    auto map = TMap<long double, int32_t>::CreateWith(std::make_shared<TExtendedHasher>());
    map->Add(1.5L, 1);
    EXPECT_EQ(map->GetItem(1.5L), 1);
}

TEST(KTMap, StringKeysFoldAsTheMapSaysAndKeepTheFirstSpelling) {
    auto folded = TMap_string<int32_t>::Create(TStrFold::Unicode);
    folded->Add(u"\u00C4rger", 1);
    EXPECT_EQ(folded->GetItem(u"\u00E4RGER"), 1);
    // The key is found under its folded form, so the value changes while the first spelling stays.
    folded->AddOrUpdate(u"\u00E4rger", 2);
    EXPECT_EQ(folded->GetKeys(), std::vector<std::u16string>{u"\u00C4rger"});
    EXPECT_EQ(folded->GetItem(u"\u00C4RGER"), 2);
    EXPECT_EQ(folded->GetFold(), TStrFold::Unicode);

    auto exact = TMap_string<int32_t>::Create(TStrFold::None);
    exact->Add(u"Key", 1);
    exact->Add(u"KEY", 2);
    EXPECT_EQ(exact->GetCount(), 2);

    auto ascii = TMap_string<int32_t>::Create(TStrFold::Ascii);
    // Ascii folding leaves letters outside ASCII alone, so the capital and the small umlaut are
    // different keys.
    ascii->Add(u"\u00C4", 1);
    EXPECT_FALSE(ascii->HasKey(u"\u00E4"));
    EXPECT_TRUE(ascii->HasKey(std::u16string(u"\u00C4")));
}

TEST(KTMap, KeysThatCollideFullyAreAllKept) {
    auto map = TMap<int64_t, int64_t>::CreateWith(std::make_shared<TCollidingHasher>());
    for (int64_t i = 0; i < 40; ++i)
        map->Add(i, i * i);
    for (int64_t i = 0; i < 40; ++i)
        EXPECT_EQ(map->GetItem(i), i * i);
    // The keys share one probe path, and 39 was added after 17, so the freed slot must not end the
    // search for 39.
    EXPECT_TRUE(map->Remove(17));
    EXPECT_FALSE(map->HasKey(17));
    EXPECT_EQ(map->GetItem(39), 39 * 39);
}

TEST(KTMap, RecordKeysHashByContents) {
    auto map = TMap<TMapNamedKey, int32_t>::Create();
    map->Add({u"Psalm", 23}, 1);
    map->Add({u"Psalm", 24}, 2);
    // The text is joined at run time and sits in another buffer: contents count, not addresses.
    EXPECT_EQ(map->GetItem({std::u16string(u"Ps") + u"alm", 23}), 1);
    EXPECT_FALSE(map->HasKey({u"psalm", 23}));
}

TEST(KTMap, UnhashableRecordKeyFailsOnFirstUseOnly) {
    auto map = TMap<TMapKeyWithIntf, int32_t>::Create();
    // Creating the map raised nothing; the first Add needs the hash and fails without storing the
    // pair.
    const std::u16string message = MessageOf<ENotSupportedException>([&] { map->Add({1, nullptr}, 1); });
    EXPECT_NE(message.find(u"has interface field Obj"), std::u16string::npos);
    EXPECT_TRUE(map->GetIsEmpty());
}

// ---- Order and enumeration --------------------------------------------------------------------

TEST(KTMap, EnumerationFollowsTheSlotsOfTheDocumentedTable) {
    std::vector<int64_t> keys;
    for (int64_t i = 0; i < 300; ++i)
        keys.push_back(i * 7919 - 1000);
    // 7 keys just fit the first table, 8 force the first rehash, 13 stay below the limit of 14 for
    // 16 slots, and 100 and 300 need several rehashes.
    for (size_t n : {size_t{5}, size_t{7}, size_t{8}, size_t{13}, size_t{100}, size_t{300}}) {
        const std::vector<int64_t> inserted(keys.begin(), keys.begin() + static_cast<ptrdiff_t>(n));
        auto map = TMap<int64_t, int64_t>::Create();
        for (int64_t k : inserted)
            map->Add(k, -k);
        const std::vector<int64_t> expected = ModelSlotOrder(inserted);
        EXPECT_EQ((EnumeratedKeys<int64_t, int64_t>(*map)), expected) << n << " keys";
        EXPECT_EQ(map->GetKeys(), expected);
        // Values come in the same slot order as keys, so entry i of one list belongs to entry i of
        // the other.
        std::vector<int64_t> values = map->GetValues();
        std::vector<int64_t> viaRange;
        for (const auto& [key, value] : *map) {
            viaRange.push_back(key);
            EXPECT_EQ(value, -key);
        }
        EXPECT_EQ(viaRange, expected);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(values[i], -expected[i]);
    }
}

TEST(KTMap, AFreedSlotOfTheOnlyGroupIsTakenByTheNextKey) {
    auto map = TMap<int64_t, int32_t>::Create();
    for (int64_t k : {10, 20, 30, 40, 50})
        map->Add(k, 0);
    // Eight slots make one group, so the hash does not affect placement and keys lie in order of
    // insertion. Removing 20 frees slot 1, which 60 takes ahead of the unused slot 5.
    EXPECT_EQ(map->GetKeys(), (std::vector<int64_t>{10, 20, 30, 40, 50}));
    map->Remove(20);
    map->Add(60, 0);
    EXPECT_EQ(map->GetKeys(), (std::vector<int64_t>{10, 60, 30, 40, 50}));
}

TEST(KTMap, InterfaceEnumerationWalksEveryPairOnce) {
    const std::shared_ptr<IMap_string<int32_t>> map = TMap_string<int32_t>::Create(TStrFold::Ascii);
    for (int32_t i = 0; i < 50; ++i)
        map->Add(
            u"k" + std::u16string{static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)},
            i);
    int32_t sum = 0, count = 0;
    for (const auto& pair : *map) {
        sum += pair.Value;
        ++count;
    }
    EXPECT_EQ(count, 50);
    EXPECT_EQ(sum, 49 * 50 / 2);
    TMapEnumerator<std::u16string, int32_t> e = map->GetEnumerator();
    EXPECT_TRUE(e.MoveNext());
}

// ---- Removing ---------------------------------------------------------------------------------

TEST(KTMap, FiltersRemoveWhatTheyAccept) {
    auto map = TMap<int64_t, int64_t>::Create();
    for (int64_t i = 0; i < 20; ++i)
        map->Add(i, i * 10);
    // The lambda's parameter count selects the overload: one for a filter on keys, two for keys
    // and values. Of 20 pairs the 10 even keys go, then key 5 with value 50, and 9 are left.
    EXPECT_EQ(map->Remove([](const int64_t& K) { return K % 2 == 0; }), 10);
    EXPECT_EQ(map->Remove([](const int64_t&, const int64_t& V) { return V == 50; }), 1);
    EXPECT_FALSE(map->HasKey(5));
    EXPECT_TRUE(map->HasKey(7));
    EXPECT_EQ(map->Remove([](const int64_t&, const int64_t&) { return true; }), 9);
    EXPECT_TRUE(map->GetIsEmpty());
    map->Add(1, 1); // the emptied table still works
    EXPECT_EQ(map->GetItem(1), 1);
}

TEST(KTMap, ClearKeepsAWorkingMap) {
    auto map = TMap_string<std::u16string>::Create(TStrFold::Unicode);
    for (int i = 0; i < 30; ++i)
        map->Add(std::u16string(static_cast<size_t>(i + 1), u'x'), u"v");
    map->Clear();
    EXPECT_EQ(map->GetCount(), 0);
    EXPECT_TRUE(map->GetKeys().empty());
    // Clear drops the pairs but not the fold, so X is still found as x.
    map->Add(u"X", u"again");
    EXPECT_EQ(map->GetItem(u"x"), u"again");
}

// ---- Owning maps ------------------------------------------------------------------------------

class KTObjectMap : public ::testing::Test {
protected:
    // The caller gets a raw pointer: an owning map or a unique_ptr has to free it, or Live stays
    // up.
    TTracked* New(int32_t Id) { return new TTracked(Id, Live); }
    int32_t Live = 0;
};

TEST_F(KTObjectMap, ExtractHandsTheValueOverWhileRemoveFreesIt) {
    auto owning = TObjectMap<int64_t, TTracked*>::Create(TMapOwns::Values);
    owning->Add(1, New(1));
    owning->Add(2, New(2));
    // Extract gives up ownership, so the test has to take it; both objects are alive until Remove
    // frees the second.
    std::unique_ptr<TTracked> extracted(owning->Extract(1));
    EXPECT_EQ(Live, 2);
    EXPECT_EQ(extracted->Id(), 1);
    owning->Remove(2);
    EXPECT_EQ(Live, 1);
}

TEST_F(KTObjectMap, OwnedKeysAndValuesGoOnClearAndOnDisposal) {
    // Declared outside the block so that the extracted value outlives the map.
    std::unique_ptr<TTracked> value;
    {
        auto map = TObjectMap<TTracked*, TTracked*>::Create({TMapOwns::Keys, TMapOwns::Values});
        for (int32_t i = 0; i < 12; ++i)
            map->Add(New(i), New(100 + i));
        EXPECT_EQ(Live, 24);
        map->Clear();
        EXPECT_EQ(Live, 0);
        map->Add(New(1), New(2));
        TTracked* key = New(3);
        map->Add(key, New(4));
        // Extract frees an owned key but hands the value over.
        value.reset(map->Extract(key));
        // Four objects were made and the key with Id 3 was freed, so the variable key must not be
        // used again. The map still owns 1 and 2, which go with it at the end of the block.
        EXPECT_EQ(Live, 3);
    }
    EXPECT_EQ(Live, 1); // only the extracted value
}

TEST_F(KTObjectMap, ReplacingAValueFreesTheOldOneButNeverTheStoredOne) {
    auto map = TObjectMap<int64_t, TTracked*>::Create(TMapOwns::Values);
    TTracked* first = New(1);
    map->Add(1, first);
    // Freeing the old value without noticing that it is also the new one would leave the map
    // holding a dead object.
    map->AddOrUpdate(1, first); // the same object again: kept alive
    EXPECT_EQ(Live, 1);
    EXPECT_EQ(map->GetItem(1)->Id(), 1);
    map->AddOrUpdate(1, New(2));
    EXPECT_EQ(Live, 1);
    EXPECT_EQ(map->GetItem(1)->Id(), 2);
}

TEST_F(KTObjectMap, ExtractPairFreesNothing) {
    auto map = TObjectMap<TTracked*, TTracked*>::Create({TMapOwns::Keys, TMapOwns::Values});
    TTracked* key = New(1);
    map->Add(key, New(2));
    TTracked* outKey = nullptr;
    TTracked* outValue = nullptr;
    // Both objects leave the map together with their ownership, so each needs a new holder below.
    map->ExtractPair(key, outKey, outValue);
    std::unique_ptr<TTracked> k(outKey), v(outValue);
    EXPECT_EQ(Live, 2);
    EXPECT_EQ(outValue->Id(), 2);
}

TEST_F(KTObjectMap, OwnedKeysWithPlainValues) {
    auto map = TObjectMap<TTracked*, std::u16string>::Create(TMapOwns::Keys);
    TTracked* key = New(1);
    map->Add(key, u"a");
    // The same key pointer comes in again while it is stored; freeing it as a spare would leave
    // the stored key dangling.
    map->AddOrUpdate(key, u"b");
    EXPECT_EQ(map->GetItem(key), u"b");
    EXPECT_EQ(Live, 1);
    map->Remove(key);
    EXPECT_EQ(Live, 0);
}

TEST_F(KTObjectMap, OwningKeysThatAreNoObjectsIsRefused) {
    // An int64_t key is nothing that can be freed, so the option is refused at creation, before a
    // pair is added.
    EXPECT_THROW((TObjectMap<int64_t, TTracked*>::Create(TMapOwns::Keys)), EInvalidArgumentException);
}

} // namespace
