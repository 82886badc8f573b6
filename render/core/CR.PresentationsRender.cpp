/*
 * Builds the services through which show controllers get drawn: one shared text render cache, a
 * painter without state and a factory for renderers. The factory gives each new renderer the
 * painter straight after construction, and the painter hands every step of a frame back to the
 * controller it is called with.
 */
#include "render/core/CR.PresentationsRender.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Services.h"
#include "presentation/show/CR.ShowController.h"
#include "render/core/CR.PresentationsRenderer.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache() {
    auto cache = std::make_shared<TaeRenderBitmapCache>();
    // The lambda owns the cache by value, so the cache lives as long as the source and each call
    // returns the same object.
    return std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{[cache] { return cache; }});
}

void RegisterShowTextRenderCache() {
    KTServices::Exchange<TktTextRenderCacheSource>(NewShowTextRenderCache());
}

namespace {

// A frame's painting steps are the controller's own.
class TktShowControllerFramePainter : public IktShowControllerPainter {
public:
    void BeginPaint(TktShowController& C) override { C.BeginPaint(); }
    void Prepare(TktShowController& C) override { C.Prepare(); }
    void Render(TktShowController& C) override { C.Render(); }
    void EndPaint(TktShowController& C) override { C.EndPaint(); }
    bool CanSkipFrameRender(TktShowController& C, int32_t& LastFrameSum) override {
        return C.CanSkipFrameRender(LastFrameSum);
    }
    // A controller counts as in transition exactly while it has a transition handle.
    bool InTransition(TktShowController& C) override { return C.TransitionHandle() != nullptr; }
    void PaintThumbnail(TktShowController& C) override { C.PaintThumbnail(); }
    void UpdateClipping(TktShowController& C) override { C.UpdateClipping(); }
    void ZoomChanged(TktShowController& C) override { C.CheckScreenZoom(); }
    void RenderLastState(TktShowController& C) override { C.RenderLastState(); }
    void RenderActiveState(TktShowController& C) override { C.RenderActiveState(); }
    bool Ready(TktShowController& C) override { return C.Ready(); }
};

} // namespace

std::shared_ptr<IktShowControllerPainter> NewShowControllerFramePainter() {
    return std::make_shared<TktShowControllerFramePainter>();
}

std::shared_ptr<TktPresentationsRendererFactory> NewPresentationsRendererFactory() {
    auto create = [](TktPresentationDisplayMode DisplayMode, TktPresentationDisplayType DisplayType,
                     IktPresentationsRenderer* Master) -> std::unique_ptr<IktPresentationsRenderer> {
        auto* master = dynamic_cast<TktPresentationsRenderer*>(Master);
        // A null master is allowed and makes a root renderer; only a non-null master that fails
        // the cast is refused.
        if (Master && !master)
            throw TraceRaise(
                EInvalidArgumentException(u"The master renderer is not a presentations renderer"));
        auto renderer = std::make_unique<TktPresentationsRenderer>(DisplayMode, DisplayType, master);
        // Without a painter the renderer would draw no controller: its PaintController returns
        // before BeginPaint.
        renderer->SetShowControllerPainter(NewShowControllerFramePainter());
        return renderer;
    };
    return std::make_shared<TktPresentationsRendererFactory>(TktPresentationsRendererFactory{create});
}
