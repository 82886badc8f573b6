/*
 * Checks the text that slides and presentations give out or carry along: joined words, main and
 * next-build text, media titles, foldback elements, mirrored text, font fallbacks, message alerts
 * and spell checking. Each test makes its own TktShowController, asks its list for a presentation
 * and the presentation for slides, and so shares no state with the others. Text goes in through
 * AddText and background media through SetMedia, after which one call is made on the slide or
 * presentation and the elements are read back. The tests hold plain pointers to slides, elements
 * and resources and delete none of them.
 */
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Creates the element in the slide's own list first, then hangs a text resource with the same UID
// on it. The cast holds because the resource was made as rtText just before. The element is
// returned so that the caller can hide, select or mark it.
TktSlideElement* AddText(TktSlide* Slide, const char16_t* UID, const char16_t* Text) {
    TktSlideElement* element = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), UID);
    element->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, UID));
    static_cast<TktTextResource*>(element->ForegroundResource())->Text().SetText(Text);
    return element;
}

} // namespace

// A hidden element adds nothing, not even a line break. Each visible text is followed by one \r\n,
// and the presentation puts two more after its single slide.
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

// Main text depends on the kind of presentation. A song takes title and style from the styled
// first paragraph and the rest as text; a presentation joins title and subtitle with " - "; a
// PowerPoint slide without text here is named by its number.
TEST(CRSlideTexts, MainTextOfSongsAndPresentations) {
    TktShowController controller;
    TktPresentation* song = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* verse = song->CreateSlide();
    TktSlideElement* content = AddText(verse, u"CONTENT_SONG", u"Verse 1\rAmazing grace\rhow sweet");
    // Only the first of the three paragraphs gets a style, so 102 coming back shows that
    // GetMainText read it from the paragraph that became the title "Verse 1".
    static_cast<TktTextResource*>(content->ForegroundResource())
        ->Text()
        .Paragraph(0)
        .ParagraphAttributes()
        .SetTemplateStyle(102);
    // The same variables serve all three calls, so each call has to overwrite what the one before
    // left in them. Style starts at 0, which makes the 102 below the work of the call.
    std::u16string title, text;
    int32_t style = 0;
    verse->GetMainText(title, text, style);
    EXPECT_EQ(style, 102);
    EXPECT_EQ(title, u"Verse 1");
    EXPECT_EQ(text, u"Amazing grace\r\nhow sweet");

    TktPresentation* slides =
        controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* first = slides->CreateSlide();
    AddText(first, u"TITLE", u"Welcome");
    AddText(first, u"SUBTITLE", u"Morning");
    AddText(first, u"CONTENT_PRESENTATION", u"Notices");
    first->GetMainText(title, text, style);
    EXPECT_EQ(title, u"Welcome - Morning");
    EXPECT_EQ(text, u"Notices");

    // The second slide is asked, to show that the number counts from 1: index 1 gives "Slide 2".
    TktPresentation* ppt = controller.PresentationList().CreatePresentation(TPresentationKind::PowerPoint);
    ppt->CreateSlide();
    ppt->CreateSlide()->GetMainText(title, text, style);
    EXPECT_EQ(title, u"Slide 2");
}

// The text comes from the slide after the one asked. While that slide has no text the fixed "NEXT
// SLIDE" stands in; after that, as many lines are given as the Line_Count style allows, one unless
// set otherwise.
TEST(CRSlideTexts, NextBuildTextIsALineOfTheNextSlide) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* first = p->CreateSlide();
    TktSlide* second = p->CreateSlide();
    EXPECT_EQ(first->GetNextBuildText(), u"NEXT SLIDE");
    // U+2028 breaks the line inside the paragraph, so one element yields two lines. The two spaces
    // at the end are there to show that they are trimmed once the second line is included.
    AddText(second, u"TITLE", u"Offering\u2028during the song  ");
    EXPECT_EQ(first->GetNextBuildText(), u"Offering");
    // The theme gets its UID GLOBAL before the global property is set. With a count of 2 the same
    // call on the first slide goes from "Offering" to both lines, now joined by \r\n.
    p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    p->SetGlobalStylePropertyValue(u"P", u"NextLine_Attributes", u"Line_Count", TktFieldType::Int, 2);
    EXPECT_EQ(first->GetNextBuildText(), u"Offering\r\nduring the song");
    EXPECT_EQ(second->GetNextBuildText(), u"");
}

namespace {

// Needs a slide that has a BACKGROUND element, which the slides made by CreateSlide bring with
// them. Title and Interactive flag are in place before the caller runs CheckMediaTitle, and the
// resource is returned so that the title can be changed later.
TktShowResource* SetMedia(TktSlide* Slide, TktShowResourceType Type, const char16_t* Title,
                          bool Interactive) {
    TktSlideElement* background = Slide->FindElementByUID(u"BACKGROUND");
    background->SetForegroundResource(TktPresentationsLoader::CreateResource(Type, u"M"));
    background->ForegroundResource()->SetTitle(Title);
    background->SetStylePropertyValue(u"Element", u"Interactive", TktFieldType::Boolean,
                                      TVariant(Interactive));
    return background->ForegroundResource();
}

} // namespace

// Runs one slide through the life of a media title: created hidden, updated while hidden, left
// alone once visible, removed when the media stops being interactive. The pointer to the title is
// kept between the steps, so the test relies on CheckMediaTitle updating the element it made
// instead of replacing it.
TEST(CRSlideTexts, InteractiveMediaKeepsItsTitleInAHiddenTitleElement) {
    TktShowController controller;
    TktPresentation* song = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = song->CreateSlide();
    TktShowResource* media = SetMedia(slide, TktShowResourceType::rtVideo, u"Clip", true);
    slide->CheckMediaTitle();
    TktSlideElement* title = slide->FindElementByUID(u"TITLE");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Hidden());
    EXPECT_EQ(title->ElementStyleType(), TktSlideElementStyleType::estTitle);
    EXPECT_TRUE(title->IsMasterOverride(TktMasterOverrideFlag::mofText));
    EXPECT_EQ(static_cast<TktTextResource*>(title->ForegroundResource())->GetPlainText(), u"Clip");
    media->SetTitle(u"Clip 2");
    slide->CheckMediaTitle();
    EXPECT_EQ(title->ForegroundResource()->Title(), u"Clip 2");
    // A visible title is the user's own: left alone.
    title->SetHidden(false);
    media->SetTitle(u"Clip 3");
    slide->CheckMediaTitle();
    EXPECT_EQ(title->ForegroundResource()->Title(), u"Clip 2");
    // Media that is not interactive drops the title of songs and scriptures only.
    slide->FindElementByUID(u"BACKGROUND")
        ->SetStylePropertyValue(u"Element", u"Interactive", TktFieldType::Boolean, TVariant(false));
    // The title is visible by now and still goes, so being visible guards it against new text but
    // not against removal. It is looked up afresh because the old pointer may no longer be used.
    slide->CheckMediaTitle();
    EXPECT_EQ(slide->FindElementByUID(u"TITLE"), nullptr);
    TktPresentation* other =
        controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* plain = other->CreateSlide();
    AddText(plain, u"TITLE", u"Kept");
    plain->CheckMediaTitle();
    EXPECT_NE(plain->FindElementByUID(u"TITLE"), nullptr);
    // Colours are no media: no title.
    TktSlide* coloured = other->CreateSlide();
    // Interactive is on here just as it was for the video, so that flag cannot be what keeps the
    // title away.
    SetMedia(coloured, TktShowResourceType::rtColor, u"Red", true);
    coloured->CheckMediaTitle();
    EXPECT_EQ(coloured->FindElementByUID(u"TITLE"), nullptr);
}

// Foldback elements are created once per slide however often they are asked for. The next-item
// text prefers the following slide of the same presentation and falls back to the name passed in
// when there is none.
TEST(CRSlideTexts, FoldBackResourcesAndTheNextItemText) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* first = p->CreateSlide();
    TktSlide* last = p->CreateSlide();
    AddText(last, u"CONTENT_SONG", u"Second verse\nline two");
    for (TktSlide* slide : {first, last}) {
        // Called twice on purpose: the count of 5 below holds only if the second call adds no
        // further elements.
        slide->CreateFoldBackResources();
        slide->CreateFoldBackResources();
    }
    const int count = first->ElementCount();
    EXPECT_EQ(count, 5);
    const std::pair<const char16_t*, TktSlideElementStyleType> expected[] = {
        {u"NEXT_SLIDE", TktSlideElementStyleType::estFoldBackNextItem},
        {u"FOLDBACK_CLOCK", TktSlideElementStyleType::estFoldBackClock},
        {u"FOLDBACK_SI", TktSlideElementStyleType::estFoldBackSI}};
    for (const auto& [uid, type] : expected) {
        TktSlideElement* element = first->FindElementByUID(uid);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->ElementStyleType(), type);
        EXPECT_TRUE(element->HasText());
    }
    const auto nextText = [](TktSlide* S) {
        return static_cast<TktTextResource*>(S->FindElementByUID(u"NEXT_SLIDE")->ForegroundResource())
            ->GetPlainText();
    };
    // The first slide is followed by another, so it announces the first line of that slide,
    // "Second verse", and not "Offering". The 50 goes unchanged to the clock element and shows as
    // 0:00 in the text. On the last slide the passed name is used, and with 0 left no time is
    // added.
    first->UpdateFoldBackNextItem(u"Offering", 50);
    EXPECT_EQ(nextText(first), u"...Second verse in 0:00"); // a time left follows the item
    EXPECT_EQ(first->FindElementByUID(u"FOLDBACK_CLOCK")->FoldBackDurationLeft(), 50);
    last->UpdateFoldBackNextItem(u"Offering", 0);
    EXPECT_EQ(nextText(last), u"Offering");
}

// Elements mirror each other when their UIDs agree up to the "#", whatever the case: CONTENT#1
// reaches CONTENT and content#2. CONTENTX#1 has the same suffix but another base, and keeps its
// text.
TEST(CRSlideTexts, MirroredElementsShareTheirText) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* source = AddText(slide, u"CONTENT#1", u"Shared");
    TktSlideElement* base = AddText(slide, u"CONTENT", u"old");
    TktSlideElement* mirror = AddText(slide, u"content#2", u"old");
    TktSlideElement* other = AddText(slide, u"CONTENTX#1", u"old");
    // The flag and the revision are taken before the copy so that its side effects can be seen: a
    // mirror with new text must lose its prepared state and get a higher $revision$.
    base->SetPreparedFlag(true);
    const int64_t baseRevision = base->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt();
    slide->DuplicateText(*source);
    const auto text = [](TktSlideElement* E) {
        return static_cast<TktTextResource*>(E->ForegroundResource())->Text().TextPlain();
    };
    EXPECT_EQ(text(base), u"Shared");
    EXPECT_EQ(text(mirror), u"Shared");
    EXPECT_EQ(text(other), u"old");
    EXPECT_FALSE(base->Prepared());
    EXPECT_GT(base->GetStylePropertyValue(u"Text_Format", u"$revision$").VInt(), baseRevision);
}

// Both notifications go to the presentation, which passes them on to the elements concerned. A
// fallback change counts up on the text element and clears its prepared state; the alert queue
// reaches the MESSAGE_ALERT element on the second slide and no title.
TEST(CRSlideTexts, FontFallbacksAndMessageAlertsReachTheirElements) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* first = p->CreateSlide();
    TktSlide* second = p->CreateSlide();
    TktSlideElement* title = AddText(first, u"TITLE", u"Grace");
    TktSlideElement* alert = AddText(second, u"MESSAGE_ALERT", u"");
    title->SetPreparedFlag(true);
    p->FontFallbacksChanged();
    EXPECT_EQ(title->FontFallbackCount(), 1);
    EXPECT_FALSE(title->Prepared());
    EXPECT_EQ(first->Elements(0)->FontFallbackCount(), 0); // the background shows no text
    // Declared after the controller, the queue is destroyed before it. Elements keep its address,
    // so passing nullptr at the end also makes sure that none still points to it by then.
    TktMessageAlerts queue;
    p->SetOrUpdateMessageAlerts(&queue);
    EXPECT_EQ(alert->MessageAlerts(), &queue);
    EXPECT_EQ(title->MessageAlerts(), nullptr);
    p->SetOrUpdateMessageAlerts(nullptr);
    EXPECT_EQ(alert->MessageAlerts(), nullptr);
}

namespace {

// Every word outside Known is wrong; the dialog cancels at CancelAt.
struct TFakeSpeller : IaeSpeller, IaeSpellerDialogCheck {
    // Words are compared exactly, case included.
    std::vector<std::u16string> Known{u"Grace", u"How", u"sweet"};
    std::u16string CancelAt;
    // Words in the order the dialog got them, including the one it canceled at.
    std::vector<std::u16string> Asked;

    bool IsWordCorrect(const std::u16string& Word) override {
        return std::find(Known.begin(), Known.end(), Word) != Known.end();
    }
    // Returning false is the cancel. The second argument would carry a replacement and is left
    // untouched, so the slides keep their misspelled text.
    bool CheckWord(const std::u16string& Word, std::u16string&) override {
        Asked.push_back(Word);
        return Word != CancelAt;
    }
};

} // namespace

// Words are cut at spaces, the comma and the line break, while the apostrophe keeps "don't" whole.
// Known words never reach the dialog, and neither does "Hiden", whose element is hidden.
TEST(CRSlideTexts, SpellCheckWalksTheScopeAndStopsWhenCanceled) {
    struct TCase {
        TktSpellCheckScope Scope;
        int32_t Current; // 1-based
        std::u16string CancelAt;
        std::vector<std::u16string> Asked;
        bool Canceled;
    };
    // The whole presentation yields both slides in order, the slide scope only the current one.
    // The selected element is looked for on the current slide: slide 1 has one, slide 2 has none
    // and asks nothing. In the last case the cancel at "grcae" keeps "don't" and "Swete" from
    // being asked.
    const TCase cases[] = {
        {TktSpellCheckScope::scsPresentation, 1, u"", {u"Amzing", u"grcae", u"don't", u"Swete"}, false},
        {TktSpellCheckScope::scsSlide, 2, u"", {u"Swete"}, false},
        {TktSpellCheckScope::scsSelectedTextElement, 1, u"", {u"grcae", u"don't"}, false},
        {TktSpellCheckScope::scsSelectedTextElement, 2, u"", {}, false},
        {TktSpellCheckScope::scsPresentation, 1, u"grcae", {u"Amzing", u"grcae"}, true},
    };
    for (const TCase& c : cases) {
        TktShowController controller;
        TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
        TktSlide* first = p->CreateSlide();
        TktSlide* second = p->CreateSlide();
        AddText(first, u"TITLE", u"Amzing Grace");
        AddText(first, u"CONTENT", u"How sweet, grcae\r\ndon't")->SetSelected(true);
        AddText(first, u"FOOTER", u"Hiden")->SetHidden(true);
        AddText(second, u"CONTENT", u"Swete");
        // Set after the slides exist and before the check, since two of the three scopes depend on
        // the current slide.
        p->SetCurrentSlideNum(c.Current);
        TFakeSpeller speller;
        speller.CancelAt = c.CancelAt;
        // Starts as the opposite of the expected value, so the check has to write its result in
        // either case.
        bool canceled = !c.Canceled;
        // The fake is passed twice, once as the speller that judges words and once as the dialog
        // that is shown the wrong ones.
        p->SpellCheckTextResources(speller, speller, c.Scope, canceled);
        EXPECT_EQ(speller.Asked, c.Asked) << static_cast<int>(c.Scope) << " " << c.Current;
        EXPECT_EQ(canceled, c.Canceled);
    }
}
