#include "base/formats/KT.IniText.h"

#include "base/core/KT.Format.h"

#include <algorithm>
#include <iterator>

namespace {

bool HasLineBreak(std::u16string_view S) {
    return S.find_first_of(u"\r\n") != std::u16string_view::npos;
}

[[noreturn]] void RaiseBadName(std::u16string_view What, std::u16string_view Name, std::u16string_view Rule) {
    throw TraceRaise(EIniError(Format(u"Cannot write the %s \"%s\" to an INI file: %s", {What, Name, Rule})));
}

constexpr std::u16string_view Refs[][2] = {{u"&amp;", u"&"}, {u"&#13;", u"\r"}, {u"&#10;", u"\n"}};

// Decodes a quoted value; false when Text is no quoted text with at least one reference.
bool TryDecodeQuoted(std::u16string_view Text, std::u16string& Value) {
    if (Text.size() < 2 || Text.front() != u'"' || Text.back() != u'"')
        return false;
    std::u16string_view body = Text.substr(1, Text.size() - 2);
    if (body.find(u'&') == std::u16string_view::npos)
        return false;
    std::u16string out;
    out.reserve(body.size());
    while (!body.empty()) {
        const size_t amp = body.find(u'&');
        out.append(body.substr(0, amp));
        if (amp == std::u16string_view::npos)
            break;
        body.remove_prefix(amp);
        const auto* ref = std::find_if(std::begin(Refs), std::end(Refs),
                                       [&](const auto& R) { return body.starts_with(R[0]); });
        if (ref == std::end(Refs))
            return false;
        out.append((*ref)[1]);
        body.remove_prefix((*ref)[0].size());
    }
    Value = std::move(out);
    return true;
}

} // namespace

namespace KTIniText {

std::u16string_view Trim(std::u16string_view S) {
    while (!S.empty() && S.front() <= u' ')
        S.remove_prefix(1);
    while (!S.empty() && S.back() <= u' ')
        S.remove_suffix(1);
    return S;
}

void CheckSectionName(std::u16string_view Name, bool EmptyNameHoldsKeys) {
    if (HasLineBreak(Name))
        RaiseBadName(u"section name", Name, u"it holds a line break");
    if (Name.empty() && !EmptyNameHoldsKeys)
        RaiseBadName(u"section name", Name, u"keys under an empty section name are not read");
}

void CheckKey(std::u16string_view Key, bool HashStartsComment) {
    if (HasLineBreak(Key))
        RaiseBadName(u"key", Key, u"it holds a line break");
    if (Key.find(u'=') != std::u16string_view::npos)
        RaiseBadName(u"key", Key, u"it holds \"=\"");
    const std::u16string_view trimmed = Trim(Key);
    const char16_t first = trimmed.empty() ? u'\0' : trimmed.front();
    if (first == u'[' || first == u';' || (HashStartsComment && first == u'#'))
        RaiseBadName(u"key", Key, Format(u"it starts with \"%s\"", {std::u16string(1, first)}));
}

bool IsSectionLine(std::u16string_view Trimmed, std::u16string& Name) {
    if (!Trimmed.starts_with(u'['))
        return false;
    std::u16string_view inner = Trimmed.substr(1);
    if (inner.ends_with(u']'))
        inner.remove_suffix(1);
    Name = Trim(inner);
    return true;
}

std::u16string EncodeValue(std::u16string_view Value) {
    std::u16string ignored;
    if (!HasLineBreak(Value) && !TryDecodeQuoted(Trim(Value), ignored))
        return std::u16string(Value);
    std::u16string text;
    text.reserve(Value.size() + 8);
    text += u'"';
    for (const char16_t c : Value) {
        switch (c) {
        case u'&':
            text += u"&amp;";
            break;
        case u'\r':
            text += u"&#13;";
            break;
        case u'\n':
            text += u"&#10;";
            break;
        default:
            text += c;
        }
    }
    text += u'"';
    return text;
}

std::u16string DecodeValue(std::u16string_view Text) {
    std::u16string value;
    return TryDecodeQuoted(Text, value) ? value : std::u16string(Text);
}

} // namespace KTIniText
