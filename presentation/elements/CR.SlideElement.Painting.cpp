// Painting of one element: its layers, and the border, shadow and reflection drawn around them.
// The shadow is the blurred silhouette of the layers, taken from the element buffer and cached
// until one of its inputs changes; the reflection is the buffer's picture multiplied by a fade
// mask and drawn upside down below the element.
#include "graphics/bitmap/KT.Colors.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/context/KT.ContextFilter.h"
#include "graphics/context/KT.ContextVertex.h"
#include "graphics/context/KT.FilterGaussianBlur.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElementBuffer.h"
#include "presentation/elements/CR.SlideElements.h"

#include <algorithm>
#include <cmath>

namespace {

using RS = TktRenderState;
using RSV = TktRenderStateValues;
using TSS = TktTextureStageState;

// Round half to even, as everywhere a value becomes an integer.
int32_t RoundEven(double Value) {
    // The tie rule comes from the default rounding mode of nearbyint, so 2.5 becomes 2 and 3.5
    // becomes 4. A changed floating-point rounding mode would change every size and alpha computed
    // here.
    return static_cast<int32_t>(std::nearbyint(Value));
}

// Source alpha over the target, keeping the target's alpha for premultiplied composition.
void SetDecorationBlend(IktContext& Context) {
    Context.SetRenderState(RS::rsSrcBlend, RSV::rsvBlendSrcAlpha);
    Context.SetRenderState(RS::rsDstBlend, RSV::rsvBlendInvSrcAlpha);
    // Alpha needs its own factors because the colour factors would weight the source alpha by
    // itself. Alpha 0.5 drawn over alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75 here, but 0.5 * 0.5 +
    // 0.5 * 0.5 = 0.5 with the colour factors.
    Context.SetRenderState(RS::rsSeparateAlphaBlend, RSV::rsvTrue);
    Context.SetRenderState(RS::rsSrcBlendAlpha, RSV::rsvBlendOne);
    Context.SetRenderState(RS::rsDstBlendAlpha, RSV::rsvBlendInvSrcAlpha);
}

// Colour from the vertex colour, alpha = texture alpha x factor alpha.
void SetTintStages(IktContext& Context, int32_t Alpha) {
    Context.SetTextureStageState(TSS::tssColorOp, 1);
    Context.SetTextureStageState(TSS::tssColorArg1, 4);
    Context.SetTextureStageState(TSS::tssAlphaOp, 2);
    Context.SetTextureStageState(TSS::tssAlphaArg1, 16);
    Context.SetTextureStageState(TSS::tssAlphaArg2, 8);
    // The factor alpha sits in the top byte, so the clamp keeps a value outside 0 to 255 from
    // spilling over it. An Alpha of 128 gives 0x80FFFFFF.
    Context.SetTFactorColor((static_cast<uint32_t>(std::clamp(Alpha, 0, 255)) << 24) | 0xFFFFFFu);
}

// Every vertex gets the same colour, so interpolation across the quad leaves one flat tint.
// SetTintStages then takes just the alpha from the texture.
TktVertexBuffer TintedQuad(const TktVectorRectF& World, TColor Color) {
    TktVertexBuffer quad = TktVertexBuffer::Create3D(World);
    const TAlphaColor colour = ColorToAlphaColorEx(Color);
    for (int32_t i = 0; i < quad.Length(); ++i)
        quad[i].Color = colour;
    return quad;
}

// A section without a stored revision reads as 0, so PrepareLayers can compare revisions without a
// separate case for missing sections.
int64_t SectionRevision(const TktSlideElement& E, const char16_t* Section) {
    return E.GetStylePropertyValue(Section, u"$revision$", TVariant(static_cast<int64_t>(0))).VInt();
}

// The content revision of a layer's data; 0 for a layer without that content.
int64_t ContentRevision(const TktElementPainter& Painter, bool HasContent) {
    const auto& data = Painter.ResourceData();
    return HasContent && data ? data->Revision() : 0;
}

} // namespace

// The filter is created on the first call that has a context and is then kept by the host. The
// result can be null, and BlurTexture answers that by handing back its unblurred copy.
std::shared_ptr<IktContextFilter>
IktElementHost::GaussianBlurFilter(const std::shared_ptr<IktContext>& Context) {
    // A try without a context would mark the blur unavailable for the whole process.
    if (!FOwnGaussianBlur && Context)
        FOwnGaussianBlur = TktFilterGaussianBlur::Create(Context);
    return FOwnGaussianBlur;
}

// ---- queries ----

bool TktSlideElement::HasSolidFill() const {
    if (!HasPainters() || Opacity() == 0)
        return false;
    const auto fills = [](const TktElementPainter& P) {
        return P.Resource() && P.Opacity() != 0 && !P.Transparent();
    };
    // A text foreground does not count as a fill, since glyphs leave the area between them open. A
    // filled background is enough by itself, whatever the foreground holds.
    return fills(BackgroundPainter()) || (fills(ForegroundPainter()) && !HasText());
}

// Gives the part of the border width that the position calls for: a width of 6 yields 6 for outer,
// 3 for centre and 0 for any other position or when there is no border.
float TktSlideElement::BorderInset(float W) const {
    if (Border() == TktElementBorder::ebNone)
        return 0;
    switch (BorderPosition()) {
    case TktElementBorderPosition::ebpOuter:
        return W;
    case TktElementBorderPosition::ebpCenter:
        return W / 2;
    default:
        return 0;
    }
}

bool TktSlideElement::TextFocused() const {
    return Focused() && HasText();
}

int32_t TktSlideElement::TextRotation() const {
    return HasPainters() && HasText() ? ForegroundPainter().PaintRotation() : 0;
}

// Paint asks this to decide whether the cached shadow can be used. A video with alpha can change
// its silhouette from frame to frame, without any of the revisions compared in PrepareLayers
// having to change.
bool TktSlideElement::UsesAlphaVideo() const {
    if (!HasPainters())
        return false;
    for (const TktElementPainter* painter : {&BackgroundPainter(), &ForegroundPainter()}) {
        const auto& data = painter->ResourceData();
        if (data && data->ResourceType() == TktShowResourceType::rtVideo && data->UsingAlpha())
            return true;
    }
    return false;
}

std::shared_ptr<IktTexture> TktSlideElement::GetShapeMaskTexture() const {
    if (!HasPainters() || !ShapePainter().ResourceData())
        return nullptr;
    return ShapePainter().ResourceData()->GetShapeMaskTexture();
}

int32_t TktSlideElement::ShadowBlurRadius() const {
    const int32_t radius = ShadowRadius();
    // The lower bound of 1 keeps a configured blur from vanishing at small scales: radius 1 at
    // window scale 0.25 and zoom 1 rounds to 0 and is raised to 1. Radius 0 stays 0, which
    // BlurTexture treats as a plain copy.
    return radius == 0 ? 0 : std::max(1, RoundEven(radius * WindowScale() * Zoom()));
}

int32_t TktSlideElement::ReflectionBlurRadius() const {
    const int32_t blur = ReflectionBlur();
    // Same scaling as the shadow radius, except that a negative setting also means no blur.
    // CreateReflectionTexture and PaintReflection both call this, so the margin in the texture and
    // the enlarged quad agree.
    return blur <= 0 ? 0 : std::max(1, RoundEven(blur * WindowScale() * Zoom()));
}

// ---- binding and preparing ----

bool TktSlideElement::InitResourceData() {
    IktElementHost* host = Host();
    // Leaving here does not touch the data the painters already hold, unlike the false result
    // further down, which clears it.
    if (!host || !host->ShowController() || !host->HasRenderer() || !HasPainters())
        return false;
    const bool anyResource = AnyPainter([](TktElementPainter& P) { return P.Resource() != nullptr; });
    // On a live main output a hidden element keeps its data. The exception is an element with the
    // POWERPOINT id whose type is none of the three listed; that one loses its data when hidden.
    const bool keepHidden =
        host->LiveMainOutput() && !(Fuid == u"POWERPOINT" && FElementType != TktSlideElementType::etWeb &&
                                    FElementType != TktSlideElementType::etPowerPoint &&
                                    FElementType != TktSlideElementType::etBuildVideoControl);
    const bool result = anyResource && (!Hidden() || keepHidden);
    // All painters are bound or cleared together, so no layer keeps data after the element as a
    // whole has lost it.
    if (result)
        ForEachPainter([](TktElementPainter& P) { P.UpdateResourceData(); });
    else
        ForEachPainter([](TktElementPainter& P) { P.SetResourceData(nullptr); });
    return result;
}

void TktSlideElement::PrepareShape(bool UnlockController) {
    // With no data bound there is nothing to wait for, so the element counts as prepared at once.
    if (!InitResourceData()) {
        FPrepared = true;
        return;
    }
    // The shape's stroke follows the border style once shapes carry a stroke (element kinds).
    if (ShapePainter().Prepare(UnlockController))
        FPrepared = false;
}

// Returns the fade mask, reusing the cached one while the caller reports no change in the
// reflection style and the height is the same. It does not store the result; PrepareLayers assigns
// it to FReflectionMask, and a null there switches the reflection off in Paint.
std::shared_ptr<IktTexture> TktSlideElement::UpdateReflectionMask(bool Changed) {
    std::shared_ptr<IktContext> context = Context();
    if (!context)
        return nullptr;
    TktVectorRectF outer = ScreenOuterDims();
    const TRect r = outer.Round();
    // The mask has about one row per pixel of the element plus 8, capped at 1024: a height of 300
    // gives 308 rows, a height of 1200 gives 1024. CreateReflectionTexture stretches it over the
    // paint extent, so a capped mask still covers a taller element.
    const int32_t height = std::min(r.Bottom - r.Top + 8, 1024);
    if (!Changed && FReflectionMask && static_cast<int32_t>(FReflectionMask->Height()) == height)
        return FReflectionMask;
    if (height <= 0)
        return nullptr;
    const std::vector<uint8_t> alpha = ReflectionMaskAlpha(height, ReflectionSize());
    std::vector<uint8_t> pixels(static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        // Premultiplied white of that alpha: multiplying by it keeps that share of the picture.
        const uint8_t a = alpha[static_cast<size_t>(y)];
        std::fill_n(pixels.begin() + y * 4, 4, a);
    }
    // One pixel of width is enough because the fade varies just from top to bottom. That also
    // makes the row pitch in the upload below 4 bytes, a single BGRA pixel.
    auto mask = context->CreateTexture2(1, static_cast<uint32_t>(height), TPixelFormat::BGRA,
                                        TktResourceType::rtTexture, nullptr);
    if (mask)
        mask->UpdateTexture(pixels.data(), 4);
    return mask;
}

// Builds one alpha per row in two ramps that meet at the split. Rows above it stay at 0 or 1, rows
// below climb from 1 to 255, so the strongest row is the last one. As the picture is later drawn
// upside down, that row lies next to the element. Height 0 or less gives an empty vector.
std::vector<uint8_t> TktSlideElement::ReflectionMaskAlpha(int32_t Height, int32_t ReflectionSize) {
    std::vector<uint8_t> alpha(static_cast<size_t>(std::max(Height, 0)), 0);
    const int32_t size = std::clamp(ReflectionSize, 0, 100);
    const double split = (100.0 - size) / 100.0;
    // grSinRev ramp: fast at the start, slow towards the end.
    const auto ramp = [](double T) { return std::sin(T * M_PI / 2); };
    for (int32_t y = 0; y < Height; ++y) {
        // A single row counts as the end of the ramp, which avoids dividing by zero.
        const double t = Height == 1 ? 1.0 : static_cast<double>(y) / (Height - 1);
        double a = 0;
        // With size 50 and 11 rows the split is 0.5: row 5 has t = 0.5 and gets 1, row 6 gets 1 +
        // sin(18 degrees) * 254 = 79.49, stored as 79, and row 10 gets 255. Size 100 sends every
        // row to the second branch and size 0 sends every row to the first, so neither division
        // meets a zero divisor.
        if (t <= split && size != 100)
            a = split <= 0 ? 1 : ramp(t / split) * 1; // 0 to 1 of 255
        else if (size != 0)
            a = 1 + ramp((t - split) / (1 - split)) * 254;
        alpha[static_cast<size_t>(y)] = static_cast<uint8_t>(std::clamp(RoundEven(a), 0, 255));
    }
    return alpha;
}

void TktSlideElement::PrepareLayers(bool UnlockController) {
    // The shape is not prepared here, although its state is tested below, so PrepareShape has to
    // have done its part for the decorations to be built.
    if (!InitResourceData()) {
        FPrepared = true;
        return;
    }
    if (BackgroundPainter().Prepare(UnlockController))
        FPrepared = false;
    if (ForegroundPainter().Prepare(UnlockController))
        FPrepared = false;
    // The decorations depend on all three layers, so nothing is rebuilt until each of them is
    // ready. FPrepared still being true means no layer reported new work and the present textures
    // stay. Returning here also leaves the stored revisions alone, so a change seen now is still
    // seen on the next call.
    if (!BackgroundPainter().Prepared() || !ForegroundPainter().Prepared() || !ShapePainter().Prepared() ||
        FPrepared)
        return;
    const TRect dims = ScreenDims().Round();
    const int32_t rotation = Rotation();
    // The revisions are read once into locals so that the values compared are the very ones stored
    // at the end.
    const int64_t shadowRev = SectionRevision(*this, u"Shadow");
    const int64_t foregroundRev = SectionRevision(*this, u"Foreground");
    const int64_t backgroundRev = SectionRevision(*this, u"Background");
    const int64_t borderRev = SectionRevision(*this, u"Border");
    const int64_t reflectionRev = SectionRevision(*this, u"Reflection");
    const int64_t textRev = ContentRevision(ForegroundPainter(), HasText());
    const int64_t shapeRev = ContentRevision(ShapePainter(), HasShape());
    const bool borderChanged = borderRev != FBorderRevision;
    const bool reflectionChanged = reflectionRev != FReflectionRevision;
    // Only the width and height of the frame count, not its position. Moving from 10..110 to
    // 50..150 keeps the width of 100 and therefore the cached shadow, which PaintShadow simply
    // draws at the new place.
    const bool shadowChanged = shadowRev != FShadowRevision || borderChanged ||
                               foregroundRev != FForegroundRevision || backgroundRev != FBackgroundRevision ||
                               shapeRev != FShapeRevision || textRev != FTextRevision ||
                               rotation != FLastRotation ||
                               dims.Right - dims.Left != FLastElementDims.Right - FLastElementDims.Left ||
                               dims.Bottom - dims.Top != FLastElementDims.Bottom - FLastElementDims.Top ||
                               Opacity() != FLastElementOpacity;

    IktElementHost* host = Host();
    // The outline texture serves line borders on elements without a shape. A shape draws its own
    // outline through ShapePainter, see PaintBorder.
    if (Border() == TktElementBorder::ebLine && BorderOpacity() != 0 && !HasShape() && host) {
        const float w = static_cast<float>(BorderSize()) * WindowScale() * Zoom();
        // The width is compared after scaling, so a new zoom or window scale rebuilds the outline
        // even when the border style is unchanged. Size 4 at window scale 0.5 and zoom 1 is a
        // width of 2.
        if (borderChanged || !FBorderTexture || w != FLastLineWidth) {
            float cut = 0;
            FLastBorderDiff = host->MeasureOutline(w, static_cast<uint8_t>(BorderJoin()), rotation);
            // The call fills in cut, which must be kept along with the texture because PaintBorder
            // cuts its quad by that size.
            FBorderTexture = host->CreateOutlineTexture(w, static_cast<uint8_t>(BorderJoin()), cut);
            FLastBorderCutSize = cut;
            FLastLineWidth = w;
        }
    } else {
        FBorderTexture.reset();
        FLastBorderCutSize = 0;
        FLastBorderDiff = {0, 0};
    }
    FReflectionMask = Reflection() ? UpdateReflectionMask(reflectionChanged) : nullptr;
    // The shadow is just dropped here. It needs the painted layers as its source, so Paint builds
    // it again from the element buffer.
    if (shadowChanged)
        FShadowTexture.reset();

    // From here on the state that was just compared becomes the reference for the next call.
    // Storing any of it before the comparisons above would hide the change.
    FResizing = false;
    FShadowRevision = shadowRev;
    FForegroundRevision = foregroundRev;
    FBackgroundRevision = backgroundRev;
    FBorderRevision = borderRev;
    FReflectionRevision = reflectionRev;
    FShapeRevision = shapeRev;
    FTextRevision = textRev;
    FLastElementDims = dims;
    FLastZoom = Zoom();
    FLastRotation = rotation;
    FLastElementOpacity = Opacity();
    FPrepared = true;
}

// ---- render-target helpers ----

std::shared_ptr<IktTexture> TktSlideElement::CopyToRenderTarget(uint32_t W, uint32_t H,
                                                                const TktVectorRectF& R,
                                                                const std::shared_ptr<IktTexture>& T) {
    // Draws T into rectangle R of a W by H target and returns that target, or null when an input
    // is missing or no target can be had. The context's target and buffering are put back before
    // returning.
    std::shared_ptr<IktContext> context = Context();
    if (!context || !T || W == 0 || H == 0)
        return nullptr;
    auto target = context->GetRenderTargetFromBuffer(W, H, FRenderTargetList);
    if (!target)
        return nullptr;
    // Buffering first, then the target, as the element buffer does (the target takes the dims).
    const TktContextBufferingInfo buffering = context->Dims()->StartBuffering(
        TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(W), static_cast<float>(H)));
    const TktContextRenderTargetInfo saved = context->SetRenderTarget(target);
    context->ResetWorldMatrix();
    context->ResetStates();
    // The pixels outside R have to be transparent, because BlurTexture relies on an empty margin
    // around the picture.
    context->Clear(0);
    context->RenderTexture(T, context->Dims()->ScreenToWorldPaintNPA(R), TktSamplerStateValue::tsampv_Point);
    // Undone in the reverse order of the setup: first the target, then the dims.
    context->RestoreRenderTarget(saved);
    context->Dims()->EndBuffering(buffering);
    return target;
}

std::shared_ptr<IktTexture>
TktSlideElement::BlurTexture(TktVectorRectF R, const std::shared_ptr<IktTexture>& T, int32_t Radius) {
    // Copies the picture into a target with a margin of Radius on each side and blurs it there by
    // passing it back and forth between two targets. Only the size of R matters, as its position
    // is overwritten. Callers must enlarge the rectangle they draw into by the same radius.
    std::shared_ptr<IktContext> context = Context();
    IktElementHost* host = Host();
    if (!context || !host)
        return nullptr;
    const float r = static_cast<float>(std::max(Radius, 0));
    // The blur spreads outwards, so a picture 200 wide with radius 10 needs 220. Rounding up keeps
    // a fractional size from being cut off.
    const auto w = static_cast<uint32_t>(std::ceil(R.Width + 2 * r));
    const auto h = static_cast<uint32_t>(std::ceil(R.Height + 2 * r));
    R.Left = r;
    R.Top = r;
    // The picture is placed slightly off the margin, at 10.7 instead of 10 for a radius of 10.
    if (r != 0)
        R.Offset(0.07f * r, 0.07f * r);
    auto a = CopyToRenderTarget(w, h, R, T);
    if (r == 0 || !a)
        return a;
    // A second target of the same size is needed because a pass cannot read the texture it is
    // writing to.
    auto b = context->GetRenderTargetFromBuffer(w, h, FRenderTargetList);
    const std::shared_ptr<IktContextFilter> filter = host->GaussianBlurFilter(context);
    if (!b || !filter)
        return a; // used unblurred
    const TktContextBufferingInfo buffering = context->Dims()->StartBuffering(
        TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(w), static_cast<float>(h)));
    // This call yields the state to go back to. The target changes inside the loop ignore their
    // results on purpose of this: restoring one of those would end on a or b instead of the
    // caller's target.
    const TktContextRenderTargetInfo saved = context->SetRenderTarget(b);
    const TktVertexBuffer quad = TktVertexBuffer::Create3D(context->Dims()->ScreenToWorldPaint(
        TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(w), static_cast<float>(h))));
    filter->SetFilterValuesAsInteger(u"Width", static_cast<int32_t>(w));
    filter->SetFilterValuesAsInteger(u"Height", static_cast<int32_t>(h));
    float radius = r;
    // The whole filter runs twice, the second time with half the radius: 10, then 5.
    for (int round = 0; round < 2; ++round) {
        filter->SetFilterValuesAsFloat(u"Radius", radius);
        for (int32_t pass = 0; pass < filter->GetPassCount(); ++pass) {
            // Even passes read a and write b, odd passes go the other way. The finished picture is
            // in a, which is what gets returned, as long as the filter has an even number of
            // passes.
            const bool toB = pass % 2 == 0;
            filter->SetFilterValuesAsTexture(u"Texture", toB ? a : b);
            context->SetRenderTarget(toB ? b : a);
            context->ResetWorldMatrix();
            context->ResetStates();
            if (!filter->BeginPass(pass))
                continue;
            // Each pass must replace what the target holds from an earlier pass; with blending on,
            // the old picture would show through.
            context->SetRenderState(RS::rsAlphaBlend, RSV::rsvFalse);
            context->SetFilterState(TktSamplerStateValue::tsampv_Linear);
            context->DrawPrimitive(TPrimitivesKind::Triangles, quad);
            filter->EndPass();
        }
        radius /= 2;
    }
    // The filter belongs to the host and outlives this call, so it must not hold on to the two
    // targets.
    filter->ReleaseTextures();
    context->RestoreRenderTarget(saved);
    context->Dims()->EndBuffering(buffering);
    return a;
}

// ---- decorations ----

std::shared_ptr<IktTexture> TktSlideElement::CreateShadowTexture(TktSlideElementBuffer* Buffer) {
    if (!Shadow() || ShadowOpacity() == 0 || !Buffer)
        return nullptr;
    // Any colours in this texture do not matter: PaintShadow uses its alpha and takes the colour
    // from the quad.
    auto texture = BlurTexture(Buffer->ScreenMinMaxDims, Buffer->RenderTexture, ShadowBlurRadius());
    // Paint compares this size with the current clip rectangle and drops the cached shadow when
    // they differ.
    FLastShadowClipRect = ClipRect();
    return texture;
}

// Paint calls this with a null Buffer for the cached shadow, and with the buffer when the shadow
// has just been built from it. A null Texture draws nothing, so the caller need not test it.
void TktSlideElement::PaintShadow(TktSlideElementBuffer* Buffer, const std::shared_ptr<IktTexture>& Texture) {
    std::shared_ptr<IktContext> context = Context();
    if (!Texture || !context)
        return;
    // The shadow drawn is that of the shape as it is now.
    if (HasShapeData())
        FShapeRevision = ShapePainter().ResourceData()->Revision();
    const TPointF offset = ShadowScreenOffset();
    const float r = static_cast<float>(ShadowBlurRadius());
    // Without a buffer the rectangle is worked out from the clip rectangle.
    TktVectorRectF rect = Buffer ? Buffer->ScreenMinMaxDims : TktSlideElementBuffer::BufferDims(ClipRect());
    rect.Offset(offset);
    // Matches the margin BlurTexture added on each side; without it the shadow would be drawn
    // shrunk.
    rect.Inflate(r, r);
    context->ResetWorldMatrix();
    context->ResetStates();
    SetDecorationBlend(*context);
    // Both opacities are percentages and multiply: 50 and 40 give 0.2 * 255 = 51.
    SetTintStages(*context, RoundEven(Opacity() / 100.0 * ShadowOpacity() / 100.0 * 255));
    context->RenderTexture(
        Texture, TintedQuad(context->Dims()->ScreenToWorldPaintNPA(rect), static_cast<TColor>(ShadowColor())),
        TktSamplerStateValue::tsampv_Linear);
}

std::shared_ptr<IktTexture> TktSlideElement::CreateReflectionTexture(TktSlideElementBuffer* Buffer) {
    std::shared_ptr<IktContext> context = Context();
    if (!Reflection() || !FReflectionMask || !Buffer || !context || !Buffer->RenderTexture)
        return nullptr;
    if (HasText() && Focused() && HasPainters()) {
        // Text overflowing its frame while it is edited shows no reflection.
        const TktVectorRectF outer = ScreenOuterDims();
        // The text bounds are turned by the remaining angle about the element's centre so that
        // they can be compared with the frame. An element rotation of 30 with an unrotated
        // foreground gives 330.
        const TktVectorRectF text = ForegroundPainter().MinMaxDims().GetAngleRect(
            360 - (Rotation() - ForegroundPainter().Rotation()), ScreenDims().CenterPoint());
        const TktVectorRectF both = UnionVectorRect(outer, text);
        // The union is larger than the frame exactly when the text sticks out on some side.
        if (both.Width > outer.Width || both.Height > outer.Height)
            return nullptr;
    }
    const uint32_t w = Buffer->RenderTexture->Width(), h = Buffer->RenderTexture->Height();
    // The mask is multiplied into a copy, because the buffer's own picture is still to be drawn by
    // PaintRenderBuffer at the end of Paint.
    auto copy = CopyToRenderTarget(
        w, h, TktVectorRectF::Create(TPointF{0, 0}, static_cast<float>(w), static_cast<float>(h)),
        Buffer->RenderTexture);
    if (!copy)
        return nullptr;
    // The buffering uses the buffer's rectangle, not one at the origin, so that the screen
    // coordinates of the extent land on the matching pixels of the copy.
    const TktContextBufferingInfo buffering = context->Dims()->StartBuffering(Buffer->BufferRect);
    const TktContextRenderTargetInfo saved = context->SetRenderTarget(copy);
    context->ResetWorldMatrix();
    context->ResetStates();
    // The target is multiplied by the mask.
    context->SetRenderState(RS::rsSrcBlend, RSV::rsvBlendZero);
    // A source factor of zero with the mask as target factor gives target * mask. A mask value of
    // 51 leaves one fifth of colour and alpha alike, so the picture stays premultiplied.
    context->SetRenderState(RS::rsDstBlend, RSV::rsvBlendSrcColor);
    // One pixel beyond the extent on each side (world units here are not pixels).
    TktVectorRectF extent = GetPaintExtent(false, true, false, false);
    extent.Inflate(1, 1);
    context->RenderTexture(FReflectionMask, context->Dims()->ScreenToWorldPaintNPA(extent),
                           TktSamplerStateValue::tsampv_Linear);
    context->RestoreRenderTarget(saved);
    context->Dims()->EndBuffering(buffering);
    const int32_t b = ReflectionBlurRadius();
    // Blurring comes after the fade, and the result is larger than the buffer area by the radius
    // on each side, which PaintReflection allows for.
    if (b != 0)
        copy = BlurTexture(Buffer->ScreenMinMaxDims, copy, b);
    return copy;
}

void TktSlideElement::PaintReflection(TktSlideElementBuffer* Buffer,
                                      const std::shared_ptr<IktTexture>& Texture) {
    std::shared_ptr<IktContext> context = Context();
    if (!Texture || !Buffer || !context)
        return;
    TktVectorRectF q = Buffer->ScreenMinMaxDims;
    const int32_t b = ReflectionBlurRadius();
    if (b != 0)
        q.Inflate(static_cast<float>(b), static_cast<float>(b));
    // Mirrored about the element's bottom edge, then moved down by the reflection distance.
    const TktVectorRectF extent = GetPaintExtent(false, true, false, false);
    const float distance = static_cast<float>(ReflectionDistance()) * WindowScale() * Zoom();
    const float mirror = extent.Top + extent.Height;
    // Top and bottom swap their roles. With the mirror line at 300, a picture from 90 to 310 and a
    // distance of 5, the new top is 600 - 310 + 5 = 295 and the new bottom 600 - 90 + 5 = 515, so
    // the height of 220 is kept.
    const TktVectorRectF mirrored = TktVectorRectF::Create(q.Left, 2 * mirror - (q.Top + q.Height) + distance,
                                                           q.Left + q.Width, 2 * mirror - q.Top + distance);
    // The vertical texture coordinates run from 1 to 0, which turns the picture upside down inside
    // the mirrored rectangle.
    const TktVertexBuffer quad = TktVertexBuffer::Create3D(context->Dims()->ScreenToWorldPaintNPA(mirrored),
                                                           TPointF{0, 1}, TPointF{1, 0});
    context->ResetWorldMatrix();
    context->ResetStates();
    context->SetTextureStageState(TSS::tssColorOp, 2);
    context->SetTextureStageState(TSS::tssColorArg1, 16);
    context->SetTextureStageState(TSS::tssColorArg2, 8);
    context->SetTextureStageState(TSS::tssAlphaOp, 2);
    context->SetTextureStageState(TSS::tssAlphaArg1, 16);
    context->SetTextureStageState(TSS::tssAlphaArg2, 8);
    const auto o = static_cast<uint32_t>(std::clamp(RoundEven(ReflectionOpacity() / 100.0 * 255), 0, 255));
    // The opacity goes into all four channels because the picture is premultiplied: fading alpha
    // alone would leave the colours too bright. An opacity of 50 gives 127.5, which rounds to 128.
    context->SetTFactorColor((o << 24) | (o << 16) | (o << 8) | o);
    context->RenderTexture(Texture, quad, TktSamplerStateValue::tsampv_Linear);
}

void TktSlideElement::PaintBorder(TktSlideElementBuffer* Buffer) {
    IktElementHost* host = Host();
    std::shared_ptr<IktContext> context = Context();
    if (!host || !context || !(HasVisibleBorder() || host->EditMode()))
        return;
    // Edit mode reaches this point even without a visible border, so the shape is painted then
    // too.
    if (HasShape()) {
        ShapePainter().Paint(Buffer);
        return;
    }
    if (!FBorderTexture || Border() != TktElementBorder::ebLine)
        return;
    TktVectorRectF rect = ScreenOuterDims();
    rect.Inflate(4, 4);
    const TktVectorRectF world = context->Dims()->ScreenToWorldPaintNPA(rect);
    const float c = FLastBorderCutSize;
    // The cut is given in texture pixels as c and on screen as c + 1, the latter converted to
    // world units. A cut of 6 thus pairs 6 texture pixels with 7 on screen.
    TktVertexBuffer quad = TktVertexBuffer::CreateCutVertices(
        world, context->Dims()->ScreenToWorldPaintDims(TPointF{c + 1, c + 1}), TPointF{c, c},
        TPointF{static_cast<float>(FBorderTexture->Width()), static_cast<float>(FBorderTexture->Height())});
    const TAlphaColor colour = ColorToAlphaColorEx(static_cast<TColor>(BorderColor()));
    for (int32_t i = 0; i < quad.Length(); ++i)
        quad[i].Color = colour;
    context->ResetWorldMatrix();
    context->ResetStates();
    // Turned in the plane of the screen about the frame's centre, as the layers are.
    if (const int32_t rotation = Rotation(); rotation != 0)
        context->Dims()->SetWorldMatrix(context->Dims()->WorldMatrix() * world.GetAngleZMatrix3D(rotation));
    SetDecorationBlend(*context);
    SetTintStages(*context, RoundEven(Opacity() / 100.0 * BorderOpacity() / 100.0 * 255));
    context->RenderTexture(FBorderTexture, quad, TktSamplerStateValue::tsampv_Linear);
}

// ---- the paint pass ----

void TktSlideElement::Paint() {
    // Draws from back to front: shadow, reflection, then the layers with the border. When a buffer
    // is in use the layers are painted first but shown last, since shadow and reflection are made
    // from their picture.
    IktElementHost* host = Host();
    if (!host || !host->ShowController() || !host->HasRenderer() || !HasPainters())
        return;
    const bool special = FElementType == TktSlideElementType::etWeb ||
                         FElementType == TktSlideElementType::etPowerPoint ||
                         FElementType == TktSlideElementType::etBuildVideoControl || Fuid == u"POWERPOINT";
    // The special kinds go on even when they are hidden or have an empty frame.
    if (!special && (Hidden() || FDims.Width == 0 || FDims.Height == 0))
        return;
    if (!BackgroundPainter().ResourceData() && !ForegroundPainter().ResourceData() && !HasVisibleBorder() &&
        !host->EditMode())
        return;

    const bool alphaVideo = UsesAlphaVideo();
    bool rebuildShadow = false;
    if (Shadow() && ShadowOpacity() != 0) {
        const TktVectorRectF clip = ClipRect();
        // Only the size is compared, so a move alone does not cost a new blur.
        if (clip.Width != FLastShadowClipRect.Width || clip.Height != FLastShadowClipRect.Height)
            FShadowTexture.reset();
        rebuildShadow = alphaVideo || !FShadowTexture;
    }
    // A cached shadow has to be drawn before the layers to lie beneath them. One that must be
    // rebuilt waits until the buffer is filled.
    if (!rebuildShadow)
        PaintShadow(nullptr, FShadowTexture);

    std::unique_ptr<TktSlideElementBuffer> buffer;
    if ((Reflection() && FReflectionMask && ReflectionOpacity() != 0) || GetShapeMaskTexture() ||
        rebuildShadow)
        buffer = TktSlideElementBuffer::CreateBuffer(*this);

    BackgroundPainter().Paint(buffer.get());
    // While text is being edited the border goes underneath it; otherwise the border covers the
    // edge of the foreground.
    if (HasText() && Focused()) {
        PaintBorder(buffer.get());
        ForegroundPainter().Paint(buffer.get());
    } else {
        ForegroundPainter().Paint(buffer.get());
        PaintBorder(buffer.get());
    }
    if (buffer) {
        // Buffering has to end before the decorations are drawn, so that they go to the element's
        // target and not into the picture they are made from.
        buffer->EndBuffering();
        if (rebuildShadow) {
            FShadowTexture = CreateShadowTexture(buffer.get());
            PaintShadow(buffer.get(), FShadowTexture);
        }
        PaintReflection(buffer.get(), CreateReflectionTexture(buffer.get()));
        buffer->PaintRenderBuffer();
    }
    buffer.reset();
    ClearRenderTargets();
}

// ---- edit decorations ----

int32_t TktSlideElement::HandleSize(float WindowScale) {
    // The size is forced to be odd so that a handle has a middle pixel: scale 1 gives 8 and then
    // 9, scale 1.25 gives 10 and then 11.
    const int32_t s = RoundEven(WindowScale * 8);
    return s % 2 == 0 ? s + 1 : s;
}

void TktSlideElement::PaintSelection() {
    IktElementHost* host = Host();
    if (!host || !host->ShowController() || !host->HasRenderer() || !Context())
        return;
    const int32_t s = HandleSize(WindowScale());
    const TktVectorRectF d = ScreenDims();
    const int32_t angle = Rotation();
    // Point editing of shapes belongs to the shape's data (none here edits points).
    const bool pointEdit = false;
    // An element with a shape shows the outline unless the mouse is dragging. One without a shape
    // shows it when no visible border marks the frame already.
    if (!pointEdit && ((HasShape() && !host->MouseDragging()) || (!HasShape() && !HasVisibleBorder())))
        host->PaintElementOutline(d, WindowScale(), angle);
    if (host->MouseDragging() || Focused() || !Selected() ||
        (!host->MouseHighlight() && host->ChangeLockCount() != 0))
        return;
    const bool isStatic = StaticElement();
    // A static element gets the locked icon at its handle points, and further down no rotation
    // icon.
    const std::shared_ptr<IktTexture> handle =
        isStatic ? host->LockedSizerIconTexture() : host->CreateHandleTexture(s, angle);
    const TPointF centre = d.CenterPoint();
    const bool audio = FElementType == TktSlideElementType::etAudio;
    if (!pointEdit && !audio && handle) {
        const float l = d.Left, t = d.Top, r = d.Left + d.Width, b = d.Top + d.Height;
        // The four corners come first, then the middles of the edges. Subtracting 1 keeps the
        // right and bottom points on the last pixel of the frame: a left of 100 and a width of 50
        // give 149.
        const TPointF points[] = {{l, t},
                                  {l, b - 1},
                                  {r - 1, b - 1},
                                  {r - 1, t},
                                  {l + d.Width / 2, t},
                                  {l + d.Width / 2, b - 1},
                                  {l, t + d.Height / 2},
                                  {r - 1, t + d.Height / 2}};
        for (const TPointF& p : points) {
            // The point is turned with the frame and then moved by half the handle, 4 pixels for a
            // size of 9, to centre it. The handle is painted with angle 0, since
            // CreateHandleTexture was already given the angle.
            TPointF at = TktVectorRectF::GetAnglePt(angle, p, centre);
            at.X -= (static_cast<float>(handle->Width()) - 1) / 2;
            at.Y -= (static_cast<float>(handle->Height()) - 1) / 2;
            host->PaintTexture(handle, at, 0, at);
        }
    }
    if (!isStatic && !audio)
        if (const std::shared_ptr<IktTexture> rotate = host->RotateIconTexture()) {
            // The icon is placed for an unrotated frame, centred above the top edge with a gap of
            // half a handle: a top of 200, an icon height of 20 and s = 9 give 176. The angle and
            // centre passed to PaintTexture then account for the rotation.
            const TPointF at{d.Left + d.Width / 2 - static_cast<float>(rotate->Width()) / 2,
                             d.Top - static_cast<float>(rotate->Height()) - static_cast<float>(s - 1) / 2};
            host->PaintTexture(rotate, at, angle, centre);
        }
}
