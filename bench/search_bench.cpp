// Scripture search against SQLite FTS5 over the same verses (words, and quoted phrases: the verses
// holding every word of the phrase, then the phrase test on each verse's text), word-wrap line
// counts of a whole translation at a new width, and keyword search per keystroke over 10,000
// generated songs against FTS5 prefix queries over the same words in the same database. The King
// James text of Debian's bible-kjv is turned into a translation file once per run.
#include "base/containers/KT.Int64List.h"
#include "data/schema/Keys_DDL.h"
#include "data/scripture/CR.BibleText.h"
#include "data/scripture/tests/CR.BibleTestSupport.h"
#include "data/search/KT.SearchUtils.h"
#include "data/search/KT.WordKeys.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <stdlib.h>

namespace {

// Measures a text as its size times its number of UTF-16 units, so the wrap lists need no font: at
// size 10 a word of five units is 50 wide. The font name and the scale are ignored.
class TUnitBuilder final : public IWordWrapBuilder {
public:
    float ScaleFactor(float) override { return 1; }
    std::shared_ptr<IWordWrapBatch> NewBatch(std::u16string_view, double Size, float) override {
        // The lambda holds Size by value, since the batch may call it after NewBatch has returned.
        return NewWordWrapBatch(
            [Size](std::u16string_view Text) { return static_cast<float>(Size * Text.size()); });
    }
};

// Everything the scripture rows share, built once: the translation file with its catalogue and
// text, its wrap lists, and the FTS5 database holding the same verses in the same folder.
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
        // Throwing here leaves the static in KJV() unbuilt, so a later call would try the
        // construction again.
        if (!ReadKJV(books, verses))
            throw std::runtime_error("bible-kjv is not installed");
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/search-bench-XXXXXX";
        Folder = mkdtemp(folder);
        std::filesystem::create_directories(Folder + "/bibles");
        TcrAppDataRootPaths roots;
        // All the roots lead to the temporary folder, which keeps the run's files in one place
        // that the destructor can remove whole.
        for (auto& root : roots)
            root = TFilePath(KTStr::FromUTF8(Folder));
        Access = NewAppDataAccess(NewSQLiteEngine(), roots);
        // The translation gets the number 1, by which the calls below and the benchmarks ask for
        // it. Its file is written before the catalogue is built on the folder.
        WriteTestTranslation(*Access, TFilePath(KTStr::FromUTF8(Folder + "/bibles/kjv.crb")), 1, u"KJV",
                             books, verses);
        Catalog = NewBibleCatalog(Access, {TFilePath(KTStr::FromUTF8(Folder + "/bibles")),
                                           TFilePath(KTStr::FromUTF8(Folder + "/b.ini"))});
        auto builder = std::make_shared<TUnitBuilder>();
        Text = NewBibleText(Access, Catalog, builder);
        // The lists are made here, once, so that BM_LineCountOfEveryVerse times the counting of
        // lines and not the measuring of text.
        Wraps = Text->GetWordWrapForTranslation(1, u"F", 10, 1);

        // The same verses in an FTS5 table of their own database.
        sqlite3_open((Folder + "/fts.db").c_str(), &FTS);
        // The table is created first, then one transaction is opened for all the inserts; without
        // it SQLite would commit after each verse.
        sqlite3_exec(FTS, "create virtual table verses using fts5(text); begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(FTS, "insert into verses (text) values (?)", -1, &insert, nullptr);
        for (const TTestVerse& v : verses) {
            const std::string text = KTStr::ToUTF8(v.Text);
            // The length is in UTF-8 bytes, without the terminator. SQLITE_TRANSIENT makes SQLite
            // take its own copy, as the binding outlives this pass's string.
            sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A statement has to be reset before it can be bound and run again.
            sqlite3_reset(insert);
        }
        // A statement left unfinalized would make sqlite3_close in the destructor refuse with a
        // busy error.
        sqlite3_finalize(insert);
        sqlite3_exec(FTS, "commit", nullptr, nullptr, nullptr);
    }
    ~TKJV() {
        sqlite3_close(FTS);
        std::filesystem::remove_all(Folder);
    }
};

// The fixture is built by the first benchmark that asks for it and kept until the program ends, so
// a run filtered to the song rows does without the King James text.
TKJV& KJV() {
    static TKJV kjv;
    return kjv;
}

void BM_FindVerses_TwoWords(benchmark::State& State) {
    auto& kjv = KJV();
    // The terms stand outside the loop, so only the search itself is timed. Both have to occur in
    // a verse, as with the AND of the FTS5 row.
    const std::vector<TBibleSearchTerm> terms = {{u"grace", TStrOp::Equals}, {u"truth", TStrOp::Equals}};
    size_t found = 0;
    for (auto _ : State)
        found = kjv.Text->FindVerses(1, terms, nullptr).size();
    // The number of verses goes out beside the time, so that the two engines' answers can be
    // compared as well as their speed.
    State.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_FindVerses_TwoWords)->Unit(benchmark::kMillisecond);

void BM_FTS5_TwoWords(benchmark::State& State) {
    auto& kjv = KJV();
    // Prepared once: compiling the SQL and planning it stay out of the timing.
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(kjv.FTS, "select rowid from verses where verses match 'grace AND truth'", -1, &query,
                       nullptr);
    size_t found = 0;
    for (auto _ : State) {
        // Counting starts again at zero each time, so the counter shows one query's verses and not
        // the sum over the iterations.
        found = 0;
        // SQLite produces rows as they are stepped to, so the whole answer has to be stepped
        // through for its full cost to be counted.
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    State.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_FTS5_TwoWords)->Unit(benchmark::kMillisecond);

// Phrases with common words, first words repeated, and words that never stand together.
const char* const Phrases[] = {"the the",
                               "of the",
                               "and the",
                               "in the beginning",
                               "and it came to pass",
                               "the lord",
                               "thus saith the lord",
                               "holy holy holy",
                               "holy holy lord",
                               "holy holy is",
                               "grace and truth",
                               "son of man",
                               "let there be light",
                               "fear not",
                               "the kingdom of heaven",
                               "i am that i am",
                               "verily verily i say unto you",
                               "the word of the lord",
                               "unto the lord",
                               "lord god almighty",
                               "the lord is my shepherd",
                               "and he said",
                               "god so loved",
                               "light darkness"};

// A quoted phrase: the verses holding each of its words through the word index, then the phrase
// test on the text of each.
size_t FindPhrase(TKJV& KJV, const TktSearchData& Search, const std::vector<TBibleSearchTerm>& Terms,
                  const std::vector<TScriptureID>& IDs) {
    size_t found = 0;
    // The word index tells which words a verse holds, not where they stand. For "holy holy is" it
    // also gives verses with the two words far apart, which the phrase test then drops.
    for (int32_t key : KJV.Text->FindVerses(1, Terms, nullptr)) {
        // A binary search, which needs IDs in ascending order of VerseKey.
        const auto at = std::lower_bound(IDs.begin(), IDs.end(), key,
                                         [](TScriptureID ID, int32_t Key) { return VerseKey(ID) < Key; });
        // The search gives the first verse not below the key: with keys 10, 20 and 30, looking for
        // 25 lands on 30, and the comparison rejects it. The test against the end comes first, so
        // that the end is not dereferenced.
        if (at != IDs.end() && VerseKey(*at) == key &&
            Search.FoundAllPhrasesInText(KJV.Text->GetText(ScriptureIDToRef(*at)), nullptr))
            ++found;
    }
    return found;
}

void BM_Phrase(benchmark::State& State) {
    auto& kjv = KJV();
    // The benchmark's argument is the index into Phrases, so the rows of both engines with the
    // same number search for the same phrase.
    const char* phrase = Phrases[State.range(0)];
    // The quotation marks make it a phrase: fear not is passed on as "fear not", quotes included.
    // Parsing it is outside the timing.
    const TktSearchData search(u"\"" + KTStr::FromUTF8(phrase) + u"\"", 0);
    std::vector<TBibleSearchTerm> terms;
    for (const TktSearchWord& word : search.Words())
        terms.push_back({word.Text, TStrOp::Equals});
    TBibleTranslation translation;
    kjv.Catalog->TryGetTranslation(1, translation);
    // A reference into the local translation, which therefore has to live until the loop is done.
    const std::vector<TScriptureID>& ids = translation.FScriptureIDs;
    size_t found = 0;
    for (auto _ : State)
        found = FindPhrase(kjv, search, terms, ids);
    State.SetLabel(phrase);
    State.counters["verses"] = static_cast<double>(found);
}
// DenseRange includes both ends, hence the minus one: 24 phrases give the arguments 0 to 23. A
// phrase added to the list gets its row here and in the FTS5 benchmark without further change.
BENCHMARK(BM_Phrase)->DenseRange(0, std::size(Phrases) - 1)->Unit(benchmark::kMillisecond);

void BM_FTS5_Phrase(benchmark::State& State) {
    auto& kjv = KJV();
    const char* phrase = Phrases[State.range(0)];
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(kjv.FTS, "select rowid from verses where verses match ?", -1, &query, nullptr);
    // In FTS5's query language a string in double quotes is a phrase, its words side by side and
    // in order.
    const std::string match = std::string("\"") + phrase + "\"";
    // The binding survives sqlite3_reset, so binding once before the loop serves all the
    // iterations.
    sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    size_t found = 0;
    for (auto _ : State) {
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    State.SetLabel(phrase);
    State.counters["verses"] = static_cast<double>(found);
}
BENCHMARK(BM_FTS5_Phrase)->DenseRange(0, std::size(Phrases) - 1)->Unit(benchmark::kMillisecond);

// Every verse's lines at a width not seen before, from the lists the cache answered.
void BM_LineCountOfEveryVerse(benchmark::State& State) {
    auto& kjv = KJV();
    float width = 300;
    int64_t lines = 0;
    for (auto _ : State) {
        // The first pass runs at 300.5, the next at 301, and so on, so an answer remembered for
        // one width could not serve the next.
        width += 0.5f;
        lines = 0;
        for (const TBytes& list : kjv.Wraps)
            lines += WordWrapListLineCount(list, width, 5);
        // Keeps the compiler from dropping the sum, which is read nowhere else.
        benchmark::DoNotOptimize(lines);
    }
    State.counters["verses"] = static_cast<double>(kjv.Wraps.size());
}
BENCHMARK(BM_LineCountOfEveryVerse)->Unit(benchmark::kMillisecond);

// 10,000 songs: a title of four words and lyrics of 120, drawn from 4,000 generated words and a few
// real ones, stored as keyword keys and, in the same database, as an FTS5 table of their words.
struct TSongKeys {
    std::string Folder;
    // DB and Raw are two connections to one file: keyword keys are written and searched through
    // DB, the FTS5 table through Raw.
    std::shared_ptr<IDataSource> DB;
    sqlite3* Raw = nullptr;
    std::vector<int64_t> IDs;

    TSongKeys() {
        char folder[] = "/tmp/keyword-bench-XXXXXX";
        Folder = mkdtemp(folder);
        const auto engine = NewSQLiteEngine();
        DB = NewDataSource(
            engine->NewContext(engine->NewConfig(TFilePath(KTStr::FromUTF8(Folder + "/SongKeys.db")),
                                                 {TDataOpen::AllowCreate}, TICULocaleID::Root())));
        engine->InitIfEmpty(DB, Keys_DDL());
        // A fixed seed, so that runs with the same standard library get the same songs and their
        // times can be compared.
        std::mt19937 random(42);
        // The order matters: "amazing" and "grace" have to stay at 0 and 1, where the titles below
        // pick them by index.
        std::vector<std::u16string> vocabulary = {u"amazing", u"grace", u"great", u"grand", u"gracious",
                                                  u"graze",   u"glory", u"how",   u"sweet", u"sound"};
        const char16_t* syllables[] = {u"ka", u"lo", u"mi", u"ra", u"te", u"su",
                                       u"ne", u"vo", u"gr", u"an", u"el"};
        while (vocabulary.size() < 4000) {
            std::u16string word;
            // Two to four syllables of two letters, so words of four to eight letters. Some begin
            // with "gr", or with "gran", and so add to the matches of the short prefixes.
            for (int n = 2 + static_cast<int>(random() % 3); n > 0; --n)
                word += syllables[random() % std::size(syllables)];
            vocabulary.push_back(word);
        }
        // The bounds of the distribution are inclusive, so the upper one is the last index.
        std::uniform_int_distribution<size_t> pick(0, vocabulary.size() - 1);
        sqlite3_open((Folder + "/SongKeys.db").c_str(), &Raw);
        // Created before the transaction on DB opens, because SQLite lets only one connection
        // write to a file at a time.
        sqlite3_exec(Raw, "create virtual table song_words using fts5(words)", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(Raw, "insert into song_words (rowid, words) values (?, ?)", -1, &insert, nullptr);
        DB->BeginTransaction();
        for (int64_t id = 1; id <= 10000; ++id) {
            std::u16string title, lyrics;
            // Every fiftieth song, 200 of the 10,000, has a title beginning "amazing grace", so
            // the two-word search is sure to find some. The other title words are drawn at random.
            for (int i = 0; i < 4; ++i)
                title += vocabulary[id % 50 == 0 && i < 2 ? i : pick(random)] + u" ";
            for (int i = 0; i < 120; ++i)
                lyrics += vocabulary[pick(random)] + u" ";
            // Title words carry the mask 2 and lyrics the mask 1. The benchmark searches with 255,
            // which has both bits set.
            AddWordKeys(DB, TKeysMdl::Song, id, std::vector<TktWordKeyTextAndMask>{{title, 2}, {lyrics, 1}});
            IDs.push_back(id);
        }
        // The keys are committed before the raw connection starts writing; while this transaction
        // was open, it could not have.
        DB->EndTransaction();
        // The FTS rows after the keys, on the raw handle of the same file.
        const auto rows =
            DB->Fetch(RawRead(u"select k.link_id, group_concat(w.word, ' ') from word_key k join "
                              u"word_list w on w.rowid = k.word_list_id group by k.link_id"));
        sqlite3_exec(Raw, "begin", nullptr, nullptr, nullptr);
        for (int32_t i = 0; i < rows->GetCount(); ++i) {
            // The FTS5 row is made from the words stored as keys, so both sides search the same
            // words. Their order in the joined text does not matter, as the queries ask for words
            // and prefixes, not phrases.
            const std::string words = KTStr::ToUTF8(rows->GetItem(i)->GetByIndex(1).AsStringOr(u""));
            // The song's id becomes the rowid, so both searches answer with the same numbers.
            sqlite3_bind_int64(insert, 1, rows->GetItem(i)->GetByIndex(0).AsInt64Or(0));
            sqlite3_bind_text(insert, 2, words.c_str(), static_cast<int>(words.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(Raw, "commit", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
    }
    ~TSongKeys() {
        sqlite3_close(Raw);
        // Members are destroyed only after the destructor's body, so this reference to the
        // database is dropped by hand before the folder goes.
        DB.reset();
        std::filesystem::remove_all(Folder);
    }
};

TSongKeys& SongKeys() {
    static TSongKeys keys;
    return keys;
}

// Matched index by index with FTSKeystrokes: "amazing grace" stands beside "amazing AND grace*",
// the first word whole and the last a prefix. An entry added to one needs its partner in the other
// and a wider range in both registrations.
const char16_t* const Keystrokes[] = {u"gr", u"gra", u"grace", u"amazing grace"};
const char* const FTSKeystrokes[] = {"gr*", "gra*", "grace*", "amazing AND grace*"};

// One keystroke: the visible songs narrowed to those with every word typed (the last as a prefix).
void BM_KeywordSearch(benchmark::State& State) {
    auto& keys = SongKeys();
    const TktSearchData search(Keystrokes[State.range(0)], 255);
    int32_t found = 0;
    for (auto _ : State) {
        TktInt64List ids;
        // SearchWordKeys narrows the list in place, so each iteration has to start from all 10,000
        // songs again; otherwise the second would search only what the first had left. The copy is
        // part of the time.
        ids.Assign(std::span<const int64_t>(keys.IDs), TktListAssignOp::slaCopy);
        SearchWordKeys(nullptr, keys.DB, TKeysMdl::Song, search, 255, ids);
        found = ids.Count();
    }
    State.SetLabel(KTStr::ToUTF8(Keystrokes[State.range(0)]));
    State.counters["songs"] = found;
}
BENCHMARK(BM_KeywordSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FTS5_Keystroke(benchmark::State& State) {
    auto& keys = SongKeys();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(keys.Raw, "select rowid from song_words where song_words match ?", -1, &query,
                       nullptr);
    // The patterns are literals that live as long as the program, so SQLite may use them without a
    // copy.
    sqlite3_bind_text(query, 1, FTSKeystrokes[State.range(0)], -1, SQLITE_STATIC);
    int32_t found = 0;
    for (auto _ : State) {
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    State.SetLabel(FTSKeystrokes[State.range(0)]);
    State.counters["songs"] = found;
}
BENCHMARK(BM_FTS5_Keystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
