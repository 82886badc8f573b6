#pragma once
// TktQtClipboard: the editors' clipboard port over the application's system clipboard. Every
// format is offered under its MIME type; the bytes pass unchanged.
#include "richtext/input/KT.AdvEditClipboardIntf.h"

class QMimeData;

class TktQtClipboard : public IktClipboard {
public:
    // The create method the program registers with TktClipboard; null without a GUI application
    // (there is no system clipboard to open).
    static PktClipboard CreateClipBoard();
    void SetFormats(const TktClipboardFormats& Formats) override;
    bool HasFormat(std::string_view Format) const override;
    bool GetFormat(std::string_view Format, std::string& Data) const override;
};

// The payload as MIME data, for the clipboard and for drags; the caller owns the result.
QMimeData* NewMimeData(const TktClipboardFormats& Formats);
