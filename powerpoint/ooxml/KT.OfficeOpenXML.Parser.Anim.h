#pragma once
// The animation parser: the children of a p:timing (time-node list and build list) as notices.
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.h"

class TktOfficeParserAnim : public TktOfficeParserBase {
public:
    static std::unique_ptr<TktOfficeParserAnim>
    CreateAnim(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
               TktOOXDoc* Document, TXMLNodeRef ParentNode);
    // Parses the children of the parent node; raises "Animation parent node not assigned".
    void Build() override;

    static void ParseChildrenAsAnim(TktOOXPackage& Package,
                                    const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                    const TXMLNodeRef& Node, TktOOXDoc& Doc);
    static void ParseParentAsAnim(TktOOXPackage& Package,
                                  const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                  const TXMLNodeRef& Node, TktOOXDoc& Doc);

private:
    TktOfficeParserAnim(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                        TktOOXDoc* Document, TXMLNodeRef ParentNode);
    void RegisterNodeHandlers();
    void AddPair(std::u16string Name, void (IktOOXParsePresentationCallback::*Begin)(bool&),
                 void (IktOOXParsePresentationCallback::*End)());

    std::shared_ptr<IktOOXParsePresentationCallback> FAnimCallback;
    TktOOXDoc* FDocument;
    TXMLNodeRef FParentNode;
};
