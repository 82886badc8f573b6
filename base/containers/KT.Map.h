#pragma once
// Hash maps over the Swiss table: TMap<K, V> with the interfaces IBaseMap and IMap, TMap_string<V>
// whose keys fold letter case by a TStrFold, and TObjectMap, which frees the key or value objects
// it owns.
//
// Keys are hashed by the key type's own hasher (KTHasher::ForType) unless the map is made with
// CreateWith; the default hasher of a key type the compiler knows runs inline. Enumeration follows
// slot order, which changes whenever the table grows. A map is used by one thread at a time, or
// under its owner's lock, and must not change while it is enumerated.
//
//   auto map = TMap_string<int32_t>::Create(TStrFold::Unicode);
//   map->Add(u"Alpha", 1);
//   map->GetItem(u"ALPHA");                       // 1
//   for (const auto& [key, value] : *map) ...     // slot order
#include "base/containers/KT.Hash.h"
#include "base/core/KT.Disposable.h"
#include "base/core/KT.HashTable.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TMapOwns : uint8_t { Keys, Values };
KT_ENUM_INFO("KT.Map", TMapOwns, Keys, Values)
using TMapOwnsSet = TFlags<TMapOwns>;

template <class K>
using TItemFilter = std::function<bool(const K& Key)>;
template <class K, class V>
using TPairFilter = std::function<bool(const K& Key, const V& Value)>;

// The table under every map: key/value pairs, keyed on the pair's key.
template <class K, class V>
using TMapTable = THashCollection<TPair<K, V>, THashEntryKey<TPair<K, V>>, TKeyHasher<K>>;

namespace KTMapDetail {
[[noreturn]] void RaiseKeyNotFound(std::u16string_view Method);
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseNotOwnable(std::u16string_view What);
} // namespace KTMapDetail

// Walks the pairs of a map in slot order: MoveNext, then Current. Also a range of its own:
// for (const auto& pair : map->GetEnumerator()).
template <class K, class V>
class TMapEnumerator {
public:
    using TEntry = TPair<K, V>;

    TMapEnumerator() = default; // the end of every walk
    explicit TMapEnumerator(const TMapTable<K, V>& Map) : FMap(&Map) { Map.StartIteration(FIter); }

    bool MoveNext() noexcept {
        FCurrent = FMap ? FMap->NextSlot(FIter) : -1;
        return FCurrent >= 0;
    }
    // The pair MoveNext reached; valid until the map changes.
    const TEntry& Current() const noexcept { return FMap->ElementAt(FCurrent); }

    TMapEnumerator begin() const noexcept {
        TMapEnumerator first = *this;
        first.MoveNext();
        return first;
    }
    TMapEnumerator end() const noexcept { return {}; }
    const TEntry& operator*() const noexcept { return Current(); }
    TMapEnumerator& operator++() noexcept {
        MoveNext();
        return *this;
    }
    friend bool operator==(const TMapEnumerator& A, const TMapEnumerator& B) noexcept {
        return A.FCurrent == B.FCurrent;
    }

private:
    const TMapTable<K, V>* FMap = nullptr;
    TSwissTable::TSlotIterator FIter;
    int64_t FCurrent = -1;
};

// ---- Interfaces -------------------------------------------------------------------------------

template <class K, class V>
class IBaseMap : public virtual IDisposable {
public:
    // Raises EInvalidArgumentException "Duplicate key" when the key is present.
    virtual void Add(const K& Key, const V& Value) = 0;
    virtual void AddOrUpdate(const K& Key, const V& Value) = 0;
    // False (and no change) when the key is present.
    virtual bool TryAdd(const K& Key, const V& Value) = 0;
    // False when the key was absent.
    virtual bool Remove(const K& Key) = 0;
    // Remove every pair the filter accepts; answer how many went.
    virtual int32_t Remove(const TItemFilter<K>& Filter) = 0;
    virtual int32_t Remove(const TPairFilter<K, V>& Filter) = 0;
    virtual void Clear() = 0;
    virtual bool TryGet(const K& Key, V& Value) const = 0;
    // In slot order.
    virtual std::vector<K> GetKeys() const = 0;
    virtual std::vector<V> GetValues() const = 0;
};

template <class K, class V>
class IMap : public virtual IBaseMap<K, V> {
public:
    // The value, handed over without the value-removed hook; an absent key raises "Key not found".
    virtual V Extract(const K& Key) = 0;
    // Key and value handed over without any hook; an absent key raises "Key not found".
    virtual void ExtractPair(const K& Key, K& OutKey, V& OutValue) = 0;
    virtual int32_t GetCount() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual bool HasKey(const K& Key) const = 0;
    // Compares by the value hasher, walking every pair.
    virtual bool HasValue(const V& Value) const = 0;
    // An absent key raises EInvalidArgumentException "Key not found".
    virtual V GetItem(const K& Key) const = 0;
    virtual void SetItem(const K& Key, const V& Value) = 0;
    virtual TMapEnumerator<K, V> GetEnumerator() const = 0;

    TMapEnumerator<K, V> begin() const { return GetEnumerator().begin(); }
    TMapEnumerator<K, V> end() const { return {}; }
};

template <class V>
class IMap_string : public virtual IMap<std::u16string, V> {
public:
    virtual TStrFold GetFold() const = 0;
};

// ---- TMap -------------------------------------------------------------------------------------

template <class K, class V>
class TMap : public TMapTable<K, V>, public virtual IMap<K, V> {
    using TTable = TMapTable<K, V>;

public:
    using TEntry = TPair<K, V>;

    // The key and value types' own hashers.
    TMap() = default;
    // An explicit key hasher; a nil value hasher takes the value type's own.
    explicit TMap(TKeyHasher<K> KeyHasher, std::shared_ptr<IHasher<V>> ValueHasher = nullptr)
        : TTable(std::move(KeyHasher)), FValueHasher(std::move(ValueHasher)) {}

    static std::shared_ptr<TMap> Create() { return KT::MakeShared<TMap>(); }
    static std::shared_ptr<TMap> CreateWith(std::shared_ptr<IHasher<K>> KeyHasher,
                                            std::shared_ptr<IHasher<V>> ValueHasher = nullptr) {
        return KT::MakeShared<TMap>(TKeyHasher<K>(std::move(KeyHasher)), std::move(ValueHasher));
    }

    void Add(const K& Key, const V& Value) final {
        if (!StoreItem(Key, Value, false))
            KTMapDetail::RaiseDuplicateKey();
    }
    void AddOrUpdate(const K& Key, const V& Value) final { StoreItem(Key, Value, true); }
    bool TryAdd(const K& Key, const V& Value) final { return StoreItem(Key, Value, false); }
    void SetItem(const K& Key, const V& Value) final { StoreItem(Key, Value, true); }

    bool Remove(const K& Key) final { return TTable::Remove(Key); }
    int32_t Remove(const TItemFilter<K>& Filter) final {
        return this->RemoveWhere([&](const TEntry& Entry) { return Filter(Entry.Key); });
    }
    int32_t Remove(const TPairFilter<K, V>& Filter) final {
        return this->RemoveWhere([&](const TEntry& Entry) { return Filter(Entry.Key, Entry.Value); });
    }
    void Clear() final { TTable::Clear(); }

    bool TryGet(const K& Key, V& Value) const final {
        const int64_t slot = this->IndexOf(Key);
        if (slot < 0)
            return false;
        Value = this->ElementAt(slot).Value;
        return true;
    }
    V GetItem(const K& Key) const final {
        const int64_t slot = this->IndexOf(Key);
        if (slot < 0)
            KTMapDetail::RaiseKeyNotFound(u"GetItem");
        return this->ElementAt(slot).Value;
    }
    bool HasKey(const K& Key) const final { return this->IndexOf(Key) >= 0; }
    bool HasValue(const V& Value) const final {
        const IHasher<V>& hasher = FValueHasher ? *FValueHasher : *KTHasher::SharedAny<V>();
        for (const TEntry& entry : *this)
            if (hasher.Equals(entry.Value, Value))
                return true;
        return false;
    }

    std::vector<K> GetKeys() const final {
        std::vector<K> keys;
        keys.reserve(static_cast<size_t>(this->Count64()));
        for (const TEntry& entry : *this)
            keys.push_back(entry.Key);
        return keys;
    }
    std::vector<V> GetValues() const final {
        std::vector<V> values;
        values.reserve(static_cast<size_t>(this->Count64()));
        for (const TEntry& entry : *this)
            values.push_back(entry.Value);
        return values;
    }

    V Extract(const K& Key) final {
        const int64_t slot = this->IndexOf(Key);
        if (slot < 0)
            KTMapDetail::RaiseKeyNotFound(u"Extract");
        TEntry& entry = this->ElementAt(slot);
        V value = std::move(entry.Value);
        KeyRemoved(entry.Key);
        this->EraseElement(slot);
        return value;
    }
    void ExtractPair(const K& Key, K& OutKey, V& OutValue) final {
        const int64_t slot = this->IndexOf(Key);
        if (slot < 0)
            KTMapDetail::RaiseKeyNotFound(u"ExtractPair");
        TEntry& entry = this->ElementAt(slot);
        OutKey = std::move(entry.Key);
        OutValue = std::move(entry.Value);
        this->EraseElement(slot);
    }

    int32_t GetCount() const final { return TSwissTable::GetCount(); }
    bool GetIsEmpty() const final { return TSwissTable::GetIsEmpty(); }

    TMapEnumerator<K, V> GetEnumerator() const final { return TMapEnumerator<K, V>(*this); }
    // Range-for over the pairs, in slot order, without a virtual call.
    auto begin() const { return TTable::begin(); }
    auto end() const { return TTable::end(); }

    // "Count", then each pair as a list of key and value.
    void InspectProps(IInspectWriter& Writer) const override {
        TSwissTable::InspectProps(Writer);
        for (const TEntry& entry : *this) {
            Writer.BeginList(u"");
            Writer.Value(static_cast<const void*>(std::addressof(entry.Key)), TypeInfo<K>());
            Writer.Value(static_cast<const void*>(std::addressof(entry.Value)), TypeInfo<V>());
            Writer.EndList();
        }
    }

protected:
    // Stores Value under Key: a new key is added (True); a present key keeps its stored key and,
    // with Update, takes the value (False).
    bool StoreItem(const K& Key, const V& Value, bool Update) {
        bool isNew;
        const int64_t slot = this->FindOrPrepareInsert(Key, isNew, Key, Value);
        if (!isNew && Update) {
            V& stored = this->ElementAt(slot).Value;
            ValueReplaced(stored, Value);
            stored = Value;
        }
        return isNew;
    }

    // A pair leaves the map (Remove, RemoveWhere): the key, then the value hook.
    void ElementRemoved(TEntry& Entry) override {
        KeyRemoved(Entry.Key);
        ValueRemoved(Entry.Value);
    }
    // The key of a pair that leaves (also by Extract).
    virtual void KeyRemoved(K& /*Key*/) {}
    // The value of a pair that leaves, or that AddOrUpdate replaces.
    virtual void ValueRemoved(V& /*Value*/) {}
    // AddOrUpdate is about to store New over Old.
    virtual void ValueReplaced(V& Old, const V& /*New*/) { ValueRemoved(Old); }

private:
    std::shared_ptr<IHasher<V>> FValueHasher; // nil: the value type's own
};

// ---- TMap_string ------------------------------------------------------------------------------

// String keys that are one key when they differ only as the fold allows; the key first added is
// the one kept.
template <class V>
class TMap_string : public TMap<std::u16string, V>, public virtual IMap_string<V> {
public:
    explicit TMap_string(TStrFold Fold)
        : TMap<std::u16string, V>(TKeyHasher<std::u16string>(KTHashDetail::TStrHash(Fold))), FFold(Fold) {}

    static std::shared_ptr<TMap_string> Create(TStrFold Fold) { return KT::MakeShared<TMap_string>(Fold); }

    TStrFold GetFold() const override { return FFold; }

private:
    TStrFold FFold;
};

// ---- TObjectMap -------------------------------------------------------------------------------

// Frees the key objects (Keys) and value objects (Values) it owns when they leave the map: by
// Remove, Clear, disposal and, for the replaced value, AddOrUpdate. Extract frees an owned key and
// hands the value over; ExtractPair frees nothing.
template <class K, class V>
class TObjectMap : public TMap<K, V> {
    static_assert(std::is_pointer_v<K> || std::is_pointer_v<V>, "TObjectMap owns objects held by pointer");

public:
    // Owning a side that holds no objects raises EInvalidArgumentException.
    explicit TObjectMap(TMapOwnsSet Owns) : TObjectMap(Owns, CheckOwns(Owns)) {}

    static std::shared_ptr<TObjectMap> Create(TMapOwnsSet Owns) { return KT::MakeShared<TObjectMap>(Owns); }

    TMapOwnsSet Owns() const noexcept { return FOwns; }

protected:
    void KeyRemoved(K& Key) override {
        if constexpr (std::is_pointer_v<K>)
            if (FOwns.Contains(TMapOwns::Keys))
                delete Key;
    }
    void ValueRemoved(V& Value) override {
        if constexpr (std::is_pointer_v<V>)
            if (FOwns.Contains(TMapOwns::Values))
                delete Value;
    }
    // Storing the object the map already holds must not free it.
    void ValueReplaced(V& Old, const V& New) override {
        if constexpr (std::is_pointer_v<V>)
            if (Old != New)
                ValueRemoved(Old);
    }
    void BeforeClear() override {
        for (auto& entry : static_cast<TMapTable<K, V>&>(*this)) {
            KeyRemoved(entry.Key);
            ValueRemoved(entry.Value);
        }
    }

private:
    // Checked before the table is built, so a refused set leaves nothing half made.
    static bool CheckOwns(TMapOwnsSet Owns) {
        if (Owns.Contains(TMapOwns::Keys) && !std::is_pointer_v<K>)
            KTMapDetail::RaiseNotOwnable(u"keys");
        if (Owns.Contains(TMapOwns::Values) && !std::is_pointer_v<V>)
            KTMapDetail::RaiseNotOwnable(u"values");
        return true;
    }
    TObjectMap(TMapOwnsSet Owns, bool /*Checked*/) : FOwns(Owns) {}

    TMapOwnsSet FOwns;
};
