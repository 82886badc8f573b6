#include "richtext/layout/KT.AdvEditTextTransforms.h"

#include "base/core/KT.Str.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

namespace {

bool LessNoCase(std::u16string_view A, std::u16string_view B) {
    return KTStr::Compare(A, B, TStrFold::Unicode) < 0;
}

bool IsLetter(UChar32 C) {
    return (U_GET_GC_MASK(C) & U_GC_L_MASK) != 0;
}

// Replaces the code point at Index (Length units) by Upper when it takes as many units.
void ReplaceSameLength(std::u16string& Text, size_t Index, size_t Length, UChar32 Upper) {
    if (static_cast<size_t>(U16_LENGTH(Upper)) != Length)
        return;
    if (Length == 1) {
        Text[Index] = static_cast<char16_t>(Upper);
    } else {
        Text[Index] = U16_LEAD(Upper);
        Text[Index + 1] = U16_TRAIL(Upper);
    }
}

UChar32 CodePointAt(const std::u16string& Text, size_t Index, size_t& Next) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(Index);
    U16_NEXT(Text.data(), i, static_cast<int32_t>(Text.size()), c);
    Next = static_cast<size_t>(i);
    return c;
}

bool DottedCapitalI(std::string_view Language) {
    char language[ULOC_LANG_CAPACITY] = {};
    if (Language.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLanguage(uloc_getDefault(), language, sizeof language, &status);
        Language = language;
    }
    return Language == "tr" || Language == "az";
}

} // namespace

void TaeCapWordList::Add(std::u16string Word) {
    if (Word.empty())
        return;
    const auto it = std::lower_bound(FWords.begin(), FWords.end(), Word, LessNoCase);
    if (it == FWords.end() || LessNoCase(Word, *it))
        FWords.insert(it, std::move(Word));
}

void TaeCapWordList::SetCommaText(std::u16string_view CommaText) {
    FWords.clear();
    std::u16string word;
    bool quoted = false;
    for (size_t i = 0; i < CommaText.size(); ++i) {
        const char16_t c = CommaText[i];
        if (c == u'"') {
            if (quoted && i + 1 < CommaText.size() && CommaText[i + 1] == u'"')
                word += CommaText[++i];
            else
                quoted = !quoted;
        } else if (!quoted && (c == u',' || c <= u' ')) {
            Add(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    Add(std::move(word));
}

bool TaeCapWordList::Contains(std::u16string_view Word) const {
    const auto it = std::lower_bound(FWords.begin(), FWords.end(), Word, LessNoCase);
    return it != FWords.end() && !LessNoCase(Word, *it);
}

void UpperCaseCodePoints(std::u16string& Text, std::string_view Language) {
    const bool dotted = DottedCapitalI(Language);
    for (size_t i = 0, next = 0; i < Text.size(); i = next) {
        const UChar32 c = CodePointAt(Text, i, next);
        ReplaceSameLength(Text, i, next - i, dotted && c == u'i' ? 0x0130 : u_toupper(c));
    }
}

void CapitaliseFirstLineChar(std::u16string& Text) {
    for (size_t i = 0, next = 0; i < Text.size(); i = next) {
        const UChar32 c = CodePointAt(Text, i, next);
        if (u_isUWhiteSpace(c))
            continue;
        if (u_islower(c))
            ReplaceSameLength(Text, i, next - i, u_toupper(c));
        return;
    }
}

void CapitaliseCertainWords(std::u16string& Text, const TaeCapWordList& CapWords) {
    if (Text.empty() || CapWords.Empty())
        return;
    size_t i = 0, next = 0;
    // Like the position walk it replaces, a word may not start at the last unit.
    while (i + 1 < Text.size()) {
        UChar32 c = CodePointAt(Text, i, next);
        if (!IsLetter(c)) {
            i = next;
            continue;
        }
        const size_t start = i, firstEnd = next;
        const UChar32 first = c;
        size_t end = next;
        while (end < Text.size() && IsLetter(CodePointAt(Text, end, next)))
            end = next;
        if (!u_isupper(first) && CapWords.Contains(std::u16string_view(Text).substr(start, end - start)))
            ReplaceSameLength(Text, start, firstEnd - start, u_toupper(first));
        i = end;
    }
}
