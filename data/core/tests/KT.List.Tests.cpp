/*
 * Exercises the list type by comparing whole contents, returned indexes and exact error texts
 * after a series of edits. Each test builds its own list, so nothing is shared between tests.
 * Within a test the steps build on one another, and an expected array is right only for that order
 * of calls. The later tests contrast an enumerator that reads the live list with one that walks a
 * copy, and check how much of a list the dump writes.
 */
#include "data/core/KT.List.h"

#include "data/test/KT.DataTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

std::shared_ptr<IList<int64_t>> ListOf(std::vector<int64_t> Values) {
    auto list = NewList<int64_t>();
    list->Add(Values);
    return list;
}

// When Op does not throw, the marker text is returned, so a missing exception appears as a
// readable mismatch in the caller's EXPECT_EQ. Exceptions of another type pass through to
// GoogleTest.
std::u16string IndexErrorOf(const std::function<void()>& Op) {
    try {
        Op();
    } catch (const EKTException& e) {
        return e.Message();
    }
    return u"<no EKTException>";
}

TEST(List, AddsInsertsAndDeletesInOrder) {
    auto list = ListOf({1, 2, 3});
    list->Insert(0, 0);
    list->Insert(4, 4); // the index may equal the count
    list->Add(ListOf({5, 6}));
    list->Add(std::vector<std::shared_ptr<IList<int64_t>>>{ListOf({7}), ListOf({8, 9})});
    EXPECT_THAT(list->ToArray(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    list->Delete(0);
    // The arguments are a start index and a number of items. The list holds 1 to 9 here, so 2, 3
    // and 4 go, leaving 1, 5, 6, 7, 8, 9. DeleteLast then drops the 9 and SetItem turns the 1 into
    // 10.
    list->DeleteRange(1, 3);
    list->DeleteLast();
    list->SetItem(0, 10);
    EXPECT_THAT(list->ToArray(), ElementsAre(10, 5, 6, 7, 8));
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetHigh(), 4);
    list->Clear();
    EXPECT_TRUE(list->GetIsEmpty());
    list->DeleteLast(); // nothing to delete
    EXPECT_EQ(list->GetHigh(), -1);
}

TEST(List, IndexErrorsAreTheArrayBuildersErrors) {
    auto list = ListOf({1, 2, 3});
    EXPECT_EQ(IndexErrorOf([&] { list->GetItem(3); }),
              u"TArrayBuilder.GetItemValue: index 3 out of bounds (0, 2)");
    EXPECT_EQ(IndexErrorOf([&] { list->SetItem(-1, 0); }),
              u"TArrayBuilder.SetItemValue: index -1 out of bounds (0, 2)");
    EXPECT_EQ(IndexErrorOf([&] { list->Insert(4, 0); }),
              u"TArrayBuilder.Insert: index 4 out of bounds (0, 3)");
    // The range covers indexes 2 and 3. The message names 3, the end that is out of bounds, and
    // the valid item at 2 must stay, as the contents check below shows.
    EXPECT_EQ(IndexErrorOf([&] { list->DeleteRange(2, 2); }),
              u"TArrayBuilder.Delete: index 3 out of bounds (0, 2)");
    EXPECT_THAT(list->ToArray(), ElementsAre(1, 2, 3));
}

TEST(List, SearchesAndRemovesByComparer) {
    auto list = ListOf({4, 7, 4});
    EXPECT_EQ(list->IndexOf(4), 0);
    EXPECT_TRUE(list->Contains(7));
    EXPECT_EQ(list->Remove(9), -1);
    EXPECT_THAT(list->ToArray(), ElementsAre(4, 7, 4));
    EXPECT_EQ(list->Remove(4), 0);
    EXPECT_THAT(list->ToArray(), ElementsAre(7, 4));

    // The list is 7, 4, so its keys are 1, 0. Looking for 2 (key 0) finds the 4 at index 1, and 9
    // (key 1) matches the 7, although neither number is in the list.
    const auto byParity = KTComparer::ByKey<int64_t, int64_t>([](const int64_t& V) { return V % 2; });
    EXPECT_EQ(list->IndexOf(2, byParity), 1);
    EXPECT_TRUE(list->Contains(9, byParity));
    EXPECT_EQ(list->Remove(10, byParity), 1);
}

TEST(List, SortsByTheDefaultOrGivenComparer) {
    auto list = ListOf({3, -1, 2});
    list->Sort();
    EXPECT_THAT(list->ToArray(), ElementsAre(-1, 2, 3));
    list->Sort(KTComparer::ForType<int64_t>()->Reversed());
    EXPECT_THAT(list->ToArray(), ElementsAre(3, 2, -1));
}

class IThing : public virtual IInterface {
public:
    virtual int32_t Id() const = 0;
};
class TThing : public IThing {
public:
    explicit TThing(int32_t Id) : FId(Id) {}
    int32_t Id() const override { return FId; }

private:
    int32_t FId;
};

TEST(List, InterfaceItemsCompareByIdentity) {
    auto list = NewList<std::shared_ptr<IThing>>();
    const std::shared_ptr<IThing> first = std::make_shared<TThing>(1);
    // Has the same Id as first but is a separate object, so a comparer that looked at content
    // would wrongly find it.
    const std::shared_ptr<IThing> twin = std::make_shared<TThing>(1);
    list->Add(first);
    EXPECT_EQ(list->IndexOf(first), 0);
    EXPECT_EQ(list->IndexOf(twin), -1);
    EXPECT_EQ(list->Remove(twin), -1);
}

TEST(List, ListEnumeratorStopsAtTheCountItSaw) {
    auto list = ListOf({1, 2});
    TListEnumerator<int64_t> items(list);
    std::vector<int64_t> seen;
    while (items.MoveNext()) {
        seen.push_back(items.GetCurrent());
        // Appending during the walk puts 10 and 20 in the list, but they are not visited. If the
        // end moved with the count, this loop would never finish.
        list->Add(seen.back() * 10);
    }
    EXPECT_THAT(seen, ElementsAre(1, 2));
    EXPECT_THAT(list->ToArray(), ElementsAre(1, 2, 10, 20));
}

TEST(List, PlainEnumeratorWalksASnapshot) {
    auto list = ListOf({1, 2});
    auto items = list->GetEnumerator();
    // Both edits come after GetEnumerator, so neither the 100 nor the 3 may show up in the walk.
    list->SetItem(0, 100);
    list->Add(3);
    std::vector<int64_t> seen;
    while (items->MoveNext())
        seen.push_back(items->GetCurrent());
    EXPECT_THAT(seen, ElementsAre(1, 2));
    EXPECT_THROW(list->GetEnumerator()->GetCurrent(), EKTException); // before the first item
}

TEST(List, DumpShowsTheCountAndTheFirstFiveItems) {
    auto list = std::make_shared<TList<int64_t>>();
    list->Add({1, 2, 3, 4, 5, 6, 7});
    TRecordingWriter writer;
    // Count reports all 7 items, while the values stop after five and a "..." line stands for the
    // rest. The one-item list further down gets no such line.
    list->InspectProps(writer);
    EXPECT_THAT(writer.Lines, ElementsAre(u"Prop Count=7", u"BeginList Objs", u"Value 1", u"Value 2",
                                          u"Value 3", u"Value 4", u"Value 5", u"Value ...", u"EndList"));

    auto shortList = std::make_shared<TList<int64_t>>();
    shortList->Add(9);
    TRecordingWriter shortWriter;
    shortList->InspectProps(shortWriter);
    EXPECT_THAT(shortWriter.Lines, ElementsAre(u"Prop Count=1", u"BeginList Objs", u"Value 9", u"EndList"));
}

} // namespace
