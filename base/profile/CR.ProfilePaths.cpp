#include "base/profile/CR.ProfilePaths.h"

#include "base/core/KT.Format.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/files/KT.FileSecurity.h"
#include "base/profile/CR.PathModel.h"

#include <array>
#include <string>

namespace {

constexpr TProfPath VersionRootTemplate{CR_PROFILE CR_DATA_VER};
constexpr TProfPath DatabaseRootTemplate{CR_PROFILE CR_DATA_VER u"Databases/"};
constexpr TProfPath DataTemplate{CR_PROFILE CR_DATA_VER u"Databases/Data"};
constexpr TProfPath ArchiveTemplate{CR_PROFILE CR_DATA_VER u"Databases/Archive"};
constexpr TProfPath LocksTemplate{CR_PROFILE CR_DATA_VER u"Databases/Locks/"};
constexpr TProfPath OptionsLockTemplate{CR_PROFILE CR_DATA_VER u"Databases/Locks/profile.lck"};
constexpr TProfPath DataCacheRootTemplate{CR_PROFILE CR_DATA_VER u"Datacache/"};
constexpr TProfPath DataCacheTempTemplate{CR_PROFILE CR_DATA_VER u"Datacache/temp"};
constexpr TProfPath PosterFrameTemplate{CR_PROFILE CR_DATA_VER u"Datacache/Posterframes"};
constexpr TProfPath ThumbnailTemplate{CR_PROFILE CR_DATA_VER u"Datacache/Thumbnails"};
constexpr TProfPath OptionsTemplate{CR_PROFILE CR_DATA_VER u"Options/"};
constexpr TProfPath OptionsProfileTemplate{CR_PROFILE CR_DATA_VER u"Options/" CR_PROFILE_OPTS};
constexpr TProfPath OptionsProfileDataTemplate{CR_PROFILE CR_DATA_VER u"Options/" CR_PROFILE_OPTS u"Data"};
constexpr TProfPath OptionsProfileArchiveTemplate{
    CR_PROFILE CR_DATA_VER u"Options/" CR_PROFILE_OPTS u"Archive"};
constexpr TProfPath OptionsThumbnailTemplate{
    CR_PROFILE CR_DATA_VER u"Options/" CR_PROFILE_OPTS u"Thumbnails"};
constexpr TProfPath OldDatabaseRootTemplate{CR_PROFILE u"Databases/"};
constexpr TProfPath OldDataTemplate{CR_PROFILE u"Databases/Data"};
constexpr TProfPath OldOptionsTemplate{CR_PROFILE u"Options"};

// By TResourceLock.
constexpr std::array<const char16_t*, 7> ResourceLockNames = {
    u"fb.videos.lck", u"fb.images.lck",    u"fb.audio.lck", u"fb.presentations.lck",
    u"fb.themes.lck", u"fb.schedules.lck", u"fb.songs.lck"};
// By TResourceItemLock.
constexpr std::array<const char16_t*, 3> ResourceItemLockNames = {u"Media", u"Presentations", u"Themes"};

TFilePath ForRoot(TProfPath Template, const TFilePath& Root) {
    return CRPathModel::Resolve(Template, Root, TFileSeg());
}

} // namespace

void TcrProfilePaths::Init(const TFilePath& DataRoot, const TFileSeg& OptionsDir) {
    FRoot = DataRoot;
    FOptionsDir = OptionsDir;
    const TFileSeg optionsSeg = MakeFileSeg(OptionsDir, TFileExt(OptionsExtension));
    const auto resolve = [&](TProfPath Template) {
        return CRPathModel::Resolve(Template, FRoot, optionsSeg);
    };
    FVersionRoot = resolve(VersionRootTemplate);
    FDatabaseRoot = resolve(DatabaseRootTemplate);
    FData = resolve(DataTemplate);
    FArchive = resolve(ArchiveTemplate);
    FLocks = resolve(LocksTemplate);
    FOptionsLock = resolve(OptionsLockTemplate);
    FDataCacheRoot = resolve(DataCacheRootTemplate);
    FDataCacheTemp = resolve(DataCacheTempTemplate);
    FPosterFrame = resolve(PosterFrameTemplate);
    FThumbnail = resolve(ThumbnailTemplate);
    FTokens = std::make_shared<TIntfSlot<ITokenMap>>();
    FResourceRoot = resolve(ProfileResourcesTemplate);
    for (const TcrResource kind : ConcreteResources)
        FResourcePaths[ConcreteResourceIndex(kind)] = TTokenPath::From(kind, FResourceRoot);
    FOptions = resolve(OptionsTemplate);
    FOptionsProfile = resolve(OptionsProfileTemplate);
    FOptionsProfileData = resolve(OptionsProfileDataTemplate);
    FOptionsProfileArchive = resolve(OptionsProfileArchiveTemplate);
    FOptionsThumbnail = resolve(OptionsThumbnailTemplate);
    FOldDatabaseRoot = resolve(OldDatabaseRootTemplate);
    FOldData = resolve(OldDataTemplate);
    FOldOptions = resolve(OldOptionsTemplate);
    FOldOptionsFile = FOldOptions / TFilePath(optionsSeg);
}

void TcrProfilePaths::Materialize() const {
    ForceDirectories(FRoot.Text());
    GrantFileAccess(FRoot.Text(), TFileTrustee::Users, AllFileAccessRights);
    for (const TFilePath* folder :
         {&FOptionsProfile, &FOptionsThumbnail, &FOptionsProfileData, &FOptionsProfileArchive, &FData,
          &FArchive, &FLocks, &FDataCacheTemp, &FPosterFrame, &FThumbnail})
        ForceDirectories(folder->Text());
    for (const TTokenPath& resource : FResourcePaths)
        ForceDirectories(resource.ToAbsolute().Text());
}

TFilePath TcrProfilePaths::ResourceLock(TResourceLock Kind) const {
    return FLocks / TFilePath(ResourceLockNames.at(static_cast<size_t>(Kind)));
}

TFilePath TcrProfilePaths::ResourceItemLock(TResourceItemLock Kind, int64_t RowID) const {
    return FLocks /
           TFilePath(Format(u"kh.%s.%d.lck", {ResourceItemLockNames.at(static_cast<size_t>(Kind)), RowID}));
}

const TTokenPath& TcrProfilePaths::ResourcePath(TcrConcreteResource Kind) const {
    return FResourcePaths.at(ConcreteResourceIndex(Kind));
}

std::shared_ptr<ITokenMap> TcrProfilePaths::Tokens() const {
    if (!FTokens)
        return nullptr;
    if (FTokens->Empty())
        FTokens->Publish(NewTokenMap(FResourceRoot)); // a racing loser's map is dropped
    return FTokens->Load();
}

TFilePath TcrProfilePaths::DataPathForRoot(const TFilePath& Root) {
    return ForRoot(DataTemplate, Root);
}

TFilePath TcrProfilePaths::ResourceRootForRoot(const TFilePath& Root) {
    return ForRoot(ProfileResourcesTemplate, Root);
}

TFilePath TcrProfilePaths::OptionsForRoot(const TFilePath& Root) {
    return ForRoot(OptionsTemplate, Root);
}

TFilePath TcrProfilePaths::DatabaseRootForRoot(const TFilePath& Root) {
    return ForRoot(DatabaseRootTemplate, Root);
}

TFilePath TcrProfilePaths::OldOptionsForRoot(const TFilePath& Root) {
    return ForRoot(OldOptionsTemplate, Root);
}

TFilePath TcrProfilePaths::OldDatabaseRootForRoot(const TFilePath& Root) {
    return ForRoot(OldDatabaseRootTemplate, Root);
}
