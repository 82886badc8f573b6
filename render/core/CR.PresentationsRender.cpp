#include "render/core/CR.PresentationsRender.h"

#include "base/core/KT.Services.h"
#include "presentation/show/CR.ShowController.h"
#include "richtext/render/KT.AdvEditRenderBitmapCache.h"

std::shared_ptr<TktPropertySet> TktTextDefaultHashTable::Share(uint32_t Hash,
                                                               std::shared_ptr<TktPropertySet> Set) {
    auto [slot, added] = FSets.try_emplace(Hash, std::move(Set));
    return slot->second;
}

std::shared_ptr<TktTextRenderCacheSource> NewShowTextRenderCache() {
    auto cache = std::make_shared<TaeRenderBitmapCache>();
    return std::make_shared<TktTextRenderCacheSource>(TktTextRenderCacheSource{[cache] { return cache; }});
}

void RegisterShowTextRenderCache() {
    KTServices::Exchange<TktTextRenderCacheSource>(NewShowTextRenderCache());
}
