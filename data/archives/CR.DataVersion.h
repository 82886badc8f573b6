#pragma once
// "version.dat" of a profile database folder: line 1 the version of the databases, line 2 the
// oldest program version that may open them.
#include "base/core/KT.FilePath.h"
#include "data/models/CR.Version.h"

inline constexpr std::u16string_view VersionFileName = u"version.dat";

// False without the file (Range "0" / "0"); a missing line reads as "0". A version text that does
// not parse raises.
bool ReadVersionFile(const TFilePath& Folder, TcrVersionRange& Range);
// Replaces the file.
void WriteVersionFile(const TFilePath& Folder, const TcrVersionRange& Range);
