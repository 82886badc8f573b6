#pragma once
// What the generated schema units hand over: each statement as constant text with, for a table,
// its columns by name and declared type. The column kinds are not written down anywhere: they come
// from the declared types by the same mapping that reads a database's columns back, so that a
// declaration and the schema it creates cannot disagree.
#include "data/core/KT.DataDDL.h"

#include <span>
#include <string_view>

struct TDDLColumnText {
    std::u16string_view Name;
    std::u16string_view NativeType; // the declared type as the statement writes it
};

struct TDDLStatementText {
    TDDLKind Kind;
    std::u16string_view Name;
    std::u16string_view Def;
    std::span<const TDDLColumnText> Fields; // empty for indexes and triggers
};

// The declaration of Statements, in their order.
TDbDDL BuildDDL(std::span<const TDDLStatementText> Statements);
