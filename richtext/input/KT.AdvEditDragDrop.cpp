#include "richtext/input/KT.AdvEditDragDrop.h"

#include "base/core/KT.Utf8.h"

#include <charconv>

std::string TktDataObject::GetAsString(std::string_view Format) const {
    for (const auto& [format, bytes] : FFormats)
        if (format == Format)
            return bytes;
    return {};
}

void TktDataObject::SetAsString(std::string_view Format, std::string Value) {
    for (auto& [format, bytes] : FFormats)
        if (format == Format) {
            bytes = std::move(Value);
            return;
        }
    FFormats.emplace_back(std::string(Format), std::move(Value));
}

bool TktDataObject::IsValidType(std::string_view Format) const {
    for (const auto& entry : FFormats)
        if (entry.first == Format)
            return true;
    return false;
}

bool TktDataObject::IsMyData(int64_t SourceID) const {
    const std::string text = GetAsString(CF_CANTORELLIA_SOURCE_ID);
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size())
        id = 0; // not a number, or beyond 64 bits
    return id != 0 && id == SourceID;
}

TktDataObject NewTextDragData(const std::u16string& PlainText, const std::u16string& RTFText,
                              int64_t SourceID) {
    TktDataObject data;
    data.SetAsString(CF_PLAIN_TEXT_UTF8, KTStr::ToUTF8(PlainText));
    data.SetAsString(CF_CANTORELLIA_SOURCE_ID, std::to_string(SourceID));
    data.SetAsString(CF_RTF, KTStr::ToUTF8(RTFText));
    return data;
}

bool TaeDropHandler::Acceptable(const TktDataObject& DataObject) const {
    const TaeTextFormatterWin* formatter = FInputManager.TextFormatter();
    return !FInputManager.ReadOnly() && !FInputManager.DisallowUserEdit() && formatter &&
           formatter->Formatted() &&
           (DataObject.IsValidType(CF_PLAIN_TEXT_UTF8) || DataObject.IsValidType(CF_RTF));
}

bool TaeDropHandler::DragEnter(const TktDataObject&, const TPointF& pt) {
    FInputManager.UpdateDropPoint(pt);
    return true;
}

bool TaeDropHandler::DragOver(const TktDataObject& DataObject, const TPointF& pt, TDragOperation& Operation) {
    if (!Acceptable(DataObject)) {
        Operation = TDragOperation::None;
        return false;
    }
    Operation = DataObject.IsMyData(FInputManager.SourceID()) ? TDragOperation::Move : TDragOperation::Copy;
    FInputManager.UpdateDropPoint(pt);
    return true;
}

void TaeDropHandler::DragLeave() {
    FInputManager.ClearDropPoint();
}

bool TaeDropHandler::DragDrop(const TktDataObject& DataObject, const TPointF&) {
    if (!Acceptable(DataObject) || !FInputManager.DropPointValid()) {
        FInputManager.ClearDropPoint();
        return false;
    }
    if (DataObject.IsMyData(FInputManager.SourceID()))
        FInputManager.MoveSelectionToDropPoint();
    else if (DataObject.IsValidType(CF_RTF))
        FInputManager.DropData(KTStr::FromUTF8OrWindows1252(DataObject.GetAsString(CF_RTF)), true, true);
    else
        FInputManager.DropData(KTStr::FromUTF8(DataObject.GetAsString(CF_PLAIN_TEXT_UTF8)), false, true);
    FInputManager.ClearDropPoint();
    return true;
}
