/*
 * Checks the slide timings computed for a presentation video and their way through JSON. SlideOf
 * builds the summaries that go into CalculatePresVideoTimings, and the expected times are literals
 * built largely on steps of 33. The JSON tests write timings, read them back and then give
 * PresTimingsFromJSON incomplete or broken text.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.VideoTiming.h"

#include <gtest/gtest.h>

using namespace KTOOXVideoTiming;

namespace {

// With AdvTm left at -1 the first test expects AutoAdvance false, with 3000 it expects true.
TktOOXSlideTimingSummary SlideOf(int64_t Transition, std::vector<int64_t> Offsets, int64_t Content = 5000,
                                 bool Hidden = false, int64_t AdvTm = -1) {
    return {Hidden, Transition, std::move(Offsets), Content, AdvTm};
}

} // namespace

TEST(OOXVideoTiming, FramesTransitionsAndClicksFallOnTheGrid) {
    const auto timings =
        CalculatePresVideoTimings({SlideOf(0, {}), SlideOf(700, {}), SlideOf(0, {1333, 3166, 0}),
                                   SlideOf(0, {83, 9000}, 5000, false, 3000)});
    ASSERT_EQ(timings.size(), 4u);
    // 5000 becomes 5016, which is 152 steps of 33, and the content starts 16 after the slide.
    EXPECT_EQ(timings[0], (TktOOXPresVideoSlideTiming{0, 5016, 16, {}, false}));
    EXPECT_EQ(timings[1].SlideStart, 5016);
    EXPECT_EQ(timings[1].ContentStart, 5016 + 775);
    // A transition of 700 adds 759, 23 steps of 33, to the slide's length.
    EXPECT_EQ(timings[1].SlideNext, 5016 + 759 + 5016);
    const int64_t c = timings[2].SlideStart;
    // 1333 moves to 1320 (40 x 33) and 3166 to 3168 (96 x 33), each the nearest step; an offset of
    // 0 is expected at 83, and the order of the offsets is kept.
    EXPECT_EQ(timings[2].BuildPoints, (std::vector<int64_t>{c + 1320, c + 3168, c + 83}));
    const int64_t c3 = timings[3].SlideStart;
    EXPECT_EQ(timings[3].BuildPoints, (std::vector<int64_t>{c3 + 99})); // 9000 lies past SlideNext
    EXPECT_TRUE(timings[3].AutoAdvance);
}

TEST(OOXVideoTiming, HiddenSlidesTakeNoTimeUnlessAllAreHidden) {
    EXPECT_EQ(CalculatePresVideoTimings({SlideOf(0, {}, 5000, true), SlideOf(0, {})}).size(), 1u);
    EXPECT_EQ(CalculatePresVideoTimings({SlideOf(0, {}, 5000, true), SlideOf(0, {}, 5000, true)}).size(), 2u);
    EXPECT_EQ(CreateVideoPresTimingsJSON({}), "");
}

TEST(OOXVideoTiming, JSONRoundTripsAndReadsWhatItCan) {
    const std::vector<TktOOXPresVideoSlideTiming> timings{{0, 5016, 16, {1320, 3168}, true},
                                                          {5016, 10032, 5032, {}, false}};
    EXPECT_EQ(PresTimingsFromJSON(CreateVideoPresTimingsJSON(timings)), timings);
    // Slide 1 without SlideNext is dropped while Slide 2 still counts; with Slide 2 missing, Slide
    // 3 is not read; numbers may be strings or 8.0, but 1.5 and x void their slide.
    struct TCase {
        const char* Text;
        size_t Count;
    } cases[] = {
        {R"({"Slide 1":{"SlideStart":"0","ContentStart":"16"},"Slide 2":{"SlideStart":0,"SlideNext":5,"ContentStart":1}})",
         1},
        {R"({"Slide 1":{"SlideStart":0,"SlideNext":5,"ContentStart":1},"Slide 3":{"SlideStart":0,"SlideNext":5,"ContentStart":1}})",
         1},
        {R"({"Slide 1":{"SlideStart":"1.5","SlideNext":5,"ContentStart":1}})", 0},
        {R"({"Slide 1":{"SlideStart":0,"SlideNext":5,"ContentStart":1,"Builds":["7",8.0]}})", 1},
        {R"({"Slide 1":{"SlideStart":0,"SlideNext":5,"ContentStart":1,"Builds":["x"]}})", 0},
        {"", 0},
        {"{broken", 0},
        {"[1,2]", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(PresTimingsFromJSON(c.Text).size(), c.Count);
    }
    EXPECT_EQ(PresTimingsFromJSON(cases[3].Text)[0].BuildPoints, (std::vector<int64_t>{7, 8}));
}
