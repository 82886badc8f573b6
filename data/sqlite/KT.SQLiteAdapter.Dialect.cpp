// Unit KT.SQLiteAdapter, part Dialect.
// The SQLite dialect of the SQL text generator, and the routines that run its SQLite-only texts
// through a data source.
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Str.h"

#include <array>

namespace {

// A higher level binds tighter; Relational binds tighter than Equality in SQLite.
constexpr std::array<int32_t, 15> SQLitePrecedenceLevels{0, 1, 2, 3, 4, 4, 5, 4, 4, 4, 6, 7, 8, 9, 10};

constexpr std::array<std::u16string_view, 4> SynchronousWords{u"Off", u"Normal", u"Full", u"Extra"};
constexpr std::array<std::u16string_view, 6> JournalWords{u"Delete", u"Truncate", u"Persist",
                                                          u"Memory", u"WAL",      u"Off"};
constexpr std::array<std::u16string_view, 3> AutoVacuumWords{u"None", u"Full", u"Incremental"};

std::u16string_view SwitchWord(bool Value) {
    return Value ? u"ON" : u"OFF";
}

// A writer for the short texts: default policy, tables written without aliases.
TQueryWriter EntityWriter() {
    TQueryWriter writer(DefaultGenPolicy());
    writer.SetUseEntityAliases(false);
    return writer;
}

std::shared_ptr<ISQLiteQueryFormatter> Dialect() {
    return TSQLiteAdapter::GetFormatter();
}

} // namespace

std::u16string_view JournalModeWord(TJournalMode Mode) {
    const auto index = static_cast<size_t>(Mode);
    if (index >= JournalWords.size())
        RaiseUnhandledCase(u"JournalModeWord", Mode);
    return JournalWords[index];
}

std::u16string_view SynchronousWord(TSynchronousMode Mode) {
    const auto index = static_cast<size_t>(Mode);
    if (index >= SynchronousWords.size())
        RaiseUnhandledCase(u"SynchronousWord", Mode);
    return SynchronousWords[index];
}

std::u16string SQLiteQuoteIdent(std::u16string_view Name) {
    return static_cast<TSQLiteQueryFormatter&>(*Dialect()).QuoteIdent(Name);
}

void CheckJournalMode(TJournalMode Mode, std::u16string_view Answer, std::u16string_view FileName) {
    const std::u16string_view word = JournalModeWord(Mode);
    if (!KTStr::Same(Answer, word, TStrFold::Unicode))
        throw TraceRaise(ESQLiteException(
            Format(u"Cannot set journal_mode to %s on %s - the database is in %s mode. Leaving WAL needs an "
                   u"exclusive connection, and journal_mode cannot change inside a transaction.",
                   {word, FileName, Answer})));
}

// ---- TSQLiteQueryFormatter --------------------------------------------------------------------

int32_t TSQLiteQueryFormatter::GetPrecedenceLevel(TPrecedence Precedence) {
    const auto index = static_cast<size_t>(Precedence);
    if (index >= SQLitePrecedenceLevels.size())
        RaiseUnhandledCase(u"TSQLiteQueryFormatter.GetPrecedenceLevel", Precedence);
    return SQLitePrecedenceLevels[index];
}

bool TSQLiteQueryFormatter::IsKeyword(std::u16string_view Name) {
    return IsSQLiteKeyword(Name);
}

void TSQLiteQueryFormatter::GenInList(TQueryWriter& W, const TQueryExprRef& Left, TInOp Op,
                                      const TQueryExprRef& Right) {
    TFieldKind kind = TFieldKind::Unknown;
    TValue values;
    if (W.GetPolicy().MaxParams > 0 && Right && TryGetListValues(W, *Right, kind, values) &&
        W.ExceedsParamBudget(values.ArrayLength())) {
        const std::u16string table = W.AddPrereq(u"kt_inlist_", u"v", kind, values);
        GenOperand(W, Left, TPrecedence::Membership, TComparePrecedence::Greater);
        GenInOpText(W, Op);
        W.Wrt(u"(select %s from temp.%s)", {u"v", table});
        return;
    }
    TSQLQueryFormatter::GenInList(W, Left, Op, Right);
}

std::u16string TSQLiteQueryFormatter::PragmaAutoVacuum(int32_t Mode) {
    if (Mode < 0 || Mode >= static_cast<int32_t>(AutoVacuumWords.size()))
        RaiseUnhandledCase(u"TSQLiteQueryFormatter.PragmaAutoVacuum", Mode);
    return Format(u"PRAGMA auto_vacuum=%s", {AutoVacuumWords[static_cast<size_t>(Mode)]});
}

std::u16string TSQLiteQueryFormatter::PragmaBusyTimeout(int32_t MS) {
    return Format(u"PRAGMA busy_timeout=%d", {MS});
}

std::u16string TSQLiteQueryFormatter::PragmaForeignKeys() {
    return u"PRAGMA foreign_keys";
}

std::u16string TSQLiteQueryFormatter::PragmaSetForeignKeys(bool Value) {
    return Format(u"PRAGMA foreign_keys=%s", {SwitchWord(Value)});
}

std::u16string TSQLiteQueryFormatter::PragmaJournalMode() {
    return u"PRAGMA journal_mode";
}

std::u16string TSQLiteQueryFormatter::PragmaSetJournalMode(TJournalMode Mode) {
    return Format(u"PRAGMA journal_mode=%s", {JournalModeWord(Mode)});
}

std::u16string TSQLiteQueryFormatter::PragmaReverseUnorderedSelects(bool Value) {
    return Format(u"PRAGMA reverse_unordered_selects=%s", {SwitchWord(Value)});
}

std::u16string TSQLiteQueryFormatter::PragmaSchemaVersion() {
    return u"PRAGMA schema_version";
}

std::u16string TSQLiteQueryFormatter::PragmaSynchronous(TSynchronousMode Mode) {
    return Format(u"PRAGMA synchronous=%s", {SynchronousWord(Mode)});
}

std::u16string TSQLiteQueryFormatter::PragmaTableInfo(const TQueryEntity& Entity) {
    TQueryWriter writer = EntityWriter();
    writer.Wrt(u"PRAGMA ");
    TQueryExprRef table = Entity.Expr();
    if (const auto qualified = std::dynamic_pointer_cast<IQualifiedExpr>(table);
        qualified && table->GetKind() == TQueryExprKind::Qualified) {
        GenExpr(writer, qualified->GetQualifier());
        writer.Wrt(u".");
        table = qualified->GetExpr();
    }
    writer.Wrt(u"table_info(");
    GenExpr(writer, table);
    writer.Wrt(u")");
    return writer.GetText();
}

std::u16string TSQLiteQueryFormatter::ReindexSQL(std::u16string_view Name) {
    return u"REINDEX " + std::u16string(Name);
}

std::u16string TSQLiteQueryFormatter::VacuumSQL() {
    return u"VACUUM";
}

std::u16string TSQLiteQueryFormatter::ExprText(const TQueryEntity& Entity) {
    TQueryWriter writer = EntityWriter();
    GenExpr(writer, Entity.Expr());
    return writer.GetText();
}

// ---- Routines over a data source --------------------------------------------------------------

std::shared_ptr<ISQLiteConnection> SQLiteConnectionOf(const std::shared_ptr<IDataSource>& Source) {
    Source->Open();
    auto connection = std::dynamic_pointer_cast<ISQLiteConnection>(Source->GetConnectionHandle());
    if (!connection)
        throw TraceRaise(EConversionException(Format(u"%s: cannot convert from %s to %s",
                                                     {u"KTIntf.Cast", u"IInterface", u"ISQLiteConnection"})));
    return connection;
}

std::u16string SQLiteFileName(const std::shared_ptr<IDataSource>& Source) {
    const auto config = std::dynamic_pointer_cast<ISQLiteConfig>(Source->GetContext()->GetConfig());
    if (!config)
        RaiseKTError(u"SQLite data source required");
    return config->GetFileName();
}

std::u16string DataSourceName(const std::shared_ptr<IDataSource>& Source) {
    return Source->GetContext()->GetConfig()->GetSourceName();
}

std::u16string SourceExprText(const TQueryEntity& Entity) {
    return Dialect()->ExprText(Entity);
}

void ApplySourceJournalMode(const std::shared_ptr<IDataSource>& Source, TJournalMode Mode) {
    TWriteScope scope;
    Source->BeginWrite(scope);
    const std::u16string answer =
        Source->FetchValue(RawRead(Dialect()->PragmaSetJournalMode(Mode))).AsStringOr(u"");
    CheckJournalMode(Mode, answer, SQLiteFileName(Source));
    // The connection now has a journal mode of its own.
    Source->InvalidateConnection();
    scope.EndWrite();
}

void ApplySourceSynchronous(const std::shared_ptr<IDataSource>& Source, TSynchronousMode Mode) {
    Source->Exec(RawWrite(Dialect()->PragmaSynchronous(Mode)));
    Source->InvalidateConnection();
}

int32_t SourceSchemaVersion(const std::shared_ptr<IDataSource>& Source) {
    return Source->FetchValue(RawRead(Dialect()->PragmaSchemaVersion())).GetAsInteger();
}

bool SourceIsEmpty(const std::shared_ptr<IDataSource>& Source) {
    return SourceSchemaVersion(Source) == 0;
}

void ReindexSource(const std::shared_ptr<IDataSource>& Source) {
    TWriteScope scope;
    Source->BeginWrite(scope);
    // Without a journal an interrupted REINDEX would leave a corrupt database: it always runs
    // with one, whatever mode a caller chose for speed.
    const std::u16string mode = Source->FetchValue(RawRead(Dialect()->PragmaJournalMode())).AsStringOr(u"");
    if (KTStr::Same(mode, JournalModeWord(TJournalMode::Off), TStrFold::Unicode))
        ApplySourceJournalMode(Source, TJournalMode::Delete);
    Source->Exec(RawWrite(Dialect()->ReindexSQL(SQLiteCollationName)));
    scope.EndWrite();
}

std::shared_ptr<IDataObjList> SourceTableInfo(const std::shared_ptr<IDataSource>& Source,
                                              const TQueryEntity& Entity) {
    return Source->Fetch(RawRead(Dialect()->PragmaTableInfo(Entity)));
}

void VacuumSource(const std::shared_ptr<IDataSource>& Source) {
    Source->Exec(RawWrite(Dialect()->VacuumSQL()));
}
