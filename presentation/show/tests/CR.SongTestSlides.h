/*
 * Builds song slides from plain lists of lines and reads them back as short strings, so that tests
 * can state input and expectation in one notation. AddSongSlide creates a slide and lets
 * SetSongLines turn "#" lines into paragraphs of the heading style; SlideText finds that style
 * again and puts the "#" back. Both directions depend on the same SongHeadingTemplateStyle.
 */
#pragma once
// Song slides for the label-jump and reflow tests: a "CONTENT_SONG" text element whose lines
// starting with "#" are label paragraphs (the song heading template style, "#" dropped).
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.Slide.h"
#include "richtext/song/KT.AdvEditRTFSong.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace songtest {

// For readable test output only: each UTF-16 unit from 0x80 up becomes "?", so texts that differ
// only in such characters compare as equal.
inline std::string Narrow(const std::u16string& S) {
    std::string text;
    for (char16_t c : S)
        text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

inline TktTextResource* SongText(TktSlide* Slide) {
    return Slide->GetTextResource(u"CONTENT_SONG");
}

inline void SetSongLines(TktSlide* Slide, const std::vector<std::u16string>& Lines) {
    TktSlideElement* element = Slide->FindElementByUID(u"CONTENT_SONG");
    if (!element) {
        element = TktPresentationsLoader::CreateTextElement(Slide->ElementList(), u"CONTENT_SONG");
        element->SetForegroundResource(
            TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, u"CONTENT_SONG"));
    }
    std::u16string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::u16string& line = Lines[i];
        text += (i ? u"\r" : u"") + (line.starts_with(u"#") ? line.substr(1) : line);
    }
    TaeTextData& data = SongText(Slide)->Text();
    data.SetText(text);
    // Stops before the loop below asks for paragraphs that do not exist. ASSERT_EQ returns from
    // the function it stands in, which therefore has to be void.
    ASSERT_EQ(data.ParagraphCount(), static_cast<int32_t>(Lines.size()));
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].starts_with(u"#"))
            data.Paragraph(static_cast<int32_t>(i))
                .ParagraphAttributes()
                .SetTemplateStyle(SongHeadingTemplateStyle);
}

inline TktSlide* AddSongSlide(TktPresentation* P, const std::u16string& Title,
                              const std::vector<std::u16string>& Lines) {
    TktSlide* slide = P->CreateSlide();
    slide->SetTitle(Title);
    SetSongLines(slide, Lines);
    return slide;
}

// "Title: #Label/line/line": the title and the lines of the song text, labels marked by "#".
inline std::string SlideText(TktSlide* Slide) {
    std::string text = Narrow(Slide->Title()) + ":";
    if (TktTextResource* resource = SongText(Slide)) {
        const TaeTextData& data = resource->Text();
        for (int32_t i = 0; i < data.ParagraphCount(); ++i) {
            const TaeRawParagraph& p = data.Paragraph(i);
            std::u16string line = p.Text();
            // Paragraph text may end with the paragraph separator U+2029, which Narrow would turn
            // into a "?" at the end of the line.
            if (!line.empty() && line.back() == 0x2029)
                line.pop_back();
            const bool label = p.ParagraphAttributes().GetTemplateStyle() == SongHeadingTemplateStyle;
            text += std::string(i ? "/" : " ") + (label ? "#" : "") + Narrow(line);
        }
    }
    return text;
}

inline std::vector<std::string> SlideTexts(TktPresentation* P) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < P->SlideCount(); ++i)
        texts.push_back(SlideText(P->GetSlide(i)));
    return texts;
}

} // namespace songtest
