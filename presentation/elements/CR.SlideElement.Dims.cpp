// Element dims in slide fractions: setting them with undo, the text margins in target pixels and
// the text push by which content keeps clear of small elements on the top or bottom edge.
#include "base/undo/KT.UndoStack.h"
#include "graphics/context/KT.ContextDims.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <algorithm>
#include <cmath>

namespace {

// Six decimal places, halves to the even neighbour (the default rounding mode).
float Round6(float Value) {
    return static_cast<float>(std::nearbyint(static_cast<double>(Value) * 1e6) / 1e6);
}

double AsNumber(const TVariant& V) {
    switch (V.VarType()) {
    case varDouble:
    case varDate:
        return V.VDouble();
    case varSingle:
        return V.VSingle();
    case varEmpty:
    case varNull:
    case varUString:
    case varBoolean:
        return 0;
    default:
        return static_cast<double>(V.VInt());
    }
}

const std::u16string MarginsSection = u"Text_Margins";

} // namespace

void TktSlideElement::NotifyDimsChanged() {
    if (!DoUpdateAction(2))
        return;
    ++FDimsChangeCount;
    FPrepared = false;
    if (FOwner && FOwner->OnElementNotice)
        FOwner->OnElementNotice(*this, TktElementNotice::enChanged);
}

TktElementDims TktSlideElement::Dims() const {
    const TktSlideElement* owner = this;
    // A master chain that loops back ends with the element reached last.
    for (int32_t depth = 0; depth < 64 && !owner->IsMasterOverride(TktMasterOverrideFlag::mofDims); ++depth) {
        const TktSlideElement* master = owner->ResolveMasterElement(2, true);
        if (master == owner)
            break;
        owner = master;
    }
    return owner->FDims;
}

void TktSlideElement::SetPosition(float X, float Y, float Width, float Height) {
    X = Round6(X);
    Y = Round6(Y);
    Width = Round6(Width);
    Height = Round6(Height);
    if (Width < 0) {
        X = Round6(X + Width);
        Width = -Width;
    }
    if (Height < 0) {
        Y = Round6(Y + Height);
        Height = -Height;
    }
    bool changed = false;
    {
        TUpdateBracket bracket(*this);
        if (Fuid == u"COPYRIGHT" && Y + Height != 1)
            Y = 1 - Height; // the copyright line sits on the bottom edge
        const TktElementDims value{X, Y, Width, Height};
        if (value == FDims)
            return;
        changed = true;
        StyleUndoBegin(true, u"se-set-position", u"Element Position");
        if (FInDimsChange)
            AddMasterOverride(TktMasterOverrideFlag::mofDims);
        if (Width != FDims.Width || Height != FDims.Height)
            InvalidateAutoSizeRevision();
        if (auto action = StyleUndoAction(u"se-set-position", u"Element Position")) {
            SetUndoActionRect(*action, FDims.X, FDims.Y, FDims.Width, FDims.Height, u"pos-before-");
            SetUndoActionRect(*action, X, Y, Width, Height, u"pos-after-");
        }
        SetPositionLow(value);
        if (IktElementHost* host = Host())
            host->ClearMaintainSpacing();
        StyleUndoEnd();
    }
    if (changed)
        NotifyDimsChanged();
}

// ---- margins ----

float TktSlideElement::AutoSizeScale() const {
    auto* text = dynamic_cast<TktTextResource*>(HasPainters() ? ForegroundResource() : nullptr);
    if (!text)
        return 1;
    float factor = 1, baseLine = 0;
    int32_t style = 0;
    return text->Text().AutoSizeFactorExists(factor, baseLine, style) ? factor : 1;
}

namespace {

TPointF TargetOf(const TktSlideElement& Element) {
    IktElementHost* host = Element.Host();
    return host ? host->TargetSize() : TPointF{0, 0};
}

} // namespace

float TktSlideElement::MarginLeft() const {
    return static_cast<float>(TargetOf(*this).X * AsNumber(GetStylePropertyValue(MarginsSection, u"Left")));
}
float TktSlideElement::MarginRight() const {
    return static_cast<float>(TargetOf(*this).X * AsNumber(GetStylePropertyValue(MarginsSection, u"Right")));
}
float TktSlideElement::MarginTop() const {
    return static_cast<float>(TargetOf(*this).Y * AsNumber(GetStylePropertyValue(MarginsSection, u"Top")));
}
float TktSlideElement::MarginBottom() const {
    return static_cast<float>(TargetOf(*this).Y * AsNumber(GetStylePropertyValue(MarginsSection, u"Bottom")));
}

namespace {

TktVectorRectF Corners(float X1, float Y1, float X2, float Y2) {
    TktVectorRectF r;
    r.Left = X1;
    r.Top = Y1;
    r.Width = X2 - X1;
    r.Height = Y2 - Y1;
    return r;
}

} // namespace

TktVectorRectF TktSlideElement::Margin() const {
    return Corners(MarginLeft(), MarginTop(), MarginRight(), MarginBottom());
}
float TktSlideElement::MarginLeftScaled() const {
    return MarginLeft() * AutoSizeScale();
}
float TktSlideElement::MarginTopScaled() const {
    return MarginTop() * AutoSizeScale();
}
float TktSlideElement::MarginRightScaled() const {
    return MarginRight() * AutoSizeScale();
}
float TktSlideElement::MarginBottomScaled() const {
    return MarginBottom() * AutoSizeScale();
}
TktVectorRectF TktSlideElement::MarginScaled() const {
    return Corners(MarginLeftScaled(), MarginTopScaled(), MarginRightScaled(), MarginBottomScaled());
}
float TktSlideElement::MarginXScaled() const {
    return MarginLeftScaled() + MarginRightScaled();
}
float TktSlideElement::MarginYScaled() const {
    return MarginTopScaled() + MarginBottomScaled();
}

float TktSlideElement::MarginTopPush() const {
    float top = 0, bottom = 0;
    const_cast<TktSlideElement*>(this)->CheckMarginPush(top, bottom, false);
    return TargetOf(*this).Y * top;
}

float TktSlideElement::MarginBottomPush() const {
    float top = 0, bottom = 0;
    const_cast<TktSlideElement*>(this)->CheckMarginPush(top, bottom, false);
    return TargetOf(*this).Y * bottom;
}

TktVectorRectF TktSlideElement::MarginPush() const {
    float top = 0, bottom = 0;
    const_cast<TktSlideElement*>(this)->CheckMarginPush(top, bottom, false);
    const float height = TargetOf(*this).Y;
    return Corners(0, height * top, 0, height * bottom);
}

void TktSlideElement::GetMarginDetails(TktVectorRectF& AMargin, TktVectorRectF& AMarginScaled,
                                       TktVectorRectF& AMarginPush) const {
    AMargin = Margin();
    AMarginScaled = MarginScaled();
    AMarginPush = MarginPush();
}

TktVectorRectF TktSlideElement::GetElementMarginsScaled() const {
    const float zoom = Zoom();
    return Corners(MarginLeftScaled() * zoom, (MarginTopScaled() + MarginTopPush()) * zoom,
                   MarginRightScaled() * zoom, (MarginBottomScaled() + MarginBottomPush()) * zoom);
}

// ---- text push ----

bool TktSlideElement::CheckMarginPush(float& TopPush, float& BottomPush, bool Store) {
    TopPush = 0;
    BottomPush = 0;
    if (GetThemeElementInfo(Fuid).PushType != TktThemePushType::tptTarget)
        return false;
    const TktElementDims target = Dims();
    if (target.Height != 0 && FOwner) {
        for (const TThemeElementInfo& row : ThemeElementTable()) {
            if (row.PushType != TktThemePushType::tptSource)
                continue;
            TktSlideElement* source = FOwner->FindByUID(row.UID);
            if (!source || source == this || source->Hidden() || !source->HasText())
                continue;
            auto* text = dynamic_cast<TktTextResource*>(source->ForegroundResource());
            if (row.UID != u"NEXT_SLIDE" && (!text || text->Text().IsEmptyText()))
                continue;
            const TktElementDims u = source->Dims();
            const float tRight = target.X + target.Width, uRight = u.X + u.Width;
            const bool overlap = (target.X >= u.X && target.X <= uRight) ||
                                 (tRight >= u.X && tRight <= uRight) || (u.X >= target.X && u.X <= tRight) ||
                                 (uRight >= target.X && uRight <= tRight);
            if (!(u.Height < 0.5f) || !overlap)
                continue;
            const float uBottom = u.Y + u.Height, tBottom = target.Y + target.Height;
            if (std::fabs(u.Y) <= 0.005f) {
                if (target.Y >= -0.005f && uBottom > target.Y)
                    TopPush = std::max(TopPush, uBottom - target.Y);
            } else if (std::fabs(uBottom - 1) <= 0.005f && tBottom <= 1.005f && tBottom > u.Y) {
                BottomPush = std::max(BottomPush, tBottom - u.Y);
            }
        }
    }
    TopPush = std::max(TopPush, 0.0f);
    BottomPush = std::max(BottomPush, 0.0f);
    TktPropertySet* own = OwnSection(MarginsSection, false);
    auto differs = [own](const char16_t* Key, float Value) {
        return !own || !own->Contains(Key) || AsNumber(own->GetPropertyValue(Key, TVariant())) != Value;
    };
    const bool changed = differs(u"$top$", TopPush) || differs(u"$bottom$", BottomPush);
    if (Store && changed) {
        TktPropertySet* section = OwnSection(MarginsSection, true);
        section->SetPropertyValue(u"$top$", TktFieldType::Numeric, TVariant(static_cast<double>(TopPush)));
        section->SetPropertyValue(u"$bottom$", TktFieldType::Numeric,
                                  TVariant(static_cast<double>(BottomPush)));
    }
    return changed;
}

// ---- target dims ----

TktVectorRectF TktSlideElement::TargetDims() const {
    const TPointF target = TargetOf(*this);
    const TktElementDims dims = Dims();
    const float scale = OutputScale() != 0 ? OutputScale() : 1;
    return TktVectorRectF::Create(TPointF{dims.X * target.X / scale, dims.Y * target.Y / scale},
                                  dims.Width * target.X / scale, dims.Height * target.Y / scale);
}

void TktSlideElement::SetTargetDims(const TktVectorRectF& Value) {
    const TPointF target = TargetOf(*this);
    if (target.X == 0 || target.Y == 0)
        return; // no target to measure against
    const float scale = OutputScale();
    SetPosition(Value.Left * scale / target.X, Value.Top * scale / target.Y, Value.Width * scale / target.X,
                Value.Height * scale / target.Y);
}

TktVectorRectF TktSlideElement::TargetDimsRotated() const {
    const TktVectorRectF dims = TargetDims();
    const TktVectorRectF turned = dims.GetAngleRect(Rotation());
    return TktVectorRectF::Create(TPointF{turned.Left, turned.Top}, dims.Width, dims.Height);
}

void TktSlideElement::SetTargetDimsRotated(const TktVectorRectF& Value) {
    const TktVectorRectF current = TargetDimsRotated();
    const TktVectorRectF dims = TargetDims();
    const float dx = current.Left - Value.Left, dy = current.Top - Value.Top;
    SetTargetDims(TktVectorRectF::Create(TPointF{dims.Left - dx, dims.Top - dy}, Value.Width, Value.Height));
}

// ---- clip rectangle ----

TPointF TktSlideElement::ShadowScreenOffset() const {
    const double angle = ShadowAngle() * M_PI / 180;
    const TPointF polar{static_cast<float>(ShadowOffset() * std::cos(angle)),
                        static_cast<float>(-ShadowOffset() * std::sin(angle))};
    IktElementHost* host = Host();
    return host ? host->ValToScreen(polar) : polar;
}

TktVectorRectF TktSlideElement::ClipRect() const {
    const TktVectorRectF b = GetPaintExtent(false, true, true, true);
    std::shared_ptr<IktContext> context = Context();
    if (!context || !context->Dims())
        return b;
    const TktVectorRectF v = context->Dims()->ClipRect();
    if (v.Width == 0 || v.Height == 0 || !v.SameCoordinateSystem(b))
        return {};
    TktVectorRectF r;
    bool found = TktVectorRectF::Intersect(r, v, b) && r.Width > 0 && r.Height > 0;
    if (found && r == b)
        return r; // wholly on the output
    auto unite = [&](TktVectorRectF S) {
        if (!TktVectorRectF::Intersect(S, S, b) || S.Width <= 0 || S.Height <= 0)
            return;
        r = found ? TktVectorRectF::Union(r, S) : S;
        found = true;
    };
    // The parts whose shadow lands on the output.
    if (Shadow() && ShadowOpacity() != 0) {
        const TPointF d = ShadowScreenOffset();
        const float grow = ShadowRadius() == 0 ? 0 : std::max(1.0f, std::nearbyint(ShadowRadius() * Zoom()));
        TktVectorRectF s = v;
        s.Inflate(grow, grow);
        s.Offset(-d.X, -d.Y);
        unite(s);
    }
    // The parts whose mirror image lands on the output below the element.
    if (Reflection() && ReflectionOpacity() != 0 && v.GetBottom() > b.GetBottom()) {
        const float dist = static_cast<float>(ReflectionDistance()) * Zoom();
        const float blur = static_cast<float>(ReflectionBlur()) * Zoom();
        TktVectorRectF p = v;
        if (b.GetBottom() > p.Top)
            p.SetTop(b.GetBottom());
        TktVectorRectF q = p;
        q.Offset(0, -p.Height);
        if (p.Top > b.GetBottom())
            q.Offset(0, 2 * (p.Top - b.GetBottom()));
        q.Inflate(blur, blur);
        q.Offset(0, dist);
        unite(q);
    }
    return found ? r : TktVectorRectF{};
}
