/*
 * Exercises a bag of variants keyed by UTF-16 strings, where the fold passed to New decides which
 * spellings are one key. The tests write with SetItem, then read back directly, with a default, or
 * through a getter object that converts later. They also pin down when the inner map exists and
 * what an enumerator sees once the bag changes.
 */
#include "base/containers/KT.Bag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// New returns a pointer that has to be cast to TBag before HasMap can be called.
TEST(KTBag, NewBagIsEmptyAndMakesNoMapToSayIt) {
    const auto bag = std::dynamic_pointer_cast<TBag>(TBag::New(TStrFold::None));
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->GetCount(), 0);
    EXPECT_TRUE(bag->GetKeys().empty());
    EXPECT_TRUE(bag->GetValues().empty());
    EXPECT_FALSE(bag->HasKey(u"x"));
    EXPECT_TRUE(bag->GetItem(u"x").IsEmpty());
    TVariant value(1);
    EXPECT_FALSE(bag->TryGet(u"x", value));
    EXPECT_FALSE(bag->GetEnumerator().MoveNext());
    // Remove and Clear come before the HasMap check, so they too must manage without creating a
    // map.
    bag->Remove(u"x");
    bag->Clear();
    EXPECT_FALSE(bag->HasMap());
}

TEST(KTBag, KeysFoldAndKeepTheirFirstSpelling) {
    auto bag = TBag::New(TStrFold::Unicode);
    bag->SetItem(u"\u00C9glise", u"Notre-Dame");
    // The second spelling folds to the existing key: the value is replaced, the count stays 1 and
    // the first spelling remains listed.
    bag->SetItem(u"\u00C9GLISE", u"Sacr\u00E9-C\u0153ur");
    EXPECT_EQ(bag->GetCount(), 1);
    EXPECT_EQ(bag->GetKeys(), std::vector<std::u16string>{u"\u00C9glise"});
    EXPECT_EQ(bag->GetItem(u"\u00E9glise").VUString(), u"Sacr\u00E9-C\u0153ur");
    EXPECT_TRUE(bag->HasKey(u"\u00E9GLISE"));

    auto exact = TBag::New(TStrFold::None);
    exact->SetItem(u"a", 1);
    exact->SetItem(u"A", 2);
    EXPECT_EQ(exact->GetCount(), 2);
}

TEST(KTBag, DefaultsAndDeferredConversions) {
    auto bag = TBag::New(TStrFold::Ascii);
    bag->SetItem(u"Width", u"640");
    bag->SetItem(u"Title", u"Hymn");
    // The stored text comes back unconverted although the default is a number.
    EXPECT_EQ(bag->GetDef(u"width", 0).VUString(), u"640");
    EXPECT_EQ(bag->GetDef(u"Height", 480).VInt(), 480);

    int32_t width = 0;
    EXPECT_TRUE(bag->TryGet(u"WIDTH").TryAs(width));
    EXPECT_EQ(width, 640);
    int32_t title = 5;
    EXPECT_FALSE(bag->TryGet(u"Title").TryAs(title));  // not a number
    EXPECT_FALSE(bag->TryGet(u"Height").TryAs(width)); // absent

    // The getter reads the bag when asked, not when made.
    const TVarAs later = bag->Get(u"Height");
    bag->SetItem(u"Height", 720);
    TVariant value;
    ASSERT_TRUE(later.FTryGet(value));
    EXPECT_EQ(value.VInt(), 720);
}

TEST(KTBag, EnumerationWalksASnapshotOfTheKeys) {
    auto bag = TBag::New(TStrFold::None);
    bag->SetItem(u"a", 1);
    bag->SetItem(u"b", 2);
    TArrayEnumerator<std::u16string> e = bag->GetEnumerator();
    EXPECT_THROW(e.Current(), ERangeError);
    // Both changes come after GetEnumerator, so the walk still yields a and b, and not c.
    bag->SetItem(u"c", 3);
    bag->Remove(u"a");
    std::vector<std::u16string> seen;
    while (e.MoveNext())
        seen.push_back(e.Current());
    // Sorting keeps the expectation independent of the order in which keys are listed.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_THROW(e.Current(), ERangeError);
}

TEST(KTBag, RemoveAndClearKeepTheMap) {
    auto bag = std::dynamic_pointer_cast<TBag>(TBag::New(TStrFold::Unicode));
    ASSERT_TRUE(bag);
    bag->SetItem(u"a", 1);
    bag->SetItem(u"b", 2);
    bag->Remove(u"A");
    EXPECT_EQ(bag->GetKeys(), std::vector<std::u16string>{u"b"});
    bag->Clear();
    EXPECT_EQ(bag->GetCount(), 0);
    EXPECT_TRUE(bag->HasMap());
    EXPECT_EQ(bag->GetValues().size(), 0u);
}

} // namespace
