#pragma once
// What the program reads of a PowerPoint file without PowerPoint: the slide list with ids and
// hidden flags, the slide size in the file's own units, title, author and slide texts.
#include "base/containers/KT.Int32List.h"
#include "base/core/KT.Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file the readers refuse (beyond their caps).
class EktPPReaderError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EktPPReaderError)
};

class TktPPSlide {
public:
    int32_t ID = 0;
    std::u16string RID;     // relationship id in the presentation part (XML files)
    uint32_t Reference = 0; // persist id reference (.ppt files)
    std::u16string Text;    // lines joined by CR LF, trimmed
    bool Hidden = false;
};

class TktPPReader {
public:
    TktPPReader() = default;
    virtual ~TktPPReader() = default;
    TktPPReader(const TktPPReader&) = delete;
    TktPPReader& operator=(const TktPPReader&) = delete;

    virtual void LoadSlides() = 0;
    virtual void LoadSlideText() = 0;

    int32_t SlideCount();
    const std::vector<std::unique_ptr<TktPPSlide>>& Slides();
    int32_t Width();
    int32_t Height();
    const std::u16string& Title() const noexcept { return FTitle; }
    const std::u16string& Author() const noexcept { return FAuthor; }

    std::unique_ptr<TktInt32List> CreateSlideIDList(bool IncludeHidden);
    // 1-based positions in the presentation.
    std::unique_ptr<TktInt32List> CreateSlideIndexList(bool IncludeHidden);
    int32_t VisibleSlideCount();

protected:
    std::vector<std::unique_ptr<TktPPSlide>> FSlides;
    std::u16string FTitle;
    std::u16string FAuthor;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};
