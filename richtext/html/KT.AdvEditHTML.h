#pragma once
// TaeHTMLWriter: rich text as the small HTML dialect of report memos: characters with <b>, <i>
// and <u> tags and CR LF line breaks, nothing more. Only styles set explicitly on a run are
// written. The memos read the output as markup, so "&", "<" and ">" of the text are written as
// entities: text can never become a tag.
#include "richtext/layout/KT.AdvEditFormatTypes.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TaeHTMLWriter {
public:
    // Every paragraph with a break after it, except a last one that lacks its separator.
    void AddTextData(const TaeTextData& TextData);
    // One paragraph and a break after it.
    void AddParagraph(const TaeRawParagraph& RawParagraph);
    std::u16string GetHTML() const { return FHTMLContent; }
    const std::u16string& HTML() const { return FHTMLContent; }

    // Change copies of the attributes before use (the editors pass their formatter's render hooks).
    TaeGetParagraphAttributesEvent OnGetParagraphAttribtues;
    TaeGetRunAttributesEvent OnGetRunAttribtues;

private:
    void WriteParagraph(const TaeRawParagraph& Paragraph, bool LineBreakAfter);
    const TaeTextAttributes& RunAttributes(const TaeRawParagraph& Paragraph, const TaeTextAttributes& Source);
    void SwitchStyles(uint8_t NewStyles);
    void WriteChar(char16_t C);

    std::u16string FHTMLContent;
    // Hooked run attributes shared by attribute hash.
    std::map<uint32_t, std::unique_ptr<TaeTextAttributes>> FAttributes;
    uint8_t FStyles = 0; // 1 bold, 2 italic, 4 underline
};
