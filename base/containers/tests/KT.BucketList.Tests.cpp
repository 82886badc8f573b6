/*
 * Tests a list of 64-bit values spread over a power-of-two number of buckets, and a variant that
 * stores a pointer with each value. Small cases fix the bucket count, the storage order and the
 * error messages, and a long random run compares the list with a std::multiset. Two helpers read a
 * list back, one through ForEach and one by index, because the two orders differ. The list refuses
 * changes while ForEach is running, so callbacks may look but not modify.
 */
#include "base/containers/KT.BucketList.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

std::vector<int64_t> WalkOrder(const TktBucketList& List) {
    std::vector<int64_t> values;
    List.ForEach([&](void*, int64_t Value, bool&) { values.push_back(Value); }, nullptr);
    return values;
}

std::vector<int64_t> IndexOrder(const TktBucketList& List) {
    std::vector<int64_t> values;
    for (int32_t i = 0; i < List.Count(); ++i)
        values.push_back(List.Items(i));
    return values;
}

TEST(TktBucketList, ChoosesPowerOfTwoBucketCountFromExpectedSize) {
    struct TCase {
        int32_t Size, ItemsPerBucket, Buckets, Stored;
    };
    // The bucket count is the smallest power of two above Size / ItemsPerBucket, held between 2
    // and 65536. So 1023 gives 1024 but 1024 gives 2048, and 40 / 4 = 10 gives 16. An
    // ItemsPerBucket of 0 is stored as 1, and a negative size gets the minimum of 2 buckets.
    for (const TCase& c : {TCase{0, 0, 2, 1}, TCase{1, 1, 2, 1}, TCase{2, 1, 4, 1}, TCase{1000, 1, 1024, 1},
                           TCase{1023, 1, 1024, 1}, TCase{1024, 1, 2048, 1}, TCase{100000, 1, 65536, 1},
                           TCase{40, 4, 16, 4}, TCase{-5, 3, 2, 3}}) {
        TktBucketList list(c.Size, c.ItemsPerBucket);
        EXPECT_EQ(list.BucketCount(), c.Buckets) << c.Size << "/" << c.ItemsPerBucket;
        EXPECT_EQ(list.ItemsPerBucket(), c.Stored) << c.Size << "/" << c.ItemsPerBucket;
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST(TktBucketList, AddIgnoresPresentValuesAndAddNoCheckStoresDuplicates) {
    TktBucketList list(4, 1);
    list.Add(7);
    list.Add(7);
    EXPECT_EQ(list.Count(), 1);
    list.AddNoCheck(7);
    EXPECT_EQ(list.Count(), 2);
    // Remove takes out one occurrence, so the duplicate stored by AddNoCheck is still found until
    // the second call.
    list.Remove(7);
    EXPECT_TRUE(list.Exists(7));
    list.Remove(7);
    EXPECT_FALSE(list.Exists(7));
    EXPECT_TRUE(list.IsEmpty());
    list.Remove(7); // absent: nothing happens
    EXPECT_EQ(list.Count(), 0);
}

TEST(TktBucketList, BucketIsTheLowBitsAndRemovalKeepsStorageOrder) {
    TktBucketList list(0, 1); // 2 buckets: even and odd values
    for (int64_t v : {4, 3, 2, -1, 6, -2})
        list.Add(v);
    // Indexes run bucket by bucket in insertion order: the even values 4, 2, 6, -2, then the odd
    // ones 3, -1. ForEach takes the buckets in the same order but walks each from its newest entry
    // back.
    EXPECT_EQ(IndexOrder(list), (std::vector<int64_t>{4, 2, 6, -2, 3, -1}));
    EXPECT_EQ(WalkOrder(list), (std::vector<int64_t>{-2, 6, 2, 4, -1, 3}));
    list.Remove(2);
    EXPECT_EQ(IndexOrder(list), (std::vector<int64_t>{4, 6, -2, 3, -1}));
    EXPECT_TRUE(list.Exists(-2));
    EXPECT_FALSE(list.Exists(-3));
}

TEST(TktBucketList, IndexOutsideTheEntriesRaises) {
    TktBucketList list(8, 1);
    list.Add(1);
    list.Add(2);
    for (int32_t index : {-1, 2}) {
        try {
            list.GetItem(index);
            FAIL() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(),
                      u"List index out of bounds (" + std::u16string(index < 0 ? u"-1" : u"2") + u")");
        }
    }
}

TEST(TktBucketList, ForEachStopsWhenAskedAndLocksTheListMeanwhile) {
    TktBucketList list(16, 1);
    for (int64_t v = 0; v < 10; ++v)
        list.Add(v);
    int visits = 0;
    // Continue becomes false on the third visit, since 3 < 3 fails. ForEach then stops and reports
    // the early end by returning false.
    EXPECT_FALSE(list.ForEach([&](void*, int64_t, bool& Continue) { Continue = ++visits < 3; }, nullptr));
    EXPECT_EQ(visits, 3);

    int info = 5;
    EXPECT_TRUE(list.ForEach(
        [&](void* Info, int64_t Value, bool&) {
            EXPECT_EQ(Info, &info);
            // The unary plus turns each lambda into a plain function pointer, giving the braced
            // list one element type to loop over.
            for (auto change :
                 {+[](TktBucketList& L) { L.Add(99); }, +[](TktBucketList& L) { L.AddNoCheck(99); },
                  +[](TktBucketList& L) { L.Remove(1); }, +[](TktBucketList& L) { L.Clear(); }}) {
                try {
                    change(list);
                    ADD_FAILURE() << "change during ForEach at " << Value;
                } catch (const EListError& e) {
                    EXPECT_EQ(e.Message(), u"List is locked during an active ForEach");
                }
            }
        },
        &info));

    // A raising callback leaves the list unlocked.
    EXPECT_THROW(list.ForEach([](void*, int64_t, bool&) { throw EListError(u"boom"); }, nullptr), EListError);
    list.Add(42);
    // Ten values plus 42 make 11, which also shows that the refused Add, Remove and Clear calls
    // changed nothing.
    EXPECT_EQ(list.Count(), 11);
}

TEST(TktBucketList, AssignAndCloneCopyTheEntries) {
    TktBucketList source(100, 2);
    for (int64_t v : {10, 20, 30, -40})
        source.Add(v);
    auto clone = TktBucketList::Clone(source);
    EXPECT_EQ(clone->ItemsPerBucket(), 2);
    // Clone sizes itself from the entries present: 4 / 2 = 2, and the next power of two above that
    // is 4.
    EXPECT_EQ(clone->BucketCount(), 4); // sized for 4 entries
    std::multiset<int64_t> expected{10, 20, 30, -40};
    auto walked = WalkOrder(*clone);
    EXPECT_EQ(std::multiset<int64_t>(walked.begin(), walked.end()), expected);

    TktBucketList target(4, 1);
    target.Add(1);
    target.Assign(source);
    EXPECT_FALSE(target.Exists(1));
    EXPECT_EQ(target.Count(), 4);

    target.Assign(target); // assigning itself keeps the entries
    EXPECT_EQ(target.Count(), 4);
}

TEST(TktBucketList, BehavesAsAMultisetUnderRandomChanges) {
    for (int32_t itemsPerBucket : {1, 3, 8}) {
        TktBucketList list(64, itemsPerBucket);
        std::multiset<int64_t> model;
        std::mt19937 random(itemsPerBucket);
        for (int step = 0; step < 5000; ++step) {
            // Values stay within -150 to 149, so 5000 steps hit the same value often enough to
            // produce duplicates and successful removals.
            const int64_t value = static_cast<int64_t>(random() % 300) - 150;
            switch (random() % 4) {
            case 0:
                // The model follows Add, which does nothing for a value already present.
                if (!model.count(value))
                    model.insert(value);
                list.Add(value);
                break;
            case 1:
                model.insert(value);
                list.AddNoCheck(value);
                break;
            default:
                // Erasing through the iterator drops one occurrence, as Remove does; erasing by
                // value would drop all equal ones.
                if (auto found = model.find(value); found != model.end())
                    model.erase(found);
                list.Remove(value);
            }
            ASSERT_EQ(list.Exists(value), model.count(value) > 0);
            ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size()));
        }
        const auto items = IndexOrder(list);
        EXPECT_EQ(std::multiset<int64_t>(items.begin(), items.end()), model);
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(list.Exists(0));
    }
}

TEST(TktBucketListData, KeepsTheFirstDatumOfAValue) {
    TktBucketListData map(10, 1);
    int a = 1, b = 2;
    map.Add(5, &a);
    map.Add(5, &b);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.FindData(5), &a);
    EXPECT_EQ(map.FindData(6), nullptr);

    map.AddNoCheck(5, &b); // a duplicate: lookups find the first
    EXPECT_EQ(map.FindData(5), &a);
    // The entry holding a goes first, which uncovers the later duplicate holding b.
    map.Remove(5);
    EXPECT_EQ(map.FindData(5), &b);

    map.Add(-3, &a);
    const TktBucketDataItem item = map.Items(map.Count() - 1);
    EXPECT_TRUE(item.Item == -3 || item.Item == 5);
    EXPECT_THROW(map.GetItem(map.Count()), EListError);

    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(map.Exists(-3));
    map.SetSize(1000, 1);
    EXPECT_EQ(map.BucketCount(), 1024);
}

} // namespace
