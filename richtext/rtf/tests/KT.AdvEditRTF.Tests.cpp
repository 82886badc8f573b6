// The RTF dialect: golden output, round trips of every attribute, foreign and hostile input.
#include "richtext/rtf/KT.AdvEditRTF.Writer.h"

#include "richtext/rtf/KT.AdvEditRTF.Scanner.h"

#include "richtext/test/KT.TextDataShape.h"

#include <gtest/gtest.h>

namespace {

// Stands before and after an immutable run in a paragraph's text, so two tags in a row show as OBJ
// A OBJ OBJ B OBJ.
constexpr char16_t OBJ = u'\uFFFC';

// Widens one byte to one code unit without decoding UTF-8, so the argument has to be ASCII. The
// samples keep to that by spelling other characters as RTF escapes.
std::u16string U(std::string_view S) {
    return std::u16string(S.begin(), S.end());
}

// Lossy on purpose: each code unit from 0x80 up becomes '#', so a surrogate pair gives two. Two
// strings that differ only in such characters compare equal after it; compare the u16string itself
// where that matters.
std::string N(std::u16string_view S) {
    std::string result;
    for (char16_t c : S)
        result += c < 0x80 ? static_cast<char>(c) : '#';
    return result;
}

// Each call uses a new parser, so the auto-size values a parser remembers can't leak from one
// sample into the next. The expectation also ties the parser's answer to IsRTFText for every input
// that passes through here.
std::unique_ptr<TaeTextData> Read(std::u16string_view RTF) {
    auto doc = std::make_unique<TaeTextData>();
    // fragments without the header are read all the same, and answer that they are no RTF
    EXPECT_EQ(TaeRTFParser().RTFToTextData(RTF, doc.get()), IsRTFText(RTF));
    return doc;
}

// Pins the exact bytes, line ends included. \fs counts half points, so the default size 20 is
// written as \fs40, while \ktfsreal and \ktfsdef carry it in points. The colour table holds just
// its empty first entry because the text sets no colour.
TEST(RTFWriter, WritesTheFiveLineHi) {
    TaeTextData doc;
    doc.SetText(u"Hi");
    // SetText leaves a closing U+2029 on the paragraph; it is taken off so that the golden text
    // covers a paragraph without an end.
    doc.Paragraph(0).RemoveParaSeparator();
    EXPECT_EQ(N(TextDataRTF(doc)),
              "{\\rtf1\\ansi\\deff0\\ktcantorellia2\r\n"
              "{\\fonttbl{\\f0 Tahoma;}}\r\n"
              "{\\colortbl ;}\r\n"
              "{\\pard\\qc\\qdef\\plain\\fs40{\\*\\ktfsreal 20}{\\*\\ktfsdef 20}\\ktfsauto Hi\r\n"
              "}");
}

TEST(RTFWriter, EscapesText) {
    EXPECT_EQ(RTFEscapeText(u"\u00E9\uAC00\\{}"), u"\\u233?\\u-21504?\\\\\\{\\}");
    EXPECT_EQ(PlainTextToRTF(u"a{"), u"{\\rtf\r\na\\{\\par\r\n}");
    // Up to 15 significant digits are written, so 0.1f shows its float error once widened to
    // double. Small values stay in fixed form down to 0.00001 and turn to an exponent at 1E-6; the
    // exponent has neither a plus sign nor padding zeros.
    const std::pair<double, std::string> numbers[] = {{0.1f, "0.100000001490116"},
                                                      {20, "20"},
                                                      {24.5, "24.5"},
                                                      {0.00001, "0.00001"},
                                                      {1e-6, "1E-6"},
                                                      {1e20, "1E20"},
                                                      {-2.5, "-2.5"},
                                                      {123456789012345.0, "123456789012345"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(N(FormatGeneral(value)), text) << value;
}

// The first tag has to be closed with \ktcrtexttag0 before the second opens, though no text lies
// between them.
TEST(RTFWriter, WritesTwoTagsInARow) {
    TaeTextData doc;
    doc.SetText(u"x");
    doc.AppendImmutable(TaeTextRunImmutableType::itTagText, u"A", u"G1", nullptr);
    doc.AppendImmutable(TaeTextRunImmutableType::itTagText, u"B", u"G2", nullptr);
    const std::string rtf = N(TextDataRTF(doc));
    EXPECT_NE(
        rtf.find("\\ktcrtexttag{\\*\\ktcrtagguid G1}A\\ktcrtexttag0\\ktcrtexttag{\\*\\ktcrtagguid G2}B"),
        std::string::npos)
        << rtf;
    auto back = Read(U(rtf));
    const TaeRawParagraph& p = back->Paragraph(0);
    EXPECT_EQ(p.Text(), std::u16string(u"x") + OBJ + u"A" + OBJ + OBJ + u"B" + OBJ + u"\u2029");
    // Run 0 is the plain "x", so the tags are runs 1 and 2. This has to be an ASSERT, since the
    // pointers below are used without a check.
    ASSERT_GE(p.RunCount(), 3);
    EXPECT_EQ(p.RunPtr(1)->TagGUID, u"G1");
    EXPECT_EQ(p.RunPtr(2)->TagGUID, u"G2");
    // Each neighbour gets an ImmutableGUID of its own on reading, besides the TagGUID that comes
    // from the text.
    EXPECT_NE(p.RunPtr(1)->ImmutableGUID, p.RunPtr(2)->ImmutableGUID);
}

// Each attribute set in its on, explicit-off and default forms after a differing run, read back.
TEST(RTFRoundTrip, EveryCharacterAttributeInEveryForm) {
    using Setter = std::function<void(TaeTextAttributes&, int)>; // form 0 default, 1 on/value, 2 explicit off
    // Form 0 touches nothing, which differs from form 2: an attribute left unset follows the
    // default, and bold is on by default, so an explicit off must survive as its own state.
    auto toggle = [](TaeToggle T) {
        return Setter([T](TaeTextAttributes& A, int Form) {
            if (Form == 1)
                A.SetToggleOn(T);
            else if (Form == 2)
                A.SetToggleOff(T);
        });
    };
    // Attributes with one value in their setter treat forms 1 and 2 alike. Font, size, colour and
    // alpha use a second value for form 2; colour 0 and alpha 0 check that a zero which was set
    // isn't lost as if it were unset.
    const std::vector<std::pair<const char*, Setter>> attributes = {
        {"bold", toggle(TaeToggle::Bold)},
        {"italic", toggle(TaeToggle::Italic)},
        {"strike", toggle(TaeToggle::StrikeThrough)},
        {"underline", toggle(TaeToggle::Underline)},
        {"super", toggle(TaeToggle::Superscript)},
        {"sub", toggle(TaeToggle::Subscript)},
        {"stroke", toggle(TaeToggle::Stroke)},
        {"shadow", toggle(TaeToggle::Shadow)},
        {"font",
         [](TaeTextAttributes& A, int F) { F ? A.SetFont(F == 1 ? u"DejaVu Sans" : u"Tahoma") : void(); }},
        {"size", [](TaeTextAttributes& A, int F) { F ? A.SetSize(F == 1 ? 20.5f : 31.0f) : void(); }},
        {"color", [](TaeTextAttributes& A, int F) { F ? A.SetColor(F == 1 ? 0x123456 : 0) : void(); }},
        {"bg", [](TaeTextAttributes& A, int F) { F ? A.SetBGColor(0x00FF00) : void(); }},
        {"alpha", [](TaeTextAttributes& A, int F) { F ? A.SetAlpha(F == 1 ? 7 : 0) : void(); }},
        {"strokecolor", [](TaeTextAttributes& A, int F) { F ? A.SetStrokeColor(0xABCDEF) : void(); }},
        {"strokealpha", [](TaeTextAttributes& A, int F) { F ? A.SetStrokeAlpha(99) : void(); }},
        {"strokewidth", [](TaeTextAttributes& A, int F) { F ? A.SetStrokeWidthFactor(0.25f) : void(); }},
        {"strokejoin",
         [](TaeTextAttributes& A, int F) { F ? A.SetStrokeJoin(TaeStrokeJoin::sjBevel) : void(); }},
        {"strokepos",
         [](TaeTextAttributes& A, int F) { F ? A.SetStrokePosition(TaeStrokePosition::spInside) : void(); }},
        {"shadcolor", [](TaeTextAttributes& A, int F) { F ? A.SetShadowColor(0x010203) : void(); }},
        {"shadalpha", [](TaeTextAttributes& A, int F) { F ? A.SetShadowAlpha(1) : void(); }},
        {"shadradius", [](TaeTextAttributes& A, int F) { F ? A.SetShadowRadiusFactor(0.3f) : void(); }},
        {"shadangle", [](TaeTextAttributes& A, int F) { F ? A.SetShadowAngle(45) : void(); }},
        {"shadoffset", [](TaeTextAttributes& A, int F) { F ? A.SetShadowOffsetFactor(0.05f) : void(); }},
        {"spelling", [](TaeTextAttributes& A, int F) { F ? A.SetMisspelled(-2) : void(); }},
        {"template", [](TaeTextAttributes& A, int F) { F ? A.SetTemplateStyle(4) : void(); }},
    };
    // Runs all nine ordered pairs of forms for each attribute. The order matters because the
    // second run is written as a change from the first: 1,0 needs a return to the default, 1,2 a
    // change to explicit off, and 1,1 no change at all.
    for (const auto& [name, set] : attributes)
        for (int first = 0; first < 3; ++first)
            for (int second = 0; second < 3; ++second) {
                TaeTextData doc;
                // Gives the paragraph its closing separator and no text. The appended runs go in
                // before that separator, which is why the text read back is "abcd" followed by
                // U+2029.
                doc.SetText(u"");
                TaeTextAttributes a, b;
                set(a, first);
                set(b, second);
                doc.Paragraph(0).AppendText(u"ab", &a, false);
                doc.Paragraph(0).AppendText(u"cd", &b, false);
                const std::u16string rtf = TextDataRTF(doc);
                auto back = Read(rtf);
                const TaeRawParagraph& p = back->Paragraph(0);
                SCOPED_TRACE(std::string(name) + " " + std::to_string(first) + "," + std::to_string(second) +
                             ": " + N(rtf));
                ASSERT_EQ(p.Text(), u"abcd\u2029");
                // Positions count from 1, so 1 is the "a" of the first run and 3 is the "c" that
                // starts the second. An empty set means that no attribute differs, the unset ones
                // included.
                EXPECT_TRUE(p.GetAttributesAtPos(1)->UnequalAttributes(a).Empty());
                EXPECT_TRUE(p.GetAttributesAtPos(3)->UnequalAttributes(b).Empty())
                    << N(p.GetAttributesAtPos(3)->Describe());
            }
}

// Superscript and subscript are cleared by one shared word, so a direct change from one to the
// other depends on the order in which the words are written.
TEST(RTFRoundTrip, SubscriptRightAfterSuperscript) {
    TaeTextData doc;
    doc.SetText(u"");
    TaeTextAttributes super, sub, offBoth;
    super.SetSuperscriptOn();
    sub.SetSubscriptOn();
    offBoth.SetSuperscriptOff();
    offBoth.SetSubscriptOff();
    doc.Paragraph(0).AppendText(u"a", &super, false);
    doc.Paragraph(0).AppendText(u"b", &sub, false);
    doc.Paragraph(0).AppendText(u"c", &offBoth, false);
    doc.Paragraph(0).AppendText(u"d", &super, false);
    const std::u16string rtf = TextDataRTF(doc);
    // \nosupersub has to come before \sub. The other way round it would clear the subscript that
    // was just switched on.
    EXPECT_NE(N(rtf).find("\\nosupersub\\sub"), std::string::npos) << N(rtf);
    auto back = Read(rtf);
    const TaeRawParagraph& p = back->Paragraph(0);
    EXPECT_TRUE(p.GetAttributesAtPos(1)->IsSuperscript());
    EXPECT_TRUE(p.GetAttributesAtPos(2)->IsSubscript());
    EXPECT_FALSE(p.GetAttributesAtPos(2)->IsSuperscript());
    // Both attributes explicitly off must not come back as merely unset; UnequalAttributes would
    // report the difference.
    EXPECT_TRUE(p.GetAttributesAtPos(3)->UnequalAttributes(offBoth).Empty());
    EXPECT_TRUE(p.GetAttributesAtPos(4)->UnequalAttributes(super).Empty());
}

TEST(RTFRoundTrip, ParagraphPropertiesAndWords) {
    TaeTextData doc;
    doc.SetText(u"one\ntwo\nthree");
    // The space and the quote check that the word list keeps entries whole: a list split at blanks
    // would return "with" and "space" as two words.
    doc.SpellIgnoreAllWords() = {u"Zion", u"with space", u"q\"uote"};
    TaeParagraphAttributes& p = doc.Paragraph(1).ParagraphAttributes();
    p.SetAlignment(TaeParagraphAlignment::aepaRight);
    p.SetListLevel(2);
    p.SetListBulletType(TaeListBulletType::lbtRomanLowerParen);
    // The braces in the bullet text would open and close RTF groups if they were written without
    // escapes.
    p.SetBulletText(u"\u2022{x}");
    p.SetListIndexOverride(5);
    p.SetTemplateStyle(7);
    p.SetSlideMarker(true);
    // The arguments are the factor, the base line and the text style, in the order in which
    // AutoSizeFactorExists hands them back below.
    doc.Paragraph(1).SetAutoSizeFactor(0.5f, 30, 7);
    const std::u16string rtf = TextDataRTF(doc);
    auto back = Read(rtf);
    // The version is the number after \ktcantorellia in the header the writer puts out.
    EXPECT_EQ(back->Version(), 2);
    EXPECT_FALSE(back->ExternalFormattedTextSource());
    EXPECT_EQ(back->SpellIgnoreAllWords(), doc.SpellIgnoreAllWords());
    // In a shape, "|" stands for a paragraph's separator and "/" for the end of the paragraph.
    EXPECT_EQ(Shape(*back), u"one|/two|/three|/");
    const TaeParagraphAttributes& q = back->Paragraph(1).ParagraphAttributes();
    EXPECT_EQ(q.GetAlignment(), TaeParagraphAlignment::aepaRight);
    EXPECT_EQ(q.GetListLevel(), 2);
    EXPECT_EQ(q.GetListBulletType(), TaeListBulletType::lbtRomanLowerParen);
    EXPECT_EQ(q.GetBulletText(), u"\u2022{x}");
    EXPECT_EQ(q.GetListIndexOverride(), 5);
    EXPECT_EQ(q.GetTemplateStyle(), 7);
    EXPECT_TRUE(q.GetSlideMarker());
    float factor = 0, baseLine = 0;
    int32_t style = 0;
    EXPECT_TRUE(q.AutoSizeFactorExists(factor, baseLine, style));
    EXPECT_EQ(factor, 0.5f);
    EXPECT_EQ(baseLine, 30.0f);
    EXPECT_EQ(style, 7);
    // The factor belongs to the middle paragraph alone; it must not run on into the next one, just
    // as the right alignment must not reach the first.
    EXPECT_FALSE(back->Paragraph(2).AutoSizeFactorExists(factor, baseLine, style));
    EXPECT_TRUE(back->Paragraph(0).ParagraphAttributes().UsingDefaultAlignment());
    // The second write equals the first.
    EXPECT_EQ(TextDataRTF(*back), rtf);
}

TEST(RTFReader, ParagraphEnds) {
    // \par ends a paragraph, but a new one starts only when text follows: "Hello\par}" gives one
    // paragraph, not an empty second one. A backslash before a line break acts as \par, a bare
    // line break in the input is dropped, and \line breaks the line within its paragraph as
    // U+2028. Empty input still leaves one paragraph with a separator.
    struct Case {
        std::string RTF;
        std::u16string Shape;
    } cases[] = {
        {"", u"|/"},
        {"{\\rtf1 Hello\\par World}", u"Hello|/World/"},
        {"{\\rtf1 Hello\\par}", u"Hello|/"},
        {"{\\rtf1 Hello\\par\\pard}}}", u"Hello|/"},
        {"{\\rtf1 a\\\r\nb}", u"a|/b/"},
        {"{\\rtf1 a\r\nb}", u"ab/"},
        {"{\\rtf1 a\\line b\\tab c}", u"a\u2028b c/"},
        {"{\\rtf1 \\~\\_\\emdash\\lquote}", u"\u00A0\u2011\u2014\u2018/"},
    };
    for (const Case& c : cases) {
        auto doc = Read(U(c.RTF));
        EXPECT_EQ(Shape(*doc), c.Shape) << c.RTF;
    }
    EXPECT_EQ(Read(u"")->Version(), 0);
}

TEST(RTFReader, ForeignSamples) {
    struct Case {
        std::string RTF;
        std::u16string Text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252 \\'e9}", u"\u00E9"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Times;}}\\f1 \\'e9}", u"\u0439"},
        {"{\\rtf1\\ansicpg1251 \\'c0\\'e1}", u"\u0410\u0431"},
        {"{\\rtf1\\ansicpg99999 x\\'e9y}", u"xy"}, // unknown code page: no text
        {"{\\rtf1\\uc1\\u8364?}", u"\u20AC"},
        {"{\\rtf1\\uc0\\u8364?}", u"\u20AC?"},
        {"{\\rtf1\\uc2\\u8364\\'80\\'80z}", u"\u20ACz"},
        {"{\\rtf1\\u-21504?}", u"\uAC00"},
        {"{\\rtf1 a{\\pict\\wmetafile8 0123abcd}b{\\pict0 c}}", u"abc"},
        {"{\\rtf1 a{\\*\\unknownword text}b{\\unknownword c}}", u"abc"},
        {"{\\rtf1 a}}}}b", u"ab"},
        {"{\\rtf1{{{ a", u" a"},
        {"{\\rtf1\\uc1\\u8364\\'80\\'41}", u"\u20ACA"},
        {"{\\rtf1\\uc3\\u8364 ab{c}}", u"\u20ACc"},
        {"{\\rtf1 \\{x\\}\\\\}", u"{x}\\"},
        {"{\\rtf1 a\\u-4?b}", u"ab"}, // U+FFFC is a marker of memory, no text
        {"{\\rtf1 {\\info{\\title T}}{\\stylesheet{\\s1 S;}}body}", u"body"},
    };
    for (const Case& c : cases) {
        auto doc = Read(U(c.RTF));
        EXPECT_EQ(doc->Paragraph(0).TextNoObjs(), c.Text) << c.RTF;
        // Documents from other programs are marked as external, unlike those in the system's own
        // dialect, for which the paragraph test expects false.
        EXPECT_TRUE(doc->ExternalFormattedTextSource());
    }
}

TEST(RTFReader, ColorTableAndToggles) {
    auto doc = Read(u"{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\cf1 r\\cf2 s\\b0 t\\b u\\b0 v}");
    const TaeRawParagraph& p = doc->Paragraph(0);
    // Red is in the lowest byte, so \red255 gives 0x0000FF. Index 1 is the first colour stated,
    // since the lone ";" at the start of the table takes index 0.
    EXPECT_EQ(p.GetAttributesAtPos(1)->GetColor(), 0x0000FFu);
    EXPECT_EQ(p.GetAttributesAtPos(2)->GetColor(), 0u); // the spare entry
    EXPECT_FALSE(p.GetAttributesAtPos(3)->IsBold());
    // With no \b before it, \b0 is an explicit off and not a return to the default.
    EXPECT_FALSE(p.GetAttributesAtPos(3)->UsingDefBold());
    EXPECT_TRUE(p.GetAttributesAtPos(4)->IsBold());
    EXPECT_TRUE(p.GetAttributesAtPos(5)->UsingDefBold()); // \b0 after \b: back to the default
    // \ktfsreal sits in a group of its own, yet it sets the size of the text after that group. The
    // indents \li and \ri are ignored, so the margin stays at its default.
    auto sized = Read(u"{\\rtf1 a{\\*\\ktfsreal 24}b\\li500\\ri30 c}");
    EXPECT_EQ(sized->Paragraph(0).GetAttributesAtPos(2)->GetSize(), 24.0f);
    EXPECT_TRUE(sized->Paragraph(0).ParagraphAttributes().UsingDefaultMarginLeft());
    // Without braces around it the word sets no size, and the text keeps the default of 20.
    EXPECT_EQ(Read(u"\\*\\ktfsreal 24 x")->Paragraph(0).GetAttributesAtPos(1)->GetSize(), 20.0f);
}

// The tag's brackets are not in the RTF: the reader adds one at \ktcrtexttag and one at
// \ktcrtexttag0. There is no \par, so the text has no separator at its end.
TEST(RTFReader, TagReadsBackBracketed) {
    auto doc = Read(u"{\\rtf1 \\ktcrtexttag{\\*\\ktcrtagguid G}Name\\ktcrtexttag0 rest}");
    const TaeRawParagraph& p = doc->Paragraph(0);
    EXPECT_EQ(p.Text(), std::u16string() + OBJ + u"Name" + OBJ + u"rest");
    EXPECT_EQ(p.RunPtr(0)->ImmutableType, TaeTextRunImmutableType::itTagText);
    EXPECT_EQ(p.RunPtr(0)->TagGUID, u"G");
    EXPECT_EQ(p.RunText(0), std::u16string() + OBJ + u"Name" + OBJ);
}

// Numbers and counts from the input are bounded.
TEST(RTFReader, RefusesHostileNumbers) {
    // Size is what the text ends up with and Default the size beneath it. A factor of 0.5 gives 20
    // * 0.5 = 10 and leaves Default at 20; a later factor of 0 undoes it. \ktfsreal changes Size
    // alone, \ktfsdef both. \fs3276 is 1638 points, exactly the cap, while \fs50331648 would be
    // 25165824 and is cut down to it. Refused numbers leave the sizes at 20.
    struct Case {
        std::string RTF;
        float Size, Default;
        bool AutoSize;
    } cases[] = {
        {"{\\rtf1{\\*\\ktfsreal inf}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsreal nan}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsreal 0x1p4}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsreal 1e999}x}", 20, 20, false},
        // finite as a double, past the float range: refused like an infinity
        {"{\\rtf1{\\*\\ktfsreal 1e300}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsdef 3.5e38}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktasfactor 1e300}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsreal -3}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsdef 0}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsdef -4}x}", 20, 20, false},
        {"{\\rtf1\\fs-40 x}", 20, 20, false},
        {"{\\rtf1\\fs99999999999999999999 x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktasfactor -2}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktasfactor 0.5}x}", 10, 20, true},
        {"{\\rtf1{\\*\\ktasfactor 0.5}{\\*\\ktasfactor 0}x}", 20, 20, false},
        {"{\\rtf1{\\*\\ktfsreal 1.5e1}x}", 15, 20, false},
        // sizes past the largest read as the largest, whichever word states them
        {"{\\rtf1\\fs50331648 x}", RTFMaxFontSize, 20, false},
        {"{\\rtf1\\fs2147483647 x}", RTFMaxFontSize, 20, false},
        {"{\\rtf1{\\*\\ktfsreal 2.6e7}x}", RTFMaxFontSize, 20, false},
        {"{\\rtf1{\\*\\ktfsreal 1.6e9}x}", RTFMaxFontSize, 20, false},
        {"{\\rtf1{\\*\\ktfsdef 1e9}x}", RTFMaxFontSize, RTFMaxFontSize, false},
        {"{\\rtf1\\fs3276 x}", RTFMaxFontSize, 20, false},
    };
    for (const Case& c : cases) {
        auto doc = Read(U(c.RTF));
        const TaeTextAttributes& a = *doc->Paragraph(0).GetAttributesAtPos(1);
        EXPECT_EQ(a.GetSize(), c.Size) << c.RTF;
        EXPECT_EQ(a.GetDefaultSize(), c.Default) << c.RTF;
        EXPECT_EQ(a.AutoSizeInited(), c.AutoSize) << c.RTF;
    }
    // \uc below 0 counts as 0; a huge skip stops at the end of the input.
    EXPECT_EQ(Read(u"{\\rtf1\\uc-5\\u65?}")->Paragraph(0).Text(), u"A?");
    EXPECT_EQ(Read(u"{\\rtf1\\uc2147483647\\u65 tail}")->Paragraph(0).Text(), u"A");
    // A number too long to read yields no character, but its digits are still consumed as part of
    // the word and don't turn into text.
    EXPECT_EQ(Read(u"{\\rtf1\\u99999999999999999999 x}")->Paragraph(0).Text(), u"x");
    // An enum number out of range must not be cast to the type; the bullet type stays at none.
    EXPECT_EQ(Read(u"{\\rtf1\\ktbullettype300\\ktstrokejoin7 x}")
                  ->Paragraph(0)
                  .ParagraphAttributes()
                  .GetListBulletType(),
              TaeListBulletType::lbtNone);
}

// A million groups is a thousand times the depth for which states are kept. Opening and closing
// still have to match beyond the cap, or "c" would not get back the plain state of the outermost
// group.
TEST(RTFReader, DeepGroupsAreCountedNotCopied) {
    std::u16string rtf = u"{\\rtf1 a";
    rtf.append(1000000, u'{');
    rtf += u"\\i b";
    rtf.append(1000000, u'}');
    rtf += u"c}";
    auto doc = Read(rtf);
    const TaeRawParagraph& p = doc->Paragraph(0);
    EXPECT_EQ(p.Text(), u"abc");
    // italic, unlike bold, is not the default: only the word makes it
    EXPECT_FALSE(p.GetAttributesAtPos(1)->IsItalic());
    EXPECT_TRUE(p.GetAttributesAtPos(2)->IsItalic());
    EXPECT_FALSE(p.GetAttributesAtPos(3)->IsItalic());
    // Past the cap a group shares the state of the deepest kept one, so a word inside it lasts.
    std::u16string capped = u"{\\rtf1";
    // The \rtf1 group and these 999 make 1000 kept groups, so the {\i x} that follows is the first
    // one past the cap. Its \i lands in the state of the group around it, which makes "y" italic
    // too.
    capped.append(RTFMaxGroupDepth - 1, u'{');
    capped += u"{\\i x}y";
    auto shared = Read(capped);
    EXPECT_EQ(shared->Paragraph(0).Text(), u"xy");
    EXPECT_TRUE(shared->Paragraph(0).GetAttributesAtPos(2)->IsItalic());
    // Nothing closes these groups and there is no text, yet the document still ends up with one
    // empty paragraph.
    auto open = Read(std::u16string(1000000, u'{'));
    EXPECT_EQ(Shape(*open), u"|/");
}

// Reading is linear: ten times the escapes, ten times the characters read (a few reads each).
// A rescan from the start fails at the smaller size before the larger one takes minutes.
TEST(RTFReader, LongParagraphOfEscapes) {
    // Each escape is 6 characters and the frame adds 12, so 20000 escapes make 120012 characters
    // and the limit of three reads each is 360036. Rescanning from the start at every escape would
    // need over a billion.
    auto reads = [](int Escapes, size_t& Length) {
        std::u16string rtf = u"{\\rtf1\\uc1 ";
        for (int i = 0; i < Escapes; ++i)
            rtf += u"\\u233?";
        rtf += u"}";
        Length = rtf.size();
        TaeTextData doc;
        TaeRTFParser parser;
        EXPECT_TRUE(parser.RTFToTextData(rtf, &doc));
        EXPECT_EQ(doc.Paragraph(0).TextLength(), Escapes);
        return parser.ScannedCharacters();
    };
    size_t smallLength = 0, largeLength = 0;
    const size_t small = reads(20000, smallLength);
    // Guards the measurement itself: a counter that stayed at 0 would pass all the upper limits
    // below.
    EXPECT_GT(small, smallLength / 2);
    ASSERT_LE(small, 3 * smallLength);
    const size_t large = reads(200000, largeLength);
    EXPECT_LE(large, 3 * largeLength);
    // Ten times the input may cost at most eleven times the reads; the spare part leaves room for
    // the fixed cost without letting faster growth through.
    EXPECT_LE(large, 11 * small);
}

TEST(RTFReader, StringListAndPlainText) {
    std::vector<std::u16string> lines;
    EXPECT_TRUE(RTFToStringList(u"{\\rtf1 a\\par b}", lines));
    // Each line keeps its U+2029; the last has none because no \par follows it.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a\u2029", u"b"}));
    // The blanks go between the paragraphs while their separators stay, so the empty middle
    // paragraph shows as a lone U+2029 between two blanks.
    EXPECT_EQ(RTFToPlainText(u"{\\rtf1 a\\par\\par b}", true), u"a\u2029 \u2029 b");
    // Without joining, a paragraph ends in CR LF, even the last one that has no separator of its
    // own.
    EXPECT_EQ(RTFToPlainText(u"{\\rtf1 a}", false), u"a\r\n");
    TaeTextData doc;
    SetTextDataRTF(doc, u"{\\rtf1 x}");
    EXPECT_EQ(doc.TextPlain(), u"x");
}

// Input that is no RTF answers False, yet still fills the document for lenient readers.
TEST(RTFReader, InputThatIsNoRtfIsAFailure) {
    // Only a byte-order mark and white space may come before the opening brace. The match is
    // exact: capitals, a blank after the brace or a letter before it all fail, while "{\rtf" needs
    // neither version nor closing brace. The sample with a NUL passes its length, since a string
    // built from the bare literal would stop at the NUL and be empty.
    const struct {
        std::u16string Input;
        bool Read;
    } cases[] = {
        {u"{\\rtf1 a}", true},
        {u"\uFEFF \r\n\t{\\rtf1 a}", true},
        {u"{\\rtf", true},
        {u"", false},
        {u"hello", false},
        {u"x{\\rtf1 a}", false},
        {u"{\\RTF1 a}", false},
        {u"{ \\rtf1 a}", false},
        {std::u16string(u"\0\x01\xD800{\\rtf1", 8), false},
        {u"<html><b>a</b></html>", false},
    };
    for (const auto& c : cases) {
        // Names the case by its length, because some of the inputs can't be printed.
        SCOPED_TRACE(std::to_string(c.Input.size()));
        TaeTextData doc;
        EXPECT_EQ(TaeRTFParser().RTFToTextData(c.Input, &doc), c.Read);
        // Even a refused input leaves at least one paragraph, so callers that ignore the answer
        // can still use Paragraph(0).
        EXPECT_GE(doc.ParagraphCount(), 1);
    }
    // The input is good RTF here; the missing document alone makes the answer False.
    EXPECT_FALSE(TaeRTFParser().RTFToTextData(u"{\\rtf1 a}", nullptr));
    // the stored-value readers keep reading such input as text
    EXPECT_EQ(RTFToPlainText(u"hello", false), u"hello\r\n");
    TaeTextData doc;
    SetTextDataRTF(doc, u"plain");
    EXPECT_EQ(doc.TextPlain(), u"plain");
}

// Plain text gives no token: the scanner passes over "12 x" to reach the next mark. Neighbouring
// hex escapes come as one HexRun, and \- is a symbol, so the 12 after it is text and not its
// number.
TEST(RTFScanner, Tokens) {
    const std::u16string input = u"{\\b1 \\'41\\'42\\* \\-12 x\\\r\n}";
    TRTFScanner scanner(input);
    std::vector<TRTFTokenKind> kinds;
    // The caller keeps the position. The next search starts at the end of the token found, whose
    // Start may lie beyond the position asked for when text was passed over.
    for (TRTFToken t = scanner.Next(0); t.Kind != TRTFTokenKind::End; t = scanner.Next(t.Start + t.Length))
        kinds.push_back(t.Kind);
    using K = TRTFTokenKind;
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Open, K::Word, K::HexRun, K::Symbol, K::Symbol, K::ParEnd, K::Close}));
    EXPECT_EQ(RTFNumber(u"-12"), -12);
    // These 19 digits would fit into 64 bits, but the reader refuses a number this long instead of
    // testing for overflow at the limit.
    EXPECT_FALSE(RTFNumber(u"1234567890123456789").has_value());
}

} // namespace

// A factor read after some text applies to the text after it alone: written where it was read,
// every character keeps its size, and the paragraph its factor, through a save and a read.
TEST(RTFRoundTrip, AutoSizeFactorsAreWrittenWhereTheyApply) {
    // The samples place a factor after all the text, in the middle of it, and around a paragraph
    // end. In the second, "a" keeps 20, "b" gets 20 * 0.5 = 10, and the factor 0 brings "c" back
    // to 20.
    for (const std::u16string_view rtf : std::initializer_list<std::u16string_view>{
             u"{\\rtf1 abc{\\*\\ktasfactor 0.5}\\par}",
             u"{\\rtf1 a{\\*\\ktasfactor 0.5}b{\\*\\ktasfactor 0}c\\par d\\par}",
             u"{\\rtf1 {\\*\\ktasfactor 2}{\\*\\ktasbaseline 3}x\\par{\\*\\ktasfactor 0}y"
             u"{\\*\\ktasfactor 2}\\par}"}) {
        SCOPED_TRACE(N(rtf));
        const auto first = Read(rtf);
        const std::u16string written = TextDataRTF(*first);
        const auto second = Read(written);
        SCOPED_TRACE(N(written));
        // Has to stop the test on a mismatch, because the loop reads both documents with the same
        // index.
        ASSERT_EQ(second->ParagraphCount(), first->ParagraphCount());
        for (int32_t p = 0; p < first->ParagraphCount(); ++p) {
            const TaeRawParagraph& a = first->Paragraph(p);
            const TaeRawParagraph& b = second->Paragraph(p);
            ASSERT_EQ(N(b.Text()), N(a.Text()));
            EXPECT_EQ(b.ParagraphAttributes().GetAutoSizeFactor(),
                      a.ParagraphAttributes().GetAutoSizeFactor())
                << "paragraph " << p;
            // Compares position by position and not run by run, since a save and a read may divide
            // the same text into different runs.
            for (int32_t i = 1; i <= a.TextLength(); ++i)
                EXPECT_EQ(b.GetRunAtPos(i)->Attributes->GetSize(), a.GetRunAtPos(i)->Attributes->GetSize())
                    << "paragraph " << p << " character " << i;
        }
    }
}

// Line breaks were written as \u13? and \u10?, which read back as blanks.
TEST(RTFWriter, PlainTextLinesBecomeParagraphs) {
    // CR LF counts as one break, a lone CR or LF as one each, and two in a row leave an empty
    // paragraph between them. PlainTextToRTF also ends the last line with \par, which must not add
    // another paragraph on reading.
    const std::pair<std::u16string_view, std::vector<std::string>> cases[] = {
        {u"one\r\ntwo", {"one", "two"}},
        {u"a\rb\nc", {"a", "b", "c"}},
        {u"x\n\ny", {"x", "", "y"}},
        {u"single", {"single"}},
    };
    for (const auto& [text, lines] : cases) {
        const auto doc = Read(PlainTextToRTF(text));
        std::vector<std::string> read;
        for (int32_t p = 0; p < doc->ParagraphCount(); ++p) {
            std::u16string line = doc->Paragraph(p).Text();
            // The separator comes off before N, which would turn it into '#'. The check for an
            // empty string has to come first, as back() needs at least one character.
            if (!line.empty() && line.back() == u'\u2029')
                line.pop_back();
            read.push_back(N(line));
        }
        EXPECT_EQ(read, lines) << N(text);
    }
}
