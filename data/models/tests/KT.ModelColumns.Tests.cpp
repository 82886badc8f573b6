// The generated models against the schema declarations they were generated from.
#include "data/models/KT.ModelColumns.h"
#include "data/models/tests/KT.ModelTestSupport.h"

#include "base/core/KT.Utf8.h"

#include <algorithm>

TEST(ModelColumns, EveryModelHasExactlyItsTablesColumnsInCodeUnitOrder) {
    ASSERT_FALSE(ModelColumns().empty());
    for (const TModelColumns& item : ModelColumns()) {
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
        EXPECT_EQ(named, expected);
        // The columns of one value are one occurrence of the table.
        for (const TQueryExpr& column : columns) {
            EXPECT_EQ(As<IFieldExpr>(column)->GetEntity()->GetRef(),
                      As<IFieldExpr>(columns[0])->GetEntity()->GetRef());
            EXPECT_EQ(As<IFieldExpr>(column)->GetEntity()->GetPrefix(), item.Table.substr(0, 1));
        }
    }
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
