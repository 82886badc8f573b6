/*
 * Checks how style properties, override flags and master links work together when elements are
 * changed, reset, copied, merged and undone. Each test builds its elements in a TList, which ties
 * an element list to an undo stack, and links them into master chains within that one list. Values
 * are written with SetStylePropertyValue and read back through IntOf, where -1 means that nothing
 * was found. Override flags are stored in a style section too, so resets and copies have to treat
 * that section apart from the others. Tests that count undo steps clear the stack right before the
 * step they examine.
 */
#include "base/core/KT.Utf8.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ET = TktSlideElementType;
using F = TktMasterOverrideFlag;
using S = TktSlideElementStyleType;

// Couples a list with its undo stack. The two refer to each other: the stack is made from the
// list's UndoAwareRef and is then handed back to the list, so both must exist before the
// constructor body runs.
struct TList {
    TList() {
        Stack = NewUndoStack(List.UndoAwareRef());
        List.InitUndoStackInfo(Stack);
    }
    // This body runs before either member is destroyed, so the recorded steps are dropped while
    // List and its elements still exist.
    ~TList() { Stack->Clear(); }
    // Clears the whole stack, not just the step for the new element. Call it before the changes a
    // test wants to undo, since anything recorded earlier is lost.
    TktSlideElement* Add(std::u16string UID = {}) {
        TktSlideElement* element = List.CreateElement(ET::etImage, -1, std::move(UID));
        Stack->Clear();
        return element;
    }
    TktSlideElementList List{nullptr};
    std::shared_ptr<IktUndoStack> Stack;
};

// Passes -1 as the default for a missing field, so a stored -1 would look the same as none. The
// tests therefore store positive numbers only.
int64_t IntOf(const TktSlideElement& E, const char16_t* Section, const char16_t* Field) {
    return KTVar::ToInt64(E.GetStylePropertyValue(Section, Field, TVariant(-1)));
}

} // namespace

TEST(CRSlideElementOverrides, OverridesAreKeysOfTheOverridesSectionAndAnEmptySetRemovesIt) {
    TList l;
    TktSlideElement* e = l.Add();
    EXPECT_EQ(e->MasterOverrides(), 0);
    EXPECT_FALSE(e->StyleProperties().Contains(u"Overrides"));
    // The setter takes a bit mask, but each set bit is stored as a separate key named after its
    // flag.
    e->SetMasterOverrides(MasterOverrideBit(F::mofDims) | MasterOverrideBit(F::mofText));
    EXPECT_TRUE(e->StyleProperties().Contains(u"Overrides", u"mofDims"));
    EXPECT_TRUE(e->StyleProperties().Contains(u"Overrides", u"mofText"));
    EXPECT_FALSE(e->StyleProperties().Contains(u"Overrides", u"mofShape"));
    EXPECT_TRUE(e->IsMasterOverride(F::mofText));
    EXPECT_FALSE(e->IsMasterOverride(static_cast<F>(8))); // past the flags
    // A value past the last flag is ignored, so the mask still holds just the two bits set above.
    e->AddMasterOverride(static_cast<F>(9));
    EXPECT_EQ(e->MasterOverrides(), MasterOverrideBit(F::mofDims) | MasterOverrideBit(F::mofText));
    // Zero removes the section itself and does not leave an empty one behind.
    e->SetMasterOverrides(0);
    EXPECT_FALSE(e->StyleProperties().Contains(u"Overrides"));

    // Forced logging makes its own undo step.
    e->AddMasterOverride(F::mofShape, true);
    EXPECT_TRUE(e->IsMasterOverride(F::mofShape));
    // The set was empty just before the forced call, so a single undo has to lead back to 0.
    ASSERT_TRUE(l.Stack->Undo());
    EXPECT_EQ(e->MasterOverrides(), 0);
}

TEST(CRSlideElementOverrides, ResolvedOverridesUniteTheChainAndALoopingChainEnds) {
    TList l;
    TktSlideElement* a = l.Add();
    TktSlideElement* b = l.Add();
    TktSlideElement* c = l.Add();
    // Builds the chain c, b, a, with a at the top. Only the two ends get a flag, so the result for
    // c shows that the search passes through b, which has none.
    c->SetMasterElement(b);
    b->SetMasterElement(a);
    a->AddMasterOverride(F::mofBackground);
    c->AddMasterOverride(F::mofText);
    EXPECT_EQ(c->ResolvedMasterOverrides(),
              MasterOverrideBit(F::mofBackground) | MasterOverrideBit(F::mofText));
    // Resolving goes upwards only: b sees the flag of its master a but not the one of its child c.
    EXPECT_EQ(b->ResolvedMasterOverrides(), MasterOverrideBit(F::mofBackground));
    a->SetMasterElement(c); // the chain loops back
    // The path is now a, c, b and back to a. It collects background from a and text from c, then
    // has to stop on meeting a again.
    EXPECT_EQ(a->ResolvedMasterOverrides(),
              MasterOverrideBit(F::mofBackground) | MasterOverrideBit(F::mofText));
    // Notices along a looping chain end too.
    a->Changed();
    a->DimsChanged();
    // A change travels down through the child lists, from a to b to c, so c must have counted at
    // least one.
    EXPECT_GT(c->ChangeCount(), 0);
}

TEST(CRSlideElementOverrides, AMasterChangeIsOneUndoStepThatRestoresBothChildLists) {
    TList l;
    TktSlideElement* oldMaster = l.Add();
    TktSlideElement* newMaster = l.Add();
    TktSlideElement* child = l.Add();
    child->SetMasterElement(oldMaster);
    // Drops the step for the first link, so the undo below can only act on the relink.
    l.Stack->Clear();
    child->BeginUndoSequence(false, u"relink", u"Relink");
    child->SetMasterElement(newMaster);
    child->EndUndoSequence();
    EXPECT_TRUE(oldMaster->ChildElements().empty());
    ASSERT_TRUE(l.Stack->Undo());
    EXPECT_EQ(child->MasterElement(), oldMaster);
    // Undo has to repair three places: the child's master pointer, the old master's child list and
    // the new master's. Redo is checked for the pointer and the new master's list.
    EXPECT_EQ(oldMaster->ChildElements(), std::vector<TktSlideElement*>{child});
    EXPECT_TRUE(newMaster->ChildElements().empty());
    ASSERT_TRUE(l.Stack->Redo());
    EXPECT_EQ(child->MasterElement(), newMaster);
    EXPECT_EQ(newMaster->ChildElements(), std::vector<TktSlideElement*>{child});
    child->SetMasterElement(child); // its own master: only detached
    EXPECT_EQ(child->MasterElement(), nullptr);
    EXPECT_TRUE(newMaster->ChildElements().empty());
}

TEST(CRSlideElementOverrides, FlatteningMergesTheWholeChainNearestFirst) {
    TList l;
    TktSlideElement* a = l.Add();
    TktSlideElement* b = l.Add();
    b->SetMasterElement(a);
    // Shadow is set on both levels and Border only on the far one. Flattening b must give 2 for
    // Shadow, from the nearer element, and 5 for Border, from a.
    a->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(1));
    a->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(5));
    b->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(2));
    TktSlideElement* flat = l.Add();
    flat->SetStylePropertyValue(u"Text", u"Old", TktFieldType::Int, TVariant(3));
    flat->AssignFlattenedStyleProperties(*b);
    EXPECT_EQ(flat->MasterElement(), nullptr);
    EXPECT_EQ(IntOf(*flat, u"Shadow", u"Size"), 2);
    EXPECT_EQ(IntOf(*flat, u"Border", u"Size"), 5);
    EXPECT_EQ(IntOf(*flat, u"Text", u"Old"), -1); // the own set was cleared first
}

TEST(CRSlideElementOverrides, ResettingTextStylesTakesExactlyTheTemplateSections) {
    TList l;
    TktSlideElement* e = l.Add();
    // The first four names belong to template styles. Text_Style_999 has the same form but no
    // template style behind it, and Shadow is an ordinary section; both must survive.
    for (const char16_t* section : {u"Text_Style_0", u"Text_Style_101", u"Text_Style_309", u"Text_Style_600",
                                    u"Text_Style_999", u"Shadow"})
        e->SetStylePropertyValue(section, u"Size", TktFieldType::Int, TVariant(4));
    // Text_Styles is not one of the sections stored above; the call treats it as a name for the
    // whole group.
    e->ResetStyleProperties(u"Text_Styles");
    for (const char16_t* section : {u"Text_Style_0", u"Text_Style_101", u"Text_Style_309", u"Text_Style_600"})
        EXPECT_EQ(IntOf(*e, section, u"Size"), -1) << KTStr::ToUTF8(section);
    EXPECT_EQ(IntOf(*e, u"Text_Style_999", u"Size"), 4);
    EXPECT_EQ(IntOf(*e, u"Shadow", u"Size"), 4);
}

TEST(CRSlideElementOverrides, ResettingTheElementIsOneUndoStepAndKeepsTheOverrides) {
    TList l;
    TktSlideElement* e = l.Add();
    e->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(4));
    e->SetStylePropertyValue(u"Text_Style_102", u"Size", TktFieldType::Int, TVariant(6));
    // Sets an override, which is also kept in the style properties, to show that the reset leaves
    // this section out.
    e->SetMasterOverrides(MasterOverrideBit(F::mofDims));
    l.Stack->Clear();
    e->ResetElement(false);
    EXPECT_EQ(IntOf(*e, u"Shadow", u"Size"), -1);
    EXPECT_EQ(IntOf(*e, u"Text_Style_102", u"Size"), -1);
    EXPECT_TRUE(e->IsMasterOverride(F::mofDims));
    ASSERT_TRUE(l.Stack->Undo());
    EXPECT_EQ(IntOf(*e, u"Shadow", u"Size"), 4);
    EXPECT_EQ(IntOf(*e, u"Text_Style_102", u"Size"), 6);
    // Both sections came back with one undo and nothing is left on the stack, so the whole reset
    // was a single step.
    EXPECT_FALSE(l.Stack->GetCanUndo());
}

TEST(CRSlideElementOverrides, ThemeElementsResolveTheirTemplateTextStyle) {
    struct TCase {
        S StyleType;
        int32_t ListLevel, ParaStyle, TemplateStyle, Expected;
    } const cases[] = {
        {S::estPresentation, 1, 0, 0, 303},     {S::estPresentation, 7, 0, 0, 309},
        {S::estPresentation, 0, 0, 0, 302},     {S::estPresentation, 8, 0, 0, 302},
        {S::estSong, 0, 102, 0, 102},           {S::estSong, 0, 7, 0, 101},
        {S::estScripture, 0, 202, 203, 202},    {S::estScripture, 0, 0, 203, 203},
        {S::estScripture, 0, 0, 7, 201},        {S::estTitle, 0, 0, 7, 300},
        {S::estSubTitle, 0, 0, 7, 301},         {S::estCopyright, 0, 0, 7, 103},
        {S::estFoldBackNextItem, 0, 0, 7, 400}, {S::estFoldBackClock, 0, 0, 7, 401},
        {S::estFoldBackSI, 0, 0, 7, 402},       {S::estNurseryAlert, 0, 0, 7, 500},
        {S::estMessageAlert, 0, 0, 7, 600},     {S::estMedia, 0, 0, 7, 7},
    };
    TList l;
    // A theme element whose row names no style type takes the one it is given.
    TktSlideElement* theme = l.Add(u"FOOTER");
    TktSlideElement* plain = l.Add(u"MY_TEXT");
    ASSERT_TRUE(theme->IsThemeType());
    for (const auto& c : cases) {
        theme->SetElementStyleType(c.StyleType);
        plain->SetElementStyleType(c.StyleType);
        EXPECT_EQ(theme->ResolveTemplateStyle(c.ListLevel, c.ParaStyle, c.TemplateStyle), c.Expected)
            << static_cast<int>(c.StyleType) << " level " << c.ListLevel;
        // Without a theme UID the style type has no effect, and the template style comes back
        // unchanged.
        EXPECT_EQ(plain->ResolveTemplateStyle(c.ListLevel, c.ParaStyle, c.TemplateStyle), c.TemplateStyle);
    }
    // A row's own style type wins over a stored one.
    TktSlideElement* title = l.Add(u"TITLE");
    title->SetElementStyleType(S::estCopyright);
    EXPECT_EQ(title->ElementStyleType(), S::estTitle);
    EXPECT_EQ(title->ResolveTemplateStyle(0, 0, 7), 300);
    EXPECT_EQ(l.Add(u"COPYRIGHT")->ElementStyleType(), S::estCopyright);
    EXPECT_EQ(l.Add(u"CONTENT_SONG")->ElementStyleType(), S::estSong);
}

TEST(CRSlideElementOverrides, CopiesFromTheMasterKeepOwnDimsAndFlatCopiesNeedNoMaster) {
    // Joins the listed flags into one mask; an empty list gives 0.
    const auto flags = [](std::initializer_list<TktPresentationAssignFlag> List) {
        TktPresentationAssignFlags result = 0;
        for (auto f : List)
            result |= AssignFlag(f);
        return result;
    };
    TList l;
    TktSlideElement* master = l.Add(u"TITLE");
    master->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(5));
    TktSlideElement* src = l.Add(u"TITLE");
    src->SetMasterElement(master);
    // Set by hand so that the copies below can show which kind of Assign carries it over and which
    // clears it.
    src->FFromMaster = true;
    src->SetPositionLow({0.1f, 0.2f, 0.3f, 0.4f});
    src->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(2));
    src->AddMasterOverride(F::mofText);
    master->AddMasterOverride(F::mofBackground);

    // From the master onto an element with its own dims: only what a master gives.
    TktSlideElement* keeps = l.Add(u"OTHER");
    keeps->SetMasterOverrides(MasterOverrideBit(F::mofDims));
    keeps->SetPositionLow({0.5f, 0.5f, 0.5f, 0.5f});
    keeps->Assign(*src, flags({TktPresentationAssignFlag::patFromMaster}));
    EXPECT_EQ(keeps->UID(), u"TITLE");
    // The UID was taken from src, but the position stays because this element overrides its dims.
    EXPECT_EQ(keeps->Dims(), (TktElementDims{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(IntOf(*keeps, u"Shadow", u"Size"), -1); // no style copied from a master
    // Adding patFlatten to the same call changes the outcome for the dims: now they are taken from
    // src.
    keeps->Assign(*src,
                  flags({TktPresentationAssignFlag::patFromMaster, TktPresentationAssignFlag::patFlatten}));
    EXPECT_EQ(keeps->Dims(), src->Dims());

    // Flattened: the chain's values, the resolved overrides, no master dependence.
    TktSlideElement* flat = l.Add();
    flat->Assign(*src, flags({TktPresentationAssignFlag::patFlatten}));
    EXPECT_EQ(flat->MasterElement(), nullptr);
    EXPECT_FALSE(flat->FFromMaster);
    // src has no Border value of its own; the 5 comes from its master. The overrides are joined
    // the same way, text from src and background from the master.
    EXPECT_EQ(IntOf(*flat, u"Border", u"Size"), 5);
    EXPECT_EQ(IntOf(*flat, u"Shadow", u"Size"), 2);
    EXPECT_EQ(flat->MasterOverrides(), MasterOverrideBit(F::mofText) | MasterOverrideBit(F::mofBackground));
    EXPECT_EQ(flat->Dims(), src->Dims());

    // Whole: the own values and overrides only, selection only when asked.
    src->SetSelected(true);
    TktSlideElement* whole = l.Add();
    whole->Assign(*src, 0);
    EXPECT_TRUE(whole->FFromMaster);
    // The master's border is not copied without patFlatten, which is why this reads -1 where the
    // flattened copy had 5.
    EXPECT_EQ(IntOf(*whole, u"Border", u"Size"), -1);
    EXPECT_EQ(whole->MasterOverrides(), MasterOverrideBit(F::mofText));
    EXPECT_FALSE(whole->Selected());
    whole->Assign(*src, flags({TktPresentationAssignFlag::patSelectionCopy}));
    EXPECT_TRUE(whole->Selected());
}

TEST(CRSlideElementOverrides, MergingKeepsOwnValuesAndDimsAndAddsTheOverrides) {
    TList l;
    TktSlideElement* src = l.Add(u"TITLE");
    src->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(2));
    src->SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(5));
    src->SetPositionLow({0.1f, 0.2f, 0.3f, 0.4f});
    src->AddMasterOverride(F::mofText);
    TktSlideElement* e = l.Add();
    e->SetStylePropertyValue(u"Shadow", u"Size", TktFieldType::Int, TVariant(9));
    // Marks the dims as the element's own although no position was ever set, so after the merge
    // they must still equal a default TktElementDims.
    e->SetMasterOverrides(MasterOverrideBit(F::mofDims));
    // Unlike Assign, this fills gaps only: Shadow exists and stays 9, Border is missing and
    // becomes 5. The UID is still replaced, and the override masks are united.
    e->Merge(*src);
    EXPECT_EQ(e->UID(), u"TITLE");
    EXPECT_EQ(IntOf(*e, u"Shadow", u"Size"), 9);
    EXPECT_EQ(IntOf(*e, u"Border", u"Size"), 5);
    EXPECT_EQ(e->Dims(), TktElementDims{}); // its own dims stay
    EXPECT_EQ(e->MasterOverrides(), MasterOverrideBit(F::mofDims) | MasterOverrideBit(F::mofText));
}
