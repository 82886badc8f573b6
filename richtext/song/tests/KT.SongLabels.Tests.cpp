// Slide labels: the list, dark colours, shortcuts, and reading a slide's first line.
#include "richtext/song/KT.SongLabels.h"

#include "base/test/KT.ServiceScope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes text printable in failure messages: ASCII is kept, and any other UTF-16 unit becomes "?",
// so a surrogate pair shows as two.
std::string U8(std::u16string_view S) {
    std::string r;
    for (char16_t c : S)
        r += c < 128 ? char(c) : '?';
    return r;
}

// GoogleTest builds a new fixture for each test, so labels that one test adds or changes in List
// are not seen by the next.
class SongLabels : public ::testing::Test {
protected:
    SongLabels() : List(std::make_shared<TcrLabelInfos>()), Scope(List) { AddDefaultLabelInfos(*List); }
    std::shared_ptr<TcrLabelInfos> List;
    TServiceScope<TcrLabelInfos> Scope;
};

// Needs no installed list, as the colour functions are static. The way back from dark to light
// returns its argument unchanged, so the two directions are not inverses.
TEST(SongLabelColors, DarkColoursMoveFromTheDarkBase) {
    EXPECT_EQ(TcrLabelInfos::GetBKColorDK(0xFF3366FF), 0xA43454B7u);
    EXPECT_EQ(TcrLabelInfos::GetTXColorDK(0xFFFFFFFF), 0xA4B7B7B7u);
    EXPECT_EQ(TcrLabelInfos::GetBKColorDK(0), 0u);
    EXPECT_EQ(TcrLabelInfos::GetBKColor(0x12345678), 0x12345678u);
}

TEST_F(SongLabels, AddingStoresUpperCaseNamesAndUpdatesByName) {
    List->AddLabelInfo(u"Verse", 1, 2, 3, 4, u"86");
    // Differs from the first call only in case, so it must replace that entry and not add a
    // second. The colours go in as light background, light text, dark background, dark text, which
    // is why 5 and 8 are expected below.
    List->AddLabelInfo(u"verse", 5, 6, 7, 8, u"CTRL+A, 0");
    const PcrLabelInfo v = List->CreateLabelInfo(u"vErSe");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->LabelName, u"VERSE");
    EXPECT_EQ(v->BKColorOf(TktInterfaceColorType::icLight), 5u);
    EXPECT_EQ(v->TXColorOf(TktInterfaceColorType::icDark), 8u);
    // The stored text is the normalised form: "CTRL+A" becomes "C-65", 65 being the code of "A",
    // and the "0" entry leaves nothing behind.
    EXPECT_EQ(v->ShortCut, u"C-65");
    EXPECT_EQ(List->VerseShortCut(), scCtrl | 65);
    EXPECT_FALSE(List->CreateLabelInfo(u"nothing"));
}

TEST_F(SongLabels, ShortcutOfALabelWordInAnotherLanguage) {
    EXPECT_EQ(List->ChorusShortCut(), 67);
    // "Refrein" shares a label table column with "Chorus", so adding it changes the chorus
    // shortcut although the name differs. The verse shortcut must stay at 86.
    List->AddLabelInfo(u"Refrein", 0, 0, 0, 0, u"C-82");
    EXPECT_EQ(List->ChorusShortCut(), scCtrl | 82);
    EXPECT_EQ(List->VerseShortCut(), 86);
}

TEST_F(SongLabels, LargestFirstPutsSpecialNamesLast) {
    const auto items = List->ToArray(TcrLabelInfoSortFlag::lisfLargestFirst);
    // Thirteen label words and three names in angle brackets. By length alone "<SCRIPTURE>" (11)
    // would come right after "INTRODUCTION" (12), and by code order "<" would sort before the
    // letters, so both orders have to move these names to the end.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items.front().first, u"INTRODUCTION");
    EXPECT_EQ(items[13].first, u"<SCRIPTURE>");
    EXPECT_EQ(items[14].first, u"<EMPTY>");
    EXPECT_EQ(items[15].first, u"<OTHER>");
    const auto sorted = List->ToArray(TcrLabelInfoSortFlag::lisfSorted);
    EXPECT_EQ(sorted.front().first, u"BRIDGE");
    EXPECT_EQ(sorted[12].first, u"VERSE");
    EXPECT_EQ(sorted.back().first, u"<SCRIPTURE>");
}

TEST_F(SongLabels, FirstLinesOfSlides) {
    struct TCase {
        std::u16string Text;
        std::u16string Label; // empty: none
        std::u16string Number;
        bool IsLabel;
    };
    // "Vers" keeps its own spelling because the list holds only "VERSE". A number may stand before
    // or after the word, and bracketed parts are not read as the number. A line with other text
    // yields "<OTHER>" through the last argument, yet IsSlideLabel denies it; an empty text gets
    // no label even with both fallbacks on.
    const TCase cases[] = {
        {u"Verse 2", u"VERSE", u"2", true},
        {u"Vers 2", u"Vers", u"2", true},
        {u"2 Verse", u"VERSE", u"2", true},
        {u"Chorus (x2)", u"CHORUS", u"", true},
        {u"Chorus", u"CHORUS", u"", true},
        {u"  Chorus\u2029", u"CHORUS", u"", true},
        {u"Pre-Chorus 2", u"PRE-CHORUS", u"2", true},
        {u"Introduction", u"INTRODUCTION", u"", true},
        {u"Verse 2a", u"<OTHER>", u"", false},
        {u"Chorus of the angels", u"<OTHER>", u"", false},
        {u"Amazing grace", u"<OTHER>", u"", false},
        {u"Verse [1] 3", u"VERSE", u"3", true},
        {u"", u"", u"", false},
    };
    for (const TCase& c : cases) {
        // Fresh strings for each case, so that a number left by the previous line cannot satisfy
        // the check.
        std::u16string shortCut, number;
        const PcrLabelInfo l = ParseSlideLabel(c.Text, 0, shortCut, number, true, true);
        EXPECT_EQ(l ? l->LabelName : u"", c.Label) << U8(c.Text);
        EXPECT_EQ(number, c.Number) << U8(c.Text);
        EXPECT_EQ(IsSlideLabel(c.Text, true), c.IsLabel) << U8(c.Text);
    }
    std::u16string shortCut, number;
    ASSERT_TRUE(SplitSlideLabel(u"Verse 2", shortCut, number, false));
    EXPECT_EQ(shortCut, u"86");
    const PcrLabelInfo vers = FindLabelInfo(u"Vers 2", 0, false);
    ASSERT_TRUE(vers);
    EXPECT_EQ(vers->BKColorOf(TktInterfaceColorType::icLight), 0xFF3366FFu);
}

TEST_F(SongLabels, ScriptureStyleAndFallbacks) {
    // The scripture style decides before the text does: even an empty line gets the scripture
    // label, with the fallback off.
    for (const char16_t* t : {u"", u"John 3:16"}) {
        const PcrLabelInfo l = FindLabelInfo(t, ScriptureTitleTemplateStyle, false);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->LabelName, u"<SCRIPTURE>");
    }
    EXPECT_EQ(EmptyLabelInfo()->LabelName, u"<EMPTY>");
    EXPECT_EQ(SlideLabelInfo()->LabelName, u"SLIDE");
    // Only verse-kind labels registered: a chorus word in Portuguese falls back.
    auto only = std::make_shared<TcrLabelInfos>();
    only->AddLabelInfo(u"Verse", 1, 1, 1, 1, u"86");
    // Installs the smaller list for the rest of this test. As a local object it is destroyed
    // before the fixture's own Scope, so the two are undone in reverse order.
    TServiceScope<TcrLabelInfos> scope(only);
    const PcrLabelInfo coro = LookupLabelInfo(u"Coro", true);
    ASSERT_TRUE(coro);
    EXPECT_EQ(coro->LabelName, u"Coro");
    EXPECT_EQ(coro->BKColorOf(TktInterfaceColorType::icLight), 0u);
    EXPECT_EQ(coro->TXColorOf(TktInterfaceColorType::icLight), 0xFFFFFFFFu);
    // The fallback's dark text colour is what GetTXColorDK gives for white, the same value as in
    // the colour test above.
    EXPECT_EQ(coro->TXColorOf(TktInterfaceColorType::icDark), 0xA4B7B7B7u);
    EXPECT_EQ(coro->ShortCut, u"");
    EXPECT_FALSE(LookupLabelInfo(u"Coro", false));
}

TEST_F(SongLabels, TakeAndAssign) {
    TcrLabelInfos other;
    other.Assign(*List);
    EXPECT_EQ(other.ToArray(TcrLabelInfoSortFlag::lisfNone).size(), 16u);
    // The chorus shortcut lives in a field beside the dictionary, so this shows that Assign brings
    // it along with the labels.
    EXPECT_EQ(other.ChorusShortCut(), 67);
    TcrLabelInfos taken;
    taken.TakeList(other);
    EXPECT_EQ(taken.ToArray(TcrLabelInfoSortFlag::lisfNone).size(), 16u);
    EXPECT_TRUE(other.ToArray(TcrLabelInfoSortFlag::lisfNone).empty());
}

} // namespace
