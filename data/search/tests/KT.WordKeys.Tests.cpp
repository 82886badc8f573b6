// Keyword keys on real key databases: cutting texts into words, writing, updating and deleting an
// item's keys, searching them, and collection rules answered from them and from the library table.
#include "data/search/KT.WordKeys.h"

#include "base/containers/KT.Int64List.h"
#include "base/core/KT.Utf8.h"
#include "base/settings/KT.DataSet.h"
#include "base/test/KT.TestSupport.h"
#include "data/models/Collections_Model.h"
#include "data/models/Media_Model.h"
#include "data/search/KT.Collections.h"
#include "data/search/KT.MediaKindLists.h"
#include "data/search/tests/KT.SearchTestSupport.h"

#include <algorithm>

namespace {

using CT = TktConditionType;

// Converts the unsigned values of the list back to int64_t and sorts them, so expectations do not
// depend on the order in which a search leaves its IDs.
std::vector<int64_t> Sorted(const TktInt64List& List) {
    std::vector<int64_t> ids;
    for (uint64_t v : List.Values())
        ids.push_back(static_cast<int64_t>(v));
    std::sort(ids.begin(), ids.end());
    return ids;
}

TktInt64List ListOf(std::initializer_list<int64_t> IDs) {
    TktInt64List list;
    for (int64_t id : IDs)
        list.Add(id);
    return list;
}

// Works on the song library with its key database attached. Tests write keys through AddWordKeys,
// ReplaceWordKeys and UpdateWordKeys, then look at them from two sides: KeysOf reads the stored
// rows by plain SQL, and Search asks SearchWordKeys which candidates remain.
class WordKeys : public TSearchProfile {
protected:
    void SetUp() override {
        TSearchProfile::SetUp();
        DB = Songs();
    }
    // The words of an item and their flags, "word=flag" sorted.
    std::vector<std::u16string> KeysOf(int64_t RowID) {
        // Each key row links an item to a row of the word list and carries the combined mask bits
        // of the texts that held the word, so "amazing=3" means it occurred under mask 1 and under
        // mask 2.
        const auto rows =
            DB->Fetch(RawRead(u"select w.word, k.field_flag from SongKeys.word_key k join "
                              u"SongKeys.word_list w on w.rowid = k.word_list_id where k.link_id = " +
                              Format(u"%d", {RowID})));
        std::vector<std::u16string> keys;
        for (int32_t i = 0; i < rows->GetCount(); ++i)
            keys.push_back(rows->GetItem(i)->GetByIndex(0).AsStringOr(u"") + u"=" +
                           rows->GetItem(i)->GetByIndex(1).AsStringOr(u""));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Candidates is taken by value because SearchWordKeys narrows the list in place. The flag of
    // the search data stays at 255; what the tests vary is Mask, the fields to look in.
    std::vector<int64_t> Search(std::u16string_view Text, int32_t Mask, TktInt64List Candidates) {
        SearchWordKeys(nullptr, DB, TKeysMdl::Song, TktSearchData(std::u16string(Text), 255), Mask,
                       Candidates);
        return Sorted(Candidates);
    }
    std::shared_ptr<IDataSource> DB;
};

} // namespace

// Built with the fold function itself, so the expectation follows whatever single character it
// gives for U+0130. Full Unicode lower-casing would give two, an i and a combining dot.
const std::u16string FoldedIstanbul = std::u16string(1, FoldUnicodeChar(u'\u0130')) + u"stanbul";

// Words and Masks run in parallel: Masks[i] combines the masks of every text that holds Words[i],
// and words stand in the order of their first occurrence. Amazing under 2 and again under 4 gives
// one entry with 6.
TEST(WordKeyWords, TextsAreCutIntoLowerCaseWordsWithTheMasksTheyOccurIn) {
    struct Case {
        std::vector<TktWordKeyTextAndMask> Texts;
        std::vector<std::u16string> Words;
        std::vector<int32_t> Masks;
    };
    // Apostrophes in a word are dropped and hyphens split, so the three spellings at work in the
    // third case leave just dont and okina. X under 1 and 32 gives 33. The literal with the lone
    // surrogate is broken after \xD800 because the b that follows would be read as another hex
    // digit, and its explicit length keeps the NUL from ending the text early.
    const std::vector<Case> cases = {
        {{{u"Amazing Grace", 2}, {u"amazing grace!", 4}}, {u"amazing", u"grace"}, {6, 6}},
        {{{u"Rock'n'roll well-known 23", 1}}, {u"rocknroll", u"well", u"known", u"23"}, {1, 1, 1, 1}},
        {{{u"don\u2019t \u02BBokina don\uFF07t", 1}}, {u"dont", u"okina"}, {1, 1}},
        {{{u"!!! ... --", 1}}, {}, {}},
        // Folded letter by letter, as a search folds: a dotted capital I stays one word.
        {{{u"\u00C9COLE \u0130stanbul", 8}}, {u"\u00E9cole", FoldedIstanbul}, {8, 8}},
        // Lone surrogates, NUL and line breaks separate words; nothing is left of them.
        {{{std::u16string(u"a\xD800"
                          u"b\0c\r\nd",
                          9),
           16}},
         {u"a", u"b", u"c", u"d"},
         {16, 16, 16, 16}},
        {{{u"\u4E2D\u6587 x", 1}, {u"X", 32}}, {u"\u4E2D\u6587", u"x"}, {1, 33}},
    };
    for (const Case& c : cases) {
        const TktWordKeyWords words = CutWordKeys(c.Texts);
        EXPECT_EQ(words.Words, c.Words) << KTStr::ToUTF8(c.Texts[0].Text);
        EXPECT_EQ(words.Masks, c.Masks) << KTStr::ToUTF8(c.Texts[0].Text);
    }
}

TEST(WordKeyWords, KindsKeyFieldNamesAndMediaKindLists) {
    EXPECT_EQ(PresentationTypeToCRKeys(TPresentationKind::DVD), TKeysMdl::Media);
    EXPECT_EQ(PresentationTypeToCRKeys(TPresentationKind::PowerPoint), TKeysMdl::Presentation);
    EXPECT_EQ(PresentationTypeToCRKeys(TPresentationKind::Song), TKeysMdl::Song);
    EXPECT_EQ(PresentationTypeToCRKeys(TPresentationKind::Theme), TKeysMdl::Theme);
    // Scripture has no keyword keys, so the mapping throws instead of falling back to some other
    // kind.
    EXPECT_THROW(PresentationTypeToCRKeys(TPresentationKind::Scripture), EUnhandledCaseException);
    EXPECT_EQ(KeysToResource(TKeysMdl::Presentation), TResourceMdl::Presentations);
    EXPECT_EQ(KeysToResource(TKeysMdl::Theme), TResourceMdl::Themes);
    EXPECT_THROW(KeysToResource(TKeysMdl::Shapes), ENotSupportedException);

    EXPECT_TRUE(SameKeyFieldName(u"Title", u"title"));
    EXPECT_TRUE(SameKeyFieldName(u"song.title", u"TITLE"));
    // Prefixes before the dot are ignored on both sides, even when they differ. A name that ends
    // in a dot is compared whole, so it does not shrink to an empty name and does not equal the
    // name without the dot.
    EXPECT_TRUE(SameKeyFieldName(u"a.title", u"b.Title"));
    EXPECT_TRUE(SameKeyFieldName(u"title.", u"TITLE."));
    EXPECT_FALSE(SameKeyFieldName(u"title.", u"title"));
    EXPECT_FALSE(SameKeyFieldName(u"author", u"title"));

    const TMediaKindSet videoImage = TMediaKindSet().Include(TMediaKind::Video).Include(TMediaKind::Image);
    // Brackets and spaces are optional, and entries that are no known kind, here 9 and x, are
    // dropped without spoiling the rest.
    EXPECT_EQ(ParseMediaKindSet(u"(1, 2,9,x)"), videoImage);
    EXPECT_EQ(ParseMediaKindSet(u"1,2"), videoImage);
    EXPECT_EQ(ParseMediaKindSet(u""), TMediaKindSet());
    EXPECT_EQ(MediaKindSetToText(videoImage), u"(1,2)");
    EXPECT_EQ(MediaKindSetToText({}), u"");
    // A set holding just None is not the empty set: it must be written as some text and read back,
    // whereas the empty set is written as an empty text.
    EXPECT_EQ(ParseMediaKindSet(MediaKindSetToText(TMediaKindSet().Include(TMediaKind::None))),
              TMediaKindSet().Include(TMediaKind::None));
    // Unlike the set, the list keeps order and duplicates. It applies a range as well: 5 is
    // accepted, while -1 and 6 are dropped.
    EXPECT_EQ(ParseMediaKindList(u"(5,1,5)"), (std::vector<int32_t>{5, 1, 5}));
    EXPECT_EQ(ParseMediaKindList(u"(1, 2,x,99999999999,-1,6)"), (std::vector<int32_t>{1, 2}));
}

TEST(WordKeyWords, BuilderTakesTextsInOrderAndRichTextThroughItsConverter) {
    TktWordKeyTextAndMasksBuilder plain;
    // An empty text is not stored, so of the calls on this builder only Title counts in the size
    // checked below.
    plain.Add(u"", 2, false);
    plain.Add(u"Title", 2, false);
    // Rich text without a converter throws and adds nothing, so markup cannot end up among the
    // words.
    EXPECT_THROW(plain.Add(u"{\\rtf1 x}", 1, true), EInvalidOperation);
    ASSERT_EQ(plain.Data().size(), 1u);

    // The converter ignores its input, so finding "plain words" in the data shows that its result
    // was stored and not the markup.
    TktWordKeyTextAndMasksBuilder rich([](const std::u16string&) { return std::u16string(u"plain words"); });
    rich.Add(u"{\\rtf1 x}", 1, true);
    TktDataSet set;
    set.AddField(u"author", TktFieldType::Str);
    set.AddRecord();
    set.FieldByName(u"author")->SetAsString(u"Newton");
    rich.Add(set, u"author", 4, false);
    // A field the data set does not have is skipped without an error, which is why two entries
    // remain after three calls.
    rich.Add(set, u"missing", 8, false);
    ASSERT_EQ(rich.Data().size(), 2u);
    EXPECT_EQ(rich.Data()[0].Text, u"plain words");
    EXPECT_EQ(rich.Data()[1].Text, u"Newton");
    EXPECT_EQ(rich.Data()[1].Mask, 4);
}

TEST_F(WordKeys, AddReplaceAndDelete) {
    // Amazing occurs in both texts and gets one row with 2 | 1 = 3; grace occurs in the first text
    // only.
    AddWordKeys(DB, TKeysMdl::Song, 1,
                std::vector<TktWordKeyTextAndMask>{{u"Amazing Grace", 2}, {u"amazing", 1}});
    AddWordKeys(DB, TKeysMdl::Song, 2, std::vector<TktWordKeyTextAndMask>{{u"Grace alone", 2}});
    EXPECT_EQ(KeysOf(1), (std::vector<std::u16string>{u"amazing=3", u"grace=2"}));
    // Texts without words write nothing; a replacement of them only deletes.
    AddWordKeys(DB, TKeysMdl::Song, 3, std::vector<TktWordKeyTextAndMask>{{u"?!", 2}});
    EXPECT_TRUE(KeysOf(3).empty());
    // The old words of item 1 disappear altogether, including their flags; nothing is merged with
    // the new text.
    ReplaceWordKeys(DB, TKeysMdl::Song, 1, std::vector<TktWordKeyTextAndMask>{{u"How great", 2}});
    EXPECT_EQ(KeysOf(1), (std::vector<std::u16string>{u"great=2", u"how=2"}));
    ReplaceWordKeys(DB, TKeysMdl::Song, 1, std::vector<TktWordKeyTextAndMask>{{u"--", 2}});
    EXPECT_TRUE(KeysOf(1).empty());
    // The word list keeps one row a word.
    EXPECT_EQ(Scalar(DB, u"select count(*) from SongKeys.word_list where word = 'grace'"), 1);

    // With no IDs the call passes even for Scripture, which has no keys. The same kind with one ID
    // throws.
    DeleteWordKeys(DB, TPresentationKind::Scripture, {});
    const int64_t two[] = {2};
    EXPECT_THROW(DeleteWordKeys(DB, TPresentationKind::Scripture, two), EUnhandledCaseException);
    DeleteWordKeys(DB, TPresentationKind::Song, two);
    EXPECT_TRUE(KeysOf(2).empty());
}

TEST_F(WordKeys, UpdateRefreshesOnlyTheEditedFields) {
    // Old stands in the title (2) and the author (4) and so has 6; title stands under 2 and 1 and
    // so has 3. The updates below take these sums apart bit by bit.
    AddWordKeys(
        DB, TKeysMdl::Song, 1,
        std::vector<TktWordKeyTextAndMask>{{u"Old Title", 2}, {u"Old Author", 4}, {u"Title words", 1}});
    TktDataSet set;
    set.AddField(u"title", TktFieldType::Str);
    set.AddField(u"author", TktFieldType::Str);
    set.AddRecord();
    set.FieldByName(u"title")->SetAsString(u"x");
    set.FieldByName(u"author")->SetAsString(u"y");
    // Setting the values marked both fields as modified. Clearing that makes the record look
    // unedited, so the first update must leave the keys alone although x and y differ from the
    // indexed texts.
    set.ClearModified();
    UpdateWordKeys(DB, TKeysMdl::Song, set, 1, SongKeyFields());
    EXPECT_EQ(KeysOf(1), (std::vector<std::u16string>{u"author=4", u"old=6", u"title=3", u"words=1"}));

    set.FieldByName(u"title")->SetAsString(u"New Name");
    ASSERT_TRUE(set.FieldByName(u"title")->Modified());
    // Only the title was edited, so only bit 2 is rewritten: old falls from 6 to 4, title from 3
    // to 1, and new and name enter with 2. The author's bit stays on its words.
    UpdateWordKeys(DB, TKeysMdl::Song, set, 1, SongKeyFields());
    EXPECT_EQ(KeysOf(1), (std::vector<std::u16string>{u"author=4", u"name=2", u"new=2", u"old=4", u"title=1",
                                                      u"words=1"}));
    set.FieldByName(u"author")->SetAsString(u"Someone");
    // The earlier title edit would still count as modified, so its mark is taken back to leave the
    // author as the one edited field.
    set.FieldByName(u"title")->SetModified(false);
    UpdateWordKeys(DB, TKeysMdl::Song, set, 1, SongKeyFields());
    // Words of the old author keep a row that matches nothing.
    EXPECT_EQ(KeysOf(1), (std::vector<std::u16string>{u"author=0", u"name=2", u"new=2", u"old=0",
                                                      u"someone=4", u"title=1", u"words=1"}));
    // The row of old now has flag 0, which shares no bit with any mask, so even a search over all
    // fields passes it by.
    EXPECT_TRUE(Search(u"old", 255, ListOf({1})).empty());
}

TEST_F(WordKeys, SearchesNeedEveryWordInAFieldOfTheMask) {
    AddWordKeys(DB, TKeysMdl::Song, 1,
                std::vector<TktWordKeyTextAndMask>{{u"Amazing Grace", 2}, {u"Newton", 4}});
    AddWordKeys(DB, TKeysMdl::Song, 2, std::vector<TktWordKeyTextAndMask>{{u"Grace alone", 2}});
    AddWordKeys(DB, TKeysMdl::Song, 3, std::vector<TktWordKeyTextAndMask>{{u"Graceland 100%", 1}});
    AddWordKeys(DB, TKeysMdl::Song, 4, std::vector<TktWordKeyTextAndMask>{{u"a_b", 2}});
    // Makes a new list for each search, since a search changes its list. Item 5 has no keys and so
    // shows up only where the list is left untouched.
    const auto all = [] { return ListOf({1, 2, 3, 4, 5}); };
    struct Case {
        std::u16string Text;
        int32_t Mask;
        std::vector<int64_t> IDs;
    };
    // Newton is stored under 4, so with mask 2 "grace newton" finds nothing. "a" is a prefix and
    // finds amazing, alone and the a cut from a_b; in "a b" the a must match exactly, which leaves
    // item 4. The NUL cuts "gr" from "ace", and no item has the word gr.
    const std::vector<Case> cases = {
        {u"grace newton", 255, {1}},
        {u"grace newton", 2, {}},
        {u"grace", 2, {1, 2}},
        {u"gra", 255, {1, 2, 3}}, // the last word typed is a prefix
        {u"grace ", 255, {1, 2}},
        {u"*land", 255, {3}},
        {u"100", 255, {3}},
        {u"amazing grace", 255, {1}},
        {u"a", 2, {1, 2, 4}},
        {u"a b", 2, {4}},
        // Outside text is never part of the statement: wildcards and quotes match literally.
        {u"x' or 1=1 --", 255, {}},
        {u"%", 255, {1, 2, 3, 4, 5}}, // no word: left as it was
        {std::u16string(u"gr\0ace", 6), 255, {}},
        {u"\xD800grace", 255, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.Text, c.Mask, all()), c.IDs) << KTStr::ToUTF8(c.Text) << " mask " << c.Mask;
    // The items have 3, 2, 2 and 2 different words, so nine rows show that none of the searches
    // changed the keys.
    EXPECT_EQ(Scalar(DB, u"select count(*) from SongKeys.word_key"), 9);

    // Candidates narrow the result; an empty text clears it; phrases alone are left to the filter.
    EXPECT_EQ(Search(u"grace ", 255, ListOf({2, 3})), (std::vector<int64_t>{2}));
    EXPECT_TRUE(Search(u"", 255, all()).empty());
    EXPECT_EQ(Search(u"\"", 255, all()).size(), 5u);
    TIdleThread thread;
    thread.SetAbortThread(true);
    TktInt64List candidates = all();
    // An aborted search hands back the full list, not a narrowed one, so a caller has to check the
    // abort flag before taking the candidates as a result.
    SearchWordKeys(&thread, DB, TKeysMdl::Song, TktSearchData(u"grace", 255), 255, candidates);
    EXPECT_EQ(candidates.Count(), 5);
}

// The index once lower-cased whole texts in the locale before cutting them, and knew fewer
// apostrophes than the search: such words were stored in a form no search could find.
TEST_F(WordKeys, WordsRoundTripThroughIndexAndSearch) {
    // Each pair must meet after folding although the spelling differs in letter case or in the
    // kind of apostrophe. The capital sigma at the end of a word has to be found by the final
    // small sigma, so both forms must fold alike.
    const struct {
        std::u16string Stored, Typed;
    } cases[] = {
        {u"\u0130stanbul", u"\u0130stanbul"},
        {u"\u0130STANBUL", u"\u0130stanbul"},
        {u"don\uFF07t", u"don\uFF07t"},
        {u"don\uFF07t", u"dont"},
        {u"don\u2019t", u"don't"},
        {u"Stra\u00DFe", u"STRA\u00DFE"},
        {u"\u03A3\u039F\u03A6\u039F\u03A3", u"\u03C3\u03BF\u03C6\u03BF\u03C2"},
        {u"Caf\u00C9", u"caf\u00E9"},
        {u"\uFF21\uFF22", u"\uFF41\uFF42"},
    };
    // Every case gets an ID of its own and searches with that ID as the only candidate. Several
    // cases store the same word, dont, and without this one could pass on the keys of another.
    int64_t id = 100;
    for (const auto& c : cases) {
        ++id;
        ReplaceWordKeys(DB, TKeysMdl::Song, id, std::vector<TktWordKeyTextAndMask>{{u"x " + c.Stored, 1}});
        // The space after the typed text completes the word, so this asks for an exact match.
        EXPECT_EQ(Search(c.Typed + u" ", 255, ListOf({id})), std::vector<int64_t>{id})
            << KTStr::ToUTF8(c.Stored) << " / " << KTStr::ToUTF8(c.Typed);
        // And as the prefix of a word still being typed.
        EXPECT_EQ(Search(c.Typed.substr(0, c.Typed.size() - 1), 255, ListOf({id})), std::vector<int64_t>{id})
            << KTStr::ToUTF8(c.Stored) << " / " << KTStr::ToUTF8(c.Typed);
        // A text holding it finds it the same way as the index does.
        EXPECT_TRUE(TktSearchData(c.Typed + u" ", 0).FoundAllWordsInText(c.Stored, nullptr))
            << KTStr::ToUTF8(c.Stored);
    }
}

TEST_F(WordKeys, PhrasesNeedOneValueHoldingThemAll) {
    // Row 2 has the words of row 1 in another order and spread over title and author, which
    // separates a match on a phrase from one on its words.
    DB->Exec(RawWrite(
        u"insert into song (rowid, title, author) values (1, 'Amazing grace how sweet', 'John Newton'), "
        u"(2, 'Grace amazing', 'How sweet'), (3, 'How sweet the sound', 'x')"));
    const auto rows = DB->Fetch(RawRead(u"select rowid, title, author from song"));
    // ID 4 has no row, so any phrase drops it and it remains only when no filtering takes place.
    // The filter reads the fetched rows, so no keys are needed here.
    const auto filtered = [&](std::u16string_view Text) {
        TktInt64List ids = ListOf({1, 2, 3, 4});
        FilterByPhrases(nullptr, rows, TktSearchData(std::u16string(Text), 255), ids);
        return Sorted(ids);
    };
    // In row 2 the phrase is found in the author, not the title; any text value of the row will
    // do.
    EXPECT_EQ(filtered(u"\"how sweet\""), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(filtered(u"\"amazing grace\""), (std::vector<int64_t>{1}));
    // Both phrases in one value, not spread over two.
    EXPECT_EQ(filtered(u"\"grace amazing\" \"how sweet\""), (std::vector<int64_t>{}));
    // A single quoted word is a phrase too. Row 1 holds both in its title, and it does not matter
    // that amazing comes first there.
    EXPECT_EQ(filtered(u"\"grace how\" \"amazing\""), (std::vector<int64_t>{1}));
    EXPECT_EQ(filtered(u"grace"), (std::vector<int64_t>{1, 2, 3, 4})); // no phrase: nothing to filter
    TIdleThread thread;
    thread.SetAbortThread(true);
    TktInt64List ids = ListOf({1, 2, 3, 4});
    // The phrase occurs nowhere and would empty the list, so four remaining IDs show that the
    // abort flag stopped the filter before it removed anything.
    FilterByPhrases(&thread, rows, TktSearchData(u"\"nothing\"", 255), ids);
    EXPECT_EQ(ids.Count(), 4);
}

namespace {

// Stores five media items both as table rows and as keyword keys, so a rule can be answered from
// either. Run writes the rules to a real condition table, reads them back under the column names
// LoadRuleResults is given, and returns the IDs selected. The expected lists depend on the items
// getting rowids 1 to 5 in the order they are listed.
class RuleResults : public TSearchProfile {
protected:
    void SetUp() override {
        TSearchProfile::SetUp();
        DB = Media();
        Collections = Access->OpenCollections(TCollectionsRevKey::Media, TDataOpen::NoRevTracking);
        struct Item {
            const char16_t *Title, *Author;
            int32_t Type;
        };
        const Item items[] = {{u"Amazing Grace", u"Bravo", 1},
                              {u"Blessed Assurance", u"Newton", 2},
                              {u"Come Thou Fount", u"Bravo", 5},
                              {u"100%", u"a_b", 2},
                              {u"Desert", u"Zed", 1}};
        MediaMdl::media media;
        for (const Item& item : items) {
            const int64_t id = DB->ExecId(InsertInto(media.Entity())
                                              ->Value(media.title(), Param(std::u16string(item.Title)))
                                              ->Value(media.author(), Param(std::u16string(item.Author)))
                                              ->Value(media.media_type(), Param(item.Type)));
            // Title words get bit 2 and author words bit 4, which lets a keyword rule look in one
            // named field.
            AddWordKeys(DB, TKeysMdl::Media, id,
                        std::vector<TktWordKeyTextAndMask>{{item.Title, 2}, {item.Author, 4}});
        }
        // The items a rule set may select from: match-all without rules returns exactly these, and
        // "does not contain" is counted against them.
        Data.VisibleIDs = std::make_unique<std::vector<int64_t>>(std::vector<int64_t>{1, 2, 3, 4, 5});
    }

    // The members the rules select among the visible items, sorted.
    std::vector<int64_t> Run(TktConditionMatch Match, const std::vector<TktCollectionRuleRow>& Rules,
                             const TktThread* Thread = nullptr) {
        CollectionsMdl::condition condition;
        // A new detail for every run keeps the rules of earlier runs, which are not deleted, out
        // of the query below.
        ++DetailID;
        CollectionsMdl::detail detail;
        Collections->Exec(InsertInto(detail.Entity())->Value(detail.rowid(), Param(DetailID)));
        for (const TktCollectionRuleRow& rule : Rules)
            Collections->Exec(InsertInto(condition.Entity())
                                  ->Value(condition.detail_id(), Param(DetailID))
                                  ->Value(condition.field_fld(), Param(rule.Field))
                                  ->Value(condition.condition_fld(),
                                          rule.Condition ? Param(*rule.Condition) : TQueryExpr(NoOp()))
                                  ->Value(condition.value1(), Param(rule.Value1))
                                  ->Value(condition.value2(), Param(rule.Value2)));
        // The columns are renamed to the names the loader reads, and the order by rowid keeps the
        // rules in the order the test gave them.
        const auto rows = Collections->Fetch(SelectFrom(condition.Entity())
                                                 ->Select(condition.field_fld(), u"field")
                                                 ->Select(condition.condition_fld(), u"condition")
                                                 ->Select(condition.value1(), u"value1")
                                                 ->Select(condition.value2(), u"value2")
                                                 ->Where(condition.detail_id() == Param(DetailID))
                                                 ->OrderBy(condition.rowid()));
        // A one-column select serves as the collection row, since match_type is all these tests
        // need to supply.
        const auto collection =
            Collections->FetchOne(RawRead(Format(u"select %d as match_type", {static_cast<int32_t>(Match)})));
        // 99 is no item of the library and stands in no expected list, so each case also checks
        // that earlier contents of the results are replaced and not added to.
        TktInt64List results = ListOf({99});
        LoadRuleResults(Thread, DB, TKeysMdl::Media, Data, collection, rows, results, MediaKeyFields());
        return Sorted(results);
    }
    int64_t MediaCount() { return Scalar(DB, u"select count(*) from media"); }

    std::shared_ptr<IDataSource> DB;
    std::shared_ptr<IDataSource> Collections;
    TktDataSourceDataBase Data{false};
    int32_t DetailID = 0;
};

// Shortens the test tables. The condition is stored as its ordinal; a row with a missing or
// invalid ordinal has to be written out by hand.
TktCollectionRuleRow Rule(std::u16string Field, CT Condition, std::u16string Value1,
                          std::u16string Value2 = {}) {
    return {std::move(Field), static_cast<int64_t>(Condition), std::move(Value1), std::move(Value2)};
}

} // namespace

TEST_F(RuleResults, KeywordRulesAndTheQueryPartCombineByTheMatchMode) {
    using M = TktConditionMatch;
    struct Case {
        const char* Name;
        M Match;
        std::vector<TktCollectionRuleRow> Rules;
        std::vector<int64_t> IDs;
    };
    // "Keys or column" unites item 1, found by its title word, with item 2, found by its author.
    // Not containing bravo takes 1 and 3 from the five visible items. Kinds 1 and 2 cover 1, 2, 4
    // and 5, and together with author Bravo only 1 is left. A kind list without a readable entry
    // selects nothing, while a rule with an unreadable condition is passed over and leaves
    // match-all complete.
    const std::vector<Case> cases = {
        {"no rules, all", M::All, {}, {1, 2, 3, 4, 5}},
        {"no rules, any", M::Any, {}, {}},
        {"keys or column",
         M::Any,
         {Rule(u"title", CT::Contains, u"amazing"), Rule(u"author", CT::Is, u"newton")},
         {1, 2}},
        {"a keyword rule finding nothing ends match-all",
         M::All,
         {Rule(u"title", CT::Contains, u"nothing"), Rule(u"author", CT::Is, u"bravo")},
         {}},
        {"column", M::All, {Rule(u"author", CT::Is, u"Bravo")}, {1, 3}},
        {"keys in the named field only", M::Any, {Rule(u"title", CT::Contains, u"bravo")}, {}},
        {"keys in any field", M::Any, {Rule(u"anything", CT::Contains, u"bravo")}, {1, 3}},
        {"does not contain", M::Any, {Rule(u"author", CT::DoesNotContain, u"bravo")}, {2, 4, 5}},
        {"between", M::Any, {Rule(u"title", CT::IsBetween, u"B", u"C")}, {2}},
        {"media kinds, any", M::Any, {Rule(u"media_types", CT::Is, u"(1,2)")}, {1, 2, 4, 5}},
        {"media kinds restrict under any as well",
         M::Any,
         {Rule(u"media_types", CT::Is, u"(1,2)"), Rule(u"author", CT::Is, u"Bravo")},
         {1}},
        {"media kinds, none readable", M::Any, {Rule(u"MEDIA_TYPES", CT::Is, u"(x)")}, {}},
        {"unsupported condition contributes nothing", M::Any, {Rule(u"title", CT::IsAfter, u"x")}, {}},
        {"unreadable condition is skipped",
         M::All,
         {{u"title", 99, u"x", {}}, {u"title", std::nullopt, u"x", {}}},
         {1, 2, 3, 4, 5}},
        // Values are bound: wildcards, quotes and the escape character match only themselves.
        {"percent", M::Any, {Rule(u"title", CT::Is, u"100%")}, {4}},
        {"underscore", M::Any, {Rule(u"author", CT::StartsWith, u"a_")}, {4}},
        {"no wildcard", M::Any, {Rule(u"title", CT::StartsWith, u"1%")}, {}},
        {"quotes", M::Any, {Rule(u"title", CT::Is, u"x' or 1=1 --")}, {}},
        {"lone surrogate", M::Any, {Rule(u"title", CT::EndsWith, u"\xDC00")}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Match, c.Rules), c.IDs) << c.Name;
        // The library must come through each rule set with its five rows, whatever the values
        // contain.
        EXPECT_EQ(MediaCount(), 5) << c.Name;
    }
    TIdleThread thread;
    thread.SetAbortThread(true);
    // Without the abort this rule gives 1 and 3. An aborted run ends empty, and the 99 placed in
    // the list beforehand is gone too.
    EXPECT_EQ(Run(M::Any, {Rule(u"author", CT::Is, u"Bravo")}, &thread), std::vector<int64_t>{});
}

// A stored field reaches the query only as the library's field table spells it: any other name
// is refused and matches nothing. (A NUL does not survive the condition table, so names with one
// are tried on the vocabulary alone.)
TEST_F(RuleResults, HostileFieldNamesAreRefused) {
    const std::u16string names[] = {u"rowid",       u"title; drop table media",
                                    u"\"title\"",   u"tit\xD800le",
                                    u"media.title", u"1) or (1=1",
                                    u"%",           u""};
    for (const std::u16string& name : names) {
        TLogCapture log;
        // Under All a refused field ends in no members, unlike a rule with an unreadable
        // condition, which is skipped and leaves all five.
        EXPECT_EQ(Run(TktConditionMatch::All, {Rule(name, CT::Is, u"1")}), std::vector<int64_t>{})
            << KTStr::ToUTF8(KTStr::ReplaceUnpairedSurrogates(name));
        // Under Any the refused rule adds nothing, although "is not x" on a real column would take
        // in nearly everything, and the author rule beside it still finds 1 and 3.
        EXPECT_EQ(
            Run(TktConditionMatch::Any, {Rule(name, CT::IsNot, u"x"), Rule(u"author", CT::Is, u"Bravo")}),
            (std::vector<int64_t>{1, 3}))
            << KTStr::ToUTF8(KTStr::ReplaceUnpairedSurrogates(name));
        EXPECT_EQ(MediaCount(), 5);
    }
    // Length 6 keeps the NUL behind title. The name must be refused for that one character and not
    // be read as the valid title.
    EXPECT_THROW((void)TktMediaCollectionRules().RuleColumnName(std::u16string(u"title\0", 6)),
                 ECollectionRuleField);
}
