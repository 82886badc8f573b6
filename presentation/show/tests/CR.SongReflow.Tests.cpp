// Song reflow: lyrics cut anew by blank lines or by a line count, labels and titles kept on the
// first slide of each section, and the old slides replaced as one undo step.
#include "base/undo/KT.UndoStack.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.SongReflow.h"
#include "presentation/show/tests/CR.SongTestSlides.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace songtest;

namespace {

using TLines = std::vector<std::u16string>;

// One slide as a test states it. A line with "#" in front becomes a label paragraph, the others
// are lyrics.
struct TSlideSpec {
    std::u16string Title;
    TLines Lines;
};

// A song with the given slides. Controller has to stay declared before P, because members are
// initialized in that order and P is created from the controller's list.
struct TReflowFixture {
    TktShowController Controller;
    TktPresentation* P = Controller.PresentationList().CreatePresentation(TPresentationKind::Song);

    explicit TReflowFixture(const std::vector<TSlideSpec>& Slides) {
        for (const TSlideSpec& s : Slides)
            AddSongSlide(P, s.Title, s.Lines);
    }
    // UIDs by position, so comparing two lists checks both which slides there are and their order.
    std::vector<std::u16string> Uids() {
        std::vector<std::u16string> uids;
        for (int32_t i = 0; i < P->SlideCount(); ++i)
            uids.push_back(P->GetSlide(i)->UID());
        return uids;
    }
};

// The brackets keep slide borders visible: {"a", "b"} gives "[a] [b] ", which differs from the "[a
// b] " of a single slide. A mismatch then shows as one readable line.
std::string Joined(const std::vector<std::string>& Texts) {
    std::string text;
    for (const std::string& t : Texts)
        text += "[" + t + "] ";
    return text;
}

} // namespace

// Each case builds a song, reflows it and compares the slides in the notation of SlideText. Labels
// do not count as lines: eight lyric lines by three become 3, 3 and 2, with the label on top of
// the first three. Slides that continue a section have neither title nor label, hence the entries
// that begin with a colon.
TEST(CRSongReflow, SlidesAreCutByBlankLinesOrByLineCount) {
    struct TCase {
        const char* Name;
        std::vector<TSlideSpec> Slides;
        bool ByBlankLines;
        // Matters only when ByBlankLines is false. The last case passes 1 together with blank
        // lines and still expects a, b and c on one slide.
        int32_t MaxLines;
        std::vector<std::string> Expected;
    };
    // Sections, not slides, are what gets cut: a and b on one slide and c on an untitled next one,
    // by two, give a/b and c. A "#" line counts as a label only above the first lyric line; below
    // it, it uses up a line like any other, so a and #Chorus fill a slide of two.
    const TCase cases[] = {
        {"eight lines by three",
         {{u"V1", {u"#Verse 1", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}}},
         false,
         3,
         {"V1: #Verse 1/1/2/3", ": 4/5/6", ": 7/8"}},
        {"two stanzas",
         {{u"V1", {u"#Verse 1", u"a", u"b", u"", u"c", u"d"}}},
         true,
         0,
         {"V1: #Verse 1/a/b", ": c/d"}},
        {"a line of spaces is blank; blank lines in a row are one break",
         {{u"V1", {u"#Verse 1", u"a", u"   ", u"", u"b"}}},
         true,
         0,
         {"V1: #Verse 1/a", ": b"}},
        {"a slide without label and title continues the section",
         {{u"V1", {u"#Verse 1", u"a", u"b"}}, {u"", {u"c", u"d"}}},
         true,
         0,
         {"V1: #Verse 1/a/b/c/d"}},
        {"... unless a blank line separates them",
         {{u"V1", {u"#Verse 1", u"a", u"b", u""}}, {u"", {u"c", u"d"}}},
         true,
         0,
         {"V1: #Verse 1/a/b", ": c/d"}},
        {"a continued section is cut across the slides",
         {{u"V1", {u"#Verse 1", u"a", u"b"}}, {u"", {u"c"}}},
         false,
         2,
         {"V1: #Verse 1/a/b", ": c"}},
        {"a label starts a section; so does a title",
         {{u"V1", {u"#Verse 1", u"a"}}, {u"", {u"#Chorus", u"b"}}, {u"Bridge", {u"c"}}},
         true,
         0,
         {"V1: #Verse 1/a", ": #Chorus/b", "Bridge: c"}},
        {"a label below the first lyric line is lyrics",
         {{u"V1", {u"#Verse 1", u"a", u"#Chorus", u"b"}}},
         false,
         2,
         {"V1: #Verse 1/a/#Chorus", ": b"}},
        {"every label paragraph at the top stays with the first slide",
         {{u"V1", {u"#Verse 1", u"#(x2)", u"a", u"b"}}},
         false,
         1,
         {"V1: #Verse 1/#(x2)/a", ": b"}},
        {"a blank line first ends the top",
         {{u"V1", {u"", u"#Verse 1", u"a"}}},
         false,
         5,
         {"V1: #Verse 1/a"}},
        {"a slide of labels alone is dropped",
         {{u"V1", {u"#Verse 1", u"a"}}, {u"C", {u"#Chorus"}}, {u"V2", {u"#Verse 2", u"b"}}},
         true,
         0,
         {"V1: #Verse 1/a", "V2: #Verse 2/b"}},
        {"the largest line count",
         {{u"V1", {u"#Verse 1", u"a", u"b"}}, {u"", {u"c"}}},
         false,
         std::numeric_limits<int32_t>::max(),
         {"V1: #Verse 1/a/b/c"}},
        {"by blank lines ignores the line count",
         {{u"V1", {u"#Verse 1", u"a", u"b", u"c"}}},
         true,
         1,
         {"V1: #Verse 1/a/b/c"}},
    };
    for (const TCase& c : cases) {
        TReflowFixture f(c.Slides);
        ReflowSong(f.P, c.ByBlankLines, c.MaxLines);
        EXPECT_EQ(Joined(SlideTexts(f.P)), Joined(c.Expected)) << c.Name;
    }
}

// HasReflowableText looks at the lyrics alone, so it stays true for a line count of 0 or -5,
// although ReflowSong then leaves the song as it is. Labels and blank lines by themselves are not
// lyrics.
TEST(CRSongReflow, NothingChangesWithoutALineCountOrWithoutLyrics) {
    struct TCase {
        const char* Name;
        std::vector<TSlideSpec> Slides;
        bool ByBlankLines;
        int32_t MaxLines;
        bool Reflowable;
    };
    const TCase cases[] = {
        {"max lines 0", {{u"V1", {u"#Verse 1", u"a"}}}, false, 0, true},
        {"max lines below 0", {{u"V1", {u"#Verse 1", u"a"}}}, false, -5, true},
        {"labels and blank lines only",
         {{u"V1", {u"#Verse 1", u"", u"  "}}, {u"C", {u"#Chorus"}}},
         true,
         0,
         false},
        {"no slides", {}, true, 0, false},
    };
    for (const TCase& c : cases) {
        TReflowFixture f(c.Slides);
        EXPECT_EQ(HasReflowableText(f.P), c.Reflowable) << c.Name;
        // Texts alone would not prove that nothing happened, as a reflow may cut the same text
        // again. New slides get new UIDs, so equal UIDs show that the old slides are still in
        // place.
        const auto uids = f.Uids();
        const auto texts = SlideTexts(f.P);
        ReflowSong(f.P, c.ByBlankLines, c.MaxLines);
        EXPECT_EQ(f.Uids(), uids) << c.Name;
        EXPECT_EQ(SlideTexts(f.P), texts) << c.Name;
    }
    // Both functions accept a null presentation. The second call has nothing to compare and passes
    // by returning.
    EXPECT_FALSE(HasReflowableText(nullptr));
    ReflowSong(nullptr, true, 3);
}

TEST(CRSongReflow, NewSlidesReplaceTheOldInOrderWithNewIdentities) {
    TReflowFixture f({{u"V1", {u"#Verse 1", u"a", u"b", u"c"}}, {u"C", {u"#Chorus", u"d", u"e"}}});
    TktSlide* verse = f.P->GetSlide(0);
    // A property that has nothing to do with text, set on the verse only. The verse is cut into
    // two slides, and both must show the 7.
    verse->SetStylePropertyValue(u"SlideAdvance", u"Delay", TktFieldType::Int, 7);
    // Filled before the reflow, because the old slides are no longer in the presentation
    // afterwards.
    std::set<std::u16string> oldUids;
    std::set<int64_t> rowIDs;
    for (int32_t i = 0; i < f.P->SlideCount(); ++i) {
        oldUids.insert(f.P->GetSlide(i)->UID());
        rowIDs.insert(f.P->GetSlide(i)->RowID());
    }
    ReflowSong(f.P, false, 2);
    ASSERT_EQ(Joined(SlideTexts(f.P)), Joined({"V1: #Verse 1/a/b", ": c", "C: #Chorus/d/e"}));
    std::set<std::u16string> uids;
    for (int32_t i = 0; i < f.P->SlideCount(); ++i) {
        TktSlide* slide = f.P->GetSlide(i);
        EXPECT_FALSE(oldUids.contains(slide->UID())) << i;
        // insert reports false for a value already in the set, so this finds two new slides that
        // share a UID.
        EXPECT_TRUE(uids.insert(slide->UID()).second) << i;
        EXPECT_LT(slide->RowID(), 0) << i;
        // This set still holds the old row ids, so a single insert checks each new id against the
        // old slides and the other new ones.
        EXPECT_TRUE(rowIDs.insert(slide->RowID()).second) << i;
        EXPECT_EQ(slide->Presentation(), f.P);
    }
    // Everything but the text comes from the source slide.
    for (int32_t i : {0, 1})
        EXPECT_EQ(f.P->GetSlide(i)->GetStylePropertyValue(u"SlideAdvance", u"Delay").VInt(), 7) << i;
    EXPECT_GE(f.P->CurrentSlideNum(), 0);
    EXPECT_LE(f.P->CurrentSlideNum(), f.P->SlideCount());
}

// Undo and redo must exchange the whole set of slides at once, and bring back the same slides each
// time instead of cutting new ones.
TEST(CRSongReflow, OneUndoStepBringsTheOldSlidesBack) {
    TReflowFixture f({{u"V1", {u"#Verse 1", u"a", u"b", u"c"}}, {u"", {u"d"}}, {u"C", {u"#Chorus", u"e"}}});
    // The stack is attached after the fixture has added its slides, so it starts without those
    // steps. Presentation and slides all get it before the reflow.
    auto stack = std::make_shared<TktUndoStack>(f.P->UndoAwareRef());
    f.P->InitUndoStackInfo(stack);
    for (int32_t i = 0; i < f.P->SlideCount(); ++i)
        f.P->GetSlide(i)->InitUndoStackInfo(stack);
    const auto oldUids = f.Uids();
    const auto oldTexts = SlideTexts(f.P);
    ReflowSong(f.P, false, 3);
    // Old and new slides read the same here: a/b/c, then d, then the chorus. Only the UIDs can
    // tell whether undo and redo put the right set in place.
    const auto newUids = f.Uids();
    const auto newTexts = SlideTexts(f.P);
    ASSERT_EQ(Joined(newTexts), Joined({"V1: #Verse 1/a/b/c", ": d", "C: #Chorus/e"}));
    ASSERT_TRUE(stack->CanUndo());
    stack->Undo();
    EXPECT_EQ(f.Uids(), oldUids);
    EXPECT_EQ(Joined(SlideTexts(f.P)), Joined(oldTexts));
    EXPECT_FALSE(stack->CanUndo()) << "the reflow is one step";
    stack->Redo();
    EXPECT_EQ(f.Uids(), newUids);
    EXPECT_EQ(Joined(SlideTexts(f.P)), Joined(newTexts));
    stack->Undo();
    EXPECT_EQ(f.Uids(), oldUids);
    EXPECT_EQ(Joined(SlideTexts(f.P)), Joined(oldTexts));
    stack->Clear(); // the actions own slides that hold the stack
}
