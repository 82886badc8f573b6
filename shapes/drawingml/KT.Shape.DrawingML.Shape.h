#pragma once
// TktDrawingMLShape: the shape object of every DrawingML shape. Its size is its geometry's EMU
// extent seen in pixels (9525 EMU each); its paint style is made on first use.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>
#include <string_view>

// The flattening after a handle drag draws the shape, which this layer cannot: the drawing side
// provides it and the program installs it as a service (without one a shape keeps its geometry).
class IktShapeHandleMovementFlattening : public virtual IInterface {
public:
    virtual void FlattenShapeAfterHandleMovement(const std::shared_ptr<IktShape>& Shape,
                                                 const std::shared_ptr<IktShapeTransformer>& Transformer) = 0;
};

class TktDrawingMLShape : public std::enable_shared_from_this<TktDrawingMLShape>,
                          public IktShapeXMLSerialization,
                          public IktShapeCustomFinishMovement,
                          public IktShapeDrawingMLSupport,
                          public IktShape {
public:
    TktDrawingMLShape(const IXMLNodePtr& Node, bool ChildrenOnly);
    explicit TktDrawingMLShape(std::u16string_view XMLSnippet);
    explicit TktDrawingMLShape(std::shared_ptr<IktShapeDrawingML> DrawingML);
    static std::shared_ptr<TktDrawingMLShape> CreateEmpty();
    static std::shared_ptr<TktDrawingMLShape> CreateEmptyValidML();

    void SaveToXML(const IXMLNodePtr& ParentNode) override;
    // The new geometry replaces the old one only once it was built.
    void LoadFromXML(const IXMLNodePtr& ParentNode) override;

    // False for geometries that keep their form after a handle drag (and without the flattening
    // service); the others are flattened in place and the transformer re-centred.
    bool DoCustomFinishMovement(const std::shared_ptr<IktShapeTransformer>& Transformer) override;

    std::shared_ptr<IktShapeDrawingML> GetDrawingML() const override { return FDrawingML; }
    void SetPaintStyle(const std::shared_ptr<IktShapePaintStyle>& PaintStyle) override {
        FPaintStyle = PaintStyle;
    }
    std::shared_ptr<IktShapePaintStyle> GetPaintStyle() override;

    TSizeF GetExtents() const override { return DesignedDims(); }
    void SetExtents(TSizeF Value) override { SetDesignedDims(Value.Width, Value.Height); }
    float GetWidth() const override { return DesignedDims().Width; }
    void SetWidth(float Value) override { SetDesignedDims(Value, DesignedDims().Height); }
    float GetHeight() const override { return DesignedDims().Height; }
    void SetHeight(float Value) override { SetDesignedDims(DesignedDims().Width, Value); }
    bool GetDefinesTextRect() const override;
    TRectF GetTextRect() const override;
    bool IsEmpty() const override;
    bool GetCanRenderLayers() const override { return true; }
    TSizeF DesignedDims() const override;
    void SetDesignedDims(float cx, float cy);

private:
    std::shared_ptr<IktShapeDrawingML> FDrawingML;
    std::shared_ptr<IktShapePaintStyle> FPaintStyle;
};

std::shared_ptr<IktShape> ShapeFromXMLDocument(const TXMLDocument& Document);
std::shared_ptr<IktShape> ShapeFromXMLNode(const IXMLNodePtr& Node, bool ChildrenOnly);
std::shared_ptr<IktShape> ShapeFromXMLSnippet(std::u16string_view XMLSnippet);
std::shared_ptr<IktShape> NewEmptyShape();
std::shared_ptr<IktShape> NewEmptyValidMLShape();

bool ShapeIsCustomGeometry(const std::shared_ptr<IktShape>& Shape);
bool ShapeIsPreset(const std::shared_ptr<IktShape>& Shape);
bool ShapeFlattensAfterHandleMovement(const std::shared_ptr<IktShape>& Shape);
// The highest fill style of the paths under Node; a preset is followed once through Support.
TktShapePaintFillStyle MaxPathFillStyle(const std::shared_ptr<IktShapeDrawingMLSupport>& Support,
                                        const IXMLNodePtr& Node);
