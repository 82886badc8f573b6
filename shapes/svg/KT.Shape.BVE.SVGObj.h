#pragma once
// SVG documents as shapes. The shape keeps the file's bytes unchanged (shape XML stores them as
// Base64) and a parsed document that draws stretched to the shape's extents. Documents are parsed
// from memory without a base file: an image or use naming another file or an address draws
// nothing and reads nothing. Bytes over SVGShapeMaxBytes are refused before parsing.
#include "base/io/KT.Streams.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <optional>
#include <vector>

inline constexpr size_t SVGShapeMaxBytes = 8 * 1024 * 1024;
// The largest intrinsic side a document may declare, in pixels.
inline constexpr double SVGShapeMaxSide = 100000;

// A parsed document: the shape's SVG object.
class TktSVGShapeDocument : public virtual IInterface {
public:
    ~TktSVGShapeDocument() override;
    // Raises "invalid svg shape data" for bytes the parser refuses, over the cap, or declaring a
    // size that is negative, not finite or larger than SVGShapeMaxSide.
    static std::shared_ptr<TktSVGShapeDocument> Parse(const std::vector<uint8_t>& Bytes);
    // Width and height with percentages resolved against 300 x 300 pixels.
    TRectF IntrinsicBounds() const { return FIntrinsic; }
    std::optional<TRectF> ViewBox() const;
    // The ink bounds of the content laid out in Viewport.
    TRectF ContentBounds(const TRectF& Viewport) const;
    bool IsEmpty() const;
    // Draws the view box (the content bounds without one) stretched onto (0, 0, Size) and mapped
    // by M into the bitmap's premultiplied BGRA pixels, over what they hold.
    void Paint(TktBitmap& Bitmap, const TMatrix& M, TSizeF Size) const;

private:
    TktSVGShapeDocument() = default;
    void* FHandle = nullptr; // the parser's handle
    TRectF FIntrinsic;
};

class TktBVESVGShape final : public IktShape, public IktShapeXMLSerialization, public IktShapeSVGSupport {
public:
    TktBVESVGShape() = default; // empty: no bytes, no document
    // A copy of the whole stream from its start, parsed and measured; failures propagate.
    explicit TktBVESVGShape(IRandomInStream& SVGStream);
    explicit TktBVESVGShape(std::vector<uint8_t> Bytes);

    TSizeF GetExtents() const override { return FExtents; }
    void SetExtents(TSizeF Value) override { FExtents = Value; }
    float GetWidth() const override { return FExtents.Width; }
    void SetWidth(float Value) override { FExtents.Width = Value; }
    float GetHeight() const override { return FExtents.Height; }
    void SetHeight(float Value) override { FExtents.Height = Value; }
    bool GetDefinesTextRect() const override { return false; }
    TRectF GetTextRect() const override { return {0, 0, FExtents.Width, FExtents.Height}; }
    bool IsEmpty() const override { return !FSVGRoot || FSVGRoot->IsEmpty(); }
    bool GetCanRenderLayers() const override { return false; }
    TSizeF DesignedDims() const override;

    void SaveToXML(const IXMLNodePtr& ParentNode) override;
    void LoadFromXML(const IXMLNodePtr& ParentNode) override;
    std::shared_ptr<IInterface> SVGObject() const override;

    // The bytes held; null when there are none.
    const std::shared_ptr<const std::vector<uint8_t>>& SourceBytes() const noexcept { return FSourceStream; }

private:
    void ParseAndMeasure(std::vector<uint8_t> Bytes);

    std::shared_ptr<const std::vector<uint8_t>> FSourceStream;
    std::shared_ptr<TktSVGShapeDocument> FSVGRoot;
    TSizeF FExtents;
    TRectF FShapeBounds;
};

std::shared_ptr<IktShape> NewEmptySVGShape();
std::shared_ptr<IktShape> NewSVGShapeFromStream(IRandomInStream& SVGStream);
// The UTF-8 bytes of the text as an SVG shape, written as shape XML.
std::u16string SVGToShapeXML(std::u16string_view AString);
