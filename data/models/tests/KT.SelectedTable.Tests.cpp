// Records that stand for a family of like tables: an enumeration value picks the member table,
// the record's own name gives the alias and the columns.
#include "data/models/tests/KT.ModelTestSupport.h"
#include "data/models/tests/TestFamilies_Model.h"

class SelectedTables : public TModelTest {};

TEST_F(SelectedTables, TheEnumerationPicksTheMemberTable) {
    EXPECT_EQ(TestFamiliesMdl::layout_item::Ident(TTestLayoutEntity::Slide).Name, u"slide");
    EXPECT_EQ(TestFamiliesMdl::property::Ident(TTestPropertyEntity::Info).Name, u"info_property");

    TestFamiliesMdl::layout_item item;
    const auto db = Open("Songs.db", {{u"DocumentStore", "PresentationLayouts.db"}});
    const TQueryEntity entity = item.Entity(db, TTestLayoutEntity::Presentation);
    EXPECT_EQ(entity.Name().Name, u"presentation");
    EXPECT_EQ(QualifierText(entity), u"DocumentStore");
    // The first use named the member, so the reference takes its prefix from it.
    EXPECT_EQ(item.FRef.Prefix, u"p");

    TestFamiliesMdl::ordered ordered;
    (void)ordered.order_index();
    EXPECT_EQ(ordered.FRef.Prefix, u"o");
    const TQueryEntity slide = ordered.Entity(TTestLayoutEntity::Slide);
    EXPECT_EQ(QualifierText(slide), u"");
    EXPECT_EQ(As<IEntityDefExpr>(slide.Expr())->GetRef(), ordered.FRef.Ref);
}

TEST_F(SelectedTables, PropertyTablesOfATransitionAreItsOwn) {
    TestFamiliesMdl::property property;
    const TQueryEntity entity = property.Entity(Open("fade.dfx"), TTestPropertyEntity::Info);
    EXPECT_EQ(entity.Name().Name, u"info_property");
    EXPECT_EQ(QualifierText(entity), u"");
}
