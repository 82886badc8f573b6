/*
 * Shows a message box as a modal window and answers the result of the button that closed it. The
 * front end's factory makes a TktMessageDlgFmx, which builds a fresh form for each call, fills it
 * and runs it. The form keeps the button pointers of both groups, and FDefault and FCancel point
 * into them, so all four change together in SetButtons. A mouse click, Enter and Escape all end in
 * a button's clicked signal, which sets the modal result.
 */
#include "ui/kit/KT.MessageDlgForm.h"

#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.WinUtils.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The length is passed along, so the text does not end at an embedded null character.
QString ToQString(const std::u16string& Text) {
    return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The window's share of the front end: one box per call, shown modally.
class TktMessageDlgFmx final : public IktMessageDlg {
public:
    // The form lives on the stack, so the window and its buttons are gone once the result is
    // returned. The help context has no name because nothing here uses it.
    TModalResult ktMessageDlgEx(const std::u16string& Title, const std::u16string& Msg, TMsgDlgType AType,
                                const TktMsgDlgButtons& LeftButtons, const TktMsgDlgButtons& RightButtons,
                                int32_t, TModalResult DefaultResult) override {
        TForm_MessageDlg form(TktForm::CurrentForm());
        form.setWindowTitle(ToQString(Title));
        form.SetMsg(Msg);
        form.SetMsgType(AType);
        // Must come before SetButtons: MakeGroup compares each entry with FDefaultResult while it
        // creates the buttons, and a later change would not mark a default again.
        form.SetDefaultResult(DefaultResult);
        form.SetButtons(LeftButtons, RightButtons);
        return form.ShowModal();
    }
};

} // namespace

TForm_MessageDlg::TForm_MessageDlg(QWidget* Owner) : TktForm(Owner) {
    setObjectName(QStringLiteral("Form_MessageDlg"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* top = new TktStyledLayout(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    top->SetStyleLookup(u"kt.window.bk1.clr");
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 8, 8, 8);
    topRow->setSpacing(0);
    auto* iconPanel = new QWidget(top);
    iconPanel->setObjectName(QStringLiteral("Panel_Icon"));
    iconPanel->setFixedWidth(36);
    FIcon = new TktGlyph(iconPanel);
    FIcon->setObjectName(QStringLiteral("Icon"));
    FIcon->SetAutoHide(false);
    FIcon->PictureHelper().ScaleSize = true;
    FIcon->resize(36, 36);
    auto* iconColumn = new QVBoxLayout(iconPanel);
    iconColumn->setContentsMargins(0, 0, 0, 0);
    iconColumn->addWidget(FIcon, 0, Qt::AlignVCenter);
    FIcon->setFixedSize(36, 36);
    auto* messagePanel = new QWidget(top);
    messagePanel->setObjectName(QStringLiteral("Panel_Message"));
    auto* messageColumn = new QVBoxLayout(messagePanel);
    messageColumn->setContentsMargins(10, 0, 0, 0);
    FLabelMsg = new QLabel(messagePanel);
    FLabelMsg->setObjectName(QStringLiteral("Label_Msg"));
    FLabelMsg->setWordWrap(true);
    messageColumn->addWidget(FLabelMsg);
    messageColumn->addStretch(1);
    topRow->addWidget(iconPanel);
    topRow->addWidget(messagePanel, 1);
    auto* buttons = new TktStyledLayout(this);
    buttons->setObjectName(QStringLiteral("Panel_Buttons"));
    buttons->SetStyleLookup(u"kt.buttonbar.bk.clr");
    buttons->setFixedHeight(40);
    FButtonBar = new QHBoxLayout(buttons);
    FButtonBar->setContentsMargins(8, 7, 8, 8);
    FButtonBar->setSpacing(0);
    FButtonBar->addStretch(1);
    root->addWidget(top, 1);
    root->addWidget(buttons);
    // Of the 95 pixels the button bar takes 40 and the top margins 16, which leaves 39 for the
    // message, just above the 36 of the icon. FormShow grows the window for longer texts.
    resize(463, 95);
    SetMsgType(TMsgDlgType::mtConfirmation); // the question icon
}

// Works on the label's laid-out width, so it has to run once the window is shown. With a panel of
// 39, a wrapped text of 60 and a 10 point font, needed is 70 and the window grows by 31; a short
// text leaves the height alone.
void TForm_MessageDlg::FormShow() {
    // Grow so that the whole message fits.
    const int labelHeight = FLabelMsg->heightForWidth(std::max(1, FLabelMsg->width()));
    const int panelHeight = FLabelMsg->parentWidget()->height();
    const int needed = std::max(labelHeight + FLabelMsg->font().pointSize(), panelHeight);
    if (needed > panelHeight)
        resize(width(), height() + needed - panelHeight);
    if (!CurrentForm() || CurrentForm() == this)
        KTWinUtils::CenterOnWorkArea(this); // no main window yet: over where it will be
}

// FormShow comes last so that a message changed by the OnShow handler is still measured.
void TForm_MessageDlg::DoShow() {
    TktForm::DoShow();
    if (OnShow)
        OnShow(*this);
    FormShow();
}

void TForm_MessageDlg::SetMsg(const std::u16string& Msg) {
    FLabelMsg->setText(ToQString(Msg));
}

// A custom type is recorded in FMsgType but leaves the picture of the type set before it, which is
// the question icon on a new form.
void TForm_MessageDlg::SetMsgType(TMsgDlgType Value) {
    FMsgType = Value;
    switch (Value) {
    case TMsgDlgType::mtWarning:
        FIconName = QStringLiteral("warning");
        break;
    case TMsgDlgType::mtError:
        FIconName = QStringLiteral("error");
        break;
    case TMsgDlgType::mtInformation:
        FIconName = QStringLiteral("information");
        break;
    case TMsgDlgType::mtConfirmation:
        FIconName = QStringLiteral("question");
        break;
    default: // a custom box keeps its icon
        return;
    }
    FIcon->PictureHelper().SetPicture(u"ic_msgdlg", FIconName.toStdU16String());
    FIcon->ImagesChanged();
}

// Creates one group's buttons in the order of the entries and puts them into the bar. Two passes
// are needed because the common width is known only after the last caption has been measured.
std::vector<TktButton*> TForm_MessageDlg::MakeGroup(const TktMsgDlgButtons& Buttons, bool Left) {
    std::vector<TktButton*> group;
    int width = 80;
    for (const auto& entry : Buttons) {
        auto* button = new TktButton(this);
        button->setText(ToQString(entry.Caption)); // "&" marks the accelerator
        button->setObjectName(QStringLiteral("Button_%1").arg(entry.Result));
        button->setFixedHeight(25);
        button->setProperty("Tag", entry.Result);
        KTWinUtils::SetControlMargins(button, Left ? QMargins(0, 0, 6, 0) : QMargins(6, 0, 0, 0));
        KTWinUtils::SetControlAlign(button, Left ? TktAlignLayout::Left : TktAlignLayout::Right);
        // A copy for the lambda: entry refers to the caller's array, which need not outlive this
        // call.
        const TModalResult result = entry.Result;
        button->SetDefault(result == FDefaultResult);
        QObject::connect(button, &QAbstractButton::clicked, [this, result] { SetModalResult(result); });
        // If several entries carry the default result, the last one made becomes FDefault, and the
        // right group is made after the left.
        if (result == FDefaultResult)
            FDefault = button;
        // 80 is the minimum. A caption 50 wide needs 70 and stays at 80, while one 75 wide widens
        // the whole group to 95.
        width = std::max(width, int(KTWinUtils::CaptionTextWidth(button)) + 20);
        group.push_back(button);
    }
    for (TktButton* button : group) // one width for the group: the widest
        button->setFixedWidth(width);
    // The stretch separates the groups: left buttons go in before it, right ones after it. Two
    // left buttons with their spacings take places 0 to 3, the stretch moves to 4 and the right
    // group starts at 5.
    int at = Left ? 0 : FButtonBar->count();
    for (TktButton* button : group) {
        FButtonBar->insertWidget(at++, button);
        FButtonBar->insertSpacing(at++, 6);
    }
    return group;
}

// May be called again: it drops the old buttons first and then rebuilds the bar.
void TForm_MessageDlg::SetButtons(const TktMsgDlgButtons& LeftButtons, const TktMsgDlgButtons& RightButtons) {
    for (auto* groups : {&FLeft, &FRight})
        for (TktButton* button : *groups)
            delete button;
    FLeft.clear();
    FRight.clear();
    FDefault = FCancel = nullptr;
    // Deleting a layout item does not delete its widget, so the buttons were deleted above; this
    // clears the spacings and the stretch.
    while (FButtonBar->count() > 0)
        delete FButtonBar->takeAt(0);
    FButtonBar->addStretch(1);
    FLeft = MakeGroup(LeftButtons, true);
    FRight = MakeGroup(RightButtons, false);
    std::vector<TModalResult> results;
    for (const auto* group : {&LeftButtons, &RightButtons})
        for (const auto& entry : *group)
            results.push_back(entry.Result);
    // The rule needs the results of both groups at once, since it depends on which other buttons
    // exist. Of several buttons with the escape result the first becomes FCancel, left group
    // before right.
    const TModalResult escape = TktMessageDlg::EscapeResult(results);
    for (auto* group : {&FLeft, &FRight})
        for (TktButton* button : *group)
            if (escape != mrNone && button->property("Tag").toInt() == escape && !FCancel) {
                FCancel = button;
                button->SetCancel(true);
            }
    if (FDefault)
        FDefault->setFocus();
}

// Going through click() keeps one path to the modal result. Enter without a default button falls
// through to the base form.
void TForm_MessageDlg::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        if (FCancel)
            FCancel->click();
        Event->accept(); // without an escape button the box stays: no button answers it
        return;
    }
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && FDefault) {
        FDefault->click();
        return;
    }
    TktForm::keyPressEvent(Event);
}

std::shared_ptr<IktMessageDlg> CreateMessageDlg() {
    return std::make_shared<TktMessageDlgFmx>();
}

// Registers the factory and not an object, so no window is created until a box is asked for.
void RegisterMessageDlgForm() {
    TktMessageDlg::RegisterDefaultCreateMethod(CreateMessageDlg);
}
