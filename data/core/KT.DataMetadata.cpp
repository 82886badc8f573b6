#include "data/core/KT.DataMetadata.h"

#include <mutex>
#include <new>

// ---- TEntityDef -------------------------------------------------------------------------------

void TEntityDef::Init(std::u16string_view Key, const TQueryEntity& Entity, std::vector<TFieldDef> Fields) {
    FKey = std::u16string(Key);
    FName = Entity.Name().Name;
    FExpr = Entity.Expr();
    auto fields = std::make_shared<std::vector<TFieldDef>>(std::move(Fields));
    FFields.Init(fields, [&fields](int32_t I) { return (*fields)[static_cast<size_t>(I)].Name; });
    FPKIndexes.clear();
    FIdentityIndex = -1;
    FAllAttrs = {};
    for (size_t i = 0; i < fields->size(); ++i) {
        const TFieldAttrSet attrs = (*fields)[i].Attrs;
        FAllAttrs = FAllAttrs + attrs;
        if (attrs.Contains(TFieldAttr::Identity))
            FIdentityIndex = static_cast<int32_t>(i);
        if (attrs.Contains(TFieldAttr::PrimaryKey))
            FPKIndexes.push_back(static_cast<int32_t>(i));
    }
}

TQueryEntity TEntityDef::EntityExpr() const {
    TQueryEntity entity;
    entity.Init(FName, FExpr);
    return entity;
}

// ---- Key comparer -----------------------------------------------------------------------------

std::shared_ptr<IComparer<PEntityDef>> NewEntityKeyComparer() {
    return KTComparer::ByKey<PEntityDef, std::u16string>([](const PEntityDef& Def) { return Def->FKey; },
                                                         KTComparer::ForStrings(TStrFold::Unicode));
}

namespace {

const std::shared_ptr<IComparer<PEntityDef>>& EntityKeyComparer() {
    static const std::shared_ptr<IComparer<PEntityDef>> comparer = NewEntityKeyComparer();
    return comparer;
}

} // namespace

// ---- TMetadataBase ----------------------------------------------------------------------------

TMetadataBase::~TMetadataBase() {
    for (int32_t i = 0; i < FCount; ++i)
        FEntities[static_cast<size_t>(i)]->~TEntityDef();
    FCount = 0;
    FStorage.Free();
}

std::u16string TMetadataBase::GetEntityKey(const TQueryEntity& Entity) {
    return Entity.Name().Name;
}

PEntityDef TMetadataBase::Search(const std::u16string& Key, int32_t& Index) const {
    TEntityDef probe;
    probe.FKey = Key;
    const PEntityDef value = &probe;
    if (KTSearch::BinarySearch(FEntities, value, Index, 0, FCount, EntityKeyComparer()))
        return FEntities[static_cast<size_t>(Index)];
    return nullptr;
}

PEntityDef TMetadataBase::GetEntity(const TQueryEntity& Entity) {
    {
        std::shared_lock lock(FLock);
        int32_t index = 0;
        if (PEntityDef found = Search(GetEntityKey(Entity), index))
            return found;
    }
    // Read with no lock of ours held; see the class comment.
    std::vector<TFieldDef> fields = ReadFieldDefs(Entity);
    if (fields.empty())
        RaiseDataLibErrorFmt(u"TMetadataBase.GetEntity: unknown entity \"%s\" on \"%s\"",
                             {Entity.Name().Name, GetName()});
    return Store(Entity, std::move(fields));
}

PEntityDef TMetadataBase::Store(const TQueryEntity& Entity, std::vector<TFieldDef> Fields) {
    const std::u16string key = GetEntityKey(Entity);
    std::unique_lock lock(FLock);
    int32_t index = 0;
    if (PEntityDef found = Search(key, index))
        return found; // another thread stored it meanwhile
    if (FCount == static_cast<int32_t>(FEntities.size()))
        FEntities.resize(static_cast<size_t>(KTArray::GrowCapacity(FCount, int64_t{FCount} + 1)));
    auto* def = new (FStorage.AllocMem(sizeof(TEntityDef))) TEntityDef();
    try {
        def->Init(key, Entity, std::move(Fields));
    } catch (...) {
        def->~TEntityDef(); // its storage goes with the segment buffer
        throw;
    }
    std::move_backward(FEntities.begin() + index, FEntities.begin() + FCount, FEntities.begin() + FCount + 1);
    FEntities[static_cast<size_t>(index)] = def;
    ++FCount;
    return def;
}

std::vector<std::u16string> TMetadataBase::GetFieldNames(const TQueryEntity& Entity) {
    const PEntityDef def = GetEntity(Entity);
    std::vector<std::u16string> names;
    names.reserve(static_cast<size_t>(def->FieldCount()));
    for (const TFieldDef& field : def->FFields)
        names.push_back(field.Name);
    return names;
}

int32_t TMetadataBase::CachedCount() const {
    std::shared_lock lock(FLock);
    return FCount;
}

int32_t TMetadataBase::CacheCapacity() const {
    std::shared_lock lock(FLock);
    return static_cast<int32_t>(FEntities.size());
}

void TMetadataBase::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Name", GetName());
    Writer.Prop(u"CachedEntities", CachedCount());
}
