/*
 * Splits one rich-text document into slides and keeps FSlideParaIndex, the position of each
 * slide's first paragraph. SetRTF and SetText empty the document, load it and call IndexSlides,
 * which puts markers between slides and lets AssignTemplateStyles fill in unset styles. The slide
 * readers take their paragraphs from GetSlideParagraphRange, so after an edit made through
 * TextData() IndexSlides must run before they are used. Set the presentation type before loading,
 * since styles once assigned are kept when it changes.
 */
#include "richtext/song/KT.AdvEditRTFSong.h"

#include "base/core/KT.Exceptions.h"
#include "richtext/rtf/KT.AdvEditRTF.Writer.h"
#include "richtext/rtf/KT.AdvEditRTF.h"
#include "richtext/song/KT.SongLabels.h"

// Covers the three styles HeadingTemplateStyle can return, so a paragraph given one counts as a
// title at the next indexing.
bool IsTitleTemplateStyle(int32_t Style) noexcept {
    return Style == 100 || Style == 102 || Style == 202 || Style == 300;
}

namespace {

// Drops one closing paragraph separator, so label tests and line lists see just the words.
std::u16string LineOf(const TaeRawParagraph& P) {
    std::u16string t = P.Text();
    if (!t.empty() && t.back() == u'\u2029')
        t.pop_back();
    return t;
}

} // namespace

TaeRTFSong::TaeRTFSong() : FTextData(std::make_unique<TaeTextData>()) {}

void TaeRTFSong::Clear() {
    FTextData->Clear();
    FTextData->SetVersion(2);
    FSlideParaIndex.clear();
}

std::u16string TaeRTFSong::RTF() const {
    TaeRTFWriter writer;
    writer.AddTextData(*FTextData);
    return writer.RTF();
}

void TaeRTFSong::SetRTF(std::u16string_view Value) {
    // Clear sets version 2 before the parser runs; indexing comes last because it reads the
    // version to choose between markers and blank lines.
    Clear();
    TaeRTFParser parser;
    parser.RTFToTextData(Value, FTextData.get());
    IndexSlides();
}

std::u16string TaeRTFSong::Text() const {
    return FTextData->Text();
}

void TaeRTFSong::SetText(std::u16string_view Value) {
    Clear();
    FTextData->SetText(Value); // plain text: version 0, taken from outside
    IndexSlides();
}

int32_t TaeRTFSong::HeadingTemplateStyle() const noexcept {
    switch (FPresentationType) {
    case TaeRTFSongKind::Song:
        return SongHeadingTemplateStyle;
    case TaeRTFSongKind::Scripture:
        return ScriptureHeadingTemplateStyle;
    default:
        return OtherHeadingTemplateStyle;
    }
}

int32_t TaeRTFSong::BodyTemplateStyle() const noexcept {
    switch (FPresentationType) {
    case TaeRTFSongKind::Song:
        return SongBodyTemplateStyle;
    case TaeRTFSongKind::Scripture:
        return ScriptureBodyTemplateStyle;
    default:
        return OtherBodyTemplateStyle;
    }
}

bool TaeRTFSong::IsTitleLevel(const TaeRawParagraph& P) const {
    const TaeParagraphAttributes& a = P.ParagraphAttributes();
    return IsTitleTemplateStyle(a.GetTemplateStyle()) || a.GetListLevel() == -1;
}

void TaeRTFSong::InsertMarker(int32_t At) {
    TaeRawParagraph* p = FTextData->NewParagraph(At, TaeNewParagraphUseAttribute::paPrior);
    p->ParagraphAttributes().SetSlideMarker(true);
}

// Paragraph 0 starts a slide, and so does a title that does not follow a title. Elsewhere a slide
// starts after a separator: a marker in version 2, a blank paragraph in older text. In version 0,
// the plain lines A, blank, B give starts 0 and 2, and paragraph 1 becomes the marker.
void TaeRTFSong::IndexSlides() {
    FSlideParaIndex.clear();
    TaeTextData& d = *FTextData;
    if (d.ParagraphCount() == 0)
        return;
    const bool v2 = d.Version() >= 2;
    auto marker = [&](int32_t I) { return d.Paragraph(I).ParagraphAttributes().GetSlideMarker(); };
    auto blank = [&](int32_t I) { return d.Paragraph(I).EmptyParagraphOrOnlySpaces(); };
    for (int32_t i = 0; i < d.ParagraphCount(); ++i) {
        const bool cur = i == 0 || IsTitleLevel(d.Paragraph(i));
        const bool prev = i > 0 && IsTitleLevel(d.Paragraph(i - 1));
        bool start = true;
        // A title after a title-level paragraph needs a separator too, so a heading of two lines
        // stays on one slide.
        if (!cur || prev) {
            // Asking that paragraph i is no separator itself makes a run of them count as one
            // break.
            if (v2)
                start = i > 0 && marker(i - 1) && !marker(i);
            else
                start = i > 0 && blank(i - 1) && !blank(i);
        }
        if (!start)
            continue;
        if (i > 0) {
            if (v2) {
                // The insertion pushes the starting paragraph to i + 1, and i++ follows it, so the
                // index records the paragraph and not the marker.
                if (!marker(i - 1))
                    InsertMarker(i++);
            } else if (blank(i - 1)) {
                d.Paragraph(i - 1).ParagraphAttributes().SetSlideMarker(true);
            } else {
                InsertMarker(i++);
            }
        }
        FSlideParaIndex.push_back(i);
    }
    // Set only now that the breaks are markers, so that indexing again looks for markers.
    d.SetVersion(2);
    AssignTemplateStyles();
}

void TaeRTFSong::AssignTemplateStyles() {
    for (int32_t slide = 0; slide < SlideCount(); ++slide) {
        int32_t start, count;
        GetSlideParagraphRange(slide, start, count);
        for (int32_t i = start; i < start + count; ++i) {
            TaeRawParagraph& p = FTextData->Paragraph(i);
            int32_t s = p.ParagraphAttributes().GetTemplateStyle();
            const bool title = IsTitleLevel(p);
            if (title)
                p.ParagraphAttributes().SetListLevel(-1);
            // Only style 0 is filled in. In a song, a slide's first line that reads as a label
            // becomes a heading even without title level.
            if (s == 0)
                s = title || (FPresentationType == TaeRTFSongKind::Song && i == start &&
                              IsSlideLabel(LineOf(p), true))
                        ? HeadingTemplateStyle()
                        : BodyTemplateStyle();
            p.SetTemplateStyleNo(s);
        }
    }
}

void TaeRTFSong::GetSlideParagraphRange(int32_t SlideIndex, int32_t& ParaStart, int32_t& ParaCount) const {
    if (SlideIndex < 0 || SlideIndex >= SlideCount())
        throw TraceRaise(EInvalidArgumentException(u"TaeRTFSong.GetSlideParagraphRange", u"SlideIndex",
                                                   u"List index out of bounds."));
    // With starts 0 and 4, slide 0 has 4 - 0 - 1 = 3 paragraphs, because paragraph 3 is the
    // marker. The last slide runs to the end of the document.
    ParaStart = FSlideParaIndex[SlideIndex];
    if (SlideIndex + 1 < SlideCount())
        ParaCount = FSlideParaIndex[SlideIndex + 1] - ParaStart - 1;
    else
        ParaCount = FTextData->ParagraphCount() - ParaStart;
    // Blank paragraphs at the end are left out, but one paragraph stays even if it is blank.
    while (ParaCount > 1 && FTextData->Paragraph(ParaStart + ParaCount - 1).EmptyParagraphOrOnlySpaces())
        --ParaCount;
}

void TaeRTFSong::SlideToPlainStringList(int32_t SlideIndex,
                                        std::vector<std::u16string>& StringListTarget) const {
    StringListTarget.clear();
    if (SlideIndex < 0 || SlideIndex >= SlideCount())
        return;
    int32_t start, count;
    GetSlideParagraphRange(SlideIndex, start, count);
    for (int32_t i = start; i < start + count; ++i)
        StringListTarget.push_back(LineOf(FTextData->Paragraph(i)));
}

std::u16string TaeRTFSong::GetSlidePlainText(int32_t SlideIndex) const {
    std::vector<std::u16string> lines;
    SlideToPlainStringList(SlideIndex, lines);
    std::u16string out;
    for (const std::u16string& l : lines)
        out += l + u"\r\n";
    return out;
}

void TaeRTFSong::SlideToTextData(int32_t SlideIndex, TaeTextData& TextDataTarget) const {
    // The target is emptied before the copy, so it must not be this song's own TextData().
    TextDataTarget.Clear();
    if (SlideIndex < 0 || SlideIndex >= SlideCount())
        return;
    int32_t start, count;
    GetSlideParagraphRange(SlideIndex, start, count);
    for (int32_t i = start; i < start + count; ++i)
        TextDataTarget.AppendCopyOfParagraph(FTextData->Paragraph(i));
}

void TaeRTFSong::AppendTextData(const TaeTextData& TextDataSource) {
    TaeTextData& d = *FTextData;
    // The marker goes in first, so the count pushed next is the position after it: with 5
    // paragraphs, marker 5 and start 6.
    if (d.ParagraphCount() > 0)
        InsertMarker(d.ParagraphCount());
    FSlideParaIndex.push_back(d.ParagraphCount());
    for (int32_t i = 0; i < TextDataSource.ParagraphCount(); ++i)
        d.AppendCopyOfParagraph(TextDataSource.Paragraph(i));
}

void TaeRTFSong::AddReference(int32_t SlideIndex, std::u16string_view Reference, int32_t RefStyle) {
    if (SlideIndex < 0 || SlideIndex >= SlideCount())
        return;
    const int32_t at = FSlideParaIndex[SlideIndex];
    TaeRawParagraph* p = FTextData->NewParagraph(at, TaeNewParagraphUseAttribute::paNew);
    FTextData->InsertText(Reference, FTextData->CharIndexForParagraph(at), false, nullptr);
    p = &FTextData->Paragraph(at);
    p->SetTemplateStyleNo(RefStyle);
    // The stored starts of later slides are now too low. With a title RefStyle, an old title below
    // the reference follows a title and so stays on the same slide.
    IndexSlides();
}
