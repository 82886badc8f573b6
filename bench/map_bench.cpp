// TMap against absl::flat_hash_map and std::unordered_map: inserting N keys into an empty map,
// and looking up N present and N absent keys, for int64 keys and for strings looked up in another
// letter case (the map folds with the Unicode table; the others get the same folded equality and
// absl's hash over the folded code units).
//
// Rows: TKTMap is TMap with the key type's default hasher (compiled FNV-1a), TKTMapIntf the same
// map called through IMap, TKTMapIHasher a TMap made with CreateWith and an explicit IHasher (two
// virtual calls per probe). TMap hashes with FNV-1a, the library's hash codes, on which its
// iteration order depends; its byte-serial chain of multiplications is most of the gap to absl on
// tables that fit in the caches.
#include "base/containers/KT.Map.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using TStr = std::u16string;

// ---- Keys -------------------------------------------------------------------------------------

template <class K>
K RandomKey(std::mt19937_64& Rng);

template <>
int64_t RandomKey<int64_t>(std::mt19937_64& Rng) {
    return static_cast<int64_t>(Rng());
}

// 8 to 31 characters of names and file names, some of them accented.
template <>
TStr RandomKey<TStr>(std::mt19937_64& Rng) {
    static constexpr char16_t Alphabet[] =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._ \u00E9\u00FC\u00C4\u00DF";
    TStr key(8 + Rng() % 24, u' ');
    for (char16_t& c : key)
        c = Alphabet[Rng() % (std::size(Alphabet) - 1)];
    return key;
}

TStr Folded(TStr Text) {
    for (char16_t& c : Text)
        c = FoldUnicodeChar(c);
    return Text;
}

// The spelling a lookup uses: string keys in upper case where ASCII allows.
template <class K>
K OtherSpelling(const K& Key) {
    if constexpr (std::is_same_v<K, TStr>) {
        TStr upper = Key;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return upper;
    } else {
        return Key;
    }
}

template <class K>
struct TKeys {
    std::vector<K> Present; // in insertion order
    std::vector<K> Lookup;  // Present shuffled, in their other spelling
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
    std::unordered_map<K, bool> seen; // keys distinct also after folding
    auto fresh = [&](const K& Key, bool Present) {
        if constexpr (std::is_same_v<K, TStr>)
            return seen.emplace(Folded(Key), Present).second;
        else
            return seen.emplace(Key, Present).second;
    };
    while (static_cast<int64_t>(keys.Present.size()) < N)
        if (K key = RandomKey<K>(rng); fresh(key, true))
            keys.Present.push_back(key);
    while (static_cast<int64_t>(keys.Absent.size()) < N)
        if (K key = RandomKey<K>(rng); fresh(key, false))
            keys.Absent.push_back(key);
    for (const K& key : keys.Present)
        keys.Lookup.push_back(OtherSpelling(key));
    std::shuffle(keys.Lookup.begin(), keys.Lookup.end(), rng);
    cache.emplace_back(N, std::move(keys));
    return cache.back().second;
}

// ---- Case-insensitive hash and equality for the other maps ------------------------------------

struct TFoldHash {
    size_t operator()(const TStr& Key) const {
        char16_t buffer[64];
        if (Key.size() > std::size(buffer))
            return absl::Hash<TStr>()(Folded(Key));
        for (size_t i = 0; i < Key.size(); ++i)
            buffer[i] = FoldUnicodeChar(Key[i]);
        return absl::Hash<std::u16string_view>()(std::u16string_view(buffer, Key.size()));
    }
};

// The map's own folded equality, so that the rows differ by table and hash only.
struct TFoldEq {
    bool operator()(const TStr& Left, const TStr& Right) const {
        return KTHashDetail::TStrHash(TStrFold::Unicode).Equals(Left, Right);
    }
};

// ---- Maps under one face ----------------------------------------------------------------------

template <class K>
std::shared_ptr<TMap<K, int64_t>> NewDefaultMap() {
    if constexpr (std::is_same_v<K, TStr>)
        return TMap_string<int64_t>::Create(TStrFold::Unicode);
    else
        return TMap<K, int64_t>::Create();
}

template <class K>
class TKTMap {
public:
    void Insert(const K& Key, int64_t Value) { FMap->TryAdd(Key, Value); }
    bool Find(const K& Key, int64_t& Value) const { return FMap->TryGet(Key, Value); }

private:
    std::shared_ptr<TMap<K, int64_t>> FMap = NewDefaultMap<K>();
};

template <class K>
class TKTMapIntf {
public:
    void Insert(const K& Key, int64_t Value) { FMap->TryAdd(Key, Value); }
    bool Find(const K& Key, int64_t& Value) const { return FMap->TryGet(Key, Value); }

private:
    std::shared_ptr<IMap<K, int64_t>> FMap = NewDefaultMap<K>();
};

// The same hash and equality, behind IHasher and not recognised as the default.
template <class K>
class TOpaqueHasher : public IHasher<K> {
public:
    bool Equals(const K& Left, const K& Right) const override { return FKey.Equals(Left, Right); }
    uint32_t GetHashCode(const K& Value) const override { return FKey.GetHashCode(Value); }

private:
    TKeyHasher<K> FKey = NewDefaultKeyHasher();
    static TKeyHasher<K> NewDefaultKeyHasher() {
        if constexpr (std::is_same_v<K, TStr>)
            return TKeyHasher<K>(KTHashDetail::TStrHash(TStrFold::Unicode));
        else
            return TKeyHasher<K>();
    }
};

template <class K>
class TKTMapIHasher {
public:
    void Insert(const K& Key, int64_t Value) { FMap->TryAdd(Key, Value); }
    bool Find(const K& Key, int64_t& Value) const { return FMap->TryGet(Key, Value); }

private:
    std::shared_ptr<TMap<K, int64_t>> FMap =
        TMap<K, int64_t>::CreateWith(std::make_shared<TOpaqueHasher<K>>());
};

template <class TStdMap>
class TStdLike {
public:
    using K = typename TStdMap::key_type;
    void Insert(const K& Key, int64_t Value) { FMap.try_emplace(Key, Value); }
    bool Find(const K& Key, int64_t& Value) const {
        const auto it = FMap.find(Key);
        if (it == FMap.end())
            return false;
        Value = it->second;
        return true;
    }

private:
    TStdMap FMap;
};

template <class K>
struct TAbslOf {
    using Type = absl::flat_hash_map<K, int64_t>;
};
template <>
struct TAbslOf<TStr> {
    using Type = absl::flat_hash_map<TStr, int64_t, TFoldHash, TFoldEq>;
};
template <class K>
struct TStdOf {
    using Type = std::unordered_map<K, int64_t>;
};
template <>
struct TStdOf<TStr> {
    using Type = std::unordered_map<TStr, int64_t, TFoldHash, TFoldEq>;
};

template <class K>
using TAbsl = TStdLike<typename TAbslOf<K>::Type>;
template <class K>
using TStd = TStdLike<typename TStdOf<K>::Type>;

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
        int64_t sum = 0, value = 0;
        for (const K& key : probes)
            if (table.Find(key, value))
                sum += value;
        if (Hits &&
            sum != static_cast<int64_t>(probes.size()) * (static_cast<int64_t>(probes.size()) + 1) / 2)
            State.SkipWithError("a lookup missed");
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

#define KT_MAP_BENCH(Op, Key, Sizes)                                                                         \
    BENCHMARK_TEMPLATE(Op, TKTMap<Key>, Key) Sizes;                                                          \
    BENCHMARK_TEMPLATE(Op, TKTMapIntf<Key>, Key) Sizes;                                                      \
    BENCHMARK_TEMPLATE(Op, TKTMapIHasher<Key>, Key) Sizes;                                                   \
    BENCHMARK_TEMPLATE(Op, TAbsl<Key>, Key) Sizes;                                                           \
    BENCHMARK_TEMPLATE(Op, TStd<Key>, Key) Sizes;

#define KT_INT_SIZES ->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)
#define KT_STR_SIZES ->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 19)

KT_MAP_BENCH(BM_Insert, int64_t, KT_INT_SIZES)
KT_MAP_BENCH(BM_LookupHit, int64_t, KT_INT_SIZES)
KT_MAP_BENCH(BM_LookupMiss, int64_t, KT_INT_SIZES)
KT_MAP_BENCH(BM_Insert, TStr, KT_STR_SIZES)
KT_MAP_BENCH(BM_LookupHit, TStr, KT_STR_SIZES)
KT_MAP_BENCH(BM_LookupMiss, TStr, KT_STR_SIZES)

} // namespace

BENCHMARK_MAIN();
