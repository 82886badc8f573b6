#pragma once
// Archive files: a schedule, presentation or theme saved as one zip package that carries its own
// database ("main.db", presentation-document schema) and, on request, the media it uses
// ("media/" + the filename column of table file).
//
// While open, an archive lives unpacked in its work folder and the package file stays open for
// reading with writes denied to other opens (an OFD read lock). A save writes the new package
// beside the target as target + ".tmp" and moves it over the target in one rename, so a failed
// save never loses the archive it replaces.
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Types.h"
#include "data/access/CR.Data.App.h"
#include "data/archives/KT.ZipArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TArchiveKind : uint8_t { Schedule, Presentation, Theme };
KT_ENUM_INFO("CR.Archive", TArchiveKind, Schedule, Presentation, Theme)
using TArchiveKinds = TFlags<TArchiveKind>;

// DBOnly: opening unpacks the database alone. CleanUpOnClose: closing deletes the work folder.
enum class TArchiveOpt : uint8_t { DBOnly, CleanUpOnClose };
KT_ENUM_INFO("CR.Archive", TArchiveOpt, DBOnly, CleanUpOnClose)
using TArchiveOpts = TFlags<TArchiveOpt>;

// Stages: 0 opening, 1 preparing the save, 2 saving, 3 save finished. False asks to cancel.
class IArchiveProgress : public virtual IInterface {
public:
    virtual bool Progress(uint8_t Stage, int64_t Total, int64_t Position) = 0;
};

class IArchive;

class IArchivePacker : public virtual IInterface {
public:
    // Writes the theme the archive needs into its database.
    virtual void EmbedTheme(const std::shared_ptr<IDataSource>& DB) = 0;
    // Copies the referenced media into the media folder, calling AddMedia for each; False
    // abandons the save.
    virtual bool PackMedia(const std::shared_ptr<IArchive>& Archive,
                           const std::shared_ptr<IDataSource>& DB) = 0;
};

class IArchive : public virtual IInterface {
public:
    virtual TArchiveKind GetKind() const = 0;
    virtual TFilePath GetArchivePath() const = 0;
    // With a trailing delimiter.
    virtual TFilePath GetWorkDir() const = 0;
    virtual TFilePath GetMediaDir() const = 0;
    virtual TFilePath GetDBPath() const = 0;
    virtual bool GetHasPackedMedia() const = 0;
    virtual bool GetCancelled() const = 0;
    virtual void SetProgress(std::shared_ptr<IArchiveProgress> Value) = 0;
    // A new source on the archive database's own context, opened on first use.
    virtual std::shared_ptr<IDataSource> OpenDB() = 0;
    virtual void ReleaseConnections() = 0;
    // Queues media folder + MediaFileName on the package being written; only during PackMedia.
    // A name that leaves the media folder is refused.
    virtual void AddMedia(const TFilePath& MediaFileName, bool Compress) = 0;
    virtual bool Save(const std::shared_ptr<IArchivePacker>& Packer) = 0;
    virtual bool SaveAs(const TFilePath& NewArchivePath, const std::shared_ptr<IArchivePacker>& Packer) = 0;
    virtual void Close() = 0;
};

// The kind of an archive file name by its extension (case ignored).
bool TryGetArchiveKind(const TFilePath& Path, TArchiveKind& Kind);
std::u16string_view ArchiveExtension(TArchiveKind Kind);
// The extension names one of Kinds and the file is a zip package.
bool IsArchiveFile(const TFilePath& Path, TArchiveKinds Kinds);

// Deletes Folder with everything in it, at any depth. Links inside are removed, never followed; a
// blank path or a root is left alone. Gives (and logs) what could not be removed.
std::vector<std::u16string> CleanUpFolder(const TFilePath& Folder);
// Not blank and not a root.
bool IsCleanableFolder(const TFilePath& Folder);

namespace CRArchive {
// Null when the open was cancelled; raises "CRArchive.Open: Invalid archive filename - " + Path
// for an extension outside the archive kinds.
std::shared_ptr<IArchive> Open(const std::shared_ptr<IAppDataAccess>& Data, const TFilePath& Path,
                               const TFilePath& WorkDir, TArchiveOpts Opts,
                               const std::shared_ptr<IArchiveProgress>& Progress);
std::shared_ptr<IArchive> New(const std::shared_ptr<IAppDataAccess>& Data, TArchiveKind Kind,
                              const TFilePath& WorkDir, TArchiveOpts Opts,
                              const std::shared_ptr<IArchiveProgress>& Progress);
} // namespace CRArchive
