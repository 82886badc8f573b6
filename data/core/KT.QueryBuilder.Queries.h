// Unit KT.QueryBuilder, part Queries.
#pragma once
// The query objects of the builder: select, compound select, insert, update, delete and raw
// queries. Included by KT.QueryBuilder.h.
//
// Fluent calls change a query in place and return an interface of the same object. A clause
// that takes one expression (Where, Having, On) may be set once; its And- and Or-forms grow it.
// Once handed to a data source a query is only read, and may then be read on any thread.
#include "base/core/KT.Inspect.h"
#include "data/core/KT.QueryBuilder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TJoinOp : uint8_t { Inner, Left, Right, Cross };
KT_ENUM_INFO("KT.QueryBuilder", TJoinOp, Inner, Left, Right, Cross)
enum class TOrderByDir : uint8_t { Auto, Asc, Desc };
KT_ENUM_INFO("KT.QueryBuilder", TOrderByDir, Auto, Asc, Desc)
enum class TCombineOp : uint8_t { Union, UnionAll, Intersect, Difference };
KT_ENUM_INFO("KT.QueryBuilder", TCombineOp, Union, UnionAll, Intersect, Difference)
enum class TInsertDupPolicy : uint8_t { Auto, Ignore, Replace };
KT_ENUM_INFO("KT.QueryBuilder", TInsertDupPolicy, Auto, Ignore, Replace)

extern const std::array<std::u16string_view, 4> JoinOpSQL;
extern const std::array<std::u16string_view, 3> OrderByDirSQL;
extern const std::array<std::u16string_view, 4> CombineOpSQL;
// The opening words of an insert statement.
extern const std::array<std::u16string_view, 3> InsertDupPolicySQL;

struct TField {
    TQueryExpr Expr;
    std::u16string Alias; // empty for none
};

struct TJoinOn {
    TJoinOp Op = TJoinOp::Inner;
    TQueryEntity Entity;
    TQueryExpr On; // empty for none
};

struct TOrderBy {
    TQueryExpr Expr;
    TOrderByDir Dir = TOrderByDir::Auto;
};

// The first element's operator is not written; each later one is preceded by its own.
struct TCompoundElement {
    TCombineOp Op = TCombineOp::Union;
    std::shared_ptr<ISubSelectQuery> Query;
};

// A limit or offset of -1 is not set.
struct TSelectData {
    bool Distinct = false;
    std::vector<TField> Fields;
    TQueryEntity From;
    std::vector<TJoinOn> Joins;
    TQueryExpr Where;
    std::vector<TQueryExpr> GroupBy;
    TQueryExpr Having;
    std::vector<TOrderBy> OrderBy;
    int32_t Limit = -1;
    int32_t Offset = -1;
};

struct TCompoundSelectData {
    std::vector<TCompoundElement> Elements;
    std::vector<TOrderBy> OrderBy;
    int32_t Limit = -1;
    int32_t Offset = -1;
};

struct TInsertValue {
    TQueryExpr Field;
    TQueryExpr Value;
};

struct TUpdateValue {
    TQueryExpr Field;
    TQueryExpr Value;
};

struct TInsertValuesData {
    TQueryEntity Into;
    std::vector<TInsertValue> Values;
    TInsertDupPolicy DuplicatePolicy = TInsertDupPolicy::Auto;
};

struct TInsertFromQueryData {
    TQueryEntity Into;
    bool NamedFields = false;
    // The select's fields when NamedFields, else empty.
    std::vector<TField> Fields;
    std::shared_ptr<ISubSelectQuery> Query;
    TInsertDupPolicy DuplicatePolicy = TInsertDupPolicy::Auto;
};

struct TInsertDefaultValuesData {
    TQueryEntity Into;
    TInsertDupPolicy DuplicatePolicy = TInsertDupPolicy::Auto;
};

struct TUpdateData {
    TQueryEntity Entity;
    std::vector<TUpdateValue> Values;
    TQueryExpr Where;
};

struct TDeleteData {
    TQueryEntity From;
    TQueryExpr Where;
};

// ---- Select -----------------------------------------------------------------------------------

class ISelectQuery : public virtual ISubSelectQuery {
public:
    virtual std::shared_ptr<ISelectQuery> Clone() const = 0;
    virtual std::shared_ptr<ISelectQuery> Distinct(bool Value = true) = 0;
    virtual std::shared_ptr<ISelectQuery> AllFields() = 0;
    // All columns of the alias's occurrence (initialised on first use, hence by reference).
    virtual std::shared_ptr<ISelectQuery> AllFields(TQueryAlias& Alias) = 0;
    virtual std::shared_ptr<ISelectQuery_Select> Select(const TQueryExpr& Expr,
                                                        std::u16string_view Alias = u"") = 0;
    virtual std::shared_ptr<ISelectQuery> From(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> Join(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> LeftJoin(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> RightJoin(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> CrossJoin(const TQueryEntity& Expr) = 0;
    // Raises EQueryBuildException "Where: expression has already been set" when set.
    virtual std::shared_ptr<ISelectQuery> Where(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery> AndWhere(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery> OrWhere(const TQueryExpr& Expr) = 0;
    virtual bool GetHasWhere() const = 0;
    virtual std::shared_ptr<ISelectQuery> GroupBy(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery> Having(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery> AndHaving(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery> OrHaving(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_OrderBy> OrderBy(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Limit> Limit(int32_t Value) = 0;
    virtual std::shared_ptr<ISelectQuery> Limit(int32_t Offset, int32_t Count) = 0;
    // Its arrays are copies, its expressions the query's own nodes.
    virtual TSelectData GetData() const = 0;
};

class ISelectQuery_Limit : public virtual ISelectQuery {
public:
    virtual std::shared_ptr<ISelectQuery> Offset(int32_t Value) = 0;
};

// Asc and Desc set the direction of the last ordering.
class ISelectQuery_OrderBy : public virtual ISelectQuery {
public:
    virtual std::shared_ptr<ISelectQuery> Asc() = 0;
    virtual std::shared_ptr<ISelectQuery> Desc() = 0;
};

// The condition of the last join; On may be set once.
class ISelectQuery_Join : public virtual ISelectQuery {
public:
    virtual std::shared_ptr<ISelectQuery_Join> On(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> AndOn(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ISelectQuery_Join> OrOn(const TQueryExpr& Expr) = 0;
};

// GroupBy and OrderBy without argument take the expression of the last selected field.
class ISelectQuery_Select : public virtual ISelectQuery {
public:
    using ISelectQuery::GroupBy;
    using ISelectQuery::OrderBy;
    virtual std::shared_ptr<ISelectQuery> GroupBy() = 0;
    virtual std::shared_ptr<ISelectQuery_OrderBy> OrderBy() = 0;
};

// ---- Compound select --------------------------------------------------------------------------

// Selects combined by UNION, UNION ALL, INTERSECT or EXCEPT. A select element may carry neither
// an ordering nor a limit (order and limit the compound result, or wrap it in a sub-select).
class ICompoundSelectQuery : public virtual ISubSelectQuery {
public:
    virtual std::shared_ptr<ICompoundSelectQuery> Clone() const = 0;
    virtual std::shared_ptr<ICompoundSelectQuery> Union(const std::shared_ptr<ISubSelectQuery>& Query) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery> UnionAll(const std::shared_ptr<ISubSelectQuery>& Query) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery>
    Intersect(const std::shared_ptr<ISubSelectQuery>& Query) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery>
    Difference(const std::shared_ptr<ISubSelectQuery>& Query) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery_OrderBy> OrderBy(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery_Limit> Limit(int32_t Value) = 0;
    virtual std::shared_ptr<ICompoundSelectQuery> Limit(int32_t Offset, int32_t Count) = 0;
    virtual TCompoundSelectData GetData() const = 0;
};

class ICompoundSelectQuery_OrderBy : public virtual ICompoundSelectQuery {
public:
    virtual std::shared_ptr<ICompoundSelectQuery> Asc() = 0;
    virtual std::shared_ptr<ICompoundSelectQuery> Desc() = 0;
};

class ICompoundSelectQuery_Limit : public virtual ICompoundSelectQuery {
public:
    virtual std::shared_ptr<ICompoundSelectQuery> Offset(int32_t Value) = 0;
};

// ---- Insert, update, delete -------------------------------------------------------------------

// The common side of the three insert forms, which the id-returning operations take. Each form
// has its own typed OnDuplicateIgnore and OnDuplicateReplace.
class IInsertQuery : public virtual IWriteQuery {
public:
    virtual TInsertDupPolicy GetDuplicatePolicy() const = 0;
    virtual std::shared_ptr<IInsertQuery> OnDuplicate(TInsertDupPolicy Policy) = 0;
};

class IInsertQuery_Values : public virtual IInsertQuery {
public:
    virtual std::shared_ptr<IInsertQuery_Values> Clone() const = 0;
    // Appends; assigning a column twice gives two items.
    virtual std::shared_ptr<IInsertQuery_Values> Value(const TQueryExpr& Field, const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IInsertQuery_Values> OnDuplicateIgnore() = 0;
    virtual std::shared_ptr<IInsertQuery_Values> OnDuplicateReplace() = 0;
    virtual TInsertValuesData GetData() const = 0;
};

class IInsertQuery_DefaultValues : public virtual IInsertQuery {
public:
    virtual std::shared_ptr<IInsertQuery_DefaultValues> Clone() const = 0;
    virtual std::shared_ptr<IInsertQuery_DefaultValues> OnDuplicateIgnore() = 0;
    virtual std::shared_ptr<IInsertQuery_DefaultValues> OnDuplicateReplace() = 0;
    virtual TInsertDefaultValuesData GetData() const = 0;
};

// Holds the select itself, not a copy: changes to it before the insert runs are seen.
class IInsertQuery_FromQuery : public virtual IInsertQuery {
public:
    virtual std::shared_ptr<IInsertQuery_FromQuery> Clone() const = 0;
    virtual std::shared_ptr<IInsertQuery_FromQuery> OnDuplicateIgnore() = 0;
    virtual std::shared_ptr<IInsertQuery_FromQuery> OnDuplicateReplace() = 0;
    virtual TInsertFromQueryData GetData() const = 0;
};

// The starter of an insert, not a query: each form it makes is a new query with the target and
// the policy as they are at that moment.
class IInsertInto : public virtual IInterface {
public:
    virtual std::shared_ptr<IInsertInto> Into(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<IInsertQuery_DefaultValues> DefaultValues() = 0;
    virtual std::shared_ptr<IInsertQuery_Values> FromValues() = 0;
    virtual std::shared_ptr<IInsertQuery_Values> Value(const TQueryExpr& Field, const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IInsertInto> OnDuplicateIgnore() = 0;
    virtual std::shared_ptr<IInsertInto> OnDuplicateReplace() = 0;
    virtual std::shared_ptr<IInsertQuery_FromQuery>
    FromQuery(const std::shared_ptr<ISubSelectQuery>& Query) = 0;
    // The target columns are named after the select's fields.
    virtual std::shared_ptr<IInsertQuery_FromQuery>
    FromQueryWithNamedFields(const std::shared_ptr<ISelectQuery>& Query) = 0;
};

class IUpdateQuery : public virtual IWriteQuery {
public:
    virtual std::shared_ptr<IUpdateQuery> Clone() const = 0;
    virtual std::shared_ptr<IUpdateQuery> Value(const TQueryExpr& Field, const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IUpdateQuery> Where(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IUpdateQuery> AndWhere(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IUpdateQuery> OrWhere(const TQueryExpr& Expr) = 0;
    virtual TUpdateData GetData() const = 0;
};

class IDeleteQuery : public virtual IWriteQuery {
public:
    virtual std::shared_ptr<IDeleteQuery> Clone() const = 0;
    virtual std::shared_ptr<IDeleteQuery> From(const TQueryEntity& Expr) = 0;
    virtual std::shared_ptr<IDeleteQuery> Where(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IDeleteQuery> AndWhere(const TQueryExpr& Expr) = 0;
    virtual std::shared_ptr<IDeleteQuery> OrWhere(const TQueryExpr& Expr) = 0;
    virtual TDeleteData GetData() const = 0;
};

// ---- Base classes -----------------------------------------------------------------------------

// The common base of the query classes. Make them with std::make_shared: fluent calls hand out
// interfaces of the object itself.
class TDataQuery : public virtual IDataQuery,
                   public virtual IInspectable,
                   public std::enable_shared_from_this<TDataQuery> {
public:
    explicit TDataQuery(TQueryKind Kind) noexcept : FKind(Kind) {}
    TDataQuery(const TDataQuery&) = delete;
    TDataQuery& operator=(const TDataQuery&) = delete;

    TQueryKind GetKind() const override { return FKind; }
    // Writes "Kind"; subclasses add their properties after it.
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    // This object as a shared pointer of its own class, from which every interface converts.
    template <class C>
    std::shared_ptr<C> SelfOf(C* Self) {
        return std::shared_ptr<C>(shared_from_this(), Self);
    }

private:
    const TQueryKind FKind;
};

class TReadQuery : public TDataQuery, public virtual IReadQuery {
public:
    using TDataQuery::TDataQuery;
};

class TWriteQuery : public TDataQuery, public virtual IWriteQuery {
public:
    using TDataQuery::TDataQuery;
};

namespace KTQueryDetail {
// The copy of an expression for a copied query (see CloneExpr).
TQueryExpr Cloned(const TQueryExpr& Expr);
// The entity with its name and a copied node.
TQueryEntity Cloned(const TQueryEntity& Entity);
void InspectExpr(IInspectWriter& Writer, std::u16string_view Name, const TQueryExpr& Expr);
// The entity's node.
void InspectEntity(IInspectWriter& Writer, std::u16string_view Name, const TQueryEntity& Entity);
// CheckExprUnset with Context, then Clause becomes Expr.
void SetOnce(std::u16string_view Context, TQueryExpr& Clause, const TQueryExpr& Expr);
// A list of objects with "Field" and "Value".
template <class T>
void InspectAssignments(IInspectWriter& Writer, std::u16string_view Name, std::span<const T> Items) {
    Writer.BeginList(Name);
    for (const T& item : Items) {
        Writer.BeginObject(u"");
        InspectExpr(Writer, u"Field", item.Field);
        InspectExpr(Writer, u"Value", item.Value);
        Writer.EndObject();
    }
    Writer.EndList();
}
} // namespace KTQueryDetail

// Returns when Expr is empty; raises EQueryBuildException "Context: expression has already been
// set" otherwise.
void CheckExprUnset(std::u16string_view Context, const TQueryExpr& Expr);

// ---- Entry routines ---------------------------------------------------------------------------

std::shared_ptr<ISelectQuery> SelectFrom(const TQueryEntity& Entity);
std::shared_ptr<ICompoundSelectQuery> IntersectOf(const std::shared_ptr<ISubSelectQuery>& Query);
std::shared_ptr<IInsertInto> InsertInto(const TQueryEntity& Entity);
std::shared_ptr<IUpdateQuery> UpdateTable(const TQueryEntity& Entity);
std::shared_ptr<IDeleteQuery> DeleteFrom(const TQueryEntity& Entity);

// Raw queries carry finished SQL text, used unchanged. They are for constant text of the system's
// own only (pragmas, schema statements): anything built from input goes through the builder with
// bound parameters, never into raw text.
std::shared_ptr<IReadQuery> RawRead(std::u16string_view Text);
std::shared_ptr<IWriteQuery> RawWrite(std::u16string_view Text);
