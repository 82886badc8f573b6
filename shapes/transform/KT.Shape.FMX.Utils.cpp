#include "shapes/transform/KT.Shape.FMX.Utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float HalfPi = 1.5707963705062866f;

void Extend(TRectF& R, bool& First, const TPointF& P) {
    if (First) {
        R = TRectF{P.X, P.Y, P.X, P.Y};
        First = false;
        return;
    }
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
}

// One coordinate of a cubic, a t^3 + b t^2 + c t + d, at the samples t_k = k / 5000 (k < 5000).
struct TSampledCubic {
    float a, b, c, d;
    static constexpr int Samples = 5000;
    float At(int k) const {
        const float t = static_cast<float>(k * 0.0002);
        const float t2 = t * t, t3 = t2 * t;
        return a * t3 + b * t2 + c * t + d;
    }
};

// The least and greatest of the 5000 samples, exactly as evaluating each of them gives. The
// samples are cut into blocks; where the derivative keeps away from zero over a block by more than
// the rounding of one evaluation can hide, the computed samples rise or fall strictly through it
// and only its ends count; the other blocks (round the turning points, or a flat curve) are
// sampled in full.
void SampledRange(const TSampledCubic& F, float& Min, float& Max) {
    constexpr int Block = 100;
    Min = Max = F.At(0);
    const auto Take = [&](float V) {
        Min = std::min(Min, V);
        Max = std::max(Max, V);
    };
    // Finite coefficients only (the caller samples the others one by one).
    const double S =
        std::fabs(double(F.a)) + std::fabs(double(F.b)) + std::fabs(double(F.c)) + std::fabs(double(F.d));
    // A generous bound on the error of one evaluation, and the slope that outruns twice that
    // between neighbouring samples (0.0002 apart, less float rounding) with room to spare.
    const double E = 16.0 * std::ldexp(S, -24);
    const double G = 4.0 * E / 0.00019;
    const double A = 3.0 * F.a, B = 2.0 * F.b, C = F.c; // the derivative A t^2 + B t + C
    const auto Slope = [&](double t) { return (A * t + B) * t + C; };
    for (int k0 = 0; k0 < TSampledCubic::Samples; k0 += Block) {
        const int k1 = std::min(k0 + Block, TSampledCubic::Samples) - 1;
        const double t0 = static_cast<float>(k0 * 0.0002), t1 = static_cast<float>(k1 * 0.0002);
        double Lo = std::min(Slope(t0), Slope(t1)), Hi = std::max(Slope(t0), Slope(t1));
        if (A != 0) {
            const double tv = -B / (2 * A);
            if (tv > t0 && tv < t1) {
                Lo = std::min(Lo, Slope(tv));
                Hi = std::max(Hi, Slope(tv));
            }
        }
        if (Lo > G || Hi < -G) {
            Take(F.At(k0));
            Take(F.At(k1));
        } else {
            for (int k = k0; k <= k1; ++k)
                Take(F.At(k));
        }
    }
}

// Halves to even, as the stored coordinates are rounded everywhere else.
long RoundEven(float V) {
    return std::lrint(static_cast<double>(V));
}

} // namespace

TktArcBezier TktArcBezier::Transformed(const TMatrix& M) const noexcept {
    return {M.Transform(Start), M.Transform(Control1), M.Transform(Control2), M.Transform(End)};
}

TRectF PathDataBounds(const TPathData& Path, bool ControlPoints) {
    TRectF R{0, 0, 0, 0};
    bool First = true;
    const auto& Pts = Path.Points();
    if (ControlPoints) {
        for (const auto& P : Pts)
            if (P.Kind != TPathPointKind::Close)
                Extend(R, First, P.Point);
        return R;
    }
    TPointF Current{0, 0};
    for (size_t i = 0; i < Pts.size(); ++i) {
        switch (Pts[i].Kind) {
        case TPathPointKind::MoveTo:
        case TPathPointKind::LineTo:
            Current = Pts[i].Point;
            Extend(R, First, Current);
            break;
        case TPathPointKind::CurveTo: {
            if (i + 2 >= Pts.size())
                return R;
            const TPointF P0 = Current, C1 = Pts[i].Point, C2 = Pts[i + 1].Point, P3 = Pts[i + 2].Point;
            const float cx = 3 * (C1.X - P0.X), bx = 3 * (C2.X - C1.X) - cx, ax = P3.X - P0.X - cx - bx;
            const float cy = 3 * (C1.Y - P0.Y), by = 3 * (C2.Y - C1.Y) - cy, ay = P3.Y - P0.Y - cy - by;
            if (!std::isfinite(ax + bx + cx + P0.X + ay + by + cy + P0.Y)) {
                for (int k = 0; k < TSampledCubic::Samples; ++k)
                    Extend(R, First,
                           TPointF{TSampledCubic{ax, bx, cx, P0.X}.At(k),
                                   TSampledCubic{ay, by, cy, P0.Y}.At(k)});
                Current = P3;
                i += 2;
                break;
            }
            float MinX, MaxX, MinY, MaxY;
            SampledRange({ax, bx, cx, P0.X}, MinX, MaxX);
            SampledRange({ay, by, cy, P0.Y}, MinY, MaxY);
            // The sampled extremes on each axis give the same box as every sample would.
            Extend(R, First, TPointF{MinX, MinY});
            Extend(R, First, TPointF{MaxX, MaxY});
            Current = P3;
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            break;
        }
    }
    return R;
}

TPointF LastMoveToPoint(const TPathData& Path) {
    const auto& Pts = Path.Points();
    for (auto It = Pts.rbegin(); It != Pts.rend(); ++It)
        if (It->Kind == TPathPointKind::MoveTo)
            return It->Point;
    return TPointF{0, 0};
}

TktArcBezier ArcSegmentBezier(float Radius, float StartAngle, float EndAngle) {
    const double A1 = StartAngle, A2 = EndAngle, R = Radius;
    const double Phi = (A2 - A1) / 2;
    const double x4 = R * std::cos(Phi), y4 = R * std::sin(Phi);
    const double x1 = x4, y1 = -y4;
    const double q1 = x1 * x1 + y1 * y1;
    const double q2 = q1 + x1 * x4 + y1 * y4;
    const double Den = x1 * y4 - y1 * x4;
    // A zero sweep or radius has no tangent length: the controls sit on the ends.
    const double k2 = Den == 0 ? 0 : 4.0 / 3.0 * (std::sqrt(2 * q1 * q2) - q2) / Den;
    const double x2 = x1 - k2 * y1, y2 = y1 + k2 * x1;
    const double x3 = x2, y3 = -y2;
    const double Theta = Phi + A1, c = std::cos(Theta), s = std::sin(Theta);
    TktArcBezier B;
    B.Control1 = TPointF{static_cast<float>(x2 * c - y2 * s), static_cast<float>(x2 * s + y2 * c)};
    B.Control2 = TPointF{static_cast<float>(x3 * c - y3 * s), static_cast<float>(x3 * s + y3 * c)};
    B.Start = TPointF{static_cast<float>(R * std::cos(A1)), static_cast<float>(R * std::sin(A1))};
    B.End = TPointF{static_cast<float>(R * std::cos(A2)), static_cast<float>(R * std::sin(A2))};
    return B;
}

namespace {

// Appends 1 to 4 curves of the unit circle from angle Start over Sweep (negative: anticlockwise on
// screen), transformed; the angle where they end.
double AddArcSweep(TPathData& Path, double Start, double Sweep, const TMatrix& Matrix) {
    // The nearest count of quarter turns, the sweep taken in single: 135 degrees gives 1.4999999
    // and stays one curve.
    const double Ratio =
        static_cast<double>(static_cast<float>(std::fabs(Sweep))) / static_cast<double>(HalfPi);
    const int n = static_cast<int>(std::clamp(std::nearbyint(Ratio), 1.0, 4.0));
    const double Step = Sweep / n;
    double a = Start;
    for (int i = 0; i < n; ++i) {
        const double Next = a + Step;
        const TktArcBezier Seg =
            ArcSegmentBezier(1, static_cast<float>(a), static_cast<float>(Next)).Transformed(Matrix);
        Path.CurveTo(Seg.Control1, Seg.Control2, Seg.End);
        a = Next;
    }
    return a;
}

} // namespace

float AddArcBeziers(TPathData& Path, float Radius, float StartAngle, float EndAngle, bool Clockwise,
                    const TMatrix& Matrix) {
    double A = StartAngle, B = EndAngle, Sweep = 0;
    if (std::fabs(A - B) <= 0.001) {
        // Equal ends are a full turn, in the direction asked for.
        Sweep = Clockwise ? TwoPi : -TwoPi;
    } else if (Clockwise) {
        if (A > B)
            B += TwoPi;
        Sweep = B - A;
    } else {
        if (B > A)
            A += TwoPi;
        Sweep = B - A;
    }
    return static_cast<float>(AddArcSweep(Path, A, Sweep, TMatrix::CreateScaling(Radius, Radius) * Matrix));
}

void AddDrawingMLArc(TPathData& Path, float WidthRadius, float HeightRadius, double StartAngle,
                     double SwingAngle) {
    // No swing draws nothing; more than a turn draws one turn.
    if (Path.IsEmpty() || SwingAngle == 0 || !std::isfinite(StartAngle) || !std::isfinite(SwingAngle))
        return;
    const double WR = WidthRadius, HR = HeightRadius, St = StartAngle;
    const double Sw = std::clamp(SwingAngle, -2 * std::numbers::pi, 2 * std::numbers::pi);
    // The ellipse's parameter at the start and end angles. The parameter lies in the quadrant of
    // its angle, so the parameter's swing is within half a turn of the angle's, and has its sign:
    // the whole turns come from the swing.
    const double t1 = std::atan2(WR * std::sin(St), HR * std::cos(St));
    const double t2 = std::atan2(WR * std::sin(St + Sw), HR * std::cos(St + Sw));
    double Sweep = t2 - t1;
    Sweep += 2 * std::numbers::pi * std::nearbyint((Sw - Sweep) / (2 * std::numbers::pi));
    if (Sweep * Sw <= 0)
        return; // a swing too small to tell from none
    const TPointF P = Path.LastPoint();
    const double Cx = P.X - WR * std::cos(t1), Cy = P.Y - HR * std::sin(t1);
    const TMatrix M = TMatrix::CreateScaling(static_cast<float>(WR), static_cast<float>(HR)) *
                      TMatrix::CreateTranslation(static_cast<float>(Cx), static_cast<float>(Cy));
    AddArcSweep(Path, t1, Sweep, M);
}

void PathDataToDrawingML(const TPathData& Path, const std::shared_ptr<IXMLNode>& PathNode) {
    auto AddPt = [](const std::shared_ptr<IXMLNode>& Cmd, const TPointF& P) {
        auto Pt = Cmd->AddChild(u"pt");
        const auto X = std::to_string(RoundEven(P.X)), Y = std::to_string(RoundEven(P.Y));
        Pt->SetAttribute(u"x", std::u16string(X.begin(), X.end()));
        Pt->SetAttribute(u"y", std::u16string(Y.begin(), Y.end()));
    };
    const auto& Pts = Path.Points();
    for (size_t i = 0; i < Pts.size(); ++i) {
        switch (Pts[i].Kind) {
        case TPathPointKind::MoveTo:
            AddPt(PathNode->AddChild(u"moveTo"), Pts[i].Point);
            break;
        case TPathPointKind::LineTo:
            AddPt(PathNode->AddChild(u"lnTo"), Pts[i].Point);
            break;
        case TPathPointKind::CurveTo: {
            auto Cmd = PathNode->AddChild(u"cubicBezTo");
            for (size_t k = i; k < i + 3 && k < Pts.size(); ++k)
                AddPt(Cmd, Pts[k].Point);
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            PathNode->AddChild(u"close");
            break;
        }
    }
}
