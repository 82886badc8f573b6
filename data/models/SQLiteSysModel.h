#pragma once
// Table models of SQLite's own tables: the schema table "sqlite_master" and "sqlite_sequence",
// which holds the last row id of every AUTOINCREMENT table. A model value is one occurrence of its
// table in a query: take the entity and every column of one query from the same value.
//
//   SQLiteSysMdl::sqlite_schema schema;
//   auto q = SelectFrom(schema.Entity())->Where(schema.type_() == u"table");
#include "data/models/KT.DataModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace SQLiteSysMdl {

inline constexpr std::u16string_view SchemaTableName = u"sqlite_master";
inline constexpr std::u16string_view SequenceTableName = u"sqlite_sequence";

// A system table is always its connection's own unless the caller names the attached database.
template <const std::u16string_view& Table>
struct TSysTableModel : TTableModel<Table> {
    static TEntityIdent Ident() { return {std::u16string(Table)}; }
    // The table, inside the attached database Qualifier when that is not empty.
    TQueryEntity Entity(std::u16string_view Qualifier = u"") { return this->EntityOn(Qualifier); }
};

struct sqlite_schema : TSysTableModel<SchemaTableName> {
    TQueryExpr name() { return Field(u"name"); }
    TQueryExpr rootpage() { return Field(u"rootpage"); }
    TQueryExpr sql() { return Field(u"sql"); }
    TQueryExpr tbl_name() { return Field(u"tbl_name"); }
    TQueryExpr type_() { return Field(u"type"); }
};

struct sqlite_sequence : TSysTableModel<SequenceTableName> {
    TQueryExpr name() { return Field(u"name"); }
    TQueryExpr seq() { return Field(u"seq"); }
};

// "sqlite_master" and "sqlite_sequence".
const std::vector<std::u16string>& TableNames();

} // namespace SQLiteSysMdl
