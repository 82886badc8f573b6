/*
 * Checks the query builder by reading back the node trees and data records it makes, without
 * running any query. Columns and entities come from a table model whose parts share one reference.
 * They are combined into expressions, passed to select, insert, update and delete objects, and
 * read again through GetData and As casts. Many checks compare node pointers, because whether a
 * node is shared or copied is part of the contract. Query and parameter objects change in place,
 * so the order of calls within a test matters, above all around Clone.
 */
#include "data/core/KT.QueryBuilder.h"

#include "base/core/KT.Utf8.h"
#include "base/debug/KT.DebugText.h"
#include "data/test/KT.QueryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// The declaration order gives the ordinals 0 to 3. The ParamOrds test expects Red, Blue and Black
// as 0, 2 and 3, so reordering the names would break it.
enum class TQbColour : uint8_t { Red, Green, Blue, Black };
KT_ENUM_INFO("KT.QueryBuilder.Tests", TQbColour, Red, Green, Blue, Black)

// A table model as generated code holds it: one reference for its columns and its entity.
struct TSongTable {
    // Starts uninitialised and is set up by the first call that uses it. The columns and the
    // entity must go through this same member, or they would refer to different occurrences of the
    // table.
    TEntityRef Ref;
    TQueryExpr Id() { return Ref.Field(u"song", u"id"); }
    TQueryExpr Title() { return Ref.Field(u"song", u"title"); }
    TQueryEntity Entity() { return TQueryEntity::Of(Ref, u"song"); }
};

// ---- Expression values ------------------------------------------------------------------------

TEST(QueryExpr, PlainValuesConvertToLiteralsOfTheirKind) {
    const TDateTime date(45000.5);
    const TInstant instant(123456789);
    // Each row relies on an implicit conversion to TQueryExpr. The narrow string is read as UTF-8,
    // so the bytes C3 A9 become U+00E9. The uint32_t 4000000000 is above the int32_t maximum of
    // 2147483647 and therefore becomes Int64. 2.5f can be compared with the double 2.5 because
    // that number is exact in both types.
    struct TCase {
        TQueryExpr Expr;
        TFieldKind Kind;
        TValue Value;
    } cases[] = {
        {u"abc", TFieldKind::String, TValue(TVariant(u"abc"))},
        {std::u16string(u"abc"), TFieldKind::String, TValue(TVariant(u"abc"))},
        {std::u16string_view(u"abc"), TFieldKind::String, TValue(TVariant(u"abc"))},
        {"\xC3\xA9t\xC3\xA9", TFieldKind::String, TValue(TVariant(u"\u00E9t\u00E9"))},
        {int32_t{-5}, TFieldKind::Integer, TValue(TVariant(int32_t{-5}))},
        {int64_t{1} << 40, TFieldKind::Int64, TValue(TVariant(int64_t{1} << 40))},
        {uint32_t{4000000000u}, TFieldKind::Int64, TValue(TVariant(int64_t{4000000000}))},
        {uint8_t{200}, TFieldKind::Byte, TValue(TVariant(uint8_t{200}))},
        {true, TFieldKind::Boolean, TValue(TVariant(true))},
        {2.5, TFieldKind::Float, TValue(TVariant(2.5))},
        {2.5f, TFieldKind::Float, TValue(TVariant(2.5))},
        {date, TFieldKind::DateTime, TValue(TVariant(date))},
        {instant, TFieldKind::Int64, TValue(TVariant(int64_t{123456789}))},
        {TBytes{1, 2}, TFieldKind::Blob, TValue(TBytes{1, 2})},
    };
    for (const TCase& c : cases) {
        const auto literal = As<ILiteralExpr>(c.Expr);
        ASSERT_NE(literal, nullptr);
        EXPECT_EQ(literal->GetFieldKind(), c.Kind) << KTStr::ToUTF8(c.Value.ToString());
        EXPECT_EQ(literal->GetValue(), c.Value) << KTStr::ToUTF8(literal->GetValue().ToString());
        EXPECT_EQ(literal->GetRank(), TValueRank::Scalar);
        EXPECT_FALSE(literal->GetExplicit());
    }
}

TEST(QueryExpr, NodesQueriesAndParametersConvertWithoutLiterals) {
    const auto ident = NewIdentExpr(u"a");
    EXPECT_EQ(TQueryExpr(ident).Expr(), ident);
    const auto query = SelectFrom({});
    EXPECT_EQ(As<ISubSelectExpr>(TQueryExpr(query))->GetQuery(), query);
    // NoOp stands for null here and becomes the very node that NullLiteral returns, which is why
    // pointers can be compared. A cast does not fold the null away but wraps it, keeping the
    // target type.
    EXPECT_EQ(TQueryExpr(NoOp()).Expr(), NullLiteral());
    EXPECT_EQ(NoOp().AsExpr().Expr(), NullLiteral());
    const auto cast = As<ICastExpr>(NoOp().CastAsInteger());
    EXPECT_EQ(cast->GetExpr(), NullLiteral());
    EXPECT_EQ(cast->GetTargetType(), TFieldKind::Integer);
    EXPECT_EQ(ExprOf(TQueryExpr(ident)).Expr(), ident);
}

// An empty expression is neutral for both operators, so a condition can be collected piece by
// piece without testing for the first one. The result is the other operand's own node, with no
// extra and or or node around it. Two empty operands stay empty.
TEST(QueryExpr, AndOrOfAnEmptyValueYieldTheOtherNode) {
    const TQueryExpr empty;
    const TQueryExpr x = Ident(u"x");
    for (const TQueryExpr& r :
         {empty && x, x && empty, empty || x, x || empty, empty.AndExpr(x), x.OrExpr(empty)})
        EXPECT_EQ(r.Expr(), x.Expr());
    EXPECT_TRUE((empty && empty).IsEmpty());
    EXPECT_TRUE(empty.OrExpr(empty).IsEmpty());
}

TEST(QueryExpr, OperatorsMakeTheirNodes) {
    const TQueryExpr x = Ident(u"x");
    EXPECT_EQ(As<IBinOpExpr>(x == 5)->GetOp(), TBinOp::Equal);
    EXPECT_EQ(As<IBinOpExpr>(5 != x)->GetOp(), TBinOp::NotEqual);
    // The slash makes a floating division even with an integer on the right. Integer division has
    // to be asked for with IntDiv.
    EXPECT_EQ(As<IBinOpExpr>(x / 2)->GetOp(), TBinOp::FloatDiv);
    EXPECT_EQ(As<IBinOpExpr>(IntDiv(x, 2))->GetOp(), TBinOp::IntDiv);
    EXPECT_EQ(As<IBinOpExpr>(x % 2)->GetOp(), TBinOp::IntMod);
    EXPECT_EQ(As<IUnaryOpExpr>(!x)->GetOp(), TUnaryOp::LogicalNot);
    EXPECT_EQ(As<IUnaryOpExpr>(-x)->GetOp(), TUnaryOp::Minus);
    EXPECT_EQ(As<IBinOpExpr>(x.BitXor(1))->GetOp(), TBinOp::BitXor);
    // Xor is built of and, or and not.
    const auto xorTop = As<IBinOpExpr>(x ^ Ident(u"y"));
    EXPECT_EQ(As<IUnaryOpExpr>(xorTop->GetLeft())->GetOp(), TUnaryOp::LogicalNot);
    EXPECT_EQ(As<IBinOpExpr>(xorTop->GetRight())->GetOp(), TBinOp::LogicalOr);
    // The right side of a comparison with a text is a text literal, never a Boolean.
    EXPECT_EQ(As<ILiteralExpr>(As<IBinOpExpr>(x == u"abc")->GetRight())->GetFieldKind(), TFieldKind::String);
}

TEST(QueryExpr, MembershipTakesListsVectorsAndSubSelects) {
    const TQueryExpr x = Ident(u"x");
    // A braced list becomes a multi node with one entry per item. An empty list is accepted too
    // and gives a node with zero entries.
    const auto list = As<IInExpr>(x.IsIn({1, 2, 3}));
    EXPECT_EQ(list->GetOp(), TInOp::In);
    EXPECT_EQ(As<IMultiExpr>(list->GetRight())->GetCount(), 3);
    EXPECT_EQ(As<IMultiExpr>(As<IInExpr>(x.NotIn(std::vector<TQueryExpr>{}))->GetRight())->GetCount(), 0);

    // A typed vector takes another route than the braced list: it becomes one literal of rank
    // Vector that holds both numbers, not a node per number.
    const auto vector = As<IInExpr>(x.NotIn(TQueryExprs(std::vector<int64_t>{4, 5})));
    EXPECT_EQ(vector->GetOp(), TInOp::NotIn);
    const auto literal = As<ILiteralExpr>(vector->GetRight());
    EXPECT_EQ(literal->GetRank(), TValueRank::Vector);
    EXPECT_EQ(literal->GetFieldKind(), TFieldKind::Int64);
    EXPECT_EQ(literal->GetCount(), 2);

    // A query on the right side is wrapped in a sub-select node that holds the same query object,
    // not a copy.
    const auto query = SelectFrom({});
    EXPECT_EQ(As<ISubSelectExpr>(As<IInExpr>(x.IsIn(query))->GetRight())->GetQuery(), query);
}

TEST(QueryExpr, PatternMethodsBuildTheirItems) {
    const TQueryExpr x = Ident(u"x");
    const TQueryExpr v = u"v";
    // Reduces a pattern to the kinds of its items, so that the place of the wildcards can be
    // compared in one line. The expression inside a Value item is checked separately below.
    auto kinds = [](const TQueryExpr& Like) {
        std::vector<TLikeItemKind> result;
        for (const TLikeItem& item : As<ILikeExpr>(Like)->GetPattern())
            result.push_back(item.Kind);
        return result;
    };
    using enum TLikeItemKind;
    EXPECT_THAT(kinds(x.Contains(v)), ElementsAre(AnyText, Value, AnyText));
    EXPECT_THAT(kinds(x.StartsWith(v)), ElementsAre(Value, AnyText));
    EXPECT_THAT(kinds(x.EndsWith(v)), ElementsAre(AnyText, Value));
    EXPECT_THAT(kinds(x.Matches(v, TStrOp::Equals)), ElementsAre(Value));
    EXPECT_EQ(As<ILikeExpr>(x.Matches(v, TStrOp::Equals))->GetPattern()[0].Expr, v.Expr());
    EXPECT_EQ(As<ILikeExpr>(x.NotContains(v))->GetOp(), TLikeOp::NotLike);
    // The cast makes a value outside the enum's handled operators, to reach the branch that raises
    // the error.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { (void)x.Matches(v, static_cast<TStrOp>(9)); }),
              u"TQueryExpr.Matches: unhandled match op");

    // AnyChar(3) adds three items, AnyChar(0) adds none and AnyText adds one, making four. Like
    // takes the items as they are at the call: the Value added afterwards brings the builder to
    // five, while the expression still has four.
    const auto pattern = LikePattern()->AnyChar(3)->AnyChar(0)->AnyText();
    const TQueryExpr like = x.Like(pattern);
    pattern->Value(v);
    EXPECT_THAT(kinds(like), ElementsAre(AnyChar, AnyChar, AnyChar, AnyText));
    EXPECT_EQ(pattern->GetData().size(), 5u);
}

TEST(QueryExpr, FunctionMethodsPassTheirArguments) {
    const TQueryExpr x = Ident(u"x");
    // Round without a precision still passes two arguments, the second being an Integer literal 0.
    // SubString likewise counts x itself, so x, 1 and 2 make three.
    const auto round = As<IFuncExpr>(x.Round());
    ASSERT_EQ(round->GetArgCount(), 2);
    const auto zero = As<ILiteralExpr>(round->GetArg(1));
    EXPECT_EQ(zero->GetFieldKind(), TFieldKind::Integer);
    EXPECT_EQ(zero->GetValue(), TValue(TVariant(0)));
    EXPECT_EQ(As<IFuncExpr>(x.SubString(1, 2))->GetArgCount(), 3);
    EXPECT_EQ(As<IFuncExpr>(Abs(x))->GetFunc(), TScalarFunc::Abs);
    EXPECT_EQ(As<IAggExpr>(Max(x))->GetFunc(), TAggFunc::Max);
}

// ---- Parameters -------------------------------------------------------------------------------

TEST(QueryParams, ParamValuesTakeTheKindOfTheirConversion) {
    // A null parameter has no type to derive a kind from, so the kind is Unknown and the state is
    // Null.
    const TParamValue null = NoOp();
    EXPECT_EQ(null.Kind(), TFieldKind::Unknown);
    EXPECT_EQ(null.Expr(), NullLiteral());
    EXPECT_EQ(NewParam(null)->GetState(), TDataValueState::Null);
    EXPECT_EQ(TParamValue(uint32_t{7}).Kind(), TFieldKind::Int64);
    const TParamValue instant = TInstant(99);
    EXPECT_EQ(instant.Kind(), TFieldKind::Int64);
    EXPECT_EQ(instant.Expr()->GetValue(), TValue(TVariant(int64_t{99})));
    EXPECT_EQ(TParamValue(u"text").Kind(), TFieldKind::String);

    // The same bytes are read in two ways. TParamValue treats them as one Blob, while TParamValues
    // treats them as three values of kind Byte.
    const TBytes bytes{1, 2, 3};
    EXPECT_EQ(TParamValue(bytes).Kind(), TFieldKind::Blob);
    const TParamValues perByte(bytes);
    EXPECT_EQ(perByte.Kind(), TFieldKind::Byte);
    EXPECT_EQ(perByte.Expr()->GetCount(), 3);
}

TEST(QueryParams, ParameterObjectKeepsItsKindAndTakesNewValues) {
    // The kind is fixed at creation. Setting a text replaces the value but leaves the kind at
    // Integer, so kind and stored value can differ in type.
    const auto param = NewParam(1);
    param->SetValue(u"now a text");
    EXPECT_EQ(param->GetFieldKind(), TFieldKind::Integer);
    EXPECT_EQ(param->GetInternalValue(), TValue(TVariant(u"now a text")));
    // The clone keeps the text it held at this moment. Setting 2 on the original afterwards must
    // not reach it.
    const auto copy = param->Clone();
    param->SetValue(2);
    EXPECT_EQ(copy->GetInternalValue(), TValue(TVariant(u"now a text")));

    const auto live = As<IParamExpr>(TQueryExpr(param));
    EXPECT_EQ(live->GetValue(), TValue(TVariant(2)));
}

TEST(QueryParams, ParamMakesBoundParameterNodes) {
    const auto one = As<IParamExpr>(Param(5));
    EXPECT_EQ(one->GetFieldKind(), TFieldKind::Integer);
    EXPECT_TRUE(one->GetCopyOnBind());
    EXPECT_EQ(one->GetName(), u"");
    const auto many = As<IParamExpr>(Param(std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(many->GetRank(), TValueRank::Vector);
    EXPECT_EQ(many->GetCount(), 2);
    EXPECT_EQ(As<IBatchParamArrayExpr>(BatchParam(TBytes{1, 2}))->GetCount(), 2);
    // An empty batch is refused when the node is made, unlike the empty set given to ParamOrds in
    // the next test, which gives a parameter with a count of 0.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([] { (void)BatchParam(std::vector<int32_t>{}); }),
              u"BatchParam: requires non-empty values");
}

TEST(QueryParams, ParamOrdsTakesOrdinalsOfSetsAndArrays) {
    using enum TQbColour;
    // The set becomes an array of ordinals in ascending order: 0, 2 and 3, with the gap where
    // Green is absent.
    const auto set = As<IParamExpr>(ParamOrds(TFlags<TQbColour>{Red, Blue, Black}));
    EXPECT_EQ(set->GetFieldKind(), TFieldKind::Integer);
    EXPECT_EQ(set->GetValue(),
              TValue(TValue::TArray{TValue(TVariant(0)), TValue(TVariant(2)), TValue(TVariant(3))}));
    EXPECT_EQ(As<IParamExpr>(ParamOrds(TFlags<TQbColour>{}))->GetCount(), 0);
    EXPECT_EQ(As<IParamExpr>(ParamOrds(std::vector<TQbColour>{Green}))->GetCount(), 1);
    // A string is accepted by the compiler here, so the wrong argument type is reported by an
    // exception at run time.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([] { (void)ParamOrds(std::u16string(u"x")); }),
              u"QB.ParamOrds: array of ordinal values required");
}

TEST(QueryParams, LiteralToParamBindsInsteadOfWritingText) {
    // The quote and the semicolon must arrive unchanged as the parameter's value. An expression
    // that is not a literal, such as the field below, comes back as the same node.
    const TQueryExpr text = u"'; drop table song; --";
    const auto param = As<IParamExpr>(LiteralToParam(text));
    EXPECT_EQ(param->GetFieldKind(), TFieldKind::String);
    EXPECT_EQ(param->GetValue(), TValue(TVariant(u"'; drop table song; --")));
    TSongTable songs;
    const TQueryExpr field = songs.Title();
    EXPECT_EQ(LiteralToParam(field).Expr(), field.Expr());
}

// ---- Entities ---------------------------------------------------------------------------------

TEST(QueryEntities, ReferenceInitialisesOnceWithThePrefixOfItsTable) {
    // Init takes the prefix from the first character of the name and gives the reference a GUID
    // that is not empty. A second Init throws and must leave the first GUID in place, since nodes
    // already built may carry it. An empty name falls back to the prefix t.
    TEntityRef ref;
    ref.Init(u"song");
    EXPECT_EQ(ref.Prefix, u"s");
    EXPECT_NE(ref.Ref, TGUID{});
    const TGUID first = ref.Ref;
    EXPECT_EQ(RaisedMessage<EInternalException>([&] { ref.Init(u"other"); }),
              u"TEntityRef.Init: internal error - reference can only be initialized once");
    EXPECT_EQ(ref.Ref, first);

    TEntityRef unnamed;
    unnamed.Init(u"");
    EXPECT_EQ(unnamed.Prefix, u"t");
}

TEST(QueryEntities, PrefixIsTheWholeFirstCharacterAndNeverALoneSurrogate) {
    // U+10000 and U+20000 take two UTF-16 units each, and the prefix must keep both. A lone
    // surrogate, high or low, is replaced by U+FFFD. The literals are split before the letter a
    // because a hex escape would otherwise take that letter as another digit.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"song", u"s"},
        {u"\U00010000a", u"\U00010000"},
        {u"\U00020000b", u"\U00020000"},
        {u"\xD800"
         u"a",
         u"\uFFFD"},
        {u"\xDC00"
         u"a",
         u"\uFFFD"},
        {u"\xDBFF", u"\uFFFD"},
    };
    for (const auto& [name, prefix] : cases) {
        TEntityRef ref;
        ref.Init(name);
        EXPECT_EQ(ref.Prefix, prefix);
        // The entity node must carry the same prefix as the reference, so the replacement is not
        // lost on the way into the tree.
        EXPECT_EQ(As<IEntityDefExpr>(TQueryEntity::Of(ref, name).Expr())->GetPrefix(), prefix);
    }
}

TEST(QueryEntities, AnEmptyTableNameIsABuildError) {
    TEntityRef ref;
    // A reference can be initialised with an empty name, but an entity cannot be made from one:
    // the name is checked when the entity node is built.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { (void)TQueryEntity::Of(ref, u""); }),
              u"NewEntityDefExpr: entity name is empty");
}

TEST(QueryText, UnpairedSurrogatesAreFoundAndReplaced) {
    constexpr size_t none = std::u16string_view::npos;
    // Unpaired is an index in UTF-16 units, not in characters: after U+1F600, which takes two
    // units, the stray one is at 2. A low unit before a high one is no pair, so both are replaced
    // and the index names the first. In D800 D800 DC00 only the first unit is stray, as the other
    // two form U+10000.
    const struct {
        std::u16string Text;
        size_t Unpaired;
        std::u16string Replaced;
    } cases[] = {
        {u"", none, u""},
        {u"abc", none, u"abc"},
        {u"a\U0001F600b", none, u"a\U0001F600b"},
        {u"\xD800", 0, u"\uFFFD"},
        {u"\xDFFF"
         u"a",
         0, u"\uFFFDa"},
        {u"a\xD800'", 1, u"a\uFFFD'"},
        {u"ab\xDBFF", 2, u"ab\uFFFD"},
        {u"\U0001F600\xDC00", 2, u"\U0001F600\uFFFD"},
        {u"\xDC00\xD800", 0, u"\uFFFD\uFFFD"},
        {u"\xD800\xD800\xDC00", 0, u"\uFFFD\U00010000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KTStr::FindUnpairedSurrogate(c.Text), c.Unpaired) << KTStr::ToUTF8(c.Replaced);
        EXPECT_EQ(KTStr::ReplaceUnpairedSurrogates(c.Text), c.Replaced) << KTStr::ToUTF8(c.Replaced);
    }
}

TEST(QueryEntities, ColumnsAndEntityOfAModelShareOneOccurrence) {
    TSongTable songs;
    // This first column call initialises the reference. Title and Entity then find it set and
    // reuse its GUID, which is what ties them to the same table occurrence.
    const auto id = As<IFieldExpr>(songs.Id());
    EXPECT_TRUE(songs.Ref.IsInitialized());
    EXPECT_EQ(As<IFieldExpr>(songs.Title())->GetEntity()->GetRef(), id->GetEntity()->GetRef());
    EXPECT_EQ(As<IIdentExpr>(id->GetField())->GetIdent(), u"id");
    const TQueryEntity entity = songs.Entity();
    EXPECT_EQ(entity.Name().Name, u"song");
    EXPECT_EQ(As<IEntityDefExpr>(entity.Expr())->GetRef(), id->GetEntity()->GetRef());

    TQueryAlias alias;
    // An alias can take over an existing reference, and its fields then belong to the model's
    // occurrence. An alias left alone sets up its own reference on first use, with the prefix e
    // and a different GUID.
    alias.Init(songs.Ref, u"song");
    EXPECT_EQ(As<IFieldExpr>(alias.Field(u"id"))->GetEntity()->GetRef(), songs.Ref.Ref);
    TQueryAlias fresh;
    EXPECT_EQ(As<IFieldExpr>(fresh.Field(u"id"))->GetEntity()->GetPrefix(), u"e");
    EXPECT_NE(fresh.Ref().Ref, songs.Ref.Ref);
    EXPECT_EQ(As<IFieldExpr>(fresh.AllFields())->GetField(), AllFieldsExpr());
}

TEST(QueryEntities, QualifiersWrapTheEntityNode) {
    TSongTable songs;
    const TQueryEntity plain = songs.Entity();
    // A qualifier that was never initialised hands the entity back as the same node, so callers
    // can apply it without testing whether it is set.
    const TEntityQualifier none;
    EXPECT_EQ(none.Entity(plain).Expr(), plain.Expr());

    TEntityQualifier attached;
    attached.Init(u"library");
    // The qualifier adds a node around the entity and leaves the entity's own name alone, so Name
    // still gives song without library.
    const TQueryEntity inside = attached.Entity(plain);
    EXPECT_EQ(inside.Name().Name, u"song");
    const auto qualified = As<IQualifiedExpr>(inside.Expr());
    EXPECT_EQ(As<IIdentExpr>(qualified->GetQualifier())->GetIdent(), u"library");
    EXPECT_EQ(qualified->GetExpr(), plain.Expr());

    TQueryEntity viaInit;
    viaInit.Init(songs.Ref, u"library", u"song");
    EXPECT_EQ(As<IQualifiedExpr>(viaInit.Expr())->GetKind(), TQueryExprKind::Qualified);

    TQueryAlias alias;
    // A sub-select has no table name, so Name is empty. The entity node holds a SubQuery node
    // where a table would have its name.
    const TQueryEntity sub = alias.Entity(SelectFrom(plain));
    EXPECT_EQ(sub.Name().Name, u"");
    EXPECT_EQ(As<IEntityDefExpr>(sub.Expr())->GetEntity()->GetKind(), TQueryExprKind::SubQuery);
}

// ---- Query objects ----------------------------------------------------------------------------

TEST(QueryObjects, RawQueriesKeepTheirTextAndSide) {
    const auto read = RawRead(u"pragma user_version");
    const auto write = RawWrite(u"vacuum");
    // Both sides report the kind Raw, so the kind cannot tell a read from a write. Only the
    // supported interface does, and CloneQuery has to preserve it along with the text.
    EXPECT_EQ(read->GetKind(), TQueryKind::Raw);
    EXPECT_EQ(write->GetKind(), TQueryKind::Raw);
    EXPECT_FALSE(KTIntf::Supports<IWriteQuery>(read));
    EXPECT_FALSE(KTIntf::Supports<IReadQuery>(write));
    EXPECT_EQ(std::dynamic_pointer_cast<IRawDataQuery>(read->CloneQuery())->GetRawText(),
              u"pragma user_version");
    EXPECT_TRUE(KTIntf::Supports<IWriteQuery>(write->CloneQuery()));
    EXPECT_THAT(PropNames(read), ElementsAre(u"Kind", u"Text"));
}

TEST(QueryObjects, NewSelectHasNothingSet) {
    const TSelectData data = SelectFrom({})->GetData();
    // -1 means not set for both numbers. Passing it to Limit later also removes a limit, as the
    // compound test does.
    EXPECT_EQ(data.Limit, -1);
    EXPECT_EQ(data.Offset, -1);
    EXPECT_FALSE(data.Distinct);
    EXPECT_TRUE(data.Fields.empty() && data.Joins.empty() && data.GroupBy.empty() && data.OrderBy.empty());
    EXPECT_TRUE(data.Where.IsEmpty());
}

TEST(QueryObjects, SelectFluentCallsFillTheClauses) {
    TSongTable songs;
    // OrderBy without arguments reuses the node of the selected field, and Desc then changes the
    // direction of that last order item. Desc therefore has to follow the OrderBy it applies to.
    const auto query = SelectFrom(songs.Entity())
                           ->Distinct()
                           ->Select(songs.Title(), u"n")
                           ->OrderBy()
                           ->Desc()
                           ->Limit(10)
                           ->Offset(20);
    TSelectData data = query->GetData();
    EXPECT_TRUE(data.Distinct);
    ASSERT_EQ(data.OrderBy.size(), 1u);
    EXPECT_EQ(data.OrderBy[0].Expr.Expr(), data.Fields[0].Expr.Expr());
    EXPECT_EQ(data.OrderBy[0].Dir, TOrderByDir::Desc);
    EXPECT_EQ(data.Fields[0].Alias, u"n");
    EXPECT_EQ(data.Limit, 10);
    EXPECT_EQ(data.Offset, 20);
    // With two arguments the offset comes first: Limit(3, 7) replaces offset 20 with 3 and limit
    // 10 with 7. The data is fetched again because the record read earlier is a copy.
    query->Limit(3, 7);
    data = query->GetData();
    EXPECT_EQ(data.Offset, 3);
    EXPECT_EQ(data.Limit, 7);
    EXPECT_EQ(data.From.Name().Name, u"song");
}

TEST(QueryObjects, ClausesThatTakeOneExpressionAreSetOnce) {
    TSongTable songs;
    const auto query = SelectFrom(songs.Entity());
    // An empty expression does not count as setting the clause. The AndWhere that follows
    // therefore stores its comparison as it is, and the top node is Equal, not an and.
    query->Where(TQueryExpr());
    query->AndWhere(songs.Id() == 1);
    EXPECT_TRUE(query->GetHasWhere());
    // Where refuses to replace a condition, even one that came from AndWhere, and the stored
    // condition survives the failed call.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { query->Where(songs.Id() == 2); }),
              u"Where: expression has already been set");
    EXPECT_EQ(As<IBinOpExpr>(query->GetData().Where)->GetOp(), TBinOp::Equal);

    TQueryAlias other;
    // The first AndOn sets the join condition and the second combines with it, so the top node
    // becomes LogicalAnd. After that, On is refused just as Where is.
    const auto join = query->Join(other.Entity(u"song"))->AndOn(other.Field(u"id") == songs.Id());
    join->AndOn(other.Field(u"title") == songs.Title());
    EXPECT_EQ(As<IBinOpExpr>(query->GetData().Joins[0].On)->GetOp(), TBinOp::LogicalAnd);
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { join->On(TQueryExpr(true)); }),
              u"On: expression has already been set");
    query->Having(Max(songs.Id()) > 3);
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { query->Having(TQueryExpr(true)); }),
              u"Having: expression has already been set");
    // The last-item operations of an empty list fail with the array's index error.
    const auto bare = std::dynamic_pointer_cast<ISelectQuery_OrderBy>(SelectFrom({}));
    EXPECT_EQ(RaisedMessage<EKTException>([&] { bare->Asc(); }),
              u"TArrayBuilder.GetLastPtr: index -1 out of bounds (0, -1)");
}

TEST(QueryObjects, CompoundElementsMayNotOrderOrLimitThemselves) {
    TSongTable songs;
    const auto limited = SelectFrom(songs.Entity())->Limit(5);
    const auto compound = IntersectOf(SelectFrom(songs.Entity()));
    // The refused query must not be left behind in the compound. The size of 3 checked at the end
    // counts the first select and the two elements added later, and would be 4 otherwise.
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { compound->Union(limited); }),
              u"LIMIT not allowed on individual SELECT. Use Limit() on the compound result, or wrap in a "
              u"subquery.");
    const auto ordered = SelectFrom(songs.Entity())->OrderBy(songs.Id());
    EXPECT_EQ(
        RaisedMessage<EQueryBuildException>([&] { (void)IntersectOf(ordered); }),
        u"ORDER BY not allowed on individual SELECT. Use OrderBy() on the compound result, or wrap in a "
        u"subquery.");
    // Wrapped in an outer select the limit belongs to the sub-select; a compound element is not checked.
    TQueryAlias wrap;
    // Limit changes a query in place, so the limit is removed on a clone and limited keeps its 5.
    // Without that step IntersectOf would reject it.
    compound->UnionAll(SelectFrom(wrap.Entity(limited))->AllFields())
        ->Difference(IntersectOf(limited->Clone()->Limit(-1, -1)));
    const auto copy = compound->Clone();
    const TCompoundSelectData data = copy->GetData();
    ASSERT_EQ(data.Elements.size(), 3u);
    EXPECT_EQ(data.Elements[0].Op, TCombineOp::Intersect);
    EXPECT_EQ(data.Elements[1].Op, TCombineOp::UnionAll);
    EXPECT_EQ(data.Elements[2].Op, TCombineOp::Difference);
    // Cloning the compound also clones its element queries, so the two objects hold different
    // select instances.
    EXPECT_NE(data.Elements[1].Query, compound->GetData().Elements[1].Query);
    EXPECT_EQ(data.Elements[2].Query->GetKind(), TQueryKind::CompoundSelect);
}

TEST(QueryObjects, CloneSharesImmutableSubtreesAndCopiesLiveParts) {
    TSongTable songs;
    // The parameter and the inner select can still change after they are put in a condition. Clone
    // must copy them and the nodes above them, while a subtree without such parts, like fixed, can
    // be shared.
    const auto id = NewParam(7);
    const TQueryExpr fixed = songs.Title() == u"Amazing Grace";
    const auto inner = SelectFrom(songs.Entity())->Select(songs.Id());
    const auto query = SelectFrom(songs.Entity())->Select(songs.Title())->Where(fixed && songs.Id() == id);
    query->AndWhere(songs.Id().IsIn(inner));

    const auto copy = query->Clone();
    // These three changes come after the clone and must not show in it. The copy's top node still
    // ends in the membership test, its parameter is still 7 and its inner select still has the
    // limit -1.
    query->AndWhere(songs.Id() > 0);
    id->SetValue(8);
    inner->Limit(1);

    const TSelectData original = query->GetData();
    const TSelectData copied = copy->GetData();
    EXPECT_EQ(copied.Fields[0].Expr.Expr(), original.Fields[0].Expr.Expr());
    EXPECT_EQ(copied.From.Expr(), original.From.Expr());
    // (fixed and id = param) and id in (inner): the fixed test is shared, the rest copied.
    const auto top = As<IBinOpExpr>(copied.Where);
    // The left branch mixes both cases: its own left side is the shared fixed node, and its right
    // side is a copy that leads to the parameter.
    const auto left = As<IBinOpExpr>(top->GetLeft());
    EXPECT_EQ(left->GetLeft(), fixed.Expr());
    const auto param = As<IParamExpr>(As<IBinOpExpr>(left->GetRight())->GetRight());
    EXPECT_EQ(param->GetValue(), TValue(TVariant(7)));
    const auto sub = As<ISubSelectExpr>(As<IInExpr>(top->GetRight())->GetRight())->GetQuery();
    EXPECT_NE(sub, inner);
    EXPECT_EQ(std::dynamic_pointer_cast<ISelectQuery>(sub)->GetData().Limit, -1);
}

TEST(QueryObjects, SelectInspectionWritesEightPropertiesInOrder) {
    TSongTable songs;
    TQueryAlias other;
    const auto query = SelectFrom(songs.Entity())
                           ->Select(songs.Title())
                           ->Join(other.Entity(u"song"))
                           ->On(other.Field(u"id") == songs.Id())
                           ->Where(songs.Id() == Param(1));
    // OrderBy, Limit and Offset are listed although this query sets none of them, so the names do
    // not depend on which of those clauses are filled.
    EXPECT_THAT(PropNames(query), ElementsAre(u"Kind", u"Distinct", u"Fields", u"From", u"Where", u"OrderBy",
                                              u"Limit", u"Offset"));
    const std::u16string text = InspectToText(query);
    EXPECT_EQ(text.find(u"FAILURE"), std::u16string::npos);
    EXPECT_NE(text.find(u"Select"), std::u16string::npos);
}

// ---- Write queries ----------------------------------------------------------------------------

TEST(QueryWrites, InsertStarterMakesIndependentQueries) {
    TSongTable songs;
    const auto starter = InsertInto(songs.Entity());
    const auto values = starter->OnDuplicateIgnore()->Value(songs.Id(), 1)->Value(songs.Title(), u"a");
    TInsertValuesData data = values->GetData();
    EXPECT_EQ(data.Values.size(), 2u);
    EXPECT_EQ(data.DuplicatePolicy, TInsertDupPolicy::Ignore);
    EXPECT_EQ(values->GetKind(), TQueryKind::InsertValues);

    // Value called on the starter makes a new query each time, so first and second hold one value
    // each. Only calls chained on the returned query add up, as with the two values above.
    const auto first = starter->Value(songs.Id(), 2);
    const auto second = starter->Value(songs.Id(), 3);
    EXPECT_EQ(first->GetData().Values.size(), 1u);
    EXPECT_EQ(second->GetData().Values.size(), 1u);

    // A new starter is needed because OnDuplicateIgnore has changed the policy of the other one. A
    // query takes the policy its starter has when it is made: made keeps Auto, while
    // DefaultValues, called after the change, gets Replace.
    const auto fresh = InsertInto(songs.Entity());
    const auto made = fresh->FromValues();
    fresh->OnDuplicateReplace();
    EXPECT_EQ(made->GetData().DuplicatePolicy, TInsertDupPolicy::Auto);
    EXPECT_EQ(fresh->DefaultValues()->GetData().DuplicatePolicy, TInsertDupPolicy::Replace);
    EXPECT_EQ(made->OnDuplicateReplace()->GetDuplicatePolicy(), TInsertDupPolicy::Replace);
    EXPECT_THAT(PropNames(made), ElementsAre(u"Kind", u"Into", u"DuplicatePolicy", u"Values"));
}

TEST(QueryWrites, InsertFromQueryNamesFieldsOnlyWhenAsked) {
    TSongTable songs;
    const auto select = SelectFrom(songs.Entity())->Select(songs.Title(), u"name");
    const auto plain = InsertInto(songs.Entity())->FromQuery(select);
    EXPECT_TRUE(plain->GetData().Fields.empty());
    const auto named = InsertInto(songs.Entity())->FromQueryWithNamedFields(select);
    // The column is added after the insert was built and still appears in Fields, so the names are
    // taken from the select when the data is read. The insert holds the caller's select itself,
    // and only Clone gives it a separate one.
    select->Select(songs.Id(), u"key");
    const TInsertFromQueryData data = named->GetData();
    ASSERT_EQ(data.Fields.size(), 2u);
    EXPECT_EQ(data.Fields[0].Alias, u"name");
    EXPECT_EQ(data.Query, select);
    EXPECT_NE(named->Clone()->GetData().Query, select);
    EXPECT_EQ(named->GetKind(), TQueryKind::InsertFromQuery);
}

TEST(QueryWrites, UpdateAndDeleteConditions) {
    TSongTable songs;
    // AndWhere on an update without a condition stores the comparison directly. It also counts as
    // setting the clause, so the Where below is refused.
    const auto update = UpdateTable(songs.Entity())->Value(songs.Title(), u"b")->AndWhere(songs.Id() == 1);
    EXPECT_EQ(As<IBinOpExpr>(update->GetData().Where)->GetOp(), TBinOp::Equal);
    EXPECT_EQ(RaisedMessage<EQueryBuildException>([&] { update->Where(songs.Id() == 2); }),
              u"Where: expression has already been set");
    EXPECT_THAT(PropNames(update), ElementsAre(u"Kind", u"Entity", u"Values", u"Where"));

    const auto remove = DeleteFrom(songs.Entity());
    // A delete without a condition is not an error in the builder: the clause is simply empty.
    EXPECT_TRUE(remove->GetData().Where.IsEmpty());
    EXPECT_EQ(remove->GetData().From.Name().Name, u"song");
    const auto live = NewParam(5);
    remove->Where(songs.Id() == live);
    // The clone takes its own copy of the parameter while it holds 5, so setting 6 on the original
    // leaves the copied condition at 5.
    const auto copy = remove->Clone();
    live->SetValue(6);
    const auto param = As<IParamExpr>(As<IBinOpExpr>(copy->GetData().Where)->GetRight());
    EXPECT_EQ(param->GetValue(), TValue(TVariant(5)));
    EXPECT_THAT(PropNames(remove), ElementsAre(u"Kind", u"From", u"Where"));
}

} // namespace
