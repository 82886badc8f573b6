// Shortcut words, setting texts and display texts, list normalising and list search, and the
// interface colour choice.
#include "base/test/KT.ServiceScope.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "base/ui/KT.ShortCutText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string U8(const std::u16string& S) {
    return std::string(S.begin(), S.end());
}

TEST(ShortCutText, SettingTextsParseAndWriteBack) {
    struct TCase {
        std::u16string Text;
        TShortCut Word;
        std::u16string Back;
    };
    const TCase cases[] = {
        {u"C-65", scCtrl | 65, u"C-65"},
        {u"CA-65", scCtrl | scAlt | 65, u"CA-65"},
        {u"AC-65", scCtrl | scAlt | 65, u"CA-65"},
        {u"CS-116", scCtrl | scShift | 116, u"CS-116"},
        {u"65", 65, u"65"},
        {u"39", 39, u"39"},
        {u"c-65", 65, u"65"},
        {u"SMx-9", scShift | scCommand | 9, u"SM-9"},
        {u"C-", scCtrl, u"C-0"},
        {u"C-abc", scCtrl, u"C-0"},
        {u"C-65537", scCtrl | 1, u"C-1"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ShortCutFromText(c.Text), c.Word) << U8(c.Text);
        EXPECT_EQ(ShortCutToSettingText(ShortCutFromText(c.Text)), c.Back) << U8(c.Text);
    }
}

TEST(ShortCutText, ValidSettingTexts) {
    for (auto [text, valid] : {std::pair<std::u16string, bool>{u"C-65", true},
                               {u"65", true},
                               {u"8", true},
                               {u"7", false},
                               {u"0", false},
                               {u"", false},
                               {u"C-", false},
                               {u"c-65", false},
                               {u"C-6a", false},
                               {u"CTRL+A", false},
                               {u"-65", true}}) // an empty modifier part is allowed
        EXPECT_EQ(IsShortCutSettingText(text), valid) << U8(text);
}

TEST(ShortCutText, DisplayTexts) {
    struct TCase {
        TShortCut Word;
        std::u16string Text;
    };
    const TCase cases[] = {
        {scCtrl | 65, u"CTRL+A"},
        {scCtrl | scShift | 116, u"SHIFT+CTRL+F5"},
        {scShift | 16, u"SHIFT+"},
        {scCtrl | scShift | 17, u"SHIFT+CTRL+"},
        {scCtrl | 97, u"CTRL+NUM 1"},
        {100, u"NUM 4"},
        {scCtrl | 188, u"CTRL+COMMA"},
        {scCtrl | 107, u"CTRL+PLUS"},
        {189, u"MINUS"},
        {39, u"RIGHT"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortCutToKeyText(c.Word), c.Text) << c.Word;
    EXPECT_EQ(ShortCutTextToKeyText(u"C-65"), u"CTRL+A");
    EXPECT_EQ(ShortCutListToKeyText(u"C-65, 86"), u"CTRL+A, V");
    EXPECT_EQ(KeyTextToShortCutText(u"ctrl+a"), u"C-65");
    EXPECT_EQ(KeyTextToShortCutText(u"SHIFT+CTRL+F5"), u"CS-116");
    EXPECT_EQ(KeyTextToShortCutText(u"NO SUCH KEY"), u"");
    EXPECT_EQ(KeyTextToShortCutText(u""), u"");
}

TEST(ShortCutText, NormalizeLists) {
    for (auto [list, normal] : {std::pair<std::u16string, std::u16string>{u"CTRL+A", u"C-65"},
                                {u"C-65,C-65", u"C-65,C-65"},
                                {u"0,CTRL+A,C-65", u"C-65"},
                                {u"66, 110", u"66, 110"},
                                {u"V, BOGUS", u"86"},
                                {u"", u""}})
        EXPECT_EQ(NormalizeShortCutList(list), normal) << U8(list);
}

TEST(ShortCutText, FindInList) {
    struct TCase {
        std::u16string Text, List;
        bool Found;
    };
    const TCase cases[] = {
        {u"C-65", u"S-9, C-65", true}, {u"C-65", u"C-65,C-66", true}, {u"C-65", u"AC-65", false},
        {u"C-65", u"C-65", true},      {u"65", u"C-65, 65", true},    {u"65", u"C-655", false},
        {u"C-65", u"  C-65  ", true},  {u"C-65", u"GC-65", true},     {u"65", u"G65", true},
        {u"", u"C-65", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortCutTextInList(c.Text, c.List), c.Found) << U8(c.Text) << " in " << U8(c.List);
}

TEST(ShortCutText, HotKeyIsAnItemOfAListSeparatedByCommasOrSpaces) {
    struct TCase {
        TShortCut ShortCut;
        std::u16string List;
        bool Found;
    };
    const TCase cases[] = {
        {86, u"86", true},      {110, u"66, 110", true},
        {110, u"66 110", true}, {10, u"66 110 10", true},
        {10, u"66 110", false}, {66, u"66,,110", true},
        {86, u"", false},       {scCtrl | 65, u"C-65", true},
        {65, u"C-65", false},   {scCtrl | 65, u"65", false},
        {86, u"  86  ", true},  {86, u"GV86", false},
        {0, u"", false},        {0, u"0", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HotKeyInList(c.ShortCut, c.List), c.Found) << c.ShortCut << " in " << U8(c.List);
}

TEST(ShortCutText, KeyEvents) {
    EXPECT_EQ(KeyToShortCut(65, 0, ssCtrl), scCtrl | 65);
    EXPECT_EQ(KeyToShortCut(0, u'a', ssShift | ssAlt), scShift | scAlt | 65);
    EXPECT_EQ(ShortCutToSettingText(KeyToShortCut(0, u'7', ssCommand)), u"M-55");
}

TEST(InterfaceColor, ChoiceIsLightWithoutAStateAndFollowsTheStateSet) {
    EXPECT_EQ(GetInterfaceColor(), TktInterfaceColorType::icLight);
    EXPECT_EQ(GetInterfaceColorName(), u"light");
    auto state = std::make_shared<TktInterfaceColorState>();
    TServiceScope<TktInterfaceColorState> scope(state);
    SetInterfaceColor(TktInterfaceColorType::icLight);
    EXPECT_TRUE(state->InterfaceColorChosen);
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(GetInterfaceColor(), TktInterfaceColorType::icDark);
    EXPECT_EQ(GetInterfaceColorName(), u"dark");
    EXPECT_EQ(state->InterfaceColorName, u"light"); // the stored name follows at the selector's points
}

} // namespace
