/*
 * Holds independent geometry calculations that take plain numbers and rectangles and return new
 * ones, sharing no state. They size a container from its children, trim a covered band, line up
 * edges, turn wheel movement into a distance and place a resized form. The caller applies the
 * results, and some of them say explicitly that nothing changed.
 */
#include "ui/kit/KT.ControlLayout.h"

#include "base/core/KT.Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

using A = TktAlignLayout;

bool OneOf(A Value, std::initializer_list<A> Set) {
    return std::find(Set.begin(), Set.end(), Value) != Set.end();
}

} // namespace

TktAutoSizeResult AutoSizeToChildExtents(TktAlignLayout ContainerAlign, const TktSides& Padding,
                                         const std::vector<TktChildExtent>& Children, float Width,
                                         float Height) {
    TktAutoSizeResult result{false, Width, Height};
    if (OneOf(ContainerAlign, {A::Client, A::Contents, A::Scale}) || Children.empty())
        return result;
    float maxW = 0, maxH = 0, sumW = 0, sumH = 0;
    for (const auto& c : Children) {
        // Skipped children add nothing, so a container holding only these is sized to its padding
        // alone, whereas one with no children at all keeps its size.
        if (!c.Visible || OneOf(c.Align, {A::Client, A::Contents, A::Fit, A::FitLeft, A::FitRight}))
            continue;
        // Unaligned children are not stacked, so what counts is how far their far edge reaches
        // from the container's origin.
        if (c.Align == A::None) {
            maxW = std::max(maxW, c.X + c.Width + c.Margins.Right);
            maxH = std::max(maxH, c.Y + c.Height + c.Margins.Bottom);
        }
        // Center and Scale are in this set and the next, so such a child counts towards both sums
        // and both maxima.
        if (OneOf(c.Align, {A::Center, A::HorzCenter, A::Vertical, A::Scale})) {
            maxW = std::max(maxW, c.Width);
            sumH += c.Height;
        }
        if (OneOf(c.Align, {A::Center, A::VertCenter, A::Horizontal, A::Scale})) {
            maxH = std::max(maxH, c.Height);
            sumW += c.Width;
        }
        if (OneOf(c.Align, {A::Left, A::Right, A::MostLeft, A::MostRight})) {
            sumW += c.Width;
            maxH = std::max(maxH, c.Height);
        }
        if (OneOf(c.Align, {A::Top, A::Bottom, A::MostTop, A::MostBottom})) {
            sumH += c.Height;
            maxW = std::max(maxW, c.Width);
        }
    }
    // Side-by-side widths add up while stacked ones only compete. Left children 50 and 40 wide
    // with a Top child 80 wide give sumW 90 and maxW 80, so the width is 90 plus padding.
    const float w = static_cast<float>(RoundEven(std::max(sumW, maxW) + Padding.Left + Padding.Right));
    const float h = static_cast<float>(RoundEven(std::max(sumH, maxH) + Padding.Top + Padding.Bottom));
    // A Left container may change only its width and a Top one only its height. Comparing the
    // rounded value keeps Changed false when the size already fits.
    if (OneOf(ContainerAlign, {A::None, A::Left, A::Right, A::MostLeft, A::MostRight, A::Center, A::Vertical,
                               A::Fit, A::FitLeft, A::FitRight}) &&
        w != Width) {
        result.Width = w;
        result.Changed = true;
    }
    if (OneOf(ContainerAlign, {A::None, A::Top, A::Bottom, A::MostTop, A::MostBottom, A::Center,
                               A::Horizontal, A::Fit, A::FitLeft, A::FitRight}) &&
        h != Height) {
        result.Height = h;
        result.Changed = true;
    }
    return result;
}

TRectF SubtractBand(const TRectF& A, const TRectF& B) {
    // Strict comparisons: rectangles that merely touch do not overlap.
    const bool overlaps = B.Left < A.Right && B.Right > A.Left && B.Top < A.Bottom && B.Bottom > A.Top;
    if (!overlaps)
        return A;
    const bool fullWidth = B.Left <= A.Left && B.Right >= A.Right;
    const bool fullHeight = B.Top <= A.Top && B.Bottom >= A.Bottom;
    TRectF r = A;
    // Nothing is left, so the result is an empty rectangle at A's top left corner.
    if (fullWidth && fullHeight)
        return {A.Left, A.Top, A.Left, A.Top};
    // With A from 0 to 100 vertically, a B from 0 to 30 leaves 30 to 100. A B from 40 to 60
    // matches neither branch and A stays whole, since one rectangle cannot hold the two remaining
    // parts.
    if (fullWidth) {
        if (B.Top <= A.Top)
            r.Top = B.Bottom; // cuts the top part
        else if (B.Bottom >= A.Bottom)
            r.Bottom = B.Top; // cuts the bottom part
    } else if (fullHeight) {
        if (B.Left <= A.Left)
            r.Left = B.Right;
        else if (B.Right >= A.Right)
            r.Right = B.Left;
    }
    return r;
}

std::vector<std::optional<TRectF>> AlignEdges(const std::vector<TRectF>& Controls,
                                              const std::vector<bool>& Stretch, TktEdge Edge, TktEdge Pick) {
    if (Controls.size() != Stretch.size() || Controls.empty())
        return {};
    auto edgeOf = [Edge](const TRectF& R) { return Edge == TktEdge::Left ? R.Left : R.Right; };
    size_t reference = 0;
    for (size_t i = 1; i < Controls.size(); ++i) {
        const float e = edgeOf(Controls[i]), best = edgeOf(Controls[reference]);
        // Strict comparison, so of equal edges the earlier control stays the reference.
        if (Pick == TktEdge::Left ? e > best : e < best)
            reference = i;
    }
    const float target = edgeOf(Controls[reference]);
    std::vector<std::optional<TRectF>> result(Controls.size());
    for (size_t i = 0; i < Controls.size(); ++i) {
        if (i == reference)
            continue;
        TRectF r = Controls[i];
        if (Stretch[i]) {
            (Edge == TktEdge::Left ? r.Left : r.Right) = target;
        } else {
            // With Edge Left and target 40, a control from 10 to 60 shifts to 40 to 90; stretched
            // it would become 40 to 60. A stretched one from 10 to 30 would end with width -10 and
            // is left as nullopt below.
            const float shift = target - edgeOf(r);
            r.Left += shift;
            r.Right += shift;
        }
        if (r.Width() > 0)
            result[i] = r;
    }
    return result;
}

float WheelScrollDistance(int32_t Delta, float LineSize, float PageSize, uint32_t Lines) {
    // One notch is 120 units, and the sign is dropped, so the caller supplies the direction. Delta
    // 240 with 3 lines of 20 gives 2 * 60 = 120, cut to 100 if that is the page size.
    const float notches = std::fabs(static_cast<float>(Delta)) / 120.0f;
    const float distance = Lines == WheelPageScroll ? PageSize * notches : LineSize * Lines * notches;
    return std::min(distance, PageSize);
}

TRect ClientSizeCenteredBounds(const TRect& Bounds, int32_t FrameWidth, int32_t FrameHeight,
                               int32_t ClientWidth, int32_t ClientHeight, const TRect& WorkArea) {
    const int32_t width = std::min(std::max(ClientWidth, 300) + FrameWidth, WorkArea.Width());
    const int32_t height = std::min(std::max(ClientHeight, 300) + FrameHeight, WorkArea.Height());
    // Half the size difference goes to each side: a form at 100, 400 wide and growing to 616, gets
    // left = 100 - 108 = -8, which the clamps below then correct.
    int32_t left = Bounds.Left + (Bounds.Width() - width) / 2;
    int32_t top = Bounds.Top + (Bounds.Height() - height) / 2;
    // Width and height were capped to the work area above, so pulling in the right and bottom
    // edges and then the left and top ones cannot push the form out again on the far side.
    if (left + width > WorkArea.Right)
        left = WorkArea.Right - width;
    if (top + height > WorkArea.Bottom)
        top = WorkArea.Bottom - height;
    left = std::max(left, WorkArea.Left);
    top = std::max(top, WorkArea.Top);
    return {left, top, left + width, top + height};
}
