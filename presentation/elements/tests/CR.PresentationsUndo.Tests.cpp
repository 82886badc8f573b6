// Undo actions marked by the kind of owner, and rectangles kept in actions.
#include "presentation/elements/CR.PresentationsUndo.h"

#include "base/settings/KT.PropertySet.h"

#include <gtest/gtest.h>

namespace {

using TMaker = std::shared_ptr<IktUndoActionPropSet> (*)(const TGUID&, std::u16string_view);
using TTest = bool (*)(const std::shared_ptr<IktUndoAction>&);

// Makers and Tests list the kinds in the same order, since the loop below expects a match exactly
// where the two indexes are equal. A new kind must go to the same place in both.
constexpr TMaker Makers[] = {NewSlideElementUndoAction, NewPresentationUndoAction, NewSlideUndoAction,
                             NewElementListUndoAction};
constexpr TTest Tests[] = {IsSlideElementUndoAction, IsPresentationUndoAction, IsSlideUndoAction,
                           IsElementListUndoAction};

// An action without a property set, so it has nowhere to carry a mark.
class TPlainAction : public IktUndoAction {
public:
    TGUID GetUndoObjectID() const override { return {}; }
    std::u16string GetCaption() const override { return u"plain"; }
};

} // namespace

TEST(CRPresentationsUndo, EachKindOfActionIsRecognisedByItsOwnTestAlone) {
    const TGUID owner = NewGUID();
    // Four makers against four tests give 16 pairs, and just the 4 with equal indexes may be true.
    for (size_t made = 0; made < std::size(Makers); ++made) {
        const auto action = Makers[made](owner, u"Caption");
        EXPECT_EQ(action->GetUndoObjectID(), owner);
        EXPECT_EQ(action->GetCaption(), u"Caption");
        for (size_t tested = 0; tested < std::size(Tests); ++tested)
            EXPECT_EQ(Tests[tested](action), made == tested) << made << " " << tested;
    }
    // Not a property-set action, a mark set to false, and a mark of another type.
    const std::shared_ptr<IktUndoAction> plain = std::make_shared<TPlainAction>();
    auto cleared = NewSlideUndoAction(owner, u"c");
    // A mark counts when it is present, Boolean and true. Here it is present but false; in text
    // the same name holds a string.
    cleared->GetPropSet()->SetPropertyValue(u"ActionFromSlide", TktFieldType::Boolean, false);
    auto text = NewUndoActionPropSet(owner, u"c");
    text->GetPropSet()->SetPropertyValue(u"ActionFromSlide", TktFieldType::Str,
                                         TVariant(std::u16string(u"True")));
    for (const TTest test : Tests) {
        EXPECT_FALSE(test(plain));
        EXPECT_FALSE(test(nullptr));
        EXPECT_FALSE(test(cleared));
        EXPECT_FALSE(test(text));
    }
}

TEST(CRPresentationsUndo, RectanglesRoundTripUnderTheirPrefixAndNeedAllFourValues) {
    auto action = NewSlideElementUndoAction(NewGUID(), u"Move");
    // Each number becomes a field named by the prefix and a suffix, such as pos-before-h. These
    // fractions are exact in binary, so they can be compared with EXPECT_EQ after being stored.
    SetUndoActionRect(*action, 0.125f, 0.25f, 0.5f, 0.75f, u"pos-before-");
    float x = -1, y = -1, w = -1, h = -1;
    EXPECT_FALSE(GetUndoActionRect(*action, x, y, w, h, u"pos-after-"));
    // The -1 still in x shows that a failed read leaves it alone.
    EXPECT_EQ(x, -1);
    ASSERT_TRUE(GetUndoActionRect(*action, x, y, w, h, u"pos-before-"));
    EXPECT_EQ(x, 0.125f);
    EXPECT_EQ(y, 0.25f);
    EXPECT_EQ(w, 0.5f);
    EXPECT_EQ(h, 0.75f);
    EXPECT_EQ(action->GetPropSet()->Field(u"pos-before-h")->FieldType(), TktFieldType::Numeric);
    // Three of four values under a prefix are no rectangle.
    action->GetPropSet()->Remove(u"pos-before-h");
    // The outputs still hold the rectangle read above, so they get a new value. Filling in the
    // values found before noticing the missing one would overwrite the 9 in x.
    x = y = w = h = 9;
    EXPECT_FALSE(GetUndoActionRect(*action, x, y, w, h, u"pos-before-"));
    EXPECT_EQ(x, 9);
    EXPECT_EQ(h, 9);
}
