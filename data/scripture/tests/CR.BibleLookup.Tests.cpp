// References typed part by part against the visible verses, and the ordering of verse lists.
#include "data/scripture/CR.BibleLookup.h"

#include "base/test/KT.TestTempFolder.h"
#include "data/scripture/tests/CR.BibleTestSupport.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Matches typed pieces of a reference against two small translations that differ in id and
// abbreviation but share books and verses. SetUp writes both files, builds a catalog over them and
// a lookup over the catalog, and keeps both loaded translations. The tests then pass a current
// reference, taken by index through Ref, together with the list of visible verse ids. Narrowing
// that list, or leaving it empty, shows which answers come from the current reference and which
// from the visible verses.
class BibleLookupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        std::filesystem::create_directories(Folder.At("bibles"));
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
        // A book's number is its place here, counted from 1. The names are close on purpose: John
        // and Jonah share a beginning, St. John has a period, and the fifth differs from Genesis
        // by its accent.
        const std::vector<TTestBook> books = {{u"Genesis", u"Gen"},
                                              {u"John", u"Jn"},
                                              {u"Jonah", u"Jon"},
                                              {u"St. John", u"SJ"},
                                              {u"G\u00E9nesis", u"Ge"}};
        // The tests pick verses by index: 0 to 2 are Genesis 1:1 to 1:3, 3 is Genesis 10:1, 4 is
        // Genesis 12:1, 5 is John 3:16, and 6 to 8 are the first verses of books 3 to 5.
        const std::vector<TTestVerse> verses = {{1, 1, 1, u"a"},  {1, 1, 2, u"b"},  {1, 1, 3, u"c"},
                                                {1, 10, 1, u"d"}, {1, 12, 1, u"e"}, {2, 3, 16, u"f"},
                                                {3, 1, 1, u"g"},  {4, 1, 1, u"h"},  {5, 1, 1, u"i"}};
        for (int32_t id : {3, 4}) {
            const TFilePath file(Folder.At16("bibles/t" + std::to_string(id) + ".crb"));
            WriteTestTranslation(*Access, file, id, id == 3 ? u"KJV" : u"NIV", books, verses);
            // Genesis gets an alternative name that starts like John, so the two compete for "Jo".
            // It has to be written before the catalog loads the translations.
            Access->OpenBible(file, {})->Exec(RawWrite(u"update books set alt_name = 'Joe' where rowid = 1"));
            Access->PurgeConnections(nullptr);
        }
        Catalog =
            NewBibleCatalog(Access, {TFilePath(Folder.At16("bibles")), TFilePath(Folder.At16("b.ini"))});
        Lookup = NewBibleLookup(Catalog);
        ASSERT_TRUE(Catalog->TryGetTranslation(3, KJV));
        ASSERT_TRUE(Catalog->TryGetTranslation(4, NIV));
    }
    TScriptureRef Ref(const TBibleTranslation& T, size_t I) {
        // An index past the last verse throws and so fails the test instead of reading a wrong
        // verse.
        return ScriptureIDToRef(T.FScriptureIDs.at(I));
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IAppDataAccess> Access;
    std::shared_ptr<IBibleCatalog> Catalog;
    std::shared_ptr<IBibleLookup> Lookup;
    TBibleTranslation KJV, NIV;
};

} // namespace

TEST_F(BibleLookupTest, BooksByScore) {
    const auto& ids = KJV.FScriptureIDs;
    // The current book matches at once, the visible ids unread.
    TBibleMatch m = Lookup->MatchBook(u"Jo", Ref(KJV, 5), {});
    EXPECT_TRUE(m.Found);
    EXPECT_EQ(m.Name, u"John");
    // Genesis' alternative name scores below John's full name.
    m = Lookup->MatchBook(u"Jo", Ref(KJV, 0), ids);
    EXPECT_EQ(m.Name, u"John");
    EXPECT_EQ(m.Ref.FBookNo, 2);
    // Genesis is the current book, yet with no visible ids its alternative name is not found. With
    // the ids given, as below, it is.
    m = Lookup->MatchBook(u"Joe", Ref(KJV, 0), {});
    EXPECT_FALSE(m.Found);
    m = Lookup->MatchBook(u"Joe", Ref(KJV, 5), ids);
    // The answer carries the name that matched, here the alternative one and not Genesis.
    EXPECT_EQ(m.Name, u"Joe");
    EXPECT_EQ(m.Ref.FBookNo, 1);
    // Without its period, and without accents, a name still matches; with the period only exactly.
    EXPECT_EQ(Lookup->MatchBook(u"St Jo", Ref(KJV, 0), ids).Ref.FBookNo, 4);
    EXPECT_FALSE(Lookup->MatchBook(u"St Jo.", Ref(KJV, 0), ids).Found);
    // From index 8 on only the fifth book is visible, so the plain letters have to match its
    // accented name; with the full list Genesis would be a candidate too.
    EXPECT_EQ(Lookup->MatchBook(u"gen", Ref(KJV, 5), std::span(ids).subspan(8)).Ref.FBookNo, 5);
    EXPECT_FALSE(Lookup->MatchBook(u"", Ref(KJV, 0), ids).Found);
    EXPECT_FALSE(Lookup->MatchBook(u"Zz", Ref(KJV, 0), ids).Found);
}

TEST_F(BibleLookupTest, TranslationsChaptersAndVerses) {
    std::vector<TScriptureID> both = KJV.FScriptureIDs;
    both.insert(both.end(), NIV.FScriptureIDs.begin(), NIV.FScriptureIDs.end());
    // Empty text matches the current translation, even with nothing visible. For a book, empty
    // text finds nothing.
    EXPECT_TRUE(Lookup->MatchTranslation(u"", Ref(KJV, 0), {}).Found);
    // Case is ignored, and the start of the abbreviation is enough.
    TBibleMatch m = Lookup->MatchTranslation(u"ni", Ref(KJV, 0), both);
    EXPECT_EQ(m.Name, u"NIV");
    EXPECT_EQ(m.Ref.FTranslation, 4);
    // Typed this far the text rules out "Test KJV", and the answer is the full name because that
    // is what matched.
    EXPECT_EQ(Lookup->MatchTranslation(u"test n", Ref(KJV, 0), both).Name, u"Test NIV");

    const auto& ids = KJV.FScriptureIDs;
    const auto asc = TBibleSortOrder::Ascending;
    TScriptureRef gen10 = Ref(KJV, 3);
    // Chapter 1 typed as 1 while in chapter 10: the probe finds chapter 1.
    EXPECT_EQ(Lookup->MatchChapter(u"1", gen10, ids, asc).Ref.FChapterNo, 1);
    // Without chapter 1 visible, 1 finds chapter 10.
    EXPECT_EQ(Lookup->MatchChapter(u"1", Ref(KJV, 4), std::span(ids).subspan(3), asc).Ref.FChapterNo, 10);
    for (const char16_t* bad : {u"0", u"-3", u"x", u""})
        EXPECT_FALSE(Lookup->MatchChapter(bad, gen10, ids, asc).Found) << KTStr::ToUTF8(bad);
    // The current chapter matches its own number without any visible ids.
    EXPECT_TRUE(Lookup->MatchChapter(u"10", gen10, {}, asc).Found);
    EXPECT_EQ(Lookup->MatchVerse(u"3", Ref(KJV, 0), ids, asc).Ref.FVerseNo, 3);
    EXPECT_FALSE(Lookup->MatchVerse(u"0", Ref(KJV, 0), ids, asc).Found);
    EXPECT_FALSE(Lookup->MatchVerse(u"x", Ref(KJV, 0), ids, asc).Found);
    m = Lookup->MatchThruVerse(u"1", Ref(KJV, 2), ids, asc);
    EXPECT_TRUE(m.Found);
    // The starting verse stays the one of the current reference; the typed number shows up in
    // FThruVerse.
    EXPECT_EQ(m.Ref.FVerseNo, 3);
    EXPECT_EQ(m.Ref.FThruVerse, 1);
}

TEST_F(BibleLookupTest, SortsAndFindsRows) {
    std::vector<TScriptureID> ids = {NIV.FScriptureIDs[1], KJV.FScriptureIDs[5], NIV.FScriptureIDs[0],
                                     KJV.FScriptureIDs[0]};
    // Each list belongs to the id at the same index, and Sort has to move both together. The
    // different bytes make the moves visible: the id that ends up first was last, so {4} comes
    // first.
    std::vector<TBytes> wraps = {{1}, {2}, {3}, {4}};
    Lookup->Sort(ids, wraps, TBibleSortField::Translation, TBibleSortOrder::Ascending);
    EXPECT_EQ(ids, (std::vector<TScriptureID>{KJV.FScriptureIDs[0], KJV.FScriptureIDs[5],
                                              NIV.FScriptureIDs[0], NIV.FScriptureIDs[1]}));
    EXPECT_EQ(wraps, (std::vector<TBytes>{{4}, {2}, {3}, {1}}));
    Lookup->Sort(ids, wraps, TBibleSortField::Translation, TBibleSortOrder::Descending);
    EXPECT_EQ(ids.front(), NIV.FScriptureIDs[1]);
    EXPECT_EQ(wraps.front(), TBytes{1});
    std::vector<TScriptureID> none;
    // With no ids there is nothing to sort, even though four lists are passed along.
    Lookup->Sort(none, wraps, TBibleSortField::Book, TBibleSortOrder::Ascending);

    // A row covering verses 2 and 3 is the row of verse 3.
    TScriptureRef span = Ref(KJV, 1);
    span.FThruVerse = 1; // span of one more verse
    const std::vector<TScriptureID> rows = {KJV.FScriptureIDs[0], span.ToScriptureID(), KJV.FScriptureIDs[3]};
    // Genesis 1:3 has no row of its own, but the row at index 1 starts at verse 2 and reaches one
    // verse further, so it is the answer.
    EXPECT_EQ(Lookup->FindIndex(Ref(KJV, 2), rows, TBibleSortField::Book, TBibleSortOrder::Ascending), 1);
    // Genesis 12:1 lies in none of the rows, and a missing verse gives -1 rather than the nearest
    // row.
    EXPECT_EQ(Lookup->FindIndex(Ref(KJV, 4), rows, TBibleSortField::Book, TBibleSortOrder::Ascending), -1);
    EXPECT_EQ(Lookup->FindIndex(Ref(KJV, 0), {}, TBibleSortField::Book, TBibleSortOrder::Ascending), -1);
}
