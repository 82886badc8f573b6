/*
 * Exercises presentations together with their slide lists, themes, clipboard traffic and playback
 * progress. In most tests a show controller owns the presentation list, the list owns what it
 * creates, and the raw pointers stay usable only while that controller lives. Slides are reached
 * by zero-based index, while the current slide is a one-based number with 0 for none. Setters
 * whose names end in Low put a state in place directly, so that the call under test is the one
 * that reacts to it. The program's defaults and the installed clipboard reach beyond one
 * controller, and the tests that touch them put them back.
 */
#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.ClipboardPort.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.ShowTestRenderer.h"
#include "richtext/builder/KT.AdvEditTextBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Puts a space behind every UID, the last one included, so slides A and B give "A B " and the
// expected texts need that trailing space. Each UTF-16 unit is narrowed to one char, which keeps
// only ASCII UIDs intact.
std::string Order(TktPresentation* P) {
    std::string text;
    for (int i = 0; i < P->SlideCount(); ++i) {
        const std::u16string& uid = P->GetSlide(i)->UID();
        text += std::string(uid.begin(), uid.end()) + " ";
    }
    return text;
}

// Appends one slide per UID and replaces the UID that CreateSlide left on it. On an empty
// presentation the first slide added becomes the current one, and those after it do not move the
// current number.
void AddSlides(TktPresentation* P, std::initializer_list<const char16_t*> Uids) {
    for (const char16_t* uid : Uids)
        P->CreateSlide()->SetUID(uid);
}

} // namespace

TEST(CRPresentation, ANewPresentationHasOneIdentityAndFreshRevisions) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    // With no slides the number is 0 and the slide is null, so callers have to check before they
    // use CurrentSlide.
    EXPECT_EQ(p->CurrentSlideNum(), 0);
    EXPECT_EQ(p->CurrentSlide(), nullptr);
    EXPECT_EQ(p->UID(), p->RevUID());
    EXPECT_EQ(p->UID(), p->GlobalUID());
    EXPECT_TRUE(p->AutoTheme());
    EXPECT_TRUE(p->Ready());
    EXPECT_EQ(p->ThumbRev(), p->ThumbDesiredRev());
    // The thumbnail counts as up to date because its two revisions agree. The layout revision is a
    // separate value, so a match between layout and thumbnail can't arise by accident on a new
    // presentation.
    EXPECT_NE(p->LayoutRev(), p->ThumbRev());
    // A number that matches no kind is stored as None and not kept as it is.
    p->SetPresentationType(static_cast<TPresentationKind>(99));
    EXPECT_EQ(p->PresentationType(), TPresentationKind::None);
    p->SetpptStateOrd(7);
    EXPECT_EQ(p->pptState(), TcrPPTState::Videos);
    // The event object exists from the start but carries no handle on a new presentation.
    EXPECT_FALSE(p->PaintEvent()->HasHandle());
}

TEST(CRPresentation, CurrentSlideOutsideTheSlidesIsIgnored) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(p, {u"A", u"B"});
    EXPECT_EQ(p->CurrentSlideNum(), 1);
    // With two slides the valid numbers are 1 and 2. Both 0 and 3 are dropped, not clamped:
    // clamping 3 would leave slide 2 current, and the check for 1 would fail.
    p->SetCurrentSlideNum(0);
    p->SetCurrentSlideNum(3);
    EXPECT_EQ(p->CurrentSlideNum(), 1);
    p->SetCurrentSlideNum(2);
    EXPECT_EQ(p->CurrentSlide()->UID(), u"B");
}

TEST(CRPresentation, SwitchingTheCurrentSlideOfTheShownPresentationMovesTheRenderStates) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(p, {u"A", u"B"});
    // Makes p the controller's current presentation. The controller follows a change of p's slide
    // number here because p is the one being shown.
    ShowSlideOnController(&controller, p->GetSlide(0));
    EXPECT_EQ(controller.CurrentPresentation(), p);
    p->SetCurrentSlideNum(2);
    EXPECT_EQ(controller.CurrentSlide(), p->GetSlide(1));
    // The switch swaps the slide inside the active state. The last active state stays empty, so
    // moving this way does not record slide A as the previous one.
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsActive).Slide(), p->GetSlide(1));
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsLastActive).Slide(), nullptr);
    // Removing the shown slide hands the following states the new current slide.
    p->DeleteSlide(1);
    // The index 1 was slide B, which was current as number 2. The number falls back to 1, and both
    // the controller and the active state must move to A, as they would otherwise refer to a
    // deleted slide.
    EXPECT_EQ(controller.CurrentSlide(), p->GetSlide(0));
    EXPECT_EQ(controller.RenderState(TktRenderStateSlot::rsActive).Slide(), p->GetSlide(0));
    EXPECT_EQ(p->CurrentSlideNum(), 1);
}

TEST(CRPresentation, NavigationStepsAndEndsTheShow) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(p, {u"A", u"B", u"C"});
    // Two steps from slide 1 reach slide 3, the last one.
    p->NextSlide();
    p->NextSlide();
    EXPECT_EQ(p->CurrentSlideNum(), 3);
    // A step past the end keeps the number at 3 and raises FWantShowEnd, which asks for the end of
    // the show instead of leaving the slides.
    p->NextSlide();
    EXPECT_EQ(p->CurrentSlideNum(), 3);
    EXPECT_TRUE(controller.FWantShowEnd);
    // With looping on, the same step from slide 3 wraps round to slide 1.
    p->SetLooping(true);
    p->NextSlide();
    EXPECT_EQ(p->CurrentSlideNum(), 1);
    // Goes to 3 and then back one, which gives 2.
    p->LastSlide();
    p->PrevSlide();
    EXPECT_EQ(p->CurrentSlideNum(), 2);
    p->FirstSlide();
    EXPECT_EQ(p->CurrentSlideNum(), 1);
}

TEST(CRPresentation, MergeKeepsOwnSlidesBehindTheSourceOrder) {
    TktShowController controller;
    TktPresentation* own = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktPresentation* src = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(own, {u"A", u"X", u"B"});
    AddSlides(src, {u"B", u"C", u"A"});
    // The source's order B C A comes first, with C newly added. X, which the source lacks, is kept
    // and moves to the end instead of being deleted.
    own->Merge(src);
    EXPECT_EQ(Order(own), "B C A X ");
}

TEST(CRPresentation, AssignCopiesIdentityAndSlidesBetweenTwoControllers) {
    TktShowController one, two;
    TktPresentation* src = one.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(src, {u"A", u"B"});
    src->SetTitle(u"Song");
    src->Setdbid(12);
    two.PresentationList().Assign(one.PresentationList());
    // Stops here on a wrong count, because the checks below go through the pointer of presentation
    // 0.
    ASSERT_EQ(two.PresentationCount(), 1);
    TktPresentation* copy = two.GetPresentation(0);
    EXPECT_EQ(copy->UID(), src->UID());
    EXPECT_EQ(copy->Title(), u"Song");
    EXPECT_EQ(copy->dbid(), 12);
    EXPECT_EQ(Order(copy), "A B ");
    EXPECT_EQ(copy->CurrentSlideNum(), 1);
    EXPECT_EQ(copy->Modified(), src->Modified()); // copied, not caused by the copying
    // Assigning a list without presentations removes those already there, so Assign replaces and
    // does not add. The temporary list lives until the end of this statement, and copy must not be
    // used after it.
    two.PresentationList().Assign(*std::make_unique<TktPresentationList>(nullptr));
    EXPECT_EQ(two.PresentationCount(), 0);
}

TEST(CRPresentation, RowIDsAndSelectionCopyOnlyBetweenEqualSlideCounts) {
    TktShowController one, two;
    TktPresentation* a = one.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(a, {u"A", u"B"});
    two.PresentationList().Assign(one.PresentationList());
    TktPresentation* b = two.GetPresentation(0);
    a->GetSlide(1)->SetRowID(77);
    a->Setdbid(5);
    // Both sides have two slides, so the row ID 77 and the database ID 5 are carried over.
    b->UpdateRowIDsAndSelected(a, true);
    EXPECT_EQ(b->GetSlide(1)->RowID(), 77);
    EXPECT_EQ(b->dbid(), 5);
    a->CreateSlide();
    // The source now has three slides against two. Setting the layout revisions equal leaves the
    // slide count as the difference that must stop the copy.
    b->SetLayoutRev(a->LayoutRev());
    a->Setdbid(6);
    b->UpdateRowIDsAndSelected(a, true);
    // The refused copy leaves the database ID alone as well: it stays 5 and does not become 6.
    EXPECT_EQ(b->dbid(), 5);
}

TEST(CRPresentation, DominantThemeAndNearestTheme) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktPresentation* x = p->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
    TktPresentation* y = p->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
    AddSlides(p, {u"1", u"2", u"3", u"4"});
    // While no slide has a theme, the search falls back to x, the first theme in the list.
    EXPECT_EQ(p->NearestTheme(0), x);
    p->GetSlide(0)->SetThemeFieldLow(x);
    p->GetSlide(1)->SetThemeFieldLow(y);
    p->GetSlide(2)->SetThemeFieldLow(y);
    p->GetSlide(3)->SetThemeFieldLow(x);
    // Slides 0 and 3 use x, slides 1 and 2 use y. The count is two against two, and the tie goes
    // to x.
    EXPECT_EQ(p->DominantTheme(), x);
    p->GetSlide(1)->SetThemeFieldLow(nullptr);
    p->GetSlide(2)->SetThemeFieldLow(nullptr);
    // Slide 2 has no theme now and neither has slide 1, so the search has to go on to slide 3 or
    // slide 0, which both use x.
    EXPECT_EQ(p->NearestTheme(2), x);
    // An index behind the last slide is accepted and still finds a theme.
    EXPECT_EQ(p->NearestTheme(7), x);
    // Clears the theme pointers so that no slide refers to a theme while the presentation and its
    // themes are torn down.
    for (int i = 0; i < 4; ++i)
        p->GetSlide(i)->SetThemeFieldLow(nullptr);
}

TEST(CRPresentation, PresentationsMeasureWithTheirControllersDensityAndThemesWithTheirTopOne) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::PresentationTheme);
    // Rules out null first, since two null helpers would also compare equal below.
    ASSERT_NE(controller.DPIHelper(), nullptr);
    EXPECT_EQ(p->DPIHelper(), controller.DPIHelper());
    EXPECT_EQ(theme->DPIHelper(), controller.DPIHelper());

    auto own = std::make_shared<TktDPIHelper>();
    own->SetDPI(120);
    theme->SetDPIHelper(own); // a theme keeps its top presentation's
    EXPECT_EQ(theme->DPIHelper(), controller.DPIHelper());
    // Set on the top presentation, the helper shows through the theme at once, because the theme
    // answers with that of its top presentation.
    p->SetDPIHelper(own);
    EXPECT_EQ(theme->DPIHelper(), own);

    // A list without a controller has no helper to pass down. Its presentation still answers with
    // one, at 96 DPI and an output of 640 by 480, so measuring code need not test for null.
    TktPresentationList loose(nullptr);
    TktPresentation* alone = loose.CreatePresentation(TPresentationKind::Presentation);
    ASSERT_NE(alone->DPIHelper(), nullptr);
    EXPECT_EQ(alone->DPIHelper()->GetDPI(), 96);
    EXPECT_EQ(alone->DPIHelper()->GetOutputSize(), (TRect{0, 0, 640, 480}));
}

TEST(CRPresentation, LevelsAndTheSlideListLookups) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktPresentation* global = p->Themes().CreatePresentation(TPresentationKind::Theme);
    global->SetUID(u"GLOBAL");
    TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::Theme);
    EXPECT_EQ(p->Level(), 1);
    // Both themes were created with the same kind. The UID GLOBAL is what lifts this one to level
    // 8 and makes it the presentation's global theme, while the other stays at 4.
    EXPECT_EQ(global->Level(), 8);
    EXPECT_EQ(theme->Level(), 4);
    EXPECT_EQ(p->GlobalTheme(), global);
    AddSlides(p, {u"A", u"B", u"C"});
    p->GetSlide(0)->SetHidden(true);
    p->GetSlide(0)->SetRowID(5);
    p->GetSlide(1)->SetRowID(5);
    p->GetSlide(2)->SetRowID(7);
    auto& list = p->SlideList();
    // Slides A and B share row ID 5 and A is hidden. The plain lookup returns A at index 0. The
    // visible lookup passes over A and finds B, which is index 0 among the visible slides.
    EXPECT_EQ(list.IndexOfSlideByID(5), 0);
    EXPECT_EQ(list.VisibleIndexOfSlideByID(5), 0);
    // C is at index 2 of all slides but at 1 once the hidden A is left out.
    EXPECT_EQ(list.VisibleIndexOfSlideByID(7), 1);
    // UIDs are compared with regard to case, so "a" does not find "A".
    EXPECT_EQ(list.FindSlideByUID(u"a"), nullptr);
    p->GetSlide(2)->SetUID(u"$B");
    // The leading $ makes the slide a backup. It still counts as visible: B and $B are the two
    // visible slides, while A and B are the two that are no backups.
    EXPECT_EQ(list.BackupCount(), 1);
    EXPECT_EQ(list.NonBackupCount(), 2);
    EXPECT_EQ(list.VisibleCount(), 2);
    // A backup and its original differ by the $, so the pair is not a duplicate. Without the $
    // there are two slides named B, and the lookup returns the first.
    EXPECT_FALSE(p->ContainsDuplicateUIDs());
    p->GetSlide(2)->SetUID(u"B");
    EXPECT_TRUE(p->ContainsDuplicateUIDs());
    EXPECT_EQ(list.IndexOfSlideByUID(u"B"), 1);
}

TEST(CRPresentationList, LookupsTryLockAndWrappers) {
    TktShowController controller;
    auto& list = controller.PresentationList();
    TktPresentation* a = list.CreatePresentation(TPresentationKind::Song);
    TktPresentation* b = list.CreatePresentation(TPresentationKind::Song);
    // Gives both presentations one UID, so that only the revision can tell them apart.
    b->SetUID(a->UID());
    b->Setdbid(3);
    // An empty revision matches on the UID alone and returns the first hit. With a revision given,
    // the search passes over a and reaches b.
    EXPECT_EQ(list.FindPresentationByUID(a->UID(), u""), a);
    EXPECT_EQ(list.FindPresentationByUID(a->UID(), b->RevUID()), b);
    // A presentation never given a database ID has 0, so asking for 0 finds a rather than nothing.
    EXPECT_EQ(list.FindPresentationByDBID(0), a);
    EXPECT_EQ(list.FindPresentationByDBID(4), nullptr);
    TktPresentationList themes(nullptr);
    EXPECT_TRUE(themes.TryLock());
    TktPresentation* lone = new TktPresentation(nullptr, TPresentationKind::Song);
    {
        auto wrapper = WrapPresentation(lone);
        // TakeObject takes the presentation back out of the wrapper. The wrapper then dies at the
        // end of the block without freeing it, which is why lone can be wrapped again below.
        EXPECT_EQ(wrapper->TakeObject(), lone);
    }
    auto wrapper = WrapPresentation(lone); // freed with the wrapper this time
    list.SetItem(1, new TktPresentation(nullptr, TPresentationKind::Audio)); // frees b
    EXPECT_EQ(list.GetItem(1)->PresentationType(), TPresentationKind::Audio);
    // The replacement was built without an owner, so the list is set as its owner by hand.
    list.GetItem(1)->SetOwnerLow(&list);
}

TEST(CRPresentation, GlobalValuesLiveOnTheGlobalThemeAndGroupPMarksAChange) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    // There is no global theme yet, so the value has no place to go and the call reports false.
    EXPECT_FALSE(
        p->SetGlobalStylePropertyValue(u"P", u"NextLine_Attributes", u"Line_Count", TktFieldType::Int, 2));
    PresentationDefaults()
        .Field(u"P", true, TktFieldType::PropSet)
        ->GetPropSet()
        ->Field(u"Message_Attributes", true, TktFieldType::PropSet)
        ->GetPropSet()
        ->SetPropertyValue(u"ScrollSpeed", TktFieldType::Int, 3);
    EXPECT_EQ(p->MessageScrollSpeed(), 3); // the default without a global theme
    // Without a global theme the section comes from the program's defaults. An unknown section or
    // group gives null.
    TktPropertySet* section = p->GetGlobalStylePropertySet(u"P", u"Message_Attributes");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetPropertyValue(u"ScrollSpeed", TVariant()).VInt(), 3);
    EXPECT_EQ(p->GetGlobalStylePropertySet(u"P", u"Missing_Attributes"), nullptr);
    EXPECT_EQ(p->GetGlobalStylePropertySet(u"Q", u"Message_Attributes"), nullptr);
    // The UID turns this theme into the global theme, so writes now have a target.
    p->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    // Clears the modified mark, so that a mark seen further down can only come from the message
    // setter.
    p->UpdateRevision();
    EXPECT_FALSE(p->Modified());
    // The 5 lands on the global theme and hides the default of 3 from then on.
    p->SetMessageScrollSpeed(5);
    EXPECT_EQ(p->MessageScrollSpeed(), 5);
    section = p->GetGlobalStylePropertySet(u"P", u"Message_Attributes");
    ASSERT_NE(section, nullptr); // the global theme's own section now
    EXPECT_EQ(section->GetPropertyValue(u"ScrollSpeed", TVariant()).VInt(), 5);
    EXPECT_EQ(p->GetGlobalStylePropertySet(u"P", u"Missing_Attributes"), nullptr);
    EXPECT_TRUE(p->Modified());
    p->UpdateRevision();
    // Group C takes the value and reports success, yet leaves the presentation unmodified. The
    // write of ScrollSpeed in group P above did set the mark.
    EXPECT_TRUE(p->SetGlobalStylePropertyValue(u"C", u"Alt_Output_Monitor", u"Show_Background",
                                               TktFieldType::Boolean, true));
    EXPECT_FALSE(p->Modified());
    EXPECT_TRUE(p->GetGlobalStylePropertyValue(u"C", u"Alt_Output_Monitor", u"Show_Background").VBoolean());
    p->SetMessageAlertOptionEnabled(true);
    EXPECT_TRUE(p->MessageAlertOptionEnabled());
    // Neither the message settings nor the monitor setting stop the song from counting as default,
    // but looping does.
    EXPECT_TRUE(p->IsSongDefault());
    p->SetLooping(true);
    EXPECT_FALSE(p->IsSongDefault());
    // The defaults are shared by the whole program. A group left behind would answer reads in
    // later tests.
    PresentationDefaults().Remove(u"P");
}

TEST(CRPresentation, ALostDeviceUnpreparesEveryElement) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    AddSlides(p, {u"A", u"B"});
    // Marks the elements of both slides by hand. The second slide is not the current one, so the
    // loss has to reach beyond the slide on view.
    for (int s = 0; s < 2; ++s)
        for (int e = 0; e < p->GetSlide(s)->ElementCount(); ++e)
            p->GetSlide(s)->Elements(e)->SetPreparedFlag(true);
    p->DeviceLost();
    for (int s = 0; s < 2; ++s)
        for (int e = 0; e < p->GetSlide(s)->ElementCount(); ++e)
            EXPECT_FALSE(p->GetSlide(s)->Elements(e)->Prepared());
}

TEST(CRPresentation, RevisionsStampTheModifiedDateAndCopiesKeepIt) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    EXPECT_GT(p->ModifiedDate().Value, 0.0);
    // An old date makes the two outcomes easy to tell apart: a copy that stamped itself would show
    // a far larger value than 100.
    p->SetModifiedDate(TDateTime{100.0});
    TktPresentation copy(nullptr, TPresentationKind::Song);
    copy.Assign(p, false, false);
    EXPECT_EQ(copy.ModifiedDate().Value, 100.0);
    // A new revision is what moves the date on, whereas Assign hands it over unchanged.
    p->UpdateRevision();
    EXPECT_GT(p->ModifiedDate().Value, 100.0);
}

TEST(CRPresentation, AssignTakesOnlyACurrentThumbnailOverAPicture) {
    TktPresentation src(nullptr, TPresentationKind::Song), dst(nullptr, TPresentationKind::Song);
    src.Thumbnail().SetSize(4, 3);
    dst.Assign(&src, false, false); // an empty picture always takes the source's
    EXPECT_EQ(dst.Thumbnail().Width(), 4);
    EXPECT_EQ(dst.ThumbRev(), src.ThumbRev());
    src.Thumbnail().SetSize(8, 6);
    src.Changed(); // the source's picture is stale now
    dst.Assign(&src, false, false);
    // The stale 8 by 6 picture is refused and the old one, 4 wide, stays. The desired revision is
    // taken over all the same, so the target's own picture now counts as out of date too.
    EXPECT_EQ(dst.Thumbnail().Width(), 4);
    EXPECT_EQ(dst.ThumbDesiredRev(), src.ThumbDesiredRev());
    EXPECT_NE(dst.ThumbRev(), dst.ThumbDesiredRev());
}

TEST(CRPresentation, LicenseInfoComesFromTheSongCopyright) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    EXPECT_EQ(p->LicenseInfo(), u"");
    TktSlide* song = p->CreateSlide();
    song->SetUID(u"SONG");
    EXPECT_EQ(p->LicenseInfo(), u"");
    TktSlideElement* copyright = song->CreateElement(TktSlideElementType::etText);
    copyright->SetUID(u"COPYRIGHT");
    copyright->SetStylePropertyValue(u"Song_Copyright_Attributes", u"License_Info", TktFieldType::Str,
                                     TVariant(std::u16string(u"CCLI 123")));
    EXPECT_EQ(p->LicenseInfo(), u"CCLI 123");
}

TEST(CRPresentation, CreateTextResourceTakesTheBuildersTextAndOverridesTheMaster) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    TktSlideElement* element = p->CreateSlide()->CreateElement(TktSlideElementType::etText);
    TaeTextBuilder builder;
    builder.AddText(u"Amazing grace");
    auto* text =
        static_cast<TktTextResource*>(TktPresentation::CreateTextResource(*element, u"T1", &builder));
    EXPECT_EQ(element->ForegroundResource(), text);
    EXPECT_EQ(text->UID(), u"T1");
    EXPECT_EQ(text->Text().TextPlain(), u"Amazing grace");
    // Text from a builder leaves the text styles marked as not valid, while the resource made
    // without a builder below has them valid from the start.
    EXPECT_FALSE(text->TextStylesValid());
    // Marks the text as the element's own, so that it stands against the master's text.
    EXPECT_TRUE(element->IsMasterOverride(TktMasterOverrideFlag::mofText));
    auto* empty =
        static_cast<TktTextResource*>(TktPresentation::CreateTextResource(*element, u"T2", nullptr));
    EXPECT_TRUE(empty->TextStylesValid());
}

TEST(CRPresentation, SharedRenderDataVolumeAndChangesReachThePaintersUsingIt) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    auto data = std::make_shared<TktShowResourceData>(TktShowResourceType::rtAudio, &controller);
    auto other = std::make_shared<TktShowResourceData>(TktShowResourceType::rtVideo, &controller);
    // Registers data alone. The second resource stays out of the list and serves as the
    // counter-check.
    controller.ResourceDataList().Add(data);
    TktSlide* a = p->CreateSlide();
    TktSlide* b = p->CreateSlide();
    // The view percent scales what a slide adds to the mix, so b counts half.
    a->SetViewPercent(1.0f);
    b->SetViewPercent(0.5f);
    TktSlideElement* loud = a->CreateElement(TktSlideElementType::etAudio);
    // The three painters of data sit in different slots, background, foreground and shape, so the
    // search must look at all three kinds.
    loud->BackgroundPainter().SetResourceData(data);
    loud->BackgroundPainter().SetVolume(80);
    TktSlideElement* quiet = a->CreateElement(TktSlideElementType::etAudio);
    quiet->ForegroundPainter().SetResourceData(data);
    // Plays the same data on the same slide as the louder element. Slide a therefore counts 80 and
    // not the sum of 120.
    quiet->ForegroundPainter().SetVolume(40);
    TktSlideElement* half = b->CreateElement(TktSlideElementType::etVideo);
    half->ShapePainter().SetResourceData(data);
    TktSlideElement* elsewhere = b->CreateElement(TktSlideElementType::etVideo);
    elsewhere->ForegroundPainter().SetResourceData(other);
    controller.SetVolume(50);
    // Per slide the loudest painter: 80 x 0.5 on a, 100 x 0.5 x 0.5 on b (25).
    EXPECT_EQ(data->GetVolumeMix(), 40 + 25);
    // Mutes the only painter of data on slide b. Its 25 drop out and the 40 of slide a remain.
    half->SetMute(true);
    EXPECT_EQ(p->ResourceDataVolume(*data), 40);
    controller.SetMute(true);
    EXPECT_EQ(data->GetVolumeMix(), 0);
    // Has no slides and no controller, and must still answer with 0.
    TktPresentation detached(nullptr, TPresentationKind::Presentation);
    EXPECT_EQ(detached.ResourceDataVolume(*data), 0);

    p->SetCurrentSlideNumLow(1);
    // Style writes above (volumes, mute) counted as changes already.
    const int32_t loudBefore = loud->ChangeCount(), quietBefore = quiet->ChangeCount();
    const int32_t elsewhereBefore = elsewhere->ChangeCount();
    // An invalidation alone asks for no new content, so the change count stays. Changed dimensions
    // count once for each element whose painter uses the data.
    data->ResourceChanged(ResourceDataFlags::cfInvalidate);
    EXPECT_EQ(loud->ChangeCount(), loudBefore);
    data->ResourceChanged(ResourceDataFlags::cfDimsChanged);
    EXPECT_EQ(loud->ChangeCount(), loudBefore + 1);
    EXPECT_EQ(quiet->ChangeCount(), quietBefore + 1);
    EXPECT_EQ(elsewhere->ChangeCount(), elsewhereBefore);
    EXPECT_TRUE(p->Modified());
    // Applied at once, the flags are not handed on a second time.
    EXPECT_EQ(controller.ResourceDataList().ResourceChangedDelay(), 0u);
}

TEST(CRPresentation, AddSlideDuplicatesTheSelectedSlidesBehindTheLastOfThem) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    AddSlides(p, {u"A", u"B", u"C", u"D", u"E", u"F"});
    p->SetCurrentSlideNumLow(3);
    // C is current as number 3 and E is selected in addition, so two slides are to be duplicated
    // although they don't lie side by side.
    p->GetSlide(4)->SetSelectedLow(true);
    TktSlide* last = p->AddSlide(true);
    ASSERT_EQ(p->SlideCount(), 8);
    // The copies go behind E at index 4 and take indexes 5 and 6, which pushes F to 7. The
    // returned slide is the last copy, current as number 7, and the selection moves from the
    // originals to the copies.
    EXPECT_EQ(p->GetSlide(6), last);
    EXPECT_EQ(p->CurrentSlideNum(), 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p->GetSlide(i)->Selected(), i == 5 || i == 6) << i;
    // The copies keep their own identity.
    EXPECT_NE(p->GetSlide(5)->UID(), u"C");
    // The copy gets a negative row ID of its own instead of sharing that of C.
    EXPECT_LT(p->GetSlide(5)->RowID(), 0);
    EXPECT_NE(p->GetSlide(5)->RowID(), p->GetSlide(2)->RowID());
    // Without duplication one new slide lands behind the current one and becomes current.
    TktSlide* added = p->AddSlide(false);
    EXPECT_EQ(p->GetSlide(7), added);
    EXPECT_EQ(p->CurrentSlideNum(), 8);
}

TEST(CRPresentation, AddPresentationAtIndexInsertsTheVisibleSlides) {
    TktShowController controller;
    TktPresentation* dst = controller.PresentationList().CreatePresentation(TPresentationKind::Video);
    AddSlides(dst, {u"X", u"A"});
    TktPresentation src(nullptr, TPresentationKind::Song);
    AddSlides(&src, {u"A", u"H", u"C"});
    src.GetSlide(1)->SetHidden(true);
    src.GetSlide(2)->SetRowID(77);
    int32_t index = 1;
    dst->AddPresentationAtIndex(&src, index, false);
    // The index is passed by reference and moves past what was inserted. The hidden H is left out,
    // so two slides take it from 1 to 3.
    EXPECT_EQ(index, 3);
    // A video presentation that takes in a song's slides becomes a general one.
    EXPECT_EQ(dst->PresentationType(), TPresentationKind::Presentation);
    ASSERT_EQ(dst->SlideCount(), 4);
    EXPECT_EQ(Order(dst).substr(0, 2), "X ");
    EXPECT_NE(dst->GetSlide(1)->UID(), u"A"); // the uid was taken: a new one
    EXPECT_EQ(dst->GetSlide(2)->UID(), u"C");
    EXPECT_NE(dst->GetSlide(2)->RowID(), 77);
    EXPECT_EQ(dst->GetSlide(3)->UID(), u"A");
    // An index behind the end is pulled back to the slide count of 4. Two slides later it is 6,
    // and C lies at 5 with its row ID 77, kept because the last argument is true.
    index = 99;
    dst->AddPresentationAtIndex(&src, index, true);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(dst->GetSlide(5)->RowID(), 77);
}

namespace {

// A clipboard that keeps what it is given.
class TFakeClipboard : public TktPresentationClipboardAccess {
public:
    // Takes ownership from the caller and sets the caller's pointer to null, so the caller cannot
    // free it again. The reset frees the presentation held before, so a pointer from Held is valid
    // only until the next copy.
    void TakeAndCopy(TktObject*& Presentation, TktPresentationPasteKind Item) override {
        FHeld.reset(Presentation);
        Presentation = nullptr;
        FItem = Item;
    }
    bool ValidPaste() override { return FHeld != nullptr; }
    // Returns a kind even while nothing is held, so ValidPaste has to be asked first.
    TktPresentationPasteKind PasteItem() override { return FItem; }
    TktObject* PresentationRef() override { return FHeld.get(); }
    TktPresentation* Held() { return static_cast<TktPresentation*>(FHeld.get()); }

private:
    std::unique_ptr<TktObject> FHeld;
    TktPresentationPasteKind FItem = TktPresentationPasteKind::piSelectedSlides;
};

// A renderer that keeps the fold-back time it is given.
class TFakeRenderer : public TNullRenderer {
public:
    void UpdateFoldBackDurationLeft(int64_t DurationLeft) noexcept override { FDurationLeft = DurationLeft; }
    int64_t FoldBackDurationLeft() const noexcept override { return FDurationLeft; }

private:
    int64_t FDurationLeft = 0;
};

} // namespace

TEST(CRPresentation, ClipboardCopiesSelectedSlidesAndPastesElementsSteppingOffCopies) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    AddSlides(p, {u"A", u"B", u"C"});
    EXPECT_FALSE(p->CanCopySelectedSlides()); // no clipboard installed
    // Without a clipboard the call must simply return.
    p->CopySelectedSlidesToClipboard();
    const auto fake = std::make_shared<TFakeClipboard>();
    // The fake answers for the clipboard until this scope ends. The shared pointer beside it keeps
    // the reference below valid for the whole test.
    TServiceScope<TktPresentationClipboardAccess> installed(fake);
    TFakeClipboard& clipboard = *fake;
    p->GetSlide(2)->SetSelectedLow(true);
    ASSERT_TRUE(p->CanCopySelectedSlides());
    p->CopySelectedSlidesToClipboard();
    ASSERT_NE(clipboard.Held(), nullptr);
    // Slide A is taken along as the current slide and C as the selected one.
    EXPECT_EQ(Order(clipboard.Held()), "A C ");
    EXPECT_EQ(clipboard.Held()->CurrentSlideNum(), 1);
    EXPECT_FALSE(p->CanPasteElements()); // slides, not elements

    TktSlideElement* shape = p->GetSlide(0)->CreateElement(TktSlideElementType::etShape);
    shape->SetPositionLow({0.1f, 0.2f, 0.3f, 0.3f});
    EXPECT_FALSE(p->CanCopySelectedElements());
    shape->SetSelected(true);
    ASSERT_TRUE(p->CanCopySelectedElements());
    p->CopySelectedElementsToClipboard();
    ASSERT_TRUE(p->CanPasteElements());
    TktSlide* target = p->GetSlide(0);
    // Counts what the slide holds already, shape included, since the checks are relative to it.
    const int before = target->ElementCount();
    // Each paste steps 0.025 further in both directions, so that no copy hides another. From 0.1
    // and 0.2 the third one ends at 0.175 and 0.275.
    for (int i = 0; i < 3; ++i)
        p->PasteElements(false);
    ASSERT_EQ(target->ElementCount(), before + 3);
    for (int i = 1; i <= 3; ++i) {
        const TktElementDims& dims = target->Elements(before + i - 1)->Dims();
        EXPECT_NEAR(dims.X, 0.1f + 0.025f * i, 1e-5) << i;
        EXPECT_NEAR(dims.Y, 0.2f + 0.025f * i, 1e-5) << i;
    }
    // Cutting takes the selected element off the slide.
    target->UnSelectElements();
    shape->SetSelected(true);
    // Copies the UID, because shape is no longer usable once it has been cut.
    const std::u16string uid = shape->UID();
    p->CutSelectedElementsToClipboard();
    EXPECT_EQ(target->FindElementByUID(uid), nullptr);
    EXPECT_EQ(target->ElementCount(), before + 2);
    EXPECT_EQ(clipboard.Held()->CurrentSlide()->FindElementByUID(uid)->Dims().X, 0.1f);
}

TEST(CRPresentation, ProgressAdvancesAnAutomaticSlideWhilePlaying) {
    TktShowController controller;
    // Is destroyed before the controller, being declared after it. The controller therefore has to
    // let go of it at the end of the test.
    TFakeRenderer renderer;
    controller.SetRenderer(&renderer);
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    AddSlides(p, {u"A", u"B"});
    TktSlide* a = p->GetSlide(0);
    // Makes the slide advance by itself. This action with a delay of 2 gives the duration of 20000
    // expected below.
    a->SetStylePropertyValue(u"SlideAdvance", u"Action", TktFieldType::Int, 1);
    a->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 2);
    ShowSlideOnController(&controller, a);
    EXPECT_FALSE(p->CalculateProgress(true, true)); // not prepared yet
    for (int i = 0; i < a->ElementCount(); ++i)
        a->Elements(i)->SetPreparedFlag(true);
    a->SetStopwatchProgress(5000);
    // Returns true because the values changed: 5000 of 20000 are over, and the remaining 15000 go
    // to the renderer. A second call with the same progress returns false.
    EXPECT_TRUE(p->CalculateProgress(true, true));
    EXPECT_EQ(controller.Duration(), 20000);
    EXPECT_EQ(controller.Progress(), 5000);
    EXPECT_EQ(renderer.FoldBackDurationLeft(), 15000);
    EXPECT_FALSE(p->CalculateProgress(true, true)); // nothing new
    EXPECT_EQ(p->CurrentSlideNum(), 1);             // stopped: no advance
    controller.SetPlayStateLow(TktPlayBackState::pbsPlaying);
    // Progress has reached the duration. With the controller playing, the same call now moves on
    // to slide 2 and leaves the first slide waiting for the user.
    a->SetStopwatchProgress(20000);
    EXPECT_TRUE(p->CalculateProgress(true, true));
    EXPECT_EQ(p->CurrentSlideNum(), 2);
    EXPECT_TRUE(a->WaitingForUserAction());
    controller.SetRenderer(nullptr);
}

TEST(CRPresentation, BuildLimitsFollowTheCurrentSlideWithoutLiveData) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    // With no slides there is no current slide, and the answer is false rather than true.
    EXPECT_FALSE(p->AtBegOfBuilds());
    AddSlides(p, {u"A", u"B"});
    EXPECT_TRUE(p->AtBegOfBuilds());
    EXPECT_FALSE(p->AtEndOfBuilds());
    // On the last of the two slides both answers are reversed.
    p->SetCurrentSlideNumLow(2);
    EXPECT_FALSE(p->AtBegOfBuilds());
    EXPECT_TRUE(p->AtEndOfBuilds());
}

namespace {

// Writes what it is given as one line of text.
class TTextInspectWriter : public IInspectWriter {
public:
    std::string Text;
    // Drops the name, whereas BeginList writes it. Objects therefore start with a bare brace in
    // the expected text.
    IInspectWriter& BeginObject(std::u16string_view) override { return Put("{"); }
    IInspectWriter& EndObject() override { return Put("}"); }
    IInspectWriter& BeginList(std::u16string_view Name) override { return Put(N(Name) + "["); }
    IInspectWriter& EndList() override { return Put("]"); }
    IInspectWriter& Prop(std::u16string_view Name, std::u16string_view V) override {
        return Put(N(Name) + "=" + N(V) + ";");
    }
    IInspectWriter& Prop(std::u16string_view Name, int32_t V) override {
        return Put(N(Name) + "=" + std::to_string(V) + ";");
    }
    IInspectWriter& Prop(std::u16string_view Name, int64_t V) override {
        return Put(N(Name) + "=" + std::to_string(V) + ";");
    }
    // This overload and those after it write nothing and return the writer, so chained calls go
    // on. Properties of these types don't show up in the text.
    IInspectWriter& Prop(std::u16string_view, bool) override { return *this; }
    IInspectWriter& Prop(std::u16string_view, double) override { return *this; }
    IInspectWriter& Prop(std::u16string_view, const IInterface*) override { return *this; }
    IInspectWriter& Prop(std::u16string_view, const std::shared_ptr<IInterface>&) override { return *this; }
    TInspectAny Prop(std::u16string_view) override { return TInspectAny(*this); }
    IInspectWriter& Value(std::u16string_view) override { return *this; }
    IInspectWriter& Value(int32_t) override { return *this; }
    IInspectWriter& Value(int64_t) override { return *this; }
    IInspectWriter& Value(bool) override { return *this; }
    IInspectWriter& Value(double) override { return *this; }
    IInspectWriter& Value(const IInterface*) override { return *this; }
    IInspectWriter& Value(const std::shared_ptr<IInterface>&) override { return *this; }
    IInspectWriter& Value(const void*, PTypeInfo) override { return *this; }

private:
    static std::string N(std::u16string_view S) { return std::string(S.begin(), S.end()); }
    IInspectWriter& Put(const std::string& S) {
        Text += S;
        return *this;
    }
};

} // namespace

TEST(CRPresentation, InspectPropsWritesTitleCountAndSlides) {
    TktPresentation p(nullptr, TPresentationKind::Song);
    p.SetTitle(u"Grace");
    AddSlides(&p, {u"A", u"B"});
    p.GetSlide(0)->SetRowID(5);
    p.GetSlide(1)->SetRowID(-2);
    TTextInspectWriter writer;
    p.InspectProps(writer);
    // The list writes its name before the bracket, and each slide follows as an object of its own.
    // The negative row ID must come through with its sign.
    EXPECT_EQ(writer.Text, "{Title=Grace;SlideCount=2;Slides[{UID=A;RowID=5;}{UID=B;RowID=-2;}]}");
}
