#pragma once
// The OpenGL 3.3 core back end of the graphics contexts: fills every hook of the context base
// with GL calls, makes textures (row 0 is the image's top in uploads, locks and read-back),
// locks them through CPU buffers, copies between them on the GPU, turns filters into GLSL
// programs, draws vertex buffers and presents into Qt windows or off-screen render targets.
// The device is lost only by a GPU reset, which the context sees once a frame (BeginScene) and
// answers with the base's reset sequence; only swap chains are volatile.
//
// Pacing (on unless switched off for tests and benchmarks): a window swaps on its vertical blank
// (swap interval 1), and where GLX_OML_sync_control is offered each swap is placed on its refresh
// by the frame-rate cadence and the missed refreshes are counted; without a vertical blank (Xvfb,
// off-screen) a timer at the screen's own rate stands in for it. Each output window is presented
// by one render thread.
#include "base/threading/KT.ThreadBoost.h"
#include "graphics/context/KT.ContextBase.h"
#include "graphics/gl/KT.GLPacing.h"
#include "graphics/gl/KT.GLPlatform.h"
#include "graphics/helpers/KT.DPIHelper.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TktContextGL;

// The GL back end: makes GL contexts and output handles.
std::shared_ptr<TktContextBackEnd> NewContextBackEndGL();
// Installs the GL back end as the service TktContextBackEnd (in place of any installed one), and
// the screens' scales with the density helper when a Qt GUI application runs. Start-up calls it;
// tests and benchmarks call it to draw with GL.
void RegisterContextGL();

// How a pixel format lives in GL: the texture's internal format, the client format and type of
// its pixels, and the swizzle that gives luminance and alpha formats their meaning.
struct TGLPixelFormat {
    GLenum InternalFormat = 0;
    GLenum Format = 0;
    GLenum Type = 0;
    GLint Swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    int32_t Bytes = 0;
};
// False for None or a format GL cannot hold.
bool GLPixelFormatOf(TPixelFormat Format, TGLPixelFormat& Result);

// A fence of one GL context, shared by the textures it orders; deleted with its last holder.
class TGLFence {
public:
    TGLFence(GLsync ASync, uint64_t ASerial) : Sync(ASync), Serial(ASerial), Generation(KTGL::Generation()) {}
    ~TGLFence();
    TGLFence(const TGLFence&) = delete;
    TGLFence& operator=(const TGLFence&) = delete;
    // A fence after the commands issued so far on the current GL context, flushed so that other
    // contexts can wait for it; null without a current context.
    static std::shared_ptr<TGLFence> Insert();
    // Makes the current GL context wait for the fence; a fence from before a reset is gone.
    void Wait() const;

    const GLsync Sync;
    const uint64_t Serial;     // the GL context that issued it
    const uint64_t Generation; // the share group's: a reset takes the sync object along
};

// Textures across GL contexts. Each thread draws with its own GL context, so a texture one thread
// writes and another reads (pooled render targets, frames fed to previews, uploads by workers) is
// ordered by fences:
// - a write (drawing into it as render target, clearing, copying into it, uploading) first waits,
//   on the writer's GL context, for the last write and the reads since then made on other GL
//   contexts, and is followed by a fence: at the end of the scene or when the render target
//   changes for drawing, at once for copies and uploads;
// - a read (sampling it in a draw, copying from it) first waits, on the reader's GL context, for
//   the last write when another GL context made it; the reader's next fence point (the end of a
//   scene or a render-target switch of any graphics context on that thread) fences the reads
//   made since, and until then the thread keeps the texture referenced, so that a pool does not
//   hand it to another writer before its reads are fenced;
// - read-backs into memory (locks, copies into bitmaps) complete before they return.
// Callers keep the other half: a texture is not read while another context writes it, and one
// handed directly to another thread is handed after the giver's end of scene.
class TktTextureGL final : public TktTexture {
public:
    TktTextureGL() = default;
    ~TktTextureGL() override { ReleaseDeviceObject(); }

    void ReleaseDeviceObject() override;
    bool GetValid() override { return Name() != 0; }
    int32_t GetRefCountOS() override { return Name() != 0 ? 1 : 0; }

    // 0 once the GL group it was made in has been reset.
    GLuint Name() const noexcept { return FGeneration == KTGL::Generation() ? FName : 0; }
    const TGLPixelFormat& Format() const noexcept { return FFormat; }

    // Before a write on the current GL context.
    void BeginWrite();
    // After a write on the current GL context: Fence, or a new one when null.
    void Written(std::shared_ptr<TGLFence> Fence = nullptr);
    // Before a read on the current GL context.
    void WaitForWrites();
    // The reads made on Fence's GL context before it.
    void ReadsFenced(const std::shared_ptr<TGLFence>& Fence);
    // Every pixel is transparent black: cleared so as a whole render target, written since by
    // nothing. Value false: a write; ClearedTransparent: whether it was so before the write.
    void SetTransparent(bool Value) noexcept { FTransparent.store(Value, std::memory_order_relaxed); }
    bool ClearedTransparent() noexcept { return FTransparent.exchange(false, std::memory_order_relaxed); }

private:
    friend class TktContextGL;
    friend class TktSwapChainGL;
    // Whether a fence of a GL context other than Serial is kept; lock-free when none.
    bool Foreign(uint64_t Serial) const;
    void UpdateFenceSerials(); // under FFenceLock

    GLuint FName = 0;
    uint64_t FGeneration = 0;
    TGLPixelFormat FFormat;
    std::mutex FFenceLock;
    std::shared_ptr<TGLFence> FWriteFence;              // after the last write
    std::vector<std::shared_ptr<TGLFence>> FReadFences; // after reads since, one per GL context
    // The GL context all kept fences belong to: 0 none, ~0 several.
    std::atomic<uint64_t> FFenceSerials{0};
    std::atomic<bool> FTransparent{false};
};

class TktTextureLockGL final : public TktTextureLock {
public:
    ~TktTextureLockGL() override { Release(); }
    uint8_t* GetData() override { return FBuffer.data(); }
    int32_t GetPitch() override { return FPitch; }

private:
    friend class TktContextGL;
    std::vector<uint8_t> FBuffer;
    TRect FRect;
    int32_t FPitch = 0;
    TktTextureLockFlags FLockFlags;
};

// A swap chain draws into a back-buffer texture; with a window, Present copies it into the
// window's framebuffer and swaps, under the swap chain's lock. Present answers false when the
// frame did not reach the window: no back buffer, the window lost, a failed swap, or a second
// thread presenting into a window another render thread presents.
class TktSwapChainGL final : public TktSwapChain {
public:
    ~TktSwapChainGL() override { ReleaseDeviceObject(); }

    // Under the swap chain's lock: drops the window and the texture, so that nothing presents
    // into a window about to be destroyed.
    void ReleaseDeviceObject() override;
    bool GetValid() override;
    QWindow* Window();

    // The frame rate the presents follow (25, 29.97, 30 fps...); invalid: one a refresh.
    void SetFrameRate(KTGL::TRate Rate);
    // Refreshes that showed an old frame where a new one was due (paced presents only).
    int64_t MissedRefreshes();
    // Whether the window's swaps wait for its vertical blank (known after the first present).
    bool VerticalBlank();

protected:
    std::shared_ptr<IktTexture> GetTextureObject() override;
    void ReleaseNative() override {}
    void ActivateNative() override;
    void CreateNative(const std::shared_ptr<IktContextHandle>& AHandle) override;
    bool DoPresent(bool FastPass) override;

private:
    // The window current on this thread's context; false when it cannot be presented into.
    bool EnterWindow(TktContextGL& Context);
    // Sets the swap interval for pacing on or off; answers whether swaps wait for the blank.
    bool SetVBlank(bool Pace);
    // A swap placed on its refresh through GLX_OML_sync_control; false when it failed.
    bool SwapOnSchedule(TktContextGL& Context);

    QPointer<QWindow> FWindow;
    bool FWantsWindow = false;            // made for a window, which may since have gone
    std::shared_ptr<IktTexture> FTexture; // the back buffer
    std::weak_ptr<void> FPresenter;       // the render thread presenting the window
    bool FPresenterRefusalLogged = false;
    bool FUnavailableLogged = false;
    int FSwapInterval = -1; // as last set on the window
    bool FVBlank = false;
    bool FSoftware = false; // a software renderer: no vertical blank
    bool FRendererKnown = false;
    KTGL::TRate FFrameRate;
    KTGL::TPresentSchedule FSchedule; // in MSC, with sync control
    bool FScheduleStarted = false;
    int64_t FMissedBefore = 0;
    KTGL::TTimerPacer FTimer; // without a vertical blank
};

// An output window: a native QWindow, embedded in its parent widget through a window container.
class TktGLHandle final : public TktContextHandleBase {
public:
    TktGLHandle() = default;
    TktGLHandle(QWidget* Parent, QWidget* aControl, bool aWantFMXNativePainting, bool aWantTransparency);
    ~TktGLHandle() override;

    static std::shared_ptr<IktContextHandle> CreateFromHandle(uint64_t Handle, bool aWantTransparency);
    static std::shared_ptr<IktContextHandle>
    CreateFromParent(QWidget* Parent, QWidget* aControl, bool aWantFMXNativePainting, bool aWantTransparency);
    // Under the handle's monitor: a swap chain reads them while it re-creates its back buffer.
    QWindow* Window();
    // True when the handle had a window that has gone since.
    bool WindowLost();
    QWidget* Container() const { return FContainer; }

protected:
    TktCallBack DetachNativeHandle() override;
    void DoSetHandle(uint64_t Value) override;
    bool GetEnabled() override;
    void DoSetEnabled(bool Value) override;
    bool GetVisible() override;
    void DoSetVisible(bool Value) override;
    void GetNativeBounds(float& AWidth, float& AHeight, float& AScale) override;

private:
    QPointer<QWindow> FWindow;
    QPointer<QWidget> FContainer;
    bool FOwnsHandle = false;
    bool FHadWindow = false;
};

class TktContextGL final : public TktContextBase {
public:
    TktContextGL();
    ~TktContextGL() override;
    static std::shared_ptr<IktContext> CreateContext();

    // Off: Present never waits, neither on a timer nor for a vertical blank (benchmarks, tests).
    // On by default.
    void SetPacing(bool Value) noexcept { FPacing = Value; }
    bool Pacing() const noexcept { return FPacing; }
    // The refresh rate of the window's screen (the primary screen without one), exactly; 60 Hz
    // when no screen tells.
    KTGL::TRate DisplayRate(QWindow* Window);

    // Where the reset status comes from (tests); empty: glGetGraphicsResetStatus.
    using TResetStatusSource = std::function<GLenum()>;
    void SetResetStatusSource(TResetStatusSource Source);

    void TextureDims(uint32_t& Width, uint32_t& Height) override;
    void CopyTo(const std::shared_ptr<IktTexture>& DstTexture,
                const std::shared_ptr<IktTexture>& SrcTexture) override;
    void CopyTo(const std::shared_ptr<IktTexture>& DstTexture, const std::shared_ptr<IktTexture>& SrcTexture,
                const TRect& SrcRect, const TPoint& DstOrigin) override;
    void CopyTo(TktBitmapObject Dst, const std::shared_ptr<IktTexture>& SrcTexture) override;
    using TktContextBase::CopyTo;

    // Fences the current render target's writes and the reads made on the calling thread's GL
    // context since its last fence point.
    void FencePoint();
    // The calling thread's draw framebuffer was rebound: the next draw of any context on this
    // thread binds its render target again.
    static void TargetUnbound();

protected:
    bool CreateDevice(bool Initial, const std::shared_ptr<IktContext>& ASharedContext) override;
    void FreeDevice() override;
    // Asks the reset status once a call (BeginScene: once a frame); a reset stays pending until
    // the reset sequence made the device anew. A reset seen by another context of the group counts.
    bool DeviceNeedsReset() override;
    void ResetDeviceStates() override {}
    void RenderTargetChanging() override;
    void RenderTargetChanged() override;
    bool DoBeginScene() override;
    void DoEndScene() override;
    void DoClear(TAlphaColor Color) override;
    void DoClearRect(TAlphaColor Color, const TktVectorRectF& Rect) override;
    void BoostOn() override;
    void BoostOff() override;
    bool DoPresent(bool FastPass) override;
    bool DoBeginPass(int32_t Pass) override;
    void DoEndPass() override;
    bool DoInitShader(const std::shared_ptr<IktContextShader>& Shader) override;
    void DoFinalizeShader(const std::shared_ptr<IktContextShader>& Shader) override;
    void ApplyShaders(const std::shared_ptr<IktContextShader>& VertexShader,
                      const std::shared_ptr<IktContextShader>& PixelShader) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name, int32_t Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name, float Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name, bool Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name,
                             TktFilterColor Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name,
                             const TMatrix3D& Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name,
                             const std::shared_ptr<IktTexture>& Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name,
                             const TPoint& Value) override;
    void DoSetShaderVariable(TContextShaderKind Kind, const std::u16string& Name,
                             const TPointF& Value) override;
    void ApplyRenderState(TktRenderState State, TktRenderStateValues Value) override;
    void ApplySamplerState(TktSamplerState State, TktSamplerStateValue Value) override;
    void ApplyTexture(int32_t Stage, const std::shared_ptr<IktTexture>& Texture) override;
    void DoDrawPrimitive(TPrimitivesKind Kind, const TktVertexBuffer& Vertices) override;
    bool BeginDefaultShader() override;
    void EndDefaultShader() override;
    std::shared_ptr<IktSwapChain> NewSwapChain(const std::shared_ptr<IktContextHandle>& Handle) override;
    std::shared_ptr<IktTexture> NewTexture(uint32_t& Width, uint32_t& Height, TPixelFormat& PF,
                                           TktResourceTypes ResourceTypes,
                                           const std::shared_ptr<IktTexture>& SharedTexture) override;
    std::shared_ptr<IktTextureLock> LockTexture(TktTexture& Texture, const TRect* Rect,
                                                TktTextureLockFlags Flags) override;
    void UnlockTexture(TktTextureLock& Lock) override;
    uint32_t DeviceVertRetrace() override;

private:
    struct TUniform {
        GLint Location = -1;
        GLenum Type = 0;
        GLint Unit = 0; // samplers
    };
    struct TProgram {
        GLuint Name = 0;
        std::map<std::string, TUniform> Uniforms;
        GLint FlipY = -1;
        GLint MVP = -1, HasTexture = -1; // the default program's own uniforms
        // Values last given to the uniforms above on the GL context numbered Serial (another
        // context may not see them before it binds the program again).
        uint64_t Serial = 0;
        bool MVPKnown = false;
        float MVPValue[16] = {};
        GLint HasTextureValue = -1;
        // The vertex stage is the default one: positions are the vertices through the MVP matrix.
        bool PlainVertexStage = false;
    };
    struct TShaderObject {
        GLuint Shader = 0; // one stage (stShader)
        TProgram Effect;   // a whole program (stEffect)
        bool IsEffect = false;
        bool Lost = false;                  // its names went with a reset: the slot is never reused
        bool DefaultVertexStage = false;    // a vertex stage compiled from the default source
        std::set<std::string> BoundToUnit0; // samplers its source binds to unit 0
    };

    // The thread's GL context made current on the surface of the render target, with the target
    // bound; null when there is no context.
    KTGL::TThreadContext* BindTarget();
    TProgram* CurrentProgram();
    const TUniform* FindUniform(const std::u16string& Name);
    void UseProgram(TProgram& Program, KTGL::TThreadContext& Thread);
    // OverTransparent: the draw is one quad onto a target all transparent black, where a blend
    // that takes the source whole (source factors one) writes the source as it is.
    void ApplyDrawStates(KTGL::TThreadContext& Thread, bool OverTransparent = false);
    void BindTextures(KTGL::TThreadContext& Thread);
    // A rectangle copied between two GL textures; false when either has no GL texture.
    bool CopyOnDevice(const std::shared_ptr<IktTexture>& DstTexture,
                      const std::shared_ptr<IktTexture>& SrcTexture, const TRect& SrcRect,
                      const TPoint& DstOrigin);
    // Samplers without a binding get units of their own. Log: the linker's log on failure.
    bool LinkProgram(GLuint Vertex, GLuint Fragment, const std::set<std::string>& BoundToUnit0,
                     TProgram& Program, std::string& Log);
    // 0 on failure, with the compiler's log added to Log.
    GLuint CompileStage(GLenum Stage, const std::string& Source, std::string& Log);
    bool BuildEffect(const std::string& Source, TProgram& Program, std::string& Log);
    static void AssignSamplerUnits(GLuint Name, const std::set<std::string>& BoundToUnit0, TProgram& Program);
    bool EnsureDefaultProgram();
    uint64_t AddResourceHandle(TShaderObject Object);
    void ReadPixels(TktTextureGL& Texture, const TRect& Rect, uint8_t* Dest, int32_t Pitch,
                    const TGLPixelFormat& Format);

    // After a reset, once the group is made anew: the GL names of the lost group are forgotten,
    // never deleted (they may name other objects in the new group).
    void ForgetStaleObjects();

    std::atomic<bool> FPacing{true};
    KTGL::TTimerPacer FTimer; // presents without a swap chain
    std::mutex FResetLock;
    TResetStatusSource FResetStatus;
    bool FResetPending = false;
    uint64_t FDeviceGeneration = 0;
    std::unique_ptr<TktThreadBoost> FThreadBoost;
    std::vector<TShaderObject> FResourceHandles{TShaderObject{}}; // 0 names nothing
    std::map<std::pair<uint64_t, uint64_t>, TProgram> FPairPrograms;
    TProgram FDefaultProgram;
    std::shared_ptr<IktContextShader> FVertexShader, FPixelShader;
    TProgram* FPassProgram = nullptr;
    bool FDefaultActive = false;
    std::map<TktRenderState, TktRenderStateValues> FRenderStates;
    std::map<TktSamplerState, TktSamplerStateValue> FSamplerStates;
    std::map<int32_t, std::shared_ptr<IktTexture>> FStageTextures;
    std::map<GLint, std::shared_ptr<IktTexture>> FNamedTextures; // by unit
};
