#pragma once
// The query expression tree: node interfaces by kind, the operator and function tables the SQL
// text generator reads, and the factories through which nodes are made.
//
// Nodes are immutable and shared: an and-node over two conditions references both, and a copy
// of a query shares every subtree that holds nothing mutable (CloneExpr). Each node records at
// construction its kind, its precedence and whether anything mutable lies below it.
//
//   auto cond = NewBinOpExpr(TBinOp::Equal, NewIdentExpr(u"id"), NewLiteralExpr(...));
#include "base/core/KT.GUID.h"
#include "data/core/KT.QueryBuilder.Defs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TEntityRef;
class IDataObjList;

enum class TUnaryOp : uint8_t { Plus, Minus, LogicalNot, BitNot };
KT_ENUM_INFO("KT.QueryExprAST", TUnaryOp, Plus, Minus, LogicalNot, BitNot)

enum class TBinOp : uint8_t {
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Add,
    Sub,
    Mul,
    IntDiv,
    IntMod,
    FloatDiv,
    LogicalAnd,
    LogicalOr,
    BitAnd,
    BitOr,
    BitXor
};
KT_ENUM_INFO("KT.QueryExprAST", TBinOp, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Add, Sub,
             Mul, IntDiv, IntMod, FloatDiv, LogicalAnd, LogicalOr, BitAnd, BitOr, BitXor)

enum class TInOp : uint8_t { In, NotIn };
KT_ENUM_INFO("KT.QueryExprAST", TInOp, In, NotIn)
enum class TExistsOp : uint8_t { Exists, NotExists };
KT_ENUM_INFO("KT.QueryExprAST", TExistsOp, Exists, NotExists)
enum class TNullOp : uint8_t { IsNull, IsNotNull };
KT_ENUM_INFO("KT.QueryExprAST", TNullOp, IsNull, IsNotNull)
enum class TLikeOp : uint8_t { Like, NotLike };
KT_ENUM_INFO("KT.QueryExprAST", TLikeOp, Like, NotLike)
enum class TBetweenOp : uint8_t { Between, NotBetween };
KT_ENUM_INFO("KT.QueryExprAST", TBetweenOp, Between, NotBetween)
enum class TAggFunc : uint8_t { Avg, Count, Min, Max, Sum };
KT_ENUM_INFO("KT.QueryExprAST", TAggFunc, Avg, Count, Min, Max, Sum)
enum class TScalarFunc : uint8_t {
    Abs,
    Round,
    Length,
    Lower,
    Upper,
    Trim,
    TrimLeft,
    TrimRight,
    Replace,
    SubString,
    IndexOf
};
KT_ENUM_INFO("KT.QueryExprAST", TScalarFunc, Abs, Round, Length, Lower, Upper, Trim, TrimLeft, TrimRight,
             Replace, SubString, IndexOf)
// Scalar: one value; Vector: a list of values (the right side of IN).
enum class TValueRank : uint8_t { Scalar, Vector };
KT_ENUM_INFO("KT.QueryExprAST", TValueRank, Scalar, Vector)

// ---- Operator and function tables -------------------------------------------------------------

struct TOpInfo {
    std::u16string_view Text;
    TPrecedence Precedence;
    // Alphabetic: one blank goes between a unary word and its operand.
    bool IsWord;
    // NewBinOpExpr drops an empty operand instead of making a node.
    bool SkipEmpty;
};

struct TScalarFuncInfo {
    std::u16string_view Text;
    int32_t MinArgs;
    int32_t MaxArgs;
};

extern const std::array<TOpInfo, 4> UnaryOpInfo;
extern const std::array<TOpInfo, 17> BinOpInfo;
extern const std::array<std::u16string_view, 2> InOpSQL;
extern const std::array<std::u16string_view, 2> ExistsOpSQL;
extern const std::array<std::u16string_view, 2> NullOpSQL;
extern const std::array<std::u16string_view, 2> LikeOpSQL;
extern const std::array<std::u16string_view, 3> LikeItemSQL;
extern const std::array<std::u16string_view, 2> BetweenOpSQL;
extern const std::array<std::u16string_view, 5> AggFuncSQL;
extern const std::array<TScalarFuncInfo, 11> ScalarFuncInfo;

template <class E, size_t N>
const auto& OpEntry(const std::array<E, N>& Table, auto Op) {
    return Table[static_cast<size_t>(Op)];
}

// ---- Node interfaces --------------------------------------------------------------------------

using TQueryExprRef = std::shared_ptr<IQueryExpr>;
using TQueryExprArray = std::vector<TQueryExprRef>;

// Node as I, the interface of its kind, or nullptr: for walkers that visit every node of many
// queries, where a cast across the virtual bases costs more than the rest of the visit.
template <class I>
const I* KindNodeAs(const IQueryExpr& Node) {
    if (const void* node = Node.GetKindNode())
        return static_cast<const I*>(node);
    return dynamic_cast<const I*>(&Node);
}

// A node that stands for a number of values or items.
class ICountedExpr : public virtual IQueryExpr {
public:
    virtual int32_t GetCount() const = 0;
};

class IRawExpr : public virtual IQueryExpr {
public:
    virtual std::u16string GetRawText() const = 0;
};

class ILiteralExpr : public virtual ICountedExpr {
public:
    virtual TFieldKind GetFieldKind() const = 0;
    virtual TDataValueState GetState() const = 0;
    virtual TValue GetValue() const = 0;
    virtual TValueRank GetRank() const = 0;
    // Written into the statement text even where the generator binds literals as parameters.
    virtual bool GetExplicit() const = 0;
};

class IIdentExpr : public virtual IQueryExpr {
public:
    virtual const std::u16string& GetIdent() const = 0;
};

// One occurrence of a table or sub-select in a query: its GUID is its identity, its prefix
// seeds the alias the generator gives it.
class IEntityRefExpr : public virtual IQueryExpr {
public:
    virtual TGUID GetRef() const = 0;
    virtual const std::u16string& GetPrefix() const = 0;
};

// Where an occurrence is introduced (FROM, JOIN, target of a write).
class IEntityDefExpr : public virtual IEntityRefExpr {
public:
    virtual const TQueryExprRef& GetEntity() const = 0;
};

class IQualifiedExpr : public virtual IQueryExpr {
public:
    virtual const TQueryExprRef& GetQualifier() const = 0;
    virtual const TQueryExprRef& GetExpr() const = 0;
};

class IFieldExpr : public virtual IQueryExpr {
public:
    virtual const std::shared_ptr<IEntityRefExpr>& GetEntity() const = 0;
    virtual const TQueryExprRef& GetField() const = 0;
};

class IUnaryOpExpr : public virtual IQueryExpr {
public:
    virtual TUnaryOp GetOp() const = 0;
    virtual const TQueryExprRef& GetExpr() const = 0;
};

class IBinOpExpr : public virtual IQueryExpr {
public:
    virtual TBinOp GetOp() const = 0;
    virtual const TQueryExprRef& GetLeft() const = 0;
    virtual const TQueryExprRef& GetRight() const = 0;
};

class IInExpr : public virtual IQueryExpr {
public:
    virtual TInOp GetOp() const = 0;
    virtual TQueryExprRef GetLeft() const = 0;
    virtual TQueryExprRef GetRight() const = 0;
};

class IExistsExpr : public virtual IQueryExpr {
public:
    virtual TExistsOp GetOp() const = 0;
    virtual std::shared_ptr<ISubSelectQuery> GetQuery() const = 0;
};

class INullExpr : public virtual IQueryExpr {
public:
    virtual TNullOp GetOp() const = 0;
    virtual const TQueryExprRef& GetExpr() const = 0;
};

class ILikeExpr : public virtual IQueryExpr {
public:
    virtual TLikeOp GetOp() const = 0;
    virtual TQueryExprRef GetExpr() const = 0;
    virtual const std::vector<TLikeItem>& GetPattern() const = 0;
};

class IBetweenExpr : public virtual IQueryExpr {
public:
    virtual TBetweenOp GetOp() const = 0;
    virtual TQueryExprRef GetExpr() const = 0;
    virtual TQueryExprRef GetLow() const = 0;
    virtual TQueryExprRef GetHigh() const = 0;
};

class IAggExpr : public virtual IQueryExpr {
public:
    virtual TAggFunc GetFunc() const = 0;
    virtual TQueryExprRef GetExpr() const = 0;
};

class IFuncExpr : public virtual IQueryExpr {
public:
    virtual TScalarFunc GetFunc() const = 0;
    virtual int32_t GetArgCount() const = 0;
    // Index from 0 to GetArgCount - 1.
    virtual TQueryExprRef GetArg(int32_t Index) const = 0;
};

// Expr, or Default where Expr is NULL.
class IIfNullExpr : public virtual IQueryExpr {
public:
    virtual TQueryExprRef GetExpr() const = 0;
    virtual TQueryExprRef GetDefault() const = 0;
};

// NULL where Expr equals Sentinel, else Expr.
class INullIfExpr : public virtual IQueryExpr {
public:
    virtual TQueryExprRef GetExpr() const = 0;
    virtual TQueryExprRef GetSentinel() const = 0;
};

class ISubSelectExpr : public virtual IQueryExpr {
public:
    virtual std::shared_ptr<ISubSelectQuery> GetQuery() const = 0;
};

class ICastExpr : public virtual IQueryExpr {
public:
    virtual TQueryExprRef GetExpr() const = 0;
    virtual TFieldKind GetTargetType() const = 0;
};

// A comma-separated list (the right side of IN); GetCount is the item count.
class IMultiExpr : public virtual ICountedExpr {
public:
    // Index from 0 to GetCount - 1.
    virtual TQueryExprRef GetItem(int32_t Index) const = 0;
};

// ---- Parameter nodes --------------------------------------------------------------------------

// A value the generator binds to placeholders instead of writing it into the text. GetCount is
// the number of placeholders: 1 for a scalar, the element count for a vector.
class IParamExpr : public virtual ICountedExpr {
public:
    virtual TFieldKind GetFieldKind() const = 0;
    virtual TDataValueState GetState() const = 0;
    virtual TValue GetValue() const = 0;
    // Empty for a positional parameter.
    virtual std::u16string GetName() const = 0;
    // The binding takes its own copy of a text or blob rather than referring to this value.
    virtual bool GetCopyOnBind() const = 0;
    virtual TValueRank GetRank() const = 0;
};

// A reference to a named parameter defined elsewhere in the statement. No class of the system
// makes one; the generator accepts it.
class IParamNameExpr : public virtual IQueryExpr {
public:
    virtual std::u16string GetParamName() const = 0;
};

// A value per run of a write statement; GetCount is the number of runs.
class IBatchParamExpr : public virtual ICountedExpr {
public:
    virtual TFieldKind GetFieldKind() const = 0;
    virtual bool GetCopyOnBind() const = 0;
};

class IBatchParamArrayExpr : public virtual IBatchParamExpr {
public:
    // The array of values, one element per run.
    virtual TValue GetValues() const = 0;
};

// Runs fed by a property of each data object of a list. No class of the system makes one; the
// generator accepts it.
class IBatchParamPropExpr : public virtual IBatchParamExpr {
public:
    virtual std::shared_ptr<IDataObjList> GetList() const = 0;
    virtual int32_t GetPropIndex() const = 0;
    virtual std::u16string GetPropName() const = 0;
};

// ---- Factories --------------------------------------------------------------------------------

std::shared_ptr<IIdentExpr> NewIdentExpr(std::u16string_view Ident);
std::shared_ptr<IQualifiedExpr> NewQualifiedExpr(const TQueryExprRef& Qualifier, const TQueryExprRef& Expr);
// An identifier node for Name as entity and EntityAliasPrefix(Name) as prefix; an empty Name raises
// EQueryBuildException.
std::shared_ptr<IEntityDefExpr> NewEntityDefExpr(const TEntityRef& Ref, std::u16string_view Name);
// The reference's prefix.
std::shared_ptr<IEntityDefExpr> NewEntityDefExpr(const TEntityRef& Ref, const TQueryExprRef& Entity);
// All columns of the occurrence.
std::shared_ptr<IFieldExpr> NewFieldExpr(const TEntityRef& Ref);
std::shared_ptr<IFieldExpr> NewFieldExpr(const TEntityRef& Ref, std::u16string_view Name);
// The one shared "*" node.
std::shared_ptr<IRawExpr> AllFieldsExpr();
std::shared_ptr<ILiteralExpr> NewLiteralExpr(TFieldKind FieldKind, TValue Value, TValueRank Rank);
// For constant text of the system's own only: the generator writes it into the statement.
std::shared_ptr<ILiteralExpr> NewExplicitLiteralExpr(TFieldKind FieldKind, TValue Value, TValueRank Rank);
// The one shared NULL literal.
std::shared_ptr<ILiteralExpr> NullLiteral();
std::shared_ptr<IUnaryOpExpr> NewUnaryOpExpr(TUnaryOp Op, const TQueryExprRef& Expr);
// For LogicalAnd and LogicalOr an empty Right yields Left and an empty Left yields Right (so a
// condition grows from nothing); every other operator needs both operands.
TQueryExprRef NewBinOpExpr(TBinOp Op, const TQueryExprRef& Left, const TQueryExprRef& Right);
// (not (Left and Right)) and (Left or Right); an empty side yields the other.
TQueryExprRef NewXorExpr(const TQueryExprRef& Left, const TQueryExprRef& Right);
std::shared_ptr<IInExpr> NewInExpr(TInOp Op, const TQueryExprRef& Left, const TQueryExprRef& Right);
std::shared_ptr<INullExpr> NewNullExpr(TNullOp Op, const TQueryExprRef& Expr);
std::shared_ptr<ILikeExpr> NewLikeExpr(TLikeOp Op, const TQueryExprRef& Expr, std::vector<TLikeItem> Pattern);
std::shared_ptr<IBetweenExpr> NewBetweenExpr(TBetweenOp Op, const TQueryExprRef& Expr,
                                             const TQueryExprRef& Low, const TQueryExprRef& High);
std::shared_ptr<IAggExpr> NewAggExpr(TAggFunc Func, const TQueryExprRef& Expr);
// Raises EInternalException when the argument count does not suit the function.
std::shared_ptr<IFuncExpr> NewFuncExpr(TScalarFunc Func, std::span<const TQueryExprRef> Args);
std::shared_ptr<IIfNullExpr> NewIfNullExpr(const TQueryExprRef& Expr, const TQueryExprRef& Default);
std::shared_ptr<INullIfExpr> NewNullIfExpr(const TQueryExprRef& Expr, const TQueryExprRef& Sentinel);
std::shared_ptr<ICastExpr> NewCastExpr(const TQueryExprRef& Expr, TFieldKind TargetType);
std::shared_ptr<IMultiExpr> NewMultiExpr(std::span<const TQueryExprRef> Items);
std::shared_ptr<ISubSelectExpr> NewSubSelectExpr(const std::shared_ptr<ISubSelectQuery>& Query);

// A fixed parameter over a literal; Kind is the parameter's own and may differ from the literal's.
std::shared_ptr<IParamExpr> NewParamExpr(TFieldKind Kind, const std::shared_ptr<ILiteralExpr>& Value,
                                         std::u16string_view Name, bool CopyOnBind);
// A live parameter: reads the parameter object each time it is asked.
std::shared_ptr<IParamExpr> NewParamSourceExpr(const std::shared_ptr<IParam>& Param);
// Raises EQueryBuildException for a literal without values.
std::shared_ptr<IBatchParamArrayExpr>
NewBatchArrayParamExpr(TFieldKind Kind, const std::shared_ptr<ILiteralExpr>& Values, bool CopyOnBind);

// A copy for a copied query: the paths down to live parameters and sub-queries are rebuilt over
// fresh copies of those; every other subtree (and an empty Expr) is shared as it is.
TQueryExprRef CloneExpr(const TQueryExprRef& Expr);
