/*
 * Makes random edits on one document and checks that undo and redo bring back the exact states.
 * RunRandomEdits builds a TRunner, whose Run loops: note the RTF, let RandomEdit pick and do an
 * edit, log it, then check the caret and, if asked, undo and redo that edit. Otherwise all edits
 * are undone and redone together at the end. The checks return an error text, and the first one
 * that is not empty ends the run. Choices draw from a single seeded generator, so a seed repeats
 * its run.
 */
#pragma once
// The random-edit runner of the undo property: a seed picks edits the way a user makes them
// (typing, Enter, Backspace, Delete, Ctrl+Delete, pastes of plain text and RTF, attribute
// changes, select all) on selections that begin and end on cluster boundaries.
#include "base/core/KT.Utf8.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/input/KT.Clipboard.h"
#include "richtext/input/tests/KT.InputTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

struct TRandomEditReport {
    std::string Failure; // empty when every check held
    std::string Log;     // the edits made, one a line
};

namespace RandomEdits {

inline std::string U8(const std::u16string& S) {
    return KTStr::ToUTF8(S);
}

// Cluster starts of the whole document, 1-based text positions, and its end position.
inline std::vector<int32_t> ClusterStops(const TaeTextData& Doc) {
    std::vector<int32_t> stops;
    for (int32_t p = 0; p < Doc.ParagraphCount(); ++p) {
        const std::u16string& text = Doc.Paragraph(p).Text();
        const int32_t start = Doc.CharIndexForParagraph(p);
        const std::vector<TaeLogAttr> attrs = ScriptBreak(text);
        // The first unit of a paragraph counts as a stop whatever the break data says. For e,
        // U+0301, x in the first paragraph the stops are 1 and 3, as the accent belongs to the e.
        for (size_t i = 0; i < text.size(); ++i)
            if (i == 0 || attrs[i].Has(TaeLogAttr::fCharStop))
                stops.push_back(start + static_cast<int32_t>(i));
    }
    stops.push_back(Doc.TextLength() + 1);
    return stops;
}

inline bool OnClusterBoundary(const TaeTextData& Doc, int32_t Pos) {
    for (int32_t stop : ClusterStops(Doc))
        if (stop == Pos)
            return true;
    return false;
}

// The document's code units, those outside printable ASCII as \uXXXX.
inline std::string Escaped(const TaeTextData& Doc) {
    std::string out;
    for (int32_t p = 0; p < Doc.ParagraphCount(); ++p)
        for (char16_t c : Doc.Paragraph(p).Text()) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                out += buf;
            }
        }
    return out;
}

class TRunner {
public:
    explicit TRunner(uint32_t Seed) : FRandom(Seed) {}

    TRandomEditReport Run(int32_t Edits, bool CheckEachEdit) {
        TRandomEditReport report;
        try {
            FHost.Load(
                u"Grüße e\u0301 \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA\u2029\u0644\u0627 word\u2029");
            // After this the stack holds only the runner's edits, so undoing everything ends at
            // the loaded text.
            FHost.Stack->Clear();
            const std::string start = U8(FHost.RTF());
            for (int32_t i = 0; i < Edits && report.Failure.empty(); ++i) {
                const std::string before = U8(FHost.RTF());
                const std::string name = RandomEdit();
                // An edit that raises does not reach this line; the log then ends with the
                // selection it logged, if it made one.
                FLog << i << ": " << name << " -> " << Escaped(FHost.Doc) << "\n";
                const std::string after = U8(FHost.RTF());
                report.Failure = CheckCaret();
                // A check that passes has redone the edit, so the next one starts from the same
                // document either way.
                if (report.Failure.empty() && CheckEachEdit)
                    report.Failure = CheckUndoRedo(before, after);
            }
            if (report.Failure.empty() && !CheckEachEdit)
                report.Failure = CheckUndoAllRedoAll(start);
        } catch (const Exception& e) {
            report.Failure = "raised: " + KTStr::ToUTF8(e.Message());
        } catch (const std::exception& e) {
            report.Failure = std::string("raised: ") + e.what();
        }
        report.Log = FLog.str();
        return report;
    }

private:
    // A number from 0 to N - 1; N = 0 gives 0 rather than a division by zero.
    uint32_t Below(uint32_t N) { return N ? static_cast<uint32_t>(FRandom() % N) : 0; }

    int32_t RandomStop() {
        const std::vector<int32_t> stops = ClusterStops(FHost.Doc);
        // the end position is the caret after the last paragraph mark: not a caret place
        return stops[Below(static_cast<uint32_t>(stops.size() - 1))];
    }

    void RandomSelection() {
        const int32_t a = RandomStop();
        // One time in three the selection is empty, a plain caret. Otherwise the ends come in
        // either order, so 9 and 4 become start 4, length 5.
        const int32_t b = Below(3) == 0 ? a : RandomStop();
        FHost.Manager.SetSelection(std::min(a, b), std::abs(b - a));
        FLog << "  selection " << std::min(a, b) << "+" << std::abs(b - a) << "\n";
    }

    std::u16string RandomText() {
        // Pieces such as U+064E are combining marks: inserted behind a letter, they join its
        // cluster instead of starting one, so an insertion can move the boundaries the caret has
        // to respect.
        static const char16_t* const pieces[] = {u"a",      u"b",      u" ",          u"e\u0301",
                                                 u"\u0644", u"\u0627", u"\U0001F600", u"\U0001F1EB\U0001F1F7",
                                                 u"xyz",    u"\u064E"};
        std::u16string text;
        for (uint32_t n = 1 + Below(3); n > 0; --n)
            text += pieces[Below(std::size(pieces))];
        return text;
    }

    void PastePlain(const std::u16string& Text) {
        // Anything left from an earlier RTF paste has to go, or both formats would be on the
        // clipboard at once.
        FHost.Clipboard->Data.clear();
        FHost.Clipboard->Data[std::string(CF_PLAIN_TEXT_UTF8)] = KTStr::ToUTF8(Text);
        FHost.Manager.PasteFromClipboard();
    }

    // Each of the twelve numbers picks one kind of edit, 11 being the default branch. Every draw
    // advances the shared generator, so a new case or an extra draw changes the edits that the
    // seeds produce.
    std::string RandomEdit() {
        TaeInputManager& m = FHost.Manager;
        switch (Below(12)) {
        case 0:
            RandomSelection();
            m.InsertText(RandomText());
            return "type";
        case 1:
            RandomSelection();
            m.InsertNewline(false);
            return "enter";
        case 2:
            RandomSelection();
            m.BackspaceWholeCharacter();
            return "backspace";
        case 3:
            RandomSelection();
            m.Delete();
            return "delete";
        case 4:
            RandomSelection();
            m.DeleteWordForward();
            return "ctrl+delete";
        case 5:
            RandomSelection();
            PastePlain(Below(2) ? RandomText() : RandomText() + u"\r\n" + RandomText());
            return "paste plain";
        case 6: {
            RandomSelection();
            // The RTF must be taken before the second selection replaces the first: one is the
            // source, the other the target.
            const std::u16string rtf = m.SelectedRTF();
            RandomSelection();
            FHost.Clipboard->Data.clear();
            FHost.Clipboard->Data[std::string(CF_RTF)] = KTStr::ToUTF8(rtf);
            m.PasteFromClipboard();
            return "paste rtf";
        }
        case 7:
            RandomSelection();
            m.SetBold(Below(2) == 0);
            return "bold";
        case 8:
            RandomSelection();
            m.SetColor(Below(2) ? 0x0000FF : 0x00FF00);
            return "colour";
        case 9:
            m.SelectAll();
            m.InsertText(RandomText());
            return "select all, type";
        case 10:
            m.SelectAll();
            m.SetItalic(Below(2) == 0);
            return "select all, italic";
        default:
            RandomSelection();
            m.DeleteWordBackward();
            return "ctrl+backspace";
        }
    }

    std::string CheckCaret() {
        const int32_t caret = FHost.Caret();
        if (!OnClusterBoundary(FHost.Doc, caret))
            return "caret " + std::to_string(caret) + " inside a cluster of " + U8(FHost.Doc.Text());
        return {};
    }

    std::string CheckUndoRedo(const std::string& Before, const std::string& After) {
        // An edit without effect, such as setting bold off on text that is not bold, may leave no
        // undo entry, and Undo would then take back an earlier edit.
        if (Before == After)
            return {};
        if (!FHost.Stack->Undo())
            return "nothing to undo";
        if (U8(FHost.RTF()) != Before)
            return "undo gave\n" + U8(FHost.RTF()) + "\nnot\n" + Before;
        if (std::string c = CheckCaret(); !c.empty())
            return "after undo: " + c;
        if (!FHost.Stack->Redo())
            return "nothing to redo";
        if (U8(FHost.RTF()) != After)
            return "redo gave\n" + U8(FHost.RTF()) + "\nnot\n" + After;
        return CheckCaret();
    }

    std::string CheckUndoAllRedoAll(const std::string& Start) {
        const std::string end = U8(FHost.RTF());
        int32_t undone = 0;
        // The increment is never 0 here, so it only counts; the loop ends when CanUndo says so.
        while (FHost.Stack->CanUndo() && ++undone)
            if (!FHost.Stack->Undo())
                return "an undo failed";
        FLog << undone << " undone\n";
        if (U8(FHost.RTF()) != Start)
            return "undo all gave\n" + U8(FHost.RTF()) + "\nnot\n" + Start;
        while (FHost.Stack->CanRedo())
            if (!FHost.Stack->Redo())
                return "a redo failed";
        if (U8(FHost.RTF()) != end)
            return "redo all gave\n" + U8(FHost.RTF()) + "\nnot\n" + end;
        return CheckCaret();
    }

    std::mt19937 FRandom;
    TInputHost FHost;
    std::ostringstream FLog;
};

} // namespace RandomEdits

// A new runner for each call means a new document, undo stack and log, so runs do not affect one
// another.
inline TRandomEditReport RunRandomEdits(uint32_t Seed, int32_t Edits, bool CheckEachEdit) {
    return RandomEdits::TRunner(Seed).Run(Edits, CheckEachEdit);
}
