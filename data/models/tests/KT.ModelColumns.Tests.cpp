// The generated models against the schema declarations they were generated from.
#include "data/models/KT.ModelColumns.h"
#include "data/models/tests/KT.ModelColumns.h"
#include "data/models/tests/KT.ModelTestSupport.h"

#include "base/core/KT.Utf8.h"

#include <algorithm>

namespace {

// A model's columns in code-unit order: all of its table's, or for a family of tables only
// columns that the member table declares.
void CheckColumns(std::span<const TModelColumns> Items) {
    ASSERT_FALSE(Items.empty());
    for (const TModelColumns& item : Items) {
        SCOPED_TRACE(KTStr::ToUTF8(std::u16string(item.Record) + u" in " + std::u16string(item.Schema)));
        TDDLStatement table;
        ASSERT_TRUE(item.DDL().FindEntity(item.Table, table));
        std::vector<std::u16string> expected;
        for (const TDDLField& field : table.Fields)
            expected.push_back(field.Name);
        std::sort(expected.begin(), expected.end());

        const std::vector<TQueryExpr> columns = item.Columns();
        std::vector<std::u16string> named;
        for (const TQueryExpr& column : columns)
            named.push_back(ColumnText(column));
        if (item.Shared) {
            EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
            for (const std::u16string& name : named)
                EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), name))
                    << KTStr::ToUTF8(name);
        } else {
            EXPECT_EQ(named, expected);
        }
        // The columns of one value are one occurrence, named after the record.
        const std::u16string_view record = item.Record.substr(item.Record.find(u"::") + 2);
        for (const TQueryExpr& column : columns) {
            EXPECT_EQ(As<IFieldExpr>(column)->GetEntity()->GetRef(),
                      As<IFieldExpr>(columns[0])->GetEntity()->GetRef());
            EXPECT_EQ(As<IFieldExpr>(column)->GetEntity()->GetPrefix(), record.substr(0, 1));
        }
    }
}

} // namespace

TEST(ModelColumns, EveryModelHasExactlyItsTablesColumnsInCodeUnitOrder) {
    CheckColumns(ModelColumns());
}

TEST(ModelColumns, FamiliesOfTablesNameOnlyColumnsEveryMemberDeclares) {
    CheckColumns(TestModelColumns());
}

TEST(ModelColumns, MixedCaseColumnsKeepTheirNameAndSortByCodeUnit) {
    PresDocumentMdl::presentation<PresDocumentMdl::TDocumentStoreModel> p;
    EXPECT_EQ(ColumnText(p.pptState()), u"pptState");
    std::vector<std::u16string> named;
    for (const TModelColumns& item : ModelColumns())
        if (item.Record == u"PresDocumentMdl::presentation")
            for (const TQueryExpr& column : item.Columns())
                named.push_back(ColumnText(column));
    const auto at = std::find(named.begin(), named.end(), u"pptState");
    ASSERT_NE(at, named.end());
    EXPECT_EQ(*(at - 1), u"order_index");
    EXPECT_EQ(*(at + 1), u"presentation_global_uid");
}
