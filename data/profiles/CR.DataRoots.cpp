#include "data/profiles/CR.DataRoots.h"

#include "base/core/KT.Exceptions.h"

namespace {

const TFilePath& BibleRoot(const TcrAppPaths& AppPaths, TcrBibleDataRoot Root) {
    switch (Root) {
    case TcrBibleDataRoot::Assets:
        return AppPaths.FBiblePlugins;
    case TcrBibleDataRoot::SettingsFile:
        return AppPaths.FBibleSettingsFile;
    }
    RaiseUnhandledCase(u"NewBibleDataRootPaths", Root);
}

} // namespace

TcrBibleDataRootPaths NewBibleDataRootPaths(const TcrAppPaths& AppPaths) {
    return {BibleRoot(AppPaths, TcrBibleDataRoot::Assets),
            BibleRoot(AppPaths, TcrBibleDataRoot::SettingsFile)};
}

TcrAppDataRootPaths NewAppRootPaths(const TcrAppPaths& AppPaths) {
    return {AppPaths.FBiblePlugins, AppPaths.FShapes,   AppPaths.FTransitions,     AppPaths.FUpdates,
            AppPaths.FBiblePlugins, AppPaths.FUserData, AppPaths.FComputerSettings};
}

TcrProfileDataRootPaths NewProfileRootPaths(const TcrProfilePaths& ProfilePaths) {
    return {ProfilePaths.FData, ProfilePaths.FOptionsProfileData, ProfilePaths.FOptionsThumbnail,
            ProfilePaths.FThumbnail};
}

std::array<TFilePath, 2> ProfileWatchFolders(const TcrProfilePaths& ProfilePaths) {
    return {ProfilePaths.FData, ProfilePaths.FOptionsProfileData};
}

TcrProfileDataRootPaths SingleFolderRootPaths(const TFilePath& Folder) {
    return {Folder, Folder, Folder, Folder};
}

TFilePath BibleDownloadQueueFile(const TcrAppPaths& AppPaths) {
    const TcrAppDataRootPaths roots = NewAppRootPaths(AppPaths);
    return roots[static_cast<size_t>(TcrAppDataRoot::Downloads_Bibles)] / TFilePath(u"bible_downloads.1.db");
}
