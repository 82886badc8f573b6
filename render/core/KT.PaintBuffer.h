#pragma once
// A consumer of rendered frames with its own thread ("PaintBuffer") and a one-frame queue: a newer
// frame replaces one not consumed yet, so a slow consumer skips frames instead of building a
// backlog. Producers (the renderer's sinks) call AddFrame on their own threads.
//
// A frame travels as IktPaintBufferData: pixels in memory, or a GPU texture that another context
// turns into a texture of its own (CreateTexture); its pixels are mapped at most once, under the
// frame's lock, however many buffers it was queued into.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/synchronization/KT.EventObj.h"
#include "base/threading/KT.Threads.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.Context.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IktPaintBufferData {
public:
    virtual ~IktPaintBufferData() = default;
    virtual uint8_t* GetBuffer() = 0;
    // Pixels owned by someone else (mapped texture memory): never freed here.
    virtual void SetBuffer(uint8_t* Value) = 0;
    virtual int32_t GetPitch() = 0;
    virtual void SetPitch(int32_t Value) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual TPixelFormat GetFormat() = 0;
    virtual std::shared_ptr<IktTexture> GetSurface() = 0;
    virtual uint32_t GetTimeStamp() = 0;
    virtual std::shared_ptr<IktTextureLock> GetLockedRect() = 0;
    virtual void SetLockedRect(std::shared_ptr<IktTextureLock> Value) = 0;
    virtual void Lock() = 0;
    virtual void UnLock() = 0;
    // The frame as a texture of Context (nullptr Texture when it has neither pixels nor surface).
    // The result is the frame itself when the texture depends on it staying alive, else nullptr.
    virtual std::shared_ptr<IktPaintBufferData> CreateTexture(const std::shared_ptr<IktContext>& Context,
                                                              std::shared_ptr<IktTexture>& Texture) = 0;
};

class TktPaintBufferData final : public IktPaintBufferData,
                                 public std::enable_shared_from_this<TktPaintBufferData> {
public:
    // Copies Height x Pitch bytes.
    TktPaintBufferData(int32_t Width, int32_t Height, TPixelFormat Format, const void* pBits, int32_t Pitch,
                       uint32_t TimeStamp);
    TktPaintBufferData(std::shared_ptr<IktTexture> Surface, uint32_t TimeStamp);
    // The bitmap saved into an encoded stream: format None, the pitch being the stream's length.
    TktPaintBufferData(const TktBitmap& Bitmap, uint32_t TimeStamp);
    ~TktPaintBufferData() override;

    uint8_t* GetBuffer() override;
    void SetBuffer(uint8_t* Value) override;
    int32_t GetPitch() override;
    void SetPitch(int32_t Value) override;
    int32_t GetWidth() override { return FWidth; }
    int32_t GetHeight() override { return FHeight; }
    TPixelFormat GetFormat() override { return FFormat; }
    std::shared_ptr<IktTexture> GetSurface() override { return FSurface; }
    uint32_t GetTimeStamp() override { return FTimeStamp; }
    std::shared_ptr<IktTextureLock> GetLockedRect() override;
    void SetLockedRect(std::shared_ptr<IktTextureLock> Value) override;
    void Lock() override { FLock.Acquire(); }
    void UnLock() override { FLock.Release(); }
    std::shared_ptr<IktPaintBufferData> CreateTexture(const std::shared_ptr<IktContext>& Context,
                                                      std::shared_ptr<IktTexture>& Texture) override;

private:
    TktCriticalSection FLock;
    std::vector<uint8_t> FOwnBuffer;
    uint8_t* FBuffer = nullptr;
    int32_t FPitch = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::None;
    std::shared_ptr<IktTexture> FSurface;
    bool FExtBuffer = false;
    uint32_t FTimeStamp = 0;
    std::atomic<std::shared_ptr<IktTextureLock>> FLockedRect;
};

using TktPaintBufferOnPaintEvent = std::function<void(const std::shared_ptr<IktPaintBufferData>& Data)>;

class IktPaintBuffer {
public:
    virtual ~IktPaintBuffer() = default;
    virtual TktPaintBufferOnPaintEvent GetOnPaint() = 0;
    virtual void SetOnPaint(TktPaintBufferOnPaintEvent Value) = 0;
    virtual std::shared_ptr<IktPaintBufferData> AddFrame(int32_t Width, int32_t Height, TPixelFormat Format,
                                                         const void* pBits, int32_t Pitch,
                                                         uint32_t TimeStamp) = 0;
    virtual std::shared_ptr<IktPaintBufferData> AddFrame(std::shared_ptr<IktTexture> Surface,
                                                         uint32_t TimeStamp) = 0;
    virtual void AddFrame(const std::shared_ptr<IktPaintBufferData>& Data) = 0;
    virtual void FlushBuffers() = 0;
    // Up to 250 ms until the last queued frame was painted.
    virtual bool WaitForPaint() = 0;
};

class TktPaintBuffer : public IktPaintBuffer {
public:
    explicit TktPaintBuffer(uint32_t VerticalRetraceInterval);
    ~TktPaintBuffer() override;
    TktPaintBuffer(const TktPaintBuffer&) = delete;
    TktPaintBuffer& operator=(const TktPaintBuffer&) = delete;

    TktPaintBufferOnPaintEvent GetOnPaint() override;
    void SetOnPaint(TktPaintBufferOnPaintEvent Value) override;
    std::shared_ptr<IktPaintBufferData> AddFrame(int32_t Width, int32_t Height, TPixelFormat Format,
                                                 const void* pBits, int32_t Pitch,
                                                 uint32_t TimeStamp) override;
    std::shared_ptr<IktPaintBufferData> AddFrame(std::shared_ptr<IktTexture> Surface,
                                                 uint32_t TimeStamp) override;
    void AddFrame(const std::shared_ptr<IktPaintBufferData>& Data) override;
    void FlushBuffers() override;
    bool WaitForPaint() override;
    uint32_t FrameTime() const noexcept { return FFrameTime; }

protected:
    virtual bool AcceptFrame(const std::shared_ptr<IktPaintBufferData>&) { return true; }
    // One frame's work on the buffer's thread; false when there was none.
    virtual bool PaintNextFrame();
    std::shared_ptr<IktPaintBufferData> PopFrame();
    // Maps a texture frame's pixels (a shareable texture only when Force).
    static void MapFrame(IktPaintBufferData& Data, bool Force);
    void DoPaint(const std::shared_ptr<IktPaintBufferData>& Data);
    // Subclasses end the thread in their destructor before their own fields go.
    void StopThread() noexcept;

private:
    void QueueFrame(std::shared_ptr<IktPaintBufferData> Data);
    void Loop();

    std::shared_ptr<IktEventObj> FPaintEvent;
    uint32_t FFrameTime;
    std::mutex FMutex;
    std::shared_ptr<IktPaintBufferData> FBufferList;
    TktPaintBufferOnPaintEvent FOnPaint;
    TktThreadPtr<TktThreadLoopProc> FThreadPainter;
    // The thread as its loop sees it (the owning pointer is given up when it ends).
    TktThreadLoopProc* FThread = nullptr;
};
