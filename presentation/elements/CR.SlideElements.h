#pragma once
// Slide elements: the positioned items of a slide, and the owning list that holds them in paint
// order. An element keeps only the style values in which it differs from its master element
// (the element of the same uid on the slide's master slide); reads fall through to the master.
//
// Lists take an element out before freeing it, and an element's destructor takes itself out of
// its list, so freeing from either side is safe.
#include "base/containers/KT.Objects.h"
#include "base/settings/KT.PropertySet.h"
#include "base/synchronization/KT.CriticalSection.h"
#include "base/types/KT.Variant.h"
#include "base/undo/KT.Undo.h"
#include "graphics/context/KT.Context.h"
#include "graphics/geometry/KT.VectorRect.h"
#include "presentation/elements/CR.PresentationsTextDefaults.h"
#include "richtext/input/KT.VirtualKeys.h"

// The input types of the rich-text input layer (declared the same there).
enum class TMouseButton : uint8_t;
using TCursor = int16_t;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TktSlideElementType : uint8_t {
    etNone,
    etVideo,
    etImage,
    etFeed,
    etDVD,
    etAudio,
    etText,
    etShape,
    etWeb,
    etComment,
    etPlaceHolder,
    etFoldBackTarget,
    etPowerPoint,
    etBuildVideoControl,
    etBuildVideo
};

enum class TktSlideElementStyleType : uint8_t {
    estNone,
    estDefault,
    estText,
    estPresentation,
    estSong,
    estScripture,
    estTitle,
    estSubTitle,
    estCopyright,
    estMedia,
    estFoldBack,
    estFoldBackNextItem,
    estFoldBackClock,
    estNurseryAlert,
    estMessageAlert,
    estFoldBackSI
};

// How a text element fits its text: not at all, by scaling the text, or by growing the element.
enum class TktElementTextAutoSize : uint8_t { tasNone, tasText, tasElement };

// Which parts of an element stop following the master element.
enum class TktMasterOverrideFlag : uint8_t {
    mofDims,
    mofBackground,
    mofForeground,
    mofLayerOrder,
    mofText,
    mofShape
};
using TktMasterOverrides = uint8_t; // bit per TktMasterOverrideFlag

inline constexpr TktMasterOverrides MasterOverrideBit(TktMasterOverrideFlag Flag) {
    return static_cast<TktMasterOverrides>(1u << static_cast<unsigned>(Flag));
}

// How elements, slides and presentations are copied (bits 1, 2, 4, 8).
enum class TktPresentationAssignFlag : uint8_t { patWantTheme, patFromMaster, patSelectionCopy, patFlatten };
using TktPresentationAssignFlags = uint8_t;
inline constexpr TktPresentationAssignFlags AssignFlag(TktPresentationAssignFlag F) {
    return static_cast<TktPresentationAssignFlags>(1u << static_cast<unsigned>(F));
}

// An element rectangle in fractions of the slide box.
struct TktElementDims {
    float X = 0, Y = 0, Width = 1, Height = 1;
    bool operator==(const TktElementDims&) const = default;
};

class TktSlideElementList;
class TktShowResource;
class TktShowResourceData;
class TktElementPainter;
class TktMessageAlerts;
class IktMessageAlertItem;
class IktElementHost;
class IktTexture;
class TktSlideElementBuffer;
class TktResourceDataPainting;
class TaeTextAttributes;
class IktPolygonWrap;
class TaeParagraphAttributes;
class TktTextResource;
class TaeTextBuilder;

enum class TktElementPainterType : uint8_t { eptBackground, eptForeground, eptShape };
enum class TktTriState : uint8_t { tsAutomatic, tsTrue, tsFalse };
enum class TktElementVertAlignment : uint8_t { evaTop, evaCenter, evaBottom };
enum class TktScrollDir : uint8_t { sdNone, sdVert, sdHorz, sdStatic };
enum class TktElementBorder : uint8_t { ebNone, ebLine, ebPictureFrame };
enum class TktElementBorderJoin : uint8_t { ebjRound, ebjMitter, ebjBevel };
enum class TktElementBorderPosition : uint8_t { ebpOuter, ebpCenter, ebpInner };

// How an element tells its slide about itself.
enum class TktElementNotice : uint8_t { enChanged, enInvalidate };

class TktSlideElement : public TktBeginEndUndoObject {
public:
    // Makes no painters: the list calls CreatePainters once the element is in it.
    TktSlideElement(TktSlideElementList* AOwner, TktSlideElementType AType, std::u16string AUID);
    ~TktSlideElement() override;

    const std::u16string& UID() const noexcept { return Fuid; }
    // Also sets the theme index and layout flag, and keeps the owner list's background and audio
    // slots in step with the uids "BACKGROUND" and "AUDIO".
    void SetUID(std::u16string Value);
    TktSlideElementType ElementType() const noexcept { return FElementType; }
    // The theme row's style type, else the stored one, else estText for text, shape and comment
    // elements; an ordinal out of range reads estNone.
    int32_t ElementStyleTypeOrd() const;
    void SetElementStyleTypeOrd(int32_t Value) noexcept {
        FElementStyleType = static_cast<TktSlideElementStyleType>(Value);
    }
    TktSlideElementStyleType ElementStyleType() const;
    void SetElementStyleType(TktSlideElementStyleType Value) { FElementStyleType = Value; }
    bool IsThemeType() const noexcept { return FThemeTypeIndex != -1; }
    int32_t ThemeTypeIndex() const noexcept { return FThemeTypeIndex; }
    int32_t LayoutFlag() const noexcept { return FLayoutFlag; }
    TktSlideElementList* Owner() const noexcept { return FOwner; }
    // The slide's links up to the show controller; nullptr when the element is in no list or
    // its list has no host.
    IktElementHost* Host() const;
    std::shared_ptr<IktContext> Context() const;
    bool FromMaster() const noexcept { return FFromMaster; }
    void SetFromMaster(bool Value) noexcept { FFromMaster = Value; }

    // ---- painters and lifecycle ----
    virtual void CreatePainters();
    bool HasPainters() const noexcept { return FPainters[0] != nullptr; }
    // The device was lost: unprepared, decorations and render targets dropped.
    virtual void DeviceLost();
    virtual void DeviceChanged();
    void ClearRenderTargets() { FRenderTargetList.Clear(); }
    TInterfaceList& RenderTargetList() noexcept { return FRenderTargetList; }
    void ValidateRender();
    // Stops a message animation, takes the element out of its list without freeing it, and
    // forgets the owner.
    void PrepareForDestroy();
    // The base lookup, then the shape, foreground and background painters' resources.
    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) override;
    // Any layer shows something.
    bool IsShowing() const;
    // Unprepared now, or when the element's open update bracket closes.
    void UnPrepared();
    // Notices deferred while an update bracket is open (update flags 4 and 8).
    void ContentChanged();
    void Invalidate1();

    // ---- render data (acquired while the slide is active) ----
    void AquireResourceData();
    void ReleaseResourceData();
    int32_t AquireCount() const;
    int32_t GetResourceVolume(const TktShowResourceData& Data) const;
    void DataChanged(const TktShowResourceData& Data, uint32_t Flags);

    // ---- forwarders to the painters (background, foreground, shape) ----
    void Play(uint32_t Flags);
    void Pause(uint32_t Flags);
    void Stop();
    void PlayPrev();
    void PlayNext();
    bool SeekStart(bool Rewinding);
    void SeekEnd();
    void ProgressStart();
    void ProgressEnd();
    void VolumeChanged();
    void ElementHidden();
    void DragLeave();
    bool UpdatePlayback();
    bool KeyDown(uint16_t& Key, TShiftState Shift);
    bool TextInput(const std::u16string& Text);

    // ---- focus and selection ----
    bool Focused() const noexcept { return FFocused; }
    // Gaining the focus unfocuses the list's other elements; the painters' data are told.
    virtual void SetFocused(bool Value);
    bool GainingFocus() const noexcept { return FGainingFocus; }
    bool InternalSelected() const noexcept { return FInternalSelected; }
    void SetInternalSelected(bool Value) noexcept { FInternalSelected = Value; }
    bool WantCaret() const noexcept { return FWantCaret; }
    void SetWantCaret(bool Value) noexcept { FWantCaret = Value; }
    bool WantObsoleteDelete() const noexcept { return FObsoleteDelete; }
    void SetWantObsoleteDelete(bool Value) noexcept { FObsoleteDelete = Value; }
    bool CanFocus() const;
    bool CanDBLClickFocus() const;
    bool CanEdit() const;
    bool WantDBLClick() const;

    // ---- style values ("Element", "Border", "Shadow", "Reflection", "Text_Format", "Text_Layout") ----
    bool StaticElement() const;
    void SetStaticElement(bool Value);
    int32_t Rotation() const;
    void SetRotation(int32_t Value);
    bool IsFlipped() const;
    void SetIsFlipped(bool Value);
    int32_t Opacity() const;
    void SetOpacity(int32_t Value);
    TktElementBorder Border() const;
    void SetBorder(TktElementBorder Value);
    uint32_t BorderColor() const;
    void SetBorderColor(uint32_t Value);
    int32_t BorderSize() const;
    void SetBorderSize(int32_t Value);
    TktElementBorderJoin BorderJoin() const;
    void SetBorderJoin(TktElementBorderJoin Value);
    TktElementBorderPosition BorderPosition() const { return TktElementBorderPosition::ebpCenter; }
    void SetBorderPosition(TktElementBorderPosition Value);
    int32_t BorderOpacity() const;
    void SetBorderOpacity(int32_t Value);
    bool Shadow() const;
    void SetShadow(bool Value);
    uint32_t ShadowColor() const;
    void SetShadowColor(uint32_t Value);
    int32_t ShadowOffset() const;
    void SetShadowOffset(int32_t Value);
    int32_t ShadowAngle() const;
    void SetShadowAngle(int32_t Value);
    uint8_t ShadowRadius() const;
    void SetShadowRadius(uint8_t Value);
    int32_t ShadowOpacity() const;
    void SetShadowOpacity(int32_t Value);
    bool Reflection() const;
    void SetReflection(bool Value);
    int32_t ReflectionSize() const;
    void SetReflectionSize(int32_t Value);
    int32_t ReflectionDistance() const;
    void SetReflectionDistance(int32_t Value);
    int32_t ReflectionBlur() const;
    void SetReflectionBlur(int32_t Value);
    int32_t ReflectionOpacity() const;
    void SetReflectionOpacity(int32_t Value);
    TktElementVertAlignment VertTextAlignment() const;
    void SetVertTextAlignment(TktElementVertAlignment Value);
    // "Text_Format" / "Scrolling" as its ordinal (0 = none).
    int32_t TextScrollingOrd() const;
    bool WordWrapping() const;
    void SetWordWrapping(bool Value);
    // Scrolling text is not wrapped into shapes.
    bool WantTextPolygonWrapping() const { return TextScrollingOrd() == 0; }
    // The template text style the element's text starts from (0 when none is stored).
    int32_t DefaultTextStyle() const;
    // A border is drawn / the shape has a fill.
    bool HasVisibleBorder() const;
    bool HasSolidFill() const;
    bool HasShape() const;

    // ---- geometry, least forms: the slide's screen box and whole-slide margins ----
    TktVectorRectF ScreenDims() const;
    TktVectorRectF TargetDimsRotated() const;
    TktVectorRectF MouseDims() const { return ScreenDims(); }
    TktVectorRectF ScreenOuterDims() const;
    TktVectorRectF ScreenOuterAngleDims(bool Hot) const;
    TktVectorRectF WorldDims() const;
    TktVectorRectF WorldPaintDims() const;
    TktVectorRectF GetWorldPaintDims() const { return WorldPaintDims(); }
    // A screen point into a layer's paint space: rotation and flip undone, relative to the layer's
    // paint origin.
    void ScreenToResource(TktElementPainterType Layer, TPointF& Pt) const;
    TktVectorRectF RotateIconRect() const;
    // The screen rectangle the element paints: its outer dims and its painters' extents (the
    // foreground's only with IncludeText for text), padded for sizing handles with ForHandles, the
    // painters' real extents with RealDims; empty without a renderer.
    TktVectorRectF GetPaintExtent(bool ForHandles, bool Rotated, bool IncludeText, bool RealDims) const;
    // The part of the element whose layers, shadow or reflection land on the output (empty when
    // none does); the whole paint extent without a context to clip to.
    TktVectorRectF ClipRect() const;
    // The shadow's offset (angle and distance) in screen pixels.
    TPointF ShadowScreenOffset() const;
    // The origin of the unrotated paint extent with the text, from the element's top left.
    TPointF OffsetToElement(bool RealDims) const;
    int32_t PaintRotation() const { return Rotation(); }
    bool IsSimpleRotation() const { return Rotation() % 90 == 0; }
    bool WantTextClipping() const { return !IsSimpleRotation(); }
    float Zoom() const;
    float OutputScale() const;
    float WindowScale() const { return Zoom(); }
    // Target (render-size) pixels to screen pixels.
    float TargetToScreenScale() const { return Zoom(); }
    // Screen margins of the text: x1, y1 the left and top, x2, y2 the right and bottom (the push
    // added to top and bottom).
    TktVectorRectF GetElementMarginsScaled() const;
    TktVectorRectF ElementMarginsScaled() const { return GetElementMarginsScaled(); }
    float MarginTopPush() const;
    float MarginBottomPush() const;
    float MarginXScaled() const;
    float MarginYScaled() const;
    // Scrolling text moves the fill rectangle (nothing while the text does not scroll).
    void ApplyScrollOffset(TktVectorRectF& Fill) const;
    // Kind 2: the master element itself; 0: only on the master slide; 1: only in the master
    // slide's presentation. MatchType: only a master of the same uid or style type. This element
    // when none; nullptr for kinds 0 and 1 without a master slide.
    TktSlideElement* ResolveMasterElement(int32_t Kind, bool MatchType = false) const;
    bool HasMasterElement() const noexcept { return FMasterElement != nullptr; }
    // An unmodified theme slide, or a backup element to go back to.
    bool HasThemeBackup() const;
    // The union of the overrides along the master chain (a chain that loops back stops there).
    TktMasterOverrides ResolvedMasterOverrides() const;
    // Text or shape content the user edits.
    bool HasEditable() const;
    // No own changed section carries every bit of the slide's level.
    bool IsDefaultText() const;
    // Takes the master's resources into the layers (as a copy from the master).
    void AssignResources(const TktSlideElement& Source, bool FromMaster);
    // Shape kinds add their default shape; other kinds need none.
    virtual void AddDefaultShapeIfNeeded() {}
    // A text that sizes itself and normalises measures again: this element, or with Siblings the
    // same-uid elements of the other slides of its master slide. ForcePrepare: the slide prepares.
    void InvalidateAutoSize(bool ForcePrepare, bool Siblings = false);
    // Deletes (or, inheriting from a master, hides) the element through its list.
    void DeleteFromSlide();
    // Sets or removes the section's "@changed" (queued while an update bracket is open).
    void CheckSectionChanged(const std::u16string& Section);

    // ---- pointer input (screen points) ----
    bool MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool ContextPopup(TPointF& Pt, void* Menu);
    uint8_t HitTest(const TPointF& Pt);

    // ---- scrolling state (guarded by the scrolling lock) ----
    TktScrollDir ScrollDir() const;
    float ScrollVPos() const;
    float ScrollVOffset() const;
    void SetScrollVOffset(float Value);
    // Taken out of its list and held by an undo action.
    bool OwnedByUndoAction() const noexcept { return FOwnedByUndoAction; }

    // Style "Element" / "Hidden", inherited from the master element.
    bool Hidden() const;
    void SetHidden(bool Value);

    // A hidden element needs no render data, except the kinds that run while hidden.
    bool Prepared() const;
    // Clearing also clears it on every child element.
    void SetPreparedFlag(bool Value);
    bool PreparedFlag() const noexcept { return FPrepared; }
    bool Resizing() const noexcept { return FResizing; }
    void SetResizing(bool Value) noexcept { FResizing = Value; }

    // The own dims when they override the master's, else the master's (same uid or content type).
    TktElementDims Dims() const;
    void SetPositionLow(const TktElementDims& Value) { FDims = Value; }

    TktPropertySet& StyleProperties() noexcept { return *FStyleProperties; }
    // Own value, else the master element's chain, else Default.
    TVariant GetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                   const TVariant& Default = TVariant()) const;
    bool SetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                               TktFieldType FieldType, const TVariant& Value);

    TktSlideElement* MasterElement() const noexcept { return FMasterElement; }
    // Keeps the old and new master's child lists in step.
    void SetMasterElement(TktSlideElement* Value);
    // The elements whose master this one is (not owned).
    const std::vector<TktSlideElement*>& ChildElements() const noexcept { return FChildElements; }
    // The element was made from its master element by the theme connection.
    bool FFromMaster = false;
    // The dims and their value-space width over height when the slide recorded its geometry;
    // an element that constrains its dims keeps that shape when the slide's ratio changes.
    TktElementDims FMaintainSpacingDims;
    double FMaintainSpacingAspect = 0;
    // Style "Element" / "ConstrainDims".
    bool ConstrainDims() const;
    // Stored in the own section "Overrides", one Boolean key per flag; the write is logged as
    // "se-setmasteroverride" and marks nothing changed.
    TktMasterOverrides MasterOverrides() const;
    void SetMasterOverrides(TktMasterOverrides Value);
    // False for an ordinal past the flags.
    bool IsMasterOverride(TktMasterOverrideFlag Flag) const;
    // With ForceLogging inside its own sequence; marks the flag's section changed.
    void AddMasterOverride(TktMasterOverrideFlag Flag, bool ForceLogging = false);
    void RemoveMasterOverride(TktMasterOverrideFlag Flag);

    // ResetStyleProperties of each section in order, inside update brackets.
    void ResetStyleSections(const std::vector<const char16_t*>& Sections);
    // Copies type, style type, uid, dims, style values, master link and overrides.
    void Assign(const TktSlideElement& Src);

    // What the foreground painter shows itself (no master fallback); owned.
    TktShowResource* ForegroundResource() const;
    void SetForegroundResource(std::unique_ptr<TktShowResource> Value);
    // The foreground shows a text resource.
    bool HasText() const;
    TktElementPainter& Painter(TktElementPainterType Type) const {
        // Painters exist once CreatePainters ran.
        return *FPainters[static_cast<size_t>(Type)];
    }
    TktElementPainter& BackgroundPainter() const { return Painter(TktElementPainterType::eptBackground); }
    TktElementPainter& ForegroundPainter() const { return Painter(TktElementPainterType::eptForeground); }
    TktElementPainter& ShapePainter() const { return Painter(TktElementPainterType::eptShape); }
    bool Selected() const noexcept { return FSelected; }
    // The painters' data are told.
    virtual void SetSelected(bool Value);
    // The element's own mute of its media.
    bool Mute() const noexcept { return FMute; }
    void SetMute(bool Value) noexcept { FMute = Value; }
    bool InternalMute() const noexcept { return FMute; }
    void SetInternalMute(bool Value);
    void SetInternalMuteLow(bool Value) noexcept { FMute = Value; }
    // A fold-back next-item element shows Text; every element keeps the time left.
    void UpdateFoldBackNextItem(const std::u16string& Text, int64_t DurationLeft);
    int64_t FoldBackDurationLeft() const noexcept { return FFoldBackDurationLeft; }
    // Style "Text_Format" / "Auto_Size" (a Byte ordinal) and "Normalize_Text", inherited.
    TktElementTextAutoSize TextAutoSize() const;
    void SetTextAutoSize(TktElementTextAutoSize Value);
    bool NormalizeText() const;
    void SetNormalizeText(bool Value);
    // A text element lays out again with the new fallback fonts.
    void FontFallbacksChanged();
    int32_t FontFallbackCount() const noexcept { return FFontFallbackCount; }
    // Only the "MESSAGE_ALERT" element takes the queue; the others ignore it.
    void UpdateMessageAlerts(TktMessageAlerts* MessageAlerts);
    TktMessageAlerts* MessageAlerts() const noexcept { return FMessageAlerts; }
    // Auto-size runs again: "Text_Format" / "$revision$" becomes -2.
    void InvalidateAutoSizeRevision();
    // The element needs measuring and preparing again; its changed notice goes to the slide.
    void Changed();
    void Invalidate();
    int32_t ChangeCount() const noexcept { return FChangeCount; }

    // Message alert state, read by the foreground painter while it paints.
    bool FWantMessageTimer = false;
    bool FMessageTransitioning = false;
    bool FMessageShowing = false;
    float FMessageTranPercent = 0;
    uint32_t FMessageTranStart = 0;
    bool FMessageAnimationStarted = false;
    std::shared_ptr<IktTexture> FBorderTexture;
    std::shared_ptr<IktTexture> FShadowTexture;
    std::shared_ptr<IktTexture> FReflectionMask;

    // ---- master overrides, style reset and copying ----
    // The own style set becomes Src's chain merged nearest first: no master needed any more.
    void AssignFlattenedStyleProperties(const TktSlideElement& Src);
    // Resets to inherited values; "Text_Styles" stands for every template text style section.
    void ResetStyleProperties(const std::u16string& Section);
    // Every section, in one "se-reset-element" sequence; then the slide may restore its theme.
    void ResetElement(bool CheckThemeRestore = false);
    // Each child is reset and takes this element's look again.
    void ResetStaticElement();
    // A copy of Src: from its master (patFromMaster: only uid, dims unless the own are kept, and
    // the layers' resources), flattened (patFlatten: no master needed) or whole.
    virtual void Assign(const TktSlideElement& Src, TktPresentationAssignFlags Flags);
    // Src's style values under the own ones, its overrides added, its layers where the own are
    // not marked changed (a slide merged with its master).
    void Merge(const TktSlideElement& Src);
    // The template text style a theme element's paragraph uses.
    int32_t ResolveTemplateStyle(int32_t ListLevel, int32_t ParaStyle, int32_t TemplateStyle) const;

    // ---- change notices, focus and selection logging, undo logging scopes ----
    // Flag 2: the element's dims changed (children that follow the master's dims too).
    void DimsChanged();
    // Text and shape content passes to the children and mirrors that do not have their own.
    void PropagateContent();
    // A plain logging scope: undo actions are created only inside one (or a sequence).
    void BeginUndoLogging() noexcept { ++FLoggingUndoAction; }
    void EndUndoLogging() noexcept { --FLoggingUndoAction; }
    int32_t LoggingUndoAction() const noexcept { return FLoggingUndoAction; }
    // A named undo sequence plus a logging scope; false (nothing opened on the stack) when the
    // element cannot log now. Every call is paired with one EndUndoSequence whatever it returned.
    bool BeginUndoSequence(bool Append, const std::u16string& Tag, const std::u16string& Caption);
    void EndUndoSequence();
    // An element action pushed on the stack with "se-undo-action" = Tag; false outside a logging
    // scope, while undo is applied, without a stack or while the element is destroyed.
    bool CreateUndoAction(const std::u16string& Tag, const std::u16string& Caption,
                          std::shared_ptr<IktUndoActionPropSet>& Action);
    // Logs a copy of the own section (made empty first when missing), before or after a change.
    void LogSectionProperties(const std::u16string& Section, bool Before);
    // The layer's own resource moves into a "se-nil-resource" action; without an action it stays.
    void ClearResource(TktElementPainterType PainterType);
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    using TktBeginEndUndoObject::InitUndoStackInfo;
    // The stack also reaches the layers' resources.
    void InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) override;

    // ---- element undo actions ----
    // Raises "Incorrect undo object" for an action of another object or kind, and for one of an
    // element since taken out of its slide (deleted or moved away).
    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    void CastUndoAction(const std::shared_ptr<IktUndoAction>& Action,
                        std::shared_ptr<IktUndoActionPropSet>& ElementAction) const;
    // Under the slide's lock; a handled action makes the element report Changed.
    bool DispatchUndoAction(IktUndoActionPropSet& ElementAction, bool IsUndo = true);
    // Shared by undo (IsUndo) and redo. A referenced element freed since raises
    // "Incorrect undo object".
    bool ApplyChildAddOrRemove(IktUndoActionPropSet& Action, bool IsUndo);
    bool ApplySetMasterElement(IktUndoActionPropSet& Action, bool IsUndo);
    bool ApplyChangedProperties(IktUndoActionPropSet& Action, bool IsUndo);
    // The action always holds the resource that is not in use.
    void SwapPainterResource(IktUndoActionPropSet& Action);
    // The stack's open-to-extend sequence was begun by this element with Tag (any element's for
    // the shared selection sequence).
    bool IsCurrentUndoSequence(const std::u16string& Tag) const;

    // ---- element painting: render data, decorations (border, shadow, reflection), paint pass ----
    // Binds the painters' data when the element needs them now, else drops them.
    bool InitResourceData();
    void PrepareShape(bool UnlockController);
    // Prepares background and foreground, then rebuilds the decorations whose inputs changed.
    void PrepareLayers(bool UnlockController);
    // Paints the element with its decorations into the current render target.
    void Paint();
    void PaintBorder(TktSlideElementBuffer* Buffer);
    // T drawn into R of a W x H render target from the element's pool.
    std::shared_ptr<IktTexture> CopyToRenderTarget(uint32_t W, uint32_t H, const TktVectorRectF& R,
                                                   const std::shared_ptr<IktTexture>& T);
    // T copied with a margin of Radius pixels and blurred in two rounds (radius 0: the copy).
    std::shared_ptr<IktTexture> BlurTexture(TktVectorRectF R, const std::shared_ptr<IktTexture>& T,
                                            int32_t Radius);
    std::shared_ptr<IktTexture> CreateShadowTexture(TktSlideElementBuffer* Buffer);
    void PaintShadow(TktSlideElementBuffer* Buffer, const std::shared_ptr<IktTexture>& Texture);
    std::shared_ptr<IktTexture> CreateReflectionTexture(TktSlideElementBuffer* Buffer);
    void PaintReflection(TktSlideElementBuffer* Buffer, const std::shared_ptr<IktTexture>& Texture);
    // The one-pixel-wide fade of the reflection, kept while its height fits and nothing changed.
    std::shared_ptr<IktTexture> UpdateReflectionMask(bool Changed);
    // The mask's alpha ramp for a height (what UpdateReflectionMask uploads).
    static std::vector<uint8_t> ReflectionMaskAlpha(int32_t Height, int32_t ReflectionSize);
    // Blur radii in screen pixels: 0 for 0, else at least 1.
    int32_t ShadowBlurRadius() const;
    int32_t ReflectionBlurRadius() const;
    float BorderInset(float W) const;
    bool TextFocused() const;
    int32_t TextRotation() const;
    bool UsesAlphaVideo() const;
    std::shared_ptr<IktTexture> GetShapeMaskTexture() const;
    // The edit decorations: outline, sizing handles and rotate handle.
    void PaintSelection();
    // Odd handle size for a window scale.
    static int32_t HandleSize(float WindowScale);
    TktVectorRectF FLastShadowClipRect;
    int64_t FBackgroundRevision = 0, FForegroundRevision = 0, FShadowRevision = 0, FBorderRevision = 0,
            FReflectionRevision = 0, FShapeRevision = 0, FTextRevision = 0;
    float FLastLineWidth = 0;
    TRect FLastElementDims{};
    float FLastZoom = 0;
    float FLastBorderCutSize = 0;
    TPointF FLastBorderDiff{};
    int32_t FLastRotation = 0;
    int32_t FLastElementOpacity = 0;

    // ---- scrolling text: phases, clock and positions (under the scrolling lock) ----
    bool Scrolling() const;
    void SetScrolling(bool Value);
    void SetScrollDir(TktScrollDir Value);
    bool ScrollCompleted() const;
    void SetScrollCompleted(bool Value);
    // Speed 0 crosses one screen in 15 s, 100 in 1 s; values outside 0..100 are clamped.
    int32_t ScrollSpeed() const;
    void SetScrollSpeed(int32_t Value);
    float ScrollPos() const;
    // Continues from the last position with a fresh clock.
    void RestartScrollTiming() const;
    // Run by the text's painter on each paint: moves the text's fill rectangle R and advances the
    // phases. Data: the text's render data (scroll type, changed flag, line count).
    void ScrollingStep(TktVectorRectF& R, TktResourceDataPainting& Data);
    // The element's clock: the host's, else the process tick.
    int64_t NowMilliseconds() const;
    mutable bool FScrolling = false;
    // Elapsed milliseconds before the clock last started, and when it started (running only).
    mutable int64_t FScrollElapsed = 0, FScrollStarted = 0;
    mutable float FScrollPosOffset = 0;
    mutable bool FScrollCompleted = false;
    mutable int32_t FLastScrollSpeed = -1;
    mutable float FLastScrollPos = 0;
    bool FMessageChanged = false;
    bool FWantTextChanged = false;

    // ---- message alerts: the queue's message shown, scrolled and hidden in "MESSAGE_ALERT" ----
    // Advances the alert state; called whenever the output refreshes its alerts.
    void RefreshMessageAlerts();
    // Starts the show or hide transition, or reverses a running one in place.
    void StartMessageTimer();
    // The element's message text (Item null: the empty text), on a theme to every child element.
    void SetMessageAlertText(const std::u16string& RTF, IktMessageAlertItem* Item);
    // Length of the show and hide transition.
    static constexpr uint32_t MessageTransitionMs = 1600;
    TGUID FLastMessageAlert{};
    TGUID FNoMessageAlert{};
    // When the element began waiting for its text to paint (a hidden element never paints).
    int64_t FWantMessageTimerSince = 0;

    // ---- texts the system writes: fold-back next item, nursery alert, copyright ----
    // "1:35" or "1:02:03" for a duration in 100-ns ticks (negative counts as none left).
    static std::u16string FormatTimeLeft(int64_t Ticks);
    // Sizes the element to one text in a template text style and moves it to a corner of the
    // slide (0 top left, 1 top right, 2 bottom left, 3 bottom right; other values keep it).
    void FitToText(const std::u16string& Text, int32_t TextStyle, int32_t Location, bool KeepWidth);
    // The point size a template style's "Font_Size" (a share of Height pixels) is drawn with.
    static float TextStylePointSize(float Height, double FontSize) {
        return static_cast<float>(Height * FontSize * 72.0 / 96.0);
    }
    // Text wrapped to Width by the host's measurer (lines joined by CR LF); unwrapped without one.
    std::u16string WrapTextToWidth(const std::u16string& Text, float Width, const std::u16string& FontName,
                                   float SizePt) const;
    void UpdateNurseryAlert(const std::u16string& AlertText);
    void UpdateCopyrightInfo();
    std::u16string FLastSlideNextItem;
    // Resource's text becomes the builder's (or Text as one run) in the template style, whose
    // defaults are pushed: the next item (400) and the nursery alert (500) this way. The plain
    // text stays beside the document.
    void SetTemplateStyleText(TktTextResource& Resource, TaeTextBuilder& Builder, int32_t Style);
    void SetNextItemText(TktTextResource& Resource, const std::u16string& Text);
    void SetNurseryText(TktTextResource& Resource, const std::u16string& Text);

    // ---- input and playback routing to the painters (points converted for each painter) ----
    // The foreground shows text data.
    bool HasTextData() const;
    // The shape painter has a shape and render data for it.
    bool HasShapeData() const;
    // The background is a gradient.
    bool HasLinearFill() const;
    void DragOver(void* DataObject, const TPointF& Pt, int32_t& Operation);
    bool DragDrop(void* DataObject, const TPointF& Pt);
    void VisibilityChanged();
    void GotoStart();
    void SetAtEndOfSlide();
    // 0 for a hidden element, else the larger of the background's and the foreground's.
    int64_t Duration() const;
    int64_t Progress() const;
    void SetProgress(int64_t Value);

    // ---- style chain: own values, master elements, the global theme, the defaults ----
    // The own set with its master chain; "$revision$" gives the largest along the chain (>= 1).
    TVariant GetOwnStylePropertyValue(const std::u16string& Section, const std::u16string& Field) const;
    // Theme presentations only: the style-type default of the text sections.
    bool GetStyleTypeDefault(const std::u16string& Section, const std::u16string& Field,
                             TVariant& Value) const;
    TVariant GetThemeStylePropertyValue(const std::u16string& Section, const std::u16string& Field) const;
    TVariant GetDefaultStylePropertyValue(const std::u16string& Section, const std::u16string& Field) const;
    TVariant GetTextStylePropertyValue(const std::u16string& Section, const std::u16string& Field) const {
        return GetStylePropertyValue(Section, Field);
    }
    // Or of the slide levels at which the section was changed, along the master chain.
    int32_t GetStylePropertySetLevel(const std::u16string& Section) const;
    bool HasMasterElement(int32_t Kind, bool MatchType) const {
        return ResolveMasterElement(Kind, MatchType) != this;
    }
    TktSlideElement* FindThemeElement() const;
    TktSlideElement* FindThemeBackupElement() const;
    // Both marks set, logged before and after.
    void MarkSectionChanged(const std::u16string& Section);
    void ForceChangedProperties(TktMasterOverrides ForceSet);
    void ClearChangedFlag();
    // Copies FromElement's own section (dims, text and shape with their overrides).
    void ApplyStyleProperties(const std::u16string& Section, TktSlideElement* FromElement);
    // The copy itself, logged, inside brackets the caller holds (the theme backup already made).
    void ApplyStylePropertiesLow(const std::u16string& Section, TktSlideElement* FromElement);
    // Back to what is inherited (from the theme backup while a theme is edited).
    void ResetStyleSection(const std::u16string& Section);
    void ResetHidden();
    // The section's own revision (0 when it has none).
    int64_t OwnSectionRevision(const std::u16string& Section) const;

    // ---- dims: setting them, text margins and the text push ----
    // Rounded to 6 places, negative sizes turned over, logged (successive moves join one step).
    void SetPosition(float X, float Y, float Width, float Height);
    void SetDims(const TktElementDims& Value) { SetPosition(Value.X, Value.Y, Value.Width, Value.Height); }
    // Set by the slide around interactive moves and resizes: a move then overrides the master's dims.
    bool InDimsChange() const noexcept { return FInDimsChange; }
    void SetInDimsChange(bool Value) noexcept { FInDimsChange = Value; }
    int32_t DimsChangeCount() const noexcept { return FDimsChangeCount; }
    // Target pixels, from "Text_Margins" (fractions of the target width and height).
    float MarginLeft() const;
    float MarginTop() const;
    float MarginRight() const;
    float MarginBottom() const;
    // Left, top, right and bottom in x1, y1, x2, y2.
    TktVectorRectF Margin() const;
    // Times the text's auto-size scale.
    float MarginLeftScaled() const;
    float MarginTopScaled() const;
    float MarginRightScaled() const;
    float MarginBottomScaled() const;
    TktVectorRectF MarginScaled() const;
    TktVectorRectF MarginPush() const;
    void GetMarginDetails(TktVectorRectF& AMargin, TktVectorRectF& AMarginScaled,
                          TktVectorRectF& AMarginPush) const;
    // A content element's text keeps clear of small elements on the top or bottom edge that
    // overlap it; with Store the push is kept in "Text_Margins". True when it changed.
    bool CheckMarginPush(float& TopPush, float& BottomPush, bool Store);
    // Dims in target pixels of the element's output (divided by its output scale); the rotated
    // form keeps the size and takes the rotated bounds' location.
    TktVectorRectF TargetDims() const;
    void SetTargetDims(const TktVectorRectF& Value);
    void SetTargetDimsRotated(const TktVectorRectF& Value);

    // ---- geometry and hit tests (screen pixels) ----
    // The outer rectangle's bounds once turned by the rotation.
    TktVectorRectF ScreenOuterAngleDimsLow() const;
    // A screen rectangle touches the element: its frame (with a small margin), its rotate handle,
    // the overflowing text of a focused text element, or its shape's frame.
    bool IntersectsWith(const TRectF& ARect) const;
    // The foreground's caret in screen pixels; with WantRotated turned and flipped like the text
    // (then the segment between its corners). False without renderer or caret.
    bool GetCaretDims(bool DragCaret, TktVectorRectF& CaretDims, bool WantRotated) const;
    // A point of a layer's resource in desktop coordinates; nothing without renderer or window.
    void ResourceXYToScreen(TktElementPainterType Layer, TPointF& Pt) const;
    // Where text wraps: the element's rectangle in target pixels (shapes wrap the same until
    // their data give a wrap polygon), and its centre.
    void GetPolygonWrapping(std::shared_ptr<IktPolygonWrap>& PolygonWrap, TPointF& Centerpoint) const;
    // The wrap polygons turned by ResourceRotation less the element's rotation, flips applied.
    std::shared_ptr<IktPolygonWrap> GetPolygonWrappingBlendedRotation(int32_t ResourceRotation) const;
    // The geometry at the start of an interactive move, size or clone.
    void BookMarkDims();
    bool BookMarkSelected() const noexcept { return FBookMarkSelected; }
    bool BookMarkRotated() const noexcept { return FBookMarkRotated; }
    const TktVectorRectF& BookMarkScreenDims() const noexcept { return FBookMarkDims; }
    const TktVectorRectF& BookMarkOuterDims() const noexcept { return FBookMarkOuterDims; }
    double BookMarkAspect() const noexcept { return FBookMarkAspect; }

    // ---- text styles: template styles of the style type, resolved sets cached by revision ----
    // Template style number of the style type's Index-th style; 0 when none.
    int32_t GetTemplateTextStyle(int32_t Index) const;
    static bool DoesTextStyleExist(int32_t TextStyle);
    // The resolved set of TextStyle from Section, shared by hash through the controller's table.
    IktTextDefaultPropertySet FixTextStyles(const std::u16string& Section, int32_t TextStyle,
                                            int64_t Revision);
    TktTextDefaultItems* TextDefaultItems() const noexcept { return FTextDefaultItems.get(); }
    // The cache goes (its master changed).
    void ClearTextDefaultItems() { FTextDefaultItems.reset(); }
    // New attributes of TextStyle (nullptr both and false for a style not in the table);
    // Revision 0 takes the section's.
    bool GetTextStyleDefaults(int32_t TextStyle, std::unique_ptr<TaeTextAttributes>& TextAttrib,
                              std::unique_ptr<TaeParagraphAttributes>& ParaAttrib, int64_t Revision = 0);
    // Pushes the defaults of TextStyle (-1: all) that the text uses; with CheckRev only styles
    // whose revision or output height changed. True when one was pushed.
    bool UpdateTextStyleDefaults(int32_t TextStyle, bool CheckRev);
    // The text (and every child's) applies its text styles again.
    void InvalidateTextStyles();
    // The text resource's auto-size factor from the first template style its text uses.
    void CheckAutoSizeFactor();

protected:
    // Flags 1 changed, 4 content changed, 8 invalidate, 16 unprepared.
    void DoUpdate(uint32_t Flags) override;

private:
    friend class TktSlideElementList;

    void ForEachPainter(const std::function<void(TktElementPainter&)>& Step) const;
    bool AnyPainter(const std::function<bool(TktElementPainter&)>& Test) const;
    void SetUIDLow(std::u16string Value);
    void SetPreparedFlagLow(bool Value, int32_t Depth);
    void UnPreparedLow(int32_t Depth);

    TktSlideElementList* FOwner;
    bool FDestroying = false;
    TktSlideElementType FElementType;
    // The stored style type (its ordinal is what is stored).
    TktSlideElementStyleType FElementStyleType = TktSlideElementStyleType::estNone;
    int32_t FThemeTypeIndex = -1;
    int32_t FLayoutFlag = 0;
    std::u16string Fuid;
    std::vector<TktSlideElement*> FChildElements;
    TInterfaceList FRenderTargetList;
    mutable TktCriticalSection FAquireLock;
    int32_t FAquireCount = 0;
    bool FFocused = false;
    bool FGainingFocus = false;
    bool FInternalSelected = false;
    bool FWantCaret = false;
    bool FObsoleteDelete = false;
    // Set while the slide resizes its elements; cleared when the element prepares its layers.
    bool FResizing = false;
    mutable TktCriticalSection FScrollingLock;
    TktScrollDir FScrollDir = TktScrollDir::sdNone;
    float FScrollVOffset = 0;
    TktElementDims FDims;
    std::unique_ptr<TktPropertySet> FStyleProperties;
    TktSlideElement* FMasterElement = nullptr;
    bool FOwnedByUndoAction = false;
    bool FPrepared = false;
    bool FMute = false;
    bool FSelected = false;
    int32_t FChangeCount = 0;
    int64_t FFoldBackDurationLeft = 0;
    int32_t FFontFallbackCount = 0;
    TktMessageAlerts* FMessageAlerts = nullptr;
    std::unique_ptr<TktElementPainter> FPainters[3];

    // ---- master link (logged) ----
    void AddChild(TktSlideElement* Child);
    void RemoveChild(TktSlideElement* Child);

    // ---- change notices and undo ----
    void ChangedLow(int32_t Depth);
    void DimsChangedLow(int32_t Depth);
    int32_t FLoggingUndoAction = 0;

    // ---- style chain ----
    TVariant StyleValue(const std::u16string& Section, const std::u16string& Field, int32_t Depth) const;
    TVariant OwnStyleValue(const std::u16string& Section, const std::u16string& Field, int32_t Depth) const;
    TVariant ThemeStyleValue(const std::u16string& Section, const std::u16string& Field, int32_t Depth) const;
    int32_t StyleSetLevel(const std::u16string& Section, int32_t Depth) const;
    TktPropertySet* OwnSection(const std::u16string& Section, bool Create) const;
    bool DoSetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                 TktFieldType FieldType, const TVariant& Value);
    void StampSectionRevision(const std::u16string& Section);
    void RunSectionCheck(const std::u16string& Section);
    void RunQueuedSectionChecks();
    // Element undo logging until the element's own sequences are built: an action pushed on the
    // stack with its "se-undo-action" tag, only inside a sequence and when logging is possible.
    bool StyleUndoBegin(bool Append, const std::u16string& Tag, const std::u16string& Caption);
    void StyleUndoEnd();
    std::shared_ptr<IktUndoActionPropSet> StyleUndoAction(const std::u16string& Tag,
                                                          const std::u16string& Caption);
    void LogSection(const std::u16string& Section, bool Before);
    void LogPositionLow(const TktElementDims& Before, const TktElementDims& After);
    void CopyTextFrom(TktSlideElement& From);
    void CopyShapeFrom(TktSlideElement& From);
    void ResetTextFrom(TktSlideElement* Source);
    void ResetShapeFrom(TktSlideElement* Source);
    std::vector<std::u16string> FCheckForChangeSections;
    int32_t FStyleUndoDepth = 0;
    // ---- geometry ----
    bool FBookMarkSelected = false;
    bool FBookMarkRotated = false;
    TktVectorRectF FBookMarkDims;
    TktVectorRectF FBookMarkOuterDims;
    double FBookMarkAspect = 0;
    // ---- dims ----
    bool FInDimsChange = false;
    int32_t FDimsChangeCount = 0;
    // The dims notice (update flag 2); the slide hears it as a change.
    void NotifyDimsChanged();
    float AutoSizeScale() const;
    // ---- text styles ----
    std::unique_ptr<TktTextDefaultItems> FTextDefaultItems;
    std::vector<int64_t> FTextStyleRevisions;
    int32_t FLastDPIHeight = 0;
    void InvalidateTextStylesLow(int32_t Depth);
    IktTextDefaultPropertySet FixTextStylesLow(const std::u16string& Section, int32_t TextStyle,
                                               int64_t Revision, int32_t Depth);

public:
    // ---- what the slide's text auto-size pass remembers of the element between passes ----
    // The margin revision it was last sized for; none yet, so the first pass sizes it.
    int64_t FLastMarginRevision = INT64_MIN;
    // It took part in a group normalisation.
    bool FWasNormalized = false;
    bool FHasBeenAutoSized = false;
    // The scale its text is shown at.
    double FTextScaleFactor = 1;
};

// The smallest rectangle holding both; an empty rectangle adds nothing.
TktVectorRectF UnionVectorRect(const TktVectorRectF& A, const TktVectorRectF& B);

// The elements of one slide in paint order (the first is painted first); owns them.
//
// With an undo stack that accepts actions, creating and deleting an element are logged: a deleted
// element is not freed but held by its action ("sel-element-obj"), so that undo puts the same
// object back at its index and redo takes it out again.
class TktSlideElementList : public TktUndoObject {
public:
    // Slide: the owning slide, opaque here.
    explicit TktSlideElementList(TktObject* Slide) : FSlide(Slide) {}
    ~TktSlideElementList() override;
    TktSlideElementList(const TktSlideElementList&) = delete;
    TktSlideElementList& operator=(const TktSlideElementList&) = delete;

    TktObject* Slide() const noexcept { return FSlide; }
    void SetSlide(TktObject* Value) noexcept { FSlide = Value; }
    // The slide's links up to its show controller (the slide sets it; nullptr leaves the
    // elements inert).
    IktElementHost* Host() const noexcept { return FHost; }
    void SetHost(IktElementHost* Value) noexcept { FHost = Value; }
    // Where the elements' notices go (the slide sets it).
    std::function<void(TktSlideElement&, TktElementNotice)> OnElementNotice;
    int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
    // Raises EListError outside 0 .. Count - 1.
    TktSlideElement* Get(int32_t Index) const;

    // InsertIndex -1 or past the end appends. Text, shape and comment elements get estText.
    TktSlideElement* CreateElement(TktSlideElementType ElementType, int32_t InsertIndex = -1,
                                   std::u16string UID = {});
    // "BACKGROUND" at 0 and "AUDIO" at 1, each covering the whole slide.
    void CreateBackgroundAndAudio();
    void DeleteElement(int32_t Index);
    // An element that inherits from a master element stays, hidden, so that the master's content
    // returns when it is shown again; any other is deleted. Index -1: the element's own index.
    // Nothing when the element is not in the list.
    // MarginsChanged: or-ed with whether the element pushes other elements' margins (when given,
    // the caller checks the margin limits); RestoreTheme: the slide goes back to its theme when it
    // no longer differs from it.
    void DeleteOrHideElement(TktSlideElement* Element, int32_t Index = -1, bool* MarginsChanged = nullptr,
                             bool RestoreTheme = false);
    // BaseUID for the first free instance number 1, else BaseUID + ":" + that number.
    std::u16string NextUID(const std::u16string& BaseUID) const;
    // The source uid's part before "#", then "#" and one past the highest mirror number in use.
    std::u16string NextUIDMirror(const std::u16string& SourceUID) const;
    void MoveElement(int32_t CurIndex, int32_t NewIndex);
    // MoveElement logged as "sel-move" (undo moves it back); nothing when the indexes are equal.
    void MoveElementLow(int32_t CurIndex, int32_t NewIndex);
    // Value takes the uid "AUDIO" (Audio) or "BACKGROUND": every other element of that uid is
    // deleted and Value moves to index 1 or 0. Nothing for an empty list or no element.
    void SetBackground(TktSlideElement* Value, bool Audio);
    // Every selected element, from the last, in one sequence "sel-delete-selected".
    void DeleteSelected();
    // Every element, from the last, in one sequence "sel-clear" (each undoable as a deletion).
    void ClearElements();
    // Takes the element out without freeing it; nothing when absent.
    void Extract(TktSlideElement* Element);
    // Inserts an element made elsewhere (InsertIndex -1 or past the end appends); takes ownership.
    void InsertElement(TktSlideElement* Element, int32_t InsertIndex);
    void Clear();

    int32_t IndexOf(const TktSlideElement* Element) const;
    int32_t IndexOfUID(const std::u16string& UID) const;
    TktSlideElement* FindByUID(const std::u16string& UID) const;
    TktSlideElement* FindByType(TktSlideElementType ElementType) const;
    int32_t IndexOfType(TktSlideElementType ElementType) const;
    int32_t IndexOfStyleType(TktSlideElementStyleType StyleType) const;
    TktSlideElement* FindByStyleType(TktSlideElementStyleType StyleType) const;
    // The single selected element; nullptr when none or several are.
    TktSlideElement* SelectedElement() const;
    int32_t SelectedCount() const;
    // SelectedCount without static elements.
    int32_t SelectedCountValid() const;
    // The types of the selected elements (bit per type ordinal).
    uint32_t SelectedTypes() const;
    // The type of the single selected element when it is focused, else etNone.
    TktSlideElementType FocusedType() const;
    // The union of the selected elements' outer angle dims (empty when none is selected).
    TktVectorRectF ScreenOuterAngleDimsSelected(bool Hot) const;
    // Every other element loses the focus.
    void UnfocusOthers(TktSlideElement* Element);
    // DeleteOrHideElement of every element its shape data marked obsolete (flag cleared first).
    void DeleteObsolete();
    // Every element is being resized: unprepared with its resizing mark set.
    void Resizing();
    void UnPrepared();

    // ---- render data of the slide ----
    // Under the acquire lock: counted, and every element acquires its data.
    void AquireResourceData();
    void ReleaseResourceData();
    int32_t AquireCount() const;
    // The loudest element's share of Data, at least 0.
    int32_t GetResourceVolume(const TktShowResourceData& Data) const;
    void DataChanged(const TktShowResourceData& Data, uint32_t Flags);

    // ---- forwarders to every element in list order ----
    void DeviceLost();
    void DeviceChanged();
    void ValidateRender();
    void BookMarkDims() {}
    void PlayElements(uint32_t Flags);
    void PauseElements(uint32_t Flags);
    void Stop();
    void ProgressStart();
    void ProgressEnd();
    void PlayPrev();
    void PlayNext();
    void SeekEnd();
    void VolumeChanged();
    void ElementHidden();
    void DragLeave();
    bool SeekStart(bool Rewinding);
    // The slide repeats with a video of its length.
    bool UpdatePlayback();
    // From the topmost element down, until one handles it.
    bool KeyDown(uint16_t& Key, TShiftState Shift);
    bool TextInput(const std::u16string& Text);
    // Pointer input from the topmost element down, to the first hit element that handles it (a
    // release is offered to every element); false without controller or renderer. Cursor starts 0.
    bool MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt, TCursor& Cursor);
    bool ContextPopup(TPointF& Pt, void* Menu);
    // The selected elements in list order (the list keeps owning them).
    std::vector<TktSlideElement*> CreateSelectedList() const;
    // The layout bits of the uids of the elements that are not hidden.
    int32_t LayoutFlags() const;
    // True when every element is prepared.
    bool ElementsPrepared() const;

    // The undo sequence of the list: false (nothing logged) when it cannot log now; every Begin
    // is paired with an End. With Append a sequence of the list with the same tag is extended.
    bool BeginUndoSequence(bool Append, const std::u16string& Tag, const std::u16string& Caption);
    void EndUndoSequence();
    // An element-list action pushed on the stack, its "sel-undo-action" set to Tag; nullptr
    // outside a sequence or when logging is not possible.
    std::shared_ptr<IktUndoActionPropSet> NewUndoAction(const std::u16string& Tag,
                                                        const std::u16string& Caption);
    // Takes Element out of the list into Action; false when the action holds an element already.
    bool StoreRemovedElement(TktSlideElement* Element, IktUndoActionPropSet& Action);
    // Puts the element held by Action back at its "sel-element-idx"; false when it holds none.
    bool RestoreElement(IktUndoActionPropSet& Action);
    // Raise "Incorrect undo object" for an action of another object or kind.
    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override;
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override;

    // ---- undo identity of the elements ----
    // The list itself, else the first element that knows the id.
    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) override;
    using TktUndoObject::InitUndoStackInfo;
    // Passed on to every element.
    void InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) override;

private:
    bool ApplyAction(const std::shared_ptr<IktUndoAction>& Action, bool Undo);

    TktObject* FSlide;
    IktElementHost* FHost = nullptr;
    std::vector<TktSlideElement*> FItems;
    mutable TktCriticalSection FAquireLock;
    int32_t FAquireCount = 0;
    int32_t FLoggingUndoAction = 0;
    bool FDestroying = false;
};
