#pragma once
// What elements and their painters ask of the slide that shows them: the links up to the show
// controller, its renderer and the presentation. The slide implements it (presentation/show sits
// above this folder); an element list without a host, or a host that answers nullptr, leaves its
// elements inert: they paint, prepare and play nothing.
#include "base/types/KT.Variant.h"
#include "graphics/context/KT.Context.h"
#include "graphics/geometry/KT.VectorRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IktShowResourceDataHost;
class TktShowResourceDataList;
class TktSlideElement;
class IktMessageAlertItem;
class TktSlideElementList;
class TktTextDefaultHashTable;
class IktDPIHelper;

class IktElementHost {
public:
    virtual ~IktElementHost() = default;

    // The show controller of the slide's presentation as its render data see it; nullptr when the
    // presentation is not shown.
    virtual IktShowResourceDataHost* ShowController() = 0;
    // The resource data list shared by the controller's tree; nullptr without controller.
    virtual TktShowResourceDataList* ResourceDataList() = 0;
    // The graphics context of the controller's renderer; nullptr without renderer.
    virtual std::shared_ptr<IktContext> Context() = 0;
    virtual bool HasRenderer() = 0;
    // The controller's model lock, released around slow preparing.
    virtual void LockShowController() = 0;
    virtual void UnLockShowController() = 0;

    // The slide's box on the screen of the renderer (pixels); element fractions map into it.
    virtual TktVectorRectF SlideScreenRect() = 0;
    // Screen pixels per target (render-size) pixel.
    virtual float Zoom() { return 1; }
    // A distance in target pixels as screen pixels.
    TPointF ValToScreen(const TPointF& Value) { return {Value.X * Zoom(), Value.Y * Zoom()}; }
    // The show controller's current duration (the slide repeats with a video of that length).
    virtual int64_t ControllerDuration() { return 0; }
    // Screen pixels per output pixel of the element's output.
    virtual float OutputScale() { return 1; }
    // Edit views may show a checkerboard behind transparent backgrounds.
    virtual bool WantCheckerBoard() { return false; }
    virtual std::shared_ptr<IktTexture> GetCheckerBoardTexture() { return nullptr; }
    // Display mode dmEdit.
    virtual bool EditMode() { return false; }
    virtual bool PreviewMode() { return false; }

    // Playback state of the controller and the slide.
    virtual bool ControllerPlaying() { return false; }
    virtual bool WaitingForUserAction() { return false; }
    virtual int32_t ControllerVolume() { return 100; }
    virtual bool ControllerMuted() { return false; }
    // The slide's visible share during transitions, 0 to 1.
    virtual float ViewPercent() { return 1; }

    // The presentation is a theme.
    virtual bool IsThemePresentation() { return false; }
    // The presentation's global style "P" / "Message_Attributes" / "Location" (0 = top).
    virtual int32_t MessageAlertLocation() { return 0; }
    // The controller's easing of a message alert's slide in (Showing) or out, T in 0..1.
    virtual float MessageAlertEase(float T, bool Showing);
    // An element's layers changed: the slide checks its playback (update flag 32).
    virtual void PlayBackChanged() {}
    // An element became unprepared: the slide prepares again.
    virtual void ElementUnPrepared() {}
    // After deleting or hiding elements: the slide goes back to its theme when it no longer
    // differs from it, and checks its margin limits when an element pushed margins.
    virtual void RestoreThemeIfNotModifed() {}
    virtual void CheckAllMarginLimits() {}
    // The background or audio element changed: the controller showing the slide plays anew.
    virtual void PlayBackTypeChange() {}
    // An element lost its master element: the slide connects to its theme again.
    virtual void FixThemeConnection() {}
    // The slide is a PowerPoint slide shown live (its "POWERPOINT" element needs no preparing).
    virtual bool LivePowerPoint() { return false; }

    // ---- focus, selection, change notices and undo of elements ----
    // The show controller's update bracket: element notices inside are collected and delivered
    // once when it closes.
    virtual void BeginControllerUpdate() {}
    virtual void EndControllerUpdate() {}
    // An element's dims changed: the slide reports its change and, editing, its edit extent.
    virtual void ElementDimsChanged(TktSlideElement& /*Element*/) {}
    // The slide's selection changed.
    virtual void SelectionChanged() {}
    // The show controller's caret element; nullptr stops the caret.
    virtual TktSlideElement* CaretElement() { return nullptr; }
    virtual void SetCaretElement(TktSlideElement* /*Value*/) {}
    // The slide copies the element's text to the elements that mirror it.
    virtual void DuplicateText(TktSlideElement& /*Element*/) {}

    // ---- style chain: the slide, its master slide, the theme and the global defaults ----
    // Identity of the slide's presentation (compared, never dereferenced) and its uid.
    virtual const void* PresentationKey() { return nullptr; }
    virtual std::u16string PresentationUID() { return {}; }
    // The elements of the slide's master slide; nullptr when the slide has none.
    virtual TktSlideElementList* MasterSlideElements() { return nullptr; }
    // Identity of the master slide's presentation.
    virtual const void* MasterSlidePresentationKey() { return nullptr; }
    // The master slide's own master slide is "MASTER": its presentation's slide of this uid.
    virtual TktSlideElementList* MasterThemeSlideElements(const std::u16string& /*SlideUID*/) {
        return nullptr;
    }
    // The presentation's global theme's slide of this uid; nullptr for the "GLOBAL" theme itself
    // or without a global theme.
    virtual TktSlideElementList* GlobalThemeSlideElements(const std::u16string& /*SlideUID*/) {
        return nullptr;
    }
    // The backup copy of this theme slide (or the blank theme's slide in the theme editor), and the
    // presentation's "MASTER" slide.
    virtual TktSlideElementList* ThemeBackupSlideElements() { return nullptr; }
    virtual TktSlideElementList* PresentationMasterSlideElements() { return nullptr; }
    // The process-wide default of a style field; a cleared value for keys it does not hold.
    virtual TVariant DefaultStyleValue(const std::u16string& /*Section*/, const std::u16string& /*Field*/) {
        return {};
    }
    // Slide level bits: 1 ordinary, 2 theme slide, 4 theme "MASTER", 8 "GLOBAL" theme.
    virtual int32_t SlideLevel() { return 1; }
    virtual bool IsModifiedTheme() { return false; }
    // A theme other than "GLOBAL" is edited; the presentation is the theme editor's.
    virtual bool IsThemeEdit() { return false; }
    virtual bool IsThemeEditor() { return false; }
    virtual bool PresentationLoading() { return false; }
    // Every written style value is stored, even one equal to the inherited value.
    virtual bool ForceStyles() { return false; }
    // Before the first change of a theme slide its backup copy is kept.
    virtual void SaveThemeIfNeeded() {}
    // Update brackets of the show controller, the presentation and the slide around a style
    // write, under the model lock; closed in reverse order.
    virtual void BeginStyleUpdate() {}
    virtual void EndStyleUpdate() {}
    virtual void LockSlide() {}
    virtual void UnLockSlide() {}

    // ---- element painting ----
    // The controller shows live on the main output (hidden elements keep their data there).
    virtual bool LiveMainOutput() { return false; }
    // The controller's Gaussian blur on Context, made on first use; null where none can be made. A
    // host without controller keeps one of its own.
    virtual std::shared_ptr<IktContextFilter> GaussianBlurFilter(const std::shared_ptr<IktContext>& Context);
    std::shared_ptr<IktContextFilter> FOwnGaussianBlur;
    // The nine-slice source texture of a line border of width W (its corners keep CutSize texture
    // pixels unscaled); nullptr where the controller cannot draw outlines.
    virtual std::shared_ptr<IktTexture> CreateOutlineTexture(float /*W*/, uint8_t /*Join*/, float& CutSize) {
        CutSize = 0;
        return nullptr;
    }
    // How far a line border of width W, joined so and turned by Rotation degrees, reaches beyond
    // its element's edge on each side.
    virtual TPointF MeasureOutline(float /*W*/, uint8_t /*Join*/, int32_t /*Rotation*/) { return {0, 0}; }

    // ---- scrolling text and message alerts ----
    // Milliseconds of a monotonic clock (the scroll and alert clocks read it).
    virtual int64_t TickMilliseconds();
    // The output's size in pixels (several side-by-side screens make one wide output).
    virtual TPointF OutputSize() { return SlideScreenRect().Size(); }
    // The presentation's scroll speed of all its message alerts (0 to 100).
    virtual int32_t MessageScrollSpeed() { return FMessageScrollSpeed; }
    virtual void SetMessageScrollSpeed(int32_t Value) { FMessageScrollSpeed = Value; }
    int32_t FMessageScrollSpeed = 50;
    // The presentation shows message alerts at all ("MessageAlertOptionEnabled").
    virtual bool MessageAlertOptionEnabled() { return true; }
    // Puts RTF into Target's text resource as the message text (template style 600, the scroll
    // type and alignment given, the item's token values when Item is set) and marks the text's
    // scroll data changed; false when Target has no text resource.
    virtual bool SetMessageText(TktSlideElement& /*Target*/, const std::u16string& /*RTF*/,
                                uint8_t /*ScrollType*/, int32_t /*Alignment*/,
                                IktMessageAlertItem* /*Item*/) {
        return false;
    }
    // The presentation's token data copied into a finished message.
    virtual void CopyTokenData(IktMessageAlertItem& /*Item*/) {}
    // Continuous repaint of the controller while an alert slides.
    virtual void StartAnimation() {}
    virtual void StopAnimation() {}

    // ---- texts the system writes ----
    // The measured width and height of Text in that font (0 x 0 where nothing measures).
    virtual TPointF MeasureText(const std::u16string& /*Text*/, const std::u16string& /*FontName*/,
                                float /*SizePt*/, bool /*Bold*/, bool /*Italic*/, bool /*Underline*/) {
        return {0, 0};
    }
    virtual bool HasTextMeasure() { return false; }
    // The presentation's global style value (group "P"), as an integer.
    virtual int64_t GlobalStyleInt(const std::u16string& /*Section*/, const std::u16string& /*Key*/,
                                   int64_t Default) {
        return Default;
    }
    // The song's copyright text with Licence into Element's text resource (template style 103);
    // false when the title or the copyright is missing (the text is then cleared).
    virtual bool SetCopyrightText(TktSlideElement& /*Element*/, const std::u16string& /*Licence*/) {
        return false;
    }

    // ---- edit decorations of elements ----
    // The controller drags elements with the mouse / highlights under the mouse / holds its
    // change lock.
    virtual bool MouseDragging() { return false; }
    virtual bool MouseHighlight() { return true; }
    virtual int32_t ChangeLockCount() { return 0; }
    // A white and a black outline of 31 % opacity around Dims turned by Angle.
    virtual void PaintElementOutline(const TktVectorRectF& /*Dims*/, float /*Scale*/, int32_t /*Angle*/) {}
    virtual std::shared_ptr<IktTexture> LockedSizerIconTexture() { return nullptr; }
    // An S x S sizing handle: black line, white fill, drawn turned by Angle.
    virtual std::shared_ptr<IktTexture> CreateHandleTexture(int32_t /*S*/, int32_t /*Angle*/) {
        return nullptr;
    }
    // Texture drawn with its top-left at Pos, turned by Angle about Centre.
    virtual void PaintTexture(const std::shared_ptr<IktTexture>& /*Texture*/, const TPointF& /*Pos*/,
                              int32_t /*Angle*/, const TPointF& /*Centre*/) {}

    // The slide re-connects to its theme (True: even when it differs).
    virtual void FixThemeConnectionForced() { FixThemeConnection(); }

    // ---- dims ----
    // The presentation's target (render) size in pixels.
    virtual TPointF TargetSize() {
        const TktVectorRectF box = SlideScreenRect();
        const float zoom = Zoom() != 0 ? Zoom() : 1;
        return {box.Width / zoom, box.Height / zoom};
    }
    // A position set by hand ends the slide's kept spacing.
    virtual void ClearMaintainSpacing() {}
    // Client pixels of the view that shows the slide into desktop coordinates; false without one.
    virtual bool ClientToScreen(TPointF& /*Pt*/) { return false; }
    // The editor's rotate handle (nullptr where none is drawn).
    virtual std::shared_ptr<IktTexture> RotateIconTexture() { return nullptr; }

    // ---- text styles ----
    // The text-default table of the show controller, else of the presentation.
    virtual std::shared_ptr<TktTextDefaultHashTable> TextDefaultHashTable() { return nullptr; }
    // The element lists of the other slides of this slide's master slide whose master slide has
    // its uid.
    virtual std::vector<TktSlideElementList*> SiblingSlideElements() { return {}; }
    // The slide prepares again (its forced-prepare mark).
    virtual void ForcePrepare() {}
    // The presentation's DPI helper (output size and DPI); nullptr without presentation.
    virtual std::shared_ptr<IktDPIHelper> DPIHelper() { return nullptr; }
};
