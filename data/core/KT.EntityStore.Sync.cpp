// Unit KT.EntityStore, part Sync.
// The entity store's save operation: whatever an object's state calls for, then state Existing.
#include "data/core/KT.EntityStore.Impl.h"

namespace {

// Whether the table fills in values of its own, which a saved object must read back.
bool AnyOfDefaults(PEntityDef Def) {
    return Def->FAllAttrs.Contains(TFieldAttr::HasDefault) || Def->FAllAttrs.Contains(TFieldAttr::Generated);
}

} // namespace

void TEntityStore::RequireIdentity(PEntityDef Def) {
    if (Def->FIdentityIndex < 0)
        RaiseEntityStoreError(u"Save", u"table \"%s\" has no identity field", {Def->FName});
}

int64_t TEntityStore::IdentityValue(IDataObj& Obj, PEntityDef Def) {
    RequireIdentity(Def);
    return Obj.GetByIndex(Def->FIdentityIndex).GetAsInt64();
}

void TEntityStore::ReloadObj(IDataObj& Obj, const std::shared_ptr<ISelectQuery>& Select) {
    TDataRow row = FSource->FetchRow(Select);
    Obj.Take(row);
}

int64_t TEntityStore::SaveNew(IDataObj& Obj, PEntityDef Def, const TQueryEntity& Target,
                              const std::function<int64_t()>& InsertObj) {
    RequireIdentity(Def);
    const int64_t id = InsertObj();
    if (AnyOfDefaults(Def)) {
        const std::u16string& identity = Def->Field(Def->FIdentityIndex).Name;
        ReloadObj(Obj, SelectFrom(Target)->Where(Ident(identity) == Param(TParamValue(id))));
    } else {
        Obj.GetByIndex(Def->FIdentityIndex).SetAsInt64(id);
    }
    return id;
}

int64_t TEntityStore::SaveModified(IDataObj& Obj, const TRowKey& Key,
                                   const std::function<TUpdateResult()>& UpdateObj) {
    const TUpdateResult result = UpdateObj();
    // An update that found no row would otherwise report success and drop the edit.
    if (result.Ran && result.Count == 0)
        RaiseEntityStoreError(u"Save",
                              u"no row of table \"%s\" has the object's primary key; it may have been "
                              u"deleted",
                              {Key.Def->FName});
    if (result.Count != 0 && Key.Def->FAllAttrs.Contains(TFieldAttr::Generated))
        ReloadObj(Obj, SelectFrom(Key.Target)->Where(KeyCondition(u"Update", Key)));
    return IdentityValue(Obj, Key.Def);
}

int64_t TEntityStore::SaveByState(IDataObj& Obj, const std::function<TRowKey()>& RowKey,
                                  const std::function<int64_t()>& InsertObj,
                                  const std::function<TUpdateResult()>& UpdateObj) {
    int64_t id = 0;
    switch (Obj.GetState()) {
    case TDataObjState::New: {
        const TRowKey key = RowKey();
        id = SaveNew(Obj, key.Def, key.Target, InsertObj);
        break;
    }
    case TDataObjState::Existing:
        return IdentityValue(Obj, RowKey().Def);
    case TDataObjState::Modified:
        id = SaveModified(Obj, RowKey(), UpdateObj);
        break;
    case TDataObjState::Deleted:
        RaiseEntityStoreError(u"Save", u"cannot save a deleted object", {});
    default:
        RaiseUnhandledCase(u"Save", Obj.GetState());
    }
    Obj.SetState(TDataObjState::Existing);
    return id;
}

int64_t TEntityStore::Sync(const TEntityObjRef& Obj) {
    return SaveByState(
        *Obj, [&] { return EntityObjKey(*Obj); }, [&] { return Insert(Obj); },
        [&] { return UpdateEntityObj(Obj); });
}

int64_t TEntityStore::Sync(const TQueryEntity& Entity, const TDataObjRef& Obj) {
    if (auto entity = std::dynamic_pointer_cast<IEntityObj>(Obj))
        return Sync(entity);
    // Apart from the insert and update, which match fields by name, the object must have the
    // table's layout: its identity and key fields sit at the definition's positions.
    auto rowKey = [&] {
        const PEntityDef def = GetDef(Entity);
        return TRowKey{Entity, def, [&Obj, def](int32_t KeyPos) {
                           return StoredValue(*Obj, def->FPKIndexes[static_cast<size_t>(KeyPos)]);
                       }};
    };
    return SaveByState(
        *Obj, rowKey, [&] { return Insert(Entity, Obj); }, [&] { return UpdateDataObj(Entity, Obj); });
}

void TEntityStore::Sync(const TEntityListRef& Objs) {
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        Sync(Objs->Entity_GetItem(i));
}

void TEntityStore::Sync(const TQueryEntity& Entity, const TDataObjListRef& Objs) {
    if (auto entities = std::dynamic_pointer_cast<IEntityObjList>(Objs))
        return Sync(entities);
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        Sync(Entity, Objs->GetItem(i));
}
