#pragma once
// Format rows and cells: where each line of a format pass goes, in a plain width or in a text-wrap
// polygon. A row is one visual line band; a cell the rectangle of one logical line. In a plain
// width, or a polygon that is a non-rotated rectangle, each row holds one cell spanning the inner
// width; in any other polygon a row may hold several cells side by side, filled left to right.
// Once the box is full every further line still gets a row of its own, stacked 4 units below the
// box, and NextFormatCell answers False for it.
//
// TaeTextFormatterRows is the row-and-cell half of the formatter base: TaeTextFormatterBase
// derives from it (through TaeTextFormatterParagraphs) and owns the setters of the three settings
// kept here (FFormatMode, FIgnoreAlignment, FPolygonWrapVAlign: they invalidate the layout). What
// the formatter calls during a pass:
//   BeginFormatWidth (Width) or BeginFormatPolygonWrap (Polygon), then its LayoutLines (0), which
//   sets FFormatOffsetY and calls ResetFormatRows, then NextFormatCell per logical line and
//   GrowLastFormatRow when a taller item joins the line; after the first pass of a polygon format
//   AlignPolygonWrapVertically, which runs LayoutLines again with other offsets.
// What it must supply: GetFormatHeight (the running height during the line pass; it limits
// GrowLastFormatRow in a plain width), GetOverflowedAmount, LayoutLines and GetLinesBounds.
#include "richtext/layout/KT.AdvEditFormatTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TaeFormatWrapCell {
    TRectF Bounds;
    int32_t Column = 0;    // position in its row, 0 first
    int32_t Row = 0;       // index of its row
    int32_t CellIndex = 0; // running number over the layout: the logical line it holds
    int32_t Z = 0;         // the polygon fill layer it lies in; 0 in rectangular boxes
    bool RealFits = false; // wide enough and, in fmWYSIWYG, inside the box vertically
};

struct TaeFormatWrapRow {
    TRectF Bounds; // union of its cells
    int32_t Row = 0;
    std::vector<TaeFormatWrapCell> Cells;
};

class TaeTextFormatterRows {
public:
    virtual ~TaeTextFormatterRows() = default;

    // Supplied by the formatter.
    virtual float GetFormatHeight() = 0;
    virtual int32_t GetOverflowedAmount() = 0;
    virtual int32_t LayoutLines(float OffsetY) = 0;
    virtual TRectF GetLinesBounds() = 0;

    TaeFormatMode FormatMode() const { return FFormatMode; }
    bool IgnoreAlignment() const { return FIgnoreAlignment; }
    TaeVerticalAlign PolygonWrapVAlign() const { return FPolygonWrapVAlign; }
    float FormatWidth() const { return FFormatWidth; }
    const std::shared_ptr<IktPolygonWrap>& FormatPolygonWrap() const { return FFormatPolygonWrap; }
    int32_t VisibleLineCount() const { return static_cast<int32_t>(FFormatWrapRows.size()); }
    int32_t VisualLineCount() const { return VisibleLineCount(); }
    // Every cell's bounds, rows first, then cells in order.
    std::vector<TRectF> GetFormatCellsBounds() const;
    const std::vector<TaeFormatWrapRow>& FormatWrapRows() const { return FFormatWrapRows; }
    bool WrapOverflowed() const { return FWrapOverflowed; }

protected:
    void ResetFormatRows();
    void BeginFormatWidth(float Width);
    // Works on its own clone of the polygon; the width is its bounds' width rounded.
    void BeginFormatPolygonWrap(const std::shared_ptr<IktPolygonWrap>& PolygonWrap);
    bool IsRectangularWrap() const;
    // Raises "No wrap rows." when there is none.
    const TaeFormatWrapCell& GetLastFormatCell() const;
    void AddFormatRow(TaeFormatWrapCell& Cell);
    void AddFormatCellToLastRow(TaeFormatWrapCell& Cell);
    // Places the next logical line; False when it no longer fits (it is placed below the box).
    bool NextFormatCell(float LineHeight, float MinWidth, bool NewParagraph, float SpaceBefore,
                        TaeFormatWrapCell& Cell);
    // Makes the last row NewHeight tall when the box allows; LastCellBounds gets the last cell's
    // bounds. A NewItemMinWidth above 0 also refits the last cell for an item of that width.
    bool GrowLastFormatRow(float NewHeight, TRectF& LastCellBounds, float NewItemMinWidth);
    // The row whose cells span CellIndex; 0 when none does.
    int32_t FindFormatRowOfLine(int32_t CellIndex) const;
    TRectF GetFormatRowBounds(int32_t Row) const { return FFormatWrapRows.at(Row).Bounds; }
    // (0, 0, 0, 0) when Row or Column is out of range.
    TRectF GetFormatCellBounds(int32_t Row, int32_t Column) const;
    void AlignPolygonWrapVertically();

    TaeFormatMode FFormatMode = TaeFormatMode::fmWYSIWYG;
    bool FIgnoreAlignment = false;
    TaeVerticalAlign FPolygonWrapVAlign = TaeVerticalAlign::fvaTop;
    bool FWrapOverflowed = false;
    std::vector<TaeFormatWrapRow> FFormatWrapRows;
    int32_t FLastLogicalLineIndex = -1;
    float FFormatWidth = 300.0f;
    std::shared_ptr<IktPolygonWrap> FFormatPolygonWrap;
    float FFormatOffsetY = 0;

private:
    struct TBox {
        TRectF Bounds, Margins, Inner;
    };
    TBox FormatBox();
    TaeFormatWrapCell FitCell(const TBox& Box, TPointF TopLeft, float Height, float MinWidth,
                              bool AdvanceYByHeight) const;
    bool NextCellInPolygonRow(const TBox& Box, float LineHeight, float MinWidth, TaeFormatWrapCell& Cell);
    void AlignByBisection(const TRectF& Inner);
};
