#pragma once
// Test support: a document's paragraph texts in one line, each paragraph closed by "/" and its
// separator shown as "|", so tables of cases read at a glance.
#include "richtext/model/KT.AdvEditTextData.h"

#include <string>

inline std::u16string Shape(const TaeTextData& D) {
    std::u16string result;
    for (int32_t p = 0; p < D.ParagraphCount(); ++p) {
        for (char16_t c : D.Paragraph(p).Text())
            result += c == u'\u2029' ? u'|' : c;
        result += u'/';
    }
    return result;
}
