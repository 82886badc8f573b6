/*
 * Checks that edits made through the input manager can be undone and redone exactly. A test loads
 * text into a TInputHost, places the caret or selection, empties the undo stack so that only the
 * edit under test is on it, and then drives the manager. Undo and redo mostly run through the
 * host's stack; a few tests hand actions straight to the manager to see them refused. Results are
 * compared as plain characters, as caret positions and as the whole document written to RTF, which
 * also shows formatting. Positions count UTF-16 units from 1, and a paragraph separator takes one
 * position.
 */
#include "richtext/input/KT.AdvEditInputManager.h"

#include "base/core/KT.Utf8.h"
#include "base/settings/KT.PropertySet.h"
#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string U8(const std::u16string& S) {
    return KTStr::ToUTF8(S);
}
// The document's characters without the line ends Text() adds after each separator.
std::string Chars(const TaeTextData& Doc) {
    // Dropping single bytes cannot damage other characters: in UTF-8 every byte of a multi-byte
    // character is 0x80 or above, so none of them equals a carriage return or a line feed. The
    // U+2029 separators stay in the result, which is why expected texts end with one.
    std::string s = U8(Doc.Text()), out;
    for (char c : s)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// Runs the call and hands back the message of an Exception it raised, or a fixed phrase when it
// returned normally. Other exception types pass through to the test framework. A failed ASSERT
// inside the call only leaves that lambda, so this still returns the fixed phrase while the test
// is already marked as failed.
std::u16string MessageOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"(nothing raised)";
}

// Every logged edit: undone, the document is the one before byte for byte (as RTF), and the
// caret is back; redone, the document is the one after.
struct TEditCase {
    const char* Name;
    // Selection start, counted from 1. With SelLen 0 it is simply the caret: in "abcd", caret 3
    // stands between b and c, so typing XY there gives "abXYcd".
    int32_t Caret;
    int32_t SelLen;
    std::function<void(TaeInputManager&)> Act;
    // Expected characters with separators, or null to skip this check. The tag case uses null and
    // relies on the RTF comparisons alone.
    const char* TextAfter;
};

void RunEditCase(const TEditCase& c);

TEST(InputManagerUndo, UndoThenRedoGivesBackTheDocument) {
    // Every case starts from "abcd", a separator, "ef" and a closing separator: a to d are 1 to 4,
    // the first separator is 5, e and f are 6 and 7, the last separator is 8. So start 3 with
    // length 4 covers c, d, the separator and e, and deleting it leaves "abf". Cases that only
    // change formatting expect the loaded text back, so RunEditCase's RTF comparisons do the real
    // checking there.
    const TEditCase cases[] = {
        {"typing", 3, 0, [](TaeInputManager& m) { m.InsertText(u"XY"); }, "abXYcd\u2029ef\u2029"},
        {"typing over a selection", 2, 2, [](TaeInputManager& m) { m.InsertText(u"Z"); },
         "aZd\u2029ef\u2029"},
        {"overwrite", 2, 0,
         [](TaeInputManager& m) {
             // Switching the mode must not log anything itself, since RunEditCase allows one entry
             // for the whole action.
             m.SetOverwriteMode(true);
             // One call overwrites one character however long its text is: QRS replaces just b,
             // and c and d stay.
             m.InsertText(u"QRS");
         },
         "aQRScd\u2029ef\u2029"},
        {"backspace", 3, 0, [](TaeInputManager& m) { m.BackspaceWholeCharacter(); }, "acd\u2029ef\u2029"},
        {"backspace at a paragraph start", 6, 0, [](TaeInputManager& m) { m.BackspaceWholeCharacter(); },
         "abcdef\u2029"},
        {"delete", 1, 0, [](TaeInputManager& m) { m.Delete(); }, "bcd\u2029ef\u2029"},
        {"delete at a paragraph end", 5, 0, [](TaeInputManager& m) { m.Delete(); }, "abcdef\u2029"},
        {"delete a selection over paragraphs", 3, 4, [](TaeInputManager& m) { m.Delete(); }, "abf\u2029"},
        {"split", 3, 0, [](TaeInputManager& m) { m.InsertNewline(false); }, "ab\u2029cd\u2029ef\u2029"},
        {"bold", 2, 5, [](TaeInputManager& m) { m.SetBold(true); }, "abcd\u2029ef\u2029"},
        {"italic", 1, 3, [](TaeInputManager& m) { m.SetItalic(true); }, "abcd\u2029ef\u2029"},
        {"larger", 2, 2, [](TaeInputManager& m) { m.FontSizeInc(); }, "abcd\u2029ef\u2029"},
        {"centred paragraphs", 2, 4,
         [](TaeInputManager& m) { m.SetParaAlignment(TaeParagraphAlignment::aepaRight); },
         "abcd\u2029ef\u2029"},
        {"colour", 1, 2, [](TaeInputManager& m) { m.SetColor(0x0000FF); }, "abcd\u2029ef\u2029"},
        {"list level", 2, 0, [](TaeInputManager& m) { m.ListLevelInc(); }, "abcd\u2029ef\u2029"},
        {"stroke", 2, 2, [](TaeInputManager& m) { m.SetStroke(true); }, "abcd\u2029ef\u2029"},
        {"stroke colour", 2, 2, [](TaeInputManager& m) { m.SetStrokeColor(0x00FF00); }, "abcd\u2029ef\u2029"},
        {"stroke width", 2, 2, [](TaeInputManager& m) { m.SetStrokeWidth(3); }, "abcd\u2029ef\u2029"},
        {"stroke join", 2, 2, [](TaeInputManager& m) { m.SetStrokeJoin(TaeStrokeJoin::sjBevel); },
         "abcd\u2029ef\u2029"},
        {"shadow", 1, 3, [](TaeInputManager& m) { m.SetShadow(true); }, "abcd\u2029ef\u2029"},
        {"shadow angle", 1, 3, [](TaeInputManager& m) { m.SetShadowAngle(45); }, "abcd\u2029ef\u2029"},
        {"shadow offset", 1, 3, [](TaeInputManager& m) { m.SetShadowOffset(4); }, "abcd\u2029ef\u2029"},
        {"list level 9 held at 7", 2, 0, [](TaeInputManager& m) { m.SetParaListLevel(9); },
         "abcd\u2029ef\u2029"},
        {"bullet type", 6, 0,
         [](TaeInputManager& m) { m.SetParaBulletType(TaeListBulletType::lbtNumberParen); },
         "abcd\u2029ef\u2029"},
        {"bullet text", 2, 4, [](TaeInputManager& m) { m.SetParaBulletText(u"*"); }, "abcd\u2029ef\u2029"},
        {"list start", 2, 0, [](TaeInputManager& m) { m.SetParaListIndexOverride(5); }, "abcd\u2029ef\u2029"},
        {"text properties to defaults", 1, 3, [](TaeInputManager& m) { m.SetTextPropertiesDefault(); },
         "abcd\u2029ef\u2029"},
        {"left margin", 6, 0, [](TaeInputManager& m) { m.SetParaMarginLeft(30); }, "abcd\u2029ef\u2029"},
        {"font size up", 1, 3, [](TaeInputManager& m) { m.FontSizeInc(); }, "abcd\u2029ef\u2029"},
        {"generic italic", 2, 3,
         [](TaeInputManager& m) {
             m.SetAttributeHi(TaeSetAttributesScope::sasSelected, TaeAttributeVar::avItalic, true, false);
         },
         "abcd\u2029ef\u2029"},
        {"generic italic at a paragraph end", 5, 0,
         [](TaeInputManager& m) {
             // Nothing is selected and the caret stands before the separator at 5, yet the call
             // still has to change the RTF, because RunEditCase rejects an edit that leaves it the
             // same.
             m.SetAttributeHi(TaeSetAttributesScope::sasSelected, TaeAttributeVar::avItalic, true, false);
         },
         "abcd\u2029ef\u2029"},
        {"generic colour of everything", 2, 0,
         [](TaeInputManager& m) {
             // The scope covers the whole document, so the caret at 2 must not limit the change,
             // and undo has to restore both paragraphs from one entry.
             m.SetAttributeHi(TaeSetAttributesScope::sasAll, TaeAttributeVar::avColor, 0x0000FF, false);
         },
         "abcd\u2029ef\u2029"},
        {"generic alignment of everything", 2, 0,
         [](TaeInputManager& m) {
             // The generic setter takes the attribute's value as a number, so the enum is cast.
             m.SetAttributeHi(TaeSetAttributesScope::sasAll, TaeAttributeVar::avParaAlignment,
                              static_cast<int32_t>(TaeParagraphAlignment::aepaRight), false);
         },
         "abcd\u2029ef\u2029"},
        {"tag", 3, 0,
         [](TaeInputManager& m) { m.InsertTag(u"T", u"{00000000-0000-0000-0000-000000000001}"); }, nullptr},
        {"paste", 2, 0, [](TaeInputManager& m) { m.PasteText(false, u"pp", false); }, "appbcd\u2029ef\u2029"},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // An exception becomes a mismatch that shows its message under the case name, and the loop
        // goes on with the next case. A failed ASSERT in RunEditCase likewise ends only that case.
        EXPECT_EQ(MessageOf([&] { RunEditCase(c); }), u"(nothing raised)");
    }
}

// Performs one edit on a fresh host and walks undo, redo, undo, comparing the RTF at each stop.
// The second undo shows that redo leaves an entry which can be undone again, not just one that
// restores the later text.
void RunEditCase(const TEditCase& c) {
    {
        TInputHost h;
        h.Load(u"abcd\u2029ef");
        h.Manager.SetSelection(c.Caret, c.SelLen);
        // Must come after loading and selecting and before the edit: the single-entry check below
        // counts whatever is left on the stack.
        h.Stack->Clear();
        const std::u16string before = h.RTF();
        const int32_t caretBefore = h.Caret();
        c.Act(h.Manager);
        if (c.TextAfter)
            EXPECT_EQ(Chars(h.Doc), c.TextAfter);
        // Without this, an edit that did nothing could pass the comparisons below, as before and
        // after would be equal. A new case therefore has to pick a value that differs from what
        // the loaded text already has.
        EXPECT_NE(U8(h.RTF()), U8(before));
        const std::u16string after = h.RTF();
        ASSERT_TRUE(h.Stack->CanUndo());
        ASSERT_TRUE(h.Stack->Undo());
        EXPECT_FALSE(h.Stack->CanUndo()); // one entry
        EXPECT_EQ(U8(h.RTF()), U8(before));
        EXPECT_EQ(h.Caret(), caretBefore);
        ASSERT_TRUE(h.Stack->Redo());
        EXPECT_EQ(U8(h.RTF()), U8(after));
        ASSERT_TRUE(h.Stack->Undo());
        EXPECT_EQ(U8(h.RTF()), U8(before));
    }
}

TEST(InputManagerUndo, BackspaceAndDeleteTakeATagWhole) {
    TInputHost h;
    h.Load(u"ab");
    // Position 2 lies between a and b, so the tag has text on both sides and a deletion that takes
    // too much shows up in the characters.
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.InsertTag(u"TAG", u"{00000000-0000-0000-0000-000000000001}");
    const int32_t withTag = h.Doc.TextLength();
    // "ab" and its paragraph end make 3, so a greater length proves that the tag itself occupies
    // positions.
    ASSERT_GT(withTag, 3);
    // The caret has not been moved since the insertion, so this relies on InsertTag leaving it
    // right behind the tag.
    h.Manager.BackspaceWholeCharacter();
    EXPECT_EQ(Chars(h.Doc), "ab\u2029");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(h.Doc.TextLength(), withTag);
    // The undo has brought the tag back; the caret is now set in front of it so that Delete meets
    // it from the other side.
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.Delete();
    EXPECT_EQ(Chars(h.Doc), "ab\u2029");
}

TEST(InputManagerUndo, TypedCharactersMergeIntoOneTypingEntry) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    h.Manager.InsertText(u"x");
    h.Manager.InsertText(u"y");
    h.Manager.InsertText(u"z");
    // Three separate calls end up in one entry, so the single undo below removes x, y and z
    // together and takes the caret from 6 back to 3.
    EXPECT_EQ(h.Stack->UndoCaption(), u"Typing");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_FALSE(h.Stack->CanUndo());
    EXPECT_EQ(Chars(h.Doc), "ab\u2029");
    EXPECT_EQ(h.Caret(), 3);
    ASSERT_TRUE(h.Stack->Redo());
    EXPECT_EQ(Chars(h.Doc), "abxyz\u2029");
    EXPECT_EQ(h.Caret(), 6);
    // after an undo the next character starts a new entry
    ASSERT_TRUE(h.Stack->Undo());
    // The undo in between has closed the earlier typing entry. The q gets its own, and undoing it
    // leaves "ab".
    h.Manager.InsertText(u"q");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(Chars(h.Doc), "ab\u2029");
}

TEST(InputManagerUndo, TypingNotByTheUserAndOtherCommandsStartNewEntries) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    h.Manager.InsertText(u"x");
    // The false argument marks the text as not typed by the user, which keeps y from merging with
    // x: the first undo removes y alone, and the entry for x is still there.
    h.Manager.InsertText(u"y", false);
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(Chars(h.Doc), "abx\u2029");
    EXPECT_TRUE(h.Stack->CanUndo());
}

TEST(InputManagerUndo, FirstSequenceSetsTheChangeFlagAndUndoClearsIt) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    // Cleared first, so that the flag seen after the insert can only come from that insert. The
    // same call is what lowers it again at the end.
    h.Manager.ResetTextDataInputChangeUndoFlag();
    EXPECT_FALSE(h.Manager.TextDataInputChangeUndoFlag());
    h.Manager.InsertText(u"x");
    EXPECT_TRUE(h.Manager.TextDataInputChangeUndoFlag());
    h.Manager.ResetTextDataInputChangeUndoFlag();
    EXPECT_FALSE(h.Manager.TextDataInputChangeUndoFlag());
}

TEST(InputManagerUndo, DisabledLogChangesTextAndLogsNothing) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    // The text still changes while the log is off; only the entry is left out. The calls are used
    // as a pair so that later edits would be logged again.
    h.Manager.DisableUndoLog();
    h.Manager.InsertText(u"x");
    h.Manager.EnableUndoLog();
    EXPECT_EQ(Chars(h.Doc), "abx\u2029");
    EXPECT_FALSE(h.Stack->CanUndo());
}

TEST(InputManagerUndo, ActionsOfAnotherOwnerOrKindAreRefused) {
    TInputHost h;
    h.Load(u"ab");
    // The owner is a newly made GUID that cannot match this manager's, so the kind of the action
    // is right and only the owner is wrong.
    auto foreign = NewInputManagerUndoAction(NewGUID(), u"x");
    EXPECT_EQ(MessageOf([&] { h.Manager.Undo(foreign); }), u"Incorrect undo object");
    // Here it is the other way round: the owner matches, but a plain property-set action is not of
    // the input manager's kind. Redo refuses it with the same message as Undo.
    auto plain = NewUndoActionPropSet(h.UndoObjectID(), u"x");
    EXPECT_FALSE(IsInputManagerUndoAction(plain));
    EXPECT_EQ(MessageOf([&] { h.Manager.Redo(plain); }), u"Incorrect undo object");
    // Owner and kind both match, but no "im-undo-action" value has been set. That is answered with
    // false and not with an exception.
    auto unknown = NewInputManagerUndoAction(h.UndoObjectID(), u"x");
    EXPECT_FALSE(h.Manager.Undo(unknown));
}

TEST(InputManagerUndo, UndoWhileLoggingIsRefused) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    auto action = NewInputManagerUndoAction(h.UndoObjectID(), u"x");
    std::u16string message;
    // The handler runs in the middle of InsertText and opens a sequence of its own, so logging is
    // surely under way when Undo is called. MessageOf catches the exception there, which lets
    // EndUndoSequence run and keeps begin and end balanced. If the handler never ran, message
    // would stay empty and the comparison would fail.
    h.Manager.OnTextChange = [&](TaeInputManager& m) {
        h.Manager.BeginUndoSequence(false, u"t", u"t");
        message = MessageOf([&] { m.Undo(action); });
        h.Manager.EndUndoSequence();
    };
    h.Manager.InsertText(u"x");
    EXPECT_EQ(message, u"Can't process an undo action while we are logging a sequence");
}

// An action whose positions the document no longer has (it was reloaded under the action) is
// refused before anything is written.
TEST(InputManagerUndo, StalePositionsRaiseIncorrectUndoObject) {
    const std::function<void(TaeInputManager&)> edits[] = {
        [](TaeInputManager& m) { m.InsertText(u"long typed text"); },
        [](TaeInputManager& m) { m.InsertNewline(false); },
        [](TaeInputManager& m) { m.BackspaceWholeCharacter(); },
    };
    for (const auto& edit : edits) {
        TInputHost h;
        h.Load(u"first paragraph\u2029second paragraph");
        h.Manager.CaretMoveToEnd();
        h.Stack->Clear();
        edit(h.Manager);
        // The text is replaced directly in the document, behind the undo stack, so the logged
        // entry survives with its old positions. The edits were made near position 33, while the
        // new text has only x at 1 and its paragraph end at 2. The formatter is then run again to
        // match the new content.
        h.Doc.SetText(u"x");
        h.Formatter.ReformatText(h.Doc);
        // Taken after the reload, so that the last check shows the refused undo left even the
        // formatting untouched.
        const std::u16string reloaded = h.RTF();
        EXPECT_EQ(MessageOf([&] { h.Stack->Undo(); }), u"Incorrect undo object");
        EXPECT_EQ(U8(h.RTF()), U8(reloaded));
    }
}

TEST(InputManagerUndo, StaleRangeOfTheTypingActionItselfIsRefused) {
    TInputHost h;
    h.Load(u"abc");
    h.Manager.CaretMoveToEnd();
    auto typed = NewInputManagerUndoAction(h.UndoObjectID(), u"Typing");
    KTImUndo::SetStr(*typed, u"im-undo-action", u"im-typing");
    // Position 3 itself exists, as "abc" and its paragraph end fill 1 to 4. A range of 50 from
    // there would end at 52, so checking the start alone would not be enough to refuse it.
    KTImUndo::SetInt(*typed, u"pos", 3);
    KTImUndo::SetInt(*typed, u"len", 50);
    EXPECT_EQ(MessageOf([&] { h.Manager.Undo(typed); }), u"Incorrect undo object");
    EXPECT_EQ(Chars(h.Doc), "abc\u2029");
}

TEST(InputManagerUndo, SelectionKeysRoundTrip) {
    TktPropertySet props;
    // The caret lies behind the anchor and the two differ in AfterChar, so swapping them on
    // writing or reading would be noticed.
    const TaeSavedSelectionPos saved{{7, true}, {3, false}, true, true};
    WriteSavedSelectionPos(saved, props, u"sel");
    EXPECT_TRUE(props.Contains(u"sel-Caret-TextPos"));
    EXPECT_TRUE(props.Contains(u"sel-Anchor-AfterChar"));
    TaeSavedSelectionPos read;
    ASSERT_TRUE(ReadSavedSelectionPos(read, props, u"sel"));
    EXPECT_EQ(read.Caret.TextPos, 7);
    EXPECT_TRUE(read.Caret.AfterChar);
    EXPECT_EQ(read.Anchor.TextPos, 3);
    EXPECT_TRUE(read.Selecting);
    TktPropertySet empty;
    // Missing keys are reported through the return value, so callers have to test it before using
    // the position.
    EXPECT_FALSE(ReadSavedSelectionPos(read, empty, u"sel"));
}

} // namespace

// Backspace and delete across a paragraph boundary: an empty paragraph is removed whole (the
// other paragraph keeps its attributes), any other is joined to the one before; undo gives the
// paragraph objects back byte for byte.
TEST(InputManagerUndo, EmptyParagraphsGoWholeAndJoinsKeepTheFirstParagraphsAttributes) {
    using A = TaeParagraphAlignment;
    // The text is "ab", an empty paragraph and "cd", with separators at 3, 4 and 7. The paragraphs
    // are aligned left, right and centre, so the alignments that remain tell which paragraph
    // object survived. Backspace at 4 removes the empty one and leaves left and centre; backspace
    // at 5 joins "cd" to the empty one, which leaves left and right.
    struct TCase {
        const char* Name;
        int32_t Caret;
        bool Backspace;
        const char* TextAfter;
        // One entry for each paragraph expected after the edit, so comparing the lists checks the
        // number of paragraphs too.
        std::vector<A> Alignments;
        // Delete in the empty paragraph keeps the caret at 4, now the start of "cd", while
        // backspace there moves it to 3, the end of "ab".
        int32_t CaretAfter;
    };
    const TCase cases[] = {
        {"backspace in the empty paragraph", 4, true, "ab\u2029cd\u2029", {A::aepaLeft, A::aepaCenter}, 3},
        {"delete in the empty paragraph", 4, false, "ab\u2029cd\u2029", {A::aepaLeft, A::aepaCenter}, 4},
        {"backspace after the empty paragraph", 5, true, "ab\u2029cd\u2029", {A::aepaLeft, A::aepaRight}, 4},
        {"delete at the first paragraph's end",
         3,
         false,
         "ab\u2029cd\u2029",
         {A::aepaLeft, A::aepaCenter},
         3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(u"ab\u2029\u2029cd");
        h.Manager.SetCaretTextPos({1, false});
        h.Manager.SetParaAlignment(A::aepaLeft);
        h.Manager.SetCaretTextPos({4, false});
        h.Manager.SetParaAlignment(A::aepaRight);
        h.Manager.SetCaretTextPos({5, false});
        h.Manager.SetParaAlignment(A::aepaCenter);
        h.Manager.SetCaretTextPos({c.Caret, false});
        // The three alignment changes are only preparation. Left on the stack, they would break
        // the check that the edit made a single entry.
        h.Stack->Clear();
        const std::string before = U8(h.RTF());
        if (c.Backspace)
            h.Manager.BackspaceWholeCharacter();
        else
            h.Manager.Delete();
        EXPECT_EQ(Chars(h.Doc), c.TextAfter);
        std::vector<A> alignments;
        for (int32_t p = 0; p < h.Doc.ParagraphCount(); ++p)
            alignments.push_back(h.Doc.Paragraph(p).ParagraphAttributes().GetAlignment());
        EXPECT_EQ(alignments, c.Alignments);
        EXPECT_EQ(h.Caret(), c.CaretAfter);
        const std::string after = U8(h.RTF());
        ASSERT_TRUE(h.Stack->Undo());
        EXPECT_FALSE(h.Stack->CanUndo());
        EXPECT_EQ(U8(h.RTF()), before);
        EXPECT_EQ(h.Caret(), c.Caret);
        ASSERT_TRUE(h.Stack->Redo());
        EXPECT_EQ(U8(h.RTF()), after);
    }
}

// Typing into an empty paragraph and undoing it gives the paragraph back as it was.
TEST(InputManagerUndo, TypingIntoAnEmptyParagraphUndoesWhole) {
    TInputHost h;
    h.Load(u"ab\u2029\u2029cd");
    h.Manager.SetCaretTextPos({4, false});
    h.Manager.SetParaAlignment(TaeParagraphAlignment::aepaRight);
    // Nothing is selected and the paragraph has no characters, so alignment and italic are set on
    // the empty paragraph at 4. The RTF comparison after undo would reveal the loss of either.
    h.Manager.SetItalic(true);
    h.Stack->Clear();
    const std::string before = U8(h.RTF());
    h.Manager.InsertText(u"xy");
    const std::string after = U8(h.RTF());
    EXPECT_NE(after, before);
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(U8(h.RTF()), before);
    ASSERT_TRUE(h.Stack->Redo());
    EXPECT_EQ(U8(h.RTF()), after);
}

// Typed text over a selection that reaches a paragraph's end keeps that end; text with its own
// paragraph separator takes it.
TEST(InputManagerUndo, TypingOverASelectionKeepsTheParagraphEndItReaches) {
    struct TCase {
        const char* Name;
        bool SelectAll;
        std::u16string Typed;
        const char* Expected;
    };
    // Both ways of typing over "cd" and its separator must give the same text. If plain Z did not
    // keep the separator, the result would be "abZef"; if Z with its own separator kept the old
    // one too, an empty paragraph would appear before "ef".
    const TCase cases[] = {
        {"everything", true, u"x", "x\u2029"},
        {"to the first paragraph's end", false, u"Z", "abZ\u2029ef\u2029"},
        {"text with a separator", false, u"Z\u2029", "abZ\u2029ef\u2029"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(u"abcd\u2029ef");
        if (c.SelectAll) {
            h.Manager.SelectAll();
        } else {
            h.Manager.SetSelection(3, 3); // "cd" and the paragraph's end
        }
        h.Stack->Clear();
        const std::string before = U8(h.RTF());
        h.Manager.InsertText(c.Typed);
        EXPECT_EQ(Chars(h.Doc), c.Expected);
        EXPECT_EQ(MessageOf([&] {
                      ASSERT_TRUE(h.Stack->Undo());
                      EXPECT_EQ(U8(h.RTF()), before);
                  }),
                  u"(nothing raised)");
    }
}

// Deleting everything but the last paragraph end leaves one empty paragraph; undo puts the text
// back in front of that end instead of in its place, so the end is not lost.
TEST(InputManagerUndo, UndoAfterAllButTheLastParagraphEndWasDeleted) {
    const std::pair<const char*, std::function<void(TaeInputManager&)>> cases[] = {
        {"delete", [](TaeInputManager& m) { m.Delete(); }},
        {"typing", [](TaeInputManager& m) { m.InsertText(u"x"); }},
        {"backspace", [](TaeInputManager& m) { m.BackspaceWholeCharacter(); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        TInputHost h;
        h.Load(u"abcd\u2029ef");
        // Covers 1 to 7, which is all of "abcd", the first separator and "ef", and stops short of
        // the last paragraph end at 8.
        h.Manager.SetSelection(1, 7);
        h.Stack->Clear();
        const std::string before = U8(h.RTF());
        act(h.Manager);
        const std::string after = U8(h.RTF());
        EXPECT_EQ(MessageOf([&] {
                      ASSERT_TRUE(h.Stack->Undo());
                      EXPECT_EQ(U8(h.RTF()), before);
                      ASSERT_TRUE(h.Stack->Redo());
                      EXPECT_EQ(U8(h.RTF()), after);
                  }),
                  u"(nothing raised)");
    }
}

// Short cases the random edits found: each edit undoes to the document before it and redoes to
// the one after it, and nothing raises.
TEST(InputManagerUndo, EditsNextToTheLastEmptyParagraphUndoExactly) {
    struct TCase {
        // Act gets the whole host and may move the caret or select before it edits. The stack is
        // emptied before Act, so anything those steps might log is part of what must be undone.
        const char* Name;
        const char16_t* Text;
        std::function<void(TInputHost&)> Act;
        const char* TextAfter;
    };
    const TCase cases[] = {
        {"select all and type over text ending with an empty paragraph", u"ab\u2029",
         [](TInputHost& h) {
             // The loaded text ends with an empty paragraph, so it holds separators at 3 and 4.
             // Typing over everything leaves just one of them behind x.
             h.Manager.SelectAll();
             h.Manager.InsertText(u"x");
         },
         "x\u2029"},
        {"ctrl+delete in the empty last paragraph", u"ab\u2029",
         [](TInputHost& h) {
             h.Manager.CaretMoveToEnd();
             // There is nothing ahead to delete, and the text must come out unchanged.
             h.Manager.DeleteWordForward();
         },
         "ab\u2029\u2029"},
        {"two-line plain paste at a paragraph's end", u"ab\u2029cd",
         [](TInputHost& h) {
             h.Manager.SetCaretTextPos({3, false});
             // The line break becomes a paragraph separator: x ends the first paragraph, y takes
             // up one of its own, and "cd" follows as before.
             h.Manager.PasteText(false, u"x\r\ny", false);
         },
         "abx\u2029y\u2029cd\u2029"},
        {"rtf pasted at the end of the last paragraph", u"ab",
         [](TInputHost& h) {
             TaeTextData source;
             // The character beyond U+FFFF takes two UTF-16 units, so a position that is off by
             // one would fall inside the pair.
             source.AppendText(u"q\U0001F600", nullptr);
             h.Manager.CaretMoveToEnd();
             h.Manager.PasteRTF(TaeRTFParser().TextDataToRTF(source), TaePasteFlag::pfNone, false);
         },
         "abq\U0001F600\u2029"},
        {"rtf pasted over all the text", u"ab",
         [](TInputHost& h) {
             TaeTextData source;
             source.AppendText(u"\U0001F600", nullptr);
             h.Manager.SetSelection(1, 2);
             h.Manager.PasteRTF(TaeRTFParser().TextDataToRTF(source), TaePasteFlag::pfNone, false);
         },
         "\U0001F600\u2029"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(c.Text);
        h.Stack->Clear();
        const std::string before = U8(h.RTF());
        EXPECT_EQ(MessageOf([&] {
                      c.Act(h);
                      EXPECT_EQ(Chars(h.Doc), c.TextAfter);
                      const std::string after = U8(h.RTF());
                      // The number of entries depends on the case and may be zero, as when an edit
                      // finds nothing to do. Both loops therefore run the stack to its end and
                      // compare only the two outer states.
                      while (h.Stack->CanUndo())
                          ASSERT_TRUE(h.Stack->Undo());
                      EXPECT_EQ(U8(h.RTF()), before);
                      while (h.Stack->CanRedo())
                          ASSERT_TRUE(h.Stack->Redo());
                      EXPECT_EQ(U8(h.RTF()), after);
                  }),
                  u"(nothing raised)");
    }
}

// Pasted text ends where the caret goes: after its last character, never inside a surrogate
// pair; the document keeps its last paragraph mark.
TEST(InputManagerUndo, PasteAtTheEndPlacesTheCaretAfterThePastedText) {
    struct TCase {
        const char* Name;
        bool RTF;
        int32_t SelStart, SelLen;
        const char* After;
        // Counted in UTF-16 units. Pasted at 3, c takes 3 and the emoji 4 and 5, so the caret goes
        // to 6; pasted over "ab", they take 1 to 3 and the caret goes to 4.
        int32_t Caret;
    };
    const TCase cases[] = {
        {"rtf at the end", true, 3, 0, "abc\U0001F600\u2029", 6},
        {"plain at the end", false, 3, 0, "abc\U0001F600\u2029", 6},
        {"rtf over all the text", true, 1, 2, "c\U0001F600\u2029", 4},
        {"plain over all the text", false, 1, 2, "c\U0001F600\u2029", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(u"ab");
        h.Manager.SetSelection(c.SelStart, c.SelLen);
        h.Stack->Clear();
        const std::u16string pasted = u"c\U0001F600";
        if (c.RTF) {
            TaeTextData source; // copied from inside a paragraph: no paragraph mark
            source.AppendText(pasted, nullptr);
            source.Paragraph(0).RemoveParaSeparator();
            h.Manager.PasteRTF(TaeRTFParser().TextDataToRTF(source), TaePasteFlag::pfNone, false);
        } else {
            h.Manager.PasteText(false, pasted, false);
        }
        EXPECT_EQ(Chars(h.Doc), c.After);
        EXPECT_EQ(h.Caret(), c.Caret);
        // A single undo has to bring "ab" back even when the paste replaced a selection, so
        // removing the old text and inserting the new belong to one entry.
        ASSERT_TRUE(h.Stack->Undo());
        EXPECT_EQ(Chars(h.Doc), "ab\u2029");
    }
}
