#include "presentation/elements/CR.TextResourceData.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.Context.h"
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.SlideElements.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/render/KT.AdvEditRenderAgg.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

template <typename T>
void FoldValue(uint32_t& Hash, const T& Value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &Value, sizeof(T));
    for (unsigned char b : bytes)
        Hash = (Hash ^ b) * 16777619u;
}

TRectF ToRectF(const TRect& R) {
    return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
            static_cast<float>(R.Bottom)};
}

// What one render of an element's text depends on besides the text itself.
struct TTextLayoutInputs {
    float Scale = 1;       // target units to screen pixels
    float FormatWidth = 1; // target units
    TPointF Origin;        // the element's floored screen origin
    TPointF Fraction;      // the rest of the screen origin, applied while rasterising
    TPointF LayoutOffset;  // the text box inside the element, screen pixels
    float BoxHeight = 0;   // the text box's height, screen pixels
    TktElementVertAlignment VertAlignment = TktElementVertAlignment::evaTop;
    TRectF Clip; // the visible part, render pixels from Origin

    void Fold(uint32_t& Hash) const {
        FoldValue(Hash, Scale);
        FoldValue(Hash, FormatWidth);
        FoldValue(Hash, Fraction);
        FoldValue(Hash, LayoutOffset);
        FoldValue(Hash, BoxHeight);
        FoldValue(Hash, VertAlignment);
    }
};

// The part of the output the text can show in, seen from the element, grown by the room its
// shadow needs: text outside the output can still cast a shadow onto it.
TRectF VisibleArea(TktSlideElement& Element, const TTextLayoutInputs& In) {
    IktElementHost* host = Element.Host();
    if (!host)
        return {};
    const TktVectorRectF output = host->SlideScreenRect();
    if (output.IsEmpty())
        return {};
    const double angle = Element.ShadowAngle() * 0.017453292519943295;
    const double offset = Element.ShadowOffset() * In.Scale;
    const double margin =
        Element.ShadowRadius() == 0
            ? 0
            : std::max(1.0, std::round(Element.ShadowRadius() * static_cast<double>(In.Scale)));
    const float dx = static_cast<float>(std::abs(offset * std::cos(angle)) + margin);
    const float dy = static_cast<float>(std::abs(offset * std::sin(angle)) + margin);
    const float left = output.Left - In.Origin.X - In.LayoutOffset.X - dx;
    const float top = output.Top - In.Origin.Y - In.LayoutOffset.Y - dy;
    return {left, top, left + output.Width + 2 * dx, top + output.Height + 2 * dy};
}

TTextLayoutInputs LayoutInputs(TktSlideElement& Element) {
    TTextLayoutInputs in;
    in.Scale = Element.Zoom() > 0 ? Element.Zoom() : 1;
    const TktVectorRectF screen = Element.ScreenDims();
    // Left, top, right and bottom margins (in Left, Top, Width and Height), screen pixels.
    const TktVectorRectF margins = Element.GetElementMarginsScaled();
    in.FormatWidth = std::max(1.0f, (screen.Width - margins.Left - margins.Width) / in.Scale);
    in.Origin = {std::floor(screen.Left), std::floor(screen.Top)};
    in.Fraction = {screen.Left - in.Origin.X, screen.Top - in.Origin.Y};
    if (!Element.WantTextPolygonWrapping())
        return in; // scrolling text: the painter places it in its box, and it is never cut
    in.LayoutOffset = {std::nearbyint(margins.Left), std::nearbyint(margins.Top)};
    in.BoxHeight = std::max(0.0f, screen.Height - margins.Top - margins.Height);
    in.VertAlignment = Element.VertTextAlignment();
    in.Clip = VisibleArea(Element, in);
    return in;
}

// The text block's place in its box: until the element lays its text out in a wrap polygon,
// the box places it, top, centred or at the bottom.
float VerticalOffset(const TTextLayoutInputs& In, float TextHeight) {
    switch (In.VertAlignment) {
    case TktElementVertAlignment::evaCenter:
        return std::nearbyint(std::max(0.0f, (In.BoxHeight - TextHeight) / 2));
    case TktElementVertAlignment::evaBottom:
        return std::nearbyint(std::max(0.0f, In.BoxHeight - TextHeight));
    default:
        return 0;
    }
}

} // namespace

// ---- TktTextResourceData ----------------------------------------------------------------------

TktTextResourceData::TktTextResourceData(IktShowResourceDataHost* AHost)
    : TktShowResourceData(TktShowResourceType::rtText, AHost) {
    SetAutoDestroy(false);
}

TktTextResourceData::~TktTextResourceData() = default;

bool TktTextResourceData::GetPrepared() {
    return TktShowResourceData::GetPrepared() && FTextureValid.load();
}

bool TktTextResourceData::Prepare(bool Force, TktSlideElement* Element, TktShowResource* Resource) {
    auto* text = dynamic_cast<TktTextResource*>(Resource);
    bool rendered = false;
    if (text && Element)
        rendered = text->PrepareText(*Element, *this, Force);
    TktShowResourceData::Prepare(Force, Element, Resource);
    return rendered;
}

void TktTextResourceData::UnPrepare() {
    FTextureValid = false;
    TktShowResourceData::UnPrepare();
}

void TktTextResourceData::DeviceLost() {
    FTextureValid = false;
    TktShowResourceData::DeviceLost();
}

void TktTextResourceData::Install(TRenderResult Result, uint32_t InputHash) {
    {
        // One step for a painter: the texture never shows with the place of another.
        std::lock_guard lock(*this);
        SetSize(static_cast<int32_t>(std::lround(Result.Width)),
                static_cast<int32_t>(std::lround(Result.Height)));
        SetTexture(std::exchange(Result.Texture, nullptr)); // the texture slot holds it
        FResult = std::move(Result);
        FInputHash = InputHash;
    }
    FTextureValid = true;
    ++FRevision;
}

TktVectorRectF TktTextResourceData::RasterToScreen(const TktVectorRectF& ScreenDims, const TRectF& Raster) {
    // The texture was drawn at the scale of its render; the element may show at another since.
    const float post = FResult.RenderedScale > 0 && FResult.ElementDims.Width > 0 &&
                               FResult.ScreenDims.Width > 0 && ScreenDims.Width > 0
                           ? FResult.ScreenDims.Width / ScreenDims.Width
                           : 1;
    const TPointF origin{std::floor(ScreenDims.Left) + FResult.LayoutOffset.X / post,
                         std::floor(ScreenDims.Top) + FResult.LayoutOffset.Y / post};
    return TktVectorRectF::Create(TPointF{origin.X + Raster.Left / post, origin.Y + Raster.Top / post},
                                  Raster.Width() / post, Raster.Height() / post);
}

TktVectorRectF TktTextResourceData::GetPaintDims(TktSlideElement& Element) {
    const TktVectorRectF screen = Element.ScreenDims();
    std::lock_guard lock(*this);
    return RasterToScreen(screen, ToRectF(FResult.RasterRect));
}

TktVectorRectF TktTextResourceData::GetMinMaxDims(const TktVectorRectF& ScreenDims) {
    std::lock_guard lock(*this);
    return FResult.TextFormatBounds.Width() > 0 ? RasterToScreen(ScreenDims, FResult.TextFormatBounds)
                                                : ScreenDims;
}

TktVectorRectF TktTextResourceData::GetMinMaxDimsReal(const TktVectorRectF& ScreenDims) {
    std::lock_guard lock(*this);
    return FResult.UnclippedRasterRect.Width() > 0 && FResult.UnclippedRasterRect.Height() > 0
               ? RasterToScreen(ScreenDims, FResult.UnclippedRasterRect)
               : ScreenDims;
}

uint8_t TktTextResourceData::TextScrollingOrd() {
    std::lock_guard lock(*this);
    return FTextureScrollData ? static_cast<uint8_t>(FTextureScrollData->GetTextScrolling()) : 0;
}

bool TktTextResourceData::TextChanged() {
    std::lock_guard lock(*this);
    return FTextureScrollData && FTextureScrollData->GetTextChanged();
}

void TktTextResourceData::SetTextChanged(bool Value) {
    std::lock_guard lock(*this);
    if (FTextureScrollData)
        FTextureScrollData->SetTextChanged(Value);
}

// The resource's scroll state reaches the texture's: its type, and a changed text once.
void TktTextResourceData::TakeScrollState(IktTextScrollingData& Source) {
    std::lock_guard lock(*this);
    if (!FTextureScrollData)
        FTextureScrollData = Source.Clone();
    FTextureScrollData->SetTextScrolling(Source.GetTextScrolling());
    if (Source.GetTextChanged()) {
        FTextureScrollData->SetTextChanged(true);
        Source.SetTextChanged(false);
    }
}

TktVectorRectF TktTextResourceData::ElementDims() {
    std::lock_guard lock(*this);
    return FResult.ElementDims;
}

TktVectorRectF TktTextResourceData::ScreenDims() {
    std::lock_guard lock(*this);
    return FResult.ScreenDims;
}

TaeRenderAgg& TktTextResourceData::TextRenderAgg(const std::shared_ptr<IktDPIHelper>& DPIHelper) {
    if (!FTextRenderAgg) {
        FTextRenderAgg = std::make_unique<TaeRenderAgg>(DPIHelper);
        FTextRenderAgg->SetNonGlobalCache(FTextRenderCache);
    }
    return *FTextRenderAgg;
}

TaeRenderBitmapCache* TktTextResourceData::TextRenderCache() const noexcept {
    return FTextRenderAgg ? FTextRenderAgg->NonGlobalCache() : nullptr;
}

void TktTextResourceData::SetTextRenderCache(TaeRenderBitmapCache* Value) noexcept {
    FTextRenderCache = Value;
    if (FTextRenderAgg)
        FTextRenderAgg->SetNonGlobalCache(Value);
}

// ---- TktTextResource: render data and rendering ------------------------------------------------

TktTextResource::TktTextResource(std::u16string AUID)
    : TktShowResource(TktShowResourceType::rtText, std::move(AUID)) {}

TktTextResource::~TktTextResource() {
    if (FResourceData)
        FResourceData->Detach(); // a painter may still hold the data: they leave the list now
}

std::shared_ptr<TktShowResourceData> TktTextResource::CreateResourceData(uint32_t DataHash,
                                                                         IktShowResourceDataHost* Host) {
    if (!Host)
        return nullptr;
    if (FResourceData && FResourceData->Host() == Host)
        return FResourceData;
    if (FResourceData) // the element went to another controller
        FResourceData->Detach();
    FResourceData = std::make_shared<TktTextResourceData>(Host);
    FResourceData->SetDataHash(DataHash);
    FResourceData->SetTextRenderCache(Host->ResourceDataTextRenderCache());
    IktElementHost* elementHost = Element() ? Element()->Host() : nullptr;
    if (TktShowResourceDataList* list = elementHost ? elementHost->ResourceDataList() : nullptr)
        list->Add(FResourceData);
    return FResourceData;
}

TaeTextData& TktTextResource::LockTextData() {
    Lock();
    return FText;
}

void TktTextResource::UnLockTextData() {
    UnLock();
}

bool TktTextResource::PrepareText(TktSlideElement& Element, TktTextResourceData& Data, bool Force) {
    IktElementHost* host = Element.Host();
    std::shared_ptr<IktDPIHelper> dpi = host ? host->DPIHelper() : nullptr;
    if (!dpi)
        dpi = std::make_shared<TktDPIHelper>();
    TTextLayoutInputs in = LayoutInputs(Element);
    const TktVectorRectF elementDims = Element.TargetDims();
    const TktVectorRectF screenDims = Element.ScreenDims();

    std::lock_guard lock(ResourceLock());
    const std::shared_ptr<IktTextScrollingData> scroll = FTextScrollData;
    const TaeTextScrollType scrolling = scroll ? scroll->GetTextScrolling() : TaeTextScrollType::tstNone;
    if (scrolling != TaeTextScrollType::tstNone)
        in = TTextLayoutInputs{in.Scale, in.FormatWidth, in.Origin, in.Fraction}; // as a scrolling element's
    if (scroll)
        Data.TakeScrollState(*scroll);
    uint32_t hash = 2166136261u;
    FText.UpdateFNVHash(hash);
    dpi->UpdateFNVHash(hash);
    in.Fold(hash);
    FoldValue(hash, scrolling);
    // A cut-off text shows another part of itself once it moves; a whole one only moves.
    const bool cutMoved =
        Data.FResult.WasClipped && (std::floor(Data.FResult.ScreenDims.Left) != in.Origin.X ||
                                    std::floor(Data.FResult.ScreenDims.Top) != in.Origin.Y);
    if (!Force && !cutMoved && Data.TextureValid() && hash == Data.FInputHash) {
        // Moved without a change that shows: the texture follows the element.
        std::lock_guard dataLock(Data);
        Data.FResult.ElementDims = elementDims;
        Data.FResult.ScreenDims = screenDims;
        return false;
    }
    if (!FTextFormatter)
        FTextFormatter = std::make_unique<TaeTextFormatterWin>(dpi);
    else
        FTextFormatter->SetDPIHelper(dpi);
    FTextFormatter->Format(FText, in.FormatWidth);

    TaeRenderAgg& agg = Data.TextRenderAgg(dpi);
    agg.SetScale(in.Scale);
    agg.SetHideSelection(true);
    agg.SetSkipOverflow(false);
    TktBitmap bitmap;
    const TRect raster = agg.RenderFullToBitmap(bitmap, in.Fraction, in.Clip, *FTextFormatter, 0);

    TktTextResourceData::TRenderResult result;
    const TRectF bounds = agg.LastRenderLayoutBoundsAllItems();
    result.RasterRect = raster;
    result.UnclippedRasterRect = agg.LastRenderFullToBitmapUnclipped();
    result.WasClipped = agg.LastRenderFullToBitmapContentWasClipped();
    // The layout bounds come in the bitmap's pixels.
    result.TextFormatBounds = {bounds.Left + raster.Left, bounds.Top + raster.Top, bounds.Right + raster.Left,
                               bounds.Bottom + raster.Top};
    result.RenderedScale = in.Scale;
    result.Width = bounds.Width() / in.Scale;
    result.Height = bounds.Height() / in.Scale;
    result.LayoutOffset = {in.LayoutOffset.X,
                           in.LayoutOffset.Y + VerticalOffset(in, FTextFormatter->FormatHeight() * in.Scale)};
    result.ElementDims = elementDims;
    result.ScreenDims = screenDims;
    if (std::shared_ptr<IktContext> context = host ? host->Context() : nullptr)
        result.Texture = context->CreateTexture(TktBitmapObject(bitmap), TktResourceType::rtTexture, nullptr);
    Data.Install(std::move(result), hash);
    return true;
}
