#pragma once
// Drag data and the drop-target logic of one input manager. TktDataObject is the platform-neutral
// payload of a drag (formats by MIME type, as on the clipboard); the widget layer converts it to and
// from its own. TaeDropHandler decides what a drag over an editor may do and performs the drop.
#include "richtext/input/KT.AdvEditInputManager.h"

#include <cstdint>
#include <string>

enum class TDragOperation : uint8_t { None, Move, Copy, Link };

class TktDataObject {
public:
    TktDataObject() = default;
    explicit TktDataObject(TktClipboardFormats Formats) : FFormats(std::move(Formats)) {}

    const TktClipboardFormats& Formats() const { return FFormats; }
    // The empty string when the format is absent.
    std::string GetAsString(std::string_view Format) const;
    void SetAsString(std::string_view Format, std::string Value);
    bool IsValidType(std::string_view Format) const;
    // The data came from the editor whose source id is SourceID (0 never matches).
    bool IsMyData(int64_t SourceID) const;

private:
    TktClipboardFormats FFormats;
};

// The payload of a drag out of an editor: plain text, RTF and the editor's source id.
TktDataObject NewTextDragData(const std::u16string& PlainText, const std::u16string& RTFText,
                              int64_t SourceID);

class TaeDropHandler {
public:
    explicit TaeDropHandler(TaeInputManager& AInputManager) : FInputManager(AInputManager) {}

    TaeInputManager& InputManager() const { return FInputManager; }
    bool DragEnter(const TktDataObject& DataObject, const TPointF& pt);
    bool DragOver(const TktDataObject& DataObject, const TPointF& pt, TDragOperation& Operation);
    void DragLeave();
    bool DragDrop(const TktDataObject& DataObject, const TPointF& pt);

private:
    bool Acceptable(const TktDataObject& DataObject) const;

    TaeInputManager& FInputManager;
};
