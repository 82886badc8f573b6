// The image collection list: registration order and exact collection names, item names ignoring
// case, change links and rendering an SVG item into a bitmap.
#include "base/core/KT.Services.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "ui/kit/KT.ImageCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the process-wide image collection list through ImageCollections(): registering and
// finding collections, editing their items, telling change links, and drawing an item into a
// bitmap. The fixture puts a fresh list in place for the test body, so counts start from zero and
// nothing registered here reaches the list that was there before. Collections are shared pointers
// handed to the list, while change links are plain objects passed by address, which have to leave
// the list when they go out of scope. The SVG below is twice as wide as it is high, which the size
// checks in the last test rely on.
const char* const WideSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="100" height="50"/></svg>)";

// A list of the test's own for its scope.
class ImageCollectionList : public testing::Test {
protected:
    void SetUp() override { FOld = KTServices::Exchange(std::make_shared<TktImageCollectionList>()); }
    void TearDown() override { KTServices::Exchange(FOld); }

private:
    std::shared_ptr<TktImageCollectionList> FOld;
};

TEST_F(ImageCollectionList, FindsCollectionsExactlyAndItemsIgnoringCaseByKind) {
    auto buttons = std::make_shared<TktImageCollection>(u"buttons_large");
    // These two names differ only in case, so a lookup by name alone would stop at the first.
    // GetSVG has to go on past an item without SVG text, and GetBitmap takes the one with bytes.
    buttons->Add({u"align", {"", {1, 2, 3}}}); // only a bitmap
    buttons->Add({u"ALIGN", {WideSVG, {}}});   // only an SVG
    buttons->Add({u"", {WideSVG, {}}});
    ImageCollections().Register(buttons);
    auto second = std::make_shared<TktImageCollection>(u"buttons_large"); // the same name again
    ImageCollections().Register(second);
    // The same object is not listed twice, but another object with an equal name is: three
    // Register calls leave a count of 2.
    ImageCollections().Register(buttons); // listed already
    EXPECT_EQ(ImageCollections().Count(), 2);
    EXPECT_EQ(ImageCollections().FindImageCollection(u"buttons_large"), buttons); // the first registered
    EXPECT_EQ(ImageCollections().FindImageCollection(u"Buttons_Large"), nullptr);
    EXPECT_EQ(ImageCollections().GetImageCollectionNames(),
              (std::vector<std::u16string>{u"buttons_large", u"buttons_large"}));
    ASSERT_NE(buttons->GetSVG(u"Align"), nullptr);
    EXPECT_EQ(*buttons->GetSVG(u"Align"), WideSVG); // the second item: the first holds no SVG
    ASSERT_NE(buttons->GetBitmap(u"align"), nullptr);
    EXPECT_EQ(buttons->GetBitmap(u"align")->size(), 3u);
    EXPECT_NE(buttons->Find(u"Image2"), nullptr); // named by its index
    EXPECT_FALSE(ImageCollections().SetImageCollectionName(*buttons, u"buttons_large"));
    EXPECT_TRUE(ImageCollections().SetImageCollectionName(*second, u"buttons_large"));
    EXPECT_TRUE(ImageCollections().SetImageCollectionName(*buttons, u"other"));
}

TEST_F(ImageCollectionList, ItemsAreKeptInIndexOrderAndEveryChangeIsTold) {
    auto icons = std::make_shared<TktImageCollection>(u"icons");
    ImageCollections().Register(icons);
    int changes = 0;
    // Declared after the counter it captures, so the link is destroyed first and cannot call into
    // a counter that is gone.
    TktImageCollectionChangeLink link;
    link.OnChange = [&](TktImageCollection*) { ++changes; };
    ImageCollections().RegisterChanges(u"icons", &link);
    auto& items = icons->Items();
    items.Add({u"", {WideSVG, {}}});
    items.Add({u"", {WideSVG, {}}});
    items.Add({u"", {WideSVG, {}}});
    items.Add({u"", {WideSVG, {}}}); // a fourth item is named by its index
    EXPECT_EQ(items.Items(3)->Name, u"Image3");
    items.Insert({u"first", {WideSVG, {}}}, 0);
    EXPECT_EQ(items.Items(0)->Name, u"first");
    // Inserting at 0 moved the later items up by one; IndexOf has to give the new position, not
    // the one the item was added at.
    EXPECT_EQ(items.IndexOf(items.Items(2)), 2);
    EXPECT_EQ(items.Items(5), nullptr);
    EXPECT_EQ(items.Items(-1), nullptr);
    // Index 9 is beyond the five items held now. The call must neither grow the list nor raise
    // OnChange, which the final count of 4 and the 6 changes confirm.
    items.SetItems(9, {u"ignored", {}});
    items.Delete(0);
    EXPECT_EQ(items.Count(), 4);
    EXPECT_EQ(changes, 6); // four adds, the insert and the delete
}

TEST_F(ImageCollectionList, ChangeLinksHearTheirNameUntilTheyGo) {
    std::vector<std::string> heard;
    TktImageCollectionChangeLink link;
    link.OnChange = [&](TktImageCollection* Sender) { heard.push_back(Sender ? "changed" : "removed"); };
    ImageCollections().RegisterChanges(u"Icons", &link);
    ImageCollections().RegisterChanges(u"icons", &link); // registered once: the last name
    auto icons = std::make_shared<TktImageCollection>(u"ICONS");
    ImageCollections().Register(icons); // names compare ignoring case here
    icons->Add({u"a", {WideSVG, {}}});
    EXPECT_EQ(link.Sender(), icons.get());
    auto other = std::make_shared<TktImageCollection>(u"other");
    ImageCollections().Register(other);
    ImageCollections().Unregister(u"ICONS");
    // The first "changed" comes from registering ICONS, the second from adding an item to it.
    // Unregistering calls the link with a null Sender, hence "removed". Registering the other
    // collection is not heard, as its name does not match.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "changed", "removed"}));
    {
        TktImageCollectionChangeLink gone;
        gone.OnChange = [&](TktImageCollection*) { heard.push_back("gone"); };
        ImageCollections().RegisterChanges(u"other", &gone);
    } // unregisters itself
    other->Change();
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(ImageCollectionList, LoadBitmapFitsTheSVGAndLeavesBitmapsOnlyItemsEmpty) {
    auto icons = std::make_shared<TktImageCollection>(u"icons");
    icons->Add({u"wide", {WideSVG, {}}});
    icons->Add({u"png", {"", {1, 2, 3}}});
    ImageCollections().Register(icons);
    TktBitmap bitmap;
    // The box is 32 x 1.5 = 48 pixels each way. The 100 x 50 picture keeps its proportions, so the
    // width fills the box and the height is 24.
    ImageCollections().LoadBitmap(bitmap, u"icons", u"wide", 32, 32, 1.5f);
    EXPECT_EQ(bitmap.Width(), 48);
    EXPECT_EQ(bitmap.Height(), 24);
    // The bitmap still holds the 48 x 24 picture from the call before, so a width of 0 shows that
    // a load without an SVG clears the target instead of leaving the old picture.
    ImageCollections().LoadBitmap(bitmap, u"icons", u"png", 32, 32, 1.5f);
    EXPECT_EQ(bitmap.Width(), 0);
    ImageCollections().LoadBitmap(bitmap, u"", u"wide", 32, 32, 1);
    EXPECT_EQ(bitmap.Width(), 0);
    ImageCollections().LoadBitmap(bitmap, u"nothing", u"wide", 32, 32, 1);
    EXPECT_EQ(bitmap.Height(), 0);
}

} // namespace
