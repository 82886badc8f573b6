#pragma once
// The slide box inside an output: the aspect dimensions a presentation computes from its wanted
// ratio, and the projection a graphics context offers between its spaces. The presentation wraps
// the context's projection with the slide-box scaling and offsets.
#include "base/system/KT.Geometry.h"
#include "graphics/geometry/KT.VectorRect.h"
#include "graphics/helpers/KT.AspectRatioText.h"

#include <cstdint>
#include <memory>

// Where the slide box lies inside the output (offsets as fractions of the output) and how much
// larger the output (or the target) is than the box in each direction.
struct TktContextAspectDims {
    double xOffset = 0;
    double yOffset = 0;
    double xFactor = 1;
    double yFactor = 1;
    double xFactorTar = 1;
    double yFactorTar = 1;

    bool operator==(const TktContextAspectDims&) const = default;
};

// The projection of a graphics context between element, value, mouse, screen and world space.
class IktContextDims {
public:
    virtual ~IktContextDims() = default;
    virtual TPointF ValToElement(const TPointF& Value, bool ValueZoomed) = 0;
    virtual TPointF MouseValToElement(const TPointF& Value, bool ValueZoomed) = 0;
    virtual TPointF MouseToElement(const TPointF& MousePoint) = 0;
    virtual TPointF ElementToValPt(const TPointF& Value, bool ResultZoomed) = 0;
    virtual TPointF ElementToVal(const TPointF& Value, bool ResultZoomed) = 0;
    virtual TktVectorRectF ElementToScreen(const TktVectorRectF& Rect) = 0;
    virtual TktVectorRectF ScreenToElement(const TktVectorRectF& Rect) = 0;
    virtual TktVectorRectF ElementToMouse(const TktVectorRectF& Rect) = 0;
    virtual TktVectorRectF ElementToWorld(const TktVectorRectF& Rect, const TktContextAspectDims& Dims) = 0;
    virtual TktVectorRectF ElementToWorldPaint(const TktVectorRectF& Rect, const TktContextAspectDims& Dims) = 0;
    virtual TktVectorRectF WorldToElement(const TktVectorRectF& Rect, const TktContextAspectDims& Dims) = 0;
};

// The aspect dimensions of a slide box of ratio Ratio (0: follow the output) in an output of
// OutputW x OutputH fitted into a target of TargetW x TargetH. With UseOutputAspect (the editor,
// whose output already has the slide's ratio) a wanted ratio is replaced by the output's.
// A zero output or target side leaves the defaults of that step; a zero-height output has ratio 0.
TktContextAspectDims CalcAspectDims(double Ratio, bool UseOutputAspect, int32_t OutputW, int32_t OutputH,
                                    int32_t TargetW, int32_t TargetH);

// Width over height rounded to 4 decimals; 0 for a zero height.
double OutputAspectOf(int32_t Width, int32_t Height);
