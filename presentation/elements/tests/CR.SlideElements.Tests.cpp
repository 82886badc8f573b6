/*
 * Checks the slide element model without painting anything: list ownership and order, UID rules,
 * values and resources inherited from a master element, style sections, play counting and undo.
 * Elements are made by a list and linked to a master by hand; from then on a value or layer the
 * element does not hold itself is looked up in that master. Most lists here have no undo stack,
 * while the undo tests use TUndoList, which attaches one and starts with three elements. The last
 * test covers only the arithmetic of the buffer rectangle, so no GL context is needed.
 */
#include "base/core/KT.Utf8.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElementBuffer.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.StyleSections.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <gtest/gtest.h>

TEST(CRSlideElementList, OwnsCreatesMovesExtractsAndFindsElements) {
    TktSlideElementList list(nullptr);
    list.CreateBackgroundAndAudio();
    // Index -1 appends. Background and audio already hold 0 and 1, so the title lands at 2, and
    // its style type comes from the table row of its UID.
    TktSlideElement* title = list.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    EXPECT_EQ(title->ElementStyleType(), TktSlideElementStyleType::estTitle) << "its row says so";
    EXPECT_EQ(list.IndexOfUID(u"TITLE"), 2);
    // The lookup is case sensitive: "title" does not find "TITLE".
    EXPECT_EQ(list.FindByUID(u"title"), nullptr);
    list.MoveElement(2, 0);
    EXPECT_EQ(list.Get(0), title);
    // Extracting hands the element to the caller: it leaves the list and loses its owner but stays
    // alive, so the test must insert it again or delete it.
    list.Extract(title);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(title->Owner(), nullptr);
    // An index past the end is clamped: 99 in a list of two puts the element at 2.
    list.InsertElement(title, 99);
    EXPECT_EQ(list.IndexOf(title), 2);
    delete title; // its destructor takes it out of the list
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.Get(5), EListError);
}

TEST(CRSlideElement, StyleValuesFallThroughToTheMasterElement) {
    // Locals are destroyed in reverse order, so the list holding the masters outlives the one
    // whose elements point into it.
    TktSlideElementList masters(nullptr), own(nullptr);
    TktSlideElement* master = masters.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    TktSlideElement* element = own.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    element->SetMasterElement(master);
    master->SetHidden(true);
    EXPECT_TRUE(element->Hidden());
    // An own false is a stored value, not the absence of one. It ends the lookup at the element
    // even though the master still says true, and the master is left as it was.
    element->SetHidden(false);
    EXPECT_FALSE(element->Hidden());
    EXPECT_TRUE(master->Hidden());
    element->AddMasterOverride(TktMasterOverrideFlag::mofText);
    // The copy starts without type or UID, so whatever is checked below came through Assign: the
    // UID, the override flags, the master link and the own Hidden value.
    TktSlideElement* copy = own.CreateElement(TktSlideElementType::etNone);
    copy->Assign(*element);
    EXPECT_EQ(copy->UID(), u"TITLE");
    EXPECT_TRUE(copy->IsMasterOverride(TktMasterOverrideFlag::mofText));
    EXPECT_EQ(copy->MasterElement(), master);
    EXPECT_FALSE(copy->Hidden());
    // Auto-size and normalising are inherited too; an unknown stored ordinal sizes nothing.
    EXPECT_EQ(element->TextAutoSize(), TktElementTextAutoSize::tasNone);
    master->SetTextAutoSize(TktElementTextAutoSize::tasElement);
    master->SetNormalizeText(true);
    EXPECT_EQ(element->TextAutoSize(), TktElementTextAutoSize::tasElement);
    EXPECT_TRUE(element->NormalizeText());
    element->SetTextAutoSize(TktElementTextAutoSize::tasText);
    EXPECT_EQ(element->TextAutoSize(), TktElementTextAutoSize::tasText);
    // The value goes in as a raw field, past the typed setter. The master still holds tasElement
    // here, so tasNone shows that an own value out of range does not fall back to the master.
    element->SetStylePropertyValue(u"Text_Format", u"Auto_Size", TktFieldType::Byte, TVariant(200));
    EXPECT_EQ(element->TextAutoSize(), TktElementTextAutoSize::tasNone);
}

namespace {

// One italic paragraph, centred, at list level 2.
std::unique_ptr<TktTextResource> StyledText() {
    auto text = std::make_unique<TktTextResource>(u"T");
    // The text comes first, because the paragraph and the run changed below are taken from it.
    text->Text().SetText(u"Grace");
    TaeRawParagraph& paragraph = text->Text().Paragraph(0);
    paragraph.RunAttributes(0)->SetItalicOn();
    paragraph.ParagraphAttributes().SetAlignment(TaeParagraphAlignment::aepaCenter);
    paragraph.ParagraphAttributes().SetListLevel(2);
    return text;
}

} // namespace

// Runs SetAttribute on styled text and checks which of three settings return to their defaults:
// italic, alignment and list level. The characters themselves must survive in every row.
TEST(CRShowResources, AttributeResetsKeepListStylesWhenAsked) {
    struct TCase {
        TaeAttributeVar Attrib;
        int32_t Value;
        // Whether the italic run and the centred alignment are back at their defaults afterwards.
        bool Reset;
        // Whether list level 2 is still set on the paragraph afterwards.
        bool ListKept;
    };
    // A reset takes both an "everything" attribute and the value 2. With value 1, or with avItalic
    // and 2, the styled text stays as it is, italic included.
    const TCase cases[] = {
        {TaeAttributeVar::avEverythingExceptListStyles, 2, true, true},
        {TaeAttributeVar::avEverything, 2, true, false},
        {TaeAttributeVar::avEverythingExceptListStyles, 1, false, true},
        {TaeAttributeVar::avItalic, 2, false, true},
    };
    for (const TCase& c : cases) {
        auto text = StyledText();
        text->SetAttribute(c.Attrib, c.Value);
        TaeRawParagraph& paragraph = text->Text().Paragraph(0);
        // The row number is the distance of c from the start of the array. This works only because
        // the loop takes c by reference; the address of a copy would lie outside the array.
        const int index = static_cast<int>(&c - cases);
        EXPECT_EQ(paragraph.RunAttributes(0)->IsItalic(), !c.Reset) << index;
        EXPECT_EQ(paragraph.RunAttributes(0)->UsingDefStyle(), c.Reset) << index;
        EXPECT_EQ(paragraph.ParagraphAttributes().UsingDefaultAlignment(), c.Reset) << index;
        EXPECT_EQ(paragraph.ParagraphAttributes().UsingDefaultListLevel(), !c.ListKept) << index;
        EXPECT_EQ(text->Text().TextPlain(), u"Grace") << index;
    }
}

TEST(CRThemeElements, UidsMapToTableRowsAndLayoutBits) {
    struct TCase {
        const char16_t* UID;
        // The layout bit of the UID, or 0 where it has none.
        int32_t Flag;
        const char16_t* Hint;
    } cases[] = {
        {u"BACKGROUND", 1, u""},
        {u"TITLE", 1 << 2, u"title"},
        {u"TITLE#2", 1 << 2, u"title"},
        {u"PHOTO:2", 1 << 9, u"photo2"},
        {u"CONTENT:4", 1 << 4, u"content"},
        {u"ALT_TARGET", 1 << 20, u""},
        {u"OTHER", 0, u""},
        {u"title", 0, u""},
    };
    // The mirror suffix is ignored, so "TITLE#2" gives the bit and the hint of "TITLE". An
    // instance can matter to the hint: "PHOTO:2" is hinted "photo2", whereas "CONTENT:4" keeps
    // plain "content". Lower case "title" matches no row and gets 0 with an empty hint.
    for (const auto& c : cases) {
        // Narrows the UID to char one unit at a time for the failure message, which is enough
        // because these UIDs are plain ASCII.
        EXPECT_EQ(LayoutFlagOfUID(c.UID), c.Flag)
            << std::string(c.UID, c.UID + std::char_traits<char16_t>::length(c.UID));
        EXPECT_EQ(GetThemeElementInfo(c.UID).HintText, c.Hint);
    }
    // Pins the number of rows, so adding or removing one has to be matched here.
    EXPECT_EQ(ThemeElementTable().size(), 21u);
}

TEST(CRThemeElements, SplitElementUidReadsTheInstance) {
    std::u16string base;
    int32_t instance = 0;
    // The number after ':' is the instance and the part from '#' on is dropped: "PHOTO:3#1" splits
    // into "PHOTO" and 3.
    EXPECT_TRUE(SplitElementUID(u"PHOTO:3#1", base, instance));
    EXPECT_EQ(base, u"PHOTO");
    EXPECT_EQ(instance, 3);
    // A UID without ':' is instance 1. The variable still held 3 from the call before, so this
    // also shows that it is written rather than left alone.
    EXPECT_TRUE(SplitElementUID(u"TITLE", base, instance));
    EXPECT_EQ(instance, 1);
    // A ':' must be followed by a number that fits: letters, nothing at all, a lone minus and
    // 99999999999, which exceeds 32 bits, are all refused.
    for (const char16_t* bad : {u"PHOTO:x", u"PHOTO:", u"PHOTO:99999999999", u"PHOTO:-"})
        EXPECT_FALSE(SplitElementUID(bad, base, instance));
    EXPECT_EQ(ContentUIDOfKind(TPresentationKind::SongTheme), u"CONTENT_SONG");
    EXPECT_EQ(ContentUIDOfKind(TPresentationKind::Web), u"CONTENT_PRESENTATION");
    EXPECT_TRUE(IsThemePresentationKind(TPresentationKind::FoldBack));
    EXPECT_FALSE(IsThemePresentationKind(TPresentationKind::Song));
    EXPECT_TRUE(IsStandAlonePresentationKind(TPresentationKind::Web));
    EXPECT_FALSE(IsStandAlonePresentationKind(TPresentationKind::PowerPoint));
}

TEST(CRShowResources, TheLoaderMakesEmptyResourcesAndTextElements) {
    auto text = TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"T1");
    // The cast checks the concrete class and not just the type tag; the assertion after it ends
    // the test before a null pointer could be used.
    auto* resource = dynamic_cast<TktTextResource*>(text.get());
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetPlainText(), u"");
    resource->SetPlainText(u"Amazing grace");
    // Plain text and formatted text are stored apart. Setting the second does not touch the first,
    // and Assign carries both over: "Amazing grace" as plain text, and two paragraphs because '\r'
    // separates them.
    resource->Text().SetText(u"Verse\rChorus");
    TktTextResource copy(u"T2");
    copy.Assign(*resource);
    EXPECT_EQ(copy.GetPlainText(), u"Amazing grace");
    EXPECT_EQ(copy.Text().ParagraphCount(), 2);
    auto color = TktPresentationsLoader::CreateResource(TktShowResourceType::rtColor, u"COLOR");
    EXPECT_EQ(color->ResourceType(), TktShowResourceType::rtColor);
    TktSlideElementList list(nullptr);
    // The loader puts the new element into the given list, which owns it; the returned pointer is
    // only for looking at it.
    TktSlideElement* title = TktPresentationsLoader::CreateTextElement(list, u"TITLE");
    EXPECT_EQ(title->ElementType(), TktSlideElementType::etText);
    EXPECT_EQ(list.FindByUID(u"TITLE"), title);
}

// Compares style sections by their real values. Keys such as "$revision$" and "@changed" are left
// out, so a section holding nothing else is still empty and equal to a missing one.
TEST(CRStyleSections, BookkeepingKeysNeverCount) {
    TktPropertySet a, b;
    EXPECT_TRUE(SectionIsEmpty(a, u"S"));
    // Passing true creates the section if it is not there yet.
    auto* sa = a.Field(u"S", true, TktFieldType::PropSet)->GetPropSet();
    sa->SetPropertyValue(u"$revision$", TktFieldType::Int64, int64_t{4});
    sa->SetPropertyValue(u"@changed", TktFieldType::Boolean, true);
    EXPECT_TRUE(SectionIsEmpty(a, u"S"));
    EXPECT_TRUE(SectionsEqual(a, b, u"S")); // the missing section is made empty
    EXPECT_TRUE(b.Contains(u"S"));
    sa->SetPropertyValue(u"Delay", TktFieldType::Int, 2000);
    EXPECT_FALSE(SectionIsEmpty(a, u"S"));
    EXPECT_FALSE(SectionsEqual(a, b, u"S"));
    // No create flag is needed, as the comparison above has already made the section in b. The
    // number is stored as Int64 here and as Int in a, and the two still count as equal.
    b.Field(u"S")->GetPropSet()->SetPropertyValue(u"Delay", TktFieldType::Int64, int64_t{2000});
    EXPECT_TRUE(SectionsEqual(a, b, u"S"));
    // Numbers compare by value across their types, so 1.0 equals 1. A string is not converted, so
    // "1" differs from 1, and an empty value is not 0.
    EXPECT_FALSE(StyleValuesEqual(TVariant(u"1"), TVariant(1)));
    EXPECT_TRUE(StyleValuesEqual(TVariant(1.0), TVariant(1)));
    EXPECT_FALSE(StyleValuesEqual(TVariant(), TVariant(0)));
}

// Follows a layer's resource through the master link: Resource() gives the one in effect,
// OwnResource() the one stored in that painter. The override flag of the layer decides which of
// them is used.
TEST(CRElementPainter, ResourceFallsBackToTheMasterUnlessOverridden) {
    TktSlideElementList masters(nullptr), list(nullptr);
    TktSlideElement* master = masters.CreateElement(TktSlideElementType::etImage, -1, u"PHOTO");
    TktSlideElement* element = list.CreateElement(TktSlideElementType::etImage, -1, u"PHOTO");
    element->SetMasterElement(master);
    master->BackgroundPainter().SetResource(
        TktPresentationsLoader::CreateResource(TktShowResourceType::rtColor, u"C"));
    master->ForegroundPainter().SetResource(
        TktPresentationsLoader::CreateResource(TktShowResourceType::rtImage, u"I"));
    EXPECT_EQ(element->BackgroundPainter().Resource(), master->BackgroundPainter().OwnResource());
    EXPECT_EQ(element->ForegroundPainter().Resource(), master->ForegroundPainter().OwnResource());
    // This getter does not follow the master: it is null while the painter above already shows the
    // master's image.
    EXPECT_EQ(element->ForegroundResource(), nullptr);
    // Overriding a layer cuts its link to the master even if the element has nothing to put there,
    // so the foreground is now empty. The flag works per layer, and the background still falls
    // through.
    element->AddMasterOverride(TktMasterOverrideFlag::mofForeground);
    EXPECT_EQ(element->ForegroundPainter().Resource(), nullptr);
    EXPECT_NE(element->BackgroundPainter().Resource(), nullptr);
    // An own resource shows once the layer is overridden, and copies carry a copy of it.
    element->BackgroundPainter().SetResource(
        TktPresentationsLoader::CreateResource(TktShowResourceType::rtColor, u"O"));
    EXPECT_EQ(element->BackgroundPainter().Resource()->UID(), u"C");
    element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    EXPECT_EQ(element->BackgroundPainter().Resource()->UID(), u"O");
    TktSlideElement* copy = list.CreateElement(TktSlideElementType::etNone);
    // The copy must hold a separate resource whose Element() is the copy. If both painters held
    // one object, it could point back to only one of its two elements.
    copy->Assign(*element);
    EXPECT_EQ(copy->BackgroundPainter().OwnResource()->UID(), u"O");
    EXPECT_NE(copy->BackgroundPainter().OwnResource(), element->BackgroundPainter().OwnResource());
    EXPECT_EQ(copy->BackgroundPainter().OwnResource()->Element(), copy);
}

// With flag 2, DoPlay and DoPause count up and down, and playing stops only when the count is back
// at 0.
TEST(CRShowResourceData, PlayAndPauseCountTheOutputsShowingIt) {
    TktShowResourceData data(TktShowResourceType::rtVideo, nullptr);
    // The count runs 1, 2, then 1 after the first pause, which is why the data still plays there,
    // and 0 after the second.
    data.DoPlay(2);
    data.DoPlay(2);
    data.DoPause(2);
    EXPECT_TRUE(data.Playing()); // another output still shows it
    data.DoPause(2);
    EXPECT_FALSE(data.Playing());
    data.DoPause(2); // the count never goes below 0
    EXPECT_EQ(data.OutputCount(), 0);
    data.DoPlay(2);
    EXPECT_EQ(data.OutputCount(), 1);
    // One output was still counted before these two calls, yet the unflagged pause ends the
    // playing without waiting for it.
    data.DoPlay(0);
    data.DoPause(0); // without flag 2 a pause is at once
    EXPECT_FALSE(data.Playing());
}

// NextUID fills the first gap among the instances, the bare base being instance 1; NextUIDMirror
// moves past the mirror numbers in use.
TEST(CRSlideElementList, NextUidTakesTheFirstFreeInstanceAndMirrorsCountPastTheHighest) {
    const struct {
        std::vector<std::u16string> UIDs;
        const char16_t* Base;
        // What NextUID should give: with PHOTO and PHOTO:3 present, instance 2 is free and is
        // taken.
        const char16_t* Next;
        // What NextUIDMirror should give. The rows fit a counter that starts at 1, where a UID of
        // the same base without a usable number adds one and a numbered one lifts it past its
        // number: "title#7" leads to 8, "TITLE#x" then to 9. Unlike the lookup by UID, this
        // ignores case.
        const char16_t* Mirror;
    } cases[] = {
        {{u"PHOTO", u"PHOTO:2"}, u"PHOTO", u"PHOTO:3", u"PHOTO#3"},
        {{u"PHOTO:2"}, u"PHOTO", u"PHOTO", u"PHOTO#2"},
        {{u"TITLE"}, u"PHOTO", u"PHOTO", u"PHOTO#1"},
        {{u"PHOTO", u"PHOTO:3"}, u"PHOTO", u"PHOTO:2", u"PHOTO#3"},
        // Mirror suffixes are no instances: TITLE#2 counts as TITLE.
        {{u"TITLE", u"TITLE#2"}, u"TITLE", u"TITLE:2", u"TITLE#3"},
        {{u"TITLE"}, u"TITLE#5", u"TITLE#5", u"TITLE#2"},
        {{u"title#7", u"TITLE#x"}, u"TITLE", u"TITLE:2", u"TITLE#9"},
        // A mirror number that does not fit 32 bits counts as no number.
        {{u"TITLE#99999999999"}, u"TITLE", u"TITLE:2", u"TITLE#2"},
        {{u"TITLE#2147483647"}, u"TITLE", u"TITLE:2", u"TITLE#2147483648"},
    };
    for (const auto& c : cases) {
        TktSlideElementList list(nullptr);
        for (const auto& uid : c.UIDs)
            list.CreateElement(TktSlideElementType::etText, -1, uid);
        EXPECT_EQ(list.NextUIDMirror(c.Base), c.Mirror) << KTStr::ToUTF8(c.Mirror);
        // A base that already carries '#', as "TITLE#5" does, is checked for its mirror name only.
        if (std::u16string(c.Base).find(u'#') == std::u16string::npos) {
            EXPECT_EQ(list.NextUID(c.Base), c.Next) << KTStr::ToUTF8(c.Next);
        }
    }
}

TEST(CRSlideElementList, DeletingAnElementWithAMasterHidesItInstead) {
    TktSlideElementList masters(nullptr), own(nullptr);
    TktSlideElement* master = masters.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    TktSlideElement* title = own.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    TktSlideElement* free = own.CreateElement(TktSlideElementType::etText, -1, u"TEXT");
    title->SetMasterElement(master);
    // The title stays in place and gets an own Hidden value of true. The element without a master
    // is really removed further down.
    own.DeleteOrHideElement(title);
    EXPECT_EQ(own.IndexOf(title), 0);
    EXPECT_TRUE(title->Hidden());
    own.DeleteOrHideElement(free, 5); // a wrong index does nothing
    EXPECT_EQ(own.Count(), 2);
    own.DeleteOrHideElement(free);
    EXPECT_EQ(own.Count(), 1);
    title->SetMasterElement(nullptr);
}

namespace {

// A list with its own undo stack, as a slide gives it one.
struct TUndoList {
    TUndoList() {
        // The stack is made for this list first and then handed to it; changes to the list are
        // recorded from that point on.
        Stack = NewUndoStack(List.UndoAwareRef());
        List.InitUndoStackInfo(Stack);
        for (const char16_t* uid : {u"A", u"B", u"C"})
            List.CreateElement(TktSlideElementType::etText, -1, uid);
        // Creating A, B and C was recorded as well. Clearing drops those steps, so the first undo
        // in a test reverts that test's own change and not the creation of C.
        Stack->Clear();
    }
    // Snapshots the pointers in order, so comparing two results shows both that the order is the
    // same and that the very same objects are back.
    std::vector<TktSlideElement*> Items() const {
        std::vector<TktSlideElement*> items;
        for (int32_t i = 0; i < List.Count(); ++i)
            items.push_back(List.Get(i));
        return items;
    }
    // Declared before Stack, so the fixture lets go of its stack pointer while the list still
    // exists.
    TktSlideElementList List{nullptr};
    std::shared_ptr<IktUndoStack> Stack;
};

} // namespace

TEST(CRSlideElementList, UndoOfCreateAndDeleteMovesTheSameElementOutAndBackIn) {
    {
        TUndoList u;
        const auto before = u.Items();
        TktSlideElement* created = u.List.CreateElement(TktSlideElementType::etText, 7, u"D");
        EXPECT_EQ(u.List.IndexOf(created), 3); // index 7 in a list of 3 appends
        ASSERT_TRUE(u.Stack->Undo());
        EXPECT_EQ(u.Items(), before);
        EXPECT_TRUE(created->OwnedByUndoAction()); // taken out, not freed
        EXPECT_EQ(created->Owner(), nullptr);
        ASSERT_TRUE(u.Stack->Redo());
        EXPECT_EQ(u.List.IndexOf(created), 3);
        EXPECT_FALSE(created->OwnedByUndoAction());
        EXPECT_EQ(created->Owner(), &u.List);
    }
    {
        TUndoList u;
        const auto before = u.Items();
        // With a stack the element is not freed: the undo action takes it over, and the pointer
        // saved in before stays valid for the checks that follow.
        u.List.DeleteElement(1);
        EXPECT_EQ(u.List.Count(), 2);
        EXPECT_TRUE(before[1]->OwnedByUndoAction());
        ASSERT_TRUE(u.Stack->Undo());
        EXPECT_EQ(u.Items(), before);
        ASSERT_TRUE(u.Stack->Redo());
        // Redo removes B again, leaving A and C. The second undo then shows that the same object
        // survives repeated round trips.
        EXPECT_EQ(u.Items(), (std::vector<TktSlideElement*>{before[0], before[2]}));
        ASSERT_TRUE(u.Stack->Undo());
        EXPECT_EQ(u.Items(), before);
    }
}

TEST(CRSlideElementList, MovesAreUndoneAndANewBackgroundOrAudioTakesItsPlace) {
    TUndoList u;
    const auto before = u.Items();
    // The target index counts in the list without the moved element: A B C with 0 moved to 2
    // becomes B C A.
    u.List.MoveElementLow(0, 2);
    EXPECT_EQ(u.Items(), (std::vector<TktSlideElement*>{before[1], before[2], before[0]}));
    ASSERT_TRUE(u.Stack->Undo());
    EXPECT_EQ(u.Items(), before);
    ASSERT_TRUE(u.Stack->Redo());
    EXPECT_EQ(u.List.Get(2), before[0]);

    TktSlideElementList list(nullptr);
    list.CreateBackgroundAndAudio();
    list.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    // The new background is appended at index 3, which makes four elements for a moment.
    // SetBackground moves it to 0 and drops the old one, so three remain.
    TktSlideElement* background = list.CreateElement(TktSlideElementType::etImage, -1, u"BACKGROUND");
    list.SetBackground(background, false);
    EXPECT_EQ(list.Get(0), background);
    EXPECT_EQ(list.Count(), 3);
    TktSlideElement* audio = list.CreateElement(TktSlideElementType::etAudio, -1, u"AUDIO");
    // With true the element becomes the audio, whose place is index 1. The title therefore stays
    // at 2.
    list.SetBackground(audio, true);
    EXPECT_EQ(list.Get(1), audio);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfType(TktSlideElementType::etAudio), 1);
    EXPECT_EQ(list.IndexOfStyleType(TktSlideElementStyleType::estTitle), 2);
    EXPECT_EQ(list.FindByStyleType(TktSlideElementStyleType::estTitle), list.Get(2));
}

TEST(CRSlideElementList, SelectionAndLayoutQueriesCountWhatIsSelectedShownAndPrepared) {
    TktSlideElementList list(nullptr);
    TktSlideElement* title = list.CreateElement(TktSlideElementType::etText, -1, u"TITLE");
    TktSlideElement* text = list.CreateElement(TktSlideElementType::etText, -1, u"TEXT");
    // This UID adds no layout bit, and the element is never selected, so it must not show up in
    // the results below.
    list.CreateElement(TktSlideElementType::etText, -1, u"OWN");
    title->SetSelected(true);
    text->SetSelected(true);
    EXPECT_EQ(list.SelectedCount(), 2);
    EXPECT_EQ(list.CreateSelectedList(), (std::vector<TktSlideElement*>{title, text}));
    EXPECT_EQ(list.LayoutFlags(), LayoutFlagOfUID(u"TITLE") | LayoutFlagOfUID(u"TEXT"));
    text->SetHidden(true);
    EXPECT_EQ(list.LayoutFlags(), LayoutFlagOfUID(u"TITLE"));
    // Prepared means prepared throughout: the answer turns true once the flag is set on all three
    // elements.
    EXPECT_FALSE(list.ElementsPrepared());
    for (int32_t i = 0; i < list.Count(); ++i)
        list.Get(i)->SetPreparedFlag(true);
    EXPECT_TRUE(list.ElementsPrepared());
}

TEST(CRSlideElementList, ClearingIsOneUndoStepThatBringsEveryElementBackInItsPlace) {
    TUndoList u;
    const auto before = u.Items();
    u.List.ClearElements();
    EXPECT_EQ(u.List.Count(), 0);
    ASSERT_TRUE(u.Stack->Undo());
    EXPECT_EQ(u.Items(), before);
    // One undo has used up the stack, so the three removals were recorded as a single step.
    EXPECT_FALSE(u.Stack->GetCanUndo());
}

TEST(CRSlideElementList, AnActionOfAnotherObjectIsRefusedAndWithoutAStackDeletesFree) {
    TUndoList u;
    EXPECT_THROW(u.List.UndoAction(NewElementListUndoAction(NewGUID(), u"x")), EKTException);
    // A matching object ID is not enough: an action made for a slide is refused too. Both
    // mismatches throw, whereas a proper list action with an unknown name merely returns false.
    EXPECT_THROW(u.List.UndoAction(NewSlideUndoAction(u.List.GetUndoObjectID(), u"x")), EKTException);
    auto unknown = NewElementListUndoAction(u.List.GetUndoObjectID(), u"x");
    unknown->GetPropSet()->SetPropertyValue(u"sel-undo-action", TktFieldType::Str,
                                            TVariant(std::u16string(u"other")));
    EXPECT_FALSE(u.List.UndoAction(unknown));

    TktSlideElementList plain(nullptr);
    plain.CreateElement(TktSlideElementType::etText, -1, u"A");
    plain.DeleteElement(0); // nothing can hold it: freed (the sanitizer sees any leak)
    EXPECT_EQ(plain.Count(), 0);
}

TEST(CRSlideElementBuffer, TheBufferCoversTheClipMovedToTheNextWholePixelAndGrownByFour) {
    const struct {
        TktVectorRectF Clip, Buffer;
    } cases[] = {
        {TktVectorRectF::Create(TPointF{10.0f, 20.5f}, 100, 50),
         TktVectorRectF::Create(TPointF{7, 17}, 108, 58)},
        {TktVectorRectF::Create(TPointF{0.25f, 0}, 10.5f, 1), TktVectorRectF::Create(TPointF{-3, -3}, 19, 9)},
    };
    for (const auto& c : cases) {
        // Traced for the first row: left 10 moves on to 11 and, less 4, gives 7; top 20.5 moves to
        // 21 and gives 17; 100 x 50 grows by 4 on each side to 108 x 58. A whole coordinate moves
        // on as well. In the second row the width 10.5 becomes 11 and then 19.
        const TktVectorRectF dims = TktSlideElementBuffer::BufferDims(c.Clip);
        EXPECT_EQ(dims.Left, c.Buffer.Left);
        EXPECT_EQ(dims.Top, c.Buffer.Top);
        EXPECT_EQ(dims.Width, c.Buffer.Width);
        EXPECT_EQ(dims.Height, c.Buffer.Height);
    }
}
