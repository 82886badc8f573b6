// Property sets kept as rows, from outside bytes. Parts: a group name, then triples of a key, a
// field type and a value text (a date and time as its ticks). Every value the set takes is
// written to the rows of a slide and reads back with its type and text; the stored paths of the
// rows are found by the SQL condition made from a path text, whatever that text holds.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Services.h"
#include "data/engine/CR.Model.Introspection.h"
#include "data/schema/PresDocument_DDL.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "data/support/CR.TokenQuery.h"
#include "data/support/KT.PropertySet.DB.h"

#include <optional>
#include <string>

namespace {

using TFT = TktFieldType;

struct TDatabase {
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    std::shared_ptr<IDataSource> DB;
    TDatabase() {
        KTServices::Exchange<IDataSourceIntrospection>(Engine);
        const TDataOpenSet opts = {TDataOpen::AllowCreate, TDataOpen::NoRefIntegrity};
        DB = NewDataSource(Engine->NewContext(Engine->NewConfig(
            TFilePath(KTFuzz::FreshTempPath("PresentationLayouts.db")), opts, TICULocaleID::Root())));
        Engine->InitIfEmpty(DB, PresDocument_DDL());
    }
};

TDatabase& Database() {
    static TDatabase database;
    return database;
}

// The types whose values are texts or numbers; the others are not kept as rows.
bool KeptAsText(TFT Type) {
    return Type == TFT::Int || Type == TFT::Int64 || Type == TFT::Numeric || Type == TFT::Byte ||
           Type == TFT::Str || Type == TFT::Boolean || Type == TFT::DateTime;
}

void CheckRows(const std::shared_ptr<IDataSource>& DB, TktPropertySet& Set, const std::u16string& Group) {
    WritePropertySetRows(DB, TPropertyBagEntity::Slide, 1, Set);
    TktPropertySet read;
    ReadPropertySetRows(DB, TPropertyBagEntity::Slide, 1, read, true);
    TktPropertyValue* group = Set.Field(Group);
    for (const auto& [key, value] : group->GetPropSet()->Dictionary()) {
        if (key.empty() || key[0] == u'$')
            continue;
        TktPropertyValue* again = read.Field(Group, key);
        if (value->IsNull()) {
            KT_FUZZ_CHECK(again == nullptr || again->IsNull());
            continue;
        }
        KT_FUZZ_CHECK(again != nullptr && again->FieldType() == value->FieldType());
        KT_FUZZ_CHECK(!again->IsNull());
        KT_FUZZ_CHECK(again->AsString() == value->AsString());
    }
}

// A row holding Path as it is is found by the condition made from Path.
void CheckPathCondition(const std::shared_ptr<IDataSource>& DB, const std::u16string& Path) {
    PropertyBagMdl::property property;
    const auto rows = DB->Fetch(SelectFrom(property.Entity(DB, TPropertyBagEntity::Slide))
                                    ->Select(property.value())
                                    ->Where(TokenPathCondition(property.value(), Path)));
    KT_FUZZ_CHECK(rows != nullptr && !rows->GetIsEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const auto& db = Database().DB;
    KTFuzz::TParts parts({Data, Size});
    const std::u16string groupName = KTFuzz::TextOf(parts.Next());
    if (groupName.empty())
        return 0;
    TktPropertySet set;
    TktPropertySet& group = *set.Field(groupName, true, TFT::PropSet)->GetPropSet();
    std::optional<std::u16string> stored; // the text of a Str value, a row's value as it is
    while (!parts.Rest().empty()) {
        const std::u16string key = KTFuzz::TextOf(parts.Next());
        const auto type = static_cast<TFT>(parts.NextByte() % 16);
        const std::u16string text = KTFuzz::TextOf(parts.Next());
        if (!KeptAsText(type) || group.Field(key) != nullptr)
            continue;
        TktPropertyValue* value = group.Field(key, true, type);
        if (KTFuzz::Refusable([&] { value->SetAsString(text); }) && type == TFT::Str && !key.empty() &&
            key[0] != u'$')
            stored = text;
    }
    db->Exec(DeleteFrom(PropertyBagMdl::property().Entity(db, TPropertyBagEntity::Slide)));
    db->Exec(DeleteFrom(PropertyBagMdl::property_group().Entity(db, TPropertyBagEntity::Slide)));
    CheckRows(db, set, groupName);
    if (stored)
        CheckPathCondition(db, *stored);
    return 0;
}
