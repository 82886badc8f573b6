// Screenshots, drawn by the kit's own classes only: a form with a button in every state (normal,
// hot, selected, disabled, default, focused, drop-down) and an open popup, and a message box of
// each kind, in light and dark.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.MessageDlgForm.h"
#include "ui/kit/KT.Popup.h"
#include "ui/test/KT.GoldenImage.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The form of buttons, one per state, with the popup open under it.
QImage DrawButtonsAndPopup() {
    TktForm form;
    form.setAutoFillBackground(true);
    form.resize(680, 90);
    QMenu menu;
    const char* texts[] = {"Normal", "Hot", "Selected", "Disabled", "&Default", "Focused", "Drop-down"};
    std::vector<TktButton*> buttons;
    for (int i = 0; i < 7; ++i) {
        auto* button = new TktButton(&form);
        button->setText(texts[i]);
        // Each button is 90 wide in steps of 95, which leaves gaps of 5. The last is 100 wide and
        // ends at 10 + 6 × 95 + 100 = 680, exactly the form's width.
        button->setGeometry(10 + i * 95, 10, i == 6 ? 100 : 90, 25);
        buttons.push_back(button);
    }
    buttons[2]->SetStaysSelected(true);
    buttons[2]->SetIsSelected(true);
    buttons[3]->setEnabled(false);
    buttons[4]->SetDefault(true);
    buttons[6]->SetDropDownMenu(&menu);
    form.show();
    // A widget gets the focus only in the active window, so the form is activated before the sixth
    // button asks for it.
    QApplication::setActiveWindow(&form);
    buttons[5]->setFocus(Qt::TabFocusReason);
    // The hot state comes from an enter event sent by hand, so the picture does not depend on
    // where the real pointer is. sendEvent delivers it before returning, so the event can live on
    // the stack.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(buttons[1], &enter);
    // The popup is not shown: grab renders it as it is, and it is painted into the picture
    // separately.
    TktPopupForm popup(&form);
    popup.resize(150, 40);
    auto* item = new TktSpeedButton(&popup);
    item->setText("Popup item");
    item->setGeometry(5, 7, 140, 25);
    // The form fills the upper 90 rows; the popup, 40 high, is drawn at row 95 and ends at 135,
    // inside the 140.
    QImage picture(680, 140, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawImage(0, 0, form.grab().toImage());
    painter.drawImage(10, 95, popup.grab().toImage());
    return picture;
}

QImage DrawMessageBoxes() {
    const TMsgDlgType kinds[] = {TMsgDlgType::mtWarning, TMsgDlgType::mtError, TMsgDlgType::mtInformation,
                                 TMsgDlgType::mtConfirmation};
    // Two by two cells of 473 × 105, one for each box. Index 2, for example, goes to column 0 and
    // row 1, at (0, 105).
    QImage picture(2 * 473, 2 * 105, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int i = 0; i < 4; ++i) {
        // A new form for each kind, so no text or buttons carry over from the box before.
        TForm_MessageDlg form;
        form.SetMsgType(kinds[i]);
        form.SetMsg(u"The schedule has changes that are not saved yet.");
        form.SetDefaultResult(mrYes);
        // The information box has OK alone; the other three show Yes, No and Yes to All.
        form.SetButtons({}, TktMessageDlg::ButtonsToVarArray(i == 2 ? mbOK : mbYes | mbNo | mbYesToAll));
        form.show();
        painter.drawImage((i % 2) * 473, (i / 2) * 105, form.grab().toImage());
    }
    return picture;
}

// Runs each picture once per colour type with a fresh colour state and the built-in images, so
// that nothing left by other tests shows in the screenshots.
class KitGolden : public testing::TestWithParam<TktInterfaceColorType> {
protected:
    void SetUp() override {
        // Exchange puts in the new service and hands back the one before, which is kept for
        // TearDown. The colour is chosen only after the fresh state is in place.
        FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
        FOldImages = KTServices::Exchange(NewBuiltInImageCollections());
        TktInterfaceColorSelector().SetActiveColor(GetParam());
    }
    void TearDown() override {
        // Goes back to light before the earlier services return, in the reverse order of SetUp.
        TktInterfaceColorSelector().SetActiveColor(TktInterfaceColorType::icLight);
        KTServices::Exchange(FOldImages);
        KTServices::Exchange(FOld);
    }
    std::shared_ptr<TktInterfaceColorState> FOld;
    std::shared_ptr<TktImageCollectionList> FOldImages;
};

TEST_P(KitGolden, FormWithEveryButtonStateAndAPopup) {
    EXPECT_TRUE(MatchesGolden(DrawButtonsAndPopup(), "ui/kit", 8));
}

TEST_P(KitGolden, MessageBoxOfEachKind) {
    EXPECT_TRUE(MatchesGolden(DrawMessageBoxes(), "ui/kit", 8));
}

INSTANTIATE_TEST_SUITE_P(, KitGolden,
                         testing::Values(TktInterfaceColorType::icLight, TktInterfaceColorType::icDark),
                         [](const auto& Info) {
                             // Gives the tests the endings Dark and Light in place of an index;
                             // googletest requires these to be unique within the suite.
                             return Info.param == TktInterfaceColorType::icDark ? "Dark" : "Light";
                         });

} // namespace
