// The RTF writer.
#include "richtext/rtf/KT.AdvEditRTF.Writer.h"

#include "richtext/model/KT.AdvEditUtils.h"

#include <algorithm>

namespace {

std::u16string Ascii(std::string_view S) {
    return std::u16string(S.begin(), S.end());
}

} // namespace

TaeRTFWriter::TaeRTFWriter() : ColorTable(0xFFFFFFFF) {}

// ---- output primitives ------------------------------------------------------------------------------

void TaeRTFWriter::Word(std::string_view W) {
    RTFContent += u'\\';
    RTFContent += Ascii(W);
    FLastDelim = true;
}

void TaeRTFWriter::WordN(std::string_view W, int64_t N) {
    Word(std::string(W) + std::to_string(N));
}

void TaeRTFWriter::Destination(std::string_view W, std::u16string_view Value) {
    RTFContent += u"{\\*\\" + Ascii(W) + u" " + std::u16string(Value) + u"}";
    FLastDelim = false;
}

void TaeRTFWriter::Literal(std::u16string_view S, bool DelimiterAfter) {
    RTFContent += S;
    FLastDelim = DelimiterAfter;
}

void TaeRTFWriter::Text(char16_t C) {
    switch (C) {
    case u'\t':
        return Word("tab");
    case LineSeparator:
        return Word("line");
    case u'\\':
    case u'{':
    case u'}':
        return Literal(std::u16string{u'\\', C});
    case ParagraphSeparator:
    case ObjectReplacementChar:
        return;
    default:
        break;
    }
    if (C >= 0x20 && C <= 0x7E) {
        if (FLastDelim)
            RTFContent += u' ';
        return Literal(std::u16string_view(&C, 1));
    }
    Literal(Ascii("\\u" + std::to_string(static_cast<int16_t>(C)) + "?"));
}

// ---- ranges -----------------------------------------------------------------------------------------

void TaeRTFWriter::AddTextData(const TaeTextData& TextData) {
    for (int32_t p = 0; p < TextData.ParagraphCount(); ++p) {
        const TaeRawParagraph& paragraph = TextData.Paragraph(p);
        const bool last = p == TextData.ParagraphCount() - 1;
        AddRange(paragraph, 1, paragraph.TextLength(), true, !last || paragraph.EndsWithParaSeparator(),
                 false);
    }
}

void TaeRTFWriter::AddTextData(const TaeTextData& TextData, int32_t TextPosFirst, int32_t TextPosLast,
                               bool EndWithSpace) {
    if (TextData.ParagraphCount() == 0)
        return;
    EndWithSpace = EndWithSpace || TextData.IsPartialParagraph(TextPosFirst, TextPosLast);
    const int32_t first = TextData.ParagraphAtCharIndex(TextPosFirst);
    const int32_t last = TextData.ParagraphAtCharIndex(TextPosLast);
    for (int32_t p = first; p <= last; ++p) {
        const TaeRawParagraph& paragraph = TextData.Paragraph(p);
        const int32_t start = p == first ? TextData.GetIndexInParagraph(TextPosFirst) : 1;
        const int32_t end = p == last ? TextData.GetIndexInParagraph(TextPosLast) : paragraph.TextLength();
        AddParagraphAuto(paragraph, start, end - start + 1, EndWithSpace);
    }
}

void TaeRTFWriter::AddParagraph(const TaeRawParagraph& RawParagraph, int32_t StartPos, int32_t Count) {
    AddRange(RawParagraph, StartPos, Count, true, true, false);
}

void TaeRTFWriter::AddParagraphAuto(const TaeRawParagraph& P, int32_t StartPos, int32_t Count,
                                    bool EndWithSpace) {
    const bool reachesEnd = StartPos + Count - 1 >= P.TextLength();
    AddRange(P, StartPos, Count, StartPos < 2, reachesEnd && !EndWithSpace, reachesEnd && EndWithSpace);
}

void TaeRTFWriter::AddRange(const TaeRawParagraph& P, int32_t StartPos, int32_t Count, bool Open, bool Close,
                            bool EndWithSpace) {
    Literal(u"\r\n", FLastDelim);
    if (Open) {
        Literal(u"{");
        Word("pard");
        WriteParagraphProperties(P);
    }
    if (StartPos >= 1 && StartPos <= P.TextLength() && Count > 0)
        WriteRuns(P, StartPos, std::min(Count, P.TextLength() - StartPos + 1), EndWithSpace);
    // After the runs: the reader gives a factor to the paragraph and to all text after it.
    WriteAutoSize(ParagraphAttributesOf(P));
    if (Close) {
        Literal(u"\\par}");
    } else if (FLastDelim) {
        Literal(u" ");
    }
}

// ---- paragraph properties -----------------------------------------------------------------------------

const TaeParagraphAttributes& TaeRTFWriter::ParagraphAttributesOf(const TaeRawParagraph& P) {
    if (!OnGetParagraphAttribtues)
        return P.ParagraphAttributes();
    FParagraphCopy = P.ParagraphAttributes().Clone();
    OnGetParagraphAttribtues(this, P, *FParagraphCopy);
    return *FParagraphCopy;
}

void TaeRTFWriter::WriteParagraphProperties(const TaeRawParagraph& P) {
    const TaeParagraphAttributes* a = &ParagraphAttributesOf(P);
    if (P.WYSIWYGHidden())
        Word("ktparawysiwghidden");
    const std::pair<bool, std::pair<const char*, float>> margins[] = {
        {a->UsingDefaultMarginLeft(), {"li", a->GetMarginLeft()}},
        {a->UsingDefaultMarginTop(), {"sb", a->GetMarginTop()}},
        {a->UsingDefaultMarginRight(), {"ri", a->GetMarginRight()}},
        {a->UsingDefaultMarginBottom(), {"sa", a->GetMarginBottom()}},
    };
    for (const auto& [useDefault, margin] : margins)
        if (!useDefault)
            WordN(margin.first, PixelsToTwips(margin.second));
    if (a->GetSlideMarker())
        Word("ktslidemarker");
    if (!a->UsingDefaultListLevel())
        WordN("ktlistlevel", a->GetListLevel());
    if (!a->UsingDefaultListBulletType())
        WordN("ktbullettype", static_cast<int>(a->GetListBulletType()));
    if (!a->UsingDefaultBulletText())
        Destination("ktbullettext", RTFEscapeText(a->GetBulletText()));
    static const char* const alignments[] = {"ql", "qc", "qr"};
    Word(alignments[static_cast<int>(a->GetAlignment())]);
    if (a->UsingDefaultAlignment())
        Word("qdef");
    if (!a->UsingDefaultListIndexOverride())
        WordN("ktcrparalistindexstart", a->GetListIndexOverride());
    if (a->GetTemplateStyle() != 0)
        WordN("ktcrparatemplatestyle", a->GetTemplateStyle());
}

void TaeRTFWriter::WriteAutoSize(const TaeParagraphAttributes& A) {
    float factor = 1, baseLine = 0;
    int32_t style = 0;
    const bool inited = A.AutoSizeFactorExists(factor, baseLine, style);
    if (inited == FLastAutoSizeInited &&
        (!inited || (factor == FLastAutoSizeFactor && baseLine == FLastAutoSizeBaseLine &&
                     style == FLastAutoSizeTextStyle)))
        return;
    if (inited) {
        Destination("ktasfactor", FormatGeneral(factor));
        Destination("ktasbaseline", FormatGeneral(baseLine));
        WordN("ktastextstyle", style);
        FLastAutoSizeInited = true;
        FLastAutoSizeFactor = factor;
        FLastAutoSizeBaseLine = baseLine;
        FLastAutoSizeTextStyle = style;
    } else if (FLastAutoSizeInited) {
        // Clearing keeps the reader's base line and text style.
        Destination("ktasfactor", u"0");
        FLastAutoSizeInited = false;
        FLastAutoSizeFactor = 1;
    }
}

// The factor of the text is the last one read before it: written where a run's differs.
void TaeRTFWriter::WriteRunAutoSize(const TaeTextAttributes& A) {
    const bool inited = A.AutoSizeInited();
    const float factor = A.GetAutoSizeFactor();
    if (inited == FLastAutoSizeInited && (!inited || factor == FLastAutoSizeFactor))
        return;
    Destination("ktasfactor", inited ? FormatGeneral(factor) : u"0");
    FLastAutoSizeInited = inited;
    FLastAutoSizeFactor = inited ? factor : 1;
}

// ---- runs ---------------------------------------------------------------------------------------------

void TaeRTFWriter::WriteRuns(const TaeRawParagraph& P, int32_t StartPos, int32_t Count, bool EndWithSpace) {
    std::vector<std::u16string> tags{ImmutableTagNone};
    const TaeTextAttributes* previous = nullptr;
    const std::u16string& text = P.Text();
    for (int32_t pos = StartPos; pos < StartPos + Count; ++pos)
        WriteCharacter(P, pos, text[pos - 1], previous, tags);
    if (EndWithSpace)
        WriteCharacter(P, std::min(StartPos + Count, P.TextLength()), u' ', previous, tags);
    for (; tags.size() > 1; tags.pop_back())
        Literal(u"}");
}

void TaeRTFWriter::WriteTagChange(const TaeTextRunAttributes& Run, std::vector<std::u16string>& Tags) {
    if (Run.ImmutableGUID == Tags.back())
        return;
    if (Tags.size() > 1) {
        Tags.pop_back();
        Word("ktcrtexttag0");
    }
    if (Run.ImmutableGUID == ImmutableTagNone)
        return;
    Tags.push_back(Run.ImmutableGUID);
    if (Run.ImmutableType != TaeTextRunImmutableType::itTagText)
        return;
    Word("ktcrtexttag");
    if (!Run.TagGUID.empty())
        Destination("ktcrtagguid", RTFEscapeText(Run.TagGUID));
}

const TaeTextAttributes* TaeRTFWriter::RunAttributes(const TaeRawParagraph& P,
                                                     const TaeTextRunAttributes& Run) {
    if (!OnGetRunAttribtues)
        return Run.Attributes.get();
    auto copy = Run.Attributes->Clone();
    OnGetRunAttribtues(this, P, *copy);
    auto& slot = FAttributes[copy->AttributesHash()];
    if (!slot)
        slot = std::move(copy);
    return slot.get();
}

void TaeRTFWriter::WriteCharacter(const TaeRawParagraph& P, int32_t Pos, char16_t C,
                                  const TaeTextAttributes*& Previous, std::vector<std::u16string>& Tags) {
    const TaeTextRunAttributes& run = *P.GetRunAtPos(Pos);
    WriteTagChange(run, Tags);
    const TaeTextAttributes* a = RunAttributes(P, run);
    TaeTextAttributeVars withSize = a->NonDefaultAttributes() + TaeTextAttributeVars{TaeAttributeVar::avSize};
    if (!Previous) {
        Word("plain");
        WriteAttributes(*a, withSize);
    } else if (Previous == a) {
    } else if (Previous->GetTemplateStyle() == a->GetTemplateStyle()) {
        if (Previous->AttributesHash() != a->AttributesHash())
            WriteAttributes(*a, a->UnequalAttributes(*Previous));
    } else {
        Word("plain");
        WriteAttributes(*a, withSize + TaeTextAttributeVars{TaeAttributeVar::avTemplateStyle});
    }
    Previous = a;
    WriteRunAutoSize(*a);
    Text(C);
}

int32_t TaeRTFWriter::FontIndex(const TaeTextAttributes& A) {
    if (A.UsingDefFont())
        return 0;
    const auto it = std::find(FontList.begin(), FontList.end(), A.GetFont());
    if (it != FontList.end())
        return static_cast<int32_t>(it - FontList.begin()) + 1;
    FontList.push_back(A.GetFont());
    return static_cast<int32_t>(FontList.size());
}

void TaeRTFWriter::WriteAttributes(const TaeTextAttributes& A, TaeTextAttributeVars Set) {
    using V = TaeAttributeVar;
    if (Set.Contains(V::avTemplateStyle))
        WordN("ktcrtemplatestyle", std::max(0, A.GetTemplateStyle()));
    if (Set.Contains(V::avFont))
        WordN("f", FontIndex(A));
    if (Set.Contains(V::avSize)) {
        WordN("fs", 2 * int64_t{A.GetSizeIntRaw()});
        Destination("ktfsreal", FormatGeneral(A.GetSizeRaw()));
        Destination("ktfsdef", FormatGeneral(A.GetDefaultSize()));
        if (A.UsingDefSize())
            Word("ktfsauto");
    }
    if (Set.Contains(V::avColor))
        WordN("cf", A.UsingDefColor() ? 0 : ColorTable.GetColorIndex(A.GetColor()));
    if (Set.Contains(V::avBGColor))
        WordN("cb", A.UsingDefBGColor() ? 0 : ColorTable.GetColorIndex(A.GetBGColor()));
    if (Set.Contains(V::avAlpha))
        A.UsingDefAlpha() ? Word("kttxtalpha") : WordN("kttxtalpha", A.GetAlpha());
    WriteToggles(A, Set);
    WriteStroke(A, Set);
    WriteShadow(A, Set);
    if (Set.Contains(V::avRTFIgnoreSpelling))
        A.SpellingIgnored() ? Word("ktignorespelling") : Word("ktignorespelling0");
}

void TaeRTFWriter::WriteToggle(const TaeTextAttributes& A, TaeToggle T, const char* W, const char* NotWord) {
    if (A.UsingDefToggle(T))
        Word(std::string(W) + "0");
    else if (A.IsToggled(T))
        Word(W);
    else
        Word(std::string(W) + "0\\" + NotWord);
}

void TaeRTFWriter::WriteToggles(const TaeTextAttributes& A, TaeTextAttributeVars Set) {
    using V = TaeAttributeVar;
    if (Set.Contains(V::avBold))
        WriteToggle(A, TaeToggle::Bold, "b", "ktnotbold");
    if (Set.Contains(V::avItalic))
        WriteToggle(A, TaeToggle::Italic, "i", "ktnotitalic");
    if (Set.Contains(V::avStrikeThrough))
        WriteToggle(A, TaeToggle::StrikeThrough, "strike", "ktnotstrike");
    if (Set.Contains(V::avUnderline))
        WriteToggle(A, TaeToggle::Underline, "ul", "ktnotul");
    WriteScripts(A, Set);
}

// \nosupersub resets both scripts, so where it is needed the other script's explicit state is
// written again after it; \super and \sub leave the other script's Off state alone.
void TaeRTFWriter::WriteScripts(const TaeTextAttributes& A, TaeTextAttributeVars Set) {
    const bool super = Set.Contains(TaeAttributeVar::avSuperscript);
    const bool sub = Set.Contains(TaeAttributeVar::avSubscript);
    auto explicitWord = [&](TaeToggle T, const char* On, const char* Off) {
        if (!A.UsingDefToggle(T))
            Word(A.IsToggled(T) ? On : Off);
    };
    if ((super && A.UsingDefSuperscript()) || (sub && A.UsingDefSubscript())) {
        Word("nosupersub");
        explicitWord(TaeToggle::Superscript, "super", "ktnotsuper");
        explicitWord(TaeToggle::Subscript, "sub", "ktnotsub");
        return;
    }
    if (super)
        explicitWord(TaeToggle::Superscript, "super", "ktnotsuper");
    if (sub)
        explicitWord(TaeToggle::Subscript, "sub", "ktnotsub");
}

void TaeRTFWriter::WriteStroke(const TaeTextAttributes& A, TaeTextAttributeVars Set) {
    using V = TaeAttributeVar;
    if (Set.Contains(V::avStroke)) {
        if (A.UsingDefStrokeOn())
            Word("ktstroke0");
        else
            Word(A.IsStroked() ? "ktstroke" : "ktnotstroke");
    }
    if (Set.Contains(V::avStrokeColor))
        WordN("ktstrokecolor", A.UsingDefStrokeColor() ? 0 : ColorTable.GetColorIndex(A.GetStrokeColor()));
    if (Set.Contains(V::avStrokeAlpha))
        A.UsingDefStrokeAlpha() ? Word("ktstrokealpha") : WordN("ktstrokealpha", A.GetStrokeAlpha());
    if (Set.Contains(V::avStrokeWidth))
        A.UsingDefStrokeWidth() ? Word("ktstrokewidthf")
                                : Destination("ktstrokewidthf", FormatGeneral(A.GetStrokeWidthFactor()));
    if (Set.Contains(V::avStrokeJoin))
        A.UsingDefStrokeJoin() ? Word("ktstrokejoin")
                               : WordN("ktstrokejoin", static_cast<int>(A.GetStrokeJoin()));
    if (Set.Contains(V::avStrokePosition))
        A.UsingDefStrokePosition() ? Word("ktstrokepos")
                                   : WordN("ktstrokepos", static_cast<int>(A.GetStrokePosition()));
}

void TaeRTFWriter::WriteShadow(const TaeTextAttributes& A, TaeTextAttributeVars Set) {
    using V = TaeAttributeVar;
    if (Set.Contains(V::avShadow))
        WriteToggle(A, TaeToggle::Shadow, "shad", "ktnotshad");
    if (Set.Contains(V::avShadowColor))
        WordN("ktshadcolor", A.UsingDefShadowColor() ? 0 : ColorTable.GetColorIndex(A.GetShadowColor()));
    if (Set.Contains(V::avShadowAlpha))
        A.UsingDefShadowAlpha() ? Word("ktshadalpha") : WordN("ktshadalpha", A.GetShadowAlpha());
    if (Set.Contains(V::avShadowRadius))
        A.UsingDefShadowRadius() ? Word("ktshadradiusf")
                                 : Destination("ktshadradiusf", FormatGeneral(A.GetShadowRadiusFactor()));
    if (Set.Contains(V::avShadowAngle))
        A.UsingDefShadowAngle() ? Word("ktshadangle") : WordN("ktshadangle", A.GetShadowAngle());
    if (Set.Contains(V::avShadowOffset))
        A.UsingDefShadowOffset() ? Word("ktshadoffsf")
                                 : Destination("ktshadoffsf", FormatGeneral(A.GetShadowOffsetFactor()));
}

// ---- the whole output ---------------------------------------------------------------------------------

std::u16string TaeRTFWriter::RTF() const {
    std::u16string header = u"{\\rtf1\\ansi\\deff0\\ktcantorellia2\r\n{\\fonttbl{\\f0 Tahoma;}";
    for (size_t i = 0; i < FontList.size(); ++i)
        header += u"{\\f" + Ascii(std::to_string(i + 1)) + u" " + RTFEscapeText(FontList[i]) + u";}";
    header += u"}\r\n{\\colortbl ;";
    for (int32_t i = 1; i < ColorTable.ColorCount(); ++i) {
        const TColor c = ColorTable.Colors[i];
        header += Ascii("\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                        "\\blue" + std::to_string((c >> 16) & 0xFF) + ";");
    }
    header += u"}";
    if (!FSpellIgnoreAllWords.empty())
        header += u"\r\n{\\ktspellignoreallwords " + RTFEscapeText(ToCommaText(FSpellIgnoreAllWords)) + u"}";
    return header + RTFContent + u"\r\n}";
}

// ---- entry points -------------------------------------------------------------------------------------

std::u16string TaeRTFParser::TextDataToRTF(const TaeTextData& TextData) {
    TaeRTFWriter writer;
    writer.OnGetParagraphAttribtues = OnGetParagraphAttribtues;
    writer.OnGetRunAttribtues = OnGetRunAttribtues;
    writer.AddTextData(TextData);
    writer.SpellIgnoreAllWords() = TextData.SpellIgnoreAllWords();
    return writer.RTF();
}

std::u16string TextDataRTF(const TaeTextData& TextData) {
    return TaeRTFParser().TextDataToRTF(TextData);
}
