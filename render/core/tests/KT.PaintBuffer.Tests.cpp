/*
 * Checks the paint buffer, which hands frames to a paint handler on another thread and keeps only
 * the newest one waiting, and the frame data it carries. The log records what the handler saw and
 * can hold the first paint, so that a test decides what arrives in the meantime. The frame data is
 * built from raw pixels, from a bitmap and from a texture, and is turned into a texture or mapped
 * memory.
 */
#include "render/core/KT.PaintBuffer.h"

#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Records the frames painted; the first paint can be held until released.
struct TPaintLog {
    std::mutex Mutex;
    std::condition_variable Cond;
    std::vector<uint32_t> Stamps;
    std::vector<uint8_t*> Buffers;
    bool HoldFirst = false;
    bool Holding = false;
    bool Released = false;

    // The handler keeps a pointer to this log, so the log must outlive the buffer. The tests
    // declare the log first, and locals are destroyed in reverse order.
    TktPaintBufferOnPaintEvent Handler() {
        return [this](const std::shared_ptr<IktPaintBufferData>& Data) {
            std::unique_lock lock(Mutex);
            // Stamps is still empty only during the first paint, so later frames pass straight
            // through.
            if (HoldFirst && Stamps.empty()) {
                Holding = true;
                Cond.notify_all();
                // Waiting gives up the mutex, which lets WaitHolding and Release take it. The time
                // limit ends the hold even if a failed test never releases it.
                Cond.wait_for(lock, std::chrono::seconds(10), [this] { return Released; });
            }
            Stamps.push_back(Data->GetTimeStamp());
            Buffers.push_back(Data->GetBuffer());
            Cond.notify_all();
        };
    }
    bool WaitFor(size_t Count) {
        std::unique_lock lock(Mutex);
        return Cond.wait_for(lock, std::chrono::seconds(10), [&] { return Stamps.size() >= Count; });
    }
    // Returns once the first paint is inside the handler. From then on an added frame has to wait,
    // and the test does not depend on timing.
    void WaitHolding() {
        std::unique_lock lock(Mutex);
        ASSERT_TRUE(Cond.wait_for(lock, std::chrono::seconds(10), [this] { return Holding; }));
    }
    void Release() {
        std::lock_guard lock(Mutex);
        Released = true;
        Cond.notify_all();
    }
};

} // namespace

TEST(KTPaintBuffer, AFrameArrivingWhileAnotherWaitsReplacesIt) {
    TPaintLog log;
    log.HoldFirst = true;
    TktPaintBuffer buffer(16);
    buffer.SetOnPaint(log.Handler());
    const uint8_t pixels[8] = {};
    buffer.AddFrame(1, 2, TPixelFormat::BGRA, pixels, 4, 1);
    log.WaitHolding();
    buffer.AddFrame(1, 2, TPixelFormat::BGRA, pixels, 4, 2);
    // Frame 1 is held in the handler and frame 2 is waiting, so frame 3 takes the place of 2 and
    // the stamps read 1, 3.
    buffer.AddFrame(1, 2, TPixelFormat::BGRA, pixels, 4, 3);
    log.Release();
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_TRUE(buffer.WaitForPaint());
    std::lock_guard lock(log.Mutex);
    EXPECT_EQ(log.Stamps, (std::vector<uint32_t>{1, 3}));
}

TEST(KTPaintBuffer, AFrameFromPixelsKeepsACopyAndBecomesATextureOfAnyContext) {
    std::vector<uint8_t> pixels(4 * 2 * 3, 0x5A);
    auto data = std::make_shared<TktPaintBufferData>(2, 3, TPixelFormat::BGRA, pixels.data(), 8, 7);
    // Wiping the source after the frame is built tells a copy from a kept pointer: a pointer would
    // now read 0 instead of 0x5A.
    pixels.assign(pixels.size(), 0);
    ASSERT_NE(data->GetBuffer(), nullptr);
    EXPECT_EQ(data->GetBuffer()[5], 0x5A);
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    std::shared_ptr<IktTexture> texture;
    EXPECT_EQ(data->CreateTexture(context, texture), nullptr);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 2u);
    EXPECT_EQ(dynamic_cast<TFakeTexture&>(*texture).Pixels[5], 0x5A);
}

TEST(KTPaintBuffer, ABitmapFrameTravelsEncodedAndIsDecodedIntoATexture) {
    TktBitmap bitmap(4, 2);
    bitmap.Clear(0xFF336699);
    TktPaintBufferData data(bitmap, 5);
    // The buffer holds an encoded stream and not rows of pixels, so there is no pixel format to
    // report.
    EXPECT_EQ(data.GetFormat(), TPixelFormat::None);
    EXPECT_EQ(data.GetWidth(), 4);
    EXPECT_GT(data.GetPitch(), 0); // the length of the encoded stream
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    std::shared_ptr<IktTexture> texture;
    data.CreateTexture(context, texture);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 4u);
    EXPECT_EQ(texture->Height(), 2u);
    const auto& pixels = dynamic_cast<TFakeTexture&>(*texture).Pixels;
    ASSERT_GE(pixels.size(), 4u);
    // The colour 0xFF336699 is alpha, red, green, blue from the top byte down. In BGRA memory
    // order blue comes first, giving 0x99, 0x66, 0x33.
    EXPECT_EQ(pixels[0], 0x99);
    EXPECT_EQ(pixels[1], 0x66);
    EXPECT_EQ(pixels[2], 0x33);
}

TEST(KTPaintBuffer, OneFrameQueuedIntoTwoBuffersIsMappedOnce) {
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    auto surface = context->CreateTexture2(
        4, 4, TPixelFormat::BGRA, {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
    ASSERT_TRUE(surface);
    std::shared_ptr<IktPaintBufferData> frame = std::make_shared<TktPaintBufferData>(surface, 9);
    TPaintLog first, second;
    TktPaintBuffer a(16), b(16);
    a.SetOnPaint(first.Handler());
    b.SetOnPaint(second.Handler());
    a.AddFrame(frame);
    b.AddFrame(frame);
    ASSERT_TRUE(first.WaitFor(1) && second.WaitFor(1));
    ASSERT_NE(first.Buffers[0], nullptr);
    // Equal addresses mean that the second buffer used the mapping made for the first. The frame
    // is still locked after both paints.
    EXPECT_EQ(first.Buffers[0], second.Buffers[0]);
    EXPECT_NE(frame->GetLockedRect(), nullptr);
}

TEST(KTPaintBuffer, FlushDropsTheWaitingFrame) {
    TPaintLog log;
    log.HoldFirst = true;
    TktPaintBuffer buffer(16);
    buffer.SetOnPaint(log.Handler());
    const uint8_t pixels[4] = {};
    buffer.AddFrame(1, 1, TPixelFormat::BGRA, pixels, 4, 1);
    log.WaitHolding();
    buffer.AddFrame(1, 1, TPixelFormat::BGRA, pixels, 4, 2);
    // The flush has to come before the release; otherwise frame 2 could be painted first.
    buffer.FlushBuffers();
    log.Release();
    ASSERT_TRUE(log.WaitFor(1));
    // Waiting until the buffer has finished makes sure that frame 2 is gone and not merely late.
    EXPECT_TRUE(buffer.WaitForPaint());
    std::lock_guard lock(log.Mutex);
    EXPECT_EQ(log.Stamps, std::vector<uint32_t>{1});
}
