#pragma once
// The message box window: an icon by message type, the text, and two groups of styled buttons
// (left and right) of equal width within each group; the button with the default result is the
// default and focused one. Escape clicks the button TktMessageDlg::EscapeResult names (Qt's rule:
// Cancel, the only button, Close or Abort, No) and does nothing without one. Captions keep their
// "&" accelerators (Alt+letter). Register it with RegisterMessageDlgForm.
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.Glyph.h"
#include "ui/kit/KT.MessageDlg.h"

#include <QLabel>

#include <functional>
#include <memory>
#include <vector>

class TktButton;
class QHBoxLayout;

class TForm_MessageDlg : public TktForm {
public:
    explicit TForm_MessageDlg(QWidget* Owner = nullptr);

    void SetMsg(const std::u16string& Msg);
    TMsgDlgType MsgType() const { return FMsgType; }
    // Selects the icon: warning, error, information, question; a custom type keeps "question".
    void SetMsgType(TMsgDlgType Value);
    const QString& IconName() const { return FIconName; }
    TModalResult DefaultResult() const { return FDefaultResult; }
    void SetDefaultResult(TModalResult Value) { FDefaultResult = Value; }
    void SetButtons(const TktMsgDlgButtons& LeftButtons, const TktMsgDlgButtons& RightButtons);
    // Buttons of one group, left to right.
    const std::vector<TktButton*>& LeftButtons() const { return FLeft; }
    const std::vector<TktButton*>& RightButtons() const { return FRight; }
    TktButton* DefaultButton() const { return FDefault; }
    TktGlyph* Icon() const { return FIcon; }
    std::function<void(TForm_MessageDlg&)> OnShow;
    // When shown: grows to the message's height and, before the main window exists, centres
    // itself on the work area.
    void FormShow();

protected:
    void DoShow() override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::vector<TktButton*> MakeGroup(const TktMsgDlgButtons& Buttons, bool Left);

    TMsgDlgType FMsgType = TMsgDlgType::mtCustom;
    TModalResult FDefaultResult = mrNone;
    QString FIconName = QStringLiteral("question");
    TktGlyph* FIcon;
    QLabel* FLabelMsg;
    QHBoxLayout* FButtonBar;
    std::vector<TktButton*> FLeft, FRight;
    TktButton* FDefault = nullptr;
    TktButton* FCancel = nullptr;
};

// A new implementation of message boxes showing this window.
std::shared_ptr<IktMessageDlg> CreateMessageDlg();
// Makes message boxes show this window from now on.
void RegisterMessageDlgForm();
