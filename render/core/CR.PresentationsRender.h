#pragma once
// The rendering pipeline's services for the show model: the text render cache the controllers
// share. The renderer itself is CR.PresentationsRenderer.h.
#include <memory>

struct TktTextRenderCacheSource;

// The source of the show controllers' text render cache: one cache, which every controller made
// while it is installed shares.
std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache();
// Installs NewShowTextRenderCache() as the service TktTextRenderCacheSource, in place of any
// installed one. Start-up installs the source itself; tests and benchmarks call this.
void RegisterShowTextRenderCache();
