// The formatter base: settings, the cycle, attribute copies, page division and paragraph text.
#include "richtext/format/KT.AdvEditFormatterBase.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>

PktDPIHelper CloneDPIHelper(const IktDPIHelper& Source) {
    return std::make_shared<TktPointDPIHelper>(Source.GetDPI());
}

namespace {

bool Meets(const TRectF& A, const TRectF& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TRectF Grown(const TRectF& R, float D) {
    return {R.Left - D, R.Top - D, R.Right + D, R.Bottom + D};
}

TRectF Moved(const TRectF& R, float DX, float DY) {
    return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

} // namespace

TRectF UnionRectF(const TRectF& A, const TRectF& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

TaeTextFormatterBase::TaeTextFormatterBase(PktDPIHelper DPIHelper)
    : FDPIHelper(DPIHelper ? std::move(DPIHelper) : std::make_shared<TktPointDPIHelper>(96)) {}

TaeTextFormatterBase::~TaeTextFormatterBase() = default;

void TaeTextFormatterBase::SetFormatFontsForPlatformRender(bool Value) {
    SetInvalidating(FFormatFontsForPlatformRender, Value);
}

void TaeTextFormatterBase::SetAutoListLevelMargin(float V) {
    if (FAutoListLevelMargin == V)
        return;
    FAutoListLevelMargin = V;
    if (FAutoListLevelIndent)
        InvalidateFormatting();
}

void TaeTextFormatterBase::SetFontScale(float V) {
    if (FFontScale == V)
        return;
    FFontScale = V;
    FFormatted = false;
}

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
    FDPIHelper = Src.FDPIHelper;
    FFormatFontsForPlatformRender = Src.FFormatFontsForPlatformRender;
    FLastAssignedCapWordsString = Src.FLastAssignedCapWordsString;
    FCapWords = Src.FCapWords;
}

void TaeTextFormatterBase::AssignCapWords(const std::u16string& CommaDelimitedText) {
    if (CommaDelimitedText == FLastAssignedCapWordsString)
        return;
    FLastAssignedCapWordsString = CommaDelimitedText;
    FCapWords.clear();
    size_t start = 0;
    while (start <= CommaDelimitedText.size()) {
        size_t end = CommaDelimitedText.find(u',', start);
        if (end == std::u16string::npos)
            end = CommaDelimitedText.size();
        std::u16string word = CommaDelimitedText.substr(start, end - start);
        word.erase(0, word.find_first_not_of(u' '));
        word.erase(word.find_last_not_of(u' ') + 1);
        for (char16_t& c : word)
            c = static_cast<char16_t>(u_tolower(c));
        if (!word.empty())
            FCapWords.insert(word);
        start = end + 1;
    }
    InvalidateFormatting();
}

void TaeTextFormatterBase::UpdateSettingsFNVHash(uint32_t& Value) const {
    using KTAdvHash::Fold;
    Fold(Value, FFixedLineHeight);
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
    uint32_t hash = 0x811C9DC5u;
    UpdateSettingsFNVHash(hash);
    return hash;
}

// ---- the cycle

void TaeTextFormatterBase::InvalidateFormatting() {
    const bool had = FFormatted;
    FFormatted = false;
    ClearSelectionInfoForRenderer();
    if (had && OnInvalidateSelectionPoints)
        OnInvalidateSelectionPoints(*this);
}

void TaeTextFormatterBase::BeginFormat() {
    FFormatted = false;
    ClearSelectionInfoForRenderer();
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
        FPolygonWrapVAlign = TargetDims.VAlignPoly;
        Format(TextData, TargetDims.PolygonWrap);
    } else {
        Format(TextData, TargetDims.Size.Width);
    }
}

bool TaeTextFormatterBase::FormatDiff(const TktFormatElementTargetDims& TargetDims) const {
    const bool mine = FFormatPolygonWrap != nullptr, theirs = TargetDims.PolygonWrap != nullptr;
    if (mine != theirs)
        return true;
    if (!mine)
        return TargetDims.Size.Width != FFormatWidth;
    return TargetDims.VAlignPoly != FPolygonWrapVAlign ||
           TargetDims.PolygonWrap->GetFNVHash() != FFormatPolygonWrap->GetFNVHash();
}

void TaeTextFormatterBase::ReformatWidth(float NewWidth) {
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
        if (item->GetInvisible() || item->GetNoRenderEndingWhitespace() || item->GetEmptyParagraph())
            continue;
        result = any ? UnionRectF(result, item->GetLayoutBoundsPadded()) : item->GetLayoutBoundsPadded();
        any = true;
    }
    return result;
}

std::vector<TRectF> TaeTextFormatterBase::GetFormatCellsBounds() const {
    std::vector<TRectF> result;
    for (const TaeFormatWrapRow& row : FFormatWrapRows)
        for (const TaeFormatWrapCell& cell : row.Cells)
            result.push_back(cell.Bounds);
    return result;
}

// A line height below one pixel (a copy in one part) and a divisor at or below zero (a part per
// line) are guarded: the plain formula takes a modulo by zero and divides by zero there.
std::vector<std::unique_ptr<TaeTextData>> TaeTextFormatterBase::DivideTextData(const TaeTextData& FormattedTextData,
                                                                               float TargetHeight) {
    std::vector<std::unique_ptr<TaeTextData>> result;
    const int32_t lines = VisibleLineCount();
    const float h = FormatHeight();
    const int32_t lineH = lines > 0 ? RoundEven(h / lines) : 0;
    if (TargetHeight > h || lines == 0 || lineH < 1) {
        result.push_back(FormattedTextData.Clone());
        return result;
    }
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
    const uint32_t key = SourceAttributesText.GetFormatCacheHash(*FDPIHelper);
    if (auto it = FCaretDimCache.find(key); it != FCaretDimCache.end())
        return it->second;
    TaeCaretDims dims;
    CalcCaretDims(SourceAttributesText, UsingParagraph, dims.Offset, dims.Height);
    FCaretDimCache[key] = dims;
    return dims;
}

TColor TaeTextFormatterBase::GetRunRenderTextColor(const IaeFormattedItem& Item) {
    if (OnGetRunRenderTextColor)
        return OnGetRunRenderTextColor(*this, Item);
    return Item.GetRenderAttributes() ? Item.GetRenderAttributes()->GetColor() : TColor{};
}

TaeFormattingBullet TaeTextFormatterBase::GetFormattingBullet(int32_t ParagraphIndex) const {
    if (ParagraphIndex < 0 || ParagraphIndex >= static_cast<int32_t>(FFormattingBulletList.size()))
        throw TraceRaise(ERangeError());
    return FFormattingBulletList[ParagraphIndex];
}

bool TaeTextFormatterBase::ItemIntersectsClipRect(const IaeFormattedItem& Item, const TRectF& ClipRect) const {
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
        r = Moved(r, static_cast<float>(offset * std::cos(angle)), static_cast<float>(-offset * std::sin(angle)));
        return Meets(r, ClipRect);
    }
    return false;
}

// ---- attribute copies of a pass

const TaeParagraphAttributes* TaeTextFormatterBase::GetOwnedRenderParagraphAttributes(
    const TaeRawParagraph& Paragraph, const TaeParagraphAttributes& Attributes) {
    if (!OnGetRenderParagraphAttribtues)
        return &Attributes;
    FRenderParagraphAttributes.push_back(Attributes.Clone());
    OnGetRenderParagraphAttribtues(*this, Paragraph, *FRenderParagraphAttributes.back());
    return FRenderParagraphAttributes.back().get();
}

const TaeParagraphAttributes* TaeTextFormatterBase::OwnParagraphAttributesCopy(const TaeParagraphAttributes& Attributes) {
    FParagraphAttributeCopies.push_back(Attributes.Clone());
    return FParagraphAttributeCopies.back().get();
}

const TaeTextAttributes* TaeTextFormatterBase::GetSharedRenderRunAttributes(const TaeRawParagraph& Paragraph,
                                                                            const TaeTextAttributes& Attributes) {
    if (!OnGetRenderRunAttribtues)
        return &Attributes;
    std::unique_ptr<TaeTextAttributes> copy = Attributes.Clone();
    OnGetRenderRunAttribtues(*this, Paragraph, *copy);
    auto& slot = FRenderAttributes[RunAttributesDictionaryKey(*copy)];
    if (!slot)
        slot = std::move(copy);
    return slot.get();
}

const TaeTextAttributes* TaeTextFormatterBase::ShareTextAttributes(const TaeTextAttributes& Attributes) {
    auto& slot = FTextAttributesCopies[Attributes.AttributesHash()];
    if (!slot)
        slot = Attributes.Clone();
    return slot.get();
}

// ---- paragraph preparation

void TaeTextFormatterBase::BuildFormattingBullets(const TaeTextData& TextData) {
    // Bullets and numbering are made by the list layer; until it is joined every paragraph
    // takes no bullet column.
    FFormattingBulletList.clear();
    for (int32_t i = 0; i < TextData.ParagraphCount(); ++i) {
        TaeFormattingBullet bullet;
        bullet.ParagraphIndex = i;
        FFormattingBulletList.push_back(bullet);
    }
}

void TaeTextFormatterBase::CalcListIndents(const TaeParagraphAttributes& Attributes, int32_t ParagraphIndex,
                                           float& AutoIndent, float& BulletIndent) const {
    const bool list = ParagraphIndex >= 0 && ParagraphIndex < static_cast<int32_t>(FFormattingBulletList.size()) &&
                      FFormattingBulletList[ParagraphIndex].Level > -1;
    AutoIndent = FAutoListLevelIndent && list
                     ? Attributes.GetListLevel() * FAutoListLevelMargin * Attributes.GetScaleFactor()
                     : 0;
    BulletIndent = 0;
    if (list && !Attributes.ZeroWidthBullet()) {
        BulletIndent = GetMaxBulletWidth(Attributes.GetListLevel());
        if (BulletIndent > 0)
            BulletIndent += static_cast<float>(Attributes.GetBulletTextIndentScaled());
    }
}

float TaeTextFormatterBase::CalcParagraphWidthDelta(const TaeParagraphAttributes& Attributes) const {
    float d = -Attributes.TotalHorzMarginScaled();
    const int32_t level = Attributes.GetListLevel();
    if (level >= 0 && !Attributes.ZeroWidthBullet())
        d -= GetMaxBulletWidth(level) + static_cast<float>(Attributes.GetBulletTextIndentScaled());
    if (FAutoListLevelIndent && level > 0)
        d -= FAutoListLevelMargin * level * Attributes.GetScaleFactor();
    return d;
}

namespace {

// Upper case code point by code point, so offsets stay; Turkish and Azeri dot the capital i.
void UpperCaseByCodePoint(std::u16string& Text) {
    const std::string lang = uloc_getDefault();
    const bool dotted = lang.rfind("tr", 0) == 0 || lang.rfind("az", 0) == 0;
    for (size_t i = 0; i < Text.size();) {
        size_t at = i;
        UChar32 c;
        U16_NEXT(Text.data(), i, Text.size(), c);
        UChar32 u = dotted && c == u'i' ? 0x0130 : u_toupper(c);
        if (U16_LENGTH(u) != i - at)
            continue; // a mapping that changes the length would shift every later offset
        if (U16_LENGTH(u) == 1) {
            Text[at] = static_cast<char16_t>(u);
        } else {
            Text[at] = U16_LEAD(u);
            Text[at + 1] = U16_TRAIL(u);
        }
    }
}

bool IsLetter(char16_t C) {
    return u_isalpha(C);
}

} // namespace

void TaeTextFormatterBase::PrepareParagraphText(const std::u16string& Text, std::u16string& ItemText,
                                                std::u16string& ShapeText, bool& EmptyParagraph) const {
    // the stored text ends with its separator: " " is " " followed by U+2029
    const std::u16string_view core =
        !Text.empty() && Text.back() == u'\u2029' ? std::u16string_view(Text).substr(0, Text.size() - 1) : Text;
    EmptyParagraph = core.empty() || core == u" ";
    if (EmptyParagraph)
        ItemText = u"\u2029";
    else
        ItemText = !Text.empty() && Text.back() == u'\u2029' ? Text : Text + u'\u2029';
    if (FTransforms.Contains(TaeFormatTransform::ftCapAll)) {
        UpperCaseByCodePoint(ItemText);
    } else {
        if (FTransforms.Contains(TaeFormatTransform::ftCapCertainWords) && !FCapWords.empty()) {
            for (size_t i = 0; i < ItemText.size();) {
                while (i < ItemText.size() && !IsLetter(ItemText[i]))
                    ++i;
                size_t end = i;
                while (end < ItemText.size() && IsLetter(ItemText[end]))
                    ++end;
                if (end > i && !u_isupper(ItemText[i])) {
                    std::u16string word = ItemText.substr(i, end - i);
                    for (char16_t& c : word)
                        c = static_cast<char16_t>(u_tolower(c));
                    if (FCapWords.count(word))
                        ItemText[i] = static_cast<char16_t>(u_toupper(ItemText[i]));
                }
                i = end;
            }
        }
        if (FTransforms.Contains(TaeFormatTransform::ftCapFirstLineChar)) {
            size_t i = 0;
            while (i < ItemText.size() && u_isUWhiteSpace(ItemText[i]))
                ++i;
            if (i < ItemText.size() && u_islower(ItemText[i]))
                ItemText[i] = static_cast<char16_t>(u_toupper(ItemText[i]));
        }
    }
    ShapeText = ItemText;
    for (char16_t& c : ShapeText)
        if (c == u'\u2029' || c == u'\u2028')
            c = u' ';
}
