#pragma once
// A database from outside (an unpacked archive, a bible, migrated data) may carry triggers and
// views of its own. SQLite's defensive mode and an untrusted schema stop unsafe functions, not
// plain SQL: a trigger on a table the program writes runs on the program's own write and may
// change or delete anything. Before the program writes to such a database, every trigger and view
// its declaration does not hold is dropped (in a work copy) or the database is refused.
#include "data/core/KT.DataDDL.h"
#include "data/core/KT.DataSource.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One trigger or view of a database.
struct TForeignSchemaObject {
    std::u16string Type; // "trigger" or "view"
    std::u16string Name;
};

// The triggers and views of DB's main schema that Declared does not hold (a trigger of a declared
// name with another text counts as foreign).
std::vector<TForeignSchemaObject> ForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB,
                                                          const TDbDDL& Declared);
// Drops them, logging each with What (the file they came in); raises when one stays. Gives what
// was dropped.
std::vector<TForeignSchemaObject> DropForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB,
                                                              const TDbDDL& Declared,
                                                              std::u16string_view What);
// Raises (and logs) when DB holds any: "<What> holds the trigger "x" that its declaration lacks".
void RefuseForeignTriggersAndViews(const std::shared_ptr<IDataSource>& DB, const TDbDDL& Declared,
                                   std::u16string_view What);
