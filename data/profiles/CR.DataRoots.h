#pragma once
// The folders the data access and the bible services open their databases in, taken from the
// program's folders (TcrAppPaths) and a profile's folders (TcrProfilePaths).
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Types.h"
#include "base/profile/CR.AppPaths.h"
#include "base/profile/CR.ProfilePaths.h"
#include "data/access/CR.Data.h"

#include <array>
#include <cstdint>

TcrBibleDataRootPaths NewBibleDataRootPaths(const TcrAppPaths& AppPaths);
// The seven application roots, indexed by TcrAppDataRoot.
TcrAppDataRootPaths NewAppRootPaths(const TcrAppPaths& AppPaths);
// The four profile roots, indexed by TcrProfileDataRoot.
TcrProfileDataRootPaths NewProfileRootPaths(const TcrProfilePaths& ProfilePaths);
// The folders whose databases carry the profile's revisions: FData, then FOptionsProfileData.
std::array<TFilePath, 2> ProfileWatchFolders(const TcrProfilePaths& ProfilePaths);
// Every profile root in one folder (profile databases that lie together, as in migration).
TcrProfileDataRootPaths SingleFolderRootPaths(const TFilePath& Folder);
// The bible download queue's database in the Downloads_Bibles root.
TFilePath BibleDownloadQueueFile(const TcrAppPaths& AppPaths);
