#pragma once
// The entity store: data objects that know their table (entity objects), lists of them, entity
// queries, and the store that turns them into statements on one data source.
//
// An entity object's fields are its definition's fields in the same order. A typed entity list
// (what a fetch returns) holds objects of one entity and makes each from its row on first access.
// An entity query waits for the entity definition before its primary-key filters become
// conditions. The store opens no transaction: run several writes inside one of the data source's
// transactions when they must stand or fall together.
//
//   auto store = NewEntityStore(source, metadata);
//   auto song = store->FetchOneByPK(Songs.Entity(), int64_t{42});
//   song->GetByName(u"title").SetAsString(u"Amazing Grace");
//   store->Sync(song);
#include "data/core/KT.DataMetadata.h"
#include "data/core/KT.DataObj.h"
#include "data/core/KT.DataSource.h"
#include "data/core/KT.List.h"
#include "data/core/KT.QueryBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every error of entity objects' store operations and of entity queries.
class EEntityStoreException : public EDataLibException {
public:
    using EDataLibException::EDataLibException;
    KT_EXCEPTION_CLASS_NAME(EEntityStoreException)
};

// Method ": " and the formatted text.
[[noreturn]] void RaiseEntityStoreError(std::u16string_view Method, std::u16string_view Fmt, TVarRecs Args);

// ---- Entity objects ---------------------------------------------------------------------------

class IEntityObj : public IDataObj {
public:
    // The object's own copy of its definition, valid while the object lives.
    virtual PEntityDef GetEntityDef() const = 0;
};

using TEntityObjRef = std::shared_ptr<IEntityObj>;

// TDataObj's IDataObj base is not virtual, so an entity object holds it twice: every IDataObj
// operation is restated here to serve both paths. Hand the object out as IEntityObj (or as the
// IDataObj of that), so that every reference to it has one identity.
class TEntityObj final : public TDataObj, public IEntityObj {
public:
    // State New, every value Empty.
    static std::shared_ptr<TEntityObj> CreateNew(PEntityDef Def, int32_t RowSize, TDataFields Fields);
    // State Existing; takes the row's data (the row is left empty).
    static std::shared_ptr<TEntityObj> CreateTake(PEntityDef Def, TDataRow& Row);

    PEntityDef GetEntityDef() const override { return &FDef; }

    int32_t GetCount() const override { return TDataObj::GetCount(); }
    std::vector<std::u16string> GetNames() const override { return TDataObj::GetNames(); }
    TPropValue GetByIndex(int32_t Index) override { return TDataObj::GetByIndex(Index); }
    TPropValue GetByName(std::u16string_view Name) override { return TDataObj::GetByName(Name); }
    bool GetHasName(std::u16string_view Name) const override { return TDataObj::GetHasName(Name); }
    TDataObjState GetState() const override { return TDataObj::GetState(); }
    bool GetFieldModified(int32_t Index) const override { return TDataObj::GetFieldModified(Index); }
    void SetFieldModified(int32_t Index, bool Value) override { TDataObj::SetFieldModified(Index, Value); }
    int32_t IndexOf(std::u16string_view Name) const override { return TDataObj::IndexOf(Name); }
    bool TryByName(std::u16string_view Name, TPropValue& Accessor) override {
        return TDataObj::TryByName(Name, Accessor);
    }
    // Both drop the snapshot of the stored row.
    void SetState(TDataObjState State) override;
    void Take(TDataRow& Row) override;
    TPropValue GetAux(std::u16string_view Name) override { return TDataObj::GetAux(Name); }
    int32_t GetAuxCount() const override { return TDataObj::GetAuxCount(); }
    std::vector<std::u16string> GetAuxNames() const override { return TDataObj::GetAuxNames(); }
    bool GetHasAux(std::u16string_view Name) const override { return TDataObj::GetHasAux(Name); }
    void ClearAux(std::u16string_view Name) override { TDataObj::ClearAux(Name); }
    void SetAux(std::u16string_view Name, const TDataValueArg& Value) override {
        TDataObj::SetAux(Name, Value);
    }
    bool TryAux(std::u16string_view Name, TPropValue& Accessor) override {
        return TDataObj::TryAux(Name, Accessor);
    }

    // Keeps a copy of the stored row before the first change of an Existing object.
    void BeforeMutate(int32_t FieldIndex) override;
    // The row as the database holds it: the copy taken before the first change while the object
    // is Modified, else the current row. Keys read from it find the object's row even after they
    // were changed in memory.
    TDataRow& StoredRow() noexcept { return FStored.Assigned() ? FStored : Row(); }

    // The data object's properties, then "Def".
    void InspectProps(IInspectWriter& Writer) const override;

private:
    TEntityObj(TDataRow&& Row, TDataObjState State, PEntityDef Def);

    TEntityDef FDef;
    TDataRow FStored; // empty unless the object was changed since it was read or saved
};

// The row layout of a definition's fields.
struct TEntityRowLayout {
    int32_t RowSize = 0;
    TDataFields Fields;
};
TEntityRowLayout EntityRowLayout(PEntityDef Def);

TEntityObjRef NewEntityObj(PEntityDef Def, int32_t RowSize, TDataFields Fields);
// State New, every value Empty.
TEntityObjRef NewEntityObj(PEntityDef Def);
// State Existing; takes the row's data.
TEntityObjRef NewEntityObjFromRow(PEntityDef Def, TDataRow& Row);

// ---- Entity lists -----------------------------------------------------------------------------

using TEntityObjComparer = std::shared_ptr<IComparer<TEntityObjRef>>;
using TEntityObjListRef = std::shared_ptr<IList<TEntityObjRef>>;

// A list of data objects whose items are entity objects. The typed operations take and give
// IEntityObj; where only the result type would set them apart from the data-object list's
// operations they carry the prefix Entity_. AsList gives the list as an IList of entity objects.
// An item that is not an entity object makes the typed reads raise EConversionException.
class IEntityObjList : public IDataObjList {
public:
    using IDataObjList::Add;
    using IDataObjList::Contains;
    using IDataObjList::Find;
    using IDataObjList::FindAll;
    using IDataObjList::IndexOf;
    using IDataObjList::Insert;
    using IDataObjList::Remove;
    using IDataObjList::SetItem;
    using IDataObjList::Sort;
    using IDataObjList::TryFind;

    // The first item of the entity (its definition's name, compared under Unicode case folding);
    // Find raises "Find: item not found in list - Entity = <name>" when there is none.
    virtual TEntityObjRef Find(const TQueryEntity& Entity) = 0;
    // Value is left as it was when there is none.
    virtual bool TryFind(const TQueryEntity& Entity, TEntityObjRef& Value) = 0;
    // A typed list of the first match's definition; an empty list of this list's kind for none.
    virtual std::shared_ptr<IEntityObjList> FindAll(const TQueryEntity& Entity) = 0;
    virtual int32_t RemoveAll(const TQueryEntity& Entity) = 0;

    virtual TEntityObjRef Entity_GetItem(int32_t Index) = 0;
    virtual void SetItem(int32_t Index, const TEntityObjRef& Value) = 0;
    virtual void Add(const TEntityObjRef& Value) = 0;
    virtual void Add(const std::vector<TEntityObjRef>& Values) = 0;
    virtual void Add(const TEntityObjListRef& Values) = 0;
    virtual void Add(const std::vector<TEntityObjListRef>& Values) = 0;
    // Index may equal the count.
    virtual void Insert(int32_t Index, const TEntityObjRef& Value) = 0;
    virtual int32_t IndexOf(const TEntityObjRef& Value) = 0;
    virtual int32_t IndexOf(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) = 0;
    virtual bool Contains(const TEntityObjRef& Value) = 0;
    virtual bool Contains(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) = 0;
    virtual int32_t Remove(const TEntityObjRef& Value) = 0;
    virtual int32_t Remove(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) = 0;
    virtual void Sort(const TEntityObjComparer& Cmp) = 0;
    // Stops at the count the list had when the enumerator was made.
    virtual std::shared_ptr<IListEnumerator<TEntityObjRef>> Entity_GetEnumerator() = 0;
    virtual std::vector<TEntityObjRef> Entity_ToArray() = 0;
    // This list as an IList of entity objects; it keeps the list alive.
    virtual TEntityObjListRef AsList() = 0;
};

using TEntityListRef = std::shared_ptr<IEntityObjList>;

// The list a fetch returns: every item of one entity.
class ITypedEntityObjList : public IEntityObjList {
public:
    // The list's own copy of the definition.
    virtual PEntityDef GetEntityDef() const = 0;
    // A new object of the definition, appended when Add is set.
    virtual TEntityObjRef NewObj(bool Add) = 0;
};

using TTypedEntityListRef = std::shared_ptr<ITypedEntityObjList>;

TEntityListRef NewEntityObjList();
TEntityListRef NewTypedEntityObjList(PEntityDef Def);
// Takes the rows over; each object is made on first access.
TTypedEntityListRef NewTypedEntityObjList(PEntityDef Def, std::vector<TDataRow> Rows);
TEntityListRef NewTypedEntityObjList(PEntityDef Def, const std::vector<TEntityObjRef>& Items);

// A comparer of list items (data objects) that hands them to Inner as entity objects.
std::shared_ptr<IComparer<TDataObjRef>> NewEntityComparer(TEntityObjComparer Inner);

// ---- Entity queries ---------------------------------------------------------------------------

enum class TCondMeth : uint8_t { cmFilter, cmWhere };
KT_ENUM_INFO("KT.EntityStore", TCondMeth, cmFilter, cmWhere)
enum class TCondOp : uint8_t { opSet, opAnd, opOr };
KT_ENUM_INFO("KT.EntityStore", TCondOp, opSet, opAnd, opOr)

// A pending condition: a primary-key filter (Expr is the parameter to compare the key against)
// or a free condition.
struct TCond {
    TCondMeth Meth = TCondMeth::cmWhere;
    TCondOp Mode = TCondOp::opSet;
    TQueryExprRef Expr;
};

class IEntityQuery_Limit;
class IEntityQuery_OrderBy;

// Which rows of one entity to fetch. Grouping, ordering and limits go to the inner select at
// once; filters and conditions wait until AsSelect knows the definition. AsSelect writes them into
// the inner select and returns it, so run a query once (or run Clones of it).
class IEntityQuery : public virtual IReadQuery {
public:
    virtual std::shared_ptr<IEntityQuery> Clone() const = 0;
    // Primary key IN the value(s); raises "FilterPK: expression has already been set" when any
    // filter or condition is pending.
    virtual std::shared_ptr<IEntityQuery> FilterPK(const TParamValue& Value) = 0;
    virtual std::shared_ptr<IEntityQuery> FilterPK(const TParamValues& Value) = 0;
    virtual std::shared_ptr<IEntityQuery> AndFilterPK(const TParamValue& Value) = 0;
    virtual std::shared_ptr<IEntityQuery> AndFilterPK(const TParamValues& Value) = 0;
    virtual std::shared_ptr<IEntityQuery> OrFilterPK(const TParamValue& Value) = 0;
    virtual std::shared_ptr<IEntityQuery> OrFilterPK(const TParamValues& Value) = 0;
    // Raises "Where: expression has already been set" when any filter or condition is pending.
    virtual std::shared_ptr<IEntityQuery> Where(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> AndWhere(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> OrWhere(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> GroupBy(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> Having(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> AndHaving(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery> OrHaving(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery_OrderBy> OrderBy(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IEntityQuery_Limit> Limit(int32_t Value) = 0;
    virtual std::shared_ptr<IEntityQuery> Limit(int32_t Offset, int32_t Count) = 0;
    virtual TQueryEntity GetEntity() const = 0;
    // The inner select with the pending conditions applied.
    virtual std::shared_ptr<ISelectQuery> AsSelect(PEntityDef Def) = 0;
};

class IEntityQuery_Limit : public virtual IEntityQuery {
public:
    virtual std::shared_ptr<IEntityQuery> Offset(int32_t Value) = 0;
};

// Asc and Desc set the direction of the last ordering term.
class IEntityQuery_OrderBy : public virtual IEntityQuery {
public:
    virtual std::shared_ptr<IEntityQuery> Asc() = 0;
    virtual std::shared_ptr<IEntityQuery> Desc() = 0;
};

class TBaseEntityQuery : public virtual IDataQuery {
public:
    TQueryKind GetKind() const override { return TQueryKind::Select; }
};

class TEntityQuery final : public TBaseEntityQuery,
                           public IInspectable,
                           public IEntityQuery_Limit,
                           public IEntityQuery_OrderBy,
                           public std::enable_shared_from_this<TEntityQuery> {
public:
    // Every column of the entity, no condition.
    static std::shared_ptr<TEntityQuery> Create(const TQueryEntity& Entity);

    std::shared_ptr<IDataQuery> CloneQuery() const override;
    std::shared_ptr<IEntityQuery> Clone() const override;
    std::shared_ptr<IEntityQuery> FilterPK(const TParamValue& Value) override;
    std::shared_ptr<IEntityQuery> FilterPK(const TParamValues& Value) override;
    std::shared_ptr<IEntityQuery> AndFilterPK(const TParamValue& Value) override;
    std::shared_ptr<IEntityQuery> AndFilterPK(const TParamValues& Value) override;
    std::shared_ptr<IEntityQuery> OrFilterPK(const TParamValue& Value) override;
    std::shared_ptr<IEntityQuery> OrFilterPK(const TParamValues& Value) override;
    std::shared_ptr<IEntityQuery> Where(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery> AndWhere(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery> OrWhere(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery> GroupBy(const TQueryExpr& Expr) override;
    // The select's expression of its last field.
    std::shared_ptr<IEntityQuery> GroupBy();
    std::shared_ptr<IEntityQuery> Having(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery> AndHaving(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery> OrHaving(const TQueryExpr& Expr) override;
    std::shared_ptr<IEntityQuery_OrderBy> OrderBy(const TQueryExpr& Expr) override;
    // The select's expression of its last field.
    std::shared_ptr<IEntityQuery_OrderBy> OrderBy();
    std::shared_ptr<IEntityQuery_Limit> Limit(int32_t Value) override;
    std::shared_ptr<IEntityQuery> Limit(int32_t Offset, int32_t Count) override;
    std::shared_ptr<IEntityQuery> Offset(int32_t Value) override;
    std::shared_ptr<IEntityQuery> Asc() override;
    std::shared_ptr<IEntityQuery> Desc() override;
    TQueryEntity GetEntity() const override { return FEntity; }
    std::shared_ptr<ISelectQuery> AsSelect(PEntityDef Def) override;

    // "EntityName", "Cond.Count" and "Query".
    void InspectProps(IInspectWriter& Writer) const override;

    const std::vector<TCond>& Conditions() const noexcept { return FCond; }

private:
    TEntityQuery() = default;
    std::shared_ptr<TEntityQuery> Self() { return shared_from_this(); }
    void AddCond(TCondMeth Meth, TCondOp Mode, TQueryExprRef Expr);
    void CheckNoCond(std::u16string_view Method) const;

    TQueryEntity FEntity;
    std::shared_ptr<ISelectQuery> FQuery;
    std::vector<TCond> FCond;
};

std::shared_ptr<IEntityQuery> NewEntityQuery(const TQueryEntity& Entity);

// The name of the one primary-key field; raises Method ": table ... has no primary key fields" or
// "... has N primary key fields; manual filtering required for composite keys".
std::u16string SinglePKFieldName(std::u16string_view Method, PEntityDef Def);

// ---- Entity store -----------------------------------------------------------------------------

// The parameter of one value: NULL for Null, the value in its field's kind for Set. Raises
// "ToParam: field ... has no value" for Empty and the unknown-kind error for kind Unknown.
TQueryExpr ToParam(const TPropValue& Value);
// One array parameter of a column (the right side of IN), read with Mode.
TQueryExpr ToParams(const TPropSlice& Slice, TNullMode Mode);

// Reads and writes entity objects on one data source with the metadata of the same database.
// Every write exists for an entity object, a list of them, a plain data object of a named entity
// (fields matched by name) and a list of those. Updates and deletes find an entity object's row by
// the key it had when it was read, so that a key changed in memory never touches another row;
// key fields themselves are never updated.
class IEntityStore : public virtual IInterface {
public:
    virtual PEntityDef GetDef(const TQueryEntity& Entity) = 0;
    // State New, every value Empty.
    virtual TEntityObjRef NewObj(const TQueryEntity& Entity) = 0;

    // Objects made from the rows on first access, in state Existing.
    virtual TTypedEntityListRef Fetch(const std::shared_ptr<IEntityQuery>& Query) = 0;
    // Exactly one row, or EDataSourceException.
    virtual TEntityObjRef FetchOne(const std::shared_ptr<IEntityQuery>& Query) = 0;
    // None when no row or several rows match.
    virtual TEntityObjRef TryFetchOne(const std::shared_ptr<IEntityQuery>& Query) = 0;
    // By the single primary-key field.
    virtual TTypedEntityListRef FetchByPK(const TQueryEntity& Entity, const TParamValues& Value) = 0;
    virtual TEntityObjRef FetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) = 0;
    virtual TEntityObjRef TryFetchOneByPK(const TQueryEntity& Entity, const TParamValue& Value) = 0;

    // The new row id, also written into the identity field; the state stays New.
    virtual int64_t Insert(const TEntityObjRef& Obj) = 0;
    virtual std::vector<int64_t> Insert(const TEntityListRef& Objs) = 0;
    virtual int64_t Insert(const TQueryEntity& Entity, const TDataObjRef& Obj) = 0;
    virtual std::vector<int64_t> Insert(const TQueryEntity& Entity, const TDataObjListRef& Objs) = 0;

    // The changed ordinary fields of a Modified object; the rows changed (0 and no statement when
    // there is nothing to write). The state is left as it was.
    virtual int32_t Update(const TEntityObjRef& Obj) = 0;
    virtual int32_t Update(const TEntityListRef& Objs) = 0;
    virtual int32_t Update(const TQueryEntity& Entity, const TDataObjRef& Obj) = 0;
    virtual int32_t Update(const TQueryEntity& Entity, const TDataObjListRef& Objs) = 0;

    // The rows deleted. An object whose row is gone afterwards becomes Deleted; a typed list is
    // deleted by one statement.
    virtual int32_t Delete(const TEntityObjRef& Obj) = 0;
    virtual int32_t Delete(const TEntityListRef& Objs) = 0;
    virtual int32_t Delete(const TQueryEntity& Entity, const TDataObjRef& Obj) = 0;
    virtual int32_t Delete(const TQueryEntity& Entity, const TDataObjListRef& Objs) = 0;

    // Saves by state (New inserted, Modified updated, Existing left alone), leaves the object
    // Existing with the values the database holds, and answers its identity value. A Modified
    // object whose row no longer exists raises "Save: ..." and stays Modified.
    virtual int64_t Sync(const TEntityObjRef& Obj) = 0;
    virtual void Sync(const TEntityListRef& Objs) = 0;
    virtual int64_t Sync(const TQueryEntity& Entity, const TDataObjRef& Obj) = 0;
    virtual void Sync(const TQueryEntity& Entity, const TDataObjListRef& Objs) = 0;
};

std::shared_ptr<IEntityStore> NewEntityStore(std::shared_ptr<IDataSource> Source,
                                             std::shared_ptr<IMetadata> Metadata);
