// The SQL text generator over names and values from outside. Parts: a table name, two column
// names, a bound value, a LIKE text, an explicit literal (those three as UTF-16, lone surrogates
// included), and the kind of statement. A statement the generator writes is one statement of the
// shape it was built as: SQLite's authorizer sees only the actions of that kind on that table and
// those columns, and the placeholders are the bindings the generator gave.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/core/KT.QueryExprAST.h"
#include "data/sqlite/KT.SQLQueryFormatter.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

struct TNames {
    std::string Table, Column, Other;
};

struct TSeen {
    const TNames* Names = nullptr;
    int Kind = SQLITE_SELECT;
    bool Wrong = false;
    std::string What;
};

bool Same(const char* A, const std::string& B) {
    return A != nullptr && sqlite3_stricmp(A, B.c_str()) == 0;
}

// Each action must be the statement's own, on its table and its columns.
int Authorize(void* Context, int Action, const char* Arg1, const char* Arg2, const char*, const char*) {
    auto& seen = *static_cast<TSeen*>(Context);
    const TNames& n = *seen.Names;
    bool fine = false;
    switch (Action) {
    case SQLITE_SELECT:
        fine = true;
        break;
    case SQLITE_READ:
    case SQLITE_UPDATE:
        fine = Same(Arg1, n.Table) && (Same(Arg2, n.Column) || Same(Arg2, n.Other)) &&
               (Action == SQLITE_READ || seen.Kind == SQLITE_UPDATE);
        break;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        fine = Action == seen.Kind && Same(Arg1, n.Table);
        break;
    case SQLITE_FUNCTION:
        // LIKE, and char(0) for a NUL of LIKE text, which cannot stand inside a quoted run.
        fine = Same(Arg2, "like") || Same(Arg2, "char");
        break;
    default:
        break;
    }
    if (!fine) {
        seen.Wrong = true;
        seen.What = std::to_string(Action) + " " + (Arg1 ? Arg1 : "") + " " + (Arg2 ? Arg2 : "");
    }
    return SQLITE_OK;
}

std::string Quoted(const std::string& Name) {
    std::string text = "\"";
    for (const char c : Name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// Names SQLite itself takes as they are: no NUL, not its own, no two columns alike.
bool Usable(const TNames& N) {
    for (const std::string* name : {&N.Table, &N.Column, &N.Other})
        if (name->empty() || name->find('\0') != std::string::npos ||
            sqlite3_strnicmp(name->c_str(), "sqlite_", 7) == 0)
            return false;
    return sqlite3_stricmp(N.Column.c_str(), N.Other.c_str()) != 0 &&
           sqlite3_stricmp(N.Column.c_str(), "rowid") != 0 && sqlite3_stricmp(N.Other.c_str(), "rowid") != 0;
}

TQueryExpr Explicit(const std::u16string& Text) {
    return TQueryExpr(NewExplicitLiteralExpr(TFieldKind::String, TValue(TVariant(Text)), TValueRank::Scalar));
}

std::shared_ptr<IDataQuery> Statement(int Kind, const TNames& N, const std::u16string& Value,
                                      const std::u16string& Like, const std::u16string& Literal) {
    TQueryAlias a;
    const TQueryEntity table = a.Entity(KTStr::FromUTF8(N.Table));
    const TQueryExpr column = a.Field(KTStr::FromUTF8(N.Column));
    const TQueryExpr other = a.Field(KTStr::FromUTF8(N.Other));
    const TQueryExpr where = column == Param(Value) || other.Like(LikePattern()->Value(Like)->AnyText()) ||
                             other == Explicit(Literal);
    switch (Kind) {
    case SQLITE_INSERT:
        return InsertInto(table)->Value(column, Param(Value))->Value(other, Explicit(Literal));
    case SQLITE_UPDATE:
        return UpdateTable(table)->Value(column, Explicit(Literal))->Where(where);
    case SQLITE_DELETE:
        return DeleteFrom(table)->Where(where);
    default:
        return SelectFrom(table)->Select(column)->Where(where);
    }
}

void Check(sqlite3* Db, const TTranslatedQuery& Query, TSeen& Seen) {
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    Seen.Wrong = false;
    const int rc =
        sqlite3_prepare16_v2(Db, Query.SQL.data(), static_cast<int>(Query.SQL.size() * 2), &stmt, &tail);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(Db), KTStr::ToUTF8(Query.SQL).c_str());
        KT_FUZZ_CHECK(rc == SQLITE_OK);
    }
    const bool oneStatement = tail == reinterpret_cast<const char*>(Query.SQL.data()) + Query.SQL.size() * 2;
    const int placeholders = sqlite3_bind_parameter_count(stmt);
    sqlite3_finalize(stmt);
    if (Seen.Wrong || !oneStatement)
        std::fprintf(stderr, "%s\n%s\n", Seen.What.c_str(), KTStr::ToUTF8(Query.SQL).c_str());
    KT_FUZZ_CHECK(!Seen.Wrong);
    KT_FUZZ_CHECK(oneStatement);
    KT_FUZZ_CHECK(static_cast<size_t>(placeholders) == Query.Params.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    TNames names;
    for (std::string* name : {&names.Table, &names.Column, &names.Other})
        *name = KTStr::ToUTF8(KTFuzz::TextOf(parts.Next()));
    const std::u16string value = KTFuzz::Utf16Of(parts.Next());
    const std::u16string like = KTFuzz::Utf16Of(parts.Next());
    const std::u16string literal = KTFuzz::Utf16Of(parts.Next());
    static const int kinds[] = {SQLITE_SELECT, SQLITE_INSERT, SQLITE_UPDATE, SQLITE_DELETE};
    const int kind = kinds[parts.NextByte() % 4];
    if (!Usable(names))
        return 0;

    sqlite3* db = nullptr;
    KT_FUZZ_CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK);
    const std::string create = "create table " + Quoted(names.Table) + " (" + Quoted(names.Column) +
                               " text, " + Quoted(names.Other) + " text)";
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        TSeen seen{&names, kind};
        sqlite3_set_authorizer(db, Authorize, &seen);
        static const auto formatter = KT::MakeShared<TSQLQueryFormatter>();
        TGenPolicy inline_;
        for (const TGenPolicy& policy : {DefaultGenPolicy(), inline_}) {
            TTranslatedQuery query;
            if (KTFuzz::Refusable([&] {
                    query = formatter->Translate(Statement(kind, names, value, like, literal), policy);
                }))
                Check(db, query, seen);
        }
    }
    sqlite3_close(db);
    return 0;
}
