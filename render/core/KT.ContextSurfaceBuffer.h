#pragma once
// A small pool of GPU surfaces of one size and pixel format, bound to one context. A surface is
// handed out only while nobody but the pool holds it, so a steady stream of frames cycles through
// two or three surfaces without allocating. A request for another size or format drops the pool
// (surfaces still held elsewhere live on with their holders). No lock: one thread at a time uses
// a pool; the surfaces themselves may travel to other threads.
#include "graphics/context/KT.Context.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class TktContextSurfaceBufferLockType : uint8_t { ssltForce, ssltTrue, ssltFalse };

class TktContextSurfaceBuffer {
public:
    explicit TktContextSurfaceBuffer(std::shared_ptr<IktContext> Context) : FContext(std::move(Context)) {}
    TktContextSurfaceBuffer(const TktContextSurfaceBuffer&) = delete;
    TktContextSurfaceBuffer& operator=(const TktContextSurfaceBuffer&) = delete;

    // A free pooled surface of exactly the lock type's resource types, else a new one; nullptr
    // when the context makes none.
    std::shared_ptr<IktTexture> GetSurface(uint32_t SurfaceWidth, uint32_t SurfaceHeight, TPixelFormat Format,
                                           TktContextSurfaceBufferLockType LockType);
    int32_t Count() const noexcept { return static_cast<int32_t>(FSurfaces.size()); }
    const std::shared_ptr<IktContext>& Context() const noexcept { return FContext; }

private:
    std::shared_ptr<IktContext> FContext;
    uint32_t FSurfaceWidth = 0;
    uint32_t FSurfaceHeight = 0;
    TPixelFormat FFormat = TPixelFormat::None;
    std::vector<std::shared_ptr<IktTexture>> FSurfaces;
};
