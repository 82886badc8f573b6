#include "graphics/gl/KT.GLPlatform.h"

#include "base/threading/KT.MainThread.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWindow>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace KTGL {

namespace {

struct TDeferred {
    std::vector<GLuint> Textures, Programs, Shaders;
    std::vector<GLsync> Syncs;
};

struct TGroup {
    std::mutex Lock;
    bool Chosen = false;
    TPlatform Kind = TPlatform::None;
    // EGL
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLConfig Config = nullptr;
    EGLContext Root = EGL_NO_CONTEXT;
    // Qt
    QOpenGLContext* QtRoot = nullptr;
    TDeferred Deferred;
    std::atomic<uint64_t> Serials{0};
};

TGroup& Group() {
    static TGroup* group = new TGroup; // lives to the end of the process: threads may outlive statics
    return *group;
}

QSurfaceFormat CoreFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0); // the render thread paces itself
    format.setAlphaBufferSize(8);
    return format;
}

const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};

bool InitEGL(TGroup& G) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    G.Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (G.Display == EGL_NO_DISPLAY || !eglInitialize(G.Display, nullptr, nullptr))
        return false;
    if (!eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(G.Display, configAttribs, &G.Config, 1, &count) || count == 0)
        G.Config = nullptr; // EGL_KHR_no_config_context
    G.Root = eglCreateContext(G.Display, G.Config, EGL_NO_CONTEXT, ContextAttribs);
    return G.Root != EGL_NO_CONTEXT;
}

bool InitQt(TGroup& G) {
    G.QtRoot = new QOpenGLContext;
    G.QtRoot->setFormat(CoreFormat());
    if (!G.QtRoot->create() || G.QtRoot->format().version() < qMakePair(3, 3)) {
        delete G.QtRoot;
        G.QtRoot = nullptr;
        return false;
    }
    return true;
}

// Called with the group lock held.
void Choose(TGroup& G) {
    if (G.Chosen)
        return;
    G.Chosen = true;
    const bool xcb = QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb");
    if (xcb)
        G.Kind = InitQt(G) ? TPlatform::Qt : TPlatform::None;
    else
        G.Kind = InitEGL(G) ? TPlatform::EGL : TPlatform::None;
}

// The thread's GL context with what it owns.
struct TThreadState {
    TThreadContext Context;
    EGLContext EGL = EGL_NO_CONTEXT;
    std::unique_ptr<QOpenGLContext> Qt;
    QOffscreenSurface* Surface = nullptr;
    bool Objects = false;

    ~TThreadState() { Destroy(); }

    void Destroy() {
        TGroup& g = Group();
        if (EGL != EGL_NO_CONTEXT) {
            if (eglGetCurrentContext() == EGL)
                DeleteObjects();
            eglMakeCurrent(g.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(g.Display, EGL);
            EGL = EGL_NO_CONTEXT;
        }
        if (Qt) {
            if (QOpenGLContext::currentContext() == Qt.get())
                DeleteObjects();
            Qt->doneCurrent();
            Qt.reset();
        }
        if (Surface) {
            // A surface belongs to the main thread, which deletes it.
            QOffscreenSurface* surface = std::exchange(Surface, nullptr);
            if (TThread::IsMainThread())
                delete surface;
            else
                TThread::Queue(nullptr, [surface] { delete surface; });
        }
        Objects = false;
    }

    void DeleteObjects() {
        if (!Objects)
            return;
        glDeleteFramebuffers(1, &Context.DrawFBO);
        glDeleteFramebuffers(1, &Context.ReadFBO);
        glDeleteVertexArrays(1, &Context.VAO);
        glDeleteBuffers(1, &Context.VBO);
        glDeleteBuffers(1, &Context.IBO);
        Context = {};
        Objects = false;
    }
};

thread_local std::unique_ptr<TThreadState> GThread;

void RunDeferred() {
    TDeferred work;
    {
        TGroup& g = Group();
        std::lock_guard guard(g.Lock);
        std::swap(work, g.Deferred);
    }
    if (!work.Textures.empty())
        glDeleteTextures(static_cast<GLsizei>(work.Textures.size()), work.Textures.data());
    for (GLuint p : work.Programs)
        glDeleteProgram(p);
    for (GLuint s : work.Shaders)
        glDeleteShader(s);
    for (GLsync s : work.Syncs)
        glDeleteSync(s);
}

void MakeObjects(TThreadState& State) {
    if (State.Objects)
        return;
    TThreadContext& c = State.Context;
    glGenFramebuffers(1, &c.DrawFBO);
    glGenFramebuffers(1, &c.ReadFBO);
    glGenVertexArrays(1, &c.VAO);
    glGenBuffers(1, &c.VBO);
    glGenBuffers(1, &c.IBO);
    c.Serial = Group().Serials.fetch_add(1) + 1;
    State.Objects = true;
}

bool CreateThreadContext(TThreadState& State) {
    TGroup& g = Group();
    if (g.Kind == TPlatform::EGL) {
        eglBindAPI(EGL_OPENGL_API); // the bound API is per thread
        State.EGL = eglCreateContext(g.Display, g.Config, g.Root, ContextAttribs);
        return State.EGL != EGL_NO_CONTEXT;
    }
    if (g.Kind != TPlatform::Qt)
        return false;
    State.Qt = std::make_unique<QOpenGLContext>();
    State.Qt->setFormat(CoreFormat());
    State.Qt->setShareContext(g.QtRoot);
    if (!State.Qt->create())
        return false;
    auto makeSurface = [&State] {
        State.Surface = new QOffscreenSurface;
        State.Surface->setFormat(CoreFormat());
        State.Surface->create();
    };
    if (TThread::IsMainThread())
        makeSurface();
    else
        TThread::Synchronize(nullptr, TThreadProcedure(makeSurface));
    return State.Surface && State.Surface->isValid();
}

TThreadState* EnsureThreadState() {
    TGroup& g = Group();
    {
        std::lock_guard guard(g.Lock);
        Choose(g);
        if (g.Kind == TPlatform::None)
            return nullptr;
    }
    if (!GThread) {
        auto state = std::make_unique<TThreadState>();
        if (!CreateThreadContext(*state))
            return nullptr;
        GThread = std::move(state);
    }
    return GThread.get();
}

} // namespace

TPlatform Platform() {
    TGroup& g = Group();
    std::lock_guard guard(g.Lock);
    Choose(g);
    return g.Kind;
}

TThreadContext* MakeCurrent() {
    TThreadState* state = EnsureThreadState();
    if (!state)
        return nullptr;
    TGroup& g = Group();
    if (state->EGL != EGL_NO_CONTEXT) {
        if (eglGetCurrentContext() != state->EGL &&
            !eglMakeCurrent(g.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, state->EGL))
            return nullptr;
    } else {
        QOpenGLContext* qt = state->Qt.get();
        if ((QOpenGLContext::currentContext() != qt || qt->surface() != state->Surface) &&
            !qt->makeCurrent(state->Surface))
            return nullptr;
    }
    MakeObjects(*state);
    RunDeferred();
    return &state->Context;
}

bool MakeCurrentOnWindow(QWindow* Window) {
    TThreadState* state = EnsureThreadState();
    if (!state || !state->Qt || !Window)
        return false;
    QOpenGLContext* qt = state->Qt.get();
    if (QOpenGLContext::currentContext() != qt || qt->surface() != Window)
        if (!qt->makeCurrent(Window))
            return false;
    MakeObjects(*state);
    RunDeferred();
    return true;
}

void SwapWindow(QWindow* Window) {
    if (GThread && GThread->Qt && Window)
        GThread->Qt->swapBuffers(Window);
}

TThreadContext* ThreadContext() {
    return GThread ? &GThread->Context : nullptr;
}

void ReleaseThreadContext() {
    GThread.reset();
}

namespace {

// True when a context of the group is current on this thread.
bool GroupCurrent() {
    if (!GThread)
        return false;
    if (GThread->EGL != EGL_NO_CONTEXT)
        return eglGetCurrentContext() == GThread->EGL;
    return GThread->Qt && QOpenGLContext::currentContext() == GThread->Qt.get();
}

template <class T>
void Defer(std::vector<T> TDeferred::*List, T Name) {
    TGroup& g = Group();
    std::lock_guard guard(g.Lock);
    (g.Deferred.*List).push_back(Name);
}

} // namespace

void DeleteTexture(GLuint Name) {
    if (Name == 0)
        return;
    if (GroupCurrent())
        glDeleteTextures(1, &Name);
    else
        Defer(&TDeferred::Textures, Name);
}

void DeleteProgram(GLuint Name) {
    if (Name == 0)
        return;
    if (GroupCurrent())
        glDeleteProgram(Name);
    else
        Defer(&TDeferred::Programs, Name);
}

void DeleteShader(GLuint Name) {
    if (Name == 0)
        return;
    if (GroupCurrent())
        glDeleteShader(Name);
    else
        Defer(&TDeferred::Shaders, Name);
}

void DeleteSync(GLsync Sync) {
    if (!Sync)
        return;
    if (GroupCurrent())
        glDeleteSync(Sync);
    else
        Defer(&TDeferred::Syncs, Sync);
}

GLint MaxTextureSize() {
    if (!MakeCurrent())
        return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

std::string RendererName() {
    if (!MakeCurrent())
        return {};
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

} // namespace KTGL
