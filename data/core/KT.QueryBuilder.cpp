/*
 * Implements the values, errors and expressions that queries are built from. A TValue holds
 * nothing, a variant, bytes or an array, and its accessors raise a conversion error when asked for
 * another form. A TQueryExpr is a handle on an expression node: its methods pass the nodes of
 * their operands to a factory and wrap the new node, leaving the operands as they were. Text
 * searches first collect items in a LIKE pattern and then turn them into one node. Build errors
 * end in RaiseQueryBuildError, whichever helper raised them.
 */
#include "data/core/KT.QueryBuilder.h"

#include "base/containers/KT.DynArray.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"

#include <algorithm>

// ---- TValue -----------------------------------------------------------------------------------

namespace {

// Common exit of the TValue accessors; the source type is fixed to TValue, so they only name the
// method and the type wanted.
[[noreturn]] void RaiseValueConversion(std::u16string_view Method, PTypeInfo Target) {
    RaiseConversionError(Method, TypeInfo<TValue>(), Target);
}

// Texts are quoted inside arrays only, where they stand beside other values.
std::u16string VariantText(const TVariant& Value, bool QuoteText) {
    // Only the types that need a text of their own are handled here; the rest go to the general
    // conversion below.
    switch (Value.VarType()) {
    case varNull:
        return u"Null";
    case varUString:
        return QuoteText ? u"\"" + Value.VUString() + u"\"" : Value.VUString();
    case varUnknown:
        return u"<interface>";
    default:
        break;
    }
    std::u16string text;
    // Display text must not fail, so a type that cannot be converted shows as a placeholder.
    return KTVar::TryToStr(Value, text) ? text : u"<?>";
}

// Compares without converting: a varByte 1 and a varWord 1 differ, because the types have to match
// first.
bool SameVariant(const TVariant& Left, const TVariant& Right) {
    if (Left.VarType() != Right.VarType())
        return false;
    switch (Left.VarType()) {
    case varEmpty:
    case varNull:
        return true;
    case varSingle:
        return Left.VSingle() == Right.VSingle();
    // Dates are read as doubles and compared exactly, without tolerance; a NaN is unequal even to
    // itself.
    case varDouble:
    case varDate:
        return Left.VDouble() == Right.VDouble();
    case varBoolean:
        return Left.VBoolean() == Right.VBoolean();
    case varUString:
        return Left.VUString() == Right.VUString();
    case varUnknown:
        return Left.VUnknown() == Right.VUnknown();
    // Unsigned types are read as unsigned, so that large varUInt64 values are not forced through a
    // signed read. The types left over fall to the signed read below.
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
        return Left.VUInt() == Right.VUInt();
    default:
        return Left.VInt() == Right.VInt();
    }
}

} // namespace

// Tested first, so a wrong type gives the conversion error with the method's name instead of
// std::bad_variant_access. The reference points into this value and must not outlive it.
const TVariant& TValue::AsVariant() const {
    if (!IsVariant())
        RaiseValueConversion(u"TValue.AsVariant", TypeInfo<TVariant>());
    return std::get<TVariant>(FData);
}

const TBytes& TValue::AsBytes() const {
    if (!IsBytes())
        RaiseValueConversion(u"TValue.AsBytes", TypeInfo<TBytes>());
    // Read by position: bytes must stay alternative 2 of FData and arrays alternative 3, so
    // reordering the variant breaks this and the array accessors.
    return *std::get<2>(FData);
}

const TValue::TArray& TValue::AsArray() const {
    if (!IsArray())
        RaiseValueConversion(u"TValue.AsArray", TypeInfo<TArray>());
    return *std::get<3>(FData);
}

// Gives 0 both for an empty array and for a value that is no array; use IsArray to tell them
// apart. The test also keeps std::get from throwing, which noexcept would turn into termination.
int32_t TValue::ArrayLength() const noexcept {
    return IsArray() ? static_cast<int32_t>(std::get<3>(FData)->size()) : 0;
}

// Text for display. Three bytes give bytes(3), with only the size shown, and an array of the text
// a and a null gives ["a", Null].
std::u16string TValue::ToString() const {
    if (IsVariant())
        return VariantText(AsVariant(), false);
    if (IsBytes())
        return Format(u"bytes(%d)", {static_cast<int64_t>(AsBytes().size())});
    if (!IsArray())
        return u"(empty)";
    std::u16string text = u"[";
    for (const TValue& item : AsArray()) {
        // A size of 1 means that only the opening bracket is there, so the first item gets no
        // comma. An array without items gives [].
        if (text.size() > 1)
            text += u", ";
        // Variants are formatted here to get their texts quoted. Nested arrays recurse, and their
        // texts are quoted by the same line.
        text += item.IsVariant() ? VariantText(item.AsVariant(), true) : item.ToString();
    }
    return text + u"]";
}

// Values of different forms are unequal, and the index test also ensures that the accessors below
// match on both sides. Arrays compare item by item through this operator.
bool operator==(const TValue& Left, const TValue& Right) {
    if (Left.FData.index() != Right.FData.index())
        return false;
    if (Left.IsVariant())
        return SameVariant(Left.AsVariant(), Right.AsVariant());
    if (Left.IsBytes())
        return Left.AsBytes() == Right.AsBytes();
    if (Left.IsArray())
        return Left.AsArray() == Right.AsArray();
    // Neither a variant, bytes nor an array, and both sides alike: two empty values are equal.
    return true;
}

// Empty and Null are separate states, so a value that was not given can be told from one given as
// null. Bytes and arrays count as Set.
TDataValueState ValueState(const TValue& Value) noexcept {
    if (Value.IsEmpty())
        return TDataValueState::Empty;
    return Value.IsNull() ? TDataValueState::Null : TDataValueState::Set;
}

// ---- Errors -----------------------------------------------------------------------------------

void RaiseQueryBuildError(std::u16string_view Msg) {
    // The view is copied into a string, as the exception outlives the caller's buffer.
    throw TraceRaise(EQueryBuildException(std::u16string(Msg)));
}

void RaiseQueryBuildErrorFmt(std::u16string_view Fmt, TVarRecs Args) {
    RaiseQueryBuildError(Format(Fmt, Args));
}

// Only the text passes through Format; the context is added afterwards, so a percent sign in it is
// not read as a placeholder.
void RaiseQueryBuildErrorCtxFmt(std::u16string_view Context, std::u16string_view Fmt, TVarRecs Args) {
    RaiseQueryBuildErrorCtx(Context, Format(Fmt, Args));
}

void RaiseQueryBuildErrorCtx(std::u16string_view Context, std::u16string_view Text) {
    RaiseQueryBuildError(ComposeMessage(Context, Text, u""));
}

// ---- Text that goes into statements -----------------------------------------------------------

std::u16string EntityAliasPrefix(std::u16string_view Name) {
    // There is no character at index 0 of an empty name, so this returns before looking for one.
    if (Name.empty())
        return {};
    // Takes a whole character rather than one code unit: Orders gives O, while a name that starts
    // with a surrogate pair gives both halves of it.
    const size_t length = KTStr::CharLengthAt(Name, 0);
    // A length of 0 gives the replacement character, so a name that is not empty does not end up
    // with an empty prefix.
    return length == 0 ? std::u16string(u"\uFFFD") : std::u16string(Name.substr(0, length));
}

// ---- Literals ---------------------------------------------------------------------------------

namespace KTQueryDetail {

// The field kind comes from the argument, next to its value, so the literal keeps the type the
// caller passed.
std::shared_ptr<ILiteralExpr> ScalarLiteral(const TDataValueArg& Arg) {
    return NewLiteralExpr(Arg.FKind, TValue(Arg.FValue), TValueRank::Scalar);
}

std::shared_ptr<ILiteralExpr> BlobLiteral(const TBytes& Bytes) {
    return NewLiteralExpr(TFieldKind::Blob, TValue(Bytes), TValueRank::Scalar);
}

} // namespace KTQueryDetail

TQueryExpr TQueryNull::AsExpr() const {
    return TQueryExpr(NullLiteral());
}

namespace {
// A cast around the null literal gives it a field kind, which a bare null does not state. The
// CastAs methods below differ only in the kind they pass.
TQueryExpr TypedNull(TFieldKind Kind) {
    return TQueryExpr(NewCastExpr(NullLiteral(), Kind));
}
} // namespace

TQueryExpr TQueryNull::CastAsBoolean() const {
    return TypedNull(TFieldKind::Boolean);
}
TQueryExpr TQueryNull::CastAsByte() const {
    return TypedNull(TFieldKind::Byte);
}
TQueryExpr TQueryNull::CastAsInteger() const {
    return TypedNull(TFieldKind::Integer);
}
TQueryExpr TQueryNull::CastAsInt64() const {
    return TypedNull(TFieldKind::Int64);
}
TQueryExpr TQueryNull::CastAsFloat() const {
    return TypedNull(TFieldKind::Float);
}
TQueryExpr TQueryNull::CastAsDateTime() const {
    return TypedNull(TFieldKind::DateTime);
}
TQueryExpr TQueryNull::CastAsString() const {
    return TypedNull(TFieldKind::String);
}
TQueryExpr TQueryNull::CastAsBlob() const {
    return TypedNull(TFieldKind::Blob);
}

// ---- TQueryExpr -------------------------------------------------------------------------------

TQueryExpr::TQueryExpr(TQueryNull) : FExpr(NullLiteral()) {}

// Returns the bare node, not a TQueryExpr, as does FromParam.
TQueryExprRef TQueryExpr::FromSubSelect(const std::shared_ptr<ISubSelectQuery>& Query) {
    return NewSubSelectExpr(Query);
}

TQueryExprRef TQueryExpr::FromParam(const std::shared_ptr<IParam>& Param) {
    return NewParamSourceExpr(Param);
}

// The operand order is kept, which matters for operators that are not symmetric.
TQueryExpr TQueryExpr::Bin(TBinOp Op, const TQueryExpr& Left, const TQueryExpr& Right) {
    return TQueryExpr(NewBinOpExpr(Op, Left.FExpr, Right.FExpr));
}

TQueryExpr TQueryExpr::Un(TUnaryOp Op, const TQueryExpr& Expr) {
    return TQueryExpr(NewUnaryOpExpr(Op, Expr.FExpr));
}

// Logical xor, with a node of its own; BitXor is the bitwise one. In C++ ^ binds tighter than &&,
// so A && B ^ C builds A && (B ^ C).
TQueryExpr operator^(const TQueryExpr& Left, const TQueryExpr& Right) {
    return TQueryExpr(NewXorExpr(Left.FExpr, Right.FExpr));
}

// Method form of the overloaded &&. Being overloaded, it does not short-circuit: both operands are
// evaluated and joined in an expression.
TQueryExpr TQueryExpr::AndExpr(const TQueryExpr& Expr) const {
    return *this && Expr;
}
TQueryExpr TQueryExpr::OrExpr(const TQueryExpr& Expr) const {
    return *this || Expr;
}
TQueryExpr TQueryExpr::BitAnd(const TQueryExpr& Expr) const {
    return Bin(TBinOp::BitAnd, *this, Expr);
}
TQueryExpr TQueryExpr::BitOr(const TQueryExpr& Expr) const {
    return Bin(TBinOp::BitOr, *this, Expr);
}
TQueryExpr TQueryExpr::BitXor(const TQueryExpr& Expr) const {
    return Bin(TBinOp::BitXor, *this, Expr);
}
TQueryExpr TQueryExpr::BitNot() const {
    return Un(TUnaryOp::BitNot, *this);
}

// Gathers the nodes of the list into one multi node as the right side: X.IsIn({A, B}) becomes a
// single In node with X on the left and a multi node of A and B on the right. The list is not
// tested for being empty.
TQueryExpr TQueryExpr::In(TInOp Op, std::span<const TQueryExpr> Exprs) const {
    TQueryExprArray items;
    items.reserve(Exprs.size());
    for (const TQueryExpr& expr : Exprs)
        items.push_back(expr.FExpr);
    return TQueryExpr(NewInExpr(Op, FExpr, NewMultiExpr(items)));
}

// The right side is used as it is, without a multi node around it, so a sub-select can stand there
// directly.
TQueryExpr TQueryExpr::IsIn(const TQueryExpr& Expr) const {
    return TQueryExpr(NewInExpr(TInOp::In, FExpr, Expr.FExpr));
}
TQueryExpr TQueryExpr::IsIn(std::span<const TQueryExpr> Exprs) const {
    return In(TInOp::In, Exprs);
}
TQueryExpr TQueryExpr::IsIn(std::initializer_list<TQueryExpr> Exprs) const {
    return In(TInOp::In, Exprs);
}
// The values of a TQueryExprs already sit in one vector literal, so no node per value is made.
TQueryExpr TQueryExpr::IsIn(const TQueryExprs& Params) const {
    return TQueryExpr(NewInExpr(TInOp::In, FExpr, Params.Expr()));
}
TQueryExpr TQueryExpr::NotIn(const TQueryExpr& Expr) const {
    return TQueryExpr(NewInExpr(TInOp::NotIn, FExpr, Expr.FExpr));
}
TQueryExpr TQueryExpr::NotIn(std::span<const TQueryExpr> Exprs) const {
    return In(TInOp::NotIn, Exprs);
}
TQueryExpr TQueryExpr::NotIn(std::initializer_list<TQueryExpr> Exprs) const {
    return In(TInOp::NotIn, Exprs);
}
TQueryExpr TQueryExpr::NotIn(const TQueryExprs& Params) const {
    return TQueryExpr(NewInExpr(TInOp::NotIn, FExpr, Params.Expr()));
}

TQueryExpr TQueryExpr::IsNull() const {
    return TQueryExpr(NewNullExpr(TNullOp::IsNull, FExpr));
}
TQueryExpr TQueryExpr::IsNotNull() const {
    return TQueryExpr(NewNullExpr(TNullOp::IsNotNull, FExpr));
}
TQueryExpr TQueryExpr::IfNull(const TQueryExpr& Default) const {
    return TQueryExpr(NewIfNullExpr(FExpr, Default.FExpr));
}
TQueryExpr TQueryExpr::NullIf(const TQueryExpr& Sentinel) const {
    return TQueryExpr(NewNullIfExpr(FExpr, Sentinel.FExpr));
}
// The bounds are passed on in the order given and are not compared here.
TQueryExpr TQueryExpr::Between(const TQueryExpr& Low, const TQueryExpr& High) const {
    return TQueryExpr(NewBetweenExpr(TBetweenOp::Between, FExpr, Low.FExpr, High.FExpr));
}
TQueryExpr TQueryExpr::NotBetween(const TQueryExpr& Low, const TQueryExpr& High) const {
    return TQueryExpr(NewBetweenExpr(TBetweenOp::NotBetween, FExpr, Low.FExpr, High.FExpr));
}

TQueryExpr TQueryExpr::Pattern(TLikeOp Op, std::vector<TLikeItem> Items) const {
    return TQueryExpr(NewLikeExpr(Op, FExpr, std::move(Items)));
}

namespace {
// Shared by the AnyText calls below; it carries no expression, as only Value items have one.
const TLikeItem AnyTextItem{TLikeItemKind::AnyText, nullptr};
} // namespace

TQueryExpr TQueryExpr::Like(const std::shared_ptr<ILikePattern>& Pattern) const {
    // The parameter hides the member function of the same name, so this-> is needed to reach it.
    return this->Pattern(TLikeOp::Like, Pattern->GetData());
}
TQueryExpr TQueryExpr::NotLike(const std::shared_ptr<ILikePattern>& Pattern) const {
    return this->Pattern(TLikeOp::NotLike, Pattern->GetData());
}
// Builds the items AnyText, Value, AnyText. The searched text stays an item of its own and is not
// merged with the wildcards around it.
TQueryExpr TQueryExpr::Contains(const TQueryExpr& Value) const {
    return Like(LikePattern()->AnyText()->Value(Value)->AnyText());
}
TQueryExpr TQueryExpr::NotContains(const TQueryExpr& Value) const {
    return NotLike(LikePattern()->AnyText()->Value(Value)->AnyText());
}
TQueryExpr TQueryExpr::StartsWith(const TQueryExpr& Value) const {
    return Like(LikePattern()->Value(Value)->AnyText());
}
// Only a leading AnyText, so the value has to stand at the end; StartsWith is the mirror image.
TQueryExpr TQueryExpr::EndsWith(const TQueryExpr& Value) const {
    return Like(LikePattern()->AnyText()->Value(Value));
}

TQueryExpr TQueryExpr::Matches(const TQueryExpr& Value, TStrOp Op) const {
    switch (Op) {
    case TStrOp::Equals:
        // Equality too is built as a LIKE, with the value as the sole item and no wildcard item
        // around it.
        return Like(LikePattern()->Value(Value));
    case TStrOp::StartsWith:
        return StartsWith(Value);
    case TStrOp::EndsWith:
        return EndsWith(Value);
    case TStrOp::Contains:
        return Contains(Value);
    }
    // Reached only with a value outside the cases above. A new TStrOp member needs a case there,
    // or it ends up here.
    RaiseQueryBuildErrorCtx(u"TQueryExpr.Matches", u"unhandled match op");
}

TQueryExpr TQueryExpr::Func(TScalarFunc Func, std::initializer_list<TQueryExpr> More) const {
    // The expression itself is the first argument: X.Replace(F, R) gives the arguments X, F, R.
    TQueryExprArray args{FExpr};
    for (const TQueryExpr& expr : More)
        args.push_back(expr.FExpr);
    return TQueryExpr(NewFuncExpr(Func, args));
}

TQueryExpr TQueryExpr::Abs() const {
    return Func(TScalarFunc::Abs, {});
}
// Passes 0 digits explicitly, so both Round forms produce a call with two arguments.
TQueryExpr TQueryExpr::Round() const {
    return Func(TScalarFunc::Round, {TQueryExpr(0)});
}
TQueryExpr TQueryExpr::Round(const TQueryExpr& Digits) const {
    return Func(TScalarFunc::Round, {Digits});
}
TQueryExpr TQueryExpr::Length() const {
    return Func(TScalarFunc::Length, {});
}
TQueryExpr TQueryExpr::Lower() const {
    return Func(TScalarFunc::Lower, {});
}
TQueryExpr TQueryExpr::Upper() const {
    return Func(TScalarFunc::Upper, {});
}
TQueryExpr TQueryExpr::Trim() const {
    return Func(TScalarFunc::Trim, {});
}
TQueryExpr TQueryExpr::TrimLeft() const {
    return Func(TScalarFunc::TrimLeft, {});
}
TQueryExpr TQueryExpr::TrimRight() const {
    return Func(TScalarFunc::TrimRight, {});
}
TQueryExpr TQueryExpr::Replace(const TQueryExpr& Find, const TQueryExpr& Repl) const {
    return Func(TScalarFunc::Replace, {Find, Repl});
}
TQueryExpr TQueryExpr::SubString(const TQueryExpr& Start) const {
    return Func(TScalarFunc::SubString, {Start});
}
// Gives three arguments where the form without a count gives two, so code that reads SubString
// nodes has to accept both.
TQueryExpr TQueryExpr::SubString(const TQueryExpr& Start, const TQueryExpr& Count) const {
    return Func(TScalarFunc::SubString, {Start, Count});
}
// The text searched comes first and the needle second.
TQueryExpr TQueryExpr::IndexOf(const TQueryExpr& Needle) const {
    return Func(TScalarFunc::IndexOf, {Needle});
}

// ---- TQueryExprs ------------------------------------------------------------------------------

TQueryExprs::TQueryExprs(const std::vector<int32_t>& Values) : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
TQueryExprs::TQueryExprs(const std::vector<int64_t>& Values) : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
TQueryExprs::TQueryExprs(const std::vector<double>& Values) : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
TQueryExprs::TQueryExprs(const std::vector<std::u16string>& Values)
    : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
// std::vector<bool> packs its bits and has no array of bool to point into, so the vector itself is
// passed on.
TQueryExprs::TQueryExprs(const std::vector<bool>& Values) : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
TQueryExprs::TQueryExprs(const std::vector<TDateTime>& Values)
    : FExpr(KTQueryDetail::VectorLiteral(Values)) {}
TQueryExprs::TQueryExprs(const std::vector<TInstant>& Values) : FExpr(KTQueryDetail::VectorLiteral(Values)) {}

// ---- LIKE patterns ----------------------------------------------------------------------------

namespace {

// Collects pattern items in call order. The calls change this object and return it, so extending a
// pattern kept in a variable changes it for everyone who holds it.
class TLikePattern final : public ILikePattern, public std::enable_shared_from_this<TLikePattern> {
public:
    // Returns a copy, so expressions made from the pattern earlier do not change when it is
    // extended.
    std::vector<TLikeItem> GetData() const override { return FValue.Copy(); }
    std::shared_ptr<ILikePattern> AnyChar(int32_t Count) override {
        // Adds one item per character: AnyChar(3) adds three, and a count of 0 or less adds none.
        for (int32_t i = 0; i < Count; ++i)
            FValue.Add(TLikeItem{TLikeItemKind::AnyChar, nullptr});
        return shared_from_this();
    }
    std::shared_ptr<ILikePattern> AnyText() override {
        FValue.Add(AnyTextItem);
        return shared_from_this();
    }
    std::shared_ptr<ILikePattern> Value(const TQueryExpr& Expr) override {
        FValue.Add(TLikeItem{TLikeItemKind::Value, Expr.Expr()});
        return shared_from_this();
    }

private:
    TArrayBuilder<TLikeItem> FValue;
};

} // namespace

// Creates a fresh pattern per call, owned by a shared_ptr because the chained calls rely on
// shared_from_this.
std::shared_ptr<ILikePattern> LikePattern() {
    return std::make_shared<TLikePattern>();
}

// ---- Free routines ----------------------------------------------------------------------------

TQueryExpr Ident(std::u16string_view Name) {
    return TQueryExpr(NewIdentExpr(Name));
}

// Min and Max build aggregate nodes over the rows, while Abs below is a scalar function on each
// value.
TQueryExpr Min(const TQueryExpr& Expr) {
    return TQueryExpr(NewAggExpr(TAggFunc::Min, Expr.Expr()));
}

TQueryExpr Max(const TQueryExpr& Expr) {
    return TQueryExpr(NewAggExpr(TAggFunc::Max, Expr.Expr()));
}

TQueryExpr Abs(const TQueryExpr& Expr) {
    return Expr.Abs();
}

// Returns its argument; the useful part is the conversion to TQueryExpr that happens at the call.
TQueryExpr ExprOf(const TQueryExpr& Expr) {
    return Expr;
}

TQueryExpr In(const TQueryExpr& Left, const TQueryExpr& Right) {
    return Left.IsIn(Right);
}

TQueryExpr In(const TQueryExpr& Left, const TQueryExprs& Right) {
    return Left.IsIn(Right);
}

// Returns the null marker, which becomes a null literal when turned into an expression.
TQueryNull NoOp() {
    return {};
}
