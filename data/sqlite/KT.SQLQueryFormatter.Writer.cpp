// Unit KT.SQLQueryFormatter, part Writer.
// The query writer: text, aliases, parameter bindings, batch rows and temporary tables of one
// translation.
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

// PadLists and NotifyWrites are not in the default set: lists keep their exact length, and a
// delete without a condition stays without one.
TGenPolicy DefaultGenPolicy() noexcept {
    return {{TGenOption::CollapseFilters, TGenOption::ParamLiterals, TGenOption::CollapseFilterRanges},
            999,
            64,
            64,
            0};
}

// Rounds a list length up to a power of two, so that lists of similar length share one statement
// text: 5, 6 and 7 all become 8, while 4 stays 4. Counts of 0 and 1 come back unchanged. The
// placeholder writer and AddListBindings both have to use this result, or text and bindings would
// differ in number.
int32_t PaddedListCount(int32_t Count, bool Pad) noexcept {
    if (!Pad || Count <= 1)
        return Count;
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(Count)));
}

// ---- Matching the values of a name defined twice ----------------------------------------------

namespace {

// A value that does not convert makes the result false, so it does not even match itself. The
// integer widths meet in int64, so a byte 5 equals an Int64 5.
bool SameInt(const TVariant& A, const TVariant& B) {
    int64_t a = 0, b = 0;
    return KTVar::TryToInt64(A, a) && KTVar::TryToInt64(B, b) && a == b;
}

// The comparison is exact, without tolerance, and NaN does not equal NaN. A name bound twice to
// NaN is therefore reported as a conflict.
bool SameFloat(const TVariant& A, const TVariant& B) {
    double a = 0, b = 0;
    return KTVar::TryToDouble(A, a) && KTVar::TryToDouble(B, b) && a == b;
}

// Compares by field kind and not by the stored variant type, so two values match when both convert
// to that kind and come out equal. Blobs are compared byte for byte, and values of unknown kind
// never match.
bool ScalarValuesMatch(TFieldKind Kind, const TValue& A, const TValue& B) {
    if (Kind == TFieldKind::Blob)
        return A.IsBytes() && B.IsBytes() && A.AsBytes() == B.AsBytes();
    if (Kind == TFieldKind::Unknown)
        return false;
    if (!A.IsVariant() || !B.IsVariant())
        return false;
    const TVariant& a = A.AsVariant();
    const TVariant& b = B.AsVariant();
    switch (Kind) {
    case TFieldKind::Boolean: {
        bool x = false, y = false;
        return KTVar::TryToBool(a, x) && KTVar::TryToBool(b, y) && x == y;
    }
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        return SameInt(a, b);
    case TFieldKind::Float:
    case TFieldKind::DateTime:
        return SameFloat(a, b);
    case TFieldKind::String: {
        std::u16string x, y;
        return KTVar::TryToStr(a, x) && KTVar::TryToStr(b, y) && x == y;
    }
    default:
        RaiseUnhandledCase(u"ScalarValuesMatch", Kind);
    }
}

} // namespace

// ---- Init and text ----------------------------------------------------------------------------

TQueryWriter::TQueryWriter(const TGenPolicy& Policy)
    : FWriter(TPrettyStringWriter::New()), FPolicy(Policy),
      FRefToAlias(TMap<TGUID, std::u16string>::Create()),
      FNamedParams(TMap_string<int32_t>::Create(TStrFold::Unicode)) {}

TQueryWriter& TQueryWriter::Wrt(std::u16string_view Value) {
    FWriter->Wrt(Value);
    return *this;
}

TQueryWriter& TQueryWriter::Wrt(std::u16string_view Fmt, TVarRecs Args) {
    FWriter->Wrt(Fmt, Args);
    return *this;
}

TQueryWriter& TQueryWriter::WLn(std::u16string_view Value) {
    FWriter->WLn(Value);
    return *this;
}

TQueryWriter& TQueryWriter::WLn(std::u16string_view Fmt, TVarRecs Args) {
    FWriter->WLn(Fmt, Args);
    return *this;
}

TQueryWriter& TQueryWriter::Indent() {
    FWriter->Indent();
    return *this;
}

TQueryWriter& TQueryWriter::Outdent() {
    FWriter->Outdent();
    return *this;
}

std::u16string TQueryWriter::GetText() const {
    return FWriter->GetText();
}

// ---- Bindings ---------------------------------------------------------------------------------

void TQueryWriter::AddBinding(std::u16string_view Name, TFieldKind Kind, TDataValueState State,
                              const TValue& Value, bool CopyOnBind) {
    // Positions count unnamed parameters only, starting at 1, and AddBatchParam draws on the same
    // counter. Bindings must therefore be added in the order in which their "?" is written.
    if (Name.empty())
        ++FParamIndex;
    TParamBinding& binding = FParams.emplace_back();
    binding.Name = Name;
    binding.Kind = Kind;
    binding.State = State;
    // In any other state the value stays default, so the reader of a binding must look at State
    // first.
    if (State == TDataValueState::Set)
        binding.Value = Value;
    binding.CopyOnBind = CopyOnBind;
    // Position 0 marks a binding that is found by its name.
    binding.Position = Name.empty() ? FParamIndex : 0;
    // Comes last because RegisterName reads the finished binding back from FParams by its index.
    if (!Name.empty())
        RegisterName(binding.Name, static_cast<int32_t>(FParams.size()) - 1);
}

void TQueryWriter::AddListBindings(std::u16string_view Name, TFieldKind Kind, const TValue& Values,
                                   bool CopyOnBind) {
    const TValue::TArray& items = Values.AsArray();
    const auto n = static_cast<int32_t>(items.size());
    // An empty list gives a count of 0 and adds no binding, so the items are never indexed with n
    // - 1 = -1.
    const int32_t count = PaddedListCount(n, HasOption(TGenOption::PadLists));
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string name = Name.empty() ? std::u16string() : Format(u"%s%d", {Name, i});
        // Padding repeats the last item, which does not change what an in list matches: 1, 2, 3
        // padded to 4 binds 1, 2, 3, 3. A named list "id" binds id0, id1 and so on, the same names
        // that GenPlaceholders writes.
        AddBinding(name, Kind, TDataValueState::Set, items[static_cast<size_t>(std::min(i, n - 1))],
                   CopyOnBind);
    }
}

// A name bound twice must carry the same value both times: the statement refers to one value.
void TQueryWriter::RegisterName(const std::u16string& Name, int32_t Index) {
    // The map holds the index of the first binding of a name; a repeat does not replace it. The
    // repeated binding stays in FParams as well, after it has been compared with the first.
    int32_t first = 0;
    if (!FNamedParams->TryGet(Name, first)) {
        FNamedParams->Add(Name, Index);
        return;
    }
    const TParamBinding& earlier = FParams[static_cast<size_t>(first)];
    const TParamBinding& added = FParams[static_cast<size_t>(Index)];
    if (earlier.Kind != added.Kind || earlier.State != added.State)
        RaiseQueryBuildErrorFmt(u"AddParam: named parameter \":%s\" defined with conflicting type or state",
                                {Name});
    // Empty and null bindings carry no value, so equal kind and state are enough for them.
    if (earlier.State == TDataValueState::Set && !ScalarValuesMatch(added.Kind, earlier.Value, added.Value))
        RaiseQueryBuildErrorFmt(u"AddParam: named parameter \":%s\" defined with conflicting value", {Name});
}

void TQueryWriter::AddParam(const IParamExpr& Node) {
    const TDataValueState state = Node.GetState();
    switch (state) {
    // The rank is ignored without a value: even a list parameter that is null gets a single
    // binding, which matches the single placeholder GenParam writes for it.
    case TDataValueState::Empty:
    case TDataValueState::Null:
        AddBinding(Node.GetName(), Node.GetFieldKind(), state, TValue(), Node.GetCopyOnBind());
        return;
    case TDataValueState::Set:
        switch (const TValueRank rank = Node.GetRank()) {
        case TValueRank::Scalar:
            AddBinding(Node.GetName(), Node.GetFieldKind(), state, Node.GetValue(), Node.GetCopyOnBind());
            return;
        case TValueRank::Vector:
            AddListBindings(Node.GetName(), Node.GetFieldKind(), Node.GetValue(), Node.GetCopyOnBind());
            return;
        default:
            RaiseUnhandledCase(u"TQueryWriter.AddParam", rank);
        }
    default:
        RaiseUnhandledCase(u"TQueryWriter.AddParam", state);
    }
}

void TQueryWriter::AddLiteralParam(const ILiteralExpr& Node) {
    // Literals are bound without a name, hence by position, and always with CopyOnBind set.
    switch (const TValueRank rank = Node.GetRank()) {
    case TValueRank::Scalar:
        AddBinding(u"", Node.GetFieldKind(), Node.GetState(), Node.GetValue(), true);
        return;
    case TValueRank::Vector:
        AddListBindings(u"", Node.GetFieldKind(), Node.GetValue(), true);
        return;
    default:
        RaiseUnhandledCase(u"TQueryWriter.AddLiteralParam", rank);
    }
}

// The name may be defined further on in the statement, so an unknown one is only noted here and
// checked in PrepareParams, once all the text is written.
void TQueryWriter::AddParamName(const IParamNameExpr& Node) {
    const std::u16string name = Node.GetParamName();
    if (!FNamedParams->HasKey(name))
        FPendingParamNames.push_back(name);
}

void TQueryWriter::AddBatchParam(const IBatchParamArrayExpr& Node) {
    // Takes the next position at once, in step with the "?" in the text, but leaves the values for
    // PrepareParams to lay out in rows.
    ++FParamIndex;
    FPendingBatchParams.push_back(
        {FParamIndex, Node.GetFieldKind(), Node.GetCopyOnBind(), Node.GetCount(), Node.GetValues(), nullptr});
}

void TQueryWriter::AddBatchParam(const std::shared_ptr<IBatchParamPropExpr>& Node) {
    ++FParamIndex;
    // Keeps a shared reference to the node, because the property values are read only in
    // PrepareParams.
    FPendingBatchParams.push_back(
        {FParamIndex, Node->GetFieldKind(), Node->GetCopyOnBind(), Node->GetCount(), TValue(), Node});
}

std::u16string TQueryWriter::AddPrereq(std::u16string_view NamePrefix, std::u16string_view Column,
                                       TFieldKind Kind, const TValue& Values) {
    // The number of earlier entries keeps names apart within one translation, and PrereqSeq from
    // the policy keeps translations apart. Prefix "x" with sequence 3 gives x3_0, then x3_1.
    std::u16string name =
        Format(u"%s%d_%d", {NamePrefix, FPolicy.PrereqSeq, static_cast<int32_t>(FPrereqs.size())});
    FPrereqs.push_back({name, std::u16string(Column), Kind, Values});
    return name;
}

// Keeps a quarter of the maximum, but at most 64, in reserve for parameters still to come. With a
// maximum of 999 the margin is 64, so the answer turns true above 935; with 100 it is 25, and the
// bound is 75. A maximum of 0 or less means no limit.
bool TQueryWriter::ExceedsParamBudget(int32_t AddCount) const {
    const int32_t max = FPolicy.MaxParams;
    if (max <= 0)
        return false;
    const int64_t margin = std::min(max / 4, 64);
    return static_cast<int64_t>(FParams.size()) + AddCount > max - margin;
}

// A threshold of 0 or less switches off the test by length; the parameter budget can still ask for
// the collapse.
bool TQueryWriter::WantsRangeCollapse(int32_t Count) const {
    return (FPolicy.RangeThreshold > 0 && Count >= FPolicy.RangeThreshold) || ExceedsParamBudget(Count);
}

// ---- Final checks and batch rows --------------------------------------------------------------

namespace {

// The property's value in the node's Row-th object, read in Binding's kind.
void ReadPropValue(const IBatchParamPropExpr& Node, int32_t Row, TParamBinding& Binding) {
    const TDataObjRef obj = Node.GetList()->GetItem(Row);
    const int32_t index = Node.GetPropIndex();
    // A known index avoids the lookup by name; a negative one means that the property is known by
    // name only.
    const TPropValue prop = index >= 0 ? obj->GetByIndex(index) : obj->GetByName(Node.GetPropName());
    Binding.State = prop.State();
    // Empty and null properties pass on their state without a value, and without any conversion.
    if (Binding.State != TDataValueState::Set)
        return;
    switch (Binding.Kind) {
    case TFieldKind::Boolean:
        Binding.Value = TVariant(prop.GetAsBoolean());
        break;
    case TFieldKind::Byte:
        Binding.Value = TVariant(prop.GetAsByte());
        break;
    case TFieldKind::Integer:
        Binding.Value = TVariant(prop.GetAsInteger());
        break;
    case TFieldKind::Int64:
        Binding.Value = TVariant(prop.GetAsInt64());
        break;
    case TFieldKind::Float:
        Binding.Value = TVariant(prop.GetAsDouble());
        break;
    case TFieldKind::DateTime:
        Binding.Value = TVariant(prop.GetAsDateTime());
        break;
    case TFieldKind::String:
        Binding.Value = TVariant(prop.GetAsString());
        break;
    case TFieldKind::Blob:
        Binding.Value = TValue(prop.GetAsBytes());
        break;
    case TFieldKind::Unknown:
        RaiseQueryBuildError(u"PrepareParams: unknown parameter value");
    default:
        RaiseUnhandledCase(u"PrepareParams", Binding.Kind);
    }
}

} // namespace

// ---- Batch rows -------------------------------------------------------------------------------

void TBatchParamRows::AddArrayColumn(const TParamBinding& Binding, TValue Values) {
    // More items than rows are accepted here, while fewer would leave a row without a value.
    const TValue::TArray& items = Values.AsArray();
    if (items.size() < FRowCount)
        RaiseQueryBuildErrorCtx(u"PrepareParams", u"batch params have mismatched lengths");
    FColumns.push_back({Binding, std::move(Values), &items, {}});
}

void TBatchParamRows::AddColumn(const TParamBinding& Binding, std::vector<TParamBinding> Runs) {
    if (Runs.size() < FRowCount)
        RaiseQueryBuildErrorCtx(u"PrepareParams", u"batch params have mismatched lengths");
    FColumns.push_back({Binding, TValue(), nullptr, std::move(Runs)});
}

std::vector<TParamBinding> TBatchParamRows::operator[](size_t Row) const {
    // A row past the end throws instead of reading beyond the columns.
    if (Row >= FRowCount)
        throw std::out_of_range("TBatchParamRows: row out of range");
    std::vector<TParamBinding> result;
    result.reserve(FColumns.size());
    for (size_t column = 0; column < FColumns.size(); ++column) {
        // Starts from the column's own binding, which supplies position, kind and CopyOnBind, and
        // then fills in what changes from row to row.
        TParamBinding& binding = result.emplace_back(Column(column));
        binding.State = State(Row, column);
        binding.Value = Value(Row, column);
    }
    return result;
}

void TQueryWriter::PrepareParams() {
    // Names noted by AddParamName may have been defined since, so they are looked up again now
    // that all definitions are in.
    for (const std::u16string& name : FPendingParamNames)
        if (!FNamedParams->HasKey(name))
            RaiseQueryBuildErrorFmt(u"PrepareParams: named parameter \":%s\" referenced but not defined",
                                    {name});
    // A batch parameter counts once, as it has one placeholder however many rows there are.
    const auto total = static_cast<int32_t>(FParams.size() + FPendingBatchParams.size());
    if (FPolicy.MaxParams > 0 && FPolicy.MaxParams < total)
        RaiseQueryBuildErrorFmt(
            u"PrepareParams: query binds %d parameters but the dialect allows %d - shorten "
            u"the value list or split the query",
            {total, FPolicy.MaxParams});
    if (FPendingBatchParams.empty())
        return;
    // All batch parameters of a statement advance together, one row per execution, so they must
    // agree on the row count.
    const int32_t rows = FPendingBatchParams.front().RowCount;
    for (const TPendingBatchParam& p : FPendingBatchParams)
        if (p.RowCount != rows)
            RaiseQueryBuildErrorCtx(u"PrepareParams", u"batch params have mismatched lengths");
    FBatchParams = TBatchParamRows(rows);
    for (const TPendingBatchParam& p : FPendingBatchParams) {
        TParamBinding column;
        column.Position = p.Position;
        column.Kind = p.Kind;
        column.CopyOnBind = p.CopyOnBind;
        if (!p.PropExpr) {
            FBatchParams.AddArrayColumn(column, p.ArrayValues);
            continue;
        }
        // Each entry starts as a copy of the column's binding, so ReadPropValue finds the kind to
        // convert to already set and adds only state and value.
        std::vector<TParamBinding> runs(static_cast<size_t>(std::max(rows, 0)), column);
        for (int32_t r = 0; r < rows; ++r)
            ReadPropValue(*p.PropExpr, r, runs[static_cast<size_t>(r)]);
        FBatchParams.AddColumn(column, std::move(runs));
    }
}

// Moves the lists out, so it can deliver them only once. The text, the alias map, the registered
// names and the position counter are not reset; a new translation needs a new writer.
TTranslatedQuery TQueryWriter::TakeResult() {
    TTranslatedQuery result;
    result.SQL = GetText();
    result.Params = std::move(FParams);
    result.BatchParams = std::move(FBatchParams);
    result.Prereqs = std::move(FPrereqs);
    // A moved-from container has an unspecified content, so the members are brought back to a
    // definite empty state.
    FParams.clear();
    FBatchParams = TBatchParamRows();
    FPrereqs.clear();
    return result;
}
