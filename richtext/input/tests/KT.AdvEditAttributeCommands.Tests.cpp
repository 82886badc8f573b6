/*
 * Runs TaeInputManager's character and paragraph attribute commands on a small document and reads
 * the result from the document's runs, the caret attributes and the undo stack. Tests build a
 * TInputHost, load text, place a caret or selection, clear the stack where undo steps are counted,
 * and then issue commands. Positions count from 1 and a paragraph's separator takes one too, so
 * "ab" U+2029 "cd" fills 1 to 6 with its final separator. A selection is given as a start and a
 * length, not an end.
 */
#include "richtext/input/KT.AdvEditInputManager.h"

#include "base/core/KT.Utf8.h"
#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

namespace {

using AV = TaeAttributeVar;
constexpr auto sasSelected = TaeSetAttributesScope::sasSelected;
constexpr auto sasAll = TaeSetAttributesScope::sasAll;

// The pointer is dereferenced unchecked, so Pos must name an existing character. Tests call this
// again after each command instead of keeping the reference across an edit.
const TaeTextAttributes& CharAttrs(const TInputHost& H, int32_t Pos) {
    return *H.Doc.GetAttributesAtPos(Pos);
}

} // namespace

// Without a selection only the caret attributes change: nothing is reformatted, no event is
// raised, the next typed character takes the style, and the one undo step gives the caret back.
TEST(InputManagerAttributes, CaretOnlyStyleIsOneUndoStepAndReachesTypedText) {
    TInputHost h;
    h.Load(u"abcd");
    h.Manager.SetCaretTextPos({3, false});
    // Placing the caret can log a "Move Cursor" entry; cleared here, it can't be mistaken for the
    // one step SetItalic has to leave.
    h.Stack->Clear();
    int32_t textChanges = 0;
    h.Manager.OnTextChange = [&](TaeInputManager&) { ++textChanges; };
    const std::u16string before = h.RTF();
    h.Manager.SetItalic(TaeToggleStyleState::tssOn);
    EXPECT_EQ(textChanges, 0);
    EXPECT_EQ(h.RTF(), before);
    EXPECT_TRUE(h.Manager.CaretTextAttributes().IsItalic());
    ASSERT_TRUE(h.Stack->CanUndo());
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_FALSE(h.Stack->CanUndo());
    EXPECT_FALSE(h.Manager.CaretTextAttributes().IsItalic());
    // Italic must be back on the caret before X is typed. X lands at 3, ahead of "c", and is
    // italic, while "b" at 2 stays upright.
    ASSERT_TRUE(h.Stack->Redo());
    h.Manager.InsertText(u"X");
    EXPECT_TRUE(CharAttrs(h, 3).IsItalic());
    EXPECT_FALSE(CharAttrs(h, 2).IsItalic());
}

// Any state but on is an explicit off; only the default twin gives the default back.
TEST(InputManagerAttributes, ToggleStatesAndTheDefaultTwin) {
    TInputHost h;
    h.Load(u"abcd");
    h.Manager.SetSelection(1, 2);
    // tssDefault is stored as an explicit off here, so IsBold and UsingDefBold both read false.
    h.Manager.SetBold(TaeToggleStyleState::tssDefault);
    EXPECT_FALSE(CharAttrs(h, 2).IsBold());
    EXPECT_FALSE(CharAttrs(h, 2).UsingDefBold());
    h.Manager.SetBoldDefault();
    EXPECT_TRUE(CharAttrs(h, 2).UsingDefBold());
}

// The generic setter: a value equal to the default goes back to using the default, the named
// command stores the same value explicitly.
TEST(InputManagerAttributes, GenericSetterUsesTheDefaultForTheDefaultValue) {
    TInputHost h;
    h.Load(u"abcd");
    h.Manager.SetSelection(1, 3);
    const TColor def = CharAttrs(h, 2).GetDefaultColor();
    h.Manager.SetColor(def);
    EXPECT_FALSE(CharAttrs(h, 2).UsingDefColor());
    h.Manager.SetAttributeHi(sasSelected, AV::avColor, static_cast<int64_t>(def), false);
    EXPECT_TRUE(CharAttrs(h, 2).UsingDefColor());
    // Flipping the low eight bits gives a colour certain to differ from the default, whatever the
    // host's default is, so it has to be stored explicitly.
    h.Manager.SetAttributeHi(sasSelected, AV::avColor, static_cast<int64_t>(def ^ 0xFF), false);
    EXPECT_EQ(CharAttrs(h, 2).GetColor(), def ^ 0xFF);
    EXPECT_FALSE(CharAttrs(h, 2).UsingDefColor());
    EXPECT_EQ(h.Manager.CaretTextAttributes().GetColor(), def ^ 0xFF);
    const bool defaultBold = CharAttrs(h, 2).DefaultIsBold();
    h.Manager.SetAttributeHi(sasSelected, AV::avBold, !defaultBold, false);
    EXPECT_EQ(CharAttrs(h, 2).IsBold(), !defaultBold);
    h.Manager.SetAttributeHi(sasSelected, AV::avBold, defaultBold, false);
    EXPECT_TRUE(CharAttrs(h, 2).UsingDefBold());
}

// At a paragraph's end the paragraph's end character takes the attribute too; in the middle of
// a word without a selection only the caret attributes do.
TEST(InputManagerAttributes, GenericSetterAtAParagraphEndFormatsItsEndCharacter) {
    TInputHost h;
    h.Load(u"ab\u2029cd");
    // The separator is character 3, so this caret stands at the first paragraph's end with nothing
    // selected.
    h.Manager.SetCaretTextPos({3, false});
    ASSERT_EQ(h.Doc.GetCharAtIndex(3), u'\u2029');
    h.Manager.SetAttributeHi(sasSelected, AV::avItalic, true, false);
    EXPECT_TRUE(CharAttrs(h, 3).IsItalic());
    EXPECT_FALSE(CharAttrs(h, 2).IsItalic());
    EXPECT_TRUE(h.Manager.CaretTextAttributes().IsItalic());

    // Between "c" at 4 and "d" at 5, where neither neighbour may change.
    h.Manager.SetCaretTextPos({5, false});
    h.Manager.SetAttributeHi(sasSelected, AV::avUnderline, true, false);
    EXPECT_FALSE(CharAttrs(h, 5).IsUnderline());
    EXPECT_FALSE(CharAttrs(h, 4).IsUnderline());
    EXPECT_TRUE(h.Manager.CaretTextAttributes().IsUnderline());
}

// The toggle state passed as the value sets the depth of the reset: tssOn returns characters to
// their defaults and leaves paragraphs alone, tssDefault resets paragraphs too. The attribute
// decides whether the list level survives, so 2 stays until avEverything is used.
TEST(InputManagerAttributes, GenericResetOfEverythingKeepsListStylesWhenAsked) {
    TInputHost h;
    h.Load(u"ab\u2029cd");
    h.Manager.SelectAll();
    h.Manager.SetItalic(true);
    h.Manager.SetParaListLevel(2);
    h.Manager.SetParaMarginLeft(40);
    h.Manager.SetAttributeHi(sasAll, AV::avEverythingExceptListStyles,
                             static_cast<int32_t>(TaeToggleStyleState::tssOn), false);
    EXPECT_TRUE(CharAttrs(h, 1).UsingDefItalic()); // characters softly, paragraphs not at all
    EXPECT_EQ(h.Doc.Paragraph(0).ParagraphAttributes().GetListLevel(), 2);
    EXPECT_FALSE(h.Doc.Paragraph(0).ParagraphAttributes().UsingDefaultMarginLeft());
    h.Manager.SetAttributeHi(sasAll, AV::avEverythingExceptListStyles,
                             static_cast<int32_t>(TaeToggleStyleState::tssDefault), false);
    EXPECT_TRUE(h.Doc.Paragraph(1).ParagraphAttributes().UsingDefaultMarginLeft());
    EXPECT_EQ(h.Doc.Paragraph(1).ParagraphAttributes().GetListLevel(), 2);
    h.Manager.SetAttributeHi(sasAll, AV::avEverything, static_cast<int32_t>(TaeToggleStyleState::tssDefault),
                             false);
    EXPECT_TRUE(h.Doc.Paragraph(1).ParagraphAttributes().UsingDefaultListLevel());
}

// Sizes never reach 0: the last item of a selection counts like the others.
TEST(InputManagerAttributes, FontSizeStepsKeepEverySizeAboveZero) {
    TInputHost h;
    h.Load(u"abcd");
    h.Manager.SetCaretTextPos({3, false});
    // With no selection this sets the caret size. One step down would give 0, so decreasing is
    // refused while increasing stays open.
    h.Manager.SetSize(1);
    EXPECT_FALSE(h.Manager.CanFontSizeDec());
    EXPECT_TRUE(h.Manager.CanFontSizeInc());
    h.Stack->Clear();
    h.Manager.FontSizeDec();
    EXPECT_FALSE(h.Stack->CanUndo()); // no undo step
    EXPECT_EQ(h.Manager.CaretTextAttributes().GetSize(), 1);

    h.Manager.SetSelection(3, 2); // "cd"
    h.Manager.SetSize(1);
    h.Manager.SetSelection(1, 4); // "ab" at 20, "cd" at 1: two items, the small one last
    EXPECT_FALSE(h.Manager.CanFontSizeDec());
    // The step is all or nothing: 20 could go to 19, but 1 can't go to 0, so neither item changes.
    h.Manager.FontSizeDec();
    EXPECT_EQ(CharAttrs(h, 4).GetSize(), 1);
    EXPECT_EQ(CharAttrs(h, 1).GetSize(), 20);
    h.Manager.FontSizeInc();
    EXPECT_EQ(CharAttrs(h, 4).GetSize(), 2);
    EXPECT_EQ(CharAttrs(h, 1).GetSize(), 21);
    EXPECT_TRUE(h.Manager.CanFontSizeDec(sasAll));
}

// Levels run from 0 to 7, and -1 means no list item. fmWYSIWYG keeps steps inside 0 to 7, while
// fmOutline also lets them cross between -1 and 0.
TEST(InputManagerAttributes, ListLevelSteps) {
    struct TCase {
        const char* Name;
        TaeFormatMode Mode;
        int32_t Level;
        bool CanInc, CanDec;
    };
    const TCase cases[] = {
        {"top level", TaeFormatMode::fmWYSIWYG, 7, false, true},
        {"level 0", TaeFormatMode::fmWYSIWYG, 0, true, false},
        {"no list item", TaeFormatMode::fmWYSIWYG, -1, false, false},
        {"outline, no list item", TaeFormatMode::fmOutline, -1, true, false},
        {"outline, level 0", TaeFormatMode::fmOutline, 0, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Formatter.SetFormatMode(c.Mode);
        h.Load(u"ab\u2029cd");
        h.Manager.SelectAll();
        h.Manager.SetParaListLevel(c.Level);
        // Leaves the caret in the first paragraph without a selection, so the backtab changes that
        // one alone and the second keeps c.Level for the increase below.
        h.Manager.SetCaretTextPos({1, false});
        EXPECT_EQ(h.Manager.CanListLevelInc(), c.CanInc);
        EXPECT_EQ(h.Manager.CanListLevelDec(), c.CanDec);
        EXPECT_EQ(h.Manager.CanListLevelInc(sasAll), c.CanInc);
        h.Manager.InsertBacktab(); // tabs step levels and type nothing
        // In outline mode level 0 drops to -1 and the paragraph stops being a list item; in
        // fmWYSIWYG it stays 0.
        EXPECT_EQ(h.Doc.Paragraph(0).ParagraphAttributes().GetListLevel(), c.CanDec ? c.Level - 1 : c.Level);
        EXPECT_EQ(h.Doc.TextLength(), 6);
        EXPECT_EQ(h.Doc.Paragraph(1).ParagraphAttributes().GetListLevel(), c.Level); // not the caret's
        h.Manager.SetCaretTextPos({1, false});
        h.Manager.SelectAll();
        // The two paragraphs may differ by now, 6 and 7 in the first case. The one at 7 must stay,
        // as 8 is out of range.
        h.Manager.ListLevelInc();
        EXPECT_EQ(h.Doc.Paragraph(1).ParagraphAttributes().GetListLevel(), c.CanInc ? c.Level + 1 : c.Level);
    }
}

// One call styles the selected "a" and the whole first paragraph around it, and leaves two undo
// steps. The unselected "b" and the second paragraph keep style 0.
TEST(InputManagerAttributes, TemplateStylesAreTwoStepsAndListedOnce) {
    TInputHost h;
    h.Load(u"ab\u2029cd");
    h.Manager.SetSelection(1, 1);
    h.Stack->Clear();
    const std::u16string before = h.RTF();
    h.Manager.SetTemplateStyleNo(3, true, true);
    EXPECT_EQ(CharAttrs(h, 1).GetTemplateStyle(), 3);
    EXPECT_EQ(CharAttrs(h, 2).GetTemplateStyle(), 0);
    EXPECT_EQ(h.Doc.Paragraph(0).ParagraphAttributes().GetTemplateStyle(), 3);
    EXPECT_EQ(h.Doc.Paragraph(1).ParagraphAttributes().GetTemplateStyle(), 0);

    const auto values = [](const TktInt32List& L) {
        return std::vector<uint32_t>(L.Items().begin(), L.Items().begin() + L.Count());
    };
    // Style 3 comes first in the text, yet the list reads 0, 3: each number once, in ascending
    // order.
    EXPECT_EQ(values(*h.Manager.CreateSelectedTextStyleList(sasAll)), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(values(*h.Manager.CreateSelectedTextStyleList(sasSelected)), (std::vector<uint32_t>{3}));
    h.Manager.SetSelection(5, 0); // the caret takes the attributes of "c"
    EXPECT_EQ(values(*h.Manager.CreateSelectedTextStyleList(sasSelected)), (std::vector<uint32_t>{0}));

    // The SetSelection above adds no step of its own, or two undos wouldn't empty the stack.
    ASSERT_TRUE(h.Stack->Undo());
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_FALSE(h.Stack->CanUndo());
    EXPECT_EQ(KTStr::ToUTF8(h.RTF()), KTStr::ToUTF8(before));
}

// A mixed selection reports the attributes that differ as indeterminate.
TEST(InputManagerAttributes, SelectionAttributesMergeTheSelectedItems) {
    TInputHost h;
    h.Load(u"abcd\u2029ef");
    h.Manager.SetSelection(1, 2);
    h.Manager.SetItalic(true);
    h.Manager.SetSelection(1, 4);
    TaeTextAttributes text;
    h.Manager.GetSelectionTextAttributes(text);
    EXPECT_TRUE(text.GetIndeterminateAttributes().Contains(TaeIndeterminateTextAttribute::iaItalic));
    h.Manager.SetSelection(1, 2);
    // The same object is filled again, so the call has to clear the indeterminate mark the mixed
    // selection left in it.
    h.Manager.GetSelectionTextAttributes(text);
    EXPECT_FALSE(text.GetIndeterminateAttributes().Contains(TaeIndeterminateTextAttribute::iaItalic));
    EXPECT_TRUE(text.IsItalic());

    h.Manager.SetSelection(6, 2);
    h.Manager.SetParaAlignment(TaeParagraphAlignment::aepaRight);
    TaeTextAttributes sumText;
    TaeParagraphAttributes sumPara;
    // Both sums are reset before items are merged into them. sasAll reads the whole document
    // although "ef" alone is selected: italic differs because of "ab", and the alignment because
    // the second paragraph alone is right-aligned.
    sumText.ResetUpdatedFromSelection();
    sumPara.ResetUpdatedFromSelection();
    h.Manager.UpdateSelectionAttributes(sasAll, sumText, sumPara);
    EXPECT_TRUE(sumText.GetIndeterminateAttributes().Contains(TaeIndeterminateTextAttribute::iaItalic));
    EXPECT_FALSE(sumPara.GetIndeterminateAttributes().Empty());
    TaeParagraphAttributes para;
    h.Manager.GetSelectionParaAttributes(para);
    EXPECT_EQ(para.GetAlignment(), TaeParagraphAlignment::aepaRight);
}

TEST(InputManagerAttributes, AllParagraphsToDefaultsIsOneUndoStep) {
    TInputHost h;
    h.Load(u"ab\u2029cd");
    h.Manager.SelectAll();
    h.Manager.SetParaMarginLeft(30);
    h.Manager.SetParaAlignment(TaeParagraphAlignment::aepaRight);
    h.Stack->Clear();
    const std::u16string before = h.RTF();
    // Two values on each of two paragraphs go back to their defaults, and a single undo must
    // restore all four.
    h.Manager.SetAllParagraphAttributesToDefaults(false);
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_TRUE(h.Doc.Paragraph(p).ParagraphAttributes().UsingDefaultMarginLeft());
        EXPECT_EQ(h.Doc.Paragraph(p).ParagraphAttributes().GetAlignment(),
                  h.Doc.Paragraph(p).ParagraphAttributes().GetDefaultAlignment());
    }
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_FALSE(h.Stack->CanUndo());
    EXPECT_EQ(KTStr::ToUTF8(h.RTF()), KTStr::ToUTF8(before));
}

// New defaults reach the runs that use them and the caret; nothing is logged.
TEST(InputManagerAttributes, NewDefaultsReachTheTextAndTheCaret) {
    TInputHost h;
    h.Load(u"abcd");
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.SetSelection(1, 1);
    h.Manager.SetColor(0x112233); // explicit: keeps its colour
    h.Manager.SetCaretTextPos({3, false});
    h.Stack->Clear();
    TaeTextAttributes text;
    text.SetFont(u"DejaVu Sans");
    text.SetSize(20);
    text.SetColor(0x00AA00);
    TaeParagraphAttributes para;
    para.SetAlignment(TaeParagraphAlignment::aepaRight);
    const auto templates = h.Manager.GetAttributesDefaultTemplateList();
    // "c" at 3 uses the default colour and turns to the new one, while "a" keeps its explicit
    // colour. The caret attributes follow too, without the caret being moved.
    h.Manager.SetDefaultAttributes(text, para, 0);
    EXPECT_EQ(CharAttrs(h, 3).GetColor(), 0x00AA00);
    EXPECT_EQ(CharAttrs(h, 1).GetColor(), 0x112233);
    EXPECT_EQ(h.Manager.CaretTextAttributes().GetColor(), 0x00AA00);
    EXPECT_EQ(h.Doc.Paragraph(0).ParagraphAttributes().GetDefaultAlignment(),
              TaeParagraphAlignment::aepaRight);
    EXPECT_FALSE(h.Stack->CanUndo());
    text.SetColor(0x0000AA);
    h.Manager.SetDefaultTextAttributes(text, 0);
    EXPECT_EQ(CharAttrs(h, 3).GetColor(), 0x0000AA);
    EXPECT_EQ(h.Manager.CaretTextAttributes().GetColor(), 0x0000AA);
}

// Without a document or a caret the commands change the caret attributes only.
TEST(InputManagerAttributes, WithoutACaretOnlyTheCaretAttributesChange) {
    // Nothing is attached, yet the commands have to return normally and keep their values in the
    // caret attributes. Queries answer false, and the style list is an empty object, not null.
    TaeInputManager detached;
    detached.SetItalic(true);
    detached.SetParaAlignment(TaeParagraphAlignment::aepaRight);
    detached.SetAttributeHi(sasSelected, AV::avUnderline, true, false);
    detached.SetAttributeHi(sasAll, AV::avColor, 0x123456, false);
    detached.SetTemplateStyleNo(2, true, true);
    detached.SetAllParagraphAttributesToDefaults(false);
    EXPECT_TRUE(detached.CaretTextAttributes().IsItalic());
    EXPECT_TRUE(detached.CaretTextAttributes().IsUnderline());
    EXPECT_EQ(detached.CaretParaAttributes().GetAlignment(), TaeParagraphAlignment::aepaRight);
    EXPECT_FALSE(detached.CanFontSizeInc());
    EXPECT_FALSE(detached.CanListLevelInc(sasAll));
    EXPECT_EQ(detached.CreateSelectedTextStyleList(sasAll)->Count(), 0);

    TInputHost h;
    h.Load(u"abcd"); // attached, but the caret never placed
    const std::string before = KTStr::ToUTF8(h.RTF());
    // Loading places no caret, so these commands act as on the detached manager and the document's
    // RTF stays identical.
    h.Manager.SetItalic(true);
    h.Manager.SetParaMarginLeft(20);
    h.Manager.SetAttributeHi(sasSelected, AV::avBold, false, false);
    EXPECT_EQ(KTStr::ToUTF8(h.RTF()), before);
    EXPECT_TRUE(h.Manager.CaretTextAttributes().IsItalic());
}
