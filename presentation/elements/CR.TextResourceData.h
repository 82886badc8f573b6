#pragma once
// The render data of a text resource: its laid-out rich text rasterised into one texture that
// the element painter blends onto the slide. One per text resource, owned by it and never shared.
// The text is drawn at the output's resolution, with the fractional part of the element's screen
// origin applied while rasterising, so the texture lands on whole pixels; nothing is drawn again
// while the text, the layout width, the scale and that fraction stay the same.
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.TextScrollingData.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TaeRenderAgg;
class TaeRenderBitmapCache;
class IktDPIHelper;

class TktTextResourceData : public TktShowResourceData {
public:
    explicit TktTextResourceData(IktShowResourceDataHost* AHost);
    ~TktTextResourceData() override;

    // Prepared and showing the current text.
    bool GetPrepared() override;
    // Lays out and rasterises the text when anything that shows changed, or when forced; True
    // when the texture is current.
    bool Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) override;
    void UnPrepare() override;
    void DeviceLost() override;
    bool GetSupportsResize() override { return false; }
    bool GetTransparent() override { return true; }
    // Where the texture goes for the element: its floored screen origin, the text box's place
    // inside it, and the raster rectangle of the last render.
    TktVectorRectF GetPaintDims(TktSlideElement& Element) override;
    TktVectorRectF GetMinMaxDims(const TktVectorRectF& ScreenDims) override;
    TktVectorRectF GetMinMaxDimsReal(const TktVectorRectF& ScreenDims) override;
    // The scrolling state that belongs to the texture: the scroll type the text was drawn with
    // and whether its text changed since the scroller last started over.
    uint8_t TextScrollingOrd() override;
    bool TextChanged() override;
    void SetTextChanged(bool Value) override;

    // Raised each time a texture of the current text is installed.
    int64_t Revision() const noexcept { return FRevision.load(); }
    bool TextureValid() const noexcept { return FTextureValid.load(); }
    TktVectorRectF ElementDims();
    TktVectorRectF ScreenDims();
    // The rasteriser, made on first use with the controller's glyph cache when it has one.
    TaeRenderAgg& TextRenderAgg(const std::shared_ptr<IktDPIHelper>& DPIHelper);
    TaeRenderBitmapCache* TextRenderCache() const noexcept;
    void SetTextRenderCache(TaeRenderBitmapCache* Value) noexcept;

private:
    friend class TktTextResource;
    // The results of one render, installed under the data lock.
    struct TRenderResult {
        std::shared_ptr<IktTexture> Texture;
        TRect RasterRect;        // render pixels, from the floored screen origin
        TRectF TextFormatBounds; // render pixels, from the floored screen origin
        TRectF UnclippedRasterRect;
        bool WasClipped = false;
        TPointF LayoutOffset; // the text box inside the element, screen pixels
        float RenderedScale = 1;
        float Width = 0, Height = 0; // laid-out text, target units
        TktVectorRectF ElementDims, ScreenDims;
    };
    void Install(TRenderResult Result, uint32_t InputHash);
    void TakeScrollState(IktTextScrollingData& Source);
    TktVectorRectF RasterToScreen(const TktVectorRectF& ScreenDims, const TRectF& Raster);

    std::atomic<bool> FTextureValid{false};
    std::unique_ptr<TaeRenderAgg> FTextRenderAgg;
    TaeRenderBitmapCache* FTextRenderCache = nullptr;
    std::atomic<int64_t> FRevision{0};
    uint32_t FInputHash = 0;                                  // of the inputs the texture shows
    TRenderResult FResult;                                    // guarded by the data lock
    std::shared_ptr<IktTextScrollingData> FTextureScrollData; // guarded by the data lock
};
