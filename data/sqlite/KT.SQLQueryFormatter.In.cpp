// Unit KT.SQLQueryFormatter, part In.
// IN tests: short lists rewritten as simpler predicates, long integer lists as BETWEEN ranges.
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include <algorithm>
#include <limits>

namespace {

// The shortest run of consecutive values that becomes a range.
constexpr int32_t MinRangeRun = 3;

// Only these four signed types count as integers. A double or a string answers false even when it
// holds a whole number, which keeps the entire list out of the range rewrite.
bool IsIntVariant(const TVariant& V) noexcept {
    switch (V.VarType()) {
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// The list's values as 64-bit integers; false when one is something else.
bool TryIntValues(const TValue& Values, std::vector<int64_t>& Result) {
    // Values must already be an array; TryGetListValues has checked that for the caller.
    const TValue::TArray& items = Values.AsArray();
    Result.clear();
    Result.reserve(items.size());
    for (const TValue& item : items) {
        // One unsuitable item rejects the list. Result may then hold the items before it, so it is
        // meaningful only after true.
        if (!item.IsVariant() || !IsIntVariant(item.AsVariant()))
            return false;
        Result.push_back(item.AsVariant().VInt());
    }
    return true;
}

// The single values as a list node of Kind: a parameter when the list was one, so that its values
// stay bound whatever the literal options say.
TQueryExprRef SinglesList(TFieldKind Kind, const std::vector<int64_t>& Singles, const IQueryExpr& Source) {
    TValue::TArray items;
    items.reserve(Singles.size());
    for (int64_t value : Singles) {
        // Kind is Integer or Int64 here, as TryGenRangeCollapse turns away other kinds, and each
        // variant is built at the width of that kind.
        if (Kind == TFieldKind::Int64)
            items.emplace_back(TVariant(value));
        else
            items.emplace_back(TVariant(static_cast<int32_t>(value)));
    }
    auto literal = NewLiteralExpr(Kind, TValue(std::move(items)), TValueRank::Vector);
    // The new parameter has no name, which loses nothing because TryGetListValues refuses named
    // ones. Copy-on-bind is carried over from the source parameter.
    if (const auto* param = dynamic_cast<const IParamExpr*>(&Source))
        return NewParamExpr(Kind, literal, u"", param->GetCopyOnBind());
    return literal;
}

} // namespace

// Tries the shortest form first: a constant for an empty list, a comparison for one value, then
// ranges, and last the plain IN list. The first two need CollapseFilters and a right side that can
// tell its count.
void TSQLQueryFormatter::GenIn(TQueryWriter& W, const IInExpr& Node) {
    const TInOp op = Node.GetOp();
    const TQueryExprRef& left = Node.GetLeft();
    TQueryExprRef right = Node.GetRight();
    const auto* counted = dynamic_cast<const ICountedExpr*>(right.get());
    if (W.HasOption(TGenOption::CollapseFilters) && counted) {
        const int32_t count = counted->GetCount();
        // Nothing is a member of an empty list, so "x in ()" becomes the false predicate and "x
        // not in ()" the true one.
        if (count == 0)
            return GenPred(W, op == TInOp::NotIn);
        if (count == 1) {
            // A multi-expression is unwrapped to its only item, so that "x in (5)" is written as x
            // compared with 5. Other counted nodes are written as they are.
            if (right->GetKind() == TQueryExprKind::Multi)
                right = dynamic_cast<const IMultiExpr&>(*right).GetItem(0);
            GenOperand(W, left, Node.GetPrecedence(), TComparePrecedence::Greater);
            GenBinOpText(W, op == TInOp::In ? TBinOp::Equal : TBinOp::NotEqual);
            GenOperand(W, right, right->GetPrecedence(), TComparePrecedence::Greater);
            return;
        }
    }
    // Writes nothing to W when it answers false, so the plain list can still follow.
    if (TryGenRangeCollapse(W, left, op, *right))
        return;
    GenInList(W, left, op, right);
}

void TSQLQueryFormatter::GenInList(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op,
                                   const TQueryExprRef& Right) {
    GenOperand(W, Left, TPrecedence::Membership, TComparePrecedence::Greater);
    GenInOpText(W, Op);
    // A subquery gets no parentheses from here, while other right sides are wrapped below.
    if (Right && Right->GetKind() == TQueryExprKind::SubQuery) {
        GenExpr(W, Right);
        return;
    }
    W.Wrt(u"(");
    GenExpr(W, Right);
    W.Wrt(u")");
}

// Finds the values behind a list that may be split. Kind and Values can be changed even when the
// answer is false, so callers must use them only after true.
bool TSQLQueryFormatter::TryGetListValues(const TQueryWriter& W, const IQueryExpr& Expr, TFieldKind& Kind,
                                          TValue& Values) {
    if (const auto* param = dynamic_cast<const IParamExpr*>(&Expr)) {
        // The values must be known now, since the ranges are computed from them. A named parameter
        // is refused: splitting it would replace it with range bounds and an unnamed remainder.
        if (param->GetRank() != TValueRank::Vector || param->GetState() != TDataValueState::Set ||
            !param->GetName().empty())
            return false;
        Kind = param->GetFieldKind();
        Values = param->GetValue();
    } else if (const auto* literal = dynamic_cast<const ILiteralExpr*>(&Expr);
               literal && W.HasOption(TGenOption::ParamLiterals) && !literal->GetExplicit()) {
        // A literal qualifies only if literals are being turned into parameters and this one is
        // not marked explicit; it must also be a vector whose value is set.
        if (literal->GetRank() != TValueRank::Vector || literal->GetState() != TDataValueState::Set)
            return false;
        Kind = literal->GetFieldKind();
        Values = literal->GetValue();
    } else {
        return false;
    }
    if (!Values.IsArray())
        return false;
    // With CollapseFilters on, lists of no or one value are left out, as GenIn has shorter forms
    // for them.
    return !W.HasOption(TGenOption::CollapseFilters) || Values.ArrayLength() > 1;
}

bool TSQLQueryFormatter::TryGenRangeCollapse(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op,
                                             const IQueryExpr& Right) {
    // A positive MaxRanges is also what guarantees at least one run below, once CollapseIntRuns
    // answers true.
    if (!W.HasOption(TGenOption::CollapseFilterRanges) || W.GetPolicy().MaxRanges <= 0)
        return false;
    // The left side is repeated in every range, so only identifiers, qualified names and fields
    // are accepted, not expressions that would be evaluated again for each part.
    const TQueryExprKind leftKind = Left->GetKind();
    if (leftKind != TQueryExprKind::Ident && leftKind != TQueryExprKind::Qualified &&
        leftKind != TQueryExprKind::Field)
        return false;
    TFieldKind kind = TFieldKind::Unknown;
    TValue values;
    if (!TryGetListValues(W, Right, kind, values) ||
        (kind != TFieldKind::Integer && kind != TFieldKind::Int64))
        return false;
    if (!W.WantsRangeCollapse(values.ArrayLength()))
        return false;
    std::vector<int64_t> ints;
    std::vector<TIntRun> runs;
    std::vector<int64_t> singles;
    // The runs and singles together hold each distinct value of the list once, so the rewritten
    // test accepts the same values.
    if (!TryIntValues(values, ints) ||
        !CollapseIntRuns(ints, MinRangeRun, W.GetPolicy().MaxRanges, runs, singles))
        return false;

    // Negation swaps the joiner as well as the operator. For 1, 2, 3, 7, IN gives ((x between 1
    // and 3) or x in (7)), and NOT IN gives ((x not between 1 and 3) and x not in (7)).
    const bool in = Op == TInOp::In;
    const std::u16string_view joiner = in ? u" or " : u" and ";
    // A lone range with no singles needs just the outer parentheses, as in (x between 1 and 3).
    const bool wrap = runs.size() >= 2 || !singles.empty();
    W.Wrt(u"(");
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0)
            W.Wrt(joiner);
        if (wrap)
            W.Wrt(u"(");
        GenOperand(W, Left, TPrecedence::Range, TComparePrecedence::Greater);
        W.Wrt(in ? u" between " : u" not between ");
        // The bounds go into the text as numbers, even when the list was a parameter; only the
        // singles can stay bound.
        W.Wrt(u"%d and %d", {runs[i].First, runs[i].Last});
        if (wrap)
            W.Wrt(u")");
    }
    if (!singles.empty()) {
        // The joiner needs no test, since at least one range has been written before it. GenInList
        // is called directly, so a lone leftover stays an IN list and is not turned into a
        // comparison.
        W.Wrt(joiner);
        GenInList(W, Left, Op, SinglesList(kind, singles, Right));
    }
    W.Wrt(u")");
    return true;
}

// Sorts Values in place and drops duplicates, so the caller's order is lost. When the answer is
// false, Runs and Singles are empty.
bool TSQLQueryFormatter::CollapseIntRuns(std::vector<int64_t>& Values, int32_t MinRun, int32_t MaxRanges,
                                         std::vector<TIntRun>& Runs, std::vector<int64_t>& Singles) {
    Runs.clear();
    Singles.clear();
    if (static_cast<int64_t>(Values.size()) < MinRun)
        return false;
    // Runs are found by comparing neighbours, so order matters, and a duplicate would cut a run:
    // 1, 2, 2, 3 would split into 1, 2 and 2, 3.
    std::sort(Values.begin(), Values.end());
    Values.erase(std::unique(Values.begin(), Values.end()), Values.end());
    // The end of the run of consecutive values that starts at index Start.
    const auto runEnd = [&](size_t Start) {
        // The end is exclusive and at least Start + 1, so the loops below always advance. The
        // largest value is tested before the addition, which therefore cannot overflow.
        size_t end = Start + 1;
        while (end < Values.size() && Values[end - 1] != std::numeric_limits<int64_t>::max() &&
               Values[end] == Values[end - 1] + 1)
            ++end;
        return end;
    };
    bool found = false;
    // A first pass only looks for one run that is long enough, so that a list without any leaves
    // Singles unfilled.
    for (size_t start = 0; start < Values.size() && !found; start = runEnd(start))
        found = static_cast<int64_t>(runEnd(start) - start) >= MinRun;
    if (!found)
        return false;
    for (size_t start = 0; start < Values.size();) {
        const size_t end = runEnd(start);
        // Runs are taken from the lowest value up until MaxRanges is reached; later ones join the
        // singles whole. With MinRun 3 and MaxRanges 1, the values 1, 2, 3, 5, 10, 11, 12 give the
        // run 1 to 3 and the singles 5, 10, 11, 12.
        if (static_cast<int64_t>(end - start) >= MinRun && static_cast<int64_t>(Runs.size()) < MaxRanges)
            Runs.push_back({Values[start], Values[end - 1]});
        else
            Singles.insert(Singles.end(), Values.begin() + static_cast<ptrdiff_t>(start),
                           Values.begin() + static_cast<ptrdiff_t>(end));
        start = end;
    }
    return true;
}
