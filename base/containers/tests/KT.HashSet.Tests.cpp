/*
 * Pins down how the hash set behaves from outside: what adding, removing and clearing answer, how
 * hashers and string folds decide membership, and in what order items come out. That order follows
 * the table's slots, so tests about contents compare sorted copies, while the enumeration test
 * compares unsorted results to show that the routes through the set agree.
 */
#include "base/containers/KT.HashSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> Enumerated(const ISet<T>& Set) {
    std::vector<T> items;
    for (auto e = Set.GetEnumerator(); e.MoveNext();)
        items.push_back(e.Current());
    return items;
}

template <class T>
std::vector<T> Sorted(std::vector<T> Items) {
    std::sort(Items.begin(), Items.end());
    return Items;
}

// Odd and even numbers are two members.
class TParityHasher : public IHasher<int64_t> {
public:
    // Equal values must also hash alike, and here both depend on parity: -3 and 5 differ by 8, so
    // they are equal, and both give hash 1.
    bool Equals(const int64_t& Left, const int64_t& Right) const override { return (Left - Right) % 2 == 0; }
    uint32_t GetHashCode(const int64_t& Value) const override { return static_cast<uint32_t>(Value & 1); }
};

TEST(KTHashSet, AddAnswersWhetherTheItemWasNew) {
    auto set = TSet<int64_t>::Create();
    EXPECT_TRUE(set->Add(5));
    EXPECT_FALSE(set->Add(5));
    EXPECT_EQ(set->GetCount(), 1);
    // 5 is already stored and 2 comes twice in the batch, so of the five items 1, 2 and 3 are new.
    set->Add({1, 2, 5, 2, 3});
    EXPECT_EQ(Sorted(set->ToArray()), (std::vector<int64_t>{1, 2, 3, 5}));
    EXPECT_TRUE(set->Has(3));
    EXPECT_FALSE(set->Has(4));
}

TEST(KTHashSet, RemoveAnswersWhetherTheItemWasPresent) {
    auto set = TSet<int64_t>::Create();
    set->Add({1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(set->Remove(7));
    EXPECT_TRUE(set->Remove(3));
    EXPECT_FALSE(set->Has(3));
    // With 3 gone, 2, 4 and 6 pass the filter; the answer is how many were removed, not a yes or
    // no.
    EXPECT_EQ(set->Remove([](const int64_t& V) { return V % 2 == 0; }), 3);
    EXPECT_EQ(Sorted(set->ToArray()), (std::vector<int64_t>{1, 5}));
}

TEST(KTHashSet, ClearedSetStartsOver) {
    auto set = TSet<std::u16string>::Create();
    EXPECT_TRUE(set->ToArray().empty());
    EXPECT_TRUE(set->GetIsEmpty());
    for (int i = 0; i < 40; ++i)
        set->Add(std::u16string(static_cast<size_t>(i + 1), u'a'));
    set->Clear();
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_TRUE(set->ToArray().empty());
    // This string was a member before Clear, so a true answer shows that the old entry is no
    // longer found.
    EXPECT_TRUE(set->Add(u"a"));
    EXPECT_EQ(set->GetCount(), 1);
}

TEST(KTHashSet, StringSetsFoldAsTheyAreToldAndKeepTheFirstSpelling) {
    auto folded = NewStringSet({u"Kyrie", u"Gloria"}, TStrFold::Unicode);
    EXPECT_TRUE(folded->Has(u"KYRIE"));
    // The refused add must not replace the stored spelling, hence Gloria with its capital below.
    EXPECT_FALSE(folded->Add(u"gloria"));
    EXPECT_EQ(Sorted(folded->ToArray()), (std::vector<std::u16string>{u"Gloria", u"Kyrie"}));
    EXPECT_EQ(folded->GetFold(), TStrFold::Unicode);
    EXPECT_TRUE(folded->Remove(u"kyrie"));

    auto exact = NewStringSet(TStrFold::None);
    exact->Add({u"Kyrie", u"KYRIE"});
    EXPECT_EQ(exact->GetCount(), 2);
    EXPECT_FALSE(exact->Has(u"kyrie"));
}

TEST(KTHashSet, EnumerationToArrayAndRangeAgreeOnSlotOrder) {
    auto set = TSet<int64_t>::Create();
    for (int64_t i = 0; i < 200; ++i)
        set->Add(i * 31 - 77);
    const std::vector<int64_t> items = set->ToArray();
    EXPECT_EQ(items.size(), 200u);
    EXPECT_EQ(Enumerated<int64_t>(*set), items);
    std::vector<int64_t> viaRange(set->begin(), set->end());
    EXPECT_EQ(viaRange, items);
    const std::shared_ptr<ISet<int64_t>> intf = set;
    std::vector<int64_t> viaIntf;
    for (int64_t v : *intf)
        viaIntf.push_back(v);
    EXPECT_EQ(viaIntf, items);
    for (int64_t i = 0; i < 200; ++i)
        EXPECT_TRUE(set->Has(i * 31 - 77));
}

TEST(KTHashSet, ExplicitHasherDecidesMembership) {
    auto parity = TSet<int64_t>::CreateWith(std::make_shared<TParityHasher>());
    parity->Add({3, 4, 5, 6});
    EXPECT_EQ(parity->ToArray().size(), 2u);
    EXPECT_TRUE(parity->Has(101));
}

TEST(KTHashSet, PathSetsHoldAFolderOnce) {
    auto set = TSet<TFilePath>::Create();
    // A trailing slash does not count when paths are compared, but letter case does, so the third
    // add brings a new member.
    EXPECT_TRUE(set->Add(TFilePath(u"/srv/media/")));
    EXPECT_FALSE(set->Add(TFilePath(u"/srv/media")));
    EXPECT_TRUE(set->Add(TFilePath(u"/srv/Media")));
}

} // namespace
