/*
 * Moves text between editors through an in-memory clipboard and checks what arrives, what is
 * refused and what the undo stack holds. Copy and Cut write RTF and UTF-8 text side by side; a
 * paste prefers the RTF, trims it, refuses it when it is too long or holds nothing, and fits
 * foreign fonts to the caret. Tests place the caret or a selection before pasting, since loading a
 * document leaves none. A refused paste must leave text, selection and stack as they were.
 */
#include "richtext/input/KT.AdvEditInputManager.h"

#include "base/core/KT.Utf8.h"
#include "richtext/input/KT.Clipboard.h"
#include "richtext/input/tests/KT.InputTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string U8(const std::u16string& S) {
    return KTStr::ToUTF8(S);
}

// Each attribute is switched off before the next comes on, so it stands in a run of its own. \fs
// counts half points: \fs40 is size 20 and \fs60 is 30.
const char16_t* const EveryAttribute =
    u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}"
    u"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    u"\\f0\\fs40 plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ul0  \\strike strike\\strike0  "
    u"\\super sup\\nosupersub  \\sub sub\\nosupersub  \\cf1 red\\cf0  \\highlight2 bg\\highlight0  "
    u"\\f1 serif\\f0  \\fs60 big\\fs40\\par \\qc centred\\par}";

TEST(InputManagerClipboard, RichTextRoundTripsThroughTheClipboard) {
    TInputHost source;
    source.LoadRTF(EveryAttribute);
    source.Manager.SelectAll();
    ASSERT_TRUE(source.Manager.CanCopy());
    source.Manager.Copy();
    ASSERT_TRUE(source.Clipboard->HasFormat(CF_RTF));
    ASSERT_TRUE(source.Clipboard->HasFormat(CF_PLAIN_TEXT_UTF8));
    // 7-bit RTF, plain text with CR LF line ends
    for (char c : source.Clipboard->Data[std::string(CF_RTF)])
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    // The blank after "plain" is text while the one after \b just ends the control word, so a
    // single blank is left between the words.
    EXPECT_NE(source.Clipboard->Data[std::string(CF_PLAIN_TEXT_UTF8)].find("plain bold"), std::string::npos);

    TInputHost target;
    target.Load(u"");
    target.Manager.CaretMoveToStart();
    // The target reads from the source's clipboard object. Equal RTF afterwards means that fonts
    // and sizes from the editor's own RTF come through unscrubbed, unlike the foreign ones tested
    // next.
    target.Manager.SetClipboard(source.Clipboard);
    ASSERT_TRUE(target.Manager.PasteFromClipboard());
    EXPECT_EQ(U8(target.RTF()), U8(source.RTF()));
    EXPECT_EQ(target.Stack->UndoCaption(), u"Paste");
}

TEST(InputManagerClipboard, RtfFromOtherProgramsTakesTheCaretFont) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    const char16_t* foreign = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\fs72 big \\b bold\\b0\\par}";
    ASSERT_TRUE(h.Manager.PasteRTF(foreign, TaePasteFlag::pfNone, false));
    // "ab" fills 1 and 2, so the pasted "big bold" starts at 3: 4 is the "i" and 8 the "o" of
    // "bold". The \fs72 of the source would be size 36, but the caret's 20 wins.
    const TaeTextAttributes* pasted = h.Doc.GetAttributesAtPos(4);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(KTStr::ToUTF8(pasted->GetFont()), "DejaVu Sans");
    EXPECT_EQ(pasted->GetSize(), 20);
    EXPECT_TRUE(h.Doc.GetAttributesAtPos(8)->IsBold()); // emphasis stays
    h.Manager.SetScrubExternalFonts(false);
    h.Manager.CaretMoveToEnd();
    ASSERT_TRUE(h.Manager.PasteRTF(foreign, TaePasteFlag::pfNone, false));
    // Counted back from the end, this position lies in the second paste, which keeps its 36
    // because scrubbing is off.
    EXPECT_EQ(h.Doc.GetAttributesAtPos(h.Doc.TextLength() - 2)->GetSize(), 36);
}

TEST(InputManagerClipboard, CutRemovesTheSelectionAndUndoBringsItBack) {
    TInputHost h;
    h.Load(u"hello world");
    h.Manager.SetSelection(1, 6);
    h.Stack->Clear();
    const std::u16string before = h.RTF();
    h.Manager.Cut();
    EXPECT_EQ(h.Clipboard->Data[std::string(CF_PLAIN_TEXT_UTF8)], "hello ");
    EXPECT_EQ(h.Stack->UndoCaption(), u"Cut");
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(U8(h.RTF()), U8(before));
    // The clipboard still holds "hello " and a selection is set again, so both refusals come from
    // the read-only state and not from missing data.
    h.Manager.SetReadOnly(true);
    h.Manager.SetSelection(1, 6);
    EXPECT_FALSE(h.Manager.CanCut());
    EXPECT_FALSE(h.Manager.CanPaste());
}

// Pasted RTF is outside input: refused before the selection is deleted or anything logged.
TEST(InputManagerClipboard, RefusedRtfPastesNothingAndLogsNothing) {
    TInputHost h;
    h.Load(u"keep this selection");
    h.Manager.SetSelection(6, 4);
    h.Stack->Clear();
    const std::u16string before = h.RTF();
    const int32_t actions = h.Stack->ActionCount();
    std::string huge = "{\\rtf1{\\*\\skipped ";
    // The filler alone reaches the limit and the 21 characters around it go past it. The "x"
    // outside the skipped group is readable text, so the length is the sole ground for refusal.
    huge.append(MaxPasteRTFLength, 'a');
    huge += "}x}";
    h.Clipboard->SetFormats({{std::string(CF_RTF), huge}});
    EXPECT_FALSE(h.Manager.PasteFromClipboard());
    EXPECT_EQ(U8(h.RTF()), U8(before));
    EXPECT_EQ(h.Stack->ActionCount(), actions);
    EXPECT_TRUE(h.Manager.SelectionExists());

    // nothing readable: the same
    h.Clipboard->SetFormats({{std::string(CF_RTF), "{\\rtf1{\\*\\skipped only}}"}});
    // A group opening with \* and an unknown word is skipped whole, which leaves no text to
    // insert.
    EXPECT_FALSE(h.Manager.PasteFromClipboard());
    EXPECT_EQ(U8(h.RTF()), U8(before));
    EXPECT_EQ(h.Stack->ActionCount(), actions);
}

// Data offered as RTF that is no RTF, or RTF holding nothing, pastes nothing: the text, the
// selection and the undo stack stay as they were. Paragraph breaks alone are RTF and paste.
TEST(InputManagerClipboard, GarbageOfferedAsRtfIsRefused) {
    // The explicit length lets the third entry begin with a NUL, which would otherwise end the
    // string at once. The others lack the exact lower-case {\rtf1 opening or, like the last, have
    // it with nothing inside.
    const std::string garbage[] = {
        "hello there", "",         std::string("\0\x01\xff\xfe{\\rtf1 x}", 10), "<html><body>x</body></html>",
        "{\\RTF1 x}",  "{\\rtf1 }"};
    for (const std::string& g : garbage) {
        SCOPED_TRACE(g);
        TInputHost h;
        h.Load(u"keep this selection");
        h.Manager.SetSelection(6, 4);
        h.Stack->Clear();
        const std::u16string before = h.RTF();
        // Readable plain text lies beside the garbage, and the paste still fails: refused RTF
        // doesn't fall back to the other format.
        h.Clipboard->SetFormats({{std::string(CF_RTF), g}, {std::string(CF_PLAIN_TEXT_UTF8), "text"}});
        EXPECT_FALSE(h.Manager.PasteFromClipboard());
        EXPECT_FALSE(h.Manager.PasteRTF(KTStr::FromUTF8OrWindows1252(g), TaePasteFlag::pfNone, false));
        EXPECT_EQ(U8(h.RTF()), U8(before));
        EXPECT_EQ(h.Stack->ActionCount(), 0);
        int32_t start = 0, length = 0;
        h.Manager.GetSelection(start, length);
        EXPECT_EQ(start, 6);
        EXPECT_EQ(length, 4);
    }
    TInputHost h;
    h.Load(u"ab");
    h.Manager.SetCaretTextPos({2, false});
    EXPECT_TRUE(h.Manager.PasteRTF(u"{\\rtf1 \\par\\par}", TaePasteFlag::pfNone, false));
    // Two breaks between "a" and "b" give two CR LF pairs, the paragraph between them being empty.
    EXPECT_EQ(U8(h.Doc.TextPlain()), "a\r\n\r\nb");
}

TEST(InputManagerClipboard, DeeplyNestedRtfPastesItsText) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    std::string deep = "{\\rtf1 ";
    // A reader that recursed once per group could run out of stack at this depth. The RTF is
    // 200,012 characters long and still has to be accepted.
    deep.append(100000, '{');
    deep += "deep";
    deep.append(100000, '}');
    deep += "}";
    h.Clipboard->SetFormats({{std::string(CF_RTF), deep}});
    EXPECT_TRUE(h.Manager.PasteFromClipboard());
    EXPECT_NE(U8(h.Doc.Text()).find("deep"), std::string::npos);
}

TEST(InputManagerClipboard, PlainTextPastesWhenNoRtfIsOffered) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Clipboard->SetFormats({{std::string(CF_PLAIN_TEXT_UTF8), "xy\xC3\xA9"}});
    EXPECT_TRUE(h.Manager.PasteFromClipboard());
    EXPECT_EQ(U8(h.Doc.Text()).substr(0, 6), "abxy\xC3\xA9");
}

} // namespace

// Plain-text paste takes the text even beside RTF; RTF with blanks and line ends around it is
// trimmed before it is read.
TEST(InputManagerClipboard, PasteFlagsAndTrimmedRtf) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Clipboard->SetFormats({{std::string(CF_RTF), "\r\n  {\\rtf1\\ansi\\f0\\b RICH\\b0\\par}\r\n\t "},
                             {std::string(CF_PLAIN_TEXT_UTF8), "plain"}});
    ASSERT_TRUE(h.Manager.Paste(TaePasteFlag::pfPlain));
    EXPECT_EQ(U8(h.Doc.Text()).substr(0, 7), "abplain");
    // The caret stands after "plain" from the first paste, so the RTF's text joins straight on to
    // it.
    ASSERT_TRUE(h.Manager.Paste(TaePasteFlag::pfNone));
    EXPECT_NE(U8(h.Doc.Text()).find("abplainRICH"), std::string::npos);
    bool isRTF = false;
    EXPECT_EQ(U8(TaeAdvEditClipboard::GetClipboardText(h.Clipboard.get(), false, isRTF)),
              "{\\rtf1\\ansi\\f0\\b RICH\\b0\\par}");
    EXPECT_TRUE(isRTF);
    // no clipboard: nothing read, IsRTF untouched, nothing put
    isRTF = true;
    EXPECT_EQ(TaeAdvEditClipboard::GetClipboardText(nullptr, false, isRTF), u"");
    EXPECT_TRUE(isRTF);
    EXPECT_FALSE(TaeAdvEditClipboard::ValidTextEditorClipboardData(nullptr));
    TaeAdvEditClipboard::SetClipboardText(nullptr, u"x", u"y", u"z");
}

// A user who may not edit may still copy; a host's paste handler takes Paste over, InsertRTF not.
TEST(InputManagerClipboard, HostsTakeOverPastingButNotInsertRtf) {
    TInputHost h;
    h.Load(u"hello");
    h.Manager.SetSelection(1, 2);
    h.Manager.SetDisallowUserEdit(true);
    EXPECT_TRUE(h.Manager.CanCopy());
    EXPECT_FALSE(h.Manager.CanCut());
    // Puts "he" on the clipboard, so the CanPaste answers that follow depend on the edit lock
    // alone.
    h.Manager.Copy();
    EXPECT_FALSE(h.Manager.CanPaste());
    h.Manager.SetDisallowUserEdit(false);
    EXPECT_TRUE(h.Manager.CanPaste());

    std::u16string handed;
    h.Manager.OnPasteRTF = [&](TaeInputManager&, const std::u16string& RTF, TaePasteFlag, bool) {
        handed = RTF;
    };
    h.Manager.CaretMoveToEnd();
    const std::u16string before = h.Doc.Text();
    // The paste counts as done once the handler has the RTF, although the document is unchanged.
    // InsertRTF then skips the handler, which is still set, and adds "he" to "hello".
    ASSERT_TRUE(h.Manager.PasteFromClipboard());
    EXPECT_NE(handed.find(u"{\\rtf1"), std::u16string::npos);
    EXPECT_EQ(h.Doc.Text(), before);
    ASSERT_TRUE(h.Manager.InsertRTF(handed, false));
    EXPECT_NE(U8(h.Doc.Text()).find("hellohe"), std::string::npos);
}

// Runs of our own in another template style stay only when the host allows the mix; the undo
// entry keeps what was inserted, so a redo gives the same text.
TEST(InputManagerClipboard, TemplateStyleMixIsTheHostsCall) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        TInputHost h;
        h.Load(u"ab");
        h.Manager.CaretMoveToEnd();
        int32_t asked = 0;
        // Called with the style at the caret, 0, and that of the inserted run, 5. Refusal doesn't
        // stop the insertion: the text goes in with the target's style and font.
        h.Manager.OnIsValidTemplateStyleMix = [&](TaeInputManager&, int32_t Target, int32_t Source,
                                                  bool& Valid) {
            ++asked;
            EXPECT_EQ(Target, 0);
            EXPECT_EQ(Source, 5);
            Valid = allowed;
        };
        TaeTextData source;
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Serif");
        a.SetSize(30);
        a.SetTemplateStyle(5);
        source.AppendText(u"xy", &a);
        h.Stack->Clear();
        h.Manager.InsertTextData(source, false);
        EXPECT_EQ(asked, 1);
        // This reference points into the document, so it is read before the undo takes the run
        // away.
        const TaeTextAttributes& got = *h.Doc.GetAttributesAtPos(3);
        EXPECT_EQ(got.GetTemplateStyle(), allowed ? 5 : 0);
        EXPECT_EQ(U8(got.GetFont()), allowed ? "DejaVu Serif" : "DejaVu Sans");
        const std::string after = U8(h.RTF());
        ASSERT_TRUE(h.Stack->Undo());
        ASSERT_TRUE(h.Stack->Redo());
        EXPECT_EQ(U8(h.RTF()), after);
    }
}

// Text of other programs is scrubbed when it goes in; a redo gives back the scrubbed text.
TEST(InputManagerClipboard, RedoOfAForeignPasteGivesTheSameText) {
    TInputHost h;
    h.Load(u"ab");
    h.Manager.CaretMoveToEnd();
    h.Stack->Clear();
    const std::string before = U8(h.RTF());
    ASSERT_TRUE(h.Manager.PasteRTF(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\fs72 big\\par}",
                                   TaePasteFlag::pfNone, false));
    const std::string after = U8(h.RTF());
    ASSERT_TRUE(h.Stack->Undo());
    EXPECT_EQ(U8(h.RTF()), before);
    ASSERT_TRUE(h.Stack->Redo());
    EXPECT_EQ(U8(h.RTF()), after);
}

// Without a clipboard of its own an editor takes the process's, made for each operation; without
// a registered one the factory raises.
TEST(InputManagerClipboard, TheProcessClipboardServesEditorsWithoutTheirOwn) {
    // The factory is shared by the process, so this test needs a start with none registered.
    ASSERT_FALSE(TktClipboard::HasDefaultCreateMethod());
    try {
        TktClipboard::Create();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"No default Clipboard object loaded. Include KT.Clipboard.WIN or "
                               u"KT.Clipboard.MAC in your uses clause.");
    }
    auto process = std::make_shared<TFakeClipboard>();
    int32_t made = 0;
    // Hands out the same object every time, so what Copy stored is still there when the paste asks
    // for a clipboard again.
    TktClipboard::RegisterDefaultCreateMethod([&] {
        ++made;
        return process;
    });
    // Unregisters even when an ASSERT leaves the test early. The factory refers to locals declared
    // above, which outlive this object, so it is gone before they are.
    struct TUnregister {
        ~TUnregister() { TktClipboard::RegisterDefaultCreateMethod(nullptr); }
    } unregister;
    TInputHost h;
    h.Manager.SetClipboard(nullptr);
    h.Load(u"hello");
    h.Manager.SetSelection(1, 4);
    h.Manager.Copy();
    EXPECT_EQ(process->Data[std::string(CF_PLAIN_TEXT_UTF8)], "hell");
    EXPECT_GT(made, 0);
    h.Manager.CaretMoveToEnd();
    ASSERT_TRUE(h.Manager.PasteFromClipboard());
    EXPECT_EQ(U8(h.Doc.Text()).substr(0, 9), "hellohell");
}
