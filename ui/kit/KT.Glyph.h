#pragma once
// The picture control: draws its picture helper's picture at exactly the device-pixel size it
// occupies, and with AutoHide hides itself while it has nothing to show.
#include "ui/kit/KT.PictureHelper.h"

#include <QWidget>

#include <functional>

class TktGlyph : public QWidget {
public:
    explicit TktGlyph(QWidget* Parent = nullptr);

    TktPictureHelper& PictureHelper() { return FPictureHelper; }
    // Call after changing the picture helper: updates the visibility and repaints.
    void ImagesChanged();
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value);
    bool BitmapExists() const { return FBitmapExists; }
    std::function<void(TktGlyph&)> OnChanged;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateVisibility();

    TktPictureHelper FPictureHelper;
    bool FAutoHide = true;
    bool FBitmapExists = false;
};

// A container that can size itself to its visible children plus its padding (contents margins)
// and fills its background from a style lookup when it has one. Qt reports a child's moves only
// once it is shown, so sizing follows shown children.
class TktStyledLayout : public QWidget {
public:
    explicit TktStyledLayout(QWidget* Parent = nullptr) : QWidget(Parent) {}

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    void SetStyleLookup(const std::u16string& Lookup);
    // Sizes to the children when AutoSize is on; true when the size changed.
    bool AutoSizeToChildren();

protected:
    void childEvent(QChildEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FAutoSize = false;
    bool FDisableAutoSize = false;
    std::u16string FStyleLookup;
};
