/*
 * Lays the shown slides one after another on a time line and converts the result to and from JSON.
 * CalculatePresVideoTimings carries a running time from slide to slide, rounding lengths up to
 * frames and adding with saturation. The JSON reader finds entries by the numbered keys the writer
 * gives them and accepts times as strings or numbers.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.VideoTiming.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

namespace KTOOXVideoTiming {

namespace {

using TJson = nlohmann::ordered_json;

// A JSON number or a string holding a whole decimal number.
std::optional<int64_t> IntegerOf(const TJson& Value) {
    if (Value.is_number_integer())
        return Value.get<int64_t>();
    if (Value.is_number_float()) {
        const double number = Value.get<double>();
        // The bound lies just below 2^63, so the cast is defined. 3.0 gives 3, while 3.5 is
        // refused.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<int64_t>(number);
        return std::nullopt;
    }
    if (!Value.is_string())
        return std::nullopt;
    const std::string& text = Value.get_ref<const std::string&>();
    int64_t result = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, result);
    // Text after the number, as in "12ms", leaves end short of last and is refused, as is a lone
    // "+".
    if (first == last || error != std::errc() || end != last)
        return std::nullopt;
    return result;
}

// The three times are required and one unreadable build drops the entire entry, but a missing
// Builds or AutoAdvance just leaves its default.
std::optional<TktOOXPresVideoSlideTiming> EntryOf(const TJson& Entry) {
    TktOOXPresVideoSlideTiming timing;
    int64_t* const fields[] = {&timing.SlideStart, &timing.SlideNext, &timing.ContentStart};
    const char* const names[] = {"SlideStart", "SlideNext", "ContentStart"};
    for (size_t i = 0; i < 3; ++i) {
        const auto found = Entry.find(names[i]);
        if (found == Entry.end())
            return std::nullopt;
        const std::optional<int64_t> value = IntegerOf(*found);
        if (!value)
            return std::nullopt;
        *fields[i] = *value;
    }
    if (const auto builds = Entry.find("Builds"); builds != Entry.end() && builds->is_array())
        for (const TJson& build : *builds) {
            const std::optional<int64_t> value = IntegerOf(build);
            if (!value)
                return std::nullopt;
            timing.BuildPoints.push_back(*value);
        }
    if (const auto advance = Entry.find("AutoAdvance"); advance != Entry.end() && advance->is_boolean())
        timing.AutoAdvance = advance->get<bool>();
    return timing;
}

} // namespace

// Times from the file may be huge: the grid saturates at the last whole frame below the limit.
int64_t RoundUpToFrame(int64_t Value) {
    if (Value <= 0)
        return 0;
    constexpr int64_t last = INT64_MAX / FrameMs * FrameMs;
    // Adding 32 before the division rounds up: 34 gives 66 / 33 = 2 frames, so 66, while 33 stays
    // 33.
    return Value > last ? last : (Value + FrameMs - 1) / FrameMs * FrameMs;
}

namespace {

// Saturating sum. Overflow needs two operands of the same sign, so the sign of B tells which limit
// to return.
int64_t Add(int64_t A, int64_t B) {
    int64_t sum = 0;
    return __builtin_add_overflow(A, B, &sum) ? (B > 0 ? INT64_MAX : INT64_MIN) : sum;
}

} // namespace

std::vector<TktOOXPresVideoSlideTiming>
CalculatePresVideoTimings(const std::vector<TktOOXSlideTimingSummary>& Slides) {
    std::vector<TktOOXPresVideoSlideTiming> timings;
    bool anyVisible = false;
    // Has to see all slides before the first one may be skipped.
    for (const TktOOXSlideTimingSummary& slide : Slides)
        anyVisible = anyVisible || !slide.Hidden;
    int64_t t = 0;
    for (const TktOOXSlideTimingSummary& slide : Slides) {
        if (slide.Hidden && anyVisible)
            continue;
        TktOOXPresVideoSlideTiming timing;
        timing.SlideStart = t;
        const int64_t d = slide.TransitionDuration;
        // The content begins a frame after the rounded transition. At t = 0 with d = 500 that is
        // 528 + 33 = 561; without a transition it is t itself.
        const int64_t c = d <= 0 ? t : Add(Add(t, RoundUpToFrame(d)), FrameMs);
        timing.AutoAdvance = slide.AdvanceAfterTime > 0;
        // Offsets count from the transition's start, so d is taken off: offset 1000 with d = 500
        // leaves 484, rounded to 495, so the build falls at 561 + 495 = 1056. Each build comes at
        // least 83 ms after c. The inner max keeps the negation from overflowing.
        for (const int64_t offset : slide.BuildOffsets)
            timing.BuildPoints.push_back(
                Add(c, std::max<int64_t>(
                           RoundUpToFrame(Add(Add(offset, -std::max<int64_t>(d, -INT64_MAX)), -16)), 83)));
        t = Add(c, RoundUpToFrame(slide.SlideContentDuration));
        timing.ContentStart = Add(c, 16);
        timing.SlideNext = t;
        // Drops builds that would fall on the next slide. It stops at the first one that fits, so
        // the offsets have to be in ascending order.
        while (!timing.BuildPoints.empty() && timing.BuildPoints.back() >= timing.SlideNext)
            timing.BuildPoints.pop_back();
        timings.push_back(std::move(timing));
    }
    return timings;
}

std::string CreateVideoPresTimingsJSON(const std::vector<TktOOXPresVideoSlideTiming>& Timings) {
    if (Timings.empty())
        return {};
    TJson root = TJson::object();
    for (size_t i = 0; i < Timings.size(); ++i) {
        const TktOOXPresVideoSlideTiming& timing = Timings[i];
        TJson entry = TJson::object();
        // The three times are written as strings but Builds as numbers; IntegerOf reads both.
        entry["SlideStart"] = std::to_string(timing.SlideStart);
        entry["SlideNext"] = std::to_string(timing.SlideNext);
        entry["ContentStart"] = std::to_string(timing.ContentStart);
        entry["Builds"] = timing.BuildPoints;
        entry["AutoAdvance"] = timing.AutoAdvance;
        // Keys count from 1, and ordered_json keeps this order; sorted keys would put "Slide 10"
        // before "Slide 2".
        root["Slide " + std::to_string(i + 1)] = std::move(entry);
    }
    return root.dump(4);
}

std::vector<TktOOXPresVideoSlideTiming> PresTimingsFromJSON(std::string_view JSONstr) {
    std::vector<TktOOXPresVideoSlideTiming> timings;
    try {
        // With exceptions switched off, bad text gives a discarded value, tested next.
        const TJson root = TJson::parse(JSONstr, nullptr, false);
        if (root.is_discarded() || !root.is_object())
            return {};
        // Ends at the first missing number: keys 1, 2 and 4 give two entries at most. An
        // unreadable entry does not end the loop, so positions in the result may differ from the
        // slide numbers.
        for (size_t k = 1;; ++k) {
            const auto found = root.find("Slide " + std::to_string(k));
            if (found == root.end() || !found->is_object())
                break;
            if (std::optional<TktOOXPresVideoSlideTiming> entry = EntryOf(*found))
                timings.push_back(std::move(*entry));
        }
    } catch (const std::exception&) {
        return {};
    }
    return timings;
}

} // namespace KTOOXVideoTiming
