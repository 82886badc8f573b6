/*
 * Builds whole decks in memory and checks the order and content of the notices that the
 * presentation parser sends. Deck returns the parts as a map that a test can extend or damage; the
 * build then zips and parses it with a TRecorder, whose log is narrowed by Filtered, Has and
 * Count. The tests fix the sequence of theme, notes, masters and slides, and the pairing of begin
 * and end notices. They also show that a failure in one slide or master is reported as a
 * ParseError while the parts after it are still read.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Pres.h"

#include "base/core/KT.Utf8.h"

using KTStr::FromUTF8;
using KTStr::ToUTF8;
#include "powerpoint/ooxml/tests/KT.OOXRecorder.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace KTPptxFixture;
using namespace KTOOXRecorder;

TEST(OOXParser, AMinimalDeckReportsMasterLayoutAndSlidesInOrder) {
    const auto r = Build(Deck({Slide(TextShape("Hello")), Slide(TextShape("World"))}));
    // The "25" entry selects the recorder's line for each slide, which begins with the slide id:
    // 256 for the first and 257 for the second. "Text " with its blank selects text content only.
    EXPECT_EQ(r->Filtered({"Presentation", "SlideSize", "SldMasterId", "SldLayoutId", "SlideLayoutAttributes",
                           "SldId", "25", "Text "}),
              (std::vector<std::string>{"PresentationBegin",
                                        "SlideSize 9144000x6858000",
                                        "SldMasterIdLstBegin",
                                        "SldMasterIdBegin",
                                        "SldLayoutIdLstBegin",
                                        "SldLayoutIdBegin",
                                        "SlideLayoutAttributes",
                                        "SldLayoutIdEnd",
                                        "SldLayoutIdLstEnd",
                                        "SldMasterIdEnd",
                                        "SldMasterIdLstEnd",
                                        "SldIdLstBegin",
                                        "SldIdBegin",
                                        "256 ppt/slides/slide1.xml ppt/slideLayouts/slideLayout1.xml shown",
                                        "Text Hello",
                                        "SldIdEnd",
                                        "SldIdBegin",
                                        "257 ppt/slides/slide2.xml ppt/slideLayouts/slideLayout1.xml shown",
                                        "Text World",
                                        "SldIdEnd",
                                        "SldIdLstEnd",
                                        "PresentationEnd"}));
    // This deck has no notes part, and then even the enclosing notes notice must not be sent.
    EXPECT_FALSE(r->Has("NotesSlidesBegin"));
}

TEST(OOXParser, HiddenSlidesAreFlaggedAndStillParsed) {
    // Covers both spellings of false, one of true, and a value that is no boolean. The last one
    // must count as shown, so a malformed attribute does not hide a slide.
    const auto r =
        Build(Deck({Slide(TextShape("a"), "show=\"0\""), Slide(TextShape("b"), "show=\"false\""),
                    Slide(TextShape("c"), "show=\"1\""), Slide(TextShape("d"), "show=\"maybe\"")}));
    const auto slides = r->Filtered({"25"});
    ASSERT_EQ(slides.size(), 4u);
    EXPECT_TRUE(slides[0].ends_with("hidden"));
    EXPECT_TRUE(slides[1].ends_with("hidden"));
    EXPECT_TRUE(slides[2].ends_with("shown"));
    EXPECT_TRUE(slides[3].ends_with("shown"));
    // Being hidden is only passed on as a flag; leaving the slide out is up to the callback.
    EXPECT_TRUE(r->Has("Text a"));
}

// A master whose part is missing: its begin notice was sent before the part failed to load, so
// its end notice must follow, or a consumer's stack stays one deep and later notices land in the
// master's entry.
TEST(OOXParser, ABrokenMasterPartStillEndsItsNoticeAndLaterSlidesFollow) {
    TParts parts = Deck({Slide(TextShape("after"))});
    // Only the part is removed. The relationship to it stays, so the id resolves and the failure
    // comes when the part is loaded, after SldMasterIdBegin has gone out.
    parts.erase("ppt/slideMasters/slideMaster1.xml");
    const auto r = Build(parts);
    EXPECT_EQ(r->Filtered({"SldMasterId", "ParseError", "SldIdBegin", "Text "}),
              (std::vector<std::string>{
                  "SldMasterIdLstBegin", "SldMasterIdBegin", "SldMasterIdEnd",
                  "ParseError sldMasterId: \"ppt/slideMasters/slideMaster1.xml\" not found in archive",
                  "SldMasterIdLstEnd", "SldIdBegin", "Text after"}));
}

TEST(OOXParser, ASlideWhoseRelationshipIsMissingIsOneErrorAndTheRestFollow) {
    TParts parts = Deck({Slide(TextShape("one")), Slide(TextShape("two"))});
    // Replaces the first rId2 in the presentation part, which belongs to the first slide, by an id
    // that no relationship has. The slide's own part stays intact, so only the lookup can fail.
    parts["ppt/presentation.xml"].replace(parts["ppt/presentation.xml"].find("rId2"), 4, "rId9");
    const auto r = Build(parts);
    // An exact count, so that one bad reference is not reported again by an outer element.
    EXPECT_EQ(r->Count("ParseError sldId: Invalid relationship id"), 1u);
    EXPECT_FALSE(r->Has("Text one"));
    EXPECT_TRUE(r->Has("Text two"));
}

TEST(OOXParser, ClearingContinueSkipsASlidesContentButNotItsEnd) {
    TktOOXPackage package(Zip(Deck({Slide(TextShape("x"))})), u"x");
    auto r = std::make_shared<TRecorder>();
    // Has to be set before BuildPresentation, because the recorder acts on it while slides are
    // being reported.
    r->SkipSlides = true;
    package.BuildPresentation(r);
    EXPECT_FALSE(r->Has("Text x"));
    EXPECT_TRUE(r->Has("SldIdEnd"));
    EXPECT_TRUE(r->Balanced);
}

TEST(OOXParser, AP14TransitionGivesItsDurationThenTheFallback) {
    // The Choice holds a transition with a p14 duration and an effect from the p14 namespace; the
    // Fallback holds a plain one. The parser is expected to take the duration from the first and
    // the transition itself from the second.
    const std::string transition =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" Requires=\"p14\">"
        "<p:transition spd=\"slow\" p14:dur=\"1500\"><p14:vortex/></p:transition></mc:Choice>"
        "<mc:Fallback><p:transition spd=\"slow\" "
        "advTm=\"3000\"><p:fade/><p:sparkle/></p:transition></mc:Fallback>"
        "</mc:AlternateContent>";
    const auto r = Build(Deck({Slide("", "", transition)}));
    // The unhandled choice is announced between the two, so a consumer receives the duration
    // before TransitionBegin and has to keep it until then. The unknown sparkle does not lead to a
    // second TransitionType.
    EXPECT_EQ(r->Filtered({"Transition", "UnhandledChoice"}),
              (std::vector<std::string>{"TransitionDuration 1500", "UnhandledChoice", "TransitionBegin",
                                        "TransitionType", "TransitionEnd"}));
}

TEST(OOXParser, ExtLstInItsOwnNamespaceIsSilentAndEmptyTimingSendsNothing) {
    // The third argument of Slide takes markup that follows the slide's content. The p:ext inside
    // the silent list must not be reported either, or the count below would be higher than one.
    const auto r = Build(Deck({Slide("", "",
                                     "<p:timing/><p:extLst><p:ext uri=\"x\"/></p:extLst>"
                                     "<q:extLst xmlns:q=\"urn:other\"/>")}));
    EXPECT_FALSE(r->Has("TimingBegin"));
    EXPECT_EQ(r->Count("UnknownNodeBegin"), 1u); // only the foreign extLst
}

TEST(OOXParser, TagsPartsAndTablesReachTheCallback) {
    // The table sits inside a graphic frame, so its cell text is reached only through the graphic
    // and graphicData elements. The custom data list refers to the tags part by rId2.
    TParts parts = Deck({Slide(
        "<p:graphicFrame><p:xfrm/><a:graphic><a:graphicData><a:tbl><a:tblGrid><a:gridCol "
        "w=\"100\"/></a:tblGrid>"
        "<a:tr "
        "h=\"10\"><a:tc><a:txBody><a:p><a:r><a:t>cell</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl>"
        "</a:graphicData></a:graphic></p:graphicFrame>",
        "", "<p:custDataLst><p:tags r:id=\"rId2\"/></p:custDataLst>")});
    // Replaces the slide's relationships. The layout has to stay first, so that the tags part gets
    // the id rId2 that the slide uses.
    parts["ppt/slides/_rels/slide1.xml.rels"] =
        Rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"tags", "../tags/tag1.xml"}});
    parts["ppt/tags/tag1.xml"] = "<p:tagLst " + Ns + "><p:tag name=\"TIMING\" val=\"1.5\"/></p:tagLst>";
    const auto r = Build(parts);
    EXPECT_TRUE(r->Has("Text cell"));
    EXPECT_TRUE(r->Has("TableCellBegin"));
    EXPECT_TRUE(r->Has("Tag TIMING=1.5"));
}

TEST(OOXParser, NotesSlidesComeBeforeTheMasters) {
    TParts parts = Deck({Slide("")});
    // The notes part is declared by its content type alone, and the test adds no relationship that
    // leads to it. The entry goes in before the closing tag to keep the XML well formed.
    parts["[Content_Types].xml"].insert(
        parts["[Content_Types].xml"].find("</Types>"),
        "<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>");
    parts["ppt/notesSlides/notesSlide1.xml"] =
        "<p:notes " + Ns + "><p:cSld><p:spTree>" + TextShape("note") + "</p:spTree></p:cSld></p:notes>";
    // Gives the notes part a relationship part without entries.
    parts["ppt/notesSlides/_rels/notesSlide1.xml.rels"] = Rels({});
    const auto r = Build(parts);
    EXPECT_EQ(r->Filtered({"NotesSlide", "Text ", "SldMasterIdLstBegin"}),
              (std::vector<std::string>{"NotesSlidesBegin", "NotesSlideBegin", "Text note", "NotesSlideEnd",
                                        "NotesSlidesEnd", "SldMasterIdLstBegin"}));
}

TEST(OOXParser, ACallbackWithoutThePresentationInterfaceIsRefused) {
    TktOOXPackage package(Zip(Deck({})), u"x");
    // Implements the drawing interface but not the presentation interface.
    class TDrawingOnly : public IktOOXParseDrawingCallback {};
    std::string message;
    try {
        // The constructor itself throws, so an unsuitable callback is turned away before any part
        // is parsed or any notice is sent.
        TktOfficeParserPresentation parser(package, std::make_shared<TDrawingOnly>());
    } catch (const EktOOXParseError& E) {
        message = E.what();
    }
    EXPECT_EQ(message, "Invalid callback.");
}

TEST(OOXParser, DeeplyNestedElementsAreRefusedWithoutExhaustingTheStack) {
    // Start and end tags match in number, so the XML is well formed and only its depth of 20000
    // can be the reason for the refusal.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<p:x>";
    for (int i = 0; i < 20000; ++i)
        deep += "</p:x>";
    const auto r = Build(Deck({Slide(deep), Slide(TextShape("after"))}));
    // The second slide proves that the refusal costs only the slide it occurs in.
    EXPECT_TRUE(r->Has("Text after"));
    // The error is reported once and on spTree, the element around the nested ones, not once for
    // each level that is given up.
    EXPECT_EQ(r->Count("ParseError spTree: Elements nest too deeply"), 1u);
}

TEST(OOXParser, TheThemeComesFirstWithItsColourScheme) {
    TParts parts = Deck({Slide("")});
    std::string& rels = parts["ppt/_rels/presentation.xml.rels"];
    // The id rId90 stays clear of the low ids that Deck gives to its own relationships.
    rels.insert(rels.find("</Relationships>"),
                "<Relationship Id=\"rId90\" Type=\"" + RelNs + "theme\" Target=\"theme/theme1.xml\"/>");
    parts["ppt/theme/theme1.xml"] =
        "<a:theme " + Ns +
        " name=\"Office\"><a:themeElements><a:clrScheme name=\"S\"><a:dk1><a:sysClr val=\"windowText\" "
        "lastClr=\"000000\"/></a:dk1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme>"
        "<a:fontScheme name=\"F\"><a:majorFont><a:latin typeface=\"Calibri\"/><a:font script=\"Jpan\" "
        "typeface=\"X\"/></a:majorFont></a:fontScheme></a:themeElements></a:theme>";
    // Keeps the colour scheme for the checks on single colours, because the log holds only the
    // name of the notice.
    class TThemeRecorder : public TRecorder {
    public:
        TktOOXColorScheme Scheme;
        void ClrScheme(TOOXText, const TktOOXColorScheme& S) override {
            // The override replaces the method that reports the name, so it has to call Noticed
            // itself for ClrScheme to appear in the log.
            Noticed("ClrScheme");
            // Copies the scheme, as the parameter is only a reference and the checks run after the
            // build is over.
            Scheme = S;
        }
    };
    TktOOXPackage package(Zip(parts), u"x");
    auto r = std::make_shared<TThemeRecorder>();
    package.BuildPresentation(r);
    EXPECT_TRUE(r->Balanced);
    // SlideSize is in the filter as a marker: the theme has to be complete, with its end notice
    // sent, before the presentation's own values follow.
    EXPECT_EQ(
        r->Filtered({"Theme", "ClrScheme", "FontScheme", "ScriptFont", "TextFont", "SlideSize"}),
        (std::vector<std::string>{"ThemeBegin", "ClrScheme", "FontSchemeBegin", "TextFont", "ScriptFont",
                                  "FontSchemeEnd", "ThemeEnd", "SlideSize 9144000x6858000"}));
    // A system colour keeps its kind as well as the last resolved value "000000", so a consumer
    // can use that value without asking the system.
    EXPECT_EQ(r->Scheme.dk1.ChoiceType, TktOOXColorChoiceType::sysClr);
    EXPECT_EQ(r->Scheme.dk1.lastClr, u"000000");
    EXPECT_EQ(r->Scheme.accent1.val, u"4472C4");
}

TEST(OOXParser, FillsColourTransformsAndEffectsOfAShape) {
    // Mixes valid and faulty parts in one shape: a hueOff with a value that is no number, a
    // gradient stop without pos, and a srcRect without attributes.
    const std::string shape =
        "<p:sp><p:spPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"><a:lumMod "
        "val=\"75000\"/>"
        "<a:hueOff val=\"x\"/></a:srgbClr></a:gs><a:gs><a:schemeClr val=\"accent1\"/></a:gs></a:gsLst>"
        "<a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill><a:effectLst><a:outerShdw "
        "blurRad=\"4\"><a:prstClr "
        "val=\"black\"/></a:outerShdw></a:effectLst></p:spPr><p:pic><p:blipFill><a:srcRect/></p:blipFill></"
        "p:pic></p:sp>";
    const auto r = Build(Deck({Slide(shape)}));
    // The bad hueOff is an error of its own, and the gradient around it still ends normally. The
    // second stop is dropped together with its accent1 colour, so there is one GradientStopBegin,
    // and the only other ColorBegin belongs to the shadow. The empty srcRect sends nothing.
    EXPECT_EQ(r->Filtered({"Grad", "ColorBegin", "LumMod", "ParseError", "Lin", "OuterShdw", "ShdwAttributes",
                           "SrcRect"}),
              (std::vector<std::string>{"GradFillBegin", "GradientStopBegin", "ColorBegin", "LumMod",
                                        "ParseError hueOff: Invalid integer attribute", "GradientStopEnd",
                                        "Lin", "GradFillEnd", "OuterShdwBegin", "ShdwAttributes",
                                        "ColorBegin", "OuterShdwEnd"}));
}

TEST(OOXParser, StyleListsTableStylesAndStyleReferences) {
    // The three references differ in their idx: "minor" is valid, "bogus" names no font collection
    // and must be skipped without a notice, and lnRef takes a number.
    TParts parts =
        Deck({Slide("<p:sp><p:style><a:fontRef idx=\"minor\"/><a:fontRef idx=\"bogus\"/><a:lnRef idx=\"2\"/>"
                    "</p:style></p:sp>")});
    std::string& rels = parts["ppt/_rels/presentation.xml.rels"];
    rels.insert(rels.find("</Relationships>"), "<Relationship Id=\"rId90\" Type=\"" + RelNs +
                                                   "theme\" Target=\"theme/theme1.xml\"/>" +
                                                   "<Relationship Id=\"rId91\" Type=\"" + RelNs +
                                                   "tableStyles\" Target=\"tableStyles.xml\"/>");
    // Two fills in the list, so that the test sees each wrapped in a FillStyleBegin and
    // FillStyleEnd pair of its own.
    parts["ppt/theme/theme1.xml"] = "<a:theme " + Ns +
                                    "><a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/>"
                                    "</a:solidFill><a:noFill/></a:fillStyleLst></a:fmtScheme></a:theme>";
    // The left border is empty but must still be reported, nested in the cell borders and the band
    // that it belongs to.
    parts["ppt/tableStyles.xml"] =
        "<a:tblStyleLst " + Ns +
        "><a:tblStyle styleId=\"{1}\" styleName=\"S\"><a:band1H><a:tcStyle><a:tcBdr>"
        "<a:left/></a:tcBdr></a:tcStyle></a:band1H></a:tblStyle></a:tblStyleLst>";
    const auto r = Build(parts);
    // The log follows the order of the parts: the theme's fill styles, then the table styles, then
    // the references in the slide's shape. A consumer therefore knows the styles before a shape
    // refers to them.
    EXPECT_EQ(r->Filtered({"FillStyle", "NoFill", "TblStyleBegin", "Band1H", "TcBdr", "BorderLeft", "FontRef",
                           "LnRef"}),
              (std::vector<std::string>{"FillStyleBegin", "FillStyleEnd", "FillStyleBegin", "NoFill",
                                        "FillStyleEnd", "TblStyleBegin", "Band1HBegin", "TcBdrBegin",
                                        "BorderLeftBegin", "BorderLeftEnd", "TcBdrEnd", "Band1HEnd",
                                        "FontRefBegin", "FontRefEnd", "LnRefBegin", "LnRefEnd"}));
}
