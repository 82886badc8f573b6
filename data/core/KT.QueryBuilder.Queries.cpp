/*
 * Supplies the SQL keywords for the query enums, the small helpers the query classes share, and
 * the raw queries. The helpers guard clauses that may be set once, copy expressions and entities
 * for cloned queries, and pass their nodes to an inspect writer. Raw queries hold fixed text and
 * come from RawRead or RawWrite, which differ only in the interface the object carries.
 */
#include "data/core/KT.QueryBuilder.h"

// In these tables the position is the enumerator's value, so TJoinOp::Cross, 3, stands for "cross
// join". A new or moved enumerator needs its text at the same position.
const std::array<std::u16string_view, 4> JoinOpSQL = {u"join", u"left join", u"right join", u"cross join"};
const std::array<std::u16string_view, 3> OrderByDirSQL = {u"", u"asc", u"desc"};
// TCombineOp::Difference is written as "except".
const std::array<std::u16string_view, 4> CombineOpSQL = {u"union", u"union all", u"intersect", u"except"};
const std::array<std::u16string_view, 3> InsertDupPolicySQL = {u"insert", u"insert or ignore",
                                                               u"insert or replace"};

void TDataQuery::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"Kind").Value(FKind);
}

void CheckExprUnset(std::u16string_view Context, const TQueryExpr& Expr) {
    if (!Expr.IsEmpty())
        RaiseQueryBuildErrorCtx(Context, u"expression has already been set");
}

namespace KTQueryDetail {

// The check comes first, so a refused call leaves the clause intact. Setting an empty Expr leaves
// the clause unset, and a later call still succeeds.
void SetOnce(std::u16string_view Context, TQueryExpr& Clause, const TQueryExpr& Expr) {
    CheckExprUnset(Context, Clause);
    Clause = Expr;
}

TQueryExpr Cloned(const TQueryExpr& Expr) {
    return TQueryExpr(CloneExpr(Expr.Expr()));
}

TQueryEntity Cloned(const TQueryEntity& Entity) {
    TQueryEntity copy;
    copy.Init(Entity.Name().Name, CloneExpr(Entity.Expr()));
    return copy;
}

void InspectExpr(IInspectWriter& Writer, std::u16string_view Name, const TQueryExpr& Expr) {
    Writer.Prop(Name, std::shared_ptr<IInterface>(Expr.Expr()));
}

void InspectEntity(IInspectWriter& Writer, std::u16string_view Name, const TQueryEntity& Entity) {
    Writer.Prop(Name, std::shared_ptr<IInterface>(Entity.Expr()));
}

} // namespace KTQueryDetail

// ---- Raw queries ------------------------------------------------------------------------------

namespace {

class TRawDataQuery : public TDataQuery, public virtual IRawDataQuery {
public:
    explicit TRawDataQuery(std::u16string Text) : TDataQuery(TQueryKind::Raw), FText(std::move(Text)) {}
    std::u16string GetRawText() const override { return FText; }
    void InspectProps(IInspectWriter& Writer) const override {
        TDataQuery::InspectProps(Writer);
        Writer.Prop(u"Text", std::u16string_view(FText));
    }

private:
    // Const, so the text can be read from several threads without a lock.
    const std::u16string FText;
};

// A copy keeps the read or write side of its source.
template <class I>
class TRawQuery final : public TRawDataQuery, public virtual I {
public:
    using TRawDataQuery::TRawDataQuery;
    std::shared_ptr<IDataQuery> CloneQuery() const override {
        // TRawQuery here means this same instantiation, which is how the copy keeps its interface
        // I.
        return std::make_shared<TRawQuery>(GetRawText());
    }
};

using TRawReadQuery = TRawQuery<IReadQuery>;
using TRawWriteQuery = TRawQuery<IWriteQuery>;

} // namespace

std::shared_ptr<IReadQuery> RawRead(std::u16string_view Text) {
    return std::make_shared<TRawReadQuery>(std::u16string(Text));
}

std::shared_ptr<IWriteQuery> RawWrite(std::u16string_view Text) {
    return std::make_shared<TRawWriteQuery>(std::u16string(Text));
}
