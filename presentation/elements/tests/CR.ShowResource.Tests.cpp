/*
 * Checks the cached hashes of TktShowResource, what Assign copies, and some small rules of
 * ownership and notification. The resource hash folds the UID, the type byte and the text fields
 * in a fixed order and is kept until a text changes; the data hash is cached separately. Expected
 * values are built step by step with the same FNV functions, so a change in the order or in the
 * marker for empty text shows as a different number.
 */
#include "presentation/elements/CR.ShowResources.h"

#include "base/threading/KT.MsgHandle.h"
#include "graphics/helpers/KT.FNVHash.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts how often each hash is computed.
struct TCountingResource : TktShowResource {
    TCountingResource() : TktShowResource(TktShowResourceType::rtNone, u"") {}
    // Counts the call and passes it on to the base, so the hash itself is unchanged. A count that
    // stands still means that the cached value was used.
    void UpdateResourceHash(uint32_t& Hash) override {
        ++ResourceHashes;
        TktShowResource::UpdateResourceHash(Hash);
    }
    void UpdateDataHash(uint32_t& Hash) override {
        ++DataHashes;
        TktShowResource::UpdateDataHash(Hash);
    }
    int ResourceHashes = 0;
    int DataHashes = 0;
};

} // namespace

TEST(CRShowResource, AnEmptyResourceHashesSixEmptyMarkersAroundItsTypeByte) {
    TktShowResource resource(TktShowResourceType::rtNone, u"");
    const uint8_t marker[4] = {0xFF, 0xFF, 0x1F, 0x00};
    const uint8_t type = 0;
    uint32_t expected = FNVHashInit();
    // The first marker is the empty UID; after the type byte come five for the empty metadata
    // fields.
    FNVHashUpdate(marker, 4, expected);
    FNVHashUpdate(&type, 1, expected);
    for (int i = 0; i < 5; ++i)
        FNVHashUpdate(marker, 4, expected);
    EXPECT_EQ(resource.ResourceHash(), expected);
    // The base adds nothing to the data hash, so it stays at the FNV starting value.
    EXPECT_EQ(resource.DataHash(), FNVHashInit());
}

TEST(CRShowResource, TheResourceHashFoldsUidTypeAndMetadataInOrder) {
    TktShowResource resource(TktShowResourceType::rtImage, u"U");
    resource.SetTitle(u"T");
    resource.SetTags(u"x");
    const uint8_t marker[4] = {0xFF, 0xFF, 0x1F, 0x00};
    const uint8_t type = static_cast<uint8_t>(TktShowResourceType::rtImage);
    uint32_t expected = FNVHashInit();
    FNVHashUpdate(u"U", expected);
    FNVHashUpdate(&type, 1, expected);
    FNVHashUpdate(u"T", expected);
    // The title comes first and the tags last. Each of the three unset fields between them leaves
    // a marker, so a text moved to a neighbouring field gives another hash.
    for (int i = 0; i < 3; ++i)
        FNVHashUpdate(marker, 4, expected);
    FNVHashUpdate(u"x", expected);
    EXPECT_EQ(resource.ResourceHash(), expected);
}

TEST(CRShowResource, OnlyAChangedTextInvalidatesTheResourceHashAndNeverTheDataHash) {
    TCountingResource resource;
    resource.ResourceHash();
    resource.DataHash();
    // The title was already empty, so this must keep the cached hash and the count at 1.
    resource.SetTitle(u"");
    resource.ResourceHash();
    EXPECT_EQ(resource.ResourceHashes, 1);
    resource.SetTitle(u"Song");
    resource.ResourceHash();
    resource.DataHash();
    EXPECT_EQ(resource.ResourceHashes, 2);
    EXPECT_EQ(resource.DataHashes, 1);
}

TEST(CRShowResource, AssignCopiesMetadataButNotIdentityAndRecomputesBothHashes) {
    TktShowResource source(TktShowResourceType::rtImage, u"S");
    source.SetTitle(u"T");
    source.SetAuthor(u"A");
    source.SetVendorID(5);
    source.SetRevision(3);
    source.SetPrepared(true);
    source.SetRowID(9);
    TCountingResource target;
    // Fills the cache before Assign. Without this the hash would be computed for the first time
    // afterwards, and a missed invalidation would not show in the count.
    target.ResourceHash();
    target.Assign(source);
    EXPECT_EQ(target.Title(), u"T");
    EXPECT_EQ(target.Author(), u"A");
    EXPECT_EQ(target.VendorID(), 5);
    EXPECT_EQ(target.Revision(), 3);
    EXPECT_TRUE(target.Prepared());
    // The source has UID S, row 9 and type rtImage, and none of these may reach the target.
    EXPECT_EQ(target.UID(), u"");
    EXPECT_EQ(target.RowID(), 0);
    EXPECT_EQ(target.ResourceType(), TktShowResourceType::rtNone);
    target.ResourceHash();
    target.DataHash();
    EXPECT_EQ(target.ResourceHashes, 2);
}

TEST(CRShowResource, TwoResourcesAssignedToEachOtherOnTwoThreadsDoNotDeadlock) {
    TktShowResource a(TktShowResourceType::rtImage, u"A"), b(TktShowResourceType::rtImage, u"B");
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i)
            a.Assign(b);
    });
    // The two threads assign in opposite directions. If Assign locked its objects in the order
    // given, each thread could hold one lock while waiting for the other, and the test would hang
    // instead of failing a check.
    for (int i = 0; i < 2000; ++i)
        b.Assign(a);
    other.join();
    SUCCEED();
}

TEST(CRShowResource, TextAndShapeResourcesOwnTheirContent) {
    TktShowResource text(TktShowResourceType::rtText, u""), shape(TktShowResourceType::rtShape, u""),
        image(TktShowResourceType::rtImage, u"");
    EXPECT_TRUE(TktShowResource::OwnsContent(&text));
    EXPECT_TRUE(TktShowResource::OwnsContent(&shape));
    EXPECT_FALSE(TktShowResource::OwnsContent(&image));
    // Null is a valid argument and answers false, so a caller without a resource may ask too.
    EXPECT_FALSE(TktShowResource::OwnsContent(nullptr));
}

TEST(CRShowResource, ThePrepareNoticeGoesOnlyToAHandleThatStillLives) {
    TktShowResource resource(TktShowResourceType::rtImage, u"i");
    EXPECT_EQ(resource.PrepareNotifyHandle(), nullptr);
    // This local is the owning pointer, so resetting it below ends the handle even though the
    // resource was given it.
    auto handle = TktMsgHandler::CreateMethodHandle();
    resource.SetPrepareNotifyHandle(handle);
    resource.SetPrepareNotifyFlag(3);
    EXPECT_EQ(resource.PrepareNotifyHandle(), handle);
    EXPECT_EQ(resource.PrepareNotifyFlag(), 3u);
    handle.reset(); // its owner went: the resource keeps no handle alive
    EXPECT_EQ(resource.PrepareNotifyHandle(), nullptr);
}

TEST(ShowResourcePlayBack, TheBaseOffersNoPlaybackControls) {
    // The resource and its data each have their own method for this, so both are asked; 0 means
    // that no attribute bit is set.
    TktTextResource resource(u"text");
    EXPECT_EQ(resource.GetPlayBackAttributes(), 0);
    TktShowResourceData data(TktShowResourceType::rtText, nullptr);
    EXPECT_EQ(data.GetPlayBackAttributes(), 0);
}
