#pragma once
// The rendering pipeline's services for the show model: the text render cache the controllers
// share and the factory of their renderers. The renderer itself is CR.PresentationsRenderer.h.
#include <memory>

struct TktTextRenderCacheSource;
struct TktPresentationsRendererFactory;
class IktShowControllerPainter;

// The source of the show controllers' text render cache: one cache, which every controller made
// while it is installed shares.
std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache();
// Installs NewShowTextRenderCache() as the service TktTextRenderCacheSource, in place of any
// installed one. Start-up installs the source itself; tests and benchmarks call this.
void RegisterShowTextRenderCache();
// The painting steps of a frame, forwarded to the show controller's own.
std::shared_ptr<IktShowControllerPainter> NewShowControllerFramePainter();
// Makes a TktPresentationsRenderer for the controllers, painting them through
// NewShowControllerFramePainter(); a master that is not one is refused
// (EInvalidArgumentException).
std::shared_ptr<TktPresentationsRendererFactory> NewPresentationsRendererFactory();
