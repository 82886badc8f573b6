#pragma once
// Walks native outline records (see KT.AdvEditTrueTypeGlyphs.h) into any path kind: the sink
// gets MoveTo, LineTo, QuadTo, CubicTo and Close with points in the font's units (y upwards).
// Quadratic splines of n points become n - 1 curves through the midpoints of their controls;
// cubic records count only when their points come in threes. A truncated buffer ends the walk.
#include "richtext/glyphs/KT.AdvEditTrueTypeGlyphs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KTNativeOutline {

struct TPt {
    double X = 0, Y = 0;
};

template <class V>
bool ReadAt(const uint8_t* Buffer, size_t Size, size_t At, V& Value) {
    if (At > Size || Size - At < sizeof(V))
        return false;
    std::memcpy(&Value, Buffer + At, sizeof(V));
    return true;
}

inline TPt ToPt(const TNativePointFx& P) {
    return {P.X.ToDouble(), P.Y.ToDouble()};
}

template <class Sink>
void AddCurve(Sink& S, uint16_t Type, const std::vector<TPt>& P) {
    const size_t n = P.size();
    if (Type == NativeCurveLine) {
        for (const TPt& p : P)
            S.LineTo(p);
    } else if (Type == NativeCurveQSpline) {
        for (size_t i = 0; n >= 2 && i <= n - 2; ++i) {
            const TPt end = i < n - 2 ? TPt{(P[i].X + P[i + 1].X) / 2, (P[i].Y + P[i + 1].Y) / 2} : P[i + 1];
            S.QuadTo(P[i], end);
        }
    } else if (Type == NativeCurveCubic && n > 0 && n % 3 == 0) {
        for (size_t i = 0; i < n; i += 3)
            S.CubicTo(P[i], P[i + 1], P[i + 2]);
    }
}

// One polygon from At; the offset of the next, or Size when the buffer ends.
template <class Sink>
size_t AddPolygon(Sink& S, const uint8_t* Buffer, size_t Size, size_t At) {
    TNativePolygonHeader header;
    if (!ReadAt(Buffer, Size, At, header) || header.ByteSize < sizeof header)
        return Size;
    const size_t end = std::min(Size, At + header.ByteSize);
    const TPt start = ToPt(header.Start);
    S.MoveTo(start);
    for (size_t at = At + sizeof header; at < end;) {
        TNativeCurveHeader curve;
        if (!ReadAt(Buffer, end, at, curve))
            break;
        at += sizeof curve;
        std::vector<TPt> points;
        for (uint16_t i = 0; i < curve.PointCount; ++i, at += sizeof(TNativePointFx)) {
            TNativePointFx p;
            if (!ReadAt(Buffer, end, at, p))
                break;
            points.push_back(ToPt(p));
        }
        AddCurve(S, curve.Type, points);
    }
    S.Close(start);
    return At + header.ByteSize;
}

template <class Sink>
void Walk(Sink& S, const uint8_t* Buffer, int32_t Size) {
    if (!Buffer || Size <= 0)
        return;
    for (size_t at = 0; at < static_cast<size_t>(Size);)
        at = AddPolygon(S, Buffer, static_cast<size_t>(Size), at);
}

} // namespace KTNativeOutline
