#include "presentation/elements/CR.ResourceDataPainting.h"

#include "presentation/elements/CR.SlideElements.h"

TktVectorRectF TktResourceDataPainting::GetPaintDims(TktSlideElement& Element) {
    return Element.ScreenDims();
}

TktVectorRectF TktResourceDataPainting::VectorCordsFillRotated(const TktVectorRectF& Fill, TktSlideElement&,
                                                               int32_t Angle) {
    return Fill.GetAngleRect(Angle);
}
