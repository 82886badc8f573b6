#pragma once
// Show resources: what an element's painters show (text, colour, media...), and the loader's
// factory of empty ones, open to the kinds registered with it. A text resource keeps its rich
// text document and its plain text.
#include "base/containers/KT.Objects.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Geometry.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.CriticalSection.h"
#include "graphics/geometry/KT.VectorRect.h"
#include "presentation/elements/CR.PlayBackAttributes.h"
#include "presentation/elements/CR.ResourceDataPainting.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

enum class TktShowResourceType : uint8_t {
    rtNone,
    rtVideo,
    rtImage,
    rtFeed,
    rtDVD,
    rtAudio,
    rtText,
    rtCommentBK,
    rtColor,
    rtGradient,
    rtPowerPoint,
    rtFoldBackTarget,
    rtWeb,
    rtShape,
    rtBuildVideoControl,
    rtBuildVideo
};

class TktShowResourceData;
class IktShowResourceDataHost;
class IktTexture;
class IktMsgHandle;
class ITokenMap;
class IktContext;
class IktPresentationsRenderer;
class IDataSource;
class IEntityObjList;
class IEntityObj;

// What one layer of an element shows. It keeps the identity and metadata of the content and two
// cached FNV-1a hashes: the resource hash (stored with the resource, so its order of fields and
// its empty-text marker are fixed) and the data hash (which render data it needs; kinds fold in
// their fields). Its re-entrant lock guards metadata and hashes; two resources lock together only
// through the deadlock-free pair lock of Assign.
class TktShowResource : public TktObject {
public:
    TktShowResource(TktShowResourceType AType, std::u16string AUID)
        : FResourceType(AType), Fuid(std::move(AUID)) {}

    TktShowResourceType ResourceType() const noexcept { return FResourceType; }
    const std::u16string& UID() const noexcept { return Fuid; }
    void SetUID(std::u16string Value) { SetText(Fuid, std::move(Value)); }
    const std::u16string& Title() const noexcept { return FTitle; }
    void SetTitle(std::u16string Value) { SetText(FTitle, std::move(Value)); }
    const std::u16string& Author() const noexcept { return FAuthor; }
    void SetAuthor(std::u16string Value) { SetText(FAuthor, std::move(Value)); }
    const std::u16string& Copyright() const noexcept { return FCopyright; }
    void SetCopyright(std::u16string Value) { SetText(FCopyright, std::move(Value)); }
    const std::u16string& Description() const noexcept { return FDescription; }
    void SetDescription(std::u16string Value) { SetText(FDescription, std::move(Value)); }
    const std::u16string& Tags() const noexcept { return FTags; }
    void SetTags(std::u16string Value) { SetText(FTags, std::move(Value)); }
    int64_t VendorID() const noexcept { return FVendorID; }
    void SetVendorID(int64_t Value) noexcept { FVendorID = Value; }
    int64_t LayoutRev() const noexcept { return FLayoutRev; }
    void SetLayoutRev(int64_t Value) noexcept { FLayoutRev = Value; }
    int64_t Revision() const noexcept { return FRevision; }
    void SetRevision(int64_t Value) noexcept { FRevision = Value; }
    int64_t RowID() const noexcept { return FRowID; }
    void SetRowID(int64_t Value) noexcept { FRowID = Value; }
    bool Prepared() const noexcept { return FPrepared; }
    void SetPrepared(bool Value) noexcept { FPrepared = Value; }
    bool NeedsRefresh() const noexcept { return FNeedsRefresh; }
    void SetNeedsRefresh(bool Value) noexcept { FNeedsRefresh = Value; }
    bool OwnedByUndoAction() const noexcept { return FOwnedByUndoAction; }
    void SetOwnedByUndoAction(bool Value) noexcept { FOwnedByUndoAction = Value; }
    // Told (internal message 36890, wParam the flag) when a painter prepared the resource; held
    // weakly, so a handle that went is never called.
    std::shared_ptr<IktMsgHandle> PrepareNotifyHandle() const;
    void SetPrepareNotifyHandle(const std::shared_ptr<IktMsgHandle>& Value);
    uint32_t PrepareNotifyFlag() const noexcept { return FPrepareNotifyFlag; }
    void SetPrepareNotifyFlag(uint32_t Value) noexcept { FPrepareNotifyFlag = Value; }
    TktSlideElement* Element() const noexcept { return FElement; }
    // The links through the element: the graphics context of the renderer, the show controller
    // and its renderer; nullptr when any link (element, slide, controller, renderer) is missing.
    std::shared_ptr<IktContext> Context() const;
    IktShowResourceDataHost* ShowController() const;
    IktPresentationsRenderer* Renderer() const;
    // Nothing when unchanged; else stores it and calls ElementChanged.
    void SetElement(TktSlideElement* Value);

    bool TryLock() { return FLock.TryEnter(); }
    void Lock() { FLock.Acquire(); }
    void UnLock() { FLock.Release(); }

    uint32_t ResourceHash();
    uint32_t DataHash();
    void InvalidateResourceHash();
    void InvalidateDataHash();

    // Copies the metadata and the prepared state (not uid, type or row id) under both locks;
    // the cached hashes are computed again.
    virtual void Assign(const TktShowResource& Src);
    // Loads the metadata from the rows of one stored resource: the presentation document's
    // "resource" row when the list holds one, else the media library's "media" row (which also
    // gives vendor id and revisions). The hashes are computed again and the resource is no longer
    // prepared. Nothing happens without a list; a list with neither row raises EKTException. The
    // base ignores Tokens and MediaDirs: kinds resolve their stored paths with them.
    virtual void Assign(const std::shared_ptr<ITokenMap>& Tokens, const std::shared_ptr<IDataSource>& DB,
                        const std::shared_ptr<IEntityObjList>& Src, const std::vector<TFilePath>& MediaDirs);
    // Writes the resource into the rows of one stored resource, chosen as Assign chooses them:
    // identity and media kind on a library row, hash, uid and type on a document row, then the
    // metadata on either. Only values that really change mark the row modified. Nothing happens
    // without a list; a list with neither row raises EKTException.
    virtual void AssignTo(const std::shared_ptr<ITokenMap>& Tokens, const std::shared_ptr<IDataSource>& DB,
                          const std::shared_ptr<IEntityObjList>& Dst, TktElementPainter* Painter);
    // Kinds write the settings that depend on the painter; none in the base.
    virtual void AssignTo(TktElementPainter& /*Painter*/) {}
    // Kinds copy their settings but not their content.
    virtual void AssignNoData(const TktShowResource&) {}
    virtual void ElementChanged() {}
    // The playback controls the operator gets for this content; none in the base.
    virtual TktPlayBackAttributes GetPlayBackAttributes() { return 0; }
    virtual void UpdateResourceHash(uint32_t& Hash);
    virtual void UpdateDataHash(uint32_t&) {}
    virtual void ValidateRender() {}
    virtual void DoDrag() {}
    virtual void FontFallbacksChanged() {}
    // The data hash; kinds whose data depend on the painter's settings mix those in.
    virtual uint32_t PainterDataHash(TktElementPainter&) { return DataHash(); }
    // Every kind makes its render data here; the base makes none.
    virtual std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t /*DataHash*/,
                                                                    IktShowResourceDataHost* /*Host*/) {
        return nullptr;
    }
    virtual bool HasAudio() { return false; }
    // Text and shape resources own their content: their render data are never shared.
    static bool OwnsContent(const TktShowResource* Resource) noexcept;

protected:
    // Folds a text as the resource hash does (an empty text as a fixed marker).
    static void FoldText(const std::u16string& Text, uint32_t& Hash);
    // The list's row of the table (by name, as the entity store matches them); nullptr for none.
    static std::shared_ptr<IEntityObj> FindRow(IEntityObjList& List, std::u16string_view Table);
    // The document's "resource" row, else the library's "media" row; FromMedia says which.
    // Raises EKTException (naming Method) when the list holds neither.
    static std::shared_ptr<IEntityObj> FindStoredRow(IEntityObjList& List, std::u16string_view Method,
                                                     bool& FromMedia);
    // The resource lock, for kinds that lock two resources at once.
    TktCriticalSection& ResourceLock() const noexcept { return FLock; }

private:
    void SetText(std::u16string& Field, std::u16string Value);

    bool FOwnedByUndoAction = false;
    TktShowResourceType FResourceType;
    std::u16string Fuid;
    std::u16string FTitle;
    std::u16string FAuthor;
    std::u16string FCopyright;
    std::u16string FDescription;
    std::u16string FTags;
    int64_t FLayoutRev = 0;
    int64_t FRevision = 0;
    int64_t FVendorID = 0;
    int64_t FRowID = 0;
    uint32_t FResourceHash = 0;
    uint32_t FDataHash = 0;
    bool FResourceHashValid = false;
    bool FDataHashValid = false;
    bool FPrepared = false;
    bool FNeedsRefresh = false;
    TktSlideElement* FElement = nullptr;
    std::weak_ptr<IktMsgHandle> FPrepareNotifyHandle;
    uint32_t FPrepareNotifyFlag = 0;
    mutable TktCriticalSection FLock;
};

class TaeTextBuilder;
class IktTextScrollingData;
class IaeSpeller;
class IaeSpellerDialogCheck;
class TaeTextFormatterWin;
class TaeRenderBitmapCache;
class TktTextResourceData;

class TktTextResource : public TktShowResource {
public:
    explicit TktTextResource(std::u16string AUID);
    ~TktTextResource() override;

    using TktShowResource::Assign;
    TaeTextData& Text() noexcept { return FText; }
    // The text under the resource lock, which the render path holds while it lays the text out.
    TaeTextData& LockTextData();
    void UnLockTextData();
    // The resource's own render data for the controller that paints it, made on first use and
    // listed with the controller's data; never shared with another resource.
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t DataHash,
                                                            IktShowResourceDataHost* Host) override;
    const std::shared_ptr<TktTextResourceData>& ResourceData() const noexcept { return FResourceData; }
    // Lays the text out for the element and draws it into Data when anything that shows changed
    // (or Force); True when it drew.
    bool PrepareText(TktSlideElement& Element, TktTextResourceData& Data, bool Force);
    // The plain text kept beside the document (a media title, a token's text).
    void SetPlainText(std::u16string_view Value) { FPlainText = Value; }
    const std::u16string& GetPlainText() const noexcept { return FPlainText; }
    void ClearPlainText() { FPlainText.clear(); }
    // The text becomes a copy of the builder's document.
    void SetTextFromBuilder(TaeTextBuilder& Builder);
    // The next style update applies the text styles again.
    void InvalidateTextStyles() noexcept { FTextStylesValid = false; }
    bool TextStylesValid() const noexcept { return FTextStylesValid; }
    // Applies the text styles again when they were invalidated; True when that renewed them.
    bool UpdateTextStyles() noexcept { return !std::exchange(FTextStylesValid, true); }
    // The text's scrolling state (scroll type, a changed text); null until a writer sets one.
    // Read and written under the resource's lock.
    std::shared_ptr<IktTextScrollingData> TextScrollData() const { return FTextScrollData; }
    void SetTextScrollData(std::shared_ptr<IktTextScrollingData> Value) {
        FTextScrollData = std::move(Value);
    }
    void Assign(const TktShowResource& Src) override;
    // Applies one attribute to all text (a resource here is never being edited with a caret).
    // Built for the two resets: avEverything and avEverythingExceptListStyles with Value 2 put
    // every run and paragraph attribute (but the list styles for the latter) back to its default;
    // the single attributes come with text editing and are ignored here.
    void SetAttribute(TaeAttributeVar Attrib, int32_t Value);
    // Every misspelt word of the text goes to the dialog; Canceled when the user stops there.
    // Replacing the word is the text editor's work; the check only walks and asks.
    void DoFullSpellCheck(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck, bool& Canceled);

private:
    TaeTextData FText;
    std::u16string FPlainText;
    bool FTextStylesValid = true;
    std::unique_ptr<TaeTextFormatterWin> FTextFormatter; // guarded by the resource lock
    std::shared_ptr<TktTextResourceData> FResourceData;
    std::shared_ptr<IktTextScrollingData> FTextScrollData;
};

// Change flags a shared render data hands to the painters that use it.
namespace ResourceDataFlags {
inline constexpr uint32_t cfInvalidate = 1, cfChanged = 2, cfDimsChanged = 4;
}
// The same as a set: the mask of a set is the flags above (repaint only, content changed, extent
// changed).
enum class TktShowResourceChangeFlag : uint8_t { cfInvalidate, cfChanged, cfDimsChanged };
using TktShowResourceChangeFlags = TFlags<TktShowResourceChangeFlag>;

class TktShowResourceData;

// What a shared render data asks of the show controller it serves.
class IktShowResourceDataHost {
public:
    virtual ~IktShowResourceDataHost() = default;
    // The mixed volume at which the data plays on the host's output.
    virtual int32_t ResourceDataVolume(TktShowResourceData& Data) = 0;
    virtual void ResourceDataChanged(TktShowResourceData& Data, uint32_t Flags) = 0;
    // The data became ready: the slides painting it re-check their readiness.
    virtual void ResourceDataReady(TktShowResourceData& Data) = 0;
    // Creation order of the hosts: the earliest-created drives shared media it does not own.
    virtual int32_t ResourceDataHostIndex() const noexcept { return 0; }
    // The renderer that draws the host, and its graphics context; nullptr while there is none.
    virtual IktPresentationsRenderer* ResourceDataRenderer() { return nullptr; }
    virtual std::shared_ptr<IktContext> ResourceDataContext() { return nullptr; }
    // The glyph cache the controller's text renderers share; nullptr: each keeps its own.
    virtual TaeRenderBitmapCache* ResourceDataTextRenderCache() { return nullptr; }
};

class TktShowResourceDataList;

// The render data of a resource shared by every element of one show controller that shows it.
class TktShowResourceData : public TktResourceDataPainting {
public:
    TktShowResourceData(TktShowResourceType AType, IktShowResourceDataHost* AHost)
        : FResourceType(AType), FHost(AHost) {}
    virtual ~TktShowResourceData() = default;
    TktShowResourceData(const TktShowResourceData&) = delete;
    TktShowResourceData& operator=(const TktShowResourceData&) = delete;

    TktShowResourceType ResourceType() const noexcept { return FResourceType; }
    IktShowResourceDataHost* Host() const noexcept { return FHost; }
    void ForgetHost() noexcept { FHost = nullptr; }
    bool Ready() const noexcept { return FReady.load(); }
    void SetReady(bool Value);
    // Records the change flags and tells the host at once.
    void ResourceChanged(uint32_t Flags);
    // The recorded flags, cleared.
    uint32_t TakeChangeFlags() noexcept { return FChangeFlags.exchange(0); }
    // Records flags without telling anyone; ClearChangeFlags withdraws pending ones.
    void AddChangeFlags(TktShowResourceChangeFlags Flags) noexcept {
        FChangeFlags |= static_cast<uint32_t>(Flags.Mask());
    }
    void ClearChangeFlags(TktShowResourceChangeFlags Flags) noexcept {
        FChangeFlags &= ~static_cast<uint32_t>(Flags.Mask());
    }
    // Raise cfChanged, cfInvalidate and cfDimsChanged.
    virtual void Changed() { ResourceChanged(ResourceDataFlags::cfChanged); }
    virtual void Invalidate() { ResourceChanged(ResourceDataFlags::cfInvalidate); }
    virtual void DimsChanged() { ResourceChanged(ResourceDataFlags::cfDimsChanged); }

    // ---- prepared state, textures and size ----
    // The data lock guards textures, poster frame and the kinds' own state.
    bool TryLock() { return FResourceLock.TryEnter(); }
    void Lock() { FResourceLock.Acquire(); }
    void UnLock() { FResourceLock.Release(); }
    void lock() { Lock(); }
    void unlock() { UnLock(); }
    bool Prepared() { return GetPrepared(); }
    void SetPrepared(bool Value) noexcept { FPrepared = Value; }
    virtual bool GetPrepared() { return FPrepared; }
    // Sets Ready and Prepared and reports that nothing was built; kinds build their data unless
    // already prepared and not forced, and answer whether they did.
    virtual bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource);
    // Empties the texture, drops the poster frame, clears Prepared and stops the animation.
    virtual void UnPrepare();
    // The graphics device was lost: Prepared cleared, texture and poster frame dropped.
    virtual void DeviceLost();
    virtual void DeviceChanged() {}
    // The program became active again (a live PowerPoint show re-attaches its window).
    virtual void AppActivated() {}
    // Copies under the data lock: a render thread keeps its copy while another thread replaces it.
    virtual std::shared_ptr<IktTexture> GetTexture();
    virtual void SetTexture(std::shared_ptr<IktTexture> Value);
    // A second texture painted over the first (sub-pictures); none in the base.
    virtual std::shared_ptr<IktTexture> GetSubPicTexture() { return nullptr; }
    virtual std::shared_ptr<IktTexture> GetPosterFrameTexture();
    virtual void SetPosterFrameTexture(std::shared_ptr<IktTexture> Value);
    void SetPosterFrameAndTexture(std::shared_ptr<IktTexture> NewTexture);
    void ClearPosterFrame();
    bool UsePosterFrame() const noexcept { return FUsePosterFrame; }
    void SetUsePosterFrame(bool Value) noexcept { FUsePosterFrame = Value; }
    virtual bool GetSupportsResize() { return true; }
    // The screen area the data really paints for an element's screen rectangle; empty in the base.
    virtual TktVectorRectF GetMinMaxDims(const TktVectorRectF& /*ScreenDims*/) {
        return TktVectorRectF::Empty();
    }
    virtual TktVectorRectF GetMinMaxDimsReal(const TktVectorRectF& ScreenDims) {
        return GetMinMaxDims(ScreenDims);
    }
    virtual int32_t GetWidth() { return FWidth; }
    virtual int32_t GetHeight() { return FHeight; }
    int32_t Width() { return GetWidth(); }
    int32_t Height() { return GetHeight(); }
    void SetWidth(int32_t Value) noexcept { FWidth = Value; }
    void SetHeight(int32_t Value) noexcept { FHeight = Value; }
    void SetSize(int32_t AWidth, int32_t AHeight) noexcept {
        FWidth = AWidth;
        FHeight = AHeight;
    }
    virtual bool GetTransparent() { return true; }
    bool Transparent() { return GetTransparent(); }
    bool PreMultiplied() const noexcept { return FPreMultiplied; }
    void SetPreMultiplied(bool Value) noexcept { FPreMultiplied = Value; }
    virtual int64_t GetDuration() { return FDuration; }
    void SetDuration(int64_t Value) noexcept { FDuration = Value; }
    virtual int64_t GetProgress() { return 0; }
    virtual void SetProgress(int64_t /*Value*/) {}
    // The hot hash a kind reports while it plays (video); the recorded one in the base.
    virtual uint32_t GetHotDataHash() { return HotDataHash(); }
    // The playback controls of the prepared content (media kinds); none in the base.
    virtual TktPlayBackAttributes GetPlayBackAttributes() { return 0; }

    // ---- focus, selection and editing (kinds with input override them) ----
    virtual bool GetCanFocus() { return false; }
    virtual bool GetCanDBLClickFocus() { return false; }
    virtual bool GetWantDBLClick() { return false; }
    bool CanFocus() { return GetCanFocus(); }
    bool CanDBLClickFocus() { return GetCanDBLClickFocus(); }
    bool WantDBLClick() { return GetWantDBLClick(); }
    virtual void SelectedChanged(bool /*Value*/) {}
    virtual void FocusedChanged(bool /*Value*/) {}
    virtual void VisibilityChanged() {}
    virtual bool CanCopy() { return false; }
    virtual bool CanCut() { return false; }
    virtual bool CanPaste() { return false; }
    virtual bool CanSelectAll() { return false; }
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void Paste(bool /*ForcePlain*/) {}
    virtual void SelectAll() {}
    virtual void GotoStart() {}
    virtual void SetAtEndOfSlide() {}
    int32_t GetVolumeMix() { return FHost ? FHost->ResourceDataVolume(*this) : 0; }
    virtual bool AtBegOfSlideBuilds() { return true; }
    virtual bool AtEndOfSlideBuilds() { return true; }

    virtual void ProgressStart() {}
    virtual void ProgressEnd() {}
    // What painters call: with flag 2 a play counts one more output showing the data and a
    // pause one less (never below 0); the data pause only when no output shows them any more.
    void DoPlay(uint32_t Flags);
    void DoPause(uint32_t Flags);
    void DoStop() { Stop(); }
    // The kinds' own playback; the base keeps the play state.
    virtual void Stop() {}
    virtual void Play(uint32_t Flags);
    virtual void Pause(uint32_t Flags);
    virtual void PlayPrev() {}
    virtual void PlayNext() {}
    virtual bool SeekStart(bool /*Rewinding*/) { return false; }
    virtual void SeekEnd() {}
    virtual void ElementHidden() {}
    virtual bool TextInput(const std::u16string& /*Text*/) { return false; }
    virtual void VolumeChanged() {}
    bool Playing() const noexcept { return FPlaying; }
    int32_t OutputCount() const noexcept { return FOutputCount.load(); }

    // ---- sharing within one show-controller tree ----
    // Identity of the prepared content; a hot hash matches exactly whoever asks.
    uint32_t DataHash() const noexcept { return FDataHash; }
    void SetDataHash(uint32_t Value) noexcept { FDataHash = Value; }
    uint32_t HotDataHash() const noexcept { return FHotDataHash; }
    void SetHotDataHash(uint32_t Value) noexcept { FHotDataHash = Value; }
    // Recorded from the painter that made the data: interactive data are shared only by their
    // matching id.
    const std::u16string& MatchedUID() const noexcept { return FMatchedUID; }
    void SetMatchedUID(std::u16string Value) { FMatchedUID = std::move(Value); }
    bool Interactive() const noexcept { return FInteractive; }
    void SetInteractive(bool Value) noexcept { FInteractive = Value; }
    // Freed through the garbage collector when its last painter leaves (text and shape data,
    // owned by their resource, are not).
    bool AutoDestroy() const noexcept { return FAutoDestroy; }
    void SetAutoDestroy(bool Value) noexcept { FAutoDestroy = Value; }
    TktShowResourceDataList* Owner() const noexcept { return FOwner; }
    // The controller the owner list serves (the tree's master); nullptr without owner.
    IktShowResourceDataHost* GetShowController() const;
    // The painters bound to the data, in binding order.
    std::vector<TktElementPainter*> ElementPainterList() const;
    // Registers a painter and the controller it paints for (nullptr when unknown); the count.
    // 0 without owner.
    int32_t AddPainter(TktElementPainter* Painter, IktShowResourceDataHost* PainterHost);
    // The last painter's leaving detaches auto-destroyed data and hands them to the collector.
    int32_t RemovePainter(TktElementPainter* Painter);
    int32_t PainterCount() const;
    // Whether Host drives playback of the data: the tree's master when one of its own painters
    // uses it, else the earliest-created controller among the painters'.
    bool IsMasterController(IktShowResourceDataHost* Host) const;
    // Slides made ready to show acquire the data; the last release unprepares it.
    void Acquire();
    void Release();
    int32_t AquireCount() const;
    // Animated data report a frame counter so that unchanged frames can be skipped.
    void StartAnimation() noexcept { FAnimationStarted = true; }
    void StopAnimation() noexcept { FAnimationStarted = false; }
    bool AnimationStarted() const noexcept { return FAnimationStarted; }
    // 0 or below: the data cannot tell whether its picture changed.
    virtual int32_t GetFrameCounter() { return -1; }
    // Unbinds every painter (last first), leaves the list and forgets it.
    void Detach();

private:
    friend class TktShowResourceDataList;
    struct TPainterEntry {
        TktElementPainter* Painter;
        IktShowResourceDataHost* Host;
    };

    TktShowResourceType FResourceType;
    IktShowResourceDataHost* FHost;
    TktShowResourceDataList* FOwner = nullptr;
    std::vector<TPainterEntry> FPainters;
    uint32_t FDataHash = 0;
    uint32_t FHotDataHash = 0;
    std::u16string FMatchedUID;
    bool FInteractive = false;
    bool FAutoDestroy = true;
    std::atomic<bool> FAnimationStarted{false};
    mutable TktCriticalSection FAcquireLock;
    int32_t FAquireCount = 0;
    // Set by the preparing thread, read by the render thread.
    std::atomic<bool> FReady{false};
    bool FPlaying = false;
    std::atomic<int32_t> FOutputCount{0};
    std::atomic<uint32_t> FChangeFlags{0};
    mutable TktCriticalSection FResourceLock;
    std::shared_ptr<IktTexture> FTexture;
    std::shared_ptr<IktTexture> FPosterFrameTexture;
    std::atomic<bool> FPrepared{false};
    bool FUsePosterFrame = false;
    bool FPreMultiplied = true;
    int32_t FWidth = 1;
    int32_t FHeight = 1;
    int64_t FDuration = 0;
};

// The shared render data of one show controller, one per resource type.
class IktShowResourceDataList {
public:
    virtual ~IktShowResourceDataList() = default;
    // The controller the list serves (the tree's master), its renderer and that renderer's
    // graphics context; each nullptr when a link is missing.
    virtual std::shared_ptr<IktContext> GetContext() = 0;
    virtual IktPresentationsRenderer* GetRenderer() = 0;
    virtual IktShowResourceDataHost* GetShowController() = 0;
    virtual std::shared_ptr<TktShowResourceData>
    GetResourceDataFromType(TktShowResourceType ResourceType) = 0;
    // True when no data changed since the frame whose sum the caller keeps in LastFrameSum.
    virtual bool CanSkipFrameRender(int64_t AnimationCounter, int64_t& LastFrameSum) = 0;
    // Collects and clears the change flags of every data, each handing its flags to its host.
    virtual uint32_t ResourceChangedDelay() = 0;
    virtual void DeviceLost() = 0;
    virtual void DeviceChanged() = 0;
};

class TktShowResourceDataList : public IktShowResourceDataList {
public:
    explicit TktShowResourceDataList(IktShowResourceDataHost* AHost) : FHost(AHost) {}
    // Data still listed forget their owner.
    ~TktShowResourceDataList() override;
    // The host is going: every data forgets it.
    void ForgetHost();
    IktShowResourceDataHost* Host() const noexcept { return FHost; }
    std::shared_ptr<IktContext> GetContext() override;
    IktPresentationsRenderer* GetRenderer() override;
    IktShowResourceDataHost* GetShowController() override;
    void Lock() { FMonitor.Acquire(); }
    void UnLock() { FMonitor.Release(); }
    void lock() { Lock(); }
    void unlock() { UnLock(); }
    // Appends the data (no duplicate test) and becomes its owner.
    void Add(std::shared_ptr<TktShowResourceData> Data);
    // Removes the first occurrence; its reference goes to the caller.
    std::shared_ptr<TktShowResourceData> RemoveResource(TktShowResourceData* Data);
    int32_t Count();
    // Binds Painter to listed data of DataHash it may share; false when none (the painter makes
    // new data). A web element's painter never shares; an interactive or feed painter shares
    // only its own matching id's data (or an exact hot hash).
    bool SetResourceData(TktElementPainter& Painter, uint32_t DataHash, IktShowResourceDataHost* PainterHost);
    std::shared_ptr<TktShowResourceData> GetResourceDataFromType(TktShowResourceType ResourceType) override;
    bool CanSkipFrameRender(int64_t AnimationCounter, int64_t& LastFrameSum) override;
    uint32_t ResourceChangedDelay() override;
    // Each listed data in turn, under the monitor.
    void DeviceLost() override;
    void DeviceChanged() override;

private:
    TktCriticalSection FMonitor;
    IktShowResourceDataHost* FHost;
    std::vector<std::shared_ptr<TktShowResourceData>> FItems;
};

// Makes an empty resource of one kind with the uid given.
using TktShowResourceFactory = std::function<std::unique_ptr<TktShowResource>(std::u16string UID)>;

// The resource kinds the loader makes, a factory per kind: a service (TktShowResourceKinds) that
// start-up installs and the layers implementing a kind register theirs in. Filled before it is
// installed or at start-up, before any resource is made; read without a lock afterwards.
class TktShowResourceKinds {
public:
    static constexpr size_t KindCount = static_cast<size_t>(TktShowResourceType::rtBuildVideo) + 1;
    // The last registration of a kind wins; an empty routine empties its slot. Raises EKTException
    // for a kind that does not exist.
    void Register(TktShowResourceType ResourceType, TktShowResourceFactory Factory);
    // A new empty resource of the type; raises EKTException when the kind has no factory.
    std::unique_ptr<TktShowResource> Create(TktShowResourceType ResourceType, std::u16string UID) const;

private:
    std::array<TktShowResourceFactory, KindCount> FFactories;
};

// The loader's factories, making empty resources and elements. The resource kinds are not known
// here: they come from the installed TktShowResourceKinds.
class TktPresentationsLoader {
public:
    TktPresentationsLoader() = delete;
    // Registers the factory of a kind in the installed resource kinds (see
    // TktShowResourceKinds::Register); raises EKTException when none are installed.
    static void RegisterResourceKind(TktShowResourceType ResourceType, TktShowResourceFactory Factory);
    // A new empty resource of the type; the caller owns it. Raises EKTException when no resource
    // kinds are installed or the kind has no factory.
    static std::unique_ptr<TktShowResource> CreateResource(TktShowResourceType ResourceType,
                                                           std::u16string UID);
    // The letter-box resource behind a target element showing a medium of the type.
    static std::unique_ptr<TktShowResource> CreateBlackBars(TktSlideElement& Element,
                                                            TktShowResourceType ResourceType);
    // Adds an etText element with that uid to List.
    static TktSlideElement* CreateTextElement(TktSlideElementList& List, std::u16string UID);
};

// The painters that bind the render data above.
#include "presentation/elements/CR.ElementPainter.h"
