#pragma once
// TktShapeDrawingMLPaintStyle: fill, line and trace settings of a DrawingML shape, with the fill
// shades of the path fill modes. Colours are shared references; Clone copies them.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <string>
#include <string_view>

class TktShapeDrawingMLPaintStyle : public IktShapePaintStyle {
public:
    // The fill colour shaded for FillMode: lightness scaled by the mode's factor, capped at 255.
    IktShapeColorPtr GetFillColor(TktShapePaintFillStyle FillMode) const override;
    IktShapeColorPtr GetFillColor() const override { return FFillColor; }
    IktShapeColorPtr GetStrokeColor() const override { return FStrokeColor; }
    float GetStrokeSize() const override { return FStrokeSize; }
    bool GetAllowStroke() const override { return FAllowStroke; }
    bool GetAllowFill() const override { return FAllowFill; }
    bool GetTracePaths() const override { return FTracePaths; }
    bool GetAlwaysTracePenPathEnd() const override { return FAlwaysTracePenPathEnd; }
    IktShapeColorPtr GetTraceColor() const override { return FTraceColor; }
    TktShapePaintLineCap GetLineCap() const override { return FLineCap; }
    TktShapePaintLineJoin GetLineJoin() const override { return FLineJoin; }
    TktShapePaintStrokeAlignment GetStrokeAlignment() const override { return FStrokeAlign; }
    void SetFillColor(const IktShapeColorPtr& ShapeColor) override { FFillColor = ShapeColor; }
    void SetStrokeColor(const IktShapeColorPtr& ShapeColor) override { FStrokeColor = ShapeColor; }
    void SetStrokeSize(float PixelWidth) override { FStrokeSize = PixelWidth; }
    void SetAllowStroke(bool Value) override { FAllowStroke = Value; }
    void SetAllowFill(bool Value) override { FAllowFill = Value; }
    void SetTracePaths(bool Value) override { FTracePaths = Value; }
    void SetAlwaysTracePenPathEnd(bool Value) override { FAlwaysTracePenPathEnd = Value; }
    void SetTraceColor(const IktShapeColorPtr& ShapeColor) override { FTraceColor = ShapeColor; }
    void SetLineCap(TktShapePaintLineCap LineCap) override { FLineCap = LineCap; }
    void SetLineJoin(TktShapePaintLineJoin LineJoin) override { FLineJoin = LineJoin; }
    void SetStrokeAlignment(TktShapePaintStrokeAlignment StrokeAlignment) override {
        FStrokeAlign = StrokeAlignment;
    }
    std::shared_ptr<IktShapePaintStyle> Clone() const override;

private:
    float FStrokeSize = 0;
    IktShapeColorPtr FStrokeColor;
    IktShapeColorPtr FFillColor;
    bool FAllowStroke = false;
    bool FAllowFill = false;
    bool FTracePaths = false;
    bool FAlwaysTracePenPathEnd = false;
    IktShapeColorPtr FTraceColor;
    TktShapePaintLineCap FLineCap = TktShapePaintLineCap::slcButt;
    TktShapePaintLineJoin FLineJoin = TktShapePaintLineJoin::sljMiter;
    TktShapePaintStrokeAlignment FStrokeAlign = TktShapePaintStrokeAlignment::ssaCenter;
};

// A new style: a clone of the registered default, or the built-in defaults.
std::shared_ptr<IktShapePaintStyle> DefaultShapePaintStyle();
// Registers a clone of Style as the default (kept in the services pool); null removes it.
void SetDefaultShapePaintStyle(const std::shared_ptr<IktShapePaintStyle>& Style);
void SetShapePaintStyle(const std::shared_ptr<IktShape>& Shape,
                        const std::shared_ptr<IktShapePaintStyle>& Style);
std::shared_ptr<IktShapePaintStyle> GetShapePaintStyle(const std::shared_ptr<IktShape>& Shape);
// "none", "darken", "darkenLess", "norm", "lightenLess", "lighten", compared exactly.
TktShapePaintFillStyle FillStyleFromText(std::u16string_view Text);
std::u16string FillStyleToText(TktShapePaintFillStyle Style);
