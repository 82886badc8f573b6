#pragma once
// A thread-safe map whose GetOrAdd runs the factory outside any lock: two threads may both make a
// value for a new key, and the one stored first is the one both get. A factory that raises stores
// nothing. Entries stay until removed.
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V, class Hash = std::hash<K>>
class TAsyncMap {
public:
    template <class TFactory>
    V GetOrAdd(const K& Key, TFactory&& Factory) {
        {
            std::shared_lock read(FLock);
            if (auto it = FItems.find(Key); it != FItems.end())
                return it->second;
        }
        V value = Factory();
        std::unique_lock write(FLock);
        return FItems.try_emplace(Key, std::move(value)).first->second;
    }
    bool TryGet(const K& Key, V& Value) const {
        std::shared_lock read(FLock);
        const auto it = FItems.find(Key);
        if (it == FItems.end())
            return false;
        Value = it->second;
        return true;
    }
    // Removes every entry the filter accepts.
    void Remove(const std::function<bool(const K&, const V&)>& Filter) {
        std::unique_lock write(FLock);
        std::erase_if(FItems, [&](const auto& Entry) { return Filter(Entry.first, Entry.second); });
    }
    void Clear() {
        std::unique_lock write(FLock);
        FItems.clear();
    }
    size_t Count() const {
        std::shared_lock read(FLock);
        return FItems.size();
    }

private:
    mutable std::shared_mutex FLock;
    std::unordered_map<K, V, Hash> FItems;
};
