#pragma once
// Text-wrap polygons: a fill region (polygons with contours and holes) prepared once, answering
// line by line where a span of a given height and minimum width lies inside the region and clear
// of its edges. Immutable after construction apart from its margins; shared between threads
// through IktPolygonWrap and compared by hash.
#include "graphics/polygons/KT.PolygonUtils.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TktPolygonEdge {
    TPointF Pt1;
    TPointF Pt2;
    // Normalised: Left <= Right, Top <= Bottom.
    TRectF Bounds;

    // Both end points inside Rect (half-open).
    bool IsContainedBy(const TRectF& Rect) const noexcept;
};

class IktPolygonWrap {
public:
    virtual ~IktPolygonWrap() = default;
    virtual TRectF GetBounds() const = 0;
    // The polygon hash folded further with the four margins.
    virtual uint32_t GetFNVHash() const = 0;
    virtual bool GetValid() const = 0;
    virtual std::shared_ptr<IktPolygonWrap> Clone() const = 0;
    // An empty rectangle when nothing fits; Z the index of the polygon the span lies in.
    virtual TRectF GetFirstFitRect(float Height, float MinWidth, int32_t& Z) const = 0;
    virtual TRectF GetNextFitRect(const TPointF& TopLeft, float Height, float MinWidth, int32_t& Z,
                                  bool AdvanceYByHeight, bool RecalculatingFromTopLeft) const = 0;
    // Every span of every line, left to right and top to bottom.
    virtual std::vector<TRectF> GetAllFitRects(float Height, float MinWidth) const = 0;
    virtual const TktPolygons& GetPolygons() const = 0;
    virtual bool IsPtInPolygons(const TPointF& Pt, int32_t MinZ) const = 0;
    virtual bool RectFitsInFill(const TRectF& Rect, int32_t Z) const = 0;
    virtual bool IsNonRotatedRectangle() const = 0;
    virtual void SetMargins(float Left, float Top, float Right, float Bottom) = 0;
    virtual void SetMargins(const TRectF& Value) = 0;
    // Left, Top, Right and Bottom hold the four insets.
    virtual TRectF GetMargins() const = 0;
    virtual bool IsEqual(const IktPolygonWrap& Src) const = 0;
};

class TktPolygonWrap final : public IktPolygonWrap {
public:
    explicit TktPolygonWrap(TktPolygons SourcePolygons);
    TktPolygonWrap(const TktPolygons& SourcePolygons, const TMatrix& Matrix);

    TRectF GetBounds() const override { return FBounds; }
    uint32_t GetFNVHash() const override;
    bool GetValid() const override { return FValid; }
    std::shared_ptr<IktPolygonWrap> Clone() const override;
    TRectF GetFirstFitRect(float Height, float MinWidth, int32_t& Z) const override;
    TRectF GetNextFitRect(const TPointF& TopLeft, float Height, float MinWidth, int32_t& Z,
                          bool AdvanceYByHeight, bool RecalculatingFromTopLeft) const override;
    std::vector<TRectF> GetAllFitRects(float Height, float MinWidth) const override;
    const TktPolygons& GetPolygons() const override { return FPolygons; }
    bool IsPtInPolygons(const TPointF& Pt, int32_t MinZ) const override;
    bool RectFitsInFill(const TRectF& Rect, int32_t Z) const override;
    bool IsNonRotatedRectangle() const override { return FNonRotRect; }
    void SetMargins(float Left, float Top, float Right, float Bottom) override;
    void SetMargins(const TRectF& Value) override { FMargin = Value; }
    TRectF GetMargins() const override { return FMargin; }
    bool IsEqual(const IktPolygonWrap& Src) const override { return Src.GetFNVHash() == GetFNVHash(); }

    uint32_t PolygonHash() const noexcept { return FPolygonHash; }

private:
    void BuildEdges();
    bool FindCrossing(TPointF& P, int32_t Z, bool CheckInside) const;
    bool FindFirstEntry(TPointF& P, int32_t& Z) const;
    bool FindNearestCrossing(TPointF& P, int32_t MinZ) const;
    TRectF FitRectAt(const TPointF& P, float W, float H, int32_t MinZ, float& NextX) const;
    // A span of width W fits on the line at Y.
    bool FitsOnLine(float Y, float W, float H) const;

    TktPolygons FPolygons;
    TRectF FBounds;
    std::vector<TRectF> FPolygonBounds;
    std::vector<std::vector<TktPolygonEdge>> FEdges;
    TRectF FMargin;
    uint32_t FPolygonHash = 0;
    bool FValid = false;
    bool FNonRotRect = false;
};

// The x a search resumes at past X: X + 1e-4, or the next float where that does not change X.
float AdvancedX(float X) noexcept;
