#include "graphics/bitmap/KT.Canvas.h"

#include "graphics/bitmap/KT.Bitmap.h"

TktMappedCanvas::~TktMappedCanvas() {
    if (FInScene)
        EndScene();
}

bool TktMappedCanvas::BeginScene() {
    if (FInScene)
        return true;
    FTarget.Monitor().lock();
    if (!FTarget.Map(TMapAccess::ReadWrite, FData)) {
        FTarget.Monitor().unlock();
        return false;
    }
    FInScene = true;
    return true;
}

void TktMappedCanvas::EndScene() {
    if (!FInScene)
        return;
    FInScene = false;
    FTarget.Unmap(FData);
    FTarget.Monitor().unlock();
}

void TktMappedCanvas::Clear(TAlphaColor Color) {
    if (FInScene)
        FData.Clear(Color);
}

void TktMappedCanvas::DrawBitmap(const TktBitmap& Source, const TktCanvasRect& SrcRect,
                                 const TktCanvasRect& DstRect, float Opacity, bool HighSpeed) {
    if (!FInScene || &Source == &FTarget)
        return;
    // Reading maps the source; its pixels are not changed.
    auto& Readable = const_cast<TktBitmap&>(Source);
    std::lock_guard Guard(Readable.Monitor());
    TktBitmapData From;
    if (!Readable.Map(TMapAccess::Read, From))
        return;
    DrawPixels(FData, From, SrcRect, DstRect, Opacity, HighSpeed);
    Readable.Unmap(From);
}
