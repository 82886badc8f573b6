#include "render/core/CR.PresentationsRender.h"

#include "base/core/KT.Services.h"
#include "presentation/show/CR.ShowController.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache() {
    auto cache = std::make_shared<TaeRenderBitmapCache>();
    return std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{[cache] { return cache; }});
}

void RegisterShowTextRenderCache() {
    KTServices::Exchange<TktTextRenderCacheSource>(NewShowTextRenderCache());
}
