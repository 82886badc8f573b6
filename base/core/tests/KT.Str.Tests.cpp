#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr TStrFold BadFold = static_cast<TStrFold>(3);

int Sign(int32_t V) {
    return (V > 0) - (V < 0);
}

// ---- the generated tables ---------------------------------------------------------------------

TEST(KTStrFoldTable, HoldsTheSimpleCaseFoldingOfTheBMP) {
    struct TCase {
        char16_t From, To;
    };
    for (auto c : std::vector<TCase>{{u'A', u'a'},
                                     {u'z', u'z'},
                                     {0x00B5, 0x03BC}, // micro sign
                                     {0x1E9E, 0x00DF}, // capital sharp s
                                     {0xAB70, 0x13A0}, // Cherokee small letter
                                     {0x00DF, 0x00DF}, // sharp s has only a full folding
                                     {0x00C4, 0x00E4}, // Latin-1 block
                                     {0x03C2, 0x03C3}, // final sigma
                                     {0x0130, 0x0130}, // Turkic-only mapping is not applied
                                     {0x212A, u'k'},   // Kelvin sign
                                     {0xFF21, 0xFF41}, // fullwidth A, last block of the plane
                                     {0xD800, 0xD800},
                                     {0xFFFF, 0xFFFF}})
        EXPECT_EQ(int(FoldChar(c.From, TStrFold::Unicode)), int(c.To)) << std::hex << int(c.From);
}

TEST(KTStrFoldTable, FoldsAreStableAndAsciiAgreesWithAsciiFold) {
    for (int32_t C = 0; C <= 0xFFFF; ++C) {
        const char16_t Folded = FoldChar(char16_t(C), TStrFold::Unicode);
        ASSERT_EQ(FoldChar(Folded, TStrFold::Unicode), Folded) << std::hex << C;
        if (C < 128)
            ASSERT_EQ(Folded, FoldChar(char16_t(C), TStrFold::Ascii)) << C;
        else
            ASSERT_EQ(FoldChar(char16_t(C), TStrFold::Ascii), char16_t(C)) << std::hex << C;
    }
}

TEST(KTStrCharClass, NumbersGeneralCategoriesAlphabetically) {
    struct TCase {
        char16_t C;
        int Class;
    };
    for (auto c : std::vector<TCase>{
             {0x0000, 0},  {0x00AD, 1},  {0x0378, 2},  {0xE000, 3},  {0xDC00, 4},  {0xDFFF, 4},  {u'a', 5},
             {0x02B0, 6},  {0x4E00, 7},  {0x01C5, 8},  {u'A', 9},    {0x0903, 10}, {0x20DD, 11}, {0x0300, 12},
             {u'0', 13},   {0x2160, 14}, {0x00B2, 15}, {u'_', 16},   {u'-', 17},   {u')', 18},   {0x00BB, 19},
             {0x00AB, 20}, {u'!', 21},   {u'(', 22},   {u'$', 23},   {u'^', 24},   {u'+', 25},   {0x00A9, 26},
             {0x2028, 27}, {0x2029, 28}, {u' ', 29},   {0x3000, 29}, {0xD800, 30}, {0xDBFF, 30}, {0x0009, 31},
             {0x000D, 31}, {0x0085, 31}, {0x0008, 0},  {0x000E, 0},  {0xFFFF, 2}})
        EXPECT_EQ(int(CharClass(c.C)), c.Class) << std::hex << int(c.C);
}

// ---- folds and their errors -------------------------------------------------------------------

TEST(KTStrFold, FoldCharByFold) {
    EXPECT_EQ(FoldChar(u'A', TStrFold::None), u'A');
    EXPECT_EQ(FoldChar(u'A', TStrFold::Ascii), u'a');
    EXPECT_EQ(FoldChar(u'[', TStrFold::Ascii), u'[');
    EXPECT_EQ(FoldChar(u'@', TStrFold::Ascii), u'@');
    EXPECT_EQ(FoldChar(u'\u00C4', TStrFold::Ascii), u'\u00C4');
}

TEST(KTStrFold, BadFoldRaisesUnhandledCaseNamingTheOperation) {
    std::u16string S = u"abc";
    struct TCase {
        std::u16string_view Method;
        std::function<void()> Call;
    };
    const std::vector<TCase> Cases = {
        {u"FoldChar", [] { FoldChar(u'a', BadFold); }},
        {u"KTStr.Same", [] { KTStr::Same(u"a", u"a", BadFold); }},
        {u"KTStr.Compare", [] { KTStr::Compare(u"a", u"b", BadFold); }},
        {u"KTStr.CompareLen", [] { KTStr::CompareLen(u"a", 1, u"b", 1, BadFold); }},
        {u"KTStr.CompareNatural", [] { KTStr::CompareNatural(u"a", u"b", BadFold); }},
        {u"KTStr.Pos", [] { KTStr::Pos(u"a", u"a", 1, BadFold); }},
        {u"KTStr.StartsWith", [] { KTStr::StartsWith(u"a", u"", BadFold); }},
        {u"KTStr.EndsWith", [] { KTStr::EndsWith(u"a", u"", BadFold); }},
        {u"KTStr.Contains", [] { KTStr::Contains(u"a", u"a", BadFold); }},
        {u"ScanCommonPrefix", [] { ScanCommonPrefix(u"a", u"a", 1, BadFold); }},
        {u"ScanCommonPrefix", [] { CommonPrefixLength(u"a", u"a", BadFold); }},
        {u"KTStr.StartsWith", [&] { RemovePrefix(S, u"a", BadFold); }},
    };
    for (const TCase& c : Cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no exception for " << KTStr::ToUTF8(c.Method);
        } catch (const EUnhandledCaseException& E) {
            EXPECT_EQ(E.Message().rfind(std::u16string(c.Method) + u":", 0), 0u) << E.what();
            EXPECT_NE(E.Message().find(u"TStrFold"), std::u16string::npos) << E.what();
        }
    }
    EXPECT_EQ(S, u"abc");
}

// ---- comparison -------------------------------------------------------------------------------

TEST(KTStrSame, ComparesFoldedCodeUnits) {
    struct TCase {
        std::u16string_view A, B;
        bool None, Ascii, Unicode;
    };
    for (auto c : std::vector<TCase>{{u"", u"", true, true, true},
                                     {u"", u"a", false, false, false},
                                     {u"a", u"", false, false, false},
                                     {u"ABC", u"abc", false, true, true},
                                     {u"abc", u"abcd", false, false, false},
                                     {u"\u00C4x", u"\u00E4X", false, false, true},
                                     {u"\u00B5", u"\u03BC", false, false, true},
                                     {u"@", u"`", false, false, false}}) {
        EXPECT_EQ(KTStr::Same(c.A, c.B, TStrFold::None), c.None);
        EXPECT_EQ(KTStr::Same(c.A, c.B, TStrFold::Ascii), c.Ascii);
        EXPECT_EQ(KTStr::Same(c.A, c.B, TStrFold::Unicode), c.Unicode);
    }
}

TEST(KTStrCompare, NoneIsOrdinalAndFoldsCompareFoldedUnits) {
    EXPECT_LT(KTStr::Compare(u"B", u"a", TStrFold::None), 0);
    EXPECT_GT(KTStr::Compare(u"B", u"a", TStrFold::Ascii), 0);
    EXPECT_EQ(KTStr::Compare(u"ABC", u"abc", TStrFold::Ascii), 0);
    EXPECT_NE(KTStr::Compare(u"\u00C4", u"\u00E4", TStrFold::Ascii), 0);
    EXPECT_EQ(KTStr::Compare(u"\u00C4", u"\u00E4", TStrFold::Unicode), 0);
    // Code units above the signed 16-bit range order after ASCII.
    EXPECT_GT(KTStr::Compare(u"\uFFFF", u"a", TStrFold::None), 0);
}

TEST(KTStrCompare, CompareLenGivesUnitOrLengthDifference) {
    EXPECT_EQ(KTStr::CompareLen(u"abc", 3, u"abd", 3, TStrFold::None), -1);
    EXPECT_EQ(KTStr::CompareLen(u"ab", 2, u"abcd", 4, TStrFold::None), -2);
    EXPECT_EQ(KTStr::CompareLen(u"abcd", 4, u"ABXX", 2, TStrFold::Ascii), 2);
    // Only the given lengths are compared.
    EXPECT_EQ(KTStr::CompareLen(u"abX", 2, u"abY", 2, TStrFold::None), 0);
    EXPECT_EQ(KTStr::CompareLen(u"Z", 1, u"a", 1, TStrFold::Unicode), u'z' - u'a');
}

TEST(KTStrCompareNatural, OrdersDigitRunsByValue) {
    struct TCase {
        std::u16string_view A, B;
        int Sign;
    };
    for (auto c : std::vector<TCase>{
             {u"file9", u"file10", -1},
             {u"file010", u"file10", 1},
             {u"abc", u"abcd", -1},
             {u"a2", u"a10", -1},
             {u"a01", u"a1", 1},
             {u"x", u"x1", -1},
             {u"a1", u"a1", 0},
             {u"", u"", 0},
             {u"0", u"00", -1},
             {u"a1b2", u"a01b1", 1},   // the value decides before the leading zeros
             {u"a01b1", u"a1b001", 1}, // the first leading-zero difference is kept
             {u"a1b", u"a01", 1},      // remaining length before the tie-break
             {u"x123456789012345678901234567890", u"x123456789012345678901234567891", -1},
             {u"ABC10", u"abc9", 1},
             {u"a b", u"a1", -1},
         })
        EXPECT_EQ(Sign(KTStr::CompareNatural(c.A, c.B, TStrFold::Ascii)), c.Sign)
            << KTStr::ToUTF8(c.A) << " vs " << KTStr::ToUTF8(c.B);
    EXPECT_LT(KTStr::CompareNatural(u"A", u"a", TStrFold::None), 0);
    EXPECT_EQ(KTStr::CompareNatural(u"\u00C41", u"\u00E401", TStrFold::Unicode), -1);
}

TEST(KTStrCommonPrefix, AgreesUnderTheFold) {
    EXPECT_EQ(CommonPrefixLength(u"Hello", u"HELP", TStrFold::Ascii), 3);
    EXPECT_EQ(CommonPrefixLength(u"Hello", u"HELP", TStrFold::None), 1);
    EXPECT_EQ(CommonPrefix(u"Hello", u"HELP", TStrFold::Ascii), u"Hel");
    EXPECT_EQ(CommonPrefix(u"ab", u"abc", TStrFold::None), u"ab");
    EXPECT_EQ(CommonPrefix(u"", u"abc", TStrFold::None), u"");
    EXPECT_EQ(ScanCommonPrefix(u"abcd", u"abcd", 2, TStrFold::None), 2);
    EXPECT_EQ(ScanCommonPrefix(u"\u00C4b", u"\u00E4B", 2, TStrFold::Unicode), 2);
}

// ---- search and affixes -----------------------------------------------------------------------

TEST(KTStrPos, FindsTheFirstOccurrenceFromStart) {
    struct TCase {
        std::u16string_view Sub, S;
        int32_t Start;
        TStrFold Fold;
        int32_t Expected;
    };
    for (auto c : std::vector<TCase>{
             {u"b", u"abcb", 1, TStrFold::None, 2},
             {u"b", u"abcb", 3, TStrFold::None, 4},
             {u"b", u"abcb", 5, TStrFold::None, 0},
             {u"b", u"abcb", 0, TStrFold::None, 0},
             {u"b", u"abcb", -3, TStrFold::Unicode, 0},
             {u"", u"abcb", 1, TStrFold::None, 0},
             {u"", u"abcb", 1, TStrFold::Unicode, 0},
             {u"abcde", u"abcd", 1, TStrFold::Ascii, 0},
             {u"CB", u"abcb", 1, TStrFold::None, 0},
             {u"CB", u"abcb", 1, TStrFold::Ascii, 3},
             {u"CB", u"abcb", 4, TStrFold::Ascii, 0},
             {u"\u00C4", u"x\u00E4", 1, TStrFold::Ascii, 0},
             {u"\u00C4", u"x\u00E4", 1, TStrFold::Unicode, 2},
             {u"aab", u"aaab", 1, TStrFold::Unicode, 2},
         })
        EXPECT_EQ(KTStr::Pos(c.Sub, c.S, c.Start, c.Fold), c.Expected)
            << KTStr::ToUTF8(c.Sub) << " in " << KTStr::ToUTF8(c.S) << " from " << c.Start;
}

TEST(KTStrAffixes, EmptyAffixesAndFolds) {
    EXPECT_TRUE(KTStr::StartsWith(u"abc", u"", TStrFold::None));
    EXPECT_TRUE(KTStr::StartsWith(u"", u"", TStrFold::None));
    EXPECT_TRUE(KTStr::EndsWith(u"abc", u"", TStrFold::None));
    EXPECT_FALSE(KTStr::Contains(u"abc", u"", TStrFold::None));
    EXPECT_TRUE(KTStr::StartsWith(u"ABC", u"ab", TStrFold::Ascii));
    EXPECT_FALSE(KTStr::StartsWith(u"ABC", u"ab", TStrFold::None));
    EXPECT_FALSE(KTStr::StartsWith(u"a", u"ab", TStrFold::None));
    EXPECT_TRUE(KTStr::EndsWith(u"x\u00C4", u"\u00E4", TStrFold::Unicode));
    EXPECT_FALSE(KTStr::EndsWith(u"x\u00C4", u"\u00E4", TStrFold::Ascii));
    EXPECT_FALSE(KTStr::EndsWith(u"b", u"ab", TStrFold::None));
    EXPECT_TRUE(KTStr::Contains(u"xABy", u"ab", TStrFold::Unicode));
}

TEST(KTStrAffixes, RemovePrefixAndSuffix) {
    std::u16string S = u"Prefix.Name.TXT";
    EXPECT_FALSE(RemovePrefix(S, u"", TStrFold::None));
    EXPECT_FALSE(RemoveSuffix(S, u"", TStrFold::None));
    EXPECT_FALSE(RemoveSuffix(S, u".txt", TStrFold::None));
    EXPECT_TRUE(RemoveSuffix(S, u".txt", TStrFold::Ascii));
    EXPECT_TRUE(RemovePrefix(S, u"PREFIX.", TStrFold::Unicode));
    EXPECT_EQ(S, u"Name");
    EXPECT_FALSE(RemovePrefix(S, u"Names", TStrFold::None));
    EXPECT_TRUE(RemoveSuffix(S, u"Name", TStrFold::None));
    EXPECT_EQ(S, u"");
}

TEST(KTStrChars, AnyAllFirstLast) {
    const TCharSet Vowels(std::u16string_view(u"aeiou"));
    EXPECT_TRUE(ContainsAnyChar(u"xyz-a", Vowels));
    EXPECT_FALSE(ContainsAnyChar(u"xyz", Vowels));
    EXPECT_FALSE(ContainsAnyChar(u"", Vowels));
    EXPECT_TRUE(AllCharsIn(u"aeu", Vowels));
    EXPECT_FALSE(AllCharsIn(u"aex", Vowels));
    EXPECT_TRUE(AllCharsIn(u"", Vowels));
    EXPECT_EQ(FirstChar(u"ab"), u'a');
    EXPECT_EQ(LastChar(u"ab"), u'b');
    EXPECT_EQ(FirstChar(u""), u'\0');
    EXPECT_EQ(LastChar(u""), u'\0');
}

// ---- lines ------------------------------------------------------------------------------------

TEST(KTStrSplitLines, BreaksAtCrLfAndCrLf) {
    using TLines = std::vector<std::u16string>;
    struct TCase {
        std::u16string_view Text;
        TLines All, NonEmpty;
    };
    for (auto c : std::vector<TCase>{
             {u"", {}, {}},
             {u"a", {u"a"}, {u"a"}},
             {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}, {u"a", u"b", u"c", u"d"}},
             {u"a\n", {u"a"}, {u"a"}},
             {u"\n", {u""}, {}},
             {u"a\n\nb", {u"a", u"", u"b"}, {u"a", u"b"}},
             {u"a\n\r\nb", {u"a", u"", u"b"}, {u"a", u"b"}},
             {u"a\r\rb", {u"a", u"", u"b"}, {u"a", u"b"}},
             {u"a\n\rb", {u"a", u"", u"b"}, {u"a", u"b"}},
             {u"\r\n\r\nx", {u"", u"", u"x"}, {u"x"}},
         }) {
        EXPECT_EQ(SplitLines(c.Text, false), c.All) << KTStr::ToUTF8(c.Text);
        EXPECT_EQ(SplitLines(c.Text, true), c.NonEmpty) << KTStr::ToUTF8(c.Text);
    }
}

} // namespace
