// The message box window: button groups, default and cancel buttons, icons and results.
#include "base/core/KT.Services.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.MessageDlgForm.h"
#include "ui/kit/KT.WinUtils.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Acts on the box that is shown once it is up, from a timer (the modal loop runs meanwhile).
void WhenShown(std::function<void(TForm_MessageDlg&)> Act) {
    // The calls that show a box block until it is answered, so this has to be called before them.
    // What Act captures by reference must live until that call returns.
    auto* poll = new QTimer(qApp); // freed once it has acted
    QObject::connect(poll, &QTimer::timeout, [poll, Act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TForm_MessageDlg*>(widget); form && form->isVisible()) {
                // Stopped before Act runs, since Act may process events, and another tick would
                // then act on the same box again.
                poll->stop();
                // The timer is inside its own signal here, so it may only be deleted once control
                // is back in the event loop.
                poll->deleteLater();
                return Act(*form);
            }
    });
    poll->start(5);
}

// Registers the window as what TktMessageDlg creates, and clears that registration afterwards so
// it does not carry over into other tests.
class MessageDlgForm : public testing::Test {
protected:
    void SetUp() override { RegisterMessageDlgForm(); }
    void TearDown() override { TktMessageDlg::RegisterDefaultCreateMethod(nullptr); }
};

TEST_F(MessageDlgForm, ShowMessageHasOneOkOnTheRightAndAnswersOk) {
    // Starts at a count the box would not have, so an empty group can be told from an action that
    // never ran.
    size_t right = 99;
    WhenShown([&](TForm_MessageDlg& Form) {
        right = Form.RightButtons().size();
        EXPECT_TRUE(Form.LeftButtons().empty());
        EXPECT_EQ(Form.IconName(), "information");
        QTest::keyClick(&Form, Qt::Key_Return);
    });
    TktMessageDlg::ktShowMessage(u"Saved.");
    EXPECT_EQ(right, 1u);
}

TEST_F(MessageDlgForm, YesNoCancelAreEqualWidthWithDefaultAndCancelButtons) {
    WhenShown([&](TForm_MessageDlg& Form) {
        ASSERT_EQ(Form.RightButtons().size(), 3u);
        EXPECT_EQ(Form.RightButtons()[0]->text(), "Yes");
        EXPECT_EQ(Form.DefaultButton(), Form.RightButtons()[0]);
        for (TktButton* button : Form.RightButtons())
            EXPECT_EQ(button->width(), Form.RightButtons()[0]->width());
        QTest::keyClick(&Form, Qt::Key_Escape);
    });
    EXPECT_EQ(
        TktMessageDlg::ktMessageDlg(u"Keep?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, 0, mrYes),
        mrCancel);
    // Clicks the second button, No. The answer has to come from the button clicked and not from
    // the default result, which is Yes.
    WhenShown([](TForm_MessageDlg& Form) { Form.RightButtons()[1]->click(); });
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"Keep?", TMsgDlgType::mtWarning, mbYes | mbNo, 0, mrYes), mrNo);
}

// A lone button is the answer to Escape whatever it is, even a custom 77. Among several, Cancel
// goes first, as in Yes, No, Cancel. Without it there must be exactly one declining button, such
// as No, Abort or Close. No together with NoToAll is ambiguous, and Retry with Ignore has none, so
// both give mrNone.
TEST(MessageDlgEscape, FollowsQtsRuleForMessageBoxes) {
    struct TCase {
        std::vector<TModalResult> Buttons;
        TModalResult Expected;
    };
    const TCase cases[] = {
        {{mrOk}, mrOk},
        {{mrYes, mrNo}, mrNo},
        {{mrYes, mrNo, mrCancel}, mrCancel},
        {{mrOk, mrCancel}, mrCancel},
        {{mrAbort, mrRetry, mrIgnore}, mrAbort},
        {{mrRetry, mrClose}, mrClose},
        {{mrYes, mrNo, mrNoToAll, mrYesToAll}, mrNone}, // two declining buttons: none
        {{mrRetry, mrIgnore}, mrNone},
        {{77}, 77}, // a custom one alone
        {{}, mrNone},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TktMessageDlg::EscapeResult(cases[i].Buttons), cases[i].Expected) << "case " << i;
}

// Escape answers what a button of the box says, never a result no button has.
TEST_F(MessageDlgForm, EscapeOnAnOkOnlyOrYesNoBoxAnswersItsOwnButton) {
    struct TCase {
        TMsgDlgButtons Buttons;
        TModalResult Expected;
    } cases[] = {{mbOK, mrOk}, {mbYes | mbNo, mrNo}, {mbYes | mbNo | mbCancel, mrCancel}};
    for (const auto& c : cases) {
        // Set up anew for every box, because the timer behind it acts once and is then freed. The
        // default result passed below is mrNone, so the expected answer can only come from a
        // button.
        WhenShown([](TForm_MessageDlg& Form) { QTest::keyClick(&Form, Qt::Key_Escape); });
        EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"Go on?", TMsgDlgType::mtConfirmation, c.Buttons, 0, mrNone),
                  c.Expected)
            << c.Buttons;
    }
    // Without an escape button the box stays up until a button answers.
    bool stayed = false;
    WhenShown([&](TForm_MessageDlg& Form) {
        QTest::keyClick(&Form, Qt::Key_Escape);
        // Read between the key and the click, while the box is still in its modal loop. No and
        // NoToAll both decline, so Escape has no button to press, and the click on Yes ends the
        // box.
        stayed = Form.isVisible();
        Form.RightButtons()[0]->click();
    });
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"Replace?", TMsgDlgType::mtConfirmation,
                                          mbYes | mbNo | mbYesToAll | mbNoToAll, 0, mrNone),
              mrYes);
    EXPECT_TRUE(stayed);
}

TEST_F(MessageDlgForm, CaptionsKeepTheirAcceleratorsAndAltLetterAnswers) {
    TForm_MessageDlg form;
    // Buttons can be set and inspected on a form that is never shown, so this part needs no modal
    // loop.
    form.SetButtons({}, TktMessageDlg::ButtonsToVarArray(mbYes | mbNo | mbYesToAll));
    ASSERT_EQ(form.RightButtons().size(), 3u);
    TktButton* yesToAll = form.RightButtons()[2];
    EXPECT_EQ(yesToAll->text(), "Yes to &All");
    EXPECT_EQ(yesToAll->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    // The width is that of the caption as shown, without its "&".
    EXPECT_NEAR(KTWinUtils::CaptionTextWidth(yesToAll),
                QFontMetricsF(yesToAll->font()).horizontalAdvance("Yes to All"), 1);
    WhenShown([](TForm_MessageDlg& Form) {
        // The Alt+A shortcut belongs to a button in this window, and Qt delivers such shortcuts
        // only while their window is active.
        QApplication::setActiveWindow(&Form);
        QTest::keyClick(&Form, Qt::Key_A, Qt::AltModifier);
    });
    EXPECT_EQ(TktMessageDlg::ktMessageDlg(u"Replace?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbYesToAll,
                                          0, mrYes),
              mrYesToAll);
}

// Each kind of box shows its icon, with the picture of its kind.
TEST_F(MessageDlgForm, EveryKindShowsItsIcon) {
    // The icons are drawn from this list, so the built-in one is put in for the test. The fixture
    // does not restore it; the last line does, and the checks here are EXPECTs, which carry on
    // after a failure and so let it be reached.
    auto old = KTServices::Exchange(NewBuiltInImageCollections());
    struct TCase {
        TMsgDlgType Type;
        const char16_t* Picture;
    } cases[] = {{TMsgDlgType::mtWarning, u"warning"},
                 {TMsgDlgType::mtError, u"error"},
                 {TMsgDlgType::mtInformation, u"information"},
                 {TMsgDlgType::mtConfirmation, u"question"}};
    std::vector<QImage> shots;
    for (const auto& c : cases) {
        TForm_MessageDlg form;
        form.SetMsgType(c.Type);
        form.SetMsg(u"A message.");
        form.SetButtons({}, TktMessageDlg::ButtonsToVarArray(mbOK));
        form.show();
        SCOPED_TRACE(QString::fromUtf16(c.Picture).toStdString());
        EXPECT_TRUE(form.Icon()->isVisible());
        EXPECT_EQ(form.Icon()->PictureHelper().ImageName(), c.Picture);
        const QImage shot = form.Icon()->grab().toImage();
        int painted = 0; // pixels of the picture, not of the background behind it
        // Counts pixels that differ from the corner, taken as background. An icon that is visible
        // but failed to draw would leave the count near 0, below the limit of 100.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                painted += shot.pixel(x, y) != shot.pixel(0, 0);
        EXPECT_GT(painted, 100);
        shots.push_back(shot);
    }
    // Guards against one picture being used for all kinds: each later picture is compared with the
    // first, the warning.
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_NE(shots[i], shots[0]) << "kind " << i << " shows the picture of the first";
    KTServices::Exchange(old);
}

TEST_F(MessageDlgForm, DefaultResultWithoutItsButtonLeavesNoneDefaultAndLeftGroupsWork) {
    TForm_MessageDlg form;
    form.SetDefaultResult(mrRetry);
    // The default result asks for Retry, which is not among these buttons, so no button becomes
    // the default. mbHelp adds no button of its own: OK and Help give one on the right, and Help
    // alone, further down, gives none.
    form.SetButtons({{u"Help me", 77}}, TktMessageDlg::ButtonsToVarArray(mbOK | mbHelp));
    EXPECT_EQ(form.DefaultButton(), nullptr);
    ASSERT_EQ(form.LeftButtons().size(), 1u);
    EXPECT_EQ(form.RightButtons().size(), 1u);
    form.SetMsgType(TMsgDlgType::mtError);
    // The custom kind brings no icon of its own, so the name set by the error kind before it
    // stays.
    form.SetMsgType(TMsgDlgType::mtCustom);
    EXPECT_EQ(form.IconName(), "error");
    form.SetButtons({}, TktMessageDlg::ButtonsToVarArray(mbHelp));
    EXPECT_TRUE(form.RightButtons().empty());
}

TEST_F(MessageDlgForm, PanelsIconFromItsCollectionAndALongMessageMakesItTaller) {
    auto old = KTServices::Exchange(NewBuiltInImageCollections());
    TForm_MessageDlg form;
    for (const char* name :
         {"Panel_Top", "Panel_Icon", "Panel_Message", "Panel_Buttons", "Label_Msg", "Icon"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    // This is the icon of a new form, before any kind has been set.
    EXPECT_EQ(form.IconName(), "question");
    EXPECT_TRUE(form.Icon()->PictureHelper().Valid());
    form.SetMsgType(TMsgDlgType::mtWarning);
    EXPECT_EQ(form.Icon()->PictureHelper().ImageCollectionName(), u"ic_msgdlg");
    EXPECT_EQ(form.Icon()->PictureHelper().ImageName(), u"warning");
    form.SetButtons({}, TktMessageDlg::ButtonsToVarArray(mbOK | mbCancel));
    EXPECT_TRUE(form.RightButtons()[1]->Cancel());
    form.SetMsg(u"One line.");
    int shown = 0;
    // Set on this form only, so the count stays at 1 although the taller form is shown too.
    form.OnShow = [&](TForm_MessageDlg&) { ++shown; };
    form.show();
    // The height is read after show, and the same is done for the taller form, so that both values
    // are those of a form laid out for its message.
    const int oneLine = form.height();
    form.hide();
    TForm_MessageDlg tall;
    std::u16string text;
    // The line breaks are part of the text, so the message needs at least twelve lines however
    // wide the form is.
    for (int i = 0; i < 12; ++i)
        text += u"A line of the message that goes on.\n";
    tall.SetMsg(text);
    tall.show();
    EXPECT_GT(tall.height(), oneLine);
    EXPECT_EQ(shown, 1);
    EXPECT_NE(CreateMessageDlg(), nullptr);
    auto buttons = TktMessageDlg::ButtonsToVarArray(mbYes | mbNo);
    TktMessageDlg::FinalizeVarArray(buttons);
    EXPECT_TRUE(buttons.empty());
    KTServices::Exchange(old);
}

} // namespace
