/*
 * Carries finished pictures from whichever thread made them to the main thread, which paints them
 * into layered windows. The free functions form a chain: lock a surface, copy its rows into a
 * tightly packed picture, check the sizes, post. Post keeps one entry per window under FLock and
 * queues a main-thread call only when none is outstanding. PaintPending takes the whole map and
 * paints it with the lock released.
 */
#include "render/core/KT.LayeredWindow.h"

#include "base/core/KT.Services.h"
#include "base/threading/KT.MainThread.h"

#include <cstring>

void TktLayeredWindowUpdater::Post(const std::shared_ptr<IktContextHandle>& Handle,
                                   TktLayeredPicture Picture) {
    {
        std::lock_guard lock(FLock);
        // The raw pointer serves only as a key and is not dereferenced; the weak_ptr stored beside
        // it tells at paint time whether the window still exists.
        auto [slot, added] = FPending.try_emplace(Handle.get());
        if (!added)
            ++FSkipped;
        slot->second = {Handle, std::move(Picture)};
        // The call already queued will find this picture too: three posts for one window before it
        // runs cost one call, paint the third picture and add 2 to FSkipped.
        if (FQueued)
            return;
        FQueued = true;
    }
    // Looked up again on the main thread: an updater removed meanwhile is not reached.
    TThread::Queue(nullptr, [] {
        if (const auto updater = KTServices::Find<TktLayeredWindowUpdater>())
            updater->PaintPending();
    });
}

void TktLayeredWindowUpdater::PaintPending() {
    decltype(FPending) pending;
    {
        std::lock_guard lock(FLock);
        // The swap and the clearing of FQueued share one locked section, so a Post that comes
        // during painting queues a new call and its picture is not left waiting.
        pending.swap(FPending);
        FQueued = false;
    }
    for (auto& [key, entry] : pending)
        if (const auto handle = entry.first.lock())
            UpdateLayeredWindow(*handle, entry.second);
}

int64_t TktLayeredWindowUpdater::SkippedCount() const {
    std::lock_guard lock(FLock);
    return FSkipped;
}

bool UpdateLayeredFromSurface(const std::shared_ptr<IktContextHandle>& Handle,
                              const std::shared_ptr<IktTexture>& Surface) {
    if (!Handle || !Surface)
        return false;
    const auto lock =
        Surface->LockRect(nullptr, {TktTextureLockFlag::tlfReadOnly, TktTextureLockFlag::tlfNoSysLock});
    return lock && UpdateLayeredFromLock(Handle, *lock);
}

bool UpdateLayeredFromLock(const std::shared_ptr<IktContextHandle>& Handle, IktTextureLock& Lock) {
    const auto texture = Lock.Texture();
    const uint8_t* data = Lock.Data();
    if (!texture || !data)
        return false;
    TktLayeredPicture picture;
    picture.Width = static_cast<int32_t>(texture->Width());
    picture.Height = static_cast<int32_t>(texture->Height());
    const auto rowBytes = static_cast<size_t>(picture.Width) * 4;
    // Refuses a negative pitch as well as a short one; a width of 64 needs at least 256 bytes a
    // row.
    if (Lock.Pitch() < static_cast<int32_t>(rowBytes))
        return false;
    picture.Pixels.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
    for (int32_t y = 0; y < picture.Height; ++y)
        std::memcpy(picture.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.Width),
                    data + static_cast<size_t>(y) * static_cast<size_t>(Lock.Pitch()), rowBytes);
    const int32_t width = picture.Width, height = picture.Height;
    return UpdateLayeredFromDC(Handle, std::move(picture), width, height);
}

bool UpdateLayeredFromDC(const std::shared_ptr<IktContextHandle>& Handle, TktLayeredPicture Picture,
                         int32_t Width, int32_t Height) {
    const auto updater = KTServices::Find<TktLayeredWindowUpdater>();
    if (!updater || !Handle || Width <= 0 || Height <= 0 || Picture.Width != Width ||
        Picture.Height != Height ||
        Picture.Pixels.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height))
        return false;
    updater->Post(Handle, std::move(Picture));
    return true;
}
