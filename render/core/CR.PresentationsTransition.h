#pragma once
// The transition catalogue: every effect source ("*.hlsl") of the transition source folder is
// compiled into a transition database ("<name>.hlsl.dfx") of the compiled folder, and the installed
// transitions are the databases there, sorted by title. RefreshFX brings the databases up to date
// with their sources (a database is rebuilt only when it is missing, unreadable, of another layout
// version, or of another source time); RefreshData reloads the list. With a folder watch both run
// again when files of their folder change.
//
// A handle from CreateTransitionHandle is one running transition: it owns the effect of its
// database, turns the time since its first frame into eased progress and draws each step.
#include "base/files/KT.FolderWatch.h"
#include "data/access/CR.Data.App.h"
#include "presentation/show/CR.TransitionHandle.h"
#include "render/core/KT.DFXFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TktPresentationsTransitionItem {
public:
    std::u16string UID;
    std::u16string Name;
    std::u16string FileName;
    void Assign(const TktPresentationsTransitionItem& Src) { *this = Src; }
};

// By Name, the ASCII letters without case, other characters by code unit.
class TktPresentationsTransitionItemCompare {
public:
    static int32_t Compare(const TktPresentationsTransitionItem& Left,
                           const TktPresentationsTransitionItem& Right);
};

class TktPresentationsTransitionList {
public:
    int32_t Count() const;
    // Copies of the items; nullptr past the end. One enumeration at a time.
    std::unique_ptr<TktPresentationsTransitionItem> EnumFirstItem();
    std::unique_ptr<TktPresentationsTransitionItem> EnumNextItem();
    std::unique_ptr<TktPresentationsTransitionItem> CreateTranItemByUID(const std::u16string& UID) const;
    void Replace(std::vector<TktPresentationsTransitionItem> Items);

private:
    mutable std::mutex FLock;
    std::vector<TktPresentationsTransitionItem> FItems;
    int32_t FEnumIndex = -1;
};

// A handle whose effect is a transition database.
class TktDXTransitionHandle : public TktPresentationsTransitionHandle {
public:
    using TTickSource = std::function<uint32_t()>;
    TktDXTransitionHandle(std::shared_ptr<IAppDataAccess> Data, std::u16string UID, std::u16string FileName);

    int32_t Init(const std::shared_ptr<IktContext>& Context, int32_t TextureOffsetX, int32_t TextureOffsetY,
                 int32_t TextureWidth, int32_t TextureHeight, int32_t Duration, int8_t Easing,
                 bool MirrorEasing, const TktPropertySet* Values) override;
    void GetPercents(float& Percent, float& PercentRev) override;
    void Step(float Percent, float PercentRev, const std::shared_ptr<IktTexture>& SrcTexture,
              const std::shared_ptr<IktTexture>& DstTexture) override;
    void FreeData() override { FDataObject.reset(); }
    TktDXDFXFile* DataObject() const noexcept { return FDataObject.get(); }
    // The millisecond clock of GetPercents (GetHighResTickCount unless a test sets its own).
    void SetTickSource(TTickSource Value) { FTicks = std::move(Value); }

protected:
    void DoLoadPropertySet(TktPropertySet& Set) override;

private:
    std::shared_ptr<IAppDataAccess> FDataAccess;
    std::unique_ptr<TktDXDFXFile> FDataObject;
    TTickSource FTicks;
};

class TktPresentationsTransition {
public:
    // Folders are held with a trailing separator. Watch, when given, calls RefreshFX and
    // RefreshData on changes of their folder; it must outlive the catalogue.
    TktPresentationsTransition(std::shared_ptr<IAppDataAccess> DataAccess, const std::u16string& TranSrcPath,
                               const std::u16string& TranDFXPath, TktFolderWatch* Watch = nullptr);
    ~TktPresentationsTransition();
    TktPresentationsTransition(const TktPresentationsTransition&) = delete;
    TktPresentationsTransition& operator=(const TktPresentationsTransition&) = delete;

    void RefreshFX();
    void RefreshData();
    std::unique_ptr<TktPresentationsTransitionItem> EnumFirstItem() { return FTranList.EnumFirstItem(); }
    std::unique_ptr<TktPresentationsTransitionItem> EnumNextItem() { return FTranList.EnumNextItem(); }
    std::unique_ptr<TktPresentationsTransitionItem> CreateTranItemByUID(const std::u16string& UID) const {
        return FTranList.CreateTranItemByUID(UID);
    }
    // nullptr for a UID that is not installed; the database is opened by the handle's Init.
    std::unique_ptr<TktDXTransitionHandle> CreateTransitionHandle(const std::u16string& UID) const;
    static std::unique_ptr<TktPropertySet> CreatePropertySetFromFXFile(const std::u16string& FileName,
                                                                       bool HeaderOnly);
    // The same for a source held in memory (no error file).
    static std::unique_ptr<TktPropertySet> CreatePropertySetFromFXSource(const std::string& Source);

    const std::u16string& TranSrcPath() const noexcept { return FTranSrcPath; }
    const std::u16string& TranDFXPath() const noexcept { return FTranDFXPath; }

private:
    void RefreshSource(const std::u16string& Source);
    bool IsUpToDate(const std::u16string& DFXFile, int64_t SourceTicks);

    std::u16string FTranSrcPath;
    std::u16string FTranDFXPath;
    TktPresentationsTransitionList FTranList;
    TktFolderWatch* FWatch = nullptr;
    uint64_t FFXChangeHandle = 0;
    uint64_t FDataChangeHandle = 0;
    std::shared_ptr<IAppDataAccess> FDataAccess;
    std::mutex FRefreshLock; // one refresh at a time: the watch may deliver while one runs
};

// The caption the options and inspector pages show for an easing; "Smooth" for any value outside
// the table (such a value eases linearly).
std::u16string EasingCaption(int8_t Easing);

// The process-wide catalogue (a service): the source folder is the transitions folder joined with
// "hlsl", the compiled folder the transitions folder itself. Installs the show model's
// TktTransitionHandleSource over it as well; freeing removes both.
void CreatePresentationsTransition(std::shared_ptr<IAppDataAccess> DataAccess,
                                   const std::u16string& TransitionsFolder, TktFolderWatch* Watch);
std::shared_ptr<TktPresentationsTransition> PresentationsTransition();
void FreePresentationsTransition();
