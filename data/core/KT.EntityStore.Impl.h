// Unit KT.EntityStore, part Impl.
#pragma once
// The entity store's class, shared by its reading and writing half (KT.EntityStore.cpp) and its
// saving half (KT.EntityStore.Sync.cpp). Callers use IEntityStore.
#include "data/core/KT.EntityStore.h"

#include <functional>

class TEntityStore final : public IEntityStore, public IInspectable {
public:
    TEntityStore(std::shared_ptr<IDataSource> Source, std::shared_ptr<IMetadata> Metadata);

    PEntityDef GetDef(const TQueryEntity& Entity) override { return FMetadata->GetEntity(Entity); }
    TEntityObjRef NewObj(const TQueryEntity& Entity) override { return NewEntityObj(GetDef(Entity)); }

    TTypedEntityListRef Fetch(const std::shared_ptr<IEntityQuery>& Query) override;
    TEntityObjRef FetchOne(const std::shared_ptr<IEntityQuery>& Query) override;
    TEntityObjRef TryFetchOne(const std::shared_ptr<IEntityQuery>& Query) override;
    TTypedEntityListRef FetchByPK(const TQueryEntity& Entity, const TParamValues& Value) override;
    TEntityObjRef FetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) override;
    TEntityObjRef TryFetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) override;

    int64_t Insert(const TEntityObjRef& Obj) override;
    std::vector<int64_t> Insert(const TEntityListRef& Objs) override;
    int64_t Insert(const TQueryEntity& Entity, const TDataObjRef& Obj) override;
    std::vector<int64_t> Insert(const TQueryEntity& Entity, const TDataObjListRef& Objs) override;

    int32_t Update(const TEntityObjRef& Obj) override { return UpdateEntityObj(Obj).Count; }
    int32_t Update(const TEntityListRef& Objs) override;
    int32_t Update(const TQueryEntity& Entity, const TDataObjRef& Obj) override {
        return UpdateDataObj(Entity, Obj).Count;
    }
    int32_t Update(const TQueryEntity& Entity, const TDataObjListRef& Objs) override;

    int32_t Delete(const TEntityObjRef& Obj) override;
    int32_t Delete(const TEntityListRef& Objs) override;
    int32_t Delete(const TQueryEntity& Entity, const TDataObjRef& Obj) override;
    int32_t Delete(const TQueryEntity& Entity, const TDataObjListRef& Objs) override;

    int64_t Sync(const TEntityObjRef& Obj) override;
    void Sync(const TEntityListRef& Objs) override;
    int64_t Sync(const TQueryEntity& Entity, const TDataObjRef& Obj) override;
    void Sync(const TQueryEntity& Entity, const TDataObjListRef& Objs) override;

    // "Source" and "Metadata".
    void InspectProps(IInspectWriter& Writer) const override;

private:
    // How one object's row is addressed: the target, its definition, and for each primary-key
    // position of the definition the object's value to find the row by.
    struct TRowKey {
        TQueryEntity Target;
        PEntityDef Def = nullptr;
        std::function<TPropValue(int32_t KeyPos)> StoredKey;
    };
    struct TUpdateResult {
        bool Ran = false; // a statement ran: some ordinary field had changed
        int32_t Count = 0;
    };

    TUpdateResult UpdateEntityObj(const TEntityObjRef& Obj);
    TUpdateResult UpdateDataObj(const TQueryEntity& Entity, const TDataObjRef& Obj);
    // Runs the update on the row of Cond when it assigns anything.
    TUpdateResult RunUpdate(const TQueryExpr& Cond, const std::shared_ptr<IUpdateQuery>& Query,
                            int32_t Assignments);
    int32_t DeleteObj(const TRowKey& Key, IDataObj& Obj);
    // One statement for a list; KeyField gives the objects' field index of each key position.
    int32_t DeleteList(const TQueryEntity& Target, PEntityDef Def, const TDataObjListRef& Objs,
                       const std::function<int32_t(int32_t KeyPos)>& KeyField);
    // Marks the objects whose rows Cond no longer finds when a delete took fewer rows than objects.
    void MarkDeleted(const TQueryEntity& Target, PEntityDef Def, const TDataObjListRef& Objs,
                     const std::function<int32_t(int32_t KeyPos)>& KeyField, const TQueryExpr& Cond,
                     int32_t Count);

    TRowKey EntityObjKey(IEntityObj& Obj);
    TRowKey DataObjKey(const TQueryEntity& Entity, IDataObj& Obj, std::u16string_view Method);
    // Raises Method ": table ... has no primary key fields" for a definition without one.
    static void RequireKey(std::u16string_view Method, PEntityDef Def);
    // Key field = value for each key position, joined with AND.
    static TQueryExpr KeyCondition(std::u16string_view Method, const TRowKey& Key);

    // Saving: RowKey addresses the object, InsertObj and UpdateObj are the store's own writes.
    int64_t SaveByState(IDataObj& Obj, const std::function<TRowKey()>& RowKey,
                        const std::function<int64_t()>& InsertObj,
                        const std::function<TUpdateResult()>& UpdateObj);
    int64_t SaveNew(IDataObj& Obj, PEntityDef Def, const TQueryEntity& Target,
                    const std::function<int64_t()>& InsertObj);
    int64_t SaveModified(IDataObj& Obj, const TRowKey& Key, const std::function<TUpdateResult()>& UpdateObj);
    void ReloadObj(IDataObj& Obj, const std::shared_ptr<ISelectQuery>& Select);
    static int64_t IdentityValue(IDataObj& Obj, PEntityDef Def);
    static void RequireIdentity(PEntityDef Def);

    const std::shared_ptr<IDataSource> FSource;
    const std::shared_ptr<IMetadata> FMetadata;
};

// The value of Obj's field Index as the database holds it (see TEntityObj::StoredRow); plain
// data objects answer their current value.
TPropValue StoredValue(IDataObj& Obj, int32_t Index);
// Raises Method ": cannot <method> a new object" for state New.
void RefuseNew(std::u16string_view Method, const IDataObj& Obj);
