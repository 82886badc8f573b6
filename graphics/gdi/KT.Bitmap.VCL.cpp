#include "graphics/gdi/KT.Bitmap.VCL.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/canvas/KT.Agg2DBase.h"
#include "graphics/helpers/KT.ColorUtils.h"

#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace {

QImage::Format QtFormatOf(TVCLPixelFormat Format) {
    switch (Format) {
    case TVCLPixelFormat::pf8bit:
        return QImage::Format_Alpha8;
    case TVCLPixelFormat::pf24bit:
        return QImage::Format_BGR888;
    case TVCLPixelFormat::pf32bit:
        break;
    }
    return QImage::Format_ARGB32_Premultiplied;
}

QColor QtColorOf(TAlphaColor C) {
    return QColor(static_cast<int>(C >> 16 & 0xFF), static_cast<int>(C >> 8 & 0xFF),
                  static_cast<int>(C & 0xFF), static_cast<int>(C >> 24));
}

TAlphaColor GdiToAlphaColor(TColor GdiColor, uint8_t Alpha) {
    return static_cast<TAlphaColor>(Alpha) << 24 | (ColorToAlphaColorEx(GdiColor) & 0xFFFFFF);
}

} // namespace

TVCLBitmap::TVCLBitmap() = default;

void TVCLBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
    std::lock_guard Guard(FLock);
    if (AWidth <= 0 || AHeight <= 0) {
        FImage = QImage();
        return;
    }
    FImage = QImage(AWidth, AHeight, QtFormatOf(FPixelFormat));
    FImage.fill(0);
}

void TVCLBitmap::SetPixelFormat(TVCLPixelFormat Value) {
    if (Value == TVCLPixelFormat::pf24bit || Value == FPixelFormat)
        return;
    std::lock_guard Guard(FLock);
    FPixelFormat = Value;
    if (!FImage.isNull())
        FImage = FImage.convertToFormat(QtFormatOf(Value));
}

TPixelFormat TVCLBitmap::FMXPixelFormat() const noexcept {
    switch (FPixelFormat) {
    case TVCLPixelFormat::pf8bit:
        return TPixelFormat::A;
    case TVCLPixelFormat::pf24bit:
        return TPixelFormat::BGR;
    case TVCLPixelFormat::pf32bit:
        break;
    }
    return TPixelFormat::BGRA;
}

void TVCLBitmap::SetFMXPixelFormat(TPixelFormat Value) {
    std::lock_guard Guard(FLock);
    FPixelFormat = Value == TPixelFormat::BGR                             ? TVCLPixelFormat::pf24bit
                   : Value == TPixelFormat::L || Value == TPixelFormat::A ? TVCLPixelFormat::pf8bit
                                                                          : TVCLPixelFormat::pf32bit;
    if (!FImage.isNull())
        FImage = FImage.convertToFormat(QtFormatOf(FPixelFormat));
}

int32_t TVCLBitmap::GetBytesPerPixel(TVCLPixelFormat Format) noexcept {
    switch (Format) {
    case TVCLPixelFormat::pf8bit:
        return 1;
    case TVCLPixelFormat::pf24bit:
        return 3;
    case TVCLPixelFormat::pf32bit:
        return 4;
    }
    return 0;
}

bool TVCLBitmap::Map([[maybe_unused]] TMapAccess Access, TktBitmapData& Data) {
    std::unique_lock Guard(FLock);
    if (FImage.isNull())
        throw TraceRaise(Exception(std::u16string(SInvalidBitmapData)));
    Data = TktBitmapData(FImage.bits(), static_cast<int32_t>(FImage.bytesPerLine()), Width(), Height(),
                         FMXPixelFormat());
    // Each Map holds one level of the lock until its Unmap; a drawing call inside a caller's own
    // mapping nests one level deeper and gives back only its own.
    ++FMapDepth;
    Guard.release();
    return true;
}

void TVCLBitmap::Unmap(TktBitmapData& Data) {
    if (!FLock.IsOwner() || FMapDepth == 0)
        return;
    --FMapDepth;
    Data = TktBitmapData();
    FLock.Leave();
}

void TVCLBitmap::Clear(TAlphaColor AColor) {
    ClearRect({0, 0, Width(), Height()}, AColor);
}

void TVCLBitmap::Clear(TColor GdiColor, uint8_t Alpha) {
    Clear(GdiToAlphaColor(GdiColor, Alpha));
}

void TVCLBitmap::ClearRect(const TRect& ARect, TColor GdiColor, uint8_t Alpha) {
    ClearRect(ARect, GdiToAlphaColor(GdiColor, Alpha));
}

void TVCLBitmap::ClearRect(const TRect& ARect, TAlphaColor AColor) {
    std::lock_guard Guard(FLock);
    if (FImage.isNull())
        return;
    if (FPixelFormat == TVCLPixelFormat::pf32bit) {
        TktBitmapData D;
        Map(TMapAccess::Write, D);
        D.ClearRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom, AColor);
        Unmap(D);
        return;
    }
    QPainter Painter(&FImage);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.fillRect(QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), QtColorOf(AColor));
}

template <class F>
void TVCLBitmap::DrawMapped(F&& Draw) {
    if (FImage.isNull())
        return;
    TktBitmapData D;
    Map(TMapAccess::ReadWrite, D);
    Draw(D);
    Unmap(D);
}

void TVCLBitmap::DrawLine(TAlphaColor Color, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!DrawsIntoPixels()) {
        QPainter Painter(&FImage);
        CanvasDrawLine(Painter, Color, x0, y0, x1, y1);
        return;
    }
    DrawMapped([&](const TktBitmapData& D) {
        KTBitmapDataDraw::DrawLine(D, Color, static_cast<float>(x0), static_cast<float>(y0),
                                   static_cast<float>(x1), static_cast<float>(y1));
    });
}

void TVCLBitmap::DrawRectangle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                               float LineWidth, float CornerRadius) {
    DrawShape(BorderColor, FillColor, R, false, [&](const TktBitmapData& D) {
        KTBitmapDataDraw::DrawRectangle(D, BorderColor, FillColor, R, LineWidth, CornerRadius);
    });
}

void TVCLBitmap::DrawCircle(TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R, float LineWidth) {
    DrawShape(BorderColor, FillColor, R, true, [&](const TktBitmapData& D) {
        KTBitmapDataDraw::DrawCircle(D, BorderColor, FillColor, R, LineWidth);
    });
}

// Pixels of 8 and 32 bits get the anti-aliased shape at their origin; others the painter's at R
// (line width and corner radius are not used there).
template <class F>
void TVCLBitmap::DrawShape(TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R, bool Ellipse,
                           F&& DrawPixels) {
    if (R.Width() == 0 || R.Height() == 0)
        return;
    if (DrawsIntoPixels()) {
        DrawMapped(DrawPixels);
        return;
    }
    QPainter Painter(&FImage);
    Painter.setPen(QtColorOf(BorderColor));
    Painter.setBrush(QtColorOf(FillColor));
    const QRect Box(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    Ellipse ? Painter.drawEllipse(Box) : Painter.drawRect(Box);
}

void TVCLBitmap::DrawPolygon(TAlphaColor BorderColor, TAlphaColor FillColor,
                             const std::vector<TPoint>& Points, float LineWidth) {
    if (!DrawsIntoPixels()) {
        QPainter Painter(&FImage);
        CanvasDrawPolygon(Painter, BorderColor, FillColor, Points, LineWidth);
        return;
    }
    DrawMapped([&](const TktBitmapData& D) {
        KTBitmapDataDraw::DrawPolygon(D, BorderColor, FillColor, Points, LineWidth);
    });
}

void TVCLBitmap::DrawCaret(TAlphaColor Color, const TPoint& pt1, const TPoint& pt2, const TPoint& pt3) {
    if (!DrawsIntoPixels()) {
        QPainter Painter(&FImage);
        Painter.setPen(QtColorOf(Color));
        Painter.drawLine(pt1.X, pt1.Y, pt2.X, pt2.Y);
        Painter.drawLine(pt2.X, pt2.Y, pt3.X, pt3.Y);
        return;
    }
    DrawMapped([&](const TktBitmapData& D) {
        KTBitmapDataDraw::DrawCaret(D, Color, PointToPointF(pt1), PointToPointF(pt2), PointToPointF(pt3));
    });
}

std::unique_ptr<TVCLBitmap> TVCLBitmap::CreateThumbnail(int32_t AWidth, int32_t AHeight) {
    std::lock_guard Guard(FLock);
    auto Result = std::make_unique<TVCLBitmap>();
    Result->SetSize(AWidth, AHeight);
    if (!FImage.isNull())
        Result->ResampleBitmap(*this, TktResampleQuality::rqHigh);
    return Result;
}

void TVCLBitmap::Resize(int32_t AWidth, int32_t AHeight) {
    std::lock_guard Guard(FLock);
    if (FImage.isNull()) {
        SetSize(AWidth, AHeight);
        return;
    }
    Assign(*CreateThumbnail(AWidth, AHeight));
}

void TVCLBitmap::Assign(const TVCLBitmap& Source) {
    if (&Source == this)
        return;
    std::scoped_lock Guard(FLock, Source.FLock);
    FImage = Source.FImage.copy();
    FPixelFormat = Source.FPixelFormat;
}

void TVCLBitmap::ResampleBitmap(TVCLBitmap& Src, TktResampleQuality ResampleQuality) {
    if (&Src == this || Src.Empty() || Empty())
        return;
    std::scoped_lock Guard(FLock, Src.FLock);
    TktBitmapData From, To;
    Src.Map(TMapAccess::Read, From);
    Map(TMapAccess::Write, To);
    CopyOrResampleBitmapData(To, From, ResampleQuality);
    Unmap(To);
    Src.Unmap(From);
}

void TVCLBitmap::ResampleBitmap(TktBitmap& Src, TktResampleQuality ResampleQuality) {
    if (Empty())
        return;
    std::scoped_lock Guard(FLock, Src.Monitor());
    TktBitmapData From, To;
    if (!Src.Map(TMapAccess::Read, From))
        return;
    Map(TMapAccess::Write, To);
    CopyOrResampleBitmapData(To, From, ResampleQuality);
    Unmap(To);
    Src.Unmap(From);
}

// ---- Painter helpers ---------------------------------------------------------------------------

bool AlphaBlendDC(QPainter& DestDC, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const QImage& Src,
                  int32_t SX, int32_t SY, int32_t SW, int32_t SH, uint32_t Alpha) {
    if ((Alpha & 0xFF) == 0)
        return true;
    if (!DestDC.isActive() || Src.isNull())
        return false;
    DestDC.save();
    DestDC.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DestDC.setOpacity((Alpha & 0xFF) / 255.0);
    DestDC.drawImage(QRect(DX, DY, DW, DH), Src, QRect(SX, SY, SW, SH));
    DestDC.restore();
    return true;
}

void CanvasDrawAlphaBitmap(QPainter& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H, TVCLBitmap& Bitmap,
                           int32_t SrcX, int32_t SrcY) {
    std::lock_guard Guard(Bitmap.Monitor());
    if (AlphaBlendDC(Canvas, X, Y, W, H, Bitmap.Image(), SrcX, SrcY, W, H, 255) || W == 0 || H == 0)
        return;
    QImage* Device = dynamic_cast<QImage*>(Canvas.device());
    if (Device == nullptr)
        return;
    TVCLBitmap Region;
    Region.SetSize(W, H);
    Region.Image() = Device->copy(X, Y, W, H).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SoftwareBlend(Region, Bitmap, SrcX, SrcY);
    Canvas.save();
    Canvas.setCompositionMode(QPainter::CompositionMode_Source);
    Canvas.drawImage(X, Y, Region.Image());
    Canvas.restore();
}

void CanvasDrawLine(QPainter& Canvas, TAlphaColor Color, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(QtColorOf(Color), 0, Qt::SolidLine));
    // Qt's cosmetic pen paints both end points already, as the extended GDI line does.
    Canvas.drawLine(x0, y0, x1, y1);
    Canvas.restore();
}

void CanvasDrawRectangle(QPainter& Canvas, TAlphaColor BorderColor, TAlphaColor FillColor, const TRect& R,
                         float LineWidth, float CornerRadius) {
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    TVCLBitmap Shape;
    Shape.SetSize(R.Width(), R.Height());
    Shape.DrawRectangle(BorderColor, FillColor, R, LineWidth, CornerRadius);
    CanvasDrawAlphaBitmap(Canvas, R.Left, R.Top, R.Width(), R.Height(), Shape);
}

void CanvasDrawPolygon(QPainter& Canvas, TAlphaColor BorderColor, TAlphaColor FillColor,
                       const std::vector<TPoint>& Points, float LineWidth) {
    QPolygon Polygon;
    for (const TPoint& P : Points)
        Polygon << QPoint(P.X, P.Y);
    Canvas.save();
    Canvas.setPen(QPen(QtColorOf(BorderColor), std::nearbyint(LineWidth), Qt::SolidLine));
    Canvas.setBrush(QtColorOf(FillColor));
    Canvas.drawPolygon(Polygon);
    Canvas.restore();
}

void SoftwareBlend(TVCLBitmap& Dest, TVCLBitmap& Src, int32_t SrcX, int32_t SrcY) {
    if (Dest.Empty() || Src.Empty() || Src.PixelFormat() != TVCLPixelFormat::pf32bit ||
        Dest.PixelFormat() == TVCLPixelFormat::pf8bit)
        return;
    std::scoped_lock Guard(Dest.Monitor(), Src.Monitor());
    TktBitmapData S, D;
    Src.Map(TMapAccess::Read, S);
    Dest.Map(TMapAccess::ReadWrite, D);
    const bool HasAlpha = D.BytesPerPixel == 4;
    for (int32_t Y = 0; Y < D.Height; ++Y) {
        const int32_t SY = (SrcY + Y) % S.Height;
        for (int32_t X = 0; X < D.Width; ++X) {
            const uint8_t* SP = S.Data + static_cast<ptrdiff_t>(SY) * S.Pitch +
                                static_cast<ptrdiff_t>((SrcX + X) % S.Width) * 4;
            uint8_t* DP =
                D.Data + static_cast<ptrdiff_t>(Y) * D.Pitch + static_cast<ptrdiff_t>(X) * D.BytesPerPixel;
            const int32_t SA = SP[3];
            for (int C = 0; C < 3; ++C)
                DP[C] = static_cast<uint8_t>(DP[C] + (((SP[C] - DP[C]) * SA) >> 8));
            if (HasAlpha)
                DP[3] = static_cast<uint8_t>(SA + DP[3] - ((SA * DP[3] + 255) >> 8));
        }
    }
    Dest.Unmap(D);
    Src.Unmap(S);
}
