#include "base/settings/KT.PropertySet.h"
#include "presentation/show/CR.ClipboardPort.h"
#include "presentation/show/CR.PresentationLook.h"
#include "presentation/show/CR.Slide.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <gtest/gtest.h>

TEST(CRShowForms, SlideActionsAreMarked) {
    const TGUID owner = NewGUID();
    auto action = NewSlideUndoAction(owner, u"c");
    EXPECT_TRUE(IsSlideAction(action));
    EXPECT_EQ(action->GetUndoObjectID(), owner);
    EXPECT_FALSE(IsSlideAction(NewUndoActionPropSet(owner, u"c")));
    EXPECT_FALSE(IsSlideAction(nullptr));
}

TEST(CRShowForms, LookOptionsReadTheOutputsSection) {
    std::u16string asked;
    const auto options = TcrPresentationLook::GetOptions(
        [&](const std::u16string& Group, const std::u16string& Section, const std::u16string& Field) {
            asked = Group + u"/" + Section;
            return Field == u"Show_Foreground" ? TVariant(true) : TVariant();
        },
        u"Alt");
    EXPECT_EQ(asked, u"C/Alt_Output_Monitor");
    EXPECT_FALSE(options.Show_Background);
    EXPECT_TRUE(options.Show_Foreground);
}

TEST(CRShowForms, LookDefaultsShowTheBackgroundOnlyOnTheMainOutputAndKeepStoredValues) {
    struct TCase {
        bool MainOutput;
        TVariant StoredBackground;
        bool Background;
    };
    const TCase cases[] = {{true, TVariant(), true},
                           {false, TVariant(), false},
                           {false, TVariant(true), true},
                           {true, TVariant(false), false}};
    for (const TCase& c : cases) {
        TktPropertySet options;
        if (!c.StoredBackground.IsEmpty())
            options.SetPropertyValue(u"Show_Background", TktFieldType::Boolean, c.StoredBackground);
        options.SetPropertyValue(u"Show_Foreground", TktFieldType::Boolean, TVariant(false));
        TcrPresentationLook::InitDefaultOptions(options, c.MainOutput);
        EXPECT_EQ(options.GetPropertyValue(u"Show_Background", TVariant()).VBoolean(), c.Background);
        EXPECT_FALSE(options.GetPropertyValue(u"Show_Foreground", TVariant()).VBoolean())
            << "a stored value stays";
    }
    TktPropertySet fresh;
    TcrPresentationLook::InitDefaultOptions(fresh, false);
    EXPECT_TRUE(fresh.GetPropertyValue(u"Show_Foreground", TVariant()).VBoolean());
}

TEST(CRShowForms, ParagraphsTextPicksParagraphsByTemplateStyleAndCleansThem) {
    TaeTextData text;
    text.SetText(u" Verse 1 \rline\x2028two\xA0x\r Chorus ");
    text.Paragraph(0).ParagraphAttributes().SetTemplateStyle(102);
    text.Paragraph(2).ParagraphAttributes().SetTemplateStyle(102);
    EXPECT_EQ(GetParagraphsText(text, 102, false), u"Verse 1\r\nChorus");
    EXPECT_EQ(GetParagraphsText(text, 102, true), u"line\r\ntwo x");
    EXPECT_EQ(GetParagraphsText(text, -1, false), u"Verse 1\r\nline\r\ntwo x\r\nChorus");
    EXPECT_EQ(GetParagraphsText(text, -1, true), GetParagraphsText(text, -1, false))
        << "-1 takes every paragraph";
}

TEST(CRShowForms, TheClipboardIsAbsentUntilInstalled) {
    EXPECT_EQ(TktPresentationClipboardAccess::Instance(), nullptr);
}
