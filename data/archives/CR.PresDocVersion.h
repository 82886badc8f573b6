#pragma once
// The version stamp of a presentation document: row 1 of its "info" table holds the version that
// wrote it and the oldest version that can read it.
#include "data/core/KT.DataSource.h"
#include "data/models/CR.Version.h"

#include <memory>

// False without row 1 or on any error; Range then holds what was read, empty versions otherwise.
bool ReadPresDocVersion(const std::shared_ptr<IDataSource>& Source, TcrVersionRange& Range);
// Updates row 1, inserting it when missing.
void WritePresDocVersion(const std::shared_ptr<IDataSource>& Source, const TcrVersionRange& Range);
