#pragma once
// Where a window may lie: the rule that brings a normal window back onto the work area of its
// screen. Toolkit-free, so the rule is tested without a display.
#include "base/core/KT.Geometry.h"

// Bounds unchanged when both corners lie inside Widened (left and top inclusive, right and
// bottom exclusive). Otherwise the size is limited to WorkArea's, then the window is shifted
// left, up, right and down, in this order, to bring its edges inside Widened. Widened is the
// work area grown by the window's invisible frame (none on X11: pass WorkArea).
TRect FitInMonitorWorkArea(const TRect& Bounds, const TRect& WorkArea, const TRect& Widened);
