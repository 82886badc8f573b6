// Real windows on Qt's xcb platform (run under xvfb-run): presenting, resizing and destroying a
// window while a render thread presents into it. Without a display every test is skipped.
#include "base/test/KT.TestSupport.h"
#include "base/threading/KT.MainThread.h"
#include "base/types/KT.Base.h"
#include "graphics/context/KT.ContextDims.h"
#include "graphics/gl/KT.Context.GL.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace {

QApplication* App = nullptr;

// Runs Qt's events and the main-thread queue until Done holds or about three seconds passed.
template <class F>
bool Pump(F Done) {
    for (int i = 0; i < 300 && !Done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        CheckSynchronize(5);
    }
    return Done();
}

#define REQUIRE_DISPLAY()                                                                                    \
    if (!App)                                                                                                \
    GTEST_SKIP() << "no X display (the test script runs these under xvfb-run)"

struct TOutput {
    std::unique_ptr<QWidget> Form;
    std::shared_ptr<IktContextHandle> Handle;
    std::shared_ptr<TktContextGL> Context;

    explicit TOutput(int Width, int Height) {
        Form = std::make_unique<QWidget>();
        Form->resize(Width, Height);
        Form->show();
        Handle = TktContextHandle::Create(Form.get(), nullptr, false, false);
        Context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
        Context->SetPacing(false);
        Context->InitParams()->SetOutputHandle(Handle);
    }

    QWindow* Window() { return dynamic_cast<TktGLHandle&>(*Handle).Window(); }

    bool Exposed() {
        return Pump([&] { return Window() && Window()->isExposed(); });
    }

    void Frame(TAlphaColor Color) {
        ASSERT_TRUE(Context->BeginScene());
        Context->Clear(Color);
        Context->EndScene();
        ASSERT_TRUE(Context->Present(true));
    }

    QColor Grab(int X, int Y) {
        QApplication::processEvents();
        const QImage image = Window()->screen()->grabWindow(static_cast<WId>(Handle->Handle())).toImage();
        return image.isNull() ? QColor() : image.pixelColor(X, Y);
    }
};

TEST(GLWindow, PresentsIntoTheWindow) {
    REQUIRE_DISPLAY();
    TOutput out(64, 48);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    EXPECT_EQ(out.Context->VertRetrace(), 60u); // Xvfb reports no usable rate
    out.Frame(0xFFFF0000);
    const QColor red = out.Grab(32, 24);
    EXPECT_EQ(red.red(), 255);
    EXPECT_EQ(red.green(), 0);
    out.Frame(0xFF0000FF);
    EXPECT_EQ(out.Grab(63, 47).blue(), 255);
}

TEST(GLWindow, ResizeRecreatesTheSwapChain) {
    REQUIRE_DISPLAY();
    TOutput out(40, 30);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    auto chain = out.Context->SwapChain();
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->Width(), 40u);
    auto* container = dynamic_cast<TktGLHandle&>(*out.Handle).Container();
    out.Form->resize(100, 70);
    container->resize(100, 70);
    Pump([&] { return out.Window()->width() == 100; });
    out.Handle->UpdateSize(false);
    out.Frame(0xFF00FF00);
    EXPECT_EQ(chain->Width(), 100u);
    EXPECT_EQ(chain->Texture()->Width(), 100u);
    EXPECT_EQ(out.Grab(95, 65).green(), 255);
}

// The output is resized 500 times while a render thread draws into it: every resize reaches the
// context's dimensions on the render thread only (the thread sanitizer reports a size written
// from the main thread), and once the resizes stop the frames have the window's last size.
TEST(GLWindow, ResizingAnOutputWhileItRendersEndsAtTheLastSize) {
    REQUIRE_DISPLAY();
    TOutput out(40, 30);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    auto* container = dynamic_cast<TktGLHandle&>(*out.Handle).Container();
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<int> lastWidth{0};
    std::thread render([&] {
        while (!stop) {
            if (out.Context->BeginScene()) {
                lastWidth = static_cast<int>(out.Context->Dims()->ActualScreenWidth());
                out.Context->Clear(0xFF00FF00);
                out.Context->EndScene();
                out.Context->Present(true);
            }
            ++frames;
        }
        KTGL::ReleaseThreadContext();
    });
    ASSERT_TRUE(Pump([&] { return frames.load() > 2; }));
    for (int i = 0; i < 500; ++i) {
        const int width = 40 + i % 23;
        out.Form->resize(width, 30);
        container->resize(width, 30);
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        out.Handle->UpdateSize(false);
    }
    const int finalWidth = 40 + 499 % 23;
    Pump([&] { return out.Window()->width() == finalWidth; });
    out.Handle->UpdateSize(false);
    const int after = frames.load();
    EXPECT_TRUE(Pump([&] { return frames.load() > after + 2 && lastWidth.load() == finalWidth; }))
        << "last drawn at " << lastWidth.load();
    stop = true;
    render.join();
    EXPECT_EQ(out.Context->SwapChain()->Width(), static_cast<uint32_t>(finalWidth));
}

TEST(GLWindow, DestroyingTheWindowWhilePresentingDoesNotCrash) {
    REQUIRE_DISPLAY();
    TOutput out(64, 48);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        while (!stop) {
            if (out.Context->BeginScene()) {
                out.Context->Clear(frames % 2 ? 0xFFFF0000 : 0xFF0000FF);
                out.Context->EndScene();
                out.Context->Present(true);
            }
            ++frames;
        }
        KTGL::ReleaseThreadContext();
    });
    // The render thread's GL context needs its surface made here first.
    ASSERT_TRUE(Pump([&] { return frames.load() > 5; }));
    out.Handle.reset(); // the context's init parameters still hold it: destroy the window itself
    auto& handle = dynamic_cast<TktGLHandle&>(*out.Context->InitParams()->OutputHandle());
    handle.SetHandle(0);
    const int after = frames.load();
    EXPECT_TRUE(Pump([&] { return frames.load() > after + 5; }));
    stop = true;
    render.join();
    EXPECT_EQ(handle.Window(), nullptr);
}

// Present answers whether the frame reached the window.
TEST(GLWindow, PresentAnswersFalseOnceTheWindowIsGone) {
    REQUIRE_DISPLAY();
    TOutput out(32, 24);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    out.Frame(0xFF00FF00);
    auto& handle = dynamic_cast<TktGLHandle&>(*out.Handle);
    handle.SetHandle(0); // the window is destroyed
    EXPECT_FALSE(out.Context->Present(true));
    // The next frame makes the swap chain anew for the handle, which has no window any more.
    ASSERT_TRUE(out.Context->BeginScene());
    out.Context->Clear(0xFF0000FF);
    out.Context->EndScene();
    EXPECT_FALSE(out.Context->Present(true));
    EXPECT_TRUE(handle.WindowLost());
}

// Swaps that wait for a vertical blank hold up their thread: each window has one render thread.
TEST(GLWindow, ASecondThreadPresentingAWindowIsRefused) {
    REQUIRE_DISPLAY();
    TOutput out(32, 24);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    out.Frame(0xFFFF0000); // this thread presents the window
    TLogCapture log;
    std::atomic<int> result{-1};
    std::thread other([&] {
        result = out.Context->Present(true) ? 1 : 0;
        KTGL::ReleaseThreadContext();
    });
    ASSERT_TRUE(Pump([&] { return result.load() != -1; }));
    other.join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_NE(log.Texts().back().find(u"one render thread"), std::u16string::npos);
    EXPECT_TRUE(out.Context->Present(true)); // the window's own thread goes on
}

// Without threaded GL in Qt's platform, a render thread may not make a window current.
TEST(GLWindow, WithoutThreadedGLOnlyTheMainThreadPresentsIntoWindows) {
    REQUIRE_DISPLAY();
    TOutput out(32, 24);
    ASSERT_TRUE(out.Exposed());
    ASSERT_TRUE(out.Context->InitContext(nullptr));
    TLogCapture log;
    KTGL::OverrideThreadedWindows(false);
    std::atomic<int> result{-1};
    std::thread render([&] {
        result = out.Context->Present(true) ? 1 : 0;
        KTGL::ReleaseThreadContext();
    });
    const bool done = Pump([&] { return result.load() != -1; });
    render.join();
    KTGL::OverrideThreadedWindows(std::nullopt);
    ASSERT_TRUE(done);
    EXPECT_EQ(result.load(), 0);
    bool explained = false;
    for (const std::u16string& text : log.Texts())
        explained |=
            text.find(u"cannot use OpenGL on threads other than the main one") != std::u16string::npos;
    EXPECT_TRUE(explained);
    EXPECT_TRUE(out.Context->Present(true)); // the main thread may, once the render thread has gone
}

// A render thread that drops the last reference to an output handle must not delete the
// window's widgets itself: they belong to the main thread.
TEST(GLWindow, AWindowDroppedOnARenderThreadIsDeletedOnTheMainThread) {
    REQUIRE_DISPLAY();
    auto form = std::make_unique<QWidget>();
    form->resize(32, 24);
    form->show();
    auto handle = TktContextHandle::Create(form.get(), nullptr, false, false);
    QWidget* container = dynamic_cast<TktGLHandle&>(*handle).Container();
    ASSERT_TRUE(container);
    std::atomic<bool> destroyed{false};
    std::atomic<bool> onMainThread{false};
    QObject::connect(
        container, &QObject::destroyed, container,
        [&] {
            onMainThread = TThread::IsMainThread();
            destroyed = true;
        },
        Qt::DirectConnection);
    std::thread render([h = std::move(handle)]() mutable { h.reset(); });
    render.join();
    EXPECT_TRUE(Pump([&] { return destroyed.load(); }));
    EXPECT_TRUE(onMainThread.load());
    EXPECT_TRUE(form->findChildren<QWidget*>().isEmpty());
}

class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        static int argc = 1;
        static char name[] = "graphics_gl_window_tests";
        static char* argv[] = {name, nullptr};
        KTGL::ForceXcbPlatform();
        App = new QApplication(argc, argv);
        RegisterContextGL();
    }
    void TearDown() override {
        KTGL::ReleaseThreadContext();
        delete App;
        App = nullptr;
    }
};

} // namespace

// Under AddressSanitizer, LeakSanitizer reports a block of Mesa's driver once the driver is
// unloaded at exit: keep it loaded. Qt on xcb leaves D-Bus blocks behind.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    testing::InitGoogleTest(&argc, argv);
    KT::TLibraryScope library;
    testing::AddGlobalTestEnvironment(new TAppEnvironment);
    return RUN_ALL_TESTS();
}
