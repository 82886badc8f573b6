/*
 * Gives render data their default place, the element's screen rectangle, and a revision taken from
 * NextStyleRevision at construction and at each NewRevision, held in an atomic so that other
 * threads can read it.
 */
#include "presentation/elements/CR.ResourceDataPainting.h"

#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.StyleSections.h"

TktVectorRectF TktResourceDataPainting::GetPaintDims(TktSlideElement& Element) {
    return Element.ScreenDims();
}

TktVectorRectF TktResourceDataPainting::VectorCordsFillRotated(const TktVectorRectF& Fill, TktSlideElement&,
                                                               int32_t Angle) {
    return Fill.GetAngleRect(Angle);
}

TktResourceDataPainting::TktResourceDataPainting() : FRevision(NextStyleRevision()) {}

void TktResourceDataPainting::NewRevision() {
    FRevision.store(NextStyleRevision());
}
