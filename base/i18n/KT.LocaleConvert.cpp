#include "base/i18n/KT.LocaleConvert.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

bool IsAsciiLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

bool IsAsciiAlnum(char16_t C) {
    return IsAsciiLetter(C) || (C >= u'0' && C <= u'9');
}

// The run of ASCII letters and digits that starts at Pos (at most S's length).
std::u16string_view AlnumRun(std::u16string_view S, size_t Pos) {
    size_t end = Pos;
    while (end < S.size() && IsAsciiAlnum(S[end]))
        ++end;
    return S.substr(Pos, end - Pos);
}

struct TWindowsLocaleName {
    std::u16string_view Language, Script, Region, Sort;
};

// The part after Separator at Pos when it is a non-empty alphanumeric run; Pos moves past it.
std::u16string_view TakeRun(std::u16string_view S, size_t& Pos, char16_t Separator) {
    if (Pos >= S.size() || S[Pos] != Separator)
        return {};
    std::u16string_view run = AlnumRun(S, Pos + 1);
    if (!run.empty())
        Pos += 1 + run.size();
    return run;
}

// A script is "-" and exactly four letters that no further letter or digit follows.
std::u16string_view TakeScript(std::u16string_view S, size_t& Pos) {
    constexpr size_t Length = 4;
    if (Pos + 1 + Length > S.size() || S[Pos] != u'-')
        return {};
    std::u16string_view script = S.substr(Pos + 1, Length);
    const size_t after = Pos + 1 + Length;
    if (!std::all_of(script.begin(), script.end(), IsAsciiLetter) ||
        (after < S.size() && IsAsciiAlnum(S[after])))
        return {};
    Pos = after;
    return script;
}

// Reads language, script, region and sort from the start of Name; characters after them are
// ignored. False when Name does not start with a language.
bool ParseWindowsName(std::u16string_view Name, TWindowsLocaleName& Parts) {
    Parts.Language = AlnumRun(Name, 0);
    if (Parts.Language.empty())
        return false;
    size_t pos = Parts.Language.size();
    Parts.Script = TakeScript(Name, pos);
    Parts.Region = TakeRun(Name, pos, u'-');
    Parts.Sort = TakeRun(Name, pos, u'_');
    return true;
}

// Windows sort names that ICU calls otherwise.
std::u16string_view IcuCollation(std::u16string_view Sort) {
    if (Sort == u"phoneb")
        return u"phonebook";
    if (Sort == u"radstr")
        return u"unihan";
    return Sort;
}

void AppendPart(std::u16string& Id, std::u16string_view Part) {
    if (!Part.empty())
        Id.append(u"_").append(Part);
}

// glibc's script modifiers ("sr_RS@latin") and the ICU scripts they name.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 3> PosixScripts{{
    {u"latin", u"Latn"},
    {u"cyrillic", u"Cyrl"},
    {u"devanagari", u"Deva"},
}};

std::u16string_view PosixScript(std::u16string_view Modifier) {
    for (const auto& [modifier, script] : PosixScripts)
        if (modifier == Modifier)
            return script;
    return {};
}

} // namespace

namespace LocaleConvert {

std::u16string FromWindows(std::u16string_view LocaleName) {
    if (LocaleName.empty())
        return u"root";
    TWindowsLocaleName parts;
    if (!ParseWindowsName(LocaleName, parts)) {
        ReportAndFree(EInvalidArgumentException(u"LocaleConvert.FromWindows", u"LocaleName",
                                                u"not a Windows locale name"));
        return {};
    }
    std::u16string id(parts.Language);
    AppendPart(id, parts.Script);
    AppendPart(id, parts.Region);
    if (!parts.Sort.empty())
        id.append(u"@collation=").append(IcuCollation(parts.Sort));
    return id;
}

std::u16string FromPosix(std::u16string_view LocaleName) {
    const size_t at = LocaleName.find(u'@');
    const std::u16string_view modifier = at == std::u16string_view::npos ? u"" : LocaleName.substr(at + 1);
    const std::u16string_view name = LocaleName.substr(0, std::min(LocaleName.find(u'.'), at));
    if (name.empty() || name == u"C" || name == u"POSIX")
        return u"root";
    const size_t underscore = name.find(u'_');
    std::u16string id(name.substr(0, underscore));
    AppendPart(id, PosixScript(modifier));
    if (underscore != std::u16string_view::npos)
        AppendPart(id, name.substr(underscore + 1));
    return id;
}

} // namespace LocaleConvert
