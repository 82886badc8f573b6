// Glyph and styled layout: auto-hide, device-size rendering and sizing to children.
#include "ui/kit/KT.Glyph.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.WinUtils.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(Glyph, HidesWithoutAPictureAndDrawsAtItsSize) {
    ImageCollections().Register(LoadThemeCollection(u"ic_app", "/usr/share/icons/Adwaita"));
    QWidget parent;
    TktGlyph glyph(&parent);
    parent.show();
    // The parent is shown, so it is auto-hide alone that keeps the empty glyph out of sight.
    EXPECT_FALSE(glyph.isVisible());
    int changed = 0;
    glyph.OnChanged = [&](TktGlyph&) { ++changed; };
    glyph.PictureHelper().SetPicture(u"ic_app", u"golive");
    // Setting the picture on the helper and reporting it here count as one change; the report
    // makes the glyph visible.
    glyph.ImagesChanged();
    EXPECT_TRUE(glyph.isVisible());
    EXPECT_EQ(changed, 1);
    glyph.resize(21, 21);
    const QImage shot = glyph.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(21, 21));
    EXPECT_EQ(qAlpha(shot.pixel(10, 10)), 255);
    glyph.SetAutoHide(false);
    // The collection has no such name, so the glyph is without a picture again; only AutoHide
    // being off keeps it visible.
    glyph.PictureHelper().SetPicture(u"ic_app", u"nothing");
    glyph.ImagesChanged();
    EXPECT_TRUE(glyph.isVisible()); // kept shown without AutoHide
    // The list of collections is shared between tests and another one registers the same name, so
    // it is taken out again.
    ImageCollections().Unregister(u"ic_app");
}

// Auto-hide hid the new glyph; turning it off shows it again, while a hide of the caller's stays.
TEST(Glyph, TurningAutoHideOffShowsWhatAutoHideHid) {
    QWidget parent;
    TktGlyph glyph(&parent);
    glyph.SetAutoHide(false);
    parent.show();
    EXPECT_TRUE(glyph.isVisible());
    TktGlyph hidden(&parent);
    // An explicit hide by the caller, as opposed to one by auto-hide, must outlast the switch.
    hidden.hide();
    hidden.SetAutoHide(false);
    EXPECT_FALSE(hidden.isVisible());
}

TEST(StyledLayout, AutoSizeFollowsVisibleChildrenMarginsAndPadding) {
    // A placed child counts with its position and right and bottom margins, then the padding on
    // both sides is added.
    TktStyledLayout layout;
    layout.resize(10, 10);
    // The contents margins act as the padding: 2 + 5 = 7 across and 2 + 6 = 8 down.
    layout.setContentsMargins(2, 2, 5, 6);
    auto* a = new QWidget(&layout);
    a->setGeometry(2, 2, 40, 20);
    EXPECT_EQ(layout.size(), QSize(10, 10)); // AutoSize off: children never size it
    // Switching it on sizes the layout at once, from the child already there, without waiting for
    // another change.
    layout.SetAutoSize(true);
    EXPECT_EQ(layout.size(), QSize(2 + 40 + 2 + 5, 2 + 20 + 2 + 6));
    layout.show();
    auto* b = new QWidget(&layout); // hidden until shown: not counted yet
    b->setGeometry(2, 30, 10, 10);
    KTWinUtils::SetControlMargins(b, {0, 0, 3, 4});
    EXPECT_EQ(layout.size(), QSize(49, 30));
    // Showing the child is enough to size the layout again. Across it needs far less than the
    // first child's 49, so only the height grows.
    b->show();
    // Y + its height with margins + its bottom margin once more, as the rule counts, + padding.
    EXPECT_EQ(layout.size(), QSize(49, 30 + 14 + 4 + 8));
    b->hide();
    EXPECT_EQ(layout.size(), QSize(49, 30));
}

TEST(StyledLayout, StackedChildrenSizeATopAlignedLayoutInHeightOnly) {
    TktStyledLayout layout;
    // The children are 300 wide, but a top-aligned layout keeps its own width of 100 and takes
    // just the stacked height, 2 × 20.
    layout.resize(100, 10);
    KTWinUtils::SetControlAlign(&layout, TktAlignLayout::Top);
    for (int i = 0; i < 2; ++i) {
        auto* child = new QWidget(&layout);
        child->resize(300, 20);
        KTWinUtils::SetControlAlign(child, TktAlignLayout::Top);
    }
    layout.SetAutoSize(true);
    EXPECT_EQ(layout.size(), QSize(100, 40));
}

TEST(StyledLayout, TheDragHighlightCanBeMovedOrTakenOver) {
    TktStyledLayout layout;
    layout.resize(40, 30);
    int prepared = 0;
    // Counts real paints: the direct DrawDragHighlight calls below do not raise it, and only the
    // grab at the end does.
    layout.OnPrepareForPaint = [&](TktStyledLayout&) { ++prepared; };
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read and filled again.
        QPainter painter(&image);
        layout.DrawDragHighlight(painter);
    }
    EXPECT_GT(qAlpha(image.pixel(1, 15)), 0); // the frame along the left edge
    image.fill(Qt::transparent);
    // The handler may replace the rectangle. Moved to the right half, the frame's left edge goes
    // from x = 1 to x = 21, and the old place stays transparent.
    layout.OnDrawDragHighlight = [](QWidget&, QRectF& Rect, bool&) { Rect = QRectF(20, 0, 20, 30); };
    {
        QPainter painter(&image);
        layout.DrawDragHighlight(painter);
    }
    EXPECT_EQ(qAlpha(image.pixel(1, 15)), 0);
    EXPECT_GT(qAlpha(image.pixel(21, 15)), 0);
    image.fill(Qt::transparent);
    // Handled tells the layout to draw nothing itself, so the image stays transparent.
    layout.OnDrawDragHighlight = [](QWidget&, QRectF&, bool& Handled) { Handled = true; };
    {
        QPainter painter(&image);
        layout.DrawDragHighlight(painter);
    }
    EXPECT_EQ(qAlpha(image.pixel(21, 15)), 0);
    layout.grab();
    EXPECT_EQ(prepared, 1);
}

TEST(Glyph, ABitmapWinsAndChangesInsideAnUpdateAnnounceOnce) {
    QWidget parent;
    TktGlyph glyph(&parent);
    parent.show();
    glyph.setVisible(true); // nothing to show: stays hidden
    EXPECT_FALSE(glyph.isVisible());
    int changed = 0;
    glyph.OnChanged = [&](TktGlyph&) { ++changed; };
    // Between BeginUpdate and EndUpdate changes are only remembered, in IsChanged. The bitmap and
    // the picture then give a single OnChanged at the end.
    glyph.BeginUpdate();
    QImage red(4, 4, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    glyph.SetBitmap(red);
    // A picture that is not found must not displace the bitmap: the glyph still becomes visible
    // and draws red.
    glyph.PictureHelper().SetPicture(u"nothing", u"none");
    glyph.ImagesChanged();
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(glyph.IsChanged());
    glyph.EndUpdate();
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(glyph.isVisible());
    // Centred, the 4 × 4 bitmap covers pixels 3 to 6 of 10, so (5, 5) is red and the corner is
    // not; stretched, it reaches the corner too.
    glyph.resize(10, 10);
    const QImage shot = glyph.grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), QColor(Qt::red).rgba()); // centred at its size
    EXPECT_NE(shot.pixel(0, 0), QColor(Qt::red).rgba());
    glyph.SetStretch(true);
    EXPECT_EQ(glyph.grab().toImage().pixel(0, 0), QColor(Qt::red).rgba());
}

TEST(Glyph, ScaleSizeFitsThePictureAndWithoutItThePictureKeepsItsNaturalSize) {
    ImageCollections().Register(LoadThemeCollection(u"ic_app", "/usr/share/icons/Adwaita"));
    TktPictureHelperBS helper(u"ic_app", u"golive");
    ASSERT_TRUE(helper.Valid());
    EXPECT_EQ(helper.Width(), 16);
    EXPECT_EQ(helper.Height(), 16);
    // Without ScaleSize the 40 × 30 space does not matter: the picture keeps 16 × 16 at the top
    // left.
    EXPECT_EQ(helper.GetBitmapRect(QRectF(0, 0, 40, 30)), QRectF(0, 0, 16, 16));
    helper.ScaleSize = true;
    helper.Borders = QMargins(2, 2, 2, 2);
    // The borders leave 36 × 26. The square picture fits as 26 × 26 and is centred across: 2 + (36
    // - 26) / 2 = 7.
    EXPECT_EQ(helper.GetBitmapRect(QRectF(0, 0, 40, 30)), QRectF(7, 2, 26, 26));
    // A zero leaves that side open: two give the natural size, one takes its length from the other
    // side. With both given, the smaller decides for a square picture.
    EXPECT_EQ(helper.GetCachedBitmap(0, 0).size(), QSize(16, 16));
    EXPECT_EQ(helper.GetCachedBitmap(0, 32).size(), QSize(32, 32));
    EXPECT_EQ(helper.GetCachedBitmap(48, 24).size(), QSize(24, 24)); // fitted
    // The scale is 40 / 24, the lesser of the two, so 16 becomes 26.67 in height, with (40 -
    // 26.67) / 2 = 6.67 above it.
    EXPECT_EQ(TktPictureHelperBS::GetBitmapRect(QRectF(0, 0, 40, 40), true, 24, 16),
              QRectF(0, 6.666666666666667, 40, 26.666666666666668));
    ImageCollections().Unregister(u"ic_app");
}

} // namespace
