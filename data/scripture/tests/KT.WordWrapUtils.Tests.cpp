// Text breaks over mixed scripts, the word-break provider, word-wrap lists from both builders, their
// line counts at widths around the overhang, and plain-text wrapping.
#include "data/scripture/CR.WordWrap.h"
#include "data/scripture/KT.WordWrapUtils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Ten units a UTF-16 unit, so widths read off the text.
float TenPerUnit(std::u16string_view Text) {
    return 10.0f * static_cast<float>(Text.size());
}

class WordWrap : public testing::Test {
protected:
    void SetUp() override { TktWordBreaks::RegisterDefaultCreateMethod(NewICUWordBreaks); }
};

std::vector<int32_t> Boundaries(IBreakIterator& Breaks) {
    std::vector<int32_t> result{Breaks.First()};
    for (int32_t at = Breaks.Next(); at >= 0; at = Breaks.Next())
        result.push_back(at);
    return result;
}

} // namespace

TEST_F(WordWrap, LineBreaksOverMixedScripts) {
    const auto breaks = NewBreakIterator(TBreakKind::Line, u"");
    breaks->SetText(u"a b");
    EXPECT_EQ(breaks->First(), 0);
    EXPECT_EQ(breaks->Next(), 2);
    EXPECT_EQ(breaks->Next(), 3);
    EXPECT_EQ(breaks->Next(), -1);
    struct Case {
        std::u16string Text;
        std::vector<int32_t> Expected;
    };
    const std::vector<Case> cases = {
        {u"Hello \u4E16\u754C", {0, 6, 7, 8}},           // each ideograph may break
        {u"\u05E9\u05DC\u05D5\u05DD world", {0, 5, 10}}, // Hebrew, then Latin
        {u"x\U0001F600 y", {0, 1, 4, 5}},                // a surrogate pair stays whole
        {u"one\ntwo", {0, 4, 7}},
        {u"", {0}},
    };
    for (const Case& c : cases) {
        breaks->SetText(c.Text);
        EXPECT_EQ(Boundaries(*breaks), c.Expected) << c.Text.size();
    }
    breaks->SetText(u"one\ntwo");
    breaks->First();
    EXPECT_EQ(breaks->Next(), 4);
    EXPECT_TRUE(IsHardLineBreak(*breaks));
    EXPECT_EQ(breaks->Next(), 7);
    EXPECT_TRUE(breaks->IsBoundary(4));
    EXPECT_FALSE(breaks->IsBoundary(2));
    EXPECT_EQ(breaks->Preceding(6), 4);
    EXPECT_EQ(breaks->Following(1), 4);
    EXPECT_THROW(NewBreakIterator(static_cast<TBreakKind>(9), u"root"), ETextBreaksError);
}

TEST_F(WordWrap, WordBreaksHandOutWordsWithOneBlank) {
    struct Case {
        std::u16string Text;
        int32_t Offset;
        std::u16string Word;
        bool NewLine;
    };
    const std::vector<Case> cases = {
        {u"abc  def", 1, u"abc ", false},
        {u"abc  def", 5, u" ", false},
        {u"abc  def", 6, u"def", false},
        {u"ab\r\ncd", 3, u"\r\n", true},
        {u"ab\r\n\r\ncd", 3, u"\r\n\r\n", true},
        {u"ab", 3, u"", false},
        {u"ab", 0, u"", false},
        {u"\u4E16\u754C", 1, u"\u4E16", false},
    };
    for (const Case& c : cases) {
        bool newLine = !c.NewLine;
        EXPECT_EQ(TktWordBreaks::Create(c.Text)->GetNextWordAtOffset(c.Offset, newLine), c.Word) << c.Offset;
        EXPECT_EQ(newLine, c.NewLine) << c.Offset;
    }
}

TEST_F(WordWrap, WidthsAreWrittenInStepsOf254) {
    struct Case {
        int32_t Width;
        TBytes Bytes;
    };
    for (const Case& c :
         std::vector<Case>{{0, {0}}, {253, {253}}, {254, {254, 0}}, {600, {254, 254, 92}}, {-3, {0}}}) {
        TBytes list;
        AppendWordWrapWidth(list, c.Width);
        EXPECT_EQ(list, c.Bytes) << c.Width;
    }
}

TEST_F(WordWrap, EncoderGivesEachMandatoryBreakItsOwn255AndMeasuresASegmentOnce) {
    int32_t measured = 0;
    const auto encoder = NewWordWrapEncoder([&](std::u16string_view Text) {
        ++measured;
        return TenPerUnit(Text);
    });
    EXPECT_EQ(encoder->Build(u"ab\n\ncd"), (TBytes{20, 255, 255, 20}));
    EXPECT_EQ(encoder->Build(u"ab\n"), (TBytes{20, 255}));
    EXPECT_EQ(encoder->Build(u"\n"), (TBytes{255}));
    EXPECT_EQ(encoder->Build(u""), TBytes{});
    measured = 0;
    EXPECT_EQ(encoder->Build(u"the the the"), (TBytes{40, 40, 30}));
    EXPECT_EQ(measured, 2); // "the " once, "the" once
    // A long word: 30 units of 10.
    EXPECT_EQ(encoder->Build(std::u16string(30, u'x')), (TBytes{254, 46}));
    EXPECT_EQ(TrimTrailingLineBreaks(u"ab\r\n\u2028\u0085\x0B\x0C"), u"ab");
    EXPECT_EQ(TrimTrailingLineBreaks(u"\n a"), u"\n a");
}

TEST_F(WordWrap, CanvasListHasOne255PerRunOfLineBreaks) {
    EXPECT_EQ(BuildWordWrapList(u"ab cd\r\n\r\nef", TenPerUnit), (TBytes{30, 20, 255, 20}));
    EXPECT_EQ(BuildWordWrapList(u"", TenPerUnit), TBytes{});
}

TEST_F(WordWrap, LineCountAtWidthsAroundTheOverhang) {
    struct Case {
        TBytes List;
        float Width, Overhang;
        int32_t Lines;
    };
    const std::vector<Case> cases = {
        {{50, 50, 50}, 120, 5, 2},
        {{50, 50, 50}, 150, 5, 1},
        {{50, 50, 50}, 0, 5, 0},
        {{50, 50, 50}, -1, 5, 0},
        {{}, 100, 5, 0},
        {{254, 46}, 100, 5, 4},
        {{254, 46}, 300, 5, 1},
        {{50, 255, 50}, 100, 5, 2},
        {{255}, 100, 5, 2},
        {{50, 254}, 100, 5, 4}, // a last 254 without its byte counts as 254
        // At or below the overhang a line takes the whole width.
        {{254, 46}, 5, 5, 60},
        {{254, 46}, 3, 5, 100},
        {{254, 46}, 5.5f, 5, 590},
        {{254, 46}, 100, -10, 3},
        {{254, 254, 254, 0}, 1e-30f, 5, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordWrapListLineCount(c.List, c.Width, c.Overhang), c.Lines)
            << c.List.size() << " bytes at " << c.Width << " overhang " << c.Overhang;
}

// A width at or below the overhang once cut nothing off a wide segment and never returned; the child
// is stopped by an alarm if it does not come back.
TEST_F(WordWrap, LineCountEndsWhenTheWidthIsAtMostTheOverhang) {
    EXPECT_EXIT(
        {
            alarm(10);
            int32_t total = 0;
            for (float width : {5.0f, 4.0f, 0.5f})
                total += WordWrapListLineCount(TBytes{254, 254, 46}, width, 5) > 0 ? 1 : 0;
            _exit(total == 3 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(WordWrap, WrapTextToWidth) {
    struct Case {
        std::u16string Text;
        float Width;
        std::u16string Wrapped;
    };
    const std::vector<Case> cases = {
        {u"", 100, u""},
        {u"ab cd", 100, u"ab cd"},
        {u"ab\r\n\r\n\r\ncd", 100, u"ab\r\ncd"},
        {u"ab cd ef", 60, u"ab cd \r\nef"},
        {u"abcdefg", 30, u"abc\r\ndef\r\ng"},
        {u"abc", 5, u"a\r\nb\r\nc"},
        {u"ab\r\n", 100, u"ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapTextToWidth(c.Text, TenPerUnit, c.Width), c.Wrapped) << c.Width;
}
