/*
 * Sets the starting colours and widths for drawing shape handles, and hands them out either as a
 * fresh object or as the one shared through the services pool.
 */
#include "shapes/core/KT.Shape.HandleVisibleProps.h"

#include "base/core/KT.Services.h"
#include "shapes/core/KT.Shape.Color.h"

// Each colour is a new object even where two have equal values, so changing one in place leaves
// the others alone.
TktShapeAdjustmentHandleVisibleProperties::TktShapeAdjustmentHandleVisibleProperties()
    : FOuterStrokeColor(ShapeColorFromRGBA(0, 0, 0, 255)),
      FOuterBoundsLineColor(ShapeColorFromRGBA(128, 128, 128, 255)), FOuterBoundsLineWidth(1.0f),
      FOuterOuterFillColor(ShapeColorFromRGBA(255, 255, 255, 255)),
      FPointStrokeColor(ShapeColorFromRGBA(0, 0, 0, 255)),
      FPointFillColor(ShapeColorFromRGBA(255, 255, 0, 255)), FPointSize(8.0f), FPointStrokeWidth(1.0f),
      FControlLineColor(ShapeColorFromRGBA(255, 0, 0, 200)), FControlLineWidth(1.0f),
      FControlPointStrokeColor(ShapeColorFromRGBA(0, 0, 0, 255)),
      FControlPointFillColor(ShapeColorFromRGBA(255, 255, 255, 255)) {}

// Gives a separate object, for a look that can be altered without reaching other holders.
std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> NewHandleVisibleProperties() {
    return std::make_shared<TktShapeAdjustmentHandleVisibleProperties>();
}

std::shared_ptr<IktShapeAdjustmentHandleVisibleProperties> DefaultHandleVisibleProperties() {
    return KTServices::FindOrInstall<IktShapeAdjustmentHandleVisibleProperties>(NewHandleVisibleProperties);
}
