/*
 * Checks how elements share equal sets of text defaults through one hash table. A set gets its
 * values, BuildHash then folds the listed ones into its hash, and AddPropSet trades the caller's
 * pointer for the set the table already holds. The table drops a set when its last element gives
 * it up, so the tests watch Count while elements replace their sets or are destroyed.
 */
#include "presentation/elements/CR.PresentationsTextDefaults.h"

#include "graphics/helpers/KT.FNVHash.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using TFT = TktFieldType;

// BuildHash comes last because the hash is worked out from the values present at that call; a set
// that was never hashed reports 0. Other is stored under a name outside the list, so it changes
// the set but not its hash.
IktTextDefaultPropertySet SetOf(double FontSize, const std::u16string& Other = u"") {
    IktTextDefaultPropertySet set = TktTextDefaultItems::CreatePropSet();
    set->GetObject()->SetPropertyValue(u"Font_Name", TFT::Str, TVariant(std::u16string(u"Arial")));
    set->GetObject()->SetPropertyValue(u"Font_Size", TFT::Numeric, TVariant(FontSize));
    if (!Other.empty())
        set->GetObject()->SetPropertyValue(u"Not_A_Text_Default", TFT::Str, TVariant(Other));
    set->GetObject()->BuildHash();
    return set;
}

} // namespace

TEST(TextDefaults, TheHashFoldsTheListInOrderWithEmptyValuesAsTheirMarker) {
    TktTextDefaultPropertySet set;
    set.SetPropertyValue(u"Text_Alignment", TFT::Byte, TVariant(uint8_t{2}));
    set.BuildHash();
    uint32_t expected = FNVHashInit();
    // Text_Alignment stands in the list twice, so the value 2 is folded in at both places, and the
    // other entries each add an empty variant. FNV mixes every input into the running hash, so
    // moving an entry would change the result.
    for (const TktTextDefaultProperty& property : TextDefaultProperties)
        FNVHashUpdateVariant(property.Name == u"Text_Alignment" ? TVariant(uint8_t{2}) : TVariant(),
                             expected);
    EXPECT_EQ(set.Hash(), expected);
    EXPECT_EQ(TextDefaultProperties.size(), 31u);
    EXPECT_EQ(TextDefaultProperties[23].Name, u"Text_Alignment") << "listed a second time";

    TktTextDefaultPropertySet empty;
    empty.BuildHash();
    EXPECT_NE(empty.Hash(), set.Hash());
}

TEST(TextDefaults, ElementsWithEqualDefaultsHoldOneSetAndValuesOutsideTheListDoNotCount) {
    auto table = std::make_shared<TktTextDefaultHashTable>();
    TktTextDefaultItems first(table), second(table);
    IktTextDefaultPropertySet a = SetOf(0.1, u"one");
    IktTextDefaultPropertySet b = SetOf(0.1, u"two");
    first.AddPropSet(a, 0, 5);
    // The pointer is passed by reference: b ends up pointing at the set of a, and its own set is
    // let go. The revision stays with the element, which is why one shared set can have revisions
    // 5 and 6.
    second.AddPropSet(b, 0, 6);
    EXPECT_EQ(a, b) << "the second element gets the set the table already held";
    EXPECT_EQ(first.GetPropSet(0), second.GetPropSet(0));
    EXPECT_EQ(first.GetRevision(0), 5);
    EXPECT_EQ(second.GetRevision(0), 6);
    EXPECT_EQ(table->Count(), 1);

    // Nothing was added under 7, which reads as revision 0 and no set.
    EXPECT_EQ(first.GetRevision(7), 0);
    EXPECT_EQ(first.GetPropSet(7), nullptr);
}

TEST(TextDefaults, ASetLeavesTheTableWithItsLastUser) {
    auto table = std::make_shared<TktTextDefaultHashTable>();
    {
        TktTextDefaultItems first(table);
        {
            TktTextDefaultItems second(table);
            // Declared after second, so both pointers are gone before second gives up its set, and
            // the table and the elements are the holders left.
            IktTextDefaultPropertySet a = SetOf(0.1), b = SetOf(0.1);
            first.AddPropSet(a, 0, 1);
            second.AddPropSet(b, 0, 1);
        }
        EXPECT_EQ(table->Count(), 1) << "still used by the first element";
        // Replacing the only user's set lets the old one go.
        IktTextDefaultPropertySet bigger = SetOf(0.2);
        // The count stays 1 because the 0.2 set comes in as the 0.1 set goes; a count of 2 would
        // mean that the old one was left behind.
        first.AddPropSet(bigger, 0, 2);
        bigger.reset();
        EXPECT_EQ(table->Count(), 1);
        EXPECT_EQ(TktTextDefaultItems::CreatePropSet()->GetObject()->Hash(), 0u);
        EXPECT_EQ(first.GetPropSet(0)->GetObject()->GetPropertyValue(u"Font_Size", TVariant()).VDouble(),
                  0.2);
    }
    EXPECT_EQ(table->Count(), 0);
}

// A set of the same hash that the table never took must not take the shared set out of the table.
TEST(TextDefaults, GivingUpAnUnsharedSetOfEqualHashKeepsTheSharedOne) {
    TktTextDefaultHashTable table;
    IktTextDefaultPropertySet shared = SetOf(0.1);
    table.SetPropSet(shared);
    IktTextDefaultPropertySet stranger = SetOf(0.1);
    IktTextDefaultPropertySet strangerCopy = stranger; // two users, as the table and one element
    // An equal hash is not enough to remove an entry: it must be the very set the table holds. The
    // caller's pointer is cleared all the same, while strangerCopy keeps that set alive.
    table.ClearPropSet(stranger);
    EXPECT_EQ(stranger, nullptr);
    EXPECT_EQ(table.Count(), 1);
    IktTextDefaultPropertySet again = SetOf(0.1);
    table.SetPropSet(again);
    EXPECT_EQ(again, shared);
}

TEST(TextDefaults, TheHolderHandsItsObjectOver) {
    // Wrap makes an object itself when it is given none. After TakeObject the caller owns it and
    // the holder is empty.
    auto holder = TktInterfaceObjectWrapper<TktTextDefaultPropertySet>::Wrap(nullptr);
    ASSERT_NE(holder->GetObject(), nullptr);
    std::unique_ptr<TktTextDefaultPropertySet> taken = holder->TakeObject();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(holder->GetObject(), nullptr);
    EXPECT_EQ(TktInterfaceObjectWrapper<TktTextDefaultPropertySet>::GetObjectSafe(nullptr), nullptr);
}

// Render, prepare and main threads resolve the elements of one controller at once.
TEST(TextDefaults, ThreadsSharingOneTableEndWithItEmpty) {
    auto table = std::make_shared<TktTextDefaultHashTable>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([table, t] {
            TktTextDefaultItems items(table);
            for (int i = 0; i < 200; ++i) {
                // Three sizes go round five places. A place comes up again after 5 steps, when i %
                // 3 has moved by 2, so it gets a different set each time and the old one has to be
                // released while other threads add equal sets.
                IktTextDefaultPropertySet set = SetOf(0.1 * (i % 3 + 1));
                items.AddPropSet(set, (i + t) % 5, i + 1);
            }
        });
    // The items of a thread die with its lambda, so after the joins no element holds a set and the
    // table must be empty.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(table->Count(), 0);
}
