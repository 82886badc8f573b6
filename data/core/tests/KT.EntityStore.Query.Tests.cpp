/*
 * Checks how an entity query turns into a select statement, without running anything. A query
 * collects key filters, conditions, ordering and limits for one entity; AsSelect then receives the
 * entity's definition, resolves the key filters to a field name and yields the select whose data
 * the tests read. The order of calls matters: the set forms must come before any other condition,
 * and converting a query that has a condition uses it up.
 */
#include "data/core/KT.EntityStore.h"

#include "data/test/KT.EntityTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

class EntityQueryTest : public testing::Test {
protected:
    // The three tables cover the cases a key filter can meet: one primary key field, two, and
    // none.
    void SetUp() override {
        FMeta->AddTable(u"song", {FieldDef(u"id", TFieldKind::Int64, {TFieldAttr::PrimaryKey}),
                                  FieldDef(u"title", TFieldKind::String)});
        FMeta->AddTable(u"pair", {FieldDef(u"a", TFieldKind::Integer, {TFieldAttr::PrimaryKey}),
                                  FieldDef(u"b", TFieldKind::Integer, {TFieldAttr::PrimaryKey})});
        FMeta->AddTable(u"loose", {FieldDef(u"x", TFieldKind::Integer)});
    }

    // Looks the definition up by entity, so the table must have been added in SetUp under the same
    // name.
    PEntityDef Def(TTestTable& Table) { return FMeta->GetEntity(Table.Entity()); }

    std::shared_ptr<TFakeMetadata> FMeta = TFakeMetadata::New();
    TTestTable FSong{u"song"};
    TTestTable FPair{u"pair"};
    TTestTable FLoose{u"loose"};
};

TEST_F(EntityQueryTest, NewQuerySelectsAllFieldsWithoutCondition) {
    auto query = NewEntityQuery(FSong.Entity());
    EXPECT_EQ(query->GetKind(), TQueryKind::Select);
    EXPECT_EQ(query->GetEntity().Name().Name, u"song");
    const TSelectData data = query->AsSelect(Def(FSong))->GetData();
    // One entry stands for the whole field list: song has two columns, yet the size is 1.
    ASSERT_EQ(data.Fields.size(), 1u);
    EXPECT_EQ(data.Fields[0].Expr.Expr(), AllFieldsExpr());
    EXPECT_TRUE(data.Where.IsEmpty());
    EXPECT_EQ(data.From.Name().Name, u"song");
}

TEST_F(EntityQueryTest, SingleValueFilterBecomesKeyInParameter) {
    // The caller gives just the value 42. The field name id comes from the definition passed to
    // AsSelect.
    const TSelectData data =
        NewEntityQuery(FSong.Entity())->FilterPK(int64_t{42})->AsSelect(Def(FSong))->GetData();
    const auto in = As<IInExpr>(data.Where);
    ASSERT_NE(in, nullptr);
    // A single value also goes through IN instead of =, and the parameter's rank tells it apart
    // from a list of values: Scalar here, Vector for several.
    EXPECT_EQ(in->GetOp(), TInOp::In);
    EXPECT_EQ(As<IIdentExpr>(in->GetLeft())->GetIdent(), u"id");
    const auto param = As<IParamExpr>(in->GetRight());
    EXPECT_EQ(param->GetValue(), TValue(TVariant(int64_t{42})));
    EXPECT_EQ(param->GetRank(), TValueRank::Scalar);
}

TEST_F(EntityQueryTest, ConditionsJoinInTheOrderGiven) {
    auto select = NewEntityQuery(FSong.Entity())
                      ->AndFilterPK(std::vector<int64_t>{1, 2}) // a first And sets the condition
                      ->OrWhere(Ident(u"title") == Param(u"x"))
                      ->AsSelect(Def(FSong));
    // The expected tree is (id IN [1, 2]) OR (title = x). The later call becomes the root and what
    // was there before becomes its left side.
    const auto orNode = As<IBinOpExpr>(select->GetData().Where);
    ASSERT_NE(orNode, nullptr);
    EXPECT_EQ(orNode->GetOp(), TBinOp::LogicalOr);
    const auto in = As<IInExpr>(orNode->GetLeft());
    EXPECT_EQ(As<IParamExpr>(in->GetRight())->GetRank(), TValueRank::Vector);
    EXPECT_EQ(As<IBinOpExpr>(orNode->GetRight())->GetOp(), TBinOp::Equal);
}

TEST_F(EntityQueryTest, SetFormsRefuseAnyPendingCondition) {
    // Where may only open the condition, and a condition that came in through AndWhere counts as
    // well. AsSelect is not called here, so the refusal comes while the query is being built.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>([&] {
                  NewEntityQuery(FSong.Entity())->AndWhere(Ident(u"a") == 1)->Where(Ident(u"b") == 2);
              }),
              u"Where: expression has already been set");
    // The same rule holds between key filters, and the message names the method that was refused.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>(
                  [&] { NewEntityQuery(FSong.Entity())->OrFilterPK(int64_t{1})->FilterPK(int64_t{2}); }),
              u"FilterPK: expression has already been set");
}

TEST_F(EntityQueryTest, FiltersNeedExactlyOnePrimaryKey) {
    // The query itself is made from the entity alone; the definition that lists the key fields
    // arrives with AsSelect.
    EXPECT_EQ(RaisedMessage<EEntityStoreException>(
                  [&] { NewEntityQuery(FLoose.Entity())->FilterPK(int64_t{1})->AsSelect(Def(FLoose)); }),
              u"Fetch: table \"loose\" has no primary key fields");
    EXPECT_EQ(
        RaisedMessage<EEntityStoreException>(
            [&] { NewEntityQuery(FPair.Entity())->FilterPK(int64_t{1})->AsSelect(Def(FPair)); }),
        u"Fetch: table \"pair\" has 2 primary key fields; manual filtering required for composite keys");
    // Without filters the key is never looked at.
    EXPECT_FALSE(NewEntityQuery(FPair.Entity())
                     ->Where(Ident(u"a") == 1)
                     ->AsSelect(Def(FPair))
                     ->GetData()
                     .Where.IsEmpty());
    // A table without a key can still be selected as long as no key filter was given.
    EXPECT_NO_THROW(NewEntityQuery(FLoose.Entity())->AsSelect(Def(FLoose)));
}

TEST_F(EntityQueryTest, OrderingGroupingAndLimitsGoToTheSelect) {
    auto query = NewEntityQuery(FSong.Entity());
    // With two arguments Limit takes the offset first, so Limit(2, 10) skips 2 rows and returns at
    // most 10. Desc applies to the ordering just added.
    query->OrderBy(Ident(u"title"))->Desc()->Limit(2, 10)->GroupBy(Ident(u"title"))->Having(Ident(u"x") > 1);
    TSelectData data = query->AsSelect(Def(FSong))->GetData();
    ASSERT_EQ(data.OrderBy.size(), 1u);
    EXPECT_EQ(data.OrderBy[0].Dir, TOrderByDir::Desc);
    EXPECT_EQ(data.Offset, 2);
    EXPECT_EQ(data.Limit, 10);
    EXPECT_EQ(data.GroupBy.size(), 1u);
    EXPECT_FALSE(data.Having.IsEmpty());

    // The one-argument Limit leaves the offset alone, so the two can be set apart and in either
    // order.
    data = NewEntityQuery(FSong.Entity())->Limit(5)->Offset(3)->AsSelect(Def(FSong))->GetData();
    EXPECT_EQ(data.Limit, 5);
    EXPECT_EQ(data.Offset, 3);
}

TEST_F(EntityQueryTest, CloneLeavesTheSourceUntouched) {
    // Keeps the parameter as an object that a caller could change later, which is the case where
    // sharing it between a query and its clone would matter.
    auto param = NewParam(int64_t{1});
    auto source = NewEntityQuery(FSong.Entity());
    source->Where(Ident(u"id") == TQueryExpr(param))->OrderBy(Ident(u"title"));
    auto copy = source->Clone();
    copy->AndWhere(Ident(u"title") == u"x");
    const TSelectData copied = copy->AsSelect(Def(FSong))->GetData();
    EXPECT_FALSE(copied.Where.IsEmpty());
    EXPECT_EQ(copied.OrderBy.size(), 1u);

    // Conditions() is reached through the concrete class, hence the cast from the interface.
    auto original = std::dynamic_pointer_cast<TEntityQuery>(source);
    ASSERT_EQ(original->Conditions().size(), 1u);
    // The live parameter is the copy's own; the source still holds its node.
    const auto copyCond = std::dynamic_pointer_cast<TEntityQuery>(copy)->Conditions()[0].Expr;
    EXPECT_NE(copyCond, original->Conditions()[0].Expr);
    // The source's select got none of the copy's conditions: its own Where still sets.
    const TSelectData own = source->AsSelect(Def(FSong))->GetData();
    EXPECT_EQ(As<IBinOpExpr>(own.Where)->GetOp(), TBinOp::Equal);
}

TEST_F(EntityQueryTest, RunningTheSameQueryTwiceHitsTheSelectsWhereRule) {
    auto query = NewEntityQuery(FSong.Entity())->FilterPK(int64_t{1});
    // AsSelect writes the collected conditions into the query's own select, so a second call finds
    // a Where already there. The error therefore comes from the query builder and not from the
    // entity store. To run a query again, clone it before the first conversion.
    query->AsSelect(Def(FSong));
    EXPECT_THROW(query->AsSelect(Def(FSong)), EQueryBuildException);
}

TEST_F(EntityQueryTest, InspectNamesEntityConditionsAndSelect) {
    auto query = NewEntityQuery(FSong.Entity())->Where(Ident(u"id") == 1);
    TRecordingWriter writer;
    std::dynamic_pointer_cast<IInspectable>(query)->InspectProps(writer);
    // ElementsAre fixes both the set of properties and their order, while the check on the values
    // below leaves room for other lines.
    EXPECT_THAT(PropNames(writer), ElementsAre(u"EntityName", u"Cond.Count", u"Query"));
    EXPECT_THAT(writer.Lines, testing::IsSupersetOf({u"Prop EntityName=song", u"Prop Cond.Count=1"}));
}

} // namespace
