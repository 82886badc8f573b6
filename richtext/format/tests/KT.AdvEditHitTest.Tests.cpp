#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "base/core/KT.Utf8.h"
#include "richtext/format/tests/KT.FormatTestFonts.h"

#include <gtest/gtest.h>

namespace {

class HitTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePinnedFormatFonts();
        F.SetIgnoreAlignment(true);
    }
    void Lay(std::u16string Text, float Width = 2000.0f) {
        Doc = MakeDoc({{std::move(Text)}});
        F.Format(*Doc, Width);
    }
    // A point as "text|pos" of its piece, for readable expectations.
    static std::string Show(const TaeSelectionPoint& P) {
        if (!P.Item)
            return "none";
        std::u16string t = P.Item->GetText();
        for (auto& c : t)
            c = c == u'\u2029' ? u'|' : c;
        return KTStr::ToUTF8(t) + "@" + std::to_string(P.AfterCharPos);
    }
    PaeFormattedItem Item(size_t I) const { return F.GetFormattedEditItems()[I]; }
    TaeSelectionInfo Caret(size_t I, int32_t Pos) const { return {{Item(I), Pos}, {Item(I), Pos}}; }
    std::unique_ptr<TaeTextData> Doc;
    TaeTextFormatterWin F;
};

} // namespace

TEST_F(HitTest, NoLinesAnswerNone) {
    // never formatted, an empty document, and every paragraph hidden
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(5, 5, true)), "none");
    TaeTextData nothing;
    F.Format(nothing, 300.0f);
    EXPECT_EQ(F.GetItemPtrAtXY(5, 5), nullptr);
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(5, 5, true)), "none");
    Lay(u"hidden");
    Doc->Paragraph(0).SetWYSIWYGHidden(true);
    F.Format(*Doc, 300.0f);
    const TaeSelectionPoint none = F.GetSelectionPointFromXY(5, 5, false);
    EXPECT_EQ(Show(none), "none");
    EXPECT_EQ(none.AfterCharPos, 0);
    EXPECT_EQ(F.GetXYFromItem(nullptr, 3).X, 0);
    EXPECT_EQ(F.GetXYFromSelectionPoint(none).Y, 0);
    TaeSelectionInfo s{none, none};
    float x = -1;
    EXPECT_EQ(F.SelectionPointAdvance(s, false, true, false), none);
    EXPECT_EQ(F.SelectionPointRetire(s, true, false), none);
    EXPECT_EQ(F.SelectionPointUp(s, true, x), none);
    EXPECT_EQ(F.SelectionPointDown(s, false, x), none);
    EXPECT_EQ(Show(F.GetFirstSelectionPoint()), "none");
    EXPECT_EQ(F.GetSelectionPosFromSelectionPoint(none).TextPos, -1);
}

TEST_F(HitTest, ClicksFindPiecesAndPositions) {
    Lay(u"ab cd\u2029\u2029ef");
    const float lineTop = F.Lines()[0].Bounds.Top + 1;
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(-30, lineTop, true)), "ab@0");
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(5000, lineTop, true)), "|@1");
    const float cd = Item(2)->GetLeft();
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(cd + 1, lineTop, true)), "cd@0");
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(cd + Item(2)->GetWidth() - 1, lineTop, true)), "cd@2");
    const float empty = F.Lines()[1].Bounds.Top + 1;
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(5000, empty, false)), "|@0");
    EXPECT_EQ(Show(F.GetSelectionPointFromXY(5000, empty, true)), "|@1");
}

TEST_F(HitTest, PointsAndPositionsRoundTrip) {
    Lay(u"one two\u2029three");
    for (const auto& item : F.GetFormattedEditItems()) {
        const int32_t n = item->GetEmptyParagraph() ? 0 : static_cast<int32_t>(item->GetText().size());
        for (int32_t pos = 0; pos <= n; ++pos) {
            const TaeSelectionPoint p{item, pos};
            const TaeSelectionPoint back =
                F.GetSelectionPointFromSelectionPos(F.GetSelectionPosFromSelectionPoint(p));
            EXPECT_TRUE(back.Equivalent(p)) << Show(p) << " came back as " << Show(back);
            const TPointF xy = F.GetXYFromSelectionPoint(p);
            const TaeSelectionPoint hit = F.GetSelectionPointFromXY(xy.X, xy.Y + 1, true);
            EXPECT_TRUE(hit.Equivalent(p) || (hit.TextOffset() == p.TextOffset()))
                << Show(p) << " hit " << Show(hit);
        }
    }
    // beyond the text: the piece probed last, not none
    EXPECT_TRUE(F.GetItemPtrAtCharPos(999));
}

TEST_F(HitTest, ArrowsMoveByCluster) {
    Lay(u"ab ce\u0301 x");
    // from the end of "ab" right: after the first cluster of the space piece
    EXPECT_EQ(Show(F.SelectionPointAdvance(Caret(0, 2), false, true, false)), " @1");
    // e + combining acute is one cluster: one step passes both
    EXPECT_EQ(Show(F.SelectionPointAdvance(Caret(2, 1), false, true, false)), "ce\u0301@3");
    EXPECT_EQ(Show(F.SelectionPointRetire(Caret(2, 3), false, false)), "ce\u0301@1");
    // a selection collapses to its end without moving further
    TaeSelectionInfo s{{Item(0), 1}, {Item(2), 1}};
    EXPECT_EQ(Show(F.SelectionPointAdvance(s, false, true, false)), "ce\u0301@1");
    EXPECT_EQ(Show(F.SelectionPointRetire(s, false, false)), "ab@1");
}

TEST_F(HitTest, RightArrowAtALineEndGoesToTheNextLine) {
    Lay(u"aaa bbb");
    const float one = Item(0)->GetWidth() + Item(1)->GetWidth() + 2;
    F.Format(*Doc, one);
    ASSERT_EQ(F.Lines().size(), 2u);
    // past the last letter the caret stands after the hanging space, the line's end
    EXPECT_EQ(Show(F.SelectionPointAdvance(Caret(0, 3), false, true, false)), " @1");
    // before the hanging space: straight to the start of the next line
    EXPECT_EQ(Show(F.SelectionPointAdvance(Caret(1, 0), false, true, false)), "bbb@0");
    // the line's end is the next line's start: one more step passes the first cluster
    EXPECT_EQ(Show(F.SelectionPointAdvance(Caret(1, 1), false, true, false)), "bbb@1");
}

TEST_F(HitTest, CtrlArrowsMoveByWord) {
    Lay(u"one two  three"); // pieces: one, space, two, space, space, three, mark
    // word starts: "two" at 5, "three" at 10 (a point after a space is one before the word)
    EXPECT_EQ(F.SelectionPointAdvance(Caret(0, 1), true, true, false).TextOffset(), 5);
    EXPECT_EQ(F.SelectionPointAdvance(Caret(2, 0), true, true, false).TextOffset(), 10);
    EXPECT_EQ(F.SelectionPointRetire(Caret(5, 2), true, false).TextOffset(), 10);
    EXPECT_EQ(F.SelectionPointRetire(Caret(5, 0), true, false).TextOffset(), 5);
}

TEST_F(HitTest, UpAndDown) {
    Lay(u"aaa bbb\u2029ccc ddd");
    float x = -1;
    // up on the first line: unchanged without Shift, the line start with it
    EXPECT_EQ(Show(F.SelectionPointUp(Caret(2, 2), false, x)), "bbb@2");
    x = -1;
    EXPECT_EQ(Show(F.SelectionPointUp(Caret(2, 2), true, x)), "aaa@0");
    x = -1;
    const TaeSelectionPoint down = F.SelectionPointDown(Caret(0, 1), false, x);
    EXPECT_EQ(down.Item->GetParagraphIndex(), 1);
    EXPECT_GT(x, 0); // the x kept for the next vertical move
    x = -1;
    EXPECT_EQ(Show(F.SelectionPointDown(Caret(4, 1), false, x)), "ccc@1"); // the last line stays
}

TEST_F(HitTest, ShiftUpAtTheLineStartSelectsToTheEndOfTheLineAbove) {
    Lay(u"aaa bbb\u2029ccc ddd\u2029eee");
    // selected downwards from the start to the start of "eee"; Shift+Up at x = 0
    float x = 0;
    TaeSelectionInfo s{{Item(0), 0}, {Item(8), 0}};
    const TaeSelectionPoint p = F.SelectionPointUp(s, true, x);
    EXPECT_EQ(Show(p), "|@1"); // the end of the first line, not the start of the second
    EXPECT_EQ(p.Item->GetParagraphIndex(), 0);
    s.CaretPos = p;
    x = 0;
    EXPECT_EQ(Show(F.SelectionPointUp(s, true, x)), "aaa@0"); // continues from there
}

TEST_F(HitTest, WordExpansionStaysOnItsLine) {
    Lay(u"one two three");
    TaeSelectionPoint left, right;
    F.SelectionPointExpandToWord({Item(2), 1}, left, right);
    EXPECT_EQ(Show(left), "two@0");
    EXPECT_EQ(Show(right), " @1"); // the word and the space after it
    F.SelectionPointExpandToWord({Item(4), 2}, left, right);
    EXPECT_EQ(Show(left), "three@0");
    EXPECT_EQ(right.Item->GetParagraphIndex(), 0);
}

TEST_F(HitTest, ParagraphMoves) {
    Lay(u"one two\u2029three four\u2029five");
    EXPECT_EQ(Show(F.SelectionPointParaStart({Item(2), 1}, false)), "one@0");
    EXPECT_EQ(Show(F.SelectionPointParaEnd({Item(0), 1}, false)), "|@0"); // before the mark
    EXPECT_EQ(Show(F.SelectionPointParaNext({Item(0), 1})), "three@0");
    EXPECT_EQ(Show(F.SelectionPointParaPrev({Item(4), 0})), "one@0");
    EXPECT_EQ(Show(F.SelectionPointParaNext({Item(8), 0})), "|@1"); // the end of the text
    EXPECT_EQ(Show(F.GetSelectionPointForParagraph(1)), "three@0");
    EXPECT_EQ(Show(F.SelectionPointVisualLineEnd({Item(0), 0})), "|@0");
    EXPECT_EQ(Show(F.GetLastSelectionPoint()), "|@1");
}

// Lines are passed over whole only when none of their pieces meets the rectangle: the pieces
// met are those a test of every piece finds, a shadow far below its line included, also after a
// paragraph was laid out again and the lines after it moved.
TEST_F(HitTest, ClippedEnumerationFindsWhatATestOfEveryPieceFinds) {
    Doc = MakeDoc({{u"one two three four five six\u2029seven eight nine ten\u2029eleven twelve thirteen"}});
    const TaeTextDataRunDetailArray runs = Doc->DetailedModificationRunArray(5, 3);
    for (const TaeTextDataRunDetail& run : runs) {
        run.RunAttribPtr->Attributes->SetShadow(true);
        run.RunAttribPtr->Attributes->SetShadowOffset(*F.DPIHelper(), 60);
        run.RunAttribPtr->Attributes->SetShadowAngle(270);
    }
    F.Format(*Doc, 150.0f);
    auto check = [&] {
        ASSERT_GT(F.Lines().size(), 3u);
        const float bottom = F.Lines().back().Bounds.Bottom;
        for (float top = -80; top < bottom + 80; top += 7) {
            const TRectF clip{0, top, 150, top + 5};
            std::vector<const IaeFormattedItem*> culled, all;
            F.EnumerateFormattedItemsClipped(clip,
                                             [&](const PaeFormattedItem& I) { culled.push_back(I.get()); });
            for (const auto& item : F.GetFormattedEditItems())
                if (F.ItemIntersectsClipRect(*item, clip))
                    all.push_back(item.get());
            EXPECT_EQ(culled, all) << top;
        }
        const TRectF kept = F.ItemsLayoutBounds(), walked = F.CalcItemsLayoutBounds();
        for (const auto& [a, b] : {std::pair{kept.Left, walked.Left},
                                   {kept.Top, walked.Top},
                                   {kept.Right, walked.Right},
                                   {kept.Bottom, walked.Bottom}})
            EXPECT_NEAR(a, b, 0.01);
    };
    check();
    for (const char16_t* typed : {u" more words to wrap", u"x"}) {
        Doc->InsertText(typed, Doc->CharIndexForParagraph(1) + 5, true, nullptr);
        F.ReformatParagraph(*Doc, 1);
        check();
    }
}

TEST_F(HitTest, ClippedEnumerationMeetsOnlyNearbyPieces) {
    Lay(u"one\u2029two\u2029three\u2029four\u2029five\u2029six");
    int count = 0;
    F.EnumerateFormattedItemsClipped({0, 0, 10, 1}, [&](const PaeFormattedItem&) { ++count; });
    EXPECT_GT(count, 0);
    EXPECT_LT(count, static_cast<int>(F.GetFormattedEditItems().size()));
}
