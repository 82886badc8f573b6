// Element geometry in screen pixels: rotated outer bounds, the rotate handle, hit tests of screen
// rectangles, the caret and the bookmark of an interactive change.
#include "graphics/polygons/KT.PolygonUtils.h"
#include "graphics/polygons/KT.PolygonWrap.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.SlideElements.h"

#include <cmath>

namespace {

int32_t RoundInt(double Value) {
    return static_cast<int32_t>(std::nearbyint(Value));
}

bool IsEmptyRect(const TktVectorRectF& R) {
    return R.Width == 0 && R.Height == 0;
}

} // namespace

TktVectorRectF TktSlideElement::ScreenOuterAngleDimsLow() const {
    return ScreenOuterDims().GetAngleRect(Rotation());
}

TktVectorRectF TktSlideElement::RotateIconRect() const {
    IktElementHost* host = Host();
    std::shared_ptr<IktTexture> icon = host ? host->RotateIconTexture() : nullptr;
    if (!icon || StaticElement())
        return {};
    const int32_t a = RoundInt(WindowScale() * 8);
    const TktVectorRectF screen = ScreenDims();
    const float tw = static_cast<float>(icon->Width()), th = static_cast<float>(icon->Height());
    return TktVectorRectF::Create(
        TPointF{screen.Left + screen.Width / 2 - tw / 2, screen.Top - th - static_cast<float>(a - 1) / 2}, tw,
        th);
}

bool TktSlideElement::IntersectsWith(const TRectF& ARect) const {
    // Positive angles turn clockwise on the screen, as the element is painted.
    const int32_t rotation = Rotation();
    TktVectorRectF r1 = ScreenDims();
    const float pad = static_cast<float>(RoundInt(WindowScale() * 4));
    r1.Inflate(pad, pad);
    const TPointF centre = r1.CenterPoint();
    if (IntersectsRotatedRect(ARect, r1.ToRectF(), rotation, centre))
        return true;
    if (FElementType != TktSlideElementType::etAudio) {
        const TktVectorRectF icon = RotateIconRect();
        if (!IsEmptyRect(icon)) {
            const TktVectorRectF r2 = icon.GetAngleRect(rotation, ScreenDims().CenterPoint());
            if (IntersectsRotatedRect(ARect, r2.ToRectF(), rotation, r2.CenterPoint()))
                return true;
        }
    }
    if (!HasPainters())
        return false;
    if (HasText() && FFocused) {
        const TktVectorRectF r3 = UnionVectorRect(ScreenOuterDims(), ForegroundPainter().MinMaxDims());
        if (IntersectsRotatedRect(ARect, r3.ToRectF(), ForegroundPainter().Rotation(), centre))
            return true;
    }
    if (HasShape()) {
        const TktVectorRectF r4 = UnionVectorRect(ScreenOuterDims(), ShapePainter().MinMaxDims());
        if (IntersectsRotatedRect(ARect, r4.ToRectF(), ShapePainter().PaintRotation(), centre))
            return true;
    }
    return false;
}

bool TktSlideElement::GetCaretDims(bool DragCaret, TktVectorRectF& CaretDims, bool WantRotated) const {
    IktElementHost* host = Host();
    if (!host || !host->HasRenderer() || !HasPainters())
        return false;
    TktVectorRectF caret;
    if (!ForegroundPainter().GetCaretDims(DragCaret, caret))
        return false;
    const double z = Zoom();
    const float height = static_cast<float>(
        RoundInt((static_cast<int32_t>(caret.Top + caret.Height) - static_cast<int32_t>(caret.Top)) * z));
    caret.Left = static_cast<float>(RoundInt(caret.Left * z));
    caret.Top = static_cast<float>(RoundInt(caret.Top * z));
    caret.Width = WindowScale() * 2;
    caret.Height = height;
    const TktVectorRectF screen = ScreenDims();
    const TktVectorRectF e = TktVectorRectF::Create(TPointF{std::trunc(screen.Left), std::trunc(screen.Top)},
                                                    std::trunc(screen.Width), std::trunc(screen.Height));
    if (!WantRotated) {
        caret.Left += e.Left;
        caret.Top += e.Top;
        CaretDims = caret;
        return true;
    }
    auto place = [&](TPointF Pt) {
        if (ForegroundPainter().IsPaintFlipped())
            Pt.X = e.Width - Pt.X;
        Pt.X += e.Left;
        Pt.Y += e.Top;
        const int32_t r = ForegroundPainter().Rotation();
        if (r != 0)
            Pt = TktVectorRectF::GetAnglePt(r, Pt, e.CenterPoint());
        return Pt;
    };
    const TPointF p1 = place({caret.Left, caret.Top});
    const TPointF p2 = place({caret.Left + caret.Width, caret.Top + caret.Height});
    CaretDims.Left = p1.X;
    CaretDims.Top = p1.Y;
    CaretDims.Width = p2.X - p1.X;
    CaretDims.Height = p2.Y - p1.Y;
    return true;
}

void TktSlideElement::BookMarkDims() {
    FBookMarkSelected = FSelected;
    FBookMarkRotated = false;
    FBookMarkDims = ScreenDims();
    FBookMarkOuterDims = ScreenOuterDims();
    FBookMarkAspect =
        FBookMarkDims.Height != 0 ? static_cast<double>(FBookMarkDims.Width) / FBookMarkDims.Height : 0;
}

void TktSlideElement::ResourceXYToScreen(TktElementPainterType Layer, TPointF& Pt) const {
    IktElementHost* host = Host();
    if (!host || !host->HasRenderer() || !HasPainters())
        return;
    TPointF pt = Pt;
    Painter(Layer).ResourceToElement(pt);
    const TktVectorRectF mouse = MouseDims();
    pt.X += mouse.Left;
    pt.Y += mouse.Top;
    if (host->ClientToScreen(pt))
        Pt = pt;
}

void TktSlideElement::GetPolygonWrapping(std::shared_ptr<IktPolygonWrap>& PolygonWrap,
                                         TPointF& Centerpoint) const {
    PolygonWrap = nullptr;
    IktElementHost* host = Host();
    const TPointF target = host ? host->TargetSize() : TPointF{0, 0};
    const TktElementDims dims = Dims();
    const float w = dims.Width * target.X, h = dims.Height * target.Y;
    PolygonWrap =
        std::make_shared<TktPolygonWrap>(TktPolygons{TPolygon{{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}});
    Centerpoint = {w / 2, h / 2};
}

std::shared_ptr<IktPolygonWrap>
TktSlideElement::GetPolygonWrappingBlendedRotation(int32_t ResourceRotation) const {
    std::shared_ptr<IktPolygonWrap> wrap;
    TPointF c;
    GetPolygonWrapping(wrap, c);
    if (!wrap || wrap->GetPolygons().empty())
        return wrap;
    const int32_t a = (((360 - Rotation() + ResourceRotation) % 360) + 360) % 360;
    const bool flipped = IsFlipped();
    const bool paintFlipped = HasPainters() && ForegroundPainter().IsPaintFlipped();
    if (a == 0 && !flipped && !paintFlipped)
        return wrap;
    auto place = [&](TPointF P) {
        if (flipped)
            P.X = 2 * c.X - P.X;
        if (a != 0)
            P = TktVectorRectF::GetAnglePt(a, P, c);
        if (paintFlipped)
            P.X = 2 * c.X - P.X;
        return P;
    };
    TktPolygons polygons = wrap->GetPolygons();
    for (TPolygon& polygon : polygons)
        for (TPointF& pt : polygon)
            pt = place(pt);
    return std::make_shared<TktPolygonWrap>(std::move(polygons));
}
