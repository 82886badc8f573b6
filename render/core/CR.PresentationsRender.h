#pragma once
// The rendering pipeline's services for the show model: the text-default table and the text
// render cache the controllers share. The renderer itself is CR.PresentationsRenderer.h.
#include "base/settings/KT.PropertySet.h"
#include "base/synchronization/KT.CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

// Shares equal text-default property sets by their hash.
class TktTextDefaultHashTable {
public:
    // The shared set equal to Set (by Hash), adding Set when none is.
    std::shared_ptr<TktPropertySet> Share(uint32_t Hash, std::shared_ptr<TktPropertySet> Set);
    int32_t Count() const noexcept { return static_cast<int32_t>(FSets.size()); }

private:
    std::unordered_map<uint32_t, std::shared_ptr<TktPropertySet>> FSets;
};

struct TktTextRenderCacheSource;

// The source of the show controllers' text render cache: one cache, which every controller made
// while it is installed shares.
std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache();
// Installs NewShowTextRenderCache() as the service TktTextRenderCacheSource, in place of any
// installed one. Start-up installs the source itself; tests and benchmarks call this.
void RegisterShowTextRenderCache();
