// The formatter base: settings, the cycle, attribute copies, page division and paragraph text.
#include "richtext/format/KT.AdvEditFormatterBase.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Takes over the DPI value and the hinting into a new object, so a later change to Source does not
// reach the clone. Passing the shared pointer on instead would let both holders see it.
PktDPIHelper CloneDPIHelper(const IktDPIHelper& Source) {
    auto clone = std::make_shared<TktPointDPIHelper>(Source.GetDPI());
    clone->SetHinting(Source.GetHinting());
    return clone;
}

namespace {

bool Meets(const TRectF& A, const TRectF& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// D goes on each side, so a rectangle 40 wide grown by 5 becomes 50 wide.
TRectF Grown(const TRectF& R, float D) {
    return {R.Left - D, R.Top - D, R.Right + D, R.Bottom + D};
}

TRectF Moved(const TRectF& R, float DX, float DY) {
    return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

} // namespace

// An all-zero rectangle gets no special treatment and would stretch the result to the origin. The
// loops that build up bounds therefore take their first rectangle as it is and join from the
// second on.
TRectF UnionRectF(const TRectF& A, const TRectF& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// A null helper is replaced by one at 96 DPI, because the caret and clip code dereferences
// FDPIHelper without a check.
TaeTextFormatterBase::TaeTextFormatterBase(PktDPIHelper DPIHelper)
    : FDPIHelper(DPIHelper ? std::move(DPIHelper) : std::make_shared<TktPointDPIHelper>(96)) {}

TaeTextFormatterBase::~TaeTextFormatterBase() = default;

void TaeTextFormatterBase::SetFormatFontsForPlatformRender(bool Value) {
    SetInvalidating(FFormatFontsForPlatformRender, Value);
}

void TaeTextFormatterBase::SetAutoListLevelMargin(float V) {
    if (FAutoListLevelMargin == V)
        return;
    // The margin is stored in either case, but the layout is dropped only while the automatic
    // indent is on. Switching the indent on later invalidates by itself, so the stored margin is
    // picked up then.
    FAutoListLevelMargin = V;
    if (FAutoListLevelIndent)
        InvalidateFormatting();
}

void TaeTextFormatterBase::SetFontScale(float V) {
    if (FFontScale == V)
        return;
    // Clears the flag directly and not through InvalidateFormatting: the renderer's selection
    // range stays and OnInvalidateSelectionPoints is not raised here. BeginFormat does both when
    // the next pass starts.
    FFontScale = V;
    FFormatted = false;
}

// Copies settings, not results: the event handlers and the caches of the target stay its own, and
// its layout counts as out of date even if the values were equal.
void TaeTextFormatterBase::AssignSettings(const TaeTextFormatterBase& Src) {
    FFormatted = false;
    FFixedLineHeight = Src.FFixedLineHeight;
    FWordWrap = Src.FWordWrap;
    FTransforms = Src.FTransforms;
    FFontScale = Src.FFontScale;
    FOptimalVisualWrapping = Src.FOptimalVisualWrapping;
    FIgnoreAlignment = Src.FIgnoreAlignment;
    FTagFormatting = Src.FTagFormatting;
    FActualTextScrolling = Src.FActualTextScrolling;
    FTextScrolling = Src.FTextScrolling;
    FFormatMode = Src.FFormatMode;
    FAutoListLevelIndent = Src.FAutoListLevelIndent;
    FAutoListLevelMargin = Src.FAutoListLevelMargin;
    // The pointer is copied, not the helper, so both formatters then work with one object.
    FDPIHelper = Src.FDPIHelper;
    FFormatFontsForPlatformRender = Src.FFormatFontsForPlatformRender;
    // The raw text travels with the parsed list. If it did not, AssignCapWords could compare new
    // text with a string that no longer matches FCapWords.
    FLastAssignedCapWordsString = Src.FLastAssignedCapWordsString;
    FCapWords = Src.FCapWords;
}

void TaeTextFormatterBase::AssignCapWords(const std::u16string& CommaDelimitedText) {
    // The comparison is on the raw text, so the same words in another order count as a change and
    // cost a new layout.
    if (CommaDelimitedText == FLastAssignedCapWordsString)
        return;
    FLastAssignedCapWordsString = CommaDelimitedText;
    FCapWords.SetCommaText(CommaDelimitedText);
    InvalidateFormatting();
}

// Folds the settings one after the other into Value. The order is part of the result, so hashes
// can be compared only between runs of the same sequence. A new setting that changes the layout
// belongs here as well as in AssignSettings.
void TaeTextFormatterBase::UpdateSettingsFNVHash(uint32_t& Value) const {
    using KTAdvHash::Fold;
    Fold(Value, FFixedLineHeight);
    // The stored field is folded, not the result of WordWrap(). The scrolling type that can
    // override it is folded separately below.
    Fold(Value, static_cast<uint8_t>(FWordWrap));
    Fold(Value, static_cast<uint8_t>(FTransforms.Mask()));
    Fold(Value, FFontScale);
    Fold(Value, static_cast<uint8_t>(FOptimalVisualWrapping));
    Fold(Value, static_cast<uint8_t>(FIgnoreAlignment));
    Fold(Value, static_cast<uint8_t>(FTagFormatting));
    Fold(Value, static_cast<uint8_t>(FActualTextScrolling));
    Fold(Value, static_cast<uint8_t>(FTextScrolling));
    Fold(Value, static_cast<uint8_t>(FFormatMode));
    Fold(Value, static_cast<uint8_t>(FAutoListLevelIndent));
    Fold(Value, FAutoListLevelMargin);
    Fold(Value, static_cast<uint8_t>(FFormatFontsForPlatformRender));
    KTAdvHash::FoldString(Value, FLastAssignedCapWordsString);
    if (FDPIHelper)
        Fold(Value, FDPIHelper->GetDPI());
}

uint32_t TaeTextFormatterBase::FormatSettingsHash() const {
    // The start value is fixed, so formatters with equal settings arrive at the same hash. The
    // call below is virtual, which lets a subclass add settings of its own.
    uint32_t hash = 0x811C9DC5u;
    UpdateSettingsFNVHash(hash);
    return hash;
}

// ---- the cycle

void TaeTextFormatterBase::InvalidateFormatting() {
    // Remembered before the flag is cleared, so that several setters in a row raise the event
    // once, at the first one that finds a finished layout. The handler already sees Formatted() as
    // false.
    const bool had = FFormatted;
    FFormatted = false;
    ClearSelectionInfoForRenderer();
    if (had && OnInvalidateSelectionPoints)
        OnInvalidateSelectionPoints(*this);
}

void TaeTextFormatterBase::BeginFormat() {
    FFormatted = false;
    ClearSelectionInfoForRenderer();
    // Raised before the copies below are destroyed: pieces of the last pass may still point into
    // them, so holders must let go of their points now. Unlike InvalidateFormatting, this does not
    // depend on whether a layout was finished.
    if (OnInvalidateSelectionPoints)
        OnInvalidateSelectionPoints(*this);
    FTextAttributesCopies.clear();
    FRenderAttributes.clear();
    FMeasureBulletParagraphIndex.clear();
    FParagraphAttributeCopies.clear();
    FRenderParagraphAttributes.clear();
    FFormattingBulletList.clear();
    ResetFormatRows();
}

void TaeTextFormatterBase::Format(const TaeTextData& TextData, const TktFormatElementTargetDims& TargetDims) {
    if (TargetDims.PolygonWrap) {
        // Written directly, without the invalidating setter, since the pass that follows lays
        // everything out again anyway. In the other branch the height of the target is not used.
        FPolygonWrapVAlign = TargetDims.VAlignPoly;
        Format(TextData, TargetDims.PolygonWrap);
    } else {
        Format(TextData, TargetDims.Size.Width);
    }
}

bool TaeTextFormatterBase::FormatDiff(const TktFormatElementTargetDims& TargetDims) const {
    // A change between rectangle and polygon is a difference by itself. For two rectangles only
    // the width counts: a layout made at 300 does not differ from a target of 300 by 500.
    const bool mine = FFormatPolygonWrap != nullptr, theirs = TargetDims.PolygonWrap != nullptr;
    if (mine != theirs)
        return true;
    if (!mine)
        return TargetDims.Size.Width != FFormatWidth;
    // Polygons are compared by hash and not by pointer, so a separate object with the same hash
    // counts as unchanged.
    return TargetDims.VAlignPoly != FPolygonWrapVAlign ||
           TargetDims.PolygonWrap->GetFNVHash() != FFormatPolygonWrap->GetFNVHash();
}

void TaeTextFormatterBase::ReformatWidth(float NewWidth) {
    // The two notifications enclose the subclass's work, so code that wants both events must call
    // this method and not DoReformatWidth.
    DoBeforeReformatWidth();
    DoReformatWidth(NewWidth);
    DoAfterReformatWidth();
}

void TaeTextFormatterBase::ReformatPolygonWrap(const PktPolygonWrap& NewPolygonWrap) {
    DoBeforeReformatWidth();
    DoReformatPolygonWrap(NewPolygonWrap);
    DoAfterReformatWidth();
}

void TaeTextFormatterBase::ReformatDims(const TktFormatElementTargetDims& NewDims) {
    if (NewDims.PolygonWrap) {
        FPolygonWrapVAlign = NewDims.VAlignPoly;
        ReformatPolygonWrap(NewDims.PolygonWrap);
    } else {
        ReformatWidth(NewDims.Size.Width);
    }
}

void TaeTextFormatterBase::ReplaceTargetDimsLow(const TktFormatElementTargetDims& TargetDims) {
    if (TargetDims.PolygonWrap) {
        FPolygonWrapVAlign = TargetDims.VAlignPoly;
        // Cloned, so that later changes to the caller's polygon do not alter the recorded target.
        // No lines are laid out here; just the dimensions that FormatDiff compares are replaced.
        FFormatPolygonWrap = TargetDims.PolygonWrap->Clone();
        FFormatWidth = static_cast<float>(RoundEven(FFormatPolygonWrap->GetBounds().Width()));
    } else {
        FFormatWidth = TargetDims.Size.Width;
    }
}

TRectF TaeTextFormatterBase::CalcItemsLayoutBounds() const {
    TRectF result;
    bool any = false;
    for (const PaeFormattedItemWin& item : GetFormattedEditItems()) {
        // Pieces that draw nothing are left out, as trailing blanks would widen the result. If no
        // piece is left, the default rectangle is returned.
        if (item->GetInvisible() || item->GetNoRenderEndingWhitespace() || item->GetEmptyParagraph())
            continue;
        result = any ? UnionRectF(result, item->GetLayoutBoundsPadded()) : item->GetLayoutBoundsPadded();
        any = true;
    }
    return result;
}

// A line height below one pixel (a copy in one part) and a divisor at or below zero (a part per
// line) are guarded: the plain formula takes a modulo by zero and divides by zero there.
std::vector<std::unique_ptr<TaeTextData>>
TaeTextFormatterBase::DivideTextData(const TaeTextData& FormattedTextData, float TargetHeight) {
    // The line ranges come from the last layout, so FormattedTextData has to be the text that was
    // formatted last. The cuts fall between lines, and the parts follow one another in text order.
    std::vector<std::unique_ptr<TaeTextData>> result;
    const int32_t lines = VisibleLineCount();
    const float h = FormatHeight();
    // An average over the lines, rounded to whole pixels. Lines of mixed height make the division
    // below an estimate.
    const int32_t lineH = lines > 0 ? RoundEven(h / lines) : 0;
    if (TargetHeight > h || lines == 0 || lineH < 1) {
        result.push_back(FormattedTextData.Clone());
        return result;
    }
    // Takes off the part of the target that no whole line fills. With 40 lines, a height of 800
    // and a target of 250, lineH is 20, the remainder 10 and the divisor 239; 800 / 239 + 1 is
    // 4.35, so there are 4 parts of 10 lines.
    const double divisor = TargetHeight - (RoundEven(TargetHeight) % lineH) - 1;
    int32_t parts = divisor > 0 ? RoundEven(h / divisor + 1) : lines;
    if (parts < 1)
        parts = lines;
    const int32_t perPart = (lines + parts - 1) / parts;
    for (int32_t first = 0, last = perPart - 1; first < lines;) {
        int32_t from = 0, to = 0, unused = 0;
        GetLineTextRange(first, from, unused);
        GetLineTextRange(last, unused, to);
        auto part = std::make_unique<TaeTextData>();
        part->Clear();
        FormattedTextData.CopySection(from, to, *part, false);
        result.push_back(std::move(part));
        first = last + 1;
        last = std::min(last + perPart, lines - 1);
    }
    return result;
}

TaeCaretDims TaeTextFormatterBase::GetCaretDimsForAttributes(const TaeTextAttributes& SourceAttributesText,
                                                             const TaeRawParagraph* UsingParagraph) {
    // The key is computed with the DPI helper as well as the attributes. BeginFormat leaves this
    // cache alone, so a result is used again across passes.
    const uint32_t key = SourceAttributesText.GetFormatCacheHash(*FDPIHelper);
    if (auto it = FCaretDimCache.find(key); it != FCaretDimCache.end())
        return it->second;
    TaeCaretDims dims;
    CalcCaretDims(SourceAttributesText, UsingParagraph, dims.Offset, dims.Height);
    FCaretDimCache[key] = dims;
    return dims;
}

TColor TaeTextFormatterBase::GetRunRenderTextColor(const IaeFormattedItem& Item) {
    // A handler decides alone; the colour of the attributes is not consulted then. Without a
    // handler and without attributes the default colour is returned.
    if (OnGetRunRenderTextColor)
        return OnGetRunRenderTextColor(*this, Item);
    return Item.GetRenderAttributes() ? Item.GetRenderAttributes()->GetColor() : TColor{};
}

bool TaeTextFormatterBase::ItemIntersectsClipRect(const IaeFormattedItem& Item,
                                                  const TRectF& ClipRect) const {
    // The layout box is first widened by the piece's height on each side, as glyphs may draw
    // outside it. Stroke and shadow are looked at only if this cheap test fails.
    TRectF r = Grown(Item.GetLayoutBounds(), Item.GetHeight());
    if (Meets(r, ClipRect))
        return true;
    const TaeTextAttributes* a = Item.GetRenderAttributes();
    if (!a)
        return false;
    if (a->IsStroked()) {
        r = Grown(r, static_cast<float>(a->GetStrokeWidth(*FDPIHelper)));
        if (Meets(r, ClipRect))
            return true;
    }
    if (a->IsShadowed()) {
        r = Grown(r, static_cast<float>(a->GetShadowRadius(*FDPIHelper)));
        const double angle = a->GetShadowAngle() * M_PI / 180.0, offset = a->GetShadowOffset(*FDPIHelper);
        // The vertical part is negated because y grows downwards: an offset of 4 at 90 degrees
        // moves the shadow up by 4.
        r = Moved(r, static_cast<float>(offset * std::cos(angle)),
                  static_cast<float>(-offset * std::sin(angle)));
        return Meets(r, ClipRect);
    }
    return false;
}

// ---- attribute copies of a pass

namespace {

// The attributes themselves without a hook; with one, a copy it changed, kept in Owned.
template <class A, class Hook>
const A& HookedCopy(const Hook& OnGet, void* Sender, const TaeRawParagraph& Paragraph, const A& Attributes,
                    std::unique_ptr<A>& Owned) {
    if (!OnGet)
        return Attributes;
    Owned = Attributes.Clone();
    // Sender arrives as a void pointer made from a TaeTextFormatterBase pointer, so a handler has
    // to cast it back to that type. The source attributes stay untouched.
    OnGet(Sender, Paragraph, *Owned);
    return *Owned;
}

} // namespace

const TaeParagraphAttributes&
TaeTextFormatterBase::GetRenderParagraphAttributes(const TaeRawParagraph& Paragraph,
                                                   const TaeParagraphAttributes& Attributes,
                                                   std::unique_ptr<TaeParagraphAttributes>& Owned) {
    return HookedCopy(OnGetRenderParagraphAttribtues, this, Paragraph, Attributes, Owned);
}

const TaeTextAttributes&
TaeTextFormatterBase::GetRenderRunAttributes(const TaeRawParagraph& Paragraph,
                                             const TaeTextAttributes& Attributes,
                                             std::unique_ptr<TaeTextAttributes>& Owned) {
    return HookedCopy(OnGetRenderRunAttribtues, this, Paragraph, Attributes, Owned);
}

TaeParagraphAttributes&
TaeTextFormatterBase::GetOwnedRenderParagraphAttributes(const TaeRawParagraph& Paragraph,
                                                        TaeParagraphAttributes& Attributes) {
    std::unique_ptr<TaeParagraphAttributes> copy;
    GetRenderParagraphAttributes(Paragraph, Attributes, copy);
    // An empty copy means that no hook is set, and the caller's own object is passed through.
    if (!copy)
        return Attributes;
    // The vector holds pointers, so its growth does not move the objects and references handed out
    // earlier stay valid until BeginFormat clears it.
    FRenderParagraphAttributes.push_back(std::move(copy));
    return *FRenderParagraphAttributes.back();
}

const TaeParagraphAttributes*
TaeTextFormatterBase::OwnParagraphAttributesCopy(const TaeParagraphAttributes& Attributes) {
    FParagraphAttributeCopies.push_back(Attributes.Clone());
    return FParagraphAttributeCopies.back().get();
}

const TaeTextAttributes*
TaeTextFormatterBase::GetSharedRenderRunAttributes(const TaeRawParagraph& Paragraph,
                                                   const TaeTextAttributes& Attributes) {
    std::unique_ptr<TaeTextAttributes> copy;
    GetRenderRunAttributes(Paragraph, Attributes, copy);
    if (!copy)
        return &Attributes;
    // Keyed by the hash after the hook has run, so runs which the hook made alike share one
    // object. A copy whose slot is already filled is dropped on return.
    auto& slot = FRenderAttributes[RunAttributesDictionaryKey(*copy)];
    if (!slot)
        slot = std::move(copy);
    return slot.get();
}

const TaeTextAttributes* TaeTextFormatterBase::ShareTextAttributes(const TaeTextAttributes& Attributes) {
    // Clones on the first use of a hash and hands out the same object afterwards. The pointer does
    // not depend on the life of the source attributes.
    auto& slot = FTextAttributesCopies[Attributes.AttributesHash()];
    if (!slot)
        slot = Attributes.Clone();
    return slot.get();
}
