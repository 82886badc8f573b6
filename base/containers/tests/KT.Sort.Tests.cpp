/*
 * Tests for the comparers that KTComparer builds, for the KTSort routines and for the KTSearch
 * lookups. Results of comparers are reduced to their sign before they are checked, and refusals
 * are matched by exception type and mostly by their message text. The sorting tests tag elements
 * with their starting position or keep a reference copy, so a lost or doubled element shows up as
 * well as a wrong order. A counting comparer turns claims about cost into numbers. Random input
 * comes from generators with fixed seeds, which makes a failing case repeatable.
 */
#include "base/containers/KT.Sort.h"

#include "base/core/KT.FilePath.h"
#include "base/core/KT.Utf8.h"
#include "base/types/KT.Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace KTSortTests {

// ---- Helpers ----------------------------------------------------------------------------------

template <class E, class F>
void ExpectRaises(F&& Action, std::u16string_view Message) {
    // Only E and types derived from it are caught here; another exception leaves the helper and
    // fails the calling test. The message has to match as a whole, so a changed wording in a
    // routine breaks its test.
    try {
        Action();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

// Comparers are free to answer any negative or positive number, so -7 and -1 mean the same. Tests
// that expect exactly -1, 0 or 1 pass the answer through here first.
int32_t Sign(int32_t V) {
    return V < 0 ? -1 : V > 0 ? 1 : 0;
}

// Goes through the instance that ForType keeps for T, so repeated calls with one type use the same
// comparer, including whatever it prepared on its first comparison.
template <class T>
int32_t CompareTyped(const T& A, const T& B) {
    return Sign(KTComparer::ForType<T>()->Compare(A, B));
}

// Counts the comparisons an IComparer answers.
template <class T>
class TCountingComparer final : public TComparerBase<T> {
public:
    // Counts one call per question asked, even though an answer of 1 or 0 evaluates operator<
    // twice.
    int32_t Compare(const T& Left, const T& Right) const override {
        ++Calls;
        return Left < Right ? -1 : Right < Left ? 1 : 0;
    }
    // Mutable because Compare is const. It is a plain integer, so one instance must not be shared
    // between threads, and a test that reuses the comparer has to set it back to 0 itself.
    mutable int64_t Calls = 0;
};

// ---- Records with type information ------------------------------------------------------------

struct TTwoInts {
    // Two 4-byte fields leave no padding between them, which is what lets this record be compared
    // as raw bytes.
    int32_t A;
    int32_t B;
    KT_RECORD_INFO("KT.SortTests", TTwoInts, A, B)
};

// The string field rules out a byte comparison: its bytes describe where the text is held, not how
// it sorts.
struct TNamed {
    std::u16string Name;
    int32_t Id;
    KT_RECORD_INFO("KT.SortTests", TNamed, Name, Id)
};

// With the usual alignment, three padding bytes follow A. Their content is unspecified, so
// comparing the raw record could tell equal values apart.
struct TGappy {
    int8_t A;
    int32_t B;
    KT_RECORD_INFO("KT.SortTests", TGappy, A, B)
};

// The interface field comes second, so Id gets the chance to decide a comparison before Obj is
// reached.
struct TWithIntf {
    int32_t Id;
    std::shared_ptr<IInterface> Obj;
    KT_RECORD_INFO("KT.SortTests", TWithIntf, Id, Obj)
};

// Nests a described record and adds a floating point field, so the walk over the fields has to
// descend and then switch to the float order.
struct TOuter {
    TNamed Inner;
    double Weight;
    KT_RECORD_INFO("KT.SortTests", TOuter, Inner, Weight)
};

// Carries no KT_RECORD_INFO, so there is no field list to walk and a comparison of two values is
// refused.
struct TUndescribed {
    int32_t A;
};

// Red is negative. Read as an unsigned byte it would be 255 and sort after Blue, which is 1.
enum class TColour : int8_t { Red = -1, Green, Blue };

// Has no data of its own, so two instances differ only in their address.
class TThing : public IInterface {};

// ---- Chains -----------------------------------------------------------------------------------

TEST(KTComparerChain, ReversedAnswersMinusOneZeroOrOne) {
    // The smallest int32_t is the case to watch: negating it overflows, so a reversal that just
    // flipped the sign of the inner answer would fail. Expected here are -1, 1, 0 and 1.
    for (int32_t inner : {5, -7, 0, std::numeric_limits<int32_t>::min()}) {
        auto fixed = TFuncComparer<int32_t>::New([inner](const int32_t&, const int32_t&) { return inner; });
        EXPECT_EQ(fixed->Reversed()->Compare(1, 2), -Sign(inner)) << inner;
        EXPECT_EQ(fixed->Compare(1, 2), inner) << "the receiver is unchanged";
    }
}

// Integer division makes 15 and 27 differ (1 against 2), so the second comparer stays unused. 17
// and 12 both give 1, which is a tie, and the second comparer then decides and is counted once.
TEST(KTComparerChain, ThenByConsultsTheSecondOnlyOnATie) {
    auto second = std::make_shared<TCountingComparer<int32_t>>();
    auto byTens =
        TFuncComparer<int32_t>::New([](const int32_t& A, const int32_t& B) { return A / 10 - B / 10; });
    auto chain = byTens->ThenBy(second);
    EXPECT_LT(chain->Compare(15, 27), 0);
    EXPECT_EQ(second->Calls, 0);
    EXPECT_GT(chain->Compare(17, 12), 0);
    EXPECT_EQ(second->Calls, 1);
    // The chain must be usable as a plain IComparer, and the runtime cast has to arrive at the
    // same address as the static one.
    EXPECT_EQ(std::dynamic_pointer_cast<IComparer<int32_t>>(chain).get(),
              static_cast<IComparer<int32_t>*>(chain.get()));
}

// A null part throws when the comparer is put together, before anything is compared. The record
// refusals further down behave differently and wait for the first comparison.
TEST(KTComparerChain, MissingPartsAreRefusedWhenTheComparerIsMade) {
    auto any = KTComparer::ForType<int32_t>();
    EXPECT_THROW(any->ThenBy(nullptr), EInvalidArgumentException);
    EXPECT_THROW(TReversedComparer<int32_t>::New(nullptr), EInvalidArgumentException);
    EXPECT_THROW(TFuncComparer<int32_t>::New(nullptr), EInvalidArgumentException);
}

TEST(KTComparerChain, KeysChainAndReverse) {
    struct TRow {
        int32_t Group;
        std::u16string Name;
    };
    auto byGroup = KTComparer::ByKey<TRow, int32_t>([](const TRow& R) { return R.Group; });
    auto byName = KTComparer::ByKey<TRow, std::u16string>([](const TRow& R) { return R.Name; },
                                                          KTComparer::ForNaturalStrings(TStrFold::Unicode));
    std::vector<TRow> rows{{2, u"b"}, {1, u"file10"}, {1, u"File9"}, {2, u"a"}};
    // Reversed applies to byGroup alone because ThenBy is called on its result: group 2 comes
    // before group 1, while the names inside a group still ascend. Reversing the finished chain
    // would turn the names round too.
    KTSort::Items(rows, byGroup->Reversed()->ThenBy(byName));
    std::vector<std::u16string> names;
    for (const auto& r : rows)
        names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"File9", u"file10"}));
}

// ---- Strings and paths ------------------------------------------------------------------------

TEST(KTComparerStrings, OrderByFoldAndOrder) {
    struct TCase {
        std::u16string A, B;
        TStrFold Fold;
        TStrOrder Order;
        int32_t Expected;
    };
    // Each row changes one thing at a time. Without folding, 'a' (0x61) follows 'A' (0x41), so
    // "abc" is greater than "ABD"; with ASCII folding 'c' before 'd' decides. ASCII folding leaves
    // U+00C9 and U+00E9 distinct, and only Unicode folding makes that pair equal. Lexically
    // "file9" follows "file10" because '9' is above '1'.
    const std::vector<TCase> cases{
        {u"file9", u"file10", TStrFold::None, TStrOrder::Lexical, 1},
        {u"file9", u"file10", TStrFold::None, TStrOrder::Natural, -1},
        {u"abc", u"ABD", TStrFold::None, TStrOrder::Lexical, 1},
        {u"abc", u"ABD", TStrFold::Ascii, TStrOrder::Lexical, -1},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", TStrFold::Ascii, TStrOrder::Lexical, -1},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", TStrFold::Unicode, TStrOrder::Lexical, 0},
        {u"a2", u"A10", TStrFold::Unicode, TStrOrder::Natural, -1},
        {u"ab", u"abc", TStrFold::None, TStrOrder::Lexical, -1},
        {u"", u"", TStrFold::None, TStrOrder::Natural, 0},
    };
    for (const TCase& c : cases) {
        auto cmp = TStringComparer<>::New(c.Fold, c.Order);
        EXPECT_EQ(Sign(cmp->Compare(c.A, c.B)), c.Expected)
            << KTStr::ToUTF8(c.A) << " / " << KTStr::ToUTF8(c.B) << " fold " << int(c.Fold) << " order "
            << int(c.Order);
        // Swapping the operands must flip the sign; a sort given a comparer that breaks this can
        // produce any order.
        EXPECT_EQ(Sign(cmp->Compare(c.B, c.A)), -c.Expected);
    }
    EXPECT_EQ(Sign(KTComparer::ForStrings(TStrFold::Unicode)->Compare(u"X", u"x")), 0);
    EXPECT_LT(KTComparer::ForNaturalStrings(TStrFold::None)->Compare(u"file9", u"file10"), 0);
    // The default order for strings is lexical, not natural, so '9' against '1' decides.
    EXPECT_GT(KTComparer::ForType<std::u16string>()->Compare(u"file9", u"file10"), 0);
}

// The test does not say which of these pairs are equal. It demands only that Compare answers 0
// exactly when operator== is true, so the two must be changed together.
TEST(KTComparerStrings, PathOrderAgreesWithEquality) {
    const std::vector<std::pair<TFilePath, TFilePath>> pairs{
        {u"/a/b/", u"/a/b"}, {u"/a/B", u"/a/b"}, {u"/", u"/a"}, {u"rel/x", u"rel/x/"}, {u"/a/b", u"/a/bc"}};
    auto cmp = KTComparer::ForType<TFilePath>();
    // Built from type information and a size instead of a template argument; it has to reach the
    // same sign as the typed comparer on raw pointers to the same values.
    auto untyped = KTComparer::ForType(TypeInfo<TFilePath>(), sizeof(TFilePath));
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(cmp->Compare(a, b) == 0, a == b)
            << KTStr::ToUTF8(a.Text()) << " / " << KTStr::ToUTF8(b.Text());
        EXPECT_EQ(Sign(untyped->Compare(AsUntyped(&a), AsUntyped(&b))), Sign(cmp->Compare(a, b)));
    }
}

// ---- KTComparer::ForType: scalars -------------------------------------------------------------

TEST(KTComparerForType, OrdinalsCompareAsTheirTypeInformationSays) {
    // Several pairs flip if a value is read with the wrong sign: 200 is -56 as int8_t, and
    // 0x80000000 is negative as int32_t. The 64-bit extremes also catch a comparison done by
    // subtracting and narrowing the result.
    EXPECT_EQ(CompareTyped<int8_t>(-128, 127), -1);
    EXPECT_EQ(CompareTyped<uint8_t>(200, 100), 1);
    EXPECT_EQ(CompareTyped<int16_t>(-2, 1), -1);
    EXPECT_EQ(CompareTyped<uint32_t>(0x80000000u, 1), 1);
    EXPECT_EQ(CompareTyped<int64_t>(std::numeric_limits<int64_t>::min(), 0), -1);
    EXPECT_EQ(CompareTyped<uint64_t>(std::numeric_limits<uint64_t>::max(), 0), 1);
    EXPECT_EQ(CompareTyped<char16_t>(u'\xFFFF', u'a'), 1);
    // C++ leaves the sign of plain char to the platform. The comparer must read 0x80 as 128, above
    // 'a' at 97, wherever the test runs.
    EXPECT_EQ(CompareTyped<char>('\x80', 'a'), 1) << "AnsiChar is unsigned";
    EXPECT_EQ(CompareTyped<TColour>(TColour::Red, TColour::Blue), -1);
    EXPECT_EQ(CompareTyped<bool>(false, true), -1);
    EXPECT_EQ(CompareTyped<int32_t>(7, 7), 0);
}

TEST(KTComparerForType, FloatsFollowTheIeeeOrder) {
    // The order checked is total, unlike operator<: -NaN, -infinity, negative numbers, -0.0, 0.0,
    // positive numbers, infinity, NaN. With the built-in operators NaN is neither less than nor
    // greater than anything and the two zeros are equal, which a sort cannot work with reliably.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CompareTyped<double>(-0.0, 0.0), -1);
    EXPECT_EQ(CompareTyped<double>(nan, inf), 1);
    EXPECT_EQ(CompareTyped<double>(-nan, -inf), -1);
    EXPECT_EQ(CompareTyped<double>(-2.5, -1.0), -1);
    EXPECT_EQ(CompareTyped<double>(1e300, 1e-300), 1);
    EXPECT_EQ(CompareTyped<float>(-0.0f, 0.0f), -1);
    EXPECT_EQ(
        CompareTyped<float>(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()),
        1);
    EXPECT_EQ(CompareTyped<TDateTime>(TDateTime(2.0), TDateTime(1.5)), 1);
    EXPECT_EQ(CompareTyped<TCurrency>(TCurrency::FromUnits(-1), TCurrency::FromUnits(1)), -1);
}

TEST(KTComparerForType, BooleansReadAnyNonZeroValueAsTrue) {
    // The size argument makes this a 4-byte boolean. 2 and 1 both count as true and tie, where a
    // numeric comparison would answer 1.
    auto cmp = KTComparer::ForType(TypeInfo<bool>(), 4);
    const uint32_t two = 2, one = 1, zero = 0;
    EXPECT_EQ(cmp->Compare(AsUntyped(&two), AsUntyped(&one)), 0);
    EXPECT_EQ(cmp->Compare(AsUntyped(&zero), AsUntyped(&two)), -1);
}

TEST(KTComparerForType, SizeErrorsOfOrdinalsAndBooleans) {
    // An unsupported size is reported at different moments: for an ordinal when the comparer is
    // made, for a boolean only when a value is read.
    ExpectRaises<EKTException>([] { KTComparer::ForType(TypeInfo<int32_t>(), 3); },
                               u"KTComparer.ForType cannot order a 3 byte ordinal");
    ExpectRaises<EKTException>([] { KTComparer::ForType(nullptr, 4); }, u"KTComparer.ForType needs a type");
    auto threeByteBool = KTComparer::ForType(TypeInfo<bool>(), 3); // made without complaint
    // The variables are four bytes wide, so the claimed size of 3 stays inside them.
    const uint32_t a = 0, b = 1;
    ExpectRaises<EKTException>([&] { threeByteBool->Compare(AsUntyped(&a), AsUntyped(&b)); },
                               u"KTComparer.ForType cannot read a 3 byte bool");
}

TEST(KTComparerForType, ReferencesCompareByAddress) {
    auto a = std::make_shared<TThing>();
    auto b = std::make_shared<TThing>();
    // Where the two objects land in memory is not known beforehand, so the expected sign is worked
    // out at run time. std::less is used because it orders unrelated pointers, for which the
    // built-in < gives no guarantee.
    const int32_t expected = Sign(std::less<const void*>()(a.get(), b.get()) ? -1 : 1);
    std::shared_ptr<IInterface> ia = a, ib = b;
    EXPECT_EQ(CompareTyped(ia, ib), expected);
    // A second shared_ptr to the same object ties, so what counts is the object's address and not
    // that of the pointer holding it.
    EXPECT_EQ(CompareTyped(ia, std::shared_ptr<IInterface>(a)), 0);
    EXPECT_EQ(CompareTyped<TThing*>(a.get(), b.get()), expected);
    // A null reference comes before an object.
    std::shared_ptr<IInterface> none;
    EXPECT_EQ(CompareTyped(none, ia), -1);
}

TEST(KTComparerForType, VariantsUseTheVariantOrder) {
    // Values of different kinds still have an order: a number comes before a string, and an empty
    // variant before Null. 2.5 is above the integer 2, so the fraction is not cut off before
    // comparing.
    EXPECT_EQ(CompareTyped(TVariant(1), TVariant(u"a")), -1);
    EXPECT_EQ(CompareTyped(TVariant(2.5), TVariant(2)), 1);
    EXPECT_EQ(CompareTyped(TVariant(), TVariant::Null()), -1);
}

TEST(KTComparerForType, DynamicArraysCompareElementBytesThenLength) {
    // This is byte order, not numeric order. On a little-endian machine 256 is stored as 00 01 00
    // 00 and 1 as 01 00 00 00, so 256 comes first.
    EXPECT_EQ(CompareTyped(std::vector<int32_t>{256}, std::vector<int32_t>{1}), -1)
        << "byte 0x00 before 0x01";
    // The shared elements tie, so the shorter array comes first.
    EXPECT_EQ(CompareTyped(std::vector<int32_t>{1, 2}, std::vector<int32_t>{1, 2, 3}), -1);
    EXPECT_EQ(CompareTyped(std::vector<int32_t>{}, std::vector<int32_t>{}), 0);
    using TNames = std::vector<std::u16string>;
    // "c" against "b" at index 1 decides; that the right array is longer no longer matters.
    EXPECT_EQ(CompareTyped(TNames{u"a", u"c"}, TNames{u"a", u"b", u"z"}), 1)
        << "strings by value, not address";
    EXPECT_EQ(CompareTyped(TNames{u"a"}, TNames{std::u16string(u"a")}), 0);
}

TEST(KTComparerForType, IsMadeOncePerType) {
    // The typed overload hands out one shared instance per type, while the untyped one makes a new
    // comparer on every call. The threading test below depends on that difference.
    EXPECT_EQ(KTComparer::ForType<int32_t>(), KTComparer::ForType<int32_t>());
    EXPECT_NE(KTComparer::ForType(TypeInfo<int32_t>(), 4), KTComparer::ForType(TypeInfo<int32_t>(), 4));
}

// ---- KTComparer::ForType: records and arrays --------------------------------------------------

TEST(KTComparerRecords, RecordsWithoutGapsCompareByBytes) {
    // Such records follow their stored bytes, with the same result as for dynamic arrays: on a
    // little-endian machine 256 sorts before 1. The order is consistent but not numeric, and
    // std::array of integers behaves alike.
    EXPECT_EQ(CompareTyped(TTwoInts{256, 0}, TTwoInts{1, 0}), -1);
    EXPECT_EQ(CompareTyped(TTwoInts{0, 1}, TTwoInts{0, 1}), 0);
    EXPECT_EQ(CompareTyped(std::array<int32_t, 2>{256, 0}, std::array<int32_t, 2>{1, 0}), -1);
}

TEST(KTComparerRecords, OtherRecordsWalkTheirFieldsInOrder) {
    // Name is compared first and settles it, although the Ids point the other way. In the next
    // line the names tie and Id decides.
    EXPECT_EQ(CompareTyped(TNamed{u"b", 1}, TNamed{u"a", 2}), 1);
    EXPECT_EQ(CompareTyped(TNamed{u"a", 1}, TNamed{u"a", 2}), -1);
    // Field by field, B is compared numerically: 5 < 256 although its first byte is larger.
    EXPECT_EQ(CompareTyped(TGappy{0, 5}, TGappy{0, 256}), -1);
    // The inner records tie, so Weight decides. The top byte of 2.0 is 0x40 and that of -0.0 is
    // 0x80, so comparing bytes would answer -1 instead of 1.
    EXPECT_EQ(CompareTyped(TOuter{{u"x", 1}, 2.0}, TOuter{{u"x", 1}, -0.0}), 1);
    EXPECT_EQ(CompareTyped(TOuter{{u"x", 1}, 2.0}, TOuter{{u"x", 1}, 2.0}), 0);
}

TEST(KTComparerRecords, RefusalsSurfaceOnTheFirstComparison) {
    auto withIntf = KTComparer::ForType<TWithIntf>(); // made without complaint
    // Equal Ids force the comparison on to Obj. Both references are null and it is still refused:
    // the kind of field matters, not its value.
    TWithIntf a{1, nullptr}, b{1, nullptr};
    ExpectRaises<ENotSupportedException>([&] { withIntf->Compare(a, b); },
                                         u"KTComparer.ForType: operation not supported - "
                                         u"KT.SortTests.TWithIntf has interface field Obj, which "
                                         u"orders by reference where a record field is read as a value.");
    // Planning failed at that field's comparison, not at planning: a different first field decides.
    b.Id = 2;
    // The same comparer that has just thrown gives a normal answer here, so an earlier refusal
    // does not leave it unusable.
    EXPECT_EQ(withIntf->Compare(a, b), -1);

    auto undescribed = KTComparer::ForType<TUndescribed>();
    // The refusal comes with each comparison, not just the first: the next block provokes it again
    // to look at the text.
    EXPECT_THROW(undescribed->Compare(TUndescribed{1}, TUndescribed{2}), ENotSupportedException);
    try {
        undescribed->Compare(TUndescribed{1}, TUndescribed{2});
    } catch (const ENotSupportedException& e) {
        EXPECT_NE(e.Message().find(u"TUndescribed has no record RTTI"), std::u16string::npos) << e.what();
    }
}

TEST(KTComparerRecords, StaticArraysOfManagedRecordsAreRefused) {
    using TPair = std::array<TNamed, 2>;
    // Making the comparer succeeds; like the other record refusals, this one waits for Compare.
    auto cmp = KTComparer::ForType<TPair>();
    const TPair a{}, b{};
    try {
        cmp->Compare(a, b);
        ADD_FAILURE() << "no exception";
    } catch (const ENotSupportedException& e) {
        // rfind with position 0 can match only at the very start, so this tests for a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(
            e.Message().rfind(u"KTComparer.ForType: operation not supported - array[0..1] of TNamed ", 0), 0u)
            << e.what();
    }
}

TEST(KTComparerRecords, ThreadsShareTheFirstPlan) {
    // Uses the untyped overload because it returns a new comparer whose first comparison is still
    // to come. The shared instance for TNamed may already have been used by an earlier test, and
    // then nothing would be left to race for.
    auto cmp = KTComparer::ForType(TypeInfo<TNamed>(), sizeof(TNamed));
    const TNamed a{u"a", 1}, b{u"b", 0};
    // The threads only count wrong answers; the check runs after the joins. "a" sorts before "b"
    // by Name although its Id is larger, so every answer must be negative.
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // Holds the threads back until go is set, so that they reach the unprepared comparer
            // as close together as possible.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
                if (cmp->Compare(AsUntyped(&a), AsUntyped(&b)) >= 0)
                    ++wrong;
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- KTSort -----------------------------------------------------------------------------------

struct TItem {
    int32_t Key;
    int32_t Id; // the original position, to prove the result is a permutation
    friend bool operator<(const TItem& A, const TItem& B) { return A.Key < B.Key; }
};

// Unknown pattern names leave the keys at 0. "organ" climbs and then falls, for N = 8: 0 1 2 3 4 3
// 2 1. "nearly" is ascending except for a random key at every 97th index, starting at 0. Just
// "random", "few" and "nearly" draw from Rng, so the keys of a later call depend on the calls
// before it.
std::vector<int32_t> MakeKeys(const std::string& Pattern, int32_t N, std::mt19937& Rng) {
    std::vector<int32_t> keys(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        if (Pattern == "random")
            keys[i] = static_cast<int32_t>(Rng());
        else if (Pattern == "sorted")
            keys[i] = i;
        else if (Pattern == "reversed")
            keys[i] = N - i;
        else if (Pattern == "few")
            keys[i] = static_cast<int32_t>(Rng() % 4);
        else if (Pattern == "equal")
            keys[i] = 7;
        else if (Pattern == "organ")
            keys[i] = i < N / 2 ? i : N - i;
        else if (Pattern == "sawtooth")
            keys[i] = i % 37;
        else if (Pattern == "nearly")
            keys[i] = (i % 97 == 0) ? static_cast<int32_t>(Rng() % std::max(N, 1)) : i;
    }
    return keys;
}

// Relies on Items holding exactly N elements: N different ids within 0 to N - 1 then prove that
// nothing was lost or doubled. A failed ASSERT leaves only this helper, and the calling test
// carries on.
void ExpectSortedPermutation(const std::vector<TItem>& Items, int32_t N, const std::string& What) {
    std::vector<bool> seen(static_cast<size_t>(N));
    for (size_t i = 0; i < Items.size(); ++i) {
        // The two range checks come first so that a damaged id cannot index outside seen.
        ASSERT_TRUE(Items[i].Id >= 0 && Items[i].Id < N && !seen[Items[i].Id]) << What;
        seen[Items[i].Id] = true;
        if (i > 0) {
            ASSERT_LE(Items[i - 1].Key, Items[i].Key) << What << " at " << i;
        }
    }
}

TEST(KTSortItems, SortsEveryPatternAndSizeByEachKindOfComparison) {
    // One generator serves all patterns and sizes, so reordering or adding cases changes the
    // random keys of those that follow.
    std::mt19937 rng(12345);
    const auto cmp = KTComparer::ByKey<TItem, int32_t>([](const TItem& I) { return I.Key; });
    for (const std::string pattern :
         {"random", "sorted", "reversed", "few", "equal", "organ", "sawtooth", "nearly"})
        for (int32_t n : {0, 1, 2, 3, 7, 8, 24, 25, 26, 49, 50, 51, 100, 1000, 10007}) {
            const std::vector<int32_t> keys = MakeKeys(pattern, n, rng);
            std::vector<TItem> items;
            for (int32_t i = 0; i < n; ++i)
                items.push_back({keys[i], i});
            const std::string what = pattern + " " + std::to_string(n);
            // Every form of comparison sorts its own copy, so none starts from another's result.
            // The three forms are a comparer object, a function returning bool, and a function
            // returning a signed number over an explicit range.
            auto a = items;
            KTSort::Items(a, cmp);
            ExpectSortedPermutation(a, n, what + " comparer");
            auto b = items;
            KTSort::Items(b, [](const TItem& X, const TItem& Y) { return X.Key < Y.Key; });
            ExpectSortedPermutation(b, n, what + " less");
            auto c = items;
            KTSort::Items(c, 0, n, [](const TItem& X, const TItem& Y) {
                return X.Key > Y.Key ? 1 : X.Key < Y.Key ? -1 : 0;
            });
            ExpectSortedPermutation(c, n, what + " three-way");
        }
}

TEST(KTSortItems, SortsOnlyTheGivenRange) {
    std::vector<int32_t> a{9, 8, 7, 6, 5, 4};
    // The arguments are start and count, not start and end: 1 and 3 cover 8, 7, 6. The call after
    // it covers the last two elements and uses the default order.
    KTSort::Items(a, 1, 3, [](int32_t X, int32_t Y) { return X < Y; });
    EXPECT_EQ(a, (std::vector<int32_t>{9, 6, 7, 8, 5, 4}));
    KTSort::Items(a, 4, 2);
    EXPECT_EQ(a, (std::vector<int32_t>{9, 6, 7, 8, 4, 5}));
}

TEST(KTSortItems, RangeAndComparerErrors) {
    std::vector<int32_t> six(6);
    // 3 + 5 is 8, past the 6 elements. In the next case the negative start is refused even though
    // the count is 0.
    ExpectRaises<EKTException>([&] { KTSort::Items(six, 3, 5); },
                               u"KTSort.Items: 5 elements from 3 lie outside an array of 6");
    ExpectRaises<EKTException>([&] { KTSort::Items(six, -1, 0); },
                               u"KTSort.Items: 0 elements from -1 lie outside an array of 6");
    KTSort::Items(six, 6, 0); // an empty range at the end is fine
    std::vector<int32_t> one{1};
    // With fewer than two elements there is nothing to compare, so a null comparer is accepted in
    // these three calls. Two elements are enough to make it an error.
    KTSort::Items(one, 0, 1, nullptr);
    KTSort::Items(six, 0, 0, nullptr);
    // The cast gives the null pointer a comparer type.
    KTSort::ItemsRaw(six.data(), 1, static_cast<const IComparer<int32_t>*>(nullptr));
    ExpectRaises<EKTException>([&] { KTSort::Items(six, 0, 2, nullptr); }, u"KTSort.Items needs a comparer");
}

TEST(KTSortItems, SortedInputEndsInThePartialInsertionSort) {
    std::vector<int32_t> sorted(10000);
    for (int32_t i = 0; i < 10000; ++i)
        sorted[i] = i;
    auto counter = std::make_shared<TCountingComparer<int32_t>>();
    KTSort::Items(sorted, counter);
    // Twelve comparisons to sample the pivot, then one pass.
    EXPECT_EQ(counter->Calls, 12 + 9999);

    std::vector<int32_t> reversed(sorted.rbegin(), sorted.rend());
    // The counter still holds the 10011 calls of the first sort.
    counter->Calls = 0;
    KTSort::Items(reversed, counter);
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
    EXPECT_GT(counter->Calls, 2 * 10000) << "reversed input is partitioned, not detected as sorted";
}

TEST(KTSortItems, RunsOfEqualKeysAreSplitOffInOnePass) {
    // Half the keys are 0: every range right of a 0 pivot starts with a run equal to it.
    std::mt19937 rng(7);
    const int64_t n = 20000;
    std::vector<int32_t> keys(static_cast<size_t>(n));
    for (auto& k : keys)
        k = rng() % 2 ? 0 : static_cast<int32_t>(rng() % 1000000);
    auto counter = std::make_shared<TCountingComparer<int32_t>>();
    KTSort::Items(keys, counter);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // The limit is 400000 comparisons, about 1.4 times n log2 n (20000 times 14.3 is roughly
    // 286000). It leaves room for changes in pivot choice but not for handling the zeros one by
    // one.
    EXPECT_LT(counter->Calls, 20 * n);
}

TEST(KTSortItems, BudgetAndHeapSort) {
    // These values are the base 2 logarithm rounded down: 512 is the largest power of two within
    // 1000, which gives 9.
    EXPECT_EQ(KTSortDetail::Budget(1000), 9);
    EXPECT_EQ(KTSortDetail::Budget(1), 0);
    EXPECT_EQ(KTSortDetail::Budget(2), 1);
    std::mt19937 rng(3);
    std::vector<int32_t> a(5000);
    for (auto& v : a)
        v = static_cast<int32_t>(rng() % 1000);
    auto less = [](int32_t X, int32_t Y) { return X < Y; };
    // Passing a budget of 0 directly reaches the path for an exhausted budget without having to
    // construct an input that partitions badly.
    KTSortDetail::SortLoop<false>(a.data(), static_cast<int64_t>(a.size()), 0,
                                  static_cast<const int32_t*>(nullptr), less);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
}

TEST(KTSortItems, BlockPartitionsArrangeLikeTheScanningLoops) {
    // Equal keys carry different ids, so the two arrangements only agree if every swap did.
    std::mt19937 rng(5);
    auto less = [](const TItem& A, const TItem& B) { return A.Key < B.Key; };
    // The number of distinct keys ranges from 2, which gives masses of ties, to 1 << 30, where
    // ties are rare.
    for (int32_t n : {25, 50, 64, 65, 129, 300, 1000, 5000, 40000})
        for (int32_t distinct : {2, 10, 1000, 1 << 30}) {
            std::vector<TItem> scanned;
            for (int32_t i = 0; i < n; ++i)
                scanned.push_back({static_cast<int32_t>(rng() % distinct), i});
            std::vector<TItem> blocked = scanned;
            // Both runs get the same budget and the same input, which leaves the template flag as
            // the only difference. A change to how one variant picks or swaps elements must be
            // matched in the other, or this test fails.
            const int32_t budget = KTSortDetail::Budget(n);
            KTSortDetail::SortLoop<false>(scanned.data(), n, budget, static_cast<const TItem*>(nullptr),
                                          less);
            KTSortDetail::SortLoop<true>(blocked.data(), n, budget, static_cast<const TItem*>(nullptr), less);
            ASSERT_TRUE(
                std::equal(scanned.begin(), scanned.end(), blocked.begin(),
                           [](const TItem& A, const TItem& B) { return A.Key == B.Key && A.Id == B.Id; }))
                << "n " << n << " distinct " << distinct;
        }
}

TEST(KTSortItems, ARaisingComparisonLosesNoElement) {
    std::mt19937 rng(99);
    for (int32_t n : {10, 30, 200, 3000})
        for (int32_t failAt : {1, 5, 20, 100, 1000, 20000}) {
            std::vector<std::u16string> values;
            // The values are 14 to 18 characters long, more than common standard libraries keep
            // inside the string object. An element moved out and never put back therefore tends to
            // show up as an empty string.
            for (int32_t i = 0; i < n; ++i)
                values.push_back(u"value number " +
                                 std::u16string(1, static_cast<char16_t>(u'A' + rng() % 26)) +
                                 std::u16string(static_cast<size_t>(i % 5), u'x'));
            auto sortedCopy = values;
            std::sort(sortedCopy.begin(), sortedCopy.end());
            int32_t calls = 0;
            // Small inputs finish before failAt is reached, for example 10 elements with failAt
            // 20000. Then nothing is thrown, and the check below must hold just the same.
            try {
                KTSort::Items(values, [&](const std::u16string& A, const std::u16string& B) {
                    if (++calls == failAt)
                        throw EKTException(u"comparison failed");
                    return A < B;
                });
            } catch (const EKTException&) {
            }
            // After an exception the order of the elements is not promised, only that all are
            // present. Sorting both sides compares the contents alone.
            std::sort(values.begin(), values.end());
            EXPECT_EQ(values, sortedCopy) << "n " << n << " failing at " << failAt;

            // Small values are partitioned in blocks: the same holds there.
            std::vector<TItem> items;
            for (int32_t i = 0; i < n; ++i)
                items.push_back({static_cast<int32_t>(rng() % 50), i});
            // Without this reset the second sort would go on from the first one's count, and
            // failAt would hit elsewhere or not at all.
            calls = 0;
            try {
                KTSort::Items(items, [&](const TItem& A, const TItem& B) {
                    if (++calls == failAt)
                        throw EKTException(u"comparison failed");
                    return A.Key < B.Key;
                });
            } catch (const EKTException&) {
            }
            // Sorted by id, the items must read 0, 1, 2 and so on; a gap or a repeat means an
            // element was overwritten.
            std::sort(items.begin(), items.end(), [](const TItem& A, const TItem& B) { return A.Id < B.Id; });
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(items[i].Id, i) << "n " << n << " failing at " << failAt;
        }
}

// ---- Ordinals, floats, strings ----------------------------------------------------------------

TEST(KTSortNative, SignedOrdinalsBothWays) {
    std::vector<int8_t> a{-128, 127, 0};
    // The second argument asks for descending order, so false sorts upwards. Native takes the
    // direction as an enumeration value instead.
    KTSort::Ordinals(a, false);
    EXPECT_EQ(a, (std::vector<int8_t>{-128, 0, 127}));
    KTSort::Native(a, TktSortOrder::soDescending);
    EXPECT_EQ(a, (std::vector<int8_t>{127, 0, -128}));

    std::vector<char> chars{'a', '\x80', '\x01'};
    KTSort::Ordinals(chars, false);
    EXPECT_EQ(chars, (std::vector<char>{'\x01', 'a', '\x80'})) << "AnsiChar is unsigned";
    // Two of these have the top bit set. Read as signed numbers they would be negative and sort
    // ahead of 0.
    std::vector<uint64_t> big{std::numeric_limits<uint64_t>::max(), 0, 1ull << 63};
    KTSort::Native(big, TktSortOrder::soAscending);
    EXPECT_EQ(big, (std::vector<uint64_t>{0, 1ull << 63, std::numeric_limits<uint64_t>::max()}));
    std::vector<TColour> colours{TColour::Blue, TColour::Red, TColour::Green};
    KTSort::Native(colours, TktSortOrder::soAscending);
    EXPECT_EQ(colours, (std::vector<TColour>{TColour::Red, TColour::Green, TColour::Blue}));
}

TEST(KTSortNative, OrdinalsRefuseOtherTypes) {
    // Two elements are needed here, because shorter input returns before the type is checked. The
    // refusal happens at run time and names the element type.
    std::array<bool, 2> flags{true, false};
    ExpectRaises<EKTException>([&] { KTSort::Ordinals(flags, false); },
                               u"KTSort.Ordinals does not order boolean types, and System.Boolean is one");
    std::vector<double> doubles{2, 1};
    ExpectRaises<EKTException>([&] { KTSort::Ordinals(doubles, false); },
                               u"KTSort.Ordinals needs an ordinal type, and System.Double is not one");
    std::array<bool, 1> one{true};
    KTSort::Ordinals(one, false); // fewer than two elements are never checked
    // Native accepts the boolean array that Ordinals refused, with false before true.
    KTSort::Native(flags, TktSortOrder::soAscending);
    EXPECT_EQ(flags, (std::array<bool, 2>{false, true}));
}

TEST(KTSortNative, FloatsInIeeeOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> a{nan, 1.0, 0.0, -inf, -0.0, -nan, -1.0, inf};
    KTSort::Native(a, TktSortOrder::soAscending);
    const std::vector<double> expected{-nan, -inf, -1.0, -0.0, 0.0, 1.0, inf, nan};
    // The bit patterns are compared because == cannot do it: NaN is unequal to itself, and -0.0
    // equals 0.0.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(expected[i])) << i;
    std::vector<float> f{0.0f, -0.0f, 2.0f};
    KTSort::Native(f, TktSortOrder::soDescending);
    EXPECT_EQ(std::bit_cast<uint32_t>(f[0]), std::bit_cast<uint32_t>(2.0f));
    // Descending order puts 0.0 ahead of -0.0, so the last element must carry the sign bit.
    EXPECT_TRUE(std::signbit(f[2]));
}

TEST(KTSortNative, StringsAndRecords) {
    std::vector<std::u16string> names{u"file10", u"File9", u"file1", u"FILE2"};
    auto natural = names;
    KTSort::Strings(natural, TStrFold::Unicode, TStrOrder::Natural, TktSortOrder::soAscending);
    EXPECT_EQ(natural, (std::vector<std::u16string>{u"file1", u"FILE2", u"File9", u"file10"}));
    auto lexical = names;
    // Without folding 'f' is above 'F', so both lower case names lead in descending order, and
    // "file10" precedes its own prefix "file1".
    KTSort::Strings(lexical, TStrFold::None, TStrOrder::Lexical, TktSortOrder::soDescending);
    EXPECT_EQ(lexical, (std::vector<std::u16string>{u"file10", u"file1", u"File9", u"FILE2"}));
    auto folded = names;
    KTSort::Strings(folded, TStrFold::Ascii, TStrOrder::Lexical, TktSortOrder::soAscending);
    EXPECT_EQ(folded, (std::vector<std::u16string>{u"file1", u"file10", u"FILE2", u"File9"}));
    // Native gives strings the plain lexical order without folding, here the exact reverse of the
    // descending result above.
    KTSort::Native(names, TktSortOrder::soAscending);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"FILE2", u"File9", u"file1", u"file10"}));

    std::vector<TNamed> rows{{u"b", 1}, {u"a", 2}, {u"a", 1}};
    // The direction applies to the whole record: Name descends, and among the equal names Id
    // descends too, giving 2 before 1.
    KTSort::Native(rows, TktSortOrder::soDescending);
    EXPECT_EQ(rows[0].Name, u"b");
    EXPECT_EQ(rows[1].Id, 2);
    EXPECT_EQ(rows[2].Id, 1);
}

// ---- KTSearch ---------------------------------------------------------------------------------

TEST(KTSearch, BoundsAndBinarySearch) {
    const std::vector<int32_t> a{1, 2, 2, 3};
    struct TCase {
        int32_t Value, Lower, Upper;
        bool Found;
        int32_t IndexOf;
    };
    // For 2 in {1, 2, 2, 3} the lower bound is 1, the first element not below it, and the upper
    // bound is 3, the first above it. For a missing value both bounds meet at the place where it
    // would be inserted, such as 4 for the value 4.
    for (const TCase& c : std::vector<TCase>{{2, 1, 3, true, 1},
                                             {0, 0, 0, false, -1},
                                             {4, 4, 4, false, -1},
                                             {3, 3, 4, true, 3},
                                             {1, 0, 1, true, 0}}) {
        EXPECT_EQ(KTSearch::LowerBound(a, c.Value), c.Lower) << c.Value;
        EXPECT_EQ(KTSearch::UpperBound(a, c.Value), c.Upper) << c.Value;
        // -99 is not a possible result, so the check proves that found is written on a miss as
        // well, where it receives the lower bound.
        int32_t found = -99;
        EXPECT_EQ(KTSearch::BinarySearch(a, c.Value, found), c.Found) << c.Value;
        EXPECT_EQ(found, c.Lower) << c.Value;
        EXPECT_EQ(KTSearch::IndexOf(a, c.Value), c.IndexOf) << c.Value;
    }
}

TEST(KTSearch, SubRangesComparersAndKeys) {
    // Only the four elements from index 1 are in order. The 5 and the 0 around them would mislead
    // a search that strayed outside its range.
    const std::vector<int32_t> a{5, 1, 2, 2, 3, 0};
    // Answers are indexes into the whole array, not offsets into the range: the first 2 is at
    // index 2. A value above everything answers the end of the range, 1 + 4 = 5.
    EXPECT_EQ(KTSearch::LowerBound(a, 2, 1, 4), 2);
    EXPECT_EQ(KTSearch::UpperBound(a, 9, 1, 4), 5);
    EXPECT_EQ(KTSearch::LowerBound(a, 2, 3, 0), 3) << "an empty range answers its start";
    int32_t found = -1;
    EXPECT_FALSE(KTSearch::BinarySearch(a, 2, found, 6, 0));
    EXPECT_EQ(found, 6);
    EXPECT_EQ(KTSearch::IndexOf(a, 2, 4, 2), -1);
    // The search starts at index 3, so the equal element at index 2 is not reported.
    EXPECT_EQ(KTSearch::IndexOf(a, 2, 3, 2), 3);

    const std::vector<int32_t> desc{9, 7, 7, 1};
    // A search needs the comparer the data was sorted by; with this one "less" means larger, so
    // descending data counts as sorted.
    auto reversed = KTComparer::ForType<int32_t>()->Reversed();
    EXPECT_EQ(KTSearch::LowerBound(desc, 7, reversed), 1);
    EXPECT_EQ(KTSearch::UpperBound(desc, 7, reversed), 3);

    const std::vector<TNamed> rows{{u"a", 1}, {u"b", 4}, {u"c", 9}};
    // The element comes first and the key second, and the sign of the difference gives the order.
    // The rows must ascend by the same Id; for 5 in 1, 4, 9 the lower bound is index 2.
    auto byId = [](const TNamed& R, int32_t Id) { return R.Id - Id; };
    EXPECT_EQ(KTSearch::LowerBoundBy(rows, 5, byId), 2);
    EXPECT_EQ(KTSearch::UpperBoundBy(rows, 4, byId), 2);
    EXPECT_TRUE(KTSearch::BinarySearchBy(rows, 4, found, byId));
    EXPECT_EQ(found, 1);
}

TEST(KTSearch, RangeErrorsNameTheRoutine) {
    const std::vector<int32_t> a{1, 2};
    int32_t found = 0;
    ExpectRaises<EKTException>([&] { KTSearch::IndexOf(a, 1, 1, 2); },
                               u"KTSearch.IndexOf: 2 elements from 1 lie outside an array of 2");
    ExpectRaises<EKTException>([&] { KTSearch::LowerBound(a, 1, 0, 3); },
                               u"KTSearch.LowerBound: 3 elements from 0 lie outside an array of 2");
    // A start past the end is refused even for an empty range, whereas a start equal to the length
    // was accepted above.
    ExpectRaises<EKTException>([&] { KTSearch::UpperBound(a, 1, 3, 0); },
                               u"KTSearch.UpperBound: 0 elements from 3 lie outside an array of 2");
    ExpectRaises<EKTException>([&] { KTSearch::BinarySearch(a, 1, found, 0, -1); },
                               u"KTSearch.BinarySearch: -1 elements from 0 lie outside an array of 2");
}

TEST(KTSearch, ARefusedComparerReachesTheCaller) {
    // Two elements make sure that a comparison takes place, and the refusal then has to pass
    // through the search, and below through the sort, unchanged.
    const std::vector<TUndescribed> a{{1}, {2}};
    EXPECT_THROW(KTSearch::LowerBound(a, TUndescribed{1}), ENotSupportedException);
    std::vector<TUndescribed> b{{2}, {1}};
    EXPECT_THROW(KTSort::Items(b), ENotSupportedException);
}

} // namespace KTSortTests
