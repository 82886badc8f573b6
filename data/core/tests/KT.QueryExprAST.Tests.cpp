/*
 * Builds expression trees through the node factories and checks what the nodes report, then clones
 * trees and compares the two sides by pointer. The has-clonable flag links the two halves: a node
 * has it when a live parameter or a sub-query sits somewhere below it, and the cloning tests show
 * that trees without it come back as the same object while flagged ones are rebuilt. Literal
 * values and fixed parameters stay as built, whereas a live parameter reads a separate object that
 * can change later. Equality between node references here means the same node, not an
 * equal-looking one, so many of the checks are really about sharing.
 */
#include "data/core/KT.QueryExprAST.h"

#include "data/core/KT.QueryBuilder.h"
#include "data/core/KT.QueryExprAST.Nodes.h"
#include "data/test/KT.QueryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TQueryExprRef Id(std::u16string_view Name) {
    return NewIdentExpr(Name);
}

TQueryExprRef Lit(int32_t Value) {
    return NewLiteralExpr(TFieldKind::Integer, TValue(TVariant(Value)), TValueRank::Scalar);
}

// No factory makes EXISTS nodes; the cloner and the generator meet them.
TQueryExprRef NewExistsExprForTest() {
    // Constructs the node class directly, which is why the nodes header is included beside the
    // public one. The operator is the negated form, so a copy that lost the operator could be
    // noticed.
    return std::make_shared<TExistsExpr>(TExistsOp::NotExists, SelectFrom({}));
}

// The parameter object is reachable just through the returned node. Tests that change the value
// afterwards call NewParam themselves and keep the handle.
TQueryExprRef LiveParam(int32_t Value) {
    return NewParamSourceExpr(NewParam(Value));
}

// ---- Kinds, precedences and the has-clonable flag ---------------------------------------------

TEST(QueryExprAST, NodesReportTheKindAndPrecedenceOfTheirClass) {
    const auto like = NewLikeExpr(TLikeOp::Like, Id(u"a"), {{TLikeItemKind::AnyText, nullptr}});
    // Kind and precedence are listed separately because kind alone does not settle precedence.
    // Three BinOp rows give MulDiv, LogicalOr and BitOp depending on the operator, and among the
    // UnOp rows LogicalNot differs from Minus and BitNot.
    struct TCase {
        TQueryExprRef Node;
        TQueryExprKind Kind;
        TPrecedence Precedence;
    } cases[] = {
        {NewExistsExprForTest(), TQueryExprKind::Exists, TPrecedence::Equality},
        {NewInExpr(TInOp::In, Id(u"a"), NewMultiExpr({})), TQueryExprKind::In, TPrecedence::Membership},
        {NewNullExpr(TNullOp::IsNull, Id(u"a")), TQueryExprKind::IsNull, TPrecedence::NullTest},
        {like, TQueryExprKind::Like, TPrecedence::Pattern},
        {NewBetweenExpr(TBetweenOp::Between, Id(u"a"), Lit(1), Lit(2)), TQueryExprKind::Between,
         TPrecedence::Range},
        {NewMultiExpr({}), TQueryExprKind::Multi, TPrecedence::Comma},
        {NewAggExpr(TAggFunc::Count, Id(u"a")), TQueryExprKind::Agg, TPrecedence::Term},
        {NewAggExpr(TAggFunc::Count, nullptr), TQueryExprKind::Agg, TPrecedence::Term}, // count alone
        {NewCastExpr(Id(u"a"), TFieldKind::String), TQueryExprKind::Cast, TPrecedence::Term},
        {NewIfNullExpr(Id(u"a"), Lit(0)), TQueryExprKind::IfNull, TPrecedence::Term},
        {NewUnaryOpExpr(TUnaryOp::LogicalNot, Id(u"a")), TQueryExprKind::UnOp, TPrecedence::LogicalNot},
        {NewUnaryOpExpr(TUnaryOp::Minus, Id(u"a")), TQueryExprKind::UnOp, TPrecedence::UnaryMath},
        {NewUnaryOpExpr(TUnaryOp::BitNot, Id(u"a")), TQueryExprKind::UnOp, TPrecedence::UnaryMath},
        {NewBinOpExpr(TBinOp::IntMod, Id(u"a"), Lit(2)), TQueryExprKind::BinOp, TPrecedence::MulDiv},
        {NewBinOpExpr(TBinOp::LogicalOr, Id(u"a"), Id(u"b")), TQueryExprKind::BinOp, TPrecedence::LogicalOr},
        {NewBinOpExpr(TBinOp::BitXor, Id(u"a"), Id(u"b")), TQueryExprKind::BinOp, TPrecedence::BitOp},
        {NewParamExpr(TFieldKind::Integer, NullLiteral(), u"", true), TQueryExprKind::Param,
         TPrecedence::Term},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Node->GetKind(), c.Kind);
        // The kind is streamed as a number because a failure inside the loop would otherwise not
        // tell which row it came from.
        EXPECT_EQ(c.Node->GetPrecedence(), c.Precedence) << static_cast<int>(c.Kind);
    }
    EXPECT_EQ(OpEntry(BinOpInfo, TBinOp::IntMod).Text, u"%");
    // Integer and float division share one text, so the operator cannot be recovered from the
    // text; code that needs the difference must look at the TBinOp value.
    EXPECT_EQ(OpEntry(BinOpInfo, TBinOp::IntDiv).Text, OpEntry(BinOpInfo, TBinOp::FloatDiv).Text);
}

TEST(QueryExprAST, HasClonableMarksPathsDownToLiveParametersAndSubQueries) {
    EXPECT_FALSE(NewBinOpExpr(TBinOp::Equal, Id(u"a"), Id(u"b"))->GetHasClonable());
    // The flag has to climb from the parameter through the cast and the minus to the addition,
    // where one flagged operand is enough although the other is a plain identifier.
    const auto deep = NewUnaryOpExpr(TUnaryOp::Minus, NewCastExpr(LiveParam(1), TFieldKind::Integer));
    EXPECT_TRUE(NewBinOpExpr(TBinOp::Add, Id(u"a"), deep)->GetHasClonable());
    // A query is mutable whatever it holds.
    EXPECT_TRUE(NewExistsExprForTest()->GetHasClonable());
    EXPECT_TRUE(NewSubSelectExpr(SelectFrom({}))->GetHasClonable());
    EXPECT_FALSE(NewMultiExpr({})->GetHasClonable());
    EXPECT_EQ(As<IMultiExpr>(NewMultiExpr({}))->GetCount(), 0);
    // Wildcards carry no expression and are skipped.
    const std::vector<TLikeItem> wildcards{{TLikeItemKind::AnyChar, nullptr},
                                           {TLikeItemKind::AnyText, nullptr}};
    // Both items hold a null expression, so the flag computation must test for null before asking
    // an item for its own flag.
    EXPECT_FALSE(NewLikeExpr(TLikeOp::Like, Id(u"a"), wildcards)->GetHasClonable());
    // Here the left side is plain and the flag comes from the pattern, so both parts of the node
    // have to be considered.
    EXPECT_TRUE(
        NewLikeExpr(TLikeOp::Like, Id(u"a"), {{TLikeItemKind::Value, LiveParam(1)}})->GetHasClonable());
    // Fixed parameters are not clonable.
    EXPECT_FALSE(NewParamExpr(TFieldKind::Integer, NullLiteral(), u"", true)->GetHasClonable());
}

// ---- Factories --------------------------------------------------------------------------------

TEST(QueryExprAST, AndOrDropAnEmptyOperandOtherOperatorsMakeNodes) {
    const auto x = Id(u"x");
    for (TBinOp op : {TBinOp::LogicalAnd, TBinOp::LogicalOr}) {
        // A null operand stands for "no condition", so a condition can be built up starting from
        // null. The surviving operand is returned as is, with no wrapper node, and two nulls give
        // null again.
        EXPECT_EQ(NewBinOpExpr(op, nullptr, x), x);
        EXPECT_EQ(NewBinOpExpr(op, x, nullptr), x);
        EXPECT_EQ(NewBinOpExpr(op, nullptr, nullptr), nullptr);
    }
    const auto eq = As<IBinOpExpr>(NewBinOpExpr(TBinOp::Equal, x, Lit(1)));
    EXPECT_EQ(eq->GetOp(), TBinOp::Equal);
    EXPECT_EQ(eq->GetLeft(), x);
    // Dropping an operand makes sense for AND and OR, but a comparison with one side missing has
    // no meaning, so it raises an error.
    EXPECT_THROW((void)NewBinOpExpr(TBinOp::Equal, x, nullptr), EInternalException);
}

TEST(QueryExprAST, XorIsComposedOfAndOrNotOverSharedOperands) {
    const auto x = Id(u"x");
    const auto y = Id(u"y");
    EXPECT_EQ(NewXorExpr(x, nullptr), x);
    EXPECT_EQ(NewXorExpr(nullptr, y), y);

    // The expected shape is (not (x and y)) and (x or y). With x true and y true the left part is
    // false, so the whole is false; with x true and y false both parts are true.
    const auto top = As<IBinOpExpr>(NewXorExpr(x, y));
    EXPECT_EQ(top->GetOp(), TBinOp::LogicalAnd);
    const auto notBoth = As<IUnaryOpExpr>(top->GetLeft());
    EXPECT_EQ(notBoth->GetOp(), TUnaryOp::LogicalNot);
    const auto both = As<IBinOpExpr>(notBoth->GetExpr());
    const auto either = As<IBinOpExpr>(top->GetRight());
    EXPECT_EQ(both->GetOp(), TBinOp::LogicalAnd);
    EXPECT_EQ(either->GetOp(), TBinOp::LogicalOr);
    // Each operand appears twice in the result as the same node. The result is therefore not a
    // strict tree, and a walk over it meets x and y two times.
    EXPECT_EQ(both->GetLeft(), x);
    EXPECT_EQ(either->GetLeft(), x);
    EXPECT_EQ(both->GetRight(), y);
    EXPECT_EQ(either->GetRight(), y);
}

TEST(QueryExprAST, FuncExprChecksTheArgumentCountOfEachFunction) {
    const auto a = Id(u"a");
    // The rows sit on both sides of the limits: SubString takes 2 to 3 arguments, so 1 and 4 must
    // fail, while Round needs 2 and Replace needs 3.
    struct TCase {
        TScalarFunc Func;
        int Count;
        bool Accepted;
    } cases[] = {
        {TScalarFunc::SubString, 1, false}, {TScalarFunc::SubString, 2, true},
        {TScalarFunc::SubString, 3, true},  {TScalarFunc::SubString, 4, false},
        {TScalarFunc::Round, 1, false},     {TScalarFunc::Round, 2, true},
        {TScalarFunc::Replace, 2, false},   {TScalarFunc::Replace, 3, true},
        {TScalarFunc::Abs, 3, false},
    };
    for (const TCase& c : cases) {
        // The same node fills all positions, since the count is what matters here and not the
        // arguments themselves.
        const TQueryExprArray args(static_cast<size_t>(c.Count), a);
        if (c.Accepted)
            EXPECT_EQ(NewFuncExpr(c.Func, args)->GetArgCount(), c.Count);
        else
            EXPECT_THROW((void)NewFuncExpr(c.Func, args), EInternalException);
    }
    const TQueryExprArray three(3, a);
    // The range is written as minimum..maximum even when both are equal, hence 1..1 for abs.
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { (void)NewFuncExpr(TScalarFunc::Abs, three); }),
              u"NewFuncExpr: internal error - abs takes 1..1 args, got 3");
}

TEST(QueryExprAST, LiteralStateAndCountFollowTheValue) {
    // A default TValue and one holding a null variant are different states: the first has no value
    // at all, the second has a value that is null.
    const auto empty = NewLiteralExpr(TFieldKind::Integer, TValue(), TValueRank::Scalar);
    const auto null = NewLiteralExpr(TFieldKind::Integer, TValue(TVariant::Null()), TValueRank::Scalar);
    const auto five = NewLiteralExpr(TFieldKind::Integer, TValue(TVariant(5)), TValueRank::Scalar);
    EXPECT_EQ(empty->GetState(), TDataValueState::Empty);
    EXPECT_EQ(null->GetState(), TDataValueState::Null);
    EXPECT_EQ(five->GetState(), TDataValueState::Set);
    EXPECT_FALSE(five->GetExplicit());
    EXPECT_TRUE(
        NewExplicitLiteralExpr(TFieldKind::Integer, TValue(TVariant(5)), TValueRank::Scalar)->GetExplicit());

    const TValue::TArray three{TValue(TVariant(1)), TValue(TVariant(2)), TValue(TVariant(3))};
    EXPECT_EQ(NewLiteralExpr(TFieldKind::Integer, TValue(three), TValueRank::Vector)->GetCount(), 3);
    EXPECT_EQ(NewLiteralExpr(TFieldKind::Integer, TValue(TValue::TArray{}), TValueRank::Vector)->GetCount(),
              0);
    // Rank decides the count, not the stored value: the same three-element array counts 3 as a
    // vector and 1 as a scalar. An empty vector counts 0.
    EXPECT_EQ(NewLiteralExpr(TFieldKind::Integer, TValue(three), TValueRank::Scalar)->GetCount(), 1);
}

TEST(QueryExprAST, SharedNodesAndEntityNodes) {
    // Repeated calls return one shared node, so these two can be recognised by comparing pointers,
    // as the default field check below does.
    EXPECT_EQ(NullLiteral(), NullLiteral());
    EXPECT_EQ(AllFieldsExpr(), AllFieldsExpr());
    EXPECT_EQ(NullLiteral()->GetFieldKind(), TFieldKind::Unknown);
    EXPECT_EQ(NullLiteral()->GetState(), TDataValueState::Null);
    EXPECT_EQ(NullLiteral()->GetRank(), TValueRank::Scalar);
    EXPECT_EQ(AllFieldsExpr()->GetRawText(), u"*");

    TEntityRef ref;
    ref.Init(u"table");
    const auto def = NewEntityDefExpr(ref, u"song");
    // The prefix follows the entity name given to the definition, "s" for "song", although the
    // reference was initialised with "table". The field node made from the reference alone gets
    // "t".
    EXPECT_EQ(def->GetPrefix(), u"s");
    EXPECT_EQ(def->GetRef(), ref.Ref);
    EXPECT_EQ(As<IIdentExpr>(def->GetEntity())->GetIdent(), u"song");
    EXPECT_EQ(NewFieldExpr(ref)->GetField(), AllFieldsExpr());
    EXPECT_EQ(NewFieldExpr(ref)->GetEntity()->GetPrefix(), u"t");
}

TEST(QueryExprAST, InspectionWritesBasePropertiesThenTheNodesOwn) {
    TRecordingWriter writer;
    const auto func = NewFuncExpr(TScalarFunc::Round, TQueryExprArray{Id(u"a"), Lit(2)});
    std::dynamic_pointer_cast<IInspectable>(func)->InspectProps(writer);
    // ElementsAre checks order as well as content: three base properties come first, then the
    // function's own, with the arguments indexed from zero.
    EXPECT_THAT(PropNames(writer), ElementsAre(u"HasClonable", u"Kind", u"Precedence", u"Func", u"ArgCount",
                                               u"Args[0]", u"Args[1]"));

    TRecordingWriter live;
    std::dynamic_pointer_cast<IInspectable>(LiveParam(1))->InspectProps(live);
    EXPECT_THAT(live.Lines, testing::Contains(u"Prop Live=True"));
}

// ---- Parameter nodes --------------------------------------------------------------------------

TEST(QueryExprAST, FixedParameterForwardsToItsLiteralButKeepsItsOwnKind) {
    const TValue::TArray four(4, TValue(TVariant(int64_t{7})));
    const auto vector = NewLiteralExpr(TFieldKind::Int64, TValue(four), TValueRank::Vector);
    // The literal is Int64 and the parameter Integer on purpose. Count, rank and value come from
    // the literal, while the field kind must be the parameter's own.
    const auto param = NewParamExpr(TFieldKind::Integer, vector, u"", true);
    EXPECT_EQ(param->GetCount(), 4);
    EXPECT_EQ(param->GetRank(), TValueRank::Vector);
    EXPECT_EQ(param->GetFieldKind(), TFieldKind::Integer);
    EXPECT_EQ(param->GetValue(), TValue(four));

    const auto null = NewParamExpr(TFieldKind::String, NullLiteral(), u"", true);
    EXPECT_EQ(null->GetState(), TDataValueState::Null);
    EXPECT_EQ(null->GetCount(), 1);
}

TEST(QueryExprAST, LiveParameterReadsItsObjectOnEveryRequest) {
    const auto object = NewParam(42);
    const auto source = NewParamSourceExpr(object);
    EXPECT_EQ(source->GetValue(), TValue(TVariant(42)));
    // The object is changed after the node was built, so a node that had stored the value at
    // construction would still report 42. A null value still counts as one scalar.
    object->SetValue(TQueryNull());
    EXPECT_EQ(source->GetState(), TDataValueState::Null);
    EXPECT_EQ(source->GetCount(), 1);
    EXPECT_EQ(source->GetRank(), TValueRank::Scalar);
    EXPECT_EQ(source->GetName(), u"");
    EXPECT_TRUE(source->GetCopyOnBind());
}

TEST(QueryExprAST, BatchParameterRefusesAnEmptyArray) {
    const auto none = NewLiteralExpr(TFieldKind::Integer, TValue(TValue::TArray{}), TValueRank::Vector);
    // The empty array is refused when the node is built, with the query-building exception and not
    // the internal one raised for a wrong operand or argument count.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>(
                  [&] { (void)NewBatchArrayParamExpr(TFieldKind::Integer, none, true); }),
              u"BatchParam: requires non-empty values");
    const TValue::TArray three(3, TValue(TVariant(1)));
    const auto values = NewLiteralExpr(TFieldKind::Integer, TValue(three), TValueRank::Vector);
    const auto batch = NewBatchArrayParamExpr(TFieldKind::Integer, values, true);
    EXPECT_EQ(batch->GetCount(), 3);
    EXPECT_EQ(batch->GetKind(), TQueryExprKind::BParamArray);
    EXPECT_FALSE(batch->GetHasClonable());
}

// ---- Cloning ----------------------------------------------------------------------------------

TEST(QueryExprAST, CloneSharesTreesWithoutMutableParts) {
    EXPECT_EQ(CloneExpr(nullptr), nullptr);
    TEntityRef ref;
    ref.Init(u"song");
    const TQueryExprRef trees[] = {Lit(1), Id(u"a"), NewFieldExpr(ref, u"title"),
                                   NewBinOpExpr(TBinOp::Less, Id(u"a"), Lit(3))};
    // The original pointer comes back, so cloning such a tree allocates no second copy of it.
    for (const auto& tree : trees)
        EXPECT_EQ(CloneExpr(tree), tree);
}

TEST(QueryExprAST, CloneRebuildsOnlyThePathToALiveParameter) {
    const auto object = NewParam(1);
    const auto first = NewBinOpExpr(TBinOp::Equal, Id(u"a"), NewParamSourceExpr(object));
    const auto second = NewBinOpExpr(TBinOp::Equal, Id(u"b"), Lit(2));
    // The tree is (a = parameter) and (b = 2). Cloning must replace the AND, the first comparison
    // and the parameter node, while the second comparison and the identifier a stay shared.
    const auto source = As<IBinOpExpr>(NewBinOpExpr(TBinOp::LogicalAnd, first, second));

    const auto copy = As<IBinOpExpr>(CloneExpr(source));
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->GetOp(), TBinOp::LogicalAnd);
    EXPECT_EQ(copy->GetRight(), second);
    const auto copiedFirst = As<IBinOpExpr>(copy->GetLeft());
    EXPECT_NE(copiedFirst, first);
    EXPECT_EQ(copiedFirst->GetLeft(), As<IBinOpExpr>(first)->GetLeft());

    const auto copiedParam = std::dynamic_pointer_cast<TParamSourceExpr>(copiedFirst->GetRight());
    // This check is fatal because the lines below dereference the pointer.
    ASSERT_NE(copiedParam, nullptr);
    EXPECT_NE(copiedParam->GetParam(), object);
    // Independence is tried in both directions: 99 written to the copy leaves the original at 1,
    // and 5 written to the original leaves the copy at 99.
    copiedParam->GetParam()->SetValue(99);
    EXPECT_EQ(object->GetInternalValue(), TValue(TVariant(1)));
    object->SetValue(5);
    EXPECT_EQ(copiedParam->GetValue(), TValue(TVariant(99)));
}

TEST(QueryExprAST, CloneGivesAPatternANewItemArray) {
    // The live parameter is on the left side, so the pattern holds nothing clonable, yet the copy
    // still gets its own item array.
    const auto like = NewLikeExpr(TLikeOp::NotLike, LiveParam(1),
                                  {{TLikeItemKind::Value, Lit(1)}, {TLikeItemKind::AnyText, nullptr}});
    const auto copy = As<ILikeExpr>(CloneExpr(like));
    ASSERT_NE(copy, like);
    EXPECT_EQ(copy->GetOp(), TLikeOp::NotLike);
    // The size must be confirmed before item 1 is read, so a mismatch ends the test here.
    ASSERT_EQ(copy->GetPattern().size(), 2u);
    EXPECT_NE(&copy->GetPattern(), &As<ILikeExpr>(like)->GetPattern());
    EXPECT_EQ(copy->GetPattern()[1].Kind, TLikeItemKind::AnyText);
    EXPECT_EQ(copy->GetPattern()[1].Expr, nullptr);
}

TEST(QueryExprAST, CloneCopiesSubQueries) {
    const auto query = SelectFrom({});
    // The sub-query sits inside a function argument, so the copy has to pass through the argument
    // list and then duplicate the query object itself, not just the node holding it.
    const auto func = NewFuncExpr(TScalarFunc::Abs, TQueryExprArray{NewSubSelectExpr(query)});
    const auto copy = As<IFuncExpr>(CloneExpr(func));
    EXPECT_EQ(copy->GetFunc(), TScalarFunc::Abs);
    const auto copiedQuery = As<ISubSelectExpr>(copy->GetArg(0))->GetQuery();
    EXPECT_NE(copiedQuery, query);
    EXPECT_EQ(copiedQuery->GetKind(), TQueryKind::Select);

    const auto exists = NewExistsExprForTest();
    const auto copiedExists = As<IExistsExpr>(CloneExpr(exists));
    EXPECT_NE(copiedExists->GetQuery(), As<IExistsExpr>(exists)->GetQuery());
    EXPECT_EQ(copiedExists->GetOp(), TExistsOp::NotExists);
}

} // namespace
