#include "graphics/gl/KT.Context.GL.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/gl/KT.GLX.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

std::string Utf8(const std::u16string& Text) {
    std::string result;
    result.reserve(Text.size());
    for (char16_t c : Text)
        result.push_back(c < 0x80 ? static_cast<char>(c) : '?'); // GLSL names are ASCII
    return result;
}

// The GL blend factor of a render-state value.
GLenum BlendFactor(TktRenderStateValues Value) {
    using RV = TktRenderStateValues;
    switch (Value) {
    case RV::rsvBlendZero:
        return GL_ZERO;
    case RV::rsvBlendOne:
        return GL_ONE;
    case RV::rsvBlendSrcColor:
        return GL_SRC_COLOR;
    case RV::rsvBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case RV::rsvBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case RV::rsvBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case RV::rsvBlendDstColor:
        return GL_DST_COLOR;
    case RV::rsvBlendInvDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case RV::rsvBlendDstAlpha:
        return GL_DST_ALPHA;
    case RV::rsvBlendInvDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return GL_ONE;
    }
}

constexpr std::string_view DefaultFragmentGLSL = R"(#version 330 core
#extension GL_ARB_shading_language_420pack : require
in vec4 vColor;
in vec2 vTexCoord0;
out vec4 FragColor;
uniform int ktHasTexture;
layout(binding = 0) uniform sampler2D Texture0;
void main() {
    FragColor = ktHasTexture != 0 ? texture(Texture0, vTexCoord0) : vColor;
}
)";

// The source with "#define <Stage>" after its version line.
std::string WithStage(const std::string& Source, const char* Stage) {
    const size_t eol = Source.find('\n');
    if (eol == std::string::npos)
        return Source;
    return Source.substr(0, eol + 1) + "#define " + Stage + "\n" + Source.substr(eol + 1);
}

// A vertex stage whose output is mirrored vertically when drawing into a texture: texture row 0
// is the image's top, while GL puts clip-space +1 on the last row.
std::string WithFlip(std::string Source) {
    const size_t at = Source.find("void main()");
    if (at == std::string::npos)
        return Source;
    Source.replace(at, 11, "void kt_user_main()");
    Source += "\nuniform float ktFlipY;\nvoid main() { kt_user_main(); gl_Position.y *= ktFlipY; }\n";
    return Source;
}

// The samplers a source declares with binding 0: they keep unit 0 when others have no binding.
// Scanned by hand, in one pass: the text may come from a file of outside, and a backtracking
// pattern recurses once per character it matches.
std::set<std::string> SamplersBoundToUnit0(const std::string& Source) {
    const std::string_view text(Source);
    const auto isWord = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; };
    const auto spaces = [&](size_t At) {
        while (At < text.size() && std::isspace(static_cast<unsigned char>(text[At])))
            ++At;
        return At;
    };
    // The position past Word at At, possibly after spaces (at least one when Spaced); npos if absent.
    const auto word = [&](size_t At, std::string_view Word, bool Spaced) {
        const size_t at = spaces(At);
        if ((Spaced && at == At) || text.substr(at, Word.size()) != Word)
            return std::string_view::npos;
        return at + Word.size();
    };
    std::set<std::string> names;
    for (size_t at = text.find("binding"); at != std::string_view::npos; at = text.find("binding", at + 1)) {
        size_t next = word(at + 7, "=", false);
        next = next == std::string_view::npos ? next : word(next, "0", false);
        next = next == std::string_view::npos ? next : word(next, ")", false);
        next = next == std::string_view::npos ? next : word(next, "uniform", false);
        next = next == std::string_view::npos ? next : word(next, "sampler2D", true);
        if (next == std::string_view::npos)
            continue;
        const size_t name = spaces(next);
        size_t end = name;
        while (end < text.size() && isWord(text[end]))
            ++end;
        if (name != next && end != name)
            names.insert(std::string(text.substr(name, end - name)));
    }
    return names;
}

// Drops errors that other code left pending on the current GL context, so that the check after
// the layer's own calls sees only theirs (bounded: a lost context may report for ever).
void ClearGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

TktTextureGL* AsGL(const std::shared_ptr<IktTexture>& Texture) {
    return dynamic_cast<TktTextureGL*>(Texture.get());
}

void RowMajor(const TMatrix3D& M, float (&Out)[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            Out[r * 4 + c] = static_cast<float>(M.m[r][c]);
}

} // namespace

bool GLPixelFormatOf(TPixelFormat Format, TGLPixelFormat& Result) {
    Result = {};
    switch (Format) {
    case TPixelFormat::BGRA:
        Result = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 4};
        break;
    case TPixelFormat::RGBA:
        Result = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 4};
        break;
    case TPixelFormat::RGB:
        Result = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, 3};
        break;
    case TPixelFormat::BGR:
        Result = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, 3};
        break;
    case TPixelFormat::BGR_565:
        Result = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, 2};
        break;
    case TPixelFormat::L:
        Result = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, 1};
        break;
    case TPixelFormat::A:
        Result = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, 1};
        break;
    case TPixelFormat::LA:
        Result = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, 2};
        break;
    default:
        return false;
    }
    return true;
}

// ---- TktTextureGL -----------------------------------------------------------------------------

TGLFence::~TGLFence() {
    if (Generation == KTGL::Generation())
        KTGL::DeleteSync(Sync);
}

void TGLFence::Wait() const {
    if (Generation == KTGL::Generation())
        glWaitSync(Sync, 0, GL_TIMEOUT_IGNORED);
}

std::shared_ptr<TGLFence> TGLFence::Insert() {
    KTGL::TThreadContext* thread = KTGL::ThreadContext();
    if (!thread)
        return nullptr;
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush(); // another context waiting for an unflushed fence may wait for ever
    return std::make_shared<TGLFence>(sync, thread->Serial);
}

namespace {

constexpr uint64_t SeveralContexts = ~uint64_t{0};

uint64_t CurrentSerial() {
    KTGL::TThreadContext* thread = KTGL::ThreadContext();
    return thread ? thread->Serial : 0;
}

// The textures sampled on this thread's GL context since its last fence point, held until then.
struct TPendingReads {
    uint64_t Serial = 0;
    std::vector<std::shared_ptr<IktTexture>> Textures;
};
thread_local TPendingReads PendingReads;

void ReadOnThisThread(const std::shared_ptr<IktTexture>& Texture) {
    const uint64_t serial = CurrentSerial();
    if (PendingReads.Serial != serial) {
        PendingReads.Textures.clear(); // a former GL context of this thread: gone with its reads
        PendingReads.Serial = serial;
    }
    auto& list = PendingReads.Textures;
    if (std::find(list.begin(), list.end(), Texture) == list.end())
        list.push_back(Texture);
}

} // namespace

void TktTextureGL::ReleaseDeviceObject() {
    // Names of a reset group are gone with it; deleting them could hit objects of the new one.
    const bool current = FGeneration == KTGL::Generation();
    const GLuint name = std::exchange(FName, 0);
    std::lock_guard guard(FFenceLock);
    FWriteFence.reset();
    FReadFences.clear();
    UpdateFenceSerials();
    if (current)
        KTGL::DeleteTexture(name);
}

void TktTextureGL::UpdateFenceSerials() {
    uint64_t serials = FWriteFence ? FWriteFence->Serial : 0;
    for (const auto& fence : FReadFences)
        if (serials == 0)
            serials = fence->Serial;
        else if (serials != fence->Serial)
            serials = SeveralContexts;
    FFenceSerials.store(serials, std::memory_order_release);
}

bool TktTextureGL::Foreign(uint64_t Serial) const {
    const uint64_t serials = FFenceSerials.load(std::memory_order_acquire);
    return serials != 0 && serials != Serial;
}

void TktTextureGL::BeginWrite() {
    if (Name() == 0)
        return;
    const uint64_t serial = CurrentSerial();
    if (!Foreign(serial))
        return;
    std::vector<std::shared_ptr<TGLFence>> waits;
    {
        std::lock_guard guard(FFenceLock);
        if (FWriteFence && FWriteFence->Serial != serial)
            waits.push_back(FWriteFence);
        for (auto& fence : FReadFences)
            if (fence->Serial != serial)
                waits.push_back(std::move(fence));
        // Once waited for, the reads come before this context's commands: the write's fence
        // orders them for everyone after it.
        FReadFences.clear();
        UpdateFenceSerials();
    }
    for (const auto& fence : waits)
        fence->Wait();
}

void TktTextureGL::Written(std::shared_ptr<TGLFence> Fence) {
    if (Name() == 0)
        return;
    if (!Fence)
        Fence = TGLFence::Insert();
    if (!Fence)
        return;
    std::lock_guard guard(FFenceLock);
    FWriteFence = std::move(Fence);
    FReadFences.clear(); // waited for by BeginWrite, or of this context and before the write
    UpdateFenceSerials();
}

void TktTextureGL::WaitForWrites() {
    if (Name() == 0)
        return;
    const uint64_t serial = CurrentSerial();
    if (!Foreign(serial))
        return;
    std::shared_ptr<TGLFence> fence;
    {
        std::lock_guard guard(FFenceLock);
        if (FWriteFence && FWriteFence->Serial != serial)
            fence = FWriteFence;
    }
    if (fence)
        fence->Wait();
}

void TktTextureGL::ReadsFenced(const std::shared_ptr<TGLFence>& Fence) {
    std::lock_guard guard(FFenceLock);
    auto same = std::find_if(FReadFences.begin(), FReadFences.end(),
                             [&](const auto& F) { return F->Serial == Fence->Serial; });
    if (same != FReadFences.end())
        *same = Fence; // a later fence of the same context covers the earlier reads
    else
        FReadFences.push_back(Fence);
    UpdateFenceSerials();
}

// ---- TktContextGL: device ---------------------------------------------------------------------

TktContextGL::TktContextGL() = default;

TktContextGL::~TktContextGL() {
    FreeContext();
}

std::shared_ptr<IktContext> TktContextGL::CreateContext() {
    return std::make_shared<TktContextGL>();
}

bool TktContextGL::CreateDevice(bool Initial, const std::shared_ptr<IktContext>&) {
    if (!Initial) {
        std::lock_guard guard(FResetLock);
        if (FResetPending) {
            ForgetStaleObjects(); // the group was made anew when the reset was seen
            FResetPending = false;
        }
    }
    if (!KTGL::MakeCurrent())
        return false;
    FDeviceGeneration = KTGL::Generation();
    SetStoredCaps(StoredCaps() - TktContextCaps(TktContextCap::ccSharedHandleSupport));
    if (!EnsureDefaultProgram())
        return false;
    if (auto handle = InitParams()->OutputHandle())
        Dims()->SetScreenSizeLow(handle->Width(), handle->Height(), handle->Scale());
    Dims()->OutputSizeChanged();
    return true;
}

void TktContextGL::FreeDevice() {
    ForgetStaleObjects();
    for (auto& [pair, program] : FPairPrograms)
        KTGL::DeleteProgram(program.Name);
    FPairPrograms.clear();
    // Programs whose filters could not finalise them (the context was already going).
    for (TShaderObject& object : FResourceHandles) {
        KTGL::DeleteShader(object.Shader);
        KTGL::DeleteProgram(object.Effect.Name);
    }
    FResourceHandles.assign(1, TShaderObject{});
    KTGL::DeleteProgram(std::exchange(FDefaultProgram.Name, 0));
    FStageTextures.clear();
    FNamedTextures.clear();
}

void TktContextGL::ForgetStaleObjects() {
    if (FDeviceGeneration == 0 || FDeviceGeneration == KTGL::Generation())
        return;
    FPairPrograms.clear();
    for (TShaderObject& object : FResourceHandles)
        if (object.Shader != 0 || object.Effect.Name != 0) {
            object = TShaderObject{};
            object.Lost = true;
        }
    FDefaultProgram = {};
    FStageTextures.clear();
    FNamedTextures.clear();
    TargetUnbound();
    FDeviceGeneration = 0; // nothing of this context's lives in a group now
}

void TktContextGL::SetResetStatusSource(TResetStatusSource Source) {
    std::lock_guard guard(FResetLock);
    FResetStatus = std::move(Source);
}

bool TktContextGL::DeviceNeedsReset() {
    std::lock_guard guard(FResetLock);
    if (FResetPending)
        return true;
    // The context current on this thread answers for the group; none is made here, as the
    // caller holds the context's lock and making one may wait for the main thread.
    const GLenum status = FResetStatus ? FResetStatus() : KTGL::GraphicsResetStatus();
    if (status != GL_NO_ERROR) {
        KTLog::WarningFmt(u"GL", u"The GPU reports a reset ($%x): the context is made anew", {status});
        FResetPending = true;
        // The names are gone with the group: the reset sequence must not delete them in the next.
        KTGL::RecoverFromReset(FDeviceGeneration);
    }
    if (FDeviceGeneration != 0 && FDeviceGeneration != KTGL::Generation())
        FResetPending = true; // another context of the group may have made the group anew
    ForgetStaleObjects();
    return FResetPending;
}

KTGL::TRate TktContextGL::DisplayRate(QWindow* Window) {
    QScreen* screen = Window ? Window->screen() : nullptr;
    if (!screen && QGuiApplication::instance())
        screen = QGuiApplication::primaryScreen();
    const KTGL::TRate rate = screen ? KTGL::RateFromHz(screen->refreshRate()) : KTGL::TRate{};
    return rate.Valid() ? rate : KTGL::TRate{60, 1};
}

uint32_t TktContextGL::DeviceVertRetrace() {
    auto chain = std::dynamic_pointer_cast<TktSwapChainGL>(MainSwapChain());
    QWindow* window = chain ? chain->Window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return 0; // unknown: the base reports 60
    const double rate = screen->refreshRate();
    return rate < 2 ? 60u : static_cast<uint32_t>(std::lround(rate));
}

bool TktContextGL::DoPresent(bool FastPass) {
    if (auto chain = SwapChain())
        return chain->Present(FastPass);
    if (FPacing && !FastPass)
        FTimer.Pace(DisplayRate(nullptr));
    if (!KTGL::MakeCurrent())
        return false;
    glFlush();
    return true;
}

void TktContextGL::BoostOn() {
    if (SwapChain() && InitParams()->WantRetraceCheck())
        FThreadBoost = std::make_unique<TktThreadBoost>(THREAD_PRIORITY_TIME_CRITICAL);
}

void TktContextGL::BoostOff() {
    FThreadBoost.reset();
}

void TktContextGL::TextureDims(uint32_t&, uint32_t&) {
    // Any size up to the largest texture side: nothing to round.
}

// ---- Textures ---------------------------------------------------------------------------------

std::shared_ptr<IktTexture> TktContextGL::NewTexture(uint32_t& Width, uint32_t& Height, TPixelFormat& PF,
                                                     TktResourceTypes ResourceTypes,
                                                     const std::shared_ptr<IktTexture>&) {
    // Textures cannot be shared between processes here: callers fall back.
    if (ResourceTypes.Contains(TktResourceType::rtShareable))
        return nullptr;
    if (PF == TPixelFormat::None)
        PF = TPixelFormat::BGRA;
    TGLPixelFormat format;
    if (!GLPixelFormatOf(PF, format) || Width == 0 || Height == 0)
        return nullptr;
    if (!KTGL::MakeCurrent())
        return nullptr;
    const auto maxSide = static_cast<uint32_t>(KTGL::MaxTextureSize());
    if (Width > maxSide || Height > maxSide)
        return nullptr;
    auto texture = std::make_shared<TktTextureGL>();
    texture->FFormat = format;
    texture->FGeneration = KTGL::Generation();
    ClearGLErrors();
    glGenTextures(1, &texture->FName);
    glBindTexture(GL_TEXTURE_2D, texture->FName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.Swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.InternalFormat), static_cast<GLsizei>(Width),
                 static_cast<GLsizei>(Height), 0, format.Format, format.Type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    KTGL::ThreadContext()->Draw.Forget(); // a texture unit's binding changed
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    texture->SetResourceFlags(TktResourceFlag::rfLockable);
    return texture;
}

void TktContextGL::ReadPixels(TktTextureGL& Texture, const TRect& Rect, uint8_t* Dest, int32_t Pitch,
                              const TGLPixelFormat& Format) {
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread || Texture.Name() == 0)
        return;
    Texture.WaitForWrites();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, thread->ReadFBO);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture.Name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, Pitch / Format.Bytes);
    glReadPixels(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Format.Format, Format.Type, Dest);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

std::shared_ptr<IktTextureLock> TktContextGL::LockTexture(TktTexture& Texture, const TRect* Rect,
                                                          TktTextureLockFlags Flags) {
    auto* texture = dynamic_cast<TktTextureGL*>(&Texture);
    if (!texture || !texture->GetValid())
        return nullptr;
    const TRect whole{0, 0, static_cast<int32_t>(Texture.Width()), static_cast<int32_t>(Texture.Height())};
    TRect rect = Rect ? *Rect : whole;
    rect.Left = std::max(rect.Left, 0);
    rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, whole.Right);
    rect.Bottom = std::min(rect.Bottom, whole.Bottom);
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return nullptr;
    auto lock = std::make_shared<TktTextureLockGL>();
    lock->FRect = rect;
    lock->FPitch = rect.Width() * texture->Format().Bytes;
    lock->FLockFlags = Flags;
    lock->FBuffer.assign(static_cast<size_t>(lock->FPitch) * static_cast<size_t>(rect.Height()), 0);
    if (!Flags.Contains(TktTextureLockFlag::tlfDiscard))
        ReadPixels(*texture, rect, lock->FBuffer.data(), lock->FPitch, texture->Format());
    return lock;
}

void TktContextGL::UnlockTexture(TktTextureLock& Lock) {
    auto* lock = dynamic_cast<TktTextureLockGL*>(&Lock);
    auto* texture = AsGL(Lock.Texture());
    if (!lock || !texture || lock->FLockFlags.Contains(TktTextureLockFlag::tlfReadOnly) ||
        texture->Name() == 0)
        return;
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread)
        return;
    thread->Draw.Forget(); // a texture unit's binding changes
    const TGLPixelFormat& format = texture->Format();
    texture->BeginWrite();
    texture->SetTransparent(false);
    glBindTexture(GL_TEXTURE_2D, texture->Name());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, lock->FPitch / format.Bytes);
    glTexSubImage2D(GL_TEXTURE_2D, 0, lock->FRect.Left, lock->FRect.Top, lock->FRect.Width(),
                    lock->FRect.Height(), format.Format, format.Type, lock->FBuffer.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture->Written();
}

void TktContextGL::CopyTo(const std::shared_ptr<IktTexture>& DstTexture,
                          const std::shared_ptr<IktTexture>& SrcTexture) {
    if (!SrcTexture)
        return;
    const TRect whole{0, 0, static_cast<int32_t>(SrcTexture->Width()),
                      static_cast<int32_t>(SrcTexture->Height())};
    if (!CopyOnDevice(DstTexture, SrcTexture, whole, TPoint{0, 0}))
        TktContextBase::CopyTo(DstTexture, SrcTexture); // through locks
}

void TktContextGL::CopyTo(const std::shared_ptr<IktTexture>& DstTexture,
                          const std::shared_ptr<IktTexture>& SrcTexture, const TRect& SrcRect,
                          const TPoint& DstOrigin) {
    CopyOnDevice(DstTexture, SrcTexture, SrcRect, DstOrigin);
}

bool TktContextGL::CopyOnDevice(const std::shared_ptr<IktTexture>& DstTexture,
                                const std::shared_ptr<IktTexture>& SrcTexture, const TRect& SrcRect,
                                const TPoint& DstOrigin) {
    TktTextureGL* dst = AsGL(DstTexture);
    TktTextureGL* src = AsGL(SrcTexture);
    if (!dst || !src || dst->Name() == 0 || src->Name() == 0)
        return false;
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread)
        return false;
    src->WaitForWrites();
    dst->BeginWrite();
    dst->SetTransparent(false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, thread->ReadFBO);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->Name(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, thread->DrawFBO);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->Name(), 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(SrcRect.Left, SrcRect.Top, SrcRect.Right, SrcRect.Bottom, DstOrigin.X, DstOrigin.Y,
                      DstOrigin.X + SrcRect.Width(), DstOrigin.Y + SrcRect.Height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ReadOnThisThread(SrcTexture);
    dst->Written();
    TargetUnbound(); // the draw framebuffer changed
    return true;
}

void TktContextGL::CopyTo(TktBitmapObject Dst, const std::shared_ptr<IktTexture>& SrcTexture) {
    TktTextureGL* src = AsGL(SrcTexture);
    TGLPixelFormat format;
    // Same size and format: read straight into the bitmap's pixels.
    if (Dst.Bitmap && src && src->Name() != 0 && Dst.Bitmap->Width() == static_cast<int32_t>(src->Width()) &&
        Dst.Bitmap->Height() == static_cast<int32_t>(src->Height()) &&
        Dst.Bitmap->PixelFormat() == src->PixelFormat() && GLPixelFormatOf(src->PixelFormat(), format)) {
        TktBitmapData mapped;
        if (!Dst.Bitmap->Map(TMapAccess::Write, mapped))
            return;
        ReadPixels(*src, TRect{0, 0, mapped.Width, mapped.Height}, mapped.Data, mapped.Pitch, format);
        Dst.Bitmap->Unmap(mapped);
        return;
    }
    TktContextBase::CopyTo(Dst, SrcTexture);
}

// ---- Render target ----------------------------------------------------------------------------

void TktContextGL::RenderTargetChanging() {
    FencePoint();
}

void TktContextGL::RenderTargetChanged() {
    BindTarget();
}

bool TktContextGL::DoBeginScene() {
    if (!Valid())
        return false;
    // Code outside the layer may have used the GL context between frames.
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread)
        return true;
    thread->Draw.Forget();
    KTGL::SceneBegins();
    return true;
}

void TktContextGL::DoEndScene() {
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread)
        return;
    KTGL::SceneEnds();
    // No vertex array stays bound for other code to change.
    glBindVertexArray(0);
    thread->Draw.VertexArray = 0;
    FencePoint();
}

void TktContextGL::FencePoint() {
    auto* target = AsGL(RenderTarget());
    const bool written = target && target->Name() != 0;
    const bool read = !PendingReads.Textures.empty();
    if ((!written && !read) || !KTGL::MakeCurrent())
        return;
    auto fence = TGLFence::Insert();
    if (written)
        target->Written(fence);
    std::vector<std::shared_ptr<IktTexture>> reads;
    reads.swap(PendingReads.Textures);
    if (fence && PendingReads.Serial == fence->Serial)
        for (const auto& texture : reads)
            if (auto* gl = AsGL(texture))
                gl->ReadsFenced(fence);
}

KTGL::TThreadContext* TktContextGL::BindTarget() {
    auto target = RenderTarget();
    auto* gl = AsGL(target);
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!thread)
        return nullptr;
    const int64_t id = gl && gl->Name() != 0 ? gl->UniqueID() : 0;
    if (id != 0)
        gl->BeginWrite(); // also while bound: another context may have read it since
    if (thread->BoundTarget != id) {
        glBindFramebuffer(GL_FRAMEBUFFER, thread->DrawFBO);
        if (id != 0) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->Name(), 0);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        }
        thread->BoundTarget = id;
    }
    const auto width = static_cast<GLsizei>(id != 0 ? target->Width() : 0);
    const auto height = static_cast<GLsizei>(id != 0 ? target->Height() : 0);
    if (id != 0 && (thread->ViewportWidth != width || thread->ViewportHeight != height)) {
        glViewport(0, 0, width, height);
        thread->ViewportWidth = width;
        thread->ViewportHeight = height;
    }
    return thread;
}

void TktContextGL::TargetUnbound() {
    if (KTGL::TThreadContext* thread = KTGL::ThreadContext()) {
        thread->BoundTarget = -1;
        thread->Draw.Forget(); // the caller changed draw states as well
    }
}

void TktContextGL::DoClear(TAlphaColor Color) {
    if (!BindTarget())
        return;
    glDisable(GL_SCISSOR_TEST);
    KTGL::ThreadContext()->Draw.Scissor[0] = 0;
    glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f, (Color & 0xFF) / 255.0f,
                 (Color >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (auto* target = AsGL(RenderTarget()))
        target->SetTransparent(Color == 0);
}

void TktContextGL::DoClearRect(TAlphaColor Color, const TktVectorRectF& Rect) {
    auto target = RenderTarget();
    KTGL::TThreadContext* thread = target ? BindTarget() : nullptr;
    if (!thread)
        return;
    const auto left = static_cast<GLint>(std::nearbyint(Rect.Left));
    const auto top = static_cast<GLint>(std::nearbyint(Rect.Top));
    const auto width = static_cast<GLint>(std::nearbyint(Rect.Left + Rect.Width)) - left;
    const auto height = static_cast<GLint>(std::nearbyint(Rect.Top + Rect.Height)) - top;
    if (width <= 0 || height <= 0)
        return;
    if (auto* gl = AsGL(target); gl && Color != 0)
        gl->SetTransparent(false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, top, width, height); // texture rows run top-down
    glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f, (Color & 0xFF) / 255.0f,
                 (Color >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const GLint scissor[5] = {0, left, top, width, height};
    std::copy(std::begin(scissor), std::end(scissor), thread->Draw.Scissor);
}

// ---- Programs ---------------------------------------------------------------------------------

GLuint TktContextGL::CompileStage(GLenum Stage, const std::string& Source, std::string& Log) {
    GLuint shader = glCreateShader(Stage);
    const char* text = Source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Log += (Stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + std::string(log.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool TktContextGL::LinkProgram(GLuint Vertex, GLuint Fragment, const std::set<std::string>& BoundToUnit0,
                               TProgram& Program, std::string& Log) {
    if (Vertex == 0 || Fragment == 0)
        return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, Vertex);
    glAttachShader(program, Fragment);
    glLinkProgram(program);
    glDetachShader(program, Vertex);
    glDetachShader(program, Fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Log += "link: " + std::string(log.c_str());
        glDeleteProgram(program);
        return false;
    }
    Program = {};
    Program.Name = program;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        TUniform uniform;
        uniform.Location = glGetUniformLocation(program, name);
        uniform.Type = type;
        if (type == GL_SAMPLER_2D)
            glGetUniformiv(program, uniform.Location, &uniform.Unit);
        Program.Uniforms[std::string(name, static_cast<size_t>(length))] = uniform;
    }
    AssignSamplerUnits(program, BoundToUnit0, Program);
    Program.FlipY = glGetUniformLocation(program, "ktFlipY");
    Program.MVP = glGetUniformLocation(program, "MVPMatrix");
    Program.HasTexture = glGetUniformLocation(program, "ktHasTexture");
    return true;
}

void TktContextGL::AssignSamplerUnits(GLuint Name, const std::set<std::string>& BoundToUnit0,
                                      TProgram& Program) {
    // A sampler without a binding reads unit 0 like one bound to it: in declaration (location)
    // order each takes the lowest unit no other sampler uses, so that they sample apart.
    std::set<GLint> used;
    std::vector<TUniform*> unbound;
    for (auto& [name, uniform] : Program.Uniforms) {
        if (uniform.Type != GL_SAMPLER_2D)
            continue;
        if (uniform.Unit != 0 || BoundToUnit0.count(name))
            used.insert(uniform.Unit);
        else
            unbound.push_back(&uniform);
    }
    if (unbound.empty())
        return;
    std::sort(unbound.begin(), unbound.end(),
              [](const TUniform* A, const TUniform* B) { return A->Location < B->Location; });
    glUseProgram(Name);
    GLint next = 0;
    for (TUniform* uniform : unbound) {
        while (used.count(next))
            ++next;
        uniform->Unit = next;
        used.insert(next);
        glUniform1i(uniform->Location, next);
    }
    glUseProgram(0);
    if (KTGL::TThreadContext* thread = KTGL::ThreadContext())
        thread->Draw.Forget(); // the program binding changed
}

bool TktContextGL::BuildEffect(const std::string& Source, TProgram& Program, std::string& Log) {
    const bool ownVertex = Source.find("VERTEX_STAGE") != std::string::npos;
    const GLuint vertex = CompileStage(
        GL_VERTEX_SHADER,
        WithFlip(ownVertex ? WithStage(Source, "VERTEX_STAGE") : std::string(DefaultVertexShaderGLSL())),
        Log);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, WithStage(Source, "FRAGMENT_STAGE"), Log);
    const bool linked = LinkProgram(vertex, fragment, SamplersBoundToUnit0(Source), Program, Log);
    Program.PlainVertexStage = linked && !ownVertex;
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return linked;
}

bool TktContextGL::EnsureDefaultProgram() {
    if (FDefaultProgram.Name != 0)
        return true;
    std::string log;
    const GLuint vertex =
        CompileStage(GL_VERTEX_SHADER, WithFlip(std::string(DefaultVertexShaderGLSL())), log);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, std::string(DefaultFragmentGLSL), log);
    const bool linked = LinkProgram(vertex, fragment, SamplersBoundToUnit0(std::string(DefaultFragmentGLSL)),
                                    FDefaultProgram, log);
    FDefaultProgram.PlainVertexStage = linked;
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return linked;
}

uint64_t TktContextGL::AddResourceHandle(TShaderObject Object) {
    for (size_t i = 1; i < FResourceHandles.size(); ++i)
        if (FResourceHandles[i].Shader == 0 && FResourceHandles[i].Effect.Name == 0 &&
            !FResourceHandles[i].Lost) {
            FResourceHandles[i] = std::move(Object);
            return i;
        }
    FResourceHandles.push_back(std::move(Object));
    return FResourceHandles.size() - 1;
}

bool TktContextGL::DoInitShader(const std::shared_ptr<IktContextShader>& Shader) {
    if (!Shader || !KTGL::MakeCurrent())
        return false;
    const TContextShaderSource source = Shader->GetSourceByArch(TContextShaderArch::GLSL330);
    if (!source.IsDefined()) {
        Shader->SetErrorText(u"no GLSL 3.30 source");
        return false;
    }
    TShaderObject object;
    std::string log;
    object.BoundToUnit0 = SamplersBoundToUnit0(source.CodeText());
    if (Shader->GetShaderType() == TktContextShaderType::stEffect) {
        object.IsEffect = true;
        if (!BuildEffect(source.CodeText(), object.Effect, log)) {
            Shader->SetErrorText(KTStr::FromUTF8OrWindows1252(log));
            return false;
        }
    } else {
        const bool vertex = Shader->GetKind() == TContextShaderKind::VertexShader;
        object.DefaultVertexStage = vertex && source.CodeText() == DefaultVertexShaderGLSL();
        object.Shader = CompileStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                     vertex ? WithFlip(source.CodeText()) : source.CodeText(), log);
        if (object.Shader == 0) {
            Shader->SetErrorText(KTStr::FromUTF8OrWindows1252(log));
            return false;
        }
    }
    Shader->SetErrorText({});
    Shader->SetHandle(AddResourceHandle(std::move(object)));
    return true;
}

void TktContextGL::DoFinalizeShader(const std::shared_ptr<IktContextShader>& Shader) {
    if (!Shader)
        return;
    ForgetStaleObjects();
    const uint64_t handle = Shader->GetHandle();
    if (handle != 0 && handle < FResourceHandles.size()) {
        TShaderObject& object = FResourceHandles[handle];
        KTGL::DeleteShader(object.Shader);
        KTGL::DeleteProgram(object.Effect.Name);
        object = {};
        for (auto it = FPairPrograms.begin(); it != FPairPrograms.end();) {
            if (it->first.first == handle || it->first.second == handle) {
                KTGL::DeleteProgram(it->second.Name);
                it = FPairPrograms.erase(it);
            } else {
                ++it;
            }
        }
    }
    Shader->SetHandle(0);
}

void TktContextGL::ApplyShaders(const std::shared_ptr<IktContextShader>& VertexShader,
                                const std::shared_ptr<IktContextShader>& PixelShader) {
    FVertexShader = VertexShader;
    FPixelShader = PixelShader;
    if (!PixelShader)
        FPassProgram = nullptr;
}

bool TktContextGL::DoBeginPass(int32_t) {
    FPassProgram = nullptr;
    KTGL::TThreadContext* thread = FPixelShader ? KTGL::MakeCurrent() : nullptr;
    if (!thread)
        return false;
    const uint64_t pixel = FPixelShader->GetHandle();
    if (pixel == 0 || pixel >= FResourceHandles.size())
        return false;
    TShaderObject& object = FResourceHandles[pixel];
    if (object.IsEffect) {
        FPassProgram = &object.Effect;
    } else {
        const uint64_t vertex = FVertexShader ? FVertexShader->GetHandle() : 0;
        auto key = std::make_pair(vertex, pixel);
        auto it = FPairPrograms.find(key);
        if (it == FPairPrograms.end()) {
            // Linked per vertex/pixel pair on first use; no vertex stage: the default one.
            GLuint vertexShader =
                vertex != 0 && vertex < FResourceHandles.size() ? FResourceHandles[vertex].Shader : 0;
            GLuint ownDefault = 0;
            std::string log;
            if (vertexShader == 0)
                vertexShader = ownDefault =
                    CompileStage(GL_VERTEX_SHADER, WithFlip(std::string(DefaultVertexShaderGLSL())), log);
            std::set<std::string> boundToUnit0 = object.BoundToUnit0;
            if (vertex != 0 && vertex < FResourceHandles.size())
                boundToUnit0.insert(FResourceHandles[vertex].BoundToUnit0.begin(),
                                    FResourceHandles[vertex].BoundToUnit0.end());
            TProgram program;
            const bool linked = LinkProgram(vertexShader, object.Shader, boundToUnit0, program, log);
            program.PlainVertexStage = ownDefault != 0 || FResourceHandles[vertex].DefaultVertexStage;
            if (ownDefault)
                glDeleteShader(ownDefault);
            if (!linked) {
                FPixelShader->SetErrorText(KTStr::FromUTF8OrWindows1252(log));
                return false;
            }
            it = FPairPrograms.emplace(key, std::move(program)).first;
        }
        FPassProgram = &it->second;
    }
    UseProgram(*FPassProgram, *thread);
    return true;
}

void TktContextGL::DoEndPass() {
    FPassProgram = nullptr;
    FNamedTextures.clear();
}

TktContextGL::TProgram* TktContextGL::CurrentProgram() {
    if (FPassProgram)
        return FPassProgram;
    return FDefaultActive ? &FDefaultProgram : nullptr;
}

void TktContextGL::UseProgram(TProgram& Program, KTGL::TThreadContext& Thread) {
    Thread.Draw.Check();
    if (Thread.Draw.Program != Program.Name) {
        glUseProgram(Program.Name);
        Thread.Draw.Program = Program.Name;
    }
    if (Program.Serial == Thread.Serial)
        return;
    Program.Serial = Thread.Serial;
    Program.MVPKnown = false;
    Program.HasTextureValue = -1;
    if (Program.FlipY >= 0)
        glUniform1f(Program.FlipY, -1.0f);
}

const TktContextGL::TUniform* TktContextGL::FindUniform(const std::u16string& Name) {
    TProgram* program = CurrentProgram();
    KTGL::TThreadContext* thread = KTGL::ThreadContext();
    if (!program || !thread)
        return nullptr;
    auto it = program->Uniforms.find(Utf8(Name));
    if (it == program->Uniforms.end())
        return nullptr; // unknown names do nothing
    UseProgram(*program, *thread);
    // The caller may set one of the uniforms the draws keep.
    program->MVPKnown = false;
    program->HasTextureValue = -1;
    return &it->second;
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name, int32_t Value) {
    if (const TUniform* u = FindUniform(Name)) {
        if (u->Type == GL_FLOAT)
            glUniform1f(u->Location, static_cast<float>(Value));
        else if (u->Type == GL_INT || u->Type == GL_BOOL)
            glUniform1i(u->Location, Value);
        else if (u->Type == GL_UNSIGNED_INT) // translated HLSL bools arrive as uint
            glUniform1ui(u->Location, static_cast<GLuint>(Value));
    }
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name, float Value) {
    if (const TUniform* u = FindUniform(Name)) {
        if (u->Type == GL_FLOAT)
            glUniform1f(u->Location, Value);
        else if (u->Type == GL_INT || u->Type == GL_BOOL)
            glUniform1i(u->Location, static_cast<GLint>(Value));
        else if (u->Type == GL_UNSIGNED_INT)
            glUniform1ui(u->Location, static_cast<GLuint>(Value));
    }
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name, bool Value) {
    DoSetShaderVariable(Kind, Name, Value ? 1 : 0);
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name, TktFilterColor Value) {
    if (const TUniform* u = FindUniform(Name); u && u->Type == GL_FLOAT_VEC4) {
        const TAlphaColor c = Value.Color;
        glUniform4f(u->Location, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    (c >> 24) / 255.0f);
    }
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name,
                                       const TMatrix3D& Value) {
    if (const TUniform* u = FindUniform(Name); u && u->Type == GL_FLOAT_MAT4) {
        float m[16];
        RowMajor(Value, m); // row vectors upload unchanged: the shader computes M * pos
        glUniformMatrix4fv(u->Location, 1, GL_FALSE, m);
    }
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name,
                                       const std::shared_ptr<IktTexture>& Value) {
    if (const TUniform* u = FindUniform(Name); u && u->Type == GL_SAMPLER_2D)
        FNamedTextures[u->Unit] = Value;
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name, const TPoint& Value) {
    if (const TUniform* u = FindUniform(Name)) {
        if (u->Type == GL_INT_VEC2)
            glUniform2i(u->Location, Value.X, Value.Y);
        else if (u->Type == GL_FLOAT_VEC2)
            glUniform2f(u->Location, static_cast<float>(Value.X), static_cast<float>(Value.Y));
    }
}

void TktContextGL::DoSetShaderVariable(TContextShaderKind, const std::u16string& Name, const TPointF& Value) {
    if (const TUniform* u = FindUniform(Name); u && u->Type == GL_FLOAT_VEC2)
        glUniform2f(u->Location, Value.X, Value.Y);
}

bool TktContextGL::BeginDefaultShader() {
    FDefaultActive = true;
    return true;
}

void TktContextGL::EndDefaultShader() {
    FDefaultActive = false;
}

// ---- States and drawing -----------------------------------------------------------------------

void TktContextGL::ApplyRenderState(TktRenderState State, TktRenderStateValues Value) {
    FRenderStates[State] = Value; // applied at the next draw, on whichever GL context draws
}

void TktContextGL::ApplySamplerState(TktSamplerState State, TktSamplerStateValue Value) {
    FSamplerStates[State] = Value;
}

void TktContextGL::ApplyTexture(int32_t Stage, const std::shared_ptr<IktTexture>& Texture) {
    if (Texture)
        FStageTextures[Stage] = Texture;
    else
        FStageTextures.erase(Stage);
}

void TktContextGL::ApplyDrawStates(KTGL::TThreadContext& Thread, bool OverTransparent) {
    using RS = TktRenderState;
    using RV = TktRenderStateValues;
    KTGL::TDrawCache& cache = Thread.Draw;
    auto state = [&](RS S, RV Default) {
        auto it = FRenderStates.find(S);
        return it == FRenderStates.end() ? Default : it->second;
    };
    if (!cache.Fixed) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_DEPTH_CLAMP);     // the near plane at 0 puts every vertex on the far plane
        glBlendEquation(GL_FUNC_ADD); // rsvBlendOpNone is add as well
        glCullFace(GL_BACK);
        cache.Fixed = true;
    }
    GLenum blend[5] = {GL_FALSE, cache.Blend[1], cache.Blend[2], cache.Blend[3], cache.Blend[4]};
    if (state(RS::rsAlphaBlend, RV::rsvTrue) == RV::rsvTrue) {
        blend[0] = GL_TRUE;
        blend[1] = BlendFactor(state(RS::rsSrcBlend, RV::rsvBlendOne));
        blend[2] = BlendFactor(state(RS::rsDstBlend, RV::rsvBlendInvSrcAlpha));
        const bool separate = state(RS::rsSeparateAlphaBlend, RV::rsvFalse) == RV::rsvTrue;
        blend[3] = separate ? BlendFactor(state(RS::rsSrcBlendAlpha, RV::rsvBlendOne)) : blend[1];
        blend[4] = separate ? BlendFactor(state(RS::rsDstBlendAlpha, RV::rsvBlendZero)) : blend[2];
        // Over transparent black the target adds nothing: a blend would only read it back.
        if (OverTransparent && blend[1] == GL_ONE && blend[3] == GL_ONE)
            blend[0] = GL_FALSE;
    }
    if (blend[0] != cache.Blend[0])
        (blend[0] ? glEnable : glDisable)(GL_BLEND);
    if (blend[0] && !std::equal(blend + 1, blend + 5, cache.Blend + 1))
        glBlendFuncSeparate(blend[1], blend[2], blend[3], blend[4]);
    // The factors are known to GL only once set: a draw with blending off leaves them as they were.
    if (blend[0])
        std::copy(std::begin(blend), std::end(blend), cache.Blend);
    else
        cache.Blend[0] = GL_FALSE;
    // The device culls triangles wound as named; drawing into a texture mirrors the winding.
    const RV cullMode = state(RS::rsCullMode, RV::rsvCullNone);
    const GLenum cull = cullMode == RV::rsvCullNone ? GL_NONE : cullMode == RV::rsvCullCW ? GL_CW : GL_CCW;
    if (cull != cache.Cull) {
        if (cull == GL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            if (cache.Cull == GL_NONE || cache.Cull == KTGL::TDrawCache::Unknown)
                glEnable(GL_CULL_FACE);
            glFrontFace(cull);
        }
        cache.Cull = cull;
    }
    const TktVectorRectF post = ViewPortPost();
    GLint scissor[5] = {0, cache.Scissor[1], cache.Scissor[2], cache.Scissor[3], cache.Scissor[4]};
    if (!post.IsEmpty() && RenderTarget()) {
        const TRect r = post.Round(); // texture rows run top-down
        scissor[0] = 1;
        scissor[1] = r.Left;
        scissor[2] = r.Top;
        scissor[3] = r.Width();
        scissor[4] = r.Height();
    }
    if (scissor[0] != cache.Scissor[0])
        (scissor[0] ? glEnable : glDisable)(GL_SCISSOR_TEST);
    if (scissor[0] && !std::equal(scissor + 1, scissor + 5, cache.Scissor + 1))
        glScissor(scissor[1], scissor[2], scissor[3], scissor[4]);
    std::copy(std::begin(scissor), std::end(scissor), cache.Scissor);
}

namespace {

// The thread context's sampler object for a filter and wraps, made on first use.
GLuint SamplerFor(KTGL::TThreadContext& Thread, GLint Filter, GLint WrapS, GLint WrapT) {
    auto wrapIndex = [](GLint Wrap) { return Wrap == GL_REPEAT ? 1 : Wrap == GL_CLAMP_TO_BORDER ? 2 : 0; };
    GLuint& sampler =
        Thread.Samplers[(Filter == GL_NEAREST ? 9 : 0) + wrapIndex(WrapS) * 3 + wrapIndex(WrapT)];
    if (sampler == 0) {
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, Filter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, Filter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, WrapS);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, WrapT);
    }
    return sampler;
}

} // namespace

void TktContextGL::BindTextures(KTGL::TThreadContext& Thread) {
    using SS = TktSamplerState;
    using SV = TktSamplerStateValue;
    KTGL::TDrawCache& cache = Thread.Draw;
    auto sampler = [&](SS S, SV Default) {
        auto it = FSamplerStates.find(S);
        return it == FSamplerStates.end() ? Default : it->second;
    };
    auto wrap = [](SV V) {
        return V == SV::tsampv_Wrap     ? GL_REPEAT
               : V == SV::tsampv_Border ? GL_CLAMP_TO_BORDER
                                        : GL_CLAMP_TO_EDGE;
    };
    auto filter = [](SV V) { return V == SV::tsampv_Point ? GL_NEAREST : GL_LINEAR; };
    // Sampling state lives in sampler objects of this GL context: a texture drawn by two contexts
    // at once keeps each one's filter.
    auto bind = [&](GLint Unit, const std::shared_ptr<IktTexture>& Source, GLint Filter, GLint WrapS,
                    GLint WrapT) {
        TktTextureGL* texture = AsGL(Source);
        const GLuint name = texture ? texture->Name() : 0;
        if (name != 0) {
            texture->WaitForWrites();
            ReadOnThisThread(Source); // fenced at this thread's next fence point
        }
        const bool cached = Unit >= 0 && Unit < KTGL::TDrawCache::Units;
        if (!cached || cache.UnitTexture[Unit] != name) {
            if (cache.ActiveUnit != Unit) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(Unit));
                cache.ActiveUnit = Unit;
            }
            glBindTexture(GL_TEXTURE_2D, name);
            if (cached)
                cache.UnitTexture[Unit] = name;
        }
        if (name == 0)
            return;
        const GLuint object = SamplerFor(Thread, Filter, WrapS, WrapT);
        if (!cached || cache.UnitSampler[Unit] != object) {
            glBindSampler(static_cast<GLuint>(Unit), object);
            if (cached)
                cache.UnitSampler[Unit] = object;
        }
    };
    for (const auto& [stage, texture] : FStageTextures)
        bind(stage, texture, filter(sampler(SS::tsamp_MinFilter, FilterState())),
             wrap(sampler(SS::tsamp_AddressU, SV::tsampv_Clamp)),
             wrap(sampler(SS::tsamp_AddressV, SV::tsampv_Clamp)));
    if (FStageTextures.find(0) == FStageTextures.end() && FNamedTextures.find(0) == FNamedTextures.end())
        bind(0, nullptr, 0, 0, 0);
    // Effect textures set by name carry their own sampler: linear, clamped.
    for (const auto& [unit, texture] : FNamedTextures)
        bind(unit, texture, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
}

namespace {

// Points the thread context's vertex array into its vertex ring, with the quad indices bound.
void PrepareVertexArray(KTGL::TThreadContext& Thread) {
    glBindBuffer(GL_ARRAY_BUFFER, Thread.VBO);
    const auto stride = static_cast<GLsizei>(TktVertexBuffer::VertexSize());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TktVertex, X)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(TktVertex, Color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TktVertex, U0)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TktVertex, U1)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Thread.IBO);
    Thread.VertexLayout = true;
}

// Indices of Quads two-triangle strips in the thread context's index buffer (its vertex array
// bound).
void EnsureQuadIndices(KTGL::TThreadContext& Thread, GLsizeiptr Quads) {
    if (Quads <= Thread.IBOQuads)
        return;
    std::vector<GLuint> indices(static_cast<size_t>(Quads) * 6);
    for (GLuint q = 0; q < static_cast<GLuint>(Quads); ++q) {
        const GLuint b = q * 4;
        const GLuint quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        std::copy(std::begin(quad), std::end(quad), indices.begin() + q * 6);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    Thread.IBOQuads = Quads;
}

// One quad whose two triangles cannot overlap: a rectangle in the vertices' own space (top-left,
// top-right, bottom-left, bottom-right) facing the camera, so that its corners share one clip w
// and it reaches the screen as a parallelogram.
bool IsOneFlatQuad(const TktVertexBuffer& Vertices, const TMatrix3D& M) {
    if (Vertices.Length() != 4)
        return false;
    const TktVertex &a = Vertices[0], &b = Vertices[1], &c = Vertices[2], &d = Vertices[3];
    if (a.Y != b.Y || c.Y != d.Y || a.X != c.X || b.X != d.X)
        return false;
    const auto w = [&](const TktVertex& V) {
        return V.X * M.m[0][3] + V.Y * M.m[1][3] + V.Z * M.m[2][3] + M.m[3][3];
    };
    const double first = w(a);
    return first > 0 && w(b) == first && w(c) == first && w(d) == first;
}

} // namespace

void TktContextGL::DoDrawPrimitive(TPrimitivesKind Kind, const TktVertexBuffer& Vertices) {
    KTGL::TThreadContext* thread = BindTarget();
    if (!thread)
        return;
    KTGL::TDrawCache& cache = thread->Draw;
    cache.Check();
    CommitFilterVariables();
    TProgram* program = FPassProgram ? FPassProgram : &FDefaultProgram;
    UseProgram(*program, *thread);
    if (!FPassProgram) {
        // The default program: MVP, stage 0 sampled unchanged (the vertex colour without texture).
        float m[16];
        RowMajor(Dims()->WorldViewProj(), m);
        if (program->MVP >= 0 &&
            (!program->MVPKnown || !std::equal(std::begin(m), std::end(m), program->MVPValue))) {
            glUniformMatrix4fv(program->MVP, 1, GL_FALSE, m);
            std::copy(std::begin(m), std::end(m), program->MVPValue);
            program->MVPKnown = true;
        }
        const GLint hasTexture = FStageTextures.count(0) ? 1 : 0;
        if (program->HasTexture >= 0 && program->HasTextureValue != hasTexture) {
            glUniform1i(program->HasTexture, hasTexture);
            program->HasTextureValue = hasTexture;
        }
    }
    const int32_t count = Vertices.Length();
    auto* target = AsGL(RenderTarget());
    const bool overTransparent = target && target->ClearedTransparent() &&
                                 Kind == TPrimitivesKind::Triangles && program->PlainVertexStage &&
                                 IsOneFlatQuad(Vertices, Dims()->WorldViewProj());
    ApplyDrawStates(*thread, overTransparent);
    BindTextures(*thread);
    if (count == 0)
        return;
    if (cache.VertexArray != thread->VAO) {
        glBindVertexArray(thread->VAO);
        cache.VertexArray = thread->VAO;
    }
    if (!thread->VertexLayout)
        PrepareVertexArray(*thread);
    const GLsizeiptr stride = TktVertexBuffer::VertexSize();
    const GLsizeiptr offset =
        KTGL::StreamVertices(thread->Ring, thread->VBO, Vertices.Buffer(), count * stride);
    const auto first = static_cast<GLint>(offset / stride);
    switch (Kind) {
    case TPrimitivesKind::Points:
        glDrawArrays(GL_POINTS, first, count);
        break;
    case TPrimitivesKind::Lines:
        glDrawArrays(GL_LINES, first, count / 2 * 2);
        break;
    case TPrimitivesKind::Triangles: {
        // Each quad is a two-triangle strip; all quads go in one call as indexed triangles.
        const GLsizeiptr quads = count / 4;
        if (quads == 0)
            break;
        if (quads == 1) {
            // Top-left, top-right, bottom-left, bottom-right is the strip of the same triangles.
            glDrawArrays(GL_TRIANGLE_STRIP, first, 4);
            break;
        }
        EnsureQuadIndices(*thread, quads);
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr,
                                 first);
        break;
    }
    }
}

// ---- Swap chains ------------------------------------------------------------------------------

std::shared_ptr<IktSwapChain> TktContextGL::NewSwapChain(const std::shared_ptr<IktContextHandle>&) {
    auto chain = std::make_shared<TktSwapChainGL>();
    chain->SetResourceFlags(TktResourceFlag::rfVolatile);
    return chain;
}

void TktSwapChainGL::ReleaseDeviceObject() {
    std::lock_guard guard(FLock);
    FWindow = nullptr;
    FTexture.reset();
}

bool TktSwapChainGL::GetValid() {
    std::lock_guard guard(FLock);
    return FTexture != nullptr;
}

QWindow* TktSwapChainGL::Window() {
    std::lock_guard guard(FLock);
    return FWindow;
}

std::shared_ptr<IktTexture> TktSwapChainGL::GetTextureObject() {
    std::lock_guard guard(FLock);
    return FTexture;
}

void TktSwapChainGL::CreateNative(const std::shared_ptr<IktContextHandle>& AHandle) {
    auto context = std::dynamic_pointer_cast<TktContextGL>(Context());
    if (!context || !AHandle)
        return;
    auto* handle = dynamic_cast<TktGLHandle*>(AHandle.get());
    QWindow* window = handle ? handle->Window() : nullptr;
    FWantsWindow = window || (handle && handle->WindowLost());
    FWindow = window && KTGL::Platform() == KTGL::TPlatform::Qt ? window : nullptr;
    FSwapInterval = -1; // a new window starts with the format's interval
    FTexture.reset();
    const float width = AHandle->Width(), height = AHandle->Height(), scale = AHandle->Scale();
    const float pixelWidth = std::max(1.0f, std::nearbyint(width * scale));
    const float pixelHeight = std::max(1.0f, std::nearbyint(height * scale));
    if (FWindow)
        SetSize(pixelWidth, pixelHeight, 1);
    else
        SetSize(width, height, scale);
    // The back buffer: drawn as any render target, copied into the window by Present.
    FTexture = context->CreateTexture2(
        static_cast<uint32_t>(pixelWidth), static_cast<uint32_t>(pixelHeight), TPixelFormat::None,
        {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
}

void TktSwapChainGL::ActivateNative() {
    auto context = std::dynamic_pointer_cast<TktContextGL>(Context());
    if (!context || !GetValid())
        return;
    context->SwitchRenderTarget(GetTextureObject());
}

void TktSwapChainGL::SetFrameRate(KTGL::TRate Rate) {
    std::lock_guard guard(FLock);
    FFrameRate = Rate;
    FTimer.SetFrameRate(Rate);
    FScheduleStarted = false;
}

int64_t TktSwapChainGL::MissedRefreshes() {
    std::lock_guard guard(FLock);
    return FMissedBefore + FSchedule.Missed() + FTimer.Missed();
}

bool TktSwapChainGL::VerticalBlank() {
    std::lock_guard guard(FLock);
    return FVBlank;
}

bool TktSwapChainGL::EnterWindow(TktContextGL& Context) {
    if (!FWindow) {
        const std::u16string reason = KTGL::WindowsUnavailableReason();
        if (!reason.empty() && !std::exchange(FUnavailableLogged, true))
            KTLog::Write(TLogSeverity::Error, u"GL", reason);
        return false; // the window is gone, or this platform cannot show it
    }
    if (!FWindow->handle())
        return false;
    // Swaps that wait for a vertical blank hold up the thread: one render thread a window.
    auto self = KTGL::ThreadToken().lock();
    auto presenter = FPresenter.lock();
    if (presenter && presenter != self) {
        if (!std::exchange(FPresenterRefusalLogged, true))
            KTLog::Write(
                TLogSeverity::Error, u"GL",
                u"An output window is presented by one render thread; another thread's present was refused");
        return false;
    }
    FPresenter = self;
    if (KTGL::MakeCurrentOnWindow(FWindow))
        return true;
    KTGL::MakeCurrent();
    Context.TargetUnbound();
    return false;
}

bool TktSwapChainGL::SetVBlank(bool Pace) {
    const int interval = Pace ? 1 : 0;
    if (interval == FSwapInterval)
        return FVBlank;
    FSwapInterval = interval;
    if (!FRendererKnown) {
        // Software renderers copy the image out at once, whatever the interval says.
        FRendererKnown = true;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        FSoftware = name.find("llvmpipe") != std::string::npos ||
                    name.find("softpipe") != std::string::npos || name.find("swrast") != std::string::npos;
    }
    FVBlank = KTGLX::SetSwapInterval(interval) && Pace && !FSoftware;
    return FVBlank;
}

bool TktSwapChainGL::SwapOnSchedule(TktContextGL& Context) {
    KTGLX::TSyncValues now;
    if (!KTGLX::SyncValues(now))
        return KTGL::SwapWindow(FWindow);
    if (!FScheduleStarted) {
        FScheduleStarted = true;
        FMissedBefore += FSchedule.Missed();
        FSchedule = {};
        FSchedule.Restart(KTGL::TPresentCadence(Context.DisplayRate(FWindow), FFrameRate));
    }
    // Slots are MSC values: the earliest a swap can land in is the next blank.
    const int64_t target = FSchedule.Target(now.MSC + 1);
    int64_t sbc = now.SBC + 1;
    if (target > now.MSC + 1)
        sbc = KTGLX::SwapAt(target);
    else if (!KTGL::SwapWindow(FWindow))
        return false;
    KTGLX::TSyncValues shown;
    if (sbc < 0 || !KTGLX::WaitForSwap(sbc, shown))
        return false;
    FSchedule.Landed(shown.MSC);
    return true;
}

bool TktSwapChainGL::DoPresent(bool FastPass) {
    std::lock_guard guard(FLock);
    auto context = std::dynamic_pointer_cast<TktContextGL>(Context());
    const bool pace = context && context->Pacing() && !FastPass;
    if (pace && !FWantsWindow)
        FTimer.Pace(context->DisplayRate(nullptr)); // off-screen: the timer stands in for the display
    DoPresentCallBack(this);
    auto* texture = dynamic_cast<TktTextureGL*>(FTexture.get());
    KTGL::TThreadContext* thread = KTGL::MakeCurrent();
    if (!context || !texture || !thread || texture->Name() == 0)
        return false;
    texture->Written();
    if (!FWantsWindow)
        return true;
    // The window is current only here, under this lock, which its destruction takes first.
    if (!EnterWindow(*context))
        return false;
    const bool vblank = SetVBlank(pace);
    const bool timer = pace && !vblank; // Xvfb: no blank to wait for
    if (timer)
        FTimer.Wait(context->DisplayRate(FWindow));
    texture->WaitForWrites();
    const auto w = static_cast<GLint>(texture->Width()), h = static_cast<GLint>(texture->Height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, thread->ReadFBO);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->Name(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const GLint windowW = static_cast<GLint>(std::lround(FWindow->width() * FWindow->devicePixelRatio()));
    const GLint windowH = static_cast<GLint>(std::lround(FWindow->height() * FWindow->devicePixelRatio()));
    // Texture row 0 is the top; the window's row 0 is its bottom.
    glBlitFramebuffer(0, 0, w, h, 0, windowH, windowW, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    const bool swapped =
        pace && vblank && KTGLX::Caps().SyncControl ? SwapOnSchedule(*context) : KTGL::SwapWindow(FWindow);
    const bool reset = KTGL::GraphicsResetStatus() != GL_NO_ERROR;
    KTGL::MakeCurrent();
    context->TargetUnbound();
    if (timer)
        FTimer.Landed(); // as the caller sees it: when Present returns
    return swapped && !reset;
}

// ---- Output handle ----------------------------------------------------------------------------

namespace {

QSurfaceFormat WindowFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0);
    format.setAlphaBufferSize(8);
    return format;
}

} // namespace

TktGLHandle::TktGLHandle(QWidget* Parent, QWidget* aControl, bool aWantFMXNativePainting,
                         bool aWantTransparency)
    : TktContextHandleBase(Parent, aControl, aWantFMXNativePainting, aWantTransparency) {
    SetTransparent(aWantTransparency);
    auto* window = new QWindow;
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(WindowFormat());
    if (Parent) {
        FContainer = QWidget::createWindowContainer(window, Parent);
        FContainer->setGeometry(0, 0, std::max(1, Parent->width()), std::max(1, Parent->height()));
        FContainer->show();
    } else {
        window->resize(1, 1);
        window->create();
    }
    FWindow = window;
    FHadWindow = true;
    FOwnsHandle = true;
    TktContextHandleBase::DoSetHandle(static_cast<uint64_t>(window->winId()));
    UpdateSize(false);
}

TktGLHandle::~TktGLHandle() {
    DestroyNativeHandle();
}

std::shared_ptr<IktContextHandle> TktGLHandle::CreateFromParent(QWidget* Parent, QWidget* aControl,
                                                                bool aWantFMXNativePainting,
                                                                bool aWantTransparency) {
    return std::make_shared<TktGLHandle>(Parent, aControl, aWantFMXNativePainting, aWantTransparency);
}

std::shared_ptr<IktContextHandle> TktGLHandle::CreateFromHandle(uint64_t Handle, bool aWantTransparency) {
    auto handle = std::make_shared<TktGLHandle>();
    handle->SetTransparent(aWantTransparency);
    handle->SetHandle(Handle);
    handle->UpdateSize(false);
    return handle;
}

void TktGLHandle::DoSetHandle(uint64_t Value) {
    TktContextHandleBase::DoSetHandle(Value); // the old window went before, in SetHandle
    if (Value == 0 || !QGuiApplication::instance())
        return;
    // Only windows of this process can be wrapped.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && static_cast<uint64_t>(window->winId()) == Value) {
            FWindow = window;
            FHadWindow = true;
            return;
        }
}

QWindow* TktGLHandle::Window() {
    std::lock_guard guard(FMonitor);
    return FWindow;
}

bool TktGLHandle::WindowLost() {
    std::lock_guard guard(FMonitor);
    return FHadWindow && !FWindow;
}

TktCallBack TktGLHandle::DetachNativeHandle() {
    if (!GetHandle() && !FWindow)
        return {};
    // Presenting into a destroyed X window can end the process: the window is destroyed only
    // after the swap chain dropped it.
    TktCallBack destroy = [] {};
    if (FOwnsHandle)
        // Widgets and windows belong to the main thread: a render thread dropping the last
        // reference to the handle hands their deletion over. The pointers are guarded, as the
        // parent may take them along first.
        destroy = [container = FContainer, window = FWindow] {
            auto remove = [container, window] {
                if (container)
                    delete container.data(); // deletes the embedded window as well
                else if (window)
                    delete window.data();
            };
            if (TThread::IsMainThread())
                remove();
            else
                TThread::Queue(nullptr, TThreadProcedure(remove));
        };
    FContainer = nullptr;
    FWindow = nullptr;
    FOwnsHandle = false;
    TktContextHandleBase::DoSetHandle(0);
    return destroy;
}

bool TktGLHandle::GetEnabled() {
    return FContainer ? FContainer->isEnabled() : TktContextHandleBase::GetEnabled();
}

void TktGLHandle::DoSetEnabled(bool Value) {
    if (FContainer)
        FContainer->setEnabled(Value);
    TktContextHandleBase::DoSetEnabled(Value);
}

bool TktGLHandle::GetVisible() {
    return FWindow ? FWindow->isVisible() : TktContextHandleBase::GetVisible();
}

void TktGLHandle::DoSetVisible(bool Value) {
    if (FContainer)
        FContainer->setVisible(Value);
    else if (FWindow)
        FWindow->setVisible(Value);
    TktContextHandleBase::DoSetVisible(Value);
}

void TktGLHandle::GetNativeBounds(float& AWidth, float& AHeight, float& AScale) {
    if (!FWindow) {
        TktContextHandleBase::GetNativeBounds(AWidth, AHeight, AScale);
        return;
    }
    AWidth = static_cast<float>(FWindow->width());
    AHeight = static_cast<float>(FWindow->height());
    AScale = static_cast<float>(FWindow->devicePixelRatio());
}

// ---- Registration -----------------------------------------------------------------------------

std::shared_ptr<TktContextBackEnd> NewContextBackEndGL() {
    return std::make_shared<TktContextBackEnd>(TktContextBackEnd{
        &TktContextGL::CreateContext, &TktGLHandle::CreateFromHandle, &TktGLHandle::CreateFromParent});
}

void RegisterContextGL() {
    KTServices::Exchange<TktContextBackEnd>(NewContextBackEndGL());
    if (!QGuiApplication::instance())
        return;
    SetDisplayScaleResolvers(
        [](const TRect& Rect) {
            QScreen* screen =
                QGuiApplication::screenAt(QPoint((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2));
            return screen ? screen->devicePixelRatio() : 1.0;
        },
        [](uint64_t Window) {
            for (QWindow* window : QGuiApplication::allWindows())
                if (window->handle() && static_cast<uint64_t>(window->winId()) == Window)
                    return window->devicePixelRatio();
            return 1.0;
        });
}
