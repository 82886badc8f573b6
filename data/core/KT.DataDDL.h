#pragma once
// Schema statements: one record per table, index or trigger with its name, the statement text
// that creates it and, for tables, its columns; and the record of a whole schema. Statement
// texts compare regardless of letter case, comments and the amount of white space outside quoted
// parts, so that a text written in code equals the text a database stores for the same object.
//
//   SameSQL(u"CREATE TABLE t (a int) -- songs", u"create  table t\n(a INT)")  // true
#include "base/core/KT.TypInfo.h"
#include "data/core/KT.DataDefs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TDDLKind : uint8_t { Entity, Index, Trigger };
KT_ENUM_INFO("KT.DataDDL", TDDLKind, Entity, Index, Trigger)

// One column.
struct TDDLField {
    std::u16string Name;
    TFieldKind Kind = TFieldKind::Unknown;
    std::u16string NativeType; // the declared column type, such as "integer" or "text"

    void Init(std::u16string_view AName, TFieldKind AKind, std::u16string_view ANativeType);
};

// One schema statement.
struct TDDLStatement {
    TDDLKind Kind = TDDLKind::Entity;
    std::u16string Name;
    std::u16string Def;            // the full statement text
    std::vector<TDDLField> Fields; // a table's columns in order; empty for indexes and triggers

    void Init(TDDLKind AKind, std::u16string_view AName, std::u16string_view ADef,
              std::vector<TDDLField> AFields);
    // A column of that name under Unicode case folding.
    bool HasField(std::u16string_view AName) const;

    // Equal kinds, names equal under Unicode case folding and texts equal by SameSQL; the columns
    // take no part.
    friend bool operator==(const TDDLStatement& A, const TDDLStatement& B);
};

// A whole schema; the order of its statements carries no meaning for comparison.
struct TDbDDL {
    std::vector<TDDLStatement> Statements;

    // The first table of that name under Unicode case folding (indexes and triggers are not
    // found); Stmt is empty when there is none.
    bool FindEntity(std::u16string_view Name, TDDLStatement& Stmt) const;

    // Every statement of A pairs with a different equal statement of B, and the counts match.
    friend bool operator==(const TDbDDL& A, const TDbDDL& B);
};

// Identical texts, or identical NormalizeSQL forms.
bool SameSQL(std::u16string_view Left, std::u16string_view Right);
// Comments and white space outside quoted runs become single blanks between tokens (none at the
// ends); quoted runs ("..", '..' with doubled quotes, [..]) are kept as they are; every other
// character is lower-cased.
std::u16string NormalizeSQL(std::u16string_view Text);
