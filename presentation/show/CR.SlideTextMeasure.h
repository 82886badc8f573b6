#pragma once
// One-line text measuring for the texts a slide writes (fold-back next item, nursery alert,
// message lines), through the project's formatter, which stays out of the slide host's headers.
#include "base/core/KT.Geometry.h"
#include "graphics/helpers/KT.DPIHelper.h"

#include <memory>
#include <mutex>
#include <string>

class TaeQuickMeasure;

class TktSlideTextMeasure {
public:
    TktSlideTextMeasure();
    ~TktSlideTextMeasure();

    // The width and height in pixels of Text laid out on one line. SizePt is in points at 96
    // pixels an inch, the size the text is drawn at; DPI is the presentation's helper (96
    // without one). An empty text or a size that is not positive measures 0 x 0.
    TPointF Measure(const std::u16string& Text, const std::u16string& FontName, float SizePt, bool Bold,
                    bool Italic, bool Underline, const std::shared_ptr<IktDPIHelper>& DPI);

private:
    // Guards FQuickMeasure: a slide fits its fold-back texts on the main thread and on the
    // controller's prepare worker.
    std::mutex FLock;
    std::unique_ptr<TaeQuickMeasure> FQuickMeasure;
};
