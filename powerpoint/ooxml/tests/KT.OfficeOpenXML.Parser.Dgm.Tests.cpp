/*
 * Checks how a graphic frame on a slide pulls in other parts of the package: the four parts of a
 * diagram, or the one part of a chart. DiagramDeck and ChartDeck build packages as a map from part
 * name to XML, and a test may break one entry before the map is zipped. A recorder then logs the
 * callbacks of the build, and Filtered reduces that log to the notices that the test is about.
 * Further tests cover broken references, parts that refer back to diagram parts, the limit on
 * inflated bytes, and which callback interfaces the chart parser demands.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Chart.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Dgm.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.PresTiming.h"
#include "powerpoint/ooxml/tests/KT.OOXRecorder.h"

#include <gtest/gtest.h>

using namespace KTPptxFixture;
using namespace KTOOXRecorder;

namespace {

// Namespace-scope strings in one file are initialised from top to bottom, so RelIds, which is
// built from this string, has to stay below it.
const std::string DgmNs = "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" " + Ns;
const std::string ChartNs = "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" " + Ns;

// Data goes in unescaped as the content of graphicData, so it must be well-formed markup that
// declares its own extra prefixes.
std::string GraphicFrame(const std::string& Data) {
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"G\"/></p:nvGraphicFramePr>"
           "<a:graphic><a:graphicData>" +
           Data + "</a:graphicData></a:graphic></p:graphicFrame>";
}

// The ids match the order of the list given to Rels in DiagramDeck: its first entry, the slide
// layout, is rId1, so the data model is rId2 and the colours are rId5.
const std::string RelIds =
    "<dgm:relIds " + DgmNs + " r:dm=\"rId2\" r:lo=\"rId3\" r:qs=\"rId4\" r:cs=\"rId5\"/>";

// A deck whose one slide holds a diagram: colours, quick style, layout and data model parts.
TParts DiagramDeck(const std::string& DataModelExtra = "") {
    // DataModelExtra is not used here. It ends up inside the data model part, which lets a test
    // nest a further reference there.
    TParts parts = Deck({Slide(GraphicFrame(RelIds))});
    // The position in this list decides the id, so inserting or removing an entry shifts those
    // after it and breaks the match with RelIds.
    parts["ppt/slides/_rels/slide1.xml.rels"] = Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"diagramData", "../diagrams/data1.xml"},
                                                      {"diagramLayout", "../diagrams/layout1.xml"},
                                                      {"diagramQuickStyle", "../diagrams/quickStyle1.xml"},
                                                      {"diagramColors", "../diagrams/colors1.xml"}});
    // The empty fillClrLst is expected to send nothing, while linClrLst has colours and is
    // reported. Its missing meth shows up as "span", which gives the log entry "ccw span".
    parts["ppt/diagrams/colors1.xml"] =
        "<dgm:colorsDef " + DgmNs +
        "><dgm:title val=\"\"/><dgm:desc val=\"d\"/><dgm:catLst><dgm:cat type=\"accent1\"/></dgm:catLst>"
        "<dgm:styleLbl name=\"node0\"><dgm:fillClrLst meth=\"repeat\"/><dgm:linClrLst hueDir=\"ccw\">"
        "<a:schemeClr val=\"lt1\"/><a:srgbClr "
        "val=\"FF0000\"/></dgm:linClrLst></dgm:styleLbl></dgm:colorsDef>";
    // The sp3d and txPr elements are empty and should leave no notice. The camera has no notice of
    // its own and is logged as an unknown node.
    parts["ppt/diagrams/quickStyle1.xml"] =
        "<dgm:styleDef " + DgmNs +
        "><dgm:scene3d><a:camera prst=\"orthographicFront\"/></dgm:scene3d><dgm:styleLbl name=\"node0\">"
        "<dgm:sp3d/><dgm:txPr/><dgm:style><a:lnRef idx=\"2\"/></dgm:style></dgm:styleLbl></dgm:styleDef>";
    parts["ppt/diagrams/layout1.xml"] =
        "<dgm:layoutDef " + DgmNs +
        " defStyle=\"s\"><dgm:sampData useDef=\"1\"/><dgm:layoutNode name=\"diagram\" chOrder=\"t\">"
        "<dgm:alg type=\"snake\"/></dgm:layoutNode></dgm:layoutDef>";
    // The two points cover both forms of PtBegin. {A} has neither type nor cxnId and logs "0 {A}
    // node"; {B} has both and logs "{C} {B} parTrans". The empty spPr, bg and whole elements and
    // the extension list should stay silent.
    parts["ppt/diagrams/data1.xml"] =
        "<dgm:dataModel " + DgmNs +
        "><dgm:ptLst><dgm:pt modelId=\"{A}\"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p><a:r>"
        "<a:t>Step one</a:t></a:r></a:p></dgm:t></dgm:pt><dgm:pt modelId=\"{B}\" type=\"parTrans\" "
        "cxnId=\"{C}\"/></dgm:ptLst><dgm:cxnLst><dgm:cxn "
        "modelId=\"{C}\"/></dgm:cxnLst><dgm:bg/><dgm:whole/>" +
        DataModelExtra + "<a:extLst><a:ext uri=\"x\"/></a:extLst></dgm:dataModel>";
    return parts;
}

// An override replaces the base method that would have reported the name, so each one here calls
// Noticed itself before logging its values. Without that call the begin notice would be missing
// from the log.
class TDiagramRecorder : public TRecorder {
public:
    // Must be set before the build starts, because RelIdsBegin reads it while the slide is being
    // parsed.
    bool SkipDiagram = false;
    void RelIdsBegin(bool& Continue) override {
        Noticed("RelIdsBegin");
        Continue = !SkipDiagram;
    }
    void LinClrLstBegin(ST_HueDir HueDir, ST_ClrAppMethod Meth, bool&) override {
        Noticed("LinClrLstBegin");
        Log.push_back(ToUTF8(EnumName(HueDir)) + " " + ToUTF8(EnumName(Meth)));
    }
    void PtBegin(TOOXText CxnId, TOOXText ModelId, ST_PtType Type, bool&) override {
        Noticed("PtBegin");
        Log.push_back(ToUTF8(CxnId) + " " + ToUTF8(ModelId) + " " + ToUTF8(EnumName(Type)));
    }
    // The extra entry starts with "Unknown " and a space, so a filter on that text picks the
    // element names and leaves out the plain "UnknownNodeBegin" entry.
    void UnknownNodeBegin(TOOXNode Node, TktOfficeParserBase*, bool&) override {
        Noticed("UnknownNodeBegin");
        Log.push_back("Unknown " + ToUTF8(Node->LocalName()));
    }

    // Turns an enum value back into its markup name through the type information, so expected
    // lists can say "parTrans" instead of a number.
    template <class T>
    static std::u16string EnumName(T Value) {
        return EnumValueName(TypeInfo<T>(), static_cast<int64_t>(Value));
    }
};

// The package lives only as long as this call. The recorder outlives it and holds its log as
// strings of its own.
std::shared_ptr<TDiagramRecorder> BuildDiagram(const TParts& Parts, bool SkipDiagram = false) {
    TktOOXPackage package(Zip(Parts), u"deck.pptx");
    auto recorder = std::make_shared<TDiagramRecorder>();
    recorder->SkipDiagram = SkipDiagram;
    package.BuildPresentation(recorder);
    // Both checks run for each diagram built through this helper, including those whose parts fail
    // to load, so a begin notice left without its end fails such a test even if its filter hides
    // the pair.
    EXPECT_TRUE(recorder->Balanced);
    EXPECT_TRUE(recorder->Open.empty());
    return recorder;
}

// Names such as FillClrLst, DiagramSp3d, TxPr, DiagramBg and ParseError are listed although the
// full diagram must not produce them. Leaving them out would hide an unwanted notice instead of
// failing the test.
const std::vector<std::string> DiagramNotices = {
    "RelIds", "ColorsDef",  "DiagramTitle", "DiagramDesc",    "StyleLbl",    "FillClrLst",     "LinClrLst",
    "ccw",    "ColorBegin", "StyleDef",     "DiagramScene3d", "DiagramSp3d", "TxPr",           "DiagramStyle",
    "LnRef",  "LayoutDef",  "SampData",     "LayoutNode",     "DataModel",   "PtLst",          "PtBegin",
    "0 ",     "{C}",        "PrSet",        "DiagramSpPr",    "DiagramText", "ParagraphBegin", "Text ",
    "CxnLst", "DiagramBg",  "DiagramWhole", "Unknown ",       "ParseError"};

} // namespace

TEST(OOXDiagram, ADiagramReportsItsColourStyleLayoutAndDataPartsInOrder) {
    // The parts load as colours, style, layout and then data, which is neither the order of the
    // attributes on relIds nor that of the relationships. All of them report between RelIdsBegin
    // and RelIdsEnd.
    const auto r = BuildDiagram(DiagramDeck());
    EXPECT_EQ(r->Filtered(DiagramNotices),
              (std::vector<std::string>{
                  "RelIdsBegin",      "ColorsDefBegin",      "DiagramTitle",    "DiagramDesc",
                  "StyleLblBegin",    "LinClrLstBegin",      "ccw span",        "ColorBegin",
                  "ColorBegin",       "LinClrLstEnd",        "StyleLblEnd",     "ColorsDefEnd",
                  "StyleDefBegin",    "DiagramScene3dBegin", "Unknown camera",  "DiagramScene3dEnd",
                  "StyleLblBegin",    "DiagramStyleBegin",   "LnRefBegin",      "LnRefEnd",
                  "DiagramStyleEnd",  "StyleLblEnd",         "StyleDefEnd",     "LayoutDefBegin",
                  "SampDataBegin",    "SampDataEnd",         "LayoutNodeBegin", "Unknown alg",
                  "LayoutNodeEnd",    "LayoutDefEnd",        "DataModelBegin",  "PtLstBegin",
                  "PtBegin",          "0 {A} node",          "PrSetBegin",      "PrSetEnd",
                  "DiagramTextBegin", "ParagraphBegin",      "Text Step one",   "DiagramTextEnd",
                  "PtBegin",          "{C} {B} parTrans",    "PtLstEnd",        "CxnLstBegin",
                  "Unknown cxn",      "CxnLstEnd",           "DataModelEnd",    "RelIdsEnd"}));
}

TEST(OOXDiagram, ClearingContinueLoadsNoPart) {
    // The parts are all present and valid, so only the cleared Continue flag can explain their
    // absence. The end notice is still due.
    const auto r = BuildDiagram(DiagramDeck(), true);
    EXPECT_EQ(r->Filtered(DiagramNotices), (std::vector<std::string>{"RelIdsBegin", "RelIdsEnd"}));
}

// A missing layout reference stops the diagram after the colour and style parts. The end notice
// still follows the begin notice, so a consumer's stack of open elements stays in balance.
TEST(OOXDiagram, AMissingLayoutReferenceStopsAfterTheStylePart) {
    TParts parts = DiagramDeck();
    // The unrelated "x" entry takes the place of the layout as rId3. Simply dropping the layout
    // would move the quick style to rId3 and the colours to rId4, and other references would break
    // as well.
    parts["ppt/slides/_rels/slide1.xml.rels"] = Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"diagramData", "../diagrams/data1.xml"},
                                                      {"x", "x.xml"},
                                                      {"diagramQuickStyle", "../diagrams/quickStyle1.xml"},
                                                      {"diagramColors", "../diagrams/colors1.xml"}});
    std::string& slide = parts["ppt/slides/slide1.xml"];
    // The length 11 covers r:lo="rId3" with both quotes. No relationship has the id rId9, so the
    // lookup of the layout must fail.
    slide.replace(slide.find("r:lo=\"rId3\""), 11, "r:lo=\"rId9\"");
    const auto r = BuildDiagram(parts);
    const auto seen =
        r->Filtered({"RelIds", "ColorsDefBegin", "StyleDefBegin", "LayoutDef", "DataModel", "ParseError"});
    // The error comes after RelIdsEnd, so the element is closed before its failure is reported.
    // DataModel is in the filter to show that the part after the layout is not tried.
    EXPECT_EQ(seen, (std::vector<std::string>{"RelIdsBegin", "ColorsDefBegin", "StyleDefBegin", "RelIdsEnd",
                                              "ParseError relIds: Invalid relationship id"}));
}

TEST(OOXDiagram, APartWithoutItsRootElementIsAnErrorOfTheReference) {
    TParts parts = DiagramDeck();
    // The part exists and parses as XML, but its root is styleDef where colorsDef is wanted.
    parts["ppt/diagrams/colors1.xml"] = "<dgm:styleDef " + DgmNs + "/>";
    const auto r = BuildDiagram(parts);
    // With StyleDef in the filter, the list also proves that neither this misplaced root nor the
    // real quick style part is read after the failure.
    EXPECT_EQ(
        r->Filtered({"RelIds", "ColorsDef", "StyleDef", "ParseError"}),
        (std::vector<std::string>{"RelIdsBegin", "RelIdsEnd", "ParseError relIds: Invalid colorsDef xml"}));
}

// The slide's relationships do not load when one target climbs above the package root: the slide
// is one error and nothing outside the package is read.
TEST(OOXDiagram, ASlideWhoseDiagramTargetClimbsOutOfThePackageIsRefused) {
    TParts parts = DiagramDeck();
    // The slide lies two folders deep, in ppt/slides, so two steps up reach the package root and
    // the four steps in the last target go beyond it.
    parts["ppt/slides/_rels/slide1.xml.rels"] = Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"diagramData", "../diagrams/data1.xml"},
                                                      {"diagramLayout", "../diagrams/layout1.xml"},
                                                      {"diagramQuickStyle", "../diagrams/quickStyle1.xml"},
                                                      {"diagramColors", "../../../../etc/passwd"}});
    const auto r = BuildDiagram(parts);
    // The error is reported on sldId, not on relIds, and there is no RelIdsBegin: the slide fails
    // before its content is parsed.
    EXPECT_EQ(r->Filtered({"RelIds", "ColorsDef", "DataModel", "ParseError"}),
              (std::vector<std::string>{"ParseError sldId: Invalide relationship target"}));
}

// A data model that refers to the diagram's parts again would load them again and again (and a
// chain of parts each referring to the next several times multiplies without bound).
TEST(OOXDiagram, APartThatRefersToDiagramPartsAgainIsNotFollowed) {
    TParts parts = DiagramDeck(RelIds);
    // These relationships resolve on purpose. The leading "x" entry shifts the others to rId2 and
    // up, as RelIds expects, so the inner reference is refused for being nested and not for a
    // missing id. The targets are relative to ppt/diagrams.
    parts["ppt/diagrams/_rels/data1.xml.rels"] = Rels({{"x", "x.xml"},
                                                       {"diagramData", "data1.xml"},
                                                       {"diagramLayout", "layout1.xml"},
                                                       {"diagramQuickStyle", "quickStyle1.xml"},
                                                       {"diagramColors", "colors1.xml"}});
    const auto r = BuildDiagram(parts);
    // A count of one for the data and the colours means that the outer reference loaded in full
    // and the inner one loaded nothing.
    EXPECT_EQ(r->Count("DataModelBegin"), 1u);
    EXPECT_EQ(r->Count("ColorsDefBegin"), 1u);
    EXPECT_EQ(r->Count("ParseError relIds: A referenced part may not load further referenced parts"), 1u);
}

// Each reference reads its parts again: the bytes inflated over a package's life are capped.
TEST(OOXDiagram, ManyReferencesToOnePartStopAtThePackagesInflateLimit) {
    std::string frames;
    // All 40 frames share the ids of one relationship part, so they name the same four parts.
    // Reading the data model for each would need more than 800000 bytes.
    for (int i = 0; i < 40; ++i)
        frames += GraphicFrame(RelIds);
    TParts parts = DiagramDeck();
    parts["ppt/slides/slide1.xml"] = Slide(frames);
    std::string& data = parts["ppt/diagrams/data1.xml"];
    // The filler makes each read of the data model cost over 20000 bytes. Ten reads would pass the
    // limit of 200000 on their own, which is why fewer than ten DataModelBegin notices are
    // expected below.
    data.insert(data.find("</dgm:dataModel>"), "<dgm:prSet custT=\"" + std::string(20000, 'x') + "\"/>");
    TktOOXPackage package(Zip(parts), u"deck.pptx");
    package.SetMaxInflatedTotal(200000);
    auto r = std::make_shared<TDiagramRecorder>();
    package.BuildPresentation(r);
    // Running into the limit in the middle of a diagram must still leave begin and end notices
    // paired.
    EXPECT_TRUE(r->Balanced);
    EXPECT_LT(r->Count("DataModelBegin"), 10u);
    EXPECT_GE(r->Count("ParseError relIds: Parts of \"deck.pptx\" inflate beyond the package's limit"), 1u);
}

TEST(OOXDiagram, TheDiagramsTextIsPartOfTheSlidesText) {
    // The text "Step one" stands only in the data model part, so it can reach the result only if
    // the reference is followed. The paragraph adds the closing line break.
    TktOOXPackage package(Zip(DiagramDeck()), u"x.pptx");
    auto calc = std::make_shared<TktCalcOOXSlideTiming>(5000);
    package.BuildPresentation(calc);
    EXPECT_EQ(calc->PresentationText(), u"Step one\r\n");
}

namespace {

// Inheriting the chart interface is all that is needed to have chart parts loaded. The chart
// notices land in the same log as the drawing notices.
class TChartRecorder : public TDiagramRecorder, public IktOOXParseChartCallback {};

// Only chartSpace and the inner chart have notices of their own. Title, tx, rich and plotArea are
// there to show that unknown elements are still searched for drawing content such as "Sales".
TParts ChartDeck() {
    TParts parts = Deck({Slide(GraphicFrame("<c:chart " + ChartNs + " r:id=\"rId2\"/>"))});
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"chart", "../charts/chart1.xml"}});
    parts["ppt/charts/chart1.xml"] =
        "<c:chartSpace " + ChartNs +
        "><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx>"
        "</c:title><c:plotArea/></c:chart><c:spPr><a:noFill/></c:spPr><c:extLst><c:ext/></c:extLst>"
        "</c:chartSpace>";
    return parts;
}

} // namespace

TEST(OOXChart, AChartReferenceReportsTheChartPartToAChartCallback) {
    TktOOXPackage package(Zip(ChartDeck()), u"deck.pptx");
    auto r = std::make_shared<TChartRecorder>();
    package.BuildPresentation(r);
    EXPECT_TRUE(r->Balanced);
    // The chart's spPr is logged as unknown, yet the NoFill inside it is reported. The extension
    // list at the end of the part leaves no entry.
    EXPECT_EQ(r->Filtered({"Chart", "Unknown ", "ParagraphBegin", "Text ", "NoFill", "ParseError"}),
              (std::vector<std::string>{"ChartSpaceBegin", "ChartBegin", "Unknown title", "Unknown tx",
                                        "Unknown rich", "ParagraphBegin", "Text Sales", "Unknown plotArea",
                                        "ChartEnd", "Unknown spPr", "NoFill", "ChartSpaceEnd"}));
}

TEST(OOXChart, WithoutTheChartCallbackAChartIsAnUnknownNode) {
    // With this recorder the c:chart element is itself the unknown node. The lack of a "Text
    // Sales" entry shows that the chart part was not read.
    const auto r = BuildDiagram(ChartDeck());
    EXPECT_EQ(r->Filtered({"Chart", "Unknown ", "Text "}), (std::vector<std::string>{"Unknown chart"}));
}

TEST(OOXChart, TheChartParserNeedsBothCallbacks) {
    TktOOXPackage package(Zip(ChartDeck()), u"deck.pptx");
    // Opens the chart part directly by its name, so CreateChart is tested without a slide leading
    // to it.
    TktOOXDoc doc(package, u"ppt/charts/chart1.xml");
    // Each local class offers one of the two interfaces, so each of the two checks fails on its
    // own and can be told apart by its message.
    class TChartOnly : public IktOOXParseChartCallback {};
    class TDrawingOnly : public IktOOXParseDrawingCallback {};
    // Returns the text of the parse error, or an empty string when CreateChart succeeds. An
    // exception of another type is not caught and fails the test.
    const auto message = [&](std::shared_ptr<IktOOXParseBaseCallback> Callback) {
        try {
            TktOfficeParserChart::CreateChart(package, Callback, doc, doc.FindRoot(u"chartSpace"));
        } catch (const EktOOXParseError& E) {
            return std::string(E.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(std::make_shared<TChartOnly>()), "Invalid callback. DrawingML must be supported.");
    EXPECT_EQ(message(std::make_shared<TDrawingOnly>()), "Invalid callback.");
    EXPECT_EQ(message(std::make_shared<TChartRecorder>()), "");
}
