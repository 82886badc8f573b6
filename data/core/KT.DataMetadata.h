#pragma once
// Metadata: the tables (entities) and columns (fields) of one open database as the data layer
// sees them. An engine's metadata class reads each entity's field definitions from the database
// once; TMetadataBase caches them for its whole life and hands out stable pointers.
//
//   const TEntityDef* def = metadata->GetEntity(Songs.Entity());
//   int32_t title = def->IndexOf(u"title");
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.MemoryBuffer.h"
#include "base/containers/KT.Sort.h"
#include "base/core/KT.Inspect.h"
#include "data/core/KT.DataDefs.h"
#include "data/core/KT.QueryBuilder.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

// One field of an entity.
struct TFieldDef {
    std::u16string Name;
    TFieldKind Kind = TFieldKind::Unknown;
    std::u16string NativeType; // the declared column type
    TFieldAttrSet Attrs;
    std::u16string DefaultExpr; // empty when there is none
};

// One entity. Copies share the field array, its name index and the entity node.
struct TEntityDef {
    std::u16string FKey;  // the metadata's cache key
    std::u16string FName; // the entity identifier
    TQueryExprRef FExpr;  // the entity node it was read for (qualified for attached databases)
    TArrayLookup<TFieldDef> FFields;
    std::vector<int32_t> FPKIndexes; // ascending
    int32_t FIdentityIndex = -1;     // the last Identity field; -1 for none
    TFieldAttrSet FAllAttrs;

    // Fills every field from the key, the entity and its fields in column order.
    void Init(std::u16string_view Key, const TQueryEntity& Entity, std::vector<TFieldDef> Fields);

    // The entity as it was read, with the same qualifier.
    TQueryEntity EntityExpr() const;
    // -1 when absent; names compare under Unicode case folding.
    int32_t IndexOf(std::u16string_view Name) const { return FFields.IndexOf(Name); }
    const TSharedArray<TFieldDef>& Fields() const noexcept { return FFields.Items(); }
    int32_t FieldCount() const noexcept {
        return FFields.Items() ? static_cast<int32_t>(Fields()->size()) : 0;
    }
    const TFieldDef& Field(int32_t Index) const { return (*Fields())[static_cast<size_t>(Index)]; }
};

using PEntityDef = const TEntityDef*;

class IMetadata : public virtual IInterface {
public:
    // The name of the database described.
    virtual std::u16string GetName() const = 0;
    // The cached definition, read on first use; valid while the metadata lives. Raises
    // EDataLibException for an entity the database does not have.
    virtual PEntityDef GetEntity(const TQueryEntity& Entity) = 0;
    virtual std::vector<std::u16string> GetEntityNames(bool IncludeSystemTables) = 0;
    // The field names in column order.
    virtual std::vector<std::u16string> GetFieldNames(const TQueryEntity& Entity) = 0;
};

// Orders definition pointers by their keys under Unicode case folding.
std::shared_ptr<IComparer<PEntityDef>> NewEntityKeyComparer();

// The cache every engine's metadata derives from. Definitions are read without the cache lock
// held: reading takes the database's own lock, and a thread inside a write transaction may ask
// for a definition, so holding the cache lock across the read would order the two locks both
// ways. Two threads that miss the same entity at once may both read it; the first to store wins
// and both get its record.
class TMetadataBase : public IMetadata, public IInspectable {
public:
    TMetadataBase() = default;
    ~TMetadataBase() override;
    TMetadataBase(const TMetadataBase&) = delete;
    TMetadataBase& operator=(const TMetadataBase&) = delete;

    PEntityDef GetEntity(const TQueryEntity& Entity) override;
    std::vector<std::u16string> GetFieldNames(const TQueryEntity& Entity) override;

    // "Name" and "CachedEntities".
    void InspectProps(IInspectWriter& Writer) const override;

    int32_t CachedCount() const;
    // The length of the sorted pointer array, which grows ahead of the count.
    int32_t CacheCapacity() const;

protected:
    // The entity identifier; the node (and so any qualifier) takes no part.
    virtual std::u16string GetEntityKey(const TQueryEntity& Entity);
    // The entity's fields in column order; none when the entity does not exist.
    virtual std::vector<TFieldDef> ReadFieldDefs(const TQueryEntity& Entity) = 0;

private:
    // Under FLock: the cached record of Key, or nullptr with the insertion index in Index.
    PEntityDef Search(const std::u16string& Key, int32_t& Index) const;
    PEntityDef Store(const TQueryEntity& Entity, std::vector<TFieldDef> Fields);

    TSegmentBuffer FStorage;           // records never move
    std::vector<PEntityDef> FEntities; // sorted by key; the first FCount slots are used
    int32_t FCount = 0;
    mutable std::shared_mutex FLock; // guards FStorage, FEntities and FCount
};
