#pragma once
// What an element painter asks of render data beyond their textures and size (which
// TktShowResourceData keeps): where they paint, shape masks, and the input hooks it forwards.
// These are the base behaviours; the kinds of render data override them.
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

    // Where the data paint for an element: the element's screen rectangle.
    virtual TktVectorRectF GetPaintDims(TktSlideElement& Element);

    // Shape data: the mask that cuts the other layers to the shape (nullptr when solid or none),
    // and the fill rectangle of a layer rotated by Angle inside the shape.
    virtual std::shared_ptr<IktTexture> GetShapeMaskTexture() { return nullptr; }
    virtual TktVectorRectF VectorCordsFillRotated(const TktVectorRectF& Fill, TktSlideElement& Element,
                                                  int32_t Angle);

    // Whether media loop by themselves.
    virtual bool GetRepeating() { return false; }
    virtual void SetRepeating(bool /*Value*/) {}

    virtual bool GetCaretDims(bool /*DragCaret*/, TktVectorRectF& /*Dims*/) { return false; }
    virtual bool KeyDown(uint16_t& /*Key*/, TShiftState /*Shift*/) { return false; }
    // Pt in resource pixels; Menu: the popup menu of the view, opaque here. True when the data
    // showed a menu of its own there.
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

    // Video data whose pictures carry an alpha channel (the element's shadow follows every
    // picture then); video kinds override.
    virtual bool UsingAlpha() { return false; }

    // ---- content revision ----
    // Text and shape data take a new revision on every change of their content (the element's
    // shadow, made from that content, is built again when it moves on). Data made anew start
    // with a revision no other data had.
    int64_t Revision() const noexcept { return FRevision.load(); }
    void NewRevision();

protected:
    TktResourceDataPainting();

private:
    std::atomic<int64_t> FRevision;
};
