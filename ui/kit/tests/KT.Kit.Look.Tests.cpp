// What an operator sees: the button's look by state, its captions, its focus ring, and the
// application palette's text contrast in light and dark; the style's required names.
#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.ButtonLook.h"
#include "ui/kit/KT.FocusRing.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.InterfacePalette.h"
#include "ui/kit/KT.StyleData.h"
#include "ui/kit/KT.StyleResource.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

// Checks appearance at three levels: pure functions that turn a button's state or caption into a
// look, real widgets grabbed as images, and the style documents behind the colours. The function
// tests are tables and need no window. The widget tests run once in light and once in dark on a
// colour state owned by the KitLook fixture, and compare pixels or measure contrast with the
// Luminance, Contrast and TextContrast helpers. The last tests check that required style names are
// present and that looking up an unknown one is logged a single time.
TEST(ButtonLook, OneTableForEveryStateWithDisabledOfItsOwn) {
    TktButtonColors colors;
    // Each fill carries its own index in the low byte, so a wrong pick shows in the failure text:
    // 0xFF000011 is Fill[1], expected for Hot, and 0xFF000014 is Fill[4], expected for Selected.
    for (size_t i = 0; i < colors.Fill.size(); ++i)
        colors.Fill[i] = 0xFF000010u + uint32_t(i);
    colors.Border = 0xFF000100;
    colors.Text = 0xFF000200;
    colors.DisabledFill = 0xFF000300;
    colors.DisabledBorder = 0xFF000400;
    colors.DisabledText = 0xFF000500;
    colors.DefaultBorder = 0xFF000600;
    using S = TktStyleState;
    // After the state, the inputs are enabled, default and drop-down, and those left out keep
    // their defaults. The expected values are fill, border, text, border width and the drop-down
    // flag. In the last row disabled beats both Selected and default, so the border is 1 wide and
    // not 2, yet the drop-down flag survives.
    struct TCase {
        TktButtonLookInput In;
        TktButtonLook Expected;
    } cases[] = {
        {{S::Normal}, {0xFF000010, 0xFF000100, 0xFF000200, 1, false}},
        {{S::Hot}, {0xFF000011, 0xFF000100, 0xFF000200, 1, false}},
        {{S::HotDown}, {0xFF000012, 0xFF000100, 0xFF000200, 1, false}},
        {{S::Selected}, {0xFF000014, 0xFF000100, 0xFF000200, 1, false}},
        {{S::Normal, true, true}, {0xFF000010, 0xFF000600, 0xFF000200, 2, false}},    // default
        {{S::Hot, true, false, true}, {0xFF000011, 0xFF000100, 0xFF000200, 1, true}}, // drop-down
        {{S::Hot, false}, {0xFF000300, 0xFF000400, 0xFF000500, 1, false}},            // disabled wins
        {{S::Selected, false, true, true}, {0xFF000300, 0xFF000400, 0xFF000500, 1, true}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ButtonLook(colors, cases[i].In), cases[i].Expected) << "case " << i;
}

TEST(ButtonLook, CaptionsShowTheirAcceleratorOnce) {
    // The number is the zero-based place of the accelerator in the text as shown, or -1 for none.
    // In "&&&x" the first two signs become one literal "&" and the third marks the x, which then
    // stands at 1. In "&a&b" only the first mark counts, and a lone "&" at the end is dropped.
    struct TCase {
        std::u16string In;
        TktCaptionText Expected;
    } cases[] = {
        {u"Yes to &All", {u"Yes to All", 7}},
        {u"&OK", {u"OK", 0}},
        {u"Save && go", {u"Save & go", -1}},
        {u"&a&b", {u"ab", 0}},
        {u"end&", {u"end", -1}},
        {u"", {u"", -1}},
        {u"&&&x", {u"&x", 1}},
    };
    // The message narrows each UTF-16 unit to a char, which is enough here because the captions
    // are plain ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(CaptionText(c.In), c.Expected) << std::string(c.In.begin(), c.In.end());
}

// Gives the test a colour state of its own, so switching between light and dark does not alter the
// state that was installed before.
class KitLook : public testing::Test {
protected:
    void SetUp() override { FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>()); }
    void TearDown() override {
        // Goes before the exchange, so that the colour is set on the test's own state and not on
        // the one being put back.
        TktInterfaceColorSelector().SetActiveColor(TktInterfaceColorType::icLight);
        KTServices::Exchange(FOld);
    }
    std::shared_ptr<TktInterfaceColorState> FOld;
};

// Each state differs in pixels from the normal button.
TEST_F(KitLook, DisabledDefaultDropDownAndFocusedButtonsEachShowDifferently) {
    for (auto color : {TktInterfaceColorType::icLight, TktInterfaceColorType::icDark}) {
        TktInterfaceColorSelector().SetActiveColor(color);
        TktForm form;
        form.resize(500, 60);
        QMenu menu;
        // Declared after the form and the menu, so the buttons are destroyed before both. In the
        // other order the form would delete its children, which live on the stack.
        TktButton normal(&form), disabled(&form), byDefault(&form), dropDown(&form), focused(&form);
        int x = 5;
        for (TktButton* b : {&normal, &disabled, &byDefault, &dropDown, &focused}) {
            // Caption and size are the same for all five, so a difference between two pictures can
            // only come from the button's state.
            b->setText("Same");
            b->setGeometry(x, 5, 85, 25);
            x += 90;
        }
        disabled.setEnabled(false);
        byDefault.SetDefault(true);
        dropDown.SetDropDownMenu(&menu);
        form.show();
        // Qt gives a widget the keyboard focus only in the active window; without this line the
        // hasFocus check below could fail.
        QApplication::setActiveWindow(&form);
        // The reason matters: focus arriving by Tab shows the ring, while the mouse click further
        // down gives focus without it.
        focused.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused.hasFocus());
        EXPECT_TRUE(TktFocusRing::Of(&focused)->isVisible());
        // Taken while another button has the focus, so this is the look of a button with no
        // special state.
        const QImage plain = normal.grab().toImage();
        for (TktButton* b : {&disabled, &byDefault, &dropDown, &focused})
            EXPECT_NE(b->grab().toImage(), plain) << b->x();
        // A click gives the focus without the ring; the keyboard brings it back.
        QTest::mouseClick(&normal, Qt::LeftButton);
        EXPECT_TRUE(normal.hasFocus());
        EXPECT_FALSE(TktFocusRing::Of(&normal)->isVisible());
        EXPECT_FALSE(TktFocusRing::Of(&focused)->isVisible());
        QTest::keyClick(&form, Qt::Key_Tab);
        // Asks for whichever widget received the focus, so the check does not depend on the tab
        // order of the buttons.
        EXPECT_TRUE(QApplication::focusWidget() && TktFocusRing::Of(QApplication::focusWidget()) &&
                    TktFocusRing::Of(QApplication::focusWidget())->isVisible());
    }
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels must be made
// linear before they are weighted, because stored values are not proportional to light.
double Luminance(QRgb C) {
    auto channel = [](int V) {
        const double c = V / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(C)) + 0.7152 * channel(qGreen(C)) + 0.0722 * channel(qBlue(C));
}

// The order of the arguments does not matter, as the lighter colour always goes on top. The result
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black against white.
double Contrast(QRgb A, QRgb B) {
    const double a = Luminance(A), b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The strongest contrast between the picture's background (its corner) and any of its pixels:
// that of the cores of the glyphs.
double TextContrast(const QImage& Shot) {
    // Relies on the corner pixel being background; text or a frame reaching it would turn the
    // measurement round.
    const QRgb background = Shot.pixel(0, 0);
    // 1 is the contrast of a colour with itself, so a picture without any text gives 1 and fails
    // the 4.5 limit.
    double best = 1;
    for (int y = 0; y < Shot.height(); ++y)
        for (int x = 0; x < Shot.width(); ++x)
            best = std::max(best, Contrast(background, Shot.pixel(x, y)));
    return best;
}

// Qt's own widgets on a kit form follow the interface colour, readably.
TEST_F(KitLook, QtsOwnWidgetsTextHasAContrastOfAtLeast45InBothColours) {
    for (auto color : {TktInterfaceColorType::icLight, TktInterfaceColorType::icDark}) {
        TktInterfaceColorSelector().SetActiveColor(color);
        SCOPED_TRACE(color == TktInterfaceColorType::icDark ? "dark" : "light");
        TktForm form;
        form.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel("A message text", &form);
        QFont bold = label->font();
        // Glyph edges are blends of text and background. Thick strokes leave some pixels in the
        // full text colour, which TextContrast needs in order to measure the real contrast.
        bold.setBold(true);
        bold.setPointSize(14);
        label->setFont(bold);
        auto* push = new QPushButton("Push", &form);
        push->setFont(bold);
        layout->addWidget(label);
        layout->addWidget(push);
        form.resize(240, 100);
        form.show();
        EXPECT_GE(TextContrast(label->grab().toImage()), 4.5);
        // Read inside the loop and after the colour is set, so that each round checks the palette
        // belonging to its own colour.
        const QPalette palette = QApplication::palette();
        struct TPair {
            QPalette::ColorRole Text, Back;
        } pairs[] = {{QPalette::WindowText, QPalette::Window},
                     {QPalette::Text, QPalette::Base},
                     {QPalette::ButtonText, QPalette::Button},
                     {QPalette::HighlightedText, QPalette::Highlight},
                     {QPalette::PlaceholderText, QPalette::Base}};
        for (const auto& p : pairs)
            EXPECT_GE(Contrast(palette.color(QPalette::Active, p.Text).rgb(),
                               palette.color(QPalette::Active, p.Back).rgb()),
                      4.5)
                << p.Text;
        // Disabled text is not held to the 4.5 limit; it only has to look different from active
        // text.
        EXPECT_NE(palette.color(QPalette::Disabled, QPalette::WindowText),
                  palette.color(QPalette::Active, QPalette::WindowText));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
    }
}

TEST(StyleNames, BothBuiltInDocumentsHoldEveryRequiredName) {
    EXPECT_TRUE(ApplicationStyleBook().MissingRequiredNames(u"light").empty());
    EXPECT_TRUE(ApplicationStyleBook().MissingRequiredNames(u"dark").empty());
    // A book with a single required name must report all the others, so the expected size is the
    // full list less one, and the first name reported is the one for bk1.
    TktStyleBook thin;
    thin.LoadFromJson(R"({"kt.window.bk0.clr": {"color": "#FF000000"}})", u"light");
    const auto missing = thin.MissingRequiredNames(u"light");
    EXPECT_EQ(missing.size(), std::size(StyleRequiredNames) - 1);
    EXPECT_EQ(missing.front(), u"kt.window.bk1.clr");
}

TEST(StyleNames, AMissingNameIsLoggedOnce) {
    std::mutex lock;
    std::vector<std::u16string> lines;
    // The sink replaces the current one for the whole program, so it keeps only lines with the
    // name under test. It refers to the local mutex and vector, and therefore has to be taken out
    // again before they go.
    auto old = KTLog::SetSink(std::make_shared<const TLogSink>([&](TLogSeverity, std::u16string_view Line) {
        std::lock_guard guard(lock);
        if (Line.find(u"kt.no.such.clr") != std::u16string_view::npos)
            lines.emplace_back(Line);
    }));
    // Each of the three lookups must return 0 for the missing colour, but only one of them may
    // write a line.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TktStyleResource::GetColor(u"kt.no.such.clr", u""), 0u);
    KTLog::SetSink(old);
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
