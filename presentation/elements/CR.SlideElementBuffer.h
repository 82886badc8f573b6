#pragma once
// An element's off-screen picture for one paint pass: the element paints its layers into it when
// it needs a post-pass (shadow, reflection, shape mask), then PaintRenderBuffer draws it back.
//
// The buffer covers the element's clip rectangle moved to the next whole pixel and grown by 4
// pixels on every side, with whole-pixel sizes, and is drawn back with point sampling at the same
// place: buffering adds no blur and moves no pixel.
#include "graphics/context/KT.Context.h"
#include "graphics/context/KT.ContextDims.h"

#include <memory>

class TktSlideElement;

class TktSlideElementBuffer {
public:
    ~TktSlideElementBuffer();
    TktSlideElementBuffer(const TktSlideElementBuffer&) = delete;
    TktSlideElementBuffer& operator=(const TktSlideElementBuffer&) = delete;

    // ClipRect: the element's clip rectangle on the screen; PaintExtent: its paint extent;
    // ElementOffset: its unrotated origin (the paint extent's top-left). Buffering is on and the
    // buffer clear when it returns; nullptr when the pool gives no render target.
    static std::unique_ptr<TktSlideElementBuffer>
    CreateBuffer(const std::shared_ptr<IktContext>& Context, const TktVectorRectF& ClipRect,
                 const TktVectorRectF& PaintExtent, const TPointF& ElementOffset, TInterfaceList& ClientList);
    // The buffer of an element on a shown slide: its clip rectangle, paint extent (without
    // rotation) and origin, from the element's render-target pool; nullptr without renderer or
    // render target.
    static std::unique_ptr<TktSlideElementBuffer> CreateBuffer(TktSlideElement& Element);
    // The buffer's place for a clip rectangle.
    static TktVectorRectF BufferDims(const TktVectorRectF& ClipRect);

    void StartBuffering();
    void EndBuffering();
    // Ends buffering and draws the buffer one to one into its place on the screen.
    void PaintRenderBuffer();

    TktVectorRectF ScreenMinMaxDims;
    std::shared_ptr<IktTexture> RenderTexture;
    TPointF Offset;
    TktVectorRectF BufferRect;

private:
    explicit TktSlideElementBuffer(std::shared_ptr<IktContext> Context) : FContext(std::move(Context)) {}

    std::shared_ptr<IktContext> FContext;
    bool FRenderTargetSet = false;
    TktContextBufferingInfo FBufferingInfo;
    TktContextRenderTargetInfo FSavRenderTarget;
};
