// The entity store: parameters of values, fetching, inserting, updating and deleting.
#include "data/core/KT.EntityStore.Impl.h"

namespace {

constexpr TFieldAttrSet NotInserted{TFieldAttr::Identity, TFieldAttr::Generated};
constexpr TFieldAttrSet NotUpdated{TFieldAttr::PrimaryKey, TFieldAttr::Identity, TFieldAttr::Generated};

bool AnyOf(TFieldAttrSet Attrs, TFieldAttrSet Of) {
    return !(Attrs * Of).Empty();
}

std::u16string AsciiLower(std::u16string_view Text) {
    std::u16string lower(Text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

[[noreturn]] void RaiseFieldNotFound(std::u16string_view Method, std::u16string_view Field, PEntityDef Def) {
    RaiseEntityStoreError(Method, u"field \"%s\" not found in table \"%s\"", {Field, Def->FName});
}

const std::u16string& KeyName(PEntityDef Def, int32_t KeyPos) {
    return Def->Field(Def->FPKIndexes[static_cast<size_t>(KeyPos)]).Name;
}

int32_t KeyCount(PEntityDef Def) {
    return static_cast<int32_t>(Def->FPKIndexes.size());
}

// The row that addresses an object in the database (see StoredValue).
TDataRow& StoredRowOf(IDataObj& Obj) {
    if (auto* entity = dynamic_cast<TEntityObj*>(&Obj))
        return entity->StoredRow();
    if (auto* plain = dynamic_cast<TDataObj*>(&Obj))
        return plain->Row();
    throw TraceRaise(EInternalException(u"TEntityStore", u"the object is not a TDataObj"));
}

// The stored rows of a list's objects, so that a column slice reads their stored keys.
class TStoredRows final : public IDataRowList {
public:
    explicit TStoredRows(std::vector<TDataObjRef> Objs) : FObjs(std::move(Objs)) {}
    int32_t GetCount() const override { return static_cast<int32_t>(FObjs.size()); }
    TDataRow* GetItemRow(int32_t Index) override {
        return &StoredRowOf(*FObjs.at(static_cast<size_t>(Index)));
    }

private:
    std::vector<TDataObjRef> FObjs;
};

bool SameCell(const TDataValue& A, const TDataValue& B) {
    if (A.Kind() == B.Kind())
        return A.Equal(B);
    std::u16string a, b;
    return A.GetAsString(a) && B.GetAsString(b) && a == b;
}

} // namespace

TPropValue StoredValue(IDataObj& Obj, int32_t Index) {
    if (auto* entity = dynamic_cast<TEntityObj*>(&Obj)) {
        TDataRow& row = entity->StoredRow();
        row.CheckFieldIndex(u"StoredValue", Index);
        return TPropValue(nullptr, &row, Index);
    }
    return Obj.GetByIndex(Index);
}

void RefuseNew(std::u16string_view Method, const IDataObj& Obj) {
    if (Obj.GetState() == TDataObjState::New)
        RaiseEntityStoreError(Method, u"cannot %s a new object", {AsciiLower(Method)});
}

// ---- Parameters -------------------------------------------------------------------------------

TQueryExpr ToParam(const TPropValue& Value) {
    switch (Value.State()) {
    case TDataValueState::Empty:
        RaiseEntityStoreError(u"ToParam", u"field \"%s\" has no value", {Value.GetName()});
    case TDataValueState::Null:
        return Param(TParamValue(NoOp()));
    case TDataValueState::Set:
        break;
    default:
        RaiseUnhandledCase(u"ToParam", Value.State());
    }
    switch (Value.Kind()) {
    case TFieldKind::Boolean:
        return Param(Value.GetAsBoolean());
    case TFieldKind::Byte:
        return Param(Value.GetAsByte());
    case TFieldKind::Integer:
        return Param(Value.GetAsInteger());
    case TFieldKind::Int64:
        return Param(Value.GetAsInt64());
    case TFieldKind::Float:
        return Param(Value.GetAsDouble());
    case TFieldKind::DateTime:
        return Param(Value.GetAsDateTime());
    case TFieldKind::String:
        return Param(Value.GetAsString());
    case TFieldKind::Blob:
        return Param(TParamValue(Value.GetAsBytes()));
    case TFieldKind::Unknown:
        RaiseEntityStoreError(u"ToParam", u"cannot create param for field \"%s\" - unknown field type",
                              {Value.GetName()});
    default:
        RaiseUnhandledCase(u"ToParam", Value.Kind());
    }
}

TQueryExpr ToParams(const TPropSlice& Slice, TNullMode Mode) {
    switch (Slice.Kind()) {
    case TFieldKind::Boolean:
        return Param(TParamValues(Slice.AsBooleans(Mode)));
    case TFieldKind::Byte:
        return Param(TParamValues(TBytes(Slice.AsBytes(Mode))));
    case TFieldKind::Integer:
        return Param(TParamValues(Slice.AsIntegers(Mode)));
    case TFieldKind::Int64:
        return Param(TParamValues(Slice.AsInt64s(Mode)));
    case TFieldKind::Float:
        return Param(TParamValues(Slice.AsDoubles(Mode)));
    case TFieldKind::DateTime:
        return Param(TParamValues(Slice.AsDateTimes(Mode)));
    case TFieldKind::String:
        return Param(TParamValues(Slice.AsStrings(Mode)));
    case TFieldKind::Unknown:
        RaiseEntityStoreError(u"ToParams", u"cannot create param for field \"%s\" - unknown field type",
                              {Slice.Name()});
    case TFieldKind::Blob:
        RaiseEntityStoreError(u"ToParams", u"blob arrays not supported for IN expressions", {});
    default:
        RaiseUnhandledCase(u"ToParams", Slice.Kind());
    }
}

// ---- Store ------------------------------------------------------------------------------------

TEntityStore::TEntityStore(std::shared_ptr<IDataSource> Source, std::shared_ptr<IMetadata> Metadata)
    : FSource(std::move(Source)), FMetadata(std::move(Metadata)) {}

std::shared_ptr<IEntityStore> NewEntityStore(std::shared_ptr<IDataSource> Source,
                                             std::shared_ptr<IMetadata> Metadata) {
    return std::make_shared<TEntityStore>(std::move(Source), std::move(Metadata));
}

void TEntityStore::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Source", std::static_pointer_cast<IInterface>(FSource));
    Writer.Prop(u"Metadata", std::static_pointer_cast<IInterface>(FMetadata));
}

// ---- Reading ----

TTypedEntityListRef TEntityStore::Fetch(const std::shared_ptr<IEntityQuery>& Query) {
    const PEntityDef def = GetDef(Query->GetEntity());
    return NewTypedEntityObjList(def, FSource->FetchRows(Query->AsSelect(def)));
}

TEntityObjRef TEntityStore::FetchOne(const std::shared_ptr<IEntityQuery>& Query) {
    const PEntityDef def = GetDef(Query->GetEntity());
    TDataRow row = FSource->FetchRow(Query->AsSelect(def));
    return NewEntityObjFromRow(def, row);
}

TEntityObjRef TEntityStore::TryFetchOne(const std::shared_ptr<IEntityQuery>& Query) {
    const PEntityDef def = GetDef(Query->GetEntity());
    TDataRow row;
    if (!FSource->TryFetchRow(Query->AsSelect(def), row))
        return nullptr;
    return NewEntityObjFromRow(def, row);
}

TTypedEntityListRef TEntityStore::FetchByPK(const TQueryEntity& Entity, const TParamValues& Value) {
    return Fetch(NewEntityQuery(Entity)->FilterPK(Value));
}

TEntityObjRef TEntityStore::FetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) {
    return FetchOne(NewEntityQuery(Entity)->FilterPK(Value));
}

TEntityObjRef TEntityStore::TryFetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) {
    return TryFetchOne(NewEntityQuery(Entity)->FilterPK(Value));
}

// ---- Inserting ----

int64_t TEntityStore::Insert(const TEntityObjRef& Obj) {
    if (Obj->GetState() != TDataObjState::New)
        RaiseEntityStoreError(u"Insert", u"cannot insert an existing object", {});
    const PEntityDef def = Obj->GetEntityDef();
    auto query = InsertInto(def->EntityExpr())->FromValues();
    for (int32_t i = 0; i < def->FieldCount(); ++i) {
        const TFieldDef& field = def->Field(i);
        TPropValue value = Obj->GetByIndex(i);
        if (!AnyOf(field.Attrs, NotInserted) && !value.IsEmpty())
            query->Value(Ident(field.Name), ToParam(value));
    }
    const int64_t id = FSource->ExecId(query);
    if (def->FIdentityIndex >= 0)
        Obj->GetByIndex(def->FIdentityIndex).SetAsInt64(id);
    return id;
}

int64_t TEntityStore::Insert(const TQueryEntity& Entity, const TDataObjRef& Obj) {
    if (auto entity = std::dynamic_pointer_cast<IEntityObj>(Obj))
        return Insert(entity);
    if (Obj->GetState() != TDataObjState::New)
        RaiseEntityStoreError(u"Insert", u"cannot insert an existing object", {});
    const PEntityDef def = GetDef(Entity);
    auto query = InsertInto(Entity)->FromValues();
    const std::vector<std::u16string> names = Obj->GetNames();
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
        const int32_t at = def->IndexOf(names[i]);
        if (at < 0)
            RaiseFieldNotFound(u"Insert", names[i], def);
        TPropValue value = Obj->GetByIndex(i);
        if (!AnyOf(def->Field(at).Attrs, NotInserted) && !value.IsEmpty())
            query->Value(Ident(names[i]), ToParam(value));
    }
    const int64_t id = FSource->ExecId(query);
    TPropValue identity;
    if (def->FIdentityIndex >= 0 && Obj->TryByName(def->Field(def->FIdentityIndex).Name, identity))
        identity.SetAsInt64(id);
    return id;
}

std::vector<int64_t> TEntityStore::Insert(const TEntityListRef& Objs) {
    std::vector<int64_t> ids;
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        ids.push_back(Insert(Objs->Entity_GetItem(i)));
    return ids;
}

std::vector<int64_t> TEntityStore::Insert(const TQueryEntity& Entity, const TDataObjListRef& Objs) {
    if (auto entities = std::dynamic_pointer_cast<IEntityObjList>(Objs))
        return Insert(entities);
    std::vector<int64_t> ids;
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        ids.push_back(Insert(Entity, Objs->GetItem(i)));
    return ids;
}

// ---- Row keys ----

void TEntityStore::RequireKey(std::u16string_view Method, PEntityDef Def) {
    if (Def->FPKIndexes.empty())
        RaiseEntityStoreError(Method, u"table \"%s\" has no primary key fields", {Def->FName});
}

TEntityStore::TRowKey TEntityStore::EntityObjKey(IEntityObj& Obj) {
    const PEntityDef def = Obj.GetEntityDef();
    return TRowKey{def->EntityExpr(), def, [&Obj, def](int32_t KeyPos) {
                       return StoredValue(Obj, def->FPKIndexes[static_cast<size_t>(KeyPos)]);
                   }};
}

TEntityStore::TRowKey TEntityStore::DataObjKey(const TQueryEntity& Entity, IDataObj& Obj,
                                               std::u16string_view Method) {
    const PEntityDef def = GetDef(Entity);
    return TRowKey{Entity, def, [&Obj, def, Method](int32_t KeyPos) {
                       const std::u16string& name = KeyName(def, KeyPos);
                       const int32_t at = Obj.IndexOf(name);
                       if (at < 0)
                           RaiseFieldNotFound(Method, name, def);
                       return StoredValue(Obj, at);
                   }};
}

TQueryExpr TEntityStore::KeyCondition(std::u16string_view Method, const TRowKey& Key) {
    TQueryExpr cond;
    for (int32_t pos = 0; pos < KeyCount(Key.Def); ++pos) {
        const std::u16string& name = KeyName(Key.Def, pos);
        const TPropValue value = Key.StoredKey(pos);
        if (value.State() != TDataValueState::Set)
            RaiseEntityStoreError(Method, u"primary key field \"%s\" has no value", {name});
        cond = cond && (Ident(name) == ToParam(value));
    }
    return cond;
}

// ---- Updating ----

TEntityStore::TUpdateResult TEntityStore::RunUpdate(const TQueryExpr& Cond,
                                                    const std::shared_ptr<IUpdateQuery>& Query,
                                                    int32_t Assignments) {
    if (Assignments == 0)
        return {};
    Query->Where(Cond);
    return TUpdateResult{true, FSource->ExecCount(Query)};
}

TEntityStore::TUpdateResult TEntityStore::UpdateEntityObj(const TEntityObjRef& Obj) {
    RefuseNew(u"Update", *Obj);
    if (Obj->GetState() != TDataObjState::Modified)
        return {};
    const TRowKey key = EntityObjKey(*Obj);
    RequireKey(u"Update", key.Def);
    const TQueryExpr cond =
        KeyCondition(u"Update", key); // raises for a key without value, also with no change
    auto query = UpdateTable(key.Target);
    int32_t assignments = 0;
    for (int32_t i = 0; i < key.Def->FieldCount(); ++i) {
        const TFieldDef& field = key.Def->Field(i);
        if (!AnyOf(field.Attrs, NotUpdated) && Obj->GetFieldModified(i)) {
            query->Value(Ident(field.Name), ToParam(Obj->GetByIndex(i)));
            ++assignments;
        }
    }
    return RunUpdate(cond, query, assignments);
}

TEntityStore::TUpdateResult TEntityStore::UpdateDataObj(const TQueryEntity& Entity, const TDataObjRef& Obj) {
    if (auto entity = std::dynamic_pointer_cast<IEntityObj>(Obj))
        return UpdateEntityObj(entity);
    RefuseNew(u"Update", *Obj);
    if (Obj->GetState() != TDataObjState::Modified)
        return {};
    const TRowKey key = DataObjKey(Entity, *Obj, u"Update");
    RequireKey(u"Update", key.Def);
    const TQueryExpr cond = KeyCondition(u"Update", key);
    auto query = UpdateTable(Entity);
    int32_t assignments = 0;
    const std::vector<std::u16string> names = Obj->GetNames();
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
        const int32_t at = key.Def->IndexOf(names[i]);
        if (at < 0)
            RaiseFieldNotFound(u"Update", names[i], key.Def);
        if (!AnyOf(key.Def->Field(at).Attrs, NotUpdated) && Obj->GetFieldModified(i)) {
            query->Value(Ident(names[i]), ToParam(Obj->GetByIndex(i)));
            ++assignments;
        }
    }
    return RunUpdate(cond, query, assignments);
}

int32_t TEntityStore::Update(const TEntityListRef& Objs) {
    int32_t count = 0;
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        count += Update(Objs->Entity_GetItem(i));
    return count;
}

int32_t TEntityStore::Update(const TQueryEntity& Entity, const TDataObjListRef& Objs) {
    if (auto entities = std::dynamic_pointer_cast<IEntityObjList>(Objs))
        return Update(entities);
    int32_t count = 0;
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        count += Update(Entity, Objs->GetItem(i));
    return count;
}

// ---- Deleting ----

int32_t TEntityStore::DeleteObj(const TRowKey& Key, IDataObj& Obj) {
    RequireKey(u"Delete", Key.Def);
    const int32_t count = FSource->ExecCount(DeleteFrom(Key.Target)->Where(KeyCondition(u"Delete", Key)));
    if (count > 0)
        Obj.SetState(TDataObjState::Deleted);
    return count;
}

int32_t TEntityStore::Delete(const TEntityObjRef& Obj) {
    RefuseNew(u"Delete", *Obj);
    return DeleteObj(EntityObjKey(*Obj), *Obj);
}

int32_t TEntityStore::Delete(const TQueryEntity& Entity, const TDataObjRef& Obj) {
    if (auto entity = std::dynamic_pointer_cast<IEntityObj>(Obj))
        return Delete(entity);
    RefuseNew(u"Delete", *Obj);
    return DeleteObj(DataObjKey(Entity, *Obj, u"Delete"), *Obj);
}

int32_t TEntityStore::Delete(const TEntityListRef& Objs) {
    if (Objs->GetCount() == 0)
        return 0;
    if (auto typed = std::dynamic_pointer_cast<ITypedEntityObjList>(Objs)) {
        const PEntityDef def = typed->GetEntityDef();
        RequireKey(u"Delete", def);
        return DeleteList(def->EntityExpr(), def, Objs,
                          [def](int32_t KeyPos) { return def->FPKIndexes[static_cast<size_t>(KeyPos)]; });
    }
    int32_t count = 0;
    for (int32_t i = 0; i < Objs->GetCount(); ++i)
        count += Delete(Objs->Entity_GetItem(i));
    return count;
}

int32_t TEntityStore::Delete(const TQueryEntity& Entity, const TDataObjListRef& Objs) {
    if (Objs->GetCount() == 0)
        return 0;
    if (auto entities = std::dynamic_pointer_cast<IEntityObjList>(Objs))
        return Delete(entities);
    const PEntityDef def = GetDef(Entity);
    RequireKey(u"Delete", def);
    // Key fields by name, as the first object lays them out.
    std::vector<int32_t> keyFields;
    const TDataObjRef first = Objs->GetItem(0);
    for (int32_t pos = 0; pos < KeyCount(def); ++pos) {
        keyFields.push_back(first->IndexOf(KeyName(def, pos)));
        if (keyFields.back() < 0)
            RaiseFieldNotFound(u"Delete", KeyName(def, pos), def);
    }
    return DeleteList(Entity, def, Objs,
                      [&keyFields](int32_t KeyPos) { return keyFields[static_cast<size_t>(KeyPos)]; });
}

int32_t TEntityStore::DeleteList(const TQueryEntity& Target, PEntityDef Def, const TDataObjListRef& Objs,
                                 const std::function<int32_t(int32_t KeyPos)>& KeyField) {
    const std::vector<TDataObjRef> objs = Objs->ToArray();
    for (const TDataObjRef& obj : objs)
        RefuseNew(u"Delete", *obj);
    TQueryExpr cond;
    if (KeyCount(Def) == 1) {
        const int32_t field = KeyField(0);
        const TDataRow& first = StoredRowOf(*objs.front());
        first.CheckFieldIndex(u"Delete", field);
        const TPropSlice keys(std::make_shared<TStoredRows>(objs), (*first.Fields())[field].FKind,
                              KeyName(Def, 0), field);
        cond = Ident(KeyName(Def, 0)).IsIn(ToParams(keys, TNullMode::Error));
    } else {
        for (const TDataObjRef& obj : objs) {
            const TRowKey key{Target, Def,
                              [&](int32_t KeyPos) { return StoredValue(*obj, KeyField(KeyPos)); }};
            cond = cond || KeyCondition(u"Delete", key);
        }
    }
    const int32_t count = FSource->ExecCount(DeleteFrom(Target)->Where(cond));
    MarkDeleted(Target, Def, Objs, KeyField, cond, count);
    return count;
}

void TEntityStore::MarkDeleted(const TQueryEntity& Target, PEntityDef Def, const TDataObjListRef& Objs,
                               const std::function<int32_t(int32_t KeyPos)>& KeyField, const TQueryExpr& Cond,
                               int32_t Count) {
    if (Count <= 0)
        return;
    if (Count >= Objs->GetCount()) {
        Objs->SetState(TDataObjState::Deleted);
        return;
    }
    // Fewer rows than objects: only the objects whose rows are gone now were deleted.
    auto select = SelectFrom(Target);
    for (int32_t pos = 0; pos < KeyCount(Def); ++pos)
        select->Select(Ident(KeyName(Def, pos)));
    select->Where(Cond);
    const std::vector<TDataRow> remaining = FSource->FetchRows(select);
    auto stillThere = [&](IDataObj& Obj) {
        TDataRow& stored = StoredRowOf(Obj);
        for (const TDataRow& row : remaining) {
            bool same = true;
            for (int32_t pos = 0; same && pos < KeyCount(Def); ++pos)
                same = SameCell(*stored.GetValuePtr(KeyField(pos)), *row.GetValuePtr(pos));
            if (same)
                return true;
        }
        return false;
    };
    for (const TDataObjRef& obj : Objs->ToArray()) {
        if (!stillThere(*obj))
            obj->SetState(TDataObjState::Deleted);
    }
}
