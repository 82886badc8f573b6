#pragma once
// The folder layout of one profile: its databases, option sets, caches, lock files and resource
// folders below its data root, in the current layout (below "v6.1/") and the older one.
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Intf.h"
#include "base/profile/CR.PathDefs.h"
#include "base/profile/CR.TokenPath.h"

#include <cstdint>
#include <memory>

struct TcrProfilePaths {
    TFilePath FRoot;
    TFileSeg FOptionsDir;
    TFilePath FVersionRoot;
    TFilePath FDatabaseRoot;
    TFilePath FData;
    TFilePath FArchive;
    TFilePath FLocks;
    TFilePath FOptionsLock;
    TFilePath FDataCacheRoot;
    TFilePath FDataCacheTemp;
    TFilePath FPosterFrame;
    TFilePath FThumbnail;
    // Made on the first call of Tokens and shared by the copies of this record.
    std::shared_ptr<TIntfSlot<ITokenMap>> FTokens;
    TFilePath FResourceRoot;
    TcrResourcePaths FResourcePaths;
    TFilePath FOptions;
    TFilePath FOptionsProfile;
    TFilePath FOptionsProfileData;
    TFilePath FOptionsProfileArchive;
    TFilePath FOptionsThumbnail;
    TFilePath FOldDatabaseRoot;
    TFilePath FOldData;
    TFilePath FOldOptions;
    TFilePath FOldOptionsFile;

    // Stores both and computes every field.
    void Init(const TFilePath& DataRoot, const TFileSeg& OptionsDir);
    const TFilePath& DataRoot() const noexcept { return FRoot; }
    const TFileSeg& OptionsDir() const noexcept { return FOptionsDir; }

    // Creates the root (granting access to it), the option set's, database, lock and cache
    // folders, then the resource folders; results are not checked.
    void Materialize() const;

    // The folder lock file of a kind ("fb.videos.lck").
    TFilePath ResourceLock(TResourceLock Kind) const;
    // The lock file of one row ("kh.Media.42.lck").
    TFilePath ResourceItemLock(TResourceItemLock Kind, int64_t RowID) const;
    const TTokenPath& ResourcePath(TcrConcreteResource Kind) const;
    // The profile's token map, made on the first call (one map even when threads race).
    std::shared_ptr<ITokenMap> Tokens() const;

    // One folder of the layout for a data root, with an empty options name.
    static TFilePath DataPathForRoot(const TFilePath& Root);
    static TFilePath ResourceRootForRoot(const TFilePath& Root);
    static TFilePath OptionsForRoot(const TFilePath& Root);
    static TFilePath DatabaseRootForRoot(const TFilePath& Root);
    static TFilePath OldOptionsForRoot(const TFilePath& Root);
    static TFilePath OldDatabaseRootForRoot(const TFilePath& Root);
};

using PcrProfilePaths = TcrProfilePaths*;

// The extension of an option set's folder (and, in the old layout, of its file).
inline constexpr char16_t OptionsExtension[] = u".cro";
