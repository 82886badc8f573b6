// Unit KT.QueryBuilder, part Write.
#include "base/containers/KT.DynArray.h"
#include "data/core/KT.QueryBuilder.h"

using KTQueryDetail::Cloned;
using KTQueryDetail::InspectAssignments;
using KTQueryDetail::InspectEntity;
using KTQueryDetail::InspectExpr;
using KTQueryDetail::SetOnce;

namespace {

// ---- Inserts ----------------------------------------------------------------------------------

class TInsertQuery : public TWriteQuery, public virtual IInsertQuery {
public:
    // Common part of the insert queries: the target, the duplicate policy and their inspection.
    // The kind comes from the subclass, which must pass the one that matches its data.
    // IInsertQuery is a virtual base, so a subclass that also reaches it virtually through its own
    // interface shares one copy of it.
    TInsertQuery(TQueryKind Kind, const TQueryEntity& Expr, TInsertDupPolicy DuplicatePolicy)
        : TWriteQuery(Kind), FInto(Expr), FDuplicatePolicy(DuplicatePolicy) {}

    TInsertDupPolicy GetDuplicatePolicy() const override { return FDuplicatePolicy; }
    // Sets the policy when only the general insert interface is at hand. Here C in WithPolicy is
    // TInsertQuery itself.
    std::shared_ptr<IInsertQuery> OnDuplicate(TInsertDupPolicy Policy) override {
        return WithPolicy(this, Policy);
    }
    // Subclasses with more to show call this first and then add their own properties.
    void InspectProps(IInspectWriter& Writer) const override {
        TWriteQuery::InspectProps(Writer);
        InspectEntity(Writer, u"Into", FInto);
        Writer.Prop(u"DuplicatePolicy").Value(FDuplicatePolicy);
    }

protected:
    // C is deduced from the this pointer passed in, so each subclass gets a pointer of its own
    // type back and can return it as its own interface. The policy is replaced, not combined:
    // OnDuplicateIgnore followed by OnDuplicateReplace leaves Replace.
    template <class C>
    std::shared_ptr<C> WithPolicy(C* Self, TInsertDupPolicy Policy) {
        FDuplicatePolicy = Policy;
        return SelfOf(Self);
    }

    // Protected because the subclasses read both members when they clone themselves and build
    // their data.
    TQueryEntity FInto;
    TInsertDupPolicy FDuplicatePolicy;
};

// Insert of explicit values, collected one field and value pair at a time.
class TInsertQuery_Values final : public TInsertQuery, public IInsertQuery_Values {
public:
    TInsertQuery_Values(const TQueryEntity& Into, TInsertDupPolicy Policy)
        : TInsertQuery(TQueryKind::InsertValues, Into, Policy) {}

    // Target and policy go in through the constructor and the pairs are added after it. Both sides
    // of a pair are expressions, so both are cloned.
    std::shared_ptr<IDataQuery> CloneQuery() const override {
        auto copy = std::make_shared<TInsertQuery_Values>(Cloned(FInto), FDuplicatePolicy);
        for (const TInsertValue& item : FValues)
            copy->FValues.Add(TInsertValue{Cloned(item.Field), Cloned(item.Value)});
        return copy;
    }
    std::shared_ptr<IInsertQuery_Values> Clone() const override {
        return std::dynamic_pointer_cast<IInsertQuery_Values>(CloneQuery());
    }
    // Appends without looking at earlier pairs: naming the same field twice stores two pairs, in
    // call order.
    std::shared_ptr<IInsertQuery_Values> Value(const TQueryExpr& Field, const TQueryExpr& Expr) override {
        FValues.Add(TInsertValue{Field, Expr});
        return SelfOf(this);
    }
    std::shared_ptr<IInsertQuery_Values> OnDuplicateIgnore() override {
        return WithPolicy(this, TInsertDupPolicy::Ignore);
    }
    std::shared_ptr<IInsertQuery_Values> OnDuplicateReplace() override {
        return WithPolicy(this, TInsertDupPolicy::Replace);
    }
    // The pairs are copied, so a later Value call does not show in data already returned.
    TInsertValuesData GetData() const override {
        return TInsertValuesData{FInto, FValues.Copy(), FDuplicatePolicy};
    }
    void InspectProps(IInspectWriter& Writer) const override {
        TInsertQuery::InspectProps(Writer);
        InspectAssignments(Writer, u"Values", FValues.Elements());
    }

private:
    TArrayBuilder<TInsertValue> FValues;
};

// Insert that names no fields or values. Target and policy are its whole state, so the constructor
// alone makes a full clone and the inherited InspectProps covers it.
class TInsertQuery_DefaultValues final : public TInsertQuery, public IInsertQuery_DefaultValues {
public:
    TInsertQuery_DefaultValues(const TQueryEntity& Into, TInsertDupPolicy Policy)
        : TInsertQuery(TQueryKind::InsertDefaultValues, Into, Policy) {}

    std::shared_ptr<IDataQuery> CloneQuery() const override {
        return std::make_shared<TInsertQuery_DefaultValues>(Cloned(FInto), FDuplicatePolicy);
    }
    std::shared_ptr<IInsertQuery_DefaultValues> Clone() const override {
        return std::dynamic_pointer_cast<IInsertQuery_DefaultValues>(CloneQuery());
    }
    std::shared_ptr<IInsertQuery_DefaultValues> OnDuplicateIgnore() override {
        return WithPolicy(this, TInsertDupPolicy::Ignore);
    }
    std::shared_ptr<IInsertQuery_DefaultValues> OnDuplicateReplace() override {
        return WithPolicy(this, TInsertDupPolicy::Replace);
    }
    TInsertDefaultValuesData GetData() const override {
        return TInsertDefaultValuesData{FInto, FDuplicatePolicy};
    }
};

// Insert whose rows come from a query. The query and the named-fields flag are fixed at
// construction; only the target's duplicate policy can change afterwards.
class TInsertQuery_FromQuery final : public TInsertQuery, public IInsertQuery_FromQuery {
public:
    // The query is taken by value and moved into the member, which saves one reference count round
    // trip.
    TInsertQuery_FromQuery(const TQueryEntity& Into, TInsertDupPolicy Policy, bool NamedFields,
                           std::shared_ptr<ISubSelectQuery> Query)
        : TInsertQuery(TQueryKind::InsertFromQuery, Into, Policy), FNamedFields(NamedFields),
          FQuery(std::move(Query)) {}

    // The source query is cloned as well, so changing it later does not affect the clone.
    // CloneQuery returns IDataQuery, hence the cast back to the sub-select interface.
    std::shared_ptr<IDataQuery> CloneQuery() const override {
        return std::make_shared<TInsertQuery_FromQuery>(
            Cloned(FInto), FDuplicatePolicy, FNamedFields,
            std::dynamic_pointer_cast<ISubSelectQuery>(FQuery->CloneQuery()));
    }
    std::shared_ptr<IInsertQuery_FromQuery> Clone() const override {
        return std::dynamic_pointer_cast<IInsertQuery_FromQuery>(CloneQuery());
    }
    std::shared_ptr<IInsertQuery_FromQuery> OnDuplicateIgnore() override {
        return WithPolicy(this, TInsertDupPolicy::Ignore);
    }
    std::shared_ptr<IInsertQuery_FromQuery> OnDuplicateReplace() override {
        return WithPolicy(this, TInsertDupPolicy::Replace);
    }
    // The query in the data is the one held here, not a clone. The field list is read from it on
    // each call, so fields selected after this insert was created are included.
    TInsertFromQueryData GetData() const override {
        return TInsertFromQueryData{FInto, FNamedFields, NamedFields(), FQuery, FDuplicatePolicy};
    }
    void InspectProps(IInspectWriter& Writer) const override {
        TInsertQuery::InspectProps(Writer);
        Writer.Prop(u"NamedFields", FNamedFields);
        Writer.Prop(u"Query", std::shared_ptr<IInterface>(FQuery));
    }

private:
    // The select's fields as they are now.
    std::vector<TField> NamedFields() const {
        // An empty list here means that names were not asked for; the flag in the data tells this
        // apart from a select without fields.
        if (!FNamedFields)
            return {};
        // The member has the wider sub-select type, which also admits compound selects. Field
        // names need a plain select, so another kind of query ends in a conversion error.
        const auto select = std::dynamic_pointer_cast<ISelectQuery>(FQuery);
        if (!select)
            RaiseConversionError(u"KTIntf.Cast", TypeInfo<std::shared_ptr<IInterface>>(),
                                 TypeInfo<std::shared_ptr<ISelectQuery>>());
        return select->GetData().Fields;
    }

    const bool FNamedFields;
    const std::shared_ptr<ISubSelectQuery> FQuery;
};

// Collects target and policy, then creates the actual insert. It is not a query itself:
// DefaultValues, FromValues, Value and the two FromQuery calls each create a new one with copies
// of both members. Into and the OnDuplicate calls must therefore come before them; made later,
// they only affect queries created after that.
class TInsertInto final : public IInsertInto,
                          public IInspectable,
                          public std::enable_shared_from_this<TInsertInto> {
public:
    // Replaces the target and returns this same object; shared_from_this needs it to be owned by a
    // shared_ptr, as InsertInto arranges.
    std::shared_ptr<IInsertInto> Into(const TQueryEntity& Expr) override {
        FInto = Expr;
        return shared_from_this();
    }
    std::shared_ptr<IInsertQuery_DefaultValues> DefaultValues() override {
        return std::make_shared<TInsertQuery_DefaultValues>(FInto, FDuplicatePolicy);
    }
    std::shared_ptr<IInsertQuery_Values> FromValues() override {
        return std::make_shared<TInsertQuery_Values>(FInto, FDuplicatePolicy);
    }
    // Starts a new insert on each call, so further values must be chained on the result. Two
    // separate calls on this object, for A and for B, give two inserts with one value each.
    std::shared_ptr<IInsertQuery_Values> Value(const TQueryExpr& Field, const TQueryExpr& Expr) override {
        return FromValues()->Value(Field, Expr);
    }
    std::shared_ptr<IInsertInto> OnDuplicateIgnore() override {
        FDuplicatePolicy = TInsertDupPolicy::Ignore;
        return shared_from_this();
    }
    std::shared_ptr<IInsertInto> OnDuplicateReplace() override {
        FDuplicatePolicy = TInsertDupPolicy::Replace;
        return shared_from_this();
    }
    // Passes false for the named fields, so the data of the resulting insert carries an empty
    // field list.
    std::shared_ptr<IInsertQuery_FromQuery>
    FromQuery(const std::shared_ptr<ISubSelectQuery>& Query) override {
        return std::make_shared<TInsertQuery_FromQuery>(FInto, FDuplicatePolicy, false, Query);
    }
    // Takes ISelectQuery rather than the wider sub-select, which ensures that the cast in
    // NamedFields has a plain select to find.
    std::shared_ptr<IInsertQuery_FromQuery>
    FromQueryWithNamedFields(const std::shared_ptr<ISelectQuery>& Query) override {
        return std::make_shared<TInsertQuery_FromQuery>(FInto, FDuplicatePolicy, true, Query);
    }
    void InspectProps(IInspectWriter& Writer) const override { InspectEntity(Writer, u"Into", FInto); }

private:
    TQueryEntity FInto;
    // Auto is passed on to the new query unless one of the OnDuplicate calls came first.
    TInsertDupPolicy FDuplicatePolicy = TInsertDupPolicy::Auto;
};

// ---- Update and delete ------------------------------------------------------------------------

class TUpdateQuery final : public TWriteQuery, public IUpdateQuery {
public:
    // The entity is given once here; unlike the delete builder, this one has no call that replaces
    // it.
    explicit TUpdateQuery(const TQueryEntity& Entity) : TWriteQuery(TQueryKind::Update), FEntity(Entity) {}

    // Copies the entity, the assignments in their order and the condition. A member added to the
    // class has to be added here as well.
    std::shared_ptr<IDataQuery> CloneQuery() const override {
        auto copy = std::make_shared<TUpdateQuery>(Cloned(FEntity));
        for (const TUpdateValue& item : FValues)
            copy->FValues.Add(TUpdateValue{Cloned(item.Field), Cloned(item.Value)});
        copy->FWhere = Cloned(FWhere);
        return copy;
    }
    std::shared_ptr<IUpdateQuery> Clone() const override {
        return std::dynamic_pointer_cast<IUpdateQuery>(CloneQuery());
    }
    // Appends an assignment. The same field given twice is kept twice.
    std::shared_ptr<IUpdateQuery> Value(const TQueryExpr& Field, const TQueryExpr& Expr) override {
        FValues.Add(TUpdateValue{Field, Expr});
        return SelfOf(this);
    }
    std::shared_ptr<IUpdateQuery> Where(const TQueryExpr& Expr) override {
        SetOnce(u"Where", FWhere, Expr);
        return SelfOf(this);
    }
    // Extends the condition from the left: Where(A), AndWhere(B), OrWhere(C) builds (A && B) || C.
    std::shared_ptr<IUpdateQuery> AndWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere && Expr;
        return SelfOf(this);
    }
    std::shared_ptr<IUpdateQuery> OrWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere || Expr;
        return SelfOf(this);
    }
    // Positional, so it must follow the member order of TUpdateData. The assignments are copied.
    TUpdateData GetData() const override { return TUpdateData{FEntity, FValues.Copy(), FWhere}; }
    void InspectProps(IInspectWriter& Writer) const override {
        TWriteQuery::InspectProps(Writer);
        InspectEntity(Writer, u"Entity", FEntity);
        InspectAssignments(Writer, u"Values", FValues.Elements());
        InspectExpr(Writer, u"Where", FWhere);
    }

private:
    TQueryEntity FEntity;
    TArrayBuilder<TUpdateValue> FValues;
    TQueryExpr FWhere;
};

// Builder for a delete: one entity and one condition, with no lists.
class TDeleteQuery final : public TWriteQuery, public IDeleteQuery {
public:
    TDeleteQuery() : TWriteQuery(TQueryKind::Delete) {}

    // Starts from an empty delete and fills both members directly, which the class may do on
    // another object of its own type.
    std::shared_ptr<IDataQuery> CloneQuery() const override {
        auto copy = std::make_shared<TDeleteQuery>();
        copy->FFrom = Cloned(FFrom);
        copy->FWhere = Cloned(FWhere);
        return copy;
    }
    std::shared_ptr<IDeleteQuery> Clone() const override {
        return std::dynamic_pointer_cast<IDeleteQuery>(CloneQuery());
    }
    // Replaces an entity set earlier. DeleteFrom uses it to set the first one.
    std::shared_ptr<IDeleteQuery> From(const TQueryEntity& Expr) override {
        FFrom = Expr;
        return SelfOf(this);
    }
    // Goes through SetOnce, while AndWhere and OrWhere wrap the condition already held.
    std::shared_ptr<IDeleteQuery> Where(const TQueryExpr& Expr) override {
        SetOnce(u"Where", FWhere, Expr);
        return SelfOf(this);
    }
    std::shared_ptr<IDeleteQuery> AndWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere && Expr;
        return SelfOf(this);
    }
    std::shared_ptr<IDeleteQuery> OrWhere(const TQueryExpr& Expr) override {
        FWhere = FWhere || Expr;
        return SelfOf(this);
    }
    TDeleteData GetData() const override { return TDeleteData{FFrom, FWhere}; }
    void InspectProps(IInspectWriter& Writer) const override {
        TWriteQuery::InspectProps(Writer);
        InspectEntity(Writer, u"From", FFrom);
        InspectExpr(Writer, u"Where", FWhere);
    }

private:
    TQueryEntity FFrom;
    TQueryExpr FWhere;
};

} // namespace

// Returns the collecting object, not yet a query; one of its creating calls must follow to get an
// insert.
std::shared_ptr<IInsertInto> InsertInto(const TQueryEntity& Entity) {
    return std::make_shared<TInsertInto>()->Into(Entity);
}

// The result has no assignments and no condition until Value and Where add them.
std::shared_ptr<IUpdateQuery> UpdateTable(const TQueryEntity& Entity) {
    return std::make_shared<TUpdateQuery>(Entity);
}

// From returns the pointer that keeps the new query alive once the temporary from make_shared is
// gone.
std::shared_ptr<IDeleteQuery> DeleteFrom(const TQueryEntity& Entity) {
    return std::make_shared<TDeleteQuery>()->From(Entity);
}
