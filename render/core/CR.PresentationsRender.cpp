#include "render/core/CR.PresentationsRender.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "presentation/show/CR.ShowController.h"
#include "render/core/CR.PresentationsRenderer.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache() {
    auto cache = std::make_shared<TaeRenderBitmapCache>();
    return std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{[cache] { return cache; }});
}

void RegisterShowTextRenderCache() {
    KTServices::Exchange<TktTextRenderCacheSource>(NewShowTextRenderCache());
}

std::shared_ptr<TktPresentationsRendererFactory> NewPresentationsRendererFactory() {
    auto create = [](TktPresentationDisplayMode DisplayMode, TktPresentationDisplayType DisplayType,
                     IktPresentationsRenderer* Master) -> std::unique_ptr<IktPresentationsRenderer> {
        auto* master = dynamic_cast<TktPresentationsRenderer*>(Master);
        if (Master && !master)
            throw TraceRaise(
                EInvalidArgumentException(u"The master renderer is not a presentations renderer"));
        return std::make_unique<TktPresentationsRenderer>(DisplayMode, DisplayType, master);
    };
    return std::make_shared<TktPresentationsRendererFactory>(TktPresentationsRendererFactory{create});
}
