// Scripture search against SQLite FTS5 over the same verses, and word-wrap line counts of a whole
// translation at a new width. The King James text of Debian's bible-kjv is turned into a
// translation file once per run.
#include "data/scripture/CR.BibleText.h"
#include "data/scripture/tests/CR.BibleTestSupport.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace {

class TUnitBuilder final : public IWordWrapBuilder {
public:
    float ScaleFactor(float) override { return 1; }
    std::shared_ptr<IWordWrapBatch> NewBatch(std::u16string_view, double Size, float) override {
        return NewWordWrapBatch(
            [Size](std::u16string_view Text) { return static_cast<float>(Size * Text.size()); });
    }
};

struct TKJV {
    std::string Folder;
    std::shared_ptr<IAppDataAccess> Access;
    std::shared_ptr<IBibleCatalog> Catalog;
    std::shared_ptr<IBibleText> Text;
    sqlite3* FTS = nullptr;
    TWordWrapLists Wraps;

    TKJV() {
        std::vector<TTestBook> books;
        std::vector<TTestVerse> verses;
        if (!ReadKJV(books, verses))
            throw std::runtime_error("bible-kjv is not installed");
        char folder[] = "/tmp/search-bench-XXXXXX";
        Folder = mkdtemp(folder);
        std::filesystem::create_directories(Folder + "/bibles");
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(KTStr::FromUTF8(Folder));
        Access = NewAppDataAccess(NewSQLiteEngine(), roots);
        WriteTestTranslation(*Access, TFilePath(KTStr::FromUTF8(Folder + "/bibles/kjv.crb")), 1, u"KJV",
                             books, verses);
        Catalog = NewBibleCatalog(Access, {TFilePath(KTStr::FromUTF8(Folder + "/bibles")),
                                           TFilePath(KTStr::FromUTF8(Folder + "/b.ini"))});
        auto builder = std::make_shared<TUnitBuilder>();
        Text = NewBibleText(Access, Catalog, builder);
        Wraps = Text->GetWordWrapForTranslation(1, u"F", 10, 1);

        // The same verses in an FTS5 table of their own database.
        sqlite3_open((Folder + "/fts.db").c_str(), &FTS);
        sqlite3_exec(FTS, "create virtual table verses using fts5(text); begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(FTS, "insert into verses (text) values (?)", -1, &insert, nullptr);
        for (const TTestVerse& v : verses) {
            const std::string text = KTStr::ToUTF8(v.Text);
            sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(FTS, "commit", nullptr, nullptr, nullptr);
    }
    ~TKJV() {
        sqlite3_close(FTS);
        std::filesystem::remove_all(Folder);
    }
};

TKJV& KJV() {
    static TKJV kjv;
    return kjv;
}

void BM_FindVerses_TwoWords(benchmark::State& State) {
    auto& kjv = KJV();
    const std::vector<TBibleSearchTerm> terms = {{u"grace", TStrOp::Equals}, {u"truth", TStrOp::Equals}};
    size_t found = 0;
    for (auto _ : State)
        found = kjv.Text->FindVerses(1, terms, nullptr).size();
    State.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_FindVerses_TwoWords)->Unit(benchmark::kMillisecond);

void BM_FTS5_TwoWords(benchmark::State& State) {
    auto& kjv = KJV();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(kjv.FTS, "select rowid from verses where verses match 'grace AND truth'", -1, &query,
                       nullptr);
    size_t found = 0;
    for (auto _ : State) {
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    State.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_FTS5_TwoWords)->Unit(benchmark::kMillisecond);

// Every verse's lines at a width not seen before, from the lists the cache answered.
void BM_LineCountOfEveryVerse(benchmark::State& State) {
    auto& kjv = KJV();
    float width = 300;
    int64_t lines = 0;
    for (auto _ : State) {
        width += 0.5f;
        lines = 0;
        for (const TBytes& list : kjv.Wraps)
            lines += WordWrapListLineCount(list, width, 5);
        benchmark::DoNotOptimize(lines);
    }
    State.counters["verses"] = static_cast<double>(kjv.Wraps.size());
}
BENCHMARK(BM_LineCountOfEveryVerse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
