// Unit KT.QueryBuilder, part Defs.
#pragma once
// The vocabulary that the expression tree and the query objects share: query and node kinds,
// precedences, the dynamically typed value that literals and parameters carry, the node and query
// interfaces every consumer starts from, and the builder's exception. Included by
// KT.QueryBuilder.h, which callers include.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"
#include "base/types/KT.Variant.h"
#include "data/core/KT.DataDefs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class TQueryKind : uint8_t {
    Raw,
    Select,
    CompoundSelect,
    InsertValues,
    InsertFromQuery,
    InsertDefaultValues,
    Update,
    Delete
};
KT_ENUM_INFO("KT.QueryBuilder", TQueryKind, Raw, Select, CompoundSelect, InsertValues, InsertFromQuery,
             InsertDefaultValues, Update, Delete)

// The ordinals are part of the contract with the SQL text generator, which switches on them.
enum class TQueryExprKind : uint8_t {
    Raw,
    Literal,
    Ident,
    EntDef,
    EntRef,
    Qualified,
    Field,
    UnOp,
    BinOp,
    In,
    Exists,
    IsNull,
    Like,
    Between,
    Agg,
    IfNull,
    NullIf,
    SubQuery,
    Param,
    ParamName,
    BParamArray,
    BParamProp,
    Cast,
    Multi,
    Func
};
KT_ENUM_INFO("KT.QueryBuilder", TQueryExprKind, Raw, Literal, Ident, EntDef, EntRef, Qualified, Field, UnOp,
             BinOp, In, Exists, IsNull, Like, Between, Agg, IfNull, NullIf, SubQuery, Param, ParamName,
             BParamArray, BParamProp, Cast, Multi, Func)

// From loosest to tightest binding; the generator parenthesises a child that binds looser than
// its parent.
enum class TPrecedence : uint8_t {
    Comma,
    LogicalOr,
    LogicalAnd,
    LogicalNot,
    NullTest,
    Equality,
    Relational,
    Pattern,
    Membership,
    Range,
    BitOp,
    AddSub,
    MulDiv,
    UnaryMath,
    Term
};
KT_ENUM_INFO("KT.QueryBuilder", TPrecedence, Comma, LogicalOr, LogicalAnd, LogicalNot, NullTest, Equality,
             Relational, Pattern, Membership, Range, BitOp, AddSub, MulDiv, UnaryMath, Term)

// ---- Values of literals and parameters --------------------------------------------------------

// A dynamically typed value: nothing, one variant (Null included), a byte array, or an array of
// values (the elements of a vector literal). Arrays and bytes are shared and never change, so
// copies are cheap.
class TValue {
public:
    using TArray = std::vector<TValue>;

    TValue() noexcept = default;
    TValue(TVariant Value) : FData(std::move(Value)) {}
    TValue(TBytes Value) : FData(std::make_shared<const TBytes>(std::move(Value))) {}
    TValue(TArray Items) : FData(std::make_shared<const TArray>(std::move(Items))) {}

    bool IsEmpty() const noexcept { return FData.index() == 0; }
    // Holds the variant Null.
    bool IsNull() const noexcept { return IsVariant() && std::get<TVariant>(FData).IsNull(); }
    bool IsVariant() const noexcept { return FData.index() == 1; }
    bool IsBytes() const noexcept { return FData.index() == 2; }
    bool IsArray() const noexcept { return FData.index() == 3; }

    // Each raises EConversionException when the value holds something else.
    const TVariant& AsVariant() const;
    const TBytes& AsBytes() const;
    const TArray& AsArray() const;
    // The element count of an array; 0 for any other value.
    int32_t ArrayLength() const noexcept;

    // A short text for diagnostics, such as 42, abc, Null, bytes(3) or [1, "abc"].
    std::u16string ToString() const;

    friend bool operator==(const TValue& Left, const TValue& Right);

private:
    std::variant<std::monostate, TVariant, std::shared_ptr<const TBytes>, std::shared_ptr<const TArray>>
        FData;
};

// Empty for a value that holds nothing, Null for the variant Null, Set otherwise.
TDataValueState ValueState(const TValue& Value) noexcept;

// ---- Expression nodes -------------------------------------------------------------------------

// One node of a query expression. Nodes never change after construction and are shared between
// trees, queries and threads; every operation is const. A consumer switches on GetKind and
// casts to the interface of that kind (KT.QueryExprAST.h).
class IQueryExpr : public virtual IInterface {
public:
    virtual TQueryExprKind GetKind() const = 0;
    // True when this node or one below it must not be shared between a query and its copy
    // (a live parameter source or a sub-query).
    virtual bool GetHasClonable() const = 0;
    virtual TPrecedence GetPrecedence() const = 0;
    // This node as the interface its kind stands for (IIdentExpr for Ident, IParamExpr for Param,
    // ...), or nullptr when the node does not say; see KindNodeAs.
    virtual const void* GetKindNode() const noexcept { return nullptr; }
};

enum class TLikeItemKind : uint8_t { Value, AnyChar, AnyText };
KT_ENUM_INFO("KT.QueryBuilder", TLikeItemKind, Value, AnyChar, AnyText)

// One element of a LIKE pattern; Expr is empty for the wildcards.
struct TLikeItem {
    TLikeItemKind Kind = TLikeItemKind::Value;
    std::shared_ptr<IQueryExpr> Expr;
};

// ---- Query objects ----------------------------------------------------------------------------

class IDataQuery;
class IRawDataQuery;
class IReadQuery;
class IWriteQuery;
class ISubSelectQuery;
class ISelectQuery;
class ISelectQuery_Limit;
class ISelectQuery_OrderBy;
class ISelectQuery_Join;
class ISelectQuery_Select;
class ICompoundSelectQuery;
class ICompoundSelectQuery_OrderBy;
class ICompoundSelectQuery_Limit;
class IInsertInto;
class IInsertQuery;
class IInsertQuery_Values;
class IInsertQuery_DefaultValues;
class IInsertQuery_FromQuery;
class IUpdateQuery;
class IDeleteQuery;
class IParam;

// A query as consumers see it: its kind and an independent copy. Consumers never change a query.
class IDataQuery : public virtual IInterface {
public:
    virtual TQueryKind GetKind() const = 0;
    // A new query of the same content that shares nothing mutable with this one.
    virtual std::shared_ptr<IDataQuery> CloneQuery() const = 0;
    // This query as the interface its kind stands for (ISelectQuery for Select, ...), or nullptr
    // when the query does not say; see KindQueryAs.
    virtual const void* GetKindQuery() const noexcept { return nullptr; }
};

// Query as I, the interface of its kind, or nullptr: for translators that look at every query run,
// where a cast across the virtual bases costs more than reading a small query.
template <class I>
const I* KindQueryAs(const IDataQuery& Query) {
    if (const void* query = Query.GetKindQuery())
        return static_cast<const I*>(query);
    return dynamic_cast<const I*>(&Query);
}

// A query that carries finished SQL text, used unchanged. Only for constant text of the system's
// own (pragmas, schema statements): anything built from input goes through the builder with bound
// parameters, never into raw text.
class IRawDataQuery : public virtual IDataQuery {
public:
    virtual std::u16string GetRawText() const = 0;
};

// Fetch operations take read queries (select, compound select, raw read).
class IReadQuery : public virtual IDataQuery {};

// Execute operations take write queries (insert, update, delete, raw write).
class IWriteQuery : public virtual IDataQuery {};

// A read query that can also stand inside another query: as a sub-select, an IN list, a table
// of FROM or JOIN, an element of a compound select or the source of an INSERT.
class ISubSelectQuery : public virtual IReadQuery {};

// ---- Errors -----------------------------------------------------------------------------------

// Every error of the query builder and of query translation.
class EQueryBuildException : public EDataLibException {
public:
    using EDataLibException::EDataLibException;
    KT_EXCEPTION_CLASS_NAME(EQueryBuildException)
};

[[noreturn]] void RaiseQueryBuildError(std::u16string_view Msg);
[[noreturn]] void RaiseQueryBuildErrorFmt(std::u16string_view Fmt, TVarRecs Args);
// Context ": " and the formatted text.
[[noreturn]] void RaiseQueryBuildErrorCtxFmt(std::u16string_view Context, std::u16string_view Fmt,
                                             TVarRecs Args);
// Context ": " Text.
[[noreturn]] void RaiseQueryBuildErrorCtx(std::u16string_view Context, std::u16string_view Text);

// ---- Text that goes into statements -----------------------------------------------------------

// SQLite's UTF-16 decoder takes whatever unit follows a lone high surrogate as its partner (a
// quote that ends a literal, say), so no text written into a statement may hold one: see
// KTStr::FindUnpairedSurrogate and KTStr::ReplaceUnpairedSurrogates.
// The prefix an entity's aliases start from: the name's first character (both units of a
// surrogate pair), U+FFFD for an unpaired surrogate; empty for an empty name.
std::u16string EntityAliasPrefix(std::u16string_view Name);
