// Unit KT.QueryExprAST, part Clone.
#include "data/core/KT.QueryBuilder.h"
#include "data/core/KT.QueryExprAST.Nodes.h"

#include <vector>

namespace {

template <class I>
std::shared_ptr<I> As(const TQueryExprRef& Expr) {
    return std::dynamic_pointer_cast<I>(Expr);
}

std::shared_ptr<ISubSelectQuery> CloneSubQuery(const std::shared_ptr<ISubSelectQuery>& Query) {
    return std::dynamic_pointer_cast<ISubSelectQuery>(Query->CloneQuery());
}

TQueryExprArray CloneAll(int32_t Count, const std::function<TQueryExprRef(int32_t)>& Item) {
    TQueryExprArray result;
    result.reserve(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        result.push_back(CloneExpr(Item(i)));
    return result;
}

std::vector<TLikeItem> ClonePattern(const std::vector<TLikeItem>& Pattern) {
    std::vector<TLikeItem> result;
    result.reserve(Pattern.size());
    for (const TLikeItem& item : Pattern)
        result.push_back({item.Kind, CloneExpr(item.Expr)});
    return result;
}

// Only a live parameter source reports clonable among the parameter nodes.
TQueryExprRef CloneParam(const TQueryExprRef& Expr) {
    const auto source = As<TParamSourceExpr>(Expr);
    if (!source)
        return Expr;
    return std::make_shared<TParamSourceExpr>(source->GetParam()->Clone());
}

TQueryExprRef CloneOperators(const TQueryExprRef& Expr) {
    switch (Expr->GetKind()) {
    case TQueryExprKind::UnOp: {
        const auto e = As<IUnaryOpExpr>(Expr);
        return std::make_shared<TUnaryOpExpr>(e->GetOp(), CloneExpr(e->GetExpr()));
    }
    case TQueryExprKind::BinOp: {
        const auto e = As<IBinOpExpr>(Expr);
        return std::make_shared<TBinOpExpr>(e->GetOp(), CloneExpr(e->GetLeft()), CloneExpr(e->GetRight()));
    }
    case TQueryExprKind::In: {
        const auto e = As<IInExpr>(Expr);
        return std::make_shared<TInExpr>(e->GetOp(), CloneExpr(e->GetLeft()), CloneExpr(e->GetRight()));
    }
    case TQueryExprKind::Exists: {
        const auto e = As<IExistsExpr>(Expr);
        return std::make_shared<TExistsExpr>(e->GetOp(), CloneSubQuery(e->GetQuery()));
    }
    case TQueryExprKind::IsNull: {
        const auto e = As<INullExpr>(Expr);
        return std::make_shared<TNullExpr>(e->GetOp(), CloneExpr(e->GetExpr()));
    }
    case TQueryExprKind::Like: {
        const auto e = As<ILikeExpr>(Expr);
        return std::make_shared<TLikeExpr>(e->GetOp(), CloneExpr(e->GetExpr()),
                                           ClonePattern(e->GetPattern()));
    }
    case TQueryExprKind::Between: {
        const auto e = As<IBetweenExpr>(Expr);
        auto expr = CloneExpr(e->GetExpr());
        auto low = CloneExpr(e->GetLow());
        return std::make_shared<TBetweenExpr>(e->GetOp(), std::move(expr), std::move(low),
                                              CloneExpr(e->GetHigh()));
    }
    default:
        return nullptr;
    }
}

TQueryExprRef CloneOthers(const TQueryExprRef& Expr) {
    switch (Expr->GetKind()) {
    case TQueryExprKind::EntDef: {
        const auto e = As<IEntityDefExpr>(Expr);
        return std::make_shared<TEntityDefExpr>(e->GetRef(), CloneExpr(e->GetEntity()), e->GetPrefix());
    }
    case TQueryExprKind::Qualified: {
        const auto e = As<IQualifiedExpr>(Expr);
        auto qualifier = CloneExpr(e->GetQualifier());
        return std::make_shared<TQualifiedExpr>(std::move(qualifier), CloneExpr(e->GetExpr()));
    }
    case TQueryExprKind::Field: {
        const auto e = As<IFieldExpr>(Expr);
        return std::make_shared<TFieldExpr>(e->GetEntity(), CloneExpr(e->GetField()));
    }
    case TQueryExprKind::Agg: {
        const auto e = As<IAggExpr>(Expr);
        return std::make_shared<TAggExpr>(e->GetFunc(), CloneExpr(e->GetExpr()));
    }
    case TQueryExprKind::IfNull: {
        const auto e = As<IIfNullExpr>(Expr);
        auto expr = CloneExpr(e->GetExpr());
        return std::make_shared<TIfNullExpr>(std::move(expr), CloneExpr(e->GetDefault()));
    }
    case TQueryExprKind::NullIf: {
        const auto e = As<INullIfExpr>(Expr);
        auto expr = CloneExpr(e->GetExpr());
        return std::make_shared<TNullIfExpr>(std::move(expr), CloneExpr(e->GetSentinel()));
    }
    case TQueryExprKind::SubQuery:
        return std::make_shared<TSubSelectExpr>(CloneSubQuery(As<ISubSelectExpr>(Expr)->GetQuery()));
    case TQueryExprKind::Param:
        return CloneParam(Expr);
    case TQueryExprKind::Cast: {
        const auto e = As<ICastExpr>(Expr);
        return std::make_shared<TCastExpr>(CloneExpr(e->GetExpr()), e->GetTargetType());
    }
    case TQueryExprKind::Multi: {
        const auto e = As<IMultiExpr>(Expr);
        return std::make_shared<TMultiExpr>(
            CloneAll(e->GetCount(), [&e](int32_t i) { return e->GetItem(i); }));
    }
    case TQueryExprKind::Func: {
        const auto e = As<IFuncExpr>(Expr);
        return std::make_shared<TFuncExpr>(
            e->GetFunc(), CloneAll(e->GetArgCount(), [&e](int32_t i) { return e->GetArg(i); }));
    }
    default:
        return nullptr;
    }
}

bool IsLeafKind(TQueryExprKind Kind) {
    switch (Kind) {
    case TQueryExprKind::Raw:
    case TQueryExprKind::Literal:
    case TQueryExprKind::Ident:
    case TQueryExprKind::EntRef:
    case TQueryExprKind::ParamName:
    case TQueryExprKind::BParamArray:
    case TQueryExprKind::BParamProp:
        return true;
    default:
        return false;
    }
}

} // namespace

TQueryExprRef CloneExpr(const TQueryExprRef& Expr) {
    if (!Expr || !Expr->GetHasClonable())
        return Expr;
    const TQueryExprKind kind = Expr->GetKind();
    if (IsLeafKind(kind))
        return Expr;
    if (auto copy = CloneOperators(Expr))
        return copy;
    if (auto copy = CloneOthers(Expr))
        return copy;
    RaiseUnhandledCase(u"CloneExpr", kind);
}
