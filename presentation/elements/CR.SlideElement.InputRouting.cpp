// Input and playback routing: the element hands keys, pointer and drag events and the operator's
// playback commands to its painters in a fixed order, each painter getting the element's point
// converted into its own resource space. Static elements ignore the pointer's down, move and up,
// so they cannot be dragged or edited with it.
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <algorithm>
#include <initializer_list>

namespace {

using PT = TktElementPainterType;

constexpr std::initializer_list<PT> ShapeForeground = {PT::eptShape, PT::eptForeground};
constexpr std::initializer_list<PT> ShapeForegroundBackground = {PT::eptShape, PT::eptForeground,
                                                                 PT::eptBackground};
constexpr std::initializer_list<PT> BackgroundForegroundShape = {PT::eptBackground, PT::eptForeground,
                                                                 PT::eptShape};

} // namespace

bool TktSlideElement::HasTextData() const {
    if (!HasPainters())
        return false;
    const auto& data = ForegroundPainter().ResourceData();
    return data && data->ResourceType() == TktShowResourceType::rtText;
}

bool TktSlideElement::HasShapeData() const {
    return HasShape() && ShapePainter().ResourceData() != nullptr;
}

bool TktSlideElement::HasLinearFill() const {
    if (!HasPainters())
        return false;
    const TktShowResource* background = BackgroundPainter().Resource();
    return background && background->ResourceType() == TktShowResourceType::rtGradient;
}

bool TktSlideElement::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (!HasPainters())
        return false;
    for (PT layer : ShapeForegroundBackground)
        if (Painter(layer).KeyDown(Key, Shift))
            return true;
    return false;
}

bool TktSlideElement::TextInput(const std::u16string& Text) {
    return HasTextData() && ForegroundPainter().TextInput(Text);
}

bool TktSlideElement::ContextPopup(TPointF& Pt, void* Menu) {
    if (!HasPainters())
        return false;
    for (PT layer : ShapeForeground) {
        TPointF r = Pt;
        ScreenToResource(layer, r);
        const TPointF d{Pt.X - r.X, Pt.Y - r.Y};
        if (Painter(layer).ContextPopup(r, Menu)) {
            // The pop-up place back in screen space.
            Pt = {d.X + r.X, d.Y + r.Y};
            return true;
        }
    }
    return false;
}

bool TktSlideElement::MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    if (!HasPainters() || StaticElement())
        return false;
    for (PT layer : ShapeForeground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        if (Painter(layer).MouseDown(Button, Shift, pt, Cursor))
            return true;
    }
    return false;
}

bool TktSlideElement::MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    if (!HasPainters() || StaticElement())
        return false;
    for (PT layer : ShapeForegroundBackground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        if (Painter(layer).MouseMove(Shift, pt, Cursor))
            return true;
    }
    return false;
}

bool TktSlideElement::MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    if (!HasPainters() || StaticElement())
        return false;
    for (PT layer : ShapeForeground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        if (Painter(layer).MouseUp(Button, Shift, pt, Cursor))
            return true;
    }
    return false;
}

uint8_t TktSlideElement::HitTest(const TPointF& Pt) {
    if (!HasPainters())
        return 0;
    for (PT layer : ShapeForegroundBackground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        if (const uint8_t hit = Painter(layer).HitTest(pt))
            return hit;
    }
    return 0;
}

void TktSlideElement::DragOver(void* DataObject, const TPointF& Pt, int32_t& Operation) {
    if (!HasPainters())
        return;
    for (PT layer : ShapeForegroundBackground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        Painter(layer).DragOver(DataObject, pt, Operation);
        if (Operation != 0)
            return;
    }
}

bool TktSlideElement::DragDrop(void* DataObject, const TPointF& Pt) {
    if (!HasPainters())
        return false;
    for (PT layer : ShapeForegroundBackground) {
        TPointF pt = Pt;
        ScreenToResource(layer, pt);
        if (Painter(layer).DragDrop(DataObject, pt))
            return true;
    }
    return false;
}

void TktSlideElement::DragLeave() {
    if (HasPainters())
        for (PT layer : ShapeForegroundBackground)
            Painter(layer).DragLeave();
}

void TktSlideElement::ElementHidden() {
    if (HasPainters())
        for (PT layer : BackgroundForegroundShape)
            Painter(layer).ElementHidden();
}

void TktSlideElement::VisibilityChanged() {
    if (HasPainters())
        for (PT layer : BackgroundForegroundShape)
            Painter(layer).VisibilityChanged();
}

// ---- playback ----

void TktSlideElement::PlayPrev() {
    if (HasPainters())
        ForegroundPainter().PlayPrev();
}

void TktSlideElement::PlayNext() {
    if (HasPainters())
        ForegroundPainter().PlayNext();
}

void TktSlideElement::SeekEnd() {
    if (HasPainters())
        ForegroundPainter().SeekEnd();
}

bool TktSlideElement::SeekStart(bool Rewinding) {
    return HasPainters() && ForegroundPainter().SeekStart(Rewinding);
}

void TktSlideElement::GotoStart() {
    ForEachPainter([](TktElementPainter& P) { P.GotoStart(); });
}

void TktSlideElement::SetAtEndOfSlide() {
    ForEachPainter([](TktElementPainter& P) { P.SetAtEndOfSlide(); });
}

int64_t TktSlideElement::Duration() const {
    if (!HasPainters() || Hidden())
        return 0;
    return std::max(BackgroundPainter().Duration(), ForegroundPainter().Duration());
}

int64_t TktSlideElement::Progress() const {
    if (!HasPainters() || Hidden())
        return 0;
    return std::max(BackgroundPainter().Progress(), ForegroundPainter().Progress());
}

void TktSlideElement::SetProgress(int64_t Value) {
    if (!HasPainters())
        return;
    BackgroundPainter().SetProgress(Value);
    ForegroundPainter().SetProgress(Value);
}
