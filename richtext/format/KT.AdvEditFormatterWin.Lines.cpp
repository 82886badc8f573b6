// The line stage: chunks, lines, paragraph spacing, balancing of centred lines, display order,
// placement, alignment, bullets and the links between pieces.
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A piece counts as white space here when its text is exactly one UTF-16 unit long, so an empty
// piece or one holding two spaces is treated like a word. Chunk measuring and line trimming both
// rest on this test.
bool IsSingleWhiteSpace(const IaeFormattedItemWin& P) {
    const std::u16string& t = P.GetText();
    return t.size() == 1 && (u_isUWhiteSpace(t[0]) || t[0] == u'\u2029' || t[0] == u'\u2028');
}

} // namespace

// The two overloads differ in how the format area is set up and in what builds the logical lines.
// The passes that follow are shared.
void TaeTextFormatterWin::FormatLines(float Width) {
    LayoutFormattedLines([&] { BeginFormatWidth(Width); }, [&] { LayoutLines(0); });
}

void TaeTextFormatterWin::FormatLines(const PktPolygonWrap& PolygonWrap) {
    LayoutFormattedLines([&] { BeginFormatPolygonWrap(PolygonWrap); }, [&] { AlignPolygonWrapVertically(); });
}

// Start prepares the format area and Layout fills the logical lines. The passes after them depend
// on their order, because each reads what the ones before it wrote into the lines and pieces.
void TaeTextFormatterWin::LayoutFormattedLines(const std::function<void()>& Start,
                                               const std::function<void()>& Layout) {
    FAllFormattedItems.reset();
    FLineReach.clear();
    FAllImmutableItems.reset();
    Start();
    FMaxLineWidth = 0;
    FVisibleLines = false;
    Layout();
    // Balancing moves pieces from one line to the next, so it has to come before display order and
    // placement, which work from each line's final first and last piece.
    if (!IgnoreAlignment() && WordWrap() && OptimalVisualWrapping())
        BalanceCenteredLines();
    BuildDisplayOrder();
    PlaceItemsInLines();
    // Placement sets each shown piece's Left afresh and alignment adds a shift to it. Aligning
    // twice without placing again would shift the pieces twice.
    if (!IgnoreAlignment())
        AlignLines();
    // The links depend on which pieces are invisible, and both balancing and BuildDisplayOrder can
    // still change that, so linking waits until they are done.
    LinkItems();
    MarkDrawLineStyles();
}

// A chunk is the run of pieces that must stay together on a line. It ends before a piece that
// starts a paragraph or, with word wrap on, before one that may break. White space at its end is
// in Count but not in Width: pieces of 30, a space of 5 and 25 measure 60, while 30 and a trailing
// space of 5 measure 30.
TaeTextFormatterWin::TChunk TaeTextFormatterWin::MeasureChunk(int32_t Index) const {
    const IaeFormattedItemWin& first = *FMeasuredItems[Index];
    TChunk c{1, first.PaddedWidth(), first.PaddedHeight(), first.PaddedHeightWithSuperAdjust(),
             IsSingleWhiteSpace(first)};
    // A line break piece is a chunk of its own, whatever follows it.
    if (first.GetIsLineBreak())
        return c;
    // The size of white space is held back here and joins the chunk when a later piece shows that
    // the space was inside it. What is still pending at the end is dropped, so a trailing space
    // cannot push a word to the next line.
    float pendingW = 0, pendingH = 0, pendingHS = 0;
    for (size_t j = Index + 1; j < FMeasuredItems.size(); ++j) {
        const IaeFormattedItemWin& p = *FMeasuredItems[j];
        if (p.GetFirstInParagraph() || (WordWrap() && p.Data()->CanBreak))
            break;
        ++c.Count;
        if (IsSingleWhiteSpace(p)) {
            pendingW += p.PaddedWidth();
            pendingH = std::max(pendingH, p.PaddedHeight());
            pendingHS = std::max(pendingHS, p.PaddedHeightWithSuperAdjust());
            continue;
        }
        c.Width += pendingW + p.PaddedWidth();
        c.Height = std::max({c.Height, pendingH, p.PaddedHeight()});
        c.HeightSuper = std::max({c.HeightSuper, pendingHS, p.PaddedHeightWithSuperAdjust()});
        c.OnlyWhiteSpace = false;
        pendingW = pendingH = pendingHS = 0;
    }
    return c;
}

// What LayoutRange carries from chunk to chunk about the line being built. X is the width used so
// far, Available the width of the cell, and a CellHeight of -1 means that no cell has been
// measured yet. PendingBreak makes the next chunk open a line, and PrevSpaceAfter is the bottom
// margin still to be collapsed with the next paragraph's top margin.
struct TaeTextFormatterWin::TLineState {
    TaeFormattedLineInfo Line;
    bool HaveLine = false;
    bool Fits = true;
    bool FirstRow = true;
    bool PendingBreak = false;
    float X = 0;
    float LineLeft = 0;
    float PrevSpaceAfter = 0;
    float Available = 0;
    float CellHeight = -1;
    // Resumed after lines kept from the last pass: the open line is one of those, already kept.
    bool Resumed = false;
};

// Rebuilds all logical lines from the measured pieces and returns their number, 0 when there are
// no pieces.
int32_t TaeTextFormatterWin::LayoutLines(float OffsetY) {
    FLogicalLines.clear();
    FOverflowed = false;
    FOverflowedAmount = 0;
    if (FMeasuredItems.empty())
        return 0;
    ResetFormatRows();
    FFormatOffsetY = OffsetY;
    // A plain width has no bottom while its lines are placed; the height is set once they are.
    FFormatHeight = std::numeric_limits<float>::max();
    TLineState state;
    const int32_t count = static_cast<int32_t>(FMeasuredItems.size());
    // Hyphens shown by an earlier pass are hidden first, since the chunks are measured with their
    // hyphens hidden and HyphenExtra is added on top.
    for (const auto& item : FMeasuredItems)
        item->SetHyphenShown(false);
    LayoutRange(state, 0, count);
    // A line reaches FLogicalLines when the next one starts, so the last line needs this extra
    // call or it would be lost.
    FinishLine(state);
    // A line copied its cell's bounds when it was opened, but GrowLine may have made the row
    // taller since, so the final bounds are read back.
    for (TaeFormattedLineInfo& l : FLogicalLines)
        l.Bounds = GetFormatCellBounds(l.LogicalRow, l.LogicalColumn);
    return static_cast<int32_t>(FLogicalLines.size());
}

// Lines for the pieces From .. To - 1; To is the end or a paragraph's first piece.
void TaeTextFormatterWin::LayoutRange(TLineState& State, int32_t From, int32_t To) {
    TLineState& state = State;
    for (int32_t index = From; index < To;) {
        const TaeFormatterItemData& pd = *FMeasuredItems[index]->Data();
        const TChunk chunk = MeasureChunk(index);
        // A chunk ending in a soft hyphen that the next chunk does not follow on this line ends
        // the line with a hyphen: it must fit with it.
        const float hyphen = HyphenExtra(index, chunk);
        const int32_t next = index + chunk.Count;
        // Tells whether the chunk after this one can share the line. The end of the range or of
        // the paragraph counts as staying on, because no hyphen is wanted there, and so does a
        // chunk of white space, which does not wrap.
        auto nextStaysOn = [&](float X, float Available, float Delta) {
            if (next >= To || FMeasuredItems[next]->GetFirstInParagraph())
                return true;
            const TChunk after = MeasureChunk(next);
            return after.OnlyWhiteSpace || X + after.Width <= Available + Delta;
        };
        // On the first row the height with the superscript adjustment is used; after the first
        // wrap the plain height takes over.
        float lineHeight = state.FirstRow ? chunk.HeightSuper : chunk.Height;
        if (state.CellHeight == -1)
            state.CellHeight = lineHeight;
        // The delta corrects the cell's width for this paragraph: a chunk fits while X + Width <=
        // Available + delta. With 200 available and a delta of -20 the limit is 180. StartLine is
        // given Width - delta, which is the same condition seen from the cell.
        const float delta = CalcParagraphWidthDelta(*pd.RenderParagraphAttributes);
        bool newLine = false, newParagraph = false;
        // The first piece, a paragraph's first piece and the piece after a U+2028 open a line
        // whatever room is left.
        if (state.PendingBreak || index == 0 || pd.FirstInParagraph) {
            newLine = newParagraph = true;
        } else {
            // A chunk of white space may run past the edge, and FinishLine takes it off the line's
            // width. Any other chunk wraps: at X 80 with 100 available, a chunk of 25 would reach
            // 105 and moves down.
            newLine = WordWrap() && state.X + chunk.Width > state.Available + delta && !chunk.OnlyWhiteSpace;
            // With 100 available, X 60, a chunk of 37 and a hyphen of 5, the chunk alone ends at
            // 97 and fits. If the next chunk needs 10 the line would have to end here with its
            // hyphen at 102, so the whole chunk moves down.
            if (!newLine && hyphen > 0 && !nextStaysOn(state.X + chunk.Width, state.Available, delta))
                newLine = state.X + chunk.Width + hyphen > state.Available + delta;
            if (newLine) {
                state.FirstRow = false;
                lineHeight = chunk.Height;
            }
        }
        // A taller chunk grows its row where the row can grow, else it goes on in a new cell.
        if (!newLine && lineHeight > state.CellHeight + 0.1f &&
            !GrowLine(state, lineHeight, chunk.Width, delta)) {
            // Although this is passed as a new paragraph, no paragraph spacing is added, because
            // StartLine also asks for a piece that is first in its paragraph.
            newParagraph = newLine = true;
            lineHeight = chunk.Height;
            state.FirstRow = false;
        }
        if (newLine)
            StartLine(state, index, lineHeight, chunk.Width - delta, newParagraph);
        PlaceChunk(state, index, chunk.Count);
        // PlaceChunk has already added this chunk to X, so the test is made from X alone. It is
        // asked again because the chunk may have landed on a new line with other room.
        if (hyphen > 0 && !nextStaysOn(state.X, state.Available, delta)) {
            FMeasuredItems[next - 1]->SetHyphenShown(true);
            // PlaceChunk counted the piece with its hyphen hidden, so the extra advance is added
            // to the line's width here.
            state.X += hyphen;
        }
        index += chunk.Count;
    }
}

// The space above the first line of a paragraph: its top margin collapsed with the bottom margin
// of the paragraph before (negative margins add), which it remembers for the next one.
float TaeTextFormatterWin::ParagraphSpaceBefore(TLineState& State, const TaeFormatterItemData& Data) const {
    const TaeParagraphAttributes& a = *Data.RenderParagraphAttributes;
    const bool wysiwyg = FormatMode() == TaeFormatMode::fmWYSIWYG;
    const float top = wysiwyg ? a.GetMarginTopScaled() : a.GetMarginTop();
    const float bottom = wysiwyg ? a.GetMarginBottomScaled() : a.GetMarginBottom();
    float spaceBefore = 0;
    // With a previous bottom margin of 10, a top margin of 12 gives 2 + 10 = 12, one of 6 gives 10
    // and one of -4 gives 6. The paragraph of the first measured piece gets no top margin.
    if (Data.ParagraphIndex != FMeasuredItems.front()->GetParagraphIndex()) {
        if (top < 0 || !State.HaveLine)
            spaceBefore += top;
        else if (top > State.PrevSpaceAfter)
            spaceBefore += top - State.PrevSpaceAfter;
    }
    spaceBefore += State.PrevSpaceAfter;
    // The call replaces the remembered margin with this paragraph's own, so it must run once for
    // each paragraph, in text order.
    State.PrevSpaceAfter = bottom;
    return spaceBefore;
}

// Tries to make the open row taller for a chunk of ChunkWidth at its end. On failure the state is
// left as it was and the caller opens a new cell.
bool TaeTextFormatterWin::GrowLine(TLineState& State, float LineHeight, float ChunkWidth, float Delta) {
    TRectF unused;
    if (!GrowLastFormatRow(LineHeight, unused, State.X + ChunkWidth - Delta))
        return false;
    State.CellHeight = LineHeight;
    // The cell's width is read again, since a taller row need not have the same width when it lies
    // inside a shape.
    State.Available = GetLastFormatCell().Bounds.Width();
    return true;
}

// Ends the line being built and opens the next in the next format cell, at the piece Index.
void TaeTextFormatterWin::StartLine(TLineState& State, int32_t Index, float LineHeight, float Width,
                                    bool NewParagraph) {
    const TaeFormatterItemData& pd = *FMeasuredItems[Index]->Data();
    // A line that follows a soft break, or a row that could not grow, gets no space above it: both
    // flags must hold, and the second comes from the piece itself.
    const float spaceBefore = NewParagraph && pd.FirstInParagraph ? ParagraphSpaceBefore(State, pd) : 0;
    // FinishLine reads X and Fits of the old line, so it must run before the new cell overwrites
    // them.
    FinishLine(State);
    TaeFormatWrapCell cell;
    State.Fits = NextFormatCell(LineHeight, Width, NewParagraph, spaceBefore, cell);
    // Once one cell does not really fit, the overflow flag stays set for the rest of the layout.
    FOverflowed = FOverflowed || !cell.RealFits;
    State.Available = std::floor(cell.Bounds.Width());
    State.CellHeight = cell.Bounds.Height();
    State.X = 0;
    State.LineLeft = cell.Bounds.Left;
    TaeFormattedLineInfo& line = State.Line;
    line = {};
    line.FirstItem = Index;
    // PendingBreak still describes the chunk before this line; PlaceChunk overwrites it as soon as
    // the new chunk is placed.
    line.SoftLineBreak = State.PendingBreak;
    line.ParagraphIndex = pd.ParagraphIndex;
    line.ParagraphAttributes = pd.ParagraphAttributes;
    line.RenderParagraphAttributes = pd.RenderParagraphAttributes;
    line.Bounds = cell.Bounds;
    line.LogicalRow = cell.Row;
    line.LogicalColumn = cell.Column;
    line.LogicalCellIndex = cell.CellIndex;
    State.HaveLine = true;
    // Cells further along in row 0 still count as the first row and keep the superscript heights.
    if (cell.Row > 0)
        State.FirstRow = false;
}

// Puts the Count pieces from Index on the line, left to right.
void TaeTextFormatterWin::PlaceChunk(TLineState& State, int32_t Index, int32_t Count) {
    for (int32_t k = Index; k < Index + Count; ++k) {
        TaeFormatterItemData& p = *FMeasuredItems[k]->Data();
        // Counts the pieces placed since the layout first overflowed, including those of the line
        // on which it happened.
        if (FOverflowed)
            ++FOverflowedAmount;
        p.NoRenderEndingWhitespace = false;
        // The open line is not in FLogicalLines yet, so the present size is the index it will get
        // when FinishLine adds it.
        p.LineIndex = static_cast<int32_t>(FLogicalLines.size());
        p.LineTop = GetLastFormatCell().Bounds.Top;
        p.Left = State.LineLeft + State.X;
        p.StartsDrawLineStyle = p.EndsDrawLineStyle = false;
        p.Overflow = !State.Fits;
        // Pieces narrower than one pixel are left out of display order and of the chain of visible
        // pieces, though they stay in the line's range.
        p.Invisible = FMeasuredItems[k]->PaddedWidth() < 1.0f;
        State.X += FMeasuredItems[k]->PaddedWidth();
    }
    // The first piece of the chunk decides: a U+2028 there makes the next chunk start a line, with
    // SoftLineBreak set on it.
    State.PendingBreak = FMeasuredItems[Index]->Data()->Text == u"\u2028";
    State.Line.LastItem = Index + Count - 1;
}

void TaeTextFormatterWin::FinishLine(TLineState& State) {
    if (!State.HaveLine)
        return;
    // After a resume the open line is one that is already in the list, so the first call just
    // clears the flag; adding the line would duplicate it.
    if (State.Resumed) {
        State.Resumed = false;
        return;
    }
    TaeFormattedLineInfo& line = State.Line;
    // Trailing white space and line breaks are taken off before the width is stored, so centring
    // and right alignment work from the visible text.
    TrimLineEnd(line, true, State.X);
    line.HorizontalPixelsUsed = State.X;
    line.Overflow = !State.Fits;
    const int32_t level =
        line.RenderParagraphAttributes ? line.RenderParagraphAttributes->GetListLevel() : -1;
    FMaxLineWidth = std::max(FMaxLineWidth, line.HorizontalPixelsUsed + GetMaxBulletWidth(level));
    FLogicalLines.push_back(line);
}

// Walks back from the line's end and subtracts the pieces that do not show there: widths 40, 5 and
// 5 with two trailing spaces leave 40. The line's first piece is not examined, so a line of spaces
// keeps that piece's width. Without Mark the pieces stay untouched and a line break that is not
// white space stops the walk.
void TaeTextFormatterWin::TrimLineEnd(TaeFormattedLineInfo& Line, bool Mark, float& Width) const {
    for (int32_t k = Line.LastItem; k > Line.FirstItem; --k) {
        IaeFormattedItemWin& p = *FMeasuredItems[k];
        if (!IsSingleWhiteSpace(p) && !(Mark && p.GetIsLineBreak()))
            break;
        if (Mark)
            p.Data()->NoRenderEndingWhitespace = true;
        Width -= p.PaddedWidth();
    }
}

// ---- balancing the lines of centred paragraphs

void TaeTextFormatterWin::RecomputeMaxLineWidth() {
    // The maximum is built again from nothing because balancing can shorten the widest line, which
    // a running maximum would not notice.
    FMaxLineWidth = 0;
    for (const TaeFormattedLineInfo& l : FLogicalLines) {
        const int32_t level = l.RenderParagraphAttributes ? l.RenderParagraphAttributes->GetListLevel() : -1;
        FMaxLineWidth = std::max(FMaxLineWidth, l.HorizontalPixelsUsed + GetMaxBulletWidth(level));
    }
}

void TaeTextFormatterWin::BalanceCenteredLines() {
    if (BalanceCenteredLines(0, FLogicalLines.size()))
        RecomputeMaxLineWidth();
}

// Pairs of lines of one paragraph from the lines From .. To - 1; True when a line changed.
bool TaeTextFormatterWin::BalanceCenteredLines(size_t From, size_t To) {
    // Goes through neighbouring lines from the top, so a line that has just received chunks from
    // above can pass some on to the line below it.
    bool changed = false;
    for (size_t i = From; i + 1 < To; ++i) {
        TaeFormattedLineInfo& a = FLogicalLines[i];
        TaeFormattedLineInfo& b = FLogicalLines[i + 1];
        // Chunks may pass between two lines that lie one under the other or have cells of equal
        // size; in other shapes the room for a moved chunk would differ.
        const bool stacked =
            IsRectangularWrap() ||
            (a.Bounds.Width() == b.Bounds.Width() && a.Bounds.Height() == b.Bounds.Height()) ||
            a.Bounds.Bottom == b.Bounds.Top;
        // The pair is left alone unless the upper line is wider and the paragraph is centred. A
        // soft break between the lines is the text's own and must stay where it is.
        if (a.ParagraphIndex != b.ParagraphIndex || a.Overflow != b.Overflow ||
            a.HorizontalPixelsUsed <= b.HorizontalPixelsUsed || !stacked || b.SoftLineBreak ||
            !a.RenderParagraphAttributes ||
            a.RenderParagraphAttributes->GetAlignment() != TaeParagraphAlignment::aepaCenter)
            continue;
        for (;;) {
            // The move is tried on copies, because MoveLastChunkDown changes the piece ranges
            // before it knows whether the result is acceptable.
            TaeFormattedLineInfo ca = a, cb = b;
            if (!MoveLastChunkDown(ca, cb, static_cast<int32_t>(i)))
                break;
            a = ca;
            b = cb;
            changed = true;
        }
    }
    return changed;
}

void TaeTextFormatterWin::MeasureLineForBalance(TaeFormattedLineInfo& Line, float& Height,
                                                float& Width) const {
    // A fixed line height is the least a line can have here; taller pieces still raise it.
    Height = FixedLineHeight();
    Width = 0;
    for (int32_t k = Line.FirstItem; k <= Line.LastItem; ++k) {
        const IaeFormattedItemWin& p = *FMeasuredItems[k];
        // A space that opens a wrapped line adds nothing to the height, as PlaceBalancedLine makes
        // it invisible.
        const bool leadingSpace = k == Line.FirstItem && IsSingleWhiteSpace(p) && !p.GetFirstInParagraph();
        if (!leadingSpace)
            Height = std::max(Height, p.PaddedHeight());
        Width += p.PaddedWidth();
    }
    TrimLineEnd(Line, false, Width);
}

// The extra width the line needs if this chunk's last piece ends it with a visible hyphen: shown
// advance 6 and hidden advance 0 give 6. It is 0 without word wrap, for a negative glyph, and when
// the shown form is not wider.
float TaeTextFormatterWin::HyphenExtra(int32_t Index, const TChunk& Chunk) const {
    if (!WordWrap())
        return 0;
    const TaeSoftHyphen& h = FMeasuredItems[Index + Chunk.Count - 1]->Data()->SoftHyphen;
    return h.Glyph < 0 ? 0 : static_cast<float>(std::max(0, h.ShownAdvance - h.HiddenAdvance));
}

// Sets the hyphens of one line for its present range: the last piece shows its hyphen unless it
// ends the text or its paragraph, and the pieces before it hide theirs.
void TaeTextFormatterWin::MarkLineEndHyphens(const TaeFormattedLineInfo& Line) {
    const int32_t count = static_cast<int32_t>(FMeasuredItems.size());
    for (int32_t k = Line.FirstItem; k <= Line.LastItem; ++k)
        if (FMeasuredItems[k]->Data()->SoftHyphen.Glyph >= 0)
            FMeasuredItems[k]->SetHyphenShown(WordWrap() && k == Line.LastItem && k + 1 < count &&
                                              !FMeasuredItems[k + 1]->GetFirstInParagraph());
}

// Moves the last chunk of line A to the start of B if the pair stays acceptable. With widths 90
// and 20 and a last chunk of 30 the lines become 60 and 50; a second move of 30 would give 30 and
// 80 and is refused.
bool TaeTextFormatterWin::MoveLastChunkDown(TaeFormattedLineInfo& A, TaeFormattedLineInfo& B, int32_t LineA) {
    const float sum = A.Bounds.Height() + B.Bounds.Height();
    const TaeFormattedLineInfo oldA = A, oldB = B;
    int32_t k = A.LastItem;
    // Skips the white space that ends the line, then goes back to the piece at which the last
    // chunk may break off.
    while (k > A.FirstItem && IsSingleWhiteSpace(*FMeasuredItems[k]))
        --k;
    while (k > A.FirstItem && !FMeasuredItems[k]->Data()->CanBreak)
        --k;
    // Line A holds a single chunk, and moving it would leave the line empty.
    if (k == A.FirstItem)
        return false;
    A.LastItem = k - 1;
    B.FirstItem = k;
    // The hyphens follow the new break before the lines are measured, so the widths compared below
    // belong to the lines as they would be shown.
    MarkLineEndHyphens(A);
    MarkLineEndHyphens(B);
    float ha = 0, wa = 0, hb = 0, wb = 0;
    MeasureLineForBalance(A, ha, wa);
    MeasureLineForBalance(B, hb, wb);
    // The total height may change by at most half a pixel, since the lines below are not moved.
    // Heights of 20 and 15 may become 15 and 20, but not 20 and 20.
    if (wa < wb || std::fabs(ha + hb - sum) > 0.5f || wb > B.Bounds.Width() + 0.5f) {
        // The hyphen flags live in the pieces shared by all copies of a line, so the caller's
        // copies cannot undo them and they are set back for the old ranges.
        MarkLineEndHyphens(oldA);
        MarkLineEndHyphens(oldB);
        return false;
    }
    // The pair keeps its top; the border between the two lines moves to fit their new heights.
    A.Bounds.Bottom = A.Bounds.Top + ha;
    B.Bounds.Top = A.Bounds.Bottom;
    B.Bounds.Bottom = B.Bounds.Top + hb;
    PlaceBalancedLine(A, LineA, ha);
    PlaceBalancedLine(B, LineA + 1, hb);
    return true;
}

// Writes again what PlaceChunk stored for the line's pieces, as some now belong to another line
// and both tops may have moved.
void TaeTextFormatterWin::PlaceBalancedLine(TaeFormattedLineInfo& Line, int32_t LineIndex, float Height) {
    float x = 0;
    for (int32_t k = Line.FirstItem; k <= Line.LastItem; ++k) {
        IaeFormattedItemWin& item = *FMeasuredItems[k];
        TaeFormatterItemData& p = *item.Data();
        p.LineIndex = LineIndex;
        p.Left = Line.Bounds.Left + x;
        p.LineTop = Line.Bounds.Top;
        p.LinePixelHeight = Height;
        // A piece that used to end its line may now stand in the middle of one, so the old mark is
        // cleared before the new line end is trimmed.
        p.NoRenderEndingWhitespace = false;
        // A space at the start of a wrapped line takes no width, so the text itself is centred.
        const bool leadingSpace = k == Line.FirstItem && IsSingleWhiteSpace(item) && !p.FirstInParagraph;
        p.Invisible = leadingSpace || item.PaddedWidth() < 1.0f;
        if (!leadingSpace)
            x += item.PaddedWidth();
    }
    // TrimLineEnd stops short of the line's first piece, so a line made of one space or line break
    // gets its mark here.
    IaeFormattedItemWin& last = *FMeasuredItems[Line.LastItem];
    if (IsSingleWhiteSpace(last) || last.GetIsLineBreak())
        last.Data()->NoRenderEndingWhitespace = true;
    TrimLineEnd(Line, true, x);
    Line.HorizontalPixelsUsed = x;
}

// ---- display order and placement

void TaeTextFormatterWin::BuildDisplayOrder() {
    FFormattedLogicalLines.assign(FLogicalLines.size(), {});
    for (size_t l = 0; l < FLogicalLines.size(); ++l)
        BuildDisplayOrder(l);
}

void TaeTextFormatterWin::BuildDisplayOrder(size_t l) {
    {
        const TaeFormattedLineInfo& line = FLogicalLines[l];
        std::vector<int32_t> indexes;
        std::vector<uint8_t> levels;
        // Collects the visible pieces in text order; indexes keeps which piece each level belongs
        // to.
        for (int32_t k = line.FirstItem; k <= line.LastItem; ++k)
            if (!FMeasuredItems[k]->GetInvisible()) {
                indexes.push_back(k);
                levels.push_back(FMeasuredItems[k]->Data()->ScriptAnalysis.Level);
            }
        // A line with nothing visible gets its first piece back. Alignment and bullet placement
        // need one shown piece to take the line's position from.
        if (indexes.empty()) {
            FMeasuredItems[line.FirstItem]->Data()->Invisible = false;
            indexes.push_back(line.FirstItem);
            levels.push_back(FMeasuredItems[line.FirstItem]->Data()->ScriptAnalysis.Level);
        }
        std::vector<PaeFormattedItemWin>& display = FFormattedLogicalLines[l];
        display.reserve(indexes.size());
        if (std::all_of(levels.begin(), levels.end(), [](uint8_t L) { return L == 0; })) {
            for (int32_t k : indexes) // all left to right: display order is text order
                display.push_back(FMeasuredItems[k]);
            return;
        }
        // Each value of the result is a place in levels, not in the text. Invisible pieces were
        // skipped, so indexes has to lead back to the measured piece.
        for (int32_t logical : ScriptLayout(levels))
            display.push_back(FMeasuredItems[indexes[logical]]);
    }
}

void TaeTextFormatterWin::PlaceItemsInLines() {
    FLineExtents.assign(FLogicalLines.size(), {});
    for (size_t l = 0; l < FLogicalLines.size(); ++l)
        PlaceItemsInLine(l);
    SumLineExtents();
}

// Joins the extents kept for each line, so RelayParagraphLines can place one paragraph again and
// still get the totals for the whole layout.
void TaeTextFormatterWin::SumLineExtents() {
    float minTop = std::numeric_limits<float>::max(), maxBottom = 0, tallest = 0;
    FVisibleLines = false;
    for (const TLineExtent& e : FLineExtents) {
        minTop = std::min(minTop, e.MinTop);
        maxBottom = std::max(maxBottom, e.MaxBottom);
        tallest = std::max(tallest, e.Tallest);
        FVisibleLines = FVisibleLines || e.ShowsText;
    }
    // Without lines minTop still holds the largest float, so the height is set to 0 instead of
    // being worked out.
    FFormatHeight = FLogicalLines.empty() ? 0 : maxBottom - minTop;
    FMaxLineHeight = tallest;
}

// Places the shown pieces of line l and keeps what the layout's height and tallest line need.
void TaeTextFormatterWin::PlaceItemsInLine(size_t l) {
    TLineExtent& extent = FLineExtents[l];
    float& minTop = extent.MinTop;
    float& maxBottom = extent.MaxBottom;
    float& tallest = extent.Tallest;
    {
        TaeFormattedLineInfo& line = FLogicalLines[l];
        // g is the line's height, d its largest descent and x the pen position. The height starts
        // from the row's own and grows if a piece is taller.
        float g = std::max(FixedLineHeight(), line.Bounds.Height()), d = 0, x = line.Bounds.Left;
        for (const auto& item : FFormattedLogicalLines[l]) {
            TaeFormatterItemData& p = *item->Data();
            p.Left = x + p.Padding.Left;
            x = p.Left + static_cast<float>(p.ABC.Total()) + p.Padding.Right;
            d = std::max(d, p.PixelDescent + p.Padding.Top);
            g = std::max(g, item->PaddedHeight());
            tallest = std::max(tallest, g);
        }
        // A second pass is needed because each piece's top depends on the final g and d of the
        // whole line.
        for (const auto& item : FFormattedLogicalLines[l]) {
            TaeFormatterItemData& p = *item->Data();
            p.LinePixelHeight = g;
            p.LineBaseline = g - d;
            // Puts all pieces on one baseline. With g 20 and d 5, a piece of height 12 and descent
            // 3 gets 20 - 12 + 3 - 5 = 6, so its own baseline lies at 6 + 12 - 3 = 15, which is g
            // - d.
            p.LineTopOffset = g - p.Height + p.PixelDescent - d + p.SuperSubAdjust;
            // Pieces centred vertically, and all pieces under a fixed line height, ignore the
            // baseline: height 12 in a line of 20 starts 4 below the line's top.
            p.Top = p.VerticalCenter || FixedLineHeight() != 0 ? p.LineTop + g / 2 - p.Height / 2
                                                               : p.LineTop + p.LineTopOffset;
            minTop = std::min(minTop, p.Top);
            maxBottom = std::max(maxBottom, p.Top + g + p.LineTopOffset);
            extent.ShowsText = extent.ShowsText || !p.EmptyParagraph;
        }
        // Kept for the bullet, which is placed later on the same baseline.
        line.BaselineOffset = d;
    }
}

void TaeTextFormatterWin::AlignLines() {
    for (size_t l = 0; l < FLogicalLines.size(); ++l)
        AlignLine(l);
}

void TaeTextFormatterWin::AlignLine(size_t l) {
    {
        const auto& shown = FFormattedLogicalLines[l];
        if (shown.empty())
            return;
        const TaeFormattedLineInfo& line = FLogicalLines[l];
        const TaeFormatterItemData& p = *shown.front()->Data();
        const TaeParagraphAttributes& a = *p.RenderParagraphAttributes;
        float i1 = 0, i2 = 0;
        CalcListIndents(a, p.ParagraphIndex, i1, i2);
        float shift = 0;
        // In a cell 300 wide with text of 100, margins of 10 on both sides and no indents,
        // centring shifts by (300 - 20 - 100) / 2 + 10 = 100 and right alignment by 300 - 100 - 10
        // = 190.
        switch (a.GetAlignment()) {
        case TaeParagraphAlignment::aepaLeft:
            shift = i1 + i2 + a.GetMarginLeftScaled();
            break;
        case TaeParagraphAlignment::aepaCenter:
            shift =
                (line.Bounds.Width() - i1 - i2 - a.TotalHorzMarginScaled() - line.HorizontalPixelsUsed) / 2 +
                a.GetMarginLeftScaled() + i1 + i2;
            break;
        case TaeParagraphAlignment::aepaRight:
            shift = line.Bounds.Width() - line.HorizontalPixelsUsed - a.GetMarginRightScaled();
            break;
        }
        if (shift != 0)
            for (const auto& item : shown)
                item->Data()->Left += shift;
        // The bullet takes its position from the line's first shown piece, so it is placed after
        // the shift.
        if (p.FirstInParagraph && p.ParagraphIndex < static_cast<int32_t>(FFormattingBulletList.size()) &&
            FFormattingBulletList[p.ParagraphIndex].ValidBullet) {
            float width = 0;
            MeasureOrPlaceBullet(p.ParagraphIndex, static_cast<int32_t>(l), width, false);
        }
    }
}

// A paragraph's bullet pieces run from its entry in FMeasureBulletParagraphIndex to the next
// paragraph's entry, or to the end of the list for the last one. Width is set in either mode;
// placing also needs the line to be in place already.
void TaeTextFormatterWin::MeasureOrPlaceBullet(int32_t ParaIndex, int32_t LineIndex, float& Width,
                                               bool MeasureOnly) {
    const int32_t first = FMeasureBulletParagraphIndex[ParaIndex];
    const int32_t end = ParaIndex + 1 < static_cast<int32_t>(FMeasureBulletParagraphIndex.size())
                            ? FMeasureBulletParagraphIndex[ParaIndex + 1]
                            : static_cast<int32_t>(FMeasuredBulletItems.size());
    Width = 0;
    for (int32_t k = first; k < end; ++k)
        Width += FMeasuredBulletItems[k]->PaddedWidth();
    if (MeasureOnly || first >= end)
        return;
    const IaeFormattedItemWin& lead = *FFormattedLogicalLines[LineIndex].front();
    const TaeFormatterItemData& ld = *lead.Data();
    const TaeParagraphAttributes* a = FMeasuredBulletItems[first]->Data()->RenderParagraphAttributes;
    // The bullet ends a text indent before the line's text: with text at 60, an indent of 8 and a
    // width of 12 it starts at 40.
    float x = ld.Left - static_cast<float>(a ? a->GetBulletTextIndentScaled() : 0) - Width;
    for (int32_t k = first; k < end; ++k) {
        TaeFormatterItemData& b = *FMeasuredBulletItems[k]->Data();
        b.Left = x + b.Padding.Left;
        x = b.Left + b.Width + b.Padding.Right;
        b.LineTop = ld.LineTop;
        b.LineIndex = ld.LineIndex;
        b.LinePixelHeight = ld.LinePixelHeight;
        b.LineBaseline = ld.LineBaseline;
        // The same baseline sum as in PlaceItemsInLine, with the descent stored for the line, so
        // the bullet stands level with the text.
        b.LineTopOffset = b.LinePixelHeight - b.Height + b.PixelDescent -
                          FLogicalLines[LineIndex].BaselineOffset - b.Padding.Top;
        b.Top = b.LineTop + b.LineTopOffset;
        b.Overflow = lead.GetOverflow();
    }
}

// Builds two chains through the pieces in text order: one through all of them and one that passes
// over the invisible ones. An invisible piece has no links in the second chain.
void TaeTextFormatterWin::LinkItems() {
    PaeFormattedItemWin prev, prevVisible;
    for (size_t i = 0; i < FMeasuredItems.size(); ++i) {
        const PaeFormattedItemWin& item = FMeasuredItems[i];
        TaeFormatterItemData& d = *item->Data();
        d.ItemOrder = static_cast<int32_t>(i);
        // Cleared first and filled in when the next visible piece is reached, so the last visible
        // piece keeps no link from an earlier layout.
        d.NextVisibleItem.reset();
        d.PrevRealItem = prev;
        if (prev)
            prev->Data()->NextRealItem = item;
        if (d.Invisible) {
            d.PrevVisibleItem.reset();
        } else {
            d.PrevVisibleItem = prevVisible;
            if (prevVisible)
                prevVisible->Data()->NextVisibleItem = item;
            prevVisible = item;
            if (!d.EmptyParagraph)
                FVisibleLines = true;
        }
        prev = item;
    }
    // The last piece may still point to a follower from an earlier layout.
    if (prev)
        prev->Data()->NextRealItem.reset();
}

void TaeTextFormatterWin::MarkDrawLineStyles() {
    for (size_t l = 0; l < FFormattedLogicalLines.size(); ++l)
        MarkDrawLineStyles(l);
}

// Finds runs of underlined or struck-through pieces in display order and marks their ends, so a
// line can be drawn across the run in one stroke. A run of one piece gets both marks.
void TaeTextFormatterWin::MarkDrawLineStyles(size_t l) {
    const auto& shown = FFormattedLogicalLines[l];
    for (size_t i = 0; i < shown.size();) {
        const TaeTextAttributes* a = shown[i]->GetRenderAttributes();
        if (!a || (!a->IsUnderline() && !a->IsStrikethrough())) {
            ++i;
            continue;
        }
        size_t last = i;
        // Each piece is compared with the first of the run. White space that ends the line does
        // not extend a run.
        while (last + 1 < shown.size() && !shown[last + 1]->GetNoRenderEndingWhitespace() &&
               shown[last + 1]->DrawLinePropertiesEqualTo(*shown[i]))
            ++last;
        shown[i]->Data()->StartsDrawLineStyle = true;
        shown[last]->Data()->EndsDrawLineStyle = true;
        i = last + 1;
    }
}

// ---- line queries

TRectF TaeTextFormatterWin::GetLinesBounds() {
    TRectF result;
    bool any = false;
    for (const TaeFormattedLineInfo& l : FLogicalLines) {
        if (l.Overflow)
            continue;
        // The first line that counts is taken as it is, so the empty starting rectangle does not
        // enter the union.
        result = any ? UnionRectF(result, l.Bounds) : l.Bounds;
        any = true;
    }
    return result;
}

// Both offsets are inclusive: a last piece at offset 10 with 4 units gives 13. Line breaks at the
// end are left out unless the line has nothing else, and an index out of range throws.
void TaeTextFormatterWin::GetLineTextRange(int32_t LineIndex, int32_t& FirstOffset,
                                           int32_t& LastOffset) const {
    const TaeFormattedLineInfo& line = FLogicalLines.at(LineIndex);
    FirstOffset = FMeasuredItems[line.FirstItem]->GetOffsetInText();
    int32_t k = line.LastItem;
    while (k > line.FirstItem && FMeasuredItems[k]->GetIsLineBreak())
        --k;
    LastOffset =
        FMeasuredItems[k]->GetOffsetInText() + static_cast<int32_t>(FMeasuredItems[k]->GetText().size()) - 1;
}

float TaeTextFormatterWin::GetParagraphHeight(int32_t ParaIndex) const {
    float h = 0;
    // Heights are added line by line, so lines side by side in one row each count. A paragraph
    // without lines gives 0.
    for (const TaeFormattedLineInfo& l : FLogicalLines)
        if (l.ParagraphIndex == ParaIndex)
            h += l.Bounds.Height();
    return h;
}

int32_t TaeTextFormatterWin::GetVisibleLineItemCount(int32_t LineIndex) const {
    return static_cast<int32_t>(FFormattedLogicalLines.at(LineIndex).size());
}

// ---- one paragraph's lines again

// Only a plain width whose last layout stacked one row a line and overflowed nowhere: there a
// paragraph's lines depend on the lines before it only through the bottom of the last row and the
// bottom margin of the paragraph before, and the later lines move down by the change in height.
// The paragraph's own attributes are unchanged (the caller's contract), so the space before the
// next paragraph is too.
bool TaeTextFormatterWin::RelayParagraphLines(int32_t ParaIndex, int32_t First, int32_t OldEnd,
                                              int32_t NewEnd, int32_t TextShift) {
    const size_t lineCount = FLogicalLines.size();
    // A false return from here or from the checks below leaves the layout as it was, because
    // nothing has been changed yet.
    if (FFormatPolygonWrap || FWrapOverflowed || FOverflowed || FFormatWrapRows.size() != lineCount ||
        FFormattedLogicalLines.size() != lineCount || FLineExtents.size() != lineCount || First >= NewEnd)
        return false;
    size_t l0 = 0;
    // The search relies on the lines being in paragraph order, so the paragraph's lines are l0 ..
    // l1 - 1.
    while (l0 < lineCount && FLogicalLines[l0].ParagraphIndex < ParaIndex)
        ++l0;
    size_t l1 = l0;
    while (l1 < lineCount && FLogicalLines[l1].ParagraphIndex == ParaIndex)
        ++l1;
    // Before the third line the first row's taller measure may still apply.
    if (l0 < 2 || l1 == l0 || FLogicalLines[l0].FirstItem != First ||
        FLogicalLines[l1 - 1].LastItem != OldEnd - 1)
        return false;
    // With one cell in each row, row and line numbers are the same, and one shift can serve both.
    for (size_t r = 0; r < lineCount; ++r)
        if (FFormatWrapRows[r].Cells.size() != 1)
            return false;
    const float oldBottom = FFormatWrapRows[l1 - 1].Bounds.Bottom;
    // The later lines are set aside and the lists cut back to l0, so that LayoutRange opens its
    // cells below the kept rows and numbers its lines from l0.
    std::vector<TaeFormattedLineInfo> tailLines(FLogicalLines.begin() + l1, FLogicalLines.end());
    std::vector<TaeFormatWrapRow> tailRows(std::make_move_iterator(FFormatWrapRows.begin() + l1),
                                           std::make_move_iterator(FFormatWrapRows.end()));
    std::vector<std::vector<PaeFormattedItemWin>> tailShown(
        std::make_move_iterator(FFormattedLogicalLines.begin() + l1),
        std::make_move_iterator(FFormattedLogicalLines.end()));
    std::vector<TLineExtent> tailExtents(FLineExtents.begin() + l1, FLineExtents.end());
    FLogicalLines.resize(l0);
    FFormatWrapRows.resize(l0);
    FFormattedLogicalLines.resize(l0);

    // The lines of the paragraph, resumed after the kept line before it.
    FAllFormattedItems.reset();
    std::vector<TLineReach> keptReach;
    if (FLineReach.size() == lineCount)
        keptReach = std::move(FLineReach);
    FLineReach.clear();
    FAllImmutableItems.reset();
    const float height = FFormatHeight;
    FFormatHeight = std::numeric_limits<float>::max();
    TLineState state;
    state.HaveLine = state.Resumed = true;
    state.FirstRow = false;
    // A full layout carries this margin over from the paragraph before; here it is taken from the
    // last kept line so that the margins collapse in the same way.
    if (const TaeParagraphAttributes* a = FLogicalLines.back().RenderParagraphAttributes)
        state.PrevSpaceAfter =
            FormatMode() == TaeFormatMode::fmWYSIWYG ? a->GetMarginBottomScaled() : a->GetMarginBottom();
    for (int32_t k = First; k < NewEnd; ++k)
        FMeasuredItems[k]->SetHyphenShown(false);
    LayoutRange(state, First, NewEnd);
    FinishLine(state);
    FFormatHeight = height;
    const size_t made = FLogicalLines.size() - l0;
    for (size_t l = l0; l < FLogicalLines.size(); ++l)
        FLogicalLines[l].Bounds =
            GetFormatCellBounds(FLogicalLines[l].LogicalRow, FLogicalLines[l].LogicalColumn);
    // The later lines are still in the local lists at this point, so false leaves an incomplete
    // layout that needs a full FormatLines to rebuild.
    if (FOverflowed)
        return false;

    // The later lines, rows and pieces move by the change in height and line count.
    const float dy = FFormatWrapRows.back().Bounds.Bottom - oldBottom;
    const auto lineShift = static_cast<int32_t>(made) - static_cast<int32_t>(l1 - l0);
    const int32_t itemShift = NewEnd - OldEnd;
    auto down = [dy](TRectF& R) {
        R.Top += dy;
        R.Bottom += dy;
    };
    for (TaeFormatWrapRow& row : tailRows) {
        down(row.Bounds);
        row.Row += lineShift;
        for (TaeFormatWrapCell& cell : row.Cells) {
            down(cell.Bounds);
            cell.Row += lineShift;
            cell.CellIndex += lineShift;
        }
        FFormatWrapRows.push_back(std::move(row));
    }
    for (TaeFormattedLineInfo& line : tailLines) {
        down(line.Bounds);
        line.FirstItem += itemShift;
        line.LastItem += itemShift;
        line.LogicalRow += lineShift;
        line.LogicalCellIndex += lineShift;
        FLogicalLines.push_back(line);
    }
    // Bullets of later paragraphs are moved along; this paragraph's own bullet is placed again by
    // AlignLine.
    if (ParaIndex + 1 < static_cast<int32_t>(FMeasureBulletParagraphIndex.size()))
        for (size_t k = FMeasureBulletParagraphIndex[ParaIndex + 1]; k < FMeasuredBulletItems.size(); ++k) {
            TaeFormatterItemData& d = *FMeasuredBulletItems[k]->Data();
            d.LineIndex += lineShift;
            d.LineTop += dy;
            d.Top += dy;
        }

    // The paragraph's lines through the rest of the line stage.
    const size_t end = l0 + made;
    if (!IgnoreAlignment() && WordWrap() && OptimalVisualWrapping())
        BalanceCenteredLines(l0, end);
    // FinishLine can just raise the maximum, and one of the replaced lines may have been the
    // widest, so it is worked out again even if balancing changed nothing.
    RecomputeMaxLineWidth();
    FFormattedLogicalLines.resize(end);
    for (size_t l = l0; l < end; ++l)
        BuildDisplayOrder(l);
    for (auto& shown : tailShown)
        FFormattedLogicalLines.push_back(std::move(shown));
    FLineExtents.resize(l0);
    // Cutting back to l0 before growing gives the new lines fresh extents. PlaceItemsInLine widens
    // what it finds, so old values would linger.
    FLineExtents.resize(end);
    for (size_t l = l0; l < end; ++l)
        PlaceItemsInLine(l);
    for (TLineExtent& e : tailExtents) {
        e.MinTop += dy;
        e.MaxBottom += dy;
        FLineExtents.push_back(e);
    }
    SumLineExtents();
    if (!IgnoreAlignment())
        for (size_t l = l0; l < end; ++l)
            AlignLine(l);
    // Linking comes after BuildDisplayOrder, which may have made a piece visible again.
    RelinkItems(First, NewEnd);
    for (size_t l = l0; l < end; ++l)
        MarkDrawLineStyles(l);

    // The later pieces move, in the text and on the page.
    const auto count = static_cast<int32_t>(FMeasuredItems.size());
    // FMeasuredItems already holds the new pieces, so the later ones start at NewEnd. Left and the
    // offsets within the line do not depend on dy and stay as they are.
    for (int32_t k = NewEnd; k < count; ++k) {
        TaeFormatterItemData& d = *FMeasuredItems[k]->Data();
        d.OffsetInText += TextShift;
        d.LineIndex += lineShift;
        d.LineTop += dy;
        d.Top += dy;
        d.ItemOrder = k;
    }
    if (!keptReach.empty())
        MoveLineReach(std::move(keptReach), l0, l1, end, dy);
    return true;
}

// LinkItems for the pieces First .. End - 1 that replaced others: their links and their
// neighbours' links to them (the caller numbers the pieces after them).
void TaeTextFormatterWin::RelinkItems(int32_t First, int32_t End) {
    const auto count = static_cast<int32_t>(FMeasuredItems.size());
    PaeFormattedItemWin prev = First > 0 ? FMeasuredItems[First - 1] : nullptr, prevVisible;
    // Invisible pieces may lie just before First, so the nearest visible one is looked for further
    // back.
    for (int32_t k = First - 1; k >= 0 && !prevVisible; --k)
        if (!FMeasuredItems[k]->Data()->Invisible)
            prevVisible = FMeasuredItems[k];
    for (int32_t i = First; i < End; ++i) {
        const PaeFormattedItemWin& item = FMeasuredItems[i];
        TaeFormatterItemData& d = *item->Data();
        d.ItemOrder = i;
        d.NextVisibleItem.reset();
        d.PrevRealItem = prev;
        if (prev)
            prev->Data()->NextRealItem = item;
        if (d.Invisible) {
            d.PrevVisibleItem.reset();
        } else {
            d.PrevVisibleItem = prevVisible;
            if (prevVisible)
                prevVisible->Data()->NextVisibleItem = item;
            prevVisible = item;
        }
        prev = item;
    }
    // Joins the last new piece to the one after it in both directions, or ends the chain if none
    // follows.
    if (End < count) {
        FMeasuredItems[End]->Data()->PrevRealItem = prev;
        if (prev)
            prev->Data()->NextRealItem = FMeasuredItems[End];
    } else if (prev) {
        prev->Data()->NextRealItem.reset();
    }
    PaeFormattedItemWin nextVisible;
    for (int32_t k = End; k < count && !nextVisible; ++k)
        if (!FMeasuredItems[k]->Data()->Invisible)
            nextVisible = FMeasuredItems[k];
    if (nextVisible)
        nextVisible->Data()->PrevVisibleItem = prevVisible;
    // With no visible piece after End this clears the link, which might otherwise still lead to a
    // replaced piece.
    if (prevVisible)
        prevVisible->Data()->NextVisibleItem = nextVisible;
}
