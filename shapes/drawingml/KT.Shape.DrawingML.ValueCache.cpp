/*
 * Keeps evaluated numbers under their names and forgets them together with whatever was computed
 * from them. Add stores a value and enters its name in the reverse list of each token it depends
 * on; Remove follows those lists outward from the given names. Both maps must change together, or
 * a removal would leave stale results behind.
 */
#include "shapes/drawingml/KT.Shape.DrawingML.ValueCache.h"

#include "base/containers/KT.Objects.h"
#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <deque>

void TMLValueCache::Add(std::u16string_view ValueName, double ValueResult,
                        TCacheDependencyList Dependencies) {
    const auto [it, added] = FValues.try_emplace(std::u16string(ValueName), nullptr);
    if (!added)
        throw TraceRaise(EListError(u"Duplicates not allowed"));
    for (const auto& dependency : Dependencies)
        FDependants[dependency].push_back(it->first);
    it->second = std::make_shared<TCachedValue>(ValueResult, std::move(Dependencies));
}

bool TMLValueCache::TryGetValue(std::u16string_view Val, std::shared_ptr<ICachedMLValue>& CachedValue) const {
    const auto it = FValues.find(Val);
    if (it == FValues.end())
        return false;
    CachedValue = it->second;
    return true;
}

void TMLValueCache::Remove(const std::vector<std::u16string>& Vals) {
    if (Vals.empty() || (Vals.size() == 1 && Vals.front().empty()))
        return;
    std::deque<std::u16string> queue(Vals.begin(), Vals.end());
    while (!queue.empty()) {
        const std::u16string name = std::move(queue.front());
        queue.pop_front();
        if (const auto entry = FValues.find(name); entry != FValues.end()) {
            // The entry no longer hangs from the tokens it was computed from.
            for (const auto& dependency : entry->second->GetDependencies())
                if (const auto list = FDependants.find(dependency); list != FDependants.end())
                    std::erase(list->second, name);
            FValues.erase(entry);
        }
        // The list is followed even if the name itself is not cached. With b computed from a and c
        // from b, removing a queues b, then c.
        if (const auto dependants = FDependants.find(name); dependants != FDependants.end()) {
            queue.insert(queue.end(), dependants->second.begin(), dependants->second.end());
            FDependants.erase(dependants);
        }
    }
}

std::vector<std::u16string> TMLValueCache::GetNames() const {
    std::vector<std::u16string> names;
    names.reserve(FValues.size());
    for (const auto& entry : FValues)
        names.push_back(entry.first);
    return names;
}

std::shared_ptr<IMLValueCache> NewMLValueCache() {
    return std::make_shared<TMLValueCache>();
}
