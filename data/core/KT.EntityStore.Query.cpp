// Unit KT.EntityStore, part Query.
// Entity queries: a select of one entity whose filters wait for the entity definition.
#include "data/core/KT.EntityStore.h"

namespace {

// The inner select as one of its other interfaces; the select class implements them all.
template <class I>
std::shared_ptr<I> SelectAs(const std::shared_ptr<ISelectQuery>& Query, std::u16string_view Method) {
    auto result = std::dynamic_pointer_cast<I>(Query);
    if (!result)
        throw TraceRaise(EInternalException(Method, u"the select query lacks the interface"));
    return result;
}

} // namespace

std::u16string SinglePKFieldName(std::u16string_view Method, PEntityDef Def) {
    const auto count = static_cast<int32_t>(Def->FPKIndexes.size());
    if (count == 0)
        RaiseEntityStoreError(Method, u"table \"%s\" has no primary key fields", {Def->FName});
    if (count > 1)
        RaiseEntityStoreError(Method,
                              u"table \"%s\" has %d primary key fields; manual filtering required for "
                              u"composite keys",
                              {Def->FName, count});
    return Def->Field(Def->FPKIndexes.front()).Name;
}

std::shared_ptr<TEntityQuery> TEntityQuery::Create(const TQueryEntity& Entity) {
    std::shared_ptr<TEntityQuery> query(new TEntityQuery());
    query->FEntity = Entity;
    query->FQuery = SelectFrom(Entity)->AllFields();
    return query;
}

std::shared_ptr<IEntityQuery> NewEntityQuery(const TQueryEntity& Entity) {
    return TEntityQuery::Create(Entity);
}

std::shared_ptr<IDataQuery> TEntityQuery::CloneQuery() const {
    std::shared_ptr<TEntityQuery> copy(new TEntityQuery());
    copy->FEntity = FEntity;
    copy->FQuery = FQuery->Clone();
    copy->FCond = FCond;
    // Conditions are shared nodes; only live parameters and sub-queries below them are copied.
    for (TCond& cond : copy->FCond)
        cond.Expr = CloneExpr(cond.Expr);
    return copy;
}

std::shared_ptr<IEntityQuery> TEntityQuery::Clone() const {
    return std::dynamic_pointer_cast<IEntityQuery>(CloneQuery());
}

void TEntityQuery::AddCond(TCondMeth Meth, TCondOp Mode, TQueryExprRef Expr) {
    FCond.push_back(TCond{Meth, Mode, std::move(Expr)});
}

void TEntityQuery::CheckNoCond(std::u16string_view Method) const {
    if (!FCond.empty())
        RaiseEntityStoreError(Method, u"expression has already been set", {});
}

std::shared_ptr<IEntityQuery> TEntityQuery::FilterPK(const TParamValue& Value) {
    CheckNoCond(u"FilterPK");
    AddCond(TCondMeth::cmFilter, TCondOp::opSet, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::FilterPK(const TParamValues& Value) {
    CheckNoCond(u"FilterPK");
    AddCond(TCondMeth::cmFilter, TCondOp::opSet, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::AndFilterPK(const TParamValue& Value) {
    AddCond(TCondMeth::cmFilter, TCondOp::opAnd, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::AndFilterPK(const TParamValues& Value) {
    AddCond(TCondMeth::cmFilter, TCondOp::opAnd, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::OrFilterPK(const TParamValue& Value) {
    AddCond(TCondMeth::cmFilter, TCondOp::opOr, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::OrFilterPK(const TParamValues& Value) {
    AddCond(TCondMeth::cmFilter, TCondOp::opOr, Param(Value).Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Where(const TQueryExpr& Expr) {
    CheckNoCond(u"Where");
    AddCond(TCondMeth::cmWhere, TCondOp::opSet, Expr.Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::AndWhere(const TQueryExpr& Expr) {
    AddCond(TCondMeth::cmWhere, TCondOp::opAnd, Expr.Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::OrWhere(const TQueryExpr& Expr) {
    AddCond(TCondMeth::cmWhere, TCondOp::opOr, Expr.Expr());
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::GroupBy(const TQueryExpr& Expr) {
    FQuery->GroupBy(Expr);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::GroupBy() {
    SelectAs<ISelectQuery_Select>(FQuery, u"TEntityQuery.GroupBy")->GroupBy();
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Having(const TQueryExpr& Expr) {
    FQuery->Having(Expr);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::AndHaving(const TQueryExpr& Expr) {
    FQuery->AndHaving(Expr);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::OrHaving(const TQueryExpr& Expr) {
    FQuery->OrHaving(Expr);
    return Self();
}

std::shared_ptr<IEntityQuery_OrderBy> TEntityQuery::OrderBy(const TQueryExpr& Expr) {
    FQuery->OrderBy(Expr);
    return Self();
}

std::shared_ptr<IEntityQuery_OrderBy> TEntityQuery::OrderBy() {
    SelectAs<ISelectQuery_Select>(FQuery, u"TEntityQuery.OrderBy")->OrderBy();
    return Self();
}

std::shared_ptr<IEntityQuery_Limit> TEntityQuery::Limit(int32_t Value) {
    FQuery->Limit(Value);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Limit(int32_t Offset, int32_t Count) {
    FQuery->Limit(Offset, Count);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Offset(int32_t Value) {
    SelectAs<ISelectQuery_Limit>(FQuery, u"TEntityQuery.Offset")->Offset(Value);
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Asc() {
    SelectAs<ISelectQuery_OrderBy>(FQuery, u"TEntityQuery.Asc")->Asc();
    return Self();
}

std::shared_ptr<IEntityQuery> TEntityQuery::Desc() {
    SelectAs<ISelectQuery_OrderBy>(FQuery, u"TEntityQuery.Desc")->Desc();
    return Self();
}

std::shared_ptr<ISelectQuery> TEntityQuery::AsSelect(PEntityDef Def) {
    std::shared_ptr<ISelectQuery> result = FQuery;
    std::u16string keyName; // looked up at the first filter only
    for (const TCond& cond : FCond) {
        TQueryExpr expr;
        switch (cond.Meth) {
        case TCondMeth::cmFilter:
            if (keyName.empty())
                keyName = SinglePKFieldName(u"Fetch", Def);
            expr = Ident(keyName).IsIn(TQueryExpr(cond.Expr));
            break;
        case TCondMeth::cmWhere:
            expr = TQueryExpr(cond.Expr);
            break;
        default:
            RaiseUnhandledCase(u"TEntityQuery.AsSelect", cond.Meth);
        }
        switch (cond.Mode) {
        case TCondOp::opSet:
            result = result->Where(expr);
            break;
        case TCondOp::opAnd:
            result = result->AndWhere(expr);
            break;
        case TCondOp::opOr:
            result = result->OrWhere(expr);
            break;
        default:
            RaiseUnhandledCase(u"TEntityQuery.AsSelect", cond.Mode);
        }
    }
    return result;
}

void TEntityQuery::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"EntityName", FEntity.Name().Name);
    Writer.Prop(u"Cond.Count", static_cast<int32_t>(FCond.size()));
    Writer.Prop(u"Query", std::static_pointer_cast<IInterface>(FQuery));
}
