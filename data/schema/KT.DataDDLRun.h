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
