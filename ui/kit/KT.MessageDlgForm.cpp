#include "ui/kit/KT.MessageDlgForm.h"

#include "ui/kit/KT.Button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString ToQString(const std::u16string& Text) {
    return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The window's share of the front end: one box per call, shown modally.
class TktMessageDlgFmx final : public IktMessageDlg {
public:
    TModalResult ktMessageDlgEx(const std::u16string& Title, const std::u16string& Msg, TMsgDlgType AType,
                                const TktMsgDlgButtons& LeftButtons, const TktMsgDlgButtons& RightButtons,
                                int32_t, TModalResult DefaultResult) override {
        TForm_MessageDlg form(TktForm::CurrentForm());
        form.setWindowTitle(ToQString(Title));
        form.SetMsg(Msg);
        form.SetMsgType(AType);
        form.SetDefaultResult(DefaultResult);
        form.SetButtons(LeftButtons, RightButtons);
        return form.ShowModal();
    }
};

} // namespace

TForm_MessageDlg::TForm_MessageDlg(QWidget* Owner) : TktForm(Owner) {
    setObjectName(QStringLiteral("Form_MessageDlg"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FIcon = new QLabel(this);
    FIcon->setObjectName(QStringLiteral("Icon"));
    FIcon->setFixedSize(36, 36);
    FLabelMsg = new QLabel(this);
    FLabelMsg->setObjectName(QStringLiteral("Label_Msg"));
    FLabelMsg->setWordWrap(true);
    top->addWidget(FIcon, 0, Qt::AlignVCenter);
    top->addSpacing(10);
    top->addWidget(FLabelMsg, 1);
    FButtonBar = new QHBoxLayout;
    FButtonBar->setContentsMargins(8, 7, 8, 8);
    FButtonBar->addStretch(1);
    root->addLayout(top, 1);
    root->addLayout(FButtonBar);
    resize(463, 95);
}

void TForm_MessageDlg::SetMsg(const std::u16string& Msg) {
    FLabelMsg->setText(ToQString(Msg));
}

void TForm_MessageDlg::SetMsgType(TMsgDlgType Value) {
    FMsgType = Value;
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxQuestion;
    switch (Value) {
    case TMsgDlgType::mtWarning:
        FIconName = QStringLiteral("warning"), pixmap = QStyle::SP_MessageBoxWarning;
        break;
    case TMsgDlgType::mtError:
        FIconName = QStringLiteral("error"), pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case TMsgDlgType::mtInformation:
        FIconName = QStringLiteral("information"), pixmap = QStyle::SP_MessageBoxInformation;
        break;
    case TMsgDlgType::mtConfirmation:
        FIconName = QStringLiteral("question");
        break;
    default: // a custom box keeps its icon
        return;
    }
    FIcon->setPixmap(style()->standardIcon(pixmap).pixmap(36, 36));
}

std::vector<TktButton*> TForm_MessageDlg::MakeGroup(const TktMsgDlgButtons& Buttons, bool Left) {
    std::vector<TktButton*> group;
    int width = 80;
    for (const auto& entry : Buttons) {
        auto* button = new TktButton(this);
        QString caption = ToQString(entry.Caption);
        button->setText(caption.replace(QStringLiteral("&"), QString()));
        button->setObjectName(QStringLiteral("Button_%1").arg(entry.Result));
        button->setFixedHeight(25);
        const TModalResult result = entry.Result;
        QObject::connect(button, &QAbstractButton::clicked, [this, result] { SetModalResult(result); });
        if (result == FDefaultResult)
            FDefault = button;
        if (result == mrCancel)
            FCancel = button;
        width = std::max(width, fontMetrics().horizontalAdvance(button->text()) + 20);
        group.push_back(button);
    }
    for (TktButton* button : group) // one width for the group: the widest
        button->setFixedWidth(width);
    int at = Left ? 0 : FButtonBar->count();
    for (TktButton* button : group) {
        FButtonBar->insertWidget(at++, button);
        FButtonBar->insertSpacing(at++, 6);
    }
    return group;
}

void TForm_MessageDlg::SetButtons(const TktMsgDlgButtons& LeftButtons, const TktMsgDlgButtons& RightButtons) {
    for (auto* groups : {&FLeft, &FRight})
        for (TktButton* button : *groups)
            delete button;
    FLeft.clear();
    FRight.clear();
    FDefault = FCancel = nullptr;
    while (FButtonBar->count() > 0)
        delete FButtonBar->takeAt(0);
    FButtonBar->addStretch(1);
    FLeft = MakeGroup(LeftButtons, true);
    FRight = MakeGroup(RightButtons, false);
    if (FDefault)
        FDefault->setFocus();
}

void TForm_MessageDlg::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape && FCancel) {
        FCancel->click();
        return;
    }
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && FDefault) {
        FDefault->click();
        return;
    }
    TktForm::keyPressEvent(Event);
}

void RegisterMessageDlgForm() {
    TktMessageDlg::RegisterDefaultCreateMethod([] { return std::make_shared<TktMessageDlgFmx>(); });
}
