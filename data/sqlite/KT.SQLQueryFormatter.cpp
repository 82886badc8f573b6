// The SQL text generator: entry points, expression nodes, literals, parameters, LIKE patterns and
// identifiers.
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include "base/containers/KT.HashSet.h"
#include "base/core/KT.CharSet.h"
#include "base/core/KT.NumText.h"
#include "base/core/KT.Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// SQLite's published keyword list (147 words), separated by blanks.
constexpr std::u16string_view SQLiteKeywords =
    u"ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT BEFORE BEGIN "
    u"BETWEEN BY CASCADE CASE CAST CHECK COLLATE COLUMN COMMIT CONFLICT CONSTRAINT CREATE CROSS "
    u"CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP DATABASE DEFAULT DEFERRABLE DEFERRED DELETE "
    u"DESC DETACH DISTINCT DO DROP EACH ELSE END ESCAPE EXCEPT EXCLUDE EXCLUSIVE EXISTS EXPLAIN FAIL "
    u"FILTER FIRST FOLLOWING FOR FOREIGN FROM FULL GENERATED GLOB GROUP GROUPS HAVING IF IGNORE "
    u"IMMEDIATE IN INDEX INDEXED INITIALLY INNER INSERT INSTEAD INTERSECT INTO IS ISNULL JOIN KEY "
    u"LAST LEFT LIKE LIMIT MATCH MATERIALIZED NATURAL NO NOT NOTHING NOTNULL NULL NULLS OF OFFSET ON "
    u"OR ORDER OTHERS OUTER OVER PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE RANGE RECURSIVE "
    u"REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE RESTRICT RETURNING RIGHT ROLLBACK ROW ROWS "
    u"SAVEPOINT SELECT SET TABLE TEMP TEMPORARY THEN TIES TO TRANSACTION TRIGGER UNBOUNDED UNION "
    u"UNIQUE UPDATE USING VACUUM VALUES VIEW VIRTUAL WHEN WHERE WINDOW WITH WITHOUT";

// The set is built on the first call and kept for the life of the program; initialisation of a
// local static is thread-safe in C++. It folds letter case, so "Select" is found as well as
// "SELECT".
const ISet_string& KeywordSet() {
    static const std::shared_ptr<ISet_string> set = [] {
        auto result = NewStringSet(TStrFold::Unicode);
        for (size_t start = 0; start < SQLiteKeywords.size();) {
            // After the last word find returns npos, which is cut down to the text's length; start
            // then moves past the end and the loop stops.
            const size_t end = std::min(SQLiteKeywords.find(u' ', start), SQLiteKeywords.size());
            result->Add(std::u16string(SQLiteKeywords.substr(start, end - start)));
            start = end + 1;
        }
        return result;
    }();
    return *set;
}

// The base table; a dialect supplies its own.
constexpr std::array<int32_t, 15> BasePrecedenceLevels = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9};

constexpr std::u16string_view GenExprContext = u"TSQLQueryFormatter.GenExpr";

template <class I>
const I& As(const IQueryExpr& Node) {
    // A node whose kind does not fit its interface throws std::bad_cast, since a cast to a
    // reference cannot yield null.
    return dynamic_cast<const I&>(Node);
}

bool IsAsciiDigit(char16_t C) noexcept {
    return C >= u'0' && C <= u'9';
}

// Letters and digits in the Unicode sense and "_"; SQLite reads every non-ASCII character as part
// of a name, so only ASCII needs the strict test.
bool IsIdentChar(char16_t C) {
    return C == u'_' || CharSetAlphaNumeric().Contains(C);
}

bool IsFloatVariant(const TVariant& V) noexcept {
    const TVarType type = V.VarType();
    return type == varSingle || type == varDouble || type == varDate;
}

double FloatOf(const TVariant& V) noexcept {
    // Meant for variants that passed IsFloatVariant: what is not a single is read as a double,
    // dates included.
    return V.VarType() == varSingle ? V.VSingle() : V.VDouble();
}

bool IsNonFinite(const TValue& Value) {
    return Value.IsVariant() && IsFloatVariant(Value.AsVariant()) &&
           !std::isfinite(FloatOf(Value.AsVariant()));
}

// Non-finite floats have no SQL text: such a literal is bound instead.
bool HasNonFiniteValue(const ILiteralExpr& Node) {
    const TValue value = Node.GetValue();
    // One non-finite item is enough to have the whole list bound, as a list is written either as
    // text or as placeholders, not as a mixture.
    if (!value.IsArray())
        return IsNonFinite(value);
    for (const TValue& item : value.AsArray())
        if (IsNonFinite(item))
            return true;
    return false;
}

// Shortest round-trip digits, kept a float for SQLite (2.0 must not read as the integer 2).
std::u16string FloatSQLText(double Value) {
    // Text that already has a point or an exponent is left alone: 0.5 and 1e300 stay, while 2
    // becomes 2.0. Infinity and NaN must not reach this point; GenLiteral sends them to a binding
    // first.
    std::u16string text = FloatToText(Value);
    if (text.find_first_of(u".e") == std::u16string::npos)
        text += u".0";
    return text;
}

// A parameter name goes into the text after ":", so it must be a plain name.
void CheckParamName(std::u16string_view Name) {
    // An empty name passes, because an unnamed parameter is valid in GenParam. GenParamName, which
    // needs a name, tests for that itself.
    for (char16_t c : Name)
        if (!IsIdentChar(c))
            RaiseQueryBuildErrorCtx(GenExprContext,
                                    u"parameter name must hold only letters, digits and \"_\"");
}

// Sets the alias switch for a block and puts the former value back at its end, also when an
// exception leaves the block. Copying is barred because a second object would restore the switch a
// second time.
class TAliasScope {
public:
    // FSaved is read in the initialiser list, before the body changes the switch.
    TAliasScope(TQueryWriter& W, bool Value) : FWriter(W), FSaved(W.GetUseEntityAliases()) {
        W.SetUseEntityAliases(Value);
    }
    ~TAliasScope() { FWriter.SetUseEntityAliases(FSaved); }
    TAliasScope(const TAliasScope&) = delete;
    TAliasScope& operator=(const TAliasScope&) = delete;

private:
    TQueryWriter& FWriter;
    const bool FSaved;
};

// Text between two Quote characters, each Quote inside doubled.
std::u16string Enclosed(std::u16string_view Text, char16_t Quote) {
    // Serves names and text alike: O'Brien in single quotes becomes 'O''Brien', and a"b in double
    // quotes becomes "a""b".
    std::u16string result(1, Quote);
    for (char16_t c : Text) {
        result += c;
        if (c == Quote)
            result += c;
    }
    return result + Quote;
}

// A NUL would end the statement text inside the name; an unpaired surrogate would take the
// closing quote as its partner.
void CheckIdentText(std::u16string_view Context, std::u16string_view Name) {
    if (Name.find(u'\0') != std::u16string_view::npos)
        RaiseQueryBuildErrorCtx(Context, u"identifier contains a NUL character");
    if (KTStr::FindUnpairedSurrogate(Name) != std::u16string_view::npos)
        RaiseQueryBuildErrorCtx(Context, u"identifier contains an unpaired UTF-16 surrogate");
}

std::shared_ptr<ILiteralExpr> ExplicitText(std::u16string Text) {
    // Marked explicit so that GenLiteral writes the text in place even when ParamLiterals would
    // turn other literals into placeholders.
    return NewExplicitLiteralExpr(TFieldKind::String, TValue(TVariant(std::move(Text))), TValueRank::Scalar);
}

} // namespace

bool IsSQLiteKeyword(std::u16string_view Word) {
    return KeywordSet().Has(std::u16string(Word));
}

// ---- Entry points -----------------------------------------------------------------------------

TTranslatedQuery TSQLQueryFormatter::Translate(const std::shared_ptr<IDataQuery>& Value,
                                               const TGenPolicy& Policy) {
    if (!Value)
        RaiseInternalError(u"TSQLQueryFormatter.Translate", u"no query");
    // The three steps need this order: GenQuery collects text and bindings, PrepareParams checks
    // names and limits and builds the batch rows, and TakeResult moves everything out.
    TQueryWriter w(Policy);
    GenQuery(w, *Value);
    w.PrepareParams();
    return w.TakeResult();
}

std::u16string TSQLQueryFormatter::Translate(const TQueryExpr& Value, const TGenPolicy& Policy) {
    return Translate(Value.Expr(), Policy);
}

std::u16string TSQLQueryFormatter::Translate(const TQueryExprRef& Value, const TGenPolicy& Policy) {
    // Returns the text alone: bindings collected on the way are dropped with the writer, and
    // PrepareParams does not run. An expression whose literals are turned into parameters thus
    // comes back with bare "?" marks.
    TQueryWriter w(Policy);
    GenExpr(w, Value);
    return w.GetText();
}

// ---- Dispatch and precedence ------------------------------------------------------------------

void TSQLQueryFormatter::GenExpr(TQueryWriter& W, const TQueryExprRef& Node) {
    // The single gate for expression nodes: the kind picks the generator, and the generators call
    // back here for their children. A null child is raised as an internal error instead of being
    // skipped, which would leave a gap in the SQL.
    if (!Node)
        RaiseInternalError(u"TQueryFormatter.GenExpr", u"missing expression");
    const IQueryExpr& n = *Node;
    switch (const TQueryExprKind kind = n.GetKind()) {
    case TQueryExprKind::Raw:
        return GenRaw(W, As<IRawExpr>(n));
    case TQueryExprKind::Literal:
        return GenLiteral(W, As<ILiteralExpr>(n));
    case TQueryExprKind::Ident:
        return GenIdent(W, As<IIdentExpr>(n));
    case TQueryExprKind::EntDef:
        return GenEntDef(W, As<IEntityDefExpr>(n));
    case TQueryExprKind::EntRef:
        return GenEntRef(W, As<IEntityRefExpr>(n));
    case TQueryExprKind::Qualified:
        return GenQualified(W, As<IQualifiedExpr>(n));
    case TQueryExprKind::Field:
        return GenField(W, As<IFieldExpr>(n));
    case TQueryExprKind::UnOp:
        return GenUnOp(W, As<IUnaryOpExpr>(n));
    case TQueryExprKind::BinOp:
        return GenBinOp(W, As<IBinOpExpr>(n));
    case TQueryExprKind::In:
        return GenIn(W, As<IInExpr>(n));
    case TQueryExprKind::Exists:
        return GenExists(W, As<IExistsExpr>(n));
    case TQueryExprKind::IsNull:
        return GenIsNull(W, As<INullExpr>(n));
    case TQueryExprKind::Like:
        return GenLike(W, As<ILikeExpr>(n));
    case TQueryExprKind::Between:
        return GenBetween(W, As<IBetweenExpr>(n));
    case TQueryExprKind::Agg:
        return GenAgg(W, As<IAggExpr>(n));
    case TQueryExprKind::IfNull:
        return GenIfNull(W, As<IIfNullExpr>(n));
    case TQueryExprKind::NullIf:
        return GenNullIf(W, As<INullIfExpr>(n));
    case TQueryExprKind::SubQuery:
        return GenSubQuery(W, As<ISubSelectExpr>(n));
    case TQueryExprKind::Param:
        return GenParam(W, As<IParamExpr>(n));
    case TQueryExprKind::ParamName:
        return GenParamName(W, As<IParamNameExpr>(n));
    case TQueryExprKind::BParamArray:
        return GenBParamArray(W, As<IBatchParamArrayExpr>(n));
    case TQueryExprKind::BParamProp: {
        // This kind is passed as a shared pointer, because the writer keeps the node until
        // PrepareParams reads its property values. The check raises the same bad_cast that As
        // would.
        auto prop = std::dynamic_pointer_cast<IBatchParamPropExpr>(Node);
        if (!prop)
            throw std::bad_cast();
        return GenBParamProp(W, prop);
    }
    case TQueryExprKind::Cast:
        return GenCast(W, As<ICastExpr>(n));
    case TQueryExprKind::Multi:
        return GenMulti(W, As<IMultiExpr>(n));
    case TQueryExprKind::Func:
        return GenFunc(W, As<IFuncExpr>(n));
    default:
        RaiseUnhandledCase(u"TQueryFormatter.GenExpr", kind);
    }
}

void TSQLQueryFormatter::GenOperand(TQueryWriter& W, const TQueryExprRef& Node, TPrecedence Parent,
                                    TComparePrecedence Rule) {
    if (!Node)
        RaiseInternalError(u"TQueryFormatter.GenExpr", u"missing expression");
    // A higher level binds tighter. Greater wraps a child that binds more loosely than its parent,
    // GreaterEqual also one of the same level, and Equal only one of the same level. The right
    // side of a minus uses GreaterEqual, so a - (b - c) keeps its parentheses, while (a - b) - c,
    // whose left side uses Greater, becomes a - b - c.
    const int32_t p = GetPrecedenceLevel(Parent);
    const int32_t c = GetPrecedenceLevel(Node->GetPrecedence());
    bool wrap = false;
    switch (Rule) {
    case TComparePrecedence::Greater:
        wrap = p > c;
        break;
    case TComparePrecedence::GreaterEqual:
        wrap = p >= c;
        break;
    case TComparePrecedence::Equal:
        wrap = p == c;
        break;
    default:
        RaiseUnhandledCase(u"TQueryFormatter.GenExpr", Rule);
    }
    if (wrap)
        W.Wrt(u"(");
    GenExpr(W, Node);
    if (wrap)
        W.Wrt(u")");
}

int32_t TSQLQueryFormatter::GetPrecedenceLevel(TPrecedence Precedence) {
    // The enumerator's numeric value is the index into the table, so reordering TPrecedence or
    // adding to it means changing the table too. Values 4 to 9 share level 4, so the equal-level
    // rules apply among them.
    const auto index = static_cast<size_t>(Precedence);
    if (index >= BasePrecedenceLevels.size())
        RaiseUnhandledCase(u"TSQLQueryFormatter.GetPrecedenceLevel", Precedence);
    return BasePrecedenceLevels[index];
}

// ---- Simple nodes -----------------------------------------------------------------------------

void TSQLQueryFormatter::GenRaw(TQueryWriter& W, const IRawExpr& Node) {
    W.Wrt(Node.GetRawText());
}

void TSQLQueryFormatter::GenIdent(TQueryWriter& W, const IIdentExpr& Node) {
    GenIdentText(W, Node.GetIdent());
}

void TSQLQueryFormatter::GenEntDef(TQueryWriter& W, const IEntityDefExpr& Node) {
    GenExpr(W, Node.GetEntity());
    // The alias follows the name only in a select. Insert, update and delete switch aliases off,
    // and GenField then leaves out its prefix to match.
    if (W.GetUseEntityAliases()) {
        W.Wrt(u" as ");
        GenEntityAlias(W, Node);
    }
}

void TSQLQueryFormatter::GenEntRef(TQueryWriter& W, const IEntityRefExpr& Node) {
    GenEntityAlias(W, Node);
}

void TSQLQueryFormatter::GenField(TQueryWriter& W, const IFieldExpr& Node) {
    // The prefix comes from the same alias map that GenEntDef uses, so the field names exactly the
    // alias that the from or join clause declares.
    if (W.GetUseEntityAliases()) {
        GenEntRef(W, *Node.GetEntity());
        W.Wrt(u".");
    }
    GenExpr(W, Node.GetField());
}

void TSQLQueryFormatter::GenQualified(TQueryWriter& W, const IQualifiedExpr& Node) {
    GenExpr(W, Node.GetQualifier());
    W.Wrt(u".");
    GenExpr(W, Node.GetExpr());
}

void TSQLQueryFormatter::GenUnOp(TQueryWriter& W, const IUnaryOpExpr& Node) {
    GenUnOpText(W, Node.GetOp());
    const TQueryExprRef& operand = Node.GetExpr();
    // "-" followed by text starting with "-" would open an SQL comment ("--").
    if (Node.GetOp() == TUnaryOp::Minus && operand) {
        const TQueryExprKind kind = operand->GetKind();
        // These kinds can begin with a minus of their own: a nested negation becomes "- -x" and a
        // literal -5 becomes "- -5".
        if (kind == TQueryExprKind::UnOp || kind == TQueryExprKind::Literal || kind == TQueryExprKind::Raw)
            W.Wrt(u" ");
    }
    GenOperand(W, operand, Node.GetPrecedence(), TComparePrecedence::Greater);
}

void TSQLQueryFormatter::GenBinOp(TQueryWriter& W, const IBinOpExpr& Node) {
    if (Node.GetOp() == TBinOp::BitXor)
        return GenBitXor(W, Node);
    // The two sides follow different rules because operators of one level are read from left to
    // right. Equal binding needs no parentheses on the left but does on the right: (a - b) - c is
    // written a - b - c, whereas a - (b - c) keeps its pair.
    GenOperand(W, Node.GetLeft(), Node.GetPrecedence(), TComparePrecedence::Greater);
    GenBinOpText(W, Node.GetOp());
    GenOperand(W, Node.GetRight(), Node.GetPrecedence(), TComparePrecedence::GreaterEqual);
}

// SQL has no exclusive or of bits: (x | y) - (x & y).
void TSQLQueryFormatter::GenBitXor(TQueryWriter& W, const IBinOpExpr& Node) {
    // Each operand is generated twice, once for "|" and once for "&". A literal or parameter
    // inside is thus bound twice as well, which keeps the number of bindings equal to the number
    // of placeholders.
    const auto writePair = [&](std::u16string_view Op) {
        GenOperand(W, Node.GetLeft(), TPrecedence::BitOp, TComparePrecedence::Greater);
        W.Wrt(Op);
        GenOperand(W, Node.GetRight(), TPrecedence::BitOp, TComparePrecedence::GreaterEqual);
    };
    // The and of two numbers holds only bits that are also in their or, so the subtraction just
    // clears the shared bits: for 6 and 3 it is 7 - 2 = 5. The outer parentheses let the result
    // stand inside any operator.
    W.Wrt(u"((");
    writePair(u" | ");
    W.Wrt(u") - (");
    writePair(u" & ");
    W.Wrt(u"))");
}

void TSQLQueryFormatter::GenExists(TQueryWriter& W, const IExistsExpr& Node) {
    W.Wrt(OpEntry(ExistsOpSQL, Node.GetOp())).Wrt(u" ");
    // Wraps the query in a sub-select node, so that the parentheses, the layout and the alias
    // switch come from GenSubQuery.
    GenSubQuery(W, *NewSubSelectExpr(Node.GetQuery()));
}

void TSQLQueryFormatter::GenIsNull(TQueryWriter& W, const INullExpr& Node) {
    GenOperand(W, Node.GetExpr(), Node.GetPrecedence(), TComparePrecedence::Greater);
    W.Wrt(u" ").Wrt(OpEntry(NullOpSQL, Node.GetOp()));
}

// The bounds parenthesise operands of equal binding too: "x between a = b and c" would not read
// as intended.
void TSQLQueryFormatter::GenBetween(TQueryWriter& W, const IBetweenExpr& Node) {
    const TPrecedence prec = Node.GetPrecedence();
    GenOperand(W, Node.GetExpr(), prec, TComparePrecedence::Greater);
    W.Wrt(u" ").Wrt(OpEntry(BetweenOpSQL, Node.GetOp())).Wrt(u" ");
    GenOperand(W, Node.GetLow(), prec, TComparePrecedence::GreaterEqual);
    W.Wrt(u" and ");
    GenOperand(W, Node.GetHigh(), prec, TComparePrecedence::GreaterEqual);
}

void TSQLQueryFormatter::GenAgg(TQueryWriter& W, const IAggExpr& Node) {
    GenAggName(W, Node.GetFunc());
    // Without an argument no parentheses are added, so the entry in AggFuncSQL then has to be
    // complete by itself.
    if (Node.GetExpr()) {
        W.Wrt(u"(");
        GenExpr(W, Node.GetExpr());
        W.Wrt(u")");
    }
}

void TSQLQueryFormatter::GenFunc(TQueryWriter& W, const IFuncExpr& Node) {
    GenFuncName(W, Node.GetFunc());
    W.Wrt(u"(");
    for (int32_t i = 0; i < Node.GetArgCount(); ++i) {
        if (i > 0)
            W.Wrt(u", ");
        // Arguments need no check of precedence, as the commas and the parentheses of the call
        // already keep them apart. A function without arguments still gets its empty pair.
        GenExpr(W, Node.GetArg(i));
    }
    W.Wrt(u")");
}

void TSQLQueryFormatter::GenIfNull(TQueryWriter& W, const IIfNullExpr& Node) {
    GenCall2(W, u"coalesce", Node.GetExpr(), Node.GetDefault());
}

void TSQLQueryFormatter::GenNullIf(TQueryWriter& W, const INullIfExpr& Node) {
    GenCall2(W, u"nullif", Node.GetExpr(), Node.GetSentinel());
}

void TSQLQueryFormatter::GenCall2(TQueryWriter& W, std::u16string_view Name, const TQueryExprRef& A,
                                  const TQueryExprRef& B) {
    W.Wrt(Name).Wrt(u"(");
    GenExpr(W, A);
    W.Wrt(u", ");
    GenExpr(W, B);
    W.Wrt(u")");
}

void TSQLQueryFormatter::GenCast(TQueryWriter& W, const ICastExpr& Node) {
    W.Wrt(u"cast(");
    GenExpr(W, Node.GetExpr());
    W.Wrt(u" as ");
    GenCastType(W, Node.GetTargetType());
    W.Wrt(u")");
}

void TSQLQueryFormatter::GenMulti(TQueryWriter& W, const IMultiExpr& Node) {
    for (int32_t i = 0; i < Node.GetCount(); ++i) {
        if (i > 0)
            W.Wrt(u", ");
        // Writes a bare list without parentheses around it; what surrounds the node has to supply
        // them. No items means no text.
        GenOperand(W, Node.GetItem(i), Node.GetPrecedence(), TComparePrecedence::Greater);
    }
}

void TSQLQueryFormatter::GenSubQuery(TQueryWriter& W, const ISubSelectExpr& Node) {
    W.Indent();
    W.WLn(u"(");
    {
        // A sub-select inside an insert, update or delete runs with aliases off around it, yet
        // needs them for its own sources. The scope ends before the closing parenthesis, so the
        // outer statement goes on as before.
        TAliasScope aliases(W, true);
        GenQuery(W, *Node.GetQuery());
    }
    W.Outdent();
    W.Wrt(u")");
}

// ---- Literals and parameters ------------------------------------------------------------------

void TSQLQueryFormatter::GenPlaceholders(TQueryWriter& W, int32_t Count, std::u16string_view Name) {
    // The numbering from 0 must match AddListBindings: name "id" with Count 3 gives ":id0, :id1,
    // :id2". An empty name gives plain marks, which are bound by position.
    for (int32_t i = 0; i < Count; ++i) {
        if (i > 0)
            W.Wrt(u", ");
        if (Name.empty())
            W.Wrt(u"?");
        else
            W.Wrt(u":%s%d", {Name, i});
    }
}

void TSQLQueryFormatter::GenLiteral(TQueryWriter& W, const ILiteralExpr& Node) {
    switch (const TDataValueState state = Node.GetState()) {
    case TDataValueState::Empty:
        RaiseQueryBuildErrorCtx(GenExprContext, u"cannot generate empty literal value");
    case TDataValueState::Null:
        W.Wrt(u"null");
        return;
    case TDataValueState::Set: {
        // The rank is checked before anything is written, so the branch below can take whatever is
        // not scalar as a vector.
        const TValueRank rank = Node.GetRank();
        if (rank != TValueRank::Scalar && rank != TValueRank::Vector)
            RaiseUnhandledCase(GenExprContext, rank);
        // Two ways lead to a binding: the option, which an explicit literal can refuse, and a
        // non-finite value, which overrides even an explicit literal.
        if ((W.HasOption(TGenOption::ParamLiterals) && !Node.GetExplicit()) || HasNonFiniteValue(Node)) {
            if (rank == TValueRank::Scalar)
                W.Wrt(u"?");
            else
                GenPlaceholders(W, PaddedListCount(Node.GetCount(), W.HasOption(TGenOption::PadLists)), u"");
            // The count of placeholders just written and the count of bindings added here must
            // agree; both go through PaddedListCount with the same PadLists option.
            W.AddLiteralParam(Node);
            return;
        }
        // A blob can only be bound. It ends here when ParamLiterals is off or the literal is
        // explicit.
        if (Node.GetFieldKind() == TFieldKind::Blob)
            RaiseQueryBuildErrorCtx(GenExprContext, u"cannot generate blob literal");
        GenLiteralText(W, Node.GetFieldKind(), Node.GetValue());
        return;
    }
    default:
        RaiseUnhandledCase(GenExprContext, state);
    }
}

void TSQLQueryFormatter::GenLiteralText(TQueryWriter& W, TFieldKind Kind, const TValue& Value) {
    // Lists come out as "1, 2, 3" without parentheses, and an empty list writes nothing.
    if (!Value.IsArray())
        return GenScalarText(W, Kind, Value);
    bool first = true;
    for (const TValue& item : Value.AsArray()) {
        if (!first)
            W.Wrt(u", ");
        first = false;
        GenScalarText(W, Kind, item);
    }
}

void TSQLQueryFormatter::GenScalarText(TQueryWriter& W, TFieldKind Kind, const TValue& Value) {
    // Kind serves only to refuse blobs. The form of the text follows the type stored in the
    // variant, so an integer held under another kind is still written as an integer.
    if (!Value.IsVariant() || Kind == TFieldKind::Blob)
        RaiseQueryBuildErrorCtx(GenExprContext, u"cannot generate literal text of this value");
    const TVariant& v = Value.AsVariant();
    switch (v.VarType()) {
    case varNull:
        W.Wrt(u"null");
        return;
    case varBoolean:
        // SQLite has no boolean type of its own and stores 1 and 0.
        W.Wrt(v.VBoolean() ? u"1" : u"0");
        return;
    case varUString:
        GenTextLiteral(W, v.VUString());
        return;
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varInt64:
        // Signed and unsigned types are split so that an unsigned 64-bit value above the signed
        // maximum is not printed as a negative number.
        W.Wrt(u"%d", {v.VInt()});
        return;
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
        W.Wrt(u"%u", {v.VUInt()});
        return;
    case varSingle:
    case varDouble:
    case varDate:
        // A single is widened to double before its digits are made, so the text shows the exact
        // value it held: a single 0.1 does not print as 0.1.
        W.Wrt(FloatSQLText(FloatOf(v)));
        return;
    case varCurrency:
        W.Wrt(CurrencyToText(v.VCurrency().Units));
        return;
    default:
        RaiseQueryBuildErrorCtx(GenExprContext, u"cannot generate literal text of this value");
    }
}

// A NUL would end the statement text early, so it is spliced in as char(0).
void TSQLQueryFormatter::GenTextLiteral(TQueryWriter& W, std::u16string_view Text) {
    if (KTStr::FindUnpairedSurrogate(Text) != std::u16string_view::npos)
        RaiseQueryBuildErrorCtx(u"TSQLQueryFormatter.GenTextLiteral",
                                u"text literal contains an unpaired UTF-16 surrogate");
    if (Text.find(u'\0') == std::u16string_view::npos) {
        W.Wrt(Enclosed(Text, u'\''));
        return;
    }
    // Splits the text at each NUL and joins the pieces: a, NUL, b becomes ('a' || char(0) || 'b').
    // The parentheses make the chain one operand wherever the literal stands.
    std::u16string text = u"(";
    size_t start = 0;
    // Running up to start == size is harmless: for a text that ends in NUL the last round finds
    // neither a piece nor a NUL and adds nothing.
    while (start <= Text.size()) {
        const size_t nul = std::min(Text.find(u'\0', start), Text.size());
        // A size above 1 means that something follows the opening parenthesis, so a joining "||"
        // is due. Empty pieces between two NULs are skipped.
        if (nul > start)
            text += (text.size() > 1 ? u" || " : u"") + Enclosed(Text.substr(start, nul - start), u'\'');
        if (nul < Text.size())
            text += (text.size() > 1 ? u" || " : u"") + std::u16string(u"char(0)");
        start = nul + 1;
    }
    W.Wrt(text + u")");
}

void TSQLQueryFormatter::GenParam(TQueryWriter& W, const IParamExpr& Node) {
    const std::u16string name = Node.GetName();
    // Runs before any text is written, as the name is about to be put into the statement unquoted.
    CheckParamName(name);
    switch (const TDataValueState state = Node.GetState()) {
    case TDataValueState::Empty:
        RaiseQueryBuildErrorCtx(GenExprContext, u"cannot generate empty parameter");
    case TDataValueState::Null:
    case TDataValueState::Set:
        // A null parameter gets one placeholder even when it is a list, because AddParam records
        // one binding for it. A named list gets numbered names instead of the name itself.
        if (state == TDataValueState::Null || Node.GetRank() == TValueRank::Scalar)
            W.Wrt(name.empty() ? u"?" : u":" + name);
        else if (Node.GetRank() == TValueRank::Vector)
            GenPlaceholders(W, PaddedListCount(Node.GetCount(), W.HasOption(TGenOption::PadLists)), name);
        else
            RaiseUnhandledCase(GenExprContext, Node.GetRank());
        W.AddParam(Node);
        return;
    default:
        RaiseUnhandledCase(GenExprContext, state);
    }
}

void TSQLQueryFormatter::GenParamName(TQueryWriter& W, const IParamNameExpr& Node) {
    const std::u16string name = Node.GetParamName();
    if (name.empty())
        RaiseQueryBuildErrorCtx(GenExprContext, u"parameter reference without a name");
    CheckParamName(name);
    W.Wrt(u":").Wrt(name);
    // Writes a reference to a parameter that is defined elsewhere in the statement. No binding is
    // added here; PrepareParams raises an error if no definition has turned up by then.
    W.AddParamName(Node);
}

void TSQLQueryFormatter::GenBParamArray(TQueryWriter& W, const IBatchParamArrayExpr& Node) {
    // One placeholder stands for the whole array: the statement is meant to run once per row, with
    // the row's item in this place.
    W.Wrt(u"?");
    W.AddBatchParam(Node);
}

void TSQLQueryFormatter::GenBParamProp(TQueryWriter& W, const std::shared_ptr<IBatchParamPropExpr>& Node) {
    W.Wrt(u"?");
    W.AddBatchParam(Node);
}

// ---- LIKE -------------------------------------------------------------------------------------

namespace {

// The text of a LIKE item that is constant text, written into the pattern itself.
bool TryLikeText(const TQueryExprRef& Expr, std::u16string& Text) {
    if (!Expr || Expr->GetKind() != TQueryExprKind::Literal)
        return false;
    const auto& literal = As<ILiteralExpr>(*Expr);
    // A null literal is not taken as text. It goes the way of a computed value, so the null
    // reaches the pattern and the comparison yields null, as SQL has it.
    if (literal.GetState() != TDataValueState::Set || literal.GetRank() != TValueRank::Scalar)
        return false;
    const TValue value = literal.GetValue();
    // Numbers are left out too, and go through replace() as values. An empty text does count and
    // adds nothing to the pattern.
    if (!value.IsVariant() || value.AsVariant().VarType() != varUString)
        return false;
    Text = value.AsVariant().VUString();
    return true;
}

} // namespace

void TSQLQueryFormatter::GenLike(TQueryWriter& W, const ILikeExpr& Node) {
    const TPrecedence prec = Node.GetPrecedence();
    GenOperand(W, Node.GetExpr(), prec, TComparePrecedence::Greater);
    W.Wrt(u" ").Wrt(OpEntry(LikeOpSQL, Node.GetOp())).Wrt(u" ");
    // Constant parts are gathered here so that neighbours become one literal. The text is flushed
    // only when a computed value comes between, or at the end.
    std::u16string buffer;
    bool written = false;
    bool escaped = false;
    // Called before each piece, it writes "||" ahead of all but the first, so no operator is left
    // dangling at either end.
    const auto concat = [&] {
        if (written)
            GenConcatOp(W);
        written = true;
    };
    const auto flush = [&] {
        if (buffer.empty())
            return;
        concat();
        GenTextLiteral(W, buffer);
        buffer.clear();
    };
    for (const TLikeItem& item : Node.GetPattern()) {
        std::u16string text;
        if (item.Kind != TLikeItemKind::Value) {
            buffer += OpEntry(LikeItemSQL, item.Kind);
        } else if (TryLikeText(item.Expr, text)) {
            // A search text is not refused for a broken character: it cannot match one anyway.
            bool itemEscaped = false;
            buffer += EscapeLikeText(KTStr::ReplaceUnpairedSurrogates(text), itemEscaped);
            escaped = escaped || itemEscaped;
        } else {
            // The order matters: the text gathered so far must go out before the value that
            // follows it. Text a_ followed by column c gives 'a\_' || replace(...), and the escape
            // clause after it.
            flush();
            concat();
            GenLikeValue(W, item.Expr, prec);
            // The content of a value is known only when the statement runs, so the escape clause
            // is needed in any case: replace() may put escape characters in.
            escaped = true;
        }
    }
    flush();
    // A pattern without items, or with empty text only, still needs an operand after the operator.
    if (!written)
        W.Wrt(u"''");
    // SQLite has no escape character in LIKE by default, so without this clause the backslashes in
    // the pattern would be matched as ordinary characters.
    if (escaped) {
        W.Wrt(u" escape ");
        GenTextLiteral(W, std::u16string(1, GetLikeEscapeChar()));
    }
}

void TSQLQueryFormatter::GenLikeValue(TQueryWriter& W, const TQueryExprRef& Expr, TPrecedence Precedence) {
    const std::u16string esc(1, GetLikeEscapeChar());
    const auto replace = [](const TQueryExprRef& Value, std::u16string Find, std::u16string Repl) {
        const std::array<TQueryExprRef, 3> args = {Value, ExplicitText(std::move(Find)),
                                                   ExplicitText(std::move(Repl))};
        return TQueryExprRef(NewFuncExpr(TScalarFunc::Replace, args));
    };
    // Builds three nested replace() calls that do in SQL what EscapeLikeText does here. The escape
    // character has to be doubled first. For 5% the result is 5\%; were the doubling done last, it
    // would become 5\\%, an escaped backslash followed by a live wildcard.
    const TQueryExprRef escapedEsc = replace(Expr, esc, esc + esc);
    const TQueryExprRef escapedPercent = replace(escapedEsc, u"%", esc + u"%");
    GenOperand(W, replace(escapedPercent, u"_", esc + u"_"), Precedence, TComparePrecedence::Greater);
}

std::u16string TSQLQueryFormatter::EscapeLikeText(std::u16string_view Text, bool& Escaped) {
    const char16_t esc = GetLikeEscapeChar();
    std::u16string result;
    result.reserve(Text.size());
    Escaped = false;
    for (char16_t c : Text) {
        // The escape character is itself escaped, or it would swallow the character after it.
        // 50%_a becomes 50\%\_a, while plain text is returned unchanged with Escaped false, which
        // lets GenLike leave out the escape clause.
        if (c == u'%' || c == u'_' || c == esc) {
            result += esc;
            Escaped = true;
        }
        result += c;
    }
    return result;
}

char16_t TSQLQueryFormatter::GetLikeEscapeChar() {
    // The pattern text, the replace() calls and the escape clause all ask this one method, so they
    // stay in agreement. A backslash needs no doubling in an SQLite text literal.
    return u'\\';
}

// ---- Words ------------------------------------------------------------------------------------

void TSQLQueryFormatter::GenUnOpText(TQueryWriter& W, TUnaryOp Op) {
    const TOpInfo& info = OpEntry(UnaryOpInfo, Op);
    W.Wrt(info.Text);
    // A word operator would run into its operand without the blank, while a symbol can stand
    // directly before it.
    if (info.IsWord)
        W.Wrt(u" ");
}

void TSQLQueryFormatter::GenCastType(TQueryWriter& W, TFieldKind Kind) {
    switch (Kind) {
    // The four kinds share SQLite's one integer type, whatever their width.
    case TFieldKind::Boolean:
    case TFieldKind::Byte:
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        W.Wrt(u"integer");
        return;
    case TFieldKind::Float:
        W.Wrt(u"real");
        return;
    case TFieldKind::DateTime:
    case TFieldKind::String:
        W.Wrt(u"text");
        return;
    case TFieldKind::Blob:
        W.Wrt(u"blob");
        return;
    case TFieldKind::Unknown:
        RaiseQueryBuildError(u"GenCastType: cannot cast to an unknown field type");
    default:
        RaiseUnhandledCase(u"TSQLQueryFormatter.GenCastType", Kind);
    }
}

void TSQLQueryFormatter::GenBinOpText(TQueryWriter& W, TBinOp Op) {
    // The blanks on both sides keep word operators apart from their operands and keep a minus from
    // meeting a negative literal as "--".
    W.Wrt(u" ").Wrt(OpEntry(BinOpInfo, Op).Text).Wrt(u" ");
}

void TSQLQueryFormatter::GenConcatOp(TQueryWriter& W) {
    W.Wrt(u" || ");
}

void TSQLQueryFormatter::GenInOpText(TQueryWriter& W, TInOp Op) {
    W.Wrt(u" ").Wrt(OpEntry(InOpSQL, Op)).Wrt(u" ");
}

void TSQLQueryFormatter::GenAggName(TQueryWriter& W, TAggFunc Func) {
    W.Wrt(OpEntry(AggFuncSQL, Func));
}

void TSQLQueryFormatter::GenFuncName(TQueryWriter& W, TScalarFunc Func) {
    W.Wrt(OpEntry(ScalarFuncInfo, Func).Text);
}

void TSQLQueryFormatter::GenJoinOpText(TQueryWriter& W, TJoinOp Op) {
    W.Wrt(OpEntry(JoinOpSQL, Op));
}

void TSQLQueryFormatter::GenOrderDirText(TQueryWriter& W, TOrderByDir Dir) {
    W.Wrt(OpEntry(OrderByDirSQL, Dir));
}

void TSQLQueryFormatter::GenPred(TQueryWriter& W, bool Value) {
    W.Wrt(Value ? u"1=1" : u"0=1");
}

// ---- Identifiers and aliases ------------------------------------------------------------------

void TSQLQueryFormatter::GenIdentText(TQueryWriter& W, std::u16string_view Name) {
    // Checked before the choice below, so it covers names written with and without quotes.
    CheckIdentText(u"TSQLQueryFormatter.GenIdentText", Name);
    if (NeedsQuoting(Name))
        W.Wrt(QuoteIdent(Name));
    else
        W.Wrt(Name);
}

bool TSQLQueryFormatter::IsKeyword(std::u16string_view Name) {
    return IsSQLiteKeyword(Name);
}

bool TSQLQueryFormatter::NeedsQuoting(std::u16string_view Name) {
    // An empty name has to be quoted to be visible at all, and a leading digit would be read as
    // the start of a number.
    if (Name.empty() || IsAsciiDigit(Name.front()))
        return true;
    for (char16_t c : Name)
        if (!IsIdentChar(c))
            return true;
    // A plain word can still be reserved: order passes the character test but must be written
    // "order".
    return IsKeyword(Name);
}

std::u16string TSQLQueryFormatter::QuoteIdent(std::u16string_view Name) {
    // Checked here too, so that a caller who quotes a name directly does not get past the test in
    // GenIdentText.
    CheckIdentText(u"TSQLQueryFormatter.QuoteIdent", Name);
    return Enclosed(Name, u'"');
}

// SQLite compares names without letter case, so two aliases must differ in more than case.
void TSQLQueryFormatter::GenEntityAlias(TQueryWriter& W, const IEntityRefExpr& Ref) {
    const auto& map = W.GetRefToAlias();
    const TGUID guid = Ref.GetRef();
    std::u16string alias;
    // The first use of a reference settles its alias, and later uses find it in the map. That
    // first use is often a field, since the select list is written before the from clause that
    // declares the alias.
    if (!map->TryGet(guid, alias)) {
        const std::vector<std::u16string> taken = map->GetValues();
        // Without a prefix of its own the entity gets "t".
        const std::u16string prefix = Ref.GetPrefix().empty() ? std::u16string(u"t") : Ref.GetPrefix();
        const auto isTaken = [&](const std::u16string& Candidate) {
            for (const std::u16string& other : taken)
                if (KTStr::Same(other, Candidate, TStrFold::Unicode))
                    return true;
            return false;
        };
        alias = prefix;
        // Tries the bare prefix first and then adds numbers: three entities with prefix t become
        // t, t1 and t2. A prefix of t1 that is already taken goes on to t11.
        for (int32_t n = 1; isTaken(alias); ++n)
            alias = prefix + Format(u"%d", {n});
        map->Add(guid, alias);
    }
    // The map holds the plain alias, and quoting is decided at each writing, so a prefix that is a
    // keyword comes out quoted in the same way everywhere.
    GenIdentText(W, alias);
}
