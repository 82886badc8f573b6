#pragma once
// Paragraph preparation: list bullets (level, number and text in one of sixteen styles, and the
// attributes their glyphs are drawn with), the indents list paragraphs take from a line, and the
// text to shape with the capitalisation transforms applied.
//
// TaeTextFormatterParagraphs sits between the row-and-cell half (TaeTextFormatterRows) and the
// formatter base, which derives from it and owns the setters of the settings kept here
// (FTransforms, FCapWords with AssignCapWords, FAutoListLevelIndent, FAutoListLevelMargin: they
// invalidate the layout and enter the settings hash). What the formatter calls during a pass:
//   BuildFormattingBullets (TextData) after BeginFormat, before measuring; while measuring a
//   paragraph, PrepareParagraphText for the texts to lay out and to shape, CalcListIndents and
//   CalcParagraphWidthDelta for its list indents; GetFormattingBullet for a paragraph's bullet.
// What it must supply: GetMaxBulletWidth (slot 0) and GetOwnedRenderParagraphAttributes.
//
// Numbering keeps each outer level's counter while a deeper level runs; the levels in between
// are kept run-length, so a paragraph claiming level 2^31-1 costs no more than level 1. Counters
// stop at the largest 32-bit number, and roman numerals above 3999 are written in decimal.
#include "richtext/layout/KT.AdvEditFormatRows.h"
#include "richtext/layout/KT.AdvEditTextTransforms.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TaeFormattingBullet {
    bool ValidBullet = false;   // the paragraph takes a bullet column
    bool VisibleBullet = false; // drawn and counted
    std::u16string Text;
    int32_t Level = -1;
    int32_t LevelIndex = 0;
    // One run of length 1 with the bullet's attributes; null when there is no bullet. Shared by
    // the copies GetFormattingBullet hands out.
    std::shared_ptr<TaeTextRunAttributeList> RunAttributeList;
    int32_t ParagraphIndex = 0;
};

// The bullet text of a list item numbered N.
std::u16string ListBulletText(TaeListBulletType Type, int32_t N, std::u16string_view BulletText);

class TaeTextFormatterParagraphs : public TaeTextFormatterRows {
public:
    // Supplied by the formatter.
    virtual float GetMaxBulletWidth(int32_t ListLevel) = 0;
    virtual TaeParagraphAttributes& GetOwnedRenderParagraphAttributes(const TaeRawParagraph& Paragraph,
                                                                      TaeParagraphAttributes& Attributes) = 0;

    TaeFormatTransforms Transforms() const { return FTransforms; }
    bool AutoListLevelIndent() const { return FAutoListLevelIndent; }
    float AutoListLevelMargin() const { return FAutoListLevelMargin; }
    const TaeCapWordList& CapWords() const { return FCapWords; }

    // A copy of the paragraph's entry; ERangeError outside the list.
    TaeFormattingBullet GetFormattingBullet(int32_t ParagraphIndex) const;
    int32_t FormattingBulletCount() const { return static_cast<int32_t>(FFormattingBulletList.size()); }

protected:
    void BuildFormattingBullets(const TaeTextData& TextData);
    void CalcListIndents(const TaeParagraphAttributes& ParagraphAttributes, int32_t ParagraphIndex,
                         float& AutoIndent, float& BulletIndent);
    // The (non-positive) change of the line width left to the paragraph's text.
    float CalcParagraphWidthDelta(const TaeParagraphAttributes& ParagraphAttributes);
    // ItemText: Text ending in one U+2029 (an empty, single-space or separator-only text is the
    // separator alone, EmptyParagraph); transformed. ShapeText: ItemText with U+2028 and U+2029 as
    // spaces, the same length.
    void PrepareParagraphText(const std::u16string& Text, std::u16string& ItemText, std::u16string& ShapeText,
                              bool& EmptyParagraph) const;
    void CapitaliseFirstLineChar(std::u16string& Text) const { ::CapitaliseFirstLineChar(Text); }
    void CapitaliseCertainWords(std::u16string& Text) const { ::CapitaliseCertainWords(Text, FCapWords); }

    TaeFormatTransforms FTransforms;
    TaeCapWordList FCapWords;
    bool FAutoListLevelIndent = true;
    float FAutoListLevelMargin = 75.0f;
    std::vector<TaeFormattingBullet> FFormattingBulletList;
};
