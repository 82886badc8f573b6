/*
 * Item texts become stored keys, and typed searches and collection rules become lists of item ids
 * read back through those keys. On the write side, CutWordKeys merges the texts into parallel word
 * and mask lists, AddWriteQueries turns these into statements whose order matters, and DB->Exec
 * receives them as one list. On the read side, LoadRuleResults passes each rule to
 * EvaluateKeywordRule, which narrows a copy of the visible ids through SearchWordKeys and merges
 * the outcome with Combine; rules it declines are gathered into a single resource query. Both
 * sides depend on the same field bits, so the masks written must be the masks searched. Long loops
 * poll the thread's abort flag and return early, leaving partial results in place.
 */
#include "data/search/KT.WordKeys.h"

#include "base/containers/KT.Int64List.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.Str.h"
#include "base/settings/KT.DataSet.h"
#include "base/threading/KT.Threads.h"
#include "base/types/KT.TypeEx.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/search/KT.Collections.h"
#include "data/search/KT.MediaKindLists.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

using TSource = std::shared_ptr<IDataSource>;
using TQueries = std::vector<std::shared_ptr<IWriteQuery>>;

// All eight low bits, 1 + 2 + 4 + ... + 128 = 255, which covers each mask in the field tables
// below. A rule whose field matches no table entry searches with it, so a word counts in whichever
// field it occurs.
constexpr int32_t AllKeyFields = 255;

// A null thread counts as not aborted, so callers without a worker thread can pass null.
bool Aborted(const TktThread* Thread) {
    return Thread && Thread->AbortThread();
}

// The word_list row of each batch word.
TQueryExpr WordListID(const TSource& DB, TKeysMdl Keys, const std::vector<std::u16string>& Words) {
    // This is a subquery, not a fetched value: it is evaluated inside the statement that embeds
    // it. The word's row must therefore exist by the time that statement runs.
    KeysMdl::word_list list;
    return SelectFrom(list.Entity(DB, Keys))->Select(list.rowid())->Where(list.word() == BatchParam(Words));
}

// The statements that store the words: each runs once per word, the words and masks bound as
// batch parameters. Replace mode sets an item's flags; update mode ORs the masks into them.
void AddWriteQueries(TQueries& Queries, const TSource& DB, TKeysMdl Keys, int64_t RowID,
                     const TktWordKeyWords& Words, bool Update) {
    // Without words there is nothing to bind as a batch, so no statement is added. AddWordKeys
    // relies on the list staying empty in this case.
    if (Words.Words.empty())
        return;
    KeysMdl::word_list list;
    // The words go in first because the later statements look up their rowid. Ignoring duplicates
    // keeps the existing row of a known word, and with it the rowid that other items' keys already
    // refer to.
    Queries.push_back(
        InsertInto(list.Entity(DB, Keys))->Value(list.word(), BatchParam(Words.Words))->OnDuplicateIgnore());
    KeysMdl::word_key key;
    const auto insertKey = [&] {
        // Words and Masks are bound side by side, so both must have the same length and order:
        // entry n of one belongs to entry n of the other.
        return InsertInto(key.Entity(DB, Keys))
            ->Value(key.link_id(), Param(RowID))
            ->Value(key.word_list_id(), WordListID(DB, Keys, Words.Words))
            ->Value(key.field_flag(), BatchParam(Words.Masks));
    };
    if (!Update) {
        Queries.push_back(insertKey()->OnDuplicateReplace());
        return;
    }
    KeysMdl::word_key updated;
    // Existing keys gain the new bits and keep the others: a stored flag of 4 and a mask of 2 give
    // 6. IfNull matters because a null flag would make the whole OR null in SQL.
    Queries.push_back(UpdateTable(updated.Entity(DB, Keys))
                          ->Value(updated.field_flag(),
                                  updated.field_flag().IfNull(Param(0)).BitOr(BatchParam(Words.Masks)))
                          ->Where(updated.link_id() == Param(RowID) &&
                                  updated.word_list_id() == WordListID(DB, Keys, Words.Words)));
    // This adds keys for words the item did not have yet. Rows the update has just merged are
    // duplicates here and must be ignored; replacing them would lose the bits of the fields that
    // were not edited.
    Queries.push_back(insertKey()->OnDuplicateIgnore());
}

// Whole words and prefixes as comparisons the unique index on word answers; words are lower case
// and hold only characters of the Basic Multilingual Plane, so every word that starts with the
// text sorts below the text followed by U+FFFF.
TQueryExpr WordMatches(const TQueryExpr& Column, const TktSearchWord& Word) {
    const TQueryExpr text = Param(Word.Text);
    switch (Word.Op) {
    case TStrOp::Equals:
        return Column == text;
    case TStrOp::StartsWith:
        // For "gra" the range runs from "gra" up to "gra" followed by U+FFFF: "gra" and "grace"
        // fall inside it, "grb" does not.
        return Column >= text && Column < Param(Word.Text + u'\uFFFF');
    // A suffix or an inner part does not fix how the word begins, so index order cannot bound
    // these two cases as it does a prefix.
    case TStrOp::EndsWith:
        return Column.EndsWith(text);
    case TStrOp::Contains:
        return Column.Contains(text);
    }
    return Column == text;
}

// Match-all intersects and match-any unites, so the starting list has to suit the mode: all
// candidates for the first, an empty list for the second. LoadRuleResults sets that up.
void Combine(TktInt64List& Results, std::span<const int64_t> Found, bool MatchAll) {
    Results.Assign(Found, MatchAll ? TktListAssignOp::slaAnd : TktListAssignOp::slaOr);
}

// The span borrows the data's own id storage, so it must not outlive Data or a change to the
// visible ids. Missing ids read as an empty list.
std::span<const int64_t> VisibleOf(const TktDataSourceDataBase& Data) {
    if (!Data.VisibleIDs)
        return {};
    return {Data.VisibleIDs->data(), Data.VisibleIDs->size()};
}

std::vector<int64_t> ValuesOf(const TktInt64List& List) {
    std::vector<int64_t> values;
    values.reserve(static_cast<size_t>(List.Count()));
    for (uint64_t v : List.Values())
        values.push_back(static_cast<int64_t>(v));
    return values;
}

// A column that is missing and a value that gives no text both come back as empty, so callers
// cannot tell them apart.
std::u16string TextOf(const std::shared_ptr<IDataObj>& Row, std::u16string_view Name) {
    TPropValue value;
    return Row->TryByName(Name, value) ? value.AsStringOr(u"") : std::u16string();
}

// The stored "condition" ordinal; none when it does not read as an integer.
std::optional<int64_t> ConditionOrdinalOf(const std::shared_ptr<IDataObj>& Rule) {
    TPropValue value;
    int64_t ordinal = 0;
    if (!Rule->TryByName(u"condition", value) || value.IsNullOrEmpty() ||
        !KTType::TryStrToInt64(value.AsStringOr(u""), ordinal))
        return std::nullopt;
    return ordinal;
}

// Empty both when the stored value is no integer and when ConditionFromOrdinal has no condition
// for it. EvaluateKeywordRule declines such a rule, and it goes on to the query part with its raw
// ordinal.
std::optional<TktConditionType> ConditionOf(const std::shared_ptr<IDataObj>& Rule) {
    const auto ordinal = ConditionOrdinalOf(Rule);
    return ordinal ? ConditionFromOrdinal(*ordinal) : std::nullopt;
}

// The rule vocabulary of a library: the field table its rules' columns are mapped through.
std::unique_ptr<TktCollectionRules> RuleFieldsOf(TKeysMdl Keys) {
    // Presentations and themes share one vocabulary, just as they share one key-field table.
    // Shapes fall through to the base rules.
    switch (Keys) {
    case TKeysMdl::Media:
        return std::make_unique<TktMediaCollectionRules>();
    case TKeysMdl::Song:
        return std::make_unique<TktSongCollectionRules>();
    case TKeysMdl::Presentation:
    case TKeysMdl::Theme:
        return std::make_unique<TktPresentationCollectionRules>();
    case TKeysMdl::Shapes:
        break;
    }
    return std::make_unique<TktCollectionRules>();
}

// These bits are stored in each key's field_flag, so changing one alters the meaning of keys
// already written. They are also specific to a library: 128 is reference_number here but folder in
// the two tables below, so a mask must be used with the keys of its own library.
const TktWordKeyFieldAndMask SongFields[] = {
    {u"title", 2}, {u"author", 4}, {u"copyright", 8}, {u"administrator", 64}, {u"reference_number", 128},
    {u"words", 1}};
const TktWordKeyFieldAndMask PresentationFields[] = {{u"title", 2},        {u"author", 4},  {u"copyright", 8},
                                                     {u"description", 16}, {u"tags", 32},   {u"filename", 64},
                                                     {u"rtf", 1},          {u"folder", 128}};
const TktWordKeyFieldAndMask MediaFields[] = {{u"title", 2},        {u"author", 4}, {u"copyright", 8},
                                              {u"description", 16}, {u"tags", 32},  {u"filename", 64},
                                              {u"folder", 128}};

} // namespace

// ---- Texts ----------------------------------------------------------------------------------------

void TktWordKeyTextAndMasksBuilder::Add(const std::u16string& Text, int32_t Mask, bool IsRTF) {
    if (Text.empty())
        return;
    if (!IsRTF) {
        Builder.push_back(TktWordKeyTextAndMask::Create(Text, Mask));
        return;
    }
    // Checked only for a text that really is rich and not empty, so a builder without a converter
    // still serves plain texts.
    if (!FRTFToPlainText)
        throw TraceRaise(EInvalidOperation(u"TktWordKeyTextAndMasksBuilder.Add: no rich-text converter"));
    Builder.push_back(TktWordKeyTextAndMask::Create(FRTFToPlainText(Text), Mask));
}

// Field names resolve leniently, so one list of fields can be applied to data sets that carry only
// some of them.
void TktWordKeyTextAndMasksBuilder::Add(const TktBaseDataSet& DataSet, std::u16string_view Field,
                                        int32_t Mask, bool IsRTF) {
    TktField* field = nullptr;
    if (DataSet.TryFindField(Field, field))
        Add(field->AsString(), Mask, IsRTF);
}

void TktWordKeyTextAndMasksBuilder::Add(const std::shared_ptr<IDataObj>& DataObj, std::u16string_view Field,
                                        int32_t Mask, bool IsRTF) {
    TPropValue value;
    if (DataObj && DataObj->TryByName(Field, value))
        Add(value.AsStringOr(u""), Mask, IsRTF);
}

std::span<const TktWordKeyFieldAndMask> SongKeyFields() {
    return SongFields;
}
std::span<const TktWordKeyFieldAndMask> PresentationKeyFields() {
    return PresentationFields;
}
std::span<const TktWordKeyFieldAndMask> MediaKeyFields() {
    return MediaFields;
}

// Several kinds share one key database: video, image, feed, DVD and audio all map to Media, and
// PowerPoint shares with Presentation. Row ids passed along with a kind must therefore be ids of
// that shared library.
TKeysMdl PresentationTypeToCRKeys(TPresentationKind Kind) {
    using K = TPresentationKind;
    switch (Kind) {
    case K::Video:
    case K::Image:
    case K::Feed:
    case K::DVD:
    case K::Audio:
        return TKeysMdl::Media;
    case K::Song:
        return TKeysMdl::Song;
    case K::Presentation:
    case K::PowerPoint:
        return TKeysMdl::Presentation;
    case K::Theme:
        return TKeysMdl::Theme;
    default:
        break;
    }
    throw TraceRaise(EUnhandledCaseException(u"PresentationTypeToCRKeys", TypeInfo<K>(), &Kind));
}

TResourceMdl KeysToResource(TKeysMdl Keys) {
    switch (Keys) {
    case TKeysMdl::Media:
        return TResourceMdl::Media;
    case TKeysMdl::Presentation:
        return TResourceMdl::Presentations;
    case TKeysMdl::Song:
        return TResourceMdl::Songs;
    case TKeysMdl::Theme:
        return TResourceMdl::Themes;
    case TKeysMdl::Shapes:
        throw TraceRaise(ENotSupportedException(u"KT.WordKeys.KeysToResource", TypeInfo<TKeysMdl>(), &Keys));
    }
    // Reached only by a value outside the enumeration, since each named case above returns or
    // throws.
    throw TraceRaise(EUnhandledCaseException(u"KT.WordKeys.KeysToResource", TypeInfo<TKeysMdl>(), &Keys));
}

// The map remembers the position of each word in the output, so a repeated word only widens its
// mask. A title "Amazing Grace" with mask 2 and words "grace" with mask 1 give the words amazing,
// grace with the masks 2, 3.
TktWordKeyWords CutWordKeys(std::span<const TktWordKeyTextAndMask> Texts) {
    TktWordKeyWords words;
    std::unordered_map<std::u16string, size_t> index;
    for (const TktWordKeyTextAndMask& text : Texts)
        for (std::u16string& word : TktSearchData::Tokens(text.Text)) {
            // The map takes its own copy of the word, which is why the word can be moved into the
            // list afterwards. The size is read before the push, so it is the index the word is
            // about to get.
            const auto [at, added] = index.emplace(word, words.Words.size());
            if (added) {
                words.Words.push_back(std::move(word));
                words.Masks.push_back(text.Mask);
            } else {
                words.Masks[at->second] |= text.Mask;
            }
        }
    return words;
}

// ---- Writing --------------------------------------------------------------------------------------

void AddWordKeys(const TSource& DB, TKeysMdl Keys, int64_t RowID,
                 std::span<const TktWordKeyTextAndMask> Texts) {
    // Keys of words that are not in the texts stay as they are, while a word already stored has
    // its flag overwritten rather than merged. To drop outdated words, use ReplaceWordKeys.
    TQueries queries;
    AddWriteQueries(queries, DB, Keys, RowID, CutWordKeys(Texts), false);
    if (!queries.empty())
        DB->Exec(queries);
}

void ReplaceWordKeys(const TSource& DB, TKeysMdl Keys, int64_t RowID,
                     std::span<const TktWordKeyTextAndMask> Texts) {
    KeysMdl::word_key key;
    // The delete must come before the inserts, or it would remove the new keys as well. It is sent
    // even when the texts hold no words, which leaves the item without keys. Only word_key rows
    // go; the shared words in word_list stay.
    TQueries queries{DeleteFrom(key.Entity(DB, Keys))->Where(key.link_id() == Param(RowID))};
    AddWriteQueries(queries, DB, Keys, RowID, CutWordKeys(Texts), false);
    DB->Exec(queries);
}

void UpdateWordKeys(const TSource& DB, TKeysMdl Keys, const TktBaseDataSet& DataSet, int64_t RowID,
                    std::span<const TktWordKeyFieldAndMask> Fields) {
    TktWordKeyTextAndMasksBuilder texts;
    int32_t edited = 0;
    for (const TktWordKeyFieldAndMask& entry : Fields) {
        TktField* field = nullptr;
        if (!DataSet.TryFindField(entry.Field, field) || !field->Modified())
            continue;
        texts.Add(field->AsString(), entry.Mask, false);
        // The mask is recorded even when the field is now empty and added no text. Its old bits
        // are then still cleared below, so the former words stop matching.
        edited |= entry.Mask;
    }
    if (edited == 0)
        return;
    KeysMdl::word_key key;
    // The edited bits are first cleared from all the item's keys, then set again for the words
    // that still occur. With title (2) edited, a word stored with 6 drops to 4 and returns to 6
    // only if the new title holds it. A flag that falls to 0 stays as a row but is never found,
    // because searches require a common bit with their mask.
    TQueries queries{
        UpdateTable(key.Entity(DB, Keys))
            ->Value(key.field_flag(), key.field_flag().BitAnd(Param(~edited)))
            ->Where(key.link_id() == Param(RowID) && key.field_flag().BitAnd(Param(edited)) != Param(0))};
    AddWriteQueries(queries, DB, Keys, RowID, CutWordKeys(texts.Data()), true);
    DB->Exec(queries);
}

void DeleteWordKeys(const TSource& DB, TPresentationKind Kind, std::span<const int64_t> RowIDs) {
    // An empty list returns before the kind is mapped, so a kind without keys raises only when
    // there are rows to delete.
    if (RowIDs.empty())
        return;
    const TKeysMdl keys = PresentationTypeToCRKeys(Kind);
    KeysMdl::word_key key;
    DB->Exec(DeleteFrom(key.Entity(DB, keys))
                 ->Where(key.link_id().IsIn(Param(std::vector<int64_t>(RowIDs.begin(), RowIDs.end())))));
}

// ---- Searching ------------------------------------------------------------------------------------

void SearchWordKeys(const TktThread* Thread, const TSource& DB, TKeysMdl Keys, const TktSearchData& Search,
                    int32_t Mask, TktInt64List& IDs) {
    if (Search.Words().empty()) {
        if (Search.Text().empty())
            IDs.Clear();
        return;
    }
    std::vector<int64_t> found;
    bool first = true;
    for (const TktSearchWord& word : Search.Words()) {
        if (Aborted(Thread))
            return;
        // The matching words first (a range on the word index for a prefix), then their keys from
        // the covering index on word, flag and item: the key table itself is never read. An item
        // holding several of the words comes back once per word; duplicates go here, far cheaper
        // than SQL's DISTINCT.
        KeysMdl::word_list list;
        KeysMdl::word_key key;
        // This stays an unexecuted subquery that is embedded in the IsIn below, so each search
        // word costs one round trip and the matching word ids are not fetched.
        const auto words =
            SelectFrom(list.Entity(DB, Keys))->Select(list.rowid())->Where(WordMatches(list.word(), word));
        // One common bit with Mask is enough, and each word is tested separately, so the words may
        // sit in different fields. With mask 255, an item with "grace" in its title (2) and
        // "newton" in its author (4) satisfies both words.
        std::vector<int64_t> items =
            DB->FetchField(SelectFrom(key.Entity(DB, Keys))
                               ->Select(key.link_id())
                               ->Where(key.word_list_id().IsIn(words) &&
                                       key.field_flag().BitAnd(Param(Mask)) != Param(0)))
                .AsInt64s(TNullMode::Skip);
        // Sorting serves two steps: unique removes only neighbouring duplicates, and
        // set_intersection needs both of its inputs in order.
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
        // The first word supplies the starting set; intersecting with the initially empty list
        // would always give nothing. After that, {3, 5, 9} and {5, 9, 12} leave {5, 9}.
        if (first) {
            found = std::move(items);
            first = false;
        } else {
            std::vector<int64_t> both;
            std::set_intersection(found.begin(), found.end(), items.begin(), items.end(),
                                  std::back_inserter(both));
            found = std::move(both);
        }
        // No further word can bring an item back, so the remaining queries are skipped. The
        // assignment below still runs and empties the candidates.
        if (found.empty())
            break;
    }
    // The fetched items come from the whole key database, so the intersection is what limits the
    // result to the caller's candidates.
    IDs.Assign(std::span<const int64_t>(found), TktListAssignOp::slaAnd);
}

void FilterByPhrases(const TktThread* Thread, const std::shared_ptr<IDataObjList>& Rows,
                     const TktSearchData& Search, TktInt64List& IDs) {
    if (IDs.IsEmpty() || Search.Phrases().empty())
        return;
    // Running from the end keeps the indexes still to be visited valid when an id is deleted.
    for (int32_t i = IDs.High(); i >= 0; --i) {
        if (Aborted(Thread))
            return;
        const int64_t id = static_cast<int64_t>(IDs.Values()[static_cast<size_t>(i)]);
        // An id that has no row in Rows keeps this false and is removed from the list.
        bool keep = false;
        const auto rows = Rows->FindAll(u"rowid", TDataValueArg(id));
        for (int32_t r = 0; r < rows->GetCount() && !keep; ++r) {
            const TDataObjRef row = rows->GetItem(r);
            const std::vector<std::u16string> names = row->GetNames();
            // Names and values are read by the same index, so GetNames must list the columns in
            // the order GetByIndex uses. The rowid is skipped so that a quoted number cannot match
            // the item's own id.
            for (int32_t v = 0; v < static_cast<int32_t>(names.size()) && !keep; ++v)
                if (!KTStr::Same(names[static_cast<size_t>(v)], u"rowid", TStrFold::Unicode))
                    keep = Search.FoundAllPhrasesInText(row->GetByIndex(v).AsStringOr(u""), Thread);
        }
        if (!keep)
            IDs.Delete(i);
    }
}

// ---- Collection rules ---------------------------------------------------------------------------

bool SameKeyFieldName(std::u16string_view A, std::u16string_view B) {
    // Only the first dot counts: "song.title" reduces to "title", but "a.b.title" reduces to
    // "b.title" and does not equal "title". A name that ends in its first dot is kept whole, so
    // two such names do not match through empty tails.
    const auto tail = [](std::u16string_view Name) {
        const size_t dot = Name.find(u'.');
        return dot == std::u16string_view::npos || dot + 1 == Name.size() ? Name : Name.substr(dot + 1);
    };
    return KTStr::Same(A, B, TStrFold::Unicode) || KTStr::Same(tail(A), tail(B), TStrFold::Unicode);
}

bool EvaluateKeywordRule(const TktThread* Thread, const TSource& DB, TKeysMdl Keys,
                         const TktDataSourceDataBase& Data, bool MatchAll,
                         const std::shared_ptr<IDataObj>& Rule, TktInt64List& Results,
                         std::span<const TktWordKeyFieldAndMask> KeyFields) {
    // An empty condition differs from both values, so an unreadable one is declined here too.
    const auto condition = ConditionOf(Rule);
    if (condition != TktConditionType::Contains && condition != TktConditionType::DoesNotContain)
        return false;
    const std::u16string field = TextOf(Rule, u"field");
    int32_t mask = AllKeyFields;
    for (const TktWordKeyFieldAndMask& entry : KeyFields)
        if (SameKeyFieldName(entry.Field, field)) {
            mask = entry.Mask;
            break;
        }
    const TktSearchData search(TextOf(Rule, u"value1"), 255);
    TktInt64List found;
    // The search only narrows its list, so it has to start from the visible ids; an empty list
    // would stay empty.
    found.Assign(VisibleOf(Data), TktListAssignOp::slaCopy);
    SearchWordKeys(Thread, DB, Keys, search, mask, found);
    // After an abort the list may still hold all visible ids, which would pass for a real answer.
    // False leaves Results untouched, and the caller checks the abort flag again to tell this from
    // a declined rule.
    if (Aborted(Thread))
        return false;
    if (condition == TktConditionType::Contains) {
        Combine(Results, ValuesOf(found), MatchAll);
    } else {
        // The complement is taken within the visible ids: with 1, 2, 3, 4 visible and 2, 4 found,
        // the rule contributes 1 and 3.
        TktInt64List others;
        others.Assign(VisibleOf(Data), TktListAssignOp::slaCopy);
        others.Assign(found, TktListAssignOp::slaSubSrc);
        Combine(Results, ValuesOf(others), MatchAll);
    }
    return true;
}

void LoadRuleResults(const TktThread* Thread, const TSource& DB, TKeysMdl Keys,
                     const TktDataSourceDataBase& Data, const std::shared_ptr<IDataObj>& Collection,
                     const std::shared_ptr<IDataObjList>& Rules, TktInt64List& Results,
                     std::span<const TktWordKeyFieldAndMask> KeyFields) {
    TPropValue match;
    // A missing collection, a missing match_type or one that does not convert to a number all mean
    // match-any.
    const bool matchAll = Collection && Collection->TryByName(u"match_type", match) &&
                          !match.IsNullOrEmpty() &&
                          match.AsInt64Or(-1) == static_cast<int64_t>(TktConditionMatch::All);
    // The starting list is also the answer when there are no rules: all visible ids for match-all,
    // none for match-any.
    if (matchAll)
        Results.Assign(VisibleOf(Data), TktListAssignOp::slaCopy);
    else
        Results.Clear();
    if (!Rules || Rules->GetCount() == 0)
        return;

    // Resolved before any rule is evaluated, so a library without a resource table raises here and
    // not after some key queries have run.
    const TResourceMdl model = KeysToResource(Keys);
    std::vector<TktCollectionRuleRow> queryRules; // the rules the key tables do not answer
    for (int32_t i = 0; i < Rules->GetCount(); ++i) {
        if (Aborted(Thread))
            return;
        const TDataObjRef rule = Rules->GetItem(i);
        if (!EvaluateKeywordRule(Thread, DB, Keys, Data, matchAll, rule, Results, KeyFields)) {
            // False from EvaluateKeywordRule means either declined or aborted. Without this check
            // an aborted keyword rule would be queued for the resource query.
            if (Aborted(Thread))
                return;
            queryRules.push_back({TextOf(rule, u"field"), ConditionOrdinalOf(rule), TextOf(rule, u"value1"),
                                  TextOf(rule, u"value2")});
        }
        if (matchAll && Results.IsEmpty())
            return; // the query part could only narrow it further
    }
    if (Aborted(Thread))
        return;
    ResourceMdl::resource table;
    const TktRuleQuery query = BuildRuleQuery(
        *RuleFieldsOf(Keys), [&](std::u16string_view Column) { return table.Field(Column); },
        matchAll ? TktConditionMatch::All : TktConditionMatch::Any, queryRules);
    // With match-all, one rule that cannot be met rules out every item. With match-any, the other
    // rules can still contribute, so the work goes on.
    if (query.Refused && matchAll) {
        Results.Clear(); // a rule on a field the library does not have matches nothing
        return;
    }
    TQueryExpr where = query.Condition;
    // No list at all means the rules set no media restriction, whereas an empty list means that no
    // media type qualifies.
    if (query.MediaTypes) {
        if (query.MediaTypes->empty()) {
            // No media kind is required: nothing the query part selects.
            Combine(Results, {}, matchAll);
            return;
        }
        where = where && table.Field(u"media_type").IsIn(Param(*query.MediaTypes));
    }
    // An empty condition would select without a filter. Returning here keeps the keyword results
    // as they stand, for instance when the key tables answered all the rules.
    if (where.IsEmpty())
        return;
    const std::vector<int64_t> found =
        DB->FetchField(SelectFrom(table.Entity(DB, model))->Select(table.rowid())->Where(where))
            .AsInt64s(TNullMode::Skip);
    Combine(Results, found, matchAll);
}
