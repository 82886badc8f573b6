/*
 * Drives the input manager the way a window would, with mouse presses, moves and releases, drops,
 * drags and spelling passes, each on a small document held by TInputHost. At turns a text position
 * into a point to click, and Chars gives the resulting text to compare. The spelling tests plug in
 * TFakeSpeller, whose suspects the manager collects in DoLiveSpellcheck, so they call that again
 * after an edit before they count words. The drag tests go through TaeDropHandler or a fake drag
 * beginner.
 */
#include "richtext/input/KT.AdvEditDragDrop.h"
#include "richtext/input/KT.AdvEditInputManager.h"

#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// CR and LF are dropped while the U+2029 paragraph mark stays, which is why the expected strings
// end in it.
std::string Chars(const TaeTextData& Doc) {
    std::string s = KTStr::ToUTF8(Doc.Text()), out;
    for (char c : s)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// The editor point just right of the place before character Pos, inside its line.
TPointF At(TInputHost& H, int32_t Pos) {
    const TaeSelectionPoint p = H.Formatter.GetSelectionPointFromSelectionPos({Pos, false});
    TPointF xy = H.Formatter.GetXYFromSelectionPoint(p);
    // One unit to the right puts the point inside the character rather than on the edge it shares
    // with the one before.
    xy.X += 1;
    xy.Y = p.Item->GetTop() + p.Item->GetHeight() / 2;
    return xy;
}

TEST(InputManagerMouse, ClickPlacesTheCaretAndDragSelects) {
    TInputHost h;
    h.Load(u"hello wide world");
    TCursor cursor = 0;
    // Position 3 is the first l of hello and 10 is the last letter of wide, so a drag between them
    // covers positions 3 to 9, "llo wid", which is start 3 and length 7.
    const TPointF a = At(h, 3), b = At(h, 10);
    h.Manager.MouseDown(TMouseButton::mbLeft, {}, a.X, a.Y, cursor);
    EXPECT_EQ(cursor, crIBeam);
    h.Manager.MouseUp(TMouseButton::mbLeft, {}, a.X, a.Y, cursor);
    EXPECT_EQ(h.Caret(), 3);
    EXPECT_FALSE(h.Manager.SelectionExists());

    h.Manager.MouseDown(TMouseButton::mbLeft, {}, a.X, a.Y, cursor);
    h.Manager.MouseMove({}, a.X + 2, a.Y, cursor); // inside the threshold: still a click
    EXPECT_EQ(h.Manager.MouseDoing(), TaeMouseDoing::mdClicking);
    h.Manager.MouseMove({}, b.X, b.Y, cursor);
    EXPECT_EQ(h.Manager.MouseDoing(), TaeMouseDoing::mdSelecting);
    h.Manager.MouseUp(TMouseButton::mbLeft, {}, b.X, b.Y, cursor);
    int32_t start = 0, len = 0;
    h.Manager.GetSelection(start, len);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(len, 7);
}

TEST(InputManagerMouse, DoubleClickSelectsTheWordAndWordsAreFound) {
    TInputHost h;
    h.Load(u"hello wide world");
    TCursor cursor = 0;
    const TPointF p = At(h, 8);
    h.Manager.MouseDown(TMouseButton::mbLeft, {TShiftStateFlag::ssDouble}, p.X, p.Y, cursor);
    EXPECT_EQ(KTStr::ToUTF8(h.Manager.SelectedTextPlain()).substr(0, 4), "wide");
    std::u16string word;
    TPointF corner;
    h.Manager.SetCaretTextPos({8, false});
    h.Manager.GetWordAtCaret(word, corner);
    EXPECT_EQ(KTStr::ToUTF8(word).substr(0, 4), "wide");
    int32_t misspelled = 0;
    const TPointF q = At(h, 13);
    h.Manager.GetWordAtPoint(q.X, q.Y, true, word, corner, misspelled);
    EXPECT_EQ(KTStr::ToUTF8(word), "world");
    EXPECT_EQ(misspelled, -1);
    // The variable word still holds "world" from the call before, so the empty result shows that a
    // point far from the text clears it.
    h.Manager.GetWordAtPoint(q.X, q.Y + 500, true, word, corner, misspelled);
    EXPECT_TRUE(word.empty());
}

TEST(InputManagerMouse, DropInsideTheOwnSelectionChangesNothing) {
    TInputHost h;
    h.Load(u"one two three");
    h.Manager.SetSelection(5, 3); // "two"
    // With the stack emptied first, CanUndo staying false shows that the drop recorded nothing,
    // not even an empty step.
    h.Stack->Clear();
    const TPointF inside = At(h, 6);
    h.Manager.UpdateDropPoint(inside);
    ASSERT_TRUE(h.Manager.DropPointValid());
    h.Manager.MoveSelectionToDropPoint();
    EXPECT_EQ(Chars(h.Doc), "one two three\u2029");
    EXPECT_FALSE(h.Stack->CanUndo());
    EXPECT_FALSE(h.Manager.DropPointValid());
}

TEST(InputManagerMouse, DropElsewhereMovesTheSelectionAsOneUndoStep) {
    TInputHost h;
    h.Load(u"one two three");
    h.Manager.SetSelection(1, 4); // "one "
    h.Stack->Clear();
    const std::u16string before = h.RTF();
    // Characters 1 to 4 leave and go in before position 9. The removal takes 4 positions from in
    // front of the target, so the insertion ends up at 5 in the shortened text, giving "two one
    // three".
    h.Manager.UpdateDropPoint(At(h, 9)); // before "three"
    h.Manager.MoveSelectionToDropPoint();
    EXPECT_EQ(Chars(h.Doc), "two one three\u2029");
    EXPECT_EQ(h.Stack->UndoCaption(), u"Move Selection");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(KTStr::ToUTF8(h.RTF()), KTStr::ToUTF8(before));
}

TEST(InputManagerMouse, DroppedTextGoesToTheDropPoint) {
    TInputHost h;
    h.Load(u"one three");
    h.Manager.CaretMoveToStart();
    h.Manager.UpdateDropPoint(At(h, 5));
    // The space after \rtf1 only ends the control word, so the dropped text is "two " and lands
    // before position 5, not at the caret, which is at the start.
    h.Manager.DropData(u"{\\rtf1 two }", true, false);
    EXPECT_EQ(Chars(h.Doc), "one two three\u2029");
}

// Suspects every word that is not in its list; optionally never stops.
class TFakeSpeller : public IaeSpeller {
public:
    std::set<std::u16string> Words;
    bool Endless = false;
    int Calls = 0;
    // State of one scan: its own copy of the text and the index where the next search begins, so
    // edits made after the scan began do not reach it.
    struct TParser : IaeSpellerParser {
        std::u16string Text;
        size_t At = 0;
    };
    bool ShowConfigDialog(void*) override { return false; }
    bool WantLiveSpelling() const override { return true; }
    void ParsingEngine_SetPosition(const PaeSpellerParser&, int32_t) override {}
    void CheckParserDlg(const PaeSpellerParser&) override {}
    bool Checking() const override { return false; }
    bool CanAddWord() const override { return false; }
    void AddWord(const std::u16string&) override {}
    bool IsAddedWord(const std::u16string&) const override { return false; }
    void RemoveAddedWord(const std::u16string&) override {}
    void Suggest(const std::u16string&, std::vector<std::u16string>&) override {}
    PaeSpellerParser ParsingEngine_New(TaeInputManager& M) override {
        auto p = std::make_shared<TParser>();
        p->Text = M.TextData()->Text();
        return p;
    }
    void ParsingEngine_InitializeForLiveSpelling(const PaeSpellerParser&) override {}
    // Finds the next run of letters that is missing from Words and returns it, with Position
    // counted from 1; an empty string means the text is used up. With only good in the list, "good
    // bda good wrng" first gives bda, found at index 5, as position 6; the next call goes on from
    // index 8 and gives wrng as position 15.
    std::u16string ParsingEngine_NextSuspectWord(const PaeSpellerParser& Parser, int32_t& Position) override {
        // Calls counts over the speller's whole life. The limit turns a scan without end into a
        // test failure instead of a hang.
        if (++Calls > 10000) {
            ADD_FAILURE() << "the scan does not stop";
            return {};
        }
        if (Endless) {
            Position = 1;
            return u"x";
        }
        auto& p = static_cast<TParser&>(*Parser);
        while (p.At < p.Text.size()) {
            size_t a = p.At;
            while (a < p.Text.size() && !std::iswalpha(p.Text[a]))
                ++a;
            size_t b = a;
            while (b < p.Text.size() && std::iswalpha(p.Text[b]))
                ++b;
            p.At = b;
            const std::u16string word = p.Text.substr(a, b - a);
            if (!word.empty() && !Words.count(word)) {
                Position = static_cast<int32_t>(a) + 1;
                return word;
            }
        }
        return {};
    }
};

TEST(InputManagerSpelling, SuspectWordsAreMarkedAndIgnoredWordsAreNot) {
    TInputHost h;
    h.Load(u"good bda good wrng");
    auto speller = std::make_shared<TFakeSpeller>();
    speller->Words = {u"good"};
    h.Manager.SetLiveSpeller(speller);
    h.Manager.IgnoreMisspelledWordAll(u"wrng");
    h.Manager.DoLiveSpellcheck();
    ASSERT_EQ(h.Manager.MisspelledWordCount(), 1);
    EXPECT_EQ(h.Manager.GetMisspelledWord(0), u"bda");
    // The attribute holds the index of the word in the misspelled list, 0 for bda, and -1 where
    // there is none, as seen below once the speller is removed.
    EXPECT_EQ(h.Doc.GetAttributesAtPos(6)->GetMisspelled(), 0);
    EXPECT_TRUE(h.Manager.SpellingIgnoredByPosition(15));
    EXPECT_TRUE(h.Manager.SpellingIgnoredByWord(u" wrng "));
    h.Manager.SetCaretTextPos({7, false});
    EXPECT_EQ(h.Manager.MisspelledWordIndexAtCaret(), 0);
    // One word is listed, so 0 is the last valid index and 1 must raise.
    try {
        h.Manager.GetMisspelledWord(1);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"WordIndex out of range on call to GetMisspelledWord");
    }
    h.Manager.SetLiveSpeller(nullptr);
    EXPECT_EQ(h.Manager.MisspelledWordCount(), 0);
    EXPECT_EQ(h.Doc.GetAttributesAtPos(6)->GetMisspelled(), -1);
}

TEST(InputManagerSpelling, IgnoringOnceAndReplacing) {
    TInputHost h;
    h.Load(u"bda good bda");
    auto speller = std::make_shared<TFakeSpeller>();
    speller->Words = {u"good", u"bad"};
    h.Manager.SetLiveSpeller(speller);
    h.Manager.DoLiveSpellcheck();
    ASSERT_EQ(h.Manager.MisspelledWordCount(), 2);
    // Only the first bda is let off; after the next check the second one, at position 10, has
    // become index 0.
    h.Manager.IgnoreMisspelledWordOnce(0);
    h.Manager.DoLiveSpellcheck();
    ASSERT_EQ(h.Manager.MisspelledWordCount(), 1);
    EXPECT_EQ(h.Manager.GetMisspelledWord(0), u"bda");
    h.Stack->Clear();
    h.Manager.ReplaceMisspelledWord(0, u"bad");
    EXPECT_EQ(Chars(h.Doc), "bda good bad\u2029");
    // The replaced word starts at 10 and is 3 long, so the caret lands at 13, just behind it.
    EXPECT_EQ(h.Caret(), 13);
    EXPECT_FALSE(h.Manager.SelectionExists());
    EXPECT_EQ(h.Stack->UndoCaption(), u"Replace Word");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(Chars(h.Doc), "bda good bda\u2029");
    h.Manager.DoLiveSpellcheck();
    // Changing the document directly bypasses the manager, whose word list still describes the
    // longer text.
    h.Doc.SetText(u"bd");
    h.Formatter.ReformatText(h.Doc);
    h.Manager.ReplaceMisspelledWord(0, u"xyz"); // the word no longer fits: nothing
    EXPECT_EQ(Chars(h.Doc), "bd\u2029");
}

TEST(InputManagerSpelling, TypingIntoAnIgnoredWordChecksItAgain) {
    TInputHost h;
    h.Load(u"bda good bda");
    auto speller = std::make_shared<TFakeSpeller>();
    speller->Words = {u"good"};
    h.Manager.SetLiveSpeller(speller);
    h.Manager.DoLiveSpellcheck();
    h.Manager.IgnoreMisspelledWordOnce(0);
    // The index is still that of the last check: ignoring word 0 did not renumber the list.
    h.Manager.IgnoreMisspelledWordOnce(1);
    h.Manager.DoLiveSpellcheck();
    EXPECT_EQ(h.Manager.MisspelledWordCount(), 0);
    h.Manager.SetCaretTextPos({2, false}); // inside the first word
    EXPECT_EQ(h.Manager.MisspelledWordIndexAtCaret(), -2);
    h.Manager.InsertText(u"x");
    h.Manager.MoveToEndOfDocument(); // the word is no longer being typed
    h.Manager.DoLiveSpellcheck();
    ASSERT_EQ(h.Manager.MisspelledWordCount(), 1);
    EXPECT_EQ(h.Manager.GetMisspelledWord(0), u"bxda");
    // The second bda began at 10 and the inserted x has moved it to 11, so the ignore mark must
    // have moved with the text.
    EXPECT_TRUE(h.Manager.SpellingIgnoredByPosition(11)); // the other stays ignored
}

TEST(InputManagerSpelling, ASpellerThatNeverStopsCannotHoldTheEditor) {
    TInputHost h;
    h.Load(u"abc");
    auto speller = std::make_shared<TFakeSpeller>();
    speller->Endless = true;
    h.Manager.SetLiveSpeller(speller);
    h.Manager.DoLiveSpellcheck();
    // For abc and its paragraph mark that is at most 5 calls, far below the fake's own limit, so
    // the manager itself must end the scan.
    EXPECT_LE(speller->Calls, h.Doc.TextLength() + 1);
}

} // namespace

namespace {

TEST(InputManagerDragDrop, OwnDataMovesOtherDataCopies) {
    TInputHost h;
    h.Load(u"one two three");
    h.Manager.SetSelection(1, 4);
    TaeDropHandler handler(h.Manager);
    const TktDataObject own =
        NewTextDragData(h.Manager.SelectedTextPlain(), h.Manager.SelectedRTF(), h.Manager.SourceID());
    EXPECT_TRUE(own.IsMyData(h.Manager.SourceID()));
    TDragOperation op = TDragOperation::None;
    ASSERT_TRUE(handler.DragEnter(own, At(h, 9)));
    ASSERT_TRUE(handler.DragOver(own, At(h, 9), op));
    EXPECT_EQ(op, TDragOperation::Move);
    ASSERT_TRUE(handler.DragDrop(own, {}));
    EXPECT_EQ(Chars(h.Doc), "two one three\u2029");
    EXPECT_FALSE(h.Manager.DropPointValid());

    // Without a source ID the data counts as foreign and is copied, so the document's own text
    // stays.
    const TktDataObject other({{std::string(CF_PLAIN_TEXT_UTF8), "new "}});
    ASSERT_TRUE(handler.DragOver(other, At(h, 1), op));
    EXPECT_EQ(op, TDragOperation::Copy);
    ASSERT_TRUE(handler.DragDrop(other, {}));
    EXPECT_EQ(Chars(h.Doc), "new two one three\u2029");
    EXPECT_EQ(KTStr::ToUTF8(h.Manager.SelectedTextPlain()), "new "); // dropped text is selected

    h.Manager.SetReadOnly(true);
    EXPECT_FALSE(handler.DragOver(other, At(h, 1), op));
    EXPECT_EQ(op, TDragOperation::None);
    EXPECT_FALSE(handler.DragDrop(other, {}));
}

TEST(InputManagerDragDrop, SourceIdsThatAreNotNumbersNeverMatch) {
    // Asking for 0 shows that text that cannot be read as a number is not taken for 0, and that
    // even "0" itself matches nothing. Asking for 5 covers " 5", where the leading space spoils
    // the number.
    for (const char* text : {"", "0", "12x", "99999999999999999999999", "-", " 5"}) {
        const TktDataObject data({{std::string(CF_CANTORELLIA_SOURCE_ID), text}});
        EXPECT_FALSE(data.IsMyData(0)) << text;
        EXPECT_FALSE(data.IsMyData(5)) << text;
    }
    EXPECT_TRUE(TktDataObject({{std::string(CF_CANTORELLIA_SOURCE_ID), "-7"}}).IsMyData(-7));
}

} // namespace

namespace {

class TFakeDragBeginner : public IaeDragBeginner {
public:
    void BeginAdvEditTextDrag(const std::u16string& PlainText, const std::u16string& RTFText,
                              int64_t InputManagerID) override {
        Plain = PlainText;
        RTF = RTFText;
        ID = InputManagerID;
    }
    std::u16string Plain, RTF;
    int64_t ID = 0;
};

TEST(InputManagerDragDrop, PressingInTheSelectionAndMovingStartsADrag) {
    TInputHost h;
    h.Load(u"one two three");
    h.Manager.SetSelection(5, 3);
    auto beginner = std::make_shared<TFakeDragBeginner>();
    h.Manager.SetDragBeginner(beginner);
    int drags = 0;
    // The manager only announces that a drag should begin; DoDrag, called from the handler, hands
    // the text, the RTF and the SourceID to the beginner.
    h.Manager.OnDragSelection = [&](TaeInputManager& M) {
        ++drags;
        M.DoDrag();
    };
    TCursor cursor = 0;
    const TPointF p = At(h, 6);
    h.Manager.MouseDown(TMouseButton::mbLeft, {}, p.X, p.Y, cursor);
    EXPECT_EQ(cursor, crArrow);
    EXPECT_TRUE(h.Manager.SelectionExists()); // the press kept the selection
    // Five units pass the threshold that two did not in the selection test, so the waiting press
    // becomes a drag.
    h.Manager.MouseMove({}, p.X + 5, p.Y, cursor);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(h.Manager.MouseDoing(), TaeMouseDoing::mdDragging);
    EXPECT_EQ(KTStr::ToUTF8(beginner->Plain), "two");
    EXPECT_EQ(beginner->ID, h.Manager.SourceID());
    EXPECT_NE(beginner->RTF.find(u"two"), std::u16string::npos);
}

} // namespace

// The word being typed is left unmarked until a space or punctuation ends it.
TEST(InputManagerSpelling, TheTypedWordIsMarkedOnceItEnds) {
    TInputHost h;
    h.Load(u"good");
    auto speller = std::make_shared<TFakeSpeller>();
    speller->Words = {u"good"};
    h.Manager.SetLiveSpeller(speller);
    h.Manager.CaretMoveToEnd();
    h.Manager.InsertText(u" bd");
    h.Manager.DoLiveSpellcheck();
    EXPECT_EQ(h.Manager.MisspelledWordCount(), 0); // still being typed
    h.Manager.InsertText(u"a");
    // The full stop is what ends the word. It is not a letter, so the fake reports bda without it.
    h.Manager.InsertText(u".");
    h.Manager.DoLiveSpellcheck();
    ASSERT_EQ(h.Manager.MisspelledWordCount(), 1);
    EXPECT_EQ(h.Manager.GetMisspelledWord(0), u"bda");
}
