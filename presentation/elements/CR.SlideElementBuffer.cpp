/*
 * Redirects an element's painting into a pooled off-screen texture and later draws that texture
 * back to the same place on the screen. Creation computes the place, obtains the render target,
 * starts buffering and clears it; the caller then paints and calls PaintRenderBuffer.
 * FRenderTargetSet makes starting and ending idempotent, and the destructor ends buffering that is
 * still on, so the context gets its former target back even if the picture is never drawn.
 */
#include "presentation/elements/CR.SlideElementBuffer.h"

#include "presentation/elements/CR.SlideElements.h"

#include <cmath>

TktSlideElementBuffer::~TktSlideElementBuffer() {
    EndBuffering();
}

// A Left of 10.25 and a Left of 10 both become 11 and then 7. A Width of 100.5 becomes 108.5 and
// rounds up to 109.
TktVectorRectF TktSlideElementBuffer::BufferDims(const TktVectorRectF& ClipRect) {
    TktVectorRectF dims = ClipRect;
    // To the next whole pixel: a whole coordinate moves by a full pixel.
    dims.Left += 1 - (dims.Left - std::floor(dims.Left));
    dims.Top += 1 - (dims.Top - std::floor(dims.Top));
    dims.Left -= 4;
    dims.Top -= 4;
    dims.Width = std::ceil(dims.Width + 8);
    dims.Height = std::ceil(dims.Height + 8);
    return dims;
}

std::unique_ptr<TktSlideElementBuffer>
TktSlideElementBuffer::CreateBuffer(const std::shared_ptr<IktContext>& Context,
                                    const TktVectorRectF& ClipRect, const TktVectorRectF& PaintExtent,
                                    const TPointF& ElementOffset, TInterfaceList& ClientList) {
    if (!Context)
        return nullptr;
    std::unique_ptr<TktSlideElementBuffer> buffer(new TktSlideElementBuffer(Context));
    buffer->ScreenMinMaxDims = BufferDims(ClipRect);
    buffer->Offset = {ElementOffset.X + buffer->ScreenMinMaxDims.Left - PaintExtent.Left,
                      ElementOffset.Y + buffer->ScreenMinMaxDims.Top - PaintExtent.Top};
    // Painters draw in screen coordinates: the buffer maps its own place on the screen.
    buffer->BufferRect = buffer->ScreenMinMaxDims;
    const auto width = static_cast<uint32_t>(std::ceil(buffer->BufferRect.Width));
    const auto height = static_cast<uint32_t>(std::ceil(buffer->BufferRect.Height));
    if (width == 0 || height == 0)
        return nullptr;
    buffer->RenderTexture = Context->GetRenderTargetFromBuffer(width, height, ClientList);
    if (!buffer->RenderTexture)
        return nullptr;
    buffer->StartBuffering();
    // Must follow StartBuffering: before it, the clear would hit the target that was current until
    // then.
    Context->Clear(0);
    return buffer;
}

std::unique_ptr<TktSlideElementBuffer> TktSlideElementBuffer::CreateBuffer(TktSlideElement& Element) {
    // Extent and offset are both taken with real dimensions, so they describe the same rectangle.
    return CreateBuffer(Element.Context(), Element.ClipRect(),
                        Element.GetPaintExtent(false, false, true, true), Element.OffsetToElement(true),
                        Element.RenderTargetList());
}

void TktSlideElementBuffer::StartBuffering() {
    if (FRenderTargetSet)
        return;
    FRenderTargetSet = true;
    FBufferingInfo = FContext->Dims()->StartBuffering(BufferRect);
    FSavRenderTarget = FContext->SetRenderTarget(RenderTexture);
}

void TktSlideElementBuffer::EndBuffering() {
    if (!FRenderTargetSet)
        return;
    FRenderTargetSet = false;
    // Undone in the reverse order of StartBuffering: first the render target, then the dimensions.
    FContext->RestoreRenderTarget(FSavRenderTarget);
    FContext->Dims()->EndBuffering(FBufferingInfo);
}

void TktSlideElementBuffer::PaintRenderBuffer() {
    // The former target must be back first, otherwise the texture would be drawn into itself.
    EndBuffering();
    FContext->ResetWorldMatrix();
    FContext->ResetStates();
    FContext->RenderTexture(RenderTexture, FContext->Dims()->ScreenToWorldPaintNPA(ScreenMinMaxDims),
                            TktSamplerStateValue::tsampv_Point);
}
