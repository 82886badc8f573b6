/*
 * Keeps a form reachable on its monitor: bounds whose two corners lie in the widened area stay
 * untouched, others are shrunk to the work area's size and shifted into the widened one.
 */
#include "ui/kit/KT.FormPlacement.h"

#include <algorithm>

namespace {

bool Inside(const TRect& Area, int32_t X, int32_t Y) {
    return X >= Area.Left && X < Area.Right && Y >= Area.Top && Y < Area.Bottom;
}

} // namespace

TRect FitInMonitorWorkArea(const TRect& Bounds, const TRect& WorkArea, const TRect& Widened) {
    if (Inside(Widened, Bounds.Left, Bounds.Top) && Inside(Widened, Bounds.Right, Bounds.Bottom))
        return Bounds;
    const int32_t width = std::min(Bounds.Width(), WorkArea.Width());
    const int32_t height = std::min(Bounds.Height(), WorkArea.Height());
    int32_t left = Bounds.Left, top = Bounds.Top;
    if (left + width > Widened.Right)
        left = Widened.Right - width;
    if (top + height > Widened.Bottom)
        top = Widened.Bottom - height;
    // Done after the right and bottom shifts, so the top left corner wins if both sides cannot
    // fit.
    if (left < Widened.Left)
        left = Widened.Left;
    if (top < Widened.Top)
        top = Widened.Top;
    return {left, top, left + width, top + height};
}
