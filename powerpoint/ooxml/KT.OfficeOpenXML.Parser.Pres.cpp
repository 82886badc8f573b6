/*
 * Walks a presentation package and reports it to the presentation callback as begin/end pairs and
 * single notices. The presentation parser starts at the main part, follows relationships to the
 * theme, table styles, show properties, notes, masters and slides, and gives each slide-like part
 * to a slide parser. The slide parser runs handlers registered by element name, but sends
 * DrawingML elements to a drawing parser and the contents of timing to the animation parser.
 * Slides and notes slides share one drawing parser, which belongs to the presentation parser and
 * is made when first needed. Sharing must be set up before a slide is built.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Pres.h"

#include "base/settings/KT.PropertySet.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Anim.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"
#include "powerpoint/zip/KT.OOXPartName.h"

namespace {

// Being noreturn, it lets the code after a failed check rely on what was checked, such as a root
// that is not null.
[[noreturn]] void RaiseParse(std::u16string Message) {
    throw TraceRaise(EktOOXParseError(std::move(Message)));
}

// A null Callback ends in the same error as one of the wrong type, since casting a null pointer
// gives null. Both parsers call this in their initialiser lists, so they fail before any handler
// is registered.
std::shared_ptr<IktOOXParsePresentationCallback>
PresentationCallback(const std::shared_ptr<IktOOXParseBaseCallback>& Callback) {
    auto callback = std::dynamic_pointer_cast<IktOOXParsePresentationCallback>(Callback);
    if (!callback)
        RaiseParse(u"Invalid callback.");
    return callback;
}

// Both parsers call this when constructed, so a slide parser cannot be made for another kind of
// package either.
void CheckPresentation(TktOOXPackage& Package) {
    switch (Package.FileType()) {
    case TktOOXPackageMLType::pmlPresentation:
    case TktOOXPackageMLType::pmlPresentationSlideShow:
    case TktOOXPackageMLType::pmlPresentationTemplate:
        return;
    default:
        RaiseParse(u"Main document is not a presentation.");
    }
}

// "show" reads as false only for a Boolean false text; anything else leaves the slide shown.
bool HiddenByShow(const IXMLNode& Sld) {
    // A missing attribute means the slide is shown. The comparison below is case-sensitive, so
    // "FALSE" does not hide a slide.
    if (!Sld.HasAttribute(u"show"))
        return false;
    const std::u16string show = Sld.GetAttribute(u"show");
    return show == u"0" || show == u"false" || show == u"off";
}

constexpr std::u16string_view P = KTOOXNamespace::PresentationML;

} // namespace

// The parser lives for this one call, and the drawing parser shared by the slides goes with it.
void TktOOXPackage::BuildPresentation(const std::shared_ptr<IktOOXParsePresentationCallback>& Callback) {
    if (!FMainPart)
        throw TraceRaise(EktOOXError(u"Main part not assigned."));
    TktOfficeParserPresentation parser(*this, Callback);
    parser.Build();
}

// ---- TktOfficeParserPresentation

TktOfficeParserPresentation::TktOfficeParserPresentation(
    TktOOXPackage& Package, const std::shared_ptr<IktOOXParseBaseCallback>& Callback)
    : TktOfficeParserBase(Package, Callback, std::u16string(P)),
      FPresCallback(PresentationCallback(Callback)), FPresDocument(Package.MainPart()) {
    CheckPresentation(Package);
    AddSkipNodeNames({u"extLst", u"ext", u"embeddedFontLst", u"embeddedFont", u"browse", u"clrMru",
                      u"custShowLst", u"custShow", u"handoutMasterIdLst", u"handoutMasterId", u"kinsoku",
                      u"kiosk", u"modifyVerifier", u"penClr", u"present", u"prnPr"});
    RegisterNodeHandlers();
}

// The part is optional: without the relationship nothing is sent. A related part whose root
// element is not Root raises Error. The root itself is handed over, not just its children, so the
// drawing parser sees the theme or tblStyleLst element too.
void TktOfficeParserPresentation::ParseRelatedRoot(std::u16string_view TypeEnd, std::u16string_view Root,
                                                   std::u16string_view Error) {
    const std::u16string part = FPresDocument->Relationships().FindTargetByRelationshipType(TypeEnd);
    if (part.empty())
        return;
    // Opened as a document of its own, so that relationship ids inside the part resolve against
    // that part and not against the presentation.
    TktOOXDoc doc(FPackage, part);
    const TXMLNodeRef root = doc.FindRoot(Root);
    if (!root)
        RaiseParse(std::u16string(Error));
    TktOfficeParserDrawing::ParseParentAsDrawingML(FPackage, FCallback, root, doc);
}

// Without a presProps part ShowLoop is not called at all. With the part, it is called once: true
// for a showPr whose loop is true, and false when loop, showPr or presentationPr is missing.
void TktOfficeParserPresentation::ParseShowProperties() {
    const std::u16string part = FPresDocument->Relationships().FindTargetByRelationshipType(u"/presProps");
    if (part.empty())
        return;
    TktOOXDoc doc(FPackage, part);
    bool loop = false;
    if (const TXMLNodeRef root = doc.FindRoot(u"presentationPr", P))
        if (const TXMLNodeRef show = FindChildNS(*root, u"showPr", P))
            loop = AttrBool(*show, u"loop", false);
    FPresCallback->ShowLoop(loop);
}

// Notes are found by content type over the whole package and not through the slides, so a notes
// part that no slide refers to is reported as well. With no such part, not even NotesSlidesBegin
// is sent.
void TktOfficeParserPresentation::ParseNotesSlides() {
    const std::vector<std::u16string> parts = FPackage.GetPartsWithContentTypeEndingwith(u"notesSlide+xml");
    if (parts.empty())
        return;
    IktOOXParsePresentationCallback& c = *FPresCallback;
    Pair([&](bool& Continue) { c.NotesSlidesBegin(Continue); },
         [&] {
             for (const std::u16string& name : parts) {
                 // Content types name parts from the root ("/ppt/..."), relationships resolve to
                 // "ppt/...": the slides' notes paths take the second form, so the notes take it too.
                 const std::u16string part = KTOOXPartName::WithoutLeadingSlash(name);
                 TktOOXDoc doc(FPackage, part);
                 // Looked up before the pair starts because NotesSlideBegin takes it; it is empty
                 // when the notes have no master.
                 const std::u16string master =
                     doc.Relationships().FindTargetByRelationshipType(u"notesMaster");
                 Pair([&](bool& Continue) { c.NotesSlideBegin(part, master, Continue); },
                      [&] {
                          // Checked inside the body, so a notes part with the wrong root raises
                          // after its NotesSlideBegin, and not when the callback has turned the
                          // content down through Continue.
                          const TXMLNodeRef root = doc.FindRoot(u"notes");
                          if (!root)
                              RaiseParse(u"Invalid notes xml");
                          BuildSlide(doc, root);
                      },
                      [&] { c.NotesSlideEnd(); });
             }
         },
         [&] { c.NotesSlidesEnd(); });
}

// Used for slides and notes slides alike. The slide parser gets the address of Doc and is
// destroyed before this returns, so the caller's document outlives it.
void TktOfficeParserPresentation::BuildSlide(TktOOXDoc& Doc, TXMLNodeRef Root) {
    const std::unique_ptr<TktOfficeParserSlide> slide =
        TktOfficeParserSlide::CreateSlide(FPackage, FCallback, &Doc, std::move(Root));
    // Must come before Build. FSlideDrawParser is still empty for the first slide; the first
    // DrawingML element fills it and later slides reuse it. Without this call each slide would
    // build a drawing parser, and so a handler table, of its own.
    slide->ShareDrawParser(FSlideDrawParser);
    slide->Build();
}

void TktOfficeParserPresentation::Build() {
    // A package with no main document and a main document with no root end in the same error,
    // before PresentationBegin is sent.
    const TXMLNodeRef root = FPresDocument ? FPresDocument->RootNode() : nullptr;
    if (!root)
        RaiseParse(u"Presentation node does not exist.");
    const TNestingGuard nesting;
    // The callback gets a plain pointer to this set, which stays alive until Build returns, so it
    // can still be read during PresentationEnd.
    const auto core = FPackage.CreateCorePropertySet();
    FPresCallback->PresentationBegin(core.get());
    // PresentationEnd is sent on failure too, so the callback can close what it opened, and the
    // exception then goes on to the caller. PresentationBegin stands before the try and the normal
    // PresentationEnd after it, so an exception from either does not lead to a further
    // PresentationEnd.
    try {
        // The order is fixed here and does not follow the file: theme, table styles and sizes come
        // before any slide content, notes before the slides whose SldIdBegin names them by path,
        // and masters with their layouts before the slides that use them.
        ParseRelatedRoot(u"/theme", u"theme", u"Invalid theme xml");
        ParseRelatedRoot(u"/tableStyles", u"tblStyleLst", u"Invalid table styles xml");
        ParseShowProperties();
        for (const char16_t* name : {u"sldSz", u"notesSz", u"defaultTextStyle", u"notesMasterIdLst"})
            ParseNamedChild(root, *FPresDocument, name, P);
        ParseNotesSlides();
        ParseNamedChild(root, *FPresDocument, u"sldMasterIdLst", P);
        ParseNamedChild(root, *FPresDocument, u"sldIdLst", P);
        ParseChildren(root, *FPresDocument);
    } catch (...) {
        FPresCallback->PresentationEnd();
        throw;
    }
    FPresCallback->PresentationEnd();
}

void TktOfficeParserPresentation::RegisterNodeHandlers() {
    using C = IktOOXParsePresentationCallback;
    // Makes a handler out of a begin/end pair of callback methods. The inner lambda copies both
    // method pointers, because it is stored and runs long after the parameters of this one are
    // gone.
    const auto list = [this](void (C::*Begin)(bool&), void (C::*End)()) {
        return [this, Begin, End](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FPresCallback;
            Pair([&](bool& Continue) { (c.*Begin)(Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"sldMasterIdLst", list(&C::SldMasterIdLstBegin, &C::SldMasterIdLstEnd));
    AddNodeHandler(u"sldIdLst", list(&C::SldIdLstBegin, &C::SldIdLstEnd));
    AddNodeHandler(u"notesMasterIdLst", list(&C::NotesMasterIdLstBegin, &C::NotesMasterIdLstEnd));
    // One factory serves both sizes, and the flag picks the notice. A size with either side
    // missing or zero is dropped whole: cx="9144000" without cy sends nothing and leaves
    // FSlideSize as it was.
    const auto size = [this](bool Slide) {
        return [this, Slide](const TXMLNodeRef& Node, TktOOXDoc&) {
            const TktOOXSize size{AttrInt(*Node, u"cx", 0), AttrInt(*Node, u"cy", 0)};
            if (size.cx == 0 || size.cy == 0)
                return;
            if (Slide) {
                FSlideSize = size;
                FPresCallback->SlideSize(FSlideSize);
            } else {
                FPresCallback->NotesSize(size);
            }
        };
    };
    AddNodeHandler(u"sldSz", size(true));
    AddNodeHandler(u"notesSz", size(false));
    // The element itself is PresentationML while its children are DrawingML, so the children alone
    // go to the drawing parser.
    AddNodeHandler(u"defaultTextStyle", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.DefaultTextStyleBegin(Continue); },
             [&] { TktOfficeParserDrawing::ParseChildrenAsDrawingML(FPackage, FCallback, Node, Doc); },
             [&] { c.DefaultTextStyleEnd(); });
    });
    // The relationship id is resolved against the document that holds the element, and the master
    // is then parsed in full between NotesMasterIdBegin and NotesMasterIdEnd.
    AddNodeHandler(u"notesMasterId", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string part = Doc.Relationships().FindTarget(RequiredAttributeText(*Node, u"r:id"));
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.NotesMasterIdBegin(part, Continue); },
             [&] { TktOfficeParserSlide::ParsePart(FPackage, FCallback, part, u"notesMaster"); },
             [&] { c.NotesMasterIdEnd(); });
    });
    AddNodeHandler(u"sldMasterId", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string part = Doc.Relationships().FindTarget(RequiredAttributeText(*Node, u"r:id"));
        // Called just for its check that id is present, since the next line would read a missing
        // id as 0.
        RequiredAttributeText(*Node, u"id");
        // Read as 64 bits because master ids start at 2147483648, one more than int32_t can hold.
        const int64_t id = AttrInt64(*Node, u"id", 0);
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.SldMasterIdBegin(id, part, Continue); },
             [&] { TktOfficeParserSlide::ParsePart(FPackage, FCallback, part, u"sldMaster"); },
             [&] { c.SldMasterIdEnd(); });
    });
    AddNodeHandler(u"sldId", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string part = Doc.Relationships().FindTarget(RequiredAttributeText(*Node, u"r:id"));
        RequiredAttributeText(*Node, u"id");
        const int64_t id = AttrInt64(*Node, u"id", 0);
        // The slide is opened before the pair starts because SldIdBegin takes its layout, its
        // notes and its hidden flag. The document also has to stay alive while the body parses it.
        TktOOXDoc slide(FPackage, part);
        const std::u16string layout = slide.Relationships().FindTargetByRelationshipType(u"slideLayout");
        const std::u16string notes = slide.Relationships().FindTargetByRelationshipType(u"notesSlide");
        const TXMLNodeRef root = slide.FindRoot(u"sld");
        // A slide without a sld root counts as not hidden, so SldIdBegin is still sent and the
        // error comes from the body, if the callback lets it run.
        const bool hidden = root && HiddenByShow(*root);
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.SldIdBegin(id, part, layout, notes, hidden, Continue); },
             [&] {
                 if (!root)
                     RaiseParse(u"Invalid slide xml");
                 BuildSlide(slide, root);
             },
             [&] { c.SldIdEnd(); });
    });
}

// ---- TktOfficeParserSlide

TktOfficeParserSlide::TktOfficeParserSlide(TktOOXPackage& Package,
                                           const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                           TktOOXDoc* SlideDoc, TXMLNodeRef RootNode)
    : TktOfficeParserBase(Package, Callback, std::u16string(P)),
      FPresCallback(PresentationCallback(Callback)), FSlideDocument(SlideDoc),
      FRootNode(std::move(RootNode)) {
    CheckPresentation(Package);
    AddSkipNodeNames({u"extLst", u"ext"});
    RegisterNodeHandlers();
}

// Null arguments are accepted here and raise in Build. SlideDoc is kept as a plain pointer, so the
// document has to outlive the parser.
std::unique_ptr<TktOfficeParserSlide>
TktOfficeParserSlide::CreateSlide(TktOOXPackage& Package,
                                  const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                  TktOOXDoc* SlideDoc, TXMLNodeRef RootNode) {
    return std::unique_ptr<TktOfficeParserSlide>(
        new TktOfficeParserSlide(Package, Callback, SlideDoc, std::move(RootNode)));
}

void TktOfficeParserSlide::Build() {
    if (FSlideDocument == nullptr)
        RaiseParse(u"Slide document not assigned");
    if (!FRootNode)
        RaiseParse(u"Slide root node not assigned");
    const TNestingGuard nesting;
    // The root goes in as a child to be parsed, not just its children, so that the handler for
    // sld, sldMaster, sldLayout, notes or notesMaster runs first.
    ParseChild(FRootNode, *FSlideDocument);
}

// Root is both the element to look for and part of the message: "sldMaster" gives "Invalid
// sldMaster xml". The parser made here is given no shared drawing parser, so it makes its own when
// it first needs one.
void TktOfficeParserSlide::ParsePart(TktOOXPackage& Package,
                                     const std::shared_ptr<IktOOXParseBaseCallback>& Callback,
                                     const std::u16string& Part, std::u16string_view Root) {
    TktOOXDoc doc(Package, Part);
    const TXMLNodeRef root = doc.FindRoot(Root);
    if (!root)
        RaiseParse(u"Invalid " + std::u16string(Root) + u" xml");
    CreateSlide(Package, Callback, &doc, root)->Build();
}

void TktOfficeParserSlide::ParseNode(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    // The namespace has to be tested before the handler table, because the two vocabularies share
    // local names: a DrawingML xfrm inside spPr would otherwise reach the xfrm handler below and
    // be reported as the transform of a graphic frame.
    if (Doc.InNamespace(*Node, KTOOXNamespace::DrawingML, PrefixOf(*Node))) {
        DrawParser(Doc).ParseParentAsDrawingML(Node, Doc);
        return;
    }
    TktOfficeParserBase::ParseNode(Node, Doc);
}

// A shared parser takes precedence over an own one, and either is made at the first request, so a
// part without DrawingML never pays for the handler table. The shared parser holds a reference to
// the document it was made with, which is gone once that slide is done; use it through the calls
// that are given a document.
TktOfficeParserDrawing& TktOfficeParserSlide::DrawParser(TktOOXDoc& Doc) {
    if (FSharedDrawParser != nullptr) {
        // The shared parser is only ever handed the document and node to parse: it has no part of
        // its own (its Build is never called).
        if (!*FSharedDrawParser)
            *FSharedDrawParser = TktOfficeParserDrawing::CreateDraw(FPackage, FCallback, Doc, nullptr);
        return **FSharedDrawParser;
    }
    if (!FDrawParser)
        FDrawParser = TktOfficeParserDrawing::CreateDraw(FPackage, FCallback, Doc, FRootNode);
    return *FDrawParser;
}

// Takes just the transition duration from a Choice, and only when its first child element is a
// transition. Other content sends nothing from here, and the flag passed by reference is left as
// it was.
void TktOfficeParserSlide::ParseChoice(const TXMLNodeRef& Node, TktOOXDoc&, const std::u16string&, bool&) {
    const IXMLNodes children = ChildElements(*Node);
    if (children.empty() || children.front()->LocalName() != u"transition")
        return;
    // Compares local names because dur belongs to an extension namespace, whose prefix each file
    // may choose for itself.
    for (const TXMLNodeRef& attribute : children.front()->AttributeNodes())
        if (attribute->LocalName() == u"dur") {
            const std::u16string text = attribute->Text();
            int64_t value = 0;
            bool digits = !text.empty() && text.size() < 10;
            for (const char16_t c : text) {
                digits = digits && c >= u'0' && c <= u'9';
                value = value * 10 + (c - u'0');
            }
            // What is reported has one to nine plain digits, so at most 999999999, which int32_t
            // can hold: "2000" sends 2000, while "1.5", "-5" and an empty text send nothing.
            if (digits)
                FPresCallback->TransitionDuration(static_cast<int32_t>(value));
        }
}

// For PresentationML elements with DrawingML content, such as bgPr: this parser reports the
// element and the drawing parser its children.
void TktOfficeParserSlide::ParseDrawingChildren(const TXMLNodeRef& Node, TktOOXDoc& Doc) {
    DrawParser(Doc).ParseChildrenAsDrawingML(Node, Doc);
}

// The override is optional, but a related part without a themeOverride root raises. It is parsed
// as a document of its own, with a separate drawing parser and not the slide's.
void TktOfficeParserSlide::ParseThemeOverride(TktOOXDoc& Doc) {
    const std::u16string part = Doc.Relationships().FindTargetByRelationshipType(u"/themeOverride");
    if (part.empty())
        return;
    TktOOXDoc theme(FPackage, part);
    const TXMLNodeRef root = theme.FindRoot(u"themeOverride");
    if (!root)
        RaiseParse(u"Invalid overrideTheme xml");
    TktOfficeParserDrawing::ParseParentAsDrawingML(FPackage, FCallback, root, theme);
}

// Registers a handler for elements whose Begin takes nothing but Continue. OnlyWithChildren looks
// at child elements, so an element with attributes alone counts as empty: an empty bodyStyle sends
// nothing, while an empty spTree still sends its pair. AsDrawingML picks the parser for the
// children.
void TktOfficeParserSlide::AddPair(std::u16string Name, void (IktOOXParsePresentationCallback::*Begin)(bool&),
                                   void (IktOOXParsePresentationCallback::*End)(), bool AsDrawingML,
                                   bool OnlyWithChildren) {
    // Captures by value, because the handler is stored and runs after this call has returned.
    AddNodeHandler(std::move(Name), [=, this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        if (OnlyWithChildren && ChildElements(*Node).empty())
            return;
        IktOOXParsePresentationCallback& c = *FPresCallback;
        Pair([&](bool& Continue) { (c.*Begin)(Continue); },
             [&] { AsDrawingML ? ParseDrawingChildren(Node, Doc) : ParseChildren(Node, Doc); },
             [&] { (c.*End)(); });
    });
}

void TktOfficeParserSlide::RegisterNodeHandlers() {
    using C = IktOOXParsePresentationCallback;
    // The theme override goes first, so the callback has it before any shape or background that
    // may depend on it.
    const auto slideRoot = [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        ParseThemeOverride(Doc);
        ParseChildren(Node, Doc);
    };
    AddNodeHandler(u"sld", slideRoot);
    AddNodeHandler(u"sldMaster", slideRoot);
    AddNodeHandler(u"notes", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { ParseChildren(Node, Doc); });
    AddNodeHandler(u"notesMaster",
                   [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) { ParseChildren(Node, Doc); });
    // The attributes go out as a single notice ahead of the theme override and the children, so
    // the callback knows the layout's type before its content arrives. slideRoot is captured by
    // copy because the handler outlives it.
    AddNodeHandler(u"sldLayout", [this, slideRoot](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        TktOOXSlideLayoutAttributes attributes;
        attributes.matchingName = Node->GetAttribute(u"matchingName");
        attributes.preserve = AttrBool(*Node, u"preserve", false);
        attributes.showMasterPhAnim = AttrBool(*Node, u"showMasterPhAnim", false);
        attributes.showMasterSp = AttrBool(*Node, u"showMasterSp", false);
        attributes.type = AttrEnum(*Node, u"type", ST_SlideLayoutType::blank);
        attributes.userDrawn = AttrBool(*Node, u"userDrawn", false);
        FPresCallback->SlideLayoutAttributes(attributes);
        slideRoot(Node, Doc);
    });
    AddPair(u"sldLayoutIdLst", &C::SldLayoutIdLstBegin, &C::SldLayoutIdLstEnd);
    // Layouts are parsed where the master lists them, so their notices arrive nested between those
    // of the master. The layout is opened early because SldLayoutIdBegin takes the path of the
    // master that the layout itself points to.
    AddNodeHandler(u"sldLayoutId", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string part = Doc.Relationships().FindTarget(RequiredAttributeText(*Node, u"r:id"));
        RequiredAttributeText(*Node, u"id");
        const int64_t id = AttrInt64(*Node, u"id", 0);
        TktOOXDoc layout(FPackage, part);
        const std::u16string master = layout.Relationships().FindTargetByRelationshipType(u"slideMaster");
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.SldLayoutIdBegin(id, part, master, Continue); },
             [&] {
                 const TXMLNodeRef root = layout.FindRoot(u"sldLayout");
                 if (!root)
                     RaiseParse(u"Invalid sldLayout xml");
                 const auto parser = CreateSlide(FPackage, FCallback, &layout, root);
                 // Passes on the drawing parser this one was given. If there is none, the layout's
                 // parser makes its own.
                 if (FSharedDrawParser != nullptr)
                     parser->ShareDrawParser(*FSharedDrawParser);
                 parser->Build();
             },
             [&] { c.SldLayoutIdEnd(); });
    });
    // The set may be null when the element has no attributes. It is held by a temporary, so the
    // callback must not count on the pointer after the call.
    AddNodeHandler(u"clrMap", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FPresCallback->ColorMap(AttributesToPropertySet(*Node).get());
    });
    // masterClrMapping wins if both children are present, an override is sent through the same
    // ColorMap notice as clrMap, and with neither nothing is sent. Both are DrawingML elements,
    // but they are read here and do not reach the drawing parser.
    AddNodeHandler(u"clrMapOvr", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        if (FindChildNS(*Node, u"masterClrMapping", KTOOXNamespace::DrawingML))
            FPresCallback->MasterClrMapping();
        else if (const TXMLNodeRef over =
                     FindChildNS(*Node, u"overrideClrMapping", KTOOXNamespace::DrawingML))
            FPresCallback->ColorMap(AttributesToPropertySet(*over).get());
    });
    AddNodeHandler(u"cSld", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.CSldBegin(Continue, Node->GetAttribute(u"name")); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.CSldEnd(); });
    });
    // A missing attribute counts as true, so an hf element with just dt="0" sends false, true,
    // true, true.
    AddNodeHandler(u"hf", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FPresCallback->HeaderFooter(AttrBool(*Node, u"dt", true), AttrBool(*Node, u"ftr", true),
                                    AttrBool(*Node, u"hdr", true), AttrBool(*Node, u"sldNum", true));
    });
    AddPair(u"txStyles", &C::TxStylesBegin, &C::TxStylesEnd, false, true);
    AddPair(u"notesStyle", &C::NotesStyleBegin, &C::NotesStyleEnd, false, true);
    // These three hold DrawingML paragraph levels, while txStyles around them holds PresentationML
    // and stays with this parser.
    AddPair(u"titleStyle", &C::TitleStyleBegin, &C::TitleStyleEnd, true, true);
    AddPair(u"bodyStyle", &C::BodyStyleBegin, &C::BodyStyleEnd, true, true);
    AddPair(u"otherStyle", &C::OtherStyleBegin, &C::OtherStyleEnd, true, true);
    AddNodeHandler(u"bg", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const ST_BlackWhiteMode mode = AttrEnum(*Node, u"bwMode", ST_BlackWhiteMode::white);
        Pair([&](bool& Continue) { c.BgBegin(mode, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.BgEnd(); });
    });
    AddNodeHandler(u"bgPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool shade = AttrBool(*Node, u"shadeToTitle", false);
        Pair([&](bool& Continue) { c.BgPrBegin(shade, Continue); }, [&] { ParseDrawingChildren(Node, Doc); },
             [&] { c.BgPrEnd(); });
    });
    AddNodeHandler(u"bgRef", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const int32_t idx = AttrInt(*Node, u"idx", 0);
        Pair([&](bool& Continue) { c.BgRefBegin(idx, Continue); }, [&] { ParseDrawingChildren(Node, Doc); },
             [&] { c.BgRefEnd(); });
    });
    // Groups may contain groups, so the pairs nest to any depth and the callback has to match each
    // GrpSpEnd with the latest open GrpSpBegin.
    AddPair(u"spTree", &C::SpTreeBegin, &C::SpTreeEnd);
    AddPair(u"grpSp", &C::GrpSpBegin, &C::GrpSpEnd);
    AddPair(u"nvGrpSpPr", &C::NvGrpSpPrBegin, &C::NvGrpSpPrEnd);
    AddPair(u"cNvGrpSpPr", &C::CNvGrpSpPrBegin, &C::CNvGrpSpPrEnd, false, true);
    AddPair(u"nvSpPr", &C::NvSpPrBegin, &C::NvSpPrEnd);
    AddPair(u"style", &C::ShapeStyleBegin, &C::ShapeStyleEnd, true);
    AddPair(u"cxnSp", &C::CxnSpBegin, &C::CxnSpEnd);
    AddPair(u"nvCxnSpPr", &C::NvCxnSpPrBegin, &C::NvCxnSpPrEnd);
    AddPair(u"cNvCxnSpPr", &C::CNvCxnSpPrBegin, &C::CNvCxnSpPrEnd, true);
    AddPair(u"nvGraphicFramePr", &C::NvGraphicFramePrBegin, &C::NvGraphicFramePrEnd);
    AddPair(u"cNvGraphicFramePr", &C::CNvGraphicFramePrBegin, &C::CNvGraphicFramePrEnd);
    AddPair(u"pic", &C::PicBegin, &C::PicEnd);
    AddPair(u"nvPicPr", &C::NvPicPrBegin, &C::NvPicPrEnd);
    AddPair(u"txBody", &C::ShapeTxBodyBegin, &C::ShapeTxBodyEnd, true);
    AddPair(u"custDataLst", &C::CustDataLstBegin, &C::CustDataLstEnd);
    // Makes handlers for elements whose Begin takes a black-and-white mode as well. Default is
    // what a missing bwMode gives: auto_ for the three below, whereas bg uses white.
    const auto withMode = [this](void (C::*Begin)(ST_BlackWhiteMode, bool&), void (C::*End)(),
                                 ST_BlackWhiteMode Default) {
        return [this, Begin, End, Default](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
            C& c = *FPresCallback;
            const ST_BlackWhiteMode mode = AttrEnum(*Node, u"bwMode", Default);
            Pair([&](bool& Continue) { (c.*Begin)(mode, Continue); }, [&] { ParseChildren(Node, Doc); },
                 [&] { (c.*End)(); });
        };
    };
    AddNodeHandler(u"grpSpPr", withMode(&C::GrpSpPrBegin, &C::GrpSpPrEnd, ST_BlackWhiteMode::auto_));
    AddNodeHandler(u"spPr", withMode(&C::SpPrBegin, &C::SpPrEnd, ST_BlackWhiteMode::auto_));
    AddNodeHandler(u"graphicFrame",
                   withMode(&C::GraphicFrameBegin, &C::GraphicFrameEnd, ST_BlackWhiteMode::auto_));
    // An element without attributes and children sends nothing; one with attributes alone sends
    // the pair with an empty body. A missing id is sent as -1, which keeps it apart from a real id
    // of 0.
    AddNodeHandler(u"cNvPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const bool children = !ChildElements(*Node).empty();
        if (Node->AttributeNodes().empty() && !children)
            return;
        C& c = *FPresCallback;
        const bool hidden = AttrBool(*Node, u"hidden", false);
        const int64_t id = AttrInt64(*Node, u"id", -1);
        Pair([&](bool& Continue) { c.CNvPrBegin(hidden, id, Continue); },
             [&] {
                 if (children)
                     ParseChildren(Node, Doc);
             },
             [&] { c.CNvPrEnd(); });
    });
    AddNodeHandler(u"nvPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool photo = AttrBool(*Node, u"isPhoto", false), drawn = AttrBool(*Node, u"userDrawn", false);
        Pair([&](bool& Continue) { c.NvPrBegin(photo, drawn, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.NvPrEnd(); });
    });
    AddNodeHandler(u"sp", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool bg = AttrBool(*Node, u"useBgFill", false);
        Pair([&](bool& Continue) { c.SpBegin(bg, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.SpEnd(); });
    });
    AddNodeHandler(u"cNvSpPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool box = AttrBool(*Node, u"txBox", false);
        Pair([&](bool& Continue) { c.CNvSpPrBegin(box, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.CNvSpPrEnd(); });
    });
    // A missing preferRelativeResize counts as true, unlike the flags of the neighbouring
    // elements.
    AddNodeHandler(u"cNvPicPr", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool resize = AttrBool(*Node, u"preferRelativeResize", true);
        Pair([&](bool& Continue) { c.CNvPicPrBegin(resize, Continue); }, [&] { ParseChildren(Node, Doc); },
             [&] { c.CNvPicPrEnd(); });
    });
    AddNodeHandler(u"blipFill", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const int32_t dpi = AttrInt(*Node, u"dpi", 0);
        const bool rot = AttrBool(*Node, u"rotWithShape", false);
        Pair([&](bool& Continue) { c.PicBlipFillBegin(dpi, rot, Continue); },
             [&] { ParseChildren(Node, Doc); }, [&] { c.PicBlipFillEnd(); });
    });
    // This is the PresentationML xfrm; ParseNode has already sent the DrawingML one elsewhere. The
    // node goes to both Begin and End, so the callback can tell which transform is ending. rot is
    // passed on unconverted, in 60000ths of a degree: 5400000 is 90 degrees.
    AddNodeHandler(u"xfrm", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool flipH = AttrBool(*Node, u"flipH", false), flipV = AttrBool(*Node, u"flipV", false);
        const int32_t rot = AttrInt(*Node, u"rot", 0);
        Pair([&](bool& Continue) { c.GraphicFrameXfrmBegin(flipH, flipV, rot, Node, Continue); },
             [&] { ParseDrawingChildren(Node, Doc); }, [&] { c.GraphicFrameXfrmEnd(Node); });
    });
    // A ph without attributes is complete in itself and is sent as obj, horz, full, index 0 and no
    // custom prompt.
    AddNodeHandler(u"ph", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FPresCallback->Placeholder(AttrEnum(*Node, u"type", ST_PlaceholderType::obj),
                                   AttrEnum(*Node, u"orient", ST_Direction::horz),
                                   AttrEnum(*Node, u"sz", ST_PlaceholderSize::full),
                                   AttrInt64(*Node, u"idx", 0), AttrBool(*Node, u"hasCustomPrompt", false));
    });
    AddNodeHandler(u"transition", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        C& c = *FPresCallback;
        const bool advClick = AttrBool(*Node, u"advClick", true);
        // -1 stands for a missing advTm and must stay apart from 0, which asks to advance without
        // waiting.
        const int64_t advTm = AttrInt64(*Node, u"advTm", -1);
        const ST_TransitionSpeed speed = AttrEnum(*Node, u"spd", ST_TransitionSpeed::fast);
        Pair([&](bool& Continue) { c.TransitionBegin(advClick, advTm, speed, Continue); },
             [&] {
                 // The children are told apart by local name: sndAc goes through the normal
                 // dispatch, a name that ST_SlideTransition knows is sent as the kind with its
                 // attributes, and other names are passed over in silence. A transition without a
                 // known child therefore sends its pair with no kind.
                 for (const TXMLNodeRef& child : ChildElements(*Node)) {
                     ST_SlideTransition kind{};
                     if (child->LocalName() == u"sndAc")
                         ParseChild(child, Doc);
                     else if (TktOOXSimpleType<ST_SlideTransition>::TryGetValueFromStr(child->LocalName(),
                                                                                       kind))
                         c.TransitionType(kind, AttributesToPropertySet(*child).get());
                 }
             },
             [&] { c.TransitionEnd(); });
    });
    // A timing element without child elements sends nothing, so the callback can take TimingBegin
    // as a sign that there is content to come.
    AddNodeHandler(u"timing", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        if (ChildElements(*Node).empty())
            return;
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.TimingBegin(Continue); },
             [&] { TktOfficeParserAnim::ParseChildrenAsAnim(FPackage, FCallback, Node, Doc); },
             [&] { c.TimingEnd(); });
    });
    AddNodeHandler(u"tags", [this](const TXMLNodeRef& Node, TktOOXDoc& Doc) {
        const std::u16string part = Doc.Relationships().FindTarget(RequiredAttributeText(*Node, u"r:id"));
        C& c = *FPresCallback;
        Pair([&](bool& Continue) { c.TagsBegin(Continue); },
             [&] {
                 TktOOXDoc tags(FPackage, part);
                 const TXMLNodeRef root = tags.FindRoot(u"tagLst");
                 if (!root)
                     RaiseParse(u"Invalid tagLst xml");
                 // Parses the children directly instead of calling Build, because tagLst itself
                 // has no handler in the table, while each tag below it does.
                 CreateSlide(FPackage, FCallback, &tags, root)->ParseChildren(root, tags);
             },
             [&] { c.TagsEnd(); });
    });
    AddNodeHandler(u"tag", [this](const TXMLNodeRef& Node, TktOOXDoc&) {
        FPresCallback->Tag(Node->GetAttribute(u"name"), Node->GetAttribute(u"val"));
    });
}
