// Real windows on Qt's xcb platform (run under xvfb-run): presenting, resizing and destroying a
// window while a render thread presents into it. Without a display every test is skipped.
#include "base/threading/KT.MainThread.h"
#include "base/types/KT.Base.h"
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

#define REQUIRE_DISPLAY()                                                                                          \
    if (!App)                                                                                                      \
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

class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        static int argc = 1;
        static char name[] = "graphics_gl_window_tests";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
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
