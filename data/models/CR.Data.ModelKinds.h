#pragma once
// Which library a library item's rows live in, from its presentation kind: media files in the
// media library, presentations and PowerPoint files in the presentation library, every kind of
// theme in the theme library.
#include "data/models/CR.PresentationDefs.h"
#include "data/models/PresTheme_Model.h"
#include "data/models/ResourceFile_Model.h"

// Raises EUnhandledCaseException for a kind that has no library file (songs, scriptures, web...).
TResourceFileMdl ToResFileModel(TPresentationKind Kind);
// Model is left as it was for a kind kept in neither the presentation nor the theme library.
bool TryToPresThemeModel(TPresentationKind Kind, TPresThemeMdl& Model);
TPresThemeMdl ToPresThemeModel(TPresentationKind Kind);
