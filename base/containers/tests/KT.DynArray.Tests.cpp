/*
 * Tests a growable array builder, a ring-buffer queue, a lookup from text keys to array items, and
 * the free helpers for growing, copying and sorting. Builder and queue copies share storage until
 * one of them changes, so many tests alter one holder and then check the other. Shared pointers
 * serve as elements where it matters that a removed slot lets go of its value. Capacities are
 * checked as exact numbers, which ties these tests to the growth rule. Error cases compare the
 * full message text, including the reported bounds.
 */
#include "base/containers/KT.DynArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace KTDynArrayTests {

template <class E, class F>
void ExpectRaises(F&& Action, std::u16string_view Message) {
    // An exception of another type is not caught here and fails the test through the framework.
    try {
        Action();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

template <class T>
std::vector<T> Elements(const TArrayBuilder<T>& B) {
    return B.Copy();
}

TArrayBuilder<int32_t> Builder(std::initializer_list<int32_t> Values) {
    TArrayBuilder<int32_t> b;
    b.Add(Values);
    return b;
}

// ---- Growth -----------------------------------------------------------------------------------

TEST(TArrayBuilderGrowth, CapacitiesFollowTheGrowthRule) {
    TArrayBuilder<int32_t> b;
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.High(), -1);
    EXPECT_EQ(b.Add(10), 0);
    std::vector<int64_t> capacities{b.Capacity()};
    for (int32_t i = 1; i < 200; ++i) {
        EXPECT_EQ(b.Add(i), i);
        if (b.Capacity() != capacities.back())
            capacities.push_back(b.Capacity());
    }
    // From 4 the capacity grows by 4 up to 12, then by 16 up to 76, then by half: 76 to 114, 171
    // and 256, with 256.5 rounded down.
    EXPECT_EQ(capacities, (std::vector<int64_t>{4, 8, 12, 28, 44, 60, 76, 114, 171, 256}));
    EXPECT_EQ(KTArray::GrowCapacity(4, 100), 114) << "one step may grow through several";
    // A capacity that already suffices comes back unchanged, so growing never shrinks.
    EXPECT_EQ(KTArray::GrowCapacity(20, 5), 20);
    EXPECT_THROW(KTArray::GrowCapacity(0, std::numeric_limits<int64_t>::max()), EOutOfMemory);
}

TEST(TArrayBuilderGrowth, AnInstalledGrowthFunctionDecides) {
    // The function is shared by all builders, so it must be reset before other tests rely on the
    // default rule. Here the first Add needs 1 and gets 2, the second fits, and the third needs 3
    // and gets 4.
    KTArray::SetGrowCollectionFunc([](int64_t, int64_t Needed) { return Needed + 1; });
    TArrayBuilder<int32_t> b;
    b.Add(1);
    const int64_t first = b.Capacity();
    b.Add(2);
    b.Add(3);
    KTArray::SetGrowCollectionFunc(nullptr);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(b.Capacity(), 4);
    EXPECT_EQ(KTArray::GrowCapacity(0, 1), 4);
}

// ---- Adding and deleting ----------------------------------------------------------------------

TEST(TArrayBuilderEdit, AddsInsertsAndDeletes) {
    TArrayBuilder<int32_t> b = Builder({1, 2, 3});
    // Adding a range returns the index of its first element, here 3. An empty range returns 0, not
    // the current count.
    EXPECT_EQ(b.Add(std::vector<int32_t>{4, 5}), 3);
    EXPECT_EQ(b.Add(std::vector<int32_t>{}), 0);
    EXPECT_EQ(b.Count(), 5);
    b.Insert(0, 0);
    b.Insert(b.Count(), 6); // Index = Count appends
    *b.Insert(2) = 9;
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{0, 1, 9, 2, 3, 4, 5, 6}));
    // Deleting index 2 removes the 9, the range at 4 removes 4, 5 and 6, the empty range does
    // nothing, and DeleteLast removes the 3. That leaves 0, 1, 2.
    b.Delete(2);
    b.DeleteRange(4, 3);
    b.DeleteRange(0, 0);
    b.DeleteLast();
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{0, 1, 2}));
    *b.Add() = 7;
    b.SetItemValue(0, -1);
    EXPECT_EQ(*b.GetLastPtr(), 7);
    EXPECT_EQ(b.GetItemValue(0), -1);
    // Growing the count from 4 to 6 exposes two zeroed elements; shrinking it to 2 cuts the tail
    // off.
    b.SetCount(6);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{-1, 1, 2, 7, 0, 0}));
    b.SetCount(2);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{-1, 1}));
    int32_t sum = 0;
    for (int32_t v : b)
        sum += v;
    EXPECT_EQ(sum, 0);
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    // Clear gives up the storage as well as the elements.
    EXPECT_EQ(b.Capacity(), 0);
    b.DeleteLast(); // nothing to delete
}

TEST(TArrayBuilderEdit, AddingItsOwnElementsIsSafe) {
    TArrayBuilder<std::u16string> b;
    b.Add(u"a");
    b.Add(u"b");
    b.Add(u"c");
    b.Add(u"d"); // full: the next add moves the storage
    // The argument points into the builder's own storage, which must outlive the move to 8 slots.
    // Those 8 are then full, so the single Add after it moves storage while its argument refers to
    // the old block.
    b.Add(b.Elements());
    b.Add(*b.GetItemPtr(0));
    EXPECT_EQ(b.Copy(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"a", u"b", u"c", u"d", u"a"}));
}

TEST(TArrayBuilderEdit, IndexErrorsLeaveTheBuilderUnchanged) {
    TArrayBuilder<int32_t> b = Builder({1, 2, 3, 4, 5});
    ExpectRaises<EKTException>([&] { b.Delete(5); }, u"TArrayBuilder.Delete: index 5 out of bounds (0, 4)");
    // Inserting at Count is allowed, so the reported upper bound is 5 here, against 4 for Delete.
    ExpectRaises<EKTException>([&] { b.Insert(6, 0); },
                               u"TArrayBuilder.Insert: index 6 out of bounds (0, 5)");
    ExpectRaises<EKTException>([&] { b.Insert(-1); },
                               u"TArrayBuilder.InsertPtr: index -1 out of bounds (0, 5)");
    // Deleting three from index 3 would reach index 5, and it is this last index that the message
    // names.
    ExpectRaises<EKTException>([&] { b.DeleteRange(3, 3); },
                               u"TArrayBuilder.Delete: index 5 out of bounds (0, 4)");
    ExpectRaises<EKTException>([&] { b.GetItemValue(-1); },
                               u"TArrayBuilder.GetItemValue: index -1 out of bounds (0, 4)");
    ExpectRaises<EKTException>([&] { b.SetItemValue(5, 0); },
                               u"TArrayBuilder.SetItemValue: index 5 out of bounds (0, 4)");
    // A negative count is an invalid argument and raises a different type from a bad index.
    EXPECT_THROW(b.DeleteRange(0, -1), EInvalidArgumentException);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    TArrayBuilder<int32_t> empty;
    // The last index of an empty builder is computed as 0 - 1, which is why both the index and the
    // upper bound read -1.
    ExpectRaises<EKTException>([&] { empty.GetLastPtr(); },
                               u"TArrayBuilder.GetLastPtr: index -1 out of bounds (0, -1)");
    ExpectRaises<EKTException>([&] { empty.GetItemPtr(0); },
                               u"TArrayBuilder.GetItemPtr: index 0 out of bounds (0, -1)");
}

// ---- Sorted inserts ---------------------------------------------------------------------------

struct TEntry {
    // Entries are compared by Key alone; Id tells apart entries with equal keys, so the tests can
    // see where each one went.
    int32_t Key;
    int32_t Id;
};

TEST(TArrayBuilderSorted, EqualValuesGoAfterTheirEquals) {
    const auto byKey = KTComparer::ByKey<TEntry, int32_t>([](const TEntry& E) { return E.Key; });
    TArrayBuilder<TEntry> b;
    EXPECT_EQ(b.AddSorted({5, 0}, byKey), 0);
    EXPECT_EQ(b.AddSorted({1, 1}, byKey), 0);
    // Key 5 is already at index 1, so the new entry lands behind it at 2 and the next one at 3.
    // Key 3 then goes to index 1, giving the ids 1, 4, 0, 2, 3.
    EXPECT_EQ(b.AddSorted({5, 2}, byKey), 2);
    EXPECT_EQ(b.AddSorted({5, 3}, byKey), 3);
    EXPECT_EQ(b.AddSorted({3, 4}, byKey), 1);
    std::vector<int32_t> ids;
    for (const TEntry& e : b)
        ids.push_back(e.Id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 4, 0, 2, 3}));

    EXPECT_FALSE(b.AddSortedUnique({5, 9}, byKey));
    EXPECT_EQ(b.Count(), 5);
    EXPECT_TRUE(b.AddSortedUnique({4, 9}, byKey));
    // Key 4 belongs between 3 and the first 5, which is index 2.
    EXPECT_EQ(b.GetItemValue(2).Id, 9);
    EXPECT_TRUE(b.AddSortedUnique({7, 10}, byKey));
    EXPECT_EQ(b.GetLastPtr()->Id, 10);
}

TEST(TArrayBuilderSorted, RangesAreAppendedThenSorted) {
    TArrayBuilder<int32_t> b = Builder({4, 2});
    // The builder need not be sorted beforehand: the old 4 and 2 are put in order along with the
    // new values.
    b.AddRangeSorted(std::vector<int32_t>{5, 1, 3}, KTComparer::ForType<int32_t>());
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    b.Sort([](int32_t A, int32_t B) { return A > B; });
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    b.Sort();
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// ---- Sharing ----------------------------------------------------------------------------------

TEST(TArrayBuilderSharing, ToArrayHandsOutTheTrimmedStorage) {
    TArrayBuilder<int32_t> b = Builder({1, 2, 3, 4, 5});
    // Five elements outgrow the first 4 slots and get 8, so ToArray has three spare slots to trim.
    ASSERT_EQ(b.Capacity(), 8);
    TSharedArray<int32_t> a = b.ToArray();
    EXPECT_EQ(*a, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.Capacity(), 5);
    (*a)[4] = 50; // the same storage
    EXPECT_EQ(b.GetItemValue(4), 50);
    // Deleting shifts elements in place, so without a private copy the array already handed out
    // would change too.
    b.Delete(0); // made private first
    EXPECT_EQ(*a, (std::vector<int32_t>{1, 2, 3, 4, 50}));
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{2, 3, 4, 50}));

    TArrayBuilder<int32_t> empty;
    EXPECT_EQ(empty.ToArray(), nullptr);
    TArrayBuilder<int32_t> emptied = Builder({1});
    emptied.DeleteLast();
    // A builder that has lost its last element yields null just like one that never held any, so
    // callers must handle a null array.
    EXPECT_EQ(emptied.ToArray(), nullptr);
}

TEST(TArrayBuilderSharing, WritesThroughTheBuilderCopyFirst) {
    TArrayBuilder<int32_t> b = Builder({1, 2, 3});
    TSharedArray<int32_t> a = b.ToArray();
    b.SetItemValue(0, 10);
    *b.GetItemPtr(1) = 20;
    EXPECT_EQ(*a, (std::vector<int32_t>{1, 2, 3}));

    // Two builders that share spare capacity each keep their own appends.
    TArrayBuilder<int32_t> x = Builder({1, 2});
    // Both builders see 2 elements in 4 slots. Without a copy the two appends would write to the
    // same third slot and the later one would win.
    TArrayBuilder<int32_t> y = x;
    x.Add(3);
    y.Add(4);
    EXPECT_EQ(Elements(x), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Elements(y), (std::vector<int32_t>{1, 2, 4}));

    TArrayBuilder<int32_t> z = Builder({7});
    TSharedArray<int32_t> shared = z.ToArray();
    // EnsureUnique separates the storage ahead of any write, so the change made through the shared
    // array no longer reaches the builder.
    z.EnsureUnique();
    (*shared)[0] = 8;
    EXPECT_EQ(z.GetItemValue(0), 7);
}

TEST(TArrayBuilderSharing, RemovedElementsAreReleasedOnce) {
    auto kept = std::make_shared<int32_t>(1);
    auto dropped = std::make_shared<int32_t>(2);
    TArrayBuilder<std::shared_ptr<int32_t>> b;
    b.Add(kept);
    b.Add(dropped);
    b.Add(kept);
    // One reference belongs to the local variable and one to the builder.
    EXPECT_EQ(dropped.use_count(), 2);
    b.Delete(1);
    EXPECT_EQ(dropped.use_count(), 1);
    // Two slots plus the local variable make 3. A higher count would mean that shifting the
    // elements left a stray copy in the vacated slot.
    EXPECT_EQ(kept.use_count(), 3);
    b.DeleteRange(0, 2);
    EXPECT_EQ(kept.use_count(), 1);
    b.Add(kept);
    b.SetCount(0);
    EXPECT_EQ(kept.use_count(), 1);
    b.Add(kept);
    TArrayBuilder<std::shared_ptr<int32_t>> copy = b;
    b.Clear();
    // Clearing one builder only drops its hold on the shared storage; the copy still keeps the
    // element alive until its own DeleteLast.
    EXPECT_EQ(kept.use_count(), 2);
    copy.DeleteLast();
    EXPECT_EQ(kept.use_count(), 1);
}

TEST(TArrayBuilderSharing, CopiesOfRangesReachIntoTheSpareCapacity) {
    TArrayBuilder<int32_t> b = Builder({1, 2, 3, 4, 5});
    EXPECT_EQ(b.Copy(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The range is cut at the capacity of 8, not at the count of 5: from index 3 that gives 4, 5
    // and three zeroed spare slots. A start beyond the capacity gives an empty result.
    EXPECT_EQ(b.Copy(3, 10), (std::vector<int32_t>{4, 5, 0, 0, 0}));
    EXPECT_EQ(b.Copy(9, 1), std::vector<int32_t>{});
    EXPECT_EQ(b.Copy(1, 0), std::vector<int32_t>{});
    EXPECT_EQ(TArrayBuilder<int32_t>().Copy(0, 3), std::vector<int32_t>{});
}

// ---- TArrayQueue ------------------------------------------------------------------------------

TEST(TArrayQueue, AWrappedRingKeepsItsOrder) {
    TArrayQueue<int32_t> q;
    for (int32_t i = 0; i < 8; ++i)
        q.Add(i);
    EXPECT_EQ(q.Capacity(), 8);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(q.Take(), i);
    // Two elements remain, and six more fill the 8 slots again without growth, so the ring has to
    // wrap around its end.
    for (int32_t i = 8; i < 14; ++i)
        q.Add(i); // slots 0..3 now hold the newest elements
    EXPECT_EQ(q.Capacity(), 8);
    // Two more do not fit. Growing must lay the wrapped elements out in queue order, or 6 and 7
    // would no longer come first.
    q.Add(std::vector<int32_t>{14, 15});
    EXPECT_EQ(q.Capacity(), 16);
    std::vector<int32_t> expected;
    for (int32_t i = 6; i < 16; ++i)
        expected.push_back(i);
    EXPECT_EQ(q.ToArray(), expected);

    std::vector<int32_t> walked(q.begin(), q.end());
    // The iterators follow queue order across the wrap, not slot order.
    EXPECT_EQ(walked, expected);
}

TEST(TArrayQueue, TrimmingAWrappedRingKeepsItsOrder) {
    TArrayQueue<int32_t> q;
    for (int32_t i = 0; i < 16; ++i)
        q.Add(i);
    for (int32_t i = 0; i < 14; ++i)
        q.Take();
    for (int32_t i = 16; i < 20; ++i)
        q.Add(i); // slots 14, 15, then 0 to 3
    EXPECT_EQ(q.Capacity(), 16);
    q.TrimExcess();
    // Six elements trim to 8 slots, not to 6. The Add and the two takes below check that both ends
    // still work after the move.
    EXPECT_EQ(q.Capacity(), 8);
    EXPECT_EQ(q.ToArray(), (std::vector<int32_t>{14, 15, 16, 17, 18, 19}));
    q.Add(20);
    EXPECT_EQ(q.TakeLast(), 20);
    EXPECT_EQ(q.Take(), 14);
}

TEST(TArrayQueue, BothEnds) {
    TArrayQueue<std::u16string> q;
    q.AddFront(u"b");
    q.AddFront(u"a");
    q.Add(u"c");
    *q.Add() = u"d";
    EXPECT_EQ(q.ToArray(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(q.TakeLast(), u"d");
    EXPECT_EQ(q.Take(), u"a");
    std::u16string value;
    EXPECT_TRUE(q.TryTakeLast(value));
    EXPECT_EQ(value, u"c");
    EXPECT_EQ(q.TakeLast(), u"b");
    // On an empty queue the Try forms return false, whereas Take and TakeLast raise.
    EXPECT_FALSE(q.TryTake(value));
    EXPECT_FALSE(q.TryTakeLast(value));
    ExpectRaises<EKTException>([&] { q.Take(); }, u"TArrayQueue.Take: queue is empty");
    ExpectRaises<EKTException>([&] { q.TakeLast(); }, u"TArrayQueue.TakeLast: queue is empty");
    q.TrimExcess();
    EXPECT_EQ(q.Capacity(), 0);
}

TEST(TArrayQueue, CopiesShareUntilOneChanges) {
    auto item = std::make_shared<int32_t>(5);
    TArrayQueue<std::shared_ptr<int32_t>> q;
    q.Add(item);
    q.Add(item);
    TArrayQueue<std::shared_ptr<int32_t>> copy = q;
    // The copied queue shares the slots, so the count is still the local variable plus two.
    EXPECT_EQ(item.use_count(), 3);
    q.Take();
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(q.Count(), 1);
    // Take gives q its own slots first, so the four references are the local variable, two slots
    // in copy and one left in q.
    EXPECT_EQ(item.use_count(), 4) << "the taken slot of the private copy is released";
    copy.Clear();
    q.Clear();
    EXPECT_EQ(item.use_count(), 1);
}

// ---- TArrayLookup -----------------------------------------------------------------------------

TEST(TArrayLookup, FindsKeysWithoutLetterCase) {
    auto items = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{10, 20, 30, 40});
    TArrayLookup<int32_t> lookup;
    lookup.Init(items, std::vector<std::u16string>{u"\u00C9cole", u"beta", u"Alpha", u"BETA"});
    EXPECT_EQ(lookup.IndexOf(u"\u00E9COLE"), 0);
    EXPECT_EQ(lookup.IndexOf(u"alpha"), 2);
    EXPECT_EQ(lookup.IndexOf(u"gamma"), -1);
    const int32_t beta = lookup.IndexOf(u"Beta");
    // Both spellings fold to the same key, and either position may be found because the order
    // among equal keys is not promised.
    EXPECT_TRUE(beta == 1 || beta == 3) << beta;
    int32_t value = 0;
    EXPECT_TRUE(lookup.Find(u"ALPHA", value));
    EXPECT_EQ(value, 30);
    EXPECT_FALSE(lookup.Find(u"gamma", value));
    EXPECT_EQ(lookup.GetCount(), 4);
    EXPECT_EQ(lookup.GetHigh(), 3);
    const TSharedArray<int32_t>& all = lookup;
    // The lookup converts to the very array it was given, so no copy of the items was made.
    EXPECT_EQ(all, items);
    EXPECT_EQ(std::vector<int32_t>(lookup.begin(), lookup.end()), *items);
}

TEST(TArrayLookup, BuildsFromKeyFunctionsAndReadyIndexes) {
    auto items = std::make_shared<std::vector<std::u16string>>(std::vector<std::u16string>{u"x", u"Y", u"z"});
    TArrayLookup<std::u16string> byFunction;
    byFunction.Init(items, [&](int32_t I) { return (*items)[I]; });
    EXPECT_EQ(byFunction.IndexOf(u"y"), 1);

    auto index = std::make_shared<std::vector<TKeyAndIndex>>(std::vector<TKeyAndIndex>{{u"b", 0}, {u"a", 1}});
    TArrayLookup<std::u16string> ready;
    ready.Init(items, index);
    // Init sorts the shared index in place, so a caller that needs its own order must pass a copy.
    EXPECT_EQ((*index)[0].Key, u"a") << "the caller's index is sorted too";
    // The result is the item position stored with the key, not the key's place in the sorted
    // index, which is 1 by now.
    EXPECT_EQ(ready.IndexOf(u"B"), 0);

    TArrayLookup<std::u16string> tooManyKeys;
    // Init accepts one item with three keys; the mismatch shows when Find looks up a key whose
    // index has no item.
    tooManyKeys.Init(std::make_shared<std::vector<std::u16string>>(1),
                     std::vector<std::u16string>{u"a", u"b", u"c"});
    std::u16string value;
    ExpectRaises<EKTException>([&] { tooManyKeys.Find(u"c", value); },
                               u"TArrayLookup.GetItemValue: index 2 out of bounds (0, 3)");
    TArrayLookup<std::u16string> none;
    // A lookup that was never initialised behaves as an empty one.
    EXPECT_EQ(none.IndexOf(u"a"), -1);
    EXPECT_EQ(none.GetCount(), 0);
}

// ---- Helpers ----------------------------------------------------------------------------------

TEST(KTArrayHelpers, CopyIntoAndSort) {
    std::vector<std::u16string> dest{u"old"};
    const std::vector<std::u16string> source{u"c", u"a", u"b"};
    KTArray::CopyInto(dest, source, 2);
    // The old content is replaced, not appended to, and asking for more elements than the source
    // holds raises.
    EXPECT_EQ(dest, (std::vector<std::u16string>{u"c", u"a"}));
    EXPECT_THROW(KTArray::CopyInto(dest, source, 4), EInvalidArgumentException);
    std::vector<std::u16string> values = source;
    KTArray::Sort(values, KTComparer::ForStrings(TStrFold::None));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

} // namespace KTDynArrayTests
