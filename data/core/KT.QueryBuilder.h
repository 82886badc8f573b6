#pragma once
// The query builder: expression values, LIKE patterns, parameters, entity references and the
// query objects that data sources run and the SQL text generator translates.
//
// Every query is composed in code, never as SQL text built from input. Values become literal
// nodes by implicit conversion; Param wraps them as bound parameters instead.
//
//   auto q = SelectFrom(Songs.Entity())->Select(Songs.Title())->Where(Songs.Id() == Param(id));
#include "base/core/KT.Instant.h"
#include "base/core/KT.Str.h"
#include "data/core/KT.DataObj.h"
#include "data/core/KT.QueryBuilder.Defs.h"
#include "data/core/KT.QueryExprAST.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class TQueryExpr;
class TQueryExprs;
class IMemoryStream;

// SQL NULL as a value; NoOp returns it.
struct TQueryNull {
    TQueryExpr AsExpr() const;
    // Typed NULLs: a cast of the NULL literal to the storage type of a field kind.
    TQueryExpr CastAsBoolean() const;
    TQueryExpr CastAsByte() const;
    TQueryExpr CastAsInteger() const;
    TQueryExpr CastAsInt64() const;
    TQueryExpr CastAsFloat() const;
    TQueryExpr CastAsDateTime() const;
    TQueryExpr CastAsString() const;
    TQueryExpr CastAsBlob() const;
};

namespace KTQueryDetail {
// The plain values that convert to literals (see TDataValueArg): numbers, flags, date-times,
// instants and texts, each with its field kind. Byte arrays have their own conversions.
template <class T>
concept CLiteralArg =
    std::constructible_from<TDataValueArg, T> && !std::same_as<std::remove_cvref_t<T>, TDataValueArg>;

std::shared_ptr<ILiteralExpr> ScalarLiteral(const TDataValueArg& Arg);
std::shared_ptr<ILiteralExpr> BlobLiteral(const TBytes& Bytes);

// The values as a vector literal, each converted as a scalar of its type would be.
template <class T>
std::shared_ptr<ILiteralExpr> VectorLiteral(const std::vector<T>& Values) {
    TValue::TArray items;
    items.reserve(Values.size());
    for (const auto& value : Values)
        items.emplace_back(TDataValueArg(static_cast<T>(value)).FValue);
    return NewLiteralExpr(TDataValueArg(T{}).FKind, TValue(std::move(items)), TValueRank::Vector);
}
} // namespace KTQueryDetail

// ---- Parameter values -------------------------------------------------------------------------

// One value to be bound as a parameter: its field kind and a scalar literal node.
class TParamValue {
public:
    template <KTQueryDetail::CLiteralArg T>
    TParamValue(T&& Value) : TParamValue(TDataValueArg(std::forward<T>(Value))) {}
    TParamValue(const TDataValueArg& Value);
    // One blob.
    TParamValue(const TBytes& Value);
    // The stream object itself, not a copy of its bytes: keep it alive until the query has run.
    TParamValue(const std::shared_ptr<IMemoryStream>& Value);
    TParamValue(TQueryNull);

    TFieldKind Kind() const noexcept { return FKind; }
    const std::shared_ptr<ILiteralExpr>& Expr() const noexcept { return FExpr; }

private:
    TFieldKind FKind;
    std::shared_ptr<ILiteralExpr> FExpr;
};

// An array of values bound as one parameter (the right side of IN) or one per run (BatchParam).
class TParamValues {
public:
    TParamValues(const std::vector<bool>& Values);
    TParamValues(const std::vector<TDateTime>& Values);
    TParamValues(const std::vector<TInstant>& Values);
    TParamValues(const std::vector<double>& Values);
    TParamValues(const std::vector<int64_t>& Values);
    TParamValues(const std::vector<int32_t>& Values);
    TParamValues(const std::vector<std::u16string>& Values);
    // One blob per element.
    TParamValues(const std::vector<TBytes>& Values);
    // One Byte value per byte; implicitly a byte array is a single blob (TParamValue).
    explicit TParamValues(const TBytes& Values);

    TFieldKind Kind() const noexcept { return FKind; }
    const std::shared_ptr<ILiteralExpr>& Expr() const noexcept { return FExpr; }

private:
    explicit TParamValues(std::shared_ptr<ILiteralExpr> Expr);

    TFieldKind FKind;
    std::shared_ptr<ILiteralExpr> FExpr;
};

// A parameter whose value can be replaced between runs of the same query. Set the value, then run
// the query; a query copy holds a copy of the parameter.
class IParam : public virtual IInterface {
public:
    virtual TFieldKind GetFieldKind() const = 0;
    virtual TDataValueState GetState() const = 0;
    virtual TValue GetInternalValue() const = 0;
    // Takes the state and value of Value; the field kind stays as it was made.
    virtual void SetValue(const TParamValue& Value) = 0;
    virtual std::shared_ptr<IParam> Clone() const = 0;
};

// ---- Expressions ------------------------------------------------------------------------------

class ILikePattern;

// An expression value: one shared reference to a node, or empty (no condition, no value).
// Copies share the node. Operators and methods make new nodes and leave their operands as they
// are. Texts have their own conversions, so a text never becomes a Boolean.
class [[nodiscard]] TQueryExpr {
public:
    TQueryExpr() noexcept = default;
    template <class I>
    requires std::derived_from<I, IQueryExpr> TQueryExpr(std::shared_ptr<I> Expr) : FExpr(std::move(Expr)) {}
    // A sub-select node over the query.
    template <class I>
    requires std::derived_from<I, ISubSelectQuery> TQueryExpr(const std::shared_ptr<I>& Query)
        : TQueryExpr(FromSubSelect(Query)) {}
    // A live parameter source over the parameter object.
    template <class I>
    requires std::derived_from<I, IParam> TQueryExpr(const std::shared_ptr<I>& Param)
        : TQueryExpr(FromParam(Param)) {}
    template <KTQueryDetail::CLiteralArg T>
    TQueryExpr(T&& Value) : FExpr(KTQueryDetail::ScalarLiteral(TDataValueArg(std::forward<T>(Value)))) {}
    TQueryExpr(const TBytes& Value) : FExpr(KTQueryDetail::BlobLiteral(Value)) {}
    TQueryExpr(TQueryNull);

    const TQueryExprRef& Expr() const noexcept { return FExpr; }
    bool IsEmpty() const noexcept { return FExpr == nullptr; }
    // Empties this value.
    void Clear() noexcept { FExpr.reset(); }

    TQueryExpr AndExpr(const TQueryExpr& Expr) const;
    TQueryExpr OrExpr(const TQueryExpr& Expr) const;
    TQueryExpr BitAnd(const TQueryExpr& Expr) const;
    TQueryExpr BitOr(const TQueryExpr& Expr) const;
    TQueryExpr BitXor(const TQueryExpr& Expr) const;
    TQueryExpr BitNot() const;

    // Sub-selects convert to TQueryExpr, so IsIn(Query) makes a sub-select node.
    TQueryExpr IsIn(const TQueryExpr& Expr) const;
    TQueryExpr IsIn(std::span<const TQueryExpr> Exprs) const;
    TQueryExpr IsIn(std::initializer_list<TQueryExpr> Exprs) const;
    TQueryExpr IsIn(const TQueryExprs& Params) const;
    TQueryExpr NotIn(const TQueryExpr& Expr) const;
    TQueryExpr NotIn(std::span<const TQueryExpr> Exprs) const;
    TQueryExpr NotIn(std::initializer_list<TQueryExpr> Exprs) const;
    TQueryExpr NotIn(const TQueryExprs& Params) const;

    TQueryExpr IsNull() const;
    TQueryExpr IsNotNull() const;
    TQueryExpr IfNull(const TQueryExpr& Default) const;
    TQueryExpr NullIf(const TQueryExpr& Sentinel) const;
    TQueryExpr Between(const TQueryExpr& Low, const TQueryExpr& High) const;
    TQueryExpr NotBetween(const TQueryExpr& Low, const TQueryExpr& High) const;

    // The pattern's items at the time of the call.
    TQueryExpr Like(const std::shared_ptr<ILikePattern>& Pattern) const;
    TQueryExpr NotLike(const std::shared_ptr<ILikePattern>& Pattern) const;
    TQueryExpr Contains(const TQueryExpr& Value) const;
    TQueryExpr NotContains(const TQueryExpr& Value) const;
    TQueryExpr StartsWith(const TQueryExpr& Value) const;
    TQueryExpr EndsWith(const TQueryExpr& Value) const;
    // Equals is a LIKE without wildcards.
    TQueryExpr Matches(const TQueryExpr& Value, TStrOp Op) const;

    TQueryExpr Abs() const;
    // To 0 digits.
    TQueryExpr Round() const;
    TQueryExpr Round(const TQueryExpr& Digits) const;
    TQueryExpr Length() const;
    TQueryExpr Lower() const;
    TQueryExpr Upper() const;
    TQueryExpr Trim() const;
    TQueryExpr TrimLeft() const;
    TQueryExpr TrimRight() const;
    TQueryExpr Replace(const TQueryExpr& Find, const TQueryExpr& Repl) const;
    TQueryExpr SubString(const TQueryExpr& Start) const;
    TQueryExpr SubString(const TQueryExpr& Start, const TQueryExpr& Count) const;
    TQueryExpr IndexOf(const TQueryExpr& Needle) const;

    // An empty side of and / or yields the other side, so conditions grow from nothing.
    friend TQueryExpr operator&&(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::LogicalAnd, Left, Right);
    }
    friend TQueryExpr operator||(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::LogicalOr, Left, Right);
    }
    // Exclusive or: (not (Left and Right)) and (Left or Right).
    friend TQueryExpr operator^(const TQueryExpr& Left, const TQueryExpr& Right);
    friend TQueryExpr operator!(const TQueryExpr& Expr) { return Un(TUnaryOp::LogicalNot, Expr); }
    friend TQueryExpr operator-(const TQueryExpr& Expr) { return Un(TUnaryOp::Minus, Expr); }
    friend TQueryExpr operator+(const TQueryExpr& Expr) { return Un(TUnaryOp::Plus, Expr); }

    friend TQueryExpr operator==(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Equal, Left, Right);
    }
    friend TQueryExpr operator!=(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::NotEqual, Left, Right);
    }
    friend TQueryExpr operator<(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Less, Left, Right);
    }
    friend TQueryExpr operator>(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Greater, Left, Right);
    }
    friend TQueryExpr operator<=(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::LessEqual, Left, Right);
    }
    friend TQueryExpr operator>=(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::GreaterEqual, Left, Right);
    }
    friend TQueryExpr operator+(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Add, Left, Right);
    }
    friend TQueryExpr operator-(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Sub, Left, Right);
    }
    friend TQueryExpr operator*(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::Mul, Left, Right);
    }
    // Floating-point division; IntDiv divides integers.
    friend TQueryExpr operator/(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::FloatDiv, Left, Right);
    }
    friend TQueryExpr operator%(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::IntMod, Left, Right);
    }
    friend TQueryExpr IntDiv(const TQueryExpr& Left, const TQueryExpr& Right) {
        return Bin(TBinOp::IntDiv, Left, Right);
    }

private:
    static TQueryExpr Bin(TBinOp Op, const TQueryExpr& Left, const TQueryExpr& Right);
    static TQueryExpr Un(TUnaryOp Op, const TQueryExpr& Expr);
    static TQueryExprRef FromSubSelect(const std::shared_ptr<ISubSelectQuery>& Query);
    static TQueryExprRef FromParam(const std::shared_ptr<IParam>& Param);
    TQueryExpr Func(TScalarFunc Func, std::initializer_list<TQueryExpr> More) const;
    TQueryExpr Pattern(TLikeOp Op, std::vector<TLikeItem> Items) const;
    TQueryExpr In(TInOp Op, std::span<const TQueryExpr> Exprs) const;

    TQueryExprRef FExpr;
};

// A whole array of values as one vector literal: the right side of IN.
class TQueryExprs {
public:
    TQueryExprs(const std::vector<int32_t>& Values);
    TQueryExprs(const std::vector<int64_t>& Values);
    TQueryExprs(const std::vector<double>& Values);
    TQueryExprs(const std::vector<std::u16string>& Values);
    TQueryExprs(const std::vector<bool>& Values);
    TQueryExprs(const std::vector<TDateTime>& Values);
    // Their tick counts.
    TQueryExprs(const std::vector<TInstant>& Values);

    const std::shared_ptr<ILiteralExpr>& Expr() const noexcept { return FExpr; }

private:
    std::shared_ptr<ILiteralExpr> FExpr;
};

// A LIKE pattern built item by item; wildcards stay apart from the matched values, so nothing is
// escaped here (the SQL text generator renders and escapes the pattern).
class ILikePattern : public virtual IInterface {
public:
    // A copy of the items.
    virtual std::vector<TLikeItem> GetData() const = 0;
    // Count items that match one character each; none for a count of 0 or less.
    virtual std::shared_ptr<ILikePattern> AnyChar(int32_t Count = 1) = 0;
    virtual std::shared_ptr<ILikePattern> AnyText() = 0;
    virtual std::shared_ptr<ILikePattern> Value(const TQueryExpr& Expr) = 0;
};

// An unqualified name, such as a column or a function name.
TQueryExpr Ident(std::u16string_view Name);
TQueryExpr Min(const TQueryExpr& Expr);
TQueryExpr Max(const TQueryExpr& Expr);
TQueryExpr Abs(const TQueryExpr& Expr);
TQueryExpr ExprOf(const TQueryExpr& Expr);
TQueryExpr In(const TQueryExpr& Left, const TQueryExpr& Right);
TQueryExpr In(const TQueryExpr& Left, const TQueryExprs& Right);
TQueryNull NoOp();
std::shared_ptr<ILikePattern> LikePattern();

// ---- Parameters -------------------------------------------------------------------------------

// A bound parameter over the value: positional, copied on binding.
TQueryExpr Param(const TParamValue& Value);
// An array as one parameter (the right side of IN).
TQueryExpr Param(const TParamValues& Values);
// The write statement that holds it runs once per element; an empty array raises.
TQueryExpr BatchParam(const TParamValues& Values);
// One run per byte.
TQueryExpr BatchParam(const TBytes& Values);
// An Integer vector parameter of the ordinals of a set or an array of an ordinal type; any other
// type raises EQueryBuildException "QB.ParamOrds: array of ordinal values required".
TQueryExpr ParamOrds(const void* Value, PTypeInfo Info);
template <class T>
TQueryExpr ParamOrds(const T& Value) {
    return ParamOrds(&Value, TypeInfo<T>());
}
std::shared_ptr<IParam> NewParam(const TParamValue& Value);
// A literal becomes a bound parameter of the same kind and value, so that its text never enters
// the statement; any other expression is returned as it is.
TQueryExpr LiteralToParam(const TQueryExpr& Expr);

// ---- Entities, references and aliases ---------------------------------------------------------

// One table occurrence: a GUID made once, and a one-character prefix that seeds its alias in the
// SQL text (empty while the reference is not initialised). A reference shared between threads is
// initialised under a process-wide lock on first use, so every thread sees one GUID.
struct TEntityRef {
    TGUID Ref;
    std::u16string Prefix;

    bool IsInitialized() const noexcept { return !Prefix.empty(); }
    // A new GUID and EntityAliasPrefix(Entity) ("t" when empty) as prefix; raises
    // EInternalException when already initialised.
    void Init(std::u16string_view Entity);
    // Initialises with Entity when needed.
    void EnsureInit(std::u16string_view Entity);
    // A column of this occurrence; initialises with Entity when needed.
    TQueryExpr Field(std::u16string_view Entity, std::u16string_view Name);
};

struct TEntityIdent {
    std::u16string Name;
    operator std::u16string() const { return Name; }
};

class TEntityQualifier;

// A table as FROM, JOIN or the target of a write names it: its name and its entity node (a
// definition node, a qualified node around one, or empty).
class TQueryEntity {
public:
    TQueryEntity() = default;
    // The table Name as an occurrence of Ref (initialised with Name when needed).
    static TQueryEntity Of(TEntityRef& Ref, std::u16string_view Name);

    void Init(TEntityRef& Ref, std::u16string_view Name);
    // The same inside the attached database Qualifier, when that is not empty.
    void Init(TEntityRef& Ref, std::u16string_view Qualifier, std::u16string_view Name);
    // Name and node as they are (copies of queries).
    void Init(std::u16string_view Name, TQueryExprRef Expr);

    const TEntityIdent& Name() const noexcept { return FName; }
    const TQueryExprRef& Expr() const noexcept { return FExpr; }
    operator TEntityIdent() const { return FName; }

private:
    TEntityIdent FName;
    TQueryExprRef FExpr;
};

// The attached database that holds a table, or empty.
class TEntityQualifier {
public:
    void Init(std::u16string_view Name);
    // Value inside this database; Value itself when the qualifier is empty.
    TQueryEntity Entity(const TQueryEntity& Value) const;
    const TQueryExprRef& Expr() const noexcept { return FExpr; }

private:
    TQueryExprRef FExpr;
};

// A second, independent occurrence of a table (self-joins, sub-selects).
class TQueryAlias {
public:
    // Initialises Ref with Entity when needed, then takes Ref as this alias's reference.
    void Init(TEntityRef& Ref, std::u16string_view Entity);
    // The operations below initialise the alias with "entity" when it never was.
    TQueryExpr Field(std::u16string_view Name);
    TQueryExpr AllFields();
    TQueryEntity Entity(std::u16string_view Name);
    TQueryEntity Entity(const TEntityQualifier& Qualifier, std::u16string_view Name);
    // The sub-select as a table; its name is empty.
    TQueryEntity Entity(const std::shared_ptr<ISubSelectQuery>& Query);

    const TEntityRef& Ref() const noexcept { return FRef; }

private:
    TEntityRef FRef;
};

#include "data/core/KT.QueryBuilder.Queries.h"
