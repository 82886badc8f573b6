// The measuring half of a format pass: segments, shaping, fallback faces and pieces.
#include "richtext/format/KT.AdvEditFormatterWin.h"

#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/model/KT.AdvEditHash.h"

#include <algorithm>
#include <cmath>

namespace {

// The cap on one segment's length in UTF-16 units. A 450-unit stretch with no other cut becomes
// 200, 200 and 50 if those positions are character stops, and CreateParagraphItems lets a line
// break at such a forced cut.
constexpr size_t MaxSegment = 200;
// A segment that ends with this character also gets a real hyphen measured in the same face, so
// that a line ending there can show one.
constexpr char16_t SoftHyphen = u'\u00AD';
// Without the cache a pass still measures a short segment once (spaces and short words repeat);
// a longer one is measured for its piece alone, which takes the arrays without a copy.
constexpr size_t PassSharedSegment = 4;

// The product is taken in double, so it cannot overflow 32 bits, and halves round away from zero:
// 10 * 65 / 100 is 6.5 and gives 7. C must not be zero.
int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
    return static_cast<int32_t>(std::lround(static_cast<double>(A) * B / C));
}

} // namespace

// What CreateParagraphItems needs to know about one stretch of text, be it a paragraph's own text
// or its bullet. The references and the attributes pointer are borrowed and must outlive the call.
struct TaeTextFormatterWin::TParagraphSource {
    const TaeRawParagraph& Paragraph;
    std::u16string Text;
    const TaeTextRunAttributeList& RunList;
    const TaeParagraphAttributes* ParagraphAttributes;
    // The position of the text's first character, counted from 1 over the whole document; bullets
    // pass 0.
    int32_t ParagraphOffset;
    int32_t ParagraphIndex;
    // False for a bullet, whose pieces are then marked as NonEditItem.
    bool IsText;
    bool VisibleWithoutCaret;
    bool IsBullet;
    // True lets the pieces point at ParagraphAttributes as given, so that object must live as long
    // as they do. False makes them share a copy obtained from OwnParagraphAttributesCopy.
    bool KeepAttributes;
};

TaeTextFormatterWin::TaeTextFormatterWin(PktDPIHelper DPIHelper)
    : TaeTextFormatterBase(std::move(DPIHelper)) {}

TaeTextFormatterWin::~TaeTextFormatterWin() = default;

// Gives 0 for a level not met yet. While FullPass is still running the value is the widest bullet
// so far, not the final one.
float TaeTextFormatterWin::GetMaxBulletWidth(int32_t ListLevel) {
    auto it = FMaxBulletWidths.find(ListLevel);
    return it == FMaxBulletWidths.end() ? 0 : it->second;
}

void TaeTextFormatterWin::GetDefaultSystemFont(std::u16string& Family, float& Size) const {
    Family = FontLinkDefaultFace(); // the face the default font-link chain starts from
    Size = 9.0f;
}

// Hinted and unhinted measurements differ: none of the other kind may be reused.
void TaeTextFormatterWin::SetFormatFontsForPlatformRender(bool Value) {
    if (Value != FormatFontsForPlatformRender())
        ClearMeasurementCache();
    TaeTextFormatterBase::SetFormatFontsForPlatformRender(Value);
}

// Pieces already made are not affected by dropping the cache, since they hold their own glyph
// arrays.
void TaeTextFormatterWin::SetCacheMeasurements(bool Value) {
    if (FCacheMeasurements == Value)
        return;
    FCacheMeasurements = Value;
    if (!Value)
        FMeasurementsCache.clear();
}

// The hidden flag that counts is the one belonging to the current mode; in other modes no
// paragraph is left out.
bool TaeTextFormatterWin::ShouldExcludeParagraphFromSpellCheck(const TaeRawParagraph& Paragraph) const {
    switch (FormatMode()) {
    case TaeFormatMode::fmWYSIWYG:
        return Paragraph.WYSIWYGHidden();
    case TaeFormatMode::fmOutline:
        return Paragraph.OutlineHidden();
    default:
        return false;
    }
}

// Built on the first call and kept until the next pass or paragraph reformat drops it, so a
// returned reference must not be held across one. Text pieces come first and bullet pieces after
// them, which is not document order.
const std::vector<PaeFormattedItem>& TaeTextFormatterWin::GetAllFormattedItems() {
    if (!FAllFormattedItems) {
        FAllFormattedItems = std::make_unique<std::vector<PaeFormattedItem>>();
        FAllFormattedItems->reserve(GetTotalItemCount());
        FAllFormattedItems->insert(FAllFormattedItems->end(), FMeasuredItems.begin(), FMeasuredItems.end());
        FAllFormattedItems->insert(FAllFormattedItems->end(), FMeasuredBulletItems.begin(),
                                   FMeasuredBulletItems.end());
    }
    return *FAllFormattedItems;
}

// Looks at text pieces alone, as bullets carry no immutable type worth listing, and is kept and
// dropped together with the list of all pieces.
const std::vector<PaeFormattedItem>& TaeTextFormatterWin::GetImmutableItems() {
    if (!FAllImmutableItems) {
        FAllImmutableItems = std::make_unique<std::vector<PaeFormattedItem>>();
        for (const auto& item : FMeasuredItems)
            if (item->GetImmutableType() != TaeTextRunImmutableType::itNone)
                FAllImmutableItems->push_back(item);
    }
    return *FAllImmutableItems;
}

// Scans both lists anew on each call, text pieces before bullet pieces. A hidden paragraph or an
// unknown index gives an empty result.
std::vector<PaeFormattedItem> TaeTextFormatterWin::CreateParaFormattedItems(int32_t ParaIndex) {
    std::vector<PaeFormattedItem> result;
    for (const auto& item : FMeasuredItems)
        if (item->GetParagraphIndex() == ParaIndex)
            result.push_back(item);
    for (const auto& item : FMeasuredBulletItems)
        if (item->GetParagraphIndex() == ParaIndex)
            result.push_back(item);
    return result;
}

// ---- the pass

void TaeTextFormatterWin::Format(const TaeTextData& TextData, float Width) {
    // A zero or negative width becomes 1, so the line layout has some room to work with. The
    // lambda may capture by reference because FullPass runs it before returning.
    const float width = std::max(Width, 1.0f);
    FullPass(TextData, [&] { FormatLines(width); });
}

void TaeTextFormatterWin::Format(const TaeTextData& TextData, const PktPolygonWrap& PolygonWrap) {
    // A null polygon means plain lines at the width last used.
    if (!PolygonWrap)
        return Format(TextData, FFormatWidth);
    FullPass(TextData, [&] { FormatLines(PolygonWrap); });
}

void TaeTextFormatterWin::ReformatText(const TaeTextData& TextData) {
    if (FFormatPolygonWrap) {
        // A local copy, because Format takes the polygon by reference and the argument would
        // otherwise be the very member that the new pass may set.
        const PktPolygonWrap polygon = FFormatPolygonWrap;
        Format(TextData, polygon);
    } else {
        Format(TextData, FFormatWidth);
    }
}

// Runs a whole pass: drop the last results, build the bullets, measure each visible paragraph into
// pieces, settle the tag pieces, then let Lines lay the pieces out. Lines must come last, since it
// needs the final widths, paddings and break flags. The two Format overloads differ only in the
// Lines they pass.
void TaeTextFormatterWin::FullPass(const TaeTextData& TextData, const std::function<void()>& Lines) {
    BeginFormat();
    // The pass measures with its own copy of the DPI helper, which the pieces keep too, so that
    // sizes, cache keys and pieces agree throughout.
    FDPIHelperFormat = CloneDPIHelper(*DPIHelper());
    FFormatHeight = FMaxLineHeight = 0;
    FOverflowed = false;
    FOverflowedAmount = 0;
    FFormattedLogicalLines.clear();
    FMaxBulletWidths.clear();
    FLogicalLines.clear();
    FMeasuredItems.clear();
    FMeasuredBulletItems.clear();
    FAllFormattedItems.reset();
    FLineReach.clear();
    FAllImmutableItems.reset();
    // Remembered so that ReformatParagraph can tell whether the recorded tables describe the text
    // it is given.
    FPassTextData = &TextData;
    FParagraphFirstItem.clear();
    FParagraphTextOffset.clear();
    BuildFormattingBullets(TextData);
    // Each paragraph starts where the one before ends: one pass, linear in the paragraphs.
    int32_t paragraphStart = 1;
    for (int32_t i = 0; i < TextData.ParagraphCount(); ++i) {
        const TaeRawParagraph& paragraph = TextData.Paragraph(i);
        const int32_t start = paragraphStart;
        // Advanced before the hidden test, so hidden text still takes up positions: lengths 6 and
        // 4 give starts 1 and 7, and the next paragraph starts at 11.
        paragraphStart += paragraph.TextLength();
        // Recorded for hidden paragraphs as well. Theirs is an empty range, and the table stays
        // indexed by paragraph number.
        FParagraphFirstItem.push_back(static_cast<int32_t>(FMeasuredItems.size()));
        FParagraphTextOffset.push_back(start);
        FMeasureBulletParagraphIndex.push_back(static_cast<int32_t>(FMeasuredBulletItems.size()));
        const TaeParagraphAttributes* attributes =
            &GetOwnedRenderParagraphAttributes(paragraph, paragraph.ParagraphAttributes());
        // Outline mode goes by the paragraph's outline flag alone; WYSIWYG mode accepts either the
        // attribute or the paragraph's flag; other modes hide nothing.
        const bool hidden = FormatMode() == TaeFormatMode::fmOutline
                                ? paragraph.OutlineHidden()
                                : FormatMode() == TaeFormatMode::fmWYSIWYG &&
                                      (attributes->GetHiddenWYSIWYG() || paragraph.WYSIWYGHidden());
        if (hidden)
            continue;
        const TaeFormattingBullet& bullet = FFormattingBulletList[i];
        const int32_t level = bullet.Level;
        // Starts from the widest bullet known at this level, so the stored width can only grow:
        // bullets of 12, 18 and 15 leave 18.
        float w = GetMaxBulletWidth(level);
        if (bullet.ValidBullet && bullet.RunAttributeList) {
            // The list holds the bullets of earlier paragraphs too, so the sum must begin at the
            // first piece added here.
            const size_t first = FMeasuredBulletItems.size();
            // The bullet goes through the same measuring as text, but with offset 0 and its own
            // run list, and its pieces are kept out of FMeasuredItems.
            CreateParagraphItems({paragraph, bullet.Text, *bullet.RunAttributeList, attributes, 0, i, false,
                                  bullet.VisibleBullet, true, false},
                                 FMeasuredBulletItems);
            float total = 0;
            for (size_t k = first; k < FMeasuredBulletItems.size(); ++k)
                total += FMeasuredBulletItems[k]->PaddedWidth();
            w = std::max(w, total);
        }
        FMaxBulletWidths[level] = w;
        CreateParagraphItems({paragraph, paragraph.Text(), paragraph.RunAttributeList(), attributes, start, i,
                              true, true, false, false},
                             FMeasuredItems);
    }
    // One entry more than there are paragraphs, so that the pieces of paragraph i run from entry i
    // up to entry i + 1, the last paragraph included.
    FParagraphFirstItem.push_back(static_cast<int32_t>(FMeasuredItems.size()));
    // The short segments shared within the pass are not kept past it.
    if (!FCacheMeasurements)
        FMeasurementsCache.clear();
    // Has to wait until all paragraphs are measured, because a piece's tag settings depend on the
    // pieces on both sides of it.
    AdjustTagItems();
    Lines();
    EndFormat();
}

// Measures one changed paragraph again, swaps its pieces into the list, shifts the tables behind
// it and tries to relay just its lines. Where the recorded state cannot be relied on, it falls
// back to a whole pass. The caller must have changed nothing but this paragraph's text and runs.
void TaeTextFormatterWin::ReformatParagraph(const TaeTextData& TextData, int32_t ParaIndex) {
    const int32_t count = TextData.ParagraphCount();
    // The tables must come from a finished pass over this same text object with the same number of
    // paragraphs; otherwise their indexes would point at the wrong pieces.
    const bool known = Formatted() && FPassTextData == &TextData && ParaIndex >= 0 && ParaIndex < count &&
                       static_cast<int32_t>(FParagraphFirstItem.size()) == count + 1 &&
                       static_cast<int32_t>(FParagraphTextOffset.size()) == count &&
                       ParaIndex < FormattingBulletCount();
    if (!known)
        return ReformatText(TextData);
    // The old pieces are the half-open range from first up to end.
    const int32_t first = FParagraphFirstItem[ParaIndex];
    const int32_t end = FParagraphFirstItem[ParaIndex + 1];
    const TaeRawParagraph& paragraph = TextData.Paragraph(ParaIndex);
    // A bullet follows the paragraph's emptiness and first run; a hidden paragraph has no
    // pieces to take its attributes from.
    if (first >= end || FFormattingBulletList[ParaIndex].ValidBullet || paragraph.WYSIWYGHidden() ||
        paragraph.OutlineHidden())
        return ReformatText(TextData);
    InvalidateFormatting();
    FAllFormattedItems.reset();
    FAllImmutableItems.reset();
    // The paragraph's attributes are unchanged: its pieces share the copy the pass made.
    const TaeParagraphAttributes* attributes = FMeasuredItems[first]->Data()->ParagraphAttributes;
    // The new pieces go to a list of their own, while the old ones stay in place until the
    // difference in count and length is known.
    std::vector<PaeFormattedItemWin> made;
    CreateParagraphItems({paragraph, paragraph.Text(), paragraph.RunAttributeList(), attributes,
                          FParagraphTextOffset[ParaIndex], ParaIndex, true, true, false, true},
                         made);
    // How far the following text moved: the paragraph's new end less the recorded start of the
    // next one. With start 7, new length 5 and a next start of 11 this is +1. Nothing follows the
    // last paragraph, hence 0.
    const int32_t delta = ParaIndex + 1 < count ? FParagraphTextOffset[ParaIndex] + paragraph.TextLength() -
                                                      FParagraphTextOffset[ParaIndex + 1]
                                                : 0;
    // The change in the number of pieces, negative if the paragraph now has fewer. It is
    // independent of delta: a colour change can add pieces without moving any text.
    const auto grown = static_cast<int32_t>(made.size()) - (end - first);
    FMeasuredItems.erase(FMeasuredItems.begin() + first, FMeasuredItems.begin() + end);
    FMeasuredItems.insert(FMeasuredItems.begin() + first, made.begin(), made.end());
    // The paragraph's own entries stay as they are. The loop runs up to count itself because the
    // table of first pieces has the closing entry, which the table of text offsets lacks.
    for (int32_t p = ParaIndex + 1; p <= count; ++p) {
        FParagraphFirstItem[p] += grown;
        if (p < count)
            FParagraphTextOffset[p] += delta;
    }
    if (!FCacheMeasurements)
        FMeasurementsCache.clear();
    // The pieces next to the paragraph's may have other neighbours now.
    AdjustTagItems(first > 0 ? first - 1 : 0, first + made.size() + 1);
    // If the paragraph's lines cannot be relaid by themselves, the later text pieces are moved by
    // delta here and the lines of the whole text are laid out again from the pieces at hand,
    // without measuring other paragraphs.
    if (!RelayParagraphLines(ParaIndex, first, end, first + static_cast<int32_t>(made.size()), delta)) {
        if (delta != 0)
            for (size_t k = first + made.size(); k < FMeasuredItems.size(); ++k)
                FMeasuredItems[k]->Data()->OffsetInText += delta;
        // The same layout results that FullPass clears; left in place, the old heights and lines
        // would mix with the new ones.
        FFormatHeight = FMaxLineHeight = 0;
        FOverflowed = false;
        FOverflowedAmount = 0;
        FFormattedLogicalLines.clear();
        FLogicalLines.clear();
        if (FFormatPolygonWrap) {
            const PktPolygonWrap polygon = FFormatPolygonWrap;
            FormatLines(polygon);
        } else {
            FormatLines(std::max(FFormatWidth, 1.0f));
        }
    }
    EndFormat();
}

namespace {

struct TSegmenter {
    std::u16string& Shape;
    const std::u16string& ItemText;
    std::vector<TaeLogAttr>& Attrs;
    std::vector<bool> Boundary;
};

// Text tags only; itTagPNG runs do not count and are cut like ordinary runs.
bool IsTagRun(const TaeTextRunAttributes& Run) {
    return Run.ImmutableType == TaeTextRunImmutableType::itTagText;
}

// Segment cuts: where a segment may start.
// RunOnly: the cuts made only because a run starts there, inside a word.
std::vector<bool> SegmentBoundaries(std::u16string& S, std::vector<TaeLogAttr>& Attrs,
                                    const std::vector<TaeScriptItem>& Items,
                                    const TaeTextRunAttributeList& Runs, bool TagFormatting,
                                    std::vector<bool>& RunOnly) {
    const size_t n = S.size();
    // One entry past the text, so that the end of the last segment can be marked and asked about
    // like any other position.
    std::vector<bool> cut(n + 1, false);
    for (const TaeScriptItem& item : Items)
        cut[item.Start] = true;
    // Turns run offsets, which count from 1, into a half-open range counting from 0. Runs at 1 and
    // 6 in a text of 9 give 0 to 5 and 5 to 9; the last run reaches to the end of the text.
    auto runRange = [&](int32_t R, size_t& From, size_t& To) {
        From = static_cast<size_t>(std::max(0, Runs.GetRunOffset(R) - 1));
        To = R + 1 < Runs.RunCount() ? static_cast<size_t>(Runs.GetRunOffset(R + 1) - 1) : n;
        To = std::min(To, n);
    };
    if (TagFormatting) {
        std::u16string lastGUID;
        bool haveTag = false;
        for (int32_t r = 0; r < Runs.RunCount(); ++r) {
            const TaeTextRunAttributes& run = *Runs.GetRunPtr(r);
            size_t from = 0, to = 0;
            runRange(r, from, to);
            // The text ends with the paragraph mark (a space here), never part of a tag.
            if (to == n && to > from)
                --to;
            if (!IsTagRun(run) || from >= to)
                continue;
            // An object replacement character at either end of a tag run becomes a zero width
            // space in a segment of its own. Only the text to be shaped changes; a piece's stored
            // text is taken from the other copy.
            for (size_t at : {from, to - 1})
                if (S[at] == u'\uFFFC') {
                    cut[at] = cut[at + 1] = true;
                    S[at] = u'\u200B';
                }
            // Successive tag runs with the same GUID are one tag, so a cut is made at the first
            // run's start but not where the later ones begin. haveTag makes the first tag count as
            // new whatever its GUID is.
            const bool newTag = !haveTag || run.ImmutableGUID != lastGUID;
            haveTag = true;
            lastGUID = run.ImmutableGUID;
            if (newTag)
                cut[from] = true;
            // Clearing the break attributes keeps spaces and word ends inside a tag from cutting
            // it in the loops below. The first character of a new tag keeps its own, so a line may
            // still break before the tag.
            for (size_t k = from; k < to; ++k)
                if (!(newTag && k == from))
                    Attrs[k].Bits = 0;
        }
    }
    // A character after white space that is a plain character stop becomes a place to break and a
    // word start. Tag characters cleared above have no bits and so are left alone.
    for (size_t i = 1; i < n; ++i)
        if (Attrs[i - 1].Has(TaeLogAttr::fWhiteSpace) && !Attrs[i].Has(TaeLogAttr::fWhiteSpace) &&
            Attrs[i].Bits == TaeLogAttr::fCharStop)
            Attrs[i].Bits |= TaeLogAttr::fSoftBreak | TaeLogAttr::fWordStop;
    // White space is cut at each character, so \"ab\", two spaces and \"cd\" make four segments,
    // which lets repeated spaces share one measurement.
    for (size_t i = 0; i < n; ++i)
        if (Attrs[i].Has(TaeLogAttr::fSoftBreak) || Attrs[i].Has(TaeLogAttr::fWhiteSpace))
            cut[i] = true;
    // Must come after the other cuts: a run start already cut for another reason is not a run-only
    // cut, and just the run-only ones are later shaped across. Cleared positions inside a tag are
    // passed over.
    for (int32_t r = 0; r < Runs.RunCount(); ++r) {
        size_t from = 0, to = 0;
        runRange(r, from, to);
        if (from < n && !IsTagRun(*Runs.GetRunPtr(r)) && Attrs[from].Bits != 0 && !cut[from])
            cut[from] = RunOnly[from] = true;
    }
    return cut;
}

// The text attributes of the run holding a shaping text position.
const TaeTextAttributes& AttributesAt(const TaeTextRunAttributeList& Runs, size_t At) {
    // Run offsets count from 1, shaping positions from 0.
    return *Runs.GetRunAtOffset(static_cast<int32_t>(At) + 1)->Attributes;
}

// Attributes that differ in colour alone draw from the same glyphs.
bool DifferInColourOnly(const TaeTextAttributes& A, const TaeTextAttributes& B) {
    // Equal attributes differ in nothing, so a run that starts there for some other reason keeps
    // its cut.
    if (A.EqualTo(B))
        return false;
    // the one on its default colour takes the other's: setting back to a default is not the same
    const bool aDefault = A.UsingDefColor();
    // Works on a clone, so neither argument is touched. If anything still differs once the colours
    // match, the answer is false.
    std::unique_ptr<TaeTextAttributes> changed = (aDefault ? A : B).Clone();
    changed->SetColor((aDefault ? B : A).GetColor());
    return changed->EqualTo(aDefault ? B : A);
}

} // namespace

// A run cut that only changes colour and falls inside a shaped cluster (a mandatory ligature such
// as lam-alef) is no cut: the cluster is shaped whole and takes the first run's colour.
void TaeTextFormatterWin::KeepClustersWhole(const TParagraphSource& Src, std::u16string_view Shape,
                                            const std::vector<TaeScriptItem>& Items, std::vector<bool>& Cut,
                                            std::vector<bool>& RunOnly) {
    size_t itemIndex = 0;
    for (size_t i = 1; i < Shape.size(); ++i) {
        while (itemIndex + 1 < Items.size() && Items[itemIndex + 1].Start <= static_cast<int32_t>(i))
            ++itemIndex;
        // Neighbouring runs that differ in font, size or style as well as colour keep their cut,
        // since one shaping cannot serve both.
        if (!RunOnly[i] || Items.empty() ||
            !DifferInColourOnly(AttributesAt(Src.RunList, i - 1), AttributesAt(Src.RunList, i)))
            continue;
        // Finds the stretch around the cut that would be shaped as one: back to the nearest cut
        // still standing, and forward across run-only cuts to the next real one. Going left to
        // right matters, as cuts already removed no longer stop the backward search.
        size_t from = i - 1, to = i + 1;
        while (from > 0 && !Cut[from])
            --from;
        while (to < Shape.size() && (!Cut[to] || RunOnly[to]))
            ++to;
        const PaeShapingFont face =
            GetScriptCache(*GetSharedRenderRunAttributes(
                               Src.Paragraph, *ShareTextAttributes(AttributesAt(Src.RunList, i - 1))),
                           u"");
        TaeShapeResult shaped;
        // Asks for the part before the cut, shaped within the whole stretch. Failure means a
        // cluster lies across position i, so both marks are cleared and the segment runs on.
        // Without a face nothing can be tested and the cut stays.
        if (face &&
            !face->Shape(TaeShapeContext{Shape, from, to, from, i}, Items[itemIndex].Analysis, shaped))
            Cut[i] = RunOnly[i] = false;
    }
}

// Turns one source into measured pieces appended to TargetList: prepare the text, find scripts and
// break places, decide the cuts, then shape segment by segment. Each piece takes its attributes
// from the run at its first character. Pieces already in the list are left alone.
void TaeTextFormatterWin::CreateParagraphItems(const TParagraphSource& Src,
                                               std::vector<PaeFormattedItemWin>& TargetList) {
    const TaeParagraphAttributes* paraAttributes =
        Src.KeepAttributes ? Src.ParagraphAttributes : OwnParagraphAttributesCopy(*Src.ParagraphAttributes);
    std::u16string itemText, shape;
    bool emptyParagraph = false;
    // The stored text ends with its separator; " " and "" are judged without it.
    std::u16string text = Src.Text;
    if (!text.empty() && text.back() == u'\u2029')
        text.pop_back();
    // The same positions are used below to index both itemText, which the pieces store, and shape,
    // which is measured, so the two must stay aligned.
    PrepareParagraphText(text, itemText, shape, emptyParagraph);
    std::vector<TaeScriptItem> items = ScriptItemize(shape);
    std::vector<TaeLogAttr> attrs = ScriptBreak(shape);
    std::vector<bool> runOnly(shape.size() + 1, false);
    // Changes shape and attrs in place, but replaces characters one for one, so the script items
    // found before still fit.
    std::vector<bool> cut = SegmentBoundaries(shape, attrs, items, Src.RunList, TagFormatting(), runOnly);
    // The face a segment starting at a position is shaped with.
    auto fontAt = [&](size_t At) {
        const TaeTextRunAttributes& run = *Src.RunList.GetRunAtOffset(static_cast<int32_t>(At) + 1);
        return GetScriptCache(
            *GetSharedRenderRunAttributes(Src.Paragraph, *ShareTextAttributes(*run.Attributes)), u"");
    };
    auto cutBefore = [&](size_t At) {
        while (At > 0 && !cut[At])
            --At;
        return At;
    };
    auto cutAfter = [&](size_t At) {
        while (At < shape.size() && !cut[At])
            ++At;
        return At;
    };
    // Has to run before the loop below, which reads the final cuts to form segments and their
    // shaping context.
    KeepClustersWhole(Src, shape, items, cut, runOnly);
    size_t itemIndex = 0;
    bool made = false;
    for (size_t start = 0; start < shape.size();) {
        size_t end = start + 1;
        while (end < shape.size() && !cut[end] && end - start < MaxSegment)
            ++end;
        // True when the cap, not a cut, ended the segment. If no character stop is found on the
        // way back, the cut stays at the cap.
        bool forced = end - start >= MaxSegment && end < shape.size() && !cut[end];
        if (forced) // a forced cut still lands on a character stop
            for (size_t back = end; back > start + 1; --back)
                if (attrs[back].Has(TaeLogAttr::fCharStop)) {
                    end = back;
                    break;
                }
        while (itemIndex + 1 < items.size() && items[itemIndex + 1].Start <= static_cast<int32_t>(start))
            ++itemIndex;
        const TaeTextRunAttributes& run = *Src.RunList.GetRunAtOffset(static_cast<int32_t>(start) + 1);
        // start moves on before the hidden test below, so skipping a segment cannot stall the
        // loop.
        const size_t segStart = start;
        start = end;
        // Hidden text gets no piece, yet later pieces keep their true positions because offsets
        // come from segStart.
        if (run.WYSIWYGHidden && FormatMode() == TaeFormatMode::fmWYSIWYG)
            continue;
        const TaeTextAttributes* attributes = ShareTextAttributes(*run.Attributes);
        const TaeTextAttributes* render = GetSharedRenderRunAttributes(Src.Paragraph, *attributes);
        PaeFormattedItemWin piece = NewFormattedItemWin();
        TaeFormatterItemData& d = *piece->Data();
        d.DPIHelper = FDPIHelperFormat;
        const std::u16string_view segment = std::u16string_view(shape).substr(segStart, end - segStart);
        TaeItemMeasurements scratch;
        // A reference into the item, not a copy: when measuring falls back to an undefined script,
        // later segments of the same item start from that result.
        TaeScriptAnalysis& analysis = items[itemIndex].Analysis;
        // Cut inside a word by an attribute change: shaped with its neighbours in the same face
        // (kerning, joining), the text around it as context.
        TaeShapeContext context{shape, segStart, end, segStart, end};
        // A run-only cut at either end means the segment is part of a longer word.
        const bool inWord = runOnly[segStart] || runOnly[end];
        if (inWord) {
            const PaeShapingFont face = fontAt(segStart);
            // Widens the context over neighbouring segments as long as the cut between them is
            // run-only and the face is the same. A word of six letters cut at 2 and 4 in one face
            // shapes its middle segment within 0 to 6; if the last part is bold, within 0 to 4.
            while (context.ShapeFrom > 0 && runOnly[context.ShapeFrom] && face &&
                   fontAt(cutBefore(context.ShapeFrom - 1)) == face)
                context.ShapeFrom = cutBefore(context.ShapeFrom - 1);
            while (context.ShapeTo < shape.size() && runOnly[context.ShapeTo] && face &&
                   fontAt(context.ShapeTo) == face)
                context.ShapeTo = cutAfter(context.ShapeTo + 1);
        }
        const TaeItemMeasurements& m =
            GetSegmentMeasurements(segment, *render, analysis, scratch, inWord ? &context : nullptr);
        // Taken from the measurement rather than from the itemizer, since a fallback may have
        // changed it.
        d.ScriptAnalysis = m.Analysis;
        d.ScriptLogAttrs.assign(attrs.begin() + static_cast<ptrdiff_t>(segStart),
                                attrs.begin() + static_cast<ptrdiff_t>(end));
        d.IsBullet = Src.IsBullet;
        d.VisibleWithoutCaret = Src.VisibleWithoutCaret;
        d.NonEditItem = !Src.IsText;
        // as a stored paragraph mark, the one laid out in its place is plain text
        if (segStart + 1 != itemText.size()) {
            d.ImmutableType = run.ImmutableType;
            d.ImmutableGUID = run.ImmutableGUID;
            d.TagGUID = run.TagGUID;
        }
        d.ParagraphIndex = Src.ParagraphIndex;
        d.ParagraphAttributes = d.RenderParagraphAttributes = paraAttributes;
        d.Attributes = attributes;
        d.RenderAttributes = render;
        // A piece that starts at a run-only cut gets no break, so a word in two colours is not
        // split between lines there.
        d.CanBreak = attrs[segStart].Has(TaeLogAttr::fSoftBreak) ||
                     attrs[segStart].Has(TaeLogAttr::fWhiteSpace) || forced;
        // Goes by pieces made, not by position, so it falls on the first visible piece when hidden
        // text leads the paragraph.
        d.FirstInParagraph = !made;
        // With a paragraph starting at 7, the segment at 3 gets offset 10.
        d.OffsetInText = Src.ParagraphOffset + static_cast<int32_t>(segStart);
        d.EmptyParagraph = emptyParagraph;
        d.Text = itemText.substr(segStart, end - segStart);
        d.Width = m.Width;
        d.Height = m.Height;
        d.OverrideFont = m.OverrideFont;
        d.GlyphCount = m.GlyphCount;
        if (&m == &scratch) { // not kept by a cache: the piece takes the arrays
            d.Glyphs = std::move(scratch.Glyphs);
            d.GlyphABCs = std::move(scratch.GlyphABCs);
            d.Clust = std::move(scratch.Clust);
            d.AdvanceWidths = std::move(scratch.AdvanceWidths);
            d.GlyphOffsets = std::move(scratch.GlyphOffsets);
        } else {
            d.Glyphs = m.Glyphs;
            d.GlyphABCs = m.GlyphABCs;
            d.Clust = m.Clust;
            d.AdvanceWidths = m.AdvanceWidths;
            d.GlyphOffsets = m.GlyphOffsets;
        }
        d.ABC = m.ABC;
        // A soft hyphen with a glyph of its own can show a hyphen where its line ends.
        if (m.HyphenGlyph != 0 && run.ImmutableType == TaeTextRunImmutableType::itNone && !d.Clust.empty()) {
            // The last character must own its glyph. If it shares a cluster with the character
            // before, swapping the glyph for a hyphen would lose that character too, so no swap is
            // prepared.
            const size_t last = d.Clust.size() - 1;
            const int32_t g = d.Clust[last];
            if ((last == 0 || d.Clust[last - 1] != g) && g < static_cast<int32_t>(d.Glyphs.size())) {
                d.SoftHyphen = {g,
                                d.Glyphs[g],
                                m.HyphenGlyph,
                                d.AdvanceWidths[g],
                                m.HyphenAdvance,
                                d.GlyphABCs[g],
                                m.HyphenABC,
                                false};
            }
        }
        d.OutlineTextMetricPtr = d.OutlineTextMetricPtrNoSuperSub = m.OutlineTextMetricPtr;
        d.PixelDescent =
            m.OutlineTextMetricPtr ? static_cast<float>(m.OutlineTextMetricPtr->ItemMeasurements.Descent) : 0;
        // Goes before ApplyImmutableDims, because the shift is derived from the font height, which
        // the callback there may replace.
        CalcSuperSubAdjust(d);
        ApplyImmutableDims(d);
        TargetList.push_back(piece);
        made = true;
    }
    // Set after the loop, as trailing hidden text can make an earlier segment the last one with a
    // piece.
    if (made)
        TargetList.back()->Data()->LastInParagraph = true;
}

// The reduced size is for opening faces; cache keys use the full one. A superscript at 12 scaled
// points is opened at 12 * 65 / 100 = 7.8, rounded to 8.
int32_t TaeTextFormatterWin::ScaledPoints(const TaeTextAttributes& Attributes, bool SuperSubReduced) const {
    int32_t points =
        RoundEven(static_cast<double>(Attributes.GetSize()) * Attributes.GetScaleFactor() * FontScale());
    if (SuperSubReduced && (Attributes.IsSuperscript() || Attributes.IsSubscript()))
        points = MulDiv(points, 65, 100);
    return points;
}

// Returns either Scratch or a cached record, and the caller tells them apart by address: Scratch
// may be emptied, a record must not be altered. Analysis is both input and output.
const TaeItemMeasurements& TaeTextFormatterWin::GetSegmentMeasurements(std::u16string_view Text,
                                                                       const TaeTextAttributes& Attributes,
                                                                       TaeScriptAnalysis& Analysis,
                                                                       TaeItemMeasurements& Scratch,
                                                                       const TaeShapeContext* Context) {
    // A segment shaped in its context is measured for its piece alone.
    if (Context || (!FCacheMeasurements && Text.size() > PassSharedSegment)) {
        MeasureSegment(Scratch, Text, Attributes, Analysis, Context);
        return Scratch;
    }
    const uint32_t h = Attributes.GetFormatCacheHash(*FDPIHelperFormat);
    const int32_t scaled = ScaledPoints(Attributes, false);
    uint32_t key = h;
    KTAdvHash::FoldString(key, Text);
    KTAdvHash::Fold(key, Analysis.Word0);
    KTAdvHash::Fold(key, scaled);
    // The key is just a hash, so a record found is checked against its text, attributes and size.
    // On a mismatch the text is folded in again and the next key tried; later lookups walk the
    // same chain of keys.
    for (;;) {
        auto it = FMeasurementsCache.find(key);
        if (it == FMeasurementsCache.end())
            break;
        const TaeItemMeasurements& m = *it->second;
        if (m.AttributeFormatCacheHash == h && m.Text == Text && m.ScaledFontSize == scaled) {
            // A hit must leave the caller's analysis as a fresh measurement would, including a
            // change made by a fallback.
            Analysis = m.Analysis;
            return m;
        }
        KTAdvHash::FoldString(key, Text);
    }
    auto record = std::make_unique<TaeItemMeasurements>();
    MeasureSegment(*record, Text, Attributes, Analysis);
    // Set after measuring, because MeasureSegment starts by resetting the record.
    record->Text = Text;
    // The record sits on the heap behind its pointer, so the reference stays valid while the cache
    // grows, until the cache is cleared.
    return *(FMeasurementsCache[key] = std::move(record));
}

// Shapes with the run's own face, then tries other faces if a glyph is missing, and last settles
// for default forms in the run's own face. Whatever happens, the result has a width of at least 1
// and the analysis that was finally used.
void TaeTextFormatterWin::MeasureSegment(TaeItemMeasurements& R, std::u16string_view Text,
                                         const TaeTextAttributes& Attributes, TaeScriptAnalysis& Analysis,
                                         const TaeShapeContext* Context) {
    R = {}; // the text is kept only by the cache
    R.AttributeFormatCacheHash = Attributes.GetFormatCacheHash(*FDPIHelperFormat);
    R.ScaledFontSize = ScaledPoints(Attributes, false);
    // The segment alone, or in its context: with its neighbours first, then by itself when a
    // cluster crosses its edge.
    const TaeShapeContext alone =
        Context ? TaeShapeContext{Context->Text, Context->From, Context->To, Context->From, Context->To}
                : TaeShapeContext{Text, 0, Text.size(), 0, Text.size()};
    auto shape = [&](const TaeShapingFont& Face, TaeShapeResult& Result) {
        return (Context && Face.Shape(*Context, Analysis, Result)) || Face.Shape(alone, Analysis, Result);
    };
    PaeShapingFont font = GetScriptCache(Attributes, u"");
    TaeShapeResult shaped;
    bool ok = font && shape(*font, shaped);
    // A fallback is sought for missing glyphs only; when shaping itself fails, the segment goes
    // straight to the case without glyphs.
    if (ok && shaped.MissingGlyph) {
        // Faces are tried while the search stays open: the block's face, then the font links.
        TFindFontLinkFallback search;
        bool found = search.StartFontFallbackSearch(Attributes.GetFont(), std::u16string(Text));
        while (found) {
            PaeShapingFont face = GetScriptCache(Attributes, search.FontName);
            // A fallback face is taken only if it shows the whole segment, and it shapes the
            // segment without its neighbours, since they may be in another face.
            TaeShapeResult again;
            if (face && face->Shape(alone, Analysis, again)) {
                if (!again.MissingGlyph) {
                    R.OverrideFont = search.FontName;
                    font = face;
                    shaped = std::move(again);
                    break;
                }
            }
            found = search.Open() && search.NextFontFallback();
        }
        if (R.OverrideFont.empty()) {
            // No face shows it: the run's font with the script undefined, its default forms. The
            // direction stays: the item's later pieces share this analysis.
            Analysis.Word0 &= TaeScriptAnalysis::RTLBit;
            ok = font->Shape(alone, Analysis, shaped);
        }
    }
    // Stored after the fallback, so the cache can hand the changed analysis back on a hit.
    R.Analysis = Analysis;
    if (!ok) {
        // Not even spaces can be shaped (no face opens): no glyphs, a zero cluster per character.
        R.Clust.assign(Text.size(), 0);
        // Not zero, so the piece still takes up room on its line.
        R.Width = 1.0f;
        R.OutlineTextMetricPtr = GetOutlineTextMetric(Attributes, R.OverrideFont);
        R.Height =
            R.OutlineTextMetricPtr ? static_cast<float>(R.OutlineTextMetricPtr->ItemMeasurements.Height) : 0;
        return;
    }
    R.GlyphCount = static_cast<int32_t>(shaped.Glyphs.size());
    R.Glyphs = std::move(shaped.Glyphs);
    R.Clust = std::move(shaped.Clust);
    R.AdvanceWidths = std::move(shaped.AdvanceWidths);
    // A closing zero, giving one advance more than there are glyphs.
    R.AdvanceWidths.push_back(0);
    R.GlyphOffsets = std::move(shaped.GlyphOffsets);
    R.GlyphABCs = std::move(shaped.GlyphABCs);
    R.ABC = shaped.ABC;
    // font is by now the face really used, so a fallback face sets the height of its own segment.
    R.Height = static_cast<float>(font->Metrics().Height);
    R.OutlineTextMetricPtr = GetOutlineTextMetric(Attributes, R.OverrideFont);
    // Marks that take no room of their own still get a width of 1.
    R.Width = std::max(1.0f, static_cast<float>(R.ABC.Total()));
    TaeShapeResult hyphen;
    // The hyphen comes from the same face as the segment, a fallback face included. Unless it
    // shapes to a single glyph, HyphenGlyph stays as reset and the piece gets no hyphen to swap
    // in.
    if (!Text.empty() && Text.back() == SoftHyphen && font->Shape(u"-", TaeScriptAnalysis{}, hyphen) &&
        hyphen.Glyphs.size() == 1) {
        R.HyphenGlyph = hyphen.Glyphs[0];
        R.HyphenAdvance = hyphen.AdvanceWidths[0];
        R.HyphenABC = hyphen.GlyphABCs[0];
    }
}

// The run's face or the override face at the run's styles and measuring size, kept for the
// formatter's life (faces are shared and immutable, so a kept reference stays valid). One face
// serves every script.
PaeShapingFont TaeTextFormatterWin::GetScriptCache(const TaeTextAttributes& Attributes,
                                                   const std::u16string& OverrideFont) {
    // Here the superscript and subscript reduction applies, so such runs are measured with a
    // smaller face.
    const int32_t points = ScaledPoints(Attributes, true);
    // slot refers to the map entry itself. If no face could be had it stays null, and the next
    // call tries again.
    auto& slot = FScriptCaches[{Attributes.GetFormatCacheHash(*FDPIHelperFormat), points, OverrideFont}];
    if (!slot)
        slot = TaeShapingFont::Get(OverrideFont.empty() ? Attributes.GetFont() : OverrideFont,
                                   Attributes.IsBold(), Attributes.IsItalic(), points,
                                   FDPIHelperFormat->GetDPI(), GetFontQuality() == DEFAULT_QUALITY);
    return slot;
}

uint8_t TaeTextFormatterWin::GetFontQuality() const {
    return FormatFontsForPlatformRender() ? DEFAULT_QUALITY : ANTIALIASED_QUALITY;
}

// Creates the entry on first use and returns the same pointer afterwards, so pieces can keep it.
// When no face opens there is still an entry, with its metrics left at their defaults.
const TaeOutlineTextmetric* TaeTextFormatterWin::GetOutlineTextMetric(const TaeTextAttributes& Attributes,
                                                                      const std::u16string& Face) {
    uint32_t key = Attributes.GetFormatCacheHash(*FDPIHelperFormat);
    KTAdvHash::FoldString(key, Face);
    KTAdvHash::Fold(key, ScaledPoints(Attributes, false));
    auto& slot = FOutlineTextMetricCache[key];
    if (!slot) {
        slot = std::make_unique<TaeOutlineTextmetric>();
        slot->Hash = key;
        if (PaeShapingFont font = GetScriptCache(Attributes, Face)) {
            slot->ItemMeasurements = font->Metrics();
            slot->SpaceWidth = static_cast<float>(font->Metrics().SpaceWidth);
        }
    }
    return slot.get();
}

// The height measured is that of the reduced face, so it is first scaled back to the full size. A
// height of 13 gives 20, and from that -6 for superscript and 2 for subscript. Without render
// attributes there is no shift.
void TaeTextFormatterWin::CalcSuperSubAdjust(TaeFormatterItemData& D) const {
    const TaeTextAttributes* a = D.RenderAttributes;
    const float full = D.Height * 100.0f / 65.0f;
    D.SuperSubAdjust = !a ? 0 : a->IsSuperscript() ? -0.30f * full : a->IsSubscript() ? 0.10f * full : 0;
}

// The callback may replace the measured width and height of an itTagPNG piece; with none set, the
// measured text size stands.
void TaeTextFormatterWin::ApplyImmutableDims(TaeFormatterItemData& D) {
    if (D.ImmutableType != TaeTextRunImmutableType::itTagPNG || !OnGetImmutableDims)
        return;
    bool centre = false;
    OnGetImmutableDims(*this, D.ImmutableType, D.Text, D.Width, D.Height, centre);
    D.VerticalCenter = centre;
}

void TaeTextFormatterWin::AdjustTagItems() {
    AdjustTagItems(0, FMeasuredItems.size());
}

// A piece's tag settings depend on its neighbours only: the pieces From .. To - 1.
void TaeTextFormatterWin::AdjustTagItems(size_t From, size_t To) {
    if (!TagFormatting() || FMeasuredItems.empty())
        return;
    const size_t n = FMeasuredItems.size();
    // To may lie past the end of the list, as it does when the last paragraph is reformatted.
    for (size_t i = From; i < std::min(To, n); ++i) {
        TaeFormatterItemData& d = *FMeasuredItems[i]->Data();
        const TaeFormatterItemData* prev = i > 0 ? FMeasuredItems[i - 1]->Data() : nullptr;
        const TaeFormatterItemData* next = i + 1 < n ? FMeasuredItems[i + 1]->Data() : nullptr;
        const bool tag = d.ImmutableType == TaeTextRunImmutableType::itTagPNG ||
                         d.ImmutableType == TaeTextRunImmutableType::itTagText;
        // Two pieces of the same tag stay together on a line; the tag's first piece keeps its
        // break flag.
        if (tag && prev && prev->ImmutableType == d.ImmutableType && prev->ImmutableGUID == d.ImmutableGUID)
            d.CanBreak = false;
        if (d.ImmutableType != TaeTextRunImmutableType::itTagText)
            continue;
        // Only the outer ends of a tag are padded, by half the piece's height: 16 high gives 8.
        // Comparing GUIDs finds the ends even if the tag was measured as several pieces.
        if (!prev || prev->ImmutableGUID != d.ImmutableGUID)
            d.Padding.Left = d.Height / 2;
        if (!next || next->ImmutableGUID != d.ImmutableGUID)
            d.Padding.Right = d.Height / 2;
    }
}

// Measures a single space with the given attributes in a temporary paragraph, using the same path
// as real text so that the caret fits what would be typed. The piece is not added to the
// formatter's lists.
void TaeTextFormatterWin::CalcCaretDims(const TaeTextAttributes& Attributes,
                                        const TaeRawParagraph* UsingParagraph, float& Offset, float& Height) {
    Offset = Height = 0;
    TaeParagraphAttributes defaults;
    auto paragraph = TaeRawParagraph::Create(
        &Attributes, UsingParagraph ? &UsingParagraph->ParagraphAttributes() : &defaults);
    paragraph->InsertText(u" ", 1, true, &Attributes, false);
    // May be called before a first pass has made the copy that measuring relies on.
    if (!FDPIHelperFormat)
        FDPIHelperFormat = CloneDPIHelper(*DPIHelper());
    std::vector<PaeFormattedItemWin> items;
    // Holds the render attributes if they had to be made. The piece points at them directly, as
    // KeepAttributes is true, so the formatter does not gather another copy with each call.
    std::unique_ptr<TaeParagraphAttributes> owned;
    const TaeParagraphAttributes* render =
        &GetRenderParagraphAttributes(*paragraph, paragraph->ParagraphAttributes(), owned);
    // INT32_MIN as offset and index keeps this piece from being mistaken for one that belongs to a
    // paragraph of the text.
    CreateParagraphItems({*paragraph, paragraph->Text(), paragraph->RunAttributeList(), render, INT32_MIN,
                          INT32_MIN, true, true, false, true},
                         items);
    // With no piece to ask, both results stay 0.
    if (items.empty())
        return;
    CalcSuperSubAdjust(*items.front()->Data());
    items.front()->GetCaretDims(Offset, Height);
}
