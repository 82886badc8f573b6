// Nine slices at odd sizes, image collections from the icon theme, and pictures rendered into a
// cache that follows the size and the interface colour.
#include "base/core/KT.Services.h"
#include "base/core/KT.SysUtils.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "shapes/core/KT.Shape.Color.h"
#include "shapes/drawingml/KT.Shape.DrawingML.PaintStyle.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.NineSlice.h"
#include "ui/kit/KT.PictureHelper.h"
#include "ui/kit/KT.StyleResource.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(NineSlice, SlicesCoverTheTargetExactlyAtOddSizes) {
    struct TCase {
        int W, H;
        TktSliceMargins M;
        int TW, TH;
    };
    // The cases include targets smaller than the borders, such as 1 x 1, a source without a left
    // or bottom margin, and margins that are negative or wider than the source. None of these may
    // give a slice that reaches outside the source or the target.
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
            // With each slice inside the target, a gap or an overlap on its own would shift this
            // sum away from the target's area. The cast comes before the multiplication, so the
            // product is already 64 bits wide.
            area += int64_t(t.W) * t.H;
        }
        EXPECT_EQ(area, int64_t(c.TW) * c.TH) << c.TW << "x" << c.TH;
    }
    const auto corners = NineSlices(16, 16, {4, 4, 4, 4}, 33, 17);
    // The count is asserted, not merely expected, because the next check reads slice 8, which
    // would be meaningless if fewer had been made.
    ASSERT_EQ(corners.Count, 9);
    // Slice 8 is the bottom right corner: it starts at 33 - 4 = 29 across and 17 - 4 = 13 down and
    // keeps its 4 x 4 size.
    EXPECT_EQ(corners.Slices[8].Target, (TktSliceRect{29, 13, 4, 4})); // borders keep their size
    // A source without width has nothing to cut, and the answer is an empty list, not slices of
    // zero size.
    EXPECT_EQ(NineSlices(0, 16, {}, 10, 10).Count, 0);
}

// Each test gets a fresh interface colour state and its own registration of ic_app, so a test may
// switch to dark without affecting the next one.
class Picture : public testing::Test {
protected:
    void SetUp() override {
        // Exchange installs the new state and returns the one it replaces, which TearDown puts
        // back.
        FOld = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
        // The pictures are read from the icon theme installed on the machine, so these tests need
        // that directory to be present.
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
    // An unknown image and an unknown collection both end in a null pointer, so a caller has one
    // check to make for either.
    EXPECT_EQ(ImageCollections().FindImage(u"ic_app", u"nothing"), nullptr);
    EXPECT_EQ(ImageCollections().FindImage(u"ic_none", u"golive"), nullptr);
    EXPECT_TRUE(ThemeIconFile(u"nothing").empty());
}

TEST_F(Picture, TheBuiltInCollectionHoldsTheThemesPicturesForEveryName) {
    const auto builtIn = LoadBuiltInCollection(u"built_in");
    const auto onDisk = ImageCollections().FindImageCollection(u"ic_app");
    // The pointer is dereferenced right below, so the test has to stop here if the collection is
    // missing.
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(builtIn->Count(), onDisk->Count());
    for (const char16_t* name : {u"golive", u"webhome", u"error_icon", u"question", u"cancel"}) {
        ASSERT_NE(builtIn->GetSVG(name), nullptr);
        // The two collections hold separate objects; the dereferences compare the SVG contents,
        // not the addresses.
        EXPECT_EQ(*builtIn->GetSVG(name), *onDisk->GetSVG(name));
    }
}

TEST_F(Picture, RendersAtOddSizesIntoACacheThatFollowsTheInterfaceColour) {
    TktPictureHelper picture(u"ic_app", u"golive");
    ASSERT_TRUE(picture.Valid());
    const QImage light = picture.Render(17, 17);
    ASSERT_EQ(light.size(), QSize(17, 17));
    // The same size in the same colour is served from the cache, so the count stays at 1.
    picture.Render(17, 17);
    EXPECT_EQ(picture.RenderCount(), 1);
    // The play triangle's middle is covered, in the style's text colour.
    const QRgb mid = light.pixel(8, 8);
    EXPECT_EQ(qAlpha(mid), 255);
    EXPECT_EQ(mid, TktStyleResource::GetColor(u"kt.window.text.clr", u""));
    // Nothing is called on the helper itself: it notices the new colour at the next Render of the
    // same size and draws again, which takes the count to 2.
    SetInterfaceColor(TktInterfaceColorType::icDark);
    const QImage dark = picture.Render(17, 17);
    EXPECT_EQ(picture.RenderCount(), 2);
    EXPECT_EQ(dark.pixel(8, 8), 0xFFB9B9B9u);
    // A size that differs from the last one is a new rendering too, even in the same colour.
    picture.Render(5, 3);
    EXPECT_EQ(picture.RenderCount(), 3);
    // A name that finds no picture leaves the helper usable: Valid() answers false and Render
    // returns a null image.
    TktPictureHelper missing(u"ic_app", u"nothing");
    EXPECT_FALSE(missing.Valid());
    EXPECT_TRUE(missing.Render(16, 16).isNull());
}

TEST_F(Picture, NineSliceDrawingFillsAnOddTarget) {
    TktPictureHelper picture;
    picture.SetSVG(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                   R"(<rect width="16" height="16" fill="#000"/></svg>)");
    QImage target(31, 13, QImage::Format_ARGB32_Premultiplied);
    // The target starts fully transparent, so an alpha of 255 can only come from a slice painted
    // there. The three pixels checked are the first corner, the last one at (30, 12) and the
    // centre.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    picture.DrawNineSlice(painter, QRect(0, 0, 31, 13), {4, 4, 4, 4}, 16);
    // Painting is ended before the pixels are read, so the image is no longer in use by the
    // painter.
    painter.end();
    EXPECT_EQ(qAlpha(target.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(target.pixel(30, 12)), 255);
    EXPECT_EQ(qAlpha(target.pixel(15, 6)), 255);
}

TEST(Persistent, UpdateBracketsFoldChangesIntoOneAndAnUnmatchedEndRaises) {
    TktPictureMap map;
    int changes = 0;
    // One counter serves both maps, so the figures below are running totals.
    map.OnChange = [&](TktPersistent&) { ++changes; };
    map.BeginUpdate();
    map.SetLeft(3);
    map.SetTop(4);
    map.SetRight(5);
    // The three setters inside the bracket are announced once, by the EndUpdate that closes it.
    map.EndUpdate();
    EXPECT_EQ(changes, 1);
    map.BeginUpdate();
    map.SetLeft(3); // the same value: no change
    map.EndUpdate();
    EXPECT_EQ(changes, 1);
    TktPictureMap copy;
    copy.OnChange = [&](TktPersistent&) { ++changes; };
    // The first Assign changes the copy and takes the total from 1 to 2. The second finds equal
    // values and leaves it there.
    copy.Assign(map);
    copy.Assign(map); // equal: nothing announced
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(copy.Borders(), (TRect{3, 4, 5, 0}));
    // Both brackets on this map are already closed, so this extra EndUpdate has no partner and
    // raises.
    EXPECT_THROW(map.EndUpdate(), EInvalidOperation);
}

QImage Filled(int W, int H, QRgb Color) {
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    // Given a plain number, fill writes it as the raw pixel. In a premultiplied format that is the
    // intended colour only when it is opaque or fully transparent, so callers should pass nothing
    // in between.
    image.fill(Color);
    return image;
}

std::vector<uint8_t> PNGOf(const QImage& Image) {
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to outlive it; the result is a
    // copy.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(PictureHelper, CutBitmapKeepsCornersAndStretchesTheCentre) {
    // A 30 x 30 source: a red 10-pixel frame around a green centre.
    QImage source = Filled(30, 30, 0xFFFF0000);
    {
        QPainter painter(&source);
        painter.fillRect(10, 10, 10, 10, QColor(0xFF00FF00));
    }
    QImage target = Filled(100, 40, 0);
    // Margins of 10 leave a centre of 100 - 20 = 80 by 40 - 20 = 20, covering x from 10 to 89 and
    // y from 10 to 29. Hence (89, 29) is its last green pixel and (90, 30) the first of the red
    // corner.
    TktPictureHelper::CutBitmap(target, source, {10, 10, 10, 10});
    EXPECT_EQ(target.pixel(9, 9), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(90, 30), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(10, 10), 0xFF00FF00u); // the centre 80 x 20
    EXPECT_EQ(target.pixel(89, 29), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(50, 5), 0xFFFF0000u);
    // The same through a helper holding the bitmap with a map.
    TktPictureHelper helper;
    // An image holds SVG text first and bitmap bytes second; leaving the text empty makes this a
    // bitmap picture.
    helper.SetImage({"", PNGOf(source)});
    helper.PictureMap().SetLeft(10);
    helper.PictureMap().SetTop(10);
    helper.PictureMap().SetRight(10);
    helper.PictureMap().SetBottom(10);
    EXPECT_EQ(helper.Width(), 30);
    const QImage& drawn = helper.GetCachedBitmap(100, 40); // a bitmap is taken as asked
    ASSERT_EQ(drawn.size(), QSize(100, 40));
    EXPECT_EQ(drawn.pixel(89, 29), 0xFF00FF00u);
    EXPECT_EQ(drawn.pixel(95, 35), 0xFFFF0000u);
}

TEST(PictureHelper, ASVGCutAlongItsWidthKeepsItsEnds) {
    // 40 x 20: 8-pixel black ends, the middle transparent.
    TktPictureHelper helper;
    helper.Symbolic = false;
    helper.SetSVG(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
        R"(<rect width="8" height="20" fill="#000"/><rect x="32" width="8" height="20" fill="#000"/></svg>)");
    // The smaller of 48 / 40 = 1.2 and 48 / 20 = 2.4 sets the scale, so the picture becomes 48 x
    // 24 and keeps its proportions.
    EXPECT_EQ(helper.GetCachedBitmap(48, 48).size(), QSize(48, 24)); // fitted without a cut
    helper.SetSVGCutFlag(TktSvgCutFlag::scfHorz);
    helper.PictureMap().SetLeft(8);
    helper.PictureMap().SetRight(8);
    // The height gives the scale, 40 / 20 = 2, and the middle is then stretched to reach 200. The
    // ends cover x from 0 to 15 and from 184 to 199, so 8 and 191 lie on black while 20 and 100
    // lie in the transparent stretch.
    const QImage& bar = helper.GetCachedBitmap(200, 40);
    ASSERT_EQ(bar.size(), QSize(200, 40)); // rendered at 80 x 40, ends scaled to 16
    EXPECT_EQ(qAlpha(bar.pixel(8, 20)), 255);
    EXPECT_EQ(qAlpha(bar.pixel(191, 20)), 255);
    EXPECT_EQ(qAlpha(bar.pixel(100, 20)), 0);
    EXPECT_EQ(qAlpha(bar.pixel(20, 20)), 0); // past the end piece of 16
}

TEST(PictureHelper, TheActiveColourPicksTheCollectionAndChangesDropTheCache) {
    // Both services are swapped for empty ones, so nothing registered elsewhere can answer the
    // lookups; they are put back at the end.
    auto oldColor = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
    auto oldList = KTServices::Exchange(std::make_shared<TktImageCollectionList>());
    auto light = std::make_shared<TktImageCollection>(u"buttons_light");
    auto dark = std::make_shared<TktImageCollection>(u"buttons_dark");
    // The light picture is 4 x 4 and the dark one 6 x 6, so the size of a result tells which
    // collection it came from.
    light->Add({u"golive", {"", PNGOf(Filled(4, 4, 0xFFFFFFFF))}});
    dark->Add({u"golive", {"", PNGOf(Filled(6, 6, 0xFF000000))}});
    ImageCollections().Register(light);
    ImageCollections().Register(dark);
    // The placeholder in the name is replaced by the active colour's name at each request, so one
    // helper can draw from either collection.
    TktPictureHelper helper(u"buttons_<active_color>", u"golive");
    int changes = 0;
    helper.OnChange = [&](TktPersistent&) { ++changes; };
    // A request of 0 x 0 gives the bitmap at its own size.
    EXPECT_EQ(helper.GetCachedBitmap(0, 0).size(), QSize(4, 4));
    const int rendered = helper.RenderCount();
    helper.GetCachedBitmap(0, 0);
    EXPECT_EQ(helper.RenderCount(), rendered); // the same request: the cache
    SetInterfaceColor(TktInterfaceColorType::icDark);
    EXPECT_EQ(helper.GetCachedBitmap(0, 0).size(), QSize(6, 6));
    EXPECT_EQ(changes, 0); // a colour switch is noticed by the next request, not announced
    // Changes announced under the raw name reach the helper.
    auto other = std::make_shared<TktImageCollection>(u"buttons_<active_color>");
    // The helper also listens for the name as written, placeholder included, so registering a
    // collection under that literal name counts as one change.
    ImageCollections().Register(other);
    EXPECT_EQ(changes, 1);
    helper.SetImage({R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16"/>)", {}});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(helper.Width(), 24); // the held picture wins
    KTServices::Exchange(oldList);
    KTServices::Exchange(oldColor);
}

// A red 40 x 20 rectangle shape.
std::shared_ptr<IktShape> RedBar() {
    auto shape = ShapeFromXML(
        u"<xml><DMLShape><custGeom xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        u"<avLst/><gdLst/><ahLst/><cxnLst/><rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><pathLst>"
        u"<path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" "
        u"y=\"0\"/></lnTo>"
        u"<lnTo><pt x=\"100\" y=\"100\"/></lnTo><lnTo><pt x=\"0\" y=\"100\"/></lnTo><close/></path>"
        u"</pathLst></custGeom></DMLShape></xml>");
    shape->SetExtents({40, 20});
    auto style = DefaultShapePaintStyle();
    style->SetFillColor(ShapeColorFromAlphaColor(0xFFFF0000));
    style->SetAllowFill(true);
    style->SetAllowStroke(false);
    SetShapePaintStyle(shape, style);
    return shape;
}

TEST(PictureHelper, ShapesOfACollectionDrawFittedAndCentredInTheirOwnColours) {
    auto oldList = KTServices::Exchange(std::make_shared<TktImageCollectionList>());
    auto collection = std::make_shared<TktImageCollection>(u"shapes");
    TktImageCollectionImage bitmapOnly{"", PNGOf(Filled(4, 4, 0xFF00FF00)), nullptr};
    TktImageCollectionImage shapeOnly;
    shapeOnly.Shape = RedBar();
    collection->Add({u"bar", bitmapOnly});
    collection->Add({u"BAR", shapeOnly});
    ImageCollections().Register(collection);
    // Names are compared without regard to case, so "BAR" answers to "bar". The first item of that
    // name has only a bitmap and is passed over in the search for a shape.
    EXPECT_EQ(collection->GetShape(u"bar"), shapeOnly.Shape) << "a later item of the name that has one";
    EXPECT_EQ(collection->GetShape(u"none"), nullptr);

    TktPictureHelper helper(u"shapes", u"bar");
    ASSERT_TRUE(helper.Valid());
    EXPECT_EQ(helper.Width(), 40) << "the shape comes before the bitmap";
    EXPECT_EQ(helper.Height(), 20);
    // The 40 x 20 shape already fits the 40 pixel width, so its scale stays 1 and it starts (40 -
    // 20) / 2 = 10 rows down. It covers rows 10 to 29; rows 3 and 36 are empty.
    const QImage& picture = helper.GetCachedBitmap(40, 40);
    ASSERT_EQ(picture.size(), QSize(40, 40)) << "a shape is taken at the size asked";
    EXPECT_EQ(picture.pixel(20, 20), 0xFFFF0000u) << "not tinted";
    EXPECT_EQ(qAlpha(picture.pixel(20, 3)), 0) << "fitted and centred: 40 x 20 in the middle";
    EXPECT_EQ(qAlpha(picture.pixel(20, 36)), 0);
    KTServices::Exchange(oldList);
}

} // namespace
