// The data layer against SQLite's C interface, the road a user would otherwise take, on a database
// file in a temporary folder: fetching 100,000 rows (id, title, size, score) with one bound
// parameter, and inserting 100,000 such rows in one transaction.
//
//   raw          prepared statement, bind, step; fetched rows become records (UTF-8 titles)
//   layer        engine configuration, context, data source and a select (FetchRows, rows of the
//                data layer) or one insert whose parameters are batch parameters (one run a row)
//   layer-rows   inserts only: one insert query with reusable parameters, run once a row
//
// The library's own road, one object at a time, on the song library's schema (10,000 rows):
//   song-insert  raw: one prepared insert reused in one transaction; models: an insert through
//                the generated song model for each row, each in its own write bracket inside one
//                transaction, with the revision writer watching the source
//   song-fetch   raw: one prepared select by rowid reused; models: a select through the model and
//                TryFetchOne for each key
//
// Both roads open their connection once, outside the timing, with the engine's modes (journal
// delete, synchronous full). After the table, the least real time of each row divided by that of
// raw is printed per case.
#include "base/core/KT.Utf8.h"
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
        Check(FDB, sqlite3_open_v2(Path.c_str(), &FDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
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

void RawInsert(TRawDatabase& DB) {
    const TInput& input = Input();
    DB.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* stmt = nullptr;
    Check(DB.Handle(),
          sqlite3_prepare_v2(DB.Handle(), "insert into songs (title, size, score) values (?, ?, ?)", -1,
                             &stmt, nullptr));
    for (int i = 0; i < RowCount; ++i) {
        sqlite3_bind_text(stmt, 1, input.Titles8[i].data(), static_cast<int>(input.Titles8[i].size()),
                          SQLITE_STATIC);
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

std::shared_ptr<IDataSource> LayerSource(const std::string& Path) {
    static const std::shared_ptr<IDataEngine> engine = NewSQLiteEngine();
    const auto config =
        engine->NewConfig(TFilePath(KTStr::FromUTF8(Path)), {TDataOpen::AllowCreate}, TICULocaleID::Root());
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

// ---- One object at a time on the song library ---------------------------------------------------

constexpr int SongCount = 10000;

// The song library ("Songs.db", the name its models know it by) in its own folder.
std::string SongFile(const std::string& Folder_) { return Folder().At(Folder_ + "/Songs.db"); }

std::shared_ptr<IDataSource> SongLibrary(const std::string& Folder_) {
    std::filesystem::create_directories(Folder().At(Folder_));
    auto source = LayerSource(SongFile(Folder_));
    static const std::shared_ptr<IDataEngine> engine = NewSQLiteEngine();
    engine->InitIfEmpty(source, Songs_DDL());
    return source;
}

// The song schema names the layer's text collation; a raw connection gets a plain case-blind one.
int CompareCaseBlind(void*, int LenA, const void* A, int LenB, const void* B) {
    const int result = sqlite3_strnicmp(static_cast<const char*>(A), static_cast<const char*>(B), std::min(LenA, LenB));
    return result != 0 ? result : LenA - LenB;
}

void AddCollation(sqlite3* DB) {
    Check(DB, sqlite3_create_collation_v2(DB, "UTF8_U_CI", SQLITE_UTF8, nullptr, CompareCaseBlind, nullptr));
}

void RawSongInsert(sqlite3* DB) {
    const TInput& input = Input();
    Check(DB, sqlite3_exec(DB, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt* stmt = nullptr;
    Check(DB, sqlite3_prepare_v2(DB, "insert into song (title) values (?)", -1, &stmt, nullptr));
    for (int i = 0; i < SongCount; ++i) {
        sqlite3_bind_text(stmt, 1, input.Titles8[i].data(), static_cast<int>(input.Titles8[i].size()), SQLITE_STATIC);
        Check(DB, sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    Check(DB, sqlite3_exec(DB, "COMMIT", nullptr, nullptr, nullptr));
}

void ModelSongInsert(const std::shared_ptr<IDataSource>& Source) {
    const TInput& input = Input();
    TTransactionScope scope;
    Source->BeginTransaction(scope);
    for (int i = 0; i < SongCount; ++i) {
        Source->BeginWrite();
        SongsMdl::song song;
        Source->Exec(InsertInto(song.Entity(Source))->Value(song.title(), Param(input.Titles[i])));
        Source->EndWrite();
    }
    scope.Commit();
}

void BM_SongInsertRaw(benchmark::State& State) {
    SongLibrary("songs-raw");
    TRawDatabase db(SongFile("songs-raw"));
    AddCollation(db.Handle());
    for (auto _ : State) {
        State.PauseTiming();
        db.Exec("delete from song");
        State.ResumeTiming();
        RawSongInsert(db.Handle());
    }
}

void BM_SongInsertModels(benchmark::State& State) {
    auto source = SongLibrary("songs-models");
    static const std::shared_ptr<IDataEngine> engine = NewSQLiteEngine();
    const auto writer = NewRevisionWriter(engine);
    writer->Enroll(source, TRevisionMdl::Songs);
    for (auto _ : State) {
        State.PauseTiming();
        source->Exec(RawWrite(u"delete from song"));
        State.ResumeTiming();
        ModelSongInsert(source);
    }
}

// The song library with SongCount rows, made once.
const std::string& SongFetchDatabase() {
    static const std::string path = [] {
        ModelSongInsert(SongLibrary("songs-fetch"));
        return SongFile("songs-fetch");
    }();
    return path;
}

void BM_SongFetchRaw(benchmark::State& State) {
    TRawDatabase db(SongFetchDatabase());
    sqlite3_stmt* stmt = nullptr;
    Check(db.Handle(), sqlite3_prepare_v2(db.Handle(), "select rowid, title from song where rowid = ?", -1, &stmt, nullptr));
    for (auto _ : State) {
        for (int64_t id = 1; id <= SongCount; ++id) {
            sqlite3_bind_int64(stmt, 1, id);
            Check(db.Handle(), sqlite3_step(stmt), SQLITE_ROW);
            const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            TSongRecord record{sqlite3_column_int64(stmt, 0),
                               std::string(title, static_cast<size_t>(sqlite3_column_bytes(stmt, 1))), 0, 0};
            benchmark::DoNotOptimize(record.Title.data());
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
}

void BM_SongFetchModels(benchmark::State& State) {
    auto source = LayerSource(SongFetchDatabase());
    for (auto _ : State) {
        for (int64_t id = 1; id <= SongCount; ++id) {
            SongsMdl::song song;
            auto row = source->TryFetchOne(
                SelectFrom(song.Entity(source))->Select(song.rowid())->Select(song.title())->Where(song.rowid() == Param(id)));
            if (!row)
                throw std::runtime_error("missing song");
            benchmark::DoNotOptimize(row.get());
        }
    }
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
    Register("fetch/raw", BM_FetchRaw);
    Register("fetch/layer", BM_FetchLayer);
    Register("insert/raw", BM_InsertRaw);
    Register("insert/layer", BM_InsertLayer);
    Register("insert/layer-rows", BM_InsertLayerRows);
    Register("song-insert/raw", BM_SongInsertRaw);
    Register("song-insert/models", BM_SongInsertModels);
    Register("song-fetch/raw", BM_SongFetchRaw);
    Register("song-fetch/models", BM_SongFetchModels);
    TRatioReporter reporter("raw", "least real time relative to raw SQLite (goal for layer: at most 1.50)",
                            true);
    return RunInterleaved(argc, argv, reporter);
}
