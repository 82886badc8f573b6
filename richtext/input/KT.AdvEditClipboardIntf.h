#pragma once
// IktClipboard: the clipboard as the editors see it, a set of formats named by MIME type, each
// holding bytes. The platform's clipboard implements it above the widget layer; tests use a fake.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view CF_PLAIN_TEXT_UTF8 = "text/plain;charset=utf-8";
inline constexpr std::string_view CF_RTF = "text/rtf";
inline constexpr std::string_view CF_URI_LIST = "text/uri-list";
// Our own formats: the source editor's id, so a drop can tell its own editor.
inline constexpr std::string_view CF_CANTORELLIA_SOURCE_ID = "application/x-cantorellia-source-id";

// One clipboard or drag payload: format and bytes, in the order offered.
using TktClipboardFormats = std::vector<std::pair<std::string, std::string>>;

class IktClipboard {
public:
    virtual ~IktClipboard() = default;
    // Replaces the whole content.
    virtual void SetFormats(const TktClipboardFormats& Formats) = 0;
    virtual bool HasFormat(std::string_view Format) const = 0;
    // False when the format is absent.
    virtual bool GetFormat(std::string_view Format, std::string& Data) const = 0;
};
using PktClipboard = std::shared_ptr<IktClipboard>;
