#include "base/ui/KT.ShortCutText.h"

#include <algorithm>
#include <vector>

namespace {

bool IsSpace(char16_t C) {
    return C <= u' ';
}

std::u16string_view TrimView(std::u16string_view S) {
    while (!S.empty() && IsSpace(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsSpace(S.back()))
        S.remove_suffix(1);
    return S;
}

std::vector<std::u16string_view> SplitCommas(std::u16string_view List) {
    std::vector<std::u16string_view> items;
    size_t start = 0;
    while (true) {
        const size_t comma = List.find(u',', start);
        items.push_back(
            TrimView(List.substr(start, comma == std::u16string_view::npos ? List.npos : comma - start)));
        if (comma == std::u16string_view::npos)
            return items;
        start = comma + 1;
    }
}

std::u16string Decimal(uint32_t V) {
    std::u16string s;
    do {
        s.insert(s.begin(), char16_t(u'0' + V % 10));
        V /= 10;
    } while (V);
    return s;
}

// The name a key code shows in a shortcut text; empty for a code without one.
std::u16string KeyName(uint8_t Code) {
    if ((Code >= u'0' && Code <= u'9') || (Code >= u'A' && Code <= u'Z'))
        return std::u16string(1, char16_t(Code));
    if (Code >= 96 && Code <= 105)
        return std::u16string(1, char16_t(u'0' + Code - 96));
    if (Code >= 112 && Code <= 135)
        return u"F" + Decimal(Code - 111);
    switch (Code) {
    case 8:
        return u"BkSp";
    case 9:
        return u"Tab";
    case 13:
        return u"Enter";
    case 27:
        return u"Esc";
    case 32:
        return u"Space";
    case 33:
        return u"PgUp";
    case 34:
        return u"PgDn";
    case 35:
        return u"End";
    case 36:
        return u"Home";
    case 37:
        return u"Left";
    case 38:
        return u"Up";
    case 39:
        return u"Right";
    case 40:
        return u"Down";
    case 45:
        return u"Ins";
    case 46:
        return u"Del";
    case 106:
        return u"*";
    case 107:
        return u"+";
    case 109:
        return u"-";
    case 110:
        return u".";
    case 111:
        return u"/";
    case 186:
        return u";";
    case 187:
        return u"=";
    case 188:
        return u",";
    case 189:
        return u"-";
    case 190:
        return u".";
    case 191:
        return u"/";
    case 192:
        return u"`";
    case 219:
        return u"[";
    case 220:
        return u"\\";
    case 221:
        return u"]";
    case 222:
        return u"'";
    default:
        return {};
    }
}

// The framework's form: modifier names in the order Shift, Ctrl, Alt, Cmd, then the key name;
// empty when the key has no name.
std::u16string FrameworkText(TShortCut S) {
    const std::u16string name = KeyName(static_cast<uint8_t>(S & 0xFF));
    if (name.empty())
        return {};
    std::u16string t;
    if (S & scShift)
        t += u"Shift+";
    if (S & scCtrl)
        t += u"Ctrl+";
    if (S & scAlt)
        t += u"Alt+";
    if (S & scCommand)
        t += u"Cmd+";
    return t + name;
}

std::u16string Upper(std::u16string S) {
    for (char16_t& c : S)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return S;
}

bool SameIgnoringCase(std::u16string_view A, std::u16string_view B) {
    return A.size() == B.size() && Upper(std::u16string(A)) == Upper(std::u16string(B));
}

void ReplaceLastChar(std::u16string& S, char16_t C, const char16_t* By) {
    if (!S.empty() && S.back() == C)
        S.replace(S.size() - 1, 1, By);
}

} // namespace

TShortCut ShortCutFromText(std::u16string_view Text) {
    const size_t dash = Text.find(u'-');
    std::u16string_view mods, code = Text;
    if (dash != std::u16string_view::npos)
        mods = Text.substr(0, dash), code = Text.substr(dash + 1);
    TShortCut s = 0;
    for (char16_t c : mods)
        s |= c == u'C' ? scCtrl : c == u'A' ? scAlt : c == u'S' ? scShift : c == u'M' ? scCommand : 0;
    // An integer: optional sign and decimal digits, nothing else.
    std::u16string_view digits = code;
    bool negative = false;
    if (!digits.empty() && (digits[0] == u'-' || digits[0] == u'+'))
        negative = digits[0] == u'-', digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return s;
    uint64_t v = 0;
    for (char16_t c : digits)
        v = v * 10 + (c - u'0');
    if (v > 0xFFFFFFFFull)
        return s;
    const uint32_t n = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
    return static_cast<TShortCut>(s | (n & 0xFFFF));
}

std::u16string ShortCutToSettingText(TShortCut ShortCut) {
    std::u16string t;
    if (ShortCut & scCtrl)
        t += u'C';
    if (ShortCut & scAlt)
        t += u'A';
    if (ShortCut & scShift)
        t += u'S';
    if (ShortCut & scCommand)
        t += u'M';
    if (!t.empty())
        t += u'-';
    return t + Decimal(ShortCut & 0xFF);
}

std::u16string ShortCutToKeyText(TShortCut ShortCut) {
    const uint8_t code = ShortCut & 0xFF;
    std::u16string t;
    if (code == 16 || code == 17 || code == 18 || code == 61 || code == 62) {
        if (ShortCut & scShift)
            t += u"Shift+";
        if (ShortCut & scCtrl)
            t += u"Ctrl+";
        if (ShortCut & scAlt)
            t += u"Alt+";
        return Upper(t);
    }
    t = FrameworkText(ShortCut);
    if (code >= 96 && code <= 105) {
        const size_t plus = t.rfind(u'+');
        t.insert(plus == std::u16string::npos ? 0 : plus + 1, u"NUM ");
    }
    ReplaceLastChar(t, u',', u"COMMA");
    ReplaceLastChar(t, u'+', u"PLUS");
    ReplaceLastChar(t, u'-', u"MINUS");
    return Upper(t);
}

std::u16string ShortCutTextToKeyText(std::u16string_view Text) {
    return ShortCutToKeyText(ShortCutFromText(Text));
}

std::u16string ShortCutListToKeyText(std::u16string_view List) {
    std::u16string out;
    if (TrimView(List).empty())
        return out;
    for (std::u16string_view item : SplitCommas(List)) {
        if (!out.empty())
            out += u", ";
        out += ShortCutTextToKeyText(item);
    }
    return out;
}

bool IsShortCutSettingText(std::u16string_view Text) {
    if (Text.empty())
        return false;
    if (Text.size() == 1 && Text[0] >= u'0' && Text[0] <= u'7')
        return false;
    const size_t dash = Text.find(u'-');
    if (dash == Text.size() - 1)
        return false;
    const std::u16string_view mods = dash == Text.npos ? std::u16string_view() : Text.substr(0, dash);
    const std::u16string_view code = dash == Text.npos ? Text : Text.substr(dash + 1);
    return std::all_of(mods.begin(), mods.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; }) &&
           std::all_of(code.begin(), code.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string KeyTextToShortCutText(std::u16string_view Text) {
    if (Text.empty())
        return {};
    static constexpr TShortCut Combos[] = {0,
                                           scCtrl,
                                           scAlt,
                                           scShift,
                                           scCtrl | scAlt,
                                           scCtrl | scShift,
                                           scAlt | scShift,
                                           scCtrl | scAlt | scShift};
    for (TShortCut mods : Combos)
        for (uint32_t code = 1; code <= 255; ++code) {
            const TShortCut s = static_cast<TShortCut>(mods | code);
            if (SameIgnoringCase(ShortCutToKeyText(s), Text))
                return ShortCutToSettingText(s);
        }
    return {};
}

std::u16string NormalizeShortCutList(std::u16string_view List) {
    const std::vector<std::u16string_view> items = SplitCommas(List);
    if (std::all_of(items.begin(), items.end(),
                    [](std::u16string_view i) { return IsShortCutSettingText(i); }))
        return std::u16string(List);
    std::vector<std::u16string> kept;
    for (std::u16string_view item : items) {
        if (item == u"0")
            continue;
        std::u16string t = IsShortCutSettingText(item) ? std::u16string(item) : KeyTextToShortCutText(item);
        if (!t.empty() && std::find(kept.begin(), kept.end(), t) == kept.end())
            kept.push_back(std::move(t));
    }
    std::u16string out;
    for (const std::u16string& t : kept)
        out += (out.empty() ? u"" : u",") + t;
    return out;
}

bool ShortCutTextInList(std::u16string_view Text, std::u16string_view List) {
    if (Text == List)
        return true;
    List = TrimView(List);
    if (Text.empty())
        return false;
    size_t from = 0;
    while (from <= List.size()) {
        const size_t p = List.find(Text, from);
        if (p == List.npos)
            return false;
        const size_t end = p + Text.size();
        const bool startOk = p == 0 || List[p - 1] == u' ' || List[p - 1] == u',' || List[p - 1] == u'G';
        const bool endOk = end == List.size() || List[end] == u' ' || List[end] == u',';
        if (startOk && endOk)
            return true;
        const size_t comma = List.find(u',', p);
        if (comma == List.npos)
            return false;
        from = comma + 1;
    }
    return false;
}

bool HotKeyInList(TShortCut ShortCut, std::u16string_view List) {
    const std::u16string text = ShortCutToSettingText(ShortCut);
    size_t start = 0;
    while (start < List.size()) {
        size_t end = start;
        while (end < List.size() && List[end] != u',' && List[end] != u' ')
            ++end;
        if (List.substr(start, end - start) == text)
            return true;
        start = end + 1;
    }
    return false;
}

TShortCut KeyToShortCut(uint16_t Key, char16_t KeyChar, uint8_t Shift) {
    uint32_t code = Key;
    if (code == 0) {
        if (KeyChar >= u'a' && KeyChar <= u'z')
            code = KeyChar - 32;
        else if ((KeyChar >= u'A' && KeyChar <= u'Z') || (KeyChar >= u'0' && KeyChar <= u'9') ||
                 KeyChar == u' ')
            code = KeyChar;
    }
    if (Shift & ssShift)
        code |= scShift;
    if (Shift & ssCtrl)
        code |= scCtrl;
    if (Shift & ssAlt)
        code |= scAlt;
    if (Shift & ssCommand)
        code |= scCommand;
    return static_cast<TShortCut>(code);
}
