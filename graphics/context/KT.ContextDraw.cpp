// Texture creation, pools, transfers and drawing of the context base, all through the hooks.
#include "base/io/KT.Streams.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.ContextBase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs its action when the scope ends, also while an exception passes.
template <class F>
struct TFinally {
    F Action;
    // A destructor like this one is implicitly noexcept, so an action that throws ends the
    // program. The lambdas used below capture by reference. Declare a guard after everything its
    // action touches, because locals are destroyed in reverse order and the guard must go first.
    ~TFinally() { Action(); }
};
// Lets a guard be written as TFinally name{lambda}. The struct is an aggregate without a
// constructor, so before C++20 the compiler cannot deduce F without this guide.
template <class F>
TFinally(F) -> TFinally<F>;

using RS = TktRenderState;
using RV = TktRenderStateValues;
using TS = TktTextureStageState;

// The size and format a bitmap object gives a texture; false for the empty object.
bool SourceDims(const TktBitmapObject& Source, uint32_t& Width, uint32_t& Height, TPixelFormat& PF) {
    // The bitmap wins when both members are set. On false the three outputs keep what the caller
    // put in them. A surface is not tested for being empty here; CopyTo makes that test before it
    // reads pixels.
    if (Source.Bitmap) {
        Width = static_cast<uint32_t>(Source.Bitmap->Width());
        Height = static_cast<uint32_t>(Source.Bitmap->Height());
        PF = Source.Bitmap->PixelFormat();
        return true;
    }
    if (Source.Surface) {
        Width = static_cast<uint32_t>(Source.Surface->Width());
        Height = static_cast<uint32_t>(Source.Surface->Height());
        PF = Source.Surface->PixelFormat();
        return true;
    }
    return false;
}

} // namespace

// ---- Textures ---------------------------------------------------------------------------------

void TktContextBase::RegisterTexture(const std::shared_ptr<IktTexture>& Texture, uint32_t Width,
                                     uint32_t Height, TPixelFormat PF, TktResourceTypes ResourceTypes) {
    // A null texture and a foreign implementation of IktTexture both give null here and are left
    // unregistered, since the setters below belong to TktTexture.
    auto* own = dynamic_cast<TktTexture*>(Texture.get());
    if (!own)
        return;
    own->SetDims(Width, Height, PF);
    own->SetResourceTypes(ResourceTypes);
    // The context must already be owned by a shared_ptr, otherwise shared_from_this throws. For
    // that reason no texture can be registered while the context is still being constructed.
    own->SetContext(shared_from_this());
}

std::shared_ptr<IktTexture> TktContextBase::CreateTexture(uint32_t& TextureWidth, uint32_t& TextureHeight,
                                                          TPixelFormat PF, TktResourceTypes ResourceTypes,
                                                          const std::shared_ptr<IktTexture>& SharedTexture) {
    // The size parameters are references, and registration reads them only after the hook has run.
    // If the hook adjusts them, both the texture's record and the caller see the adjusted size.
    auto texture = NewTexture(TextureWidth, TextureHeight, PF, ResourceTypes, SharedTexture);
    if (texture)
        RegisterTexture(texture, TextureWidth, TextureHeight, PF, ResourceTypes);
    return texture;
}

// Takes the sizes by value, for callers that pass constants or do not care about an adjusted size.
// Any change made by the hook ends in these local copies.
std::shared_ptr<IktTexture> TktContextBase::CreateTexture2(uint32_t TextureWidth, uint32_t TextureHeight,
                                                           TPixelFormat PF, TktResourceTypes ResourceTypes,
                                                           const std::shared_ptr<IktTexture>& SharedTexture) {
    return CreateTexture(TextureWidth, TextureHeight, PF, ResourceTypes, SharedTexture);
}

std::shared_ptr<IktTexture> TktContextBase::CreateTexture(IRandomInStream& Stream,
                                                          TktResourceTypes ResourceTypes,
                                                          const std::shared_ptr<IktTexture>& SharedTexture) {
    TktBitmap bitmap;
    // A stream that cannot be decoded shows up either as false or as EBitmapLoadingFailed, and
    // both become a null result. Other exceptions pass through to the caller.
    try {
        if (!bitmap.LoadFromStream(Stream))
            return nullptr;
    } catch (const EBitmapLoadingFailed&) {
        return nullptr;
    }
    return CreateTexture(TktBitmapObject(bitmap), ResourceTypes, SharedTexture);
}

std::shared_ptr<IktTexture> TktContextBase::CreateTexture(TktBitmapObject Source,
                                                          TktResourceTypes ResourceTypes,
                                                          const std::shared_ptr<IktTexture>& SharedTexture) {
    uint32_t width = 0, height = 0;
    TPixelFormat pf = TPixelFormat::None;
    if (!SourceDims(Source, width, height, pf))
        return nullptr;
    auto texture = CreateTexture2(width, height, pf, ResourceTypes, SharedTexture);
    // CopyTo reports nothing back, so a non-null result says that the texture was created, not
    // that the pixels arrived. If the created size differs from the source, the copy resamples.
    if (texture)
        CopyTo(texture, Source);
    return texture;
}

std::shared_ptr<IktTexture> TktContextBase::GetRenderTargetFromBuffer(uint32_t TextureWidth,
                                                                      uint32_t TextureHeight,
                                                                      TInterfaceList& ClientList) {
    // The resource types are fixed so that the result can first be drawn into and then be sampled
    // as a texture. Render targets come from a pool of their own, apart from the one behind
    // GetTextureFromBuffer.
    return FRTTextureBuffer->GetTexture(TextureWidth, TextureHeight, TPixelFormat::None,
                                        {TktResourceType::rtTexture, TktResourceType::rtRenderTarget},
                                        ClientList);
}

std::shared_ptr<IktTexture> TktContextBase::GetTextureFromBuffer(uint32_t TextureWidth,
                                                                 uint32_t TextureHeight,
                                                                 TktResourceTypes ResourceTypes,
                                                                 TInterfaceList& ClientList) {
    return FTextureBuffer->GetTexture(TextureWidth, TextureHeight, TPixelFormat::None, ResourceTypes,
                                      ClientList);
}

std::shared_ptr<IktTexture> TktContextBase::GetTextureFromBuffer(TktBitmapObject Source,
                                                                 TktResourceTypes ResourceTypes,
                                                                 TInterfaceList& ClientList) {
    uint32_t width = 0, height = 0;
    TPixelFormat pf = TPixelFormat::None;
    if (!SourceDims(Source, width, height, pf))
        return nullptr;
    auto texture = FTextureBuffer->GetTexture(width, height, pf, ResourceTypes, ClientList);
    // The image is copied on every call, because a texture from a pool may still carry the pixels
    // of its previous user.
    if (texture)
        CopyTo(texture, Source);
    return texture;
}

// ---- Transfers --------------------------------------------------------------------------------

void TktContextBase::UpdateTexture(const std::shared_ptr<IktTexture>& Texture, const void* Bits,
                                   int32_t Pitch) {
    if (!Texture)
        return;
    // Bits must cover the full height of the texture in the texture's own pixel format. A 100 by
    // 50 texture with 4 bytes per pixel needs a pitch of at least 400, which makes 20000 bytes at
    // that pitch. The const is cast away only to fit the descriptor; the memory serves as the
    // source of the copy.
    CopyTo(Texture, TktBitmapData(const_cast<void*>(Bits), Pitch, static_cast<int32_t>(Texture->Width()),
                                  static_cast<int32_t>(Texture->Height()), Texture->PixelFormat()));
}

void TktContextBase::CopyTo(const std::shared_ptr<IktTexture>& DstTexture, const TktBitmapData& SrcBD) {
    if (!DstTexture)
        return;
    // The null rectangle locks the whole texture. Its old pixels may be discarded because the copy
    // below rewrites all of it, so this overload is not suited to partial updates.
    auto lock = DstTexture->LockRect(nullptr, TktTextureLockFlag::tlfDiscard);
    if (!lock)
        return;
    CopyOrResampleBitmapData(TktBitmapData(*lock), SrcBD, TktResampleQuality::rqHigh);
}

void TktContextBase::CopyTo(const std::shared_ptr<IktTexture>& DstTexture,
                            const std::shared_ptr<IktTexture>& SrcTexture) {
    if (!SrcTexture)
        return;
    // The source stays locked while the overload called below locks the destination, so both locks
    // exist at the same time. A null destination is also sorted out there.
    auto lock =
        SrcTexture->LockRect(nullptr, {TktTextureLockFlag::tlfReadOnly, TktTextureLockFlag::tlfNoSysLock});
    if (lock)
        CopyTo(DstTexture, TktBitmapData(*lock));
}

void TktContextBase::CopyTo(TktBitmapObject Dst, const std::shared_ptr<IktTexture>& SrcTexture) {
    if (!SrcTexture)
        return;
    // Shared by both kinds of target. The texture is locked only once the target's memory is
    // available, and if that lock fails the target keeps its pixels.
    const auto copyInto = [&](const TktBitmapData& Target) {
        auto lock = SrcTexture->LockRect(nullptr,
                                         {TktTextureLockFlag::tlfReadOnly, TktTextureLockFlag::tlfNoSysLock});
        if (lock)
            CopyOrResampleBitmapData(Target, TktBitmapData(*lock), TktResampleQuality::rqHigh);
    };
    // The surface comes first here, whereas SourceDims and the upload below prefer the bitmap. An
    // empty surface falls through to the bitmap.
    if (Dst.Surface && !Dst.Surface->IsEmpty()) {
        copyInto(TktBitmapData(*Dst.Surface));
        return;
    }
    if (!Dst.Bitmap)
        return;
    TktBitmapData mapped;
    if (!Dst.Bitmap->Map(TMapAccess::Write, mapped))
        return;
    // Created only after Map has succeeded, so a failed mapping is never unmapped. It also
    // releases the bitmap when the resampling throws.
    TFinally unmap{[&] { Dst.Bitmap->Unmap(mapped); }};
    copyInto(mapped);
}

void TktContextBase::CopyTo(const std::shared_ptr<IktTexture>& Dst, TktBitmapObject Src) {
    // Once a bitmap is present it decides alone: if mapping fails, the function returns without
    // trying the surface. The mapping lasts until the nested CopyTo has finished reading.
    if (Src.Bitmap) {
        TktBitmapData mapped;
        if (!Src.Bitmap->Map(TMapAccess::Read, mapped))
            return;
        TFinally unmap{[&] { Src.Bitmap->Unmap(mapped); }};
        CopyTo(Dst, mapped);
    } else if (Src.Surface && !Src.Surface->IsEmpty()) {
        CopyTo(Dst, TktBitmapData(*Src.Surface));
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

bool TktContextBase::BeginDefaultDraw() {
    // True means the default shader was started and the caller owes an EndDefaultShader. While a
    // filter is current its own shader has to stay in place, so nothing is started and nothing
    // must be ended.
    return FCurrentFilter ? false : BeginDefaultShader();
}

bool TktContextBase::DrawWithTextureStage(TPrimitivesKind Kind, const TktVertexBuffer& Vertices) {
    // False means that nothing was drawn and DrawPrimitive must do it. An active filter takes
    // precedence over the texture stage emulation.
    if (!FTextStageFilter || FCurrentFilter)
        return false;
    auto& filter = *FTextStageFilter;
    // Made once: every draw asks.
    static const std::u16string AlphaOp = u"AlphaOp", AlphaArg1 = u"AlphaArg1", ColorOp = u"ColorOp",
                                ColorArg1 = u"ColorArg1";
    const int32_t alphaOp = filter.GetFilterValuesAsInteger(AlphaOp);
    const int32_t alphaArg1 = filter.GetFilterValuesAsInteger(AlphaArg1);
    const int32_t colorOp = filter.GetFilterValuesAsInteger(ColorOp);
    const int32_t colorArg1 = filter.GetFilterValuesAsInteger(ColorArg1);
    // A channel counts as plain when its operation is 0, or when it is 1 with first argument 16.
    // With alphaOp 1, alphaArg1 16 and colorOp 0 both channels are plain, and the default shader
    // takes the draw. With colorOp 1 and colorArg1 0 the colour is not plain, so the filter pass
    // runs.
    const bool plainAlpha = alphaOp == 0 || (alphaOp == 1 && alphaArg1 == 16);
    const bool plainColor = colorOp == 0 || (colorOp == 1 && colorArg1 == 16);
    if (plainAlpha && plainColor)
        return false;
    // The pass is tried before any drawing, so a refusal can still fall back to the default shader
    // without the primitive appearing twice.
    if (!filter.BeginPass(0))
        return false;
    TFinally endPass{[&] { filter.EndPass(); }};
    DoDrawPrimitive(Kind, Vertices);
    return true;
}

void TktContextBase::DrawPrimitive(TPrimitivesKind aKind, const TktVertexBuffer& Vertices) {
    // The caller's vertices unless the view port or the pixel centres change them.
    TktVertexBuffer copy;
    // A pointer avoids copying the vertices in the common case where neither adjustment applies.
    // From here on, read through it and not through Vertices.
    const TktVertexBuffer* vertices = &Vertices;
    const TktVectorRectF viewPort = ViewPort();
    if (!viewPort.IsEmpty()) {
        // The view port is given in paint pixels but the vertices are in world units, so it has to
        // be converted before the two can be combined.
        copy.AssignWithViewPort(Vertices, FDims->ScreenToWorldPaint(viewPort));
        vertices = &copy;
    }
    if (FIsPixelCenterAligned) {
        // If the view port step has already filled the copy, assigning the original vertices again
        // would throw that result away.
        if (vertices != &copy)
            copy = Vertices;
        vertices = &copy;
        const TPointF half = FDims->ScreenToWorldPaintDims({0.5f, 0.5f});
        copy.Translate(-half.X, -half.Y, 0);
    }
    if (DrawWithTextureStage(aKind, *vertices))
        return;
    // The result is remembered so that EndDefaultShader runs exactly when the shader was started,
    // also if the hook throws.
    const bool defaultShader = BeginDefaultDraw();
    TFinally endShader{[&] {
        if (defaultShader)
            EndDefaultShader();
    }};
    DoDrawPrimitive(aKind, *vertices);
}

void TktContextBase::RenderTexture(const std::shared_ptr<IktTexture>& Texture,
                                   const TktVertexBuffer& VerticesList, TktSamplerStateValue Filter) {
    SetTexture(0, Texture);
    // Clears stage 0 when the draw is over, so the texture does not stay bound and can be used for
    // something else, such as a render target.
    TFinally unbind{[&] { SetTexture(0, nullptr); }};
    SetFilterState(Filter);
    DrawPrimitive(TPrimitivesKind::Triangles, VerticesList);
}

// PaintRectF goes into the vertices unchanged and must already be in world space. The overload
// that takes PaintRect and DstRect converts from paint pixels itself.
void TktContextBase::RenderTexture(const std::shared_ptr<IktTexture>& Texture,
                                   const TktVectorRectF& PaintRectF, TktSamplerStateValue Filter) {
    RenderTexture(Texture, TktVertexBuffer::Create3D(PaintRectF), Filter);
}

void TktContextBase::RenderTexture(const std::shared_ptr<IktTexture>& Texture,
                                   const TktVectorRectF& PaintRect, const TktVectorRectF& DstRect,
                                   bool UseShrinkFilter, bool AlphaOnly, int32_t Mask) {
    const auto quad = TktVertexBuffer::Create3D(FDims->ScreenToWorldPaint(PaintRect));
    ResetWorldMatrix();
    // The reset has to come before the call below, which sets blend and stage states for the mask
    // and alpha modes; a later reset would wipe them out.
    ResetStates();
    RenderTexture(Texture, quad, DstRect, UseShrinkFilter, AlphaOnly, Mask, 255);
}

void TktContextBase::RenderTexture(const std::shared_ptr<IktTexture>& Texture,
                                   const TktVertexBuffer& VerticesList, const TktVectorRectF& DstRect,
                                   bool UseShrinkFilter, bool AlphaOnly, int32_t Mask, int32_t Alpha) {
    // The source contributes nothing itself and only scales what is already in the target. For a
    // target value of 0.8 and a source value of 0.25, mask 1 leaves 0.8 * 0.25 = 0.2 and mask 2
    // leaves 0.8 * 0.75 = 0.6. These states are not restored on return.
    if (Mask == 1 || Mask == 2) {
        SetRenderState(RS::rsSrcBlend, RV::rsvBlendZero);
        SetRenderState(RS::rsDstBlend, Mask == 1 ? RV::rsvBlendSrcColor : RV::rsvBlendInvSrcColor);
    }
    if (AlphaOnly) {
        // With the blend operation off, the draw replaces the target. The colour stage selects the
        // texture's alpha as its only input, so the alpha channel ends up as visible colour.
        SetRenderState(RS::rsBlendOp, RV::rsvBlendOpNone);
        SetTextureStageState(TS::tssColorOp, KTTextureStage::OpSelectArg1);
        SetTextureStageState(TS::tssColorArg1, KTTextureStage::ArgTextureAlpha);
        SetTextureStageState(TS::tssAlphaOp, KTTextureStage::OpOff);
    }
    // DstRect serves only to measure the reduction; the position comes from the vertices. Both
    // directions must shrink: 400 by 300 onto 200 by 100 gives 2 and 3 and uses the filter, while
    // 400 by 100 onto 200 by 100 gives 2 and 1 and takes the ordinary path below.
    if (UseShrinkFilter && Mask == 0 && FShrinkFilter && Texture) {
        const double x = Texture->Width() / static_cast<double>(DstRect.Width);
        const double y = Texture->Height() / static_cast<double>(DstRect.Height);
        if (x > 1.0 && y > 1.0) {
            auto& shrink = *FShrinkFilter;
            shrink.SetFilterValuesAsTexture(u"SrcTexture", Texture);
            shrink.SetFilterValuesAsFloat(u"DistX", static_cast<float>(x));
            shrink.SetFilterValuesAsFloat(u"DistY", static_cast<float>(y));
            shrink.SetFilterValuesAsInteger(u"Alpha", Alpha);
            // The pooled source must not stay held by the filter after this draw.
            TFinally release{[&] { shrink.ReleaseTextures(); }};
            if (shrink.BeginPass(0)) {
                // This guard sits in the inner scope, so the pass ends before the outer guard
                // releases the filter's textures.
                TFinally endPass{[&] { shrink.EndPass(); }};
                DrawPrimitive(TPrimitivesKind::Triangles, VerticesList);
            }
            return;
        }
    }
    SetTexture(0, Texture);
    TFinally unbind{[&] { SetTexture(0, nullptr); }};
    DrawPrimitive(TPrimitivesKind::Triangles, VerticesList);
}

void TktContextBase::PaintTexture(const TktVectorRectF& PaintRect, const std::shared_ptr<IktTexture>& Texture,
                                  TAlphaColor FillColor, bool Filtered, int32_t Rotation,
                                  const TktVectorRectF& RotationRect, bool aIsFlipped) {
    const TktVectorRectF p = FDims->ScreenToWorldPaint(PaintRect);
    ResetWorldMatrix();
    ResetStates();
    // The matrices act on world coordinates, so the centre is converted as well. RotationRect is
    // separate from PaintRect so that several pieces of one figure can turn about a common centre.
    const TPointF centre = FDims->ScreenToWorldPaint(RotationRect).CenterPoint();
    TMatrix3D world = FDims->WorldMatrix();
    // With row vectors the factor added last acts last, so the quad is flipped first and turned
    // afterwards. Swapping the two steps would make a flipped image turn the opposite way.
    if (aIsFlipped)
        world = world * p.GetAngleYMatrix3D(180, centre);
    if (Rotation != 0)
        world = world * TktVectorRectF::GetAngleMatrix3D(Rotation, centre);
    FDims->SetWorldMatrix(world);
    auto quad = TktVertexBuffer::Create3D(p);
    // Zero means no fill, and the texture is drawn with the states ResetStates left. Otherwise the
    // colour comes from the vertices and the alpha is the product of both alphas: texture alpha
    // 0.5 with fill alpha 0.5 gives 0.25.
    if (FillColor != 0) {
        quad.SetColor(FillColor);
        SetRenderState(RS::rsAlphaBlend, RV::rsvTrue);
        SetRenderState(RS::rsSrcBlend, RV::rsvBlendSrcAlpha);
        SetRenderState(RS::rsDstBlend, RV::rsvBlendInvSrcAlpha);
        // Alpha gets its own factors so that an opaque target stays opaque. With source alpha 0.25
        // over target alpha 1, the result is 0.25 + 1 * 0.75 = 1. The colour factors would give
        // 0.25 * 0.25 + 0.75 = 0.8125 instead.
        SetRenderState(RS::rsSeparateAlphaBlend, RV::rsvTrue);
        SetRenderState(RS::rsSrcBlendAlpha, RV::rsvBlendOne);
        SetRenderState(RS::rsDstBlendAlpha, RV::rsvBlendInvSrcAlpha);
        SetTextureStageState(TS::tssColorOp, KTTextureStage::OpSelectArg1);
        SetTextureStageState(TS::tssColorArg1, KTTextureStage::ArgDiffuse);
        SetTextureStageState(TS::tssAlphaOp, KTTextureStage::OpModulate);
        SetTextureStageState(TS::tssAlphaArg1, KTTextureStage::ArgTexture);
        SetTextureStageState(TS::tssAlphaArg2, KTTextureStage::ArgDiffuse);
    }
    RenderTexture(Texture, quad,
                  Filtered ? TktSamplerStateValue::tsampv_Linear : TktSamplerStateValue::tsampv_Point);
}

void TktContextBase::DoPaintFrame(float X1, float Y1, float X2, float Y2, TAlphaColor Color, float PenWidth) {
    TktVectorRectF r = TktVectorRectF::Create(X1, Y1, X2, Y2);
    // Corners may arrive in any order. After the growth below the frame lies around the given
    // rectangle and not over it: corners (10, 10) and (20, 20) with pen width 2 give an outer box
    // from 8 to 22, and the top bar covers 8 to 10.
    r.NormalizeRect();
    r.Inflate(PenWidth, PenWidth);
    const float left = r.Left, top = r.Top, right = r.GetRight(), bottom = r.GetBottom();
    const TktVectorRectF bars[4] = {
        TktVectorRectF::Create(left, top, right, top + PenWidth),
        TktVectorRectF::Create(left, bottom - PenWidth, right, bottom),
        TktVectorRectF::Create(left, top, left + PenWidth, bottom),
        TktVectorRectF::Create(right - PenWidth, top, right, bottom),
    };
    for (const auto& bar : bars)
        PaintTexture(bar, nullptr, Color, true, 0, r, false);
}

void TktContextBase::DoPaintLine(float X1, float Y1, float X2, float Y2, TAlphaColor Color, float PenWidth) {
    TktVectorRectF r = TktVectorRectF::Create(X1, Y1, X2, Y2);
    r.NormalizeRect();
    // The box grows across the direction of the line, by the pen width on each side: from (10, 50)
    // to (90, 50) with pen width 1 it covers y from 49 to 51. The shape is always an upright box,
    // so endpoints that differ in both coordinates fill their whole bounding box.
    if (X1 != X2)
        r.Inflate(0, PenWidth);
    if (Y1 != Y2)
        r.Inflate(PenWidth, 0);
    PaintTexture(r, nullptr, Color, true, 0, r, false);
}

void TktContextBase::FillRectOpaque(TAlphaColor Color, const TktVectorRectF& Rect) {
    if (RenderTarget())
        FillRect(Color, Rect, false);
}

void TktContextBase::FillRectBlended(TAlphaColor Color, const TktVectorRectF& Rect) {
    FillRect(Color, Rect, true);
}

void TktContextBase::FillRect(TAlphaColor Color, const TktVectorRectF& Rect, bool Blended) {
    // The state is captured before the resets below overwrite it and is restored on every way out.
    // PaintTexture does not do this and leaves its world matrix and states behind.
    auto state = SaveState();
    TFinally restore{[&] { RestoreState(state); }};
    ResetWorldMatrix();
    ResetStates();
    auto quad = TktVertexBuffer::Create3D(FDims->ScreenToWorldPaintNPA(Rect));
    quad.SetColor(Color);
    if (Blended) {
        SetRenderState(RS::rsAlphaBlend, RV::rsvTrue);
        SetRenderState(RS::rsSrcBlend, RV::rsvBlendSrcAlpha);
        SetRenderState(RS::rsDstBlend, RV::rsvBlendInvSrcAlpha);
        SetRenderState(RS::rsBlendOp, RV::rsvBlendOpAdd);
    } else {
        // With blending off, the fill overwrites the target instead of mixing with it. Turning off
        // depth testing and culling ensures that neither earlier depth values nor the winding of
        // the quad can suppress it.
        SetRenderState(RS::rsZEnable, RV::rsvZFalse);
        SetRenderState(RS::rsAlphaBlend, RV::rsvFalse);
        SetRenderState(RS::rsCullMode, RV::rsvCullNone);
    }
    // No texture is bound for this draw, so the colour stage must take its value from the
    // vertices, where SetColor has put the fill colour.
    SetTextureStageState(TS::tssColorOp, KTTextureStage::OpSelectArg1);
    SetTextureStageState(TS::tssColorArg1, KTTextureStage::ArgDiffuse);
    RenderTexture(nullptr, quad, TktSamplerStateValue::tsampv_Point);
}
