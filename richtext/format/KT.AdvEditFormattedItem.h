#pragma once
// Laid-out pieces: a run of characters with one set of attributes and one script on one line, a
// bullet, a tag box or the paragraph mark. The formatter fills a piece's data record during a
// pass; editors, hit tests and renderers read it through the interfaces.
//
// Neighbour links are weak: the formatter's lists own the pieces, and a piece held past its pass
// answers no neighbours once the others are gone.
#include "graphics/geometry/KT.FrameworkTypes.h"
#include "richtext/format/KT.AdvEditScript.h"
#include "richtext/layout/KT.AdvEditFormatTypes.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"
#include "richtext/model/KT.AdvEditAttributes.Runs.h"

#include <agg_path_storage.h>

#include <memory>
#include <string>
#include <vector>

// Font metrics of a piece's face, kept by the formatter's metric cache.
struct TaeOutlineTextmetric {
    uint32_t Hash = 0;
    TaeFontMetrics ItemMeasurements;
    float SpaceWidth = 0;
};

class IaeFormattedItemWin;
using PaeFormattedItemWin = std::shared_ptr<IaeFormattedItemWin>;

// A piece that ends in a soft hyphen: the glyph that stands for it (visual index, -1 when there
// is none) shows a hyphen where a line ends there, and nothing elsewhere.
struct TaeSoftHyphen {
    int32_t Glyph = -1;
    uint16_t HiddenGlyph = 0, ShownGlyph = 0;
    int32_t HiddenAdvance = 0, ShownAdvance = 0;
    TaeABC HiddenABC, ShownABC;
    bool Shown = false;
};

struct TaeFormatterItemData {
    std::u16string Text;
    int32_t ParagraphIndex = 0;
    TaeTextRunImmutableType ImmutableType = TaeTextRunImmutableType::itNone;
    std::u16string ImmutableGUID;
    const TaeTextAttributes* Attributes = nullptr;
    bool FirstInParagraph = false;
    bool LastInParagraph = false;
    int32_t OffsetInText = 0;
    bool EmptyParagraph = false;
    float Height = 0;
    float LineTop = 0;
    TRectF Padding;
    float Top = 0;
    float Left = 0;
    float LinePixelHeight = 0;
    float LineBaseline = 0;
    int32_t LineIndex = 0;
    std::weak_ptr<IaeFormattedItemWin> NextVisibleItem, PrevVisibleItem, NextRealItem, PrevRealItem;
    int32_t ItemOrder = 0;
    const TaeParagraphAttributes* ParagraphAttributes = nullptr;
    const TaeParagraphAttributes* RenderParagraphAttributes = nullptr;
    std::u16string TagGUID;
    bool VerticalCenter = false;
    bool Invisible = false;
    bool Overflow = false;
    bool NoRenderEndingWhitespace = false;
    bool CanBreak = false;
    bool StartsDrawLineStyle = false;
    bool EndsDrawLineStyle = false;
    const TaeTextAttributes* RenderAttributes = nullptr;
    float Width = 0;
    float PixelDescent = 0;
    bool VisibleWithoutCaret = true;
    bool IsBullet = false;
    bool NonEditItem = false;
    int32_t GlyphCount = 0;
    std::vector<uint16_t> Glyphs;
    std::vector<uint16_t> Clust;
    std::vector<int32_t> AdvanceWidths;
    std::vector<TaeGlyphOffset> GlyphOffsets;
    std::vector<TaeABC> GlyphABCs;
    TaeABC ABC;
    std::u16string OverrideFont;
    const TaeOutlineTextmetric* OutlineTextMetricPtr = nullptr;
    const TaeOutlineTextmetric* OutlineTextMetricPtrNoSuperSub = nullptr;
    TaeScriptAnalysis ScriptAnalysis;
    std::vector<TaeLogAttr> ScriptLogAttrs;
    float LineTopOffset = 0;
    float SuperSubAdjust = 0;
    bool FUseUnderscoreOverrides = false;
    bool FUseStrikethroughOverrides = false;
    float StrikethroughPositionOverride = 0;
    float StrikethroughSizeOverride = 0;
    float UnderscorePositionOverride = 0;
    float UnderscoreSizeOverride = 0;
    std::shared_ptr<IktDPIHelper> DPIHelper;
    TaeSoftHyphen SoftHyphen;

    TaeRunGeometry Geometry() const {
        return {static_cast<int32_t>(Text.size()),
                GlyphCount,
                Clust.data(),
                AdvanceWidths.data(),
                ScriptLogAttrs.size() == Text.size() ? ScriptLogAttrs.data() : nullptr,
                ScriptAnalysis.RTL()};
    }
};

class IaeFormattedItem;
using PaeFormattedItem = std::shared_ptr<IaeFormattedItem>;

class IaeFormattedItem {
public:
    virtual ~IaeFormattedItem() = default;
    virtual const std::u16string& GetText() const = 0;
    virtual const TaeTextAttributes* GetAttributes() const = 0;
    virtual TaeTextRunImmutableType GetImmutableType() const = 0;
    virtual const std::u16string& GetImmutableGUID() const = 0;
    virtual int32_t GetLineIndex() const = 0;
    virtual TRectF GetLayoutBounds() const = 0;
    virtual TRectF GetLayoutBoundsPadded() const = 0;
    virtual TPointF GetLayoutOrigin() const = 0;
    virtual const std::vector<uint16_t>& GetGlyphIndexes() const = 0;
    virtual float GetTop() const = 0;
    virtual float GetLeft() const = 0;
    virtual TRectF GetPadding() const = 0;
    virtual int32_t GetParagraphIndex() const = 0;
    virtual const TaeParagraphAttributes* GetParagraphAttributes() const = 0;
    virtual bool GetEmptyParagraph() const = 0;
    virtual bool GetFirstInParagraph() const = 0;
    virtual bool GetLastInParagraph() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetLinePixelHeight() const = 0;
    virtual float GetLineTop() const = 0;
    virtual float GetLineBaseline() const = 0;
    virtual int32_t GetItemOrder() const = 0;
    virtual int32_t GetOffsetInText() const = 0;
    virtual bool GetIsLineBreak() const = 0;
    virtual bool GetVisibleWithoutCaret() const = 0;
    virtual bool GetNonEditItem() const = 0;
    virtual const TaeTextAttributes* GetRenderAttributes() const = 0;
    virtual bool GetInvisible() const = 0;
    virtual bool GetOverflow() const = 0;
    virtual float GetWidth() const = 0;
    virtual bool GetNoRenderEndingWhitespace() const = 0;
    virtual bool GetStartsDrawLineStyle() const = 0;
    virtual bool GetEndsDrawLineStyle() const = 0;
    virtual TPointF GetBottomLeftMenuPos() const = 0;
    virtual PaeFormattedItem GetNextVisibleItem() const = 0;
    virtual PaeFormattedItem GetPrevVisibleItem() const = 0;
    virtual PaeFormattedItem GetNextRealItem() const = 0;
    virtual PaeFormattedItem GetPrevRealItem() const = 0;
    virtual void GetGlyphXAdvances(std::vector<TaeGlyphXAdvance>& XAdvances) = 0;
    virtual void GetCaretDims(float& Offset, float& Height) const = 0;
    virtual float UnderscorePosition() const = 0;
    virtual float StrikethroughPosition() const = 0;
    virtual float UnderscoreSize() const = 0;
    virtual float StrikethroughSize() const = 0;
    virtual void GetTextDataPosition1(int32_t& FirstOffsetInText, int32_t& LastOffsetInText) const = 0;
    virtual bool IsPartOfTextRange1(int32_t Left, int32_t Right) const = 0;
    virtual uint32_t CalcRenderBaseFontHash() = 0;
};

class IaeFormattedItemWin : public virtual IaeFormattedItem {
public:
    virtual std::u16string UseFont() const = 0;
    virtual bool DrawLinePropertiesEqualTo(const IaeFormattedItemWin& Value) const = 0;
    virtual float PaddedWidth() const = 0;
    virtual float PaddedHeight() const = 0;
    virtual float PaddedHeightWithSuperAdjust() const = 0;
    virtual uint32_t RenderHash() const = 0;
    // Shows or hides the hyphen of a piece ending in a soft hyphen (the width follows).
    virtual void SetHyphenShown(bool Shown) = 0;
    virtual uint32_t RenderStrokeHash() const = 0;
    virtual uint32_t RenderShadowHash() const = 0;
    virtual TaeFormatterItemData* Data() = 0;
    virtual const TaeFormatterItemData* Data() const = 0;
};

using TAggPathList = std::vector<std::unique_ptr<agg::path_storage>>;

class IaeFormattedItemVectorAGG : public virtual IaeFormattedItem {
public:
    // New outlines appended to Dest, the caller's.
    virtual void CopyRunGlyphPathsAgg(TAggPathList& Dest, bool TranslateToRunOrigin) = 0;
    // The piece's own outlines (still the piece's) and a copy of their translations.
    virtual void GetGlyphPathsAgg(const TAggPathList*& GlyphPaths,
                                  std::vector<TPointF>& GlyphTranslations) = 0;
};

class IaeFormattedItemVectorFMX {
public:
    virtual ~IaeFormattedItemVectorFMX() = default;
    virtual void CopyRunGlyphPathsFMX(std::vector<std::unique_ptr<TPathData>>& Dest,
                                      bool TranslateToRunOrigin) = 0;
};

PaeFormattedItemWin NewFormattedItemWin();

// The piece's data, or null for a piece of another kind.
TaeFormatterItemData* ItemData(const PaeFormattedItem& Item);
PaeFormattedItemWin AsItemWin(const PaeFormattedItem& Item);
