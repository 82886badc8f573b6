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
    {"a view share is stored only when it changes, NaN always",
     [](TktShowController& c) {
         TktSlide* slide = NewPresentation(c, TPresentationKind::Presentation, 1)->GetSlide(0);
         slide->SetViewPercent(0.5f);
         slide->SetViewPercent(std::nanf(""));
         return std::to_string(std::isnan(slide->ViewPercent()));
     },
     "1"},
};

} // namespace

TEST(CRShowModelRules, EachRuleHolds) {
    for (const auto& c : RuleCases) {
        TktShowController controller;
        EXPECT_EQ(c.Act(controller), c.Expected) << c.Name;
    }
}
