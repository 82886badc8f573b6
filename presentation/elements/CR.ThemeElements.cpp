/*
 * Resolves element uids to rows of one constant table, from which roles, hint texts and layout
 * bits are read. The lookups by uid go through RowIndex, which tries the uid without its mirror
 * suffix first and its base without the instance second. The presentation kind helpers are plain
 * switches that do not touch the table. Nothing here changes after start-up, so no call depends on
 * an earlier one.
 */
#include "presentation/elements/CR.ThemeElements.h"

#include <array>
#include <charconv>
#include <climits>

namespace {

using enum TktThemePushType;
using enum TktSlideElementStyleType;

// Row order is a contract: the index becomes the layout bit, so "PHOTO:2" in row 9 has flag 512. A
// row inserted in the middle would change the flags of those after it.
const std::array<TThemeElementInfo, 21> Rows{{
    {u"BACKGROUND", u"", tptNone},
    {u"AUDIO", u"", tptNone},
    {u"TITLE", u"title", tptNone, estTitle},
    {u"SUBTITLE", u"subtitle", tptNone, estSubTitle},
    {u"CONTENT", u"content", tptTarget},
    {u"CONTENT_SONG", u"song", tptTarget, estSong},
    {u"CONTENT_SCRIPTURE", u"scripture", tptTarget, estScripture},
    {u"CONTENT_PRESENTATION", u"content", tptTarget, estPresentation},
    {u"PHOTO", u"photo", tptNone},
    {u"PHOTO:2", u"photo2", tptNone},
    {u"PHOTO:3", u"photo3", tptNone},
    {u"COPYRIGHT", u"copyright", tptSource, estCopyright},
    {u"FOOTER", u"footer", tptNone},
    {u"SLIDENO", u"slideno", tptNone},
    {u"NEXT_SLIDE", u"", tptSource, estFoldBackNextItem},
    {u"FOLDBACK_TARGET", u"", tptTarget, estFoldBack},
    {u"FOLDBACK_CLOCK", u"", tptSource, estFoldBackClock},
    {u"FOLDBACK_SI", u"", tptSource, estFoldBackSI},
    {u"NURSERY_ALERT", u"", tptNone, estNurseryAlert},
    {u"MESSAGE_ALERT", u"", tptNone, estMessageAlert},
    {u"ALT_TARGET", u"", tptNone, estFoldBack},
}};

// The uid without its mirror suffix; "PHOTO:2" keeps its instance, which names a row of its own.
std::u16string WithoutMirror(const std::u16string& UID) {
    // Without a "#" the find gives npos, and substr then keeps the whole uid.
    return UID.substr(0, UID.find(u'#'));
}

// "PHOTO:2" matches row 9 directly, while "PHOTO:7" has no row of its own and falls back to
// "PHOTO", row 8.
int32_t RowIndex(const std::u16string& UID) {
    const std::u16string key = WithoutMirror(UID);
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].UID == key)
            return static_cast<int32_t>(i);
    // A uid whose instance does not parse, such as "PHOTO:x", skips the second search and gives
    // -1. When base and key are equal the search would only repeat the first.
    std::u16string base;
    int32_t instance = 0;
    if (SplitElementUID(UID, base, instance) && base != key)
        for (size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].UID == base)
                return static_cast<int32_t>(i);
    return -1;
}

} // namespace

std::span<const TThemeElementInfo> ThemeElementTable() {
    return Rows;
}

TThemeElementInfo GetThemeElementInfo(const std::u16string& UID) {
    const int32_t index = RowIndex(UID);
    return index < 0 ? TThemeElementInfo{} : Rows[static_cast<size_t>(index)];
}

int32_t ThemeElementIndex(const std::u16string& UID) {
    return RowIndex(UID);
}

int32_t LayoutFlagOfUID(const std::u16string& UID) {
    const int32_t index = RowIndex(UID);
    // The highest row is 20, so the shift stays well inside 31 bits.
    return index < 0 ? 0 : 1 << index;
}

bool SplitElementUID(const std::u16string& UID, std::u16string& Base, int32_t& Instance) {
    const std::u16string key = WithoutMirror(UID);
    const size_t colon = key.find(u':');
    Base = key.substr(0, colon);
    // Base and Instance are set before the number is parsed, so a false result still leaves the
    // base and instance 1.
    Instance = 1;
    if (colon == std::u16string::npos)
        return true;
    const std::u16string digits = key.substr(colon + 1);
    // Ten characters, sign included, keep the value at or below 9,999,999,999, so the int64_t sum
    // cannot overflow before the range check.
    if (digits.empty() || digits.size() > 10)
        return false;
    int64_t value = 0;
    size_t i = digits[0] == u'-' || digits[0] == u'+' ? 1 : 0;
    // A lone sign has no digits.
    if (i == digits.size())
        return false;
    for (; i < digits.size(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9')
            return false;
        value = value * 10 + (digits[i] - u'0');
    }
    if (digits[0] == u'-')
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    Instance = static_cast<int32_t>(value);
    return true;
}

std::u16string ContentUIDOfKind(TPresentationKind Kind) {
    switch (Kind) {
    case TPresentationKind::Song:
    case TPresentationKind::SongTheme:
        return u"CONTENT_SONG";
    case TPresentationKind::Scripture:
    case TPresentationKind::ScriptureTheme:
        return u"CONTENT_SCRIPTURE";
    default:
        return u"CONTENT_PRESENTATION";
    }
}

bool IsThemePresentationKind(TPresentationKind Kind) {
    switch (Kind) {
    case TPresentationKind::Theme:
    case TPresentationKind::PresentationTheme:
    case TPresentationKind::SongTheme:
    case TPresentationKind::ScriptureTheme:
    case TPresentationKind::FoldBack:
        return true;
    default:
        return false;
    }
}

bool IsStandAlonePresentationKind(TPresentationKind Kind) {
    switch (Kind) {
    case TPresentationKind::Video:
    case TPresentationKind::Image:
    case TPresentationKind::Feed:
    case TPresentationKind::DVD:
    case TPresentationKind::Audio:
    case TPresentationKind::Web:
        return true;
    default:
        return false;
    }
}

std::u16string ThemeElementHintText(int32_t Index) {
    if (Index < 0 || static_cast<size_t>(Index) >= Rows.size())
        return {};
    return Rows[static_cast<size_t>(Index)].HintText;
}
