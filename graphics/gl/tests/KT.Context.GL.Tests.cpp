#include "base/core/KT.Utf8.h"
#include "graphics/context/KT.ContextVertex.h"
#include "graphics/context/KT.TextureToBitmap.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr TAlphaColor Black = 0xFF000000, White = 0xFFFFFFFF, Red = 0xFFFF0000, Green = 0xFF00FF00,
                      Blue = 0xFF0000FF;

TktVectorRectF R(float L, float T, float W, float H) {
    return TktVectorRectF::Create(TPointF{L, T}, W, H);
}

// 2x2 BGRA: red, green / blue, white.
std::vector<uint8_t> Quadrants() {
    return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
}

#define REQUIRE_GL(T)                                                                                        \
    if (!(T).Ok)                                                                                             \
    GTEST_SKIP() << "no GL 3.3 core context"

TEST(ContextGL, ClearAndExactFillEdges) {
    TGLTarget t(64, 64);
    REQUIRE_GL(t);
    EXPECT_FALSE(t.Context->DeviceCaps().Contains(TktContextCap::ccSharedHandleSupport));
    EXPECT_FALSE(t.Context->IsPixelCenterAligned());
    t.Context->FillRectOpaque(Green, R(10, 10, 20, 20));
    struct TCase {
        int X, Y;
        TAlphaColor Expected;
    } cases[] = {{10, 10, Green}, {29, 29, Green}, {9, 10, Black},
                 {10, 9, Black},  {30, 29, Black}, {29, 30, Black}};
    const auto pixels = t.Read();
    for (const auto& c : cases)
        EXPECT_TRUE(Near(pixels[c.Y * 64 + c.X], c.Expected, 0)) << c.X << "," << c.Y;
}

TEST(ContextGL, TextureOrientationFlipRotationAndScissor) {
    struct TCase {
        const char* Name;
        bool Flipped;
        int32_t Rotation;
        TktVectorRectF Scissor;
        TAlphaColor TopLeft, TopRight, BottomLeft, BottomRight;
    } cases[] = {
        {"plain", false, 0, {}, Red, Green, Blue, White},
        {"flipped", true, 0, {}, Green, Red, White, Blue},
        // The rotation turns about the vertical axis through the centre, as the flip does.
        {"half turn", false, 180, {}, Green, Red, White, Blue},
        {"scissor left half", false, 0, R(0, 0, 32, 64), Red, Black, Blue, Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLTarget t(64, 64);
        REQUIRE_GL(t);
        auto texture = t.Texture(2, 2, TPixelFormat::BGRA, Quadrants());
        t.Context->SetViewPortPost(c.Scissor);
        t.Context->PaintTexture(R(0, 0, 64, 64), texture, 0, false, c.Rotation, R(0, 0, 64, 64), c.Flipped);
        const auto p = t.Read();
        EXPECT_TRUE(Near(p[5 * 64 + 5], c.TopLeft));
        EXPECT_TRUE(Near(p[5 * 64 + 58], c.TopRight));
        EXPECT_TRUE(Near(p[58 * 64 + 5], c.BottomLeft));
        EXPECT_TRUE(Near(p[58 * 64 + 58], c.BottomRight));
    }
}

TEST(ContextGL, FlipAndHalfTurnCancel) {
    TGLTarget t(64, 64);
    REQUIRE_GL(t);
    auto texture = t.Texture(2, 2, TPixelFormat::BGRA, Quadrants());
    t.Context->PaintTexture(R(0, 0, 64, 64), texture, 0, false, 180, R(0, 0, 64, 64), true);
    EXPECT_TRUE(Near(t.At(5, 5), Red));
    EXPECT_TRUE(Near(t.At(58, 58), White));
    // A quarter turn about the vertical axis shows the quad edge-on: nothing.
    t.Context->Clear(Black);
    t.Context->PaintTexture(R(0, 0, 64, 64), texture, 0, false, 90, R(0, 0, 64, 64), false);
    EXPECT_TRUE(Near(t.At(5, 5), Black));
}

TEST(ContextGL, MasksAlphaOnlyAndBlendedFills) {
    struct TCase {
        const char* Name;
        TAlphaColor Clear;
        std::vector<uint8_t> Pixel; // 1x1 BGRA
        int32_t Mask;
        bool AlphaOnly;
        TAlphaColor Expected;
    } cases[] = {
        {"mask 1 keeps the source colour share", 0xFF808080, {0, 0, 255, 255}, 1, false, 0xFF800000},
        {"mask 2 keeps the rest", 0xFF808080, {0, 0, 255, 255}, 2, false, 0x00008080},
        {"alpha only, opaque", Black, {0, 0, 255, 255}, 0, true, White},
        {"alpha only, transparent", Black, {0, 0, 0, 0}, 0, true, Black},
        {"premultiplied half over white", White, {0, 0, 128, 128}, 0, false, 0xFFFF7F7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLTarget t(16, 16);
        REQUIRE_GL(t);
        t.Context->Clear(c.Clear);
        auto texture = t.Texture(1, 1, TPixelFormat::BGRA, c.Pixel);
        t.Context->RenderTexture(texture, R(0, 0, 16, 16), R(0, 0, 16, 16), false, c.AlphaOnly, c.Mask);
        EXPECT_TRUE(Near(t.At(8, 8), c.Expected));
    }
    TGLTarget t(16, 16);
    REQUIRE_GL(t);
    t.Context->FillRectBlended(0x80FF0000, R(0, 0, 16, 16));
    EXPECT_TRUE(Near(t.At(3, 3), 0xBF800000, 2)); // alpha blends with the colour factors too
}

// A draw onto a target cleared to transparent black writes its source without reading the target
// back; every other draw still blends.
TEST(ContextGL, DrawsOntoATargetClearedTransparentBlendAsOverIt) {
    const std::vector<uint8_t> halfRed{0, 0, 128, 128}, halfGreen{0, 128, 0, 128}; // premultiplied BGRA
    const TAlphaColor halfGreenOverHalfRed = 0xC0408000, halfGreenOverRed = 0xFF7F8000;
    struct TCase {
        const char* Name;
        std::function<void(TGLTarget&)> Before; // after the clear, before the half green
        TAlphaColor Expected;                   // at (4, 8)
    } cases[] = {
        {"nothing: the source as it is", [](TGLTarget&) {}, 0x80008000},
        {"a draw",
         [&](TGLTarget& T) {
             T.Context->RenderTexture(T.Texture(1, 1, TPixelFormat::BGRA, halfRed), R(0, 0, 16, 16),
                                      R(0, 0, 16, 16), false, false, 0);
         },
         halfGreenOverHalfRed},
        {"a copy",
         [](TGLTarget& T) {
             std::vector<uint8_t> red;
             for (int i = 0; i < 16 * 16; ++i)
                 red.insert(red.end(), {0, 0, 255, 255});
             T.Context->CopyTo(T.Target, T.Texture(16, 16, TPixelFormat::BGRA, red));
         },
         halfGreenOverRed},
        {"an upload",
         [](TGLTarget& T) {
             const std::vector<TAlphaColor> red(16 * 16, Red);
             T.Context->UpdateTexture(T.Target, red.data(), 16 * 4);
         },
         halfGreenOverRed},
        {"a clear of part of it", [](TGLTarget& T) { T.Context->Clear(Red, R(0, 0, 8, 16)); },
         halfGreenOverRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLTarget t(16, 16);
        REQUIRE_GL(t);
        t.Context->Clear(0);
        c.Before(t);
        t.Context->RenderTexture(t.Texture(1, 1, TPixelFormat::BGRA, halfGreen), R(0, 0, 16, 16),
                                 R(0, 0, 16, 16), false, false, 0);
        EXPECT_TRUE(Near(t.At(4, 8), c.Expected));
    }
    // Two quads of one draw that overlap: the second blends over the first.
    TGLTarget t(16, 16);
    REQUIRE_GL(t);
    t.Context->Clear(0);
    TktVertexBuffer quads;
    quads.SetLength(8);
    const TktVertexBuffer left =
        TktVertexBuffer::Create3D(t.Context->Dims()->ScreenToWorldPaint(R(0, 0, 12, 16)));
    const TktVertexBuffer right =
        TktVertexBuffer::Create3D(t.Context->Dims()->ScreenToWorldPaint(R(4, 0, 12, 16)));
    for (int32_t i = 0; i < 4; ++i) {
        quads[i] = left[i];
        quads[4 + i] = right[i];
    }
    t.Context->ResetWorldMatrix();
    t.Context->ResetStates();
    t.Context->RenderTexture(t.Texture(1, 1, TPixelFormat::BGRA, halfGreen), quads,
                             TktSamplerStateValue::tsampv_Point);
    EXPECT_TRUE(Near(t.At(2, 8), 0x80008000));
    EXPECT_TRUE(Near(t.At(8, 8), 0xC000C000)) << "the overlap";
    // A blend that takes a share of the source: over transparent black it is that share.
    TGLTarget f(16, 16);
    REQUIRE_GL(f);
    f.Context->Clear(0);
    f.Context->FillRectBlended(0x80FF0000, R(0, 0, 16, 16));
    EXPECT_TRUE(Near(f.At(3, 3), 0x40800000, 2));
}

TEST(ContextGL, TextureStageCodes) {
    // Colour fills go through the texture-stage program with the vertex colour.
    TGLTarget t(32, 32);
    REQUIRE_GL(t);
    t.Context->PaintTexture(R(4, 4, 8, 8), nullptr, Blue, true, 0, R(4, 4, 8, 8), false);
    t.Context->PaintFrame(16, 16, 27, 27, Red, 1);
    t.Context->PaintLine(0, 30, 31, 30, Green, 1);
    EXPECT_TRUE(Near(t.At(6, 6), Blue));
    EXPECT_TRUE(Near(t.At(3, 3), Black));
    EXPECT_TRUE(Near(t.At(15, 20), Red));   // the frame's left bar
    EXPECT_TRUE(Near(t.At(21, 21), Black)); // inside the frame
    EXPECT_TRUE(Near(t.At(10, 30), Green));

    // Modulate: texture times a factor colour.
    TGLTarget m(8, 8);
    REQUIRE_GL(m);
    auto texture = m.Texture(1, 1, TPixelFormat::BGRA, {255, 255, 255, 255});
    using TS = TktTextureStageState;
    m.Context->ResetStates();
    m.Context->SetTFactorColor(0xFF408000);
    m.Context->SetTextureStageState(TS::tssColorOp, 2);
    m.Context->SetTextureStageState(TS::tssColorArg1, 16);
    m.Context->SetTextureStageState(TS::tssColorArg2, 8);
    m.Context->RenderTexture(texture,
                             TktVertexBuffer::Create3D(m.Context->Dims()->ScreenToWorldPaint(R(0, 0, 8, 8))),
                             TktSamplerStateValue::tsampv_Point);
    EXPECT_TRUE(Near(m.At(4, 4), 0xFF408000));
}

TEST(ContextGL, ShrinkAveragesWhatItCovers) {
    TGLTarget t(64, 64);
    REQUIRE_GL(t);
    ASSERT_TRUE(t.Context->DeviceCaps().Contains(TktContextCap::ccShrinkFilter));
    std::vector<uint8_t> stripes(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                stripes[(y * 256 + x) * 4 + c] = (x % 2 == 0 || c == 3) ? 255 : 0;
    auto texture = t.Texture(256, 256, TPixelFormat::BGRA, stripes);
    t.Context->RenderTexture(texture, R(0, 0, 64, 64), R(0, 0, 64, 64), true, false, 0);
    EXPECT_TRUE(Near(t.At(20, 20), 0xFF808080, 3));
    EXPECT_TRUE(Near(t.At(40, 33), 0xFF808080, 3));
}

TEST(ContextGL, FormatsUploadDrawAndLockInTheirOwnLayout) {
    struct TCase {
        TPixelFormat Format;
        std::vector<uint8_t> Pixel;
        TAlphaColor Clear, Expected;
    } cases[] = {
        {TPixelFormat::BGRA, {0x10, 0x20, 0x30, 0xFF}, Black, 0xFF302010},
        {TPixelFormat::RGBA, {0x30, 0x20, 0x10, 0xFF}, Black, 0xFF302010},
        {TPixelFormat::RGB, {0x30, 0x20, 0x10}, Black, 0xFF302010},
        {TPixelFormat::BGR, {0x10, 0x20, 0x30}, Black, 0xFF302010},
        {TPixelFormat::BGR_565, {0x00, 0xF8}, Black, Red},
        {TPixelFormat::L, {0x80}, Black, 0xFF808080},
        {TPixelFormat::A, {0x80}, White, 0xFF7F7F7F},
        {TPixelFormat::LA, {0x80, 0xFF}, Black, 0xFF808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        TGLTarget t(8, 8);
        REQUIRE_GL(t);
        t.Context->Clear(c.Clear);
        auto texture = t.Texture(1, 1, c.Format, c.Pixel);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->PixelFormat(), c.Format);
        t.Context->PaintTexture(R(0, 0, 8, 8), texture, 0, false, 0, R(0, 0, 8, 8), false);
        EXPECT_TRUE(Near(t.At(4, 4), c.Expected));
        auto lock = texture->LockRect(nullptr, TktTextureLockFlag::tlfReadOnly);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->Pitch(), static_cast<int32_t>(c.Pixel.size()));
        EXPECT_EQ(std::vector<uint8_t>(lock->Data(), lock->Data() + c.Pixel.size()), c.Pixel);
    }
}

TEST(ContextGL, LockFlags) {
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    auto texture = t.Texture(2, 1, TPixelFormat::BGRA, {1, 2, 3, 4, 5, 6, 7, 8});
    {
        auto lock = texture->LockRect(nullptr, TktTextureLockFlag::tlfDiscard);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->Data()[0], 0); // not read down
        lock->Data()[0] = 9;
        lock->Data()[4] = 5;
    }
    {
        auto lock = texture->LockRect(nullptr, TktTextureLockFlag::tlfReadOnly);
        EXPECT_EQ(lock->Data()[0], 9); // written back
        lock->Data()[0] = 42;
    }
    const TRect second{1, 0, 2, 1};
    auto lock = texture->LockRect(&second, {});
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->Data()[0], 5);
    EXPECT_EQ(lock->Pitch(), 4);
    lock.reset();
    EXPECT_EQ(texture->LockRect(nullptr, TktTextureLockFlag::tlfReadOnly)->Data()[0],
              9); // read-only kept nothing
    const TRect outside{5, 5, 9, 9};
    EXPECT_EQ(texture->LockRect(&outside, {}), nullptr);
}

TEST(ContextGL, CopiesBetweenTexturesAndBitmaps) {
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    auto source = t.Texture(2, 2, TPixelFormat::BGRA, Quadrants());
    auto whole = t.Context->CreateTexture2(2, 2, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    source->CopyTo(whole);
    TktBitmap bitmap(2, 2);
    whole->CopyTo(TktBitmapObject(bitmap));
    EXPECT_EQ(bitmap.GetPixel(0, 0), Red);
    EXPECT_EQ(bitmap.GetPixel(1, 1), White);

    auto part = t.Context->CreateTexture2(3, 3, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    t.Context->CopyTo(part, source, TRect{1, 1, 2, 2}, TPoint{2, 0});
    TktBitmap partBitmap(3, 3);
    part->CopyTo(TktBitmapObject(partBitmap));
    EXPECT_EQ(partBitmap.GetPixel(2, 0), White);
    EXPECT_EQ(partBitmap.GetPixel(0, 0), 0u);

    TktBitmap scaled(4, 4); // another size: resampled through a lock
    source->CopyTo(TktBitmapObject(scaled));
    EXPECT_TRUE(Near(scaled.GetPixel(0, 0), Red, 40));

    TBitmapSurface surface; // a bitmap surface is a destination as a bitmap is
    surface.SetSize(2, 2, TPixelFormat::BGRA);
    whole->CopyTo(TktBitmapObject(surface));
    uint32_t first = 0, last = 0;
    std::memcpy(&first, surface.ScanLine(0), 4);
    std::memcpy(&last, surface.ScanLine(1) + 4, 4);
    EXPECT_EQ(first, Red);
    EXPECT_EQ(last, White);

    auto grey = t.Texture(1, 1, TPixelFormat::L, {0x40});
    TktBitmap fromGrey;
    ASSERT_TRUE(TextureToBitmap(grey, fromGrey, TktVideoAlphaChannelMode::acmAuto, false));
    EXPECT_EQ(fromGrey.Width(), 1);
    EXPECT_TRUE(Near(fromGrey.GetPixel(0, 0), 0xFF404040, 1));
    EXPECT_FALSE(TextureToBitmap(nullptr, fromGrey, TktVideoAlphaChannelMode::acmAuto, false));
}

TEST(ContextGL, TextureMadeOnOneThreadDrawsOnAnother) {
    TGLTarget t(16, 16);
    REQUIRE_GL(t);
    std::shared_ptr<IktTexture> texture;
    std::thread maker([&] {
        texture = t.Texture(1, 1, TPixelFormat::BGRA, {0, 255, 0, 255});
        KTGL::ReleaseThreadContext();
    });
    maker.join();
    ASSERT_TRUE(texture);
    t.Context->PaintTexture(R(0, 0, 16, 16), texture, 0, false, 0, R(0, 0, 16, 16), false);
    EXPECT_TRUE(Near(t.At(8, 8), Green));

    // And a target drawn on a render thread is read on this one.
    std::thread render([&] {
        t.Context->Clear(Blue);
        t.Context->EndScene();
        KTGL::ReleaseThreadContext();
    });
    render.join();
    EXPECT_TRUE(Near(t.At(1, 1), Blue));
}

TEST(ContextGL, SharingIsRefusedAndHugeTexturesFail) {
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    EXPECT_EQ(t.Context->CreateTexture2(4, 4, TPixelFormat::BGRA,
                                        {TktResourceType::rtTexture, TktResourceType::rtShareable}, nullptr),
              nullptr);
    EXPECT_EQ(t.Context->CreateTexture2(1u << 20, 4, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr),
              nullptr);
    EXPECT_EQ(t.Context->CreateTexture2(0, 4, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr),
              nullptr);
    EXPECT_EQ(t.Context->VertRetrace(), 60u);
}

TEST(ContextGL, WindowlessSwapChainDrawsIntoItsTexture) {
    RegisterContextGL();
    auto context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
    context->SetPacing(false);
    auto handle = std::make_shared<TktGLHandle>();
    handle->UpdateNativeBounds(20, 10, 2, false);
    context->InitParams()->SetOutputHandle(handle);
    if (!context->InitContext(nullptr))
        GTEST_SKIP() << "no GL 3.3 core context";
    auto chain = context->SwapChain();
    ASSERT_TRUE(chain);
    auto texture = chain->Texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 40u);
    EXPECT_EQ(texture->Height(), 20u);
    ASSERT_TRUE(context->BeginScene());
    context->Clear(Red);
    context->EndScene();
    EXPECT_TRUE(context->Present(false));
    TktBitmap bitmap(40, 20);
    texture->CopyTo(TktBitmapObject(bitmap));
    EXPECT_EQ(bitmap.GetPixel(39, 19), Red);
    handle->UpdateNativeBounds(30, 10, 1, false);
    ASSERT_TRUE(context->BeginScene());
    EXPECT_EQ(chain->Texture()->Width(), 30u); // re-created at the new size
}

} // namespace

namespace {

// ---- Faults -----------------------------------------------------------------------------------

TEST(ContextGL, ChangingTheHandleWhileTheBackBufferIsRecreatedKeepsTheLockOrder) {
    // A render thread re-creates its swap chain's back buffer, reading the handle's window and
    // size under the swap chain's lock, while the main thread changes the handle, which makes the
    // swap chain drop the old window. A handle that called its swap chain under its monitor would
    // deadlock here, and the ranked locks end the process.
    RegisterContextGL();
    auto context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
    context->SetPacing(false);
    auto handle = TktGLHandle::CreateFromHandle(1, false); // no window of this process
    handle->UpdateNativeBounds(16, 8, 1, false);
    context->InitParams()->SetOutputHandle(handle);
    if (!context->InitContext(nullptr))
        GTEST_SKIP() << "no GL 3.3 core context";
    // Changes go on until the render thread has begun a number of scenes meanwhile, most on a back
    // buffer re-created since a change (a present may then find it dropped); bounded, in case it
    // begins none.
    constexpr int Scenes = 100, MaxChanges = 100000;
    std::atomic<bool> done{false};
    std::atomic<int> scenes{0};
    std::thread render([&] {
        while (!done.load())
            if (context->BeginScene()) {
                ++scenes;
                context->Clear(Red);
                context->EndScene();
                context->Present(false);
            }
        KTGL::ReleaseThreadContext();
    });
    uint64_t last = 1;
    for (int i = 0; i < MaxChanges && scenes.load() < Scenes; ++i)
        handle->SetHandle(++last);
    done = true;
    render.join();
    EXPECT_GE(scenes.load(), Scenes);
    EXPECT_EQ(handle->Handle(), last);
    ASSERT_TRUE(context->BeginScene());
    EXPECT_EQ(context->SwapChain()->Texture()->Width(), 16u);
    context->EndScene();
    EXPECT_TRUE(context->Present(false));
}

TEST(ContextGL, TwoContextsOnOneThreadDrawIntoTheirOwnTargets) {
    // A child output on its master's thread: the GL context, and with it the bound framebuffer
    // and viewport, is the thread's; each context must still draw into its own target.
    TGLTarget a(64, 64), b(16, 16);
    REQUIRE_GL(a);
    REQUIRE_GL(b);
    const TAlphaColor colours[] = {Red, Green, Blue, White};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        a.Context->Clear(colours[i]);
        b.Context->Clear(colours[(i + 1) % 4]);
        a.Context->FillRectOpaque(colours[(i + 2) % 4], R(32, 32, 32, 32));
        b.Context->FillRectOpaque(colours[(i + 3) % 4], R(8, 8, 8, 8));
        EXPECT_TRUE(Near(a.At(1, 1), colours[i]));
        EXPECT_TRUE(Near(a.At(62, 62), colours[(i + 2) % 4])); // past b's 16x16 viewport
        EXPECT_TRUE(Near(b.At(1, 1), colours[(i + 1) % 4]));
        EXPECT_TRUE(Near(b.At(12, 12), colours[(i + 3) % 4]));
    }
}

// Two threads taking turns by a counter, each wait bounded.
class TTurns {
public:
    // Waits until the counter reaches At; false after ten seconds.
    bool WaitFor(int At) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FCount >= At; });
    }
    void Set(int Value) {
        {
            std::lock_guard guard(FLock);
            FCount = Value;
        }
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCount = 0;
};

TEST(ContextGL, ReaderOnAnotherContextSeesTheFencedWriteAndNoLater) {
    // A preview samples the frames an output renders into pooled targets: the writer's thread
    // takes a target from its context's pool each turn, draws a new colour into it and hands it
    // over; the reader's thread samples it into its own target and lets it go, before or after
    // its end of scene, while its sampling may not have run on the GPU yet. The writer's next
    // turn may get the same texture back: its write must come after that read.
    struct TCase {
        const char* Name;
        bool EndSceneBeforeRelease;
    } cases[] = {{"released before the end of scene", false}, {"released after the end of scene", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLTarget writer(4, 4), reader(16, 16);
        REQUIRE_GL(writer);
        REQUIRE_GL(reader);
        constexpr int Turns = 40;
        auto colour = [](int K) {
            return 0xFF000000u | ((K * 37u) & 0xFF) << 16 | ((K * 91u) & 0xFF) << 8 | ((K * 53u) & 0xFF);
        };
        std::mutex slotLock;
        std::shared_ptr<IktTexture> slot; // the frame handed over
        TTurns written, released;         // the last turn written; the last turn let go
        std::thread writing([&] {
            TInterfaceList client;
            for (int k = 1; k <= Turns && released.WaitFor(k - 1); ++k) {
                auto frame = writer.Context->GetRenderTargetFromBuffer(32, 32, client);
                auto previous = writer.Context->SetRenderTarget(frame);
                writer.Context->Clear(colour(k));
                writer.Context->RestoreRenderTarget(previous);
                {
                    std::lock_guard guard(slotLock);
                    slot = std::move(frame);
                }
                written.Set(k);
            }
            KTGL::ReleaseThreadContext();
        });
        int wrong = 0;
        std::thread reading([&] {
            for (int k = 1; k <= Turns && written.WaitFor(k); ++k) {
                std::shared_ptr<IktTexture> frame;
                {
                    std::lock_guard guard(slotLock);
                    frame = std::move(slot);
                }
                reader.Context->PaintTexture(R(0, 0, 16, 16), frame, 0, false, 0, R(0, 0, 16, 16), false);
                if (c.EndSceneBeforeRelease)
                    reader.Context->EndScene();
                frame.reset();
                released.Set(k);
                if (k < Turns && !written.WaitFor(k + 1))
                    break;
                for (TAlphaColor pixel : reader.Read())
                    if (!Near(pixel, colour(k), 0)) {
                        ++wrong;
                        break;
                    }
            }
            KTGL::ReleaseThreadContext();
        });
        writing.join();
        reading.join();
        EXPECT_EQ(wrong, 0) << "of " << Turns << " reads";
    }
}

// A one-pass filter of one GLSL program: an effect, or a plain pixel shader.
class TProgramFilter : public TktContextFilter {
public:
    TProgramFilter(const std::string& Code, bool Effect) {
        TContextShaderSource source;
        SetShaderSourceCode(source, TContextShaderArch::GLSL330, Code);
        FPassCount = 1;
        if (Effect)
            FShaders.push_back(std::make_shared<TktContextShader>(TContextShaderKind::PixelShader,
                                                                  std::vector<TContextShaderSource>{source}));
        else
            FShaders.push_back(std::make_shared<TktContextShaderShader>(
                TContextShaderKind::PixelShader, std::vector<TContextShaderSource>{source}));
    }
};

TEST(ContextGL, ShaderCompileErrorsReachTheCaller) {
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    struct TCase {
        const char* Name;
        bool Effect;
        std::string Code;
        std::u16string Expected; // part of the error text
    } cases[] = {
        {"effect", true,
         "#version 330 core\n#ifdef FRAGMENT_STAGE\nout vec4 FragColor;\n"
         "void main() { FragColor = undeclaredColour; }\n#endif\n",
         u"undeclaredColour"},
        {"pixel shader", false,
         "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0) +; }\n",
         u"fragment stage: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto filter = std::make_shared<TProgramFilter>(c.Code, c.Effect);
        EXPECT_FALSE(filter->InitFilter(t.Context));
        EXPECT_NE(filter->ErrorText().find(c.Expected), std::u16string::npos)
            << KTStr::ToUTF8(filter->ErrorText());
    }
}

TEST(ContextGL, PendingForeignGLErrorDoesNotFailTextureCreation) {
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    ASSERT_TRUE(KTGL::MakeCurrent());
    glEnable(0x7FFF); // other code on this thread leaves GL_INVALID_ENUM pending
    EXPECT_TRUE(t.Context->CreateTexture2(8, 8, TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr));
}

TEST(ContextGL, SamplersWithoutBindingSampleApart) {
    TGLTarget t(8, 8);
    REQUIRE_GL(t);
    auto filter =
        std::make_shared<TProgramFilter>("#version 330 core\n#ifdef FRAGMENT_STAGE\n"
                                         "in vec2 vTexCoord0;\nout vec4 FragColor;\n"
                                         "uniform sampler2D First;\nuniform sampler2D Second;\n"
                                         "void main() {\n"
                                         "    FragColor = vec4(texture(First, vTexCoord0).r,\n"
                                         "                     texture(Second, vTexCoord0).g, 0.0, 1.0);\n"
                                         "}\n#endif\n",
                                         true);
    ASSERT_TRUE(filter->InitFilter(t.Context)) << KTStr::ToUTF8(filter->ErrorText());
    auto red = t.Texture(1, 1, TPixelFormat::BGRA, {0, 0, 255, 255});
    auto green = t.Texture(1, 1, TPixelFormat::BGRA, {0, 255, 0, 255});
    ASSERT_TRUE(filter->BeginPass(0));
    filter->SetShaderVariable(TContextShaderKind::PixelShader, u"First", red);
    filter->SetShaderVariable(TContextShaderKind::PixelShader, u"Second", green);
    t.Context->DrawPrimitive(TPrimitivesKind::Triangles,
                             TktVertexBuffer::Create3D(t.Context->Dims()->ScreenToWorldPaint(R(0, 0, 8, 8))));
    filter->EndPass();
    EXPECT_TRUE(Near(t.At(4, 4), 0xFFFFFF00)); // red from the first, green from the second
}

TEST(ContextGL, AStoredProgramsSamplerNamesAreScannedWithoutRecursion) {
    // The sampler check reads the text of a program from a file: a name of 100,000 letters once
    // overflowed the stack in a recursive pattern. Compiling it fails or not; the check holds.
    TGLTarget t(4, 4);
    REQUIRE_GL(t);
    const std::string name(100000, 'S');
    auto filter = std::make_shared<TProgramFilter>(
        "#version 330 core\n#extension GL_ARB_shading_language_420pack : require\n#ifdef FRAGMENT_STAGE\n"
        "layout(binding = 0) uniform sampler2D " +
            name +
            ";\nout vec4 FragColor;\n"
            "void main() { FragColor = vec4(1.0); }\n#endif\n",
        true);
    filter->InitFilter(t.Context);
    SUCCEED();
}

} // namespace
