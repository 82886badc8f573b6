#pragma once
// The value cache of a DrawingML geometry: evaluated tokens with the tokens each was computed
// from directly, so that removing a name also removes everything computed from it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Hashes texts and text views alike, so that lookups by view need no copy.
struct TMLNameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view Text) const noexcept {
        return std::hash<std::u16string_view>{}(Text);
    }
};

using TCacheDependencyList = std::vector<std::u16string>;

class ICachedMLValue {
public:
    virtual ~ICachedMLValue() = default;
    virtual double GetValue() const = 0;
    virtual const TCacheDependencyList& GetDependencies() const = 0;
};

class TCachedValue : public ICachedMLValue {
public:
    TCachedValue(double Value, TCacheDependencyList Dependencies)
        : FValue(Value), FDependencies(std::move(Dependencies)) {}
    double GetValue() const override { return FValue; }
    const TCacheDependencyList& GetDependencies() const override { return FDependencies; }

private:
    double FValue;
    TCacheDependencyList FDependencies;
};

class IMLValueCache {
public:
    virtual ~IMLValueCache() = default;
    // The name must not be present yet (raises EListError).
    virtual void Add(std::u16string_view ValueName, double ValueResult,
                     TCacheDependencyList Dependencies) = 0;
    virtual bool TryGetValue(std::u16string_view Val, std::shared_ptr<ICachedMLValue>& CachedValue) const = 0;
    // Drops the names and, transitively, every entry computed from them.
    virtual void Remove(const std::vector<std::u16string>& Vals) = 0;
    virtual void Clear() = 0;
    // The names cached now, in no particular order.
    virtual std::vector<std::u16string> GetNames() const = 0;
};

class TMLValueCache : public IMLValueCache {
public:
    void Add(std::u16string_view ValueName, double ValueResult, TCacheDependencyList Dependencies) override;
    bool TryGetValue(std::u16string_view Val, std::shared_ptr<ICachedMLValue>& CachedValue) const override;
    void Remove(const std::vector<std::u16string>& Vals) override;
    void Clear() override {
        FValues.clear();
        FDependants.clear();
    }
    std::vector<std::u16string> GetNames() const override;

private:
    std::unordered_map<std::u16string, std::shared_ptr<ICachedMLValue>, TMLNameHash, std::equal_to<>> FValues;
    // For each token, the cached names computed from it directly (the reverse of the entries'
    // dependency lists, kept in step with them), so that a removal visits only what it drops.
    std::unordered_map<std::u16string, std::vector<std::u16string>, TMLNameHash, std::equal_to<>> FDependants;
};

std::shared_ptr<IMLValueCache> NewMLValueCache();
