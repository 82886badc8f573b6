// The rule vocabulary, and rule sets run as queries on a real media library, with hostile field
// names and values.
#include "data/search/KT.Collections.h"

#include "base/containers/KT.Objects.h"
#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Media_Model.h"
#include "data/schema/Media_DDL.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using CT = TktConditionType;

std::string Printable(std::u16string_view Text) {
    std::string result;
    for (char16_t c : Text) {
        // A backslash, the u, four hex digits and the terminator take seven bytes, and a char16_t
        // never needs more than four digits.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
        result += c >= 0x20 && c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(escaped);
    }
    return result;
}

// Runs rule sets against nine titles in a SQLite media library in a temporary folder. Run has
// BuildRuleQuery turn the rules into a condition, puts that into a select and returns the titles
// found; RowCount then shows that no value or field name changed the table.
class CollectionRulesOnMedia : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.Valid());
        const auto config = Engine->NewConfig(TFilePath(Folder.At16("media.db")), {TDataOpen::AllowCreate},
                                              TICULocaleID::Root());
        DB = NewDataSource(Engine->NewContext(config));
        Engine->InitIfEmpty(DB, Media_DDL());
        // Only a_b and axb begin with a small a, so these two get media type 2 and the other seven
        // get 1.
        for (const char16_t* title : Titles)
            DB->Exec(InsertInto(Media.Entity())
                         ->Value(Media.title(), Param(std::u16string(title)))
                         ->Value(Media.media_type(), Param(static_cast<int32_t>(title[0] == u'a' ? 2 : 1))));
    }

    // The titles a rule set selects, sorted.
    std::vector<std::u16string> Run(TktConditionMatch Match, const std::vector<TktCollectionRuleRow>& Rules,
                                    bool* Refused = nullptr) {
        // The lambda resolves a column name against the media model. The result keeps the
        // condition, the media types and the refusal apart, and the code below has to join the
        // first two itself.
        const TktRuleQuery query = BuildRuleQuery(
            Rules_, [&](std::u16string_view Name) { return Media.Field(Name); }, Match, Rules);
        if (Refused)
            *Refused = query.Refused;
        auto select = SelectFrom(Media.Entity())->Select(Media.title());
        TQueryExpr where = query.Condition;
        // Media types are joined with "and" outside the rule condition, so they narrow the result
        // even when the rules themselves are combined by Any.
        if (query.MediaTypes)
            where = where && Media.media_type().IsIn(TQueryExprs(*query.MediaTypes));
        // With no condition left the select runs without a where clause and returns all nine
        // titles, which is what a fully refused or skipped rule set gives here.
        if (!where.IsEmpty())
            select->Where(where);
        const auto rows = DB->Fetch(select);
        std::vector<std::u16string> titles;
        for (int32_t i = 0; i < rows->GetCount(); ++i)
            titles.push_back(rows->GetItem(i)->GetByIndex(0).GetAsString());
        // This sorts by code unit, not by the library's collation: capitals come before small
        // letters and 100% before 1000 voices. Expected lists must be written in that order.
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    // Every row is still there.
    int64_t RowCount() { return DB->Fetch(SelectFrom(Media.Entity())->Select(Media.rowid()))->GetCount(); }

    // The titles come in near pairs, such as a_b and axb or 100% and 1000 voices, so a wildcard or
    // escape character that is not taken literally brings in the second of the pair.
    static constexpr const char16_t* Titles[] = {u"100%",      u"1000 voices", u"a_b",
                                                 u"axb",       u"it's here",   u"back\\slash",
                                                 u"backslash", u"Bravo",       u"Charlie"};
    // Declared first and therefore destroyed last, after the data source whose file lies in it.
    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IDataSource> DB;
    MediaMdl::media Media;
    TktMediaCollectionRules Rules_;
};

} // namespace

TEST(CollectionRules, ConditionTextsAndFieldTypes) {
    EXPECT_EQ(TktCollectionRules::StringToCondition(u"ends with"), CT::EndsWith);
    // Condition texts are compared with their case, and a text that is not known falls back to Is
    // instead of failing.
    EXPECT_EQ(TktCollectionRules::StringToCondition(u"ENDS WITH"), CT::Is);
    EXPECT_EQ(TktCollectionRules::StringToCondition(u"bogus"), CT::Is);
    EXPECT_EQ(TktCollectionRules::FieldTypeConditions(TktCollectionFieldType::cftSearchText),
              (std::vector<std::u16string>{u"contains", u"does not contain"}));
    EXPECT_EQ(TktCollectionRules::FieldTypeConditions(TktCollectionFieldType::cftDate).size(), 7u);
    EXPECT_TRUE(TktCollectionRules::FieldTypeConditions(TktCollectionFieldType::cftNone).empty());
    // 12 is the last valid ordinal; values on either side of the range give no condition at all.
    EXPECT_EQ(ConditionFromOrdinal(12), CT::EndsWith);
    EXPECT_EQ(ConditionFromOrdinal(13), std::nullopt);
    EXPECT_EQ(ConditionFromOrdinal(-1), std::nullopt);
}

TEST(CollectionRules, FieldTableLookups) {
    TktMediaCollectionRules media;
    EXPECT_EQ(media.FieldCount(), 9);
    EXPECT_EQ(media.IndexOfField(u"FOLDER"), 5);
    EXPECT_EQ(media.GetFieldItem(5).DisplayName, u"Directory");
    EXPECT_EQ(media.IndexOfField(u"rowid"), -1);
    const auto aspect = media.GetFieldItem(7);
    // A list position is not the stored value: value 1 sits at index 2, while index 1 carries
    // value 2. Saving an index where the value belongs would swap these two.
    EXPECT_EQ(TktCollectionRules::ValueTypeToIndex(aspect.ListValues, 1), 2);
    EXPECT_EQ(TktCollectionRules::ValueTypeToIndex(aspect.ListValues, 9), -1);
    EXPECT_EQ(TktCollectionRules::IndexToValueType(aspect.ListValues, 1), 2);
    EXPECT_EQ(TktCollectionRules::AssignListValues(aspect.ListValues),
              (std::vector<std::u16string>{u"Automatic", u"Stretch", u"Maintain", u"Zoom"}));
    // Nine fields make 0 to 8 the valid indexes, for reading and for writing alike.
    EXPECT_THROW((void)media.GetFieldItem(9), EListError);
    EXPECT_THROW((void)media.GetFieldItem(-1), EListError);
    EXPECT_THROW(media.SetFieldItem(9, {}), EListError);
    EXPECT_EQ(TktSongCollectionRules().RuleColumnName(u"Any Field"), u"any field");
    EXPECT_EQ(TktScriptureCollectionRules().FieldCount(), 1);
    EXPECT_EQ(TktPresentationCollectionRules().FieldCount(), 7);
}

// LIKE wildcards and the escape character in a value match only themselves.
TEST_F(CollectionRulesOnMedia, ValuesMatchLiterally) {
    struct Case {
        CT Condition;
        std::u16string Value1, Value2;
        std::vector<std::u16string> Titles;
    };
    // Starts-with "1%" finds nothing although two titles begin with 1, because the percent sign
    // must be there itself. Between B and C leaves out Charlie, which sorts after the bare letter
    // C.
    const std::vector<Case> cases = {
        {CT::Is, u"100%", {}, {u"100%"}},
        {CT::IsNot,
         u"100%",
         {},
         {u"1000 voices", u"Bravo", u"Charlie", u"a_b", u"axb", u"back\\slash", u"backslash", u"it's here"}},
        {CT::Contains, u"_", {}, {u"a_b"}},
        {CT::Contains, u"%", {}, {u"100%"}},
        {CT::Contains, u"\\", {}, {u"back\\slash"}},
        {CT::DoesNotContain, u"a", {}, {u"100%", u"1000 voices", u"it's here"}},
        {CT::StartsWith, u"it's", {}, {u"it's here"}},
        {CT::StartsWith, u"1%", {}, {}},
        {CT::EndsWith, u"_b", {}, {u"a_b"}},
        {CT::Is, u"BRAVO", {}, {u"Bravo"}},
        // Comparisons follow the library's collation: letter case aside, digits by number.
        {CT::IsBetween, u"B", u"C", {u"Bravo", u"back\\slash", u"backslash"}},
        {CT::IsLessThan, u"b", {}, {u"100%", u"1000 voices", u"a_b", u"axb"}},
        {CT::IsGreaterThan, u"c", {}, {u"Charlie", u"it's here"}},
        {CT::Is, u"x' or 1=1 --", {}, {}},
        {CT::Contains, u"\xD800'", {}, {}},
        {CT::Contains, std::u16string(u"a\0b", 3), {}, {}},
        {CT::Is, u"\"; drop table media; --", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Run(TktConditionMatch::Any, {{u"title", static_cast<int64_t>(c.Condition), c.Value1, c.Value2}}),
            c.Titles)
            << ConditionText(c.Condition).size() << " " << Printable(c.Value1);
        // A value that ran as SQL would show here, as a changed count or a missing table.
        EXPECT_EQ(RowCount(), 9);
    }
}

// A stored field is a column only when the field table names it; anything else is refused and
// reaches no statement.
TEST_F(CollectionRulesOnMedia, HostileFieldNamesAreRefused) {
    const std::vector<std::u16string> names = {
        u"rowid",
        u"title; drop table media",
        u"title\" or 1=1 --",
        u"\xD800title",
        std::u16string(u"ti\0tle", 7),
        u"title'",
        u"media.title",
        u"%",
        u"",
    };
    for (const std::u16string& name : names) {
        bool refused = false;
        // The refused rule was the only one, so no condition remains and every title comes back.
        // The result alone therefore does not reveal a refusal; callers have to look at the flag.
        EXPECT_TRUE(Run(TktConditionMatch::Any, {{name, 9, u"a", {}}}, &refused).size() == 9u)
            << Printable(name);
        EXPECT_TRUE(refused) << Printable(name);
        // Asked directly, the field table throws for the same name that the query builder reports
        // through its flag.
        EXPECT_THROW((void)Rules_.RuleColumnName(name), ECollectionRuleField) << Printable(name);
        EXPECT_EQ(RowCount(), 9);
    }
    // The name as the table spells it, whatever the stored case.
    EXPECT_EQ(Run(TktConditionMatch::Any, {{u"TITLE", 0, u"axb", {}}}),
              (std::vector<std::u16string>{u"axb"}));
}

TEST_F(CollectionRulesOnMedia, RuleSetsCombineByMatchAndMediaTypes) {
    using V = std::vector<std::u16string>;
    // 11 is starts-with and 12 ends-with: the first finds Bravo, back\slash and backslash, the
    // second adds 1000 voices.
    EXPECT_EQ(Run(TktConditionMatch::Any, {{u"title", 11, u"b", {}}, {u"title", 12, u"voices", {}}}),
              (V{u"1000 voices", u"Bravo", u"back\\slash", u"backslash"}));
    EXPECT_EQ(Run(TktConditionMatch::All, {{u"title", 11, u"b", {}}, {u"title", 9, u"\\", {}}}),
              (V{u"back\\slash"}));
    // A media-type rule narrows under either match; unreadable and date conditions add nothing.
    EXPECT_EQ(Run(TktConditionMatch::Any, {{u"media_types", {}, u"(2)", {}}, {u"title", 9, u"b", {}}}),
              (V{u"a_b", u"axb"}));
    // The three rules have no condition, an ordinal out of range and a date condition on a text
    // field. They are dropped even under All, so the set acts as empty and does not exclude
    // everything.
    EXPECT_EQ(Run(TktConditionMatch::All, {{u"title", std::nullopt, u"zzz", {}},
                                           {u"title", 99, u"zzz", {}},
                                           {u"title", static_cast<int64_t>(CT::IsAfter), u"zzz", {}}})
                  .size(),
              9u);
    // x is no number and 99999999999 does not fit an int32_t; both are dropped and the rest is
    // kept.
    EXPECT_EQ(ParseMediaKindList(u"(1, 2,x,99999999999)"), (std::vector<int32_t>{1, 2}));
}
