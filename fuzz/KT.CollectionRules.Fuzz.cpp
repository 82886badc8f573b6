// Collection rules as stored rows from outside (a library kind, the match mode, then rules of four
// parts: field, condition ordinal, value 1, value 2): the rule query is built and run on a real
// media library. A rule either reaches the query through the field table or is refused; running
// the query never fails for what a rule holds and never changes a row.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Utf8.h"
#include "base/types/KT.TypeEx.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Media_Model.h"
#include "data/schema/Media_DDL.h"
#include "data/search/KT.Collections.h"
#include "data/sqlite/CR.SQLiteEngine.h"

#include <memory>
#include <stdlib.h>

namespace {

// One media library for the run, with a few rows.
struct TWorld {
    std::shared_ptr<IDataSource> DB;
    MediaMdl::media Media;
    int32_t Rows = 0;
    TWorld() {
        char folder[] = "/tmp/rules-fuzz-XXXXXX";
        KT_FUZZ_CHECK(mkdtemp(folder) != nullptr);
        const auto engine = NewSQLiteEngine();
        DB = NewDataSource(engine->NewContext(
            engine->NewConfig(TFilePath(KTStr::FromUTF8(std::string(folder) + "/media.db")),
                              {TDataOpen::AllowCreate}, TICULocaleID::Root())));
        engine->InitIfEmpty(DB, Media_DDL());
        for (const char16_t* title : {u"amazing grace", u"100%", u"a_b", u"O'Neil", u"\u00C9cole"})
            DB->Exec(InsertInto(Media.Entity())
                         ->Value(Media.title(), Param(std::u16string(title)))
                         ->Value(Media.media_type(), Param(static_cast<int32_t>(title[0] % 4))));
        Rows = RowCount();
    }
    int32_t RowCount() { return DB->Fetch(SelectFrom(Media.Entity())->Select(Media.rowid()))->GetCount(); }
};

std::unique_ptr<TktCollectionRules> RulesOf(uint8_t Kind) {
    switch (Kind % 4) {
    case 0:
        return std::make_unique<TktMediaCollectionRules>();
    case 1:
        return std::make_unique<TktSongCollectionRules>();
    case 2:
        return std::make_unique<TktPresentationCollectionRules>();
    default:
        return std::make_unique<TktScriptureCollectionRules>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    static TWorld world;
    KTFuzz::TParts parts({Data, Size});
    const auto fields = RulesOf(parts.NextByte());
    const TktConditionMatch match = parts.NextByte() % 2 ? TktConditionMatch::Any : TktConditionMatch::All;
    std::vector<TktCollectionRuleRow> rules;
    while (!parts.Rest().empty() && rules.size() < 32) {
        TktCollectionRuleRow rule;
        rule.Field = KTFuzz::Utf16Of(parts.Next());
        int64_t condition = 0;
        if (KTType::TryStrToInt64(KTFuzz::TextOf(parts.Next()), condition))
            rule.Condition = condition;
        rule.Value1 = KTFuzz::Utf16Of(parts.Next());
        rule.Value2 = KTFuzz::Utf16Of(parts.Next());
        rules.push_back(std::move(rule));
    }
    KTFuzz::Refusable([&] {
        const TktRuleQuery query = BuildRuleQuery(
            *fields, [&](std::u16string_view Column) { return world.Media.Field(Column); }, match, rules);
        TQueryExpr where = query.Condition;
        if (query.MediaTypes)
            where = where && world.Media.media_type().IsIn(TQueryExprs(*query.MediaTypes));
        auto select = SelectFrom(world.Media.Entity())->Select(world.Media.rowid());
        if (!where.IsEmpty())
            select->Where(where);
        const int32_t found = world.DB->Fetch(select)->GetCount();
        KT_FUZZ_CHECK(found >= 0 && found <= world.Rows);
    });
    KT_FUZZ_CHECK(world.RowCount() == world.Rows);
    return 0;
}
