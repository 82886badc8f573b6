/*
 * Decides whether a line of song text is a slide label, such as a verse heading with a number, and
 * keeps the table of known labels with their colours and shortcuts. ParseSlideLabel trims the
 * line, gets a label from LookupLabelInfo and checks that at most a number and a bracketed remark
 * are left over. LookupLabelInfo searches the shared list under its lock and returns a copy the
 * caller owns. FindLabelInfo, SplitSlideLabel and IsSlideLabel run that same parse with different
 * fallbacks.
 */
#include "richtext/song/KT.SongLabels.h"

#include "base/core/KT.Services.h"
#include "base/core/KT.Str.h"
#include "richtext/model/KT.AdvEditUtils.h"
#include "richtext/song/KT.SongSelectParser.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace {

// Makes the list key. Only a to z are folded, so names that differ in the case of another letter
// are separate entries.
std::u16string UpperKey(std::u16string_view Name) {
    std::u16string k(Name);
    for (char16_t& c : k)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return k;
}

bool SameNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Same(A, B, TStrFold::Unicode);
}

int32_t CompareNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Compare(A, B, TStrFold::Unicode);
}

// The start is tried first, and AtStart is left untouched when Word is empty or longer than Text.
// No word boundary is needed: "Tagged" matches "Tag", and ParseSlideLabel has to reject the
// leftover "ged".
bool StartsOrEnds(std::u16string_view Text, std::u16string_view Word, bool* AtStart = nullptr) {
    if (Word.empty() || Word.size() > Text.size())
        return false;
    if (SameNoCase(Text.substr(0, Word.size()), Word)) {
        if (AtStart)
            *AtStart = true;
        return true;
    }
    if (AtStart)
        *AtStart = false;
    return SameNoCase(Text.substr(Text.size() - Word.size()), Word);
}

// One byte moved from Base toward C by 165/256, rounding down.
uint32_t DarkByte(int32_t C, int32_t Base) {
    // C = 0 with Base = 54 gives d = -8910. Plain division would give -34, so the negative branch
    // rounds down to -35 and the result is 19.
    const int32_t d = 165 * (C - Base);
    return static_cast<uint32_t>(Base + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
}

TAlphaColor DarkColor(TAlphaColor C) {
    // Keeps a colour of 0 as it is; the formula would turn it into 0x00131313. White becomes
    // 0xA4B7B7B7, as alpha moves toward 0 and the other bytes toward 0x36.
    if (C == 0)
        return 0;
    const uint32_t b = DarkByte(C & 0xFF, 0x36), g = DarkByte((C >> 8) & 0xFF, 0x36),
                   r = DarkByte((C >> 16) & 0xFF, 0x36), a = DarkByte(C >> 24, 0);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Goes by Unicode class, so a no-break space counts, but a tab is a control character and does
// not.
bool IsSeparator(char16_t C) {
    const int8_t t = u_charType(C);
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

bool IsNumberChar(char16_t C) {
    const int8_t t = u_charType(C);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// The first closing bracket that closes the latest opening one of its kind becomes one space.
void RemoveFirstBracketed(std::u16string& Rest) {
    size_t open = std::u16string::npos;
    for (size_t i = 0; i < Rest.size(); ++i) {
        const char16_t c = Rest[i];
        if (c == u'(' || c == u'[' || c == u'{') {
            open = i;
            continue;
        }
        const char16_t opener = c == u')' ? u'(' : c == u']' ? u'[' : c == u'}' ? u'{' : 0;
        // A closer of another kind is skipped. In "(a [b])" the latest opener is the square one,
        // so just "[b]" goes and the round pair stays.
        if (opener && open != std::u16string::npos && Rest[open] == opener) {
            // The space keeps the neighbours apart: "1(x)2" becomes "1 2", not "12".
            Rest.replace(open, i - open + 1, u" ");
            return;
        }
    }
}

class TListLock {
public:
    explicit TListLock(TcrLabelInfos& L) : FL(L), FList(L.LockList()) {}
    ~TListLock() { FL.UnLockList(); }
    TcrLabelInfos::TList& List() { return FList; }

private:
    TcrLabelInfos& FL;
    TcrLabelInfos::TList& FList;
};

} // namespace

TcrLabelInfo::TcrLabelInfo(std::u16string_view ALabelName, TAlphaColor BKColor, TAlphaColor TXColor,
                           TAlphaColor BKColorDK, TAlphaColor TXColorDK, std::u16string_view AShortCut)
    : FBKColor{BKColor, BKColorDK}, FTXColor{TXColor, TXColorDK}, LabelName(ALabelName), ShortCut(AShortCut) {
}

void TcrLabelInfo::SetColors(TAlphaColor BKColor, TAlphaColor TXColor, TAlphaColor BKColorDK,
                             TAlphaColor TXColorDK) {
    FBKColor[0] = BKColor, FBKColor[1] = BKColorDK, FTXColor[0] = TXColor, FTXColor[1] = TXColorDK;
}

// The lock is still held on return; the same thread must call UnLockList once per call and leave
// the list alone afterwards.
TcrLabelInfos::TList& TcrLabelInfos::LockList() {
    FLock.lock();
    return FList;
}

void TcrLabelInfos::UnLockList() {
    FLock.unlock();
}

void TcrLabelInfos::TakeList(TcrLabelInfos& Src) {
    if (&Src == this)
        return;
    // Takes both locks in one step, so two lists copying from each other at the same time cannot
    // deadlock.
    std::scoped_lock lock(FLock, Src.FLock);
    FList = std::move(Src.FList);
    Src.FList = TList();
    FChorusShortCut = Src.FChorusShortCut, FVerseShortCut = Src.FVerseShortCut,
    FSlideShortCut = Src.FSlideShortCut;
}

void TcrLabelInfos::Assign(TcrLabelInfos& Src) {
    if (&Src == this)
        return;
    std::scoped_lock lock(FLock, Src.FLock);
    FList.clear();
    for (const auto& [key, label] : Src.FList)
        FList.emplace(key, std::make_unique<TcrLabelInfo>(*label));
    FChorusShortCut = Src.FChorusShortCut, FVerseShortCut = Src.FVerseShortCut,
    FSlideShortCut = Src.FSlideShortCut;
}

// Matches the whole name, ignoring the case of a to z, and gives the caller its own copy or null.
PcrLabelInfo TcrLabelInfos::CreateLabelInfo(std::u16string_view LabelName) {
    std::lock_guard lock(FLock);
    const auto it = FList.find(UpperKey(LabelName));
    return it == FList.end() ? nullptr : std::make_unique<TcrLabelInfo>(*it->second);
}

void TcrLabelInfos::AddLabelInfo(std::u16string_view LabelName, TAlphaColor BKColor, TAlphaColor TXColor,
                                 TAlphaColor BKColorDK, TAlphaColor TXColorDK, std::u16string_view ShortCut) {
    const std::u16string shortCut = NormalizeShortCutList(ShortCut);
    std::lock_guard lock(FLock);
    const std::u16string key = UpperKey(LabelName);
    auto it = FList.find(key);
    if (it != FList.end()) {
        // The entry is changed in place, so pointers handed out by ToArray stay valid.
        it->second->SetColors(BKColor, TXColor, BKColorDK, TXColorDK);
        it->second->ShortCut = shortCut;
    } else {
        FList.emplace(key,
                      std::make_unique<TcrLabelInfo>(key, BKColor, TXColor, BKColorDK, TXColorDK, shortCut));
    }
    // Only the first shortcut of the list is remembered for these labels; with no comma, find
    // gives npos and substr takes the whole text.
    const TShortCut first = ShortCutFromText(std::u16string_view(shortCut).substr(0, shortCut.find(u',')));
    if (TktSongSelectParserLib::CompareLabel(u"CHORUS", key))
        FChorusShortCut = first;
    else if (TktSongSelectParserLib::CompareLabel(u"VERSE", key))
        FVerseShortCut = first;
    else if (TktSongSelectParserLib::CompareLabel(u"SLIDE", key))
        FSlideShortCut = first;
}

std::vector<std::pair<std::u16string, const TcrLabelInfo*>>
TcrLabelInfos::ToArray(TcrLabelInfoSortFlag SortFlag) {
    // The lock ends with this call, but the returned pointers still belong to the list. A caller
    // must hold LockList around their use if other threads may change it.
    std::lock_guard lock(FLock);
    std::vector<std::pair<std::u16string, const TcrLabelInfo*>> items;
    items.reserve(FList.size());
    for (const auto& [key, label] : FList)
        items.emplace_back(key, label.get());
    if (SortFlag == TcrLabelInfoSortFlag::lisfNone)
        return items;
    const bool largestFirst = SortFlag == TcrLabelInfoSortFlag::lisfLargestFirst;
    // Names that begin with an angle bracket go last. With largest first, PRE-CHORUS comes before
    // CHORUS, which matters because the line "Pre-Chorus" also ends in "Chorus" and
    // LookupLabelInfo takes the first match.
    std::stable_sort(items.begin(), items.end(), [&](const auto& A, const auto& B) {
        const bool sa = !A.first.empty() && A.first[0] == u'<', sb = !B.first.empty() && B.first[0] == u'<';
        if (sa != sb)
            return sb;
        if (largestFirst && A.first.size() != B.first.size())
            return A.first.size() > B.first.size();
        return CompareNoCase(A.first, B.first) < 0;
    });
    return items;
}

TShortCut TcrLabelInfos::ChorusShortCut() const {
    std::lock_guard lock(FLock);
    return FChorusShortCut;
}

TShortCut TcrLabelInfos::VerseShortCut() const {
    std::lock_guard lock(FLock);
    return FVerseShortCut;
}

TShortCut TcrLabelInfos::SlideShortCut() const {
    std::lock_guard lock(FLock);
    return FSlideShortCut;
}

TAlphaColor TcrLabelInfos::GetBKColorDK(TAlphaColor BKColor) {
    return DarkColor(BKColor);
}

TAlphaColor TcrLabelInfos::GetTXColorDK(TAlphaColor TXColor) {
    return DarkColor(TXColor);
}

std::shared_ptr<TcrLabelInfos> GlobalLabelInfos() {
    return KTServices::Find<TcrLabelInfos>();
}

void AddDefaultLabelInfos(TcrLabelInfos& List) {
    struct TDefault {
        const char16_t* Name;
        TAlphaColor BK, TX;
        const char16_t* ShortCut;
    };
    static constexpr TDefault Defaults[] = {
        {u"Verse", 0xFF3366FF, 0xFFFFFFFF, u"86"},        {u"Chorus", 0xFF993366, 0xFFFFFFFF, u"67"},
        {u"Pre-Chorus", 0xFF993366, 0xFFFFFFFF, u"82"},   {u"Bridge", 0xFF800080, 0xFFFFFFFF, u"66, 110"},
        {u"Tag", 0xFF800080, 0xFFFFFFFF, u"84, 110"},     {u"End", 0xFF000080, 0xFFFFFFFF, u"69, 110"},
        {u"Ending", 0xFF800000, 0xFFFFFFFF, u"69, 110"},  {u"Intro", 0xFF339966, 0xFFFFFFFF, u"73"},
        {u"Introduction", 0xFF339966, 0xFFFFFFFF, u"73"}, {u"misc", 0xFF3366FF, 0xFFFFFFFF, u"77"},
        {u"slide", 0xFF3366FF, 0xFFFFFFFF, u""},          {u"Interlude", 0xFF3366FF, 0xFFFFFFFF, u""},
        {u"Vamp", 0xFF3366FF, 0xFFFFFFFF, u""},           {u"<scripture>", 0xFF8C0000, 0xFFFFFFFF, u"83"},
        {u"<other>", 0xFF3366FF, 0xFFFFFFFF, u""},        {u"<empty>", 0, 0xFF000000, u""},
    };
    // On a filled list, entries of the same name get these colours and shortcuts, and the others
    // stay.
    for (const TDefault& d : Defaults)
        List.AddLabelInfo(d.Name, d.BK, d.TX, TcrLabelInfos::GetBKColorDK(d.BK),
                          TcrLabelInfos::GetTXColorDK(d.TX), d.ShortCut);
}

PcrLabelInfo LookupLabelInfo(std::u16string_view Text, bool WithFallback) {
    if (const auto list = GlobalLabelInfos()) {
        // Held until the copy is made, because items points into the list. ToArray locks again on
        // this thread, so the mutex has to be recursive.
        TListLock lock(*list);
        const auto items = list->ToArray(TcrLabelInfoSortFlag::lisfLargestFirst);
        auto copy = [](const TcrLabelInfo& L, std::u16string_view Name) {
            auto r = std::make_unique<TcrLabelInfo>(L);
            r->LabelName = Name;
            return r;
        };
        for (const auto& [key, label] : items)
            if (StartsOrEnds(Text, key))
                return copy(*label, key);
        // Tried only when no key stands at either end of Text. The copy is named by the word from
        // Text, not by the key, and that word is what ParseSlideLabel then cuts off.
        for (const auto& [key, label] : items)
            if (TktSongSelectParserLib::CompareLabel(key, Text))
                return copy(*label, TktSongSelectParserLib::GetLabel(Text));
    }
    const std::u16string word = TktSongSelectParserLib::GetLabel(Text);
    // With fallback, an unknown word still makes a label, with background 0, white text and no
    // shortcut, even when no list is registered.
    if (!WithFallback || word.empty())
        return nullptr;
    return std::make_unique<TcrLabelInfo>(word, 0, 0xFFFFFFFF, 0, TcrLabelInfos::GetTXColorDK(0xFFFFFFFF),
                                          u"");
}

PcrLabelInfo ParseSlideLabel(std::u16string_view Text, int32_t TemplateStyle, std::u16string& ShortCut,
                             std::u16string& Number, bool WithFallback, bool OtherFallback) {
    ShortCut.clear();
    Number.clear();
    const std::u16string t = TrimParagraphSeparators(Text);
    // Comes before the empty test, so a scripture title gets its label even without text; ShortCut
    // and Number stay empty.
    if (TemplateStyle == ScriptureTitleTemplateStyle)
        return LookupLabelInfo(ScriptureLabelName, WithFallback);
    if (t.empty())
        return nullptr;
    PcrLabelInfo label = LookupLabelInfo(t, WithFallback);
    auto other = [&]() { return OtherFallback ? LookupLabelInfo(OtherLabelName, WithFallback) : nullptr; };
    if (!label)
        return other();
    ShortCut = label->ShortCut;
    bool atStart = false;
    std::u16string rest;
    // "Chorus 2 (x3)" leaves " 2 (x3)", the bracket goes, and Number becomes "2". If the name is
    // at neither end, rest stays empty and the label is accepted without a number.
    if (StartsOrEnds(t, label->LabelName, &atStart))
        rest = atStart ? t.substr(label->LabelName.size()) : t.substr(0, t.size() - label->LabelName.size());
    RemoveFirstBracketed(rest);
    size_t i = 0;
    auto skipSeparators = [&] {
        while (i < rest.size() && IsSeparator(rest[i]))
            ++i;
    };
    skipSeparators();
    if (i < rest.size()) {
        const size_t from = i;
        while (i < rest.size() && IsNumberChar(rest[i]))
            ++i;
        Number = rest.substr(from, i - from);
        skipSeparators();
        // Anything after the number means an ordinary line: "Verse two" leaves "two", so the
        // outputs are cleared again and the match is dropped.
        if (i < rest.size()) {
            ShortCut.clear();
            Number.clear();
            return other();
        }
    }
    return label;
}

PcrLabelInfo FindLabelInfo(std::u16string_view Text, int32_t TemplateStyle, bool WithFallback) {
    std::u16string shortCut, number;
    // The last argument lets text that is no slide label take the entry for other text; empty text
    // still gives null unless the style is the scripture title.
    return ParseSlideLabel(Text, TemplateStyle, shortCut, number, WithFallback, true);
}

bool SplitSlideLabel(std::u16string_view Text, std::u16string& ShortCut, std::u16string& Number,
                     bool WithFallback) {
    // No fallback to the other label here, because null is the sign that Text is not a label.
    return ParseSlideLabel(Text, 0, ShortCut, Number, WithFallback, false) != nullptr;
}

bool IsSlideLabel(std::u16string_view Text, bool WithFallback) {
    std::u16string shortCut, number;
    return SplitSlideLabel(Text, shortCut, number, WithFallback);
}

// Null when no list is registered or no entry matches, since the fallback is off.
PcrLabelInfo EmptyLabelInfo() {
    return LookupLabelInfo(EmptyLabelName, false);
}

PcrLabelInfo SlideLabelInfo() {
    return LookupLabelInfo(u"Slide", false);
}
