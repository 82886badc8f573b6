#pragma once
// A presence marker that keeps a working folder alive while any process uses it: every scope
// holds a read lock on the folder's presence file ("cr.scope." and the folder's name, beside the
// folder), and the scope that leaves last empties the folder and removes the presence file. The
// folder itself stays.
//
// Only a folder strictly inside the program's own temporary area (the Temp root of the system
// paths) is ever emptied, never a root, and the emptying does not follow symbolic links: a link
// inside the folder is removed as a link, and a folder that is itself a link is left alone.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.FilePath.h"
#include "base/synchronization/KT.Sync.h"

#include <memory>

class IFolderScope : public virtual IDisposable {
public:
    virtual TFilePath Folder() = 0;
};

class TFolderScope : public TDisposable, public IFolderScope {
public:
    // Registers the presence, waiting while the last scope of another process empties the
    // folder. Raises EKTException "FolderScope requires a folder" for a blank folder, and when the
    // presence file can neither be made nor is held by anybody.
    explicit TFolderScope(const TFilePath& AFolder);

    TFilePath Folder() override { return FFolder; }

    // The presence file of a folder: its parent joined with "cr.scope." and the folder's name.
    static TFilePath PresenceFile(const TFilePath& AFolder);

protected:
    // Leaves; the last scope of the folder in any process empties it.
    void DoDispose() override;

private:
    TFilePath FFolder;
    std::shared_ptr<IRWLock> FPresence;
};

std::shared_ptr<IFolderScope> NewFolderScope(const TFilePath& AFolder);

namespace CRFolderScope {

// Deletes everything inside Folder when it lies strictly inside Area, without following symbolic
// links (and never when Folder is a link, a root, or Area itself). False when it refused; removal
// failures inside are not reported.
bool EmptyFolderInside(const TFilePath& Folder, const TFilePath& Area);

} // namespace CRFolderScope

namespace CRFolderScopeDetail {
// Replaces the temporary area whose folders scopes empty (tests only: a temporary tree in place
// of the process's Temp root; an empty path restores it). The previous replacement.
TFilePath SetTemporaryArea(const TFilePath& Area);
} // namespace CRFolderScopeDetail
