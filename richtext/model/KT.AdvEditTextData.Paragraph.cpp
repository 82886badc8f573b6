// Paragraphs of a text document.
#include "richtext/model/KT.AdvEditTextData.Paragraph.h"

#include "richtext/model/KT.AdvEditHash.h"
#include "richtext/model/KT.AdvEditUtils.h"

#include <algorithm>

namespace {

std::u16string TabsAsSpaces(std::u16string_view Text) {
    std::u16string result(Text);
    std::replace(result.begin(), result.end(), u'\t', u' ');
    return result;
}

bool IsParaOrLineSeparator(char16_t C) {
    return C == ParagraphSeparator || C == LineSeparator;
}

} // namespace

TaeRawParagraph::TaeRawParagraph()
    : FRunAttributeList(std::make_unique<TaeTextRunAttributeList>()),
      FParagraphAttributes(std::make_unique<TaeParagraphAttributes>()) {}

std::unique_ptr<TaeRawParagraph>
TaeRawParagraph::Create(std::u16string_view RawText, std::unique_ptr<TaeTextRunAttributeList> OwnRunList,
                        const TaeParagraphAttributes* SourceParagraphAttributes) {
    std::unique_ptr<TaeRawParagraph> p(new TaeRawParagraph());
    if (OwnRunList)
        p->FRunAttributeList = std::move(OwnRunList);
    if (p->FRunAttributeList->RunCount() == 0)
        p->FRunAttributeList->AddRunToEnd(1, nullptr);
    if (SourceParagraphAttributes)
        SourceParagraphAttributes->AssignTo(*p->FParagraphAttributes);
    p->FRawText = TabsAsSpaces(RawText);
    p->FixParaSeparator();
    return p;
}

std::unique_ptr<TaeRawParagraph>
TaeRawParagraph::Create(const TaeTextAttributes* SourceTextAttributes,
                        const TaeParagraphAttributes* SourceParagraphAttributes) {
    std::unique_ptr<TaeRawParagraph> p(new TaeRawParagraph());
    p->FRunAttributeList->AddRunToEnd(1, SourceTextAttributes);
    if (SourceParagraphAttributes)
        SourceParagraphAttributes->AssignTo(*p->FParagraphAttributes);
    p->FRawText = std::u16string(1, ParagraphSeparator);
    return p;
}

std::unique_ptr<TaeRawParagraph> TaeRawParagraph::Create(const TaeRawParagraph* CopySource,
                                                         bool KeepSpellingAttributes) {
    std::unique_ptr<TaeRawParagraph> p(new TaeRawParagraph());
    if (!CopySource) {
        p->FRunAttributeList->AddRunToEnd(1, nullptr);
    } else {
        p->FRawText = CopySource->FRawText;
        p->FRunAttributeList = std::make_unique<TaeTextRunAttributeList>(CopySource->FRunAttributeList.get());
        CopySource->FParagraphAttributes->AssignTo(*p->FParagraphAttributes);
        p->FAsNewline = CopySource->FAsNewline;
        p->FWYSIWYGHidden = CopySource->FWYSIWYGHidden;
        if (!KeepSpellingAttributes)
            p->ClearMisspellings();
    }
    p->FixParaSeparator();
    return p;
}

// ---- queries --------------------------------------------------------------------------------------

std::u16string TaeRawParagraph::TextNoObjs() const {
    std::u16string result;
    result.reserve(FRawText.size());
    std::copy_if(FRawText.begin(), FRawText.end(), std::back_inserter(result),
                 [](char16_t C) { return C != ObjectReplacementChar; });
    return result;
}

int32_t TaeRawParagraph::RunLength(int32_t I) const {
    if (I == RunCount() - 1)
        return TextLength() - RunOffset(I) + 1;
    return RunOffset(I + 1) - RunOffset(I);
}

std::u16string TaeRawParagraph::RunText(int32_t I) const {
    const int32_t offset = RunOffset(I);
    if (offset <= 0 || offset > TextLength())
        return {};
    return FRawText.substr(offset - 1, std::max(0, RunLength(I)));
}

bool TaeRawParagraph::EmptyParagraph() const {
    return std::all_of(FRawText.begin(), FRawText.end(), IsParaOrLineSeparator);
}

bool TaeRawParagraph::EmptyParagraphOrOnlySpaces() const {
    return std::all_of(FRawText.begin(), FRawText.end(),
                       [](char16_t C) { return C == u' ' || C == u'\u00A0' || IsParaOrLineSeparator(C); });
}

bool TaeRawParagraph::StartsWithParaSeparator() const {
    return !FRawText.empty() && FRawText.front() == ParagraphSeparator;
}

bool TaeRawParagraph::EndsWithParaSeparator() const {
    return !FRawText.empty() && FRawText.back() == ParagraphSeparator;
}

bool TaeRawParagraph::ContainsParaSeparator() const {
    return FRawText.find(ParagraphSeparator) != std::u16string::npos;
}

// ---- text changes ---------------------------------------------------------------------------------

void TaeRawParagraph::DeleteRaw(int32_t Index, int32_t Count) {
    FRawText.erase(Index - 1, Count);
    FRunAttributeList->Delete(Index, Count, TextLength());
}

void TaeRawParagraph::FixParaSeparatorFrom(size_t From) {
    while (TextLength() >= 2 && FRawText[FRawText.size() - 1] == ParagraphSeparator &&
           FRawText[FRawText.size() - 2] == ParagraphSeparator)
        DeleteRaw(TextLength(), 1);
    for (size_t at = FRawText.find(ParagraphSeparator, From);
         at != std::u16string::npos && at + 1 < FRawText.size(); at = FRawText.find(ParagraphSeparator, at))
        DeleteRaw(static_cast<int32_t>(at) + 1, 1);
    if (!EndsWithParaSeparator())
        AppendCore(std::u16string_view(&ParagraphSeparator, 1), nullptr, true);
}

void TaeRawParagraph::AppendCore(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                                 bool ForceNonImmutable) {
    PaeTextRunAttributes last = FRunAttributeList->GetLastRun();
    const bool attributesDiffer = SourceAttributes && !SourceAttributes->EqualTo(*last->Attributes);
    if (attributesDiffer || (ForceNonImmutable && last->IsImmutable())) {
        // Without attributes of its own the new run looks like the text before it.
        const TaeTextAttributes* look = SourceAttributes ? SourceAttributes : last->Attributes.get();
        PaeTextRunAttributes run = FRunAttributeList->AddRunToEnd(TextLength() + 1, look);
        if (ForceNonImmutable) {
            run->ImmutableType = TaeTextRunImmutableType::itNone;
            run->ImmutableGUID = EmptyGUIDString;
            run->TagGUID.clear();
        }
    }
    FRawText += Text;
}

void TaeRawParagraph::AppendText(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                                 bool ForceNonImmutable) {
    const size_t oldLength = FRawText.size();
    AppendCore(TabsAsSpaces(Text), SourceAttributes, ForceNonImmutable);
    FixParaSeparatorFrom(oldLength == 0 ? 0 : oldLength - 1);
}

void TaeRawParagraph::AppendText(std::u16string_view Text, const TaeTextAttributes* SourceAttributes,
                                 TaeTextRunImmutableType ImmutableType, std::u16string_view ImmutableGUID,
                                 std::u16string_view TagGUID) {
    PaeTextRunAttributes last = FRunAttributeList->GetLastRun();
    const bool sameTag = last->ImmutableGUID == ImmutableGUID && last->ImmutableType == ImmutableType;
    if (sameTag && (!SourceAttributes || SourceAttributes->EqualTo(*last->Attributes)))
        return AppendText(Text, SourceAttributes, false);
    // A caption piece in other attributes starts a run of the same tag.
    const size_t oldLength = FRawText.size();
    FRunAttributeList->AddRunToEnd(TextLength() + 1,
                                   SourceAttributes ? SourceAttributes : last->Attributes.get(),
                                   ImmutableType, ImmutableGUID, TagGUID);
    FRawText += TabsAsSpaces(Text);
    FixParaSeparatorFrom(oldLength == 0 ? 0 : oldLength - 1);
    // The separator's plain run may have stood between two pieces of one caption.
    FRunAttributeList->CombineIdenticalAttribRunsFrom(RunCount() - 2);
}

void TaeRawParagraph::AppendTextFromParagraph(const TaeRawParagraph& SourceParagraph) {
    const size_t oldLength = FRawText.size();
    FRunAttributeList->AppendRunList(TextLength(), *SourceParagraph.FRunAttributeList);
    FRawText += SourceParagraph.FRawText;
    FRunAttributeList->CombineIdenticalAttribRuns();
    FixParaSeparatorFrom(oldLength == 0 ? 0 : oldLength - 1);
}

void TaeRawParagraph::InsertText(std::u16string_view Text, int32_t Index, bool UseLeftAttribute,
                                 const TaeTextAttributes* SourceAttributes, bool ForceNonImmutable) {
    if (Text.empty())
        return;
    if (Index > TextLength())
        return AppendText(Text, SourceAttributes, true);
    Index = std::max(Index, 1);
    const std::u16string text = TabsAsSpaces(Text);
    const auto length = static_cast<int32_t>(text.size());
    FRawText.insert(static_cast<size_t>(Index) - 1, text);
    // Text at a run boundary joins the run on the left, or else the run holding Index.
    FRunAttributeList->Insert(UseLeftAttribute && Index != 1 ? Index : Index + 1, length);
    PaeTextRunAttributes run = GetRunAtPos(Index);
    const bool attributesDiffer = SourceAttributes && !SourceAttributes->EqualTo(*run->Attributes);
    if (attributesDiffer || (ForceNonImmutable && run->IsImmutable())) {
        FRunAttributeList->Split(Index);
        FRunAttributeList->Split(Index + length);
        run = GetRunAtPos(Index);
        if (run->IsImmutable()) {
            run->ImmutableType = TaeTextRunImmutableType::itNone;
            run->ImmutableGUID = MakeGUIDString(false);
            run->TagGUID.clear();
        }
        if (SourceAttributes)
            SourceAttributes->AssignTo(*run->Attributes);
        FRunAttributeList->CombineIdenticalAttribRuns();
    }
    FixParaSeparatorFrom(static_cast<size_t>(Index) - 1);
}

void TaeRawParagraph::DeleteText(int32_t Index, int32_t Count) {
    if (Index < 1) {
        Count += Index - 1;
        Index = 1;
    }
    Count = std::min(Count, TextLength() - Index + 1);
    // The separator survives a deletion that reaches the end.
    if (Count > 0 && Index + Count - 1 == TextLength() && EndsWithParaSeparator())
        --Count;
    if (Count <= 0)
        return;
    DeleteRaw(Index, Count);
    FixParaSeparatorFrom(Index >= 2 ? Index - 2 : 0);
}

void TaeRawParagraph::RemoveText(char16_t Value) {
    for (size_t at = FRawText.find(Value); at != std::u16string::npos && at + 1 < FRawText.size();
         at = FRawText.find(Value, at))
        DeleteRaw(static_cast<int32_t>(at) + 1, 1);
}

bool TaeRawParagraph::RemoveParaSeparator() {
    const bool onlySeparator = FRawText.size() == 1 && EndsWithParaSeparator();
    if (EndsWithParaSeparator())
        DeleteRaw(TextLength(), 1);
    return onlySeparator;
}

void TaeRawParagraph::RemoveParaLineSeparators() {
    for (int32_t i = TextLength(); i >= 1; --i)
        if (IsParaOrLineSeparator(FRawText[i - 1]))
            DeleteRaw(i, 1);
    FixParaSeparator();
}

std::unique_ptr<TaeRawParagraph> TaeRawParagraph::SplitParagraph(int32_t Index) {
    Index = std::clamp(Index, 1, TextLength() + 1);
    FRunAttributeList->Split(Index);
    auto tailRuns = FRunAttributeList->ExtractRight(FRunAttributeList->GetRunIndexAtOffset(Index));
    if (FRunAttributeList->RunCount() == 0)
        FRunAttributeList->AddRunToEnd(1, tailRuns->GetFirstRunAttributes());
    auto tail = Create(std::u16string_view(FRawText).substr(Index - 1), std::move(tailRuns),
                       FParagraphAttributes.get());
    tail->FParagraphAttributes->SetListIndexOverrideDefault();
    FRawText.resize(Index - 1);
    FixParaSeparator();
    return tail;
}

void TaeRawParagraph::InsertMarker(int32_t Pos, bool JoinLeft) {
    FRawText.insert(static_cast<size_t>(Pos) - 1, 1, ObjectReplacementChar);
    FRunAttributeList->Insert(JoinLeft ? Pos : Pos + 1, 1);
}

void TaeRawParagraph::ValidateImmutableTagSpans() {
    auto& runs = *FRunAttributeList;
    const TaeTextRunAttributes* right = nullptr;
    auto sameTag = [](const TaeTextRunAttributes& A, const TaeTextRunAttributes* B) {
        return B && B->ImmutableType == A.ImmutableType && B->ImmutableGUID == A.ImmutableGUID;
    };
    for (int32_t i = runs.RunCount() - 1; i >= 0; --i) {
        const TaeTextRunAttributes& run = *runs.GetRunPtr(i);
        const bool isTag = run.ImmutableType == TaeTextRunImmutableType::itTagText;
        const int32_t end = i + 1 < runs.RunCount() ? runs.GetRunOffset(i + 1) : TextLength() + 1;
        if (isTag && !sameTag(run, right))
            InsertMarker(end, true);
        // Opening bracket of the tag to the right, unless this run belongs to that tag.
        if (right && right->ImmutableType == TaeTextRunImmutableType::itTagText && !sameTag(run, right))
            InsertMarker(runs.GetRunOffset(i + 1), false);
        if (isTag && i == 0)
            InsertMarker(1, false);
        right = &run;
    }
}

// ---- attribute forwarding ---------------------------------------------------------------------------

void TaeRawParagraph::SetScaleFactor(float Value) {
    FParagraphAttributes->SetScaleFactor(Value);
    FRunAttributeList->SetScaleFactor(Value);
}

void TaeRawParagraph::ReScale(float ScaleAdjustment) {
    FParagraphAttributes->ReScale(ScaleAdjustment);
    FRunAttributeList->ReScale(ScaleAdjustment);
}

void TaeRawParagraph::UnScale() {
    FParagraphAttributes->UnScale();
    FRunAttributeList->UnScale();
}

void TaeRawParagraph::SetTemplateStyleNo(int32_t TemplateStyleNo) {
    FParagraphAttributes->SetTemplateStyle(TemplateStyleNo);
    FRunAttributeList->SetTemplateStyleNo(TemplateStyleNo);
}

void TaeRawParagraph::SetAutoSizeFactor(float AutoSizeFactor, float BaseLine, int32_t TextStyle) {
    FParagraphAttributes->SetAutoSizeFactor(AutoSizeFactor, BaseLine, TextStyle);
    FRunAttributeList->SetAutoSizeFactor(AutoSizeFactor);
}

void TaeRawParagraph::ClearAutoSizeFactor() {
    FParagraphAttributes->ClearAutoSizeFactor();
    FRunAttributeList->ClearAutoSizeFactor();
}

void TaeRawParagraph::UpdateFNVHash(uint32_t& Hash) const {
    KTAdvHash::FoldString(Hash, FRawText);
    FParagraphAttributes->UpdateFNVHash(Hash);
    FRunAttributeList->UpdateFNVHash(Hash);
}
