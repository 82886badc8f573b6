#include "base/settings/KT.BitmapGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

TktGradientRamp TktGradientColor::Ramp() const noexcept {
    if (FRampOrd < 0 || FRampOrd > static_cast<int32_t>(TktGradientRamp::grSinRev))
        return TktGradientRamp::grLinear;
    return static_cast<TktGradientRamp>(FRampOrd);
}

void TktGradientColor::Assign(const TktGradientColor& Src) noexcept {
    FRampOrd = Src.FRampOrd;
    ColorFrom = Src.ColorFrom;
    ColorTo = Src.ColorTo;
    PercentFrom = Src.PercentFrom;
    PercentTo = Src.PercentTo;
}

void TktGradientColors::Assign(const TktGradientColors& Src) {
    if (&Src == this)
        return;
    std::vector<std::unique_ptr<TktGradientColor>> Copies;
    Copies.reserve(Src.FList.size());
    for (const auto& Item : Src.FList) {
        Copies.push_back(std::make_unique<TktGradientColor>());
        Copies.back()->Assign(*Item);
    }
    FList = std::move(Copies);
}

void TktGradientColors::AddColor(TAlphaColor ColorFrom, TAlphaColor ColorTo, float PercentFrom,
                                 float PercentTo, TktGradientRamp Ramp) {
    AddColor(ColorFrom, ColorTo, PercentFrom, PercentTo, static_cast<int32_t>(Ramp));
}

void TktGradientColors::AddColor(TAlphaColor ColorFrom, TAlphaColor ColorTo, float PercentFrom,
                                 float PercentTo, int32_t RampOrd) {
    auto Item = std::make_unique<TktGradientColor>();
    Item->FRampOrd = RampOrd;
    Item->ColorFrom = ColorFrom;
    Item->ColorTo = ColorTo;
    Item->PercentFrom = PercentFrom;
    Item->PercentTo = PercentTo;
    FList.push_back(std::move(Item));
}

void TktGradientColors::AddTColor(TColor ColorFrom, TColor ColorTo, float PercentFrom, float PercentTo,
                                  TktGradientRamp Ramp) {
    AddColor(ColorToAlphaColorEx(ColorFrom), ColorToAlphaColorEx(ColorTo), PercentFrom, PercentTo, Ramp);
}

namespace {

constexpr int64_t FixedOne = 32768;

int32_t NormalizedAngle(int32_t Angle, int32_t Modulus) noexcept {
    return ((Angle % Modulus) + Modulus) % Modulus;
}

double RampedFraction(double T, TktGradientRamp Ramp) noexcept {
    constexpr double HalfPi = std::numbers::pi / 2;
    switch (Ramp) {
    case TktGradientRamp::grSin:
        return std::sin(T * HalfPi);
    case TktGradientRamp::grSinRev:
        return 1 - std::sin((1 - T) * HalfPi);
    case TktGradientRamp::grLinear:
        break;
    }
    return T;
}

TAlphaColor Blend(TAlphaColor A, TAlphaColor B, double T, TktGradientRamp Ramp) noexcept {
    const double R = RampedFraction(T, Ramp);
    TAlphaColor Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const double Ca = (A >> Shift) & 0xFF, Cb = (B >> Shift) & 0xFF;
        const long Channel = std::clamp(std::lrint(Ca - (Ca - Cb) * R), 0L, 255L);
        Result |= static_cast<TAlphaColor>(Channel) << Shift;
    }
    return Result;
}

uint8_t* PixelAt(const TktBitmapData& Data, int32_t X, int32_t Y) noexcept {
    return Data.Data + static_cast<ptrdiff_t>(Y) * Data.Pitch +
           static_cast<ptrdiff_t>(X) * Data.BytesPerPixel;
}

// Fills one row (Rows) or one column with the colour, converted once.
void FillLine(const TktBitmapData& Data, bool Rows, int32_t Line, TAlphaColor Color) noexcept {
    uint8_t Prepared[4] = {};
    AlphaColorToPixel(PremultiplyAlpha(Color), Prepared, Data.PixelFormat());
    const auto Bpp = static_cast<size_t>(Data.BytesPerPixel);
    if (Rows) {
        for (int32_t X = 0; X < Data.Width; ++X)
            std::memcpy(PixelAt(Data, X, Line), Prepared, Bpp);
    } else {
        for (int32_t Y = 0; Y < Data.Height; ++Y)
            std::memcpy(PixelAt(Data, Line, Y), Prepared, Bpp);
    }
}

struct TBand {
    double From, To;
    TAlphaColor A, B;
    TktGradientRamp Ramp;
};

TBand BandOf(const TktGradientColor& Stop, bool Reversed) noexcept {
    if (!Reversed)
        return {Stop.PercentFrom, Stop.PercentTo, Stop.ColorFrom, Stop.ColorTo, Stop.Ramp()};
    TktGradientRamp Ramp = Stop.Ramp();
    if (Ramp == TktGradientRamp::grSin)
        Ramp = TktGradientRamp::grSinRev;
    else if (Ramp == TktGradientRamp::grSinRev)
        Ramp = TktGradientRamp::grSin;
    return {1.0 - Stop.PercentTo, 1.0 - Stop.PercentFrom, Stop.ColorTo, Stop.ColorFrom, Ramp};
}

void DrawBand(const TktBitmapData& Target, bool Rows, const TBand& Band) noexcept {
    const int32_t Length = Rows ? Target.Height : Target.Width;
    int64_t Start = static_cast<int64_t>(std::trunc(Length * Band.From));
    const int64_t Steps = static_cast<int64_t>(std::trunc(Length * Band.To)) - Start;
    int64_t FirstStep = 1;
    if (Start < 0) {
        FirstStep = 1 - Start;
        Start = 0;
    }
    int64_t Line = Start;
    for (int64_t Step = FirstStep; Step <= Steps && Line < Length; ++Step, ++Line) {
        const double T = static_cast<double>(Step) / static_cast<double>(Steps);
        FillLine(Target, Rows, static_cast<int32_t>(Line), Blend(Band.A, Band.B, T, Band.Ramp));
    }
}

void DrawStraightGradient(const TktBitmapData& Target, const TktGradientColors& Colors, int32_t Angle) {
    const bool Reversed = Angle == 90 || Angle == 180;
    const bool Rows = Angle == 90 || Angle == 270;
    const int32_t Count = Colors.Count();
    for (int32_t I = 0; I < Count; ++I) {
        const TBand Band = BandOf(Colors.Items(Reversed ? Count - 1 - I : I), Reversed);
        if (Band.To > Band.From)
            DrawBand(Target, Rows, Band);
    }
}

bool IsDrawable(const TktBitmapData& Data) noexcept {
    return Data.Data != nullptr && Data.Width > 0 && Data.Height > 0 && Data.BytesPerPixel > 0;
}

void DrawTurnedGradient(const TktBitmapData& Data, const TktGradientColors& Colors, int32_t Angle) {
    const TPoint Size = RotatedSize(Angle, Data.Width, Data.Height);
    if (Size.X > TBitmapSurface::MaxBitmapSize || Size.Y > TBitmapSurface::MaxBitmapSize)
        return;
    auto Local = TktBitmap::CreateBitmap(TktBitmapType::btLocal);
    Local->SetSize(Size.X, Size.Y, Data.PixelFormat());
    TktBitmapData LocalData;
    if (!Local->Map(TMapAccess::Write, LocalData))
        return;
    DrawStraightGradient(LocalData, Colors, 0);
    RotateBitmapData(Data, LocalData, Angle, false);
    Local->Unmap(LocalData);
}

void CopyPixel(const TktBitmapData& Dest, uint8_t* To, const TktBitmapData& Src,
               const uint8_t* From) noexcept {
    if (Dest.PixelFormat() == Src.PixelFormat())
        std::memcpy(To, From, static_cast<size_t>(Dest.BytesPerPixel));
    else
        AlphaColorToPixel(PixelToAlphaColor(From, Src.PixelFormat()), To, Dest.PixelFormat());
}

TPoint TurnedCorner(int32_t X, int32_t Y, float C, float S, int32_t W, int32_t H) noexcept {
    const double X1 = X * C - Y * S + (W - W * C + H * S) / 2;
    const double Y1 = X * S + Y * C + (H - W * S - H * C) / 2;
    return {static_cast<int32_t>(std::lrint(X1)), static_cast<int32_t>(std::lrint(Y1))};
}

// Fixed-point step from the first to the last of Count positions.
int64_t StepOf(int32_t Delta, int32_t Count) noexcept {
    return Count > 1 ? Delta * FixedOne / (Count - 1) : 0;
}

// Nearest source index of a fixed-point position.
int64_t SourceIndex(int64_t Position) noexcept {
    const int64_t Rounded = Position + FixedOne / 2;
    return Rounded >= 0 ? Rounded / FixedOne : -((-Rounded + FixedOne - 1) / FixedOne);
}

} // namespace

void DrawGradient(const TktBitmapData& Data, const TktGradientColors& Colors, int32_t Angle) {
    if (!IsDrawable(Data))
        return;
    Angle = NormalizedAngle(Angle, 360);
    if (Angle % 90 != 0)
        DrawTurnedGradient(Data, Colors, Angle);
    else
        DrawStraightGradient(Data, Colors, Angle);
}

void FillGradientAngle(TktBitmap& Bitmap, const TktGradientColors& Colors, int32_t Angle) {
    std::lock_guard Guard(Bitmap.Monitor());
    TktBitmapData Data;
    if (!Bitmap.Map(TMapAccess::Write, Data))
        return;
    DrawGradient(Data, Colors, Angle);
    Bitmap.Unmap(Data);
}

void FillGradient(TktBitmap& Bitmap, const TktGradientColors& Colors, int32_t Kind) {
    static constexpr int32_t KindAngles[] = {270, 0, 45, 135};
    if (Kind < 0 || Kind >= static_cast<int32_t>(std::size(KindAngles)))
        return;
    FillGradientAngle(Bitmap, Colors, KindAngles[Kind]);
}

void RotateBitmapData(const TktBitmapData& Dest, const TktBitmapData& Src, double Angle, bool Whole) {
    if (!IsDrawable(Dest) || !IsDrawable(Src))
        return;
    const int32_t W = Src.Width - 1, H = Src.Height - 1;
    int32_t Left = 0, Top = 0, Right = W, Bottom = H;
    if (!Whole) {
        Left = (Src.Width - Dest.Width) / 2;
        Top = (Src.Height - Dest.Height) / 2;
        Right = Left + Dest.Width - 1;
        Bottom = Top + Dest.Height - 1;
    }
    const double Radians = Angle * std::numbers::pi / 180;
    const auto C = static_cast<float>(std::cos(Radians)), S = static_cast<float>(std::sin(Radians));
    const TPoint TopLeft = TurnedCorner(Left, Top, C, S, W, H);
    const TPoint TopRight = TurnedCorner(Right, Top, C, S, W, H);
    const TPoint BottomLeft = TurnedCorner(Left, Bottom, C, S, W, H);
    const int64_t ColStepX = StepOf(TopRight.X - TopLeft.X, Dest.Width);
    const int64_t ColStepY = StepOf(TopRight.Y - TopLeft.Y, Dest.Width);
    const int64_t RowStepX = StepOf(BottomLeft.X - TopLeft.X, Dest.Height);
    const int64_t RowStepY = StepOf(BottomLeft.Y - TopLeft.Y, Dest.Height);
    for (int32_t Y = 0; Y < Dest.Height; ++Y) {
        int64_t PosX = TopLeft.X * FixedOne + Y * RowStepX;
        int64_t PosY = TopLeft.Y * FixedOne + Y * RowStepY;
        for (int32_t X = 0; X < Dest.Width; ++X, PosX += ColStepX, PosY += ColStepY) {
            const int64_t SX = SourceIndex(PosX), SY = SourceIndex(PosY);
            if (SX >= 0 && SX <= W && SY >= 0 && SY <= H)
                CopyPixel(Dest, PixelAt(Dest, X, Y), Src,
                          PixelAt(Src, static_cast<int32_t>(SX), static_cast<int32_t>(SY)));
        }
    }
}

TPoint RotatedSize(int32_t Angle, int32_t Width, int32_t Height) {
    const int32_t A = NormalizedAngle(Angle, 180);
    const double T = (A <= 90 ? A : 180 - A) * std::numbers::pi / 180;
    const double C = std::cos(T), S = std::sin(T);
    return {static_cast<int32_t>(std::lrint(Width * C + Height * S)),
            static_cast<int32_t>(std::lrint(Width * S + Height * C))};
}
