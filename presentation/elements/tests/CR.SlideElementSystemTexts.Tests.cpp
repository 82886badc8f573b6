// Texts the system writes into elements, measured by a fake measurer: every character is half
// the point size wide and a line is the point size high.
#include "base/test/KT.ServiceScope.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using ET = TktSlideElementType;

struct THost : IktElementHost {
    IktShowResourceDataHost* ShowController() override { return nullptr; }
    TktShowResourceDataList* ResourceDataList() override { return nullptr; }
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool HasRenderer() override { return false; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, 200, 100); }
    // Output and target sizes differ in height, so a point size shows which one it was worked out
    // from: a font size of 0.04 gives 30 points on the output height of 1000 but 15 on the target
    // height of 500.
    TPointF OutputSize() override { return {200, 1000}; }
    TPointF TargetSize() override { return {1000, 500}; }
    bool HasTextMeasure() override { return true; }
    TPointF MeasureText(const std::u16string& Text, const std::u16string&, float SizePt, bool, bool,
                        bool) override {
        // The length counts UTF-16 units, spaces included. Thirteen characters at 30 points are 13
        // x 30 / 2 = 195 wide and 30 high.
        return {static_cast<float>(Text.size()) * SizePt / 2, SizePt};
    }
    int64_t GlobalStyleInt(const std::u16string& Section, const std::u16string& Key,
                           int64_t Default) override {
        // Keys are stored as "Section/Key". A key that no test has set yields the caller's own
        // default.
        auto it = Globals.find(Section + u"/" + Key);
        return it == Globals.end() ? Default : it->second;
    }
    void ElementUnPrepared() override { ++UnPrepared; }
    bool IsThemePresentation() override { return Theme; }
    bool SetCopyrightText(TktSlideElement&, const std::u16string& Licence) override {
        // The licence is kept before the answer is given, so it can be checked for both answers.
        // Nothing is written into the element, which is why its text stays empty even when the
        // answer is true.
        LastLicence = Licence;
        return HasCopyright;
    }
    TktSlideElementList* MasterSlideElements() override { return MasterSlide; }

    std::map<std::u16string, int64_t> Globals;
    int32_t UnPrepared = 0;
    bool Theme = false;
    bool HasCopyright = true;
    std::u16string LastLicence;
    TktSlideElementList* MasterSlide = nullptr;
};

struct TFixture {
    // Members are destroyed in reverse order: the list and its elements go first, while the host
    // they point to and the collector scope still exist. Keep the list last.
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    THost Host;
    TktSlideElementList List{nullptr};
    TFixture() { List.SetHost(&Host); }
    // Creates a text element in the given list, or in the fixture's own when none is given. The
    // text resource is needed because TextOf reads the foreground resource without checking it.
    // The element belongs to its list.
    TktSlideElement* Text(const char16_t* UID, TktSlideElementList* In = nullptr) {
        TktSlideElement* element = (In ? *In : List).CreateElement(ET::etText, -1, UID);
        element->SetForegroundResource(std::make_unique<TktTextResource>(u"T"));
        return element;
    }
    // The text as drawn: the document's paragraphs (lines joined by CR LF), each of them required
    // to be in the template style.
    static std::u16string TextOf(TktSlideElement* E, int32_t Style = -1) {
        const TaeTextData& document = static_cast<TktTextResource*>(E->ForegroundResource())->Text();
        std::u16string text;
        for (int32_t i = 0; i < document.ParagraphCount(); ++i) {
            const TaeRawParagraph& paragraph = document.Paragraph(i);
            std::u16string line = paragraph.Text();
            // Only separators at the end are removed, so that expected texts can be written
            // without them. One inside a paragraph would stay and show up in the comparison.
            while (!line.empty() && (line.back() == 0x2029 || line.back() == 0x2028))
                line.pop_back();
            // A negative style switches the check off, and empty paragraphs are exempt. EXPECT is
            // used since the ASSERT macros cannot stand in a function that returns a value.
            if (!line.empty() && Style >= 0)
                EXPECT_EQ(paragraph.ParagraphAttributes().GetTemplateStyle(), Style) << "in " << i;
            // The break goes before every paragraph but the first, so an empty paragraph in the
            // middle still shows as an empty line.
            text += (i ? u"\r\n" : u"") + line;
        }
        return text;
    }
};

// Ticks per second, so one tick is 100 nanoseconds.
constexpr int64_t Second = 10000000;

} // namespace

// Part seconds are dropped, not rounded (65.5 s reads 1:05), and negative times read as zero.
// Hours appear from 3723 s = 3600 + 120 + 3, with the minutes then padded to two digits. The
// largest value is about 922 billion seconds, which would not fit in 32 bits.
TEST(CRSlideElementSystemTexts, TimeLeftReadsMinutesAndSecondsWithHoursWhenThereAreAny) {
    struct {
        int64_t Ticks;
        const char16_t* Expected;
    } const cases[] = {{0, u"0:00"},
                       {95 * Second, u"1:35"},
                       {65 * Second + Second / 2, u"1:05"},
                       {3723 * Second, u"1:02:03"},
                       {-5 * Second, u"0:00"},
                       {INT64_MAX, u"256204778:48:05"}};
    for (const auto& c : cases)
        EXPECT_EQ(TktSlideElement::FormatTimeLeft(c.Ticks), c.Expected) << c.Ticks;
}

TEST(CRSlideElementSystemTexts, TheNextItemIsMeasuredAtTheSizeItIsDrawnSoALineThatFitsStaysWhole) {
    TFixture f;
    TktSlideElement* next = f.Text(u"NEXT_SLIDE");
    next->SetStylePropertyValue(u"Text_Style_400", u"Font_Size", TktFieldType::Numeric, TVariant(0.04));
    // Output height 1000: drawn at 1000 x 0.04 x 72 / 96 = 30 points, 15 pixels a character.
    const float drawn = TktSlideElement::TextStylePointSize(1000, 0.04);
    EXPECT_FLOAT_EQ(drawn, 30);
    next->UpdateFoldBackNextItem(u"Offering song", 0); // 13 characters: 195 of 200 pixels
    EXPECT_EQ(TFixture::TextOf(next), u"Offering song");
    // The cut falls between words: 13 characters would still fit, but "songs" is dropped whole
    // together with the space before it.
    next->UpdateFoldBackNextItem(u"Offering songs", 0); // 210 pixels: the last word goes
    EXPECT_EQ(TFixture::TextOf(next), u"Offering");
}

TEST(CRSlideElementSystemTexts, TheNextItemTakesItsLineCountAndItsTimeLeft) {
    TFixture f;
    TktSlideElement* next = f.Text(u"NEXT_SLIDE");
    next->SetStylePropertyValue(u"Text_Style_400", u"Font_Size", TktFieldType::Numeric, TVariant(0.04));
    // Two short lines stay two lines with a count of 2.
    f.Host.Globals[u"NextLine_Attributes/Line_Count"] = 2;
    next->UpdateFoldBackNextItem(u"Song\r\nVerse 2", 0);
    EXPECT_EQ(TFixture::TextOf(next, 400), u"Song\r\nVerse 2");
    // A first line too wide flows into the second.
    next->UpdateFoldBackNextItem(u"Amazing grace how\r\nsweet", 0);
    // "Amazing grace" takes 195 of 200 pixels, and adding " how" would make 255. The word left
    // over goes in front of the second line's own text, and "how sweet" needs only 135.
    EXPECT_EQ(TFixture::TextOf(next), u"Amazing grace\r\nhow sweet");
    // One line only with a count of 1.
    f.Host.Globals[u"NextLine_Attributes/Line_Count"] = 1;
    next->UpdateFoldBackNextItem(u"Song\r\nVerse 2", 0);
    EXPECT_EQ(TFixture::TextOf(next), u"Song");
    // The time left follows a text, never an empty one.
    next->UpdateFoldBackNextItem(u"Song", 65 * Second);
    // The added time has to fit as well: these 12 characters take 180 of 200 pixels.
    EXPECT_EQ(TFixture::TextOf(next), u"Song in 1:05");
    next->UpdateFoldBackNextItem(u"", 65 * Second);
    EXPECT_EQ(TFixture::TextOf(next), u"");
    EXPECT_TRUE(next->IsMasterOverride(TktMasterOverrideFlag::mofText));
    // The same item again unprepares nothing; other elements take no next item.
    next->UpdateFoldBackNextItem(u"Song", 65 * Second);
    // The count is taken after a call with the same arguments, because that call really changed
    // the text from empty to "Song".
    const int32_t unprepared = f.Host.UnPrepared;
    next->UpdateFoldBackNextItem(u"Song", 65 * Second);
    EXPECT_EQ(f.Host.UnPrepared, unprepared);
    // The UID decides: this element also has a text resource, yet neither its text nor its stored
    // duration changes.
    TktSlideElement* other = f.Text(u"TITLE");
    other->UpdateFoldBackNextItem(u"Song", 0);
    EXPECT_EQ(TFixture::TextOf(other), u"");
    EXPECT_EQ(other->FoldBackDurationLeft(), 0);
}

TEST(CRSlideElementSystemTexts, FitToTextSizesTheElementAndMovesItToACorner) {
    TFixture f;
    TktSlideElement* element = f.Text(u"NURSERY_ALERT");
    element->SetStylePropertyValue(u"Text_Style_500", u"Font_Size", TktFieldType::Numeric, TVariant(0.08));
    // Target 1000 x 500: 30 points; "42" measures 30 x 30 target pixels.
    element->FitToText(u"42", 500, 3, false);
    // Dims are fractions of the target: 30 / 1000 = 0.03 wide and 30 / 500 = 0.06 high. Location 3
    // is the bottom right corner, so X is 1 - 0.03 and Y is 1 - 0.06.
    EXPECT_FLOAT_EQ(element->Dims().Width, 0.03f);
    EXPECT_FLOAT_EQ(element->Dims().Height, 0.06f);
    EXPECT_FLOAT_EQ(element->Dims().X, 0.97f);
    EXPECT_FLOAT_EQ(element->Dims().Y, 0.94f);
    EXPECT_TRUE(element->IsMasterOverride(TktMasterOverrideFlag::mofDims));
    element->FitToText(u"42", 500, 1, true);
    EXPECT_EQ(element->Dims(), (TktElementDims{0, 0, 1, 0.06f})) << "full width, top";
    element->FitToText(u"", 500, 3, false);
    EXPECT_EQ(element->Dims(), (TktElementDims{1, 1, 0, 0})) << "empty: zero size in the corner";
    element->FitToText(u"42", 500, 9, false);
    // The 1 is left over from the empty text just before, so this check depends on the order of
    // the calls.
    EXPECT_FLOAT_EQ(element->Dims().X, 1) << "other locations keep the place";
}

TEST(CRSlideElementSystemTexts, TheNurseryAlertGoesToTheThemesChildren) {
    TFixture f;
    TktSlideElement* theme = f.Text(u"NURSERY_ALERT");
    // Declared after the fixture and so destroyed before it, while the theme element and the host
    // that its child refers to still exist.
    TktSlideElementList slide(nullptr);
    slide.SetHost(&f.Host);
    TktSlideElement* child = f.Text(u"NURSERY_ALERT", &slide);
    child->SetMasterElement(theme);
    f.Host.Theme = true;
    // In a theme presentation the alert is passed on to the child, and the theme's own text stays
    // empty. With the flag off, the same call writes to the element itself and marks the text as
    // its own.
    theme->UpdateNurseryAlert(u"17");
    EXPECT_EQ(TFixture::TextOf(child, 500), u"17");
    EXPECT_EQ(TFixture::TextOf(theme), u"");
    f.Host.Theme = false;
    theme->UpdateNurseryAlert(u"18");
    EXPECT_EQ(TFixture::TextOf(theme), u"18");
    EXPECT_TRUE(theme->IsMasterOverride(TktMasterOverrideFlag::mofText));
}

TEST(CRSlideElementSystemTexts, ASongWithoutCopyrightShowsTheMastersText) {
    TFixture f;
    TktSlideElement* master = f.Text(u"COPYRIGHT");
    static_cast<TktTextResource*>(master->ForegroundResource())->Text().SetText(u"Theme copyright");
    TktSlideElementList slide(nullptr);
    slide.SetHost(&f.Host);
    f.Host.MasterSlide = &f.List; // the master's slide is the master slide of the song's
    TktSlideElement* element = f.Text(u"COPYRIGHT", &slide);
    element->SetElementStyleType(TktSlideElementStyleType::estCopyright);
    element->SetMasterElement(master);
    element->SetStylePropertyValue(u"Song_Copyright_Attributes", u"License_Info", TktFieldType::Str,
                                   TVariant(u"CCLI 123"));
    element->UpdateCopyrightInfo();
    EXPECT_EQ(f.Host.LastLicence, u"CCLI 123");
    EXPECT_EQ(TFixture::TextOf(element), u"");
    f.Host.HasCopyright = false;
    element->UpdateCopyrightInfo();
    EXPECT_EQ(TFixture::TextOf(element), u"Theme copyright");
    EXPECT_TRUE(element->IsMasterOverride(TktMasterOverrideFlag::mofText));
}
