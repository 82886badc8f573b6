// Unit KT.SQLiteAdapter, part Statements.
// Running the data layer's queries on an SQLite connection: translation, preparation, binding,
// stepping and reading rows, and the forward reader.
#include "data/sqlite/KT.SQLTranslationKey.h"
#include "data/sqlite/KT.SQLiteAdapter.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"

#include <algorithm>
#include <utility>

namespace {

const TSQLite3EntryPoints& sq() noexcept {
    return TktSQLite3Dependecies::Api();
}

constexpr std::u16string_view BindMethod = u"TSQLiteConnection.DoBindParams";

bool IsBlankChar(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

bool IsWordChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
}

// SQLite may answer a null name when memory runs out; that becomes an empty string.
std::u16string AsciiLower(const char16_t* Text) {
    std::u16string result = Text ? std::u16string(Text) : std::u16string();
    std::transform(result.begin(), result.end(), result.begin(), FoldAsciiChar);
    return result;
}

std::u16string_view HolderTypeName(const TValue& Value) {
    if (Value.IsEmpty())
        return u"Empty";
    if (Value.IsArray())
        return u"Array";
    return Value.IsBytes() ? u"Bytes" : u"Variant";
}

// A copy of Text that SQLite may read as UTF-16: its decoder pairs a lone surrogate with the unit
// after it, so the stored text would lose that unit. A lone surrogate becomes U+FFFD, as at the
// UTF-8 boundary.
int BindCopiedText(sqlite3_stmt* Stmt, int Index, std::u16string_view Text) {
    static constexpr char16_t Empty[] = u"";
    // The data pointer of an empty view may be null, and SQLite binds a null pointer as NULL.
    // Empty gives it a real address, so the text stays zero-length.
    if (KTStr::FindUnpairedSurrogate(Text) == std::u16string_view::npos)
        return sq().sqlite3_bind_text16(Stmt, Index, Text.empty() ? Empty : Text.data(),
                                        static_cast<int>(Text.size() * 2), SQLITE_TRANSIENT);
    // The repaired string ends with this call, hence SQLITE_TRANSIENT: SQLite takes its own copy
    // before returning.
    const std::u16string sound = KTStr::ReplaceUnpairedSurrogates(Text);
    return sq().sqlite3_bind_text16(Stmt, Index, sound.data(), static_cast<int>(sound.size() * 2),
                                    SQLITE_TRANSIENT);
}

// An empty text is bound as zero-length text, never as NULL.
int BindText(sqlite3_stmt* Stmt, int Index, const TValue& Value, bool Copy) {
    static constexpr char16_t Empty[] = u"";
    const TVariant& variant = Value.AsVariant();
    if (variant.VarType() == varUString) {
        const std::u16string& text = variant.VUString();
        if (text.empty())
            return sq().sqlite3_bind_text16(Stmt, Index, Empty, 0, SQLITE_STATIC);
        // Without a copy SQLite keeps a pointer into Value, so the value must stay alive and
        // unchanged until the statement is rebound or finalised. Text with a lone surrogate is
        // repaired in a new string and is therefore copied even when Copy is false.
        if (Copy || KTStr::FindUnpairedSurrogate(text) != std::u16string::npos)
            return BindCopiedText(Stmt, Index, text);
        return sq().sqlite3_bind_text16(Stmt, Index, text.data(), static_cast<int>(text.size() * 2),
                                        SQLITE_STATIC);
    }
    // The converted string is a temporary, so it is copied whatever Copy says.
    return BindCopiedText(Stmt, Index, KTVar::ToStr(variant));
}

// Text as UTF-8 in Buffer, which keeps its room from one row of a batch to the next: SQLite then
// neither translates nor copies it. Lone surrogates become U+FFFD, as in BindCopiedText.
int BindBufferedText(sqlite3_stmt* Stmt, int Index, const TValue& Value, std::string& Buffer) {
    const TVariant& variant = Value.AsVariant();
    if (variant.VarType() != varUString)
        return BindText(Stmt, Index, Value, true);
    const std::u16string& text = variant.VUString();
    Buffer.clear();
    // The leading ASCII part is copied unit by unit, and only the rest goes through the converter.
    // For "abcé" the loop stops at 3, three bytes are appended, and "é" adds two, giving 5. The
    // cut cannot split a surrogate pair, since both halves are above 0x80.
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    Buffer.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii < text.size())
        Buffer += KTStr::ToUTF8(std::u16string_view(text).substr(ascii));
    // An empty Buffer still has a non-null data pointer, so empty text is bound as text here too.
    return sq().sqlite3_bind_text(Stmt, Index, Buffer.data(), static_cast<int>(Buffer.size()), SQLITE_STATIC);
}

// An empty byte array is bound as a zero-length blob, never as NULL.
int BindBlob(sqlite3_stmt* Stmt, int Index, const TValue& Value, bool Copy, std::u16string_view SQL) {
    if (!Value.IsBytes())
        RaiseSQLiteMsg(u"unsupported blob param type: " + std::u16string(HolderTypeName(Value)), SQL);
    const TBytes& bytes = Value.AsBytes();
    // An empty array may have a null data pointer, which the call below would bind as NULL.
    if (bytes.empty())
        return sq().sqlite3_bind_zeroblob(Stmt, Index, 0);
    return sq().sqlite3_bind_blob(Stmt, Index, bytes.data(), static_cast<int>(bytes.size()),
                                  Copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

bool VariantToBool(const TVariant& Value) {
    bool result = false;
    if (!KTVar::TryToBool(Value, result))
        RaiseConversionError(BindMethod, TypeInfo<TVariant>(), TypeInfo<bool>());
    return result;
}

// Binds State and Value where Param says: by name or position, in its kind, copied or referred to.
// A text goes through TextBuffer when one is given; it must outlive the binding.
void BindParam(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL, const TParamBinding& Param,
               TDataValueState State, const TValue& Value, std::string* TextBuffer = nullptr) {
    // A name wins over Position. SQLite counts parameters from 1 and answers 0 for a name it does
    // not know, so 0 can serve as "not found" and a position below 1 is refused.
    int index = Param.Position;
    if (!Param.Name.empty()) {
        index = sq().sqlite3_bind_parameter_index(Stmt, KTStr::ToUTF8(u":" + Param.Name).c_str());
        if (index == 0)
            RaiseSQLiteMsg(u"parameter not found: " + Param.Name, SQL);
    } else if (index < 1) {
        RaiseInternalError(u"DoBindParams", u"positional param missing Position");
    }
    int32_t result = SQLITE_OK;
    switch (State) {
    case TDataValueState::Empty:
        // An unset value is an error and not a NULL: a caller who wants NULL has to say so with
        // the Null state.
        RaiseSQLiteMsg(u"empty parameter value", SQL);
    case TDataValueState::Null:
        result = sq().sqlite3_bind_null(Stmt, index);
        break;
    case TDataValueState::Set:
        // With a buffer, CopyOnBind is not looked at for text: SQLite refers to the buffer, or
        // BindBufferedText has it take a copy when the variant holds no string.
        result = TextBuffer && Param.Kind == TFieldKind::String
                     ? BindBufferedText(Stmt, index, Value, *TextBuffer)
                     : BindSQLiteValue(Stmt, index, Param.Kind, Value, Param.CopyOnBind, SQL);
        break;
    default:
        RaiseUnhandledCase(BindMethod, State);
    }
    if (result != SQLITE_OK)
        RaiseSQLiteError(DB, result, SQL);
}

} // namespace

// Returns SQLite's code for the caller to check, as no database handle is at hand here to build
// the message from. Kinds that cannot be bound raise at once, and SQL serves only their messages.
int BindSQLiteValue(sqlite3_stmt* Stmt, int Index, TFieldKind Kind, const TValue& Value, bool Copy,
                    std::u16string_view SQL) {
    switch (Kind) {
    case TFieldKind::Boolean:
        return sq().sqlite3_bind_int(Stmt, Index, VariantToBool(Value.AsVariant()) ? 1 : 0);
    case TFieldKind::Byte:
        return sq().sqlite3_bind_int(Stmt, Index, static_cast<uint8_t>(KTVar::ToInt64(Value.AsVariant())));
    case TFieldKind::Integer:
        return sq().sqlite3_bind_int(Stmt, Index, static_cast<int32_t>(KTVar::ToInt64(Value.AsVariant())));
    case TFieldKind::Int64:
        return sq().sqlite3_bind_int64(Stmt, Index, KTVar::ToInt64(Value.AsVariant()));
    case TFieldKind::Float:
        return sq().sqlite3_bind_double(Stmt, Index, KTVar::ToDouble(Value.AsVariant()));
    case TFieldKind::String:
        return BindText(Stmt, Index, Value, Copy);
    case TFieldKind::Blob:
        return BindBlob(Stmt, Index, Value, Copy, SQL);
    case TFieldKind::Unknown:
        RaiseSQLiteMsg(u"unknown parameter kind", SQL);
    case TFieldKind::DateTime:
        RaiseSQLiteMsg(u"datetime is not supported", SQL);
    }
    RaiseUnhandledCase(BindMethod, Kind);
}

// ---- Statement helpers ------------------------------------------------------------------------

TSQLiteConnection::TStatement::~TStatement() {
    if (Stmt)
        sq().sqlite3_finalize(Stmt);
}

// The normal end of a statement, where a late error still counts. Stmt is cleared before the
// raise, or the destructor would finalise it again.
void TSQLiteConnection::TStatement::Finish(std::u16string_view SQL) {
    const int32_t result = sq().sqlite3_finalize(Stmt);
    Stmt = nullptr;
    if (result != SQLITE_OK)
        RaiseSQLiteError(DB, result, SQL);
}

// Gives the statement away; the destructor then finds null and does nothing. The receiver has to
// finalise it.
sqlite3_stmt* TSQLiteConnection::TStatement::Release() noexcept {
    sqlite3_stmt* stmt = Stmt;
    Stmt = nullptr;
    return stmt;
}

TGenPolicy TSQLiteConnection::NextPolicy() {
    TGenPolicy policy = FPolicy;
    // The handle's limit as it is now: a caller may lower it (sqlite3_limit) after opening.
    policy.MaxParams = MaxHostParams(FDB);
    // Raised on every translation, also one answered from the cache, so each policy gets a number
    // of its own.
    policy.PrereqSeq = ++FPrereqSeq;
    return policy;
}

namespace {

// What the generator wrote is what the key promised: no temporary tables or batch rows, and one
// positional binding per key parameter, in order, of the same kind, state and copy flag.
bool KeyMatches(const TTranslatedQuery& Translated, const std::vector<TParamBinding>& Expected) {
    if (!Translated.Prereqs.empty() || !Translated.BatchParams.empty() ||
        Translated.Params.size() != Expected.size())
        return false;
    for (size_t i = 0; i < Expected.size(); ++i) {
        const TParamBinding& a = Translated.Params[i];
        const TParamBinding& b = Expected[i];
        if (!a.Name.empty() || a.Kind != b.Kind || a.State != b.State || a.CopyOnBind != b.CopyOnBind ||
            a.Position != b.Position)
            return false;
    }
    return true;
}

} // namespace

// Queries that give a key share SQL text through FTranslations; the others go to the formatter
// each time. A null query also goes there, so the formatter decides what to do with it.
TTranslatedQuery TSQLiteConnection::Translate(const std::shared_ptr<IDataQuery>& Query) {
    const TGenPolicy policy = NextPolicy();
    TTranslationKey key;
    if (!Query || !BuildTranslationKey(*Query, policy, key))
        return FFormatter->Translate(Query, policy);
    // Only the SQL text is cached. The bindings are rebuilt from this query's key, and the two
    // empty lists are right because KeyMatches lets no translation with tables or batch rows into
    // the cache.
    if (const auto found = FTranslations.find(key.Text); found != FTranslations.end())
        return TTranslatedQuery{found->second, KeyBindings(key), {}, {}};
    TTranslatedQuery translated = FFormatter->Translate(Query, policy);
    // Checked before storing, since a later hit binds by the key alone: a text whose parameters
    // differ from the key's would then run with the wrong bindings. A mismatch costs only the
    // caching; the translation itself is still returned.
    if (KeyMatches(translated, KeyBindings(key))) {
        // A full cache is emptied as a whole, which needs no record of which entry was used last.
        if (FTranslations.size() >= TranslationCacheSize)
            FTranslations.clear();
        FTranslations.emplace(std::move(key.Text), translated.SQL);
    }
    return translated;
}

// Accepts exactly one statement and hands it to the caller, who must finalise it. Trailing blanks,
// comments and empty statements are allowed.
sqlite3_stmt* TSQLiteConnection::Prepare(std::u16string_view SQL) {
    // SQLite would pair a lone high surrogate with the unit after it, a closing quote say.
    if (KTStr::FindUnpairedSurrogate(SQL) != std::u16string_view::npos)
        RaiseSQLiteMsg(u"SQL text contains an unpaired UTF-16 surrogate", SQL);
    // Holds the statement while the checks below may still raise; Release passes it on only at the
    // end.
    TStatement stmt(FDB);
    const void* tail = nullptr;
    // The length is given in bytes, two for each UTF-16 unit, because a view need not end in a
    // zero.
    const int32_t result =
        sq().sqlite3_prepare16_v2(FDB, SQL.data(), static_cast<int>(SQL.size() * 2), &stmt.Stmt, &tail);
    if (result != SQLITE_OK)
        RaiseSQLiteError(FDB, result, SQL);
    if (!stmt.Stmt)
        RaiseSQLiteMsg(u"SQL text holds no statement", SQL);
    // The tail pointer marks where SQLite stopped, turned here into a count of UTF-16 units. For
    // "SELECT 1; SELECT 2" it is 9, and the rest " SELECT 2" is refused; for "SELECT 1; " the rest
    // is one blank and passes. The min keeps substr from throwing.
    const auto end = static_cast<size_t>(static_cast<const char16_t*>(tail) - SQL.data());
    if (HoldsStatement(SQL.substr(std::min(end, SQL.size()))))
        RaiseSQLiteMsg(u"SQL text holds more than one statement", SQL);
    return stmt.Release();
}

// Asks SQLite's own parser: a rest of blanks, comments and empty statements prepares to nothing.
// Preparing runs nothing; a rest that does not even prepare counts as a statement.
bool TSQLiteConnection::HoldsStatement(std::u16string_view Rest) {
    // True for an empty rest as well, so a plain single statement does not cost a second prepare.
    if (std::all_of(Rest.begin(), Rest.end(), IsBlankChar))
        return false;
    TStatement stmt(FDB);
    const int32_t result =
        sq().sqlite3_prepare16_v2(FDB, Rest.data(), static_cast<int>(Rest.size() * 2), &stmt.Stmt, nullptr);
    return result != SQLITE_OK || stmt.Stmt != nullptr;
}

void TSQLiteConnection::ExecSQL(std::u16string_view SQL, const std::vector<TParamBinding>* Params,
                                bool SingleAttempt) {
    // ExecStatement takes no lock itself, as ExecText calls it with the lock already held by
    // ExecCount or ExecIds. This is the entry for callers that do not hold it.
    TLock lock(FSession->Lock);
    ExecStatement(SQL, Params, SingleAttempt);
}

void TSQLiteConnection::ExecStatement(std::u16string_view SQL, const std::vector<TParamBinding>* Params,
                                      bool SingleAttempt) {
    const int32_t attempts = SingleAttempt ? 1 : FBusyRetryCount;
    TStatement stmt(FDB);
    stmt.Stmt = Prepare(SQL);
    if (Params)
        DoBindParams(FDB, stmt.Stmt, SQL, *Params);
    // Rows the statement yields are stepped over and dropped; it has run in full only once
    // SQLITE_DONE comes.
    while (DoStep(FDB, stmt.Stmt, SQL, attempts) == SQLITE_ROW) {
    }
    stmt.Finish(SQL);
}

// Runs a translation without batch rows and returns SQLite's change count. The session lock must
// be held, since the statement cache and the count both belong to the connection.
int32_t TSQLiteConnection::ExecText(const TTranslatedQuery& Translated) {
    if (!IsCacheable(Translated)) {
        // Text of another kind, such as CREATE or DROP, can change the schema, so the cached
        // statements are given up before it runs. Queries with in-list tables come this way too.
        ClearStatements();
        ExecStatement(Translated.SQL, &Translated.Params, false);
        return sq().sqlite3_changes(FDB);
    }
    const std::u16string_view sql = Translated.SQL;
    TStatement stmt(FDB);
    stmt.Stmt = TakeStatement(sql);
    DoBindParams(FDB, stmt.Stmt, sql, Translated.Params);
    while (DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount) == SQLITE_ROW) {
    }
    // Read directly after the run, before another statement on this connection can replace the
    // count.
    const int32_t changes = sq().sqlite3_changes(FDB);
    RecycleStatement(sql, stmt);
    return changes;
}

// ---- Statement cache --------------------------------------------------------------------------

bool TSQLiteConnection::IsCacheable(const TTranslatedQuery& Translated) {
    // In-list tables get new names on every translation, so their statements never come again.
    if (!Translated.Prereqs.empty())
        return false;
    std::u16string_view sql = Translated.SQL;
    // Only blanks are skipped, so a text that opens with a comment counts as not cacheable.
    const size_t start = std::find_if_not(sql.begin(), sql.end(), IsBlankChar) - sql.begin();
    sql.remove_prefix(start);
    // The word must be followed by something that cannot continue it: "select *" matches in either
    // case, "SELECTED" does not, and neither does a bare "SELECT" with nothing after it.
    for (std::u16string_view word : {u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"REPLACE", u"WITH"})
        if (sql.size() > word.size() && KTStr::Same(sql.substr(0, word.size()), word, TStrFold::Ascii) &&
            !IsWordChar(sql[word.size()]))
            return true;
    return false;
}

// Takes the statement out of the cache, so that no ClearStatements can finalise it while it runs.
// The caller owns it and gives it back with RecycleStatement. On a miss Shape is left untouched,
// which tells FetchTranslated to read the columns.
sqlite3_stmt* TSQLiteConnection::TakeStatement(std::u16string_view SQL, TCachedStatement* Shape) {
    const auto it = FStatements.find(std::u16string(SQL));
    if (it == FStatements.end())
        return Prepare(SQL);
    sqlite3_stmt* stmt = it->second.Stmt;
    if (Shape)
        *Shape = std::move(it->second);
    FStatements.erase(it);
    return stmt;
}

// Puts a finished statement back under its SQL text. Whenever that does not work out, Stmt keeps
// ownership and its destructor finalises the statement, so the caller need not check anything.
void TSQLiteConnection::RecycleStatement(std::u16string_view SQL, TStatement& Stmt,
                                         const TCachedStatement* Shape) noexcept {
    if (!Stmt.Stmt || sq().sqlite3_reset(Stmt.Stmt) != SQLITE_OK)
        return;
    // Bindings may refer to values of the query, which is gone by the next run.
    sq().sqlite3_clear_bindings(Stmt.Stmt);
    try {
        if (FStatements.size() >= StatementCacheSize)
            ClearStatements();
        // If the same text is already cached, the present entry stays and this statement is left
        // to its owner. Release comes last, once the entry exists, so no failure before it can
        // lose the statement.
        const auto [it, added] = FStatements.try_emplace(std::u16string(SQL));
        if (added) {
            if (Shape)
                it->second = *Shape;
            it->second.Stmt = Stmt.Release();
        }
    } catch (...) {
        // Out of memory: Stmt finalises the statement, as without a cache.
    }
}

size_t TSQLiteConnection::CachedStatementCount() {
    TLock lock(FSession->Lock);
    return FStatements.size();
}

// Touches only statements at rest: one in use was taken out of the map by TakeStatement.
void TSQLiteConnection::ClearStatements() noexcept {
    for (auto& [sql, cached] : FStatements)
        sq().sqlite3_finalize(cached.Stmt);
    FStatements.clear();
}

// Runs one prepared statement once for each batch row. Three rows that change one record each
// return 3; with Ids given, the three row ids are collected instead and the result stays 0.
int32_t TSQLiteConnection::ExecBatchParams(const TTranslatedQuery& Translated, std::vector<int64_t>* Ids) {
    if (Ids)
        Ids->clear();
    if (Translated.BatchParams.empty())
        return 0;
    int32_t total = 0;
    InSavepoint([&] {
        const std::u16string_view sql = Translated.SQL;
        TStatement stmt(FDB);
        stmt.Stmt = Prepare(sql);
        // Parameters shared by all rows are bound once: sqlite3_reset keeps bindings, so they hold
        // for every later row.
        if (!Translated.Params.empty())
            DoBindParams(FDB, stmt.Stmt, sql, Translated.Params);
        const TBatchParamRows& batch = Translated.BatchParams;
        const size_t rows = batch.size();
        // One buffer a column: a row's text stays bound until the column is bound again.
        std::vector<std::string> texts(batch.ColumnCount());
        for (size_t row = 0; row < rows; ++row) {
            for (size_t column = 0; column < batch.ColumnCount(); ++column)
                BindParam(FDB, stmt.Stmt, sql, batch.Column(column), batch.State(row, column),
                          batch.Value(row, column), &texts[column]);
            while (DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount) == SQLITE_ROW) {
            }
            // Both answers describe the latest insert or change only, so they are taken row by row
            // before the next step.
            if (Ids)
                Ids->push_back(sq().sqlite3_last_insert_rowid(FDB));
            else
                total += sq().sqlite3_changes(FDB);
            // SQLite refuses to bind to a statement that was stepped and not reset. After the last
            // row nothing more is bound, and Finish ends the statement.
            if (row + 1 < rows) {
                const int32_t reset = sq().sqlite3_reset(stmt.Stmt);
                if (reset != SQLITE_OK)
                    RaiseSQLiteError(FDB, reset, sql);
            }
        }
        stmt.Finish(sql);
    });
    return total;
}

// ---- Binding ----------------------------------------------------------------------------------

void TSQLiteConnection::DoBindParams(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL,
                                     const std::vector<TParamBinding>& Params) {
    for (const TParamBinding& param : Params)
        BindParam(DB, Stmt, SQL, param, param.State, param.Value);
}

// ---- Reading ----------------------------------------------------------------------------------

void TSQLiteConnection::DoReadFields(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL,
                                     int32_t RetryCount, int32_t& Status, TDataFieldBuilder& Fields) {
    // The step comes before the columns are read: SQLite may prepare the statement again inside it
    // after a schema change, and the columns could differ from those seen earlier. A result
    // without rows still gets its fields.
    Status = DoStep(DB, Stmt, SQL, RetryCount);
    ReadColumns(Stmt, Fields);
}

void TSQLiteConnection::ReadColumns(sqlite3_stmt* Stmt, TDataFieldBuilder& Fields) {
    const int count = sq().sqlite3_column_count(Stmt);
    Fields.Reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::u16string name =
            AsciiLower(static_cast<const char16_t*>(sq().sqlite3_column_name16(Stmt, i)));
        // SQLite answers null for a column that is an expression, such as count(*), as it has no
        // declared type; the kind is then worked out from an empty string.
        const auto* declared = static_cast<const char16_t*>(sq().sqlite3_column_decltype16(Stmt, i));
        const std::u16string nativeType = declared ? std::u16string(declared) : std::u16string();
        Fields.Add(name, FieldKindOfDeclaredType(nativeType), nativeType);
        // DoReadValue uses a field's index as the SQLite column number, so one missing or extra
        // field would shift all columns after it.
        if (Fields.Count() != i + 1)
            RaiseInternalError(u"DoReadFields", u"data row fields are not parallel to selected columns");
    }
}

namespace {

// Reads the flag as text: N and Y in either case are answered here, and all other text goes to the
// strict conversion, which is asked to report an error. DoReadValue has dealt with NULL before the
// call.
bool ColumnAsBoolean(sqlite3_stmt* Stmt, int Column) {
    const auto* text = reinterpret_cast<const char*>(sq().sqlite3_column_text(Stmt, Column));
    const std::u16string value = KTStr::FromUTF8(text ? text : "");
    if (KTStr::Same(value, u"N", TStrFold::Unicode))
        return false;
    if (KTStr::Same(value, u"Y", TStrFold::Unicode))
        return true;
    bool result = false;
    TDataValue::CheckedFromStr(value, false, result, TValueAccessMode::Error);
    return result;
}

bool IsNumericKind(TFieldKind Kind) {
    return Kind == TFieldKind::Byte || Kind == TFieldKind::Integer || Kind == TFieldKind::Int64 ||
           Kind == TFieldKind::Float;
}

// A numeric read answers 0 for NULL and converts nothing, so the column's type is asked only
// after a zero, the one answer a NULL can hide behind.
template <class T, class Setter>
void StoreNumber(TDataValue& Cell, sqlite3_stmt* Stmt, int Column, T Value, Setter Set) {
    if (Value == T{} && sq().sqlite3_column_type(Stmt, Column) == SQLITE_NULL)
        Cell.Clear(TDataValueState::Null);
    else
        (Cell.*Set)(Value);
}

} // namespace

// Reads one column of the current row into the loader's cell, converting to the kind the cell
// already has. Status must come from the last step, because column values exist only while the
// statement stands on a row.
void TSQLiteConnection::DoReadValue(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string_view SQL, int32_t Status,
                                    const TDataLoader& Loader) {
    if (Status == SQLITE_DONE)
        RaiseSQLiteMsg(u"reader at EOF", SQL);
    if (Status != SQLITE_ROW)
        RaiseSQLiteError(DB, Status, SQL);
    // The field index doubles as the column number; ReadColumns keeps the two in line.
    const int column = Loader.FIndex;
    TDataValue& cell = Loader.Cell();
    // Text and blob reads answer a null pointer for NULL, so the column's type is asked only then.
    const TFieldKind kind = cell.Kind();
    // What remains here is Boolean, DateTime and Unknown. A NULL in such a column is stored as
    // Null before the switch, so the raises for DateTime and Unknown are met only by real values.
    if (kind != TFieldKind::String && kind != TFieldKind::Blob && !IsNumericKind(kind) &&
        sq().sqlite3_column_type(Stmt, column) == SQLITE_NULL) {
        cell.Clear(TDataValueState::Null);
        return;
    }
    switch (kind) {
    case TFieldKind::Unknown:
        RaiseSQLiteMsg(u"cannot read an unknown value kind", SQL);
    case TFieldKind::Boolean:
        cell.SetAsBoolean(ColumnAsBoolean(Stmt, column));
        return;
    case TFieldKind::Byte:
        // Keeps the low byte, so a stored 256 reads as 0. StoreNumber then asks for the type,
        // finds an integer and stores the zero instead of Null.
        StoreNumber(cell, Stmt, column, static_cast<uint8_t>(sq().sqlite3_column_int(Stmt, column) & 0xFF),
                    &TDataValue::SetAsByte);
        return;
    case TFieldKind::Integer:
        StoreNumber(cell, Stmt, column, sq().sqlite3_column_int(Stmt, column), &TDataValue::SetAsInteger);
        return;
    case TFieldKind::Int64:
        StoreNumber(cell, Stmt, column, int64_t{sq().sqlite3_column_int64(Stmt, column)},
                    &TDataValue::SetAsInt64);
        return;
    case TFieldKind::Float:
        StoreNumber(cell, Stmt, column, sq().sqlite3_column_double(Stmt, column), &TDataValue::SetAsDouble);
        return;
    case TFieldKind::DateTime:
        RaiseSQLiteMsg(u"datetime is not supported", SQL);
    case TFieldKind::String: {
        const auto* text = reinterpret_cast<const char*>(sq().sqlite3_column_text(Stmt, column));
        // A null pointer can also mean that the conversion failed, so the type has to confirm
        // NULL.
        if (!text && sq().sqlite3_column_type(Stmt, column) == SQLITE_NULL) {
            cell.Clear(TDataValueState::Null);
            return;
        }
        // Asked after sqlite3_column_text, as the count refers to the form the value was last
        // converted to, here UTF-8. Passing the length keeps text that contains zero characters
        // whole.
        const int bytes = text ? sq().sqlite3_column_bytes(Stmt, column) : 0;
        cell.SetAsUTF8String(text ? std::string_view(text, static_cast<size_t>(bytes)) : std::string_view());
        return;
    }
    case TFieldKind::Blob: {
        const void* data = sq().sqlite3_column_blob(Stmt, column);
        // A zero-length blob gives a null pointer too, so only the type can tell it from NULL.
        if (!data && sq().sqlite3_column_type(Stmt, column) == SQLITE_NULL) {
            cell.Clear(TDataValueState::Null);
            return;
        }
        const int bytes = data ? sq().sqlite3_column_bytes(Stmt, column) : 0;
        if (bytes > 0)
            cell.SetAsBytes(data, bytes);
        return;
    }
    }
    RaiseUnhandledCase(u"DoReadValue", cell.Kind());
}

// ---- Operations -------------------------------------------------------------------------------

void TSQLiteConnection::WithInListTables(const TTranslatedQuery& Translated,
                                         const std::function<void()>& Body) {
    // The tables must exist before Body runs, as its SQL is prepared there and names them.
    CreateInListTables(Translated.Prereqs);
    try {
        Body();
    } catch (...) {
        // Body's own statements are finalised during unwinding, before this handler starts, so
        // none of them still reads the tables being dropped.
        DropInListTables(InListTableNames(Translated.Prereqs));
        throw;
    }
    DropInListTables(InListTableNames(Translated.Prereqs));
}

int32_t TSQLiteConnection::ExecCount(const std::shared_ptr<IWriteQuery>& Query) {
    TLock lock(FSession->Lock);
    const TTranslatedQuery translated = Translate(Query);
    int32_t count = 0;
    WithInListTables(translated, [&] {
        // Runs between the creation and the drop of the tables, so the count is fetched before the
        // drop statements reach the connection.
        count = translated.BatchParams.empty() ? ExecText(translated) : ExecBatchParams(translated, nullptr);
    });
    return count;
}

std::vector<int64_t> TSQLiteConnection::ExecIds(const std::shared_ptr<IInsertQuery>& Query) {
    TLock lock(FSession->Lock);
    const TTranslatedQuery translated = Translate(Query);
    std::vector<int64_t> ids;
    WithInListTables(translated, [&] {
        if (!translated.BatchParams.empty()) {
            ExecBatchParams(translated, &ids);
            return;
        }
        ExecText(translated);
        // A single insert gives one id, the row id SQLite assigned last on this connection; the
        // batch branch collects one for each row.
        ids.push_back(sq().sqlite3_last_insert_rowid(FDB));
    });
    return ids;
}

// Leaves the statement on its first row, or at its end if there is none, with Fields filled. The
// first step is already taken: callers read first and step afterwards.
void TSQLiteConnection::StartQuery(TStatement& Stmt, const TTranslatedQuery& Translated, bool Cached,
                                   int32_t& Status, TDataFieldBuilder& Fields) {
    const std::u16string_view sql = Translated.SQL;
    Stmt.Stmt = Cached ? TakeStatement(sql) : Prepare(sql);
    DoBindParams(FDB, Stmt.Stmt, sql, Translated.Params);
    DoReadFields(FDB, Stmt.Stmt, sql, FBusyRetryCount, Status, Fields);
}

// Reads the whole result into memory. If reading raises, stmt finalises the statement, and a
// cached one is then simply missing from the cache and prepared anew next time.
std::vector<TDataRow> TSQLiteConnection::FetchTranslated(const TTranslatedQuery& Translated) {
    const std::u16string_view sql = Translated.SQL;
    const bool cached = IsCacheable(Translated);
    TStatement stmt(FDB);
    int32_t status = SQLITE_DONE;
    // A cached statement keeps the row shape it read until SQLite prepares it again.
    TCachedStatement shape;
    if (cached) {
        stmt.Stmt = TakeStatement(sql, &shape);
        DoBindParams(FDB, stmt.Stmt, sql, Translated.Params);
        status = DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount);
        // Asked after the step, which is where SQLite prepares again; the final 0 leaves the
        // counter running. A shape stored at count 0 no longer fits once a schema change makes it
        // 1, and the columns are read again.
        const int32_t reprepared = sq().sqlite3_stmt_status(stmt.Stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        // Fields is also unset for a new statement and for one that ExecText put back, which
        // stores no shape.
        if (!shape.Fields || shape.Reprepared != reprepared) {
            TDataFieldBuilder builder;
            ReadColumns(stmt.Stmt, builder);
            shape.Fields = builder.Build();
            shape.RowSize = builder.RowSize();
            shape.Reprepared = reprepared;
        }
    } else {
        TDataFieldBuilder builder;
        StartQuery(stmt, Translated, false, status, builder);
        shape.Fields = builder.Build();
        shape.RowSize = builder.RowSize();
    }
    const TDataFields fields = shape.Fields;
    const int32_t rowSize = shape.RowSize;
    const int32_t fieldCount = static_cast<int32_t>(fields->size());
    std::vector<TDataRow> rows;
    // The first step was taken above, so each round reads the current row and then moves on. An
    // empty result never enters the loop.
    while (status != SQLITE_DONE) {
        TDataRow& row = rows.emplace_back();
        row.Init(rowSize, fields);
        TDataLoader loader;
        for (int32_t i = 0; i < fieldCount; ++i) {
            loader.Init(row, i);
            DoReadValue(FDB, stmt.Stmt, sql, status, loader);
        }
        status = DoStep(FDB, stmt.Stmt, sql, FBusyRetryCount);
    }
    // A cached statement goes back with its shape, so the next run can skip reading the columns.
    // The other kind is finished, and an error from that is raised.
    if (cached)
        RecycleStatement(sql, stmt, &shape);
    else
        stmt.Finish(sql);
    return rows;
}

std::vector<TDataRow> TSQLiteConnection::Fetch(const std::shared_ptr<IReadQuery>& Query) {
    TLock lock(FSession->Lock);
    const TTranslatedQuery translated = Translate(Query);
    std::vector<TDataRow> rows;
    WithInListTables(translated, [&] { rows = FetchTranslated(translated); });
    return rows;
}

std::vector<std::vector<TDataRow>>
TSQLiteConnection::FetchBatch(const std::vector<std::shared_ptr<IReadQuery>>& Queries) {
    std::vector<std::vector<TDataRow>> results;
    results.reserve(Queries.size());
    // Results keep the order of Queries. Fetch takes the lock anew for each one, so another thread
    // may run its own work in between, and a failing query discards the results gathered so far.
    for (const auto& query : Queries)
        results.push_back(Fetch(query));
    return results;
}

// Unlike Fetch, this returns with the statement still open, so statement and in-list tables pass
// to the reader, which has to be closed to free them. The tables are therefore not handled by
// WithInListTables, which would drop them at the end of the call.
std::shared_ptr<IDataReaderImpl> TSQLiteConnection::RunReader(const std::shared_ptr<IReadQuery>& Query) {
    TLock lock(FSession->Lock);
    TTranslatedQuery translated = Translate(Query);
    CreateInListTables(translated.Prereqs);
    try {
        TStatement stmt(FDB);
        TDataFieldBuilder builder;
        int32_t status = SQLITE_DONE;
        // Prepared outside the cache, because the reader keeps the statement for as long as it
        // lives and finalises it itself.
        StartQuery(stmt, translated, false, status, builder);
        // The reader owns the statement and the tables from here on, and keeps the bound values
        // alive: the translation ends with this call, the statement does not.
        auto names = InListTableNames(translated.Prereqs);
        // Moving the parameter vector leaves its elements where they are, so text and blobs bound
        // by pointer stay valid in the reader.
        return KT::MakeShared<TSQLiteDataReaderImpl>(FDB, stmt.Release(), translated.SQL, status,
                                                     FBusyRetryCount, builder, std::move(names), FSession,
                                                     std::move(translated.Params));
    } catch (...) {
        // By now stmt has gone out of scope and finalised its statement, which frees the tables
        // for the drop.
        DropInListTables(InListTableNames(translated.Prereqs));
        throw;
    }
}

// ---- TSQLiteDataReaderImpl --------------------------------------------------------------------

TSQLiteDataReaderImpl::TSQLiteDataReaderImpl(sqlite3* DB, sqlite3_stmt* Stmt, std::u16string SQL,
                                             int32_t StepResult, int32_t RetryCount,
                                             const TDataFieldBuilder& Fields,
                                             std::vector<std::u16string> InListTables,
                                             std::shared_ptr<TSQLiteSession> Session,
                                             std::vector<TParamBinding> BoundValues)
    : FDB(DB), FStmt(Stmt), FSQL(std::move(SQL)), FStepResult(StepResult), FFields(Fields.Build()),
      FRowSize(Fields.RowSize()), FBusyRetryCount(RetryCount), FInListTables(std::move(InListTables)),
      FSession(std::move(Session)), FBoundValues(std::move(BoundValues)) {}

// The first step was taken when the reader was made, so this is right before any Next: true at
// once for an empty result, and true again after Close.
bool TSQLiteDataReaderImpl::GetEOF() {
    std::lock_guard lock(FSession->Lock);
    return FStepResult == SQLITE_DONE;
}

// Call with the session lock held. A reader already at its end passes even on a closed connection,
// since Next then has nothing to do and ReadValue raises its own end-of-data error.
void TSQLiteDataReaderImpl::CheckOpen() const {
    if (FSession->HandleClosed && FStepResult != SQLITE_DONE)
        RaiseSQLiteMsg(u"the reader's connection was closed", FSQL);
}

void TSQLiteDataReaderImpl::Next() {
    std::lock_guard lock(FSession->Lock);
    CheckOpen();
    // At the end it stays put: one more sqlite3_step after SQLITE_DONE would start the query over.
    if (FStepResult != SQLITE_DONE)
        FStepResult = TSQLiteConnection::DoStep(FDB, FStmt, FSQL, FBusyRetryCount);
}

// Reads straight from the statement's current row, so a value has to be fetched before Next moves
// on. The row must already be set up with this reader's fields, as Index serves as the column
// number too.
void TSQLiteDataReaderImpl::ReadValue(int32_t Index, TDataRow* Row) {
    std::lock_guard lock(FSession->Lock);
    CheckOpen();
    TDataLoader loader;
    loader.Init(*Row, Index);
    TSQLiteConnection::DoReadValue(FDB, FStmt, FSQL, FStepResult, loader);
}

// May be called again: the statement is null and the table list empty by then, so nothing is left
// to do.
void TSQLiteDataReaderImpl::Close() {
    std::lock_guard lock(FSession->Lock);
    // Marks the end first, so that whatever happens below, GetEOF answers true, Next does nothing
    // and ReadValue raises.
    FStepResult = SQLITE_DONE;
    // The names are moved out so that a repeated Close cannot drop the same tables again.
    std::vector<std::u16string> tables = std::move(FInListTables);
    FInListTables.clear();
    // Temporary tables vanish with their connection. The last statement of a closed handle frees
    // it when finalised, so its error cannot be asked for afterwards.
    if (FSession->HandleClosed) {
        sq().sqlite3_finalize(std::exchange(FStmt, nullptr));
        return;
    }
    // The statement goes first: a table cannot be dropped while a statement reads it.
    try {
        // Can raise although nothing is wrong with closing, as finalising repeats the error of a
        // failed last step. The tables still have to be dealt with, so the handler does that
        // before passing the error on.
        TSQLiteConnection::DoFin(FDB, FStmt);
    } catch (...) {
        for (const std::u16string& table : tables)
            if (!TSQLiteConnection::DropInListTable(FDB, table))
                FSession->PendingDrops.push_back(table);
        throw;
    }
    // A table that cannot be dropped now, perhaps because another reader is active, is no error
    // here; its name is kept in the session's PendingDrops.
    for (const std::u16string& table : tables)
        if (!TSQLiteConnection::DropInListTable(FDB, table))
            FSession->PendingDrops.push_back(table);
}

void TSQLiteDataReaderImpl::DoDispose() {
    Close();
    TDisposable::DoDispose();
}

void TSQLiteDataReaderImpl::InspectProps(IInspectWriter& Writer) const {
    Writer.Prop(u"SQL", std::u16string_view(FSQL));
    Writer.Prop(u"StepResult", FStepResult);
}
