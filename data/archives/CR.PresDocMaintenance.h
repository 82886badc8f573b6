#pragma once
// Keeps a presentation document consistent: removes themes, resources and files that nothing
// references, and when a theme changes or goes, marks what was drawn from it for rebuilding.
//
// Every routine runs its statements on the caller's source, without a transaction of its own: the
// caller wraps them. Revisions written are fresh sequential ids.
#include "data/core/KT.DataSource.h"
#include "data/models/CR.PresentationDefs.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class TPresDocMaintAction : uint8_t { Update, Delete, Check };

// Themes carried in the document (group level 1) that no slide uses, then dangling references.
void PurgeUnusedThemes(const std::shared_ptr<IDataSource>& Source);
void PurgeUnusedResources(const std::shared_ptr<IDataSource>& Source);
void PurgeUnusedFiles(const std::shared_ptr<IDataSource>& Source);
// Slides naming a theme row that no longer exists lose the theme and get a new thumbnail revision.
void DropDanglingThemeRefs(const std::shared_ptr<IDataSource>& Source);
// Whether a slide uses the theme (restricted to presentations of the kind using a theme of Kind);
// Update and Delete mark the slides, their presentations, songs and file items for rebuilding.
bool MaintainThemeUse(const std::shared_ptr<IDataSource>& Source, int64_t ThemeID, TPresentationKind Kind,
                      TPresDocMaintAction Action);
// New revisions for the songs and their word rows; whether any row changed.
bool BumpSongRevisions(const std::shared_ptr<IDataSource>& Source, const std::vector<int64_t>& SongIDs);
