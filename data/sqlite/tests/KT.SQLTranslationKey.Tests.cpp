// The translation cache's key: trees that may translate differently never share a key, trees that
// share one translate alike, and values reach the statement only as bindings.
#include "data/sqlite/KT.SQLTranslationKey.h"
#include "data/sqlite/tests/KT.SQLiteTestSupport.h"
#include "data/test/KT.QueryTestSupport.h"

#include "base/core/KT.Utf8.h"

#include <functional>

namespace {

using TMake = std::function<std::shared_ptr<IDataQuery>()>;

// Name is only printed when a check fails. Make builds its query tree afresh on every call, so two
// calls yield separate objects, and keys that match must match by structure and not by address.
struct TCase {
    const char* Name;
    TMake Make;
};

// Filter is a plain function pointer, so only lambdas without captures convert to it; that is why
// each value is written inside its lambda. Filter receives the same TTable that supplies the
// source and the selected title, so its fields belong to the entity being read.
std::shared_ptr<IDataQuery> Where(TQueryExpr (*Filter)(TTable&)) {
    TTable s(u"songs");
    return SelectFrom(s.Entity())->Select(s.F(u"title"))->Where(Filter(s));
}

// Each shape twice, with other values: the pair must share a key, every shape its own.
const std::vector<std::pair<TCase, TCase>>& Shapes() {
    // Built once, on the first call, and shared by the tests. The order matters in one place:
    // ThePolicyIsPartOfTheKey takes entry 0, so that entry has to stay a query that gets a key. A
    // new shape must differ in structure from all the others, not just in its values.
    static const std::vector<std::pair<TCase, TCase>> shapes = {
        {{"id = int", [] { return Where([](TTable& s) { return s.F(u"id") == Param(int64_t{1}); }); }},
         {"id = other int", [] { return Where([](TTable& s) { return s.F(u"id") == Param(int64_t{2}); }); }}},
        {{"id = text",
          [] { return Where([](TTable& s) { return s.F(u"id") == Param(std::u16string(u"1")); }); }},
         {"id = hostile text",
          [] {
              // Paired with the text "1": both are text parameters, so key and SQL must come out
              // equal although this value holds a quote and a whole statement. If any of the value
              // leaked into either, the pair would differ.
              return Where(
                  [](TTable& s) { return s.F(u"id") == Param(std::u16string(u"'; drop table songs; --")); });
          }}},
        {{"id = null", [] { return Where([](TTable& s) { return s.F(u"id") == Param(NoOp()); }); }},
         {"id = null again", [] { return Where([](TTable& s) { return s.F(u"id") == Param(NoOp()); }); }}},
        {{"id <> int", [] { return Where([](TTable& s) { return s.F(u"id") != Param(int64_t{1}); }); }},
         {"id <> other", [] { return Where([](TTable& s) { return s.F(u"id") != Param(int64_t{7}); }); }}},
        {{"title = int", [] { return Where([](TTable& s) { return s.F(u"title") == Param(int64_t{1}); }); }},
         {"title = other",
          [] { return Where([](TTable& s) { return s.F(u"title") == Param(int64_t{3}); }); }}},
        {{"(a or b) and c",
          [] {
              return Where([](TTable& s) {
                  // The parentheses are needed, since && binds tighter than || in C++; without
                  // them this would build the tree of the next shape.
                  return (s.F(u"a") == Param(1) || s.F(u"b") == Param(2)) && s.F(u"c") == Param(3);
              });
          }},
         {"(a or b) and c, others",
          [] {
              return Where([](TTable& s) {
                  return (s.F(u"a") == Param(4) || s.F(u"b") == Param(5)) && s.F(u"c") == Param(6);
              });
          }}},
        {{"a or (b and c)",
          [] {
              return Where([](TTable& s) {
                  // Same fields, operators and values as "(a or b) and c", in the same order; only
                  // the grouping differs. A key that listed the nodes without their nesting would
                  // give both shapes one key.
                  return s.F(u"a") == Param(1) || (s.F(u"b") == Param(2) && s.F(u"c") == Param(3));
              });
          }},
         {"a or (b and c), others",
          [] {
              return Where([](TTable& s) {
                  return s.F(u"a") == Param(9) || (s.F(u"b") == Param(8) && s.F(u"c") == Param(7));
              });
          }}},
        {{"title is null", [] { return Where([](TTable& s) { return s.F(u"title").IsNull(); }); }},
         {"title is null again", [] { return Where([](TTable& s) { return s.F(u"title").IsNull(); }); }}},
        {{"no where",
          [] {
              TTable s(u"songs");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(s.F(u"title")));
          }},
         {"no where again",
          [] {
              TTable s(u"songs");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(s.F(u"title")));
          }}},
        {{"field alias",
          [] {
              TTable s(u"songs");
              // Differs from "no where" only by the alias t, so the alias has to be part of the
              // key.
              return std::static_pointer_cast<IDataQuery>(
                  SelectFrom(s.Entity())->Select(s.F(u"title"), u"t"));
          }},
         {"field alias again",
          [] {
              TTable s(u"songs");
              return std::static_pointer_cast<IDataQuery>(
                  SelectFrom(s.Entity())->Select(s.F(u"title"), u"t"));
          }}},
        {{"other table",
          [] {
              TTable s(u"authors");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(s.F(u"title")));
          }},
         {"other table again",
          [] {
              TTable s(u"authors");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(s.F(u"title")));
          }}},
        {{"field of another entity",
          [] {
              // Two entities over the same table name: the query reads from s but selects a field
              // of t. A key built from table and field names alone could not tell this from "no
              // where", so it must also record which entity a field belongs to.
              TTable s(u"songs"), t(u"songs");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(t.F(u"title")));
          }},
         {"field of another entity again",
          [] {
              TTable s(u"songs"), t(u"songs");
              return std::static_pointer_cast<IDataQuery>(SelectFrom(s.Entity())->Select(t.F(u"title")));
          }}},
        {{"distinct",
          [] {
              TTable s(u"songs");
              return std::static_pointer_cast<IDataQuery>(
                  SelectFrom(s.Entity())->Distinct()->Select(s.F(u"title")));
          }},
         {"distinct again",
          [] {
              TTable s(u"songs");
              return std::static_pointer_cast<IDataQuery>(
                  SelectFrom(s.Entity())->Distinct()->Select(s.F(u"title")));
          }}},
    };
    return shapes;
}

std::u16string KeyOf(const std::shared_ptr<IDataQuery>& Query,
                     const TGenPolicy& Policy = DefaultGenPolicy()) {
    TTranslationKey key;
    // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be used
    // in a function that returns one. After a failure the text is still returned and the caller's
    // comparison goes on.
    EXPECT_TRUE(BuildTranslationKey(*Query, Policy, key));
    return key.Text;
}

// Translates under the default policy, the same one KeyOf uses unless told otherwise, so keys and
// SQL are compared on equal terms.
TTranslatedQuery Translated(const std::shared_ptr<IDataQuery>& Query) {
    return TSQLiteAdapter::GetFormatter()->Translate(Query, DefaultGenPolicy());
}

} // namespace

TEST(SQLTranslationKey, DistinctShapesNeverShareAKeyAndEqualKeysTranslateAlike) {
    const auto& shapes = Shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        const auto& [first, second] = shapes[i];
        const auto a = first.Make(), b = second.Make();
        EXPECT_EQ(KeyOf(a), KeyOf(b)) << first.Name;
        const TTranslatedQuery ta = Translated(a), tb = Translated(b);
        EXPECT_EQ(ta.SQL, tb.SQL) << first.Name;
        TTranslationKey key;
        // The key is built from b, the second of the pair, and its bindings are compared with b's
        // own translation. For the first shape that means the value 2 is expected, although a,
        // holding 1, has the same key text.
        ASSERT_TRUE(BuildTranslationKey(*b, DefaultGenPolicy(), key));
        const std::vector<TParamBinding> bindings = KeyBindings(key);
        // Fatal, because the loop below indexes tb.Params by positions counted from bindings.
        ASSERT_EQ(bindings.size(), tb.Params.size()) << first.Name;
        for (size_t p = 0; p < bindings.size(); ++p) {
            EXPECT_EQ(bindings[p].Position, tb.Params[p].Position) << first.Name;
            EXPECT_EQ(bindings[p].Kind, tb.Params[p].Kind) << first.Name;
            EXPECT_EQ(bindings[p].State, tb.Params[p].State) << first.Name;
            EXPECT_EQ(bindings[p].Value.ToString(), tb.Params[p].Value.ToString()) << first.Name;
        }
        // Comparing with the earlier shapes covers each pair of shapes once. The first query of
        // each is enough, as its partner was already checked to have the same key.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(KeyOf(a), KeyOf(shapes[j].first.Make()))
                << first.Name << " and " << shapes[j].first.Name;
    }
}

TEST(SQLTranslationKey, ThePolicyIsPartOfTheKey) {
    const auto query = Shapes()[0].first.Make();
    TGenPolicy other = DefaultGenPolicy();
    other.MaxParams = 5;
    EXPECT_NE(KeyOf(query), KeyOf(query, other));
    // Reset first, so that PrereqSeq is the only difference; with MaxParams still at 5 the keys
    // would differ anyway.
    other = DefaultGenPolicy();
    other.PrereqSeq = 12; // names temporary tables only, which keyed queries never have
    EXPECT_EQ(KeyOf(query), KeyOf(query, other));
}

TEST(SQLTranslationKey, ShapesWhoseTextCanDependOnValuesHaveNoKey) {
    // For these, BuildTranslationKey must return false. The literal case is the "id = int" shape
    // with a bare 5 in place of Param, which is enough to lose the key.
    const std::vector<TCase> cases = {
        {"literal", [] { return Where([](TTable& s) { return s.F(u"id") == 5; }); }},
        {"list parameter",
         [] {
             return Where([](TTable& s) {
                 return s.F(u"id").IsIn(Param(TParamValues(std::vector<int32_t>{1, 2})));
             });
         }},
        {"bit exclusive or",
         [] { return Where([](TTable& s) { return s.F(u"id").BitXor(Param(1)) == Param(0); }); }},
        {"limit",
         [] {
             TTable s(u"songs");
             return std::static_pointer_cast<IDataQuery>(
                 SelectFrom(s.Entity())->Select(s.F(u"title"))->Limit(3));
         }},
        {"join",
         [] {
             TTable s(u"songs"), a(u"authors");
             return std::static_pointer_cast<IDataQuery>(
                 SelectFrom(s.Entity())->Join(a.Entity())->On(a.F(u"id") == s.F(u"author")));
         }},
        {"raw", [] { return std::static_pointer_cast<IDataQuery>(RawRead(u"select 1")); }},
        {"insert",
         [] {
             TTable s(u"songs");
             return std::static_pointer_cast<IDataQuery>(
                 InsertInto(s.Entity())->Value(s.F(u"title"), Param(1)));
         }},
    };
    for (const TCase& c : cases) {
        // A fresh key for each case, so nothing carries over from the one before.
        TTranslationKey key;
        EXPECT_FALSE(BuildTranslationKey(*c.Make(), DefaultGenPolicy(), key)) << c.Name;
    }
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class SQLiteTranslationCache : public TSQLiteTest {};

// Hostile values go through the cached statement as bindings: found, never run.
TEST_F(SQLiteTranslationCache, CachedTranslationsBindEveryValueAnew) {
    // The table has to start without rows, since the test expects ids from 1 and a final count of
    // 5.
    auto conn = OpenSongs("t.db", 0);
    // The explicit length 3 keeps the embedded null; built from the pointer alone, the string
    // would end at "a". The other values carry quotes, LIKE wildcards and a backslash.
    const std::u16string titles[] = {u"'; drop table songs; --", std::u16string(u"a\0b", 3), u"x'y\"z",
                                     u"%_\\", u"plain"};
    for (const std::u16string& title : titles)
        conn->ExecCount(InsertInto(Songs.Entity())->Value(Songs.Title(), Param(title)));
    // All ten fetches have one shape and differ only in the bound title. The second round repeats
    // each title after the others have been bound, so a value left over from an earlier fetch
    // would show up as a wrong id.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(titles); ++i) {
            const auto rows = conn->Fetch(
                SelectFrom(Songs.Entity())->Select(Songs.Id())->Where(Songs.Title() == Param(titles[i])));
            // Fatal, because rows[0] is read next. One row also shows that the title matched
            // exactly, with % and _ taken as plain characters.
            ASSERT_EQ(rows.size(), 1u) << round << " " << i;
            int64_t id = 0;
            EXPECT_TRUE(rows[0].GetValuePtr(0)->GetAsInt64(id));
            // Titles were inserted in array order, so index 0 has id 1 and index 4 has id 5.
            EXPECT_EQ(id, static_cast<int64_t>(i) + 1) << round << " " << i;
        }
    // Had the first title been run as SQL, the table would be gone and this query could not count
    // five rows.
    int64_t count = 0;
    EXPECT_TRUE(conn->Fetch(RawRead(u"select count(*) from songs")).at(0).GetValuePtr(0)->GetAsInt64(count));
    EXPECT_EQ(count, 5);
}
