// Rules of navigation, themes, load brackets and slides, one row each: the act answers what it
// observed, compared with what the rule says.
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

struct TRuleCase {
    const char* Name;
    std::function<std::string(TktShowController&)> Act;
    const char* Expected;
};

TktPresentation* NewPresentation(TktShowController& C, TPresentationKind Kind, int Slides) {
    TktPresentation* p = C.PresentationList().CreatePresentation(Kind);
    for (int i = 0; i < Slides; ++i)
        p->CreateSlide();
    p->SetCurrentSlideNum(Slides > 0 ? 1 : 0);
    return p;
}

std::string Text(TktSlide* Slide, const char16_t* UID) {
    TktSlideElement* element = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), UID);
    element->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, UID));
    static_cast<TktTextResource*>(element->ForegroundResource())->Text().SetText(u"text");
    return {};
}

// Render data that counts how often its volume is recomputed.
struct TCountingData : TktShowResourceData {
    TCountingData() : TktShowResourceData(TktShowResourceType::rtAudio, nullptr) {}
    void VolumeChanged() override { ++VolumeChanges; }
    int VolumeChanges = 0;
};

// The slide's background plays Type, interactive or not.
void SetMedia(TktSlide* Slide, TktShowResourceType Type, bool Interactive) {
    TktSlideElement* background = Slide->FindElementByUID(u"BACKGROUND");
    background->SetForegroundResource(TktPresentationsLoader::CreateResource(Type, u"M"));
    background->ForegroundResource()->SetTitle(u"Clip");
    background->SetStylePropertyValue(u"Element", u"Interactive", TktFieldType::Boolean,
                                      TVariant(Interactive));
}

const TRuleCase RuleCases[] = {
    {"a looping one-slide presentation restarts its slide",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Presentation, 1);
         p->SetLooping(true);
         p->NextSlide(false);
         return std::to_string(p->GetSlide(0)->RestartCount());
     },
     "1"},
    {"a forced restart restarts the target slide",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Presentation, 2);
         p->NextSlide(true);
         return std::to_string(p->GetSlide(1)->RestartCount()) + " at " +
                std::to_string(p->CurrentSlideNum());
     },
     "1 at 2"},
    {"a wrap of the shown presentation marks the progress invalid",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Presentation, 2);
         p->SetLooping(true);
         p->SetCurrentSlideNum(2);
         ShowSlideOnController(&c, p->GetSlide(1));
         c.SetProgressValid(true);
         p->NextSlide(false);
         return std::to_string(c.ProgressValid());
     },
     "0"},
    {"the nearest theme is the one of the nearest slide before, even without one",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Song, 4);
         TktPresentation* a = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
         TktPresentation* b = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
         p->GetSlide(0)->SetThemeLow(a);
         p->GetSlide(3)->SetThemeLow(b);
         const auto name = [&](TktPresentation* t) { return t == a ? "A" : t == b ? "B" : "nil"; };
         return std::string(name(p->GetNearestTheme(2))) + name(p->GetNearestTheme(1)) +
                name(p->GetNearestTheme(7));
     },
     "BAB"},
    {"a load bracket delivers its changes while still loading",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Presentation, 1);
         p->UpdateRevision();
         p->BeginLoad();
         p->GetSlide(0)->Changed();
         p->Changed();
         p->EndLoad();
         return std::to_string(p->Modified());
     },
     "0"},
    {"a theme's load bracket opens its owner's",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Song, 1);
         TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
         theme->BeginLoad();
         const std::string during = std::to_string(p->Loading());
         theme->EndLoad();
         return during + std::to_string(p->Loading());
     },
     "10"},
    {"a load bracket delivers its reconnection while still loading",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Song, 1);
         TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
         theme->CreateSlide()->SetUID(u"TITLE");
         TktSlide* slide = p->GetSlide(0);
         slide->SetThemeSlideUID(u"TITLE");
         slide->SetMasterSlideLow(nullptr); // unlinked, with nothing pending
         p->UpdateRevision();
         const int64_t layout = slide->LayoutRev();
         p->BeginLoad();
         p->FixThemeConnection(true); // recorded, delivered when the bracket closes
         p->EndLoad();
         return std::to_string(slide->MasterSlide() != nullptr) + std::to_string(p->Modified()) +
                std::to_string(slide->LayoutRev() == layout);
     },
     "101"},
    {"reconnecting a presentation reconnects its themes' slides too",
     [](TktShowController& c) {
         TktPresentation* p = NewPresentation(c, TPresentationKind::Song, 1);
         TktPresentation* theme = p->Themes().CreatePresentation(TPresentationKind::SongTheme);
         theme->CreateSlide()->SetUID(u"MASTER");
         TktSlide* title = theme->CreateSlide();
         title->SetUID(u"TITLE");
         title->SetThemeSlideUID(u"MASTER");
         title->SetMasterSlideLow(nullptr); // unlinked, with nothing pending
         p->FixThemeConnection(false);
         return std::string(title->MasterSlide() ? "linked" : "unlinked");
     },
     "linked"},
    {"a scripture slide is a song slide whose main text is the scripture content",
     [](TktShowController& c) {
         TktPresentation* song = NewPresentation(c, TPresentationKind::Song, 1);
         TktPresentation* scripture = NewPresentation(c, TPresentationKind::Scripture, 1);
         Text(song->GetSlide(0), u"CONTENT_SCRIPTURE");
         Text(scripture->GetSlide(0), u"CONTENT_SCRIPTURE");
         return std::to_string(song->GetSlide(0)->IsScriptureSlide()) +
                std::to_string(scripture->GetSlide(0)->IsScriptureSlide());
     },
     "10"},
    {"a hidden background plays no interactive medium",
     [](TktShowController& c) {
         TktSlide* slide = NewPresentation(c, TPresentationKind::Presentation, 1)->GetSlide(0);
         SetMedia(slide, TktShowResourceType::rtVideo, true);
         const std::string shown = std::to_string(slide->Interactive());
         slide->FindElementByUID(u"BACKGROUND")->SetHidden(true);
         return shown + std::to_string(slide->Interactive());
     },
     "10"},
    {"an interactive scripture slide's main text is its medium's hidden title",
     [](TktShowController& c) {
         TktSlide* slide = NewPresentation(c, TPresentationKind::Scripture, 1)->GetSlide(0);
         SetMedia(slide, TktShowResourceType::rtVideo, true);
         TktSlideElement* main = slide->GetMainTextElement(true);
         return main ? std::string(main->UID().begin(), main->UID().end()) : std::string("none");
     },
     "TITLE"},
    {"a view share recomputes volumes only when it changes, NaN always",
     [](TktShowController& c) {
         TktSlide* slide = NewPresentation(c, TPresentationKind::Presentation, 1)->GetSlide(0);
         auto data = std::make_shared<TCountingData>();
         c.ResourceDataList().Add(data); // the controller drives it
         slide->CreateElement(TktSlideElementType::etAudio)->ForegroundPainter().SetResourceData(data);
         slide->SetViewPercent(0.5f);
         slide->SetViewPercent(0.5f);
         const std::string once = std::to_string(data->VolumeChanges);
         slide->SetViewPercent(std::nanf(""));
         slide->SetViewPercent(std::nanf(""));
         return once + std::to_string(data->VolumeChanges);
     },
     "13"},
};

} // namespace

TEST(CRShowModelRules, EachRuleHolds) {
    for (const auto& c : RuleCases) {
        TktShowController controller;
        EXPECT_EQ(c.Act(controller), c.Expected) << c.Name;
    }
}

TEST(CRSlideQueries, ElementLookupsBlanknessAndStandAlone) {
    TktShowController controller;
    TktPresentation* p = NewPresentation(controller, TPresentationKind::Presentation, 1);
    TktSlide* slide = p->GetSlide(0);
    // A new slide has only its background and audio: nothing visible in the box, no own medium.
    EXPECT_EQ(slide->IndexOfElementByUID(u"AUDIO"),
              slide->ElementList().IndexOf(slide->FindElementByUID(u"AUDIO")));
    EXPECT_EQ(slide->IndexOfElementByUID(u"MISSING"), -1);
    TktSlideElement* shape = slide->CreateElement(TktSlideElementType::etShape);
    shape->SetPositionLow({1.5f, 1.5f, 0.2f, 0.2f});
    shape->SetElementStyleType(TktSlideElementStyleType::estTitle);
    EXPECT_EQ(slide->FindElementByStyleType(TktSlideElementStyleType::estTitle), shape);
    EXPECT_EQ(slide->FindElementByStyleType(TktSlideElementStyleType::estFoldBack), nullptr);
    EXPECT_EQ(slide->GetElementFromType(TktSlideElementType::etShape), shape);
    EXPECT_EQ(slide->GetElementFromType(TktSlideElementType::etWeb), nullptr);
    EXPECT_FALSE(slide->StandAlone()); // a visible shape is more than a medium
    for (int i = 0; i < slide->ElementCount(); ++i)
        if (slide->Elements(i) != shape)
            slide->Elements(i)->SetHidden(true);
    EXPECT_TRUE(slide->IsBlank()); // the shape lies outside the box
    shape->SetPositionLow({0.9f, 0.9f, 0.2f, 0.2f});
    EXPECT_FALSE(slide->IsBlank());
    shape->SetSelected(true);
    EXPECT_EQ(slide->SelectedTypes(),
              TktSlideElementTypes{1} << static_cast<uint32_t>(TktSlideElementType::etShape));
    // An element that goes takes itself out of the list without being freed.
    const int count = slide->ElementCount();
    slide->ElementRemoved(shape);
    EXPECT_EQ(slide->ElementCount(), count - 1);
    EXPECT_EQ(slide->IndexOfElementByUID(shape->UID()), -1);
    delete shape;
    EXPECT_FALSE(slide->StandAlone()); // background and audio count only when they play a medium
    TktPresentation* video = NewPresentation(controller, TPresentationKind::Video, 1);
    video->GetSlide(0)->CreateElement(TktSlideElementType::etShape);
    EXPECT_TRUE(video->GetSlide(0)->StandAlone()); // a single-media kind always is
}

TEST(CRSlideQueries, StyleBackedPropertiesAndDefaultsWithoutAPresentation) {
    TktShowController controller;
    TktSlide* slide = NewPresentation(controller, TPresentationKind::Presentation, 1)->GetSlide(0);
    EXPECT_FALSE(slide->AlwaysStartFromBeginning());
    slide->SetAlwaysStartFromBeginning(true);
    EXPECT_TRUE(slide->AlwaysStartFromBeginning());
    slide->SetTitle(u"T");
    EXPECT_EQ(slide->ThemeTitle(), u"T");
    EXPECT_TRUE(slide->Ready()); // no render data waits
    EXPECT_EQ(slide->Renderer(), nullptr);
    EXPECT_EQ(slide->Context(), nullptr);
    EXPECT_EQ(slide->Zoom(), 1.0f);
    EXPECT_EQ(slide->OutputScale(), 1.0f);
    TktSlide loose(nullptr);
    EXPECT_EQ(loose.WindowScale(), 1.0f);
    const TPointF point{0.25f, 0.5f};
    EXPECT_EQ(loose.ValToElement(point, true).X, point.X);
    EXPECT_TRUE(loose.WorldMinMaxDims().IsEmpty());
}

TEST(CRPresentationSlides, LookupsByRowIDCountBackupsAndAppendWithoutCurrent) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    ASSERT_NE(p->CreateSlide(nullptr), nullptr);
    EXPECT_EQ(p->CurrentSlideNum(), 0); // the form with a master never makes a slide current
    p->DeleteSlide(0);
    TktSlide* a = p->CreateSlide();
    TktSlide* b = p->CreateSlide();
    TktSlide* c = p->CreateSlide();
    a->SetHidden(true);
    a->SetRowID(5);
    b->SetRowID(5);
    c->SetRowID(7);
    EXPECT_EQ(p->IndexOfSlideByID(5), 0);
    EXPECT_EQ(p->FindSlideByID(7), c);
    EXPECT_EQ(p->FindSlideByID(9), nullptr);
    EXPECT_EQ(p->VisibleIndexOfSlideByID(5), 0); // B is the first visible slide
    EXPECT_EQ(p->VisibleIndexOfSlideByID(7), 1);
    EXPECT_EQ(p->VisibleIndexOfSlideByID(9), -1);
    c->SetUID(u"$" + b->UID());
    EXPECT_EQ(p->NonBackupSlideCount(), 2);
    EXPECT_EQ(p->GlobalThemeInternal(), nullptr);
    TktPresentation* global = p->Themes().CreatePresentation(TPresentationKind::Theme);
    global->SetUID(u"GLOBAL");
    EXPECT_EQ(p->GlobalThemeInternal(), global);
    EXPECT_EQ(global->GlobalThemeInternal(), global);
    EXPECT_EQ(p->Renderer(), nullptr);
    EXPECT_EQ(p->Context(), nullptr);
}

TEST(CRPresentationSelection, RowIDsLevelsAndNestedSelectionBrackets) {
    TktShowController controller;
    TktPresentation* p = controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    auto stack = NewUndoStack(p->UndoAwareRef());
    p->InitUndoStackInfo(stack);
    EXPECT_EQ(p->SelectedLevel(), 0); // no slide, no current slide
    EXPECT_TRUE(p->GetSelectedRowIDs().empty());
    for (int i = 0; i < 3; ++i)
        p->CreateSlide()->SetRowID(10 + i);
    stack->Clear();
    p->UpdateSelected({12});
    EXPECT_EQ(p->GetSelectedRowIDs(), (std::vector<int64_t>{10, 12})); // the current slide always is
    EXPECT_EQ(p->SelectedLevel(), 1);
    p->UpdateSelected({});
    EXPECT_EQ(p->GetSelectedRowIDs(), (std::vector<int64_t>{10}));
    stack->Clear();
    // Nested brackets make one undo step; only the outermost end closes it.
    p->BeginSelectionUpdate(false, u"Select");
    p->BeginSelectionUpdate(false, u"Select");
    p->GetSlide(1)->SetSelected(true);
    p->EndSelectionUpdate(true);
    p->GetSlide(2)->SetSelected(true);
    p->EndSelectionUpdate(true);
    EXPECT_EQ(p->GetSelectedRowIDs(), (std::vector<int64_t>{10, 11, 12}));
    stack->Undo();
    EXPECT_EQ(p->GetSelectedRowIDs(), (std::vector<int64_t>{10}));
    EXPECT_FALSE(stack->CanUndo());
    stack->Clear();
}

TEST(CRShowController, RepeatingFollowsTheCurrentSlideOnEverySlave) {
    TktShowController master, slave;
    slave.SetMasterShowController(&master);
    EXPECT_FALSE(master.Repeating()); // no current slide
    TktPresentation* p = master.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    TktPresentation* q = slave.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    ShowSlideOnController(&master, p->CreateSlide());
    ShowSlideOnController(&slave, q->CreateSlide());
    master.SetRepeating(true);
    EXPECT_TRUE(master.Repeating());
    EXPECT_TRUE(slave.Repeating());
    EXPECT_TRUE(master.IsLastProgress(0, 0));
    auto* song = new TktPresentation(nullptr, TPresentationKind::Song);
    master.PutPresentation(0, song); // frees the presentation it replaces
    EXPECT_EQ(master.PresentationCount(), 1);
    EXPECT_EQ(master.GetPresentation(0), song);
    EXPECT_EQ(master.CurrentSlide(), nullptr); // the replaced presentation's slide left every state
}
