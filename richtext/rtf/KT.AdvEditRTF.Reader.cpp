// The RTF reader.
#include "richtext/rtf/KT.AdvEditRTF.h"

#include "richtext/model/KT.AdvEditUtils.h"
#include "richtext/rtf/KT.AdvEditRTF.CodePage.h"
#include "richtext/rtf/KT.AdvEditRTF.Scanner.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

using D = TRTFParseDest;

// Reads RTF into the paragraphs and attributed text of a TaeTextData, with small conversions built
// on top. RTFToTextData clears the target and runs a TReading, whose loop takes tokens from the
// scanner, passes the text between them to Text and the tokens to Handle. Control words change the
// state of the current group, and its destination decides what later text means. Opening a group
// stacks that state and works on a copy; closing brings the outer one back. The auto-size values
// sit in the parser instead and so outlast groups. Finish tidies the last paragraph and ensures
// that there is at least one.
std::string Narrow(std::u16string_view S) {
    return std::string(S.begin(), S.end());
}

// A number outside the int32 range counts as absent, so the word is handled as if bare:
// \cf3000000000 selects the default colour.
std::optional<int32_t> Int32Of(std::u16string_view Number) {
    const auto value = RTFNumber(Number);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// Looked up only after \* has made the group's destination pdCustom. Some of these names also
// appear in ValueWord, where, outside such a group, they reset the value to its default.
const std::unordered_map<std::string, D>& PrivateDestinations() {
    static const std::unordered_map<std::string, D> map = {{"ktfsreal", D::pdRealFontSize},
                                                           {"ktfsdef", D::pdDefFontSize},
                                                           {"ktstrokewidth", D::pdStrokeWidth},
                                                           {"ktshadradius", D::pdShadowRadius},
                                                           {"ktshadoffs", D::pdShadowOffset},
                                                           {"ktstrokewidthf", D::pdStrokeWidthFactor},
                                                           {"ktshadradiusf", D::pdShadowRadiusFactor},
                                                           {"ktshadoffsf", D::pdShadowOffsetFactor},
                                                           {"ktbullettext", D::pdBulletText},
                                                           {"ktasfactor", D::pdAutoSizeFactor},
                                                           {"ktasbaseline", D::pdAutoSizeBaseLine},
                                                           {"ktcrtagguid", D::pdTagGUID}};
    return map;
}

// These words become one character of the running text. \line is among them, so it breaks the line
// without ending the paragraph.
const std::unordered_map<std::string, char16_t>& SpecialCharacters() {
    static const std::unordered_map<std::string, char16_t> map = {
        {"emdash", u'\u2014'},    {"endash", u'\u2013'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
        {"bullet", u'\u2022'},    {"lquote", u'\u2018'}, {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"tab", u'\t'},        {"line", LineSeparator}};
    return map;
}

const std::unordered_map<std::string, TaeToggle>& ToggleWords() {
    static const std::unordered_map<std::string, TaeToggle> map = {
        {"b", TaeToggle::Bold},       {"i", TaeToggle::Italic},          {"strike", TaeToggle::StrikeThrough},
        {"ul", TaeToggle::Underline}, {"super", TaeToggle::Superscript}, {"sub", TaeToggle::Subscript},
        {"shad", TaeToggle::Shadow},  {"ktstroke", TaeToggle::Stroke},   {"outl", TaeToggle::Stroke}};
    return map;
}

// These words turn a toggle off outright, whatever their number, while a word such as \b0 may only
// return it to the default.
const std::unordered_map<std::string, TaeToggle>& NotWords() {
    static const std::unordered_map<std::string, TaeToggle> map = {{"ktnotbold", TaeToggle::Bold},
                                                                   {"ktnotitalic", TaeToggle::Italic},
                                                                   {"ktnotstrike", TaeToggle::StrikeThrough},
                                                                   {"ktnotul", TaeToggle::Underline},
                                                                   {"ktnotsuper", TaeToggle::Superscript},
                                                                   {"ktnotsub", TaeToggle::Subscript},
                                                                   {"ktnotstroke", TaeToggle::Stroke},
                                                                   {"ktnotshad", TaeToggle::Shadow}};
    return map;
}

} // namespace

// One conversion: the stack of group states, the tables and the paragraph being filled.
class TaeRTFParser::TReading {
public:
    TReading(TaeRTFParser& Parser, std::u16string_view RTF, TaeTextData& Doc,
             const TaeTextAttributes* DefaultText, const TaeParagraphAttributes* DefaultPara);
    void Run();

private:
    void Finish();
    void Handle(const TRTFToken& T);
    std::u16string_view SkipText(std::u16string_view S);
    // True when the token is part of a \u fallback and so dropped.
    bool SkipToken(TRTFToken& T);
    void OpenGroup();
    void CloseGroup();
    void Text(std::u16string_view S);
    void DocumentText(std::u16string_view S);
    void ValueText(std::u16string_view S);
    TaeRawParagraph& Paragraph();
    void ParagraphEnd();
    void Symbol(char16_t C);
    void HexRun(std::u16string_view Run);
    void Word(const std::string& Name, std::u16string_view NumberText);
    bool TableWord(const std::string& Name, std::optional<int32_t> N, bool Bare);
    bool ParagraphWord(const std::string& Name, std::optional<int32_t> N, bool Bare);
    bool CharacterWord(const std::string& Name, std::optional<int32_t> N, bool Bare);
    bool ValueWord(const std::string& Name, std::optional<int32_t> N, bool Bare);
    void SelectFont(std::optional<int32_t> N);
    void SetColorFrom(std::optional<int32_t> N, void (TaeTextAttributes::*Set)(TColor),
                      void (TaeTextAttributes::*SetDefault)());
    void ApplyAutoSizeFactor(double F);
    TaeTextAttributes& Attributes() { return *FState.TextAttributes; }
    // A value group such as {\*\ktfsreal 12.5} sets the attributes of the group around it, because
    // its own state is dropped when it closes. Null when no group is open.
    TaeTextAttributes* EnclosingAttributes() {
        return FStack.empty() ? nullptr : FStack.back().TextAttributes.get();
    }

    TaeRTFParser& FParser;
    std::u16string_view FInput;
    TaeTextData& FDoc;
    const TaeParagraphAttributes* FDefaultPara;
    // The state of the innermost tracked group; FStack holds the ones around it, the outermost
    // first.
    TRTFParseState FState;
    std::vector<TRTFParseState> FStack;
    int32_t FOverflowDepth = 0; // groups beyond the cap, matched without states
    int64_t FSkip = 0;          // fallback units of the last \u still to drop
    TaeRTFFontTable FFonts;
    std::map<int32_t, std::u16string> FFontTexts; // the text read for each font entry
    TaeRTFColorTable FColors;
    // Points into FDoc and is null between paragraphs; Paragraph() creates the next one when
    // something needs it.
    TaeRawParagraph* FParagraph = nullptr;
    bool FParagraphClosed = false;
    // Tells Finish whether the document stopped right after a paragraph end or within a paragraph
    // that has been begun.
    bool FLastTouchWasParEnd = false;
    std::u16string FIgnoreAllWords;
    // The page that \plain returns to, also handed to CharsetToCodePage with a font's charset.
    // \ansicpg replaces it.
    uint32_t FDocCodePage = 1252;
    TRTFCodePages FCodePages;
    TktPointDPIHelper FDPI{96};
};

TaeRTFParser::TReading::TReading(TaeRTFParser& Parser, std::u16string_view RTF, TaeTextData& Doc,
                                 const TaeTextAttributes* DefaultText,
                                 const TaeParagraphAttributes* DefaultPara)
    : FParser(Parser), FInput(RTF), FDoc(Doc), FDefaultPara(DefaultPara),
      FFonts(DefaultText ? DefaultText->GetFont() : TaeTextAttributes().GetFont()),
      FColors(DefaultText ? DefaultText->GetColor() : TaeTextAttributes().GetColor()) {
    FState.TextAttributes = std::make_unique<TaeTextAttributes>(DefaultText);
    FState.ImmutableGUID = EmptyGUIDString;
    // Blanks and control characters around the RTF are cut off here, as they would otherwise reach
    // Text as content.
    while (!FInput.empty() && FInput.front() <= u' ')
        FInput.remove_prefix(1);
    while (!FInput.empty() && FInput.back() <= u' ')
        FInput.remove_suffix(1);
}

void TaeRTFParser::TReading::Run() {
    TRTFScanner scanner(FInput);
    size_t textStart = 0;
    // Each scan resumes at the end of the token before. SkipToken may shorten a token's Name but
    // leaves Start and Length alone, so the position stays right.
    for (TRTFToken token = scanner.Next(0); token.Kind != TRTFTokenKind::End;
         token = scanner.Next(token.Start + token.Length)) {
        // The text before a token is delivered first, since the token may change the attributes or
        // the destination that this text belongs to.
        if (token.Start > textStart)
            Text(SkipText(FInput.substr(textStart, token.Start - textStart)));
        textStart = token.Start + token.Length;
        if (!SkipToken(token))
            Handle(token);
    }
    // Text behind the last token; for input without tokens this is the whole input.
    if (textStart < FInput.size())
        Text(SkipText(FInput.substr(textStart)));
    FParser.FScannedCharacters = scanner.Reads();
    Finish();
}

// The fallback of a \u escape: characters, hex escapes and control words count one each; a
// group boundary ends it.
std::u16string_view TaeRTFParser::TReading::SkipText(std::u16string_view S) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(FSkip, static_cast<int64_t>(S.size())));
    FSkip -= static_cast<int64_t>(n);
    return S.substr(n);
}

bool TaeRTFParser::TReading::SkipToken(TRTFToken& T) {
    // Line ends in the source neither count as fallback nor end it.
    if (FSkip <= 0 || T.Kind == TRTFTokenKind::LineEnds)
        return false;
    if (T.Kind == TRTFTokenKind::Open || T.Kind == TRTFTokenKind::Close) {
        FSkip = 0;
        return false;
    }
    if (T.Kind != TRTFTokenKind::HexRun) {
        --FSkip;
        return true;
    }
    // An escape \'hh takes four units. With two left to skip, a run of three escapes loses eight
    // units and its last escape is still decoded.
    const int64_t escapes = static_cast<int64_t>(T.Name.size() / 4);
    const int64_t dropped = std::min(FSkip, escapes);
    FSkip -= dropped;
    T.Name.remove_prefix(static_cast<size_t>(dropped) * 4);
    // True only when the whole run was fallback; otherwise Handle gets the shortened rest.
    return T.Name.empty();
}

void TaeRTFParser::TReading::Handle(const TRTFToken& T) {
    switch (T.Kind) {
    case TRTFTokenKind::Open:
        return OpenGroup();
    case TRTFTokenKind::Close:
        return CloseGroup();
    case TRTFTokenKind::ParEnd:
        // Inside a \* group whose word is not known, paragraph ends, symbols and hex runs have no
        // effect. Words still go through, since one may name a private destination, and so do
        // braces, which keep the stack matched.
        if (FState.Destination != D::pdCustom)
            ParagraphEnd();
        return;
    case TRTFTokenKind::Word:
        return Word(Narrow(T.Name), T.Number);
    case TRTFTokenKind::Symbol:
        if (FState.Destination != D::pdCustom)
            Symbol(T.Name[0]);
        return;
    case TRTFTokenKind::HexRun:
        if (FState.Destination != D::pdCustom)
            HexRun(T.Name);
        return;
    default:
        return;
    }
}

void TaeRTFParser::TReading::OpenGroup() {
    // Deeper groups get no state of their own: their words act on the deepest tracked state, and
    // the counter only pairs their braces.
    if (FStack.size() >= static_cast<size_t>(RTFMaxGroupDepth)) {
        ++FOverflowDepth;
        return;
    }
    TRTFParseState inner;
    // The attributes are cloned so that changes within the group leave the outer group's
    // untouched. This must happen before FState is moved onto the stack.
    inner.TextAttributes = FState.TextAttributes->Clone();
    inner.ImmutableType = FState.ImmutableType;
    inner.ImmutableGUID = FState.ImmutableGUID;
    inner.TagGUID = FState.TagGUID;
    inner.DefaultFontIndex = FState.DefaultFontIndex;
    inner.Destination = FState.Destination;
    inner.UnicodeSkipChars = FState.UnicodeSkipChars;
    inner.ANSICodePage = FState.ANSICodePage;
    inner.Ignore = FState.Ignore;
    FStack.push_back(std::move(FState));
    FState = std::move(inner);
}

void TaeRTFParser::TReading::CloseGroup() {
    // Overflowing groups are the innermost ones, so they have to be closed before anything is
    // popped.
    if (FOverflowDepth > 0) {
        --FOverflowDepth;
        return;
    }
    // A closing brace without an open group is ignored.
    if (FStack.empty())
        return;
    FState = std::move(FStack.back());
    FStack.pop_back();
    // The restored attributes may hold an auto-size factor from before the group. The factor is
    // not scoped to groups, so the latest one is put back, or cleared if none is in force.
    if (FParser.FLastAutoSizeInited)
        Attributes().SetAutoSizeFactor(static_cast<float>(FParser.FLastAutoSizeFactor));
    else
        Attributes().ClearAutoSizeFactor();
}

// ---- paragraphs -----------------------------------------------------------------------------------

TaeRawParagraph& TaeRTFParser::TReading::Paragraph() {
    // The paragraph is created on demand. Calling this for a formatting word alone is enough to
    // start one, so words that should have no effect must not get here.
    if (!FParagraph) {
        const bool first = FDoc.ParagraphCount() == 0;
        FParagraph = FDoc.NewParagraph(FDoc.ParagraphCount(), first ? TaeNewParagraphUseAttribute::paNew
                                                                    : TaeNewParagraphUseAttribute::paPrior);
        // The caller's default paragraph attributes are set on the first paragraph only.
        if (FDoc.ParagraphCount() == 1 && FDefaultPara)
            FParagraph->SetDefaultParagraphAttributes(*FDefaultPara);
        // The auto-size values in force are set on each new paragraph, as their words need not be
        // repeated.
        if (FParser.FLastAutoSizeInited)
            FParagraph->ParagraphAttributes().SetAutoSizeFactor(
                static_cast<float>(FParser.FLastAutoSizeFactor),
                static_cast<float>(FParser.FLastAutoSizeBaseLine), FParser.FLastAutoSizeTextStyle);
        FParagraphClosed = false;
    }
    // Any use counts as a touch, even a lone \pard after \par; Finish then checks whether that
    // paragraph stayed empty.
    FLastTouchWasParEnd = false;
    return *FParagraph;
}

void TaeRTFParser::TReading::ParagraphEnd() {
    // The separator stays plain so that it never joins a tag.
    Paragraph().AppendText(std::u16string_view(&ParagraphSeparator, 1), &Attributes(), true);
    // The next call of Paragraph() starts a new one. Two \par in a row thus give an empty
    // paragraph, since ParagraphEnd itself asks for one.
    FParagraph = nullptr;
    FParagraphClosed = true;
    // Set after the call of Paragraph() above, which clears it.
    FLastTouchWasParEnd = true;
}

// ---- text -----------------------------------------------------------------------------------------

void TaeRTFParser::TReading::Text(std::u16string_view S) {
    // The check for empty text also protects DocumentText, which looks at the first character.
    if (FState.Ignore || S.empty())
        return;
    switch (FState.Destination) {
    case D::pdDocument:
        return DocumentText(S);
    case D::pdFontTable: {
        // The pieces are joined first, then one trailing ";" dropped: a name may hold a ";".
        std::u16string& raw = FFontTexts[FFonts.CurrentIndex];
        raw += S;
        // The name is set again with each piece: "Ari" and then "al;" give first Ari, then Arial.
        // A lone ";" sets nothing.
        const std::u16string_view name =
            raw.back() == u';' ? std::u16string_view(raw).substr(0, raw.size() - 1) : raw;
        if (!name.empty())
            FFonts.SetCurrentFontName(name);
        return;
    }
    case D::pdColorTable:
        // Only a piece that is exactly ";" completes a colour entry; other text in the table is
        // passed over.
        if (S == u";")
            FColors.AddColor();
        return;
    case D::pdIgnoreAllWords:
        // Only collected here, since a word may be split over pieces; Finish takes the list apart.
        FIgnoreAllWords += S;
        return;
    case D::pdBulletText: {
        TaeParagraphAttributes& attributes = Paragraph().ParagraphAttributes();
        // Appends, because the text may come in pieces; Word empties the old bullet text when the
        // destination starts.
        attributes.SetBulletText(attributes.GetBulletText() + std::u16string(S));
        return;
    }
    case D::pdTagGUID:
        // The GUID stands in a group of its own inside the tag's group. It is added to the
        // enclosing state too, because the inner state is gone by the time the tag's text is
        // appended there.
        if (FState.ImmutableType == TaeTextRunImmutableType::itTagText && !FStack.empty()) {
            FState.TagGUID += S;
            FStack.back().TagGUID += S;
        }
        return;
    case D::pdCustom:
    case D::pdInfo:
    case D::pdStyleSheet:
        return;
    default:
        return ValueText(S);
    }
}

void TaeRTFParser::TReading::DocumentText(std::u16string_view S) {
    TaeRawParagraph& paragraph = Paragraph();
    // Separators are added by ParagraphEnd alone. The paragraph has already been touched by then,
    // so even such a piece starts one.
    if (S.front() == ParagraphSeparator)
        return;
    // U+FFFC brackets tag captions in memory only; from outside it is no text.
    if (S.find(ObjectReplacementChar) == std::u16string_view::npos)
        return paragraph.AppendText(S, &Attributes(), FState.ImmutableType, FState.ImmutableGUID,
                                    FState.TagGUID);
    std::u16string text(S);
    std::erase(text, ObjectReplacementChar);
    // Nothing is left when the piece held object characters only.
    if (!text.empty())
        paragraph.AppendText(text, &Attributes(), FState.ImmutableType, FState.ImmutableGUID, FState.TagGUID);
}

// A factor of 0 switches auto-sizing off, a negative one changes nothing, and a positive one stays
// in force for later paragraphs and groups. The enclosing attributes must exist, which ValueText
// checks before it calls.
void TaeRTFParser::TReading::ApplyAutoSizeFactor(double F) {
    TaeTextAttributes* enclosing = EnclosingAttributes();
    if (F == 0) {
        // Paragraph() may create a paragraph and give it the old factor, so the factor is cleared
        // on what it returns.
        Paragraph().ParagraphAttributes().ClearAutoSizeFactor();
        enclosing->ClearAutoSizeFactor();
        FParser.FLastAutoSizeInited = false;
        return;
    }
    if (F < 0)
        return;
    FParser.FLastAutoSizeInited = true;
    FParser.FLastAutoSizeFactor = F;
    Paragraph().ParagraphAttributes().SetAutoSizeFactor(static_cast<float>(F),
                                                        static_cast<float>(FParser.FLastAutoSizeBaseLine),
                                                        FParser.FLastAutoSizeTextStyle);
    enclosing->SetAutoSizeFactor(static_cast<float>(F));
}

// Parses a piece as one decimal number and applies it to the enclosing group. Text that is no
// number, or a value group with nothing around it, changes nothing.
void TaeRTFParser::TReading::ValueText(std::u16string_view S) {
    const std::optional<double> value = ParseDecimal(S);
    TaeTextAttributes* a = EnclosingAttributes();
    if (!value || !a)
        return;
    const double v = *value;
    const auto f = static_cast<float>(v);
    // A number too large for a float is ignored here, before it can become a size or a factor.
    if (!std::isfinite(f))
        return;
    switch (FState.Destination) {
    case D::pdRealFontSize:
        return a->SetSizeRaw(std::min(f, RTFMaxFontSize));
    case D::pdDefFontSize:
        // A default size of 0 or less is ignored.
        if (f > 0) {
            a->SetDefaultSizeRaw(std::min(f, RTFMaxFontSize));
            // A size that follows the default holds the default's value.
            if (a->UsingDefSize())
                a->SetSizeDefault();
        }
        return;
    case D::pdStrokeWidth:
        return a->SetStrokeWidthRaw(FDPI, v);
    case D::pdShadowRadius:
        return a->SetShadowRadiusRaw(FDPI, v);
    case D::pdShadowOffset:
        return a->SetShadowOffsetRaw(FDPI, v);
    case D::pdStrokeWidthFactor:
        return a->SetStrokeWidthFactor(f);
    case D::pdShadowRadiusFactor:
        return a->SetShadowRadiusFactor(f);
    case D::pdShadowOffsetFactor:
        return a->SetShadowOffsetFactor(f);
    case D::pdAutoSizeFactor:
        return ApplyAutoSizeFactor(v);
    case D::pdAutoSizeBaseLine:
        // Kept even when no factor is in force, so a factor that follows uses it. With one in
        // force, the current paragraph is updated at once.
        FParser.FLastAutoSizeBaseLine = v;
        if (FParser.FLastAutoSizeInited)
            Paragraph().ParagraphAttributes().SetAutoSizeFactor(
                static_cast<float>(FParser.FLastAutoSizeFactor), f, FParser.FLastAutoSizeTextStyle);
        return;
    default:
        return;
    }
}

void TaeRTFParser::TReading::Symbol(char16_t C) {
    switch (C) {
    case u'\\':
    case u'{':
    case u'}':
        return Text(std::u16string_view(&C, 1));
    // From here on the group's content is dropped, unless a word from PrivateDestinations gives it
    // a destination.
    case u'*':
        FState.Destination = D::pdCustom;
        return;
    // A no-break space; \_ below gives a non-breaking hyphen.
    case u'~':
        return Text(u"\u00A0");
    case u'_':
        return Text(u"\u2011");
    default:
        return;
    }
}

void TaeRTFParser::TReading::HexRun(std::u16string_view Run) {
    // Setting bit 0x20 turns a capital into its small letter, so E and e both give 14 and \'E9
    // becomes 14 * 16 + 9 = 233. Only hex digits may be passed.
    auto hex = [](char16_t C) { return C <= u'9' ? C - u'0' : (C | 0x20) - u'a' + 10; };
    std::string bytes;
    // Each step covers one escape of four units; the digits are its third and fourth.
    for (size_t i = 0; i + 3 < Run.size(); i += 4)
        bytes += static_cast<char>(hex(Run[i + 2]) * 16 + hex(Run[i + 3]));
    // The whole run is decoded at once, because in a multi-byte page one character may take two
    // escapes. Bytes that can't be decoded give no text.
    const std::u16string text = FCodePages.Decode(bytes, FState.ANSICodePage);
    if (!text.empty())
        Text(text);
}

// ---- control words --------------------------------------------------------------------------------

void TaeRTFParser::TReading::Word(const std::string& Name, std::u16string_view NumberText) {
    // In a \* group a word either picks a private destination or is ignored with its number; it
    // does not reach the handlers below.
    if (FState.Destination == D::pdCustom) {
        const auto& destinations = PrivateDestinations();
        if (auto it = destinations.find(Name); it != destinations.end()) {
            FState.Destination = it->second;
            if (it->second == D::pdBulletText)
                Paragraph().ParagraphAttributes().SetBulletText(u"");
        }
        return;
    }
    const std::optional<int32_t> n = Int32Of(NumberText);
    const bool bare = !n.has_value();
    if (Name == "u") {
        // Uses the number before Int32Of limits it, as only the low 16 bits matter.
        const auto value = RTFNumber(NumberText);
        if (!value)
            return;
        // Counts the fallback that follows. The character itself goes straight to Text, not
        // through SkipText, so it is not dropped.
        FSkip = std::max(0, FState.UnicodeSkipChars);
        const auto unit = static_cast<char16_t>(static_cast<uint64_t>(*value) & 0xFFFF);
        return Text(std::u16string_view(&unit, 1));
    }
    if (auto it = SpecialCharacters().find(Name); it != SpecialCharacters().end())
        return Text(std::u16string_view(&it->second, 1));
    if (Name == "par")
        return ParagraphEnd();
    // The first handler that knows the word ends the search. A word that ValueWord doesn't know
    // either has no effect.
    if (TableWord(Name, n, bare) || ParagraphWord(Name, n, bare) || CharacterWord(Name, n, bare))
        return;
    ValueWord(Name, n, bare);
}

bool TaeRTFParser::TReading::TableWord(const std::string& Name, std::optional<int32_t> N, bool Bare) {
    const D dest = FState.Destination;
    if (Name == "ktcantorellia") {
        // RTFToTextData marks the document as external beforehand; this word takes the mark back.
        // Without a number the version is 1.
        FDoc.SetExternalFormattedTextSource(false);
        FDoc.SetVersion(Bare ? 1 : *N);
    } else if (Name == "ansicpg") {
        // Sets both the document's page and the page in use; the latter goes back to the outer
        // value when the group closes.
        if (N && *N > 0)
            FDocCodePage = FState.ANSICodePage = static_cast<uint32_t>(*N);
    } else if (Name == "deff") {
        if (N)
            FState.DefaultFontIndex = *N;
    } else if (Name == "uc") {
        if (N)
            FState.UnicodeSkipChars = std::max(0, *N);
    } else if (Name == "fonttbl") {
        FState.Destination = D::pdFontTable;
    } else if (Name == "colortbl") {
        FState.Destination = D::pdColorTable;
    } else if (Name == "info") {
        FState.Destination = D::pdInfo;
    } else if (Name == "stylesheet") {
        FState.Destination = D::pdStyleSheet;
    } else if (Name == "ktspellignoreallwords") {
        FState.Destination = D::pdIgnoreAllWords;
    } else if (Name == "pict") {
        // Text is dropped until the group closes. Nested groups copy the flag and so drop theirs
        // as well.
        FState.Ignore = Bare || *N != 0;
    } else if (Name == "f") {
        // In the document \f selects a font, in the font table it starts an entry; elsewhere it is
        // accepted without effect.
        if (dest == D::pdDocument)
            SelectFont(N);
        else if (dest == D::pdFontTable && N) {
            FFonts.ResetFontIndex(*N);
            // An index that is defined twice starts afresh; otherwise the new name would be
            // appended to the old text.
            FFontTexts.erase(*N);
            FFonts.SetCurrentFontIndex(*N);
        }
    } else if (Name == "fcharset") {
        if (dest == D::pdFontTable && N)
            FFonts.SetCurrentFontCharset(*N);
    } else if (Name == "red" || Name == "green" || Name == "blue") {
        // Outside the colour table these words count as handled but change nothing. A missing
        // number means 0.
        if (dest == D::pdColorTable) {
            const int32_t v = Bare ? 0 : *N;
            Name == "red"     ? FColors.SetLastColorR(v)
            : Name == "green" ? FColors.SetLastColorG(v)
                              : FColors.SetLastColorB(v);
        }
    } else {
        return false;
    }
    return true;
}

void TaeRTFParser::TReading::SelectFont(std::optional<int32_t> N) {
    // The document's default font is stored as "default" and not by name, so the text keeps
    // following the default attributes.
    if (!N || *N == FState.DefaultFontIndex) {
        Attributes().SetFontDefault();
        FState.ANSICodePage = CharsetToCodePage(FFonts.GetFontCharset(FState.DefaultFontIndex), FDocCodePage);
        return;
    }
    Attributes().SetFont(FFonts.GetFontName(*N));
    // Hex escapes after \f are decoded in the page of the font's charset.
    FState.ANSICodePage = CharsetToCodePage(FFonts.GetFontCharset(*N), FDocCodePage);
}

bool TaeRTFParser::TReading::ParagraphWord(const std::string& Name, std::optional<int32_t> N, bool Bare) {
    static const std::set<std::string> words = {"pard",
                                                "ql",
                                                "qc",
                                                "qr",
                                                "qj",
                                                "qdef",
                                                "ktslidemarker",
                                                "ktparawysiwghidden",
                                                "ktlistlevel",
                                                "ktbullettype",
                                                "ktcrparalistindexstart",
                                                "ktcrparatemplatestyle",
                                                "ktastextstyle"};
    // Indents and spacing are claimed but not applied. Returning before Paragraph() also keeps
    // them from starting a paragraph.
    if (!words.count(Name))
        return Name == "li" || Name == "ri" || Name == "sb" || Name == "sa" || Name == "fi";
    TaeRawParagraph& paragraph = Paragraph();
    TaeParagraphAttributes& p = paragraph.ParagraphAttributes();
    using A = TaeParagraphAlignment;
    if (Name == "pard") {
        p.SetAllDefaults(false, false);
        p.SetTemplateStyle(0);
        p.SetSlideMarker(false);
    } else if (Name == "ql" || Name == "qc" || Name == "qr") {
        p.SetAlignment(Name == "ql" ? A::aepaLeft : Name == "qc" ? A::aepaCenter : A::aepaRight);
    } else if (Name == "qj" || Name == "qdef") {
        // Justified text gets the default alignment, just like \qdef.
        p.SetAlignmentDefault();
    } else if (Name == "ktslidemarker") {
        p.SetSlideMarker(true);
    } else if (Name == "ktparawysiwghidden") {
        paragraph.SetWYSIWYGHidden(true);
    } else if (Name == "ktlistlevel") {
        // Levels below -1 are raised to -1.
        Bare ? p.SetListLevelDefault() : p.SetListLevel(std::max(-1, *N));
    } else if (Name == "ktbullettype") {
        // Only the low byte counts, so 257 reads as 1. A bare word gives -1, and that or a byte
        // beyond the last list type selects the default.
        const int32_t type = Bare ? -1 : (*N & 0xFF);
        if (type >= 0 && type <= static_cast<int32_t>(TaeListBulletType::lbtLatinLowerDblParen))
            p.SetListBulletType(static_cast<TaeListBulletType>(type));
        else
            p.SetListBulletTypeDefault();
    } else if (Name == "ktcrparalistindexstart") {
        Bare ? p.SetListIndexOverrideDefault() : p.SetListIndexOverride(*N);
    } else if (Name == "ktcrparatemplatestyle") {
        p.SetTemplateStyle(Bare ? 0 : *N);
    } else if (Name == "ktastextstyle") {
        // Remembered for later paragraphs like the base line, and applied to this one only while a
        // factor is in force.
        FParser.FLastAutoSizeTextStyle = Bare ? 0 : *N;
        if (FParser.FLastAutoSizeInited)
            p.SetAutoSizeFactor(static_cast<float>(FParser.FLastAutoSizeFactor),
                                static_cast<float>(FParser.FLastAutoSizeBaseLine),
                                FParser.FLastAutoSizeTextStyle);
    }
    return true;
}

void TaeRTFParser::TReading::SetColorFrom(std::optional<int32_t> N, void (TaeTextAttributes::*Set)(TColor),
                                          void (TaeTextAttributes::*SetDefault)()) {
    // Valid indexes run from 1 to ColorCount(). With three colours \cf3 sets the last, while \cf0,
    // \cf4 and a bare \cf select the default.
    if (N && *N >= 1 && *N <= FColors.ColorCount())
        (Attributes().*Set)(FColors.GetColor(*N));
    else
        (Attributes().*SetDefault)();
}

bool TaeRTFParser::TReading::CharacterWord(const std::string& Name, std::optional<int32_t> N, bool Bare) {
    TaeTextAttributes& a = Attributes();
    if (auto it = ToggleWords().find(Name); it != ToggleWords().end()) {
        if (Bare || *N != 0)
            a.SetToggleOn(it->second);
        else if (a.UsingDefToggle(it->second))
            a.SetToggleOff(it->second);
        else
            a.SetToggleDefault(it->second);
    } else if (auto not_ = NotWords().find(Name); not_ != NotWords().end()) {
        a.SetToggleOff(not_->second);
    } else if (Name == "ulnone") {
        // The same rule as for a toggle word with 0.
        a.UsingDefUnderline() ? a.SetUnderlineOff() : a.SetUnderlineDefault();
    } else if (Name == "nosupersub") {
        a.SetSuperscriptDefault();
        a.SetSubscriptDefault();
    } else if (Name == "plain") {
        a.SetAllDefault();
        a.SetTemplateStyle(0);
        a.SetMisspelled(-1);
        // The fallback count and the code page belong to the group state, not to the attributes,
        // so they are reset separately.
        FState.UnicodeSkipChars = 1;
        FState.ANSICodePage = FDocCodePage;
    } else if (Name == "fs") {
        // The number is in half points, so \fs25 gives 12.5. Zero, a negative or a missing number
        // leaves the size as it is.
        if (N && *N > 0)
            a.SetSizeRaw(std::min(*N / 2.0f, RTFMaxFontSize));
    } else if (Name == "fntnamaut") {
        a.SetFontDefault();
    } else if (Name == "ktfsauto") {
        a.SetSizeDefault();
    } else if (Name == "cf") {
        SetColorFrom(N, &TaeTextAttributes::SetColor, &TaeTextAttributes::SetColorDefault);
    } else if (Name == "cb" || Name == "highlight") {
        SetColorFrom(N, &TaeTextAttributes::SetBGColor, &TaeTextAttributes::SetBGColorDefault);
    } else if (Name == "ktstrokecolor") {
        SetColorFrom(N, &TaeTextAttributes::SetStrokeColor, &TaeTextAttributes::SetStrokeColorDefault);
    } else if (Name == "ktshadcolor") {
        SetColorFrom(N, &TaeTextAttributes::SetShadowColor, &TaeTextAttributes::SetShadowColorDefault);
    } else if (Name == "ktcrtemplatestyle") {
        // Styles below 0 are written as 0, so they read as 0 too.
        a.SetTemplateStyle(Bare ? 0 : std::max(0, *N));
    } else if (Name == "ktignorespelling") {
        // -2 stands for ignored spelling; -1 is the value that \plain sets too.
        a.SetMisspelled(Bare || *N != 0 ? -2 : -1);
    } else if (Name == "ktcrtexttag") {
        const bool tag = Bare || *N != 0;
        FState.ImmutableType = tag ? TaeTextRunImmutableType::itTagText : TaeTextRunImmutableType::itNone;
        FState.ImmutableGUID = MakeGUIDString(tag);
        // Each tag begins without a GUID, because Text appends to it. The GUID group must follow
        // this word, as Text accepts it only while the type is itTagText.
        FState.TagGUID.clear();
    } else {
        return false;
    }
    return true;
}

bool TaeRTFParser::TReading::ValueWord(const std::string& Name, std::optional<int32_t> N, bool Bare) {
    TaeTextAttributes& a = Attributes();
    // Keeps the low byte, so \kttxtalpha300 gives 44. It reads N unchecked and may be called only
    // when the word has a number.
    auto byte = [&] { return static_cast<uint8_t>(*N & 0xFF); };
    if (Name == "kttxtalpha") {
        Bare ? a.SetAlphaDefault() : a.SetAlpha(byte());
    } else if (Name == "ktstrokealpha") {
        Bare ? a.SetStrokeAlphaDefault() : a.SetStrokeAlpha(byte());
    } else if (Name == "ktshadalpha") {
        Bare ? a.SetShadowAlphaDefault() : a.SetShadowAlpha(byte());
    } else if (Name == "ktstrokejoin") {
        // Numbers outside 0 to 2 select the default, so no value beyond that range is cast to the
        // enum.
        !Bare&&* N >= 0 && *N <= 2 ? a.SetStrokeJoin(static_cast<TaeStrokeJoin>(*N))
                                   : a.SetStrokeJoinDefault();
    } else if (Name == "ktstrokepos") {
        !Bare&&* N >= 0 && *N <= 2 ? a.SetStrokePosition(static_cast<TaeStrokePosition>(*N))
                                   : a.SetStrokePositionDefault();
    } else if (Name == "ktshadangle") {
        Bare ? a.SetShadowAngleDefault() : a.SetShadowAngle(*N);
    } else if (Name == "ktstrokewidthf" || Name == "ktstrokewidth") {
        // The width itself comes as text of a \* group through ValueText. Here a bare or negative
        // word resets it, and other numbers do nothing.
        if (Bare || *N < 0)
            a.SetStrokeWidthDefault();
    } else if (Name == "ktshadradiusf" || Name == "ktshadradius") {
        if (Bare)
            a.SetShadowRadiusDefault();
    } else if (Name == "ktshadoffsf" || Name == "ktshadoffs") {
        if (Bare)
            a.SetShadowOffsetDefault();
    } else {
        return false;
    }
    return true;
}

// ---- finish ---------------------------------------------------------------------------------------

void TaeRTFParser::TReading::Finish() {
    // The list is split only now, when all its pieces have been joined.
    for (const std::u16string& word : FromCommaText(FIgnoreAllWords))
        FDoc.SpellIgnoreAllWords().insert(word);
    FStack.clear();
    if (FDoc.ParagraphCount() > 0) {
        FDoc.ValidateImmutableTagSpans();
        // A last paragraph that was begun but not ended by \par loses its separator, and is
        // deleted if it is then empty and not the only one. "a\par b" keeps two paragraphs, while
        // "a\par\pard" keeps one.
        if (!FLastTouchWasParEnd) {
            TaeRawParagraph& last = FDoc.Paragraph(FDoc.ParagraphCount() - 1);
            last.RemoveParaSeparator();
            if (last.TextLength() == 0 && FDoc.ParagraphCount() > 1)
                FDoc.DeleteParagraph(FDoc.ParagraphCount() - 1);
        }
    }
    // Input without any content still gives a document with one paragraph.
    if (FDoc.ParagraphCount() == 0)
        FDoc.NewParagraph(FDoc.ParagraphCount(), TaeNewParagraphUseAttribute::paPrior);
}

// ---- the parser -----------------------------------------------------------------------------------

TaeRTFParser::TaeRTFParser() = default;
TaeRTFParser::~TaeRTFParser() = default;

bool TaeRTFParser::RTFToTextData(std::u16string_view RTF, TaeTextData* TextData,
                                 const TaeTextAttributes* DefaultTextAttributes,
                                 const TaeParagraphAttributes* DefaultParagraphAttributes) {
    if (!TextData)
        return false;
    TextData->Clear();
    TextData->SetExternalFormattedTextSource(true);
    TReading(*this, RTF, *TextData, DefaultTextAttributes, DefaultParagraphAttributes).Run();
    // Input without an RTF header has been read into TextData as well; the result only tells
    // whether the header was there.
    return IsRTFText(RTF);
}

// Skips a byte order mark and blanks in any order, then compares the first five characters with
// case. A version digit after them is not required.
bool IsRTFText(std::u16string_view Text) {
    size_t i = 0;
    while (i < Text.size() && (Text[i] == u'\uFEFF' || Text[i] == u' ' || Text[i] == u'\t' ||
                               Text[i] == u'\r' || Text[i] == u'\n'))
        ++i;
    return Text.substr(i, 5) == u"{\\rtf";
}

// Each line of the text (ended by CR LF, CR or LF) a paragraph: escaped, a line break would read
// back as a blank.
std::u16string PlainTextToRTF(std::u16string_view Text) {
    std::u16string rtf = u"{\\rtf\r\n";
    for (;;) {
        const size_t end = Text.find_first_of(u"\r\n");
        // On the last round end is npos and substr takes all that is left. Empty input thus gives
        // one empty paragraph, and a line break at the end adds one.
        rtf += RTFEscapeText(Text.substr(0, end)) + u"\\par\r\n";
        if (end == std::u16string_view::npos)
            break;
        // CR LF is removed as one break; taken singly, the two would give an extra empty
        // paragraph.
        Text.remove_prefix(end + (Text.substr(end).starts_with(u"\r\n") ? 2 : 1));
    }
    return rtf + u"}";
}

// The result is true for any input, so it can't be used to tell RTF from plain text.
bool RTFToStringList(std::u16string_view RTF, std::vector<std::u16string>& List) {
    // Stored values that are no RTF are read as text, as they always were.
    TaeTextData doc;
    TaeRTFParser().RTFToTextData(RTF, &doc);
    doc.SaveToStringList(List);
    return true;
}

std::u16string RTFToPlainText(std::u16string_view RTF, bool JoinWithSpaces) {
    std::vector<std::u16string> lines;
    RTFToStringList(RTF, lines);
    std::u16string result;
    // A single line takes this path even when joining is asked for, so it ends with CR LF, as each
    // line does here.
    if (!JoinWithSpaces || lines.size() <= 1) {
        for (const auto& line : lines)
            result += line + u"\r\n";
        return result;
    }
    result = lines[0];
    // Empty lines after the first are left out: "a", "" and "b" become "a b".
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty())
            result += u" " + lines[i];
    return result;
}

// Replaces the whole content of TextData, as the parser clears it before reading.
void SetTextDataRTF(TaeTextData& TextData, std::u16string_view RTF) {
    TaeRTFParser().RTFToTextData(RTF, &TextData); // a value that is no RTF is read as text
}
