// The data layer against SQLite's C interface, the road a user would otherwise take, on a database
// file in a temporary folder: fetching 100,000 rows (id, title, size, score) with one bound
// parameter, and inserting 100,000 such rows in one transaction.
//
//   raw          prepared statement, bind, step; fetched rows become records (UTF-8 titles)
//   layer        engine configuration, context, data source and a select (FetchRows, rows of the
//                data layer) or one insert whose parameters are batch parameters (one run a row)
//   layer-rows   inserts only: one insert query with reusable parameters, run once a row
//
// Saving objects one at a time, as the library does, on the song table of the song library
// (created from its schema, the system's collation registered on both roads):
//
//   save-one/raw     10,000 rows, one prepared insert reused, in one transaction
//   save-one/models  10,000 rows, each a new insert query through the generated song model, in
//                    its own write bracket inside one transaction, with the revision writer
//                    watching the source (one revision bump at the commit)
//   fetch-one/raw    10,000 fetches of one row by its key, one prepared select reused
//   fetch-one/models 10,000 fetches of one row by its key, each a new select query through the
//                    song model (FetchOne)
//
// Both roads open their connection once, outside the timing, with the engine's modes (journal
// delete, synchronous full); fetch-one-wal repeats the keyed fetches on a copy in WAL mode. After the table,
// the least real time of each row divided by that of raw is printed per case.
#include "base/core/KT.Utf8.h"
#include "base/i18n/KT.Collator.h"
#include "base/synchronization/KT.Sync.h"
#include "base/threading/KT.MainThread.h"
#include "base/types/KT.Base.h"
#include "bench/BenchRatio.h"
#include "data/models/Songs_Model.h"
#include "data/revisions/CR.RevisionWriter.h"
#include "data/schema/Songs_DDL.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int RowCount = 100000;

struct TSongRecord {
    int64_t Id;
    std::string Title;
    int64_t Size;
    double Score;
};

struct TSongsModel {
    TEntityRef Ref;
    TQueryEntity Entity() { return TQueryEntity::Of(Ref, u"songs"); }
    TQueryExpr Id() { return Ref.Field(u"songs", u"id"); }
    TQueryExpr Title() { return Ref.Field(u"songs", u"title"); }
    TQueryExpr Size() { return Ref.Field(u"songs", u"size"); }
    TQueryExpr Score() { return Ref.Field(u"songs", u"score"); }
};

constexpr const char* SongsDDL =
    "create table if not exists songs (id integer primary key, title text, size integer, score double)";

// The rows every insert writes, in both encodings.
struct TInput {
    std::vector<std::u16string> Titles;
    std::vector<std::string> Titles8;
    std::vector<int64_t> Sizes;
    std::vector<double> Scores;

    TInput() {
        for (int i = 0; i < RowCount; ++i) {
            Titles8.push_back("Song number " + std::to_string(i));
            Titles.push_back(KTStr::FromUTF8(Titles8.back()));
            Sizes.push_back(int64_t{i} * 37 % 100000);
            Scores.push_back(i * 0.5);
        }
    }
};

const TInput& Input() {
    static const TInput input;
    return input;
}

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-data-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string At(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

const TTempFolder& Folder() {
    static const TTempFolder folder;
    return folder;
}

// ---- Raw SQLite ---------------------------------------------------------------------------------

void Check(sqlite3* DB, int Result, int Expected = SQLITE_OK) {
    if (Result != Expected)
        throw std::runtime_error(sqlite3_errmsg(DB));
}

class TRawDatabase {
public:
    explicit TRawDatabase(const std::string& Path) {
        // The layer opens its connections without SQLite's per-call mutex (each connection is
        // serialised by the layer's own session lock): so does its peer.
        Check(FDB,
              sqlite3_open_v2(Path.c_str(), &FDB,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr));
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    }
    ~TRawDatabase() { sqlite3_close_v2(FDB); }
    TRawDatabase(const TRawDatabase&) = delete;
    TRawDatabase& operator=(const TRawDatabase&) = delete;

    void Exec(const char* SQL) { Check(FDB, sqlite3_exec(FDB, SQL, nullptr, nullptr, nullptr)); }
    sqlite3* Handle() const { return FDB; }

private:
    sqlite3* FDB = nullptr;
};

std::vector<TSongRecord> RawFetch(sqlite3* DB) {
    sqlite3_stmt* stmt = nullptr;
    Check(DB, sqlite3_prepare_v2(DB, "select id, title, size, score from songs where size >= ?", -1, &stmt,
                                 nullptr));
    sqlite3_bind_int64(stmt, 1, 0);
    std::vector<TSongRecord> rows;
    int result;
    while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        rows.push_back({sqlite3_column_int64(stmt, 0),
                        std::string(title, static_cast<size_t>(sqlite3_column_bytes(stmt, 1))),
                        sqlite3_column_int64(stmt, 2), sqlite3_column_double(stmt, 3)});
    }
    Check(DB, result, SQLITE_DONE);
    sqlite3_finalize(stmt);
    return rows;
}

// The titles are converted from UTF-16 to UTF-8 inside the timing, as the layer converts its text
// parameters.
void RawInsert(TRawDatabase& DB) {
    const TInput& input = Input();
    std::string title;
    DB.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* stmt = nullptr;
    Check(DB.Handle(),
          sqlite3_prepare_v2(DB.Handle(), "insert into songs (title, size, score) values (?, ?, ?)", -1,
                             &stmt, nullptr));
    for (int i = 0; i < RowCount; ++i) {
        title = KTStr::ToUTF8(input.Titles[i]);
        sqlite3_bind_text(stmt, 1, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, input.Sizes[i]);
        sqlite3_bind_double(stmt, 3, input.Scores[i]);
        Check(DB.Handle(), sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    DB.Exec("COMMIT");
}

// The fetch database, filled once.
const std::string& FetchDatabase() {
    static const std::string path = [] {
        const std::string file = Folder().At("fetch.db");
        TRawDatabase db(file);
        db.Exec(SongsDDL);
        RawInsert(db);
        return file;
    }();
    return path;
}

// ---- Data layer ---------------------------------------------------------------------------------

std::shared_ptr<IDataSource> LayerSource(const std::string& Path, bool WAL = false) {
    static const std::shared_ptr<IDataEngine> engine = NewSQLiteEngine();
    const auto config =
        engine->NewConfig(TFilePath(KTStr::FromUTF8(Path)), {TDataOpen::AllowCreate}, TICULocaleID::Root());
    if (WAL)
        std::dynamic_pointer_cast<ISQLiteConfig>(config)->SetJournalMode(TJournalMode::WAL);
    auto source = NewDataSource(engine->NewContext(config));
    source->Open();
    return source;
}

std::vector<TDataRow> LayerFetch(IDataSource& Source) {
    TSongsModel songs;
    return Source.FetchRows(SelectFrom(songs.Entity())
                                ->Select(songs.Id())
                                ->Select(songs.Title())
                                ->Select(songs.Size())
                                ->Select(songs.Score())
                                ->Where(songs.Size() >= Param(int64_t{0})));
}

void LayerInsertBatch(IDataSource& Source) {
    const TInput& input = Input();
    TSongsModel songs;
    TTransactionScope scope;
    Source.BeginTransaction(scope);
    Source.Exec(InsertInto(songs.Entity())
                    ->Value(songs.Title(), BatchParam(input.Titles))
                    ->Value(songs.Size(), BatchParam(input.Sizes))
                    ->Value(songs.Score(), BatchParam(input.Scores)));
    scope.Commit();
}

void LayerInsertRows(IDataSource& Source) {
    const TInput& input = Input();
    TSongsModel songs;
    auto title = NewParam(std::u16string());
    auto size = NewParam(int64_t{0});
    auto score = NewParam(0.0);
    const auto insert = InsertInto(songs.Entity())
                            ->Value(songs.Title(), title)
                            ->Value(songs.Size(), size)
                            ->Value(songs.Score(), score);
    TTransactionScope scope;
    Source.BeginTransaction(scope);
    for (int i = 0; i < RowCount; ++i) {
        title->SetValue(input.Titles[i]);
        size->SetValue(input.Sizes[i]);
        score->SetValue(input.Scores[i]);
        Source.Exec(insert);
    }
    scope.Commit();
}

// ---- One row at a time: the song library ---------------------------------------------------------

constexpr int SongCount = 10000;

std::shared_ptr<IDataEngine> Engine() {
    static const std::shared_ptr<IDataEngine> engine = NewSQLiteEngine();
    return engine;
}

// A song library file ("Songs.db", as the model knows it) in its own folder, created from its
// schema through the engine.
std::string SongLibrary(const std::string& Name) {
    std::filesystem::create_directories(Folder().At(Name));
    const std::string path = Folder().At(Name) + "/Songs.db";
    auto source = LayerSource(path);
    Engine()->InitIfEmpty(source, Songs_DDL());
    return path;
}

// The raw road with the system's collation, which the song table's indexes use.
class TRawSongs : public TRawDatabase {
public:
    explicit TRawSongs(const std::string& Path)
        : TRawDatabase(Path), FCollator(NewCollator(TICULocaleID::Root(), true, {})) {
        Check(Handle(), sqlite3_create_collation(Handle(), "UTF8_U_CI", SQLITE_UTF8, FCollator.get(),
                                                 CollateUTF8Callback));
    }

private:
    std::shared_ptr<ICollator> FCollator;
};

void RawSaveOne(TRawSongs& DB) {
    const TInput& input = Input();
    std::string title;
    DB.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* stmt = nullptr;
    Check(DB.Handle(), sqlite3_prepare_v2(
                           DB.Handle(), "insert into song (title, author, layout_revision) values (?, ?, ?)",
                           -1, &stmt, nullptr));
    for (int i = 0; i < SongCount; ++i) {
        title = KTStr::ToUTF8(input.Titles[i]);
        sqlite3_bind_text(stmt, 1, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "Anon", 4, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 3, input.Sizes[i]);
        Check(DB.Handle(), sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    DB.Exec("COMMIT");
}

void ModelsSaveOne(const std::shared_ptr<IDataSource>& DB) {
    const TInput& input = Input();
    TTransactionScope transaction;
    DB->BeginTransaction(transaction);
    for (int i = 0; i < SongCount; ++i) {
        TWriteScope write;
        DB->BeginWrite(write);
        SongsMdl::song song;
        DB->Exec(InsertInto(song.Entity(DB))
                     ->Value(song.title(), Param(input.Titles[i]))
                     ->Value(song.author(), Param(std::u16string(u"Anon")))
                     ->Value(song.layout_revision(), Param(input.Sizes[i])));
        write.EndWrite();
    }
    transaction.Commit();
}

int64_t RawFetchOne(sqlite3* DB) {
    sqlite3_stmt* stmt = nullptr;
    Check(DB, sqlite3_prepare_v2(DB, "select rowid, title, author, layout_revision from song where rowid = ?",
                                 -1, &stmt, nullptr));
    int64_t total = 0;
    for (int i = 1; i <= SongCount; ++i) {
        sqlite3_bind_int64(stmt, 1, i);
        Check(DB, sqlite3_step(stmt), SQLITE_ROW);
        const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const std::string copy(title, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
        total += sqlite3_column_int64(stmt, 3) + static_cast<int64_t>(copy.size());
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return total;
}

int64_t ModelsFetchOne(const std::shared_ptr<IDataSource>& DB) {
    int64_t total = 0;
    for (int i = 1; i <= SongCount; ++i) {
        SongsMdl::song song;
        const auto row = DB->FetchOne(SelectFrom(song.Entity(DB))
                                          ->Select(song.rowid())
                                          ->Select(song.title())
                                          ->Select(song.author())
                                          ->Select(song.layout_revision())
                                          ->Where(song.rowid() == Param(int64_t{i})));
        total +=
            row->GetByIndex(3).GetAsInt64() + static_cast<int64_t>(row->GetByIndex(1).GetAsString().size());
    }
    return total;
}

// The song library of the fetches, filled once.
const std::string& FetchSongs() {
    static const std::string path = [] {
        const std::string file = SongLibrary("fetch-songs");
        TRawSongs db(file);
        RawSaveOne(db);
        return file;
    }();
    return path;
}

// ---- Benchmarks ---------------------------------------------------------------------------------

void CheckCount(size_t Count) {
    if (Count != RowCount)
        throw std::runtime_error("unexpected row count");
}

void BM_FetchRaw(benchmark::State& State) {
    TRawDatabase db(FetchDatabase());
    for (auto _ : State) {
        auto rows = RawFetch(db.Handle());
        CheckCount(rows.size());
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_FetchLayer(benchmark::State& State) {
    auto source = LayerSource(FetchDatabase());
    for (auto _ : State) {
        auto rows = LayerFetch(*source);
        CheckCount(rows.size());
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_InsertRaw(benchmark::State& State) {
    TRawDatabase db(Folder().At("insert-raw.db"));
    db.Exec(SongsDDL);
    for (auto _ : State) {
        State.PauseTiming();
        db.Exec("delete from songs");
        State.ResumeTiming();
        RawInsert(db);
    }
}

void RunLayerInsert(benchmark::State& State, const std::string& File, void (*Insert)(IDataSource&)) {
    auto source = LayerSource(Folder().At(File));
    source->Exec(RawWrite(KTStr::FromUTF8(SongsDDL)));
    for (auto _ : State) {
        State.PauseTiming();
        source->Exec(RawWrite(u"delete from songs"));
        State.ResumeTiming();
        Insert(*source);
    }
}

void BM_InsertLayer(benchmark::State& State) {
    RunLayerInsert(State, "insert-layer.db", LayerInsertBatch);
}

void BM_InsertLayerRows(benchmark::State& State) {
    RunLayerInsert(State, "insert-layer-rows.db", LayerInsertRows);
}

void BM_SaveOneRaw(benchmark::State& State) {
    TRawSongs db(SongLibrary("save-raw"));
    for (auto _ : State) {
        State.PauseTiming();
        db.Exec("delete from song");
        State.ResumeTiming();
        RawSaveOne(db);
    }
}

void BM_SaveOneModels(benchmark::State& State) {
    const std::string path = SongLibrary("save-models");
    auto source = LayerSource(path);
    const auto revisions = NewRevisionWriter(Engine());
    revisions->Enroll(source, TRevisionMdl::Songs);
    for (auto _ : State) {
        State.PauseTiming();
        {
            // Inside a transaction, as every write the revision writer watches must be.
            TTransactionScope transaction;
            source->BeginTransaction(transaction);
            source->Exec(RawWrite(u"delete from song"));
            transaction.Commit();
        }
        State.ResumeTiming();
        ModelsSaveOne(source);
    }
}

void BM_FetchOneRaw(benchmark::State& State) {
    TRawSongs db(FetchSongs());
    for (auto _ : State)
        benchmark::DoNotOptimize(RawFetchOne(db.Handle()));
}

void BM_FetchOneModels(benchmark::State& State) {
    auto source = LayerSource(FetchSongs());
    for (auto _ : State)
        benchmark::DoNotOptimize(ModelsFetchOne(source));
}

// The same fetches on a copy of the library in WAL mode, for the choice of journal mode: a read
// then takes no file lock of its own.
const std::string& FetchSongsWAL() {
    static const std::string path = [] {
        std::filesystem::create_directories(Folder().At("fetch-songs-wal"));
        const std::string file = Folder().At("fetch-songs-wal") + "/Songs.db";
        std::filesystem::copy_file(FetchSongs(), file);
        TRawSongs db(file);
        db.Exec("PRAGMA journal_mode=WAL");
        return file;
    }();
    return path;
}

void BM_FetchOneRawWAL(benchmark::State& State) {
    TRawSongs db(FetchSongsWAL());
    for (auto _ : State)
        benchmark::DoNotOptimize(RawFetchOne(db.Handle()));
}

void BM_FetchOneModelsWAL(benchmark::State& State) {
    auto source = LayerSource(FetchSongsWAL(), true);
    for (auto _ : State)
        benchmark::DoNotOptimize(ModelsFetchOne(source));
}

double Least(const std::vector<double>& V) {
    return *std::min_element(V.begin(), V.end());
}

void Register(const std::string& Name, void (*Fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(Name.c_str(), Fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ComputeStatistics("min", Least)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv) {
    KT::TLibraryScope library;
    TThread::SetMainThreadID(GetCurrentThreadId()); // as the program does at start-up
    Register("fetch/raw", BM_FetchRaw);
    Register("fetch/layer", BM_FetchLayer);
    Register("insert/raw", BM_InsertRaw);
    Register("insert/layer", BM_InsertLayer);
    Register("insert/layer-rows", BM_InsertLayerRows);
    Register("save-one/raw", BM_SaveOneRaw);
    Register("save-one/models", BM_SaveOneModels);
    Register("fetch-one/raw", BM_FetchOneRaw);
    Register("fetch-one/models", BM_FetchOneModels);
    Register("fetch-one-wal/raw", BM_FetchOneRawWAL);
    Register("fetch-one-wal/models", BM_FetchOneModelsWAL);
    TRatioReporter reporter(
        "raw",
        "least real time relative to raw SQLite (goal for layer: at most 1.50; for models: at "
        "most 2.00)",
        true);
    return RunInterleaved(argc, argv, reporter);
}
