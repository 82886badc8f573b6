// The rules behind the control helpers: auto-size by alignment, band subtraction, edge
// alignment, wheel distance and client-size placement.
#include "ui/kit/KT.ControlLayout.h"

#include <gtest/gtest.h>

namespace {

using A = TktAlignLayout;

// The container starts at 1 × 1, so a 1 in the expected size marks a dimension the rule left
// alone. The hidden and the client child are 500 × 500 so that counting either by mistake would
// swamp the result.
TEST(ControlLayout, AutoSizeFollowsTheAlignmentOfContainerAndChildren) {
    // The sides are left, top, right, bottom: widths grow by 2 + 4 = 6 and heights by 3 + 5 = 8.
    const TktSides padding{2, 3, 4, 5};
    const TktChildExtent top20{A::Top, true, 0, 0, 50, 20, {}};
    const TktChildExtent left30{A::Left, true, 0, 0, 30, 10, {}};
    // A child without alignment reaches to position + size + right or bottom margin: 10 + 40 + 6 =
    // 56 across and 15 + 20 + 7 = 42 down, before the padding.
    const TktChildExtent placed{A::None, true, 10, 15, 40, 20, {0, 0, 6, 7}};
    const TktChildExtent hidden{A::Top, false, 0, 0, 500, 500, {}};
    const TktChildExtent client{A::Client, true, 0, 0, 500, 500, {}};
    struct TCase {
        const char* Name;
        A Container;
        std::vector<TktChildExtent> Children;
        bool Changed;
        float Width, Height;
    } cases[] = {
        {"client containers keep their size", A::Client, {top20, top20}, false, 1, 1},
        {"no children", A::None, {}, false, 1, 1},
        {"top children stack, the top container takes only the height",
         A::Top,
         {top20, top20, hidden, client},
         true,
         1,
         40 + 8},
        {"left children sit side by side", A::None, {left30, left30}, true, 60 + 6, 10 + 8},
        {"placed children count with position and margins", A::None, {placed}, true, 56 + 6, 42 + 8},
        {"a left container takes only the width", A::Left, {left30}, true, 30 + 6, 1},
    };
    for (const auto& c : cases) {
        const auto r = AutoSizeToChildExtents(c.Container, padding, c.Children, 1, 1);
        EXPECT_EQ(r.Changed, c.Changed) << c.Name;
        EXPECT_EQ(r.Width, c.Width) << c.Name;
        EXPECT_EQ(r.Height, c.Height) << c.Name;
    }
}

// A band counts only if it spans the rectangle fully in one direction and reaches one of its edges
// in the other. The result has to stay a single rectangle, so a corner or a bar through the middle
// takes nothing away, and full cover gives the all-zero rectangle.
TEST(ControlLayout, SubtractionRemovesWholeBandsOnly) {
    const TRectF a{0, 0, 100, 100};
    struct TCase {
        const char* Name;
        TRectF B, Expected;
    } cases[] = {
        {"a full-width bar over the top half", {-5, -5, 105, 50}, {0, 50, 100, 100}},
        {"a full-width bar over the bottom", {0, 70, 100, 120}, {0, 0, 100, 70}},
        {"a full-height bar on the left", {0, 0, 30, 100}, {30, 0, 100, 100}},
        {"a full-height bar on the right", {80, -1, 101, 101}, {0, 0, 80, 100}},
        {"a corner button leaves it", {90, 90, 110, 110}, {0, 0, 100, 100}},
        {"a full-width bar in the middle leaves it", {0, 40, 100, 60}, {0, 0, 100, 100}},
        {"apart", {200, 0, 300, 100}, {0, 0, 100, 100}},
        {"covering", {-1, -1, 101, 101}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubtractBand(a, c.B), c.Expected) << c.Name;
}

TEST(ControlLayout, EdgesLineUpWithThePickedReference) {
    const std::vector<TRectF> rects{{10, 0, 50, 10}, {30, 20, 60, 30}, {20, 40, 35, 50}};
    // Left edges to the greatest left (30): the first shifts, the third stretches.
    auto r = AlignEdges(rects, {false, false, true}, TktEdge::Left, TktEdge::Left);
    // There is one result per rectangle, in the order given; an empty entry means that the
    // rectangle needs no change or cannot take one.
    ASSERT_EQ(r.size(), 3u);
    // The flag false shifts: 10 to 50 is 40 wide and becomes 30 to 70. The flag true, on the
    // third, stretches: its right edge stays at 35 and only the left moves from 20 to 30.
    EXPECT_EQ(r[0], (TRectF{30, 0, 70, 10}));
    EXPECT_FALSE(r[1]); // the reference
    EXPECT_EQ(r[2], (TRectF{30, 40, 35, 50}));
    // Right edges to the smallest right (35): a stretch that leaves no width is skipped.
    r = AlignEdges({{10, 0, 50, 10}, {40, 0, 60, 10}, {20, 0, 35, 10}}, {true, true, false}, TktEdge::Right,
                   TktEdge::Right);
    // Stretched, the first gives up its right edge at 50 for 35. The second starts at 40, beyond
    // 35, so nothing would be left of it.
    EXPECT_EQ(r[0], (TRectF{10, 0, 35, 10}));
    EXPECT_FALSE(r[1]);
    EXPECT_FALSE(r[2]);
    // The flags must match the rectangles in number; one flag for three gives an empty list.
    EXPECT_TRUE(AlignEdges(rects, {true}, TktEdge::Left, TktEdge::Left).empty());
}

// The arguments are wheel delta, line height, page height and lines per notch, with 120 to a
// notch. One notch is 3 × 20 = 60; ten would be 600 and are held at the page of 500. With
// WheelPageScroll a notch is a whole page, so a delta of 60 scrolls half of 300.
TEST(ControlLayout, WheelDistanceIsLinesPerNotchUpToAPage) {
    EXPECT_EQ(WheelScrollDistance(120, 20, 500, 3), 60);
    EXPECT_EQ(WheelScrollDistance(-240, 20, 500, 3), 120); // no sign
    EXPECT_EQ(WheelScrollDistance(1200, 20, 500, 3), 500);
    EXPECT_EQ(WheelScrollDistance(120, 20, 300, WheelPageScroll), 300);
    EXPECT_EQ(WheelScrollDistance(60, 20, 300, WheelPageScroll), 150);
}

TEST(ControlLayout, ClientSizeCenteredKeepsTheFrameTheCentreAndTheWorkArea) {
    // The 10 and 30 are what the frame adds to the client size. In the first case 310 × 330 around
    // (200, 200) starts at 200 - 155 = 45 and 200 - 165 = 35. In the second the width is cut to
    // 1000, and 530 in height around 750 would end at 1015, so it moves up by 215 to 270.
    const TRect work{0, 0, 1000, 800};
    // 100 × 100 is raised to 300 × 300, centred on the old centre (200, 200).
    EXPECT_EQ(ClientSizeCenteredBounds({100, 100, 300, 300}, 10, 30, 100, 100, work),
              (TRect{45, 35, 355, 365}));
    // Larger than the work area: limited, then shifted inside.
    EXPECT_EQ(ClientSizeCenteredBounds({900, 700, 1000, 800}, 10, 30, 2000, 500, work),
              (TRect{0, 270, 1000, 800}));
}

} // namespace
