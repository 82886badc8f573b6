#pragma once
// TaeRTFWriter: writes the RTF dialect from whole documents, ranges of a document and single
// paragraphs. The body is collected as paragraphs are added; the header (font and colour tables,
// ignore-all words) is built when RTF is read, since writing the body fills the tables.
#include "richtext/rtf/KT.AdvEditRTF.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TaeRTFWriter {
public:
    TaeRTFWriter();

    void AddTextData(const TaeTextData& TextData);
    void AddTextData(const TaeTextData& TextData, int32_t TextPosFirst, int32_t TextPosLast,
                     bool EndWithSpace);
    void AddParagraph(const TaeRawParagraph& RawParagraph) {
        AddParagraph(RawParagraph, 1, RawParagraph.TextLength());
    }
    void AddParagraph(const TaeRawParagraph& RawParagraph, int32_t StartPos, int32_t Count);
    void AddParagraphAuto(const TaeRawParagraph& RawParagraph, int32_t StartPos, int32_t Count,
                          bool EndWithSpace);
    std::u16string RTF() const;

    std::set<std::u16string>& SpellIgnoreAllWords() { return FSpellIgnoreAllWords; }
    TaeGetParagraphAttributesEvent OnGetParagraphAttribtues;
    TaeGetRunAttributesEvent OnGetRunAttribtues;

private:
    void AddRange(const TaeRawParagraph& P, int32_t StartPos, int32_t Count, bool Open, bool Close,
                  bool EndWithSpace);
    void WriteParagraphProperties(const TaeRawParagraph& P);
    void WriteAutoSize(const TaeParagraphAttributes& A);
    void WriteRunAutoSize(const TaeTextAttributes& A);
    // The attributes to write for P (a copy when OnGetParagraphAttribtues changes them).
    const TaeParagraphAttributes& ParagraphAttributesOf(const TaeRawParagraph& P);
    void WriteRuns(const TaeRawParagraph& P, int32_t StartPos, int32_t Count, bool EndWithSpace);
    void WriteCharacter(const TaeRawParagraph& P, int32_t Pos, char16_t C, const TaeTextAttributes*& Previous,
                        std::vector<std::u16string>& Tags);
    void WriteTagChange(const TaeTextRunAttributes& Run, std::vector<std::u16string>& Tags);
    const TaeTextAttributes* RunAttributes(const TaeRawParagraph& P, const TaeTextRunAttributes& Run);
    void WriteAttributes(const TaeTextAttributes& A, TaeTextAttributeVars Set);
    void WriteToggles(const TaeTextAttributes& A, TaeTextAttributeVars Set);
    void WriteScripts(const TaeTextAttributes& A, TaeTextAttributeVars Set);
    void WriteStroke(const TaeTextAttributes& A, TaeTextAttributeVars Set);
    void WriteShadow(const TaeTextAttributes& A, TaeTextAttributeVars Set);
    void WriteToggle(const TaeTextAttributes& A, TaeToggle T, const char* Word, const char* NotWord);
    // A control word: the delimiter is pending after it.
    void Word(std::string_view W);
    void WordN(std::string_view W, int64_t N);
    // A private destination with its value: no delimiter after the closing brace.
    void Destination(std::string_view W, std::u16string_view Value);
    void Literal(std::u16string_view S, bool DelimiterAfter = false);
    void Text(char16_t C);
    int32_t FontIndex(const TaeTextAttributes& A);

    TaeRTFColorTable ColorTable;
    std::vector<std::u16string> FontList;
    std::u16string RTFContent;
    const std::u16string ImmutableTagNone = EmptyGUIDString;
    std::set<std::u16string> FSpellIgnoreAllWords;
    std::map<uint32_t, std::unique_ptr<TaeTextAttributes>> FAttributes;
    bool FLastDelim = false;
    std::unique_ptr<TaeParagraphAttributes> FParagraphCopy;
    bool FLastAutoSizeInited = false;
    double FLastAutoSizeFactor = 1;
    double FLastAutoSizeBaseLine = 0;
    int32_t FLastAutoSizeTextStyle = 0;
};
