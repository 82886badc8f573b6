// Unit KT.SQLQueryFormatter, part Statements.
// The SQL text of statements: select, compound select, insert, update, delete and raw queries.
#include "data/sqlite/KT.SQLQueryFormatter.h"

namespace {

template <class I>
const I& AsQuery(const IDataQuery& Query) {
    // The cast is to a reference, so a query whose reported kind does not fit its interface throws
    // std::bad_cast here instead of passing on a null pointer.
    return dynamic_cast<const I&>(Query);
}

// Lists of more than one item put each item on its own indented line.
void OpenList(TQueryWriter& W, size_t Count) {
    // Works as a pair with AfterItem, and both must get the same Count: the level opened here is
    // closed by AfterItem at the last index. With Count 3 the items stand indented, one per line;
    // with Count 1 nothing is indented and the item stays on the line of its keyword.
    if (Count > 1)
        W.Indent().WLn();
}

// Each branch ends the line, so the next clause starts on a fresh one. For Count 2, index 0 writes
// a comma and a break, and index 1 closes the level and breaks. An empty list must not get here.
void AfterItem(TQueryWriter& W, size_t Index, size_t Count) {
    if (Index + 1 < Count)
        W.Wrt(u",").WLn();
    else if (Count > 1)
        W.Outdent().WLn();
    else
        W.WLn();
}

} // namespace

void TSQLQueryFormatter::GenQuery(TQueryWriter& W, const IDataQuery& Query) {
    // Raw text goes out as it stands, with no line break after it, whereas a select ends its last
    // clause with one. Callers that append text have to allow for both.
    switch (const TQueryKind kind = Query.GetKind()) {
    case TQueryKind::Raw:
        W.Wrt(AsQuery<IRawDataQuery>(Query).GetRawText());
        return;
    case TQueryKind::Select:
        return GenSelect(W, AsQuery<ISelectQuery>(Query));
    case TQueryKind::CompoundSelect:
        return GenCompoundSelect(W, AsQuery<ICompoundSelectQuery>(Query));
    case TQueryKind::InsertValues:
        return GenInsertValues(W, AsQuery<IInsertQuery_Values>(Query));
    case TQueryKind::InsertFromQuery:
        return GenInsertFromQuery(W, AsQuery<IInsertQuery_FromQuery>(Query));
    case TQueryKind::InsertDefaultValues:
        return GenInsertDefaultValues(W, AsQuery<IInsertQuery_DefaultValues>(Query));
    case TQueryKind::Update:
        return GenUpdate(W, AsQuery<IUpdateQuery>(Query));
    case TQueryKind::Delete:
        return GenDelete(W, AsQuery<IDeleteQuery>(Query));
    default:
        RaiseUnhandledCase(u"TQueryFormatter.GenQuery", kind);
    }
}

// ---- Select -----------------------------------------------------------------------------------

void TSQLQueryFormatter::GenSelect(TQueryWriter& W, const ISelectQuery& Query) {
    // The clauses follow the order SQL demands. That order also fixes the positions of unnamed
    // parameters, because a binding is recorded as its placeholder is written: a value in the
    // field list is numbered before one in the where clause.
    const TSelectData data = Query.GetData();
    W.Wrt(u"select ");
    if (data.Distinct)
        W.Wrt(u"distinct ");
    GenSelectFields(W, data.Fields);
    // A select without a source, such as one of constants alone, gets no from clause.
    if (data.From.Expr()) {
        W.Wrt(u"from ");
        GenExpr(W, data.From.Expr());
        W.WLn();
    }
    GenSelectJoins(W, data.Joins);
    GenWhere(W, data.Where);
    if (!data.GroupBy.empty()) {
        W.Wrt(u"group by ");
        OpenList(W, data.GroupBy.size());
        for (size_t i = 0; i < data.GroupBy.size(); ++i) {
            GenExpr(W, data.GroupBy[i].Expr());
            AfterItem(W, i, data.GroupBy.size());
        }
    }
    if (!data.Having.IsEmpty()) {
        W.Wrt(u"having ");
        GenExpr(W, data.Having.Expr());
        W.WLn();
    }
    GenSelectOrderBy(W, data.OrderBy);
    GenLimit(W, data.Limit, data.Offset);
}

void TSQLQueryFormatter::GenSelectFields(TQueryWriter& W, const std::vector<TField>& Fields) {
    // An empty list stands for all columns and is not an error.
    if (Fields.empty()) {
        W.Wrt(u"*").WLn();
        return;
    }
    OpenList(W, Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        GenExpr(W, Fields[i].Expr.Expr());
        if (!Fields[i].Alias.empty()) {
            W.Wrt(u" as ");
            GenIdentText(W, Fields[i].Alias);
        }
        AfterItem(W, i, Fields.size());
    }
}

void TSQLQueryFormatter::GenSelectJoins(TQueryWriter& W, const std::vector<TJoinOn>& Joins) {
    for (const TJoinOn& join : Joins) {
        GenJoinOpText(W, join.Op);
        W.Wrt(u" ");
        GenExpr(W, join.Entity.Expr());
        // The condition goes on a line of its own, one level in. The level is closed before the
        // final break, so the next join or clause does not inherit it.
        if (!join.On.IsEmpty()) {
            W.Indent().WLn().Wrt(u"on ");
            GenExpr(W, join.On.Expr());
            W.Outdent();
        }
        W.WLn();
    }
}

void TSQLQueryFormatter::GenSelectOrderBy(TQueryWriter& W, const std::vector<TOrderBy>& Items) {
    if (Items.empty())
        return;
    W.Wrt(u"order by ");
    OpenList(W, Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        GenExpr(W, Items[i].Expr.Expr());
        // Auto writes no word and so leaves the direction to SQL's default, which is ascending.
        if (Items[i].Dir != TOrderByDir::Auto) {
            W.Wrt(u" ");
            GenOrderDirText(W, Items[i].Dir);
        }
        AfterItem(W, i, Items.size());
    }
}

// SQLite knows OFFSET only after LIMIT; a limit of -1 means none.
void TSQLQueryFormatter::GenLimit(TQueryWriter& W, int32_t Limit, int32_t Offset) {
    // A limit of 0 is a real limit and is written. By example: (-1, 0) writes nothing, (10, 0)
    // gives "limit 10", and (-1, 20) gives "limit -1 offset 20".
    if (Limit < 0 && Offset <= 0)
        return;
    W.Wrt(u"limit %d", {Limit < 0 ? -1 : Limit});
    if (Offset > 0)
        W.Wrt(u" offset %d", {Offset});
    W.WLn();
}

void TSQLQueryFormatter::GenWhere(TQueryWriter& W, const TQueryExpr& Where) {
    if (Where.IsEmpty())
        return;
    W.Wrt(u"where ");
    GenExpr(W, Where.Expr());
    W.WLn();
}

// ---- Compound select --------------------------------------------------------------------------

void TSQLQueryFormatter::GenCompoundSelect(TQueryWriter& W, const ICompoundSelectQuery& Query) {
    // SQLite combines the elements from left to right with equal rank for all operators, so a
    // nested compound must keep its own grouping: A except (B union C) is not A except B union C.
    // The order by and limit written after the loop apply to the whole compound.
    const TCompoundSelectData data = Query.GetData();
    for (size_t i = 0; i < data.Elements.size(); ++i) {
        const TCompoundElement& element = data.Elements[i];
        // Raw text and the closing parenthesis of a nested compound end without a line break, so
        // one is written before the operator.
        if (i > 0)
            W.WLn().Wrt(OpEntry(CombineOpSQL, element.Op)).WLn();
        if (element.Query->GetKind() == TQueryKind::CompoundSelect) {
            // SQLite refuses a parenthesised compound as an element; a sub-select is accepted.
            W.Wrt(u"select * from (").Indent().WLn();
            GenCompoundSelect(W, AsQuery<ICompoundSelectQuery>(*element.Query));
            W.Outdent().Wrt(u")");
        } else {
            GenQuery(W, *element.Query);
        }
    }
    if (!data.OrderBy.empty()) {
        W.Wrt(u"order by ");
        for (size_t i = 0; i < data.OrderBy.size(); ++i) {
            if (i > 0)
                W.Wrt(u", ");
            GenExpr(W, data.OrderBy[i].Expr.Expr());
            if (data.OrderBy[i].Dir != TOrderByDir::Auto) {
                W.Wrt(u" ");
                GenOrderDirText(W, data.OrderBy[i].Dir);
            }
        }
        W.WLn();
    }
    GenLimit(W, data.Limit, data.Offset);
}

// ---- Insert -----------------------------------------------------------------------------------

void TSQLQueryFormatter::GenInsertHead(TQueryWriter& W, TInsertDupPolicy Policy, const TQueryEntity& Into) {
    // Turns aliases off for the rest of the statement and does not restore them: the target, its
    // columns and the values are written with bare names. A caller that goes on to write a select
    // must turn them on again.
    W.SetUseEntityAliases(false);
    W.Wrt(OpEntry(InsertDupPolicySQL, Policy)).Wrt(u" into ");
    GenExpr(W, Into.Expr());
}

void TSQLQueryFormatter::GenInsertValues(TQueryWriter& W, const IInsertQuery_Values& Query) {
    const TInsertValuesData data = Query.GetData();
    GenInsertHead(W, data.DuplicatePolicy, data.Into);
    const size_t n = data.Values.size();
    // "insert into t () values ()" is no SQL; an insert of no column takes every default.
    if (n == 0) {
        W.Wrt(u" default values");
        return;
    }
    // A single column stays on the line, as in "( a ) values ( ? )". With two or more, the
    // parentheses and the items each get their own line.
    const auto openParen = [&] { n == 1 ? W.Wrt(u" ( ") : W.Indent().WLn().Wrt(u"(").WLn(); };
    const auto closeParen = [&] { n == 1 ? W.Wrt(u" ) ") : W.Outdent().Wrt(u")").WLn(); };
    // Runs once for the fields and once for the values over the same data.Values, so the n-th
    // value always lines up with the n-th column.
    const auto writeItems = [&](auto Part) {
        for (size_t i = 0; i < n; ++i) {
            GenExpr(W, Part(data.Values[i]).Expr());
            if (i + 1 < n)
                W.Wrt(u",");
            if (n > 1)
                W.WLn();
        }
    };
    openParen();
    writeItems([](const TInsertValue& V) -> const TQueryExpr& { return V.Field; });
    closeParen();
    W.Wrt(u"values");
    openParen();
    writeItems([](const TInsertValue& V) -> const TQueryExpr& { return V.Value; });
    closeParen();
}

void TSQLQueryFormatter::GenInsertDefaultValues(TQueryWriter& W, const IInsertQuery_DefaultValues& Query) {
    const TInsertDefaultValuesData data = Query.GetData();
    GenInsertHead(W, data.DuplicatePolicy, data.Into);
    W.Wrt(u" default values");
}

void TSQLQueryFormatter::GenInsertFromQuery(TQueryWriter& W, const IInsertQuery_FromQuery& Query) {
    const TInsertFromQueryData data = Query.GetData();
    GenInsertHead(W, data.DuplicatePolicy, data.Into);
    // Named fields need a field list to take the names from. Without NamedFields an empty list is
    // allowed: no column list is written, and the query must then yield the table's columns in
    // their own order.
    if (data.NamedFields && data.Fields.empty())
        RaiseQueryBuildErrorCtx(u"GenQuery", u"the query selects all fields, so there are no field names to "
                                             u"write - use FromQuery instead");
    GenInsertColumns(W, data.Fields);
    // The source is a full select that may join several entities, so its fields need their alias
    // prefix again. The column list above had to be written while aliases were still off.
    W.SetUseEntityAliases(true);
    GenQuery(W, *data.Query);
    W.SetUseEntityAliases(false);
}

namespace {

// The column a selected field fills: its alias, or the name of a plain column; empty for none.
// FromAlias tells whether the alias is written instead of the field's own name.
std::u16string TargetColumn(const TField& Field, bool& FromAlias) {
    FromAlias = !Field.Alias.empty();
    if (FromAlias)
        return Field.Alias;
    // Looks through a field node to the identifier inside it. Anything else without an alias, such
    // as a function call or a sum, yields an empty name, which GenInsertColumns refuses.
    TQueryExprRef expr = Field.Expr.Expr();
    if (expr && expr->GetKind() == TQueryExprKind::Field)
        expr = dynamic_cast<const IFieldExpr&>(*expr).GetField();
    if (expr && expr->GetKind() == TQueryExprKind::Ident)
        return dynamic_cast<const IIdentExpr&>(*expr).GetIdent();
    return {};
}

} // namespace

void TSQLQueryFormatter::GenInsertColumns(TQueryWriter& W, const std::vector<TField>& Fields) {
    const size_t n = Fields.size();
    if (n == 1)
        W.Wrt(u" ( ");
    else if (n >= 2)
        W.Indent().WLn().Wrt(u"(").WLn();
    // Holds the names accepted so far, in field order, so an index into it is also the index of
    // the earlier field in the message below.
    std::vector<std::u16string> names;
    for (size_t i = 0; i < n; ++i) {
        bool fromAlias = false;
        std::u16string name = TargetColumn(Fields[i], fromAlias);
        if (name.empty())
            RaiseQueryBuildErrorCtx(u"GenQuery",
                                    Format(u"selected field %d has no name to write - give it an alias",
                                           {static_cast<int32_t>(i + 1)}));
        // Names that differ only in letter case are the same column to SQLite, so "Name" and
        // "name" collide here. The message counts from 1: indexes 0 and 2 are reported as fields 1
        // and 3.
        for (size_t j = 0; j < names.size(); ++j)
            if (KTStr::Same(names[j], name, TStrFold::Unicode))
                RaiseQueryBuildErrorCtx(
                    u"GenQuery", Format(u"fields %d and %d both target column \"%s\" - alias one of them",
                                        {static_cast<int32_t>(j + 1), static_cast<int32_t>(i + 1), name}));
        // Without an alias the field node itself is written. It comes out as a bare column name
        // because GenInsertHead has turned aliases off.
        if (fromAlias)
            GenIdentText(W, name);
        else
            GenExpr(W, Fields[i].Expr.Expr());
        names.push_back(std::move(name));
        if (i + 1 < n)
            W.Wrt(u",");
        if (n > 1)
            W.WLn();
    }
    if (n == 1)
        W.Wrt(u" )").WLn();
    else if (n == 0)
        W.WLn();
    else
        W.Outdent().Wrt(u")").WLn();
}

// ---- Update and delete ------------------------------------------------------------------------

void TSQLQueryFormatter::GenUpdate(TQueryWriter& W, const IUpdateQuery& Query) {
    const TUpdateData data = Query.GetData();
    // Checked before anything is written, since a set clause without an assignment is no SQL.
    if (data.Values.empty())
        RaiseQueryBuildErrorCtx(u"GenQuery", u"the update sets no column");
    // The table is named without an alias, so the columns in the set and where clauses must go
    // without a prefix too.
    W.SetUseEntityAliases(false);
    W.Wrt(u"update ");
    GenExpr(W, data.Entity.Expr());
    W.WLn();
    const size_t n = data.Values.size();
    W.Wrt(u"set ");
    if (n > 1)
        W.Indent().WLn();
    for (size_t i = 0; i < n; ++i) {
        GenExpr(W, data.Values[i].Field.Expr());
        W.Wrt(u" = ");
        GenExpr(W, data.Values[i].Value.Expr());
        if (i + 1 < n)
            W.Wrt(u",");
        if (n > 1)
            W.WLn();
    }
    // With several assignments the last one has already ended its line, so only the level is
    // closed; a single one still needs its break.
    if (n < 2)
        W.WLn();
    else
        W.Outdent();
    GenWhere(W, data.Where);
}

void TSQLQueryFormatter::GenDelete(TQueryWriter& W, const IDeleteQuery& Query) {
    const TDeleteData data = Query.GetData();
    W.SetUseEntityAliases(false);
    W.Wrt(u"delete from ");
    GenExpr(W, data.From.Expr());
    W.WLn();
    // SQLite empties a table in one step when a delete has no where clause, and then calls no
    // update hook for the rows. The always-true condition makes it delete row by row, so that the
    // hook sees each one.
    if (!data.Where.IsEmpty())
        GenWhere(W, data.Where);
    else if (W.HasOption(TGenOption::NotifyWrites))
        W.Wrt(u"where 1").WLn();
}
