#pragma once
// The paint lock depth of a window: while above 0 the window does not repaint. Calls are paired
// by their callers; an unlock without a lock is a caller's fault that must not leave the count
// below 0 (the next lock would then not lock), so it is clamped and logged.
#include <cstdint>

class TktPaintLock {
public:
    // True on the step from 0 to 1, when the window must stop repainting.
    bool Lock() noexcept { return ++FCount == 1; }
    // True when the count reached 0 by this call, when the window may repaint again.
    bool UnLock() noexcept;
    int32_t Count() const noexcept { return FCount; }
    bool IsLocked() const noexcept { return FCount > 0; }

private:
    int32_t FCount = 0;
};
