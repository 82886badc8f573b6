/*
 * Builds small presentations as XML parts in memory, lets the timing calculator walk them and
 * checks the slide texts, transitions, animation steps and video timings that come out. A test
 * changes the part map after Deck has filled it and before Zip packs it, since a later change
 * would not reach the package. Calculate does the packing and the walk, and the assertions then
 * read the calculator's context. Times are in milliseconds, and several expected values derive
 * from the 5000 that Calculate passes in.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"

#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace KTPptxFixture;

namespace {

// The package lives only for this call, so whatever the tests read afterwards has to be held by
// the calculator. BuildPresentation fills the same shared object that is returned.
std::shared_ptr<TktCalcOOXSlideTiming> Calculate(const TParts& Parts) {
    TktOOXPackage package(Zip(Parts), u"x.pptx");
    // 5000 is the content time a slide without animations gets; the click group test works out its
    // offsets from it.
    auto calc = std::make_shared<TktCalcOOXSlideTiming>(5000);
    package.BuildPresentation(calc);
    return calc;
}

} // namespace

TEST(OOXSlideTiming, CollectsSlidesTextsTransitionsAndRecordedClicks) {
    // One transition in two forms: the Choice branch carries an explicit p14:dur of 2000, the
    // Fallback only spd="med", which gives 750 on the first slide. Expecting 2000 for this slide
    // shows that the Choice is read and that the Fallback does not overwrite it.
    const std::string p14 =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" Requires=\"p14\">"
        "<p:transition spd=\"med\" p14:dur=\"2000\"><p14:vortex/></p:transition></mc:Choice>"
        "<mc:Fallback><p:transition spd=\"med\"><p:fade/></p:transition></mc:Fallback></mc:AlternateContent>";
    // The first slide has a shape with a line break and an empty paragraph, the second is hidden
    // and carries recorded clicks, and the third has an advance time but no transition effect.
    TParts parts =
        Deck({Slide(TextShape("Hello") + "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"B\"/></p:nvSpPr>"
                                         "<p:txBody><a:p><a:r><a:t>one</a:t></a:r><a:br/><a:r><a:t>two"
                                         "</a:t></a:r></a:p><a:p/></p:txBody></p:sp>",
                    "", "<p:transition spd=\"med\"><p:fade/></p:transition>"),
              Slide("", "show=\"0\"", p14 + "<p:custDataLst><p:tags r:id=\"rId2\"/></p:custDataLst>"),
              Slide("", "", "<p:transition advTm=\"3000\"/>")},
             "Ann");
    // Replaces the second slide's relationships so that rId2, the id its p:tags element names,
    // leads to the tag part. Without this entry the recorded clicks could not be reached.
    parts["ppt/slides/_rels/slide2.xml.rels"] =
        Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"tags", "../tags/tag1.xml"}});
    // The recorded clicks are seconds set apart by bars: 1.5 becomes 1500 and 2.25 becomes 2250.
    // The x is not a number and is dropped without losing the value after it.
    parts["ppt/tags/tag1.xml"] =
        "<p:tagLst " + Ns + "><p:tag name=\"timing\" val=\"|1.5|x|2.25\"/></p:tagLst>";
    const auto calc = Calculate(parts);
    EXPECT_EQ(calc->Author(), u"Ann");
    EXPECT_EQ(calc->Title(), u"Deck");
    EXPECT_EQ(calc->PixelWidth(), 960);
    EXPECT_EQ(calc->MasterCount(), 1);
    ASSERT_EQ(calc->SlideCount(), 3);
    // The slide with show="0" is part of SlideCount but not of this count.
    EXPECT_EQ(calc->VisibleSlideCount(), 2);
    const auto& slides = calc->CalcContext().Slides;
    EXPECT_EQ(slides[0].Timing.Transition.TransitionDuration, 750);
    EXPECT_EQ(slides[1].Timing.Transition.TransitionDuration, 2000);
    EXPECT_EQ(slides[1].Timing.BuildsAdvProgram, (std::vector<int64_t>{1500, 2250}));
    EXPECT_EQ(slides[2].Timing.AdvanceAfterTime, 3000);
    // A p:transition without an effect element still supplies the advance time, yet does not make
    // a valid transition.
    EXPECT_FALSE(slides[2].Timing.Transition.Valid);
    ASSERT_EQ(slides[0].Timing.ShapeIdBuildableItemCounts.size(), 2u);
    EXPECT_EQ(slides[0].Timing.ShapeIdBuildableItemCounts[1].ShapeId, 7);
    // The empty paragraph is a buildable item too, so shape 7 counts two.
    EXPECT_EQ(slides[0].Timing.ShapeIdBuildableItemCounts[1].Count, 2);
    EXPECT_EQ(slides[0].Timing.ShapeIdBuildableItemCounts[1].Paragraphs[0], u"one\vtwo");
    // The break that is a vertical tab in the stored paragraph becomes a space here, and the empty
    // paragraph adds no line.
    EXPECT_EQ(calc->PresentationText(), u"Hello\r\none two\r\n");
}

// A layout whose part is broken: its begin notice went out before the part failed. Without its end
// notice the layout would stay current, and the rest of its master's text would land in it.
TEST(OOXSlideTiming, ABrokenLayoutPartLeavesTheMastersTextInTheMaster) {
    TParts parts = Deck({Slide(TextShape("slide"))});
    // The layout list stands ahead of p:cSld, so the layout is visited and fails before the
    // master's own text arrives. With the text first, the test could not tell whether the layout
    // had been closed.
    parts["ppt/slideMasters/slideMaster1.xml"] =
        "<p:sldMaster " + Ns +
        "><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
        "</p:sldLayoutIdLst><p:cSld><p:spTree>" +
        TextShape("master") + "</p:spTree></p:cSld></p:sldMaster>";
    // This is well-formed XML with the wrong root element, so the failure comes from the part's
    // content and not from the archive or the XML parser.
    parts["ppt/slideLayouts/slideLayout1.xml"] = "<p:notALayout " + Ns + "/>";
    const auto calc = Calculate(parts);
    ASSERT_EQ(calc->CalcContext().Masters.size(), 1u);
    EXPECT_EQ(calc->CalcContext().Masters[0].Paragraphs, (std::vector<std::u16string>{u"master"}));
    // The layout has an entry although its part failed, because the begin notice had already
    // created it; it must stay empty.
    EXPECT_TRUE(calc->CalcContext().Layouts[0].Paragraphs.empty());
    EXPECT_EQ(calc->CalcContext().Slides[0].Paragraphs, (std::vector<std::u16string>{u"slide"}));
}

namespace {

// A main sequence of click groups, each a p:par whose p:cTn has an id and a start condition.
std::string ClickGroups(const std::vector<std::pair<std::string, int>>& DelayAndDuration) {
    std::string groups;
    for (const auto& [delay, duration] : DelayAndDuration)
        groups += "<p:par><p:cTn id=\"5\" fill=\"hold\"><p:stCondLst><p:cond delay=\"" + delay +
                  "\"/></p:stCondLst><p:childTnLst><p:par><p:cTn id=\"6\" dur=\"" + std::to_string(duration) +
                  "\"/></p:par></p:childTnLst></p:cTn></p:par>";
    // An interactive sequence of 99999 follows the main one, long enough that a total which
    // wrongly included it would be far off.
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" nodeType=\"tmRoot\"><p:childTnLst>"
           "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
           "<p:childTnLst>" +
           groups +
           "</p:childTnLst></p:cTn></p:seq><p:seq><p:cTn id=\"9\" nodeType=\"interactiveSeq\"><p:childTnLst>"
           "<p:par><p:cTn id=\"10\" "
           "dur=\"99999\"/></p:par></p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn>"
           "</p:par></p:tnLst></p:timing>";
}

} // namespace

TEST(OOXSlideTiming, ClickGroupsGiveStepsOffsetsAndVideoTimings) {
    // The four slides cover no animation, two clicks, an automatic group followed by a click after
    // a slow transition, and a hidden slide.
    const auto calc =
        Calculate(Deck({Slide(""), Slide("", "", ClickGroups({{"indefinite", 500}, {"indefinite", 500}})),
                        Slide("", "",
                              "<p:transition spd=\"slow\"><p:fade/></p:transition>" +
                                  ClickGroups({{"0", 300}, {"indefinite", 200}})),
                        Slide("", "show=\"0\"")}));
    const auto& slides = calc->CalcContext().Slides;
    EXPECT_EQ(slides[0].Timing.SlideContentDuration(), 5000);
    EXPECT_TRUE(slides[0].Timing.BuildOffsets().empty());
    const auto steps = slides[1].Timing.MainSequenceSteps();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].Click);
    EXPECT_EQ(steps[0].Duration, 500);
    EXPECT_EQ(slides[1].Timing.AnimationDuration(), 1000); // the interactive sequence takes no time
    // The animations take 1000 of the 5000, leaving 4000 for three equal gaps of 1333.3 before,
    // between and after the two clicks. The first click falls at 1333, the second at 1333.3 + 500
    // + 1333.3, cut to 3166.
    EXPECT_EQ(slides[1].Timing.BuildOffsets(), (std::vector<int32_t>{1333, 3166}));
    EXPECT_EQ(slides[2].Timing.TransitionDuration(), 1000);
    // Only the second group is a click, so there is one offset. The animations take 300 + 200, and
    // the remaining 4500 makes two gaps of 2250, one before the click and one after it. The slow
    // transition's 1000 comes first.
    EXPECT_EQ(slides[2].Timing.BuildOffsets(), (std::vector<int32_t>{1000 + 300 + 2250}));

    const auto timings = calc->GetPresVideoTimings();
    ASSERT_EQ(timings.size(), 3u); // the hidden slide takes no time
    // Video times lie on multiples of 33: 5000 becomes 152 * 33 = 5016, and the 16 is the excess
    // over 5000.
    EXPECT_EQ(timings[0], (TktOOXPresVideoSlideTiming{0, 5016, 16, {}, false}));
    // Build points count from the start of the video, so the first slide's 5016 is added. The
    // offset 1333 moves to 40 * 33 = 1320 and 3166 to 96 * 33 = 3168.
    EXPECT_EQ(timings[1].BuildPoints, (std::vector<int64_t>{5016 + 1320, 5016 + 3168}));
    EXPECT_EQ(calc->GetDuration(), timings[2].SlideNext);
    // Writing and reading back must lose no field that the comparison looks at.
    EXPECT_EQ(KTOOXVideoTiming::PresTimingsFromJSON(calc->GetPresVideoTimingsJSON()), timings);
}

TEST(OOXSlideTiming, IterationsRunOverTheTargetsWordsOrLetters) {
    // Runs one slide whose animation targets shape 7 with the given iteration, and returns the
    // iteration count with the resulting duration. The spid in the timing must equal the shape's
    // id, as the count comes from that shape's text.
    const auto iterated = [](const std::string& Type, const std::string& Interval) {
        const std::string timing =
            "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:iterate type=\"" + Type + "\">" + Interval +
            "</p:iterate><p:childTnLst><p:set><p:cBhvr><p:cTn id=\"2\" dur=\"100\"/><p:tgtEl><p:spTgt "
            "spid=\"7\"/>"
            "</p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
        const std::string shape =
            "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"B\"/></p:nvSpPr><p:txBody><a:p><a:r>"
            "<a:t>two words</a:t></a:r><a:br/><a:r><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>";
        const auto calc = Calculate(Deck({Slide(shape, "", timing)}));
        // The root entry stands above the parsed tree, so its first child is the p:par holding the
        // p:iterate. Both are plain pointers reached through calc, so the numbers are copied out
        // while it is alive.
        const auto* root = calc->CalcContext().Slides[0].Timing.Animations.at(0);
        const auto* node = root->FChildren.at(0);
        return std::pair<int32_t, int64_t>{node->FIterations, node->Duration()};
    };
    // The first iteration takes the full 100 and each further one starts 50 later, which gives 100
    // + 3 * 50 = 250.
    EXPECT_EQ(iterated("wd", "<p:tmAbs val=\"50\"/>"), (std::pair<int32_t, int64_t>{4, 100 + 3 * 50}));
    // The eight letters of "two words" and the x make nine; the space and the break do not count.
    // An interval of 10% of 100 is 10, so the duration is 100 + 8 * 10 = 180.
    EXPECT_EQ(iterated("lt", "<p:tmPct val=\"10%\"/>"), (std::pair<int32_t, int64_t>{9, 100 + 8 * 10}));
    // Iterating by element treats the shape as a whole, so it runs once whatever its text.
    EXPECT_EQ(iterated("el", ""), (std::pair<int32_t, int64_t>{1, 100}));
}

TEST(OOXSlideTiming, TimingsAreWrittenAsJSONOnlyWhenThereAreSome) {
    TTestTempFolder temp;
    const std::string deck = temp.Path() + "/deck.pptx", empty = temp.Path() + "/empty.pptx";
    WriteFile(deck, Zip(Deck({Slide("")})));
    WriteFile(empty, Zip(Deck({})));
    const std::u16string json = KTStr::FromUTF8(temp.Path() + "/t.json");
    // The two failing calls come before the successful one and share its output path, so the check
    // that no file exists still means something.
    EXPECT_FALSE(
        TktCalcOOXSlideTiming::CalculateAndWriteVideoPresTimingsToJSONFile(KTStr::FromUTF8(empty), json));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/t.json"));
    // A presentation that can't be opened gives false here, although opening the package directly
    // raises.
    EXPECT_FALSE(
        TktCalcOOXSlideTiming::CalculateAndWriteVideoPresTimingsToJSONFile(u"/nonexistent.pptx", json));
    ASSERT_TRUE(
        TktCalcOOXSlideTiming::CalculateAndWriteVideoPresTimingsToJSONFile(KTStr::FromUTF8(deck), json));
    // Binary mode keeps the byte order mark and the line ends as they were written.
    std::ifstream in(temp.Path() + "/t.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // The parser gets the text without its three-byte mark, and the single slide gives a single
    // timing.
    EXPECT_EQ(KTOOXVideoTiming::PresTimingsFromJSON(text.substr(3)).size(), 1u);
}

// Durations and times come from the file: sums at the limits of the integer types saturate or wrap
// as the stored forms do, and never overflow.
TEST(OOXSlideTiming, HugeDurationsFromTheFileDoNotOverflow) {
    // This is INT64_MAX, so adding anything positive to it would overflow.
    const std::string huge = "9223372036854775807";
    const std::string group = "<p:par><p:cTn id=\"5\" dur=\"" + huge +
                              "\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst></p:cTn></p:par>";
    const std::string timing =
        "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst><p:seq><p:cTn id=\"2\" "
        "nodeType=\"mainSeq\"><p:childTnLst>" +
        group + group + "</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
    const auto calc = Calculate(
        Deck({Slide("", "", "<p:transition advTm=\"" + huge + "\"><p:fade/></p:transition>" + timing),
              Slide("")}));
    const auto& slide = calc->CalcContext().Slides[0];
    // Two groups of the largest duration add up to the limit instead of wrapping to a negative
    // number.
    EXPECT_EQ(slide.Timing.AnimationDuration(), INT64_MAX);
    // Offsets are stored in 32 bits and can't hold such times, so only their number is checked.
    EXPECT_EQ(slide.Timing.BuildOffsets().size(), 2u);
    const auto timings = calc->GetPresVideoTimings();
    ASSERT_EQ(timings.size(), 2u);
    // Even after a slide of extreme length, the next one must not start earlier.
    EXPECT_GE(timings[1].SlideStart, timings[0].SlideStart);
}

// The notes the dumps read: node labels, behaviour attributes, targets, animated attributes and
// values, and the build list as its own items.
TEST(OOXSlideTiming, TheTreeAndTheBuildListDumpWhatTheyHold) {
    // The effect is 500 long and the p:set has no duration, so the durations above them in the
    // tree come to 500. The build list names shape 4, which is on the slide, and shape 9, which is
    // not.
    const std::string timing =
        "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\"><p:childTnLst>"
        "<p:animEffect transition=\"in\" filter=\"fade\"><p:cBhvr additive=\"base\"><p:cTn id=\"2\" "
        "dur=\"500\"/>"
        "<p:tgtEl><p:spTgt spid=\"4\"><p:txEl><p:pRg st=\"0\" end=\"1\"/></p:txEl></p:spTgt></p:tgtEl>"
        "<p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst></p:cBhvr></p:animEffect>"
        "<p:set><p:cBhvr><p:cTn id=\"3\"/></p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set>"
        "</p:childTnLst></p:cTn></p:par></p:tnLst>"
        "<p:bldLst><p:bldP spid=\"4\" grpId=\"0\" build=\"p\"/><p:bldP spid=\"9\" "
        "grpId=\"1\"/></p:bldLst></p:timing>";
    const std::string shape =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"B\"/></p:nvSpPr><p:txBody><a:p/><a:p/>"
        "</p:txBody></p:sp>";
    const auto calc = Calculate(Deck({Slide(shape, "", timing)}));
    const TktOOXSlideTiming& slide = calc->CalcContext().Slides.at(0).Timing;
    TktOOXStringList tree;
    slide.PrintAnimationTree(tree);
    // A node's notes come before its children, starting with the calculated duration. The p:set
    // leaves its own notes, with the value, on the enclosing node list, and only its behaviour
    // becomes a child; p:animEffect gets a node of its own with the behaviour below it.
    EXPECT_EQ(tree, (TktOOXStringList{
                        u"Root Slide Animation Timing",
                        u"└── Index 0",
                        u"    │   Calculated duration including children: 500",
                        u"    └── Child 0",
                        u"        │   Calculated duration including children: 500",
                        u"        │   Parallel",
                        u"        │   TimeNodeProperties, dur: indefinite",
                        u"        │   TimeNodeProperties, id: 1",
                        u"        └── Child 0",
                        u"            │   Calculated duration including children: 500",
                        u"            │   Node type: Node list",
                        u"            │   Time Node Behavior:",
                        u"            │   Set an attribute to a value:",
                        u"            │   String value: visible",
                        u"            ├── Child 0",
                        u"            │   │   Calculated duration including children: 500",
                        u"            │   │   Node type: Animate Effect; Transition: in, Filter: fade, "
                        u"Property List: ",
                        u"            │   └── Child 0",
                        u"            │           Calculated duration including children: 500",
                        u"            │           Node type: Behavior",
                        u"            │           TimeNodeProperties, dur: 500",
                        u"            │           TimeNodeProperties, id: 2",
                        u"            │           CommonBehaviorAttributes, additive: base",
                        u"            │           Shape target id: 4",
                        u"            │           Text Element Target",
                        u"            │           Paragraph Start Index: 0",
                        u"            │           Paragraph End Index: 1",
                        u"            │           Animate attribute: style.visibility",
                        u"            └── Child 1",
                        u"                    Calculated duration including children: 0",
                        u"                    Node type: Behavior",
                        u"                    TimeNodeProperties, id: 3",
                    }));
    TktOOXStringList builds;
    slide.PrintBuildList(builds);
    ASSERT_EQ(builds.size(), 22u);
    // Neither p:bldP states a level, so 1 is the default.
    EXPECT_EQ(builds[5], u"    Build Level: 1");
    // The count comes from the slide's shape 4, whose two paragraphs count although they are
    // empty.
    EXPECT_EQ(builds[10], u"    PARAGRAPH BUILD COUNT: 2");
    // Shape 9 has no text on the slide, so the dump says so in place of a count and does not fail.
    EXPECT_EQ(builds[21], u"    **Buildable Item Count not found for Shape ID**");
}

// The players join a slide to its notes by path: both take the form relationships resolve to.
TEST(OOXSlideTiming, ASlidesNotesPathNamesItsNotesEntry) {
    TParts parts = Deck({Slide(TextShape("slide"))});
    // Declares the added notes part ahead of the closing tag. If that tag were not found, insert
    // would throw instead of building a broken part.
    parts["[Content_Types].xml"].insert(
        parts["[Content_Types].xml"].find("</Types>"),
        "<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>");
    parts["ppt/slides/_rels/slide1.xml.rels"] = Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"notesSlide", "../notesSlides/notesSlide1.xml"}});
    parts["ppt/notesSlides/notesSlide1.xml"] =
        "<p:notes " + Ns + "><p:cSld><p:spTree>" + TextShape("note") + "</p:spTree></p:cSld></p:notes>";
    // An empty relationship part is supplied because asking a part for relationships it lacks
    // raises.
    parts["ppt/notesSlides/_rels/notesSlide1.xml.rels"] = Rels({});
    const auto calc = Calculate(parts);
    const TktCalcOOXContext& context = calc->CalcContext();
    ASSERT_EQ(context.Slides.size(), 1u);
    ASSERT_EQ(context.NotesSlides.size(), 1u);
    // The relative target is resolved against ppt/slides and has no leading slash, unlike the
    // PartName above. A player comparing the two paths as strings depends on this.
    EXPECT_EQ(context.Slides[0].NotesPath, u"ppt/notesSlides/notesSlide1.xml");
    EXPECT_EQ(context.NotesSlides[0].Path, context.Slides[0].NotesPath);
}
