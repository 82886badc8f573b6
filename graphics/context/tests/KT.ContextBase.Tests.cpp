#include "base/core/KT.Exceptions.h"
#include "base/test/KT.ServiceScope.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.Canvas.h"
#include "graphics/context/tests/KT.FakeContext.h"

#include "base/test/KT.ServeUntil.h"
#include "base/threading/KT.MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

using RS = TktRenderState;
using RV = TktRenderStateValues;

std::shared_ptr<TFakeContext> ValidContext() {
    auto context = TFakeContext::Create();
    EXPECT_TRUE(context->InitContext(nullptr));
    return context;
}

TktVectorRectF R(float L, float T, float W, float H) {
    return TktVectorRectF::Create(TPointF{L, T}, W, H);
}

// ---- Faults -----------------------------------------------------------------------------------

TEST(ContextBase, RefreshRateReadsSixtyWhenUnknown) {
    auto context = TFakeContext::Create();
    EXPECT_EQ(context->VertRetrace(), 60u); // before any device
    EXPECT_EQ(context->VertRetractInterval(), 16u);
    context->DeviceOK = false;
    EXPECT_FALSE(context->InitContext(nullptr)); // a failed start: still no rate
    EXPECT_EQ(context->VertRetractInterval(), 16u);
    context->Rate = 75;
    EXPECT_EQ(context->VertRetractInterval(), 13u);
}

TEST(ContextBase, ShrinkDrawLetsThePoolReuseAndFreeItsSource) {
    auto context = ValidContext();
    TInterfaceList client;
    auto texture = context->GetTextureFromBuffer(400, 400, TktResourceType::rtTexture, client);
    ASSERT_TRUE(texture);
    context->RenderTexture(texture, TktVertexBuffer::Create3D(R(0, 0, 1, 1)), R(0, 0, 100, 100), true, false,
                           0, 255);
    ASSERT_EQ(context->DrawnWith.back(), "shrink");
    EXPECT_EQ(context->ShrinkFilter()->GetFilterValuesAsTexture(u"SrcTexture"), nullptr);
    // Reusable: only the pool holds it once the caller lets go.
    IktTexture* raw = texture.get();
    texture.reset();
    context->DrawnTextures.clear();
    TInterfaceList other;
    auto again = context->GetTextureFromBuffer(400, 400, TktResourceType::rtTexture, other);
    EXPECT_EQ(again.get(), raw);
    // Freeable: no client list and no holder, so the next request of any size drops it.
    again.reset();
    client.Clear();
    other.Clear();
    TInterfaceList third;
    context->GetTextureFromBuffer(8, 8, TktResourceType::rtTexture, third);
    EXPECT_EQ(context->TextureBuffer().Count(), 1);
}

TEST(ContextResource, PoolNeverHandsOutAHeldTextureTwice) {
    // Renderer threads share a context's pool: a texture goes to one holder at a time.
    auto context = ValidContext();
    std::mutex heldLock;
    std::set<IktTexture*> held;
    std::atomic<int> twice{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            TInterfaceList client;
            for (int i = 0; i < 3000; ++i) {
                auto texture = context->GetRenderTargetFromBuffer(16, 16, client);
                ASSERT_TRUE(texture);
                {
                    std::lock_guard guard(heldLock);
                    if (!held.insert(texture.get()).second)
                        ++twice;
                }
                std::lock_guard guard(heldLock);
                held.erase(texture.get());
                texture.reset(); // released only once it left the held set
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(twice.load(), 0);
    EXPECT_LE(context->RTTextureBuffer().Count(), 6);
}

TEST(ContextResource, LockOrderHoldsWhenSwapChainsActivateAndRecreate) {
    // Setting the main swap chain holds the context's monitor and takes the swap chain's lock;
    // a scene's start re-creates a resized swap chain's back buffer under the swap chain's lock
    // and registers the texture with the context. The ranked locks end the process if the second
    // takes the context's monitor.
    auto context = ValidContext();
    auto handle = std::make_shared<TFakeHandle>();
    handle->UpdateNativeBounds(20, 10, 1, false);
    auto first = std::dynamic_pointer_cast<TFakeSwapChain>(context->CreateSwapChain(handle, false, false));
    auto second = std::dynamic_pointer_cast<TFakeSwapChain>(context->CreateSwapChain(handle, false, false));
    ASSERT_TRUE(first && second);
    first->WantBackBuffer = second->WantBackBuffer = true;
    for (int i = 0; i < 4; ++i) {
        auto& chain = i % 2 ? second : first;
        context->SetMainSwapChain(chain);
        chain->Resize(static_cast<float>(30 + i), 10, 1);
        const int creations = chain->Creations;
        ASSERT_TRUE(context->BeginScene());
        EXPECT_EQ(context->SwapChain(), chain);
        EXPECT_EQ(chain->Creations, creations + 1); // re-created at the new size
        EXPECT_TRUE(chain->BackBuffer);
    }
}

// The output is resized from the main thread 500 times while the render thread draws: the
// context's dimensions change only on the render thread, at a scene's start (the thread
// sanitizer reports a size written by the resize itself), and the last size is the one drawn.
TEST(ContextResource, AResizeWhileRenderingReachesTheDimsOnlyAtTheNextScene) {
    auto context = ValidContext();
    auto handle = std::make_shared<TFakeHandle>();
    handle->UpdateNativeBounds(20, 10, 1, false);
    auto chain = std::dynamic_pointer_cast<TFakeSwapChain>(context->CreateSwapChain(handle, false, false));
    ASSERT_TRUE(chain);
    context->SetMainSwapChain(chain);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        float seen = 0;
        while (!done.load()) {
            if (context->BeginScene()) {
                seen += context->Dims()->ActualScreenWidth();
                context->EndScene();
            }
            ++frames;
        }
        EXPECT_GT(seen, 0);
    });
    for (int i = 0; i < 500; ++i) {
        handle->UpdateNativeBounds(static_cast<float>(100 + i % 7), 50, 1, false);
        if (i % 50 == 0) {
            const int before = frames.load();
            EXPECT_TRUE(ServeUntil([&] { return frames.load() > before; }));
        }
    }
    done = true;
    render.join();
    ASSERT_TRUE(context->BeginScene());
    EXPECT_FLOAT_EQ(context->Dims()->ActualScreenWidth(), 100 + 499 % 7);
    EXPECT_EQ(chain->Width(), static_cast<uint32_t>(100 + 499 % 7));
    context->EndScene();
}

TEST(ContextResource, SwitchingToNativePaintingWhileTheSwapChainIsRecreatedKeepsTheLockOrder) {
    // A render thread re-creates its swap chain, reading the handle's size under the swap chain's
    // lock, while the main thread switches handles to native painting. A handle that called its
    // swap chain under its monitor would deadlock here, and the ranked locks end the process.
    auto context = ValidContext();
    auto first = std::make_shared<TFakeHandle>();
    auto chain = std::dynamic_pointer_cast<TFakeSwapChain>(context->CreateSwapChain(first, false, false));
    ASSERT_TRUE(chain);
    context->SetMainSwapChain(chain);
    // The handles are given the swap chain first: that resizes it, which is the render thread's.
    constexpr int Switches = 200;
    std::vector<std::shared_ptr<TFakeHandle>> handles;
    for (int i = 0; i < Switches; ++i) {
        handles.push_back(std::make_shared<TFakeHandle>());
        handles.back()->CanPaintNatively = true;
        handles.back()->SetSwapChain(chain);
    }
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        for (int i = 0; !done.load(); ++i) {
            chain->Resize(static_cast<float>(20 + i % 2), 10, 1);
            if (context->BeginScene()) {
                context->EndScene();
                frames += context->Present(false) ? 1 : 0;
            }
        }
    });
    for (auto& handle : handles) {
        chain->SetHandle(handle);
        const int seen = frames.load();
        EXPECT_TRUE(handle->SwitchToFMXNativePainting([] {}));
        EXPECT_EQ(chain->Handle(), handle);                            // the swap chain is handed back
        EXPECT_TRUE(ServeUntil([&] { return frames.load() > seen; })); // re-created meanwhile
    }
    done = true;
    render.join();
    EXPECT_GT(chain->Creations, 1);
}

// ---- Reset state machine ----------------------------------------------------------------------

TEST(ContextBase, ResetOffTheMainThreadIsQueuedOnce) {
    auto context = ValidContext();
    int changed = 0;
    context->SetOnDeviceChanged([&](IInterface*) { ++changed; });
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(context->Reset());
    });
    worker.join();
    EXPECT_EQ(context->Count("CreateDevice"), 0);
    EXPECT_TRUE(ServeUntil([&] { return changed == 1; }));
    CheckSynchronize(20);
    EXPECT_EQ(context->Count("CreateDevice"), 1);
    EXPECT_EQ(changed, 1);
}

TEST(ContextBase, ResetNowWaitsForTheMainThread) {
    auto context = ValidContext();
    std::atomic<int> result{-1};
    std::thread worker([&] { result = context->ResetNow() ? 1 : 0; });
    EXPECT_TRUE(ServeUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(context->Count("CreateDevice"), 1);
}

TEST(ContextBase, ResetLowReleasesVolatileResourcesAndGivesUpWhileStillLost) {
    auto context = ValidContext();
    auto target = context->CreateTexture2(
        4, 4, TPixelFormat::BGRA, {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
    auto plain = context->CreateTexture2(4, 4, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    auto& fakeTarget = dynamic_cast<TFakeTexture&>(*target);
    auto& fakePlain = dynamic_cast<TFakeTexture&>(*plain);
    EXPECT_TRUE(context->Reset());
    EXPECT_TRUE(fakeTarget.Released);
    EXPECT_TRUE(fakeTarget.Recreated);
    EXPECT_FALSE(fakePlain.Released);
    int changed = 0;
    context->SetOnDeviceChanged([&](IInterface*) { ++changed; });
    context->NeedsReset = true;
    EXPECT_FALSE(context->ResetLow());
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(context->BeginScene());
}

// ---- States -----------------------------------------------------------------------------------

TEST(ContextBase, FilterSamplerFansOutAndDirectFiltersOnlyCache) {
    auto context = ValidContext();
    context->AppliedSamplers.clear();
    context->SetSamplerState(TktSamplerState::tsamp_MinFilter, TktSamplerStateValue::tsampv_Point);
    EXPECT_TRUE(context->AppliedSamplers.empty());
    EXPECT_EQ(context->FilterState(), TktSamplerStateValue::tsampv_Linear);
    context->SetSamplerState(TktSamplerState::tsamp_Filter, TktSamplerStateValue::tsampv_Point);
    const std::vector<TktSamplerState> fanned{
        TktSamplerState::tsamp_MagFilter, TktSamplerState::tsamp_MinFilter, TktSamplerState::tsamp_MipFilter};
    EXPECT_EQ(context->AppliedSamplers, fanned);
    EXPECT_EQ(context->FilterState(), TktSamplerStateValue::tsampv_Point);
    EXPECT_EQ(context->SetFilterState(TktSamplerStateValue::tsampv_Linear),
              TktSamplerStateValue::tsampv_Point);
}

TEST(ContextBase, TheShrinkFilterCapFollowsTheInstalledOption) {
    auto context = ValidContext();
    ASSERT_NE(context->ShrinkFilter(), nullptr);
    {
        TServiceScope<TktContextOptions> none(nullptr);
        EXPECT_TRUE(context->DeviceCaps().Contains(TktContextCap::ccShrinkFilter));
        EXPECT_THROW(SetShrinkFilterAllowed(false), EKTException);
    }
    TServiceScope<TktContextOptions> options(std::make_shared<TktContextOptions>());
    SetShrinkFilterAllowed(false);
    EXPECT_FALSE(context->DeviceCaps().Contains(TktContextCap::ccShrinkFilter));
    SetShrinkFilterAllowed(true);
    EXPECT_TRUE(context->DeviceCaps().Contains(TktContextCap::ccShrinkFilter));
}

TEST(ContextBase, SaveDuringAPassEndsItAndRestoreBeginsItAgain) {
    auto context = ValidContext();
    auto filter = context->ShrinkFilter();
    ASSERT_TRUE(filter->BeginPass(0));
    context->SetRenderState(RS::rsSrcBlend, RV::rsvBlendZero);
    context->Log.clear();
    auto state = context->SaveState();
    EXPECT_TRUE(context->Logged("EndPass"));
    EXPECT_EQ(context->CurrentFilter(), filter);
    context->SetRenderState(RS::rsSrcBlend, RV::rsvBlendOne);
    context->RestoreState(state);
    EXPECT_EQ(state, nullptr);
    EXPECT_TRUE(context->Logged("BeginPass 0"));
    EXPECT_EQ(context->CurrentFilter(), filter);
    auto again = context->SaveState();
    EXPECT_EQ(again->RenderStateList[RS::rsSrcBlend], RV::rsvBlendZero);
    context->RestoreState(again);
    filter->EndPass();
}

TEST(ContextBase, TextureStageFilterOnlyForNonPlainSettings) {
    struct TCase {
        uint32_t ColorOp, ColorArg1, AlphaOp, AlphaArg1;
        const char* Expected;
    } cases[] = {
        {1, 16, 0, 16, "default"},       {0, 16, 0, 16, "default"},       {1, 16, 1, 16, "default"},
        {1, 4, 0, 16, "texture-stage"},  {1, 48, 0, 16, "texture-stage"}, {2, 16, 0, 16, "texture-stage"},
        {1, 16, 2, 16, "texture-stage"}, {1, 16, 1, 4, "texture-stage"},
    };
    auto context = ValidContext();
    for (const auto& c : cases) {
        using TS = TktTextureStageState;
        context->SetTextureStageState(TS::tssColorOp, c.ColorOp);
        context->SetTextureStageState(TS::tssColorArg1, c.ColorArg1);
        context->SetTextureStageState(TS::tssAlphaOp, c.AlphaOp);
        context->SetTextureStageState(TS::tssAlphaArg1, c.AlphaArg1);
        context->DrawPrimitive(TPrimitivesKind::Triangles, TktVertexBuffer::Create3D(R(0, 0, 1, 1)));
        EXPECT_EQ(context->DrawnWith.back(), c.Expected)
            << c.ColorOp << "/" << c.ColorArg1 << " " << c.AlphaOp << "/" << c.AlphaArg1;
    }
}

TEST(ContextBase, ShrinkOnlyWhenSmallerBothWaysAndUnmasked) {
    struct TCase {
        float DstW, DstH;
        int32_t Mask;
        bool UseShrink;
        const char* Expected;
    } cases[] = {
        {100, 100, 0, true, "shrink"},  {100, 100, 1, true, "default"},  {100, 100, 2, true, "default"},
        {400, 100, 0, true, "default"}, {100, 100, 0, false, "default"}, {500, 500, 0, true, "default"},
    };
    auto context = ValidContext();
    auto texture = context->CreateTexture2(400, 400, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    for (const auto& c : cases) {
        context->ResetStates();
        context->RenderTexture(texture, TktVertexBuffer::Create3D(R(0, 0, 1, 1)), R(0, 0, c.DstW, c.DstH),
                               c.UseShrink, false, c.Mask, 255);
        EXPECT_EQ(context->DrawnWith.back(), c.Expected) << c.DstW << "x" << c.DstH << " mask " << c.Mask;
    }
    EXPECT_EQ(context->Stage0, nullptr); // unbound after each draw
}

TEST(ContextBase, ShrinkSendsItsVariables) {
    auto context = ValidContext();
    auto texture = context->CreateTexture2(400, 400, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    context->Variables.clear();
    context->RenderTexture(texture, TktVertexBuffer::Create3D(R(0, 0, 1, 1)), R(0, 0, 100, 100), true, false,
                           0, 128);
    for (const char* name : {"MVPMatrix", "WorldViewProj", "SrcTexture", "DistanceX", "DistanceY",
                             "SrcPixelSizeX", "SrcPixelSizeY", "Alpha"})
        EXPECT_NE(std::find(context->Variables.begin(), context->Variables.end(), name),
                  context->Variables.end())
            << name;
}

TEST(ContextBase, ViewPortMissingEveryQuadDrawsAnEmptyList) {
    auto context = ValidContext();
    context->Dims()->SetScreenSize(100, 100, 1);
    context->SetViewPort(R(0, 0, 10, 10));
    const auto world = context->Dims()->ScreenToWorldPaint(R(50, 50, 20, 20));
    context->DrawPrimitive(TPrimitivesKind::Triangles, TktVertexBuffer::Create3D(world));
    EXPECT_EQ(context->LastVertices.Length(), 0);
    context->SetIsPixelCenterAligned(true);
    context->SetViewPort({});
    context->DrawPrimitive(TPrimitivesKind::Triangles, TktVertexBuffer::Create3D(world));
    const TPointF half = context->Dims()->ScreenToWorldPaintDims({0.5f, 0.5f});
    EXPECT_FLOAT_EQ(context->LastVertices[0].X, world.Left - half.X);
    EXPECT_FLOAT_EQ(context->LastVertices[0].Y, world.Top - half.Y);
}

TEST(ContextBase, FillsAndRenderTargets) {
    auto context = ValidContext();
    const int before = context->Draws;
    context->FillRectOpaque(0xFFFF0000, R(0, 0, 10, 10));
    EXPECT_EQ(context->Draws, before); // no render target
    context->SetRenderState(RS::rsSrcBlend, RV::rsvBlendZero);
    context->FillRectBlended(0x80FF0000, R(0, 0, 10, 10));
    EXPECT_EQ(context->Draws, before + 1);
    EXPECT_EQ(context->DrawnWith.back(), "texture-stage");
    auto saved = context->SaveState();
    EXPECT_EQ(saved->RenderStateList[RS::rsSrcBlend], RV::rsvBlendZero);
    EXPECT_EQ(saved->TextureStageStateList[TktTextureStageState::tssColorArg1], 16u);

    auto target = context->CreateTexture2(
        8, 8, TPixelFormat::BGRA, {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
    context->SetViewPort(R(1, 1, 2, 2));
    auto info = context->SetRenderTarget(target);
    EXPECT_TRUE(context->ViewPort().IsEmpty());
    context->SetViewPort(R(3, 3, 2, 2));
    auto same = context->SetRenderTarget(target);
    EXPECT_EQ(same.ViewPort, R(3, 3, 2, 2));
    context->FillRectOpaque(0xFFFF0000, R(0, 0, 10, 10));
    EXPECT_EQ(context->Draws, before + 2);
    context->RestoreRenderTarget(info);
    EXPECT_EQ(context->RenderTarget(), nullptr);
    EXPECT_EQ(context->ViewPort(), R(1, 1, 2, 2));
}

TEST(ContextBase, BoostCountsAndSameDevice) {
    auto context = ValidContext();
    context->BeginBoost();
    context->BeginBoost();
    context->EndBoost();
    EXPECT_EQ(context->Count("BoostOff"), 0);
    context->EndBoost();
    EXPECT_EQ(context->Count("BoostOn"), 1);
    EXPECT_EQ(context->Count("BoostOff"), 1);
    auto other = TFakeContext::Create();
    other->InitContext(context);
    EXPECT_TRUE(context->SameDevice(other));
    EXPECT_TRUE(other->SameDevice(context));
    EXPECT_TRUE(context->SameDevice(context));
    EXPECT_FALSE(context->SameDevice(TFakeContext::Create()));
}

// ---- Resources, pools, swap chains, handles ---------------------------------------------------

TEST(ContextResource, IdsCountUpAndContextsMoveLists) {
    auto a = ValidContext();
    auto b = ValidContext();
    auto t1 = a->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    auto t2 = a->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    EXPECT_EQ(t2->UniqueID(), t1->UniqueID() + 1);
    const int inA = a->ResourceCount();
    auto& own = dynamic_cast<TFakeTexture&>(*t1);
    own.SetContext(a);
    EXPECT_EQ(a->ResourceCount(), inA);
    own.SetContext(b);
    EXPECT_EQ(a->ResourceCount(), inA - 1);
    EXPECT_EQ(t1->Context(), b);
    const int inB = b->ResourceCount();
    t1.reset();
    EXPECT_EQ(b->ResourceCount(), inB - 1);
    a.reset();
    EXPECT_EQ(t2->Context(), nullptr); // the context released and unbound it
    EXPECT_FALSE(t2->Valid());
}

TEST(ContextResource, PoolReusesOnlyUnheldTexturesOfTheSameKind) {
    auto context = ValidContext();
    TInterfaceList first, second;
    auto a = context->GetTextureFromBuffer(16, 16, TktResourceType::rtTexture, first);
    auto b = context->GetTextureFromBuffer(16, 16, TktResourceType::rtTexture, second);
    EXPECT_NE(a, b); // the first is still held
    IktTexture* rawB = b.get();
    a.reset();
    b.reset();
    EXPECT_EQ(context->TextureBuffer().Count(), 2); // the client lists hold both
    auto target = context->GetRenderTargetFromBuffer(16, 16, first);
    EXPECT_NE(target.get(), rawB); // other types never reuse
    TInterfaceList third;
    auto c = context->GetTextureFromBuffer(16, 16, TktResourceType::rtTexture, third);
    EXPECT_EQ(c.get(), rawB); // the newest unheld entry
    EXPECT_EQ(context->TextureBuffer().Count(), 2);
    EXPECT_EQ(first.Count(), 2);
    TInterfaceList again;
    context->GetTextureFromBuffer(16, 16, TktResourceType::rtTexture, again); // c is held: a is next
    EXPECT_EQ(context->TextureBuffer().Count(), 2);
}

TEST(ContextResource, SwapChainSizesRoundAndResizeRecreatesOnActivation) {
    auto context = TFakeContext::Create();
    auto handle = std::make_shared<TFakeHandle>();
    handle->UpdateNativeBounds(2.5f, 0.4f, 1, false);
    context->InitParams()->SetOutputHandle(handle);
    ASSERT_TRUE(context->InitContext(nullptr));
    auto chain = std::dynamic_pointer_cast<TFakeSwapChain>(context->SwapChain());
    ASSERT_TRUE(chain);
    EXPECT_EQ(context->MainSwapChain(), chain);
    EXPECT_EQ(handle->SwapChain(), chain);
    EXPECT_EQ(chain->Creations, 1);
    EXPECT_EQ(chain->Width(), 2u);
    EXPECT_EQ(chain->Height(), 1u);
    int screens = 0;
    context->Dims()->SetOnViewMatrixChanged([&](IInterface*) { ++screens; });
    handle->UpdateNativeBounds(2.5f, 0.4f, 1, false); // unchanged: nothing
    EXPECT_FALSE(chain->WantResize());
    handle->UpdateNativeBounds(640, 480, 1, false);
    EXPECT_TRUE(chain->WantResize());
    chain->Resize(640, 480, 1); // the same size again: no second mark, no dims work
    EXPECT_TRUE(context->BeginScene());
    EXPECT_EQ(chain->Creations, 2);
    EXPECT_FALSE(chain->WantResize());
    EXPECT_EQ(chain->Width(), 640u);
    EXPECT_FLOAT_EQ(context->Dims()->ActualScreenWidth(), 640);
    EXPECT_TRUE(context->Present(false));
    EXPECT_EQ(chain->Presents, 1);
}

TEST(ContextResource, TwoNewTexturesBeforeTheMainThreadRunsGiveOneCall) {
    auto context = ValidContext();
    auto handle = std::make_shared<TFakeHandle>();
    handle->CanPaintNatively = true;
    std::atomic<int> calls{0};
    ASSERT_TRUE(handle->SwitchToFMXNativePainting([&] { ++calls; }));
    auto texture = context->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    std::thread render([&] {
        handle->SetNewTexture(texture);
        handle->SetNewTexture(texture);
    });
    render.join();
    EXPECT_TRUE(ServeUntil([&] { return calls.load() == 1; }));
    CheckSynchronize(20);
    EXPECT_EQ(calls.load(), 1);
    handle->SetNewTexture(texture);
    EXPECT_TRUE(ServeUntil([&] { return calls.load() == 2; }));
}

TEST(ContextResource, HandleEventsAndBounds) {
    auto handle = std::make_shared<TFakeHandle>();
    EXPECT_TRUE(handle->TryLockRenderer());
    handle->SetOnTryLockRenderer([] { return false; });
    EXPECT_FALSE(handle->TryLockRenderer());
    EXPECT_EQ(handle->BKPaintColor(), 0xFF000000u);
    auto context = TFakeContext::Create();
    context->InitParams()->SetOutputHandle(handle);
    ASSERT_TRUE(context->InitContext(nullptr));
    TInterfaceList& list = handle->TextureList();
    list.Add(std::make_shared<TktContextTBParent>());
    handle->UpdateNativeBounds(1, 1, 1, false); // unchanged
    EXPECT_EQ(list.Count(), 1);
    handle->UpdateNativeBounds(1, 1, 1, true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<TFakeSwapChain>(context->SwapChain())->WantResize() == false);
}

TEST(ContextTransfer, BitmapToTextureAndBack) {
    auto context = ValidContext();
    TktBitmap source(3, 2);
    source.Clear(0xFF102030);
    auto texture = context->CreateTexture(TktBitmapObject(source), TktResourceType::rtTexture, nullptr);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 3u);
    EXPECT_EQ(texture->PixelFormat(), TPixelFormat::BGRA);
    TktBitmap back(3, 2);
    texture->CopyTo(TktBitmapObject(back));
    EXPECT_EQ(back.GetPixel(2, 1), 0xFF102030u);
    EXPECT_EQ(context->CreateTexture(TktBitmapObject(), TktResourceType::rtTexture, nullptr), nullptr);
}

// ---- Filters ----------------------------------------------------------------------------------

TEST(ContextFilter, NamedValues) {
    TktFilterShrink filter;
    filter.SetFilterValuesAsFloat(u"distx", 2.5f);
    filter.SetFilterValuesAsInteger(u"Alpha", 7);
    filter.SetFilterValuesAsFloat(u"DistX", 3.5f);
    ASSERT_EQ(filter.Values().size(), 2u);
    EXPECT_EQ(filter.Values()[0].Name, u"distx");
    EXPECT_FLOAT_EQ(filter.GetFilterValuesAsFloat(u"DISTX"), 3.5f);
    EXPECT_EQ(filter.GetFilterValuesAsInteger(u"missing"), 0);
    EXPECT_EQ(filter.GetFilterValuesAsTexture(u"missing"), nullptr);
    EXPECT_FLOAT_EQ(filter.GetFilterValuesAsFloat(u"Alpha"), 7);
    EXPECT_THROW(filter.GetFilterValuesAsColor(u"Alpha"), EInvalidCast);
    auto state = filter.SaveState();
    filter.SetFilterValuesAsInteger(u"Alpha", 9);
    filter.RestoreState(state);
    EXPECT_EQ(filter.GetFilterValuesAsInteger(u"Alpha"), 7);
    EXPECT_EQ(state, nullptr);
}

TEST(ContextFilter, FailingProgramsGiveNoFilterAndLogOnce) {
    auto context = TFakeContext::Create();
    context->FailShaders = true;
    EXPECT_EQ(TktFilterShrink::Create(context), nullptr);
    EXPECT_EQ(TktFilterTextureStage::Create(nullptr), nullptr);
    EXPECT_FALSE(TktFilterShrink().BeginPass(0)); // no context
}

} // namespace

namespace {

class TRecordingCanvas final : public TktCanvas {
public:
    bool BeginScene() override { return true; }
    void EndScene() override {}
    void Clear(TAlphaColor) override {}
    void SetMatrix(const TktCanvasMatrix&) override {}
    void DrawBitmap(const TktBitmap& Source, const TktCanvasRect&, const TktCanvasRect& DstRect, float,
                    bool HighSpeed) override {
        ++Draws;
        LastPixel = Source.GetPixel(0, 0);
        LastDest = DstRect;
        LastHighSpeed = HighSpeed;
    }
    int Draws = 0;
    TAlphaColor LastPixel = 0;
    TktCanvasRect LastDest;
    bool LastHighSpeed = false;
};

TEST(ContextResource, PaintToCanvasConvertsTheNewestFrameAndKeepsItWithoutOne) {
    auto context = ValidContext();
    auto handle = std::make_shared<TFakeHandle>();
    handle->UpdateNativeBounds(30, 20, 1, false);
    TRecordingCanvas canvas;
    handle->PaintToCanvas(canvas);
    EXPECT_EQ(canvas.Draws, 0); // nothing converted yet

    auto frame = context->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    const uint8_t pixels[16] = {0x30, 0x20, 0x10, 0xFF};
    frame->UpdateTexture(pixels, 8);
    handle->SetNewTexture(frame);
    handle->PaintToCanvas(canvas);
    EXPECT_EQ(canvas.Draws, 1);
    EXPECT_EQ(canvas.LastPixel, 0xFF102030u);
    EXPECT_FLOAT_EQ(canvas.LastDest.Right, 30);
    EXPECT_TRUE(canvas.LastHighSpeed);
    EXPECT_EQ(handle->NewTexture(), nullptr);

    // A frame whose context is gone draws nothing and keeps the last picture for later paints.
    auto orphan =
        TFakeContext::Create()->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    handle->SetNewTexture(orphan);
    handle->PaintToCanvas(canvas);
    EXPECT_EQ(canvas.Draws, 1);
    CheckSynchronize(10);
}

} // namespace
