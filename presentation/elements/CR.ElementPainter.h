#pragma once
// One of an element's three painters (background, foreground, shape): it owns the show resource
// of its layer, resolves which resource the layer really shows (its own, or its master element's),
// binds itself to the render data shared by the show-controller tree, prepares and paints them,
// and forwards playback, volume, focus and input to them.
//
// The layer's settings are not painter fields but the element's style values in the layer's
// section ("Background", "Foreground", "Shape"), so they inherit through the master chain.
//
// A painter whose element is not on a shown slide (no host, or no show controller) is inert:
// it binds, prepares, paints and plays nothing.
#include "graphics/geometry/KT.VectorRect.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"

#include <cstdint>
#include <memory>
#include <string>

class IktElementHost;
class TktSlideElementBuffer;

// Play flags handed from the slide to the painters.
namespace PlayFlags {
inline constexpr uint32_t PrepareShow = 1, Shown = 2, Operator = 4, Interactive = 8, Preview = 16;
}

// What a painter asks of a playable resource (video kinds implement it).
class IktPlayableResource {
public:
    virtual ~IktPlayableResource() = default;
    virtual bool IsAnimatedType() = 0;
    virtual int64_t Duration() = 0;
    virtual void SetRepeating(bool Value) = 0;
    virtual void SetInteractive(bool Value) = 0;
};

class TktElementPainter {
public:
    TktElementPainter(TktSlideElement* AElement, TktElementPainterType AType);
    // Unbinds the data (dropping the painter's acquires) and frees the own resource.
    virtual ~TktElementPainter();
    TktElementPainter(const TktElementPainter&) = delete;
    TktElementPainter& operator=(const TktElementPainter&) = delete;

    // ---- links (nullptr when any is missing) ----
    TktSlideElement* Element() const noexcept { return FElement; }
    IktElementHost* Host() const;
    IktShowResourceDataHost* ShowController() const;
    std::shared_ptr<IktContext> Context() const;
    TktElementPainterType PainterType() const noexcept { return FPainterType; }
    void SetPainterType(TktElementPainterType Value) noexcept { FPainterType = Value; }
    // "Background", "Foreground" or "Shape".
    const std::u16string& SectionName() const;

    // ---- resources ----
    // The own resource, else (unless the element overrides the layer) the master element's.
    TktShowResource* Resource() const;
    TktShowResource* OwnResource() const noexcept { return FResource.get(); }
    // The shown resource is the painter's own.
    bool ResourceOverriden() const;
    // Takes the resource over; the previous own resource is freed. The slide is told that the
    // layers changed.
    void SetResource(std::unique_ptr<TktShowResource> Value);
    // A resource that belongs to another element is copied (text and shape content with a fresh
    // uid, media with the same uid); one that belongs to none must be handed over by the other form.
    void SetResource(TktShowResource* Value);
    // Installs the resource, leaving the element it names and the slide as they are.
    void SetResourceLow(std::unique_ptr<TktShowResource> Value) { FResource = std::move(Value); }
    // Takes the own resource off the painter (its element is left as it is).
    std::unique_ptr<TktShowResource> ExtractResource() { return std::move(FResource); }
    // The element takes the resources of a master, theme or copied element; FromMaster: the
    // copy's assign flags hold patFromMaster (the only flag a painter heeds).
    void AssignResource(TktShowResource* Value, bool FromMaster);
    // Copies Source's content into the own resource (taking a copy when there is none).
    void AssignResourceContent(TktShowResource* Source);
    // Copies a copy of the other's own resource and its matching id (not the render data).
    void Assign(const TktElementPainter& Src);
    // The own resource's undo object, else the data's.
    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject);
    // The override flag a copy from a theme checks for Source.
    TktMasterOverrideFlag OverrideFlagFor(const TktShowResource* Source) const;

    // ---- render data ----
    const std::shared_ptr<TktShowResourceData>& ResourceData() const noexcept { return FResourceData; }
    // Binds the data: the old data are released as often as this painter acquired them and lose
    // the painter (going to the collector when it was their last); the new data gain it and are
    // acquired as often. Host: the controller the painter paints for (default: its element's).
    void SetResourceData(std::shared_ptr<TktShowResourceData> Value, IktShowResourceDataHost* Host = nullptr);
    // Finds the controller tree's shared data for the resolved resource, or has it made.
    void UpdateResourceData();
    void Acquire();
    void Release();
    int32_t AquireCount() const;
    // Whether the data did work; with UnlockController the controller's model lock is let go
    // while the data prepare.
    virtual bool Prepare(bool UnlockController);
    virtual bool Prepared() const;
    virtual void DeviceLost() {}
    virtual void DeviceChanged() {}
    // Draws the layer on the renderer's context; Buffer: the element's off-screen buffer or nullptr.
    void Paint(TktSlideElementBuffer* Buffer);

    // ---- style-backed layer settings ----
    int32_t AspectRatioOrd() const;
    void SetAspectRatioOrd(int32_t Value);
    int32_t AspectRatioOrdOr(int32_t Fallback) const;
    TAspectRatio AspectRatio() const;
    void SetAspectRatio(TAspectRatio Value) { SetAspectRatioOrd(static_cast<int32_t>(Value)); }
    // Only media kinds (video, image, feed, DVD, audio) are interactive.
    bool Interactive() const;
    void SetInteractive(bool Value);
    bool InteractivePreview() const noexcept { return FInteractivePreview; }
    void SetInteractivePreview(bool Value) noexcept { FInteractivePreview = Value; }
    bool IsAnimatedType() const;
    bool Mute() const;
    void SetMute(bool Value);
    int32_t Volume() const;
    void SetVolume(int32_t Value);
    // Only video, DVD and audio resources have a repeating type.
    int32_t RepeatingTypeOrd() const;
    void SetRepeatingTypeOrd(int32_t Value);
    int32_t RepeatingTypeOrdOr(int32_t Fallback) const;
    TktTriState RepeatingType() const;
    void SetRepeatingType(TktTriState Value) { SetRepeatingTypeOrd(static_cast<int32_t>(Value)); }
    bool Repeating() const;
    // The layer rotation is stored relative to the element's.
    int32_t Rotation() const;
    void SetRotation(int32_t Value);
    int32_t PaintRotation() const;
    bool IsFlipped() const;
    void SetIsFlipped(bool Value);
    bool IsPaintFlipped() const;
    int32_t Opacity() const;
    void SetOpacity(int32_t Value);
    int64_t Duration() const;
    int64_t Progress() const;
    void SetProgress(int64_t Value);
    // Interactive data are shared only among painters of the same matching id; every painter
    // starts with its own.
    const std::u16string& MatchedUID() const noexcept { return FMatchedUID; }
    void SetMatchedUID(std::u16string Value) { FMatchedUID = std::move(Value); }

    // ---- data facts (false, empty or 0 without data) ----
    bool Transparent() const;
    TktVectorRectF MinMaxDims() const;
    TktVectorRectF MinMaxDimsReal() const;
    bool CanFocus() const;
    bool CanDBLClickFocus() const;
    bool WantDBLClick() const;

    // ---- geometry ----
    TAspectRatio GetTrueAspectRatio() const;
    TPointF TextOffset() const;
    TRect ResourcePaintRect() const;
    void ElementToResource(TPointF& Pt) const;
    void ResourceToElement(TPointF& Pt) const;
    bool GetCaretDims(bool DragCaret, TktVectorRectF& Dims) const;
    // How far a "MESSAGE_ALERT" element is drawn below its place (negative: above) while its alert
    // slides in or out; advances the fade by the clock unless the element waits for its timer.
    int32_t MessageAlertOffset() const;

    // ---- playback (only the controller that drives the data acts) ----
    void Play(uint32_t Flags);
    void Pause(uint32_t Flags);
    void Stop();
    void PlayPrev();
    void PlayNext();
    bool SeekStart(bool Rewinding);
    void SeekEnd();
    void ProgressStart();
    void ProgressEnd();
    void GotoStart();
    void SetAtEndOfSlide();
    void VolumeChanged();
    bool UpdatePlayback();
    // This layer's share of Data's volume on the element's controller; 0 when muted.
    int32_t VolumeFor(const TktShowResourceData& Data) const;
    // The same with the controller volume and view percent given by the caller.
    int32_t VolumeFor(const TktShowResourceData& Data, int32_t ControllerVolume, float ViewPercent) const;
    // Flags the bound Data reported: a change refreshes the element, an invalidation repaints.
    void DataChanged(const TktShowResourceData* Data, uint32_t Flags);
    void ResourceDataChanged(uint32_t Flags) { DataChanged(FResourceData.get(), Flags); }

    // ---- forwarders to the data ----
    void SelectedChanged(bool Value);
    void FocusedChanged(bool Value);
    void ElementHidden();
    void VisibilityChanged();
    bool KeyDown(uint16_t& Key, TShiftState Shift);
    bool TextInput(const std::u16string& Text);
    bool ContextPopup(TPointF& Pt, void* Menu);
    bool MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    uint8_t HitTest(const TPointF& Pt);
    void DragOver(void* DataObject, const TPointF& Pt, int32_t& Operation);
    bool DragDrop(void* DataObject, const TPointF& Pt);
    void DragLeave();
    void ValidateRender();

private:
    bool InteractiveOrPreview() const { return Interactive() || FInteractivePreview; }
    // The element's controller exists, data are bound and that controller drives them.
    TktShowResourceData* DrivenData() const;
    // The driven data while the element plays interactively or in preview; else nullptr.
    TktShowResourceData* InteractiveData() const;
    // The slide checks its playback: the layers changed.
    void NotifySlideChanged();
    TVariant StyleValue(const char16_t* Key, const TVariant& Default) const;
    void SetStyleValue(const char16_t* Key, TktFieldType FieldType, const TVariant& Value);
    void SetAlphaStates(IktContext& Context, int32_t Alpha, bool PreMultiplied);

    TktSlideElement* FElement;
    std::unique_ptr<TktShowResource> FResource;
    std::shared_ptr<TktShowResourceData> FResourceData;
    TktElementPainterType FPainterType;
    bool FInteractivePreview = false;
    std::u16string FMatchedUID;
    mutable TktCriticalSection FAquireLock;
    int32_t FAquireCount = 0;
};
