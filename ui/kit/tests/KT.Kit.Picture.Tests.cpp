// Nine slices at odd sizes, image collections from the icon theme, and pictures rendered into a
// cache that follows the size and the interface colour.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.NineSlice.h"
#include "ui/kit/KT.PictureHelper.h"
#include "ui/kit/KT.StyleResource.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(NineSlice, SlicesCoverTheTargetExactlyAtOddSizes) {
    struct TCase {
        int W, H;
        TktSliceMargins M;
        int TW, TH;
    };
    const TCase cases[] = {
        {16, 16, {4, 4, 4, 4}, 33, 17}, {16, 16, {4, 4, 4, 4}, 7, 5},      {16, 16, {4, 4, 4, 4}, 1, 1},
        {15, 9, {0, 3, 7, 0}, 101, 3},  {16, 16, {20, -5, 20, 0}, 40, 40}, {3, 3, {1, 1, 1, 1}, 3, 3},
    };
    for (const auto& c : cases) {
        const auto slices = NineSlices(c.W, c.H, c.M, c.TW, c.TH);
        int64_t area = 0;
        for (int i = 0; i < slices.Count; ++i) {
            const auto& t = slices.Slices[i].Target;
            const auto& s = slices.Slices[i].Source;
            EXPECT_TRUE(t.X >= 0 && t.Y >= 0 && t.X + t.W <= c.TW && t.Y + t.H <= c.TH);
            EXPECT_TRUE(s.X >= 0 && s.Y >= 0 && s.X + s.W <= c.W && s.Y + s.H <= c.H);
            area += int64_t(t.W) * t.H;
        }
        EXPECT_EQ(area, int64_t(c.TW) * c.TH) << c.TW << "x" << c.TH;
    }
    const auto corners = NineSlices(16, 16, {4, 4, 4, 4}, 33, 17);
    ASSERT_EQ(corners.Count, 9);
    EXPECT_EQ(corners.Slices[8].Target, (TktSliceRect{29, 13, 4, 4})); // borders keep their size
    EXPECT_EQ(NineSlices(0, 16, {}, 10, 10).Count, 0);
}

class Picture : public testing::Test {
protected:
    void SetUp() override {
        FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
        ImageCollections().Register(LoadThemeCollection(u"ic_app", "/usr/share/icons/Adwaita"));
    }
    void TearDown() override {
        ImageCollections().Unregister(u"ic_app");
        KTServices::Exchange(FOld);
    }

private:
    std::shared_ptr<TktInterfaceColorState> FOld;
};

TEST_F(Picture, ThemeCollectionHoldsTheMappedNames) {
    for (const char16_t* name : {u"golive", u"webhome", u"error_icon", u"question", u"cancel"})
        EXPECT_NE(ImageCollections().FindImage(u"ic_app", name), nullptr);
    EXPECT_EQ(ImageCollections().FindImage(u"ic_app", u"nothing"), nullptr);
    EXPECT_EQ(ImageCollections().FindImage(u"ic_none", u"golive"), nullptr);
    EXPECT_TRUE(ThemeIconFile(u"nothing").empty());
}

TEST_F(Picture, RendersAtOddSizesIntoACacheThatFollowsTheInterfaceColour) {
    TktPictureHelper picture(u"ic_app", u"golive");
    ASSERT_TRUE(picture.Valid());
    const QImage light = picture.Render(17, 17);
    ASSERT_EQ(light.size(), QSize(17, 17));
    picture.Render(17, 17);
    EXPECT_EQ(picture.RenderCount(), 1);
    // The play triangle's middle is covered, in the style's text colour.
    const QRgb mid = light.pixel(8, 8);
    EXPECT_EQ(qAlpha(mid), 255);
    EXPECT_EQ(mid, TktStyleResource::GetColor(u"kt.window.text.clr", u""));
    SetInterfaceColor(TktInterfaceColorType::icDark);
    const QImage dark = picture.Render(17, 17);
    EXPECT_EQ(picture.RenderCount(), 2);
    EXPECT_EQ(dark.pixel(8, 8), 0xFFB9B9B9u);
    picture.Render(5, 3);
    EXPECT_EQ(picture.RenderCount(), 3);
    TktPictureHelper missing(u"ic_app", u"nothing");
    EXPECT_FALSE(missing.Valid());
    EXPECT_TRUE(missing.Render(16, 16).isNull());
}

TEST_F(Picture, NineSliceDrawingFillsAnOddTarget) {
    TktPictureHelper picture;
    picture.SetSVG(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                   R"(<rect width="16" height="16" fill="#000"/></svg>)");
    QImage target(31, 13, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    picture.DrawNineSlice(painter, QRect(0, 0, 31, 13), {4, 4, 4, 4}, 16);
    painter.end();
    EXPECT_EQ(qAlpha(target.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(target.pixel(30, 12)), 255);
    EXPECT_EQ(qAlpha(target.pixel(15, 6)), 255);
}

} // namespace
