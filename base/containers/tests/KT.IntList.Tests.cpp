/*
 * Checks the 32-bit and 64-bit integer lists with one typed suite, then adds tests for behaviour
 * that depends on the width. MakeList and ValuesOf hide the width: values go in and come out as
 * uint64_t, so both lists are compared with the same expected vectors. Much of the suite follows
 * the sorted flag, which a caller may set freely and which decides between a scan and a binary
 * search. TPlainStream serves to show that saving and loading treat memory streams and other
 * streams differently.
 */
#include "base/containers/KT.Int32List.h"
#include "base/containers/KT.Int64List.h"
#include "base/containers/KT.Objects.h"
#include "base/io/KT.Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

template <class L>
using TValueOf = typename L::TValue;

template <class L>
L MakeList(std::initializer_list<uint64_t> Values, bool Sorted = false) {
    L list;
    // The qualified call names the base class Add for the list's own value type, so no Add
    // declared in the derived list can be picked instead.
    for (uint64_t v : Values)
        list.TktIntList<TValueOf<L>>::Add(static_cast<TValueOf<L>>(v));
    // Comes last because Add clears the flag.
    list.SetSorted(Sorted);
    return list;
}

template <class L>
std::vector<uint64_t> ValuesOf(const L& List) {
    return std::vector<uint64_t>(List.Values().begin(), List.Values().end());
}

template <class F>
std::u16string ListErrorOf(F&& Action) {
    // Another exception type leaves the helper and fails the test; the fixed text at the end turns
    // a missing exception into a failed comparison.
    try {
        Action();
    } catch (const EListError& e) {
        return e.Message();
    }
    return u"<no EListError>";
}

// A stream that is not a memory stream: reads and writes a byte vector at a position.
class TPlainStream : public TStreamImpl {
public:
    TPlainStream() : TStreamImpl(TStreamCloseMode::Recursive) {}
    TBytes Data;
    size_t Position = 0;

protected:
    int64_t DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) override {
        // A short count marks the end: with 10 bytes held and Position 8, a request for 4 gives 2,
        // and the next gives 0. Position must not exceed the size, since the subtraction is
        // unsigned.
        const auto n = std::min<int64_t>(Count, static_cast<int64_t>(Data.size() - Position));
        std::copy_n(Data.begin() + static_cast<std::ptrdiff_t>(Position), n,
                    static_cast<uint8_t*>(Buffer) + Offset);
        Position += static_cast<size_t>(n);
        return n;
    }
    void DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) override {
        const auto* bytes = static_cast<const uint8_t*>(Buffer) + Offset;
        // Inserts at Position instead of overwriting; the tests write with Position at the end,
        // where this appends.
        Data.insert(Data.begin() + static_cast<std::ptrdiff_t>(Position), bytes, bytes + Count);
        Position += static_cast<size_t>(Count);
    }
};

template <class L>
class KTIntList : public testing::Test {};

using TLists = testing::Types<TktInt32List, TktInt64List>;
TYPED_TEST_SUITE(KTIntList, TLists);

TYPED_TEST(KTIntList, NewListIsEmptyAndUnsorted) {
    const TypeParam list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_FALSE(list.Sorted());
}

TYPED_TEST(KTIntList, AddGrowsByTheFixedSteps) {
    TypeParam list;
    // The flag is set first to show that Add clears it even when the values arrive in ascending
    // order.
    list.SetSorted(true);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 96; ++i) {
        EXPECT_EQ(list.Add(static_cast<TValueOf<TypeParam>>(i)), i);
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity rounded down: 76 + 19
    // = 95 and 95 + 23 = 118. The 96th value no longer fits in 95, which brings the last step.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_FALSE(list.Sorted());
}

TYPED_TEST(KTIntList, CountAndCapacitySetters) {
    TypeParam list = MakeList<TypeParam>({7, 8, 9});
    // Three adds left a capacity of 4. SetCount takes exactly 5 instead of the next growth step of
    // 8, and the new places read as 0.
    list.SetCount(5);
    EXPECT_EQ(list.Capacity(), 5) << "a count above the capacity raises the capacity to it";
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{7, 8, 9, 0, 0}));
    list.SetCapacity(10);
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list.Count(), 5);
    list.SetCapacity(5);
    EXPECT_EQ(list.Items().size(), 5u);
}

TYPED_TEST(KTIntList, BadIndexCountOrCapacityRaisesAndLeavesTheList) {
    TypeParam list = MakeList<TypeParam>({1, 2, 3});
    // Valid indexes are 0 to 2, and the capacity may not fall below the count of 3.
    EXPECT_EQ(ListErrorOf([&] { list.Delete(3); }), u"List index out of bounds (3)");
    EXPECT_EQ(ListErrorOf([&] { list.Delete(-1); }), u"List index out of bounds (-1)");
    EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(2); }), u"List capacity out of bounds (2)");
    EXPECT_EQ(ListErrorOf([&] { list.SetCount(-1); }), u"List count out of bounds (-1)");
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(list.Capacity(), 4);
}

TYPED_TEST(KTIntList, DeleteAndClear) {
    TypeParam list = MakeList<TypeParam>({1, 2, 3, 4}, true);
    list.Delete(1);
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{1, 3, 4}));
    EXPECT_TRUE(list.Sorted()) << "Delete keeps the flag";
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_TRUE(list.Sorted()) << "Clear keeps the flag";
}

TYPED_TEST(KTIntList, CachedDeleteRemovesARunInOneStep) {
    TypeParam list = MakeList<TypeParam>({0, 1, 2, 3, 4, 5});
    // The pending run lives in these two variables of the caller, not in the list; a start of -1
    // means that nothing is pending.
    int32_t delStart = -1;
    int32_t delEnd = -1;
    list.CachedDelete(delStart, delEnd); // nothing pending
    EXPECT_EQ(list.Count(), 6);
    // Indexes are recorded from high to low, so delStart holds the highest and delEnd the lowest;
    // the list is untouched until CachedDelete removes 2 to 4, both included.
    for (int32_t i : {4, 3, 2})
        TypeParam::AddCachedDelete(i, delStart, delEnd);
    EXPECT_EQ(delStart, 4);
    EXPECT_EQ(delEnd, 2);
    list.CachedDelete(delStart, delEnd);
    EXPECT_EQ(delStart, -1);
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{0, 1, 5}));

    TypeParam::AddCachedDelete(2, delStart, delEnd);
    TypeParam::AddCachedDelete(1, delStart, delEnd);
    list.CachedDelete(delStart, delEnd); // reaches the last value: nothing moves
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{0}));

    // One value is left, so index 3 is out of range. Recording it raises nothing because
    // AddCachedDelete has no list to check against; the error comes with the removal.
    TypeParam::AddCachedDelete(3, delStart, delEnd);
    EXPECT_EQ(ListErrorOf([&] { list.CachedDelete(delStart, delEnd); }), u"List index out of bounds (3)");
}

TYPED_TEST(KTIntList, IndexOfScansOrSearches) {
    EXPECT_EQ(MakeList<TypeParam>({3, 1, 2}).IndexOf(2), 2);
    EXPECT_EQ(MakeList<TypeParam>({2, 1, 2}).IndexOf(2), 0) << "a scan answers the first match";
    // A binary search over indexes 0 to 2 tries 1 first and stops at the match, so with duplicates
    // the answer need not be the first.
    EXPECT_EQ(MakeList<TypeParam>({5, 5, 5}, true).IndexOf(5), 1);
    EXPECT_EQ(MakeList<TypeParam>({}).IndexOf(0), -1);
    EXPECT_EQ(MakeList<TypeParam>({}, true).IndexOf(0), -1);
    // Sorted is a promise: a sorted flag on unordered values makes the search miss.
    EXPECT_EQ(MakeList<TypeParam>({3, 1, 2}, true).IndexOf(3), -1);
}

TYPED_TEST(KTIntList, BinarySearchFindsEveryValueAndNoGap) {
    using T = TValueOf<TypeParam>;
    // Value 2i + 1 sits at index i and the even numbers are the gaps. For n = 3 the list is 1, 3,
    // 5, and 0, 2, 4 and 6 must miss. The lengths include the empty list and both sides of 8 and
    // 16.
    for (int32_t n = 0; n <= 17; ++n) {
        TypeParam list;
        for (int32_t i = 0; i < n; ++i)
            list.Add(static_cast<T>(2 * i + 1));
        list.SetSorted(true);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(list.IndexOf(static_cast<T>(2 * i + 1)), i) << "n=" << n;
            EXPECT_EQ(list.IndexOf(static_cast<T>(2 * i)), -1) << "n=" << n;
        }
        EXPECT_EQ(list.IndexOf(static_cast<T>(2 * n)), -1);
    }
}

TYPED_TEST(KTIntList, SortOrdersUnsignedAndSetsTheFlag) {
    using T = TValueOf<TypeParam>;
    // All bits set is the largest unsigned value; a signed comparison would take it for -1 and put
    // it first.
    const T top = static_cast<T>(-1);
    TypeParam list = MakeList<TypeParam>({9, top, 0, 4, 4});
    list.Sort();
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{0, 4, 4, 9, top}));
    EXPECT_EQ(list.IndexOf(top), 4);
}

struct TAssignCase {
    const char* Name;
    std::initializer_list<uint64_t> Target;
    bool TargetSorted;
    std::initializer_list<uint64_t> Source;
    bool SourceSorted;
    TktListAssignOp Op;
    std::vector<uint64_t> Expected;
    bool ExpectedSorted;
};

// Appending clears the flag even if the result happens to be ascending: {1, 2, 3} xor {2, 5} drops
// 2, appends 5 and is no longer flagged. Removing alone leaves the flag as it was. Duplicates are
// not merged: {4, 2} or {3, 2, 3} finds 2 present and appends both 3s. slaSubDest keeps what is in
// the source but not in the target, and its result is unflagged even from a sorted source.
const TAssignCase AssignCases[] = {
    {"copy takes the source's flag", {9}, false, {1, 2}, true, TktListAssignOp::slaCopy, {1, 2}, true},
    {"copy keeps the source's order", {}, true, {3, 1}, false, TktListAssignOp::slaCopy, {3, 1}, false},
    {"and keeps target order", {4, 1, 3, 1}, false, {1, 3}, false, TktListAssignOp::slaAnd, {1, 3, 1}, false},
    {"and on a sorted target",
     {1, 1, 2, 3, 3},
     true,
     {3, 1},
     false,
     TktListAssignOp::slaAnd,
     {1, 1, 3, 3},
     true},
    {"and with nothing in common", {1, 2}, true, {5}, false, TktListAssignOp::slaAnd, {}, true},
    {"or appends missing ascending",
     {4, 2},
     false,
     {3, 2, 3},
     false,
     TktListAssignOp::slaOr,
     {4, 2, 3, 3},
     false},
    {"or appending nothing keeps the flag",
     {1, 2},
     true,
     {2, 1},
     false,
     TktListAssignOp::slaOr,
     {1, 2},
     true},
    {"xor", {1, 2, 3}, true, {2, 5}, false, TktListAssignOp::slaXor, {1, 3, 5}, false},
    {"xor appending nothing keeps the flag",
     {1, 2, 3},
     true,
     {2},
     false,
     TktListAssignOp::slaXor,
     {1, 3},
     true},
    {"xor unsorted target", {5, 1, 2}, false, {2, 0}, false, TktListAssignOp::slaXor, {5, 1, 0}, false},
    {"subsrc removes every copy", {1, 2, 3, 2}, false, {2}, false, TktListAssignOp::slaSubSrc, {1, 3}, false},
    {"subsrc on a sorted target", {1, 2, 2, 3}, true, {2, 3}, true, TktListAssignOp::slaSubSrc, {1}, true},
    {"subdest", {1, 2}, false, {3, 2, 4}, false, TktListAssignOp::slaSubDest, {3, 4}, false},
    {"subdest from a sorted source", {}, true, {1, 2}, true, TktListAssignOp::slaSubDest, {1, 2}, false},
};

TYPED_TEST(KTIntList, AssignBySetOperator) {
    for (const TAssignCase& c : AssignCases) {
        TypeParam target = MakeList<TypeParam>(c.Target, c.TargetSorted);
        const TypeParam source = MakeList<TypeParam>(c.Source, c.SourceSorted);
        target.Assign(source, c.Op);
        EXPECT_EQ(ValuesOf(target), c.Expected) << c.Name;
        EXPECT_EQ(target.Sorted(), c.ExpectedSorted) << c.Name;
        EXPECT_EQ(ValuesOf(source), std::vector<uint64_t>(c.Source)) << c.Name << ": source changed";
    }
}

TYPED_TEST(KTIntList, AndWithAnEmptySourceReleasesTheStorage) {
    TypeParam target = MakeList<TypeParam>({1, 2, 3});
    target.Assign(TypeParam(), TktListAssignOp::slaAnd);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.Capacity(), 0);
}

TYPED_TEST(KTIntList, CopyAndSubDestTrimTheCapacity) {
    TypeParam target = MakeList<TypeParam>({1, 2, 3, 4, 5});
    // Five adds gave the target a capacity of 8, and the copy brings it down to 2. Next, 8 is
    // dropped from {9, 8, 10} because the target holds it, and the capacity again equals the
    // count.
    target.Assign(MakeList<TypeParam>({7, 8}), TktListAssignOp::slaCopy);
    EXPECT_EQ(target.Capacity(), 2);
    target.Assign(MakeList<TypeParam>({9, 8, 10}), TktListAssignOp::slaSubDest);
    EXPECT_EQ(target.Capacity(), 2);
    EXPECT_EQ(ValuesOf(target), (std::vector<uint64_t>{9, 10}));
}

TYPED_TEST(KTIntList, AssignFromItselfTakesACopyFirst) {
    const std::vector<uint64_t> values{3, 1, 2, 1};
    auto fresh = [] { return MakeList<TypeParam>({3, 1, 2, 1}); };
    // A list holds its own values, so these three operators change nothing, and the second 1
    // survives too; the three in the next loop leave nothing.
    for (TktListAssignOp op : {TktListAssignOp::slaCopy, TktListAssignOp::slaAnd, TktListAssignOp::slaOr}) {
        TypeParam list = fresh();
        list.Assign(list, op);
        EXPECT_EQ(ValuesOf(list), values) << static_cast<int>(op);
    }
    for (TktListAssignOp op :
         {TktListAssignOp::slaXor, TktListAssignOp::slaSubSrc, TktListAssignOp::slaSubDest}) {
        TypeParam list = fresh();
        list.Assign(list, op);
        EXPECT_EQ(list.Count(), 0) << static_cast<int>(op);
    }
}

// The sorted target is walked against the source, the unsorted one searched in it: both must keep
// the same values.
TYPED_TEST(KTIntList, SortedAndUnsortedTargetsAgree) {
    using T = TValueOf<TypeParam>;
    std::mt19937 random(1234);
    // Thirteen possible values for up to ten places make duplicates and shared values frequent; a
    // length of 0 brings in empty lists.
    std::uniform_int_distribution<int> value(0, 12);
    std::uniform_int_distribution<int> length(0, 10);
    for (int round = 0; round < 300; ++round) {
        TypeParam unsorted;
        TypeParam source;
        for (int i = length(random); i > 0; --i)
            unsorted.Add(static_cast<T>(value(random)));
        for (int i = length(random); i > 0; --i)
            source.Add(static_cast<T>(value(random)));
        for (TktListAssignOp op : {TktListAssignOp::slaAnd, TktListAssignOp::slaSubSrc,
                                   TktListAssignOp::slaXor, TktListAssignOp::slaOr}) {
            TypeParam a;
            a.Assign(unsorted, TktListAssignOp::slaCopy);
            // Sorting must follow the copy, which takes over the false flag of its source. It
            // sends a through the path for sorted targets, while b stays unsorted.
            a.Sort();
            TypeParam b;
            b.Assign(unsorted, TktListAssignOp::slaCopy);
            a.Assign(source, op);
            b.Assign(source, op);
            // The two results may differ in order, so both are sorted to compare the values and
            // how often they occur.
            b.Sort();
            a.Sort();
            EXPECT_EQ(ValuesOf(a), ValuesOf(b)) << "round " << round << " op " << static_cast<int>(op);
        }
    }
}

TYPED_TEST(KTIntList, AssignFromAnArray) {
    using T = TValueOf<TypeParam>;
    TypeParam list = MakeList<TypeParam>({5}, true);
    const std::vector<T> values{3, 1};
    // A plain array carries no sorted flag, so the copy clears the target's.
    list.Assign(std::span<const T>(values), TktListAssignOp::slaCopy);
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{3, 1}));
    EXPECT_FALSE(list.Sorted());
    list.Assign(std::span<const T>(values), TktListAssignOp::slaSubSrc);
    EXPECT_EQ(list.Count(), 0);
}

TYPED_TEST(KTIntList, MemoryStreamRoundTripIsRawLittleEndian) {
    using T = TValueOf<TypeParam>;
    // For 32 bits this is 0x80000102, stored as 02 01 00 80; the distinct first, second and last
    // bytes reveal a wrong byte order or width.
    const T high = static_cast<T>(T(1) << (8 * sizeof(T) - 1)) | 0x0102;
    const TypeParam list = MakeList<TypeParam>({high, 7, 0});
    // The 50 old bytes and position 3 must not matter: saving replaces the whole contents, which
    // shrinks the stream to 12 or 24 bytes.
    auto stream = NewMemoryStream(TBytes(50, 0xEE));
    stream->SetPosition(3);
    list.SaveToStream(*stream);
    ASSERT_EQ(stream->GetSize(), static_cast<int64_t>(3 * sizeof(T)));
    EXPECT_EQ(stream->GetPosition(), 3) << "saving does not move the position";
    const auto bytes = stream->Bytes();
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[sizeof(T) - 1], 0x80);
    EXPECT_EQ(bytes[sizeof(T)], 7);

    TypeParam back = MakeList<TypeParam>({1, 2}, true);
    back.LoadFromStream(*stream); // from the start, whatever the position
    EXPECT_EQ(ValuesOf(back), ValuesOf(list));
    EXPECT_FALSE(back.Sorted());
}

TYPED_TEST(KTIntList, LoadDropsATrailingPartialValue) {
    using T = TValueOf<TypeParam>;
    // Two whole values and 2 spare bytes: 10 in all for 32 bits, 18 for 64.
    TBytes bytes(2 * sizeof(T) + 2, 0);
    bytes[0] = 1;
    bytes[sizeof(T)] = 2;
    auto stream = NewMemoryStream(bytes);
    TypeParam list;
    list.LoadFromStream(*stream);
    EXPECT_EQ(ValuesOf(list), (std::vector<uint64_t>{1, 2}));
}

TYPED_TEST(KTIntList, LoadAppendsOrCombines) {
    auto stream = NewMemoryStream();
    MakeList<TypeParam>({2, 3}).SaveToStream(*stream);

    TypeParam appended = MakeList<TypeParam>({1});
    appended.LoadFromStream(*stream, true);
    EXPECT_EQ(ValuesOf(appended), (std::vector<uint64_t>{1, 2, 3}));

    TypeParam combined = MakeList<TypeParam>({4, 3, 1, 2}, false);
    combined.LoadFromStream(*stream, true, TktListAssignOp::slaAnd);
    EXPECT_EQ(ValuesOf(combined), (std::vector<uint64_t>{3, 2})) << "Append has no effect with an operator";

    // Assign with slaAnd would keep the flag of a sorted target; loading clears it, though 2, 3 is
    // still in order.
    TypeParam sorted = MakeList<TypeParam>({2, 3}, true);
    sorted.LoadFromStream(*stream, false, TktListAssignOp::slaAnd);
    EXPECT_FALSE(sorted.Sorted());
}

TYPED_TEST(KTIntList, OtherStreamsAreWrittenAndReadAtTheirPosition) {
    const TypeParam list = MakeList<TypeParam>({5, 6, 7});
    auto stream = KT::MakeUnique<TPlainStream>();
    // The leading byte has to survive, so saving starts at the current position here; loading from
    // 0 would shift the values by a byte.
    stream->WriteByte(0xAA);
    list.SaveToStream(*stream);
    EXPECT_EQ(stream->Data.size(), 1 + 3 * sizeof(TValueOf<TypeParam>));

    stream->Position = 1;
    TypeParam back;
    back.LoadFromStream(*stream);
    EXPECT_EQ(ValuesOf(back), ValuesOf(list));
}

TYPED_TEST(KTIntList, EnumRangesYieldsRunsOfConsecutiveValues) {
    const TypeParam list = MakeList<TypeParam>({1, 2, 3, 7, 8, 10}, true);
    using TRangeValue = std::conditional_t<std::is_same_v<TypeParam, TktInt64List>, int64_t, uint32_t>;
    TRangeValue start = 0;
    TRangeValue end = 0;
    // The offset carries the walk from call to call as the index of the next value to look at. It
    // goes 0, 3, 5, 6 here, and 6 equals the count, which ends the walk.
    int32_t offset = 0;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    while (list.EnumRanges(start, end, offset))
        ranges.emplace_back(start, end);
    EXPECT_EQ(ranges, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {7, 8}, {10, 10}}));
    EXPECT_EQ(offset, 6);
    EXPECT_FALSE(list.EnumRanges(start, end, offset));
    EXPECT_EQ(start, 10) << "a finished walk changes nothing";
}

// ---- 64-bit list only -------------------------------------------------------------------------

TEST(KTInt64List, SignedValuesKeepTheirBitsAndSortLast) {
    TktInt64List list;
    list.Add(-1);
    list.Add(5);
    list.Add(INT64_MIN);
    // Order is by the unsigned bits: 5, then 2^63 for INT64_MIN, then 2^64 - 1 for -1.
    list.Sort();
    EXPECT_EQ(static_cast<int64_t>(list.Items()[0]), 5);
    EXPECT_EQ(static_cast<int64_t>(list.Items()[1]), INT64_MIN);
    EXPECT_EQ(static_cast<int64_t>(list.Items()[2]), -1);
    EXPECT_TRUE(list.Contains(static_cast<uint64_t>(-1)));
    EXPECT_FALSE(list.Contains(6));
    EXPECT_EQ(list.High(), 2);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_TRUE(TktInt64List().IsEmpty());
    EXPECT_EQ(TktInt64List().High(), -1);
}

TEST(KTInt64List, AssignFromSignedArray) {
    TktInt64List list;
    list.Add(-2);
    list.Add(3);
    const std::vector<int64_t> values{-2, 4};
    // -2 is matched by its bits and not added again, so 4 is the one value appended, at index 2.
    list.Assign(values, TktListAssignOp::slaOr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(static_cast<int64_t>(list.Items()[2]), 4);
}

TEST(KTInt64List, RangesStopAtTheLargestSignedValue) {
    TktInt64List list;
    list.Add(INT64_MAX - 1);
    list.Add(INT64_MAX);
    // As unsigned numbers INT64_MIN directly follows INT64_MAX, but a range across them would end
    // below its start when read as int64_t, so the run is split there.
    list.Add(INT64_MIN);
    int64_t start = 0;
    int64_t end = 0;
    int32_t offset = 0;
    ASSERT_TRUE(list.EnumRanges(start, end, offset));
    EXPECT_EQ(start, INT64_MAX - 1);
    EXPECT_EQ(end, INT64_MAX);
    ASSERT_TRUE(list.EnumRanges(start, end, offset));
    EXPECT_EQ(start, INT64_MIN);
}

TEST(KTInt32List, RangesDoNotWrapPastTheLargestValue) {
    TktInt32List list;
    list.Add(UINT32_MAX);
    // UINT32_MAX + 1 wraps to 0, so a plain test for the next value would join the two and give an
    // end below the start.
    list.Add(0);
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t offset = 0;
    ASSERT_TRUE(list.EnumRanges(start, end, offset));
    EXPECT_EQ(end, UINT32_MAX);
    EXPECT_EQ(offset, 1);
}

} // namespace
