// Glyph outlines as framework paths.
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"

#include "richtext/model/KT.AdvEditHash.h"

#include <cstring>

namespace {

TPointF ToPoint(const TNativePointFx& P) {
    return {static_cast<float>(P.X.ToDouble()), static_cast<float>(P.Y.ToDouble())};
}

template <class V>
bool ReadAt(const uint8_t* Buffer, size_t Size, size_t At, V& Value) {
    if (At > Size || Size - At < sizeof(V))
        return false;
    std::memcpy(&Value, Buffer + At, sizeof(V));
    return true;
}

void AddCurve(TPathData& Path, uint16_t Type, const std::vector<TPointF>& P) {
    const size_t n = P.size();
    if (Type == NativeCurveLine) {
        for (const TPointF& p : P)
            Path.LineTo(p);
    } else if (Type == NativeCurveQSpline) {
        for (size_t i = 0; n >= 2 && i <= n - 2; ++i) {
            const TPointF end =
                i < n - 2 ? TPointF{(P[i].X + P[i + 1].X) / 2, (P[i].Y + P[i + 1].Y) / 2} : P[i + 1];
            Path.QuadCurveTo(P[i], end);
        }
    } else if (Type == NativeCurveCubic && n > 0 && n % 3 == 0) {
        for (size_t i = 0; i < n; i += 3)
            Path.CurveTo(P[i], P[i + 1], P[i + 2]);
    }
}

// One polygon from At; the offset of the next, or Size when the buffer ends.
size_t AddPolygon(TPathData& Path, const uint8_t* Buffer, size_t Size, size_t At) {
    TNativePolygonHeader header;
    if (!ReadAt(Buffer, Size, At, header) || header.ByteSize < sizeof header)
        return Size;
    const size_t end = std::min(Size, At + header.ByteSize);
    Path.MoveTo(ToPoint(header.Start));
    for (size_t at = At + sizeof header; at < end;) {
        TNativeCurveHeader curve;
        if (!ReadAt(Buffer, end, at, curve))
            break;
        at += sizeof curve;
        std::vector<TPointF> points;
        for (uint16_t i = 0; i < curve.PointCount; ++i, at += sizeof(TNativePointFx)) {
            TNativePointFx p;
            if (!ReadAt(Buffer, end, at, p))
                break;
            points.push_back(ToPoint(p));
        }
        AddCurve(Path, curve.Type, points);
    }
    Path.ClosePath();
    return At + header.ByteSize;
}

} // namespace

void ConvertNativeOutlineToPath(const uint8_t* Buffer, int32_t Size, std::unique_ptr<TPathData>& Path) {
    Path = std::make_unique<TPathData>();
    if (!Buffer || Size <= 0)
        return;
    for (size_t at = 0; at < static_cast<size_t>(Size);)
        at = AddPolygon(*Path, Buffer, static_cast<size_t>(Size), at);
    Path->Scale(1, -1);
}

void ClonePathData(const TPathData& Source, std::unique_ptr<TPathData>& Copy) {
    Copy = std::make_unique<TPathData>();
    Copy->Assign(Source);
}

TaeTrueTypeGlyphPaths<TPathData>& TaeTrueTypeWinGlyphToFMXPath::Cache() {
    static TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData);
    return cache;
}

int32_t TaeTrueTypeWinGlyphToFMXPath::GlyphSize(const TaeTextAttributes& Attributes) {
    int32_t size = RoundEven(static_cast<double>(Attributes.GetSize()) * Attributes.GetScaleFactor());
    if (Attributes.IsSuperscript() || Attributes.IsSubscript())
        size = static_cast<int32_t>(std::lround(size * 65.0 / 100.0)); // half away from zero
    return size;
}

std::unique_ptr<TPathData>
TaeTrueTypeWinGlyphToFMXPath::CreateGlyphPathDataFMX(const TaeTextAttributes& Attributes,
                                                     const IktDPIHelper& DPIHelper, uint32_t GlyphIndex,
                                                     bool Hinting, const std::u16string& OverrideFont) {
    const std::u16string& font = OverrideFont.empty() ? Attributes.GetFont() : OverrideFont;
    return Cache().CreateOrCopyGlyphPathFromCache(font, GlyphSize(Attributes), DPIHelper.GetDPI(),
                                                  Attributes.IsBold(), Attributes.IsItalic(), GlyphIndex,
                                                  Hinting);
}

void TaeTrueTypeWinGlyphToFMXPath::Clean() {
    Cache().Clean(800, 500);
}
void TaeTrueTypeWinGlyphToFMXPath::Clear() {
    Cache().Clear();
}
int64_t TaeTrueTypeWinGlyphToFMXPath::GetCacheCount() {
    return Cache().GetCacheCount();
}
int64_t TaeTrueTypeWinGlyphToFMXPath::GetCacheHits() {
    return Cache().GetCacheHits();
}
int64_t TaeTrueTypeWinGlyphToFMXPath::GetCacheMisses() {
    return Cache().GetCacheMisses();
}
int64_t TaeTrueTypeWinGlyphToFMXPath::GetCacheCreateCollisions() {
    return Cache().GetCacheCreateCollisions();
}
