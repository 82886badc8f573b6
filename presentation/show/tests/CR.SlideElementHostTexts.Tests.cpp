// What the slide answers its elements for the texts the system writes (measuring, message alerts,
// the copyright line), the desktop point of a view and the shared text defaults.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/tests/CR.TextDrawWidth.h"
#include "presentation/tokens/CR.MessageAlerts.h"
#include "presentation/tokens/CR.Tokens.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct TTextsFixture {
    TktShowController Controller;
    TktPresentation* P;
    TktSlide* Slide;

    TTextsFixture() {
        Controller.SetTargetSize({0, 0, 800, 600});
        Controller.SetOutputSize({0, 0, 800, 600});
        P = Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
        Slide = P->CreateSlide();
    }
    static TktSlideElement* Text(const char16_t* UID, TktSlide* In) {
        TktSlideElement* element = TktPresentationsLoader::CreateTextElement(In->ElementList(), UID);
        element->SetForegroundResource(std::make_unique<TktTextResource>(UID));
        return element;
    }
    TktSlideElement* Text(const char16_t* UID) { return Text(UID, Slide); }
    static TktTextResource& ResourceOf(TktSlideElement* E) {
        return *static_cast<TktTextResource*>(E->ForegroundResource());
    }
    static std::u16string TextOf(TktSlideElement* E) {
        return GetParagraphsText(ResourceOf(E).Text(), -1, false);
    }
};

// The words of Text from the start while they fit, as the next item would be cut.
std::u16string FirstWords(const std::u16string& Text, size_t Count) {
    size_t end = 0;
    for (size_t i = 0; i < Count && end != std::u16string::npos; ++i)
        end = Text.find(u' ', end + (i ? 1 : 0));
    return Text.substr(0, end);
}

} // namespace

// The next item is measured in points at 96 pixels an inch, while the formatter draws points at
// the presentation's DPI: the line kept must fit the element as drawn, and the next word must not.
TEST(CRSlideElementHostTexts, TheMeasuredNextItemLineFitsWhereItIsDrawnAtEveryDPI) {
    const std::u16string item =
        u"Amazing grace how sweet the sound that saved a wretch like me I once was lost";
    for (int32_t dpi : {72, 96, 120, 144}) {
        TTextsFixture f;
        f.Controller.DPIHelper()->SetDPI(dpi);
        TktSlideElement* next = f.Text(u"NEXT_SLIDE");
        next->SetPosition(0, 0, 0.5f, 0.2f);
        next->SetStylePropertyValue(u"Text_Style_400", u"Font_Name", TktFieldType::Str,
                                    TVariant(std::u16string(u"DejaVu Sans")));
        next->SetStylePropertyValue(u"Text_Style_400", u"Font_Size", TktFieldType::Numeric, TVariant(0.05));
        const float width =
            static_cast<float>(next->ScreenDims().Round().Right - next->ScreenDims().Round().Left);
        ASSERT_FLOAT_EQ(width, 400) << dpi;

        next->UpdateFoldBackNextItem(item, 0);
        const std::u16string shown = f.ResourceOf(next).GetPlainText();
        ASSERT_FALSE(shown.empty()) << dpi;
        ASSERT_LT(shown.size(), item.size()) << dpi;

        // Drawn as the text style draws it: "Font_Size" of the output height at the helper's DPI.
        std::unique_ptr<TaeTextAttributes> attributes;
        std::unique_ptr<TaeParagraphAttributes> paragraph;
        ASSERT_TRUE(next->GetTextStyleDefaults(400, attributes, paragraph));
        const float points = attributes->GetSize();
        const auto drawn = [&](const std::u16string& Text) {
            return DrawnLineWidth(Text, attributes->GetFont(), points, attributes->IsBold(),
                                  attributes->IsItalic(), f.P->DPIHelper());
        };
        const size_t words = static_cast<size_t>(std::count(shown.begin(), shown.end(), u' ')) + 1;
        EXPECT_LE(drawn(shown), width) << dpi << ": " << shown.size();
        EXPECT_GT(drawn(FirstWords(item, words + 1)), width) << dpi << ": room for another word";
    }
}

TEST(CRSlideElementHostTexts, MeasuringTakesNoSizeAndHugeSizesWithoutFailing) {
    TTextsFixture f;
    IktElementHost& host = f.Slide->ElementHost();
    ASSERT_TRUE(host.HasTextMeasure());
    const TPointF line = host.MeasureText(u"Hello", u"DejaVu Sans", 30, false, false, false);
    EXPECT_GT(line.X, 0);
    EXPECT_GT(line.Y, 0);
    EXPECT_GT(host.MeasureText(u"Hello", u"DejaVu Sans", 30, true, false, false).X, line.X * 0.99f);
    struct {
        const char16_t* Text;
        float Size;
        bool Empty;
    } const cases[] = {{u"", 30, true},
                       {u"Hello", 0, true},
                       {u"Hello", -5, true},
                       {u"Hello", std::numeric_limits<float>::quiet_NaN(), true},
                       {u"Hello", std::numeric_limits<float>::infinity(), false},
                       {u"Hello", std::numeric_limits<float>::max(), false},
                       {u"a\u0000b\r\nc\xD800", 30, false},
                       {u"\xDC00", 30, false}};
    for (const auto& c : cases) {
        const TPointF size = host.MeasureText(c.Text, u"DejaVu Sans", c.Size, false, false, false);
        EXPECT_TRUE(std::isfinite(size.X) && std::isfinite(size.Y)) << c.Size;
        if (c.Empty) {
            EXPECT_EQ(size.X, 0) << c.Size;
        }
    }
}

TEST(CRSlideElementHostTexts, AMessageIsSetOnOneLineInItsStyleWithItsScrollTypeAlignmentAndTokens) {
    TTextsFixture f;
    TktSlideElement* alert = f.Text(u"MESSAGE_ALERT");
    IktElementHost& host = f.Slide->ElementHost();
    TktMessageAlerts queue;
    TktTokenData tokens;
    tokens.AddUpdate(TktTokenItem(u"NAME", u"Smith"));
    queue.AddMessageAlert(u"m", u"{\\rtf1 Car\\par parked}", -1, &tokens);
    TktMessageAlerts::TItem item = queue.ItemByID(u"m");
    ASSERT_NE(item, nullptr);
    f.P->WantFixTokens();

    ASSERT_TRUE(host.SetMessageText(*alert, item->RTF(), 1, 1, item.get()));
    TktTextResource& resource = f.ResourceOf(alert);
    ASSERT_EQ(resource.Text().ParagraphCount(), 1);
    EXPECT_EQ(f.TextOf(alert), u"Car parked");
    const TaeParagraphAttributes& paragraph = resource.Text().Paragraph(0).ParagraphAttributes();
    EXPECT_EQ(paragraph.GetTemplateStyle(), 600);
    EXPECT_EQ(paragraph.GetAlignment(), TaeParagraphAlignment::aepaCenter);
    auto scroll = std::dynamic_pointer_cast<TktTextScrollingData>(resource.TextScrollData());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetTextScrolling(), TaeTextScrollType::tstStatic);
    EXPECT_TRUE(scroll->GetTextChanged());
    // The message's token values replace the presentation's, in edit mode, merged no more.
    EXPECT_FALSE(f.P->FixTokensWanted());
    EXPECT_EQ(f.P->TokenData().EditMode(), TktTokenEditMode::temEdit);
    {
        TktTokenMap& map = f.P->TokenData().LockData();
        TScopeExit unlock([&] { f.P->TokenData().UnLockData(); });
        ASSERT_TRUE(map.contains(u"NAME"));
        EXPECT_EQ(map.at(u"NAME")->Value, u"Smith");
    }
    // A finished message takes the presentation's values back.
    f.P->TokenData().UpdateTokenValue(u"NAME", u"Jones");
    host.CopyTokenData(*item);
    {
        TktTokenMap& map = item->TokenData().LockData();
        TScopeExit unlock([&] { item->TokenData().UnLockData(); });
        EXPECT_EQ(map.at(u"NAME")->Value, u"Jones");
    }

    // Values outside their range take the defaults; hostile RTF stays one line of style 600.
    const char16_t* hostile[] = {u"",
                                 u"plain\r\ntext",
                                 u"{\\rtf1 a\\par\\par\\par b",
                                 u"{{{{{{{{{{{{{{{{{{{{",
                                 u"{\\rtf1 \\u-1? \\u99999999? \\bin999999999 x}",
                                 u"a\u0000b\xD800"};
    for (const char16_t* rtf : hostile) {
        ASSERT_TRUE(host.SetMessageText(*alert, rtf, 200, -3, nullptr)) << std::u16string(rtf).size();
        EXPECT_LE(resource.Text().ParagraphCount(), 1);
        for (int32_t i = 0; i < resource.Text().ParagraphCount(); ++i) {
            EXPECT_EQ(resource.Text().Paragraph(i).ParagraphAttributes().GetTemplateStyle(), 600);
            EXPECT_EQ(resource.Text().Paragraph(i).ParagraphAttributes().GetAlignment(),
                      TaeParagraphAlignment::aepaLeft);
        }
        scroll = std::dynamic_pointer_cast<TktTextScrollingData>(resource.TextScrollData());
        EXPECT_EQ(scroll->GetTextScrolling(), TaeTextScrollType::tstScrolling);
    }
    // Through the element's own refresh, the queue's message becomes the slide's text.
    TTextsFixture g;
    g.P->Themes().CreatePresentation(TPresentationKind::Theme)->SetUID(u"GLOBAL");
    g.P->SetMessageAlertOptionEnabled(true);
    ASSERT_TRUE(g.P->MessageAlertOptionEnabled());
    TktSlideElement* shown = g.Text(u"MESSAGE_ALERT");
    shown->UpdateMessageAlerts(&queue);
    EXPECT_EQ(g.TextOf(shown), u"Car parked");
    EXPECT_TRUE(shown->IsMasterOverride(TktMasterOverrideFlag::mofText));
    shown->UpdateMessageAlerts(nullptr);

    // An element without text takes nothing.
    TktSlideElement* picture =
        f.Slide->ElementList().CreateElement(TktSlideElementType::etImage, -1, u"PHOTO");
    EXPECT_FALSE(host.SetMessageText(*picture, u"x", 2, 0, nullptr));
}

TEST(CRSlideElementHostTexts, TheCopyrightLineJoinsTitleAuthorLicenceAndCopyright) {
    using namespace std::string_view_literals;
    struct {
        std::u16string_view Title, Author, Copyright, Licence, Expected;
        bool Result;
    } const cases[] = {
        {u"Amazing Grace", u"John Newton", u"Public domain", u"CCLI 123",
         u"Amazing Grace - John Newton; CCLI 123\r\nPublic domain", true},
        {u"Amazing Grace", u"", u"Public domain", u"CCLI 123", u"Amazing Grace; CCLI 123\r\nPublic domain",
         true},
        {u"Amazing Grace", u"John Newton", u"Public domain", u"",
         u"Amazing Grace - John Newton\r\nPublic domain", true},
        {u"Amazing Grace", u"John Newton", u"", u"CCLI 123", u"", false},
        {u"", u"John Newton", u"Public domain", u"CCLI 123", u"", false},
        // Fields from the library stay on their line; a NUL does not cut the line short.
        {u"Line\r\nbreak", u"A\u2029B", u"C\0D\nE"sv, u"L\rM", u"Line  break - A B; L M\r\nCD E", true},
    };
    for (const auto& c : cases) {
        TTextsFixture f;
        f.P->SetTitle(std::u16string(c.Title));
        f.P->SetAuthor(std::u16string(c.Author));
        f.P->SetCopyright(std::u16string(c.Copyright));
        TktSlideElement* copyright = f.Text(u"COPYRIGHT");
        const std::u16string expected(c.Expected);
        EXPECT_EQ(f.Slide->ElementHost().SetCopyrightText(*copyright, std::u16string(c.Licence)), c.Result)
            << expected.size();
        TktTextResource& resource = f.ResourceOf(copyright);
        EXPECT_EQ(f.TextOf(copyright), expected);
        ASSERT_EQ(resource.Text().ParagraphCount(), 1) << expected.size();
        if (c.Result) {
            EXPECT_EQ(resource.Text().Paragraph(0).ParagraphAttributes().GetTemplateStyle(), 103);
        }
    }
}

TEST(CRSlideElementHostTexts, ASongsCopyrightElementShowsItsLineThroughItsOwnUpdate) {
    TTextsFixture f;
    f.P->SetTitle(u"Amazing Grace");
    f.P->SetCopyright(u"Public domain");
    TktSlideElement* copyright = f.Text(u"COPYRIGHT");
    copyright->SetElementStyleType(TktSlideElementStyleType::estCopyright); // as stored
    copyright->SetStylePropertyValue(u"Song_Copyright_Attributes", u"License_Info", TktFieldType::Str,
                                     TVariant(std::u16string(u"CCLI 123")));
    copyright->UpdateCopyrightInfo();
    EXPECT_EQ(f.TextOf(copyright), u"Amazing Grace; CCLI 123\r\nPublic domain");
    EXPECT_TRUE(copyright->IsMasterOverride(TktMasterOverrideFlag::mofText));
    f.P->SetCopyright(u"");
    copyright->UpdateCopyrightInfo();
    EXPECT_EQ(f.TextOf(copyright), u"");
}

namespace {

struct TOffsetWindow : IktPresWinResponder {
    bool ClientToScreen(TPointF& Pt) override {
        Pt.X += 100;
        Pt.Y += 50;
        return true;
    }
};

} // namespace

TEST(CRSlideElementHostTexts, AClientPointReachesTheDesktopThroughTheControllersWindow) {
    TTextsFixture f;
    IktElementHost& host = f.Slide->ElementHost();
    TPointF pt{3, 4};
    EXPECT_FALSE(host.ClientToScreen(pt)); // no window
    auto window = std::make_shared<TOffsetWindow>();
    f.Controller.SetParentWinResponder(window);
    ASSERT_TRUE(host.ClientToScreen(pt));
    EXPECT_EQ(pt.X, 103);
    EXPECT_EQ(pt.Y, 54);
    window.reset(); // the window went: the point stays
    pt = {3, 4};
    EXPECT_FALSE(host.ClientToScreen(pt));
    EXPECT_EQ(pt.X, 3);
    // A window that cannot tell leaves the point too.
    auto plain = std::make_shared<IktPresWinResponder>();
    f.Controller.SetParentWinResponder(plain);
    EXPECT_FALSE(host.ClientToScreen(pt));
    EXPECT_EQ(pt.X, 3);
}

TEST(CRSlideElementHostTexts, EqualTextDefaultsAreSharedByTheControllerElseByThePresentation) {
    TTextsFixture f;
    TktSlide* other = f.P->CreateSlide();
    TktSlideElement* a = f.Text(u"TITLE");
    TktSlideElement* b = f.Text(u"TITLE", other);
    ASSERT_EQ(a->Host()->TextDefaultHashTable(), f.Controller.TextDefaultHashTable());
    const IktTextDefaultPropertySet first = a->FixTextStyles(u"Text_Style_100", 100, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b->FixTextStyles(u"Text_Style_100", 100, 0), first);
    EXPECT_EQ(f.Controller.TextDefaultHashTable()->Count(), 1);

    // Without a controller the presentation's own table shares them.
    TktPresentation alone(nullptr, TPresentationKind::Presentation);
    TktSlide* s1 = alone.CreateSlide();
    TktSlide* s2 = alone.CreateSlide();
    TktSlideElement* c = TTextsFixture::Text(u"TITLE", s1);
    TktSlideElement* d = TTextsFixture::Text(u"TITLE", s2);
    ASSERT_EQ(c->Host()->TextDefaultHashTable(), alone.TextDefaultHashTable());
    EXPECT_EQ(c->FixTextStyles(u"Text_Style_100", 100, 0), d->FixTextStyles(u"Text_Style_100", 100, 0));
    EXPECT_EQ(alone.TextDefaultHashTable()->Count(), 1);
    c->ClearTextDefaultItems();
    d->ClearTextDefaultItems();
    EXPECT_EQ(alone.TextDefaultHashTable()->Count(), 0);
}
