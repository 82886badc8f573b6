// The Swiss hash table core against absl::flat_hash_map and std::unordered_map: inserting N
// keys into an empty table, and looking up N present and N absent keys, for int64 and UTF-16
// string keys. The core runs with a hasher known at compile time ("Core") and through the
// IHasher interface ("CoreIntf") with the same hash function, so the two rows show what the
// virtual calls cost; "CoreIntfFnv" hashes with 32-bit FNV-1a, the library's own hash codes.
// The core mixes every hash code with the MurmurHash3 finaliser before use, which is most of the
// difference to absl on small tables.
#include "base/core/KT.HashTable.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---- Keys -------------------------------------------------------------------------------------

template <class K>
K RandomKey(std::mt19937_64& Rng);

template <>
int64_t RandomKey<int64_t>(std::mt19937_64& Rng) {
    return static_cast<int64_t>(Rng());
}

// 8 to 31 letters, digits and dots: setting names, file names, ids.
template <>
std::u16string RandomKey<std::u16string>(std::mt19937_64& Rng) {
    static constexpr char16_t Alphabet[] =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._";
    std::u16string key(8 + Rng() % 24, u' ');
    for (char16_t& c : key)
        c = Alphabet[Rng() % (std::size(Alphabet) - 1)];
    return key;
}

template <class K>
struct TKeys {
    std::vector<K> Present; // in insertion order
    std::vector<K> Lookup;  // Present, shuffled
    std::vector<K> Absent;
};

template <class K>
const TKeys<K>& KeysOf(int64_t N) {
    static std::vector<std::pair<int64_t, TKeys<K>>> cache;
    for (auto& [n, keys] : cache)
        if (n == N)
            return keys;
    std::mt19937_64 rng(static_cast<uint64_t>(N) * 7919);
    TKeys<K> keys;
    std::unordered_map<K, bool> seen;
    while (static_cast<int64_t>(keys.Present.size()) < N) {
        K key = RandomKey<K>(rng);
        if (seen.emplace(key, true).second)
            keys.Present.push_back(key);
    }
    while (static_cast<int64_t>(keys.Absent.size()) < N) {
        K key = RandomKey<K>(rng);
        if (seen.emplace(key, false).second)
            keys.Absent.push_back(key);
    }
    keys.Lookup = keys.Present;
    std::shuffle(keys.Lookup.begin(), keys.Lookup.end(), rng);
    cache.emplace_back(N, std::move(keys));
    return cache.back().second;
}

// ---- Hash functions ---------------------------------------------------------------------------

uint32_t FastHash(int64_t Key) noexcept {
    const auto u = static_cast<uint64_t>(Key);
    return static_cast<uint32_t>(u ^ (u >> 32));
}
// absl's own string hash, folded to 32 bits: the string rows then compare the tables, not the
// hash functions.
uint32_t FastHash(const std::u16string& Key) noexcept {
    const uint64_t h = absl::Hash<std::u16string>()(Key);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t Fnv1a(const void* Data, size_t Size) noexcept {
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < Size; ++i)
        hash = (hash ^ static_cast<const uint8_t*>(Data)[i]) * 16777619u;
    return hash;
}
uint32_t FnvHash(int64_t Key) noexcept {
    return Fnv1a(&Key, sizeof Key);
}
uint32_t FnvHash(const std::u16string& Key) noexcept {
    return Fnv1a(Key.data(), Key.size() * sizeof(char16_t));
}

template <class K>
struct TFastHasher {
    bool Equals(const K& Left, const K& Right) const noexcept { return Left == Right; }
    uint32_t GetHashCode(const K& Key) const noexcept { return FastHash(Key); }
};

template <class K>
struct TFnvHasher {
    bool Equals(const K& Left, const K& Right) const noexcept { return Left == Right; }
    uint32_t GetHashCode(const K& Key) const noexcept { return FnvHash(Key); }
};

// A hasher behind the interface, as collections get it by default.
template <class K, class H>
class TIntfOf : public IHasher<K> {
public:
    bool Equals(const K& Left, const K& Right) const override { return FHasher.Equals(Left, Right); }
    uint32_t GetHashCode(const K& Key) const override { return FHasher.GetHashCode(Key); }

private:
    H FHasher;
};

// ---- Containers under one face ----------------------------------------------------------------

template <class K>
struct TEntry {
    K Key;
    int64_t Value;
};

template <class K, class THasher>
class TCoreTable {
public:
    using TTable = THashCollection<TEntry<K>, THashEntryKey<TEntry<K>>, THasher>;

    template <class... A>
    explicit TCoreTable(A&&... Args) : FTable(KT::MakeUnique<TTable>(std::forward<A>(Args)...)) {}

    void Insert(const K& Key, int64_t Value) {
        bool isNew;
        FTable->FindOrPrepareInsert(Key, isNew, Key, Value);
    }
    const int64_t* Find(const K& Key) const {
        const int64_t slot = FTable->IndexOf(Key);
        return slot < 0 ? nullptr : &FTable->ElementAt(slot).Value;
    }

private:
    KT::TDisposableUPtr<TTable> FTable;
};

template <class K>
struct TCoreStatic : TCoreTable<K, TFastHasher<K>> {};

template <class K>
struct TCoreIntf : TCoreTable<K, TIntfHasher<K>> {
    TCoreIntf() : TCoreTable<K, TIntfHasher<K>>(std::make_shared<TIntfOf<K, TFastHasher<K>>>()) {}
};

template <class K>
struct TCoreIntfFnv : TCoreTable<K, TIntfHasher<K>> {
    TCoreIntfFnv() : TCoreTable<K, TIntfHasher<K>>(std::make_shared<TIntfOf<K, TFnvHasher<K>>>()) {}
};

template <class TMap>
class TStdLike {
public:
    using K = typename TMap::key_type;
    void Insert(const K& Key, int64_t Value) { FMap.try_emplace(Key, Value); }
    const int64_t* Find(const K& Key) const {
        const auto it = FMap.find(Key);
        return it == FMap.end() ? nullptr : &it->second;
    }

private:
    TMap FMap;
};

template <class K>
using TAbsl = TStdLike<absl::flat_hash_map<K, int64_t>>;
template <class K>
using TStd = TStdLike<std::unordered_map<K, int64_t>>;

// ---- Benchmarks -------------------------------------------------------------------------------

template <class TTable, class K>
void BM_Insert(benchmark::State& State) {
    const auto& keys = KeysOf<K>(State.range(0));
    for (auto _ : State) {
        TTable table;
        int64_t v = 0;
        for (const K& key : keys.Present)
            table.Insert(key, ++v);
        benchmark::DoNotOptimize(table);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

template <class TTable, class K>
void Lookup(benchmark::State& State, bool Hits) {
    const auto& keys = KeysOf<K>(State.range(0));
    TTable table;
    int64_t v = 0;
    for (const K& key : keys.Present)
        table.Insert(key, ++v);
    const auto& probes = Hits ? keys.Lookup : keys.Absent;
    for (auto _ : State) {
        int64_t sum = 0;
        for (const K& key : probes)
            if (const int64_t* value = table.Find(key))
                sum += *value;
        benchmark::DoNotOptimize(sum);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

template <class TTable, class K>
void BM_LookupHit(benchmark::State& State) {
    Lookup<TTable, K>(State, true);
}
template <class TTable, class K>
void BM_LookupMiss(benchmark::State& State) {
    Lookup<TTable, K>(State, false);
}

using TStr = std::u16string;

#define KT_HASH_BENCH(Op, Key, Sizes)                                                                        \
    BENCHMARK_TEMPLATE(Op, TCoreStatic<Key>, Key) Sizes;                                                     \
    BENCHMARK_TEMPLATE(Op, TCoreIntf<Key>, Key) Sizes;                                                       \
    BENCHMARK_TEMPLATE(Op, TCoreIntfFnv<Key>, Key) Sizes;                                                    \
    BENCHMARK_TEMPLATE(Op, TAbsl<Key>, Key) Sizes;                                                           \
    BENCHMARK_TEMPLATE(Op, TStd<Key>, Key) Sizes;

#define KT_INT_SIZES ->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)
#define KT_STR_SIZES ->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 19)

KT_HASH_BENCH(BM_Insert, int64_t, KT_INT_SIZES)
KT_HASH_BENCH(BM_LookupHit, int64_t, KT_INT_SIZES)
KT_HASH_BENCH(BM_LookupMiss, int64_t, KT_INT_SIZES)
KT_HASH_BENCH(BM_Insert, TStr, KT_STR_SIZES)
KT_HASH_BENCH(BM_LookupHit, TStr, KT_STR_SIZES)
KT_HASH_BENCH(BM_LookupMiss, TStr, KT_STR_SIZES)

} // namespace

BENCHMARK_MAIN();
