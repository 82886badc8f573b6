// Layout box operations.
#include "richtext/layout/KT.AdvEditFormatTypes.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <cstdio>

using namespace KTAdvHash;

namespace {

void FoldRect(uint32_t& Hash, const TRectF& R) {
    for (float v : {R.Left, R.Top, R.Right, R.Bottom})
        Fold(Hash, v);
}

bool SameRect(const TRectF& A, const TRectF& B) {
    return SameSingle(A.Left, B.Left) && SameSingle(A.Top, B.Top) && SameSingle(A.Right, B.Right) &&
           SameSingle(A.Bottom, B.Bottom);
}

} // namespace

void TktFormatElementTargetDims::RecalculateAutosizedFormatFrom(const TktFormatElementTargetDims& S,
                                                                double FontScale) {
    const TRectF& m = S.Margin;
    const TRectF& push = S.MarginPush;
    if (PolygonWrap)
        PolygonWrap->SetMargins(static_cast<float>(m.Left * FontScale + push.Left),
                                static_cast<float>(m.Top * FontScale + push.Top),
                                static_cast<float>(m.Right * FontScale + push.Right),
                                static_cast<float>(m.Bottom * FontScale + push.Bottom));
    const double width = static_cast<double>(S.Size.Width) -
                         (static_cast<double>(m.Left) + m.Right) * FontScale - push.Left - push.Right;
    const double height = static_cast<double>(S.Size.Height) -
                          (static_cast<double>(m.Top) + m.Bottom) * FontScale - push.Top - push.Bottom;
    Size.Width = static_cast<float>(std::max(width, 1.0));
    Size.Height = static_cast<float>(height);
}

void TktFormatElementTargetDims::UpdateFNVHash(uint32_t& Hash) const {
    if (PolygonWrap) {
        // The polygon set's hash as a variant integer: its decimal text.
        const std::string digits = std::to_string(PolygonWrap->GetFNVHash());
        FoldString(Hash, std::u16string(digits.begin(), digits.end()));
    }
    FoldRect(Hash, Margin);
    FoldRect(Hash, MarginScaled);
    FoldRect(Hash, MarginPush);
    Fold(Hash, Size.Width);
    Fold(Hash, Size.Height);
    Fold(Hash, VAlignPoly);
}

std::u16string TktFormatElementTargetDims::GetText() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Margin: %g,%g,%g\r\nMarginScaled: %g,%g,%g\r\nSize: %g,%g\r\nPoly Alignment: %d",
                  Margin.Left, Margin.Top, Margin.Right, MarginScaled.Left, MarginScaled.Top,
                  MarginScaled.Right, Size.Width, Size.Height, static_cast<int>(VAlignPoly));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool operator==(const TktFormatElementTargetDims& A, const TktFormatElementTargetDims& B) {
    const bool polygons = (!A.PolygonWrap && !B.PolygonWrap) ||
                          (A.PolygonWrap && B.PolygonWrap && A.PolygonWrap->IsEqual(*B.PolygonWrap));
    return polygons && SameRect(A.Margin, B.Margin) && SameRect(A.MarginScaled, B.MarginScaled) &&
           SameRect(A.MarginPush, B.MarginPush) && SameSingle(A.Size.Width, B.Size.Width) &&
           SameSingle(A.Size.Height, B.Size.Height) && A.VAlignPoly == B.VAlignPoly;
}
