// Rows and cells of the line pass: where each new line goes in a plain width or a wrap polygon.
#include "richtext/format/KT.AdvEditFormatterBase.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <cmath>
#include <limits>

// Places each new line of text in a cell and keeps the cells in rows, so that lines can stand side
// by side where a wrap polygon leaves room. A pass starts with one of the two Begin calls, which
// choose plain width or polygon and empty the rows. NextFormatCell then adds one cell per line,
// and GrowLastFormatRow makes the newest row taller when a line needs more height. Cell indexes
// run on across rows, which lets a line index be turned back into a row. Vertical alignment comes
// last and works by laying the lines out again at other offsets.
void TaeTextFormatterBase::ResetFormatRows() {
    FFormatWrapRows.clear();
    FLastLogicalLineIndex = -1;
    FWrapOverflowed = false;
}

void TaeTextFormatterBase::BeginFormatWidth(float Width) {
    FFormatPolygonWrap = nullptr;
    FFormatWidth = Width;
    ResetFormatRows();
}

// PolygonWrap must not be null. The pass works on its own clone, and the width is the rounded
// width of the polygon's whole bounds, margins included.
void TaeTextFormatterBase::BeginFormatPolygonWrap(const PktPolygonWrap& PolygonWrap) {
    FFormatPolygonWrap = PolygonWrap->Clone();
    FFormatWidth = static_cast<float>(RoundEven(FFormatPolygonWrap->GetBounds().Width()));
    ResetFormatRows();
}

bool TaeTextFormatterBase::IsRectangularWrap() const {
    return !FFormatPolygonWrap || FFormatPolygonWrap->IsNonRotatedRectangle();
}

// Rows are created with one cell already in them, so a row that exists has a last cell. The
// reference points into the row's vector and must not be kept while cells or rows are added.
const TaeFormatWrapCell& TaeTextFormatterBase::GetLastFormatCell() const {
    if (FFormatWrapRows.empty())
        throw TraceRaise(EInternalException(u"TaeTextFormatterBase.GetLastFormatCell", u"No wrap rows."));
    return FFormatWrapRows.back().Cells.back();
}

// Binary search over the first and last cell index of each row. With rows holding cells 0-1, 2 and
// 3-4, index 3 first tries row 1, moves right and finds row 2. An index that no row holds gives 0,
// which callers cannot tell from the first row.
int32_t TaeTextFormatterBase::FindFormatRowOfLine(int32_t CellIndex) const {
    int32_t lo = 0, hi = static_cast<int32_t>(FFormatWrapRows.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const auto& cells = FFormatWrapRows[mid].Cells;
        if (CellIndex < cells.front().CellIndex)
            hi = mid - 1;
        else if (CellIndex > cells.back().CellIndex)
            lo = mid + 1;
        else
            return mid;
    }
    return 0;
}

TRectF TaeTextFormatterBase::GetFormatRowBounds(int32_t Row) const {
    if (Row < 0 || Row >= static_cast<int32_t>(FFormatWrapRows.size()))
        return {};
    return FFormatWrapRows[Row].Bounds;
}

TRectF TaeTextFormatterBase::GetFormatCellBounds(int32_t Row, int32_t Column) const {
    if (Row < 0 || Row >= static_cast<int32_t>(FFormatWrapRows.size()))
        return {};
    const auto& cells = FFormatWrapRows[Row].Cells;
    if (Column < 0 || Column >= static_cast<int32_t>(cells.size()))
        return {};
    return cells[Column].Bounds;
}

TaeTextFormatterBase::TBox TaeTextFormatterBase::FormatBox() const {
    TBox box;
    if (FFormatPolygonWrap) {
        box.Bounds = FFormatPolygonWrap->GetBounds();
        box.Margins = FFormatPolygonWrap->GetMargins();
    } else {
        box.Bounds = {0, 0, FFormatWidth, GetFormatHeight()};
    }
    box.Inner = {box.Bounds.Left + box.Margins.Left, box.Bounds.Top + box.Margins.Top,
                 box.Bounds.Right - box.Margins.Right, box.Bounds.Bottom - box.Margins.Bottom};
    return box;
}

// Proposes a cell without adding it. In a rectangle the cell runs from TopLeft to the inner right
// edge: with that edge at 200 and X at 50 it is 150 wide, and it is 0 wide once X passes the edge.
// A cell that is too narrow is still returned, with RealFits false; running below the inner bottom
// counts against it only in fmWYSIWYG mode.
TaeFormatWrapCell TaeTextFormatterBase::FitCell(const TBox& Box, TPointF TopLeft, float Height, float MinWidth,
                                                bool Advance, bool Recalculating) const {
    TaeFormatWrapCell cell;
    if (IsRectangularWrap()) {
        cell.Bounds = {TopLeft.X, TopLeft.Y, TopLeft.X + std::max(0.0f, Box.Inner.Right - TopLeft.X),
                       TopLeft.Y + Height};
    } else {
        cell.Bounds = FFormatPolygonWrap->GetNextFitRect(TopLeft, Height, MinWidth, cell.Z, Advance, Recalculating);
    }
    cell.RealFits = cell.Bounds.Width() >= MinWidth &&
                    (FormatMode() != TaeFormatMode::fmWYSIWYG || Box.Inner.Bottom >= cell.Bounds.Bottom);
    return cell;
}

// The caller's Cell gets its numbers too, not just the stored copy.
void TaeTextFormatterBase::AddFormatRow(TaeFormatWrapCell& Cell) {
    Cell.Column = 0;
    Cell.Row = static_cast<int32_t>(FFormatWrapRows.size());
    Cell.CellIndex = FFormatWrapRows.empty() ? 0 : GetLastFormatCell().CellIndex + 1;
    FFormatWrapRows.push_back({Cell.Bounds, Cell.Row, {Cell}});
}

void TaeTextFormatterBase::AddFormatCellToLastRow(TaeFormatWrapCell& Cell) {
    // This refers into the vector that push_back may reallocate, so the numbers must be taken from
    // it before the new cell goes in.
    const TaeFormatWrapCell& last = GetLastFormatCell();
    Cell.Column = last.Column + 1;
    Cell.Row = last.Row;
    Cell.CellIndex = last.CellIndex + 1;
    TaeFormatWrapRow& row = FFormatWrapRows.back();
    row.Cells.push_back(Cell);
    row.Bounds = UnionRectF(row.Bounds, Cell.Bounds);
}

// The same paragraph's next line in a non-rectangular polygon: beside the last cell if there is
// room, else below it.
bool TaeTextFormatterBase::NextCellInPolygonRow(const TBox& Box, float LineHeight, float MinWidth,
                                                TaeFormatWrapCell& Cell) {
    // A copy, since growing or adding rows below changes the stored cell while its old bounds are
    // still needed.
    const TaeFormatWrapCell last = GetLastFormatCell();
    TPointF topLeft{last.Bounds.Right, last.Bounds.Top};
    bool moved = false, result = false;
    const float lastHeight = last.Bounds.Height();
    // Beside a taller cell the new one is tried at that cell's height, so the row keeps one
    // height: a 14 high line next to a 20 high cell asks for 20. If the polygon has no such room
    // at the same top, the search moves below the last cell.
    if (lastHeight > LineHeight) {
        Cell = FitCell(Box, topLeft, lastHeight, MinWidth, true, false);
        result = Cell.Bounds.Width() >= MinWidth && Cell.Bounds.Top == topLeft.Y;
        if (!result) {
            moved = true;
            topLeft = {Box.Inner.Left, last.Bounds.Bottom};
        }
    }
    // A taller line needs the whole row to grow. The fit is tested first, so the row is grown only
    // when the new cell has room beside it.
    if (!result && LineHeight > lastHeight) {
        Cell = FitCell(Box, topLeft, LineHeight, MinWidth, true, false);
        TRectF unused;
        result = Cell.Bounds.Width() >= MinWidth && Cell.Bounds.Top == topLeft.Y &&
                 GrowLastFormatRow(LineHeight, unused, -1);
        if (!result) {
            moved = true;
            topLeft = {Box.Inner.Left, FFormatWrapRows.back().Bounds.Bottom};
        }
    }
    // Reached with equal heights or after a move down. The top may differ from the last cell's
    // here, but the cell must end within the inner bottom.
    if (!result) {
        Cell = FitCell(Box, topLeft, LineHeight, MinWidth, !moved, false);
        result = Cell.Bounds.Width() >= MinWidth && Box.Inner.Bottom >= Cell.Bounds.Bottom;
    }
    if (!result)
        return false;
    if (Cell.Bounds.Top > last.Bounds.Top)
        AddFormatRow(Cell);
    else
        AddFormatCellToLastRow(Cell);
    return true;
}

// Adds a cell for the next line and returns whether it lies inside the shape. A line that does not
// fit still gets a row, below the box, so callers have bounds either way. Once one line has
// overflowed, every later one in the pass does too. SpaceBefore counts only for a new paragraph.
bool TaeTextFormatterBase::NextFormatCell(float LineHeight, float MinWidth, bool NewParagraph, float SpaceBefore,
                                          TaeFormatWrapCell& Cell) {
    const TBox box = FormatBox();
    const float gap = NewParagraph ? SpaceBefore : 0;
    bool result = false;
    Cell = {};
    if (!FWrapOverflowed) {
        if (FFormatWrapRows.empty()) {
            Cell = FitCell(box, {box.Inner.Left, box.Inner.Top + FFormatOffsetY}, LineHeight, MinWidth, false, false);
            result = true;
        } else if (NewParagraph || IsRectangularWrap()) {
            Cell = FitCell(box, {box.Inner.Left, GetLastFormatCell().Bounds.Bottom + gap}, LineHeight, MinWidth, false,
                           false);
            result = true;
        } else if (NextCellInPolygonRow(box, LineHeight, MinWidth, Cell)) {
            return true;
        }
    }
    if (FFormatWrapRows.size() == 1 && !GetLastFormatCell().RealFits && !IsRectangularWrap()) {
        Cell.RealFits = false;
        result = false;
    }
    // A plain width takes any line, and a rectangular polygon takes its first line even if it does
    // not fit. Otherwise the cell must really fit.
    const bool ok = result && (Cell.RealFits || !FFormatPolygonWrap || (FFormatWrapRows.empty() && IsRectangularWrap()));
    if (!ok) {
        if (!FWrapOverflowed) {
            FWrapOverflowed = true;
            Cell.Bounds = {box.Inner.Left, box.Bounds.Bottom + 4.0f, box.Inner.Right, box.Bounds.Bottom + 4.0f};
        } else {
            const TRectF last = GetLastFormatCell().Bounds;
            const float dy = last.Height() + gap;
            Cell.Bounds = {last.Left, last.Top + dy, last.Right, last.Bottom + dy};
        }
        Cell.Bounds.Bottom = Cell.Bounds.Top + LineHeight;
        Cell.RealFits = false;
        result = true;
    }
    if (result)
        AddFormatRow(Cell);
    return result && !FWrapOverflowed;
}

// Makes the last row at least NewHeight tall, or returns false and leaves it as it was. Needs at
// least one row. LastCellBounds is filled in either way. A positive NewItemMinWidth lets the last
// cell be fitted anew, perhaps narrower, as long as it keeps its top and that width; otherwise all
// cells must fit as they are.
bool TaeTextFormatterBase::GrowLastFormatRow(float NewHeight, TRectF& LastCellBounds, float NewItemMinWidth) {
    TaeFormatWrapRow& row = FFormatWrapRows.back();
    TaeFormatWrapCell& cell = row.Cells.back();
    LastCellBounds = cell.Bounds;
    if (cell.Bounds.Height() >= NewHeight)
        return true;
    bool ok = true;
    TRectF fit;
    int32_t z = 0;
    if (FWrapOverflowed || IsRectangularWrap()) {
        // A plain width has no height to run out of: its row always grows.
        const float bottom = row.Bounds.Top + NewHeight;
        const float limit = FFormatPolygonWrap ? FFormatPolygonWrap->GetBounds().Bottom : bottom;
        // A row that starts below the limit has already overflowed and may grow freely. With the
        // limit at 100, a row at 90 cannot become 14 high, but one at 104 can.
        ok = limit >= bottom || row.Bounds.Top > limit;
    } else {
        size_t testCount = row.Cells.size();
        if (NewItemMinWidth > 0) {
            fit = FFormatPolygonWrap->GetNextFitRect({cell.Bounds.Left, cell.Bounds.Top}, NewHeight, NewItemMinWidth, z,
                                                     true, true);
            if (fit.Top != cell.Bounds.Top || fit.Width() < NewItemMinWidth)
                return false;
            testCount = row.Cells.size() - 1;
        }
        for (size_t i = testCount; ok && i-- > 0;) {
            TRectF r = row.Cells[i].Bounds;
            r.Bottom = r.Top + NewHeight;
            ok = FFormatPolygonWrap->RectFitsInFill(r, row.Cells[i].Z);
        }
        if (ok && NewItemMinWidth > 0) {
            cell.Bounds = fit;
            cell.Z = z;
        }
    }
    if (!ok)
        return false;
    // Changes begin only after all the checks, and every cell gets the same height so that the row
    // stays even.
    row.Bounds.Bottom = row.Bounds.Top + NewHeight;
    for (TaeFormatWrapCell& c : row.Cells)
        c.Bounds.Bottom = c.Bounds.Top + NewHeight;
    LastCellBounds = cell.Bounds;
    return true;
}

// Lays the lines out at offset 0 first, because the alignment is measured from that result. In a
// rectangle one shift is enough: 120 of lines in 200 of height moves down 40 for centre and 80 for
// bottom. Lines taller than the box stay at the top.
void TaeTextFormatterBase::AlignPolygonWrapVertically() {
    const int32_t count = LayoutLines(0);
    if (FIgnoreAlignment || FPolygonWrapVAlign == TaeVerticalAlign::fvaTop || count == 0 || !FFormatPolygonWrap)
        return;
    const TRectF b = FFormatPolygonWrap->GetBounds(), m = FFormatPolygonWrap->GetMargins();
    const TRectF inner{b.Left + m.Left, b.Top + m.Top, b.Right - m.Right, b.Bottom - m.Bottom};
    if (!FFormatPolygonWrap->IsNonRotatedRectangle())
        return AlignPolygonBySearch(inner);
    const TRectF lines = GetLinesBounds();
    float offset = FPolygonWrapVAlign == TaeVerticalAlign::fvaCenter ? (inner.Height() - lines.Height()) / 2
                                                                    : std::floor(inner.Height() - lines.Height());
    offset = std::max(offset, 0.0f);
    if (offset != 0)
        LayoutLines(offset);
}

// In other shapes the room for a line depends on its height in the polygon, so moving the text can
// break it differently and the offset has to be searched for by layout. Centring a block that
// stays 40 high in 0 to 100 tries 50, 25, 37.5, 31.25, 28.125 and 29.6875, and stops there, within
// 0.5 of the target.
void TaeTextFormatterBase::AlignPolygonBySearch(const TRectF& Inner) {
    const bool centre = FPolygonWrapVAlign == TaeVerticalAlign::fvaCenter;
    const float target = centre ? (Inner.Top + Inner.Bottom) / 2 : Inner.Bottom;
    float best = 0, bestDiff = std::numeric_limits<float>::max(), lastTried = 0;
    int32_t baseOverflow = GetOverflowedAmount();
    const bool hadOverflow = baseOverflow > 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass runs only if the text overflowed at offset 0 or the first pass accepted
        // no offset.
        if (pass == 1 && !hadOverflow && bestDiff != std::numeric_limits<float>::max())
            break;
        float lo = 0, hi = Inner.Height();
        while (hi >= lo && std::fabs(hi - lo) > 0.25f) {
            const float offset = (lo + hi) / 2;
            LayoutLines(offset);
            lastTried = offset;
            const TRectF lines = GetLinesBounds();
            const float got = centre ? (lines.Top + lines.Bottom) / 2 : lines.Bottom;
            // More overflow than the least seen rejects the offset. The first pass then looks
            // higher up, the second lower down, where the shape may be wider.
            if (GetOverflowedAmount() > baseOverflow) {
                (pass == 0 ? hi : lo) = offset;
            } else {
                baseOverflow = GetOverflowedAmount();
                if (std::fabs(target - got) < bestDiff) {
                    best = offset;
                    bestDiff = std::fabs(target - got);
                }
                (target > got ? lo : hi) = offset;
            }
            if (bestDiff <= 0.5f)
                break;
        }
    }
    // The last layout tried need not be the best one, and the rows must match the chosen offset.
    // If none was accepted, this goes back to 0.
    if (lastTried != best)
        LayoutLines(best);
}
