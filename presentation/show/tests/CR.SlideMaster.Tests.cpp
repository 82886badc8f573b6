/*
 * Builds small presentations with themes and checks the link between a slide and its master in a
 * theme: matching elements by UID, copying missing ones, choosing a master, backing up and
 * restoring an edited theme slide, and rolling tokens up from the themes. A second group copies
 * slides with Assign onto fold-back, alternate and main outputs, where the display type of the
 * receiving controller decides what arrives. The master tests share one fixture, while the output
 * tests use a separate controller for each output. Element order matters throughout, so most
 * results are compared as one string of UIDs.
 */
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the UIDs in element order, each followed by a space, with "*" after those flagged as
// coming from the master. Expected strings therefore end in a space. Each UTF-16 unit is cut down
// to one char, so the result is readable only for ASCII UIDs.
std::string Uids(TktSlide* S) {
    std::string text;
    for (int i = 0; i < S->ElementCount(); ++i) {
        const std::u16string& uid = S->Elements(i)->UID();
        text += std::string(uid.begin(), uid.end()) + (S->Elements(i)->FFromMaster ? "*" : "") + " ";
    }
    return text;
}

// With the default Index of -1 the element lands behind the existing ones, which is why expected
// strings list added elements in the order of the calls unless a master reorders them.
TktSlideElement* Add(TktSlide* S, const char16_t* UID, int Index = -1) {
    TktSlideElement* e = S->ElementList().CreateElement(TktSlideElementType::etText, Index, UID);
    return e;
}

// A presentation with one theme, whose single slide holds BACKGROUND, AUDIO, TITLE and CONTENT.
// The raw pointers lead into objects reached through Controller and are not deleted here, so they
// are good only as long as the fixture and the lists they came from.
struct TMasterFixture {
    TktShowController Controller;
    TktPresentation* P;
    TktPresentation* Theme;
    TktSlide* Master;
    TktSlide* Slide;

    TMasterFixture() {
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Theme = P->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
        Master = Theme->CreateSlide();
        // FindMasterSlide is asked for this UID by name, and a linked slide reports it as its
        // ThemeSlideUID.
        Master->SetUID(u"TITLE_CONTENT");
        Add(Master, u"TITLE");
        Add(Master, u"CONTENT");
        // Left without a master on purpose: tests add their own elements first and then call
        // SetMasterSlide, since the matching happens in that call.
        Slide = P->CreateSlide();
    }
};

} // namespace

// The slide starts as BACKGROUND AUDIO CONTENT TITLE NOTE. Linking swaps CONTENT and TITLE into
// the master's order and leaves NOTE, which the master lacks, at the end. No "*" appears because
// the slide's own elements are matched, not replaced by copies.
TEST(CRSlideMaster, FirstPassMatchesSecondPassBringsInAndOrders) {
    TMasterFixture f;
    Add(f.Slide, u"CONTENT"); // own element with a master counterpart, out of the master's order
    Add(f.Slide, u"TITLE");
    Add(f.Slide, u"NOTE");
    f.Slide->SetMasterSlide(f.Master);
    EXPECT_EQ(Uids(f.Slide), "BACKGROUND AUDIO TITLE CONTENT NOTE ");
    // Comparing by the same index works because the first four elements now stand in the master's
    // order; NOTE at index 4 has no counterpart and so no link.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Slide->Elements(i)->MasterElement(), f.Master->Elements(i)) << i;
    EXPECT_EQ(f.Slide->Elements(4)->MasterElement(), nullptr);
    EXPECT_EQ(f.Slide->Theme(), f.Theme);
    // The link is kept on both sides: the slide knows its theme and master, and the master lists
    // the slide as a child.
    EXPECT_EQ(f.Master->ChildSlides().Count(), 1);
    EXPECT_EQ(f.Slide->ThemeSlideUID(), u"TITLE_CONTENT");
}

// Walks one slide through linking, linking again and unlinking. The slide has no TITLE or CONTENT
// of its own, so both arrive as copies marked "*", while its own BACKGROUND and AUDIO are matched
// and stay unmarked.
TEST(CRSlideMaster, MissingMasterElementsAreCopiedAtTheMastersPlace) {
    TMasterFixture f;
    f.Slide->SetMasterSlide(f.Master);
    EXPECT_EQ(Uids(f.Slide), "BACKGROUND AUDIO TITLE* CONTENT* ");
    // Relinking to the same master keeps the child entry and only re-matches.
    f.Slide->SetMasterSlide(f.Master);
    EXPECT_EQ(Uids(f.Slide), "BACKGROUND AUDIO TITLE* CONTENT* ");
    EXPECT_EQ(f.Master->ChildSlides().Count(), 1);
    // Leaving the master frees its theme, which nothing uses any more; the copies lose their links.
    f.Slide->SetMasterSlide(nullptr);
    // The count falls from 1 to 0, so f.Theme and f.Master must not be used from here on; the
    // remaining checks go through f.P and f.Slide.
    EXPECT_EQ(f.P->Themes().Count(), 0);
    EXPECT_EQ(f.Slide->Theme(), nullptr);
    for (int i = 0; i < f.Slide->ElementCount(); ++i)
        EXPECT_EQ(f.Slide->Elements(i)->MasterElement(), nullptr);
}

TEST(CRSlideMaster, AnElementKeepingItsOwnLayerOrderStaysPut) {
    TMasterFixture f;
    Add(f.Slide, u"CONTENT");
    TktSlideElement* title = Add(f.Slide, u"TITLE");
    // Has to be set before linking, as the reordering is done inside SetMasterSlide. Without it
    // TITLE would move ahead of CONTENT, as in the first test.
    title->AddMasterOverride(TktMasterOverrideFlag::mofLayerOrder);
    f.Slide->SetMasterSlide(f.Master);
    EXPECT_EQ(Uids(f.Slide), "BACKGROUND AUDIO CONTENT TITLE ");
}

// Here slide and master belong to the same theme. TITLE and CONTENT are not brought in, and the
// two elements listed are the ones the new slide had from the start, hence no "*".
TEST(CRSlideMaster, ThemeSlidesDoNotCopyTheirMastersThemeElements) {
    TMasterFixture f;
    TktSlide* themeSlide = f.Theme->CreateSlide();
    themeSlide->SetMasterSlide(f.Master);
    EXPECT_EQ(Uids(themeSlide), "BACKGROUND AUDIO ");
}

// Covers the ways a master is chosen: a theme with one visible slide gives that slide whatever the
// name, a matching UID gives the named slide, and otherwise the slide sharing the most layout
// elements wins.
TEST(CRSlideMaster, FindMasterSlideByNameOneVisibleSlideAndLayoutBits) {
    TMasterFixture f;
    EXPECT_EQ(f.Slide->FindMasterSlide(f.Theme, u"anything"), f.Master); // one visible slide
    TktSlide* two = f.Theme->CreateSlide();
    Add(two, u"TITLE");
    Add(two, u"SUBTITLE");
    TktSlide* three = f.Theme->CreateSlide();
    Add(three, u"TITLE");
    Add(three, u"SUBTITLE");
    Add(three, u"FOOTER");
    Add(f.Slide, u"TITLE");
    Add(f.Slide, u"SUBTITLE");
    Add(f.Slide, u"FOOTER");
    // Found on no theme slide, so the best match need not cover everything the slide contains.
    Add(f.Slide, u"SLIDENO");
    EXPECT_EQ(f.Slide->FindMasterSlide(f.Theme, u"TITLE_CONTENT"), f.Master);
    // Of the added UIDs the slide shares one with Master (TITLE), two with the second slide and
    // three with the third, so the third is returned although SLIDENO stays unmatched.
    EXPECT_EQ(f.Slide->FindMasterSlide(f.Theme, u"none"), three); // most common bits
    EXPECT_EQ(f.Slide->FindMasterSlide(nullptr, u"none"), nullptr);
}

// Changing a theme slide's style first puts a hidden backup slide into the same theme. The edited
// slide stays the same object, so pointers to it survive both the backup and the restore.
TEST(CRSlideMaster, ThemeBackupIsMadeOnceAndRestored) {
    TktShowController controller;
    controller.SetThemeEditor(false);
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
    TktSlide* slide = theme->CreateSlide();
    slide->SetUID(u"TITLE");
    slide->SetRowID(42);
    slide->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 3000);
    // A second change must not make a second backup, which would store the value 3000 as if it
    // were the original. The theme therefore has 2 slides, 1 of them a backup.
    slide->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 4000);
    EXPECT_EQ(theme->SlideCount(), 2);
    EXPECT_EQ(theme->BackupSlideCount(), 1);
    TktSlide* backup = slide->GetBackupSlide();
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(backup->Hidden());
    // The row ID moves with the original content: the backup takes 42 and the edited slide gets a
    // negative ID until it is restored.
    EXPECT_EQ(backup->RowID(), 42);
    EXPECT_LT(slide->RowID(), 0);
    EXPECT_TRUE(slide->IsModifiedTheme());
    // Restoring removes the backup slide, so the backup pointer is not used afterwards. The slide
    // gets row ID 42 back and loses Delay altogether, since the original had none.
    EXPECT_TRUE(slide->RestoreThemeIfNeeded());
    EXPECT_EQ(theme->SlideCount(), 1);
    EXPECT_EQ(slide->RowID(), 42);
    EXPECT_FALSE(slide->IsModifiedTheme());
    EXPECT_TRUE(slide->GetStylePropertyValue(u"SlideAdvance", u"Delay").IsEmpty());
    // With the backup gone there is nothing to restore, which the result reports as false.
    EXPECT_FALSE(slide->RestoreThemeIfNeeded());
}

TEST(CRSlideMaster, AssignCopiesRowIDAndUidUnlessGiven) {
    TMasterFixture f;
    f.Slide->SetRowID(5);
    f.Slide->SetTitle(u"t");
    Add(f.Slide, u"TITLE");
    TktSlide* copy = f.P->CreateSlide();
    // In this short form the 0 is the flags argument, not a row ID, so the source's 5 and its UID
    // are taken over. The longer form below names both and they win over the source's.
    copy->Assign(f.Slide, 0);
    EXPECT_EQ(copy->RowID(), 5);
    EXPECT_EQ(copy->UID(), f.Slide->UID());
    // The copy had its own BACKGROUND and AUDIO before the call; equal lists show that Assign does
    // not leave them in twice.
    EXPECT_EQ(Uids(copy), Uids(f.Slide));
    copy->Assign(f.Slide, 9, u"NEW", 0);
    EXPECT_EQ(copy->RowID(), 9);
    EXPECT_EQ(copy->UID(), u"NEW");
}

namespace {

// Gives the element a text resource under the element's own UID and a local shadow size of 4. The
// shadow is there so that the output tests can tell whether local styling was dropped from a copy.
TktSlideElement* AddTextElement(TktSlide* S, const char16_t* UID, const char16_t* Text) {
    TktSlideElement* e = Add(S, UID);
    e->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, UID));
    // The cast relies on the line above having created an rtText resource for this element.
    static_cast<TktTextResource*>(e->ForegroundResource())->Text().SetText(Text);
    e->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, 4);
    return e;
}

// A slide copied onto an output of the given display type.
TktSlide* CopyToOutput(TktShowController& Output, TktPresentationDisplayType Type, TktSlide* Src) {
    // Must come before Assign, because the elements copied and their changes depend on the
    // receiving output's type.
    Output.SetDisplayType(Type);
    // A new presentation is made on every call, so repeated copies to one output do not share a
    // slide. It takes the source's kind because fold-back copies treat songs differently from
    // other kinds.
    TktPresentation* p =
        Output.PresentationList().CreatePresentation(Src->Presentation()->PresentationType());
    TktSlide* copy = p->CreateSlide();
    copy->Assign(Src, AssignFlag(TktPresentationAssignFlag::patWantTheme));
    return copy;
}

} // namespace

// BACKGROUND, AUDIO and FOOTER are left behind, TITLE is copied but hidden, and the next-slide,
// clock and service interval elements are added after the content.
TEST(CRSlideMaster, FoldBackCopiesOfSongsShowTheContentAndTheFoldBackTexts) {
    TktShowController live, stage;
    TktPresentation* song = live.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = song->CreateSlide();
    AddTextElement(slide, u"TITLE", u"Grace");
    AddTextElement(slide, u"CONTENT_SONG", u"Amazing grace");
    AddTextElement(slide, u"FOOTER", u"Footer");
    TktSlide* copy = CopyToOutput(stage, TktPresentationDisplayType::dtFoldBack, slide);
    EXPECT_EQ(Uids(copy), "TITLE CONTENT_SONG NEXT_SLIDE FOLDBACK_CLOCK FOLDBACK_SI ");
    EXPECT_TRUE(copy->FindElementByUID(u"TITLE")->Hidden());
    TktSlideElement* content = copy->FindElementByUID(u"CONTENT_SONG");
    EXPECT_FALSE(content->Hidden());
    // Dims are fractions of the output, so the content fills it completely.
    EXPECT_TRUE(content->Dims() == (TktElementDims{0, 0, 1, 1}));
    // Compares the whole set of overrides: only the text may remain the element's own. The
    // source's shadow size must be gone too, leaving the look to the output's theme.
    EXPECT_EQ(content->MasterOverrides(), MasterOverrideBit(TktMasterOverrideFlag::mofText));
    EXPECT_FALSE(content->StyleProperties().Contains(u"Shadow", u"Size"));
    // A hidden content falls back to the scripture content of a song.
    content = slide->FindElementByUID(u"CONTENT_SONG");
    content->SetHidden(true);
    AddTextElement(slide, u"CONTENT_SCRIPTURE", u"John 3:16");
    copy = CopyToOutput(stage, TktPresentationDisplayType::dtFoldBack, slide);
    EXPECT_EQ(Uids(copy), "TITLE CONTENT_SCRIPTURE NEXT_SLIDE FOLDBACK_CLOCK FOLDBACK_SI ");
}

// Outside songs the content text is copied but hidden, and a FOLDBACK_TARGET element placed after
// it is what shows. The slide also reports PRESENTATION as its theme slide.
TEST(CRSlideMaster, FoldBackCopiesOfOtherKindsHideTheTextsAndShowATarget) {
    TktShowController live, stage;
    TktPresentation* p = live.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktSlide* slide = p->CreateSlide();
    AddTextElement(slide, u"TITLE", u"Welcome");
    AddTextElement(slide, u"CONTENT_PRESENTATION", u"Notices");
    TktSlide* copy = CopyToOutput(stage, TktPresentationDisplayType::dtFoldBack, slide);
    EXPECT_EQ(Uids(copy),
              "TITLE CONTENT_PRESENTATION FOLDBACK_TARGET NEXT_SLIDE FOLDBACK_CLOCK FOLDBACK_SI ");
    EXPECT_TRUE(copy->FindElementByUID(u"CONTENT_PRESENTATION")->Hidden());
    EXPECT_EQ(copy->ThemeSlideUID(), u"PRESENTATION");
    TktSlideElement* target = copy->FindElementByUID(u"FOLDBACK_TARGET");
    EXPECT_EQ(target->ElementType(), TktSlideElementType::etFoldBackTarget);
    EXPECT_EQ(target->ElementStyleType(), TktSlideElementStyleType::estFoldBack);
    EXPECT_EQ(target->ForegroundResource()->ResourceType(), TktShowResourceType::rtFoldBackTarget);
    EXPECT_EQ(target->ForegroundResource()->UID(), u"FOLDBACK_TARGET");
    // The target carries a background resource of its own, and the background override marks it as
    // such.
    EXPECT_NE(target->BackgroundPainter().OwnResource(), nullptr);
    EXPECT_TRUE(target->IsMasterOverride(TktMasterOverrideFlag::mofBackground));
    // The main output copies everything as it is.
    TktShowController main;
    EXPECT_EQ(Uids(CopyToOutput(main, TktPresentationDisplayType::dtMain, slide)),
              "BACKGROUND AUDIO TITLE CONTENT_PRESENTATION ");
}

// Checks two filters on the alternate output. Hidden texts and texts outside the theme's elements
// never arrive, while the background arrives only once the source presentation asks for it.
TEST(CRSlideMaster, AlternateOutputCopiesTextsAndTheMediaItIsSetToShow) {
    TktShowController live, alt;
    TktPresentation* p = live.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    TktSlide* slide = p->CreateSlide();
    TktSlideElement* background = slide->FindElementByUID(u"BACKGROUND");
    background->SetForegroundResource(
        TktPresentationsLoader::CreateResource(TktShowResourceType::rtImage, u"IMG"));
    background->AddMasterOverride(TktMasterOverrideFlag::mofForeground);
    // Image, override and matched UID are set together so that the copied background can be
    // checked for keeping its picture, not just its place.
    background->ForegroundPainter().SetMatchedUID(u"IMG");
    AddTextElement(slide, u"TITLE", u"Welcome");
    AddTextElement(slide, u"FOOTER", u"Hidden")->SetHidden(true);
    AddTextElement(slide, u"MY_TEXT", u"Not a theme element");
    EXPECT_EQ(Uids(CopyToOutput(alt, TktPresentationDisplayType::dtAltOutput, slide)), "TITLE ");
    // Set on the source presentation, not on the alternate one. The same slide copied before gave
    // TITLE alone and now gives BACKGROUND as well.
    p->SetGlobalStylePropertyValue(u"C", u"Alt_Output_Monitor", u"Show_Background", TktFieldType::Boolean,
                                   true);
    TktSlide* copy = CopyToOutput(alt, TktPresentationDisplayType::dtAltOutput, slide);
    EXPECT_EQ(Uids(copy), "BACKGROUND TITLE ");
    TktSlideElement* picture = copy->FindElementByUID(u"BACKGROUND");
    EXPECT_EQ(picture->ForegroundPainter().MatchedUID(), u"IMG");
    EXPECT_EQ(picture->MasterOverrides(), MasterOverrideBit(TktMasterOverrideFlag::mofForeground));
    EXPECT_EQ(copy->FindElementByUID(u"TITLE")->MasterOverrides(),
              MasterOverrideBit(TktMasterOverrideFlag::mofText));
}

TEST(CRSlideMaster, OutputCopiesAutoSizeTheirTextAndDropItsAttributesButListStyles) {
    TktShowController live, stage, alt;
    TktPresentation* song = live.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlide* slide = song->CreateSlide();
    TktSlideElement* title = AddTextElement(slide, u"TITLE", u"Grace");
    // Refers to the text inside the source element, so the last check can see whether copying
    // changed the original.
    TaeRawParagraph& paragraph =
        static_cast<TktTextResource*>(title->ForegroundResource())->Text().Paragraph(0);
    paragraph.RunAttributes(0)->SetItalicOn();
    paragraph.ParagraphAttributes().SetListLevel(2);
    title->SetNormalizeText(true);
    // Shared by both outputs: the italic run is cleared while list level 2 survives. ASSERT_NE
    // needs a function returning void and leaves just this lambda, not the whole test.
    const auto check = [](TktSlideElement* Copy, const char* Output) {
        ASSERT_NE(Copy, nullptr) << Output;
        TaeRawParagraph& p = static_cast<TktTextResource*>(Copy->ForegroundResource())->Text().Paragraph(0);
        EXPECT_FALSE(p.RunAttributes(0)->IsItalic()) << Output;
        EXPECT_EQ(p.ParagraphAttributes().GetListLevel(), 2) << Output;
    };
    TktSlideElement* stageTitle =
        CopyToOutput(stage, TktPresentationDisplayType::dtFoldBack, slide)->FindElementByUID(u"TITLE");
    check(stageTitle, "fold-back");
    EXPECT_EQ(stageTitle->TextAutoSize(), TktElementTextAutoSize::tasText);
    // The source had normalizing switched on; the fold-back copy sizes its text automatically and
    // has it switched off.
    EXPECT_FALSE(stageTitle->NormalizeText());
    TktSlideElement* altTitle =
        CopyToOutput(alt, TktPresentationDisplayType::dtAltOutput, slide)->FindElementByUID(u"TITLE");
    check(altTitle, "alternate");
    // The source keeps its own look.
    EXPECT_TRUE(paragraph.RunAttributes(0)->IsItalic());
}

// A backup alone marks a slide as modified. RestoreThemeIfNotModifed undoes that when slide and
// backup do not differ, and refuses when they do.
TEST(CRSlideMaster, AModifiedThemeSlideWithoutOwnChangesGoesBackToTheTheme) {
    TMasterFixture f;
    f.Master->SaveThemeIfNeeded();
    ASSERT_TRUE(f.Master->IsModifiedTheme());
    EXPECT_TRUE(f.Master->RestoreThemeIfNotModifed());
    EXPECT_FALSE(f.Master->IsModifiedTheme());
    EXPECT_EQ(f.Theme->BackupSlideCount(), 0);
    f.Master->SaveThemeIfNeeded();
    // One real difference from the backup is enough: the call returns false and the slide remains
    // modified.
    f.Master->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 3000);
    EXPECT_FALSE(f.Master->RestoreThemeIfNotModifed());
    EXPECT_TRUE(f.Master->IsModifiedTheme());
    EXPECT_FALSE(f.Slide->RestoreThemeIfNotModifed()); // not a theme slide
}

// The masters form a chain from the slide through Theme to the GLOBAL theme, and tokens flow down
// it into the presentation.
TEST(CRSlideMaster, FixTokensRollsUpTheMastersTokensGlobalThemeFirst) {
    TMasterFixture f;
    TktPresentation* global = f.P->Themes().CreatePresentation(TPresentationKind::Theme);
    global->SetUID(u"GLOBAL");
    TktSlide* globalSlide = global->CreateSlide();
    // Both links are needed before fixing, as CLOCK exists only in the global theme and reaches
    // the presentation by way of Theme.
    f.Master->SetMasterSlide(globalSlide);
    f.Slide->SetMasterSlide(f.Master);
    global->TokenData().SetTokenItem({u"CLOCK", u"global", u"hh:mm"});
    f.Theme->TokenData().SetTokenItem({u"SERVICE_INTERVAL", u"theme"});
    // Also set in Theme, whose value replaces this one. USER is in neither theme and so keeps its
    // value.
    f.P->TokenData().SetTokenItem({u"SERVICE_INTERVAL", u"own"});
    f.P->TokenData().SetTokenItem({u"USER", u"kept"});
    // A theme that wants its tokens fixed flags the presentation owning its list too.
    f.Theme->WantFixTokens();
    EXPECT_TRUE(f.P->FixTokensWanted());
    // The wish passes from a theme to the presentation holding it, not sideways to another theme
    // in the same list.
    EXPECT_FALSE(global->FixTokensWanted());
    global->WantFixTokens();
    // Fixes the themes before the presentation's own tokens and clears the flags of both. In the
    // other order CLOCK would not yet be in Theme when the presentation reads from it.
    f.P->FixTokens();
    EXPECT_FALSE(f.P->FixTokensWanted());
    EXPECT_FALSE(f.Theme->FixTokensWanted());
    ASSERT_NE(f.P->TokenData().FindTokenItem(u"CLOCK"), nullptr); // through the theme, fixed first
    EXPECT_EQ(f.P->TokenData().FindTokenItem(u"CLOCK")->Format, u"hh:mm");
    EXPECT_EQ(f.P->TokenData().FindTokenItem(u"SERVICE_INTERVAL")->Value, u"theme");
    EXPECT_EQ(f.P->TokenData().FindTokenItem(u"USER")->Value, u"kept");
    // Nothing happens until the tokens are wanted again; the theme repair wants them too.
    f.Theme->TokenData().SetTokenItem({u"SERVICE_INTERVAL", u"later"});
    f.P->FixTokens();
    // The flag was cleared by the earlier run, so this call changes nothing and the value "later"
    // in Theme is not picked up yet.
    EXPECT_EQ(f.P->TokenData().FindTokenItem(u"SERVICE_INTERVAL")->Value, u"theme");
    f.P->WantFixTokens();
    f.P->FixTokens();
    EXPECT_EQ(f.P->TokenData().FindTokenItem(u"SERVICE_INTERVAL")->Value, u"later");
    f.P->FixThemeConnection(false);
    EXPECT_TRUE(f.P->FixTokensWanted());
}

TEST(CRSlideMaster, FixChildSlidesReachesTheElementsOfChildSlides) {
    TMasterFixture f;
    f.Slide->SetMasterSlide(f.Master);
    TktSlideElement* masterTitle = f.Master->FindElementByUID(u"TITLE");
    TktSlideElement* childTitle = f.Slide->FindElementByUID(u"TITLE");
    ASSERT_NE(childTitle, nullptr);
    ASSERT_EQ(childTitle->MasterElement(), masterTitle);
    // Has the same UID as the master's title but no link to it, which shows that the fix follows
    // links and not names.
    TktSlide* other = f.P->CreateSlide(); // not a child of the master
    TktSlideElement* otherTitle = Add(other, u"TITLE");
    // Counts are taken after the setup, since only the differences caused by FixChildSlides
    // matter.
    const int32_t masterCount = masterTitle->ChangeCount();
    const int32_t childCount = childTitle->ChangeCount();
    const int32_t otherCount = otherTitle->ChangeCount();
    f.Theme->FixChildSlides();
    EXPECT_EQ(masterTitle->ChangeCount(), masterCount + 1);
    // Once from the fix and once through its master, whose change reaches its children.
    EXPECT_EQ(childTitle->ChangeCount(), childCount + 2);
    EXPECT_EQ(otherTitle->ChangeCount(), otherCount);
}
