// Resources, swap chains, textures, texture locks, init parameters and output handles.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.Canvas.h"
#include "graphics/context/KT.ContextBase.h"

#include <cmath>

namespace {

std::atomic<int64_t> LastResourceID{0};

uint32_t RoundSize(float Value) {
    const double rounded = std::nearbyint(static_cast<double>(Value));
    return rounded < 1 ? 1u : static_cast<uint32_t>(std::min(rounded, 4294967295.0));
}

} // namespace

// ---- TktContextResource -----------------------------------------------------------------------

TktContextResource::TktContextResource() : FUniqueID(LastResourceID.fetch_add(1) + 1) {}

TktContextResource::~TktContextResource() {
    SetContext(nullptr);
}

std::shared_ptr<IktContext> TktContextResource::Context() {
    std::lock_guard guard(FContextLock);
    return FContext.lock();
}

std::shared_ptr<TktContextBase> TktContextResource::ContextBase() {
    return std::dynamic_pointer_cast<TktContextBase>(Context());
}

void TktContextResource::SetContext(const std::shared_ptr<IktContext>& V) {
    std::shared_ptr<IktContext> old;
    {
        std::lock_guard guard(FContextLock);
        old = FContext.lock();
        if (old == V)
            return;
        FContext = V;
    }
    if (auto base = std::dynamic_pointer_cast<TktContextBase>(old))
        base->RemoveResource(*this);
    if (auto base = std::dynamic_pointer_cast<TktContextBase>(V))
        base->AddResource(*this);
}

void TktContextResource::ClearContextReference() {
    std::lock_guard guard(FContextLock);
    FContext.reset();
}

void TktContextResource::DeviceLost() {
    if (FResourceFlags.Contains(TktResourceFlag::rfVolatile))
        ReleaseDeviceObject();
}

void TktContextResource::DeviceReset() {
    if (FResourceFlags.Contains(TktResourceFlag::rfVolatile))
        RecreateDeviceObject();
}

// ---- TktSwapChain -----------------------------------------------------------------------------

TktSwapChain::~TktSwapChain() {
    auto handle = Handle();
    if (handle && !handle->SwapChain()) // the handle's weak reference was this swap chain
        handle->SetSwapChain(nullptr);
}

std::shared_ptr<IktContextHandle> TktSwapChain::Handle() {
    std::lock_guard guard(FLock);
    return FHandle;
}

void TktSwapChain::SetHandle(std::shared_ptr<IktContextHandle> Value) {
    std::lock_guard guard(FLock);
    if (FHandle != Value)
        FHandle = std::move(Value);
}

uint32_t TktSwapChain::Width() {
    std::lock_guard guard(FLock);
    return FWidth;
}

uint32_t TktSwapChain::Height() {
    std::lock_guard guard(FLock);
    return FHeight;
}

float TktSwapChain::Scale() {
    std::lock_guard guard(FLock);
    return FScale;
}

bool TktSwapChain::WantFlipMode() {
    std::lock_guard guard(FLock);
    return FWantFlipMode;
}

void TktSwapChain::SetWantFlipMode(bool Value) {
    std::lock_guard guard(FLock);
    FWantFlipMode = Value;
}

bool TktSwapChain::WantRetraceCheck() {
    std::lock_guard guard(FLock);
    return FWantRetraceCheck;
}

void TktSwapChain::SetWantRetraceCheck(bool Value) {
    std::lock_guard guard(FLock);
    FWantRetraceCheck = Value;
}

bool TktSwapChain::WantResize() {
    std::lock_guard guard(FLock);
    return FWantResize;
}

TNotifyEvent TktSwapChain::OnPresentCallBack() {
    std::lock_guard guard(FLock);
    return FOnPresentCallBack;
}

void TktSwapChain::SetOnPresentCallBack(TNotifyEvent Value) {
    std::lock_guard guard(FLock);
    FOnPresentCallBack = std::move(Value);
}

void TktSwapChain::SetSize(float AWidth, float AHeight, float AScale) {
    std::lock_guard guard(FLock);
    FWidth = RoundSize(AWidth);
    FHeight = RoundSize(AHeight);
    FScale = AScale;
}

void TktSwapChain::InitSwapChain(const std::shared_ptr<IktContextHandle>& AHandle) {
    std::lock_guard guard(FLock);
    CreateNative(AHandle);
    FWantResize = false;
}

void TktSwapChain::Resize(float aWidth, float aHeight, float aScale) {
    std::lock_guard guard(FLock);
    if (aWidth == FResizeWidth && aHeight == FResizeHeight && aScale == FResizeScale)
        return;
    FResizeWidth = aWidth;
    FResizeHeight = aHeight;
    FResizeScale = aScale;
    // Only marked: the context's dimensions belong to the thread that renders, and the next
    // scene's start takes the new size over (Activate) under this lock.
    FWantResize = true;
}

void TktSwapChain::Activate(bool Force) {
    std::lock_guard guard(FLock);
    if (!GetValid() || FWantResize) {
        ReleaseNative();
        if (FHandle)
            InitSwapChain(FHandle);
        Force = true;
    }
    if (Force) {
        if (auto context = Context())
            context->Dims()->SetScreenSize(static_cast<float>(FWidth), static_cast<float>(FHeight), FScale);
        ActivateNative();
    }
}

bool TktSwapChain::DoPresentCallBack(IInterface* Sender) {
    const TNotifyEvent callback = OnPresentCallBack();
    if (callback)
        callback(Sender);
    return static_cast<bool>(callback);
}

void TktSwapChain::RecreateDeviceObject() {
    if (auto handle = Handle())
        InitSwapChain(handle);
}

// ---- TktTexture -------------------------------------------------------------------------------

void TktTexture::SetDims(uint32_t AWidth, uint32_t AHeight, TPixelFormat APixelFormat) {
    FWidth = AWidth;
    FHeight = AHeight;
    FPixelFormat = APixelFormat;
}

std::shared_ptr<IktTextureLock> TktTexture::LockRect(const TRect* Rect, TktTextureLockFlags Flags) {
    auto lock = DoLockRect(Rect, Flags);
    if (auto* own = dynamic_cast<TktTextureLock*>(lock.get())) {
        own->SetTexture(Self());
        own->SetFlags(Flags);
    }
    return lock;
}

std::shared_ptr<IktTextureLock> TktTexture::DoLockRect(const TRect* Rect, TktTextureLockFlags Flags) {
    auto context = ContextBase();
    return context ? context->LockTexture(*this, Rect, Flags) : nullptr;
}

void TktTexture::DoUnlockRect(TktTextureLock& Lock) {
    if (auto context = ContextBase())
        context->UnlockTexture(Lock);
}

void TktTexture::UpdateTexture(const void* Bits, int32_t Pitch) {
    if (auto context = Context())
        context->UpdateTexture(Self(), Bits, Pitch);
}

void TktTexture::CopyTo(const std::shared_ptr<IktTexture>& DstTexture) {
    if (auto context = Context())
        context->CopyTo(DstTexture, Self());
}

void TktTexture::CopyTo(TktBitmapObject Dst) {
    if (auto context = Context())
        context->CopyTo(Dst, Self());
}

void TktTexture::SaveToFile(const std::u16string& FileName) {
    auto bitmap = TktBitmap::CreateBitmap(TktBitmapType::btLocal, static_cast<int32_t>(Width()),
                                          static_cast<int32_t>(Height()));
    CopyTo(TktBitmapObject(bitmap.get()));
    bitmap->SaveToFile(FileName);
}

// ---- TktTextureLock ---------------------------------------------------------------------------

void TktTextureLock::Release() {
    if (!FTexture)
        return;
    // The back end reads the texture from the lock while unlocking.
    if (auto* own = dynamic_cast<TktTexture*>(FTexture.get()))
        own->DoUnlockRect(*this);
    FTexture.reset();
}

void TktTextureLock::GetBitmapData(void*& AData, int32_t& APitch, int32_t& AWidth, int32_t& AHeight,
                                   TPixelFormat& APixelFormat) {
    AData = Data();
    APitch = Pitch();
    AWidth = FTexture ? static_cast<int32_t>(FTexture->Width()) : 0;
    AHeight = FTexture ? static_cast<int32_t>(FTexture->Height()) : 0;
    APixelFormat = FTexture ? FTexture->PixelFormat() : TPixelFormat::None;
}

// ---- TktContextInitParams ---------------------------------------------------------------------

void TktContextInitParams::SetOutputHandle(std::shared_ptr<IktContextHandle> Value) {
    if (FOutputHandle != Value)
        FOutputHandle = std::move(Value);
}

void TktContextInitParams::Assign(IktContextInitParams& Src) {
    SetMarshMode(Src.MarshMode());
    SetWantFlipMode(Src.WantFlipMode());
    SetWantRetraceCheck(Src.WantRetraceCheck());
    SetOutputHandle(Src.OutputHandle());
}

// ---- TktContextHandleBase ---------------------------------------------------------------------

TktContextHandleBase::TktContextHandleBase() : FMsgHandle(TktMsgHandler::CreateMethodHandle()) {}

TktContextHandleBase::TktContextHandleBase(QWidget* Parent, QWidget* aControl, bool, bool)
    : TktContextHandleBase() {
    FParent = Parent;
    FControl = aControl;
}

TktContextHandleBase::~TktContextHandleBase() {
    TktMsgHandler::RemoveHandle(FMsgHandle);
}

uint64_t TktContextHandleBase::Handle() {
    std::lock_guard guard(FMonitor);
    return GetHandle();
}

void TktContextHandleBase::SetHandle(uint64_t Value) {
    DestroyNativeHandle();
    std::lock_guard guard(FMonitor);
    DoSetHandle(Value);
}

void TktContextHandleBase::DestroyNativeHandle() {
    // The swap chain is called outside the monitor (KT.ContextLocks.h). Once the window is out of
    // the handle a re-created swap chain finds none, and one that took it before lets go of it
    // before the window goes.
    TktCallBack destroy;
    std::shared_ptr<IktSwapChain> chain;
    {
        std::lock_guard guard(FMonitor);
        destroy = DetachNativeHandle();
        chain = FSwapChain.lock();
    }
    if (!destroy)
        return;
    if (auto resource = std::dynamic_pointer_cast<TktContextResource>(chain))
        resource->ReleaseDeviceObject();
    destroy();
}

void TktContextHandleBase::SetEnabled(bool Value) {
    std::lock_guard guard(FMonitor);
    DoSetEnabled(Value);
}

bool TktContextHandleBase::Visible() {
    std::lock_guard guard(FMonitor);
    return GetVisible();
}

void TktContextHandleBase::SetVisible(bool Value) {
    std::lock_guard guard(FMonitor);
    DoSetVisible(Value);
}

bool TktContextHandleBase::WantBKPainting() {
    std::lock_guard guard(FMonitor);
    return FWantBKPainting;
}

void TktContextHandleBase::SetWantBKPainting(bool Value) {
    std::lock_guard guard(FMonitor);
    FWantBKPainting = Value;
}

void TktContextHandleBase::SetBKPaintColor(TAlphaColor Value) {
    FBKPaintColor = Value;
    BKPaintColorChanged(Value);
}

float TktContextHandleBase::Width() {
    std::lock_guard guard(FMonitor);
    return FWidth;
}

float TktContextHandleBase::Height() {
    std::lock_guard guard(FMonitor);
    return FHeight;
}

float TktContextHandleBase::Scale() {
    std::lock_guard guard(FMonitor);
    return FScale;
}

TSizeF TktContextHandleBase::Size() {
    std::lock_guard guard(FMonitor);
    return {FWidth, FHeight};
}

void TktContextHandleBase::GetNativeBounds(float& AWidth, float& AHeight, float& AScale) {
    std::lock_guard guard(FMonitor);
    AWidth = FWidth;
    AHeight = FHeight;
    AScale = FScale;
}

std::shared_ptr<IktSwapChain> TktContextHandleBase::SwapChain() {
    std::lock_guard guard(FMonitor);
    return FSwapChain.lock();
}

void TktContextHandleBase::ConnectSwapChain(const std::shared_ptr<IktSwapChain>& Chain) {
    std::weak_ptr<TktContextHandleBase> self = weak_from_this();
    Chain->SetOnPresentCallBack([self](IInterface*) {
        if (auto handle = self.lock())
            handle->CaptureSwapChainTexture();
    });
}

void TktContextHandleBase::SetSwapChain(const std::shared_ptr<IktSwapChain>& Value) {
    // The swap chains are called outside the monitor: a swap chain reads the handle's size under
    // its own lock (KT.ContextLocks.h).
    std::shared_ptr<IktSwapChain> old;
    bool connect = false;
    {
        std::lock_guard guard(FMonitor);
        old = FSwapChain.lock();
        FSwapChain = Value;
        connect = FUsingMXNativePainting && Value;
    }
    if (old)
        old->SetOnPresentCallBack(nullptr);
    if (connect)
        ConnectSwapChain(Value);
    UpdateSize(true);
}

void TktContextHandleBase::UpdateSize(bool aForce) {
    float w, h, s;
    GetNativeBounds(w, h, s);
    UpdateNativeBounds(w, h, s, aForce);
}

void TktContextHandleBase::UpdateNativeBounds(float aWidth, float aHeight, float aScale, bool aForce) {
    std::shared_ptr<IktSwapChain> chain;
    {
        std::lock_guard guard(FMonitor);
        if (!aForce && aWidth == FWidth && aHeight == FHeight && aScale == FScale)
            return;
        BoundsChanging();
        FWidth = aWidth;
        FHeight = aHeight;
        FScale = aScale;
        chain = FSwapChain.lock();
    }
    if (chain)
        chain->Resize(aWidth, aHeight, aScale);
}

bool TktContextHandleBase::TryLockRenderer() {
    return FOnTryLockRenderer ? FOnTryLockRenderer() : true;
}

void TktContextHandleBase::LockRenderer() {
    if (FOnLockRenderer)
        FOnLockRenderer(this);
}

void TktContextHandleBase::UnLockRenderer() {
    if (FOnUnLockRenderer)
        FOnUnLockRenderer(this);
}

void TktContextHandleBase::DoSafePaint() {
    if (FOnSafePaint)
        FOnSafePaint(this);
}

void TktContextHandleBase::NeedUpdate() {
    FLockTextureChanged = true;
    struct TUnlock {
        bool& Flag;
        ~TUnlock() { Flag = false; }
    } unlock{FLockTextureChanged};
    if (FOnNeedUpdate)
        FOnNeedUpdate(this);
}

std::shared_ptr<IktTexture> TktContextHandleBase::NewTexture() {
    std::lock_guard guard(FMonitor);
    return FNewTexture;
}

void TktContextHandleBase::SetNewTexture(std::shared_ptr<IktTexture> Value) {
    {
        std::lock_guard guard(FMonitor);
        FNewTexture = std::move(Value);
    }
    if (!FLockTextureChanged)
        TextureChanged();
}

void TktContextHandleBase::TextureChanged() {
    int64_t expected = 0;
    if (!FWaitingTextureChangedMsg.compare_exchange_strong(expected, 1))
        return; // a call is pending
    std::weak_ptr<TktContextHandleBase> self = weak_from_this();
    FMsgHandle->Queue([self] {
        if (auto handle = self.lock())
            handle->DeliverTextureChanged();
    });
}

void TktContextHandleBase::DeliverTextureChanged() {
    FWaitingTextureChangedMsg.store(0);
    TktCallBack callback;
    {
        std::lock_guard guard(FMonitor);
        callback = FTextureChangedCallBack;
    }
    if (callback)
        callback();
}

bool TktContextHandleBase::SwitchToFMXNativePainting(TktCallBack aTextureChangedCallBack) {
    if (FUsingMXNativePainting)
        return true;
    const bool prepared = PrepareFMXNativePainting(aTextureChangedCallBack);
    if (!prepared)
        return false;
    // The swap chain is called outside the monitor (KT.ContextLocks.h).
    if (auto chain = SwapChain())
        chain->SetHandle(nullptr);
    DestroyNativeHandle();
    std::shared_ptr<IktSwapChain> chain;
    {
        std::lock_guard guard(FMonitor);
        FUsingMXNativePainting = true;
        FTextureChangedCallBack = std::move(aTextureChangedCallBack);
        chain = FSwapChain.lock();
    }
    if (chain) {
        ConnectSwapChain(chain);
        chain->SetHandle(std::dynamic_pointer_cast<IktContextHandle>(shared_from_this()));
    }
    return true;
}

void TktContextHandleBase::CaptureSwapChainTexture() {
    auto chain = SwapChain();
    if (!chain)
        return;
    auto context = chain->Context();
    auto texture = chain->Texture();
    if (!context || !texture)
        return;
    auto frame = context->GetTextureFromBuffer(
        texture->Width(), texture->Height(), {TktResourceType::rtRenderTarget, TktResourceType::rtShareable},
        FTextureList);
    if (!frame)
        return;
    texture->CopyTo(frame);
    SetNewTexture(frame);
}

void TktContextHandleBase::PaintToCanvas(TktCanvas& Canvas) {
    NeedUpdate();
    TktCanvasRect dest;
    {
        std::lock_guard guard(FMonitor);
        dest = {0, 0, FWidth, FHeight};
        if (FNewTexture) {
            auto context = FNewTexture->Context();
            if (!context)
                return;
            auto bitmap =
                TktBitmap::CreateBitmap(TktBitmapType::btGUI, static_cast<int32_t>(FNewTexture->Width()),
                                        static_cast<int32_t>(FNewTexture->Height()));
            context->CrossCopyTo(TktBitmapObject(bitmap.get()), FNewTexture);
            FCurBitmap = std::move(bitmap);
            FNewTexture.reset();
        }
    }
    if (!FCurBitmap)
        return;
    const TktCanvasRect source{0, 0, static_cast<float>(FCurBitmap->Width()),
                               static_cast<float>(FCurBitmap->Height())};
    Canvas.DrawBitmap(*FCurBitmap, source, dest, 1.0f, true);
}
