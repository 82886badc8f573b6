/*
 * Checks how key presses become editing commands, at two levels. The first test feeds key and
 * shift-state pairs straight to ProcessKeyBinding and has TRecorder note which responder method
 * was called. The other two send keys through the input manager's KeyDown on a loaded document and
 * look at the key variable, the caret or the text afterwards. KeyDown takes the key by reference
 * and sets it to 0 when it uses it, so these tests set the variable again before the next press.
 */
#include "richtext/input/KT.AdvEditKeyBindings.h"

#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the command names it receives.
class TRecorder : public IaeKeyBindingResponder {
public:
    std::vector<std::string> Calls;
// Each use defines one override that stores its own name as text through #N, so the strings in the
// test table must match the method names letter for letter. A name that the interface does not
// declare fails to compile because of override.
#define CMD(N)                                                                                               \
    void N() override {                                                                                      \
        Calls.push_back(#N);                                                                                 \
    }
    // clang-format off
    CMD(Cut)
    CMD(Copy)
    CMD(Paste)
    CMD(SelectAll)
    CMD(ToggleOverwriteMode)
    CMD(BackspaceWholeCharacter)
    CMD(BackspaceByDecomposing)
    CMD(Delete)
    CMD(CenterSelectionInVisibleArea)
    CMD(DeleteToBeginningOfLine)
    CMD(DeleteToEndOfParagraph)
    CMD(DeleteWordBackward)
    CMD(DeleteWordForward)
    CMD(InsertLineBreak)
    CMD(InsertNewline)
    CMD(InsertBacktab)
    CMD(InsertTab)
    CMD(MoveDown)
    CMD(MoveDownAndModifySelection)
    CMD(MoveLeft)
    CMD(MoveLeftAndModifySelection)
    CMD(MoveBackward)
    CMD(MoveBackwardAndModifySelection)
    CMD(MoveRight)
    CMD(MoveRightAndModifySelection)
    CMD(MoveForward)
    CMD(MoveForwardAndModifySelection)
    CMD(MoveUp)
    CMD(MoveUpAndModifySelection)
    CMD(MoveToBeginningOfDocument)
    CMD(MoveToBeginningOfDocumentAndModifySelection)
    CMD(MoveToEndOfDocument)
    CMD(MoveToEndOfDocumentAndModifySelection)
    CMD(MoveToBeginningOfLine)
    CMD(MoveToBeginningOfLineAndModifySelection)
    CMD(MoveToBeginningOfParagraph)
    CMD(MoveToBeginningOfParagraphAndModifySelection)
    CMD(MoveToEndOfLine)
    CMD(MoveToEndOfLineAndModifySelection)
    CMD(MoveToEndOfParagraph)
    CMD(MoveToEndOfParagraphAndModifySelection)
    CMD(MoveToLeftEndOfLine)
    CMD(MoveToLeftEndOfLineAndModifySelection)
    CMD(MoveToRightEndOfLine)
    CMD(MoveToRightEndOfLineAndModifySelection)
    CMD(MoveParagraphBackward)
    CMD(MoveParagraphBackwardAndModifySelection)
    CMD(MoveParagraphForward)
    CMD(MoveParagraphForwardAndModifySelection)
    CMD(MoveWordBackward)
    CMD(MoveWordBackwardAndModifySelection)
    CMD(MoveWordForward)
    CMD(MoveWordForwardAndModifySelection)
    CMD(MoveWordLeft)
    CMD(MoveWordLeftAndModifySelection)
    CMD(MoveWordRight)
    CMD(MoveWordRightAndModifySelection)
    CMD(PageDown)
    CMD(PageDownAndModifySelection)
    CMD(PageUp)
    CMD(PageUpAndModifySelection)
    // clang-format on
#undef CMD
};

using K = TktVirtualKey;
using S = TShiftStateFlag;

struct TKeyCase {
    K Key;
    TShiftState Shift;
    const char* Command; // empty: not handled
};

TEST(KeyBindings, TableRows) {
    // Each row is one key with the exact set of shift flags. For example Shift+Insert must give
    // one call, Paste, while Ctrl+Insert must give none and be reported as not handled; Ctrl+V
    // pastes, but adding Alt unbinds it.
    const TKeyCase cases[] = {
        {K::vkBack, {}, "BackspaceByDecomposing"},
        {K::vkBack, {S::ssShift}, ""},
        {K::vkBack, {S::ssCtrl}, "DeleteWordBackward"},
        {K::vkTab, {}, "InsertTab"},
        {K::vkTab, {S::ssShift}, "InsertBacktab"},
        {K::vkReturn, {}, "InsertNewline"},
        {K::vkReturn, {S::ssShift}, "InsertLineBreak"},
        {K::vkPrior, {}, "PageUp"},
        {K::vkNext, {S::ssShift}, "PageDownAndModifySelection"},
        {K::vkEnd, {S::ssCtrl, S::ssShift}, "MoveToEndOfDocumentAndModifySelection"},
        {K::vkHome, {S::ssCtrl}, "MoveToBeginningOfDocument"},
        {K::vkLeft, {}, "MoveBackward"},
        {K::vkLeft, {S::ssCtrl}, "MoveWordBackward"},
        {K::vkLeft, {S::ssCtrl, S::ssShift}, "MoveWordLeftAndModifySelection"},
        {K::vkUp, {S::ssCtrl}, "MoveParagraphBackward"},
        {K::vkRight, {S::ssCtrl, S::ssShift}, "MoveWordRightAndModifySelection"},
        {K::vkDown, {S::ssShift}, "MoveDownAndModifySelection"},
        {K::vkInsert, {}, "ToggleOverwriteMode"},
        {K::vkInsert, {S::ssShift}, "Paste"},
        {K::vkInsert, {S::ssCtrl}, ""},
        {K::vkDelete, {S::ssShift}, "Cut"},
        {K::vkDelete, {S::ssCtrl}, "DeleteWordForward"},
        {K::vkA, {S::ssCtrl}, "SelectAll"},
        {K::vkA, {S::ssCtrl, S::ssShift}, ""},
        {K::vkA, {}, ""},
        {K::vkC, {S::ssCtrl}, "Copy"},
        {K::vkV, {S::ssCtrl}, "Paste"},
        {K::vkV, {S::ssCtrl, S::ssAlt}, ""},
        {K::vkX, {S::ssCtrl}, "Cut"},
        {K::vkLeft, {S::ssAlt}, ""},
        {K::vkEnd, {S::ssAlt, S::ssShift}, ""},
        {K::vkLeft, {S::ssLeft, S::ssDouble}, "MoveBackward"}, // mouse flags are ignored
        {K::vkEscape, {}, ""},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Key)) + " " + c.Command);
        TRecorder r;
        const bool handled = ProcessKeyBinding(r, static_cast<uint16_t>(c.Key), c.Shift);
        EXPECT_EQ(handled, *c.Command != 0);
        // Comparing the whole vector also fails when a key runs a second command besides the
        // expected one.
        if (*c.Command)
            EXPECT_EQ(r.Calls, std::vector<std::string>{c.Command});
        else
            EXPECT_TRUE(r.Calls.empty());
    }
}

TEST(KeyBindings, KeyDownConsumesBoundKeysOnly) {
    TInputHost h;
    h.Load(u"one two");
    h.Manager.CaretMoveToStart();
    uint16_t key = static_cast<uint16_t>(K::vkRight);
    h.Manager.KeyDown(key, {S::ssCtrl});
    EXPECT_EQ(key, 0);
    // Text positions count from 1, so a caret above 1 shows that Ctrl+Right has moved it from the
    // start.
    EXPECT_GT(h.Caret(), 1);
    key = static_cast<uint16_t>(K::vkLeft);
    h.Manager.KeyDown(key, {S::ssAlt});
    EXPECT_EQ(key, static_cast<uint16_t>(K::vkLeft));
    // Insert is consumed even when it may not toggle
    h.Manager.SetToggleOverwriteOnInsertKey(false);
    key = static_cast<uint16_t>(K::vkInsert);
    h.Manager.KeyDown(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(h.Manager.OverwriteMode());
}

TEST(KeyBindings, DeletingKeysAndSurrogatePairs) {
    TInputHost h;
    h.Load(u"one two three \U0001F600x");
    h.Manager.CaretMoveToEnd();
    uint16_t key = static_cast<uint16_t>(K::vkBack);
    h.Manager.KeyDown(key, {});
    // The assignment is itself an lvalue, so KeyDown can take it by reference; the key has to be
    // set again because the press before left it at 0.
    h.Manager.KeyDown(key = static_cast<uint16_t>(K::vkBack), {});
    // The loaded text is 14 units up to the last space, 2 for the surrogate pair, 1 for x and 1
    // for the paragraph mark, 18 in all. The first Backspace removes x and leaves 17, the second
    // removes both halves of the pair and leaves 15.
    EXPECT_EQ(KTStr::ToUTF8(h.Doc.Text()).substr(0, 14), "one two three ");
    EXPECT_EQ(h.Doc.TextLength(), 15); // the pair went whole
    h.Manager.KeyDown(key = static_cast<uint16_t>(K::vkBack), {S::ssCtrl});
    // Ctrl+Backspace takes "three " with its space, 6 units: 15 - 6 = 9, which is "one two " and
    // the mark.
    EXPECT_EQ(h.Doc.TextLength(), 9);
    h.Manager.CaretMoveToStart();
    h.Manager.KeyDown(key = static_cast<uint16_t>(K::vkDelete), {S::ssCtrl});
    EXPECT_EQ(KTStr::ToUTF8(h.Doc.Text()).substr(0, 3), "two");
}

} // namespace
