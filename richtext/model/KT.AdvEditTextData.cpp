// The text document: positions, the paragraph list, text insertion and deletion, copies.
#include "richtext/model/KT.AdvEditTextData.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.SysUtils.h"
#include "richtext/model/KT.AdvEditUtils.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseParagraphIndex() {
    throw TraceRaise(ERangeError());
}

// Pieces of Text up to the first NUL, cut at CR, LF, CR LF and U+2029.
std::vector<std::u16string_view> LinePieces(std::u16string_view Text) {
    // Without a NUL, find returns npos and the whole text is kept. The pieces are views into the
    // caller's characters and must not outlive them.
    Text = Text.substr(0, Text.find(u'\0'));
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        if (c != u'\r' && c != u'\n' && c != ParagraphSeparator)
            continue;
        pieces.push_back(Text.substr(start, i - start));
        // CR LF counts as one break; without the skip, the LF would add an empty line.
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The rest is added even when it is empty, so there is one piece more than there are breaks:
    // "a" with a closing LF gives "a" and an empty piece. InsertText depends on this count.
    pieces.push_back(Text.substr(start));
    return pieces;
}

} // namespace

// Reads the paragraph's present text through the stored run index, so a detail taken before a
// split can name another run afterwards.
std::u16string TaeTextDataRunDetail::RunText() const {
    return RawParagraph ? RawParagraph->RunText(ParagraphRunIndex) : std::u16string();
}

// ---- life and copies ------------------------------------------------------------------------------

void TaeTextData::Assign(const TaeTextData& Source, bool KeepSpellingAttributes) {
    // Assigning a document to itself would otherwise clear the paragraphs before they are copied.
    if (&Source == this)
        return;
    // Only these three values and the paragraphs are taken over; the event handlers of the target
    // stay as they are.
    FExternalFormattedTextSource = Source.FExternalFormattedTextSource;
    FVersion = Source.FVersion;
    FSpellIgnoreAllWords = Source.FSpellIgnoreAllWords;
    FParagraphs.clear();
    for (const auto& p : Source.FParagraphs) {
        auto copy = TaeRawParagraph::Create(p.get(), KeepSpellingAttributes);
        // A paragraph without its separator must stay so in the copy, or the copy would be longer
        // and all positions after it would shift.
        if (!p->EndsWithParaSeparator())
            copy->RemoveParaSeparator();
        FParagraphs.push_back(std::move(copy));
    }
}

std::unique_ptr<TaeTextData> TaeTextData::Clone() const {
    auto result = std::make_unique<TaeTextData>();
    // Keeps the misspelling marks, while Clone of a single paragraph clears them.
    result->Assign(*this, true);
    return result;
}

// Leaves no paragraph at all, not one empty paragraph, and puts the version back to 2 by way of
// SetExternalFormattedTextSource.
void TaeTextData::Clear() {
    FParagraphs.clear();
    SetExternalFormattedTextSource(false);
    FSpellIgnoreAllWords.clear();
}

// Flag and version change together: 0 for text from an external formatted source, 2 otherwise.
void TaeTextData::SetExternalFormattedTextSource(bool V) {
    FExternalFormattedTextSource = V;
    FVersion = V ? 0 : 2;
}

// Checked access: an index out of range raises, which callers use to turn the -1 that Locate
// returns for an empty document into an error.
TaeRawParagraph& TaeTextData::Paragraph(int32_t Index) const {
    if (Index < 0 || Index >= ParagraphCount())
        RaiseParagraphIndex();
    return *FParagraphs[Index];
}

// Two paragraphs count as text even when both are empty.
bool TaeTextData::IsEmptyText() const {
    return FParagraphs.empty() || (FParagraphs.size() == 1 && FParagraphs[0]->EmptyParagraph());
}

// Separators are counted, so "ab" and "c" with one each give 3 + 2 = 5. The sum is worked out anew
// on each call.
int32_t TaeTextData::TextLength() const {
    int32_t total = 0;
    for (const auto& p : FParagraphs)
        total += p->TextLength();
    return total;
}

std::u16string TaeTextData::Text() const {
    std::u16string result;
    for (const auto& p : FParagraphs)
        result += p->TextNoObjs() + u"\r\n";
    return result;
}

std::u16string TaeTextData::TextPlain() const {
    std::u16string raw;
    for (const auto& p : FParagraphs)
        raw += p->TextNoObjs();
    // The paragraphs are joined without added line ends and converted in one go. Only the end is
    // trimmed afterwards; white space at the start stays.
    std::u16string plain = ToPlainLineText(raw);
    while (EndsWithWhiteSpace(plain))
        plain.pop_back();
    return plain;
}

void TaeTextData::SetText(std::u16string_view Value) {
    Clear();
    // Has to follow Clear, which switches the flag off.
    SetExternalFormattedTextSource(true);
    if (Value.empty())
        NewParagraph(0, TaeNewParagraphUseAttribute::paNew);
    else
        InsertText(Value, 1, false, nullptr);
}

bool TaeTextData::StartsWithParaSeparator() const {
    return !FParagraphs.empty() && FParagraphs.front()->StartsWithParaSeparator();
}

bool TaeTextData::EndsWithParaSeparator() const {
    return !FParagraphs.empty() && FParagraphs.back()->EndsWithParaSeparator();
}

bool TaeTextData::ContainsParaSeparator() const {
    return std::any_of(FParagraphs.begin(), FParagraphs.end(),
                       [](const auto& P) { return P->ContainsParaSeparator(); });
}

// ---- positions ------------------------------------------------------------------------------------

int32_t TaeTextData::CharIndexForParagraph(int32_t P) const {
    // With paragraph lengths 3 and 2, paragraph 0 starts at 1 and paragraph 1 at 4. An index past
    // the last paragraph stops at the end and gives 6, one more than the text length.
    int32_t index = 1;
    for (int32_t i = 0; i < std::min(P, ParagraphCount()); ++i)
        index += FParagraphs[i]->TextLength();
    return index;
}

int32_t TaeTextData::ParagraphAtCharIndex(int32_t I) const {
    int32_t end = 0;
    // The last paragraph is not tested, so that positions beyond the text fall to it. With lengths
    // 3 and 2, position 3, the separator, still belongs to paragraph 0, and both 4 and 9 give 1.
    for (int32_t p = 0; p + 1 < ParagraphCount(); ++p) {
        end += FParagraphs[p]->TextLength();
        if (end >= I)
            return p;
    }
    return std::max(0, ParagraphCount() - 1);
}

// Turns a document position into paragraph index and 1-based position inside it: with lengths 3
// and 2, position 5 gives {1, 2}. Nothing is clamped: 9 gives {1, 6}, so callers must check the
// second value before they index the text.
std::pair<int32_t, int32_t> TaeTextData::Locate(int32_t I) const {
    if (FParagraphs.empty())
        return {-1, 0};
    const int32_t p = ParagraphAtCharIndex(I);
    return {p, I - CharIndexForParagraph(p) + 1};
}

int32_t TaeTextData::GetIndexInParagraph(int32_t I) const {
    return I - CharIndexForParagraph(ParagraphAtCharIndex(I)) + 1;
}

int32_t TaeTextData::GetCharIndex(int32_t P, int32_t K) const {
    if (P >= ParagraphCount())
        return TextLength() + 1;
    // One past the paragraph's last character is the highest allowed value, which is the start of
    // the next paragraph. The result reverses Locate: paragraph 1 starting at 4 with K = 2 gives 4
    // + 2 - 1 = 5.
    K = std::min(K, Paragraph(P).TextLength() + 1);
    return CharIndexForParagraph(P) + K - 1;
}

char16_t TaeTextData::GetCharAtIndex(int32_t I) const {
    const auto [p, k] = Locate(I);
    // The test for p comes first because an empty document yields -1. Positions outside the text
    // return 0 instead of raising.
    if (p < 0 || I < 1 || k < 1 || k > FParagraphs[p]->TextLength())
        return 0;
    return FParagraphs[p]->Text()[k - 1];
}

// ---- paragraph list -------------------------------------------------------------------------------

TaeRawParagraph* TaeTextData::NewParagraph(int32_t InsertIndex, TaeNewParagraphUseAttribute UseAttributes,
                                           const TaeParagraphAttributes* SourceAttributesParagraph,
                                           const TaeTextAttributes* SourceAttributesText) {
    using U = TaeNewParagraphUseAttribute;
    // An index out of range means append here, whereas InsertParagraph raises.
    if (InsertIndex < 0 || InsertIndex > ParagraphCount())
        InsertIndex = ParagraphCount();
    // Switches to the neighbour that exists, so the lookups at InsertIndex - 1 and InsertIndex
    // below stay in range. An empty document has no neighbour and takes new attributes.
    if (FParagraphs.empty())
        UseAttributes = U::paNew;
    else if (UseAttributes == U::paPrior && InsertIndex == 0)
        UseAttributes = U::paNext;
    else if (UseAttributes == U::paNext && InsertIndex == ParagraphCount())
        UseAttributes = U::paPrior;
    const TaeParagraphAttributes* para = SourceAttributesParagraph;
    const TaeTextAttributes* text = SourceAttributesText;
    if (UseAttributes == U::paPrior) {
        // Attributes passed by the caller win over those of the neighbour. The text attributes
        // come from the run that touches the new paragraph: the last one before it, or the first
        // one after it.
        const TaeRawParagraph& prior = *FParagraphs[InsertIndex - 1];
        para = para ? para : &prior.ParagraphAttributes();
        text = text ? text : prior.GetLastRunAttribute();
    } else if (UseAttributes == U::paNext) {
        const TaeRawParagraph& next = *FParagraphs[InsertIndex];
        para = para ? para : &next.ParagraphAttributes();
        text = text ? text : next.GetFirstRunAttribute();
    }
    // Create copies both sets of attributes, so the pointers borrowed from the neighbour are not
    // needed any longer.
    auto paragraph = TaeRawParagraph::Create(text, para);
    paragraph->ClearMisspellings();
    paragraph->SetAsNewline(false);
    paragraph->ParagraphAttributes().SetListIndexOverrideDefault();
    // The handler runs only when neither the caller nor a neighbour supplied attributes, and
    // before the paragraph is in the list. That includes the first paragraph of an empty document
    // asked for with paPrior.
    if (UseAttributes == U::paNew && !SourceAttributesParagraph && !SourceAttributesText &&
        OnNewDefaultParagraph)
        OnNewDefaultParagraph(this, paragraph);
    // Taken after the handler has run and before the move, which leaves the unique_ptr empty.
    TaeRawParagraph* result = paragraph.get();
    FParagraphs.insert(FParagraphs.begin() + InsertIndex, std::move(paragraph));
    return result;
}

// Takes ownership of a paragraph that must not be null. Any index from 0 to the paragraph count is
// accepted, the count itself meaning the end.
void TaeTextData::InsertParagraph(int32_t InsertIndex, std::unique_ptr<TaeRawParagraph> Paragraph) {
    if (InsertIndex < 0 || InsertIndex > ParagraphCount())
        RaiseParagraphIndex();
    Paragraph->ClearMisspellings();
    FParagraphs.insert(FParagraphs.begin() + InsertIndex, std::move(Paragraph));
}

void TaeTextData::AppendCopyOfParagraph(const TaeRawParagraph& SourceParagraph) {
    auto copy = SourceParagraph.Clone();
    if (!SourceParagraph.EndsWithParaSeparator())
        copy->RemoveParaSeparator();
    FParagraphs.push_back(std::move(copy));
}

void TaeTextData::AppendParagraphCopies(const TaeTextData& SourceTextData) {
    for (const auto& p : SourceTextData.FParagraphs)
        AppendCopyOfParagraph(*p);
}

bool TaeTextData::AddWYSIWYGParagraphIfNeeded() {
    // Also true of a document without paragraphs, which then gets its first one here.
    if (std::any_of(FParagraphs.begin(), FParagraphs.end(),
                    [](const auto& P) { return !P->WYSIWYGHidden(); }))
        return false;
    NewParagraph(ParagraphCount(), TaeNewParagraphUseAttribute::paNew);
    return true;
}

// Returns the document position of the first character after the break, where InsertText goes on
// with the next line.
int32_t TaeTextData::SplitParagraphAtCharIndex(int32_t CharIndex, bool NewParagraphAsNewLine) {
    using U = TaeNewParagraphUseAttribute;
    // Behind the last character there is nothing to cut, so an empty paragraph is added at the
    // end. For an empty document NewParagraph replaces paPrior by paNew.
    if (CharIndex == TextLength() + 1 || FParagraphs.empty()) {
        NewParagraph(ParagraphCount(), U::paPrior)->SetAsNewline(NewParagraphAsNewLine);
        return CharIndexForParagraph(ParagraphCount() - 1);
    }
    const auto [p, k] = Locate(CharIndex);
    TaeRawParagraph& paragraph = *FParagraphs[p];
    // A break at the start puts an empty paragraph in front and leaves the existing one whole with
    // its own attributes; it moves to p + 1, which is the position returned.
    if (k <= 1) {
        NewParagraph(p, U::paNext)->SetAsNewline(NewParagraphAsNewLine);
    } else if (k > paragraph.TextLength()) {
        NewParagraph(p + 1, U::paPrior)->SetAsNewline(NewParagraphAsNewLine);
    } else {
        // Splitting "abc" at 3 leaves "ab" and "c", each with a separator. The new paragraph
        // starts at 4, one more than the split position, because of the separator added to "ab".
        auto tail = paragraph.SplitParagraph(k);
        tail->SetAsNewline(NewParagraphAsNewLine);
        FParagraphs.insert(FParagraphs.begin() + p + 1, std::move(tail));
    }
    return CharIndexForParagraph(p + 1);
}

void TaeTextData::DeleteParagraph(int32_t Index) {
    // Called only for its range check, which raises before erase could get a bad iterator.
    Paragraph(Index);
    FParagraphs.erase(FParagraphs.begin() + Index);
}

void TaeTextData::ConcatenateFollowingParagraph(int32_t ParagraphIndex, bool EndOfParagraph) {
    if (ParagraphIndex < 0 || ParagraphIndex + 1 >= ParagraphCount())
        return;
    TaeRawParagraph& kept = *FParagraphs[ParagraphIndex];
    TaeRawParagraph& next = *FParagraphs[ParagraphIndex + 1];
    // Copied, not referenced: the second paragraph is destroyed before the handler gets the UIDs.
    const std::u16string uid1 = kept.UID(), uid2 = next.UID();
    if (EndOfParagraph && EndsWithWhiteSpace(next.Text()))
        next.DeleteText(next.TextLength(), 1);
    // Appending repairs the separator, so the merged paragraph has one at its end and none where
    // the two texts meet.
    kept.AppendTextFromParagraph(next);
    FParagraphs.erase(FParagraphs.begin() + ParagraphIndex + 1);
    if (OnCombineUIDs)
        OnCombineUIDs(this, uid1, uid2);
}

void TaeTextData::MergeAllParagraphsToSingleLine() {
    while (ParagraphCount() > 1) {
        // The space keeps the last word of one line apart from the first of the next: "ab" and
        // "cd" become "ab cd". Each pass removes one paragraph, which ends the loop.
        FParagraphs[0]->AppendText(u" ", nullptr, false);
        ConcatenateFollowingParagraph(0, true);
    }
}

// ---- text -----------------------------------------------------------------------------------------

void TaeTextData::AppendTextNoLineParse(std::u16string_view Text, const TaeTextAttributes* SourceAttributes) {
    // The first paragraph of an empty document is made with the attributes of the text it is about
    // to receive.
    if (FParagraphs.empty())
        NewParagraph(0, TaeNewParagraphUseAttribute::paNew, nullptr, SourceAttributes);
    FParagraphs.back()->AppendText(Text, SourceAttributes, true);
}

void TaeTextData::InsertText(std::u16string_view Text, int32_t Index, bool UseLeftAttribute,
                             const TaeTextAttributes* SourceAttributes) {
    if (Text.empty())
        return;
    // Inserting "a", LF, "b" into an empty document: "a" is appended and Index becomes 2, the
    // split there returns 3, and "b" goes in at 3. The result is two paragraphs of two characters
    // each.
    const auto pieces = LinePieces(Text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::u16string_view piece = pieces[i];
        if (!piece.empty()) {
            if (Index <= TextLength() && !FParagraphs.empty()) {
                const auto [p, k] = Locate(Index);
                FParagraphs[p]->InsertText(piece, k, UseLeftAttribute, SourceAttributes, true);
            } else {
                AppendTextNoLineParse(piece, SourceAttributes);
            }
            // The piece length is the inserted length: pieces hold no breaks, and a TAB becomes
            // exactly one space.
            Index += static_cast<int32_t>(piece.size());
        }
        if (i + 1 < pieces.size()) {
            // A break in an empty document first needs the paragraph it ends.
            if (FParagraphs.empty())
                NewParagraph(0, TaeNewParagraphUseAttribute::paNew, nullptr, SourceAttributes);
            Index = SplitParagraphAtCharIndex(Index, false);
        }
    }
}

void TaeTextData::DeleteText(int32_t Index, int32_t Count, bool KeepEndOfParagraph) {
    const int32_t total = TextLength();
    if (Count < 1 || total == 0)
        return;
    const int32_t first = std::clamp(Index, 1, total);
    // Computed in 64 bits because Index plus Count can exceed the 32-bit range. The result is then
    // cut to the text.
    const auto last =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{Index} + std::min(Count, total) - 1, first, total));
    Count = last - first + 1;
    const auto [F, f] = Locate(first);
    const auto [L, l] = Locate(last);
    // When everything is selected, the first paragraph is emptied instead of erased, so the
    // document keeps a paragraph with its attributes.
    if (F == 0 && f == 1 && L == ParagraphCount() - 1 && l >= FParagraphs[L]->TextLength()) {
        FParagraphs.erase(FParagraphs.begin() + 1, FParagraphs.end());
        FParagraphs[0]->DeleteText(1, FParagraphs[0]->TextLength());
        return;
    }
    const int32_t lengthF = FParagraphs[F]->TextLength();
    // The range takes in F's last character, normally the separator, when lengthF < Count + f.
    // With length 4 and f = 3, a Count of 2 reaches it (4 < 5) and a Count of 1 does not.
    // KeepEndOfParagraph prevents the join when a separator is selected.
    bool join = !(KeepEndOfParagraph && IsParaSeparatorInSelection(first, last)) && lengthF < Count + f;
    if (F == L) {
        // A paragraph selected from its first to its last character is dropped whole. Nothing of
        // it is left to join with the next one.
        if (ParagraphCount() >= 2 && f == 1 && Count >= lengthF) {
            FParagraphs.erase(FParagraphs.begin() + F);
            join = false;
        } else if (f <= lengthF) {
            FParagraphs[F]->DeleteText(f, Count);
        }
    } else {
        // Works from back to front, so that erasing does not shift an index still needed: first L,
        // then the paragraphs between, then F.
        TaeRawParagraph& paraL = *FParagraphs[L];
        if (l < paraL.TextLength() && paraL.TextLength() > 0)
            paraL.DeleteText(1, l);
        else
            FParagraphs.erase(FParagraphs.begin() + L);
        FParagraphs.erase(FParagraphs.begin() + F + 1, FParagraphs.begin() + L);
        // With F selected from its start, the rest of L stays a paragraph of its own and keeps its
        // own attributes.
        if (f == 1) {
            FParagraphs.erase(FParagraphs.begin() + F);
            join = false;
        } else {
            // The deletion gives F its separator back, so it takes the join below to bring in the
            // text that follows.
            FParagraphs[F]->DeleteText(f, lengthF - f + 1);
        }
    }
    if (join)
        ConcatenateFollowingParagraph(F, false);
}

void TaeTextData::InsertTextData(const TaeTextData& Source, int32_t Index, bool /*KeepLastParagraph*/,
                                 bool ModifyInsertedAttributes,
                                 const TaeTextAttributes* AttributesAtInsertPoint,
                                 bool /*KeepParagraphWithSeparator*/) {
    if (Source.FParagraphs.empty())
        return;
    const bool wasEmpty =
        FParagraphs.empty() || (FParagraphs.size() == 1 && FParagraphs[0]->EmptyParagraph());
    float scale = 1.0f;
    int32_t p = -1;
    bool atEnd = true, split = false;
    std::unique_ptr<TaeTextAttributes> atIndex;
    std::unique_ptr<TaeRawParagraph> emptyEnd;
    if (wasEmpty) {
        if (!FParagraphs.empty()) {
            // Attributes are cloned before the paragraph is moved away. It is kept aside because
            // its separator may be needed at the end.
            atIndex = FParagraphs[0]->GetFirstRunAttribute()->Clone();
            emptyEnd = std::move(FParagraphs[0]);
        }
        FParagraphs.clear();
    } else {
        // A clone, because the split and the joins below can change the runs at this position.
        atIndex = GetAttributesAtPos(Index)->Clone();
        scale =
            AttributesAtInsertPoint ? AttributesAtInsertPoint->GetScaleFactor() : atIndex->GetScaleFactor();
        int32_t k;
        std::tie(p, k) = Locate(Index);
        atEnd = k >= FParagraphs[p]->TextLength();
        // Splitting makes room: the copies go in between paragraph p and the cut-off tail. At the
        // end of a paragraph they simply follow it.
        if (!atEnd) {
            SplitParagraphAtCharIndex(Index, false);
            split = true;
        }
    }
    int32_t at = p + 1;
    for (const auto& source : Source.FParagraphs) {
        auto copy = source->Clone();
        if (!source->EndsWithParaSeparator())
            copy->RemoveParaSeparator();
        // The source's own scale has to come off first; otherwise both scales would apply to the
        // copies.
        copy->UnScale();
        copy->ReScale(scale);
        if (ModifyInsertedAttributes && AttributesAtInsertPoint)
            copy->AssignTextAttributesForPaste(*AttributesAtInsertPoint);
        if (ModifyInsertedAttributes && atIndex)
            copy->CopyDefaultTextAttributesFromDefaults(*atIndex);
        FParagraphs.insert(FParagraphs.begin() + at++, std::move(copy));
    }
    if (wasEmpty) {
        // The document's one empty paragraph had an end: text without one of its own takes it.
        if (emptyEnd && !FParagraphs.back()->EndsWithParaSeparator()) {
            FParagraphs.push_back(std::move(emptyEnd));
            ConcatenateFollowingParagraph(ParagraphCount() - 2, false);
        }
        return;
    }
    // Joins the first inserted paragraph to the text before the insertion point, which moves the
    // ones after it down by one.
    ConcatenateFollowingParagraph(p, atEnd);
    // After that join the last inserted paragraph is at - 2 and the tail at - 1: with p = 0 and
    // one source paragraph, at is 2 and the tail is joined to paragraph 0. A source that ends with
    // a separator leaves the tail a paragraph of its own.
    if (split && !Source.FParagraphs.back()->EndsWithParaSeparator())
        ConcatenateFollowingParagraph(at - 2, false);
}

bool TaeTextData::ForceSpaced(int32_t Pos) {
    if (FParagraphs.empty() || Pos > TextLength())
        return false;
    const auto [p, k] = Locate(Pos);
    TaeRawParagraph& paragraph = *FParagraphs[p];
    const std::u16string& text = paragraph.Text();
    // Keeps the reads at k - 2 and k inside the text; at the first or last character nothing is
    // inserted.
    if (k <= 1 || k >= paragraph.TextLength())
        return false;
    // Looks at the character at Pos and at both its neighbours. In "abc" with its separator, Pos 2
    // finds no space and gives "a bc".
    if (text[k - 1] == u' ' || text[k - 2] == u' ' || text[k] == u' ')
        return false;
    paragraph.InsertText(u" ", k, false, nullptr, true);
    return true;
}

// ---- copies of sections ---------------------------------------------------------------------------

std::unique_ptr<TaeTextData> TaeTextData::NewTextDataFromSection(int32_t TextPosFirst, int32_t TextPosLast,
                                                                 bool ForDragDrop) const {
    auto result = std::make_unique<TaeTextData>();
    CopySection(TextPosFirst, TextPosLast, *result, ForDragDrop);
    return result;
}

void TaeTextData::CopySection(int32_t TextPosFirst, int32_t TextPosLast, TaeTextData& Target,
                              bool ForDragDrop) const {
    // The copies are added to what Target already holds; it is not cleared.
    if (FParagraphs.empty())
        return;
    const auto [F, f] = Locate(TextPosFirst);
    const auto [L, l] = Locate(TextPosLast);
    const bool addSpace = ForDragDrop && IsPartialParagraph(TextPosFirst, TextPosLast);
    for (int32_t p = F; p <= L; ++p) {
        auto copy = FParagraphs[p]->Clone();
        bool cut = false;
        if (p == L && l < copy->TextLength()) {
            // The end is cut before the start, since deleting at the front would shift l when both
            // ends lie in one paragraph. For "hello", positions 2 to 4 give "hell" and then "ell".
            copy->DeleteText(l + 1, copy->TextLength() - l);
            cut = true;
        }
        if (p == F && f > 1)
            copy->DeleteText(1, f - 1);
        if (addSpace)
            copy->AppendText(u" ", nullptr, false);
        // Comes last because each deletion or append gives the separator back. A copy cut off
        // before the paragraph's end must not look like a complete one.
        if (cut || addSpace)
            copy->RemoveParaSeparator();
        Target.FParagraphs.push_back(std::move(copy));
    }
}

bool TaeTextData::IsPartialParagraph(int32_t CharPosFirst, int32_t CharPosLast) const {
    if (FParagraphs.empty())
        return false;
    const auto [F, f] = Locate(CharPosFirst);
    const auto [L, l] = Locate(CharPosLast);
    // True for a selection that starts after the first character of a paragraph and runs to its
    // end: with length 4, 2 to 4 qualifies, 1 to 4 and 2 to 3 do not.
    return F == L && f != 1 && l >= FParagraphs[F]->TextLength();
}

bool TaeTextData::IsParaSeparatorInSelection(int32_t SelTextStart, int32_t SelTextEnd) const {
    if (FParagraphs.empty())
        return false;
    const int32_t ps = ParagraphAtCharIndex(SelTextStart), pe = ParagraphAtCharIndex(SelTextEnd);
    // A selection that reaches into a later paragraph needs no text search; a reversed one gives
    // false.
    if (pe != ps)
        return pe > ps;
    return TextSpan(SelTextStart, SelTextEnd, false).find(ParagraphSeparator) != std::u16string::npos;
}

std::u16string TaeTextData::TextSpan(int32_t CharPosFirst, int32_t CharPosLast, bool ForDragDrop) const {
    std::u16string all;
    for (const auto& p : FParagraphs)
        all += p->Text();
    // Both positions are inclusive and are cut to the text; a range that is empty after that
    // yields an empty string.
    const int32_t first = std::max(CharPosFirst, 1);
    const int32_t last = std::min(CharPosLast, static_cast<int32_t>(all.size()));
    std::u16string span = last >= first ? all.substr(first - 1, last - first + 1) : std::u16string();
    if (ForDragDrop && IsPartialParagraph(CharPosFirst, CharPosLast)) {
        // The space takes the place of the separator, so the text matches what CopySection builds
        // for the same drag.
        if (!span.empty() && span.back() == ParagraphSeparator)
            span.pop_back();
        span += u' ';
    }
    return span;
}

std::u16string TaeTextData::TextSpanPlain(int32_t CharPosFirst, int32_t CharPosLast, bool ForDragDrop) const {
    return ToPlainLineText(TextSpan(CharPosFirst, CharPosLast, ForDragDrop));
}

// Replaces the list's old content with one string for each paragraph, hidden ones included, and
// adds no line ends.
void TaeTextData::SaveToStringList(std::vector<std::u16string>& StringList) const {
    StringList.clear();
    for (const auto& p : FParagraphs)
        StringList.push_back(p->TextNoObjs());
}
