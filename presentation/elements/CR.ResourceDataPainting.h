#pragma once
// What an element painter asks of render data: preparing, the textures and size it paints, and
// the input hooks it forwards. These are the base behaviours; the kinds of render data override
// them. TktShowResourceData derives from this, so painters call them on any render data.
#include "base/synchronization/KT.CriticalSection.h"
#include "graphics/context/KT.Context.h"
#include "graphics/geometry/KT.VectorRect.h"
#include "richtext/input/KT.VirtualKeys.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TktSlideElement;
class TktShowResource;
// The input types of the rich-text input layer (declared the same there).
enum class TMouseButton : uint8_t;
using TCursor = int16_t;

class TktResourceDataPainting {
public:
    virtual ~TktResourceDataPainting() = default;

    // The data lock: painters hold it only while they copy references and rectangles.
    void Lock() { FResourceLock.Acquire(); }
    void UnLock() { FResourceLock.Release(); }

    virtual bool GetPrepared() { return FPrepared; }
    bool Prepared() { return GetPrepared(); }
    void SetPrepared(bool Value) noexcept { FPrepared = Value; }
    // Builds the data unless prepared and not forced; whether it did work. The base only marks
    // itself prepared.
    virtual bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource);

    virtual std::shared_ptr<IktTexture> GetTexture();
    virtual void SetTexture(std::shared_ptr<IktTexture> Value);
    virtual std::shared_ptr<IktTexture> GetSubPicTexture() { return nullptr; }
    virtual std::shared_ptr<IktTexture> GetPosterFrameTexture();
    virtual void SetPosterFrameTexture(std::shared_ptr<IktTexture> Value);
    bool UsePosterFrame() const noexcept { return FUsePosterFrame; }
    void SetUsePosterFrame(bool Value) noexcept { FUsePosterFrame = Value; }

    virtual int32_t GetWidth() { return FWidth; }
    virtual int32_t GetHeight() { return FHeight; }
    int32_t Width() { return GetWidth(); }
    int32_t Height() { return GetHeight(); }
    void SetSize(int32_t AWidth, int32_t AHeight) noexcept {
        FWidth = AWidth;
        FHeight = AHeight;
    }
    virtual bool GetTransparent() { return true; }
    bool Transparent() { return GetTransparent(); }
    bool PreMultiplied() const noexcept { return FPreMultiplied; }
    void SetPreMultiplied(bool Value) noexcept { FPreMultiplied = Value; }
    // Where the data paint for an element: the element's screen rectangle.
    virtual TktVectorRectF GetPaintDims(TktSlideElement& Element);
    // The screen area the data really paint for an element screen rectangle; empty in the base.
    virtual TktVectorRectF GetMinMaxDims(const TktVectorRectF& /*ScreenDims*/) { return {}; }
    virtual TktVectorRectF GetMinMaxDimsReal(const TktVectorRectF& ScreenDims) {
        return GetMinMaxDims(ScreenDims);
    }

    // Shape data: the mask that cuts the other layers to the shape (nullptr when solid or none),
    // and the fill rectangle of a layer rotated by Angle inside the shape.
    virtual std::shared_ptr<IktTexture> GetShapeMaskTexture() { return nullptr; }
    virtual TktVectorRectF VectorCordsFillRotated(const TktVectorRectF& Fill, TktSlideElement& Element,
                                                  int32_t Angle);

    virtual int64_t GetDuration() { return FDuration; }
    void SetDuration(int64_t Value) noexcept { FDuration = Value; }
    virtual int64_t GetProgress() { return 0; }
    virtual void SetProgress(int64_t /*Value*/) {}
    virtual void GotoStart() {}
    virtual void SetAtEndOfSlide() {}
    // Whether media loop by themselves.
    virtual bool GetRepeating() { return false; }
    virtual void SetRepeating(bool /*Value*/) {}

    virtual bool GetCanFocus() { return false; }
    virtual bool GetCanDBLClickFocus() { return false; }
    virtual bool GetWantDBLClick() { return false; }
    virtual bool GetCaretDims(bool /*DragCaret*/, TktVectorRectF& /*Dims*/) { return false; }
    virtual void SelectedChanged(bool /*Value*/) {}
    virtual void FocusedChanged(bool /*Value*/) {}
    virtual void VisibilityChanged() {}
    virtual bool KeyDown(uint16_t& /*Key*/, TShiftState /*Shift*/) { return false; }
    // Menu: the popup menu of the view, opaque here.
    virtual bool ContextPopup(TPointF& /*Pt*/, void* /*Menu*/) { return false; }
    virtual bool MouseDown(TMouseButton, TShiftState, const TPointF&, TCursor&) { return false; }
    virtual bool MouseMove(TShiftState, const TPointF&, TCursor&) { return false; }
    virtual bool MouseUp(TMouseButton, TShiftState, const TPointF&, TCursor&) { return false; }
    virtual uint8_t HitTest(const TPointF&) { return 0; }
    // DataObject: the dragged data of the platform, opaque here.
    virtual void DragOver(void* /*DataObject*/, const TPointF&, int32_t& Operation) { Operation = 0; }
    virtual bool DragDrop(void* /*DataObject*/, const TPointF&) { return false; }
    virtual void DragLeave() {}

    // ---- scrolling text: what the text's data report (text kinds override) ----
    // The text's scroll type as its ordinal: 0 none, 1 static, 2 scrolling, 3 scrolling if needed.
    virtual uint8_t TextScrollingOrd() { return 0; }
    // A new text was put in since the flag was last cleared.
    virtual bool TextChanged() { return false; }
    virtual void SetTextChanged(bool /*Value*/) {}
    virtual int32_t VisibleLineCount() { return 1; }

private:
    TktCriticalSection FResourceLock;
    std::atomic<bool> FPrepared{false};
    std::shared_ptr<IktTexture> FTexture;
    std::shared_ptr<IktTexture> FPosterFrameTexture;
    std::atomic<bool> FUsePosterFrame{false};
    int32_t FWidth = 1;
    int32_t FHeight = 1;
    int64_t FDuration = 0;
    bool FPreMultiplied = true;
};
