#pragma once
// A song's words (or a scripture passage's, or an outline's) as one rich-text document holding
// every slide in turn, with the index of each slide's first paragraph. A paragraph marked as a
// slide marker ends the slide before it and belongs to no slide; texts of versions 0 and 1 break
// slides at empty lines instead, which indexing turns into markers (the text becomes version 2).
#include "richtext/model/KT.AdvEditTextData.h"

#include <memory>
#include <string>
#include <vector>

// The kinds of text, as they choose template styles. The owner maps its presentation kind here.
enum class TaeRTFSongKind : uint8_t { Song, Scripture, Other };

inline constexpr int32_t SongHeadingTemplateStyle = 102, SongBodyTemplateStyle = 101;
inline constexpr int32_t ScriptureHeadingTemplateStyle = 202, ScriptureBodyTemplateStyle = 201;
inline constexpr int32_t OtherHeadingTemplateStyle = 300, OtherBodyTemplateStyle = 302;

// Title styles of the text style table.
bool IsTitleTemplateStyle(int32_t Style) noexcept;

class TaeRTFSong {
public:
    TaeRTFSong();

    void Clear();
    std::u16string RTF() const;
    void SetRTF(std::u16string_view Value);
    // Plain text: one paragraph per line.
    std::u16string Text() const;
    void SetText(std::u16string_view Value);
    TaeTextData& TextData() const noexcept { return *FTextData; }
    int32_t SlideCount() const noexcept { return static_cast<int32_t>(FSlideParaIndex.size()); }
    const std::vector<int32_t>& SlideParaIndex() const noexcept { return FSlideParaIndex; }
    TaeRTFSongKind PresentationType() const noexcept { return FPresentationType; }
    void SetPresentationType(TaeRTFSongKind Value) noexcept { FPresentationType = Value; }
    int32_t HeadingTemplateStyle() const noexcept;
    int32_t BodyTemplateStyle() const noexcept;

    void IndexSlides();
    // Raises for a slide index out of range.
    void GetSlideParagraphRange(int32_t SlideIndex, int32_t& ParaStart, int32_t& ParaCount) const;
    // Empty for an index out of range.
    void SlideToPlainStringList(int32_t SlideIndex, std::vector<std::u16string>& StringListTarget) const;
    // Each line followed by CR LF.
    std::u16string GetSlidePlainText(int32_t SlideIndex) const;
    std::u16string SlidePlainText(int32_t SlideIndex) const { return GetSlidePlainText(SlideIndex); }
    void SlideToTextData(int32_t SlideIndex, TaeTextData& TextDataTarget) const;
    // The source's paragraphs as a new last slide; the document is not indexed again.
    void AppendTextData(const TaeTextData& TextDataSource);
    // A title paragraph holding Reference in style RefStyle before the slide's first paragraph.
    void AddReference(int32_t SlideIndex, std::u16string_view Reference, int32_t RefStyle);

private:
    bool IsTitleLevel(const TaeRawParagraph& P) const;
    void InsertMarker(int32_t At);
    void AssignTemplateStyles();

    std::unique_ptr<TaeTextData> FTextData;
    std::vector<int32_t> FSlideParaIndex;
    TaeRTFSongKind FPresentationType = TaeRTFSongKind::Song;
};
