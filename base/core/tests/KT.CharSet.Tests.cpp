#include "base/core/KT.CharSet.h"
#include "base/core/KT.Str.h"

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>
#include <vector>

namespace {

using TRanges = std::vector<TCharRange>;
using TReference = std::bitset<0x10000>;

TCharRange R(char16_t Lo, char16_t Hi) {
    return TCharRange::From(Lo, Hi);
}

// The stored form must be the only form of its content: ranges from 128 on, sorted, with a gap.
::testing::AssertionResult HoldsInvariants(const TCharSet& Set) {
    const TRanges& Ranges = Set.Ranges();
    for (size_t I = 0; I < Ranges.size(); ++I) {
        if (Ranges[I].Lo < 128 || Ranges[I].Hi < Ranges[I].Lo)
            return ::testing::AssertionFailure() << "bad range " << I;
        if (I > 0 && int32_t(Ranges[I - 1].Hi) + 1 >= Ranges[I].Lo)
            return ::testing::AssertionFailure() << "ranges " << I - 1 << " and " << I << " touch";
    }
    return ::testing::AssertionSuccess();
}

// Compares the members, as enumerated, with the reference; also checks Contains on both sides of
// every edge of the reference and on a sample in between.
::testing::AssertionResult HasMembers(const TCharSet& Set, const TReference& Expected) {
    TReference Enumerated;
    int32_t Previous = -1;
    for (char16_t C : Set) {
        if (C <= Previous)
            return ::testing::AssertionFailure() << "not ascending at " << int(C);
        Previous = C;
        Enumerated.set(C);
    }
    if (Enumerated != Expected)
        return ::testing::AssertionFailure()
               << "enumerated " << Enumerated.count() << " members, expected " << Expected.count();
    for (int32_t C = 0; C <= 0xFFFF; ++C) {
        const bool Edge = C == 0 || C == 0xFFFF || Expected.test(C) != Expected.test(C - 1) ||
                          Expected.test(C) != Expected.test(C + 1);
        if ((Edge || C % 61 == 0) && Set.Contains(char16_t(C)) != Expected.test(C))
            return ::testing::AssertionFailure() << "Contains(" << C << ") is wrong";
    }
    return HoldsInvariants(Set);
}

struct TRandomSet {
    TCharSet Set;
    TReference Members;
};

// Range ends drawn mostly from a few values around the boundaries of the representation, so that
// ranges of two sets often touch, coincide or overlap by one character.
int32_t RandomEnd(std::mt19937& Random) {
    static const int32_t Pool[] = {0,   1,   62,  63,  64,  65,  126,    127,    128,    129,    130,
                                   131, 132, 133, 200, 201, 202, 0x1000, 0x1001, 0xFFFD, 0xFFFE, 0xFFFF};
    if (Random() % 4 == 0)
        return int32_t(Random() % 0x10000);
    return Pool[Random() % std::size(Pool)];
}

TRandomSet MakeRandomSet(std::mt19937& Random) {
    std::vector<TCharRange> Ranges;
    TRandomSet Result;
    for (int I = int(Random() % 9); I > 0; --I) {
        int32_t Lo = RandomEnd(Random);
        int32_t Hi =
            Random() % 3 == 0 ? RandomEnd(Random) : std::min<int32_t>(0xFFFF, Lo + int32_t(Random() % 4));
        if (Lo > Hi)
            std::swap(Lo, Hi);
        Ranges.push_back(R(char16_t(Lo), char16_t(Hi)));
        for (int32_t C = Lo; C <= Hi; ++C)
            Result.Members.set(C);
    }
    Result.Set = TCharSet(Ranges);
    return Result;
}

TEST(TCharSetOperations, AgreeWithAReferenceModel) {
    std::mt19937 Random(20240611);
    for (int Round = 0; Round < 20; ++Round) {
        const TRandomSet A = MakeRandomSet(Random);
        const TRandomSet B = MakeRandomSet(Random);
        SCOPED_TRACE(Round);
        ASSERT_TRUE(HasMembers(A.Set, A.Members));
        EXPECT_TRUE(HasMembers(A.Set + B.Set, A.Members | B.Members));
        EXPECT_TRUE(HasMembers(A.Set * B.Set, A.Members & B.Members));
        EXPECT_TRUE(HasMembers(A.Set - B.Set, A.Members & ~B.Members));
        EXPECT_TRUE(HasMembers(A.Set.Complement(), ~A.Members));
        EXPECT_EQ(A.Set == B.Set, A.Members == B.Members);
    }
}

TEST(TCharSetOperations, IncludeAndExcludeKeepTheInvariants) {
    std::mt19937 Random(7);
    std::uniform_int_distribution<int> Char(100, 400);
    TCharSet Set;
    TReference Members;
    for (int Step = 0; Step < 2000; ++Step) {
        const auto C = char16_t(Char(Random));
        if (Random() % 3 == 0) {
            Set.Exclude(C);
            Members.reset(C);
        } else {
            Set.Include(C);
            Members.set(C);
        }
        ASSERT_TRUE(HoldsInvariants(Set)) << "step " << Step;
    }
    EXPECT_TRUE(HasMembers(Set, Members));
}

TEST(TCharSetOperations, AddingTheGapMergesAndRemovingItSplits) {
    TCharSet Set{char16_t(0xFF), char16_t(0x101)};
    EXPECT_EQ(Set.Ranges(), (TRanges{R(0xFF, 0xFF), R(0x101, 0x101)}));
    Set.Include(0x100);
    EXPECT_EQ(Set.Ranges(), (TRanges{R(0xFF, 0x101)}));
    Set.Exclude(0x100);
    EXPECT_EQ(Set.Ranges(), (TRanges{R(0xFF, 0xFF), R(0x101, 0x101)}));
    Set.Exclude(0xFF);
    Set.Exclude(0x101);
    EXPECT_TRUE(Set.IsEmpty());
    EXPECT_EQ(Set, TCharSet());
}

TEST(TCharSetOperations, ComplementAndSubtractAtTheEndsOfTheRange) {
    EXPECT_EQ(TCharSet().Complement(), CharSetAll());
    EXPECT_TRUE(CharSetAll().Complement().IsEmpty());
    const TCharSet WithLast{u'a', char16_t(0xFFFF)};
    EXPECT_TRUE((WithLast - CharSetAll()).IsEmpty());
    EXPECT_TRUE((CharSetAll() - CharSetAll()).IsEmpty());
    EXPECT_EQ(WithLast.Complement().Ranges(), (TRanges{R(0x80, 0xFFFE)}));
    EXPECT_EQ(CharSetAll() - WithLast, WithLast.Complement());
    EXPECT_TRUE((TCharSet() - WithLast).IsEmpty());
    EXPECT_EQ(WithLast - TCharSet(), WithLast);
    EXPECT_TRUE((WithLast * TCharSet()).IsEmpty());
    EXPECT_EQ(TCharSet() + WithLast, WithLast);
}

TEST(TCharSetConstruction, NormalizesRangesAndSplitsOffAscii) {
    const TCharSet FromChars{char16_t(0x200), char16_t(0x100), char16_t(0x101), char16_t(0x1FF), u'z'};
    EXPECT_EQ(FromChars.Ranges(), (TRanges{R(0x100, 0x101), R(0x1FF, 0x200)}));
    EXPECT_TRUE(FromChars.Contains(u'z'));

    const TCharSet Touching(TRanges{R(0x110, 0x120), R(0x100, 0x10F), R(0x105, 0x106)});
    EXPECT_EQ(Touching.Ranges(), (TRanges{R(0x100, 0x120)}));

    const TCharSet Crossing(R(0x70, 0x90));
    EXPECT_EQ(Crossing.Ranges(), (TRanges{R(0x80, 0x90)}));
    EXPECT_TRUE(Crossing.Contains(0x70) && Crossing.Contains(0x7F));
    EXPECT_FALSE(Crossing.Contains(0x6F));

    EXPECT_TRUE(TCharSet(R(0x300, 0x200)).IsEmpty());
    EXPECT_EQ(TCharSet(R(0, 0xFFFF)), CharSetAll());
    EXPECT_EQ(TCharSet(u'x'), (TCharSet{u'x'}));
    EXPECT_EQ(TCharSet(std::u16string_view(u"b\u00E4a\u00E4")), (TCharSet{u'a', u'b', u'\u00E4'}));
}

TEST(TCharSetConstruction, FromByteSetTurnsHighRunsIntoRanges) {
    TByteSet Bytes = TByteSet::Range(0x80, 0x81);
    Bytes.Include('a');
    Bytes.Include(0xFF);
    Bytes.Include(0x7F);
    const TCharSet Set = Bytes;
    EXPECT_EQ(Set.Ranges(), (TRanges{R(0x80, 0x81), R(0xFF, 0xFF)}));
    EXPECT_TRUE(Set.Contains(u'a') && Set.Contains(0x7F));
    EXPECT_FALSE(Set.Contains(u'b') || Set.Contains(0x100));
    EXPECT_EQ(TCharSet(u'a').Union(TByteSet{'b'}), (TCharSet{u'a', u'b'}));
    EXPECT_EQ(TCharSet(std::u16string_view(u"abc")).Subtract(TByteSet{'b'}), (TCharSet{u'a', u'c'}));
    EXPECT_EQ(TCharSet(std::u16string_view(u"abc")).Intersect(TByteSet{'b', 'x'}), TCharSet(u'b'));
}

TEST(TCharSetValue, CopiesDoNotShareChanges) {
    TCharSet A{char16_t(0x100), char16_t(0x102)};
    TCharSet B = A;
    B.Include(0x101);
    A.Exclude(0x100);
    EXPECT_EQ(A, TCharSet(char16_t(0x102)));
    EXPECT_EQ(B, TCharSet(R(0x100, 0x102)));
    EXPECT_NE(A, B);
}

TEST(TCharSetValue, CharacterOverloadsAndOperators) {
    const TCharSet Base(std::u16string_view(u"ab\u0100"));
    EXPECT_EQ(Base.Union(u'c'), TCharSet(std::u16string_view(u"abc\u0100")));
    EXPECT_EQ(Base.Subtract(char16_t(0x100)), TCharSet(std::u16string_view(u"ab")));
    EXPECT_EQ(Base.Intersect(u'b'), TCharSet(u'b'));
    EXPECT_TRUE(Base.Intersect(u'z').IsEmpty());
    EXPECT_EQ(Base + u'z' - u'a', TCharSet(std::u16string_view(u"bz\u0100")));
    TCharSet Set = Base;
    Set -= TCharSet(u'a');
    Set += TCharSet(u'q');
    Set *= TCharSet(std::u16string_view(u"bq"));
    EXPECT_EQ(Set, TCharSet(std::u16string_view(u"bq")));
}

TEST(TCharSetEnumerator, WalksMembersAscendingToTheLastCharacter) {
    const TCharSet Set{u'b', u'a', char16_t(0x7F), char16_t(0x100), char16_t(0x101), char16_t(0xFFFF), u'?'};
    std::vector<char16_t> Seen;
    for (char16_t C : Set)
        Seen.push_back(C);
    EXPECT_EQ(Seen, (std::vector<char16_t>{u'?', u'a', u'b', 0x7F, 0x100, 0x101, 0xFFFF}));

    const TCharSet Empty;
    TCharSet::TEnumerator E = Empty.GetEnumerator();
    EXPECT_FALSE(E.MoveNext());
    EXPECT_FALSE(E.MoveNext());

    const TCharSet OnlyLast(char16_t(0xFFFF));
    TCharSet::TEnumerator Last = OnlyLast.GetEnumerator();
    ASSERT_TRUE(Last.MoveNext());
    EXPECT_EQ(Last.Current(), char16_t(0xFFFF));
    EXPECT_FALSE(Last.MoveNext());
    EXPECT_FALSE(Last.MoveNext());
}

TEST(TCharSetNamed, HoldTheirCharacters) {
    EXPECT_EQ(CharSetApostrophes(), (TCharSet{0x27, 0x60, 0x2BB, 0x2BC, 0x2018, 0x2019, 0x201A}));
    EXPECT_EQ(CharSetDoubleQuotes(), (TCharSet{0x22, 0xAB, 0xBB, 0x201C, 0x201D, 0x201E}));
    EXPECT_EQ(CharSetLineBreaks(), (TCharSet{0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028}));
    EXPECT_EQ(&CharSetAll(), &CharSetAll());

    const TCharSet& Alnum = CharSetAlphaNumeric();
    for (char16_t C : {u'a', u'Z', u'5', u'\u00E4', u'\u02B0', u'\u01C5', u'\u4E00', u'\u0661'})
        EXPECT_TRUE(Alnum.Contains(C)) << std::hex << int(C);
    for (char16_t C : {u'_', u' ', u'\u00B2', u'\u2160', u'\u0300'})
        EXPECT_FALSE(Alnum.Contains(C)) << std::hex << int(C);

    const TCharSet& White = CharSetWhitespace();
    for (char16_t C : {u' ', u'\t', u'\n', u'\r', u'\u0085', u'\u00A0', u'\u2028', u'\u2029', u'\u3000'})
        EXPECT_TRUE(White.Contains(C)) << std::hex << int(C);
    for (char16_t C : {u'a', u'\0', u'\u0008', u'\u200B', char16_t(0xD800)})
        EXPECT_FALSE(White.Contains(C)) << std::hex << int(C);
}

TEST(TCharSetNamed, ClassSetsMatchTheClassTable) {
    for (int32_t C = 0; C <= 0xFFFF; ++C) {
        const int Class = CharClass(char16_t(C));
        ASSERT_EQ(CharSetAlphaNumeric().Contains(char16_t(C)), (Class >= 5 && Class <= 9) || Class == 13)
            << C;
        ASSERT_EQ(CharSetWhitespace().Contains(char16_t(C)), Class >= 27 && Class != 30) << C;
    }
    EXPECT_TRUE(HoldsInvariants(CharSetAlphaNumeric()));
}

} // namespace
