#pragma once
// TaeRTFParser: reads the system's RTF dialect, its older forms and ordinary RTF from other
// programs into a text document, and hands documents to the writer. Reading never rejects input:
// unknown words are ignored, surplus "}" dropped, missing "}" closed at the end. RTF arrives
// from the clipboard, stored slides and archives, so every count and number from the input is
// bounded: the group depth is capped, skips stop at the end of the input, and only finite decimal
// numbers count. One parser serves one conversion at a time; its remembered auto-size values
// carry from one call to the next.
#include "richtext/model/KT.AdvEditTextData.h"
#include "richtext/rtf/KT.AdvEditRTF.Tables.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TaeGetParagraphAttributesEvent = std::function<void(void* Sender, const TaeRawParagraph& Paragraph,
                                                          TaeParagraphAttributes& ParagraphAttributes)>;
using TaeGetRunAttributesEvent =
    std::function<void(void* Sender, const TaeRawParagraph& Paragraph, TaeTextAttributes& RunAttributes)>;

enum class TRTFParseDest : uint8_t {
    pdDocument,
    pdCustom,
    pdFontTable,
    pdColorTable,
    pdInfo,
    pdStyleSheet,
    pdIgnoreAllWords,
    pdRealFontSize,
    pdDefFontSize,
    pdStrokeWidth,
    pdShadowRadius,
    pdShadowOffset,
    pdStrokeWidthFactor,
    pdShadowRadiusFactor,
    pdShadowOffsetFactor,
    pdAutoSizeFactor,
    pdAutoSizeBaseLine,
    pdBulletText,
    pdTagGUID
};

struct TRTFParseState {
    std::unique_ptr<TaeTextAttributes> TextAttributes;
    TaeTextRunImmutableType ImmutableType = TaeTextRunImmutableType::itNone;
    std::u16string ImmutableGUID;
    std::u16string TagGUID;
    int32_t DefaultFontIndex = 0;
    TRTFParseDest Destination = TRTFParseDest::pdDocument;
    int32_t UnicodeSkipChars = 1;
    uint32_t ANSICodePage = 1252;
    bool Ignore = false;
};

// Groups nested deeper than this are counted and matched without a state of their own.
inline constexpr int32_t RTFMaxGroupDepth = 1000;
// Font sizes read above this many points are read as this size: past it no text fits an output,
// and a size near a type's limit overflows the font units computed from it.
inline constexpr float RTFMaxFontSize = 1638.0f;

class TaeRTFParser {
public:
    TaeRTFParser();
    ~TaeRTFParser();

    // Clears TextData and fills it with whatever it can read. False without a document, and
    // when the input is no RTF at all (it does not open with "{\rtf" after white space): the
    // document then holds the input read leniently, for the callers that read stored values so,
    // while a caller taking outside data (a paste) refuses it.
    bool RTFToTextData(std::u16string_view RTF, TaeTextData* TextData,
                       const TaeTextAttributes* DefaultTextAttributes = nullptr,
                       const TaeParagraphAttributes* DefaultParagraphAttributes = nullptr);
    std::u16string TextDataToRTF(const TaeTextData& TextData);

    TaeGetParagraphAttributesEvent OnGetParagraphAttribtues;
    TaeGetRunAttributesEvent OnGetRunAttribtues;

    // The input characters the last conversion read (each about once: reading stays linear).
    size_t ScannedCharacters() const { return FScannedCharacters; }

private:
    class TReading;
    friend class TReading;

    bool FLastAutoSizeInited = false;
    double FLastAutoSizeFactor = 1;
    double FLastAutoSizeBaseLine = 0;
    int32_t FLastAutoSizeTextStyle = 0;
    size_t FScannedCharacters = 0;
};

// The input opens with "{\rtf" (after a byte-order mark and white space).
bool IsRTFText(std::u16string_view Text);
std::u16string PlainTextToRTF(std::u16string_view Text);
bool RTFToStringList(std::u16string_view RTF, std::vector<std::u16string>& List);
std::u16string RTFToPlainText(std::u16string_view RTF, bool JoinWithSpaces);

// The document's RTF (a writer per call) and reading RTF into it (a value that is no RTF is read
// as text).
std::u16string TextDataRTF(const TaeTextData& TextData);
void SetTextDataRTF(TaeTextData& TextData, std::u16string_view RTF);
