#include "data/core/KT.QueryExprAST.h"

#include "base/core/KT.Format.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/core/KT.QueryExprAST.Nodes.h"

#include <algorithm>

// ---- Tables -----------------------------------------------------------------------------------

using enum TPrecedence;

const std::array<TOpInfo, 4> UnaryOpInfo = {{
    {u"+", UnaryMath, false, false},
    {u"-", UnaryMath, false, false},
    {u"not", LogicalNot, true, false},
    {u"~", UnaryMath, false, false},
}};

const std::array<TOpInfo, 17> BinOpInfo = {{
    {u"=", Equality, false, false},
    {u"<>", Equality, false, false},
    {u"<", Relational, false, false},
    {u">", Relational, false, false},
    {u"<=", Relational, false, false},
    {u">=", Relational, false, false},
    {u"+", AddSub, false, false},
    {u"-", AddSub, false, false},
    {u"*", MulDiv, false, false},
    {u"/", MulDiv, false, false},
    {u"%", MulDiv, false, false},
    {u"/", MulDiv, false, false},
    {u"and", LogicalAnd, true, true},
    {u"or", LogicalOr, true, true},
    {u"&", BitOp, false, false},
    {u"|", BitOp, false, false},
    {u"^", BitOp, false, false},
}};

const std::array<std::u16string_view, 2> InOpSQL = {u"in", u"not in"};
const std::array<std::u16string_view, 2> ExistsOpSQL = {u"exists", u"not exists"};
const std::array<std::u16string_view, 2> NullOpSQL = {u"is null", u"is not null"};
const std::array<std::u16string_view, 2> LikeOpSQL = {u"like", u"not like"};
const std::array<std::u16string_view, 3> LikeItemSQL = {u"", u"_", u"%"};
const std::array<std::u16string_view, 2> BetweenOpSQL = {u"between", u"not between"};
const std::array<std::u16string_view, 5> AggFuncSQL = {u"avg", u"count", u"min", u"max", u"sum"};

const std::array<TScalarFuncInfo, 11> ScalarFuncInfo = {{
    {u"abs", 1, 1},
    {u"round", 2, 2},
    {u"length", 1, 1},
    {u"lower", 1, 1},
    {u"upper", 1, 1},
    {u"trim", 1, 1},
    {u"ltrim", 1, 1},
    {u"rtrim", 1, 1},
    {u"replace", 3, 3},
    {u"substr", 2, 3},
    {u"instr", 2, 2},
}};

// ---- Inspection -------------------------------------------------------------------------------

namespace {

void WriteNode(IInspectWriter& Writer, std::u16string_view Name, const std::shared_ptr<IInterface>& Node) {
    Writer.Prop(Name, Node);
}

template <class E>
void WriteEnum(IInspectWriter& Writer, std::u16string_view Name, E Value) {
    Writer.Prop(Name).Value(Value);
}

std::u16string GUIDText(const TGUID& GUID) {
    // The id text is "1-" and the GUID's digits with dashes.
    return u"{" + GUIDToIdText(GUID).substr(2) + u"}";
}

void WriteIndexedNodes(IInspectWriter& Writer, std::u16string_view Name, int32_t Count,
                       const std::function<TQueryExprRef(int32_t)>& Item) {
    for (int32_t i = 0; i < Count; ++i)
        WriteNode(Writer, Format(u"%s[%d]", {Name, i}), Item(i));
}

} // namespace

void TBaseExpr::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"HasClonable", FHasClonable);
    WriteEnum(Writer, u"Kind", FKind);
    WriteEnum(Writer, u"Precedence", FPrecedence);
}

void TRawExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Text", std::u16string_view(FText));
}

void TLiteralExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"FieldKind", FFieldKind);
    Writer.Prop(u"Value", std::u16string_view(FValue.ToString()));
    WriteEnum(Writer, u"Rank", FRank);
    WriteEnum(Writer, u"State", FState);
    Writer.Prop(u"Explicit", FExplicit);
}

void TIdentExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Ident", std::u16string_view(FIdent));
}

void TEntityRefExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Prefix", std::u16string_view(FPrefix));
    Writer.Prop(u"Ref", std::u16string_view(GUIDText(FRef)));
}

void TEntityDefExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Prefix", std::u16string_view(FPrefix));
    Writer.Prop(u"Ref", std::u16string_view(GUIDText(FRef)));
    WriteNode(Writer, u"Entity", FEntity);
}

void TQualifiedExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Qualifier", FQualifier);
    WriteNode(Writer, u"Expr", FExpr);
}

void TFieldExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Entity", FEntity);
    WriteNode(Writer, u"Field", FField);
}

void TUnaryOpExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Expr", FExpr);
}

void TBinOpExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Left", FLeft);
    WriteNode(Writer, u"Right", FRight);
}

void TInExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Left", FLeft);
    WriteNode(Writer, u"Right", FRight);
}

void TExistsExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Query", FQuery);
}

void TNullExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Expr", FExpr);
}

void TLikeExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Expr", FExpr);
    Writer.BeginList(u"Pattern");
    for (const TLikeItem& item : FPattern) {
        Writer.BeginObject(u"");
        WriteEnum(Writer, u"Kind", item.Kind);
        WriteNode(Writer, u"Expr", item.Expr);
        Writer.EndObject();
    }
    Writer.EndList();
}

bool TLikeExpr::AnyClonable(const IQueryExpr& Expr, const std::vector<TLikeItem>& Pattern) {
    return Expr.GetHasClonable() || std::any_of(Pattern.begin(), Pattern.end(), [](const TLikeItem& Item) {
               return Item.Expr && Item.Expr->GetHasClonable();
           });
}

void TBetweenExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Op", FOp);
    WriteNode(Writer, u"Expr", FExpr);
    WriteNode(Writer, u"Low", FLow);
    WriteNode(Writer, u"High", FHigh);
}

void TAggExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Func", FFunc);
    WriteNode(Writer, u"Expr", FExpr);
}

void TFuncExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"Func", FFunc);
    Writer.Prop(u"ArgCount", static_cast<int64_t>(FArgs.size()));
    WriteIndexedNodes(Writer, u"Args", GetArgCount(), [this](int32_t i) { return GetArg(i); });
}

bool TFuncExpr::AnyClonable(const TQueryExprArray& Items) {
    return std::any_of(Items.begin(), Items.end(),
                       [](const TQueryExprRef& Item) { return Item->GetHasClonable(); });
}

void TIfNullExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Expr", FExpr);
    WriteNode(Writer, u"Default", FDefault);
}

void TNullIfExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Expr", FExpr);
    WriteNode(Writer, u"Sentinel", FSentinel);
}

void TSubSelectExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Query", FQuery);
}

void TCastExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteNode(Writer, u"Expr", FExpr);
    WriteEnum(Writer, u"TargetType", FTargetType);
}

void TMultiExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Count", static_cast<int64_t>(FItems.size()));
    WriteIndexedNodes(Writer, u"Items", GetCount(), [this](int32_t i) { return GetItem(i); });
}

int32_t TLiteralExpr::GetCount() const {
    switch (FRank) {
    case TValueRank::Scalar:
        return 1;
    case TValueRank::Vector:
        return FValue.ArrayLength();
    }
    RaiseUnhandledCase(u"TLiteralExpr.GetCount", FRank);
}

// ---- Parameter nodes --------------------------------------------------------------------------

void TParamExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    Writer.Prop(u"Name", std::u16string_view(FName));
    WriteEnum(Writer, u"FieldKind", FFieldKind);
    Writer.Prop(u"CopyOnBind", FCopyOnBind);
    WriteNode(Writer, u"Value", FValue);
}

TFieldKind TParamSourceExpr::GetFieldKind() const {
    return FParam->GetFieldKind();
}

TDataValueState TParamSourceExpr::GetState() const {
    return FParam->GetState();
}

TValue TParamSourceExpr::GetValue() const {
    return FParam->GetInternalValue();
}

void TParamSourceExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"FieldKind", FParam->GetFieldKind());
    Writer.Prop(u"Live", true);
}

void TBatchParamExpr::InspectProps(IInspectWriter& Writer) const {
    TBaseExpr::InspectProps(Writer);
    WriteEnum(Writer, u"FieldKind", FFieldKind);
    Writer.Prop(u"CopyOnBind", FCopyOnBind);
    Writer.Prop(u"Count", GetCount());
}

namespace {
// Runs before the base is built, so that no node exists for an empty batch.
TFieldKind CheckBatchValues(TFieldKind Kind, const ILiteralExpr& Values) {
    if (Values.GetCount() == 0)
        RaiseQueryBuildError(u"BatchParam: requires non-empty values");
    return Kind;
}
} // namespace

TBatchArrayParamExpr::TBatchArrayParamExpr(TFieldKind Kind, std::shared_ptr<ILiteralExpr> Values,
                                           bool CopyOnBind)
    : TBatchParamExpr(TQueryExprKind::BParamArray, CheckBatchValues(Kind, *Values), CopyOnBind),
      FValues(std::move(Values)) {}

void TBatchArrayParamExpr::InspectProps(IInspectWriter& Writer) const {
    TBatchParamExpr::InspectProps(Writer);
    WriteNode(Writer, u"Values", FValues);
}

// ---- Factories --------------------------------------------------------------------------------

namespace {

struct TSharedNodes {
    std::shared_ptr<TLiteralExpr> Null = std::make_shared<TLiteralExpr>(
        TFieldKind::Unknown, TDataValueState::Null, TValue(), TValueRank::Scalar, false);
    std::shared_ptr<TRawExpr> AllFields = std::make_shared<TRawExpr>(u"*");
};

const TSharedNodes& SharedNodes() {
    static const TSharedNodes nodes;
    return nodes;
}

std::shared_ptr<ILiteralExpr> MakeLiteral(TFieldKind FieldKind, TValue Value, TValueRank Rank,
                                          bool Explicit) {
    const TDataValueState state = ValueState(Value);
    return std::make_shared<TLiteralExpr>(FieldKind, state, std::move(Value), Rank, Explicit);
}

} // namespace

std::shared_ptr<IIdentExpr> NewIdentExpr(std::u16string_view Ident) {
    return std::make_shared<TIdentExpr>(std::u16string(Ident));
}

std::shared_ptr<IQualifiedExpr> NewQualifiedExpr(const TQueryExprRef& Qualifier, const TQueryExprRef& Expr) {
    return std::make_shared<TQualifiedExpr>(Qualifier, Expr);
}

std::shared_ptr<IEntityDefExpr> NewEntityDefExpr(const TEntityRef& Ref, std::u16string_view Name) {
    if (Name.empty())
        RaiseQueryBuildErrorCtx(u"NewEntityDefExpr", u"entity name is empty");
    return std::make_shared<TEntityDefExpr>(Ref.Ref, NewIdentExpr(Name), EntityAliasPrefix(Name));
}

std::shared_ptr<IEntityDefExpr> NewEntityDefExpr(const TEntityRef& Ref, const TQueryExprRef& Entity) {
    return std::make_shared<TEntityDefExpr>(Ref.Ref, Entity, Ref.Prefix);
}

std::shared_ptr<IFieldExpr> NewFieldExpr(const TEntityRef& Ref) {
    return std::make_shared<TFieldExpr>(std::make_shared<TEntityRefExpr>(Ref.Ref, Ref.Prefix),
                                        AllFieldsExpr());
}

std::shared_ptr<IFieldExpr> NewFieldExpr(const TEntityRef& Ref, std::u16string_view Name) {
    return std::make_shared<TFieldExpr>(std::make_shared<TEntityRefExpr>(Ref.Ref, Ref.Prefix),
                                        NewIdentExpr(Name));
}

std::shared_ptr<IRawExpr> AllFieldsExpr() {
    return SharedNodes().AllFields;
}

std::shared_ptr<ILiteralExpr> NewLiteralExpr(TFieldKind FieldKind, TValue Value, TValueRank Rank) {
    return MakeLiteral(FieldKind, std::move(Value), Rank, false);
}

std::shared_ptr<ILiteralExpr> NewExplicitLiteralExpr(TFieldKind FieldKind, TValue Value, TValueRank Rank) {
    return MakeLiteral(FieldKind, std::move(Value), Rank, true);
}

std::shared_ptr<ILiteralExpr> NullLiteral() {
    return SharedNodes().Null;
}

std::shared_ptr<IUnaryOpExpr> NewUnaryOpExpr(TUnaryOp Op, const TQueryExprRef& Expr) {
    return std::make_shared<TUnaryOpExpr>(Op, Expr);
}

TQueryExprRef NewBinOpExpr(TBinOp Op, const TQueryExprRef& Left, const TQueryExprRef& Right) {
    if (OpEntry(BinOpInfo, Op).SkipEmpty) {
        if (!Right)
            return Left;
        if (!Left)
            return Right;
    }
    if (!Left || !Right)
        RaiseInternalError(u"NewBinOpExpr", u"operand is empty");
    return std::make_shared<TBinOpExpr>(Op, Left, Right);
}

TQueryExprRef NewXorExpr(const TQueryExprRef& Left, const TQueryExprRef& Right) {
    if (!Right)
        return Left;
    if (!Left)
        return Right;
    const auto both = NewBinOpExpr(TBinOp::LogicalAnd, Left, Right);
    const auto either = NewBinOpExpr(TBinOp::LogicalOr, Left, Right);
    return NewBinOpExpr(TBinOp::LogicalAnd, NewUnaryOpExpr(TUnaryOp::LogicalNot, both), either);
}

std::shared_ptr<IInExpr> NewInExpr(TInOp Op, const TQueryExprRef& Left, const TQueryExprRef& Right) {
    return std::make_shared<TInExpr>(Op, Left, Right);
}

std::shared_ptr<INullExpr> NewNullExpr(TNullOp Op, const TQueryExprRef& Expr) {
    return std::make_shared<TNullExpr>(Op, Expr);
}

std::shared_ptr<ILikeExpr> NewLikeExpr(TLikeOp Op, const TQueryExprRef& Expr,
                                       std::vector<TLikeItem> Pattern) {
    return std::make_shared<TLikeExpr>(Op, Expr, std::move(Pattern));
}

std::shared_ptr<IBetweenExpr> NewBetweenExpr(TBetweenOp Op, const TQueryExprRef& Expr,
                                             const TQueryExprRef& Low, const TQueryExprRef& High) {
    return std::make_shared<TBetweenExpr>(Op, Expr, Low, High);
}

std::shared_ptr<IAggExpr> NewAggExpr(TAggFunc Func, const TQueryExprRef& Expr) {
    return std::make_shared<TAggExpr>(Func, Expr);
}

std::shared_ptr<IFuncExpr> NewFuncExpr(TScalarFunc Func, std::span<const TQueryExprRef> Args) {
    const TScalarFuncInfo& info = OpEntry(ScalarFuncInfo, Func);
    const auto count = static_cast<int32_t>(Args.size());
    if (count < info.MinArgs || count > info.MaxArgs)
        RaiseInternalError(u"NewFuncExpr", Format(u"%s takes %d..%d args, got %d",
                                                  {info.Text, info.MinArgs, info.MaxArgs, count}));
    return std::make_shared<TFuncExpr>(Func, TQueryExprArray(Args.begin(), Args.end()));
}

std::shared_ptr<IIfNullExpr> NewIfNullExpr(const TQueryExprRef& Expr, const TQueryExprRef& Default) {
    return std::make_shared<TIfNullExpr>(Expr, Default);
}

std::shared_ptr<INullIfExpr> NewNullIfExpr(const TQueryExprRef& Expr, const TQueryExprRef& Sentinel) {
    return std::make_shared<TNullIfExpr>(Expr, Sentinel);
}

std::shared_ptr<ICastExpr> NewCastExpr(const TQueryExprRef& Expr, TFieldKind TargetType) {
    return std::make_shared<TCastExpr>(Expr, TargetType);
}

std::shared_ptr<IMultiExpr> NewMultiExpr(std::span<const TQueryExprRef> Items) {
    return std::make_shared<TMultiExpr>(TQueryExprArray(Items.begin(), Items.end()));
}

std::shared_ptr<ISubSelectExpr> NewSubSelectExpr(const std::shared_ptr<ISubSelectQuery>& Query) {
    return std::make_shared<TSubSelectExpr>(Query);
}

std::shared_ptr<IParamExpr> NewParamExpr(TFieldKind Kind, const std::shared_ptr<ILiteralExpr>& Value,
                                         std::u16string_view Name, bool CopyOnBind) {
    return std::make_shared<TParamExpr>(Kind, Value, std::u16string(Name), CopyOnBind);
}

std::shared_ptr<IParamExpr> NewParamSourceExpr(const std::shared_ptr<IParam>& Param) {
    return std::make_shared<TParamSourceExpr>(Param);
}

std::shared_ptr<IBatchParamArrayExpr>
NewBatchArrayParamExpr(TFieldKind Kind, const std::shared_ptr<ILiteralExpr>& Values, bool CopyOnBind) {
    return std::make_shared<TBatchArrayParamExpr>(Kind, Values, CopyOnBind);
}
