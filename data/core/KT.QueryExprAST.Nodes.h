// Unit KT.QueryExprAST, part Nodes.
#pragma once
// The node classes of the expression tree. Outside this unit nodes are made through the
// factories of KT.QueryExprAST.h; the cloner and tests use the constructors directly.
#include "base/core/KT.Inspect.h"
#include "data/core/KT.QueryExprAST.h"

#include <memory>
#include <string>
#include <vector>

class TBaseExpr : public virtual IQueryExpr, public virtual IInspectable {
public:
    TBaseExpr(TQueryExprKind Kind, TPrecedence Precedence, bool HasClonable) noexcept
        : FKind(Kind), FHasClonable(HasClonable), FPrecedence(Precedence) {}
    TBaseExpr(const TBaseExpr&) = delete;
    TBaseExpr& operator=(const TBaseExpr&) = delete;

    TQueryExprKind GetKind() const override { return FKind; }
    bool GetHasClonable() const override { return FHasClonable; }
    TPrecedence GetPrecedence() const override { return FPrecedence; }
    const void* GetKindNode() const noexcept override { return FKindNode; }
    void InspectProps(IInspectWriter& Writer) const override;

protected:
    // Set once by the node class, to the interface its kind stands for.
    void SetKindNode(const void* Node) noexcept { FKindNode = Node; }

private:
    const void* FKindNode = nullptr;
    const TQueryExprKind FKind;
    const bool FHasClonable;
    const TPrecedence FPrecedence;
};

class TRawExpr final : public TBaseExpr, public IRawExpr {
public:
    explicit TRawExpr(std::u16string Text)
        : TBaseExpr(TQueryExprKind::Raw, TPrecedence::Term, false), FText(std::move(Text)) {}
    std::u16string GetRawText() const override { return FText; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const std::u16string FText;
};

class TLiteralExpr final : public TBaseExpr, public ILiteralExpr {
public:
    TLiteralExpr(TFieldKind FieldKind, TDataValueState State, TValue Value, TValueRank Rank, bool Explicit)
        : TBaseExpr(TQueryExprKind::Literal, TPrecedence::Term, false), FFieldKind(FieldKind), FState(State),
          FValue(std::move(Value)), FRank(Rank), FExplicit(Explicit) {}
    int32_t GetCount() const override;
    TFieldKind GetFieldKind() const override { return FFieldKind; }
    TDataValueState GetState() const override { return FState; }
    TValue GetValue() const override { return FValue; }
    TValueRank GetRank() const override { return FRank; }
    bool GetExplicit() const override { return FExplicit; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TFieldKind FFieldKind;
    const TDataValueState FState;
    const TValue FValue;
    const TValueRank FRank;
    const bool FExplicit;
};

class TIdentExpr final : public TBaseExpr, public IIdentExpr {
public:
    explicit TIdentExpr(std::u16string Ident)
        : TBaseExpr(TQueryExprKind::Ident, TPrecedence::Term, false), FIdent(std::move(Ident)) {
        SetKindNode(static_cast<const IIdentExpr*>(this));
    }
    const std::u16string& GetIdent() const override { return FIdent; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const std::u16string FIdent;
};

class TEntityRefExpr final : public TBaseExpr, public IEntityRefExpr {
public:
    TEntityRefExpr(const TGUID& Ref, std::u16string Prefix)
        : TBaseExpr(TQueryExprKind::EntRef, TPrecedence::Term, false), FRef(Ref), FPrefix(std::move(Prefix)) {
        SetKindNode(static_cast<const IEntityRefExpr*>(this));
    }
    TGUID GetRef() const override { return FRef; }
    const std::u16string& GetPrefix() const override { return FPrefix; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TGUID FRef;
    const std::u16string FPrefix;
};

// Carries the fields of a reference node without being one (its kind differs).
class TEntityDefExpr final : public TBaseExpr, public IEntityDefExpr {
public:
    TEntityDefExpr(const TGUID& Ref, TQueryExprRef Entity, std::u16string Prefix)
        : TBaseExpr(TQueryExprKind::EntDef, TPrecedence::Term, Entity->GetHasClonable()), FRef(Ref),
          FPrefix(std::move(Prefix)), FEntity(std::move(Entity)) {
        SetKindNode(static_cast<const IEntityDefExpr*>(this));
    }
    TGUID GetRef() const override { return FRef; }
    const std::u16string& GetPrefix() const override { return FPrefix; }
    const TQueryExprRef& GetEntity() const override { return FEntity; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TGUID FRef;
    const std::u16string FPrefix;
    const TQueryExprRef FEntity;
};

class TQualifiedExpr final : public TBaseExpr, public IQualifiedExpr {
public:
    TQualifiedExpr(TQueryExprRef Qualifier, TQueryExprRef Expr)
        : TBaseExpr(TQueryExprKind::Qualified, TPrecedence::Term,
                    Qualifier->GetHasClonable() || Expr->GetHasClonable()),
          FQualifier(std::move(Qualifier)), FExpr(std::move(Expr)) {
        SetKindNode(static_cast<const IQualifiedExpr*>(this));
    }
    const TQueryExprRef& GetQualifier() const override { return FQualifier; }
    const TQueryExprRef& GetExpr() const override { return FExpr; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TQueryExprRef FQualifier;
    const TQueryExprRef FExpr;
};

// The entity reference is never clonable, so only the field decides the flag.
class TFieldExpr final : public TBaseExpr, public IFieldExpr {
public:
    TFieldExpr(std::shared_ptr<IEntityRefExpr> Entity, TQueryExprRef Field)
        : TBaseExpr(TQueryExprKind::Field, TPrecedence::Term, Field->GetHasClonable()),
          FEntity(std::move(Entity)), FField(std::move(Field)) {
        SetKindNode(static_cast<const IFieldExpr*>(this));
    }
    const std::shared_ptr<IEntityRefExpr>& GetEntity() const override { return FEntity; }
    const TQueryExprRef& GetField() const override { return FField; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const std::shared_ptr<IEntityRefExpr> FEntity;
    const TQueryExprRef FField;
};

class TUnaryOpExpr final : public TBaseExpr, public IUnaryOpExpr {
public:
    TUnaryOpExpr(TUnaryOp Op, TQueryExprRef Expr)
        : TBaseExpr(TQueryExprKind::UnOp, OpEntry(UnaryOpInfo, Op).Precedence, Expr->GetHasClonable()),
          FOp(Op), FExpr(std::move(Expr)) {
        SetKindNode(static_cast<const IUnaryOpExpr*>(this));
    }
    TUnaryOp GetOp() const override { return FOp; }
    const TQueryExprRef& GetExpr() const override { return FExpr; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TUnaryOp FOp;
    const TQueryExprRef FExpr;
};

class TBinOpExpr final : public TBaseExpr, public IBinOpExpr {
public:
    TBinOpExpr(TBinOp Op, TQueryExprRef Left, TQueryExprRef Right)
        : TBaseExpr(TQueryExprKind::BinOp, OpEntry(BinOpInfo, Op).Precedence,
                    Left->GetHasClonable() || Right->GetHasClonable()),
          FOp(Op), FLeft(std::move(Left)), FRight(std::move(Right)) {
        SetKindNode(static_cast<const IBinOpExpr*>(this));
    }
    TBinOp GetOp() const override { return FOp; }
    const TQueryExprRef& GetLeft() const override { return FLeft; }
    const TQueryExprRef& GetRight() const override { return FRight; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TBinOp FOp;
    const TQueryExprRef FLeft;
    const TQueryExprRef FRight;
};

class TInExpr final : public TBaseExpr, public IInExpr {
public:
    TInExpr(TInOp Op, TQueryExprRef Left, TQueryExprRef Right)
        : TBaseExpr(TQueryExprKind::In, TPrecedence::Membership,
                    Left->GetHasClonable() || Right->GetHasClonable()),
          FOp(Op), FLeft(std::move(Left)), FRight(std::move(Right)) {}
    TInOp GetOp() const override { return FOp; }
    TQueryExprRef GetLeft() const override { return FLeft; }
    TQueryExprRef GetRight() const override { return FRight; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TInOp FOp;
    const TQueryExprRef FLeft;
    const TQueryExprRef FRight;
};

// A sub-query is a mutable query object: always clonable.
class TExistsExpr final : public TBaseExpr, public IExistsExpr {
public:
    TExistsExpr(TExistsOp Op, std::shared_ptr<ISubSelectQuery> Query)
        : TBaseExpr(TQueryExprKind::Exists, TPrecedence::Equality, true), FOp(Op), FQuery(std::move(Query)) {}
    TExistsOp GetOp() const override { return FOp; }
    std::shared_ptr<ISubSelectQuery> GetQuery() const override { return FQuery; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TExistsOp FOp;
    const std::shared_ptr<ISubSelectQuery> FQuery;
};

class TNullExpr final : public TBaseExpr, public INullExpr {
public:
    TNullExpr(TNullOp Op, TQueryExprRef Expr)
        : TBaseExpr(TQueryExprKind::IsNull, TPrecedence::NullTest, Expr->GetHasClonable()), FOp(Op),
          FExpr(std::move(Expr)) {
        SetKindNode(static_cast<const INullExpr*>(this));
    }
    TNullOp GetOp() const override { return FOp; }
    const TQueryExprRef& GetExpr() const override { return FExpr; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TNullOp FOp;
    const TQueryExprRef FExpr;
};

class TLikeExpr final : public TBaseExpr, public ILikeExpr {
public:
    TLikeExpr(TLikeOp Op, TQueryExprRef Expr, std::vector<TLikeItem> Pattern)
        : TBaseExpr(TQueryExprKind::Like, TPrecedence::Pattern, AnyClonable(*Expr, Pattern)), FOp(Op),
          FExpr(std::move(Expr)), FPattern(std::move(Pattern)) {}
    TLikeOp GetOp() const override { return FOp; }
    TQueryExprRef GetExpr() const override { return FExpr; }
    const std::vector<TLikeItem>& GetPattern() const override { return FPattern; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    static bool AnyClonable(const IQueryExpr& Expr, const std::vector<TLikeItem>& Pattern);

    const TLikeOp FOp;
    const TQueryExprRef FExpr;
    const std::vector<TLikeItem> FPattern;
};

class TBetweenExpr final : public TBaseExpr, public IBetweenExpr {
public:
    TBetweenExpr(TBetweenOp Op, TQueryExprRef Expr, TQueryExprRef Low, TQueryExprRef High)
        : TBaseExpr(TQueryExprKind::Between, TPrecedence::Range,
                    Expr->GetHasClonable() || Low->GetHasClonable() || High->GetHasClonable()),
          FOp(Op), FExpr(std::move(Expr)), FLow(std::move(Low)), FHigh(std::move(High)) {}
    TBetweenOp GetOp() const override { return FOp; }
    TQueryExprRef GetExpr() const override { return FExpr; }
    TQueryExprRef GetLow() const override { return FLow; }
    TQueryExprRef GetHigh() const override { return FHigh; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TBetweenOp FOp;
    const TQueryExprRef FExpr;
    const TQueryExprRef FLow;
    const TQueryExprRef FHigh;
};

class TAggExpr final : public TBaseExpr, public IAggExpr {
public:
    // Expr may be empty: an aggregate without argument ("count" alone) is valid.
    TAggExpr(TAggFunc Func, TQueryExprRef Expr)
        : TBaseExpr(TQueryExprKind::Agg, TPrecedence::Term, Expr && Expr->GetHasClonable()), FFunc(Func),
          FExpr(std::move(Expr)) {}
    TAggFunc GetFunc() const override { return FFunc; }
    TQueryExprRef GetExpr() const override { return FExpr; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TAggFunc FFunc;
    const TQueryExprRef FExpr;
};

// Checks nothing: NewFuncExpr checks the argument count.
class TFuncExpr final : public TBaseExpr, public IFuncExpr {
public:
    TFuncExpr(TScalarFunc Func, TQueryExprArray Args)
        : TBaseExpr(TQueryExprKind::Func, TPrecedence::Term, AnyClonable(Args)), FFunc(Func),
          FArgs(std::move(Args)) {}
    TScalarFunc GetFunc() const override { return FFunc; }
    int32_t GetArgCount() const override { return static_cast<int32_t>(FArgs.size()); }
    TQueryExprRef GetArg(int32_t Index) const override { return FArgs.at(static_cast<size_t>(Index)); }
    void InspectProps(IInspectWriter& Writer) const override;

    static bool AnyClonable(const TQueryExprArray& Items);

private:
    const TScalarFunc FFunc;
    const TQueryExprArray FArgs;
};

class TIfNullExpr final : public TBaseExpr, public IIfNullExpr {
public:
    TIfNullExpr(TQueryExprRef Expr, TQueryExprRef Default)
        : TBaseExpr(TQueryExprKind::IfNull, TPrecedence::Term,
                    Expr->GetHasClonable() || Default->GetHasClonable()),
          FExpr(std::move(Expr)), FDefault(std::move(Default)) {}
    TQueryExprRef GetExpr() const override { return FExpr; }
    TQueryExprRef GetDefault() const override { return FDefault; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TQueryExprRef FExpr;
    const TQueryExprRef FDefault;
};

class TNullIfExpr final : public TBaseExpr, public INullIfExpr {
public:
    TNullIfExpr(TQueryExprRef Expr, TQueryExprRef Sentinel)
        : TBaseExpr(TQueryExprKind::NullIf, TPrecedence::Term,
                    Expr->GetHasClonable() || Sentinel->GetHasClonable()),
          FExpr(std::move(Expr)), FSentinel(std::move(Sentinel)) {}
    TQueryExprRef GetExpr() const override { return FExpr; }
    TQueryExprRef GetSentinel() const override { return FSentinel; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TQueryExprRef FExpr;
    const TQueryExprRef FSentinel;
};

class TSubSelectExpr final : public TBaseExpr, public ISubSelectExpr {
public:
    explicit TSubSelectExpr(std::shared_ptr<ISubSelectQuery> Query)
        : TBaseExpr(TQueryExprKind::SubQuery, TPrecedence::Term, true), FQuery(std::move(Query)) {}
    std::shared_ptr<ISubSelectQuery> GetQuery() const override { return FQuery; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const std::shared_ptr<ISubSelectQuery> FQuery;
};

class TCastExpr final : public TBaseExpr, public ICastExpr {
public:
    TCastExpr(TQueryExprRef Expr, TFieldKind TargetType)
        : TBaseExpr(TQueryExprKind::Cast, TPrecedence::Term, Expr->GetHasClonable()), FExpr(std::move(Expr)),
          FTargetType(TargetType) {}
    TQueryExprRef GetExpr() const override { return FExpr; }
    TFieldKind GetTargetType() const override { return FTargetType; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TQueryExprRef FExpr;
    const TFieldKind FTargetType;
};

class TMultiExpr final : public TBaseExpr, public IMultiExpr {
public:
    explicit TMultiExpr(TQueryExprArray Items)
        : TBaseExpr(TQueryExprKind::Multi, TPrecedence::Comma, TFuncExpr::AnyClonable(Items)),
          FItems(std::move(Items)) {}
    int32_t GetCount() const override { return static_cast<int32_t>(FItems.size()); }
    TQueryExprRef GetItem(int32_t Index) const override { return FItems.at(static_cast<size_t>(Index)); }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TQueryExprArray FItems;
};

// ---- Parameter nodes --------------------------------------------------------------------------

// Fixed when made: state, value, rank and count are the literal's.
class TParamExpr final : public TBaseExpr, public IParamExpr {
public:
    TParamExpr(TFieldKind Kind, std::shared_ptr<ILiteralExpr> Value, std::u16string Name, bool CopyOnBind)
        : TBaseExpr(TQueryExprKind::Param, TPrecedence::Term, false), FFieldKind(Kind),
          FValue(std::move(Value)), FName(std::move(Name)), FCopyOnBind(CopyOnBind) {
        SetKindNode(static_cast<const IParamExpr*>(this));
    }
    int32_t GetCount() const override { return FValue->GetCount(); }
    TFieldKind GetFieldKind() const override { return FFieldKind; }
    TDataValueState GetState() const override { return FValue->GetState(); }
    TValue GetValue() const override { return FValue->GetValue(); }
    std::u16string GetName() const override { return FName; }
    bool GetCopyOnBind() const override { return FCopyOnBind; }
    TValueRank GetRank() const override { return FValue->GetRank(); }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TFieldKind FFieldKind;
    const std::shared_ptr<ILiteralExpr> FValue;
    const std::u16string FName;
    const bool FCopyOnBind;
};

// Reads its parameter object on every request, so a query can be run again with new values.
class TParamSourceExpr final : public TBaseExpr, public IParamExpr {
public:
    explicit TParamSourceExpr(std::shared_ptr<IParam> Param)
        : TBaseExpr(TQueryExprKind::Param, TPrecedence::Term, true), FParam(std::move(Param)) {
        SetKindNode(static_cast<const IParamExpr*>(this));
    }
    int32_t GetCount() const override { return 1; }
    TFieldKind GetFieldKind() const override;
    TDataValueState GetState() const override;
    TValue GetValue() const override;
    std::u16string GetName() const override { return {}; }
    bool GetCopyOnBind() const override { return true; }
    TValueRank GetRank() const override { return TValueRank::Scalar; }
    void InspectProps(IInspectWriter& Writer) const override;

    const std::shared_ptr<IParam>& GetParam() const noexcept { return FParam; }

private:
    const std::shared_ptr<IParam> FParam;
};

class TBatchParamExpr : public TBaseExpr, public virtual IBatchParamExpr {
public:
    TBatchParamExpr(TQueryExprKind Kind, TFieldKind FieldKind, bool CopyOnBind)
        : TBaseExpr(Kind, TPrecedence::Term, false), FFieldKind(FieldKind), FCopyOnBind(CopyOnBind) {}
    TFieldKind GetFieldKind() const override { return FFieldKind; }
    bool GetCopyOnBind() const override { return FCopyOnBind; }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const TFieldKind FFieldKind;
    const bool FCopyOnBind;
};

class TBatchArrayParamExpr final : public TBatchParamExpr, public IBatchParamArrayExpr {
public:
    // Raises EQueryBuildException when Values holds no element.
    TBatchArrayParamExpr(TFieldKind Kind, std::shared_ptr<ILiteralExpr> Values, bool CopyOnBind);
    int32_t GetCount() const override { return FValues->GetCount(); }
    TValue GetValues() const override { return FValues->GetValue(); }
    void InspectProps(IInspectWriter& Writer) const override;

private:
    const std::shared_ptr<ILiteralExpr> FValues;
};
