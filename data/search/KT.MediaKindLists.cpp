/*
 * Converts between stored lists of media-kind numbers and sets or vectors; both parsers rely on
 * KindIndexes, so they skip the same pieces.
 */
#include "data/search/KT.MediaKindLists.h"

#include "base/types/KT.TypeEx.h"

namespace {

// Counts control characters such as tabs and line breaks as blanks too.
bool IsBlank(char16_t C) {
    return C <= u' ';
}

std::u16string_view Trimmed(std::u16string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// The media-kind indexes of the pieces that read as one, in text order.
std::vector<int32_t> KindIndexes(std::u16string_view Text) {
    if (!Text.empty() && Text.front() == u'(')
        Text.remove_prefix(1);
    if (!Text.empty() && Text.back() == u')')
        Text.remove_suffix(1);
    std::vector<int32_t> kinds;
    while (true) {
        const size_t comma = Text.find(u',');
        // Without a further comma the length is npos and the piece is the rest of the text, so the
        // last one is read before the loop ends. "(1, x,2)" gives 1 and 2.
        const std::u16string_view piece = Trimmed(Text.substr(0, comma));
        int64_t value = 0;
        TMediaKind kind;
        // The range is checked before narrowing, or 4294967297 would be cut down to 1.
        if (!piece.empty() && KTType::TryStrToInt64(piece, value) && value >= INT32_MIN &&
            value <= INT32_MAX && TMediaKindHelper::TryFromFixedIndex(static_cast<int32_t>(value), kind))
            kinds.push_back(static_cast<int32_t>(value));
        if (comma == std::u16string_view::npos)
            break;
        Text.remove_prefix(comma + 1);
    }
    return kinds;
}

} // namespace

TMediaKindSet ParseMediaKindSet(std::u16string_view Text) {
    TMediaKindSet kinds;
    for (int32_t index : KindIndexes(Text))
        kinds.Include(TMediaKindHelper::FromFixedIndex(index));
    return kinds;
}

std::u16string MediaKindSetToText(TMediaKindSet Kinds) {
    std::u16string text;
    for (int32_t index = 0; index <= 5; ++index) {
        if (!Kinds.Contains(TMediaKindHelper::FromFixedIndex(index)))
            continue;
        text += text.empty() ? u'(' : u',';
        // Works because each index is a single digit.
        text += static_cast<char16_t>(u'0' + index);
    }
    if (!text.empty())
        text += u')';
    return text;
}

std::vector<int32_t> ParseMediaKindList(std::u16string_view Text) {
    return KindIndexes(Text);
}
