#pragma once
// TaeRawParagraph: one paragraph of a rich-text document: its characters as one UTF-16 string,
// the attribute runs over them and one set of paragraph attributes. Positions are 1-based.
//
// Invariant: after every change made through these operations the text ends with exactly one
// U+2029 and holds no other (FixParaSeparator). Only RemoveParaSeparator leaves a paragraph
// without it; the next change gives it back. A paragraph always has at least one run. TAB is
// never stored: every insertion turns it into a space.
//
// Appends repair the separator only from the old end on, so building a long paragraph piece by
// piece stays linear.
#include "richtext/model/KT.AdvEditAttributes.Para.h"
#include "richtext/model/KT.AdvEditAttributes.Runs.h"

#include <cstdint>
#include <memory>
#include <string>

class TaeRawParagraph {
public:
    // Takes OwnRunList (one default run when it is null or empty) and copies the paragraph
    // attributes.
    static std::unique_ptr<TaeRawParagraph> Create(std::u16string_view RawText,
                                                   std::unique_ptr<TaeTextRunAttributeList> OwnRunList,
                                                   const TaeParagraphAttributes* SourceParagraphAttributes);
    // The single separator in one run with a copy of the text attributes (defaults when null).
    static std::unique_ptr<TaeRawParagraph> Create(const TaeTextAttributes* SourceTextAttributes,
                                                   const TaeParagraphAttributes* SourceParagraphAttributes);
    // A copy of text, runs, paragraph attributes, AsNewline and WYSIWYGHidden; misspelling marks
    // cleared unless kept. Without a source: one run with default attributes.
    static std::unique_ptr<TaeRawParagraph> Create(const TaeRawParagraph* CopySource,
                                                   bool KeepSpellingAttributes);
    std::unique_ptr<TaeRawParagraph> Clone() const { return Create(this, false); }

    // ---- text and runs
    const std::u16string& Text() const { return FRawText; }
    std::u16string TextNoObjs() const;
    int32_t TextLength() const { return static_cast<int32_t>(FRawText.size()); }
    int32_t RunCount() const { return FRunAttributeList->RunCount(); }
    std::u16string RunText(int32_t I) const;
    int32_t RunOffset(int32_t I) const { return FRunAttributeList->GetRunOffset(I); }
    int32_t RunLength(int32_t I) const;
    TaeTextAttributes* RunAttributes(int32_t I) const { return FRunAttributeList->GetRunAttributes(I); }
    PaeTextRunAttributes RunPtr(int32_t I) const { return FRunAttributeList->GetRunPtr(I); }
    TaeTextRunAttributeList& RunAttributeList() const { return *FRunAttributeList; }
    TaeParagraphAttributes& ParagraphAttributes() const { return *FParagraphAttributes; }
    PaeTextRunAttributes GetRunAtPos(int32_t Pos) const { return FRunAttributeList->GetRunAtOffset(Pos); }
    int32_t GetRunIndexAtPos(int32_t Pos) const { return FRunAttributeList->GetRunIndexAtOffset(Pos); }
    TaeTextAttributes* GetAttributesAtPos(int32_t Pos) const {
        return FRunAttributeList->GetAttributesAtOffset(Pos);
    }
    TaeTextAttributes* GetFirstRunAttribute() const { return FRunAttributeList->GetFirstRunAttributes(); }
    TaeTextAttributes* GetLastRunAttribute() const { return FRunAttributeList->GetLastRunAttributes(); }

    bool AsNewline() const { return FAsNewline; }
    void SetAsNewline(bool V) { FAsNewline = V; }
    bool OutlineHidden() const { return FOutlineHidden; }
    void SetOutlineHidden(bool V) { FOutlineHidden = V; }
    bool WYSIWYGHidden() const { return FWYSIWYGHidden; }
    void SetWYSIWYGHidden(bool V) { FWYSIWYGHidden = V; }
    const std::u16string& UID() const { return FParagraphAttributes->GetUID(); }
    void SetUID(std::u16string_view V) { FParagraphAttributes->SetUID(V); }
    const std::u16string& UID2() const { return FParagraphAttributes->GetUID2(); }
    void SetUID2(std::u16string_view V) { FParagraphAttributes->SetUID2(V); }
    bool TitleFlag() const { return FParagraphAttributes->GetTitleFlag(); }
    void SetTitleFlag(bool V) { FParagraphAttributes->SetTitleFlag(V); }
    int64_t Rev() const { return FParagraphAttributes->GetRev(); }
    void SetRev(int64_t V) { FParagraphAttributes->SetRev(V); }

    // ---- queries
    bool EmptyParagraph() const;
    bool EmptyParagraphOrOnlySpaces() const;
    bool StartsWithParaSeparator() const;
    bool EndsWithParaSeparator() const;
    bool ContainsParaSeparator() const;

    // ---- text changes
    void AppendText(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                    bool ForceNonImmutable);
    void AppendText(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                    TaeTextRunImmutableType ImmutableType, std::u16string_view ImmutableGUID,
                    std::u16string_view TagGUID);
    void AppendTextFromParagraph(const TaeRawParagraph& SourceParagraph);
    void InsertText(std::u16string_view Text, int32_t Index, bool UseLeftAttribute,
                    const TaeTextAttributes* SourceAttributes, bool ForceNonImmutable);
    void DeleteText(int32_t Index, int32_t Count);
    // Removes every Value but one that is the last character.
    void RemoveText(char16_t Value);
    // True when the paragraph held nothing but its separator.
    bool RemoveParaSeparator();
    void RemoveParaLineSeparators();
    void FixParaSeparator() { FixParaSeparatorFrom(0); }
    void SplitRun(int32_t Index) { FRunAttributeList->Split(Index); }
    // The tail from Index on as a new paragraph for the caller to insert.
    std::unique_ptr<TaeRawParagraph> SplitParagraph(int32_t Index);
    // Puts the U+FFFC brackets around tag captions read without them.
    void ValidateImmutableTagSpans();

    // ---- attribute forwarding
    void SetFontSize(float Value) { FRunAttributeList->SetFontSize(Value); }
    void SetScaleFactor(float Value);
    void ReScale(float ScaleAdjustment);
    void UnScale();
    void SetTemplateStyleNo(int32_t TemplateStyleNo);
    void SetDefaultParagraphAttributes(const TaeParagraphAttributes& SourceAttributes) {
        FParagraphAttributes->AssignAsDefaults(SourceAttributes);
    }
    void CopyDefaultTextAttributesFromDefaults(const TaeTextAttributes& SourceAttributes) {
        FRunAttributeList->CopyDefaultTextAttributesFromDefaults(SourceAttributes);
    }
    void AssignTextAttributesForPaste(const TaeTextAttributes& SourceAttributes) {
        FRunAttributeList->AssignTextAttributesForPaste(SourceAttributes);
    }
    void ClearFontAttributes() { FRunAttributeList->ClearFontAttributes(); }
    void CombineIdenticalAttribRuns() { FRunAttributeList->CombineIdenticalAttribRuns(); }
    bool ClearMisspellings() { return FRunAttributeList->ClearMisspellings(); }
    bool AutoSizeFactorExists(float& AutoSizeFactor, float& BaseLine, int32_t& TextStyle) const {
        return FParagraphAttributes->AutoSizeFactorExists(AutoSizeFactor, BaseLine, TextStyle);
    }
    void SetAutoSizeFactor(float AutoSizeFactor, float BaseLine, int32_t TextStyle);
    void ClearAutoSizeFactor();

    void UpdateFNVHash(uint32_t& Hash) const;

private:
    TaeRawParagraph();
    // Separator repair that looks for stray separators only from the 0-based position From on.
    void FixParaSeparatorFrom(size_t From);
    void AppendCore(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                    bool ForceNonImmutable);
    void DeleteRaw(int32_t Index, int32_t Count);
    void InsertMarker(int32_t Pos, bool JoinLeft);

    std::u16string FRawText;
    std::unique_ptr<TaeTextRunAttributeList> FRunAttributeList;
    std::unique_ptr<TaeParagraphAttributes> FParagraphAttributes;
    bool FAsNewline = false;
    bool FOutlineHidden = false;
    bool FWYSIWYGHidden = false;
};
