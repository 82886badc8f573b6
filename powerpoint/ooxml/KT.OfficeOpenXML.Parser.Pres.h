#pragma once
// The presentation parser (the presentation part: sizes, notes, masters with their layouts and
// the slides in list order) and the slide parser (one master, layout, slide or notes part).
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

class TktOfficeParserPresentation : public TktOfficeParserBase {
public:
    // Raises EktOOXParseError "Invalid callback." or "Main document is not a presentation.".
    TktOfficeParserPresentation(TktOOXPackage& Package,
                                const std::shared_ptr<IktOOXParseBaseCallback>& Callback);
    void Build() override;

private:
    void RegisterNodeHandlers();
    void ParseRelatedRoot(std::u16string_view TypeEnd, std::u16string_view Root, std::u16string_view Error);
    void ParseShowProperties();
    void ParseNotesSlides();
    // Parses a slide, layout or notes part with a slide parser that shares this parser's drawing
    // parser: building a drawing parser's handler table for every part cost as much as parsing
    // the part's XML.
    void BuildSlide(TktOOXDoc& Doc, TXMLNodeRef Root);

    std::shared_ptr<IktOOXParsePresentationCallback> FPresCallback;
    std::unique_ptr<TktOfficeParserDrawing> FSlideDrawParser;
    TktOOXDoc* FPresDocument;
    TktOOXSize FSlideSize{};
};

class TktOfficeParserSlide : public TktOfficeParserBase {
public:
    static std::unique_ptr<TktOfficeParserSlide>
    CreateSlide(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                TktOOXDoc* SlideDoc, TXMLNodeRef RootNode);
    void Build() override;
    // DrawingML is parsed by the drawing parser Shared holds (made on first use), instead of one of
    // this parser's own; Shared must outlive this parser and serve the same callback.
    void ShareDrawParser(std::unique_ptr<TktOfficeParserDrawing>& Shared) noexcept {
        FSharedDrawParser = &Shared;
    }

    // Loads Part, finds its root element by local name and parses it with a slide parser; raises
    // EktOOXParseError when the root is missing.
    static void ParsePart(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                          const std::u16string& Part, std::u16string_view Root);

protected:
    void ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) override;
    void ParseChoice(const TXMLNodeRef& Node, TktOOXDoc& Doc, const std::u16string& Requires,
                     bool& Handled) override;

private:
    TktOfficeParserSlide(TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                         TktOOXDoc* SlideDoc, TXMLNodeRef RootNode);
    void RegisterNodeHandlers();
    void AddPair(std::u16string Name, void (IktOOXParsePresentationCallback::*Begin)(bool&),
                 void (IktOOXParsePresentationCallback::*End)(), bool AsDrawingML = false,
                 bool OnlyWithChildren = false);
    void ParseDrawingChildren(const TXMLNodeRef& Node, TktOOXDoc& Doc);
    void ParseThemeOverride(TktOOXDoc& Doc);
    TktOfficeParserDrawing& DrawParser(TktOOXDoc& Doc);

    std::shared_ptr<IktOOXParsePresentationCallback> FPresCallback;
    TktOOXDoc* FSlideDocument;
    TXMLNodeRef FRootNode;
    std::unique_ptr<TktOfficeParserDrawing> FDrawParser;
    std::unique_ptr<TktOfficeParserDrawing>* FSharedDrawParser = nullptr;
};
