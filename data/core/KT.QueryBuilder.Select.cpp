// Unit KT.QueryBuilder, part Select.
#include "base/containers/KT.DynArray.h"
#include "data/core/KT.QueryBuilder.h"

using KTQueryDetail::Cloned;
using KTQueryDetail::InspectExpr;
using KTQueryDetail::SetOnce;

namespace {

// Gives each data struct its own copy of a builder's list, so builder calls made later do not add
// to or shorten data already handed out.
template <class T>
std::vector<T> CopyOf(const TArrayBuilder<T>& Items) {
    return Items.Copy();
}

// The ordering and limits that selects and compound selects share; -1 is not set.
struct TOrderAndLimit {
    TArrayBuilder<TOrderBy> OrderBy;
    int32_t Limit = -1;
    int32_t Offset = -1;

    // The direction stays Auto until SetLastDir changes it: OrderBy(A), then OrderBy(B) and Desc
    // leaves A at Auto and sets B to Desc.
    void AddOrder(const TQueryExpr& Expr) { OrderBy.Add(TOrderBy{Expr, TOrderByDir::Auto}); }
    // Fails with the array's index error when nothing is ordered yet.
    void SetLastDir(TOrderByDir Dir) { OrderBy.GetLastPtr()->Dir = Dir; }
    // The offset comes first, as in the public Limit(Offset, Count): SetLimit(20, 10) sets Offset
    // to 20 and Limit to 10. Both arguments are int32_t, so swapping them still compiles.
    void SetLimit(int32_t NewOffset, int32_t Count) {
        Offset = NewOffset;
        Limit = Count;
    }
    TOrderAndLimit Cloned() const {
        TOrderAndLimit copy;
        // The qualified name is needed: within this struct, plain Cloned finds the member
        // function, which takes no arguments, and hides the free one.
        for (const TOrderBy& item : OrderBy)
            copy.OrderBy.Add(TOrderBy{KTQueryDetail::Cloned(item.Expr), item.Dir});
        copy.SetLimit(Offset, Limit);
        return copy;
    }
    // "OrderBy", "Limit" and "Offset".
    void Inspect(IInspectWriter& Writer) const {
        Writer.BeginList(u"OrderBy");
        for (const TOrderBy& item : OrderBy) {
            Writer.BeginObject(u"");
            InspectExpr(Writer, u"Expr", item.Expr);
            Writer.Prop(u"Dir").Value(item.Dir);
            Writer.EndObject();
        }
        Writer.EndList();
        // Both are written even when unset, and then appear as -1.
        Writer.Prop(u"Limit", Limit);
        Writer.Prop(u"Offset", Offset);
    }
};

// ---- Select -----------------------------------------------------------------------------------

class TSelectQuery final : public TReadQuery,
                           public ISelectQuery_Limit,
                           public ISelectQuery_OrderBy,
                           public ISelectQuery_Join,
                           public ISelectQuery_Select {
public:
    // Builder for one select. Each clause call changes this object and returns it through Self, so
    // a chain works on a single query; take a Clone before branching into variants. GetData hands
    // the collected state out.
    TSelectQuery() : TReadQuery(TQueryKind::Select) {}

    std::shared_ptr<IDataQuery> CloneQuery() const override;
    // The cast to ISelectQuery comes before the address turns into a void pointer. With several
    // bases the subobjects can lie at different addresses, so a caller must cast back to const
    // ISelectQuery* and to no other type.
    const void* GetKindQuery() const noexcept override { return static_cast<const ISelectQuery*>(this); }
    // CloneQuery does the copying; the cast only moves from IDataQuery to the select interface of
    // the same new object.
    std::shared_ptr<ISelectQuery> Clone() const override {
        return std::dynamic_pointer_cast<ISelectQuery>(CloneQuery());
    }

    std::shared_ptr<ISelectQuery> Distinct(bool Value) override {
        FDistinct = Value;
        return Self();
    }
    std::shared_ptr<ISelectQuery> AllFields() override { return Select(TQueryExpr(AllFieldsExpr()), u""); }
    std::shared_ptr<ISelectQuery> AllFields(TQueryAlias& Alias) override {
        return Select(Alias.AllFields(), u"");
    }
    // Appends, so fields keep the order of the calls. The last one added is also what GroupBy()
    // and OrderBy() without arguments use. The alias is copied because the view may not outlive
    // the call.
    std::shared_ptr<ISelectQuery_Select> Select(const TQueryExpr& Expr, std::u16string_view Alias) override {
        FFields.Add(TField{Expr, std::u16string(Alias)});
        return Self();
    }
    // A second call replaces the entity; joins already added stay.
    std::shared_ptr<ISelectQuery> From(const TQueryEntity& Expr) override {
        FFrom = Expr;
        return Self();
    }
    std::shared_ptr<ISelectQuery_Join> Join(const TQueryEntity& Expr) override {
        return AddJoin(TJoinOp::Inner, Expr);
    }
    std::shared_ptr<ISelectQuery_Join> LeftJoin(const TQueryEntity& Expr) override {
        return AddJoin(TJoinOp::Left, Expr);
    }
    std::shared_ptr<ISelectQuery_Join> RightJoin(const TQueryEntity& Expr) override {
        return AddJoin(TJoinOp::Right, Expr);
    }
    std::shared_ptr<ISelectQuery_Join> CrossJoin(const TQueryEntity& Expr) override {
        return AddJoin(TJoinOp::Cross, Expr);
    }

    // Takes the condition through SetOnce with the clause name, unlike AndWhere and OrWhere, which
    // build on the condition already held.
    std::shared_ptr<ISelectQuery> Where(const TQueryExpr& Expr) override {
        SetOnce(u"Where", FWhere, Expr);
        return Self();
    }
    // The condition held so far becomes the left operand as a whole. Where(A), OrWhere(B),
    // AndWhere(C) therefore builds (A || B) && C, not A || (B && C).
    std::shared_ptr<ISelectQuery> AndWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere && Expr;
        return Self();
    }
    std::shared_ptr<ISelectQuery> OrWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere || Expr;
        return Self();
    }
    // Tells callers whether a condition is held, without copying the whole state through GetData.
    bool GetHasWhere() const override { return !FWhere.IsEmpty(); }

    // Appends to the grouping list, so several calls group by several expressions in call order.
    std::shared_ptr<ISelectQuery> GroupBy(const TQueryExpr& Expr) override {
        FGroupBy.Add(Expr);
        return Self();
    }
    std::shared_ptr<ISelectQuery> Having(const TQueryExpr& Expr) override {
        SetOnce(u"Having", FHaving, Expr);
        return Self();
    }
    // Combines from the left in the same way as AndWhere, but on the HAVING condition.
    std::shared_ptr<ISelectQuery> AndHaving(const TQueryExpr& Expr) override {
        FHaving = FHaving && Expr;
        return Self();
    }
    std::shared_ptr<ISelectQuery> OrHaving(const TQueryExpr& Expr) override {
        FHaving = FHaving || Expr;
        return Self();
    }
    std::shared_ptr<ISelectQuery_OrderBy> OrderBy(const TQueryExpr& Expr) override {
        FOrder.AddOrder(Expr);
        return Self();
    }
    // Leaves the offset alone: Limit(20, 10) followed by Limit(5) keeps Offset at 20 with Limit 5.
    std::shared_ptr<ISelectQuery_Limit> Limit(int32_t Value) override {
        FOrder.Limit = Value;
        return Self();
    }
    std::shared_ptr<ISelectQuery> Limit(int32_t Offset, int32_t Count) override {
        FOrder.SetLimit(Offset, Count);
        return Self();
    }
    // The initializer is positional and must follow the member order of TSelectData. Limit goes
    // before Offset here, the reverse of SetLimit's arguments, and a mix-up between the two would
    // compile. The lists are copied, so the result is a snapshot of clauses added so far.
    TSelectData GetData() const override {
        return TSelectData{FDistinct,    CopyOf(FFields),  FFrom,   CopyOf(FJoins),
                           FWhere,       CopyOf(FGroupBy), FHaving, CopyOf(FOrder.OrderBy),
                           FOrder.Limit, FOrder.Offset};
    }

    // Companions.
    std::shared_ptr<ISelectQuery> Offset(int32_t Value) override {
        FOrder.Offset = Value;
        return Self();
    }
    // Acts on the ordering added last, so it has to follow an OrderBy; with none it fails with the
    // index error that SetLastDir passes on.
    std::shared_ptr<ISelectQuery> Asc() override {
        FOrder.SetLastDir(TOrderByDir::Asc);
        return Self();
    }
    std::shared_ptr<ISelectQuery> Desc() override {
        FOrder.SetLastDir(TOrderByDir::Desc);
        return Self();
    }
    // Applies to the join added last. Join(A), On(X), Join(B), On(Y) gives X to A and Y to B.
    // Without a join, GetLastPtr fails with the array's index error.
    std::shared_ptr<ISelectQuery_Join> On(const TQueryExpr& Expr) override {
        SetOnce(u"On", FJoins.GetLastPtr()->On, Expr);
        return Self();
    }
    std::shared_ptr<ISelectQuery_Join> AndOn(const TQueryExpr& Expr) override {
        // A reference into the array, so that the assignment below changes the stored join and not
        // a copy.
        TJoinOn& join = *FJoins.GetLastPtr();
        join.On = join.On && Expr;
        return Self();
    }
    std::shared_ptr<ISelectQuery_Join> OrOn(const TQueryExpr& Expr) override {
        TJoinOn& join = *FJoins.GetLastPtr();
        join.On = join.On || Expr;
        return Self();
    }
    // Select(X) followed by GroupBy() groups by X. The expression is used, not the field's alias,
    // and a call before any field is selected fails with the array's index error.
    std::shared_ptr<ISelectQuery> GroupBy() override { return GroupBy(LastFieldExpr()); }
    std::shared_ptr<ISelectQuery_OrderBy> OrderBy() override { return OrderBy(LastFieldExpr()); }

    // Joins, grouping and HAVING are not written.
    void InspectProps(IInspectWriter& Writer) const override;

private:
    // Returns the concrete type, which converts to whichever of the select interfaces the calling
    // method declares.
    std::shared_ptr<TSelectQuery> Self() { return SelfOf(this); }
    // The condition starts out empty and is filled by On, AndOn or OrOn, which find the new join
    // as the last in the list.
    std::shared_ptr<ISelectQuery_Join> AddJoin(TJoinOp Op, const TQueryEntity& Entity) {
        FJoins.Add(TJoinOn{Op, Entity, {}});
        return Self();
    }
    TQueryExpr LastFieldExpr() const { return FFields.GetLastPtr()->Expr; }

    bool FDistinct = false;
    TArrayBuilder<TField> FFields;
    TQueryEntity FFrom;
    TArrayBuilder<TJoinOn> FJoins;
    TQueryExpr FWhere;
    TArrayBuilder<TQueryExpr> FGroupBy;
    TQueryExpr FHaving;
    // Shared with compound selects; -1 in its limit or offset means not set.
    TOrderAndLimit FOrder;
};

// Builds an independent query member by member. A field added to the class must be copied here
// too, or clones silently lose it.
std::shared_ptr<IDataQuery> TSelectQuery::CloneQuery() const {
    auto copy = std::make_shared<TSelectQuery>();
    copy->FDistinct = FDistinct;
    copy->FFrom = Cloned(FFrom);
    copy->FWhere = Cloned(FWhere);
    copy->FHaving = Cloned(FHaving);
    // Appends straight to the copy's lists, which keeps their order; aliases and join operators
    // are plain values and need no cloning.
    for (const TField& field : FFields)
        copy->FFields.Add(TField{Cloned(field.Expr), field.Alias});
    for (const TJoinOn& join : FJoins)
        copy->FJoins.Add(TJoinOn{join.Op, Cloned(join.Entity), Cloned(join.On)});
    for (const TQueryExpr& expr : FGroupBy)
        copy->FGroupBy.Add(Cloned(expr));
    copy->FOrder = FOrder.Cloned();
    return copy;
}

void TSelectQuery::InspectProps(IInspectWriter& Writer) const {
    TReadQuery::InspectProps(Writer);
    Writer.Prop(u"Distinct", FDistinct);
    Writer.BeginList(u"Fields");
    for (const TField& field : FFields) {
        Writer.BeginObject(u"");
        InspectExpr(Writer, u"Field", field.Expr);
        Writer.Prop(u"Alias", std::u16string_view(field.Alias));
        Writer.EndObject();
    }
    Writer.EndList();
    KTQueryDetail::InspectEntity(Writer, u"From", FFrom);
    InspectExpr(Writer, u"Where", FWhere);
    FOrder.Inspect(Writer);
}

// ---- Compound select --------------------------------------------------------------------------

// A select element may not order or limit its own rows; a compound element is taken as it is.
void CheckElement(const std::shared_ptr<ISubSelectQuery>& Query) {
    // The cast yields null for an element that is not a plain select, such as a nested compound,
    // and such an element passes unchecked.
    const auto select = std::dynamic_pointer_cast<ISelectQuery>(Query);
    if (!select)
        return;
    // The check sees the select as it is at this moment, so ordering or limiting it has to be
    // ruled out before it is added.
    const TSelectData data = select->GetData();
    if (!data.OrderBy.empty())
        RaiseQueryBuildError(
            u"ORDER BY not allowed on individual SELECT. Use OrderBy() on the compound result, "
            u"or wrap in a subquery.");
    // Since -1 means not set, a limit of 0 counts as a limit and raises as well.
    if (data.Limit >= 0)
        RaiseQueryBuildError(
            u"LIMIT not allowed on individual SELECT. Use Limit() on the compound result, or "
            u"wrap in a subquery.");
}

// Builder for selects joined by set operators. Elements are kept in call order, each with the
// operator it was added by, while ordering and limits belong to the combined result and live in
// FOrder.
class TCompoundSelectQuery final : public TDataQuery,
                                   public ICompoundSelectQuery_OrderBy,
                                   public ICompoundSelectQuery_Limit {
public:
    TCompoundSelectQuery() : TDataQuery(TQueryKind::CompoundSelect) {}

    std::shared_ptr<IDataQuery> CloneQuery() const override;
    std::shared_ptr<ICompoundSelectQuery> Clone() const override {
        return std::dynamic_pointer_cast<ICompoundSelectQuery>(CloneQuery());
    }
    std::shared_ptr<ICompoundSelectQuery> Union(const std::shared_ptr<ISubSelectQuery>& Query) override {
        return Add(TCombineOp::Union, Query);
    }
    std::shared_ptr<ICompoundSelectQuery> UnionAll(const std::shared_ptr<ISubSelectQuery>& Query) override {
        return Add(TCombineOp::UnionAll, Query);
    }
    std::shared_ptr<ICompoundSelectQuery> Intersect(const std::shared_ptr<ISubSelectQuery>& Query) override {
        return Add(TCombineOp::Intersect, Query);
    }
    std::shared_ptr<ICompoundSelectQuery> Difference(const std::shared_ptr<ISubSelectQuery>& Query) override {
        return Add(TCombineOp::Difference, Query);
    }
    // Orders the combined rows. This is where an ordering belongs that CheckElement refuses on a
    // single select.
    std::shared_ptr<ICompoundSelectQuery_OrderBy> OrderBy(const TQueryExpr& Expr) override {
        FOrder.AddOrder(Expr);
        return Self();
    }
    std::shared_ptr<ICompoundSelectQuery_Limit> Limit(int32_t Value) override {
        FOrder.Limit = Value;
        return Self();
    }
    // Limit(20, 10) skips 20 rows of the combined result and takes 10.
    std::shared_ptr<ICompoundSelectQuery> Limit(int32_t Offset, int32_t Count) override {
        FOrder.SetLimit(Offset, Count);
        return Self();
    }
    // Positional like the select's data, with Limit before Offset. The element list is copied, but
    // its entries still point to the same element queries.
    TCompoundSelectData GetData() const override {
        return TCompoundSelectData{CopyOf(FElements), CopyOf(FOrder.OrderBy), FOrder.Limit, FOrder.Offset};
    }
    std::shared_ptr<ICompoundSelectQuery> Asc() override {
        FOrder.SetLastDir(TOrderByDir::Asc);
        return Self();
    }
    std::shared_ptr<ICompoundSelectQuery> Desc() override {
        FOrder.SetLastDir(TOrderByDir::Desc);
        return Self();
    }
    std::shared_ptr<ICompoundSelectQuery> Offset(int32_t Value) override {
        FOrder.Offset = Value;
        return Self();
    }

    void InspectProps(IInspectWriter& Writer) const override;

private:
    std::shared_ptr<TCompoundSelectQuery> Self() { return SelfOf(this); }
    // Checks before storing, so a refused query leaves the element list unchanged.
    std::shared_ptr<ICompoundSelectQuery> Add(TCombineOp Op, const std::shared_ptr<ISubSelectQuery>& Query) {
        CheckElement(Query);
        FElements.Add(TCompoundElement{Op, Query});
        return Self();
    }

    TArrayBuilder<TCompoundElement> FElements;
    TOrderAndLimit FOrder;
};

std::shared_ptr<IDataQuery> TCompoundSelectQuery::CloneQuery() const {
    auto copy = std::make_shared<TCompoundSelectQuery>();
    // CloneQuery returns IDataQuery, hence the cast back. Going through Add keeps operators and
    // order, and checks each cloned element again.
    for (const TCompoundElement& element : FElements)
        copy->Add(element.Op, std::dynamic_pointer_cast<ISubSelectQuery>(element.Query->CloneQuery()));
    // Set on the compound itself, so the element check does not concern it.
    copy->FOrder = FOrder.Cloned();
    return copy;
}

void TCompoundSelectQuery::InspectProps(IInspectWriter& Writer) const {
    TDataQuery::InspectProps(Writer);
    Writer.BeginList(u"Elements");
    for (const TCompoundElement& element : FElements) {
        Writer.BeginObject(u"");
        Writer.Prop(u"Op").Value(element.Op);
        // The explicit conversion gives the writer the query as an IInterface, the form in which
        // it takes nested objects here.
        Writer.Prop(u"Query", std::shared_ptr<IInterface>(element.Query));
        Writer.EndObject();
    }
    Writer.EndList();
    FOrder.Inspect(Writer);
}

} // namespace

// The pointer from make_shared ends with this statement; the one returned by From keeps the query
// alive.
std::shared_ptr<ISelectQuery> SelectFrom(const TQueryEntity& Entity) {
    return std::make_shared<TSelectQuery>()->From(Entity);
}

// The first element carries an operator too: IntersectOf(A) followed by Union(B) holds Intersect
// with A, then Union with B.
std::shared_ptr<ICompoundSelectQuery> IntersectOf(const std::shared_ptr<ISubSelectQuery>& Query) {
    return std::make_shared<TCompoundSelectQuery>()->Intersect(Query);
}
