#pragma once
// TktShapeDrawingMLParser: walks a geometry's paths (a preset's from its definition) and reports
// them to a callback as drawing calls in document order, coordinates in each path's own units.
// Neither the callback nor the geometry is kept alive by the parser.
#include "shapes/core/KT.Shape.Intf.h"

#include <memory>

class TktShapeDrawingMLParser : public IktShapeDrawingMLParser {
public:
    explicit TktShapeDrawingMLParser(IktShapeDrawingMLParserCallback& Callback) : FCallback(&Callback) {}
    // Raises EktDrawingMLException for a malformed command; the calls made so far stand.
    void ParseDrawingML(const std::shared_ptr<IktShapeDrawingML>& DrawingML) override;

private:
    void Visit(const IXMLNodePtr& Node, int32_t Depth);
    void VisitChildren(const IXMLNodePtr& Node, int32_t Depth);
    void Path(const IXMLNodePtr& Node, int32_t Depth);
    void Command(const IXMLNodePtr& Node, const std::u16string& Name);
    void ArcTo(const IXMLNodePtr& Node);

    IktShapeDrawingMLParserCallback* FCallback;
    IktShapeDrawingML* FDrawingML = nullptr;
    TSizeF FEmuExtents;
    int32_t FMoveToCount = 0;
    int32_t FCloseCount = 0;
    TktDrawingMLPoints FPoints;
};

std::shared_ptr<IktShapeDrawingMLParser> NewShapeDrawingMLParser(IktShapeDrawingMLParserCallback& Callback);
