/*
 * Turns a plain select into a cache key of fixed-width numbers and length-prefixed names,
 * gathering its parameter nodes on the same walk. BuildTranslationKey turns other queries away,
 * writes the policy settings, then sends the fields, the FROM entity and the WHERE tree through
 * one TKeyWriter, which appends to the caller's key. A false return at any depth ends the walk and
 * can leave the key half written, so its contents count only after true. KeyBindings then reads
 * the gathered nodes, so the query must still be alive.
 */
#include "data/sqlite/KT.SQLTranslationKey.h"

#include "data/core/KT.QueryBuilder.Queries.h"

#include <algorithm>

namespace {

// One writer must serve the whole query: its entity list gives an entity the same ordinal in the
// fields, the FROM and the WHERE.
class TKeyWriter {
public:
    explicit TKeyWriter(TTranslationKey& Key) : FKey(Key) {}

    // Four units a number: fixed width keeps the key unambiguous without digits or separators.
    void Num(int64_t Value) {
        const auto bits = static_cast<uint64_t>(Value);
        // Low unit first: 65537 becomes 1, 1, 0, 0, and -1 becomes four units of 0xFFFF.
        const char16_t units[4] = {static_cast<char16_t>(bits), static_cast<char16_t>(bits >> 16),
                                   static_cast<char16_t>(bits >> 32), static_cast<char16_t>(bits >> 48)};
        FKey.Text.append(units, 4);
    }
    void Text(std::u16string_view Value) {
        // The length keeps neighbouring names apart: "ab", "c" and "a", "bc" would otherwise both
        // read "abc".
        Num(static_cast<int64_t>(Value.size()));
        FKey.Text += Value;
    }
    // Entities by the order in which they first appear: the translation names them that way.
    void Entity(const IEntityRefExpr& Ref) {
        const TGUID guid = Ref.GetRef();
        const auto at = std::find(FEntities.begin(), FEntities.end(), guid);
        // Written before the push, so a new entity gets the list's current size: A, B, A gives 0,
        // 1, 0. The GUID itself is not written.
        Num(at - FEntities.begin());
        if (at == FEntities.end())
            FEntities.push_back(guid);
        Text(Ref.GetPrefix());
    }
    bool Expr(const TQueryExprRef& Node);

private:
    bool Param(const IParamExpr& Node);

    TTranslationKey& FKey;
    std::vector<TGUID> FEntities;
};

template <class I>
const I* As(const IQueryExpr& Node) {
    return KindNodeAs<I>(Node);
}

bool TKeyWriter::Param(const IParamExpr& Node) {
    const TDataValueState state = Node.GetState();
    // A null is accepted whatever its rank, a set value only as a scalar.
    const bool scalar = state == TDataValueState::Null ||
                        (state == TDataValueState::Set && Node.GetRank() == TValueRank::Scalar);
    if (!scalar || !Node.GetName().empty())
        return false;
    Num(static_cast<int64_t>(Node.GetFieldKind()));
    Num(static_cast<int64_t>(state));
    Num(Node.GetCopyOnBind() ? 1 : 0);
    // The index in this list becomes the binding's position in KeyBindings, so the push order must
    // follow the walk.
    FKey.Params.push_back(&Node);
    return true;
}

// Pre-order, left to right: the order in which the translation writes the nodes.
bool TKeyWriter::Expr(const TQueryExprRef& Node) {
    if (!Node)
        return false;
    const IQueryExpr& n = *Node;
    const TQueryExprKind kind = n.GetKind();
    Num(static_cast<int64_t>(kind));
    Num(static_cast<int64_t>(n.GetPrecedence()));
    switch (kind) {
    case TQueryExprKind::Ident: {
        const auto* e = As<IIdentExpr>(n);
        if (!e)
            return false;
        Text(e->GetIdent());
        return true;
    }
    case TQueryExprKind::EntRef: {
        const auto* e = As<IEntityRefExpr>(n);
        if (!e)
            return false;
        Entity(*e);
        return true;
    }
    case TQueryExprKind::EntDef: {
        const auto* e = As<IEntityDefExpr>(n);
        // The inner expression goes first. An entity already used in the field list keeps its
        // ordinal here, since the fields are walked before the FROM.
        if (!e || !Expr(e->GetEntity()))
            return false;
        Entity(*e);
        return true;
    }
    case TQueryExprKind::Field: {
        const auto* e = As<IFieldExpr>(n);
        const IEntityRefExpr* entity = e ? e->GetEntity().get() : nullptr;
        if (!entity)
            return false;
        Entity(*entity);
        return Expr(e->GetField());
    }
    case TQueryExprKind::Qualified: {
        const auto* e = As<IQualifiedExpr>(n);
        return e && Expr(e->GetQualifier()) && Expr(e->GetExpr());
    }
    case TQueryExprKind::UnOp: {
        const auto* e = As<IUnaryOpExpr>(n);
        if (!e)
            return false;
        Num(static_cast<int64_t>(e->GetOp()));
        return Expr(e->GetExpr());
    }
    case TQueryExprKind::BinOp: {
        const auto* e = As<IBinOpExpr>(n);
        // The translation writes the exclusive or twice, but this walk would record the parameters
        // below it only once.
        if (!e || e->GetOp() == TBinOp::BitXor)
            return false;
        Num(static_cast<int64_t>(e->GetOp()));
        return Expr(e->GetLeft()) && Expr(e->GetRight());
    }
    case TQueryExprKind::IsNull: {
        const auto* e = As<INullExpr>(n);
        if (!e)
            return false;
        Num(static_cast<int64_t>(e->GetOp()));
        return Expr(e->GetExpr());
    }
    case TQueryExprKind::Param: {
        const auto* e = As<IParamExpr>(n);
        return e && Param(*e);
    }
    // A new node kind has no key until a case above records everything its SQL depends on.
    default:
        return false;
    }
}

bool PlainSelect(const TSelectData& Data) {
    // -1 stands for no limit or offset, so a limit of 0 also rules the select out.
    return Data.Joins.empty() && Data.GroupBy.empty() && Data.Having.IsEmpty() && Data.OrderBy.empty() &&
           Data.Limit == -1 && Data.Offset == -1 && Data.From.Expr();
}

} // namespace

bool BuildTranslationKey(const IDataQuery& Query, const TGenPolicy& Policy, TTranslationKey& Key) {
    Key = {};
    if (Query.GetKind() != TQueryKind::Select)
        return false;
    const auto* select = KindQueryAs<ISelectQuery>(Query);
    if (!select)
        return false;
    const TSelectData data = select->GetData();
    if (!PlainSelect(data))
        return false;
    Key.Text.reserve(256);
    TKeyWriter w(Key);
    w.Num(static_cast<int64_t>(Policy.Options.Mask()));
    w.Num(Policy.MaxParams);
    w.Num(Policy.MaxRanges);
    w.Num(Policy.RangeThreshold);
    w.Num(data.Distinct ? 1 : 0);
    // The count marks where the field list ends and the FROM begins.
    w.Num(static_cast<int64_t>(data.Fields.size()));
    for (const TField& field : data.Fields) {
        if (!w.Expr(field.Expr.Expr()))
            return false;
        w.Text(field.Alias);
    }
    if (!w.Expr(data.From.Expr()))
        return false;
    // The flag tells an absent WHERE from one that follows; an empty condition ends the key with 0
    // and still succeeds.
    w.Num(data.Where.IsEmpty() ? 0 : 1);
    return data.Where.IsEmpty() || w.Expr(data.Where.Expr());
}

std::vector<TParamBinding> KeyBindings(const TTranslationKey& Key) {
    std::vector<TParamBinding> bindings(Key.Params.size());
    for (size_t i = 0; i < Key.Params.size(); ++i) {
        const IParamExpr& node = *Key.Params[i];
        TParamBinding& binding = bindings[i];
        binding.Kind = node.GetFieldKind();
        binding.State = node.GetState();
        // A null parameter leaves Value at its default; State alone carries the null.
        if (binding.State == TDataValueState::Set)
            binding.Value = node.GetValue();
        binding.CopyOnBind = node.GetCopyOnBind();
        // Positions count from 1, as SQLite numbers its parameters, so Params[0] binds at 1.
        binding.Position = static_cast<int32_t>(i) + 1;
    }
    return bindings;
}
