#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideAutoSize.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Each text fits at the scale the test gives its first word; every fit is counted.
struct TFakeFitter : IktTextSizeFitter {
    std::map<std::u16string, double> Scales;
    std::vector<std::u16string> Fitted;
    double LastMaxPoint = 0;

    double FitScale(TktSlideElement& Element, double MaxPoint) override {
        std::u16string text = static_cast<TktTextResource*>(Element.ForegroundResource())->Text().Text();
        text = text.substr(0, text.find_first_of(u"\x2029\r\n"));
        Fitted.push_back(text);
        LastMaxPoint = MaxPoint;
        const auto found = Scales.find(text);
        return found == Scales.end() ? 1 : found->second;
    }
};

TktSlideElement* AddVerse(TktSlide* Slide, const char16_t* Text, bool Normalize) {
    TktSlideElement* element = Slide->FindElementByUID(u"CONTENT");
    if (!element)
        element = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), u"CONTENT");
    element->SetForegroundResource(TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"T"));
    static_cast<TktTextResource*>(element->ForegroundResource())->Text().SetText(Text);
    element->SetTextAutoSize(TktElementTextAutoSize::tasText);
    element->SetNormalizeText(Normalize);
    return element;
}

// A song of three verses made from one master slide of its theme.
struct TSongFixture {
    TktShowController Controller;
    TktPresentation* Song;
    TktSlide* Master;
    std::vector<TktSlide*> Slides;
    std::vector<TktSlideElement*> Verses;
    TServiceScope<IktTextSizeFitter> Fitter{std::make_shared<TFakeFitter>()};

    explicit TSongFixture(bool Normalize = true) {
        Song = Controller.PresentationList().CreatePresentation(TPresentationKind::Song);
        TktPresentation* theme = Song->Themes().CreatePresentation(TPresentationKind::SongTheme);
        Master = theme->CreateSlide();
        Master->ElementList().CreateElement(TktSlideElementType::etText, -1, u"CONTENT");
        for (const char16_t* text : {u"one", u"two", u"three"}) {
            TktSlide* slide = Song->CreateSlide();
            slide->SetMasterSlide(Master);
            Verses.push_back(AddVerse(slide, text, Normalize));
            Slides.push_back(slide);
        }
        fake().Scales = {{u"one", 0.9}, {u"two", 0.5}, {u"three", 0.7}};
    }
    TFakeFitter& fake() { return static_cast<TFakeFitter&>(*Fitter.Service()); }
    std::vector<double> scales() {
        std::vector<double> result;
        for (TktSlideElement* verse : Verses)
            result.push_back(verse->FTextScaleFactor);
        return result;
    }
};

} // namespace

TEST(CRSlideAutoSize, AnUnchangedElementIsNotFittedAgain) {
    TSongFixture f(false);
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_EQ(f.fake().Fitted, std::vector<std::u16string>{u"one"});
    EXPECT_EQ(f.scales(), (std::vector<double>{0.9, 1, 1}));
    EXPECT_TRUE(f.Verses[0]->FHasBeenAutoSized);

    f.fake().Fitted.clear();
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_TRUE(f.fake().Fitted.empty()) << "neither margins nor text styles changed";

    static_cast<TktTextResource*>(f.Verses[0]->ForegroundResource())->InvalidateTextStyles();
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_EQ(f.fake().Fitted, std::vector<std::u16string>{u"one"});

    f.fake().Fitted.clear();
    f.Verses[0]->SetStylePropertyValue(u"Text_Margins", u"$revision$", TktFieldType::Int64,
                                       TVariant(int64_t(7)));
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_EQ(f.fake().Fitted, std::vector<std::u16string>{u"one"}) << "a new margin revision";
}

TEST(CRSlideAutoSize, NormalisedVersesShareTheSmallestScaleAndAHiddenOneKeepsItsOwn) {
    TSongFixture f;
    f.Verses[2]->SetHidden(true);
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_EQ(f.scales(), (std::vector<double>{0.5, 0.5, 1}));
    EXPECT_TRUE(f.Verses[1]->FWasNormalized);
    EXPECT_FALSE(f.Verses[2]->FWasNormalized);

    f.Verses[2]->SetHidden(false);
    static_cast<TktTextResource*>(f.Verses[2]->ForegroundResource())->InvalidateTextStyles();
    f.Slides[2]->AutoSizeTextElements();
    EXPECT_EQ(f.scales(), (std::vector<double>{0.5, 0.5, 0.5}));

    // A new common scale: the siblings sized before prepare again in their new size.
    for (TktSlideElement* verse : f.Verses)
        verse->SetPreparedFlag(true);
    f.fake().Scales[u"two"] = 0.4;
    static_cast<TktTextResource*>(f.Verses[1]->ForegroundResource())->InvalidateTextStyles();
    f.Slides[1]->AutoSizeTextElements();
    EXPECT_EQ(f.scales(), (std::vector<double>{0.4, 0.4, 0.4}));
    EXPECT_FALSE(f.Verses[0]->PreparedFlag());
    EXPECT_TRUE(f.Verses[1]->PreparedFlag()) << "its own preparation follows the pass";
    EXPECT_FALSE(f.Verses[2]->PreparedFlag());
}

TEST(CRSlideAutoSize, AVerseThatStopsNormalisingLetsItsGroupFitWithoutIt) {
    TSongFixture f;
    f.Slides[0]->AutoSizeTextElements();
    EXPECT_EQ(f.scales(), (std::vector<double>{0.5, 0.5, 0.5}));
    f.Verses[1]->SetNormalizeText(false);
    static_cast<TktTextResource*>(f.Verses[1]->ForegroundResource())->InvalidateTextStyles();
    f.Slides[1]->AutoSizeTextElements();
    // The group of one and three fits at 0.7 now; two fits alone.
    EXPECT_EQ(f.scales(), (std::vector<double>{0.7, 0.5, 0.7}));
    EXPECT_FALSE(f.Verses[1]->FWasNormalized);
}

TEST(CRSlideAutoSize, OnlyTheEditorHearsOfAChangeAndAPassNeedsAController) {
    struct TCase {
        TktPresentationDisplayMode Mode;
        bool Result;
    };
    for (const TCase c :
         {TCase{TktPresentationDisplayMode::dmEdit, true}, TCase{TktPresentationDisplayMode::dmLive, false},
          TCase{TktPresentationDisplayMode::dmPreview, false}}) {
        TSongFixture f(false);
        f.Controller.SetDisplayMode(c.Mode);
        EXPECT_EQ(f.Slides[1]->AutoSizeTextElements(), c.Result) << static_cast<int>(c.Mode);
        EXPECT_EQ(f.Verses[1]->FTextScaleFactor, 0.5);
        EXPECT_FALSE(f.Slides[1]->AutoSizeTextElements()) << "nothing changed the second time";
    }
    TktSlide loose(nullptr);
    AddVerse(&loose, u"two", false);
    EXPECT_FALSE(loose.AutoSizeTextElements());
}
