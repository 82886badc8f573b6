#pragma once
// The schema runner: makes a database's schema from its declaration.
//
//   source->WithTransaction([&](const auto&) { RunDDL(source, Songs_DDL()); });
#include "data/core/KT.DataDDL.h"
#include "data/core/KT.DataSource.h"

#include <memory>

// Runs the text of every statement of Schema, first to last, as a raw write through Source. It
// opens no transaction and takes no lock of its own: the caller provides both. The first failing
// statement raises and none after it runs. Schema is one of the program's own declarations: a
// schema read back from a database (an archive's main.db) may hide further statements in its texts,
// so it is compared with a declaration, never run.
void RunDDL(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema);

// Brings a database made from an older form of Schema up to its indexes: runs, in order, each index
// statement of Schema whose index the database does not have (names compared ignoring case). An
// index changes no row, so an older file gains one without a step of its own; the caller provides
// the transaction, as for RunDDL. Whether any index was added.
bool AddMissingIndexes(const std::shared_ptr<IDataSource>& Source, const TDbDDL& Schema);
