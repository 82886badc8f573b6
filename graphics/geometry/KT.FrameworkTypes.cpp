#include "graphics/geometry/KT.FrameworkTypes.h"

#include <algorithm>
#include <cmath>

bool SameCoordinate(float A, float B) noexcept {
    return std::fabs(static_cast<double>(A) - B) <= std::max(std::fabs(A), std::fabs(B)) * 1.25e-6;
}

bool SamePoint(const TPointF& A, const TPointF& B) noexcept {
    return SameCoordinate(A.X, B.X) && SameCoordinate(A.Y, B.Y);
}

bool IsPolygonBreak(const TPointF& P) noexcept {
    return SamePoint(P, PolygonPointBreak);
}

// ---- TMatrix -----------------------------------------------------------------------------------

TMatrix TMatrix::CreateTranslation(double DX, double DY) noexcept {
    TMatrix M;
    M.m31 = DX;
    M.m32 = DY;
    return M;
}

TMatrix TMatrix::CreateScaling(double SX, double SY) noexcept {
    TMatrix M;
    M.m11 = SX;
    M.m22 = SY;
    return M;
}

TMatrix TMatrix::CreateRotation(double Radians) noexcept {
    TMatrix M;
    const double C = std::cos(Radians), S = std::sin(Radians);
    M.m11 = C;
    M.m12 = S;
    M.m21 = -S;
    M.m22 = C;
    return M;
}

TPointF TMatrix::Transform(const TPointF& P) const noexcept {
    return {static_cast<float>(P.X * m11 + P.Y * m21 + m31), static_cast<float>(P.X * m12 + P.Y * m22 + m32)};
}

TMatrix operator*(const TMatrix& A, const TMatrix& B) noexcept {
    TMatrix R;
    R.m11 = A.m11 * B.m11 + A.m12 * B.m21 + A.m13 * B.m31;
    R.m12 = A.m11 * B.m12 + A.m12 * B.m22 + A.m13 * B.m32;
    R.m13 = A.m11 * B.m13 + A.m12 * B.m23 + A.m13 * B.m33;
    R.m21 = A.m21 * B.m11 + A.m22 * B.m21 + A.m23 * B.m31;
    R.m22 = A.m21 * B.m12 + A.m22 * B.m22 + A.m23 * B.m32;
    R.m23 = A.m21 * B.m13 + A.m22 * B.m23 + A.m23 * B.m33;
    R.m31 = A.m31 * B.m11 + A.m32 * B.m21 + A.m33 * B.m31;
    R.m32 = A.m31 * B.m12 + A.m32 * B.m22 + A.m33 * B.m32;
    R.m33 = A.m31 * B.m13 + A.m32 * B.m23 + A.m33 * B.m33;
    return R;
}

// ---- TMatrix3D ---------------------------------------------------------------------------------

TMatrix3D TMatrix3D::CreateTranslation(double DX, double DY, double DZ) noexcept {
    TMatrix3D M;
    M.m[3][0] = DX;
    M.m[3][1] = DY;
    M.m[3][2] = DZ;
    return M;
}

TMatrix3D TMatrix3D::CreateRotationX(double Radians) noexcept {
    TMatrix3D M;
    const double C = std::cos(Radians), S = std::sin(Radians);
    M.m[1][1] = C, M.m[1][2] = S, M.m[2][1] = -S, M.m[2][2] = C;
    return M;
}

TMatrix3D TMatrix3D::CreateRotationY(double Radians) noexcept {
    TMatrix3D M;
    const double C = std::cos(Radians), S = std::sin(Radians);
    M.m[0][0] = C, M.m[0][2] = -S, M.m[2][0] = S, M.m[2][2] = C;
    return M;
}

TMatrix3D TMatrix3D::CreateRotationZ(double Radians) noexcept {
    TMatrix3D M;
    const double C = std::cos(Radians), S = std::sin(Radians);
    M.m[0][0] = C, M.m[0][1] = S, M.m[1][0] = -S, M.m[1][1] = C;
    return M;
}

TMatrix3D TMatrix3D::CreateRotationYawPitchRoll(double Yaw, double Pitch, double Roll) noexcept {
    return CreateRotationZ(Roll) * CreateRotationX(Pitch) * CreateRotationY(Yaw);
}

TMatrix3D operator*(const TMatrix3D& A, const TMatrix3D& B) noexcept {
    TMatrix3D R;
    for (int I = 0; I < 4; ++I)
        for (int J = 0; J < 4; ++J) {
            double Sum = 0;
            for (int K = 0; K < 4; ++K)
                Sum += A.m[I][K] * B.m[K][J];
            R.m[I][J] = Sum;
        }
    return R;
}

// ---- TPathData ---------------------------------------------------------------------------------

void TPathData::MoveTo(const TPointF& P) {
    FPoints.push_back({TPathPointKind::MoveTo, P});
}

void TPathData::LineTo(const TPointF& P) {
    FPoints.push_back({TPathPointKind::LineTo, P});
}

void TPathData::CurveTo(const TPointF& C1, const TPointF& C2, const TPointF& EndPoint) {
    FPoints.push_back({TPathPointKind::CurveTo, C1});
    FPoints.push_back({TPathPointKind::CurveTo, C2});
    FPoints.push_back({TPathPointKind::CurveTo, EndPoint});
}

void TPathData::QuadCurveTo(const TPointF& Control, const TPointF& EndPoint) {
    const TPointF Start = LastPoint();
    // The cubic's controls lie two thirds of the way from each end to the quadratic's control.
    const auto TwoThirds = [&Control](const TPointF& From) {
        return TPointF{From.X + 2.0f / 3.0f * (Control.X - From.X),
                       From.Y + 2.0f / 3.0f * (Control.Y - From.Y)};
    };
    CurveTo(TwoThirds(Start), TwoThirds(EndPoint), EndPoint);
}

void TPathData::ClosePath() {
    FPoints.push_back({TPathPointKind::Close, {}});
}

void TPathData::Scale(float SX, float SY) {
    for (TPathPoint& P : FPoints)
        P.Point = {P.Point.X * SX, P.Point.Y * SY};
}

void TPathData::Translate(float DX, float DY) {
    for (TPathPoint& P : FPoints)
        P.Point = {P.Point.X + DX, P.Point.Y + DY};
}

int32_t TPathData::ContourCount() const noexcept {
    return static_cast<int32_t>(std::count_if(FPoints.begin(), FPoints.end(), [](const TPathPoint& P) {
        return P.Kind == TPathPointKind::MoveTo;
    }));
}

namespace {

class TFlattener {
public:
    explicit TFlattener(float Flatness) : FFlatness(std::max(Flatness, 0.01f)) {}

    void MoveTo(const TPointF& P) {
        if (!FResult.empty() && !IsPolygonBreak(FResult.back()))
            FResult.push_back(PolygonPointBreak);
        FStart = P;
        Add(P);
    }
    void Close() {
        Add(FStart);
        FResult.push_back(PolygonPointBreak);
    }
    void Curve(const TPointF& P0, const TPointF& C1, const TPointF& C2, const TPointF& P3) {
        const double Length = Distance(P0, C1) + Distance(C1, C2) + Distance(C2, P3);
        const int Steps = std::clamp(static_cast<int>(std::ceil(Length / FFlatness)), 1, 1000);
        for (int I = 1; I <= Steps; ++I) {
            const double T = static_cast<double>(I) / Steps, U = 1 - T;
            const double A = U * U * U, B = 3 * U * U * T, C = 3 * U * T * T, D = T * T * T;
            Add({static_cast<float>(A * P0.X + B * C1.X + C * C2.X + D * P3.X),
                 static_cast<float>(A * P0.Y + B * C1.Y + C * C2.Y + D * P3.Y)});
        }
    }
    void Add(const TPointF& P) {
        if (!FResult.empty() && !IsPolygonBreak(FResult.back()) &&
            std::fabs(FResult.back().X - P.X) < 0.001f && std::fabs(FResult.back().Y - P.Y) < 0.001f)
            return;
        FResult.push_back(P);
    }
    TPolygon Take() { return std::move(FResult); }

private:
    static double Distance(const TPointF& A, const TPointF& B) { return std::hypot(B.X - A.X, B.Y - A.Y); }

    float FFlatness;
    TPointF FStart;
    TPolygon FResult;
};

} // namespace

TPolygon TPathData::FlattenToPolygon(float Flatness) const {
    TFlattener F(Flatness);
    TPointF Last;
    for (size_t I = 0; I < FPoints.size(); ++I) {
        const TPathPoint& P = FPoints[I];
        switch (P.Kind) {
        case TPathPointKind::MoveTo:
            F.MoveTo(P.Point);
            break;
        case TPathPointKind::LineTo:
            F.Add(P.Point);
            break;
        case TPathPointKind::CurveTo:
            if (I + 2 < FPoints.size()) {
                F.Curve(Last, P.Point, FPoints[I + 1].Point, FPoints[I + 2].Point);
                I += 2;
            }
            break;
        case TPathPointKind::Close:
            F.Close();
            break;
        }
        Last = FPoints[I].Point;
        if (P.Kind == TPathPointKind::Close)
            Last = {};
    }
    return F.Take();
}
