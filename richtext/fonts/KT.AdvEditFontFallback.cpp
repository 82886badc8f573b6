#include "richtext/fonts/KT.AdvEditFontFallback.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "richtext/fonts/KT.AdvEditFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace {

struct TDefaultFallback {
    std::u16string_view Face;
    std::initializer_list<std::u16string_view> Blocks;
};

// The built-in faces by block; the 113 blocks not named here have none. Emoji take an outline
// face: colour emoji faces have no outlines to draw.
const TDefaultFallback DefaultFallbacks[] = {
    {u"Arial",
     {u"Latin Extended-B",
      u"IPA Extensions",
      u"Spacing Modifier Letters",
      u"Greek and Coptic",
      u"Cyrillic",
      u"Cyrillic Supplement",
      u"Armenian",
      u"Arabic",
      u"Arabic Supplement",
      u"Combining Diacritical Marks Extended",
      u"Combining Diacritical Marks Supplement",
      u"Latin Extended Additional",
      u"Greek Extended",
      u"General Punctuation",
      u"Superscripts and Subscripts",
      u"Currency Symbols",
      u"Control Pictures",
      u"Optical Character Recognition",
      u"Enclosed Alphanumerics",
      u"Box Drawing",
      u"Block Elements",
      u"Geometric Shapes",
      u"Miscellaneous Symbols",
      u"Dingbats",
      u"Latin Extended-C",
      u"Lisu",
      u"Cyrillic Extended-B",
      u"Latin Extended-D",
      u"Alphabetic Presentation Forms",
      u"Arabic Presentation Forms-A",
      u"Vertical Forms",
      u"Small Form Variants",
      u"Arabic Presentation Forms-B",
      u"Halfwidth and Fullwidth Forms"}},
    {u"Arial Unicode MS",
     {u"Combining Diacritical Marks", u"Hiragana", u"Katakana", u"Bopomofo", u"Hangul Compatibility Jamo",
      u"Kanbun", u"Hangul Syllables", u"CJK Compatibility Ideographs", u"CJK Compatibility Forms"}},
    {u"Times New Roman", {u"Hebrew"}},
    {u"Estrangelo Edessa", {u"Syriac"}},
    {u"MV Boli", {u"Thaana"}},
    {u"Microsoft Himalaya", {u"Tibetan"}},
    {u"Mongolian Baiti", {u"Mongolian"}},
    {u"Microsoft Tai Le", {u"Tai Le"}},
    {u"Microsoft New Tai Lue", {u"New Tai Lue"}},
    {u"Microsoft PhagsPa", {u"Phags-pa"}},
    {u"Tai Heritage Pro", {u"Tai Viet"}},
    {u"Ebrima",
     {u"NKo", u"Ethiopic", u"Ethiopic Supplement", u"Tifinagh", u"Ethiopic Extended", u"Vai",
      u"Ethiopic Extended-A", u"Osmanya"}},
    {u"Nirmala UI",
     {u"Devanagari", u"Bengali", u"Gurmukhi", u"Gujarati", u"Oriya", u"Tamil", u"Telugu", u"Kannada",
      u"Malayalam", u"Sinhala"}},
    {u"Tahoma", {u"Thai", u"Phonetic Extensions", u"Phonetic Extensions Supplement"}},
    {u"Leelawadee UI", {u"Lao", u"Khmer", u"Khmer Symbols", u"Buginese"}},
    {u"Myanmar Text", {u"Myanmar", u"Myanmar Extended-A"}},
    {u"Sylfaen", {u"Georgian", u"Georgian Supplement"}},
    {u"Malgun Gothic", {u"Hangul Jamo", u"Hangul Jamo Extended-A", u"Hangul Jamo Extended-B"}},
    {u"Gadugi",
     {u"Cherokee", u"Unified Canadian Aboriginal Syllabics",
      u"Unified Canadian Aboriginal Syllabics Extended"}},
    {u"Microsoft Yi Baiti", {u"Yi Syllables", u"Yi Radicals"}},
    {u"Microsoft YaHei", {u"Ideographic Description Characters", u"Katakana Phonetic Extensions"}},
    {u"MingLiU-ExtB", {u"CJK Unified Ideographs Extension B", u"CJK Unified Ideographs Extension C"}},
    {u"Segoe UI Historic",
     {u"Ogham",
      u"Runic",
      u"Glagolitic",
      u"Lycian",
      u"Carian",
      u"Old Italic",
      u"Gothic",
      u"Ugaritic",
      u"Old Persian",
      u"Shavian",
      u"Cypriot Syllabary",
      u"Imperial Aramaic",
      u"Phoenician",
      u"Lydian",
      u"Old South Arabian",
      u"Inscriptional Parthian",
      u"Inscriptional Pahlavi",
      u"Psalter Pahlavi",
      u"Old Turkic",
      u"Old Hungarian",
      u"Cuneiform",
      u"Cuneiform Numbers and Punctuation",
      u"Egyptian Hieroglyphs"}},
    {u"Segoe UI Symbol",
     {u"Braille Patterns", u"Deseret", u"Tai Xuan Jing Symbols", u"Mahjong Tiles", u"Domino Tiles",
      u"Enclosed Alphanumeric Supplement", u"Enclosed Ideographic Supplement"}},
    {u"Cambria Math",
     {u"Letterlike Symbols", u"Number Forms", u"Arrows", u"Mathematical Operators",
      u"Miscellaneous Technical", u"Miscellaneous Mathematical Symbols-A", u"Supplemental Arrows-A",
      u"Supplemental Arrows-B", u"Miscellaneous Mathematical Symbols-B",
      u"Supplemental Mathematical Operators", u"Miscellaneous Symbols and Arrows",
      u"Mathematical Alphanumeric Symbols"}},
    {u"Symbola",
     {u"Miscellaneous Symbols and Pictographs", u"Emoticons", u"Transport and Map Symbols",
      u"Supplemental Symbols and Pictographs"}},
    {u"Microsoft JhengHei",
     {u"CJK Radicals Supplement", u"Kangxi Radicals", u"CJK Symbols and Punctuation", u"Bopomofo Extended",
      u"CJK Strokes", u"Enclosed CJK Letters and Months", u"CJK Compatibility",
      u"CJK Unified Ideographs Extension A", u"Yijing Hexagram Symbols", u"CJK Unified Ideographs"}},
};

bool IsSurrogate(char32_t C) {
    return C >= 0xD800 && C <= 0xDFFF;
}

std::u16string Trimmed(std::u16string_view S) {
    size_t first = 0, last = S.size();
    while (first < last && S[first] <= u' ')
        ++first;
    while (last > first && S[last - 1] <= u' ')
        --last;
    return std::u16string(S.substr(first, last - first));
}

} // namespace

// ---- TktAdvFontFallback ----

void TktAdvFontFallback::Clear() {
    std::lock_guard guard(FCriticalSection);
    for (auto& face : FFallbacks)
        face.clear();
}

void TktAdvFontFallback::Assign(TktAdvFontFallback& Source) {
    if (&Source == this)
        return;
    std::lock_guard guard(FCriticalSection);
    std::lock_guard sourceGuard(Source.FCriticalSection);
    FFallbacks = Source.FFallbacks;
}

void TktAdvFontFallback::AddOrSetDefaultFallbacks() {
    std::lock_guard guard(FCriticalSection);
    for (auto& face : FFallbacks)
        face.clear();
    for (const auto& row : DefaultFallbacks)
        for (const auto name : row.Blocks)
            if (const int32_t block = UnicodeBlockOfName(name); block >= 0)
                FFallbacks[block] = row.Face;
}

void TktAdvFontFallback::AddOrSetFallback(std::u16string_view Script, std::u16string_view Fontname) {
    if (const int32_t block = UnicodeBlockOfName(Script); block >= 0)
        AddOrSetFallback(block, Fontname);
}

void TktAdvFontFallback::AddOrSetFallback(int32_t UnicodeBlock, std::u16string_view Fontname) {
    std::lock_guard guard(FCriticalSection);
    FFallbacks.at(UnicodeBlock) = Fontname;
}

std::u16string TktAdvFontFallback::GetFontFallbackForBlock(int32_t UnicodeBlockIndex) {
    std::lock_guard guard(FCriticalSection);
    return FFallbacks.at(UnicodeBlockIndex);
}

std::u16string TktAdvFontFallback::GetFontFallbackForCodePoint(int32_t CodePoint) {
    const int32_t block = UnicodeBlockOfCodePoint(CodePoint);
    return block < 0 ? std::u16string() : GetFontFallbackForBlock(block);
}

std::u16string TktAdvFontFallback::GetFontFallbackForScript(std::u16string_view Script) {
    const int32_t block = UnicodeBlockOfName(Script);
    return block < 0 ? std::u16string() : GetFontFallbackForBlock(block);
}

void TktAdvFontFallback::AddOrSetFallbacksFromTemplate(const std::vector<std::u16string>& Source) {
    std::lock_guard guard(FCriticalSection);
    for (const auto& line : Source) {
        const size_t colon = line.find(u':');
        // "name:face": a non-empty name before the first colon, something after it.
        if (colon == 0 || colon == std::u16string::npos || colon + 1 >= line.size())
            continue;
        const std::u16string face = Trimmed(std::u16string_view(line).substr(colon + 1));
        if (const int32_t block = UnicodeBlockOfName(Trimmed(std::u16string_view(line).substr(0, colon)));
            block >= 0)
            FFallbacks[block] = face;
    }
}

void TktAdvFontFallback::AddOrSetFallbacksFromTemplateFile(std::u16string_view FileName) {
    if (PathExists(FileName))
        AddOrSetFallbacksFromTemplate(LoadFontSettingsLines(FileName));
}

void TktAdvFontFallback::SaveToTemplate(std::vector<std::u16string>& Dest) {
    SaveUnicodeBlockFontFallbackTemplate(Dest, this);
}

void TktAdvFontFallback::SaveNonDefaultsToTemplate(std::vector<std::u16string>& Dest) {
    TktAdvFontFallback defaults;
    defaults.AddOrSetDefaultFallbacks();
    TktAdvFontFallback changed;
    {
        std::lock_guard guard(FCriticalSection);
        for (int32_t i = 0; i < UnicodeBlockCount; ++i)
            if (!KTStr::Same(FFallbacks[i], defaults.FFallbacks[i], TStrFold::Unicode))
                changed.FFallbacks[i] = FFallbacks[i];
    }
    SaveUnicodeBlockFontFallbackTemplate(Dest, &changed);
}

bool TktAdvFontFallback::SaveNonDefaultsToTemplateFile(std::u16string_view FileName) {
    std::vector<std::u16string> lines;
    SaveNonDefaultsToTemplate(lines);
    return SaveFontSettingsLines(lines, FileName);
}

void TktAdvFontFallback::SaveUnicodeBlockFontFallbackTemplate(std::vector<std::u16string>& Dest,
                                                              TktAdvFontFallback* IncludeFallbacks) {
    Dest.clear();
    for (int32_t i = 0; i < UnicodeBlockCount; ++i) {
        const TUnicodeBlock& block = UnicodeBlock(i);
        if (IsSurrogate(block.First))
            continue;
        std::u16string line(block.Name);
        line += u':';
        if (IncludeFallbacks)
            line += IncludeFallbacks->GetFontFallbackForBlock(i);
        Dest.push_back(std::move(line));
    }
}

// ---- Process-wide tables ----

namespace {

bool LessNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Compare(A, B, TStrFold::Unicode) < 0;
}

std::u16string FamilyOf(FcPattern* Font) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(Font, FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return {};
    return KTStr::FromUTF8(reinterpret_cast<const char*>(family));
}

// The "sans-serif" pattern after the configuration's substitutions; null when out of memory.
FcPattern* DefaultSansPattern() {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::u16string MatchDefaultSans() {
    FcPattern* pattern = DefaultSansPattern();
    if (!pattern)
        return {};
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::u16string face;
    if (match) {
        face = FamilyOf(match);
        FcPatternDestroy(match);
    }
    return face;
}

// The faces fontconfig sorts for the default sans, trimmed to those that add coverage, each once,
// installed ones only, without the base itself.
std::vector<std::u16string> DefaultSansChain(const std::u16string& Base) {
    std::vector<std::u16string> faces;
    FcPattern* pattern = DefaultSansPattern();
    if (!pattern)
        return faces;
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set)
        return faces;
    for (int i = 0; i < set->nfont; ++i) {
        std::u16string face = FamilyOf(set->fonts[i]);
        const auto same = [&](const std::u16string& F) { return KTStr::Same(F, face, TStrFold::Unicode); };
        if (face.empty() || same(Base) || std::any_of(faces.begin(), faces.end(), same) ||
            !TaeFontEnumerator::IsValidFont(face))
            continue;
        faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
    return faces;
}

} // namespace

TktFontLinkTable::TktFontLinkTable(std::vector<TFontLinkEntry> Entries, std::u16string DefaultFace)
    : FEntries(std::move(Entries)), FDefaultFace(std::move(DefaultFace)) {
    std::stable_sort(FEntries.begin(), FEntries.end(), [](const TFontLinkEntry& A, const TFontLinkEntry& B) {
        return LessNoCase(A.BaseFace, B.BaseFace);
    });
}

std::shared_ptr<TktFontLinkTable> TktFontLinkTable::Build() {
    std::u16string base = MatchDefaultSans();
    std::vector<TFontLinkEntry> entries;
    if (!base.empty() && TaeFontEnumerator::IsValidFont(base)) {
        TFontLinkEntry entry{base, DefaultSansChain(base)};
        if (!entry.LinkedFaces.empty())
            entries.push_back(std::move(entry));
    }
    return std::make_shared<TktFontLinkTable>(std::move(entries), std::move(base));
}

int32_t TktFontLinkTable::IndexOfBase(std::u16string_view Face) const {
    const auto it = std::lower_bound(
        FEntries.begin(), FEntries.end(), Face,
        [](const TFontLinkEntry& E, std::u16string_view F) { return LessNoCase(E.BaseFace, F); });
    return it != FEntries.end() && KTStr::Same(it->BaseFace, Face, TStrFold::Unicode)
               ? static_cast<int32_t>(it - FEntries.begin())
               : -1;
}

std::shared_ptr<const TktFontLinkTable> FontLinkTable() {
    return KTServices::Find<TktFontLinkTable>();
}

std::u16string FontLinkDefaultFace() {
    const auto links = FontLinkTable();
    return links && !links->DefaultFace().empty() ? links->DefaultFace() : MatchDefaultSans();
}

std::shared_ptr<TktAdvFontFallback> GlobalFontFallback() {
    return KTServices::Find<TktAdvFontFallback>();
}

std::shared_ptr<TktAdvFontFallback> NewFontFallback(std::u16string_view CustomFontFallbacksFile) {
    auto fallbacks = std::make_shared<TktAdvFontFallback>();
    fallbacks->AddOrSetDefaultFallbacks();
    fallbacks->AddOrSetFallbacksFromTemplateFile(CustomFontFallbacksFile);
    return fallbacks;
}

std::shared_ptr<TktAdvFontFallback> NewFontFallback(const TcrAppPaths& Paths) {
    return NewFontFallback(Paths.FCustomFontFallbacksFile.Text());
}

// ---- TFindFontLinkFallback ----

void TFindFontLinkFallback::Reset() {
    *this = TFindFontLinkFallback();
}

bool TFindFontLinkFallback::StartFontFallbackSearch(const std::u16string& ABaseFont,
                                                    const std::u16string& AText) {
    Reset();
    Text = AText;
    BaseFont = ABaseFont;
    FOpen = true;
    FLinks = FontLinkTable();
    bool result = false;
    if (const auto fallbacks = GlobalFontFallback(); fallbacks && !Text.empty()) {
        if (const int32_t block = UnicodeBlockOfText(Text); block >= 0) {
            FontName = fallbacks->GetFontFallbackForBlock(block);
            result = !FontName.empty();
        }
    }
    if (!result)
        result = NextFontFallback();
    if (!result)
        Reset();
    return result;
}

bool TFindFontLinkFallback::NextFontFallback() {
    if (!FontLinkStarted) {
        FontLinkStarted = true;
        if (StartFontLinkChain())
            return true;
    } else if (LinkListIndex >= 0 && TryNext >= 0 &&
               TryNext < static_cast<int32_t>(FLinks->Entry(LinkListIndex).LinkedFaces.size())) {
        FontName = FLinks->Entry(LinkListIndex).LinkedFaces[TryNext];
        ++TryNext;
        return true;
    }
    // Nothing more to try: the search is closed, whichever way it ran out.
    Reset();
    return false;
}

bool TFindFontLinkFallback::StartFontLinkChain() {
    if (!FLinks || FLinks->Count() == 0)
        return false;
    if (const int32_t own = FLinks->IndexOfBase(BaseFont);
        own >= 0 && !FLinks->Entry(own).LinkedFaces.empty()) {
        LinkListIndex = own;
        TryNext = 1;
        FontName = FLinks->Entry(own).LinkedFaces[0];
        return true;
    }
    // Where the system's chains start at its UI faces, ours starts at the default sans face.
    if (const int32_t chain = FLinks->IndexOfBase(FLinks->DefaultFace()); chain >= 0) {
        LinkListIndex = chain;
        TryNext = 0;
        FontName = FLinks->Entry(chain).BaseFace;
        return true;
    }
    return false;
}
