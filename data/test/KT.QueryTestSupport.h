#pragma once
// Test helpers shared by the query builder tests.
#include "data/core/KT.QueryBuilder.h"
#include "data/test/KT.DataTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The node of an expression value or node reference as its kind's interface; a failed
// expectation when it is not one.
template <class I, class P>
std::shared_ptr<I> As(const P& Expr) {
    std::shared_ptr<I> result;
    if constexpr (std::is_same_v<P, TQueryExpr>)
        result = std::dynamic_pointer_cast<I>(Expr.Expr());
    else
        result = std::dynamic_pointer_cast<I>(Expr);
    EXPECT_NE(result, nullptr);
    return result;
}

// The message of the exception of class E that Op raises, or "<not raised>".
template <class E, class F>
std::u16string RaisedMessage(F&& Op) {
    try {
        Op();
    } catch (const E& e) {
        return e.Message();
    }
    return u"<not raised>";
}

// The property names a writer received outside lists and objects, in order.
inline std::vector<std::u16string> PropNames(const TRecordingWriter& Writer) {
    std::vector<std::u16string> names;
    int depth = 0;
    for (const std::u16string& line : Writer.Lines) {
        const auto space = line.find(u' ');
        const std::u16string head = line.substr(0, space);
        const std::u16string rest = space == std::u16string::npos ? u"" : line.substr(space + 1);
        if (depth == 0 && (head == u"Prop" || head == u"Name" || head == u"BeginList"))
            names.push_back(rest.substr(0, rest.find(u'=')));
        depth +=
            (head == u"BeginList" || head == u"BeginObject") - (head == u"EndList" || head == u"EndObject");
    }
    return names;
}

// The property names an inspectable object writes at its top level.
inline std::vector<std::u16string> PropNames(const std::shared_ptr<IInterface>& Obj) {
    TRecordingWriter writer;
    std::dynamic_pointer_cast<IInspectable>(Obj)->InspectProps(writer);
    return PropNames(writer);
}

// One table as generated models hold it: a reference for its entity and columns.
struct TTable {
    explicit TTable(std::u16string AName) : Name(std::move(AName)) {}
    TQueryExpr F(std::u16string_view Column) { return Ref.Field(Name, Column); }
    TQueryEntity Entity() { return TQueryEntity::Of(Ref, Name); }
    TEntityRef Ref;
    std::u16string Name;
};
