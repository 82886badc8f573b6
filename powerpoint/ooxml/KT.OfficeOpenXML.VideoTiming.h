#pragma once
// Video timings of a presentation: where, in a video made from it, each shown slide starts, where
// its content is in after the transition, where its clicks fall and where the next slide begins,
// on a grid of 33 ms frames; and their JSON form.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TktOOXPresVideoSlideTiming {
    int64_t SlideStart = 0;
    int64_t SlideNext = 0;
    int64_t ContentStart = 0;
    std::vector<int64_t> BuildPoints;
    bool AutoAdvance = false;

    bool operator==(const TktOOXPresVideoSlideTiming&) const = default;
};

// What the timings need of one slide of the show, in ms (filled by the slide timing model).
struct TktOOXSlideTimingSummary {
    bool Hidden = false;
    int64_t TransitionDuration = 0;
    std::vector<int64_t> BuildOffsets;
    int64_t SlideContentDuration = 0;
    int64_t AdvanceAfterTime = -1;
};

namespace KTOOXVideoTiming {

inline constexpr int64_t FrameMs = 33;

// 0 for 0 or less; otherwise the smallest multiple of a frame not below Value.
int64_t RoundUpToFrame(int64_t Value);
// One entry per shown slide (every slide when all are hidden).
std::vector<TktOOXPresVideoSlideTiming>
CalculatePresVideoTimings(const std::vector<TktOOXSlideTimingSummary>& Slides);
// The JSON text, indented by 4 per level; empty for no timings.
std::string CreateVideoPresTimingsJSON(const std::vector<TktOOXPresVideoSlideTiming>& Timings);
// Never raises: a text it cannot read gives no timings; an entry it cannot read is left out.
std::vector<TktOOXPresVideoSlideTiming> PresTimingsFromJSON(std::string_view JSONstr);

} // namespace KTOOXVideoTiming
