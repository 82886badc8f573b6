/*
 * Declares the interfaces through which a parser of Office Open XML reports what it meets, and the
 * small structs that carry grouped attributes. A notice is a virtual call: an overriding consumer
 * gets the arguments, otherwise the default body passes the notice's name to Noticed. Each list
 * macro applies a given macro X to its names and parameter lists, so one list yields both the
 * declarations below and the out-of-line default bodies. The drawing and chart callbacks share one
 * virtual base, and the presentation callback extends the drawing one. Texts and structs come by
 * const reference, so a consumer that keeps one takes a copy.
 */
#pragma once
// The parse callbacks: the notices a parser sends for the elements it walks, in document order.
// An element is a begin notice (its last argument Continue, preset to true: clearing it skips
// the children), its children's notices and the end notice, which follows whenever the begin
// notice was sent; a leaf is one notice. Property sets belong to the parser and live only for
// the call.
//
// The notices are declared once, in the lists below; each interface is generated from its list
// with a default for every notice that does nothing but name the notice to Noticed, so a
// consumer overrides the few it needs and the parse goes on through all the others.
#include "powerpoint/ooxml/KT.OfficeOpenXML.SimpleTypes.h"
#include "powerpoint/ooxml/KT.OfficeOpenXML.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Only pointers to it pass through the notices, so a forward declaration is enough here; a
// consumer that reads the properties includes the full definition itself.
class TktPropertySet;
// Appears here only as the pointer argument of UnknownNodeBegin. Leaving it incomplete keeps this
// header from depending on the parser, which has to know these callbacks itself.
class TktOfficeParserBase;

// A size in the file's units (EMU).
struct TktOOXSize {
    // One inch is 914400 EMU and one point 12700, so a slide of 10 by 7.5 inches is 9144000 by
    // 6858000. int32_t reaches about 2348 inches, enough for a single size, but a product of two
    // sizes, as for an area, needs 64 bits.
    int32_t cx = 0;
    int32_t cy = 0;
};

// Sent whole by SlideLayoutAttributes, which the presentation list places between SldLayoutIdBegin
// and SldLayoutIdEnd. The struct has no flag for an attribute that was absent, so a consumer
// cannot tell a false written in the file from the initial value here.
struct TktOOXSlideLayoutAttributes {
    // Not the layout's own name: in PresentationML that one belongs to the cSld element, whose
    // notice CSldBegin has a Name argument.
    std::u16string matchingName;
    bool preserve = false;
    bool showMasterPhAnim = false;
    bool showMasterSp = false;
    // Starts as blank, so a struct that nobody filled reads as an empty layout.
    ST_SlideLayoutType type = ST_SlideLayoutType::blank;
    bool userDrawn = false;
};

// Handed to BldPBegin: one paragraph build from the timing's build list, by which a shape's text
// can appear piece by piece. The initial values equal the defaults that the PresentationML schema
// gives these attributes, so a fresh struct describes an element that carries only its required
// ids.
struct TktOOXAnimBuildParagraphAttributes {
    // The id of the animated shape, from the same number space as the Id of CNvPrBegin and the
    // SpId of SpTgtBegin. int64_t holds the whole unsigned 32-bit range of such ids, up to
    // 4294967295, which int32_t would not.
    int64_t spid = 0;
    // Tells apart several builds on one shape. In PresentationML it pairs with the grpId of a cTn
    // element, whose attributes come as the property set of CTnBegin, so spid alone is not a key.
    int64_t grpId = 0;
    bool uiExpand = false;
    ST_TLParaBuildType build = ST_TLParaBuildType::whole;
    int32_t bldLvl = 1;
    bool animBg = false;
    bool autoUpdateAnimBg = true;
    bool rev = false;
    // Text because the value is either a time in milliseconds or the word indefinite. A consumer
    // must test for the word before it converts: 2000 lets the next paragraph follow after two
    // seconds, while indefinite sets no time at all.
    std::u16string advAuto = u"indefinite";
};

// Decides how the text beside it in TktOOXTextSpacing is read. percent comes first and is
// therefore 0, the value a zeroed spacing would show.
enum class TktOOXTextSpacingType : uint8_t { percent, points };

// Shared by LnSpc, SpcBef and SpcAft; which spacing is meant follows from the notice, not from the
// struct.
struct TktOOXTextSpacing {
    TktOOXTextSpacingType SpacingType = TktOOXTextSpacingType::percent;
    // Kept as text because its unit hangs on SpacingType. In DrawingML 90000 as a percentage is 90
    // percent and 1200 as points is 12 points, and a percentage may also be written with its sign,
    // as 90%. So look at SpacingType first and allow for the sign before converting.
    std::u16string val;
};

// The six ways DrawingML can write a base color. The kind picks the strings of TktOOXColorChoice
// that matter: val for srgbClr, schemeClr and prstClr, val and lastClr for sysClr, and hue, sat
// and lum for hslClr.
enum class TktOOXColorChoiceType : uint8_t { scrgbClr, srgbClr, hslClr, sysClr, schemeClr, prstClr };

// A flattened union: one struct has room for the strings of all kinds, and ChoiceType tells which
// to read. It describes just the base color. Changes such as LumMod or Tint are children of the
// color in the document, so their notices come between ColorBegin and ColorEnd, and their order
// counts: from a luminance of 60%, LumMod 50% then LumOff 20% gives 50%, while the other way round
// gives 40%.
struct TktOOXColorChoice {
    // Starts at the first kind and not at some value for none, so a choice that nobody filled
    // still looks like scrgbClr; the strings have to be looked at as well.
    TktOOXColorChoiceType ChoiceType = TktOOXColorChoiceType::scrgbClr;
    // Fill these by name. lum stands before sat here, so a positional initializer in the usual
    // order of hue, saturation and luminance would swap the two, and the compiler would accept it
    // because both are strings.
    std::u16string val, lastClr, pb, pg, pr, hue, lum, sat;
};

// The twelve slots of a theme's color scheme. ClrScheme sends them all in one leaf notice, without
// a begin, an end or a Continue, so a consumer has the full set after a single call.
struct TktOOXColorScheme {
    // These are the theme's own slot names. A shape often says bg1 or tx1 instead, which a
    // master's color map has to translate first, commonly bg1 to lt1. That map comes with the
    // ColorMap notice, so a schemeClr cannot always be looked up here by its val alone.
    TktOOXColorChoice dk1, lt1, dk2, lt2, accent1, accent2, accent3, accent4, accent5, accent6, hlink,
        folHlink;
};

// Goes with the six begin notices for the lines of a table cell: LnLBegin, LnRBegin, LnTBegin,
// LnBBegin and the two diagonals. LnBegin does not use it; its attributes come through
// LnAttributes as a property set, so code that handles both kinds of line needs two ways of
// reading.
struct TktOOXLineProperties {
    int32_t w = 0;
    ST_LineCap cap = ST_LineCap::sq;
    ST_CompoundLine cmpd = ST_CompoundLine::sng;
    ST_PenAlignment algn = ST_PenAlignment::ctr;
};

// Describes one end of a line. LineHeadEnd and LineTailEnd pass the same struct, so only the
// notice tells which end is meant.
struct TktOOXLineEnd {
    // With none there is no end shape to draw and the two sizes below say nothing. In DrawingML
    // those sizes are steps relative to the line's width, not lengths in EMU.
    ST_LineEndType type = ST_LineEndType::none;
    ST_LineEndWidth w = ST_LineEndWidth::med;
    ST_LineEndLength len = ST_LineEndLength::med;
};

using TOOXNode = const TXMLNodeRef&;
using TOOXText = const std::u16string&;
using TOOXProps = const TktPropertySet*;

// clang-format off
#define KT_OOX_BASE_NOTICES(X)                                                                               \
    X(UnknownNodeBegin, (TOOXNode, TktOfficeParserBase*, bool& Continue))                                    \
    X(UnknownNodeEnd, (TOOXNode))                                                                            \
    X(UnhandledChoice, (TOOXNode, TOOXText Requires))                                                        \
    X(ParseError, (TOOXNode, const std::exception&))

// Each entry gives X a name and a parenthesized parameter list, which the preprocessor takes as
// one argument despite its commas. The backslashes join the list into one line, so a // comment
// inside it would swallow everything after it. A name must not recur in the presentation list,
// whose class inherits these notices and would override or hide them; XfrmBegin here and
// GraphicFrameXfrmBegin there keep apart. KT_OOX_DIAGRAM_NOTICES may be defined further down,
// because a macro body is expanded only where the list is used.
#define KT_OOX_DRAWING_NOTICES(X)                                                                            \
    X(PPrBegin, (bool IsDefault, bool& Continue)) X(PPrAttributes, (bool IsDefault, TOOXProps)) X(PPrEnd, ()) \
    X(RPrBegin, (bool IsDefault, bool& Continue)) X(RPrAttributes, (bool IsDefault, TOOXProps)) X(RPrEnd, ()) \
    X(EndParaRPrBegin, (bool& Continue)) X(EndParaRPrAttributes, (TOOXProps)) X(EndParaRPrEnd, ())           \
    X(TextRunBegin, (bool& Continue)) X(TextRunEnd, ())                                                      \
    X(Text, (TOOXText))                                                                                      \
    X(LstStyleBegin, (bool& Continue)) X(LstStyleEnd, ())                                                    \
    X(HlinkClickBegin, (TOOXText Action, TOOXText Target, TOOXProps, bool& Continue)) X(HlinkClickEnd, ())    \
    X(TextFieldBegin, (TOOXText Id, TOOXText FieldType, bool& Continue)) X(TextFieldEnd, ())                 \
    X(ParagraphBegin, (bool& Continue)) X(ParagraphEnd, ())                                                  \
    X(XfrmBegin, (bool FlipH, bool FlipV, int32_t Rot, TOOXNode, bool& Continue)) X(XfrmEnd, (TOOXNode))     \
    X(BlipBegin, (TOOXText Target, bool& Continue)) X(BlipEnd, ())                                           \
    X(VideoFile, (TOOXText Target))                                                                          \
    X(GraphicDataBegin, (bool& Continue)) X(GraphicDataEnd, ())                                              \
    X(TxBodyBegin, (bool& Continue)) X(TxBodyEnd, ())                                                        \
    X(BodyPrBegin, (TOOXProps, bool& Continue)) X(BodyPrEnd, ())                                             \
    X(TableBegin, (bool& Continue)) X(TableEnd, ())                                                          \
    X(TblPrBegin, (TOOXProps, bool& Continue)) X(TblPrEnd, ())                                               \
    X(TableStyleId, (TOOXText StyleId))                                                                      \
    X(TblGridBegin, (bool& Continue)) X(TblGridEnd, ())                                                      \
    X(GridCol, (TOOXText W))                                                                                 \
    X(TableRowBegin, (TOOXText H, bool& Continue)) X(TableRowEnd, ())                                        \
    X(TableCellBegin, (int32_t RowSpan, int32_t GridSpan, bool HMerge, bool VMerge, TOOXText Id,             \
                       bool& Continue)) X(TableCellEnd, ())                                                  \
    X(TcPrBegin, (TOOXProps, bool& Continue)) X(TcPrEnd, ()) \
    X(LvlPPrBegin, (int32_t Level, bool& Continue)) X(LvlPPrAttributes, (TOOXProps)) X(LvlPPrEnd, ())         \
    X(BuNone, ()) X(LnSpc, (const TktOOXTextSpacing&)) X(SpcBef, (const TktOOXTextSpacing&))                   \
    X(SpcAft, (const TktOOXTextSpacing&)) X(BuClrBegin, (bool& Continue)) X(BuClrEnd, ()) X(BuClrTx, ())       \
    X(BuSzPct, (TOOXText Val)) X(BuSzPts, (int32_t Val)) X(BuSzTx, ()) X(BuFont, (TOOXText Typeface, TOOXProps)) \
    X(BuFontTx, ()) X(BuChar, (TOOXText Char)) X(TabLstBegin, (bool& Continue)) X(TabLstEnd, ())              \
    X(Tab, (ST_TextTabAlignType, TOOXText Pos)) X(ULnTx, ()) X(UFillTx, ())                                   \
    X(TextFont, (TOOXText ElementName, TOOXProps)) X(ScriptFont, (TOOXText Script, TOOXText Typeface))        \
    X(SolidFillBegin, (bool& Continue)) X(SolidFillEnd, ())                                                   \
    X(GradFillBegin, (ST_TileFlipMode, bool RotWithShape, bool& Continue)) X(GradFillEnd, ())                 \
    X(BlipFillBegin, (int32_t Dpi, bool RotWithShape, bool& Continue)) X(BlipFillEnd, ())                     \
    X(Tile, (ST_RectAlignment, ST_TileFlipMode, TOOXText Sx, TOOXText Sy, TOOXText Tx, TOOXText Ty))          \
    X(TblStyleLstBegin, (bool& Continue)) X(TblStyleLstEnd, ())                                               \
    X(TblStyleBegin, (TOOXText StyleId, TOOXText StyleName, bool& Continue)) X(TblStyleEnd, ())               \
    X(WholeTblBegin, (bool& Continue)) X(WholeTblEnd, ())                                                     \
    X(TcTxStyleBegin, (ST_OnOffStyleType B, ST_OnOffStyleType I, bool& Continue)) X(TcTxStyleEnd, ())         \
    X(TcStyleBegin, (bool& Continue)) X(TcStyleEnd, ()) X(TcBdrBegin, (bool& Continue)) X(TcBdrEnd, ())       \
    X(ColorBegin, (const TktOOXColorChoice&, bool& Continue)) X(ColorEnd, ())                                 \
    X(NoFill, ()) X(Lin, (int32_t Ang, bool Scaled)) X(LineJoinMiter, (TOOXText Lim)) X(LineJoinRound, ())    \
    X(Stretch, (TOOXProps FillRect)) X(LineHeadEnd, (const TktOOXLineEnd&)) X(LineTailEnd, (const TktOOXLineEnd&)) \
    X(ThemeBegin, (TOOXText Name, bool& Continue)) X(ThemeEnd, ())                                           \
    X(ThemeOverrideBegin, (bool& Continue)) X(ThemeOverrideEnd, ())                                           \
    X(ClrScheme, (TOOXText Name, const TktOOXColorScheme&))                                                   \
    X(FontSchemeBegin, (TOOXText Name, bool& Continue)) X(FontSchemeEnd, ())                                  \
    X(MajorFontBegin, (bool& Continue)) X(MajorFontEnd, ()) X(MinorFontBegin, (bool& Continue)) X(MinorFontEnd, ()) \
    X(FmtSchemeBegin, (TOOXText Name, bool& Continue)) X(FmtSchemeEnd, ())                                    \
    X(LnBegin, (bool& Continue)) X(LnAttributes, (TOOXProps)) X(LnEnd, ())                                    \
    X(PrstDash, (ST_PresetLineDashVal)) X(EffectLstBegin, (bool& Continue)) X(EffectLstEnd, ())               \
    X(SpLocks, (TOOXProps)) X(CxnSpLocks, (TOOXProps)) X(PicLocks, (TOOXProps)) X(GrpSpLocks, (TOOXProps))    \
    X(GraphicFrameLocks, (TOOXProps))                                                                        \
    X(PrstGeomBegin, (TOOXText Prst, TOOXNode, bool& Continue)) X(PrstGeomEnd, ())                           \
    X(CustGeomBegin, (TOOXNode, bool& Continue)) X(CustGeomEnd, ())                                           \
    X(GraphicBegin, (bool& Continue)) X(GraphicEnd, ())                                                       \
    X(NoAutofit, ()) X(SpAutoFit, ()) X(NormAutofit, (TOOXText FontScale, TOOXText LnSpcReduction)) \
    X(Tint, (TOOXText Val)) X(Shade, (TOOXText Val)) X(Comp, ()) X(Inv, ()) X(Gray, ())                        \
    X(Alpha, (TOOXText Val)) X(AlphaOff, (TOOXText Val)) X(AlphaMod, (TOOXText Val))                         \
    X(Hue, (int32_t Val)) X(HueOff, (int32_t Val)) X(HueMod, (TOOXText Val))                                 \
    X(Sat, (TOOXText Val)) X(SatOff, (TOOXText Val)) X(SatMod, (TOOXText Val))                               \
    X(Lum, (TOOXText Val)) X(LumOff, (TOOXText Val)) X(LumMod, (TOOXText Val))                               \
    X(Red, (TOOXText Val)) X(RedOff, (TOOXText Val)) X(RedMod, (TOOXText Val))                               \
    X(Green, (TOOXText Val)) X(GreenOff, (TOOXText Val)) X(GreenMod, (TOOXText Val))                         \
    X(Blue, (TOOXText Val)) X(BlueOff, (TOOXText Val)) X(BlueMod, (TOOXText Val)) X(Gamma, ()) X(InvGamma, ()) \
    X(GradientStopBegin, (TOOXText Pos, bool& Continue)) X(GradientStopEnd, ())                             \
    X(DuotoneBegin, (bool& Continue)) X(DuotoneEnd, ())                                                      \
    X(GlowBegin, (int64_t Rad, bool& Continue)) X(GlowEnd, ())                                              \
    X(TcStyleFillBegin, (bool& Continue)) X(TcStyleFillEnd, ())                                              \
    X(LnBBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnBEnd, ())                                 \
    X(LnBlToTrBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnBlToTrEnd, ())                       \
    X(LnLBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnLEnd, ())                                 \
    X(LnRBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnREnd, ())                                 \
    X(LnTBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnTEnd, ())                                 \
    X(LnTlToBrBegin, (const TktOOXLineProperties&, bool& Continue)) X(LnTlToBrEnd, ())                       \
    X(OuterShdwBegin, (bool& Continue)) X(OuterShdwEnd, ()) X(InnerShdwBegin, (bool& Continue))              \
    X(InnerShdwEnd, ()) X(ShdwAttributes, (TOOXProps)) X(SoftEdge, (int64_t Rad))                            \
    X(FillToRect, (TOOXText L, TOOXText T, TOOXText R, TOOXText B))                                          \
    X(TileRect, (TOOXText L, TOOXText T, TOOXText R, TOOXText B))                                            \
    X(SrcRect, (TOOXText L, TOOXText T, TOOXText R, TOOXText B)) \
    X(GradientPathBegin, (ST_PathShadeType, bool& Continue)) X(GradientPathEnd, ())                         \
    X(EffectRefBegin, (int32_t Idx, bool& Continue)) X(EffectRefEnd, ())                                    \
    X(FillRefBegin, (int32_t Idx, bool& Continue)) X(FillRefEnd, ())                                        \
    X(FontRefBegin, (ST_FontCollectionIndex, bool& Continue)) X(FontRefEnd, ())                             \
    X(LnRefBegin, (int32_t Idx, bool& Continue)) X(LnRefEnd, ())                                            \
    X(Scene3dBegin, (bool& Continue)) X(Scene3dEnd, ())                                                      \
    X(Sp3dBegin, (bool& Continue)) X(Sp3dAttributes, (TOOXProps)) X(Sp3dEnd, ())                             \
    X(FillStyleBegin, (int32_t Index, bool& Continue)) X(FillStyleEnd, ())                                  \
    X(BgFillStyleBegin, (int32_t Index, bool& Continue)) X(BgFillStyleEnd, ())                              \
    X(LnStyleBegin, (int32_t Index, bool& Continue)) X(LnStyleEnd, ())                                      \
    X(EffectStyleBegin, (int32_t Index, bool& Continue)) X(EffectStyleEnd, ())                              \
    X(BorderLeftBegin, (bool& Continue)) X(BorderLeftEnd, ()) X(BorderRightBegin, (bool& Continue))          \
    X(BorderRightEnd, ()) X(BorderTopBegin, (bool& Continue)) X(BorderTopEnd, ())                            \
    X(BorderBottomBegin, (bool& Continue)) X(BorderBottomEnd, ()) X(BorderInsideHBegin, (bool& Continue))    \
    X(BorderInsideHEnd, ()) X(BorderInsideVBegin, (bool& Continue)) X(BorderInsideVEnd, ())                  \
    X(Band1HBegin, (bool& Continue)) X(Band1HEnd, ()) X(Band2HBegin, (bool& Continue)) X(Band2HEnd, ())      \
    X(Band1VBegin, (bool& Continue)) X(Band1VEnd, ()) X(Band2VBegin, (bool& Continue)) X(Band2VEnd, ())      \
    X(FirstColBegin, (bool& Continue)) X(FirstColEnd, ()) X(FirstRowBegin, (bool& Continue))                 \
    X(FirstRowEnd, ()) X(LastColBegin, (bool& Continue)) X(LastColEnd, ()) X(LastRowBegin, (bool& Continue)) \
    X(LastRowEnd, ())                                                                                        \
    X(PrstTxWarpBegin, (ST_TextShapeType Prst, bool& Continue)) X(PrstTxWarpEnd, ())                          \
    KT_OOX_DIAGRAM_NOTICES(X)

// Diagram parts, reported through the drawing callback (their DrawingML content as above).
#define KT_OOX_DIAGRAM_NOTICES(X)                                                                            \
    X(RelIdsBegin, (bool& Continue)) X(RelIdsEnd, ())                                                        \
    X(ColorsDefBegin, (bool& Continue)) X(ColorsDefEnd, ())                                                  \
    X(DiagramTitle, (TOOXText Val)) X(DiagramDesc, (TOOXText Val))                                           \
    X(StyleLblBegin, (TOOXText Name, bool& Continue)) X(StyleLblEnd, ())                                     \
    X(FillClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(FillClrLstEnd, ())                    \
    X(LinClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(LinClrLstEnd, ())                      \
    X(EffectClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(EffectClrLstEnd, ())                \
    X(TxLinClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(TxLinClrLstEnd, ())                  \
    X(TxFillClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(TxFillClrLstEnd, ())                \
    X(TxEffectClrLstBegin, (ST_HueDir, ST_ClrAppMethod, bool& Continue)) X(TxEffectClrLstEnd, ())            \
    X(StyleDefBegin, (bool& Continue)) X(StyleDefEnd, ())                                                    \
    X(DiagramScene3dBegin, (bool& Continue)) X(DiagramScene3dEnd, ())                                        \
    X(DiagramSp3dBegin, (bool& Continue)) X(DiagramSp3dAttributes, (TOOXProps)) X(DiagramSp3dEnd, ())        \
    X(TxPrBegin, (bool& Continue)) X(TxPrEnd, ())                                                            \
    X(DiagramStyleBegin, (bool& Continue)) X(DiagramStyleEnd, ())                                            \
    X(LayoutDefBegin, (TOOXText DefStyle, bool& Continue)) X(LayoutDefEnd, ())                               \
    X(SampDataBegin, (bool UseDef, bool& Continue)) X(SampDataEnd, ())                                       \
    X(StyleDataBegin, (bool UseDef, bool& Continue)) X(StyleDataEnd, ())                                     \
    X(ClrDataBegin, (bool UseDef, bool& Continue)) X(ClrDataEnd, ())                                         \
    X(LayoutNodeBegin, (ST_ChildOrderType, TOOXText MoveWith, TOOXText Name, TOOXText StyleLbl,              \
                        bool& Continue)) X(LayoutNodeEnd, ())                                                \
    X(DataModelBegin, (bool& Continue)) X(DataModelEnd, ())                                                  \
    X(PtLstBegin, (bool& Continue)) X(PtLstEnd, ())                                                          \
    X(PtBegin, (TOOXText CxnId, TOOXText ModelId, ST_PtType, bool& Continue)) X(PtEnd, ())                   \
    X(PrSetBegin, (TOOXProps, bool& Continue)) X(PrSetEnd, ())                                               \
    X(DiagramSpPrBegin, (ST_BlackWhiteMode, bool& Continue)) X(DiagramSpPrEnd, ())                           \
    X(DiagramTextBegin, (bool& Continue)) X(DiagramTextEnd, ())                                              \
    X(DiagramBgBegin, (bool& Continue)) X(DiagramBgEnd, ())                                                  \
    X(CxnLstBegin, (bool& Continue)) X(CxnLstEnd, ())                                                        \
    X(DiagramWholeBegin, (bool& Continue)) X(DiagramWholeEnd, ())

// Two begin notices differ from the rest: CSldBegin takes Continue first and the name after it,
// and PresentationBegin has no Continue, so a consumer cannot skip the whole presentation there.
// Ids are int64_t because PresentationML numbers slide masters from 2147483648 upward, one more
// than int32_t can hold. SldIdBegin names its layout by part and not by number, so slides are
// joined to layouts by comparing that text with the LayoutPart of SldLayoutIdBegin.
#define KT_OOX_PRESENTATION_NOTICES(X)                                                                       \
    X(PresentationBegin, (TOOXProps CoreProperties)) X(PresentationEnd, ())                                  \
    X(SldMasterIdLstBegin, (bool& Continue)) X(SldMasterIdLstEnd, ())                                        \
    X(SldMasterIdBegin, (int64_t Id, TOOXText MasterPart, bool& Continue)) X(SldMasterIdEnd, ())             \
    X(TxStylesBegin, (bool& Continue)) X(TxStylesEnd, ())                                                    \
    X(BodyStyleBegin, (bool& Continue)) X(BodyStyleEnd, ())                                                  \
    X(TitleStyleBegin, (bool& Continue)) X(TitleStyleEnd, ())                                                \
    X(OtherStyleBegin, (bool& Continue)) X(OtherStyleEnd, ())                                                \
    X(NotesMasterIdLstBegin, (bool& Continue)) X(NotesMasterIdLstEnd, ())                                    \
    X(NotesMasterIdBegin, (TOOXText NotesMasterPart, bool& Continue)) X(NotesMasterIdEnd, ())                \
    X(NotesSlidesBegin, (bool& Continue)) X(NotesSlidesEnd, ())                                              \
    X(NotesSlideBegin, (TOOXText NotesSlidePart, TOOXText NotesMasterPart, bool& Continue))                  \
    X(NotesSlideEnd, ())                                                                                     \
    X(SldLayoutIdLstBegin, (bool& Continue)) X(SldLayoutIdLstEnd, ())                                        \
    X(SldLayoutIdBegin, (int64_t Id, TOOXText LayoutPart, TOOXText MasterPart, bool& Continue))              \
    X(SlideLayoutAttributes, (const TktOOXSlideLayoutAttributes&))                                           \
    X(SldLayoutIdEnd, ())                                                                                    \
    X(SldIdLstBegin, (bool& Continue)) X(SldIdLstEnd, ())                                                    \
    X(SldIdBegin, (int64_t Id, TOOXText SlidePart, TOOXText LayoutPart, TOOXText NotesSlidePart,             \
                   bool Hidden, bool& Continue)) X(SldIdEnd, ())                                             \
    X(CSldBegin, (bool& Continue, TOOXText Name)) X(CSldEnd, ())                                             \
    X(SlideSize, (const TktOOXSize&)) X(NotesSize, (const TktOOXSize&))                                                \
    X(ShowLoop, (bool Loop))                                                                                 \
    X(DefaultTextStyleBegin, (bool& Continue)) X(DefaultTextStyleEnd, ())                                    \
    X(NotesStyleBegin, (bool& Continue)) X(NotesStyleEnd, ())                                                \
    X(ColorMap, (TOOXProps)) X(MasterClrMapping, ())                                                         \
    X(HeaderFooter, (bool Dt, bool Ftr, bool Hdr, bool SldNum))                                              \
    X(BgBegin, (ST_BlackWhiteMode, bool& Continue)) X(BgEnd, ())                                             \
    X(BgRefBegin, (int32_t Idx, bool& Continue)) X(BgRefEnd, ())                                             \
    X(BgPrBegin, (bool ShadeToTitle, bool& Continue)) X(BgPrEnd, ())                                         \
    X(SpTreeBegin, (bool& Continue)) X(SpTreeEnd, ())                                                        \
    X(NvGrpSpPrBegin, (bool& Continue)) X(NvGrpSpPrEnd, ())                                                  \
    X(CNvPrBegin, (bool Hidden, int64_t Id, bool& Continue)) X(CNvPrEnd, ())                                 \
    X(CNvGrpSpPrBegin, (bool& Continue)) X(CNvGrpSpPrEnd, ())                                                \
    X(NvPrBegin, (bool IsPhoto, bool UserDrawn, bool& Continue)) X(NvPrEnd, ())                              \
    X(GrpSpBegin, (bool& Continue)) X(GrpSpEnd, ())                                                          \
    X(GrpSpPrBegin, (ST_BlackWhiteMode, bool& Continue)) X(GrpSpPrEnd, ())                                   \
    X(SpBegin, (bool UseBgFill, bool& Continue)) X(SpEnd, ())                                                \
    X(NvSpPrBegin, (bool& Continue)) X(NvSpPrEnd, ())                                                        \
    X(CNvSpPrBegin, (bool TxBox, bool& Continue)) X(CNvSpPrEnd, ())                                          \
    X(SpPrBegin, (ST_BlackWhiteMode, bool& Continue)) X(SpPrEnd, ())                                         \
    X(Placeholder, (ST_PlaceholderType, ST_Direction, ST_PlaceholderSize, int64_t Idx, bool HasCustomPrompt)) \
    X(ShapeStyleBegin, (bool& Continue)) X(ShapeStyleEnd, ())                                                \
    X(CxnSpBegin, (bool& Continue)) X(CxnSpEnd, ())                                                          \
    X(NvCxnSpPrBegin, (bool& Continue)) X(NvCxnSpPrEnd, ())                                                  \
    X(CNvCxnSpPrBegin, (bool& Continue)) X(CNvCxnSpPrEnd, ())                                                \
    X(GraphicFrameBegin, (ST_BlackWhiteMode, bool& Continue)) X(GraphicFrameEnd, ())                         \
    X(NvGraphicFramePrBegin, (bool& Continue)) X(NvGraphicFramePrEnd, ())                                    \
    X(CNvGraphicFramePrBegin, (bool& Continue)) X(CNvGraphicFramePrEnd, ())                                  \
    X(GraphicFrameXfrmBegin, (bool FlipH, bool FlipV, int32_t Rot, TOOXNode, bool& Continue))                \
    X(GraphicFrameXfrmEnd, (TOOXNode))                                                                       \
    X(PicBegin, (bool& Continue)) X(PicEnd, ())                                                              \
    X(NvPicPrBegin, (bool& Continue)) X(NvPicPrEnd, ())                                                      \
    X(CNvPicPrBegin, (bool PreferRelativeResize, bool& Continue)) X(CNvPicPrEnd, ())                         \
    X(PicBlipFillBegin, (int32_t Dpi, bool RotWithShape, bool& Continue)) X(PicBlipFillEnd, ())              \
    X(ShapeTxBodyBegin, (bool& Continue)) X(ShapeTxBodyEnd, ())                                              \
    X(TimingBegin, (bool& Continue)) X(TimingEnd, ())                                                        \
    X(TransitionDuration, (int32_t Duration))                                                                \
    X(TransitionBegin, (bool AdvClick, int64_t AdvTm, ST_TransitionSpeed, bool& Continue))                   \
    X(TransitionEnd, ())                                                                                     \
    X(TransitionType, (ST_SlideTransition, TOOXProps))                                                       \
    X(CustDataLstBegin, (bool& Continue)) X(CustDataLstEnd, ())                                              \
    X(TagsBegin, (bool& Continue)) X(TagsEnd, ())                                                            \
    X(Tag, (TOOXText Name, TOOXText Val))                                                                    \
    X(TnLstBegin, (bool& Continue)) X(TnLstEnd, ())                                                          \
    X(ParBegin, (bool& Continue)) X(ParEnd, ())                                                              \
    X(CTnBegin, (TOOXProps, bool& Continue)) X(CTnEnd, ())                                                   \
    X(ChildTnLstBegin, (bool& Continue)) X(ChildTnLstEnd, ())                                                \
    X(SeqBegin, (bool Concurrent, ST_TLNextActionType, ST_TLPreviousActionType, bool& Continue))             \
    X(SeqEnd, ())                                                                                            \
    X(StCondLstBegin, (bool& Continue)) X(StCondLstEnd, ())                                                  \
    X(CondBegin, (TOOXText Delay, ST_TLTriggerEvent, bool& Continue)) X(CondEnd, ())                         \
    X(Tn, (int64_t Val))                                                                                     \
    X(CmdBegin, (ST_TLCommandType, TOOXText Cmd, bool& Continue)) X(CmdEnd, ())                              \
    X(CBhvrBegin, (TOOXProps, bool& Continue)) X(CBhvrEnd, ())                                               \
    X(TgtElBegin, (bool& Continue)) X(TgtElEnd, ())                                                          \
    X(SpTgtBegin, (int64_t SpId, bool& Continue)) X(SpTgtEnd, ())                                           \
    X(SldTgt, ())                                                                                            \
    X(AnimBegin, (TOOXText By, TOOXText From, TOOXText To, ST_TLAnimateBehaviorCalcMode,                     \
                  ST_TLAnimateBehaviorValueType, bool& Continue)) X(AnimEnd, ())                             \
    X(AnimEffectBegin, (ST_TLAnimateEffectTransition, TOOXText Filter, TOOXText PrLst, bool& Continue))      \
    X(AnimEffectEnd, ())                                                                                     \
    X(TxElBegin, (bool& Continue)) X(TxElEnd, ())                                                            \
    X(ParagraphRange, (int64_t St, int64_t End))                                                             \
    X(Iterate, (ST_IterateType, bool Backwards, int64_t TmAbs, int64_t TmPct))                               \
    X(VideoBegin, (bool FullScrn, bool& Continue)) X(VideoEnd, ())                                           \
    X(CMediaNodeBegin, (bool Mute, bool ShowWhenStopped, TOOXText Vol, int64_t NumSld, bool& Continue))      \
    X(CMediaNodeEnd, ())                                                                                     \
    X(TavLstBegin, (bool& Continue)) X(TavLstEnd, ())                                                        \
    X(TavBegin, (TOOXText Fmla, TOOXText Tm, bool& Continue)) X(TavEnd, ())                                  \
    X(StrVal, (TOOXText Val)) X(BoolVal, (bool Val)) X(IntVal, (int64_t Val)) X(FltVal, (float Val))         \
    X(ParseCallback_AnimTimeAnimateValueColorBegin, (bool& Continue))                                        \
    X(ParseCallback_AnimTimeAnimateValueColorEnd, ())                                                        \
    X(AnimRotBegin, (TOOXProps, bool& Continue)) X(AnimRotEnd, ())                                           \
    X(AttrNameLstBegin, (bool& Continue)) X(AttrNameLstEnd, ())                                              \
    X(AttrName, (TOOXText Name))                                                                             \
    X(EndSyncBegin, (TOOXText Delay, ST_TLTriggerEvent, bool& Continue)) X(EndSyncEnd, ())                   \
    X(Rtn, (ST_TLTriggerRuntimeNode))                                                                        \
    X(NextCondLstBegin, (bool& Continue)) X(NextCondLstEnd, ())                                              \
    X(PrevCondLstBegin, (bool& Continue)) X(PrevCondLstEnd, ())                                              \
    X(SetBegin, (bool& Continue)) X(SetEnd, ())                                                              \
    X(ParseCallback_AnimSetXYTo, (TOOXText X, TOOXText Y))                                                   \
    X(ParseCallback_AnimSetColorToBegin, (bool& Continue)) X(ParseCallback_AnimSetColorToEnd, ())            \
    X(ToBegin, (bool& Continue)) X(ToEnd, ())                                                                \
    X(BldLstBegin, (bool& Continue)) X(BldLstEnd, ())                                                        \
    X(BldPBegin, (const TktOOXAnimBuildParagraphAttributes&, bool& Continue)) X(BldPEnd, ())

// Covers just the outer shell of a chart part. In the file chart is a child of chartSpace, so
// clearing Continue in ChartSpaceBegin skips ChartBegin and ChartEnd as well.
#define KT_OOX_CHART_NOTICES(X)                                                                              \
    X(ChartSpaceBegin, (bool& Continue)) X(ChartSpaceEnd, ())                                                \
    X(ChartBegin, (bool& Continue)) X(ChartEnd, ())
// clang-format on

// Parameters are left unnamed in the defaults: they do nothing with them.
#define KT_OOX_UNNAMED_DEFAULT(Name, Params) virtual void Name Params;

// The root holds what can happen in any kind of part: an element that is not known, a choice that
// is not handled, and an error. ParseError has a default like the others, so with no override an
// error leaves nothing but its name in Noticed; a consumer that must not lose errors overrides it
// and copies what it needs from the exception during the call.
class IktOOXParseBaseCallback {
public:
    // Virtual so that a consumer can be destroyed through a pointer to this base; the derived
    // interfaces inherit that.
    virtual ~IktOOXParseBaseCallback() = default;
    // Named by every default notice; a recorder may override it to see the notices it ignores.
    virtual void Noticed(std::string_view) {}
    // Turns each entry into a declaration, for example virtual void UnhandledChoice(TOOXNode,
    // TOOXText Requires); with the semicolon coming from the macro. The functions are not pure, so
    // each one needs its out-of-line body even if every consumer overrides it; without it the
    // program does not link.
    KT_OOX_BASE_NOTICES(KT_OOX_UNNAMED_DEFAULT)
};

// The base is virtual so that one consumer can take this interface together with the chart one and
// still have a single Noticed to override. With a plain base it would hold two copies, and a
// conversion to the base would be ambiguous. In return, a base reference can be cast down only
// with dynamic_cast, because static_cast is not allowed from a virtual base.
class IktOOXParseDrawingCallback : public virtual IktOOXParseBaseCallback {
public:
    // Many notices do not say where they stand, so a consumer remembers which elements are open:
    // ColorBegin does not tell a fill from a bullet, nor ShdwAttributes an outer from an inner
    // shadow. DrawingML counts angles in 60000ths of a degree, so a rot of 5400000 is 90 degrees.
    // In a table, cells covered by a merge are still present in the file: a cell with a gridSpan
    // of 2 is followed by one marked hMerge, so columns are counted by cells and not by adding up
    // spans.
    KT_OOX_DRAWING_NOTICES(KT_OOX_UNNAMED_DEFAULT)
};

// Slides hold DrawingML inside their own elements, so both kinds of notice go to one object and
// keep their order. A consumer derives from this class alone; naming the drawing callback as a
// second base beside it would create two drawing subobjects. The root stays virtual through this
// class, so the chart callback can be added without a second Noticed.
class IktOOXParsePresentationCallback : public IktOOXParseDrawingCallback {
public:
    // An override has to repeat the parameter types exactly, Continue as bool& included. Mark it
    // override: otherwise a slip declares a new function and the default goes on answering. Groups
    // can nest in PresentationML, so count GrpSpBegin and GrpSpEnd instead of keeping one flag;
    // after two begins, the first end leads back into the outer group and not to the slide.
    KT_OOX_PRESENTATION_NOTICES(KT_OOX_UNNAMED_DEFAULT)
};

// Inherits the base only, so a chart consumer has no notices for text, fills or lines unless it
// derives from the drawing callback too.
class IktOOXParseChartCallback : public virtual IktOOXParseBaseCallback {
public:
    KT_OOX_CHART_NOTICES(KT_OOX_UNNAMED_DEFAULT)
};
