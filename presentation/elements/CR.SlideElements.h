#pragma once
// Slide elements: the positioned items of a slide, and the owning list that holds them in paint
// order. An element keeps only the style values in which it differs from its master element
// (the element of the same uid on the slide's master slide); reads fall through to the master.
//
// Lists take an element out before freeing it, and an element's destructor takes itself out of
// its list, so freeing from either side is safe.
#include "base/containers/KT.Objects.h"
#include "base/settings/KT.PropertySet.h"
#include "base/types/KT.Variant.h"
#include "base/undo/KT.Undo.h"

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

// An element rectangle in fractions of the slide box.
struct TktElementDims {
    float X = 0, Y = 0, Width = 1, Height = 1;
    bool operator==(const TktElementDims&) const = default;
};

class TktSlideElementList;
class TktShowResource;
class TktElementPainter;
class TktMessageAlerts;

enum class TktElementPainterType : uint8_t { eptBackground, eptForeground, eptShape };

// How an element tells its slide about itself.
enum class TktElementNotice : uint8_t { enChanged, enInvalidate };

class TktSlideElement : public TktObject {
public:
    TktSlideElement(TktSlideElementList* AOwner, TktSlideElementType AType, std::u16string AUID);
    ~TktSlideElement() override;

    const std::u16string& UID() const noexcept { return Fuid; }
    void SetUID(std::u16string Value) { Fuid = std::move(Value); }
    TktSlideElementType ElementType() const noexcept { return FElementType; }
    TktSlideElementStyleType ElementStyleType() const noexcept { return FElementStyleType; }
    void SetElementStyleType(TktSlideElementStyleType Value) { FElementStyleType = Value; }
    TktSlideElementList* Owner() const noexcept { return FOwner; }
    // Taken out of its list and held by an undo action.
    bool OwnedByUndoAction() const noexcept { return FOwnedByUndoAction; }

    // Style "Element" / "Hidden", inherited from the master element.
    bool Hidden() const;
    void SetHidden(bool Value);

    bool Prepared() const noexcept { return FPrepared; }
    void SetPreparedFlag(bool Value) noexcept { FPrepared = Value; }

    const TktElementDims& Dims() const noexcept { return FDims; }
    void SetPositionLow(const TktElementDims& Value) { FDims = Value; }

    TktPropertySet& StyleProperties() noexcept { return *FStyleProperties; }
    // Own value, else the master element's chain, else Default.
    TVariant GetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                   const TVariant& Default = TVariant()) const;
    void SetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                               TktFieldType FieldType, const TVariant& Value);

    TktSlideElement* MasterElement() const noexcept { return FMasterElement; }
    void SetMasterElement(TktSlideElement* Value) noexcept { FMasterElement = Value; }
    // The element was made from its master element by the theme connection.
    bool FFromMaster = false;
    // The dims and their value-space width over height when the slide recorded its geometry;
    // an element that constrains its dims keeps that shape when the slide's ratio changes.
    TktElementDims FMaintainSpacingDims;
    double FMaintainSpacingAspect = 0;
    // Style "Element" / "ConstrainDims".
    bool ConstrainDims() const;
    TktMasterOverrides MasterOverrides() const noexcept { return FMasterOverrides; }
    void SetMasterOverrides(TktMasterOverrides Value) noexcept { FMasterOverrides = Value; }
    bool IsMasterOverride(TktMasterOverrideFlag Flag) const noexcept {
        return (FMasterOverrides & MasterOverrideBit(Flag)) != 0;
    }
    void AddMasterOverride(TktMasterOverrideFlag Flag) noexcept {
        FMasterOverrides |= MasterOverrideBit(Flag);
    }

    // Removes the element's own values of these sections.
    void ResetStyleSections(const std::vector<const char16_t*>& Sections);
    // Copies type, style type, uid, dims, style values, master link and overrides.
    void Assign(const TktSlideElement& Src);

    // What the foreground painter shows itself (no master fallback); owned.
    TktShowResource* ForegroundResource() const;
    void SetForegroundResource(std::unique_ptr<TktShowResource> Value);
    // The foreground shows a text resource.
    bool HasText() const;
    TktElementPainter& Painter(TktElementPainterType Type) const {
        return *FPainters[static_cast<size_t>(Type)];
    }
    TktElementPainter& BackgroundPainter() const { return Painter(TktElementPainterType::eptBackground); }
    TktElementPainter& ForegroundPainter() const { return Painter(TktElementPainterType::eptForeground); }
    TktElementPainter& ShapePainter() const { return Painter(TktElementPainterType::eptShape); }
    bool Selected() const noexcept { return FSelected; }
    void SetSelected(bool Value) noexcept { FSelected = Value; }
    bool Mute() const noexcept { return FMute; }
    void SetMute(bool Value) noexcept { FMute = Value; }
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

private:
    friend class TktSlideElementList;

    TktSlideElementList* FOwner;
    TktSlideElementType FElementType;
    TktSlideElementStyleType FElementStyleType = TktSlideElementStyleType::estNone;
    std::u16string Fuid;
    TktElementDims FDims;
    std::unique_ptr<TktPropertySet> FStyleProperties;
    TktSlideElement* FMasterElement = nullptr;
    bool FOwnedByUndoAction = false;
    TktMasterOverrides FMasterOverrides = 0;
    bool FPrepared = false;
    bool FMute = false;
    bool FSelected = false;
    int32_t FChangeCount = 0;
    int64_t FFoldBackDurationLeft = 0;
    int32_t FFontFallbackCount = 0;
    TktMessageAlerts* FMessageAlerts = nullptr;
    std::unique_ptr<TktElementPainter> FPainters[3];
};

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
    void DeleteOrHideElement(TktSlideElement* Element, int32_t Index = -1);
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

private:
    bool ApplyAction(const std::shared_ptr<IktUndoAction>& Action, bool Undo);

    TktObject* FSlide;
    std::vector<TktSlideElement*> FItems;
    int32_t FLoggingUndoAction = 0;
    bool FDestroying = false;
};
