/*
 * Keeps a document as one vector of uniquely owned paragraphs and builds addressing, editing,
 * querying and scaling on top of it. Callers work with document-wide positions, and the position
 * methods, with the private Locate behind them, translate between those and a paragraph plus an
 * inner position. Text comes in through SetText, InsertText and InsertTextData and goes out
 * through Text, TextPlain, TextSpan or CopySection. Choices left to the owner, such as resolving a
 * template style, go through std::function members that start out empty. Pointers and references
 * handed out for paragraphs do not own them, so deleting a paragraph ends their use.
 */
#pragma once
// TaeTextData: the in-memory form of every piece of rich text: an ordered list of paragraphs it
// owns. Positions are 1-based over the whole document in paragraph order and count every
// stored character, each paragraph's separator included. A new or cleared document has no
// paragraph. Not thread-safe: owners that share a document lock around every access.
#include "base/containers/KT.Int32List.h"
#include "richtext/model/KT.AdvEditTextData.Paragraph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Declared ahead because the callback types below take a TaeTextData pointer before the class is
// defined.
class TaeTextData;

using TaeOnResolveTemplateStyle = std::function<int32_t(
    TaeTextData* Sender, int32_t ListLevel, int32_t ParaStyle, int32_t TemplateStyle, void* Data)>;
using TaeOnNewDefaultParagraph =
    std::function<void(TaeTextData* Sender, std::unique_ptr<TaeRawParagraph>& Paragraph)>;
using TaeOnCombineUIDs =
    std::function<void(TaeTextData* Sender, const std::u16string& UID1, const std::u16string& UID2)>;
using TaeOnTokenAdd = std::function<bool(TaeTextData* Sender, const std::u16string& ResourceID,
                                         const std::u16string& UID, const std::u16string& CurrentText)>;

// Tells NewParagraph where the attributes of the added paragraph come from; the optional source
// pointers of that method default to null.
enum class TaeNewParagraphUseAttribute : uint8_t { paPrior, paNext, paNew };

// One run together with its place in the document. A fresh record has null pointers and zeros, and
// 0 is not a valid 1-based document position, so fill it before use. The paragraph pointer does
// not own its target: keep the record no longer than the paragraph it names.
struct TaeTextDataRunDetail {
    PaeTextRunAttributes RunAttribPtr = nullptr;
    TaeRawParagraph* RawParagraph = nullptr;
    int32_t ParagraphIndex = 0;
    int32_t RunTextLength = 0;
    int32_t ParagraphRunIndex = 0;
    int32_t OffsetInTextData = 0;
    int32_t OffsetInParagraph = 0;

    // Returns its own string, so the text stays usable after the run changes or goes away.
    std::u16string RunText() const;
};
using TaeTextDataRunDetailArray = std::vector<TaeTextDataRunDetail>;

class TaeTextData {
public:
    // Leaves the paragraph vector empty, so ParagraphCount() is 0 until text or a paragraph is
    // added.
    TaeTextData() = default;
    // Copying goes through Clone or Assign instead, since the paragraphs are held by unique_ptr.
    // Deleting the copy operations also keeps the compiler from generating moves, which is why
    // TaeTextDataArray stores pointers to documents and not documents.
    TaeTextData(const TaeTextData&) = delete;
    TaeTextData& operator=(const TaeTextData&) = delete;

    void Assign(const TaeTextData& Source, bool KeepSpellingAttributes);
    std::unique_ptr<TaeTextData> Clone() const;
    void Clear();
    // Gives the caller a new document to own, while CopySection writes into one the caller already
    // has.
    std::unique_ptr<TaeTextData> NewTextDataFromSection(int32_t TextPosFirst, int32_t TextPosLast,
                                                        bool ForDragDrop) const;
    void CopySection(int32_t TextPosFirst, int32_t TextPosLast, TaeTextData& TargetTextData,
                     bool ForDragDrop) const;

    // ---- properties
    int32_t ParagraphCount() const { return static_cast<int32_t>(FParagraphs.size()); }
    // The method is const but the reference is not: a const document still lets its paragraphs be
    // modified. Code that relies on const for read-only access must not change anything through
    // this reference.
    TaeRawParagraph& Paragraph(int32_t Index) const;
    bool ExternalFormattedTextSource() const { return FExternalFormattedTextSource; }
    void SetExternalFormattedTextSource(bool V);
    int32_t Version() const { return FVersion; }
    void SetVersion(int32_t V) { FVersion = V; }
    // Hands out the set itself, so callers add and remove words without the document noticing.
    // Being a std::set of strings, it drops duplicates and treats words that differ in case as
    // different.
    std::set<std::u16string>& SpellIgnoreAllWords() { return FSpellIgnoreAllWords; }
    const std::set<std::u16string>& SpellIgnoreAllWords() const { return FSpellIgnoreAllWords; }
    bool IsEmptyText() const;
    int32_t TextLength() const;
    int32_t TextDataLength() const { return TextLength(); }
    std::u16string Text() const;
    void SetText(std::u16string_view Value);
    std::u16string TextPlain() const;
    // Plain and stored text share one setter; the two forms differ only in how they are read back.
    void SetTextPlain(std::u16string_view Value) { SetText(Value); }
    // Builds the complete plain string just to measure it, so keep the result instead of calling
    // this in a loop. It counts UTF-16 units, and need not equal TextLength().
    int32_t TextPlainLength() const { return static_cast<int32_t>(TextPlain().size()); }
    bool StartsWithParaSeparator() const;
    bool EndsWithParaSeparator() const;
    bool ContainsParaSeparator() const;
    // The handler receives the unique_ptr by reference, so it can alter the paragraph or put
    // another one in its place. Like the two hooks below it is empty until assigned, and calling
    // an empty std::function throws, so test it first.
    TaeOnNewDefaultParagraph OnNewDefaultParagraph;
    TaeOnResolveTemplateStyle OnResolveTemplateStyle;
    TaeOnCombineUIDs OnCombineUIDs;

    // ---- positions
    int32_t CharIndexForParagraph(int32_t P) const;
    // With two paragraphs of 4 and 6 stored characters, separators included, positions 1 to 4
    // belong to the first and 5 to 10 to the second.
    int32_t ParagraphAtCharIndex(int32_t I) const;
    int32_t GetIndexInParagraph(int32_t I) const;
    int32_t GetCharIndex(int32_t P, int32_t K) const;
    char16_t GetCharAtIndex(int32_t I) const;

    // ---- paragraph list
    TaeRawParagraph* NewParagraph(int32_t InsertIndex, TaeNewParagraphUseAttribute UseAttributes,
                                  const TaeParagraphAttributes* SourceAttributesParagraph = nullptr,
                                  const TaeTextAttributes* SourceAttributesText = nullptr);
    // Takes over ownership: the caller has to std::move the pointer in and is left with null, so
    // fetch a raw pointer beforehand if the paragraph is still needed.
    void InsertParagraph(int32_t InsertIndex, std::unique_ptr<TaeRawParagraph> Paragraph);
    void AppendCopyOfParagraph(const TaeRawParagraph& SourceParagraph);
    void AppendParagraphCopies(const TaeTextData& SourceTextData);
    bool AddWYSIWYGParagraphIfNeeded();
    int32_t SplitParagraphAtCharIndex(int32_t CharIndex, bool NewParagraphAsNewLine);
    void ConcatenateFollowingParagraph(int32_t ParagraphIndex, bool EndOfParagraph);
    void MergeAllParagraphsToSingleLine();
    void DeleteParagraph(int32_t Index);

    // ---- text
    void InsertText(std::u16string_view Text, int32_t Index, bool UseLeftAttribute,
                    const TaeTextAttributes* SourceAttributes);
    void AppendText(std::u16string_view Text, const TaeTextAttributes* SourceAttributes) {
        // One past the last character is the append position: 11 for a document of 10 characters,
        // 1 for an empty one. The left attribute is asked for because nothing stands to the right
        // of that position.
        InsertText(Text, TextLength() + 1, true, SourceAttributes);
    }
    void AppendTextNoLineParse(std::u16string_view Text, const TaeTextAttributes* SourceAttributes);
    void DeleteText(int32_t Index, int32_t Count, bool KeepEndOfParagraph);
    void InsertTextData(const TaeTextData& SourceTextData, int32_t Index, bool KeepLastParagraph,
                        bool ModifyInsertedAttributes, const TaeTextAttributes* AttributesAtInsertPoint,
                        bool KeepParagraphWithSeparator);
    bool ForceSpaced(int32_t Pos);

    // ---- immutable tags
    void InsertImmutable(TaeTextRunImmutableType ImmutableType, std::u16string_view TagCaption,
                         std::u16string_view TagGUID, int32_t Index, int32_t& InsertLength,
                         bool UseLeftAttribute, const TaeTextAttributes* TextAttributes);
    void AppendImmutable(TaeTextRunImmutableType ImmutableType, std::u16string_view TagCaption,
                         std::u16string_view TagGUID, const TaeTextAttributes* TextAttributes);
    bool ReplaceImmutableTag(int32_t StartPos, int32_t Count, std::u16string_view NewText,
                             std::u16string_view TagGUID, bool FormatAsCaption, bool KeepImmutable);
    void SetSpanImmutable(int32_t CharPosFirst, int32_t Count, TaeTextRunImmutableType ImmutableType,
                          std::u16string_view TagGUID);
    void ValidateImmutableTagSpans();
    bool PopulateTokenGUIDs(const std::u16string& ResourceID, const TaeOnTokenAdd& AddTokenDataCallBack);

    // ---- queries
    TaeTextAttributes* GetAttributesAtPos(int32_t Pos) const;
    PaeTextRunAttributes GetRunAtPos(int32_t Pos) const;
    PaeTextRunAttributes GetRunAtPos2(int32_t Pos, int32_t& ParagraphIndex,
                                      int32_t& ParagraphInternalRunIndex) const;
    bool IsCharIndexPastParagraphDelimiterStart(int32_t Index) const;
    bool IsPartialParagraph(int32_t CharPosFirst, int32_t CharPosLast) const;
    bool IsParaSeparatorInSelection(int32_t SelTextStart, int32_t SelTextEnd) const;
    std::u16string TextSpan(int32_t CharPosFirst, int32_t CharPosLast, bool ForDragDrop) const;
    std::u16string TextSpanPlain(int32_t CharPosFirst, int32_t CharPosLast, bool ForDragDrop) const;
    void GetAllRunDetails(TaeTextDataRunDetailArray& RunDetailList) const;
    // Not const, unlike GetAllRunDetails, so it needs a document the caller may modify.
    TaeTextDataRunDetailArray DetailedModificationRunArray(int32_t StartCharPos, int32_t Count);
    std::vector<TaeTextAttributes*> AttributeModificationRunArray(int32_t StartCharPos, int32_t Count);
    void SaveToStringList(std::vector<std::u16string>& StringList) const;
    // The list belongs to the caller and is freed with the returned pointer.
    std::unique_ptr<TktInt32List> GetAttributesDefaultTemplateList();

    // ---- defaults by template style
    void SetDefaultParaAttributes(const TaeParagraphAttributes& SourceAttributes, int32_t TemplateStyle,
                                  void* Data);
    void SetDefaultTextAttributes(const TaeTextAttributes& SourceAttributes, int32_t TemplateStyle,
                                  void* Data);
    void SetDefaultAttributesForParagraph(TaeRawParagraph& Paragraph,
                                          const TaeParagraphAttributes* ParaAttributes,
                                          const TaeTextAttributes* TextAttributes, int32_t TemplateStyle,
                                          void* Data);

    // ---- scale and auto-size
    void ReScale(float ScaleAdjustment);
    void UnScale();
    void FixScaleFactor();
    float GetConsistentScaleFactor() const;
    void GetScaleMinMax(float& MinScale, float& MaxScale) const;
    float GetMaxRealFontSize() const;
    void GetFontSizeIntMinMax(int32_t& Min, int32_t& Max) const;
    // The bounds are float in spite of the name; GetFontSizeIntMinMax is the whole-number
    // counterpart.
    void GetFontSizeDoubleMinMax(float& MinSize, float& MaxSize) const;
    bool AutoSizeFactorExists(float& AutoSizeFactor, float& BaseLine, int32_t& TextStyle) const;
    void SetAutoSizeFactor(float AutoSizeFactor, float BaseLine, int32_t TextStyle);
    void ClearAutoSizeFactor();
    bool CanReAutoSize(int32_t TemplateStyle) const;
    bool FontSizeBaseLineExists(float BaseLine, int32_t TemplateStyle) const;
    bool GetFontSizeBaseLine(int32_t TextStyle, float& BaseLine, float& AutoAdjustFactor) const;

    bool ClearMisspellings();
    void CombineIdenticalAttribRuns();
    // Hash is both input and output: the caller seeds it once and passes the same variable on to
    // chain several objects into one value. Comparable hashes need the same seed and the same
    // order.
    void UpdateFNVHash(uint32_t& Hash) const;

private:
    // TemplateStyle comes first here but after ListLevel and ParaStyle in OnResolveTemplateStyle.
    // All of them are int32_t, so a swapped argument compiles without complaint.
    int32_t ResolveStyle(int32_t TemplateStyle, int32_t ListLevel, int32_t ParaStyle, int32_t Style,
                         void* Data);
    // Paragraph index and inner position of a document position.
    std::pair<int32_t, int32_t> Locate(int32_t I) const;

    bool FExternalFormattedTextSource = false;
    // SetVersion stores whatever it is given, without a range check.
    int32_t FVersion = 2;
    // Because the elements are pointers, a paragraph keeps its address when the vector grows or
    // others are inserted. Raw pointers such as TaeTextDataRunDetail::RawParagraph rely on that,
    // and end with the paragraph's removal.
    std::vector<std::unique_ptr<TaeRawParagraph>> FParagraphs;
    std::set<std::u16string> FSpellIgnoreAllWords;
};

using TaeTextDataArray = std::vector<std::unique_ptr<TaeTextData>>;
