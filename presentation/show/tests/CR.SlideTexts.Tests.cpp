#include "presentation/show/CR.Presentations.h"

#include <gtest/gtest.h>

namespace {

TktSlideElement* AddText(TktSlide* Slide, const char16_t* UID, const char16_t* Text) {
    TktSlideElement* element = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), UID);
    element->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, UID));
    static_cast<TktTextResource*>(element->ForegroundResource())->Text().SetText(Text);
    return element;
}

} // namespace

TEST(CRSlideTexts, WordsPassOverHiddenElements) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = p->CreateSlide();
    AddText(slide, u"CONTENT_SONG", u"Amazing")->SetHidden(true);
    EXPECT_EQ(slide->Words(), u"");
    AddText(slide, u"TITLE", u"Grace");
    AddText(slide, u"FOOTER", u"How sweet");
    EXPECT_EQ(slide->Words(), u"Grace\r\nHow sweet\r\n");
    EXPECT_EQ(p->Words(), u"Grace\r\nHow sweet\r\n\r\n\r\n");
}

TEST(CRSlideTexts, MainTextOfSongsAndPresentations) {
    TktShowController controller;
    TktPresentation* song = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* verse = song->CreateSlide();
    TktSlideElement* content = AddText(verse, u"CONTENT_SONG", u"Verse 1\rAmazing grace\rhow sweet");
    static_cast<TktTextResource*>(content->ForegroundResource())->Text().Paragraph(0).ParagraphAttributes().SetTemplateStyle(102);
    std::u16string title, text;
    int32_t style = 0;
    verse->GetMainText(title, text, style);
    EXPECT_EQ(style, 102);
    EXPECT_EQ(title, u"Verse 1");
    EXPECT_EQ(text, u"Amazing grace\r\nhow sweet");

    TktPresentation* slides = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* first = slides->CreateSlide();
    AddText(first, u"TITLE", u"Welcome");
    AddText(first, u"SUBTITLE", u"Morning");
    AddText(first, u"CONTENT_PRESENTATION", u"Notices");
    first->GetMainText(title, text, style);
    EXPECT_EQ(title, u"Welcome - Morning");
    EXPECT_EQ(text, u"Notices");

    TktPresentation* ppt = controller.PresentationList().CreatePresentation(TPresentationKind::PowerPoint);
    ppt->CreateSlide();
    ppt->CreateSlide()->GetMainText(title, text, style);
    EXPECT_EQ(title, u"Slide 2");
}

TEST(CRSlideTexts, NextBuildTextIsALineOfTheNextSlide) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* first = p->CreateSlide();
    TktSlide* second = p->CreateSlide();
    EXPECT_EQ(first->GetNextBuildText(), u"NEXT SLIDE");
    AddText(second, u"TITLE", u"Offering\u2028during the song  ");
    EXPECT_EQ(first->GetNextBuildText(), u"Offering");
    p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    p->SetGlobalStylePropertyValue(u"P", u"NextLine_Attributes", u"Line_Count", TktFieldType::Int, 2);
    EXPECT_EQ(first->GetNextBuildText(), u"Offering\r\nduring the song");
    EXPECT_EQ(second->GetNextBuildText(), u"");
}
