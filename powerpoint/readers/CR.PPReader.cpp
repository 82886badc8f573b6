/*
 * Answers questions about the slide list by first calling the virtual LoadSlides, so callers need
 * no loading step of their own. Since every method here does so, an override should return at once
 * when its slides are already loaded.
 */
#include "powerpoint/readers/CR.PPReader.h"

int32_t TktPPReader::SlideCount() {
    LoadSlides();
    return static_cast<int32_t>(FSlides.size());
}

const std::vector<std::unique_ptr<TktPPSlide>>& TktPPReader::Slides() {
    LoadSlides();
    return FSlides;
}

int32_t TktPPReader::Width() {
    LoadSlides();
    return FWidth;
}

int32_t TktPPReader::Height() {
    LoadSlides();
    return FHeight;
}

std::unique_ptr<TktInt32List> TktPPReader::CreateSlideIDList(bool IncludeHidden) {
    LoadSlides();
    auto list = std::make_unique<TktInt32List>();
    for (const auto& slide : FSlides)
        if (IncludeHidden || !slide->Hidden)
            list->Add(static_cast<uint32_t>(slide->ID));
    return list;
}

// A hidden slide keeps its number: with the second of three hidden, the list is 1, 3.
std::unique_ptr<TktInt32List> TktPPReader::CreateSlideIndexList(bool IncludeHidden) {
    LoadSlides();
    auto list = std::make_unique<TktInt32List>();
    for (size_t i = 0; i < FSlides.size(); ++i)
        if (IncludeHidden || !FSlides[i]->Hidden)
            list->Add(static_cast<uint32_t>(i + 1));
    return list;
}

int32_t TktPPReader::VisibleSlideCount() {
    LoadSlides();
    int32_t count = 0;
    for (const auto& slide : FSlides)
        count += slide->Hidden ? 0 : 1;
    return count;
}
