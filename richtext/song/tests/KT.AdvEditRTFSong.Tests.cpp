// Song, scripture and outline texts cut into slides and joined from slides.
#include "richtext/song/KT.AdvEditRTFSong.h"

#include "base/test/KT.ServiceScope.h"
#include "richtext/song/KT.SongLabels.h"

#include <gtest/gtest.h>

namespace {

// Gives each test its own default label list and an empty song. The list is filled after Scope has
// received it, which works because both sides share one object.
class RTFSong : public ::testing::Test {
protected:
    RTFSong() : Labels(std::make_shared<TcrLabelInfos>()), Scope(Labels) { AddDefaultLabelInfos(*Labels); }

    // Collects first paragraph and paragraph count per slide, so that a test can compare the whole
    // division in one expectation.
    std::vector<std::pair<int32_t, int32_t>> Ranges() const {
        std::vector<std::pair<int32_t, int32_t>> r;
        for (int32_t s = 0; s < Song.SlideCount(); ++s) {
            int32_t start, count;
            Song.GetSlideParagraphRange(s, start, count);
            r.emplace_back(start, count);
        }
        return r;
    }
    bool Marker(int32_t P) const {
        return Song.TextData().Paragraph(P).ParagraphAttributes().GetSlideMarker();
    }
    int32_t Style(int32_t P) const {
        return Song.TextData().Paragraph(P).ParagraphAttributes().GetTemplateStyle();
    }

    // The order of these members matters: Scope is initialised from Labels, and Song, declared
    // last, is destroyed while both still exist.
    std::shared_ptr<TcrLabelInfos> Labels;
    TServiceScope<TcrLabelInfos> Scope;
    TaeRTFSong Song;
};

using TRanges = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(RTFSong, EmptyLinesOfPlainTextBecomeMarkers) {
    Song.SetText(u"A\r\n\r\n\r\nB");
    // The paragraphs are "A", two empty ones and "B". Only the last empty one, 2, becomes the
    // marker; paragraph 1 is counted in neither slide.
    EXPECT_EQ(Ranges(), (TRanges{{0, 1}, {3, 1}}));
    EXPECT_TRUE(Marker(2));
    EXPECT_FALSE(Marker(1));
    EXPECT_EQ(Song.TextData().Version(), 2);

    Song.SetText(u"\r\nText");
    // A marker in paragraph 0 still closes a slide, so slide 0 exists with no paragraphs and the
    // text is slide 1.
    EXPECT_EQ(Ranges(), (TRanges{{0, 0}, {1, 1}}));
    EXPECT_TRUE(Marker(0));
}

TEST_F(RTFSong, MarkersSurviveTheWayThroughRTF) {
    Song.SetText(u"Verse 1\r\nLine one\r\n\r\nChorus\r\nLine two");
    ASSERT_EQ(Song.SlideCount(), 2);
    const std::u16string rtf = Song.RTF();
    TaeRTFSong again;
    again.SetRTF(rtf);
    EXPECT_EQ(again.SlideCount(), 2);
    EXPECT_EQ(again.GetSlidePlainText(0), u"Verse 1\r\nLine one\r\n");
    EXPECT_EQ(again.GetSlidePlainText(1), u"Chorus\r\nLine two\r\n");
    // Asking for the text of a slide past the end gives an empty string, whereas
    // GetSlideParagraphRange throws for such an index.
    EXPECT_EQ(again.GetSlidePlainText(2), u"");
}

TEST_F(RTFSong, LastParagraphAMarkerStartsNoSlide) {
    Song.SetText(u"A\r\n\r\nB\r\n\r\n");
    const int32_t last = Song.TextData().ParagraphCount() - 1;
    ASSERT_GE(last, 3);
    EXPECT_EQ(Song.SlideCount(), 2);
    const TRanges r = Ranges();
    EXPECT_EQ(r[1].first, 2);
    EXPECT_EQ(r[1].second, 1); // the closing empty marker is dropped from the count
}

TEST_F(RTFSong, OutlineTitlesOpenSlidesWithoutSeparators) {
    Song.SetPresentationType(TaeRTFSongKind::Other);
    Song.SetText(u"Title one\r\nBody\r\nTitle two");
    TaeTextData& d = Song.TextData();
    for (int32_t p = 0; p < 3; ++p)
        d.Paragraph(p).SetTemplateStyleNo(0); // as the outline editor builds it: levels, no styles
    d.Paragraph(0).ParagraphAttributes().SetListLevel(-1);
    d.Paragraph(2).ParagraphAttributes().SetListLevel(-1);
    d.SetVersion(2);
    Song.IndexSlides();
    EXPECT_EQ(Song.SlideCount(), 2);
    // Three paragraphs become four: IndexSlides puts a marker before the second title, which moves
    // from 2 to 3. The reference d still shows the song's text afterwards, so it serves for the
    // checks too.
    EXPECT_EQ(d.ParagraphCount(), 4);
    EXPECT_TRUE(Marker(2));
    EXPECT_EQ(Style(0), OtherHeadingTemplateStyle);
    EXPECT_EQ(Style(1), OtherBodyTemplateStyle);
    EXPECT_EQ(Style(3), OtherHeadingTemplateStyle);
}

TEST_F(RTFSong, LabelLinesOpeningASlideGetTheTitleStyle) {
    Song.SetText(u"Chorus 2\r\nSing\r\nChorus 2");
    EXPECT_EQ(Style(0), SongHeadingTemplateStyle);
    EXPECT_EQ(Style(1), SongBodyTemplateStyle);
    // The same words as in paragraph 0, but inside the slide, so they stay body text: position
    // decides, not only the wording.
    EXPECT_EQ(Style(2), SongBodyTemplateStyle);
    Song.IndexSlides(); // now a title style: the line is at title level
    EXPECT_EQ(Song.TextData().Paragraph(0).ParagraphAttributes().GetListLevel(), -1);
}

TEST_F(RTFSong, ReferencesKeepTheSlideCount) {
    Song.SetPresentationType(TaeRTFSongKind::Scripture);
    Song.SetText(u"In the beginning\r\n\r\nAnd the earth\r\n\r\nAnd God said");
    ASSERT_EQ(Song.SlideCount(), 3);
    // Each reference becomes a line of its own at the top of its slide, so a slide grows from one
    // line to two without being split.
    for (int32_t s = 0; s < 3; ++s)
        Song.AddReference(s, u"Genesis 1", ScriptureHeadingTemplateStyle);
    EXPECT_EQ(Song.SlideCount(), 3);
    for (int32_t s = 0; s < 3; ++s) {
        std::vector<std::u16string> lines;
        Song.SlideToPlainStringList(s, lines);
        ASSERT_EQ(lines.size(), 2u) << s;
        EXPECT_EQ(lines[0], u"Genesis 1");
    }
    // Slide 7 does not exist; the call is expected to add no slide and not to throw.
    Song.AddReference(7, u"nothing", ScriptureHeadingTemplateStyle);
    EXPECT_EQ(Song.SlideCount(), 3);
}

TEST_F(RTFSong, AppendingSlidesAndCopyingThemOut) {
    TaeTextData one, two;
    one.SetText(u"slide 1");
    two.SetText(u"slide 2");
    Song.AppendTextData(one);
    Song.AppendTextData(two);
    // Two texts of one paragraph each give three paragraphs, as a marker is put between them;
    // hence the slides start at 0 and 2.
    EXPECT_EQ(Song.TextData().ParagraphCount(), 3);
    EXPECT_EQ(Song.SlideParaIndex(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(Marker(1));
    TaeTextData out;
    Song.SlideToTextData(1, out);
    EXPECT_EQ(out.ParagraphCount(), 1);
    // out still holds the paragraph of slide 1 here, so a count of 0 shows that a missing slide
    // empties the target.
    Song.SlideToTextData(5, out);
    EXPECT_EQ(out.ParagraphCount(), 0);
    int32_t a, b;
    // Index 2 is the first one past the two slides, which pins the exact bound of the check.
    EXPECT_THROW(Song.GetSlideParagraphRange(2, a, b), EInvalidArgumentException);
}

TEST_F(RTFSong, SlidePlainTextEndsEveryLine) {
    Song.SetText(u"a\r\nb");
    EXPECT_EQ(Song.GetSlidePlainText(0), u"a\r\nb\r\n");
    EXPECT_EQ(Song.Text().substr(0, 1), u"a");
}

} // namespace
