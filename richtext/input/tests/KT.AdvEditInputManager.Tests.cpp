/*
 * Drives caret moves, selections, typing, deletion and the stroke, shadow and list commands
 * through TaeInputManager, then compares document text, caret position and undo entries with
 * worked-out values. Tests load text into a TInputHost and normally place the caret first, since a
 * freshly loaded editor has none and a move then does nothing. Positions start at 1 and name the
 * character after the caret; paragraph separators count, so the end of "ab" is 3. Table-driven
 * tests build a fresh host per case, while the relayout test carries one document through all its
 * steps.
 */
#include "richtext/input/KT.AdvEditInputManager.h"

#include "base/core/KT.Utf8.h"
#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string U8(const std::u16string& S) {
    return KTStr::ToUTF8(S);
}

TEST(InputManager, AttachedManagerHasNoCaretUntilPlaced) {
    TInputHost h;
    h.Load(u"hello world");
    EXPECT_FALSE(h.Manager.CaretValid());
    EXPECT_FALSE(h.Manager.SelectionExists());
    h.Manager.MoveRight(); // needs a caret: nothing
    EXPECT_FALSE(h.Manager.CaretValid());
    // Needs no earlier caret, unlike MoveRight above, so it can give a freshly loaded editor its
    // first one.
    h.Manager.CaretMoveToStart();
    ASSERT_TRUE(h.Manager.CaretValid());
    EXPECT_EQ(h.Caret(), 1);
}

TEST(InputManager, SourceIdsDifferAndEnableNeverGoesNegative) {
    TaeInputManager a, b;
    EXPECT_NE(a.SourceID(), b.SourceID());
    TInputHost h;
    h.Load(u"abc");
    h.Manager.CaretMoveToStart();
    h.Manager.DisableUndoLog();
    h.Manager.EnableUndoLog();
    // One enable more than there were disables. The surplus has no effect, so the edit below is
    // logged as usual.
    h.Manager.EnableUndoLog();
    const int32_t before = h.Stack->ActionCount();
    h.Manager.InsertText(u"x");
    EXPECT_GT(h.Stack->ActionCount(), before); // logging is on again
}

TEST(InputManager, SelectionSurvivesReattachAndKeepSelectionReformat) {
    TInputHost h;
    h.Load(u"abcdefghij");
    h.Manager.SetSelection(3, 5);
    int32_t start = 0, len = 0;
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(len, 5);
    TaeTextFormatterWin other;
    other.SetIgnoreAlignment(true);
    // A separate layout of the same document: after Attach the selection must still cover 3 to 7,
    // though the formatter behind it has changed.
    other.Format(h.Doc, 1000.0f);
    int caretMoves = 0, selChanges = 0;
    // Set after the selection, so they count what Attach alone raises: one event of each kind.
    h.Manager.OnCaretMove = [&](TaeInputManager&) { ++caretMoves; };
    h.Manager.OnSelChange = [&](TaeInputManager&) { ++selChanges; };
    h.Manager.Attach(&h.Doc, &other, false);
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(caretMoves, 1);
    EXPECT_EQ(selChanges, 1);
    h.Manager.DoReformatKeepSelectionExt();
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(len, 5);
    // Without keeping the selection a reformat collapses it to the caret, which stays at 8, the
    // end of 3 plus 5.
    h.Manager.DoReformatExt(false);
    EXPECT_FALSE(h.Manager.SelectionExists());
    EXPECT_EQ(h.Caret(), 8);
    // other is destroyed before h at the end of the test, so the manager has to let go of it here
    // and return to the host's formatter.
    h.Manager.Attach(&h.Doc, &h.Formatter, false);
}

TEST(InputManager, SaveSelectionWithoutCaretIsInvalid) {
    TInputHost h;
    h.Load(u"abc");
    TaeSavedSelectionPos s;
    // Without a caret the position is still filled in with 1, so Valid is what callers have to
    // test.
    h.Manager.SaveSelectionPos(s);
    EXPECT_FALSE(s.Valid);
    EXPECT_EQ(s.Caret.TextPos, 1);
    EXPECT_FALSE(s.Caret.AfterChar);
}

TEST(InputManager, OverwriteModeRaisesCaretMoveOnlyOnChange) {
    TInputHost h;
    h.Load(u"abc");
    h.Manager.CaretMoveToStart();
    int moves = 0;
    h.Manager.OnCaretMove = [&](TaeInputManager&) { ++moves; };
    h.Manager.SetOverwriteMode(false);
    EXPECT_EQ(moves, 0);
    h.Manager.ToggleOverwriteMode();
    EXPECT_EQ(moves, 1);
    h.Manager.InsertText(u"X");
    // Each typed character replaces the one at the caret and moves on: X takes "a" and Y takes
    // "b".
    h.Manager.InsertText(u"Y");
    EXPECT_EQ(U8(h.Doc.Text()).substr(0, 3), "XYc");
}

// ---- moves

struct TMoveCase {
    const char* Name;
    void (TaeInputManager::*Move)();
    int32_t From;
    int32_t Caret;
    int32_t SelLen;
};

// Line and paragraph ends stop before the separator, so line end from 2 gives 8 and the document's
// end is 19, before the last separator. A selecting move leaves the anchor at From: from 4 to the
// start gives caret 1 and length 3.
TEST(InputManager, MovesLandWhereExpected) {
    // "one two" U+2029 "three four" U+2029: paragraphs start at 1 and 9.
    const TMoveCase cases[] = {
        {"right", &TaeInputManager::MoveRight, 1, 2, 0},
        {"forward", &TaeInputManager::MoveForward, 1, 2, 0},
        {"left", &TaeInputManager::MoveLeft, 3, 2, 0},
        {"backward", &TaeInputManager::MoveBackward, 3, 2, 0},
        {"right selecting", &TaeInputManager::MoveRightAndModifySelection, 1, 2, 1},
        {"left selecting", &TaeInputManager::MoveLeftAndModifySelection, 3, 2, 1},
        {"document end", &TaeInputManager::MoveToEndOfDocument, 1, 19, 0},
        {"document start", &TaeInputManager::MoveToBeginningOfDocument, 12, 1, 0},
        {"document start selecting", &TaeInputManager::MoveToBeginningOfDocumentAndModifySelection, 4, 1, 3},
        {"paragraph start", &TaeInputManager::MoveToBeginningOfParagraph, 12, 9, 0},
        {"line start", &TaeInputManager::MoveToBeginningOfLine, 12, 9, 0},
        {"line end", &TaeInputManager::MoveToEndOfLine, 2, 8, 0},
        {"down", &TaeInputManager::MoveDown, 2, 10, 0},
        {"up", &TaeInputManager::MoveUp, 10, 2, 0},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(u"one two\u2029three four");
        h.Manager.CaretMoveToStart();
        h.Manager.SetCaretTextPos({c.From, false});
        (h.Manager.*c.Move)();
        int32_t start = 0, len = 0;
        h.Manager.GetSelection(start, len);
        EXPECT_EQ(h.Caret(), c.Caret);
        EXPECT_EQ(len, c.SelLen);
    }
}

TEST(InputManager, VerticalMovesKeepTheGoalColumn) {
    TInputHost h;
    h.Load(u"abcdefgh\u2029ab\u2029abcdefgh");
    h.Manager.CaretMoveToStart();
    // Six characters in. "ab" is too short to hold that column, so the caret waits at its end; the
    // third line starts at 13, and 13 + 6 gives 19.
    h.Manager.SetCaretTextPos({7, false});
    h.Manager.MoveDown(); // short line: caret at its end
    EXPECT_EQ(h.Manager.CaretParagraphIndex(), 1);
    h.Manager.MoveDown(); // back to the goal column
    EXPECT_EQ(h.Caret(), 19);
    h.Manager.MoveLeft();
    // A horizontal move gives up the goal column, and -1 stands for none.
    EXPECT_EQ(h.Manager.NavigatingX(), -1.0f);
}

TEST(InputManager, CaretMovesMergeIntoOneEntry) {
    TInputHost h;
    h.Load(u"abcdef");
    h.Manager.CaretMoveToStart();
    h.Stack->Clear();
    h.Manager.MoveRight();
    h.Manager.MoveRight();
    h.Manager.MoveRight();
    // Three moves leave one entry, and its undo goes back to where the first began, not one step.
    EXPECT_EQ(h.Stack->UndoCaption(), u"Move Cursor");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(h.Caret(), 1);
    EXPECT_FALSE(h.Stack->CanUndo());
}

} // namespace

namespace {

TEST(InputManager, ParagraphSelectionAndScreenRectangles) {
    TInputHost h;
    h.Load(u"one\u2029two\u2029three");
    h.Manager.SelectParagraphs(1, 2);
    int32_t start = 0, len = 0;
    // "one" and its separator fill 1 to 4. The two paragraphs after it take 3 + 1 and 5 + 1
    // characters, which makes 10 from position 5.
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(len, 10); // both paragraphs whole, separators included
    TRectF screen;
    h.Manager.GetScreenSelectionRect(screen);
    EXPECT_EQ(screen.Left, -1); // no translation from the host
    // Screen points come from the host. With a fixed shift of 100 and 1000 the screen rectangle
    // can be compared with the layout bounds edge by edge.
    h.Manager.OnTranslateEditorPointToScreen = [](TaeInputManager&, TPointF& P) {
        P.X += 100;
        P.Y += 1000;
    };
    h.Manager.GetScreenSelectionRect(screen);
    const TRectF layout = h.Manager.GetSelectedItemsLayoutBounds();
    EXPECT_EQ(screen.Left, layout.Left + 100);
    EXPECT_EQ(screen.Bottom, layout.Bottom + 1000);
    EXPECT_GT(layout.Bottom, layout.Top);
}

TEST(InputManager, LinefeedIsItsOwnEntry) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    h.Manager.InsertText(u"c");
    h.Manager.TypeLinefeed();
    EXPECT_EQ(h.Doc.GetCharAtIndex(4), u'\u2028');
    // Takes away the line feed alone. If it had merged with the typed "c", the length would drop
    // to 3.
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(h.Doc.TextLength(), 4); // "abc" and the separator: the typed entry stays
}

} // namespace

namespace {

TEST(InputManager, ArrowsStepOverATagWhole) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.InsertTag(u"LONG TAG", u"{00000000-0000-0000-0000-000000000002}");
    // InsertTag leaves the caret behind the tag. One arrow step has to cover the same distance in
    // either direction, without stopping among the tag's characters.
    const int32_t after = h.Caret();
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.MoveRight();
    EXPECT_EQ(h.Caret(), after);
    h.Manager.MoveLeft();
    EXPECT_EQ(h.Caret(), 2);
}

} // namespace

namespace {

TEST(InputManager, CaretGoesToAStoredLinePlace) {
    TInputHost h;
    h.Load(u"first\u2029second line");
    EXPECT_FALSE(h.Manager.CaretMoveToLine(-1, 0));
    ASSERT_TRUE(h.Manager.CaretMoveToLine(1, 3));
    EXPECT_EQ(h.Manager.CaretParagraphIndex(), 1);
    // A line past the end is accepted and goes to the last position, while a negative one is
    // refused.
    ASSERT_TRUE(h.Manager.CaretMoveToLine(99, 0));
    EXPECT_EQ(h.Caret(), h.Doc.TextLength());
    h.Manager.SelectParagraphs(1, 0); // backwards: the anchor at the end of the second
    int32_t start = 0, len = 0;
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(h.Caret(), 1);
}

} // namespace

namespace {

TEST(InputManager, TextTypedBesideATagIsPlainText) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.SetCaretTextPos({2, false});
    h.Manager.InsertTag(u"TAG", u"{00000000-0000-0000-0000-000000000003}");
    // The position right behind the tag is where x lands. It must be editable text and not become
    // part of the tag.
    const int32_t after = h.Caret();
    h.Manager.InsertText(u"x");
    EXPECT_TRUE(h.Manager.PositionIsEditable(after));
    EXPECT_EQ(h.Doc.GetCharAtIndex(after), u'x');
}

// Forward Delete takes one grapheme cluster: a letter with its marks, a flag, an emoji with its
// skin tone, a consonant with its harakat.
TEST(InputManager, DeleteTakesAWholeCluster) {
    struct TCase {
        const char* Name;
        const char16_t* Text;
        const char* After;
    };
    const TCase cases[] = {
        {"accent", u"e\u0301x", "x\u2029"},
        {"two marks", u"a\u0323\u0302x", "x\u2029"},
        {"flag", u"\U0001F1E9\U0001F1EAx", "x\u2029"},
        {"skin tone", u"\U0001F44D\U0001F3FDx", "x\u2029"},
        {"harakat", u"\u0628\u064E\u0651x", "x\u2029"},
        {"surrogate pair", u"\U0001F600x", "x\u2029"},
        {"plain letter", u"ab", "b\u2029"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(c.Text);
        h.Manager.CaretMoveToStart();
        h.Manager.Delete();
        // Paragraph text includes its separator, so deleting the cluster leaves "x" and U+2029.
        // One undo has to return all code units of the cluster together.
        EXPECT_EQ(U8(h.Doc.Paragraph(0).Text()), c.After);
        EXPECT_EQ(h.Caret(), 1);
        ASSERT_TRUE(h.Stack->Undo());
        EXPECT_EQ(U8(h.Doc.Paragraph(0).Text()), U8(std::u16string(c.Text) + u"\u2029"));
    }
}

// End and Shift+End stop before the paragraph mark: Shift+End then Delete keeps the next
// paragraph apart, and the selection copied holds no line end.
TEST(InputManager, ShiftEndStopsBeforeTheParagraphMark) {
    // On a paragraph of a single line both keys end at the same place, before the mark at 4, so
    // one set of checks serves both.
    const std::pair<const char*, std::function<void(TaeInputManager&)>> keys[] = {
        {"end of line", [](TaeInputManager& m) { m.NavLineEnd(true); }},
        {"end of paragraph", [](TaeInputManager& m) { m.NavParaEnd(true); }},
    };
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name);
        TInputHost h;
        h.Load(u"abc\u2029def");
        h.Manager.SetCaretTextPos({2, false});
        key(h.Manager);
        EXPECT_EQ(U8(h.Manager.SelectedText()), "bc");
        h.Manager.Delete();
        EXPECT_EQ(h.Doc.ParagraphCount(), 2);
        EXPECT_EQ(U8(h.Doc.Paragraph(0).Text()), "a\u2029");
        // "a" is left at 1 and its mark at 2, where the key without selecting has to stop as well.
        h.Manager.SetCaretTextPos({1, false});
        h.Manager.NavLineEnd(false);
        EXPECT_EQ(h.Caret(), 2);
    }
}

} // namespace

// Typing and deleting inside a paragraph remeasure that paragraph alone; what the host sees
// (pieces, lines, the caret) is what a full pass gives.
TEST(InputManager, EditsInsideAParagraphRemeasureOnlyIt) {
    TInputHost h;
    h.Load(u"first line here\u2029second paragraph wraps\u2029third", 150.0f);
    auto layout = [](TaeTextFormatterWin& F) {
        std::string s;
        for (const PaeFormattedItemWin& i : F.GetFormattedEditItems())
            s += U8(i->GetText()) + "@" + std::to_string(i->GetOffsetInText()) + ":" +
                 std::to_string(i->GetLeft()) + "," + std::to_string(i->GetTop()) + " ";
        return s + "lines " + std::to_string(F.Lines().size());
    };
    // Steps build on each other, so the carets allow for earlier edits: the first adds 14
    // characters and the backspace takes one, which moves the paragraph's last character from 38
    // to 51. Once the first two paragraphs are joined, the mark's place is looked up through 0
    // instead.
    struct TStep {
        const char* Name;
        int32_t Caret; // -1: where the last step left it; 0: at the first paragraph's mark
        std::function<void(TaeInputManager&)> Edit;
        bool Kept; // the last paragraph keeps its pieces
    };
    // "second paragraph wraps" is 17..38, its mark 39
    const std::vector<TStep> steps{
        {"type", 24, [](TaeInputManager& M) { M.InsertText(u"xyz long words"); }, true},
        {"backspace", -1, [](TaeInputManager& M) { M.BackspaceWholeCharacter(); }, true},
        {"delete the paragraph's last character", 51, [](TaeInputManager& M) { M.Delete(); }, true},
        {"type at the paragraph's end", 51, [](TaeInputManager& M) { M.InsertText(u"!"); }, true},
        {"delete at the paragraph's start", 17, [](TaeInputManager& M) { M.Delete(); }, true},
        {"backspace at the paragraph's start", 17, [](TaeInputManager& M) { M.BackspaceWholeCharacter(); },
         false},
        {"delete at the paragraph's end", 0, [](TaeInputManager& M) { M.Delete(); }, false},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        if (s.Caret >= 0)
            h.Manager.SetCaretTextPos({s.Caret > 0 ? s.Caret : h.Doc.CharIndexForParagraph(1) - 1, false});
        const PaeFormattedItem last = h.Formatter.GetFormattedEditItems().back();
        s.Edit(h.Manager);
        // Compares the piece itself, not its text. An edit inside the second paragraph must leave
        // the third paragraph's pieces alone, while joining paragraphs builds them anew.
        EXPECT_EQ(h.Formatter.GetFormattedEditItems().back() == last, s.Kept);
        // A fresh pass over the edited document gives the reference. Width and alignment setting
        // must match the host's, or the two layouts could differ for reasons other than the edit.
        TaeTextFormatterWin full;
        full.SetIgnoreAlignment(true);
        full.Format(h.Doc, 150.0f);
        EXPECT_EQ(layout(h.Formatter), layout(full));
        const TaeSelectionPoint expected = full.GetSelectionPointFromSelectionPos(h.Manager.CaretTextPos());
        EXPECT_EQ(h.Manager.SelectionInfo()->CaretPos.TextOffset(), expected.TextOffset());
        EXPECT_EQ(h.Manager.CaretScreenPos().X, full.GetXYFromSelectionPoint(expected).X);
    }
    EXPECT_EQ(h.Doc.ParagraphCount(), 1);
}

// Each stroke and shadow command sets its value on the selection; its default twin gives the
// document's default back.
TEST(InputManager, StrokeAndShadowCommandsAndTheirDefaults) {
    struct TCase {
        const char* Name;
        std::function<void(TaeInputManager&)> Set, Reset;
        // Get turns each value into a string, so booleans, colours, angles and an enumeration fit
        // one table.
        std::function<std::string(const TaeTextAttributes&)> Get;
        std::string Expected;
    };
    const std::vector<TCase> cases{
        {"stroke", [](TaeInputManager& M) { M.SetStroke(true); },
         [](TaeInputManager& M) { M.SetStrokeDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.IsStroked()); }, "1"},
        {"stroke colour", [](TaeInputManager& M) { M.SetStrokeColor(0x123456); },
         [](TaeInputManager& M) { M.SetStrokeColorDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.GetStrokeColor()); },
         std::to_string(0x123456)},
        {"stroke opacity", [](TaeInputManager& M) { M.SetStrokeAlpha(99); },
         [](TaeInputManager& M) { M.SetStrokeAlphaDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.GetStrokeAlpha()); }, "99"},
        {"stroke position", [](TaeInputManager& M) { M.SetStrokePosition(TaeStrokePosition::spInside); },
         [](TaeInputManager& M) { M.SetStrokePositionDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(static_cast<int>(A.GetStrokePosition())); },
         "2"},
        {"shadow", [](TaeInputManager& M) { M.SetShadow(true); },
         [](TaeInputManager& M) { M.SetShadowDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.IsShadowed()); }, "1"},
        {"shadow colour", [](TaeInputManager& M) { M.SetShadowColor(0x654321); },
         [](TaeInputManager& M) { M.SetShadowColorDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.GetShadowColor()); },
         std::to_string(0x654321)},
        {"shadow opacity", [](TaeInputManager& M) { M.SetShadowAlpha(7); },
         [](TaeInputManager& M) { M.SetShadowAlphaDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.GetShadowAlpha()); }, "7"},
        {"shadow angle", [](TaeInputManager& M) { M.SetShadowAngle(-30); },
         [](TaeInputManager& M) { M.SetShadowAngleDefault(); },
         [](const TaeTextAttributes& A) { return std::to_string(A.GetShadowAngle()); }, "-30"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        h.Load(u"abcd ef");
        h.Manager.SetSelection(2, 3);
        // Read before Set, as Reset has to bring back exactly this value. Positions 3 and 1 then
        // lie inside and outside the selected "bcd".
        const std::string initial = c.Get(*h.Manager.GetSelectionTextAttributes());
        c.Set(h.Manager);
        EXPECT_EQ(c.Get(*h.Manager.GetSelectionTextAttributes()), c.Expected);
        EXPECT_EQ(c.Get(*h.Doc.Paragraph(0).GetAttributesAtPos(3)), c.Expected);
        EXPECT_EQ(c.Get(*h.Doc.Paragraph(0).GetAttributesAtPos(1)), initial); // outside the selection
        c.Reset(h.Manager);
        EXPECT_EQ(c.Get(*h.Manager.GetSelectionTextAttributes()), initial);
    }
}

TEST(InputManager, ListValuesOfTheCaretParagraphAndTheirDefaults) {
    TInputHost h;
    h.Load(u"one\u2029two");
    h.Manager.SetCaretTextPos({6, false});
    // A reference to the live attributes, not a copy, so each later command is seen through it.
    const TaeParagraphAttributes& p = h.Doc.Paragraph(1).ParagraphAttributes();
    const int32_t level = p.GetListLevel();
    for (const int32_t asked : {9, -5, 3}) {
        h.Manager.SetParaListLevel(asked);
        // 9 is held to 7 and -5 to -1, which means no list item; 3 passes unchanged.
        EXPECT_EQ(p.GetListLevel(), std::clamp(asked, -1, 7));
    }
    h.Manager.SetParaListLevelDefault();
    EXPECT_EQ(p.GetListLevel(), level);
    h.Manager.SetParaBulletType(TaeListBulletType::lbtRomanLowerParen);
    h.Manager.SetParaBulletText(u"\u2022");
    h.Manager.SetParaListIndexOverride(4);
    h.Manager.SetParaBulletTextIndent(12);
    EXPECT_EQ(p.GetBulletTextIndent(), 12);
    EXPECT_EQ(p.GetListBulletType(), TaeListBulletType::lbtRomanLowerParen);
    EXPECT_EQ(p.GetBulletText(), u"\u2022");
    EXPECT_EQ(p.GetListIndexOverride(), 4);
    EXPECT_EQ(h.Doc.Paragraph(0).ParagraphAttributes().GetListIndexOverride(), 0); // not the caret's
    h.Manager.SetParaListIndexOverrideDefault();
    h.Manager.SetParaBulletTypeDefault();
    EXPECT_EQ(p.GetListIndexOverride(), 0);
    // No command here touched the first paragraph, so its bullet type stands for the default.
    EXPECT_EQ(p.GetListBulletType(), h.Doc.Paragraph(0).ParagraphAttributes().GetListBulletType());
}

// Overwrite replaces the next character of what the user types, never a paragraph's end, a tag
// or the character a combining mark would join.
TEST(InputManager, OverwriteReplacesTheNextCharacterOnly) {
    // UserTyped decides: text inserted with false goes in without replacing anything, even in
    // overwrite mode. In a longer text just one existing character goes, so XYZ at 2 turns "abcd"
    // into "aXYZcd".
    struct TCase {
        const char* Name;
        int32_t Caret;
        std::u16string Typed;
        bool UserTyped;
        const char* Expected;
    };
    const TCase cases[] = {
        {"one character", 2, u"X", true, "aXcd\u2029ef\u2029"},
        {"a word replaces one character", 2, u"XYZ", true, "aXYZcd\u2029ef\u2029"},
        {"at a paragraph's end", 5, u"X", true, "abcdX\u2029ef\u2029"},
        {"a combining mark", 2, u"\u0301", true, "a\u0301bcd\u2029ef\u2029"},
        {"not typed by the user", 2, u"X", false, "aXbcd\u2029ef\u2029"},
        {"a surrogate pair goes whole", 7, u"X", true, "abcd\u2029eX\u2029"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputHost h;
        // The last case ends in a character of two UTF-16 units, at 7 and 8. Both have to go for
        // one typed X.
        h.Load(c.Caret == 7 ? u"abcd\u2029e\U0001F600" : u"abcd\u2029ef");
        h.Manager.SetSelection(c.Caret, 0);
        h.Manager.SetOverwriteMode(true);
        h.Manager.InsertText(c.Typed, c.UserTyped);
        std::string text;
        // CR and LF bytes are dropped, so the expected strings need just U+2029 between
        // paragraphs. Neither byte can occur inside a longer UTF-8 sequence, so going byte by byte
        // is enough.
        for (char ch : KTStr::ToUTF8(h.Doc.Text()))
            if (ch != '\r' && ch != '\n')
                text += ch;
        EXPECT_EQ(text, c.Expected);
    }
}
