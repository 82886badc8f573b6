#include "presentation/elements/CR.ResourceDataPainting.h"

#include "presentation/elements/CR.SlideElements.h"

#include <mutex>

bool TktResourceDataPainting::Prepare(bool /*Force*/, TktSlideElement* /*Element*/,
                                      TktShowResource* /*Resource*/) {
    FPrepared = true;
    return false;
}

std::shared_ptr<IktTexture> TktResourceDataPainting::GetTexture() {
    std::lock_guard<TktCriticalSection> lock(FResourceLock);
    return FTexture;
}

void TktResourceDataPainting::SetTexture(std::shared_ptr<IktTexture> Value) {
    std::lock_guard<TktCriticalSection> lock(FResourceLock);
    FTexture = std::move(Value);
}

std::shared_ptr<IktTexture> TktResourceDataPainting::GetPosterFrameTexture() {
    std::lock_guard<TktCriticalSection> lock(FResourceLock);
    return FPosterFrameTexture;
}

void TktResourceDataPainting::SetPosterFrameTexture(std::shared_ptr<IktTexture> Value) {
    std::lock_guard<TktCriticalSection> lock(FResourceLock);
    FPosterFrameTexture = std::move(Value);
}

TktVectorRectF TktResourceDataPainting::GetPaintDims(TktSlideElement& Element) {
    return Element.ScreenDims();
}

TktVectorRectF TktResourceDataPainting::VectorCordsFillRotated(const TktVectorRectF& Fill, TktSlideElement&,
                                                               int32_t Angle) {
    return Fill.GetAngleRect(Angle);
}
