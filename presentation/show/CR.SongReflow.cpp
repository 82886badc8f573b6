#include "presentation/show/CR.SongReflow.h"

#include "base/core/KT.GUID.h"
#include "base/formats/KT.IniText.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "richtext/song/KT.AdvEditRTFSong.h"

#include <algorithm>
#include <set>

namespace {

class TTextLock {
public:
    explicit TTextLock(TktTextResource& R) : FR(R) { FR.Lock(); }
    ~TTextLock() { FR.UnLock(); }
    TTextLock(const TTextLock&) = delete;
    TTextLock& operator=(const TTextLock&) = delete;

private:
    TktTextResource& FR;
};

class TPresentationUndoBracket {
public:
    TPresentationUndoBracket(TktPresentation& P, const std::u16string& Tag, const std::u16string& Caption)
        : FP(P) {
        FP.BeginUndo(false, Tag, Caption);
    }
    ~TPresentationUndoBracket() { FP.EndUndo(); }
    TPresentationUndoBracket(const TPresentationUndoBracket&) = delete;
    TPresentationUndoBracket& operator=(const TPresentationUndoBracket&) = delete;

private:
    TktPresentation& FP;
};

bool IsLabelParagraph(const TaeRawParagraph& Paragraph) {
    return Paragraph.ParagraphAttributes().GetTemplateStyle() == SongHeadingTemplateStyle;
}

bool IsBlankParagraph(const TaeRawParagraph* Paragraph) {
    return !Paragraph || Paragraph->EmptyParagraphOrOnlySpaces();
}

using TRun = std::vector<TReflowParaEntry>;

// The lyrics of every slide, cut into runs, and each slide's labels and title.
struct TReflowSource {
    std::vector<std::unique_ptr<TaeRawParagraph>> Clones;
    std::vector<std::unique_ptr<TRun>> Runs;
    std::vector<std::unique_ptr<TReflowSlideInfo>> SlideInfos;
};

void CollectSlide(TktSlide& Slide, int32_t SlideIdx, TReflowSource& Source, TRun*& OpenRun) {
    auto info = std::make_unique<TReflowSlideInfo>();
    info->Title = Slide.Title();
    TReflowSlideInfo& slideInfo = *info;
    Source.SlideInfos.push_back(std::move(info));
    TktTextResource* resource = Slide.GetMainTextResource(false);
    if (!resource)
        return;
    TTextLock lock(*resource);
    const TaeTextData& text = resource->Text();
    const bool startsSection = SlideIdx == 0 ||
                               (text.ParagraphCount() > 0 && IsLabelParagraph(text.Paragraph(0))) ||
                               !KTIniText::Trim(Slide.Title()).empty();
    if (startsSection && OpenRun && !OpenRun->empty())
        OpenRun = nullptr;
    bool atTop = true;
    for (int32_t i = 0; i < text.ParagraphCount(); ++i) {
        const TaeRawParagraph& paragraph = text.Paragraph(i);
        if (atTop && IsLabelParagraph(paragraph)) {
            slideInfo.LabelParagraphs.push_back(paragraph.Clone());
            continue;
        }
        atTop = false;
        if (IsBlankParagraph(&paragraph)) {
            if (OpenRun && !OpenRun->empty())
                OpenRun = nullptr;
            continue;
        }
        Source.Clones.push_back(paragraph.Clone());
        if (!OpenRun) {
            Source.Runs.push_back(std::make_unique<TRun>());
            OpenRun = Source.Runs.back().get();
        }
        OpenRun->push_back({Source.Clones.back().get(), SlideIdx});
    }
}

// A run carries over from slide to slide: a slide without label and title continues the section.
void CollectRuns(TktPresentation& Presentation, TReflowSource& Source) {
    TRun* openRun = nullptr;
    const int32_t count = Presentation.SlideCount();
    for (int32_t i = 0; i < count; ++i)
        CollectSlide(*Presentation.GetSlide(i), i, Source, openRun);
}

std::vector<std::unique_ptr<TReflowChunk>> CutRuns(const TReflowSource& Source, bool ByBlankLines,
                                                   int32_t MaxLines) {
    std::vector<std::unique_ptr<TReflowChunk>> chunks;
    std::set<int32_t> seen;
    for (const auto& run : Source.Runs) {
        if (run->empty())
            continue;
        const size_t size = ByBlankLines ? run->size() : static_cast<size_t>(std::max(MaxLines, 1));
        for (size_t start = 0; start < run->size(); start += size) {
            auto chunk = std::make_unique<TReflowChunk>();
            chunk->SourceSlideIdx = (*run)[start].SourceIdx;
            chunk->IsFirstChild = seen.insert(chunk->SourceSlideIdx).second;
            for (size_t i = start; i < std::min(start + size, run->size()); ++i)
                chunk->Paragraphs.push_back((*run)[i].Para);
            chunks.push_back(std::move(chunk));
        }
    }
    return chunks;
}

void WriteMainText(TktSlide& Slide, const TReflowChunk& Chunk, const TReflowSlideInfo* Info) {
    TktTextResource* resource = Slide.GetMainTextResource(false);
    if (!resource)
        return;
    {
        TTextLock lock(*resource);
        TaeTextData& text = resource->Text();
        text.Clear();
        if (Chunk.IsFirstChild && Info)
            for (const auto& label : Info->LabelParagraphs)
                text.AppendCopyOfParagraph(*label);
        for (const TaeRawParagraph* paragraph : Chunk.Paragraphs)
            text.AppendCopyOfParagraph(*paragraph);
    }
    // The laid-out text and render data of the old content are out of date.
    resource->InvalidateResourceHash();
    resource->InvalidateDataHash();
    resource->InvalidateTextStyles();
    if (TktSlideElement* element = resource->Element())
        element->Changed();
}

void RebuildSlides(TktPresentation& Presentation, const std::vector<std::unique_ptr<TReflowChunk>>& Chunks,
                   const TReflowSource& Source) {
    const int32_t oldCount = Presentation.SlideCount();
    for (const auto& chunk : Chunks) {
        if (chunk->SourceSlideIdx < 0 || chunk->SourceSlideIdx >= oldCount)
            continue;
        TktSlide* source = Presentation.GetSlide(chunk->SourceSlideIdx);
        const TReflowSlideInfo* info =
            static_cast<size_t>(chunk->SourceSlideIdx) < Source.SlideInfos.size()
                ? Source.SlideInfos[static_cast<size_t>(chunk->SourceSlideIdx)].get()
                : nullptr;
        TktSlide* slide = Presentation.CreateSlide();
        TUpdateBracket bracket(*slide);
        slide->Assign(source, NextTempRowID(), NewGUIDString(),
                      AssignFlag(TktPresentationAssignFlag::patWantTheme));
        if (!chunk->IsFirstChild || !info)
            slide->SetTitle(u"");
        WriteMainText(*slide, *chunk, info);
        bracket.End();
    }
    for (int32_t i = 0; i < oldCount; ++i)
        Presentation.DeleteSlide(0);
}

} // namespace

bool HasReflowableText(TktPresentation* Presentation) {
    if (!Presentation)
        return false;
    TScopedLock<TktPresentation> lock(*Presentation);
    const int32_t count = Presentation->SlideCount();
    for (int32_t i = 0; i < count; ++i) {
        TktTextResource* resource = Presentation->GetSlide(i)->GetMainTextResource(false);
        if (!resource)
            continue;
        TTextLock textLock(*resource);
        const TaeTextData& text = resource->Text();
        for (int32_t p = 0; p < text.ParagraphCount(); ++p)
            if (!IsLabelParagraph(text.Paragraph(p)) && !IsBlankParagraph(&text.Paragraph(p)))
                return true;
    }
    return false;
}

void ReflowSong(TktPresentation* Presentation, bool ByBlankLines, int32_t MaxLines) {
    if (!Presentation || (!ByBlankLines && MaxLines < 1))
        return;
    TScopedLock<TktPresentation> lock(*Presentation);
    if (Presentation->SlideCount() == 0)
        return;
    TUpdateBracket bracket(*Presentation);
    {
        TPresentationUndoBracket undo(*Presentation, u"p-reflow-song", u"Reflow Song");
        TReflowSource source;
        CollectRuns(*Presentation, source);
        const auto chunks = CutRuns(source, ByBlankLines, MaxLines);
        if (!chunks.empty())
            RebuildSlides(*Presentation, chunks, source);
    }
    bracket.End();
}
