// Unit KT.QueryBuilder, part Params.
#include "base/io/KT.Streams.h"
#include "base/types/KT.TypeEx.h"
#include "data/core/KT.QueryBuilder.h"

#include <mutex>

// ---- Parameter values -------------------------------------------------------------------------

TParamValue::TParamValue(const TDataValueArg& Value)
    : FKind(Value.FKind), FExpr(KTQueryDetail::ScalarLiteral(Value)) {}

TParamValue::TParamValue(const TBytes& Value)
    : FKind(TFieldKind::Blob), FExpr(KTQueryDetail::BlobLiteral(Value)) {}

TParamValue::TParamValue(const std::shared_ptr<IMemoryStream>& Value)
    : FKind(TFieldKind::Blob),
      FExpr(NewLiteralExpr(TFieldKind::Blob, TValue(TVariant(Value)), TValueRank::Scalar)) {}

// A bare null carries no type, hence the kind Unknown.
TParamValue::TParamValue(TQueryNull) : FKind(TFieldKind::Unknown), FExpr(NullLiteral()) {}

// Expr must not be null, as its kind is read here. FKind has to be declared before FExpr in the
// class, because members initialise in that order and the move empties Expr.
TParamValues::TParamValues(std::shared_ptr<ILiteralExpr> Expr)
    : FKind(Expr->GetFieldKind()), FExpr(std::move(Expr)) {}

TParamValues::TParamValues(const std::vector<bool>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<TDateTime>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<TInstant>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<double>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<int64_t>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<int32_t>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}
TParamValues::TParamValues(const std::vector<std::u16string>& Values)
    : TParamValues(KTQueryDetail::VectorLiteral(Values)) {}

namespace {

// Converts element by element in order; an empty vector gives an empty array, not a null value.
template <class T, class F>
TValue::TArray MapValues(const std::vector<T>& Values, F Map) {
    TValue::TArray items;
    items.reserve(Values.size());
    for (const T& value : Values)
        items.push_back(Map(value));
    return items;
}

std::shared_ptr<ILiteralExpr> VectorOf(TFieldKind Kind, TValue::TArray Items) {
    return NewLiteralExpr(Kind, TValue(std::move(Items)), TValueRank::Vector);
}

} // namespace

// Each TBytes becomes one Blob item, so two byte arrays give a vector of two.
TParamValues::TParamValues(const std::vector<TBytes>& Values)
    : TParamValues(VectorOf(TFieldKind::Blob, MapValues(Values, [](const TBytes& V) { return TValue(V); }))) {
}

// Here each byte is an item of its own: the bytes 1, 2, 3 give a vector of three Byte values,
// whereas TParamValue makes one Blob of the same bytes.
TParamValues::TParamValues(const TBytes& Values)
    : TParamValues(
          VectorOf(TFieldKind::Byte, MapValues(Values, [](uint8_t V) { return TValue(TVariant(V)); }))) {}

// ---- Parameter objects ------------------------------------------------------------------------

namespace {

// The lock keeps a read from seeing half a value while another thread sets one; ordering a
// change before a run remains the caller's.
class TParam final : public IParam {
public:
    TParam(TFieldKind Kind, TDataValueState State, TValue Value)
        : FFieldKind(Kind), FState(State), FValue(std::move(Value)) {}

    // Needs no lock because the kind is const after construction.
    TFieldKind GetFieldKind() const override { return FFieldKind; }
    TDataValueState GetState() const override {
        std::lock_guard lock(FLock);
        return FState;
    }
    // Returns a copy made under the lock. State and value are locked separately, so a caller
    // needing a matching pair must keep SetValue from running between the two calls.
    TValue GetInternalValue() const override {
        std::lock_guard lock(FLock);
        return FValue;
    }
    // Replaces state and value together; the field kind stays the one given at construction.
    void SetValue(const TParamValue& Value) override {
        const auto& literal = CheckedLiteral(u"TParam.SetValue", Value);
        // Fetched before locking, so if reading the literal raises, the parameter still holds its
        // old value.
        TValue value = literal->GetValue();
        std::lock_guard lock(FLock);
        FState = literal->GetState();
        FValue = std::move(value);
    }
    std::shared_ptr<IParam> Clone() const override {
        // One lock spans both reads, so the copy cannot pair the state of one SetValue with the
        // value of another. The clone has its own mutex and changes independently afterwards.
        std::lock_guard lock(FLock);
        return std::make_shared<TParam>(FFieldKind, FState, FValue);
    }

    // Raises under the name in Method when Value has no expression. The result refers into Value,
    // so it must not outlive it.
    static const std::shared_ptr<ILiteralExpr>& CheckedLiteral(std::u16string_view Method,
                                                               const TParamValue& Value) {
        if (!Value.Expr())
            RaiseQueryBuildErrorCtx(Method, u"value has no expression");
        return Value.Expr();
    }

private:
    const TFieldKind FFieldKind;
    // Mutable so that the const getters and Clone can lock it.
    mutable std::mutex FLock;
    TDataValueState FState;
    TValue FValue;
};

} // namespace

// The kind comes from Value and is fixed for the life of the parameter; later SetValue calls
// change only state and value.
std::shared_ptr<IParam> NewParam(const TParamValue& Value) {
    const auto& literal = TParam::CheckedLiteral(u"NewParam", Value);
    return std::make_shared<TParam>(Value.Kind(), literal->GetState(), literal->GetValue());
}

// ---- Parameter expressions --------------------------------------------------------------------

TQueryExpr Param(const TParamValue& Value) {
    return TQueryExpr(NewParamExpr(Value.Kind(), Value.Expr(), u"", true));
}

TQueryExpr Param(const TParamValues& Values) {
    return TQueryExpr(NewParamExpr(Values.Kind(), Values.Expr(), u"", true));
}

TQueryExpr BatchParam(const TParamValues& Values) {
    return TQueryExpr(NewBatchArrayParamExpr(Values.Kind(), Values.Expr(), true));
}

// Goes through TParamValues, so the batch gets one item per byte rather than a single blob.
TQueryExpr BatchParam(const TBytes& Values) {
    return BatchParam(TParamValues(Values));
}

// Info describes the array that Value points to. The ordinals are widened or narrowed into int32_t
// items, so an enum array holding 0 and 2 becomes a vector parameter of 0 and 2. Anything that
// cannot be read as ordinals raises instead of giving an empty list.
TQueryExpr ParamOrds(const void* Value, PTypeInfo Info) {
    std::vector<int32_t> ords;
    if (!KTType::DoTryToOrds(Value, Info, ords, false))
        RaiseQueryBuildErrorCtx(u"QB.ParamOrds", u"array of ordinal values required");
    return Param(TParamValues(ords));
}

TQueryExpr LiteralToParam(const TQueryExpr& Expr) {
    // The cast gives null both for an empty expression and for a node that is not a literal;
    // either is returned unchanged. A literal node is reused inside the new parameter, keeping its
    // kind.
    const auto literal = std::dynamic_pointer_cast<ILiteralExpr>(Expr.Expr());
    if (!literal)
        return Expr;
    return TQueryExpr(NewParamExpr(literal->GetFieldKind(), literal, u"", true));
}
