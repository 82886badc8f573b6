// Glyph and styled layout: auto-hide, device-size rendering and sizing to children.
#include "ui/kit/KT.Glyph.h"
#include "ui/kit/KT.ImageCollection.h"

#include <gtest/gtest.h>

namespace {

TEST(Glyph, HidesWithoutAPictureAndDrawsAtItsSize) {
    ImageCollections().Register(LoadThemeCollection(u"ic_app", "/usr/share/icons/Adwaita"));
    QWidget parent;
    TktGlyph glyph(&parent);
    parent.show();
    EXPECT_FALSE(glyph.isVisible());
    int changed = 0;
    glyph.OnChanged = [&](TktGlyph&) { ++changed; };
    glyph.PictureHelper().SetPicture(u"ic_app", u"golive");
    glyph.ImagesChanged();
    EXPECT_TRUE(glyph.isVisible());
    EXPECT_EQ(changed, 1);
    glyph.resize(21, 21);
    const QImage shot = glyph.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(21, 21));
    EXPECT_EQ(qAlpha(shot.pixel(10, 10)), 255);
    glyph.SetAutoHide(false);
    glyph.PictureHelper().SetPicture(u"ic_app", u"nothing");
    glyph.ImagesChanged();
    EXPECT_TRUE(glyph.isVisible()); // kept shown without AutoHide
    ImageCollections().Unregister(u"ic_app");
}

TEST(StyledLayout, AutoSizeFollowsVisibleChildrenAndPadding) {
    TktStyledLayout layout;
    layout.resize(10, 10);
    layout.setContentsMargins(2, 2, 5, 6);
    auto* a = new QWidget(&layout);
    a->setGeometry(2, 2, 40, 20);
    EXPECT_EQ(layout.size(), QSize(10, 10)); // AutoSize off: children never size it
    layout.SetAutoSize(true);
    EXPECT_EQ(layout.size(), QSize(47, 28));
    layout.show();
    auto* b = new QWidget(&layout); // hidden until shown: not counted yet
    b->setGeometry(2, 30, 10, 10);
    EXPECT_EQ(layout.size(), QSize(47, 28));
    b->show();
    EXPECT_EQ(layout.size(), QSize(47, 46));
    b->hide();
    EXPECT_EQ(layout.size(), QSize(47, 28));
}

} // namespace
