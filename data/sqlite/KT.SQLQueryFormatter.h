#pragma once
// The SQL text generator of the data layer: turns a built query (or one expression) into SQL text
// with its parameter bindings, batch rows and the temporary tables the statement needs.
//
// Values never enter the text: literals and parameters become placeholders bound by the
// connection. The only inline texts are explicit literals of the system's own, range bounds of
// collapsed IN lists and the constant parts of LIKE patterns, all escaped. Identifiers are written
// bare only when they are plain names that are not SQLite keywords; otherwise they are quoted.
// No inline text or quoted name holds an unpaired UTF-16 surrogate (SQLite would pair it with the
// closing quote): literals and names that do are refused, LIKE text gets U+FFFD in its place.
//
//   auto fmt = KT::MakeShared<TSQLQueryFormatter>();
//   TTranslatedQuery q = fmt->Translate(SelectFrom(songs)->Where(id == Param(7)), DefaultGenPolicy());
//   // q.SQL: "select *\r\nfrom songs as s\r\nwhere s.id = ?\r\n", q.Params: one binding, 7
#include "base/containers/KT.Map.h"
#include "base/debug/KT.PrettyWriter.h"
#include "data/core/KT.QueryBuilder.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- Generation options and policy ------------------------------------------------------------

enum class TGenOption : uint8_t {
    // IN over lists of zero or one element becomes a simpler predicate.
    CollapseFilters,
    // Lists of placeholders are lengthened to the next power of two (fewer distinct statements).
    PadLists,
    // Literals not marked explicit are bound as parameters.
    ParamLiterals,
    // Long integer IN lists may become BETWEEN ranges.
    CollapseFilterRanges,
    // The connection reports each written row (SQLite's update hook): a DELETE without WHERE is
    // written with "where 1", since SQLite's truncate optimisation bypasses the hook.
    NotifyWrites
};
KT_ENUM_INFO("KT.SQLQueryFormatter", TGenOption, CollapseFilters, PadLists, ParamLiterals,
             CollapseFilterRanges, NotifyWrites)
using TGenOptionSet = TFlags<TGenOption>;

struct TGenPolicy {
    TGenOptionSet Options;
    // Bound parameters allowed per statement; 0 or less: no limit.
    int32_t MaxParams = 0;
    // Most ranges one IN test may become; 0 or less: range collapsing off.
    int32_t MaxRanges = 0;
    // List length from which range collapsing is tried; 0 or less: only the parameter budget.
    int32_t RangeThreshold = 0;
    // Makes the names of temporary tables unique per translation.
    int32_t PrereqSeq = 0;
};

// The policy the SQLite adapter translates with: CollapseFilters, ParamLiterals and
// CollapseFilterRanges (mask 13), 999 parameters, 64 ranges from 64 values, sequence 0.
TGenPolicy DefaultGenPolicy() noexcept;

// ---- Translation result -----------------------------------------------------------------------

// One bound value.
struct TParamBinding {
    // Empty for a positional parameter.
    std::u16string Name;
    TFieldKind Kind = TFieldKind::Unknown;
    TDataValueState State = TDataValueState::Empty;
    // Empty unless State is Set.
    TValue Value;
    // The driver copies text and blob data when binding instead of referring to it.
    bool CopyOnBind = false;
    // 1-based number of the positional placeholder; 0 for a named binding.
    int32_t Position = 0;
};

// A temporary table the statement reads (a long IN list moved out of the text).
struct TQueryPrereq {
    std::u16string TableName;
    std::u16string Column;
    TFieldKind Kind = TFieldKind::Unknown;
    // An array of values.
    TValue Values;
};

// The rows of the batch placeholders: per run, one binding for each, in placeholder order. The
// values stay where they came from, an array of values (every element Set) or the values read from
// each object at translation, and are bound from there without a copy.
class TBatchParamRows {
public:
    TBatchParamRows() = default;
    explicit TBatchParamRows(int32_t RowCount) : FRowCount(static_cast<size_t>(std::max(RowCount, 0))) {}

    // A placeholder fed by the elements of an array; Binding gives position, kind and copy flag.
    // Raises EQueryBuildException when the array holds fewer elements than there are runs.
    void AddArrayColumn(const TParamBinding& Binding, TValue Values);
    // A placeholder fed by one binding per run (their states and values count).
    void AddColumn(const TParamBinding& Binding, std::vector<TParamBinding> Runs);

    // The number of runs.
    size_t size() const noexcept { return FRowCount; }
    bool empty() const noexcept { return FRowCount == 0; }
    size_t ColumnCount() const noexcept { return FColumns.size(); }
    // Position, kind and copy flag of a placeholder.
    const TParamBinding& Column(size_t Index) const { return FColumns[Index].Binding; }
    // A run's state and value of a placeholder; both indices must be in range.
    TDataValueState State(size_t Row, size_t Column) const {
        const TColumn& column = FColumns[Column];
        return column.Array ? TDataValueState::Set : column.Runs[Row].State;
    }
    const TValue& Value(size_t Row, size_t Column) const {
        const TColumn& column = FColumns[Column];
        return column.Array ? (*column.Array)[Row] : column.Runs[Row].Value;
    }
    // A copy of one run's bindings; raises std::out_of_range past the last run.
    std::vector<TParamBinding> operator[](size_t Row) const;

private:
    struct TColumn {
        TParamBinding Binding;
        // Holds the array that Array points into.
        TValue Values;
        const TValue::TArray* Array = nullptr;
        std::vector<TParamBinding> Runs;
    };

    size_t FRowCount = 0;
    std::vector<TColumn> FColumns;
};

struct TTranslatedQuery {
    std::u16string SQL;
    // In the order the placeholders were written.
    std::vector<TParamBinding> Params;
    // Empty without batch parameters.
    TBatchParamRows BatchParams;
    std::vector<TQueryPrereq> Prereqs;
};

// ---- Query writer -----------------------------------------------------------------------------

// The scratch state of one translation: the text with its indentation, the policy, entity aliases,
// the bindings collected while placeholders are written, and the temporary tables. Lives on the
// stack of the translating call and is ready from construction: entities are written with their
// aliases until SetUseEntityAliases says otherwise.
class TQueryWriter {
public:
    explicit TQueryWriter(const TGenPolicy& Policy);

    TQueryWriter& Wrt(std::u16string_view Value);
    TQueryWriter& Wrt(std::u16string_view Fmt, TVarRecs Args);
    // The text, CR LF, then the current indentation.
    TQueryWriter& WLn(std::u16string_view Value = u"");
    TQueryWriter& WLn(std::u16string_view Fmt, TVarRecs Args);
    // One more / one fewer tab for the lines that follow; Outdent at 0 does nothing.
    TQueryWriter& Indent();
    TQueryWriter& Outdent();
    std::u16string GetText() const;

    bool GetUseEntityAliases() const noexcept { return FUseEntityAliases; }
    void SetUseEntityAliases(bool Value) noexcept { FUseEntityAliases = Value; }
    const std::shared_ptr<IMap<TGUID, std::u16string>>& GetRefToAlias() const noexcept { return FRefToAlias; }
    const TGenPolicy& GetPolicy() const noexcept { return FPolicy; }
    TGenOptionSet GetOptions() const noexcept { return FPolicy.Options; }
    bool HasOption(TGenOption Option) const { return FPolicy.Options.Contains(Option); }

    // Bindings of a parameter node (one, or one per list element).
    void AddParam(const IParamExpr& Node);
    // Bindings of a literal written as placeholders.
    void AddLiteralParam(const ILiteralExpr& Node);
    // A reference to a named parameter that may be defined later in the statement.
    void AddParamName(const IParamNameExpr& Node);
    void AddBatchParam(const IBatchParamArrayExpr& Node);
    void AddBatchParam(const std::shared_ptr<IBatchParamPropExpr>& Node);
    // Registers a temporary table and returns its name: NamePrefix, PrereqSeq, "_", its index.
    std::u16string AddPrereq(std::u16string_view NamePrefix, std::u16string_view Column, TFieldKind Kind,
                             const TValue& Values);

    // Whether AddCount more bindings would exceed MaxParams less a safety margin.
    bool ExceedsParamBudget(int32_t AddCount) const;
    // Whether an IN list of Count values should become ranges.
    bool WantsRangeCollapse(int32_t Count) const;
    // Checks named references and the parameter limit, then expands the batch rows.
    void PrepareParams();

    // The text and the collected arrays; the writer is spent afterwards.
    TTranslatedQuery TakeResult();

private:
    // A batch placeholder whose row values are resolved by PrepareParams.
    struct TPendingBatchParam {
        int32_t Position = 0;
        TFieldKind Kind = TFieldKind::Unknown;
        bool CopyOnBind = false;
        int32_t RowCount = 0;
        // One value per row; empty for a property batch parameter.
        TValue ArrayValues;
        // Empty for an array batch parameter.
        std::shared_ptr<IBatchParamPropExpr> PropExpr;
    };

    void AddBinding(std::u16string_view Name, TFieldKind Kind, TDataValueState State, const TValue& Value,
                    bool CopyOnBind);
    void AddListBindings(std::u16string_view Name, TFieldKind Kind, const TValue& Values, bool CopyOnBind);
    void RegisterName(const std::u16string& Name, int32_t Index);

    std::shared_ptr<IPrettyStringWriter> FWriter;
    TGenPolicy FPolicy;
    bool FUseEntityAliases = true;
    std::shared_ptr<IMap<TGUID, std::u16string>> FRefToAlias;
    std::vector<std::u16string> FPendingParamNames;
    // Index in FParams of the first binding of each name; keys fold case (Unicode).
    std::shared_ptr<IMap_string<int32_t>> FNamedParams;
    std::vector<TParamBinding> FParams;
    std::vector<TPendingBatchParam> FPendingBatchParams;
    TBatchParamRows FBatchParams;
    std::vector<TQueryPrereq> FPrereqs;
    // Last positional number handed out.
    int32_t FParamIndex = 0;
};

// The number of placeholders a list of Count values is written with: Count, or with PadLists the
// next power of two (0 stays 0: an empty list has no last value to repeat).
int32_t PaddedListCount(int32_t Count, bool Pad) noexcept;

// ---- Formatter --------------------------------------------------------------------------------

class IQueryFormatter : public virtual IInterface {
public:
    // A whole statement with its bindings.
    virtual TTranslatedQuery Translate(const std::shared_ptr<IDataQuery>& Value,
                                       const TGenPolicy& Policy) = 0;
    // Text of one expression; bindings are dropped, so meant for expressions without parameters.
    virtual std::u16string Translate(const TQueryExpr& Value, const TGenPolicy& Policy) = 0;
    virtual std::u16string Translate(const TQueryExprRef& Value, const TGenPolicy& Policy) = 0;

    // Pointers to derived query and node interfaces would be ambiguous between the forms above.
    template <class Q>
    requires std::derived_from<Q, IDataQuery> TTranslatedQuery Translate(const std::shared_ptr<Q>& Value,
                                                                         const TGenPolicy& Policy) {
        return Translate(std::static_pointer_cast<IDataQuery>(Value), Policy);
    }
    template <class E>
    requires std::derived_from<E, IQueryExpr> std::u16string Translate(const std::shared_ptr<E>& Value,
                                                                       const TGenPolicy& Policy) {
        return Translate(std::static_pointer_cast<IQueryExpr>(Value), Policy);
    }
};

// How an operand's precedence is compared with its parent's when deciding on parentheses.
enum class TComparePrecedence : uint8_t { Greater, GreaterEqual, Equal };
KT_ENUM_INFO("KT.SQLQueryFormatter", TComparePrecedence, Greater, GreaterEqual, Equal)

// One range of integers, both ends included.
struct TIntRun {
    int64_t First = 0;
    int64_t Last = 0;
    friend bool operator==(const TIntRun&, const TIntRun&) = default;
};

// Whether Word is one of SQLite's keywords (case folded).
bool IsSQLiteKeyword(std::u16string_view Word);

// Stateless: every translation owns its writer, so one instance serves any number of threads.
// A dialect derives from it and replaces the in-list, precedence, keyword and quoting operations.
class TSQLQueryFormatter : public TDisposable, public virtual IQueryFormatter {
public:
    using IQueryFormatter::Translate;
    TTranslatedQuery Translate(const std::shared_ptr<IDataQuery>& Value, const TGenPolicy& Policy) override;
    std::u16string Translate(const TQueryExpr& Value, const TGenPolicy& Policy) override;
    std::u16string Translate(const TQueryExprRef& Value, const TGenPolicy& Policy) override;

    // Statements.
    virtual void GenSelect(TQueryWriter& W, const ISelectQuery& Query);
    virtual void GenCompoundSelect(TQueryWriter& W, const ICompoundSelectQuery& Query);
    virtual void GenInsertDefaultValues(TQueryWriter& W, const IInsertQuery_DefaultValues& Query);
    virtual void GenInsertValues(TQueryWriter& W, const IInsertQuery_Values& Query);
    virtual void GenInsertFromQuery(TQueryWriter& W, const IInsertQuery_FromQuery& Query);
    virtual void GenUpdate(TQueryWriter& W, const IUpdateQuery& Query);
    virtual void GenDelete(TQueryWriter& W, const IDeleteQuery& Query);

    // Expression nodes.
    virtual void GenLiteral(TQueryWriter& W, const ILiteralExpr& Node);
    virtual void GenIdent(TQueryWriter& W, const IIdentExpr& Node);
    virtual void GenEntDef(TQueryWriter& W, const IEntityDefExpr& Node);
    virtual void GenEntRef(TQueryWriter& W, const IEntityRefExpr& Node);
    virtual void GenSubQuery(TQueryWriter& W, const ISubSelectExpr& Node);
    virtual void GenField(TQueryWriter& W, const IFieldExpr& Node);
    virtual void GenQualified(TQueryWriter& W, const IQualifiedExpr& Node);
    virtual void GenUnOp(TQueryWriter& W, const IUnaryOpExpr& Node);
    virtual void GenBinOp(TQueryWriter& W, const IBinOpExpr& Node);
    virtual void GenIn(TQueryWriter& W, const IInExpr& Node);
    virtual void GenExists(TQueryWriter& W, const IExistsExpr& Node);
    virtual void GenIsNull(TQueryWriter& W, const INullExpr& Node);
    virtual void GenLike(TQueryWriter& W, const ILikeExpr& Node);
    virtual void GenBetween(TQueryWriter& W, const IBetweenExpr& Node);
    virtual void GenAgg(TQueryWriter& W, const IAggExpr& Node);
    virtual void GenFunc(TQueryWriter& W, const IFuncExpr& Node);
    virtual void GenIfNull(TQueryWriter& W, const IIfNullExpr& Node);
    virtual void GenNullIf(TQueryWriter& W, const INullIfExpr& Node);
    virtual void GenParam(TQueryWriter& W, const IParamExpr& Node);
    virtual void GenParamName(TQueryWriter& W, const IParamNameExpr& Node);
    virtual void GenBParamArray(TQueryWriter& W, const IBatchParamArrayExpr& Node);
    virtual void GenBParamProp(TQueryWriter& W, const std::shared_ptr<IBatchParamPropExpr>& Node);
    virtual void GenCast(TQueryWriter& W, const ICastExpr& Node);
    virtual void GenMulti(TQueryWriter& W, const IMultiExpr& Node);

    // Words and small texts.
    virtual void GenUnOpText(TQueryWriter& W, TUnaryOp Op);
    virtual void GenCastType(TQueryWriter& W, TFieldKind Kind);
    virtual void GenBinOpText(TQueryWriter& W, TBinOp Op);
    virtual void GenConcatOp(TQueryWriter& W);
    // Value escaped for LIKE at run time (a nest of replace calls).
    virtual void GenLikeValue(TQueryWriter& W, const TQueryExprRef& Expr, TPrecedence Precedence);
    // Text with the escape character before each wildcard and escape character; Escaped tells
    // whether one was put.
    virtual std::u16string EscapeLikeText(std::u16string_view Text, bool& Escaped);
    virtual char16_t GetLikeEscapeChar();
    virtual void GenInOpText(TQueryWriter& W, TInOp Op);
    // Left, the IN word and the list or sub-query; a dialect may move long lists elsewhere.
    virtual void GenInList(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op, const TQueryExprRef& Right);
    virtual void GenAggName(TQueryWriter& W, TAggFunc Func);
    virtual void GenFuncName(TQueryWriter& W, TScalarFunc Func);
    virtual void GenJoinOpText(TQueryWriter& W, TJoinOp Op);
    virtual void GenOrderDirText(TQueryWriter& W, TOrderByDir Dir);
    // A name, quoted when needed; a name holding a NUL character or an unpaired surrogate raises
    // EQueryBuildException.
    virtual void GenIdentText(TQueryWriter& W, std::u16string_view Name);
    virtual void GenEntityAlias(TQueryWriter& W, const IEntityRefExpr& Ref);
    // "1=1" or "0=1".
    virtual void GenPred(TQueryWriter& W, bool Value);
    virtual int32_t GetPrecedenceLevel(TPrecedence Precedence);
    // SQLite's keywords.
    virtual bool IsKeyword(std::u16string_view Name);
    virtual bool NeedsQuoting(std::u16string_view Name);
    // Refuses what GenIdentText refuses.
    virtual std::u16string QuoteIdent(std::u16string_view Name);

    // Dispatch by node kind and by query kind.
    // An empty node raises EInternalException.
    void GenExpr(TQueryWriter& W, const TQueryExprRef& Node);
    void GenRaw(TQueryWriter& W, const IRawExpr& Node);
    // The node, in parentheses when Rule says it binds looser than its parent.
    void GenOperand(TQueryWriter& W, const TQueryExprRef& Node, TPrecedence Parent, TComparePrecedence Rule);
    void GenQuery(TQueryWriter& W, const IDataQuery& Query);

    // Whether Expr is an unnamed list of constant values that may be rewritten; its kind and values.
    bool TryGetListValues(const TQueryWriter& W, const IQueryExpr& Expr, TFieldKind& Kind, TValue& Values);
    // Writes the IN test as BETWEEN ranges and answers true, or writes nothing and answers false.
    bool TryGenRangeCollapse(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op, const IQueryExpr& Right);
    // Sorts Values, drops repeats, and splits them into runs of at least MinRun consecutive values
    // (at most MaxRanges) and single values; false (both outputs empty) when no run is long enough.
    static bool CollapseIntRuns(std::vector<int64_t>& Values, int32_t MinRun, int32_t MaxRanges,
                                std::vector<TIntRun>& Runs, std::vector<int64_t>& Singles);

protected:
    // A text as an SQL string literal: single quotes, inner quotes doubled; text holding an
    // unpaired surrogate raises EQueryBuildException.
    void GenTextLiteral(TQueryWriter& W, std::u16string_view Text);

private:
    void GenLiteralText(TQueryWriter& W, TFieldKind Kind, const TValue& Value);
    void GenScalarText(TQueryWriter& W, TFieldKind Kind, const TValue& Value);
    void GenPlaceholders(TQueryWriter& W, int32_t Count, std::u16string_view Name);
    void GenBitXor(TQueryWriter& W, const IBinOpExpr& Node);
    // Name "(" A ", " B ")".
    void GenCall2(TQueryWriter& W, std::u16string_view Name, const TQueryExprRef& A, const TQueryExprRef& B);
    void GenSelectFields(TQueryWriter& W, const std::vector<TField>& Fields);
    void GenSelectJoins(TQueryWriter& W, const std::vector<TJoinOn>& Joins);
    void GenSelectOrderBy(TQueryWriter& W, const std::vector<TOrderBy>& Items);
    void GenLimit(TQueryWriter& W, int32_t Limit, int32_t Offset);
    void GenWhere(TQueryWriter& W, const TQueryExpr& Where);
    void GenInsertHead(TQueryWriter& W, TInsertDupPolicy Policy, const TQueryEntity& Into);
    void GenInsertColumns(TQueryWriter& W, const std::vector<TField>& Fields);
};
