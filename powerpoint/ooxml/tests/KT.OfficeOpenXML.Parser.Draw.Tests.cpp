/*
 * Tests the DrawingML parser on small fragments, without a slide around them. Check passes each
 * fragment to Notices, which makes it the content of a part of its own, parses the children of
 * that part's root and returns the log of a TDrawRecorder as one string. That string holds the
 * notices in order, joined by "|", and is compared as a whole, so a missing, extra or reordered
 * notice fails the case. Many fragments put an element that must be ignored next to one that must
 * be reported.
 */
#include "powerpoint/ooxml/KT.OfficeOpenXML.Parser.Draw.h"

#include "base/core/KT.Utf8.h"
#include "base/settings/KT.PropertySet.h"
#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

using namespace KTPptxFixture;
using KTStr::ToUTF8;

namespace {

template <class T>
std::string Name(T Value) {
    return ToUTF8(EnumValueName(TypeInfo<T>(), static_cast<int64_t>(Value)));
}

// The quotes make an empty or blank text visible in the log. A line break inside a paragraph
// arrives as a vertical tab and is written as VT, so an expected string needs no control character
// for it.
std::string Text(TOOXText Value) {
    return Value == u"\v" ? std::string("VT") : "'" + ToUTF8(Value) + "'";
}

// Logs every notice as its name, with the values that the rules below are about, joined by "|".
class TDrawRecorder : public IktOOXParseDrawingCallback {
public:
    std::string Log;

    void Add(const std::string& Entry) { Log += (Log.empty() ? "" : "|") + Entry; }
    void Noticed(std::string_view Name) override { Add(std::string(Name)); }
    // Unknown elements are marked with "?". Their end is dropped, so the log does not tell a child
    // from a sibling: "?pathLst|?path" would read the same for both.
    void UnknownNodeBegin(TOOXNode Node, TktOfficeParserBase*, bool&) override {
        Add("?" + ToUTF8(Node->LocalName()));
    }
    void UnknownNodeEnd(TOOXNode) override {}
    // Logs only the element and leaves out the message, so these cases fix where an error arises
    // but not its wording.
    void ParseError(TOOXNode Node, const std::exception&) override {
        Add("Error " + ToUTF8(Node->LocalName()));
    }
    // The qualified ::Text is required, because inside the class the plain name finds this member
    // and not the helper above.
    void Text(TOOXText Value) override { Add("Text " + ::Text(Value)); }
    void PPrBegin(bool IsDefault, bool&) override { Add(IsDefault ? "PPrBegin def" : "PPrBegin"); }
    void RPrBegin(bool IsDefault, bool&) override { Add(IsDefault ? "RPrBegin def" : "RPrBegin"); }
    void LvlPPrBegin(int32_t Level, bool&) override { Add("LvlPPrBegin " + std::to_string(Level)); }
    void NormAutofit(TOOXText Scale, TOOXText Reduction) override {
        Add("NormAutofit " + ToUTF8(Scale) + " " + ToUTF8(Reduction));
    }
    void PrstTxWarpBegin(ST_TextShapeType Prst, bool&) override { Add("PrstTxWarpBegin " + Name(Prst)); }
    void LnSpc(const TktOOXTextSpacing& S) override {
        Add("LnSpc " + std::string(S.SpacingType == TktOOXTextSpacingType::points ? "points " : "percent ") +
            ToUTF8(S.val));
    }
    // The value and the three components are joined without separators, since a colour fills only
    // the ones that its kind uses. An scrgbClr with 1, 2 and 3 logs "123"; values of several
    // digits could not be told apart.
    void ColorBegin(const TktOOXColorChoice& C, bool&) override {
        // Indexed by the numeric value of ChoiceType, so the names must stay in the order of that
        // enum, and a new kind needs an entry here.
        static const char* const Kinds[] = {"scrgbClr", "srgbClr",   "hslClr",
                                            "sysClr",   "schemeClr", "prstClr"};
        Add("ColorBegin " + std::string(Kinds[static_cast<int>(C.ChoiceType)]) + " " +
            ToUTF8(C.val + C.pr + C.pg + C.pb));
    }
    void GradientStopBegin(TOOXText Pos, bool&) override { Add("GradientStopBegin " + ToUTF8(Pos)); }
    void GradientPathBegin(ST_PathShadeType Path, bool&) override { Add("GradientPathBegin " + Name(Path)); }
    void SrcRect(TOOXText L, TOOXText T, TOOXText R, TOOXText B) override {
        Add("SrcRect " + ToUTF8(L + u" " + T + u" " + R + u" " + B));
    }
    void PrstDash(ST_PresetLineDashVal Val) override { Add("PrstDash " + Name(Val)); }
    void LineHeadEnd(const TktOOXLineEnd& E) override {
        Add("LineHeadEnd " + Name(E.type) + " " + Name(E.w) + " " + Name(E.len));
    }
    void FontRefBegin(ST_FontCollectionIndex Idx, bool&) override { Add("FontRefBegin " + Name(Idx)); }
    void EffectStyleBegin(int32_t Index, bool&) override { Add("EffectStyleBegin " + std::to_string(Index)); }
    // The id is quoted through ::Text, so a cell without one shows as '' and does not leave a
    // trailing blank.
    void TableCellBegin(int32_t RowSpan, int32_t GridSpan, bool HMerge, bool VMerge, TOOXText Id,
                        bool&) override {
        Add("TableCellBegin " + std::to_string(RowSpan) + " " + std::to_string(GridSpan) + " " +
            std::to_string(HMerge) + " " + std::to_string(VMerge) + " " + ::Text(Id));
    }
    // The attribute set can be null, as it is for a tblPr without attributes. A consumer has to
    // test it before use, and GrpSpLocks follows the same rule.
    void TblPrBegin(TOOXProps Attributes, bool&) override {
        Add(Attributes ? "TblPrBegin set" : "TblPrBegin null");
    }
    void GrpSpLocks(TOOXProps Attributes) override { Add(Attributes ? "GrpSpLocks set" : "GrpSpLocks null"); }
    void LnBBegin(const TktOOXLineProperties& L, bool&) override {
        Add("LnBBegin " + std::to_string(L.w) + " " + Name(L.cap) + " " + Name(L.cmpd) + " " + Name(L.algn));
    }
    void BlipBegin(TOOXText Target, bool&) override { Add("BlipBegin " + ToUTF8(Target)); }
    void VideoFile(TOOXText Target) override { Add("VideoFile " + ToUTF8(Target)); }
};

// The notices of a DrawingML fragment parsed as the children of a part's root element.
std::string Notices(const std::string& Fragment) {
    // The deck has no slides. The fragment's part is added by hand and opened by name, so no
    // presentation or slide parsing adds notices to the log.
    TParts parts = Deck({});
    parts["ppt/slides/frag.xml"] = "<a:root " + Ns + ">" + Fragment + "</a:root>";
    // This one relationship is rId1. Its target is relative to ppt/slides, so "../media/i.png" is
    // reported as "ppt/media/i.png". The ids that fragments use besides it do not resolve.
    parts["ppt/slides/_rels/frag.xml.rels"] = Rels({{"image", "../media/i.png"}});
    TktOOXPackage package(Zip(parts), u"deck.pptx");
    TktOOXDoc doc(package, u"ppt/slides/frag.xml");
    auto recorder = std::make_shared<TDrawRecorder>();
    TktOfficeParserDrawing::ParseChildrenAsDrawingML(package, recorder, doc.FindRoot(u"root"), doc);
    return recorder->Log;
}

struct TCase {
    const char* Fragment;
    const char* Expected;
};

// Prints the fragment on a mismatch, since the cases of a test share this one assertion.
void Check(const std::vector<TCase>& Cases) {
    for (const TCase& c : Cases)
        EXPECT_EQ(Notices(c.Fragment), c.Expected) << c.Fragment;
}

} // namespace

TEST(OOXDrawing, TextBodies) {
    // Property elements without attributes send nothing, while a text run is reported even if it
    // holds only blanks. The parser fills in missing autofit values, so a bare normAutofit gives
    // "100% 0%". A carriage return and line feed in the source arrive as one line feed, as XML
    // requires.
    Check({
        {"<a:p><a:r><a:t>Hello</a:t></a:r><a:br><a:rPr b=\"1\"/></a:br><a:r><a:t>world</a:t></a:r></a:p>",
         "ParagraphBegin|TextRunBegin|Text 'Hello'|TextRunEnd|Text VT|RPrBegin|RPrAttributes|RPrEnd|"
         "TextRunBegin|Text 'world'|TextRunEnd|ParagraphEnd"},
        // A run holding only a blank keeps it: words in runs of their own would run together.
        {"<a:r><a:t> </a:t></a:r><a:r><a:t xml:space=\"preserve\">\t\r\n</a:t></a:r>",
         "TextRunBegin|Text ' '|TextRunEnd|TextRunBegin|Text '\t\n'|TextRunEnd"},
        {"<a:p><a:endParaRPr/></a:p><a:p><a:endParaRPr lang=\"en\"/></a:p>",
         "ParagraphBegin|ParagraphEnd|ParagraphBegin|EndParaRPrBegin|EndParaRPrAttributes|EndParaRPrEnd|"
         "ParagraphEnd"},
        {"<a:lvl1pPr><a:defRPr b=\"1\"/></a:lvl1pPr><a:r><a:rPr/><a:rPr lang=\"en\"/></a:r>",
         "LvlPPrBegin 1|RPrBegin "
         "def|RPrAttributes|RPrEnd|LvlPPrEnd|TextRunBegin|RPrBegin|RPrAttributes|RPrEnd|"
         "TextRunEnd"},
        // Properties below a default are defaults too; the flag is restored after the default.
        {"<a:defPPr algn=\"l\"><a:pPr x=\"1\"/></a:defPPr><a:pPr y=\"1\"/>",
         "PPrBegin def|PPrAttributes|PPrBegin def|PPrAttributes|PPrEnd|PPrEnd|PPrBegin|PPrAttributes|PPrEnd"},
        {"<a:lstStyle/><a:tabLst/><a:lvl2pPr><a:defRPr sz=\"1\"/></a:lvl2pPr>",
         "LvlPPrBegin 2|RPrBegin def|RPrAttributes|RPrEnd|LvlPPrEnd"},
        {"<a:normAutofit/><a:normAutofit fontScale=\"90%\"/>", "NormAutofit 100% 0%|NormAutofit 90% 0%"},
        {"<a:prstTxWarp prst=\"textDeflateInflate\"><a:avLst/></a:prstTxWarp><a:prstTxWarp "
         "prst=\"textWave1\"/>",
         "PrstTxWarpBegin textNoShape|?avLst|PrstTxWarpEnd|PrstTxWarpBegin textWave1|PrstTxWarpEnd"},
        {"<a:lnSpc><a:spcPts val=\"1800\"/></a:lnSpc><a:spcBef/><a:lnSpc><a:spcPct val=\"90%\"/></a:lnSpc>",
         "LnSpc points 1800|LnSpc percent 90%"},
        {"<a:buSzPts val=\"x\"/><a:latin/><a:latin typeface=\"A\"/>", "Error buSzPts|TextFont"},
    });
}

TEST(OOXDrawing, FillsLinesColoursAndEffects) {
    // An element that lacks its essential content is dropped: a solidFill without a colour, a gs
    // without pos, a dash of unknown name. A numeric transform without a usable value is an error
    // instead, and parsing goes on with the next sibling. The same name can also mean two things:
    // path is a gradient path on its own but an unknown node inside custGeom.
    Check({
        {"<a:solidFill/><a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr>"
         "</a:solidFill>",
         "SolidFillBegin|ColorBegin schemeClr accent1|LumMod|ColorEnd|SolidFillEnd"},
        {"<a:gsLst><a:gs pos=\"0\"/><a:gs/><a:gs pos=\"100\"/><a:x/></a:gsLst>",
         "GradientStopBegin 0|GradientStopEnd|GradientStopBegin 100|GradientStopEnd"},
        {"<a:custGeom><a:pathLst><a:path/></a:pathLst></a:custGeom><a:path path=\"circle\"/>",
         "CustGeomBegin|?pathLst|?path|CustGeomEnd|GradientPathBegin circle|GradientPathEnd"},
        {"<a:srcRect/><a:srcRect r=\"5\"/>", "SrcRect 0% 0% 5 0%"},
        {"<a:prstDash val=\"dash\"/><a:prstDash val=\"wavy\"/><a:headEnd/>",
         "PrstDash dash|LineHeadEnd none med med"},
        {"<a:scrgbClr r=\"1\" g=\"2\" b=\"3\"/>", "ColorBegin scrgbClr 123|ColorEnd"},
        {"<a:fontRef idx=\"minor\"/><a:fontRef idx=\"x\"><a:srgbClr val=\"1\"/></a:fontRef>",
         "FontRefBegin minor|FontRefEnd"},
        {"<a:hue val=\"x\"/><a:hue/><a:hueOff/><a:softEdge/><a:lnRef/><a:hue val=\"5\"/>",
         "Error hue|Error hue|Error hueOff|Error softEdge|Error lnRef|Hue"},
        {"<a:ln/><a:ln w=\"1\"/><a:outerShdw/><a:sp3d/>", "LnBegin|LnAttributes|LnEnd"},
    });
}

TEST(OOXDrawing, ThemesTableStylesAndTables) {
    // Defaults are supplied before the callback is made: a bare tc spans one row and one column,
    // and a bare lnB has width 0 with sq, sng and ctr. The content of extraClrSchemeLst is skipped
    // whole, so even the unknown x inside it is not logged.
    Check({
        {"<a:themeElements><a:fmtScheme><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle>"
         "</a:effectStyleLst></a:fmtScheme></a:themeElements>",
         "FmtSchemeBegin|EffectStyleBegin 0|EffectLstBegin|EffectLstEnd|EffectStyleEnd|FmtSchemeEnd"},
        {"<a:objectDefaults/><a:objectDefaults><a:spDef/></a:objectDefaults>", "?objectDefaults|?spDef"},
        {"<a:font typeface=\"A\"/><a:font><a:x/></a:font>", "?font|?x"},
        {"<a:tc/><a:tcPr/><a:tblPr/>", "TableCellBegin 1 1 0 0 ''|TableCellEnd|TblPrBegin null|TblPrEnd"},
        {"<a:lnB/>", "LnBBegin 0 sq sng ctr|LnBEnd"},
        {"<a:extraClrSchemeLst><a:x/></a:extraClrSchemeLst>", ""},
    });
}

TEST(OOXDrawing, ShapeLevelElements) {
    // Only the extension list in the drawing namespace is silent; the one with the p prefix counts
    // as unknown here. A videoFile without a link is an error, and the valid one after it is still
    // reported.
    Check({
        {"<a:xfrm><a:off x=\"1\"/><a:ext cx=\"2\"/></a:xfrm>", "XfrmBegin|?off|XfrmEnd"},
        {"<a:extLst><a:ext/></a:extLst><p:extLst/>", "?extLst"},
        {"<a:spLocks/><a:spLocks noGrp=\"1\"/><a:grpSpLocks/>", "SpLocks|GrpSpLocks null"},
        {"<a:blip r:embed=\"rId7\"/><a:blip r:link=\"rId1\"/>", "Error blip"},
        {"<a:blip r:embed=\"rId1\"><a:alphaModFix/></a:blip>",
         "BlipBegin ppt/media/i.png|?alphaModFix|BlipEnd"},
        {"<a:videoFile/><a:videoFile r:link=\"rId1\"/>", "Error videoFile|VideoFile ppt/media/i.png"},
    });
}
