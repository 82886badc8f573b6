#pragma once
// The rules behind the control helpers, toolkit-free: sizing a container to its aligned
// children, cutting covered bands off a visible rectangle, lining up control edges, the
// distance of a wheel notch and the bounds of a form given a client size.
#include "base/core/KT.Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// How a control sits in its parent (stored ordinals).
enum class TktAlignLayout : uint8_t {
    None,
    Top,
    Left,
    Right,
    Bottom,
    MostTop,
    MostBottom,
    MostLeft,
    MostRight,
    Client,
    Contents,
    Center,
    VertCenter,
    HorzCenter,
    Horizontal,
    Vertical,
    Scale,
    Fit,
    FitLeft,
    FitRight
};

// Left, top, right and bottom widths.
struct TktSides {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One child as the container sees it: its position, the size it needs (margins included) and
// its right and bottom margins.
struct TktChildExtent {
    TktAlignLayout Align = TktAlignLayout::None;
    bool Visible = true;
    float X = 0, Y = 0;
    float Width = 0, Height = 0; // with margins
    TktSides Margins;
};

struct TktAutoSizeResult {
    bool Changed = false;
    float Width = 0, Height = 0;
};

// The container's new size (Width and Height are the current ones, changed only where its own
// alignment lets it size that way), rounded to whole pixels.
TktAutoSizeResult AutoSizeToChildExtents(TktAlignLayout ContainerAlign, const TktSides& Padding,
                                         const std::vector<TktChildExtent>& Children, float Width,
                                         float Height);

// A with the band B covers removed: B spanning A's full width cuts its top or bottom part, B
// spanning its full height its left or right part; a partial corner overlap leaves A unchanged.
TRectF SubtractBand(const TRectF& A, const TRectF& B);

enum class TktEdge : uint8_t { Left, Right };

// The new rectangles of Controls so that their Edge lines up with the reference picked by Pick
// (Left: the greatest Edge, Right: the smallest; the earlier on ties). A stretched control moves
// only that edge, another shifts whole. nullopt: unchanged (the reference, or a width that would
// not stay above 0). Empty when Stretch has another length.
std::vector<std::optional<TRectF>> AlignEdges(const std::vector<TRectF>& Controls,
                                              const std::vector<bool>& Stretch, TktEdge Edge, TktEdge Pick);

// Lines: the wheel-scroll-lines setting; all bits set means a page per notch. Unsigned.
float WheelScrollDistance(int32_t Delta, float LineSize, float PageSize, uint32_t Lines);
inline constexpr uint32_t WheelPageScroll = 0xFFFFFFFFu;

// The form's new bounds for a client area of ClientWidth × ClientHeight (each at least 300):
// the frame kept, centred on the form's centre, no larger than the work area and shifted inside.
TRect ClientSizeCenteredBounds(const TRect& Bounds, int32_t FrameWidth, int32_t FrameHeight,
                               int32_t ClientWidth, int32_t ClientHeight, const TRect& WorkArea);
