#pragma once
// Song reflow: the lyrics of a song presentation cut anew into slides, one per stanza (stanzas
// separated by blank lines) or of at most a number of lines. A section (a slide with a label or a
// title, and the slides after it without either) keeps its label paragraphs and title on its first
// new slide only; the slides after it carry lyrics alone. Label paragraphs are those of the song
// heading template style; below the first lyric line of a slide they count as lyrics.
#include "richtext/model/KT.AdvEditTextData.Paragraph.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TktPresentation;

// One lyric line of a run: a clone owned by the reflow's clone list.
struct TReflowParaEntry {
    TaeRawParagraph* Para = nullptr;
    // Index of the slide it came from.
    int32_t SourceIdx = 0;
};

// What the first new slide of a source slide takes over from it.
class TReflowSlideInfo {
public:
    TReflowSlideInfo() = default;
    TReflowSlideInfo(const TReflowSlideInfo&) = delete;
    TReflowSlideInfo& operator=(const TReflowSlideInfo&) = delete;

    // Clones of the label paragraphs at the top of the source slide.
    std::vector<std::unique_ptr<TaeRawParagraph>> LabelParagraphs;
    std::u16string Title;
};

// The lines of one new slide.
class TReflowChunk {
public:
    TReflowChunk() = default;
    TReflowChunk(const TReflowChunk&) = delete;
    TReflowChunk& operator=(const TReflowChunk&) = delete;

    // Not owned: the clones of the reflow's clone list.
    std::vector<TaeRawParagraph*> Paragraphs;
    // The source slide of the first line.
    int32_t SourceSlideIdx = 0;
    // The first chunk made from that source slide: it keeps the slide's labels and title.
    bool IsFirstChild = false;
};

// Some slide's main text holds a line that is neither a label paragraph nor blank.
bool HasReflowableText(TktPresentation* Presentation);

// Replaces the presentation's slides by reflowed ones, in the same order, with new uids and
// temporary row ids: one slide per run of lines between blank lines and section starts with
// ByBlankLines, else slides of at most MaxLines lines. Nothing happens without slides, or when
// ByBlankLines is False and MaxLines below 1. One undo step: undo brings the old slides back.
// Not transactional: an exception leaves the slides made so far, for undo to take back.
void ReflowSong(TktPresentation* Presentation, bool ByBlankLines, int32_t MaxLines);
