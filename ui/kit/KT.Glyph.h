#pragma once
// The picture control: draws a plain bitmap, or else its picture helper's picture rendered at
// exactly the device-pixel size it occupies, and with AutoHide hides itself while it has nothing
// to show. Changes inside BeginUpdate / EndUpdate announce themselves once, at the end.
#include "ui/kit/KT.PictureHelper.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class TktGlyph : public QWidget {
public:
    explicit TktGlyph(QWidget* Parent = nullptr);

    TktPictureHelperBS& PictureHelper() { return FPictureHelper; }
    // A plain bitmap: when not empty it is drawn in place of the picture helper's picture.
    const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& Value);
    // Call after changing the picture helper: updates the visibility, announces and repaints.
    void ImagesChanged();
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool BitmapExists() const { return FBitmapExists; }
    bool IsChanged() const { return FIsChanged; }
    void ClearCache();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    std::function<void(TktGlyph&)> OnChanged;
    // Before the picture is drawn.
    std::function<void(TktGlyph&, QPainter&)> OnPainting;

    // With AutoHide the glyph stays hidden while it has nothing to show.
    void setVisible(bool Visible) override;

protected:
    virtual void DoChanged();
    virtual void DoEndUpdate();
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateVisibility();

    QImage FBitmap;
    TktPictureHelperBS FPictureHelper;
    bool FIsChanging = false;
    bool FIsChanged = false;
    bool FAutoHide = true;
    bool FHiddenByAutoHide = false;
    bool FBitmapExists = false;
    bool FStretch = false;
    int32_t FUpdateCount = 0;
};

// Sender, the rectangle to highlight (changeable) and whether the handler drew it itself.
using TOnDrawDragHighlightEvent = std::function<void(QWidget& Sender, QRectF& aLocalRect, bool& Handled)>;

// A container that can size itself to its children (KTWinUtils::AutoSizeToChildren: their
// alignment, margins and the padding) and fills its background from a style lookup when it has
// one. While a drag is over it (with EnableDragHighlight) it draws the focus frame, which
// OnDrawDragHighlight may move or take over. Qt reports a child's moves only once it is shown,
// so sizing follows shown children.
class TktStyledLayout : public QWidget {
public:
    explicit TktStyledLayout(QWidget* Parent = nullptr) : QWidget(Parent) {}

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    void SetStyleLookup(const std::u16string& Lookup);
    // Sizes to the children when AutoSize is on; true when the size changed. A resize it makes
    // does not size again.
    bool AutoSizeToChildren();
    void AutoSizeRealign() { AutoSizeToChildren(); }

    bool EnableDragHighlight = false;
    TOnDrawDragHighlightEvent OnDrawDragHighlight;
    std::function<void(TktStyledLayout&)> OnPrepareForPaint;
    bool IsDragOver() const { return FIsDragOver; }
    // The drag highlight, drawn by paintEvent while a drag is over the layout.
    void DrawDragHighlight(QPainter& Painter);

protected:
    virtual void PrepareForPaint();
    void childEvent(QChildEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    bool FAutoSize = false;
    bool FDisableAutoSize = false;
    bool FIsDragOver = false;
    std::u16string FStyleLookup;
};
