// Attribute runs: lookup, the edit table, splits, joins, extraction and merging.
#include "richtext/model/KT.AdvEditAttributes.Runs.h"

#include "base/core/KT.SysUtils.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// A list with runs at the given starts; run k's attributes carry tag k so runs stay distinct.
std::unique_ptr<TaeTextRunAttributeList> Runs(std::initializer_list<int32_t> Starts) {
    // Starts are 1-based and must ascend, because each run is added at the end. A run reaches up
    // to the next start, so {1, 5, 9} covers 1 to 4, 5 to 8 and 9 onwards.
    auto list = std::make_unique<TaeTextRunAttributeList>();
    int32_t tag = 0;
    for (int32_t start : Starts)
        list->AddRunToEnd(start, nullptr)->Attributes->SetTag(++tag);
    return list;
}

// Reduces a list to its run offsets, so one comparison checks the whole layout.
std::vector<int32_t> Starts(const TaeTextRunAttributeList& L) {
    std::vector<int32_t> result;
    for (int32_t i = 0; i < L.RunCount(); ++i)
        result.push_back(L.GetRunOffset(i));
    return result;
}

TEST(RunList, FindsTheRunAtAnOffset) {
    auto list = Runs({1, 5, 9});
    // Pairs of offset and expected index. The last run has no upper end, so 20 still gives 2;
    // offset 0 falls to the first run, while a negative offset gives -1.
    const std::pair<int32_t, int32_t> cases[] = {{4, 0}, {5, 1}, {7, 1}, {9, 2}, {20, 2}, {-1, -1}, {0, 0}};
    for (const auto& [offset, index] : cases)
        EXPECT_EQ(list->GetRunIndexAtOffset(offset), index) << offset;
    // The run lookup treats the two misses differently: a negative offset throws, but an empty
    // list answers nullptr. The index lookup reports -1 for both.
    EXPECT_THROW(list->GetRunAtOffset(-1), ERangeError);
    EXPECT_EQ(TaeTextRunAttributeList().GetRunIndexAtOffset(3), -1);
    EXPECT_EQ(TaeTextRunAttributeList().GetRunAtOffset(3), nullptr);
    EXPECT_THROW(TaeTextRunAttributeList().GetLastRun(), ERangeError);
    EXPECT_THROW(list->GetRunPtr(3), ERangeError);
}

TEST(RunList, EditTable) {
    // NewLength goes to Delete alone and is the text length left afterwards. Deleting 4 characters
    // at 3 removes 3 to 6: the run from 5 loses its first two characters, so its rest starts at 3,
    // and the run from 9 moves to 5. Deleting 4 at 5 removes that middle run altogether.
    struct Case {
        std::initializer_list<int32_t> Before;
        char Op;
        int32_t Index, Count, NewLength;
        std::vector<int32_t> After;
    } cases[] = {
        {{1, 5, 9}, 'd', 3, 4, 8, {1, 3, 5}},
        {{1, 5, 9}, 'd', 5, 4, 8, {1, 5}},
        {{1, 5, 9}, 'd', 10, 2, 10, {1, 5, 9}},
        {{1, 5, 9}, 'd', 1, 4, 8, {1, 5}}, // the first run emptied: the next starts at 1
        {{1, 5, 9}, 'd', 2, 20, 1, {1}},   // everything after the first character
        {{1, 5}, 'i', 5, 3, 0, {1, 8}},    // at a boundary: the run before grows
        {{1, 5}, 'i', 6, 3, 0, {1, 5}},
        {{1}, 'i', 1, 3, 0, {1}},
        {{1, 5, 9}, 's', 7, 0, 0, {1, 5, 7, 9}},
        {{1, 5, 9}, 's', 5, 0, 0, {1, 5, 9}},
        {{1, 5, 9}, 's', 12, 0, 0, {1, 5, 9, 12}},
    };
    for (const Case& c : cases) {
        auto list = Runs(c.Before);
        if (c.Op == 'd')
            list->Delete(c.Index, c.Count, c.NewLength);
        else if (c.Op == 'i')
            list->Insert(c.Index, c.Count);
        else
            list->Split(c.Index);
        EXPECT_EQ(Starts(*list), c.After) << c.Op << " " << c.Index << "," << c.Count;
    }
    EXPECT_THROW(TaeTextRunAttributeList().Delete(1, 1, 0), ERangeError);
}

TEST(RunList, SplitClonesAttributes) {
    auto list = Runs({1, 5, 9});
    // Offset 7 lies in run 1, which keeps 5 and 6 while the new run 2 takes 7 and 8. The halves
    // need separate attribute objects, or a later change to one would alter the other.
    list->Split(7);
    EXPECT_NE(list->GetRunAttributes(1), list->GetRunAttributes(2));
    EXPECT_TRUE(list->GetRunAttributes(1)->EqualTo(*list->GetRunAttributes(2)));
}

TEST(RunList, AddRunToEndReplacesARunAtTheSameStart) {
    auto list = Runs({1});
    TaeTextAttributes x;
    x.SetFont(u"X");
    // A second run at offset 1 would leave the first without characters, so the existing run
    // object is reused and only takes over the new attributes.
    EXPECT_EQ(list->AddRunToEnd(1, &x), list->GetRunPtr(0));
    EXPECT_EQ(list->RunCount(), 1);
    EXPECT_EQ(list->GetFirstRunAttributes()->GetFont(), u"X");
}

TEST(RunList, AppendRunListDropsTheEmptyTail) {
    auto list = Runs({1, 5});
    auto tail = Runs({1, 3});
    // These three fields on the tail's second run show what an append carries over: the tag GUID
    // arrives, the hidden flag does not.
    tail->GetRunPtr(1)->ImmutableType = TaeTextRunImmutableType::itTagText;
    tail->GetRunPtr(1)->TagGUID = u"tag";
    tail->GetRunPtr(1)->WYSIWYGHidden = true;
    // With a text length of 4, the list's run at 5 covers nothing and gives way to the tail's
    // first run. The tail's starts 1 and 3 move up by 4 to 5 and 7.
    list->AppendRunList(4, *tail);
    EXPECT_EQ(Starts(*list), (std::vector<int32_t>{1, 5, 7}));
    EXPECT_EQ(list->GetRunPtr(1)->Attributes->GetTag(), 1); // from the tail
    EXPECT_EQ(list->GetRunPtr(2)->TagGUID, u"tag");
    EXPECT_FALSE(list->GetRunPtr(2)->WYSIWYGHidden);
    EXPECT_THROW(TaeTextRunAttributeList().AppendRunList(0, *tail), ERangeError);
}

TEST(RunList, ExtractRightMovesAndRebases) {
    auto list = Runs({1, 5, 9});
    // The pointer is kept to prove that the attributes are handed over to the new list, not
    // cloned.
    TaeTextAttributes* moved = list->GetRunAttributes(1);
    // Runs from index 1 on leave the list, and their starts drop by 4 so that the new list begins
    // at 1 again. The old list then has run 0 alone, which is why a second extraction at 1 throws.
    auto right = list->ExtractRight(1);
    EXPECT_EQ(Starts(*list), std::vector<int32_t>{1});
    EXPECT_EQ(Starts(*right), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(right->GetRunAttributes(0), moved);
    EXPECT_THROW(list->ExtractRight(1), ERangeError);
}

TEST(RunList, CombinesOnlyEqualRunsOfTheSameImmutableGUID) {
    auto list = std::make_unique<TaeTextRunAttributeList>();
    list->AddRunToEnd(1, nullptr);
    list->AddRunToEnd(3, nullptr);
    // This run is created with the same null attributes as the others but has a GUID of its own,
    // so it must stay apart while the runs at 1 and 3 merge.
    list->AddRunToEnd(5, nullptr, TaeTextRunImmutableType::itTagText, MakeGUIDString(true), u"t");
    list->CombineIdenticalAttribRuns();
    EXPECT_EQ(Starts(*list), (std::vector<int32_t>{1, 5}));
}

TEST(RunList, CopiesDeeplyAndHashes) {
    auto list = Runs({1, 4});
    list->GetRunAttributes(0)->SetMisspelled(2);
    TaeTextRunAttributeList copy(list.get());
    EXPECT_NE(copy.GetRunAttributes(0), list->GetRunAttributes(0));
    // The hash is a running value updated in place, so both sides must start from the same seed to
    // be comparable.
    uint32_t h1 = 1, h2 = 1;
    list->UpdateFNVHash(h1);
    copy.UpdateFNVHash(h2);
    EXPECT_EQ(h1, h2);
    // The result tells whether anything was cleared, so a repeated call returns false.
    EXPECT_TRUE(copy.ClearMisspellings());
    EXPECT_FALSE(copy.ClearMisspellings());
    // The seed is set again because the last call overwrote it. The hashes now differ, as the
    // misspelling index is part of the hash.
    h2 = 1;
    copy.UpdateFNVHash(h2);
    EXPECT_NE(h1, h2);
}

TEST(RunList, SizeQueries) {
    auto list = Runs({1, 3});
    // Run 0 stays at the default 20, so the list spans 20 to 30.
    list->GetRunAttributes(1)->SetSize(30);
    float min = 0, max = 0;
    list->GetFontSizeDoubleMinMax(min, max);
    EXPECT_EQ(min, 20.0f);
    EXPECT_EQ(max, 30.0f);
    EXPECT_EQ(list->GetMaxRealFontSize(), 30.0f);
    float baseLine = 0, factor = 1;
    EXPECT_FALSE(list->GetFontSizeBaseLine(0, baseLine, factor)); // run 0 follows its default
    EXPECT_EQ(baseLine, 20.0f);
    list->GetRunAttributes(0)->SetSize(25);
    baseLine = 0;
    // Once run 0 has an explicit size, the larger of 25 and 30 becomes the base line, and the
    // factor is the default 20 divided by it.
    EXPECT_TRUE(list->GetFontSizeBaseLine(0, baseLine, factor));
    EXPECT_EQ(baseLine, 30.0f);
    EXPECT_FLOAT_EQ(factor, 20.0f / 30.0f);
    float size = 0;
    EXPECT_FALSE(list->CanReAutoSize(size, 0)); // base lines 25 and 30 differ
    // The size is matched with a tolerance, so 25.001 finds the 25 of run 0.
    EXPECT_TRUE(list->FontSizeBaseLineExists(25.001f, 0));
    EXPECT_THROW(TaeTextRunAttributeList().GetMaxRealFontSize(), ERangeError);
}

TEST(RunList, GUIDTexts) {
    EXPECT_EQ(MakeGUIDString(false), u"{00000000-0000-0000-0000-000000000000}");
    const std::u16string g = MakeGUIDString(true);
    // std::regex works on char here; GUID text is plain ASCII, so narrowing each unit loses
    // nothing.
    const std::string narrow(g.begin(), g.end());
    EXPECT_TRUE(std::regex_match(narrow, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")))
        << narrow;
    EXPECT_NE(g, MakeGUIDString(true));
}

} // namespace
