/*
 * Hands rendered frames to a painting thread through a single slot and lets another graphics
 * context turn such a frame into a texture of its own. AddFrame wraps pixels or a texture as frame
 * data, AcceptFrame may refuse it, and QueueFrame puts it in the slot and wakes the thread. Loop
 * then pops, maps and paints until the slot is empty. FMutex guards the slot and the paint
 * callback, while each frame has its own lock for its buffer and pitch.
 */
#include "render/core/KT.PaintBuffer.h"

#include "base/io/KT.Streams.h"

#include <algorithm>
#include <cstring>
#include <utility>

// ---- frame data ---------------------------------------------------------------------------------

TktPaintBufferData::TktPaintBufferData(int32_t Width, int32_t Height, TPixelFormat Format, const void* pBits,
                                       int32_t Pitch, uint32_t TimeStamp)
    : FPitch(Pitch), FWidth(Width), FHeight(Height), FFormat(Format), FTimeStamp(TimeStamp) {
    // A zero or negative height or pitch gives an empty buffer and a null FBuffer, so the frame
    // counts as having no pixels. With a valid size and null pBits the buffer stays zero-filled.
    const size_t size =
        Height > 0 && Pitch > 0 ? static_cast<size_t>(Height) * static_cast<size_t>(Pitch) : 0;
    FOwnBuffer.resize(size);
    if (size && pBits)
        std::memcpy(FOwnBuffer.data(), pBits, size);
    FBuffer = size ? FOwnBuffer.data() : nullptr;
}

TktPaintBufferData::TktPaintBufferData(std::shared_ptr<IktTexture> Surface, uint32_t TimeStamp)
    : FSurface(std::move(Surface)), FTimeStamp(TimeStamp) {
    if (FSurface) {
        FWidth = static_cast<int32_t>(FSurface->Width());
        FHeight = static_cast<int32_t>(FSurface->Height());
        FFormat = FSurface->PixelFormat();
    }
}

TktPaintBufferData::TktPaintBufferData(const TktBitmap& Bitmap, uint32_t TimeStamp)
    : FWidth(Bitmap.Width()), FHeight(Bitmap.Height()), FFormat(TPixelFormat::None), FTimeStamp(TimeStamp) {
    auto stream = NewMemoryStream();
    Bitmap.SaveToStream(*stream);
    const auto size = static_cast<size_t>(stream->GetSize());
    FOwnBuffer.assign(stream->Memory(), stream->Memory() + size);
    FBuffer = FOwnBuffer.empty() ? nullptr : FOwnBuffer.data();
    FPitch = static_cast<int32_t>(size);
}

TktPaintBufferData::~TktPaintBufferData() {
    // The mapping goes before the texture it maps.
    FLockedRect.store(nullptr);
    FSurface.reset();
}

uint8_t* TktPaintBufferData::GetBuffer() {
    std::lock_guard lock(FLock);
    return FBuffer;
}

// Does not take ownership. FExtBuffer records whether the pointer lies outside FOwnBuffer, so the
// frame's own pixels can be told from mapped memory.
void TktPaintBufferData::SetBuffer(uint8_t* Value) {
    std::lock_guard lock(FLock);
    FBuffer = Value;
    FExtBuffer = Value != nullptr && (FOwnBuffer.empty() || Value != FOwnBuffer.data());
}

int32_t TktPaintBufferData::GetPitch() {
    std::lock_guard lock(FLock);
    return FPitch;
}

void TktPaintBufferData::SetPitch(int32_t Value) {
    std::lock_guard lock(FLock);
    FPitch = Value;
}

std::shared_ptr<IktTextureLock> TktPaintBufferData::GetLockedRect() {
    return FLockedRect.load();
}

void TktPaintBufferData::SetLockedRect(std::shared_ptr<IktTextureLock> Value) {
    // The old mapping is held in a local and released on return, after the new one is already in
    // place.
    auto previous = FLockedRect.exchange(std::move(Value));
}

std::shared_ptr<IktPaintBufferData>
TktPaintBufferData::CreateTexture(const std::shared_ptr<IktContext>& Context,
                                  std::shared_ptr<IktTexture>& Texture) {
    Texture.reset();
    if (!Context)
        return nullptr;
    uint32_t w = static_cast<uint32_t>(std::max(FWidth, 0));
    uint32_t h = static_cast<uint32_t>(std::max(FHeight, 0));
    Context->TextureDims(w, h);
    auto surface = FSurface;
    uint8_t* buffer = GetBuffer();
    // With format None the buffer is an encoded stream and the pitch its length in bytes, so all
    // of it goes to the context for decoding instead of being uploaded as rows.
    if (FFormat == TPixelFormat::None && buffer) {
        auto stream = NewMemoryStream(TBytes(buffer, buffer + GetPitch()));
        Texture = Context->CreateTexture(*stream, {TktResourceType::rtTexture}, nullptr);
        return nullptr;
    }
    if (!surface && !buffer)
        return nullptr;
    if (surface && surface->Valid()) {
        // A texture of the same device is handed over as it is. Texture then holds its own
        // reference, so the caller need not keep the frame and gets nullptr.
        if (auto owner = surface->Context(); owner && owner->SameDevice(Context)) {
            Texture = surface;
            return nullptr;
        }
        if (surface->ResourceFlags().Contains(TktResourceFlag::rfShareable)) {
            auto shared = Context->CreateTexture2(surface->Width(), surface->Height(), surface->PixelFormat(),
                                                  surface->ResourceTypes(), surface);
            // A texture that is a render target and nothing else is copied into a plain one. The
            // copy does not depend on the source, so again no frame is returned.
            if (surface->ResourceTypes() == TktResourceTypes{TktResourceType::rtRenderTarget}) {
                Texture = Context->CreateTexture2(w, h, FFormat, {TktResourceType::rtTexture}, nullptr);
                if (shared && Texture)
                    shared->CopyTo(Texture);
                return nullptr;
            }
            // Here Texture shares the source's memory. The caller gets the frame back and must
            // hold it as long as it uses Texture; shared_from_this needs the frame to be owned by
            // a shared_ptr.
            Texture = shared;
            return shared_from_this();
        }
    }
    // Pixels in memory (or an invalid texture without mapped pixels: an empty upload).
    Texture = Context->CreateTexture2(w, h, FFormat,
                                      {TktResourceType::rtTexture, TktResourceType::rtLockable}, nullptr);
    if (Texture && buffer)
        Context->UpdateTexture(Texture, buffer, GetPitch());
    return nullptr;
}

// ---- paint buffer -------------------------------------------------------------------------------

TktPaintBuffer::TktPaintBuffer(uint32_t VerticalRetraceInterval)
    : FPaintEvent(TktEventObj::Create(false)), FFrameTime(VerticalRetraceInterval),
      FThreadPainter(TktThread::New<TktThreadLoopProc>(true)) {
    FThread = FThreadPainter.get();
    FThreadPainter->SetName(u"PaintBuffer");
    FThreadPainter->SetOnLoop([this] { Loop(); });
}

TktPaintBuffer::~TktPaintBuffer() {
    StopThread();
}

// May run twice, from a subclass destructor and then from the base one: release empties
// FThreadPainter, so the second call returns at once.
void TktPaintBuffer::StopThread() noexcept {
    if (!FThreadPainter)
        return;
    FThreadPainter->SetAbortThread(true);
    FThreadPainter.release()->DestroyNoWait(1500);
}

TktPaintBufferOnPaintEvent TktPaintBuffer::GetOnPaint() {
    std::lock_guard lock(FMutex);
    return FOnPaint;
}

void TktPaintBuffer::SetOnPaint(TktPaintBufferOnPaintEvent Value) {
    std::lock_guard lock(FMutex);
    FOnPaint = std::move(Value);
}

std::shared_ptr<IktPaintBufferData> TktPaintBuffer::AddFrame(int32_t Width, int32_t Height,
                                                             TPixelFormat Format, const void* pBits,
                                                             int32_t Pitch, uint32_t TimeStamp) {
    std::shared_ptr<IktPaintBufferData> data =
        std::make_shared<TktPaintBufferData>(Width, Height, Format, pBits, Pitch, TimeStamp);
    if (!AcceptFrame(data))
        return nullptr;
    QueueFrame(data);
    return data;
}

std::shared_ptr<IktPaintBufferData> TktPaintBuffer::AddFrame(std::shared_ptr<IktTexture> Surface,
                                                             uint32_t TimeStamp) {
    std::shared_ptr<IktPaintBufferData> data =
        std::make_shared<TktPaintBufferData>(std::move(Surface), TimeStamp);
    if (!AcceptFrame(data))
        return nullptr;
    QueueFrame(data);
    return data;
}

void TktPaintBuffer::AddFrame(const std::shared_ptr<IktPaintBufferData>& Data) {
    if (Data && AcceptFrame(Data))
        QueueFrame(Data);
}

void TktPaintBuffer::QueueFrame(std::shared_ptr<IktPaintBufferData> Data) {
    // Declared outside the locked block so that a replaced frame, and any texture or mapping it
    // holds, is destroyed after FMutex is released.
    std::shared_ptr<IktPaintBufferData> dropped;
    {
        std::lock_guard lock(FMutex);
        dropped = std::exchange(FBufferList, std::move(Data)); // the newest frame wins
        // Reset under the same lock that stores the frame, so the thread cannot pop it, paint it
        // and set the event before this reset wipes that out.
        FPaintEvent->ResetEvent();
    }
    if (FThreadPainter)
        FThreadPainter->UnPauseThread();
}

void TktPaintBuffer::FlushBuffers() {
    // Declared before the guard and therefore destroyed after it: the frame is freed without
    // FMutex held.
    std::shared_ptr<IktPaintBufferData> dropped;
    std::lock_guard lock(FMutex);
    dropped = std::move(FBufferList);
}

bool TktPaintBuffer::WaitForPaint() {
    return FPaintEvent->WaitForSet(250);
}

std::shared_ptr<IktPaintBufferData> TktPaintBuffer::PopFrame() {
    std::lock_guard lock(FMutex);
    return std::move(FBufferList);
}

// Fills in buffer and pitch from a read-only mapping. Without Force a shareable texture is left
// alone, as CreateTexture can open it on another device directly. The frame's lock must be
// re-entrant, because GetBuffer and the setters take it again here.
void TktPaintBuffer::MapFrame(IktPaintBufferData& Data, bool Force) {
    auto surface = Data.GetSurface();
    if (!surface || (!Force && surface->ResourceFlags().Contains(TktResourceFlag::rfShareable)))
        return;
    Data.Lock();
    struct TUnlock {
        IktPaintBufferData& Data;
        ~TUnlock() { Data.UnLock(); }
    } unlock{Data};
    // A frame queued into several buffers arrives here once for each; the later ones find the
    // buffer set and keep the first mapping.
    if (!surface->Valid() || Data.GetBuffer())
        return;
    if (auto locked =
            surface->LockRect(nullptr, {TktTextureLockFlag::tlfReadOnly, TktTextureLockFlag::tlfNoSysLock})) {
        Data.SetBuffer(locked->Data());
        Data.SetPitch(locked->Pitch());
        // Moved in last, since data and pitch are read from the lock first. The frame then keeps
        // the mapping alive for as long as its buffer points into it.
        Data.SetLockedRect(std::move(locked));
    }
}

void TktPaintBuffer::DoPaint(const std::shared_ptr<IktPaintBufferData>& Data) {
    // Called on a copy of the callback, so FMutex is not held while it runs and it may call
    // SetOnPaint or AddFrame itself.
    if (auto onPaint = GetOnPaint())
        onPaint(Data);
}

bool TktPaintBuffer::PaintNextFrame() {
    auto data = PopFrame();
    if (!data)
        return false;
    MapFrame(*data, false);
    DoPaint(data);
    return true;
}

// Runs until the slot is empty, then returns; QueueFrame wakes the thread again. It reads FThread
// because StopThread empties FThreadPainter while this may still be running.
void TktPaintBuffer::Loop() {
    while (!FThread->AbortThread()) {
        const bool painted = PaintNextFrame();
        FPaintEvent->SetEvent();
        if (!painted)
            return;
    }
    // Reached on abort only: it lets a WaitForPaint caller go without using up its 250 ms.
    FPaintEvent->SetEvent();
}
