#pragma once
// Layered output windows: a window that shows the desktop through the transparent parts of its
// picture gets each frame as pixels with alpha. The render thread reads the frame back and hands
// a copy over; the window is painted on the main thread, in source mode (the picture replaces
// what the window showed, alpha included). Only the newest picture of a window waits: a window
// that falls behind skips pictures, never shows an old one after a new one.
//
// The painting itself belongs to the window layer, which installs a TktLayeredWindowUpdater
// subclass as a service; without one nothing is updated.
#include "graphics/context/KT.Context.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// 32-bit BGRA pixels, top row first, Width * Height of them.
struct TktLayeredPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

class TktLayeredWindowUpdater {
public:
    virtual ~TktLayeredWindowUpdater() = default;
    // Keeps Picture as the newest of Handle and asks the main thread to paint it.
    void Post(const std::shared_ptr<IktContextHandle>& Handle, TktLayeredPicture Picture);
    // Paints every waiting picture (the main thread's queued call).
    void PaintPending();
    // The number of pictures replaced by newer ones before they were painted.
    int64_t SkippedCount() const;

protected:
    // Replaces the window's picture with Picture; false when the window cannot show it.
    virtual bool UpdateLayeredWindow(IktContextHandle& Handle, const TktLayeredPicture& Picture) = 0;

private:
    mutable std::mutex FLock;
    std::map<IktContextHandle*, std::pair<std::weak_ptr<IktContextHandle>, TktLayeredPicture>> FPending;
    bool FQueued = false;
    int64_t FSkipped = 0;
};

// Reads the whole surface back (read-only) and passes it on; false when it cannot be locked.
bool UpdateLayeredFromSurface(const std::shared_ptr<IktContextHandle>& Handle,
                              const std::shared_ptr<IktTexture>& Surface);
bool UpdateLayeredFromLock(const std::shared_ptr<IktContextHandle>& Handle, IktTextureLock& Lock);
// Queues the picture for the window; false without an installed updater or a picture of that size.
bool UpdateLayeredFromDC(const std::shared_ptr<IktContextHandle>& Handle, TktLayeredPicture Picture,
                         int32_t Width, int32_t Height);
