/*
 * Sets up an editor without a window for the tests. TInputHost owns the parts and links them: Load
 * or LoadRTF fills the document, formats it and only then attaches the manager and gives it the
 * undo stack. When a test undoes or redoes, the stack calls back to UndoAction or RedoAction,
 * which pass the action on to the manager.
 */
#pragma once
// Test support: an input manager attached to a formatted document in the pinned fonts, an undo
// stack whose owner hands the input manager's actions back to it, and a clipboard fake.
#include "base/core/KT.Services.h"
#include "base/core/KT.Utf8.h"
#include "base/undo/KT.UndoStack.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/input/KT.AdvEditInputManager.h"
#include "richtext/rtf/KT.AdvEditRTF.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

inline void UseInputTestFonts() {
    // The static makes the lambda run once per process, however many hosts are built; the cache is
    // cleared after the fonts are switched so that nothing from earlier fonts stays in it.
    static const bool done = [] {
        UsePinnedFonts();
        TaeShapingFont::ClearCache();
        KTServices::Exchange<TktFontLinkTable>(TktFontLinkTable::Build());
        KTServices::Exchange<TktAdvFontFallback>(NewFontFallback(u""));
        return true;
    }();
    (void)done;
}

class TFakeClipboard : public IktClipboard {
public:
    void SetFormats(const TktClipboardFormats& Formats) override {
        // A new copy replaces all formats of the last one, as on a real clipboard.
        Data.clear();
        for (const auto& [format, bytes] : Formats)
            Data[format] = bytes;
    }
    bool HasFormat(std::string_view Format) const override { return Data.count(std::string(Format)) > 0; }
    bool GetFormat(std::string_view Format, std::string& Out) const override {
        auto it = Data.find(std::string(Format));
        // Out keeps its old value when the format is missing.
        if (it == Data.end())
            return false;
        Out = it->second;
        return true;
    }
    std::map<std::string, std::string> Data;
};

// The host: owns document, formatter, input manager and the undo stack.
class TInputHost : public TktUndoObject {
public:
    TInputHost() {
        // The members are already built at this point, but formatting begins in Load, after the
        // fonts are in place.
        UseInputTestFonts();
        Formatter.SetIgnoreAlignment(true);
        Stack = NewUndoStack(UndoAwareRef());
        InitUndoStackInfo(Stack);
        Clipboard = std::make_shared<TFakeClipboard>();
        Manager.SetClipboard(Clipboard);
    }
    // Detaching here happens while the document and formatter the manager points to still exist.
    ~TInputHost() override { Manager.Detach(); }

    // Runs appended in order; U+2029 starts a new paragraph.
    void Load(std::u16string_view Text, float Width = 2000.0f) {
        Doc.Clear();
        TaeTextAttributes a;
        a.SetFont(u"DejaVu Sans");
        a.SetSize(20);
        Doc.AppendText(Text, &a);
        Doc.AddWYSIWYGParagraphIfNeeded();
        Formatter.Format(Doc, Width);
        Manager.Attach(&Doc, &Formatter, false);
        Manager.SetUndoStack(Stack, UndoObjectID());
    }
    void LoadRTF(std::u16string_view RTF, float Width = 2000.0f) {
        TaeRTFParser().RTFToTextData(RTF, &Doc);
        Doc.AddWYSIWYGParagraphIfNeeded();
        Formatter.Format(Doc, Width);
        Manager.Attach(&Doc, &Formatter, false);
        Manager.SetUndoStack(Stack, UndoObjectID());
    }
    std::u16string RTF() const { return TaeRTFParser().TextDataToRTF(Doc); }
    int32_t Caret() const { return Manager.CaretTextPos().TextDataCharIndex(); }

    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override {
        // Actions of another kind are refused with false and do not reach the manager.
        return IsInputManagerUndoAction(Action) && Manager.Undo(Action);
    }
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override {
        return IsInputManagerUndoAction(Action) && Manager.Redo(Action);
    }

    TaeTextData Doc;
    TaeTextFormatterWin Formatter;
    TaeInputManager Manager;
    std::shared_ptr<IktUndoStack> Stack;
    std::shared_ptr<TFakeClipboard> Clipboard;
};
