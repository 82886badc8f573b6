#pragma once
// Keyboard focus as one small piece installed on any focusable control: a child widget over the
// control that draws a ring inside its edge while the control has the focus and the focus came
// from the keyboard (Tab, Backtab, a shortcut, or a window the keyboard moved around in), and
// nothing after a mouse click gave the focus. It follows the control's size and takes no input.
#include <QWidget>

class TktFocusRing final : public QWidget {
public:
    // The control's ring, made on first call; the control owns it.
    static TktFocusRing* Install(QWidget* Control);
    static TktFocusRing* Of(const QWidget* Control);

    // Shown for keyboard focus only.
    bool Showing() const { return isVisible(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    explicit TktFocusRing(QWidget* Control);
    void Follow(bool Focused, Qt::FocusReason Reason);
};
