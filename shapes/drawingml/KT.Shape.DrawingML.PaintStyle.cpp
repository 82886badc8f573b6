/*
 * Derives the shaded fill colours of a shape's paint style, manages the default style and converts
 * fill modes to and from their text names. The default lives in the services pool and is cloned
 * both when registered and when handed out, so neither the registering caller nor a later user can
 * change it through their own object. Shapes are reached through a cast to their DrawingML support
 * interface.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Numbers.h"
#include "base/core/KT.Services.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.Utils.h"

#include <algorithm>

namespace {

// The registered default, as the services pool keeps it.
struct TktDefaultShapePaintStyle {
    std::shared_ptr<IktShapePaintStyle> Style;
};

// The position of each name is cast to and from TktShapePaintFillStyle, so the order here must
// match the enum's values.
constexpr std::u16string_view FillTexts[] = {u"none", u"darken",      u"darkenLess",
                                             u"norm", u"lightenLess", u"lighten"};

} // namespace

IktShapeColorPtr TktShapeDrawingMLPaintStyle::GetFillColor(TktShapePaintFillStyle FillMode) const {
    float factor = 1.0f;
    switch (FillMode) {
    case TktShapePaintFillStyle::spfsClear:
        // Returns before FFillColor is read, so this mode works even when no fill colour is set.
        return ShapeColorFromRGBA(0, 0, 0, 0);
    case TktShapePaintFillStyle::spfsDarken:
        factor = 0.8f;
        break;
    case TktShapePaintFillStyle::spfsDarkenLess:
        factor = 0.9f;
        break;
    case TktShapePaintFillStyle::spfsLightenLess:
        factor = 1.1f;
        break;
    case TktShapePaintFillStyle::spfsLighten:
        factor = 1.2f;
        break;
    default:
        break;
    }
    int32_t h, l, s, a;
    FFillColor->GetHLSA(h, l, s, a);
    // Only the upper end needs a cap because no factor is negative: with lightness 230, lighten
    // gives 276 and is held at 255, while darken gives 184.
    const int32_t lightness = std::min(RoundEven(static_cast<double>(factor) * l), 255);
    return ShapeColorFromHLSA(h, lightness, s, a);
}

std::shared_ptr<IktShapePaintStyle> TktShapeDrawingMLPaintStyle::Clone() const {
    // The copy constructor shares the colour objects, so each is then replaced by its own clone.
    // All three colours must be set before this call, as they are dereferenced.
    auto copy = std::make_shared<TktShapeDrawingMLPaintStyle>(*this);
    copy->FStrokeColor = FStrokeColor->Clone();
    copy->FFillColor = FFillColor->Clone();
    copy->FTraceColor = FTraceColor->Clone();
    return copy;
}

std::shared_ptr<IktShapePaintStyle> DefaultShapePaintStyle() {
    if (const auto registered = KTServices::Find<TktDefaultShapePaintStyle>())
        return registered->Style->Clone();
    auto style = std::make_shared<TktShapeDrawingMLPaintStyle>();
    // A new style starts with null colours, so all three are filled in here to make the result
    // cloneable.
    style->SetFillColor(ShapeColorFromColor(15453831, 255));
    style->SetStrokeColor(ShapeColorFromColor(0, 255));
    style->SetStrokeSize(1.0f);
    style->SetAllowStroke(true);
    style->SetAllowFill(true);
    style->SetTracePaths(false);
    style->SetAlwaysTracePenPathEnd(false);
    style->SetTraceColor(ShapeColorFromColor(255, 255));
    style->SetLineCap(TktShapePaintLineCap::slcRound);
    style->SetLineJoin(TktShapePaintLineJoin::sljRound);
    style->SetStrokeAlignment(TktShapePaintStrokeAlignment::ssaCenter);
    return style;
}

void SetDefaultShapePaintStyle(const std::shared_ptr<IktShapePaintStyle>& Style) {
    KTServices::Exchange<TktDefaultShapePaintStyle>(
        Style ? std::make_shared<TktDefaultShapePaintStyle>(TktDefaultShapePaintStyle{Style->Clone()})
              : nullptr);
}

void SetShapePaintStyle(const std::shared_ptr<IktShape>& Shape,
                        const std::shared_ptr<IktShapePaintStyle>& Style) {
    // A null shape, one without DrawingML support or a null style leaves everything unchanged,
    // with no error.
    if (auto support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape); support && Style)
        support->SetPaintStyle(Style);
}

std::shared_ptr<IktShapePaintStyle> GetShapePaintStyle(const std::shared_ptr<IktShape>& Shape) {
    const auto support = std::dynamic_pointer_cast<IktShapeDrawingMLSupport>(Shape);
    return support ? support->GetPaintStyle() : nullptr;
}

TktShapePaintFillStyle FillStyleFromText(std::u16string_view Text) {
    for (size_t i = 0; i < std::size(FillTexts); ++i)
        if (FillTexts[i] == Text)
            return static_cast<TktShapePaintFillStyle>(i);
    throw TraceRaise(EktDrawingMLException(Format(u"Invalid fill mode %s", {std::u16string(Text)})));
}

std::u16string FillStyleToText(TktShapePaintFillStyle Style) {
    // A negative value turns into a huge index, so the single comparison below rejects both ends
    // of the range.
    const auto index = static_cast<size_t>(Style);
    if (index >= std::size(FillTexts))
        throw TraceRaise(
            EktDrawingMLException(Format(u"Invalid fill style (%d)", {static_cast<int32_t>(index)})));
    return std::u16string(FillTexts[index]);
}
