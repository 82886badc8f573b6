#include "graphics/bitmap/KT.CheckerBoard.h"

#include <algorithm>

std::unique_ptr<TktBitmap> CreateCheckerBoardBitmap(int32_t Size, TAlphaColor Color1, TAlphaColor Color2) {
    auto bitmap = TktBitmap::CreateBitmap(TktBitmapType::btSafe);
    MakeCheckerBoard(*bitmap, Size, Color1, Color2);
    return bitmap;
}

std::unique_ptr<TktBitmap> CreateDarkCheckerBoardBitmap(int32_t Size) {
    return CreateCheckerBoardBitmap(Size, 0xFF141414, 0xFF000000);
}

void MakeCheckerBoard(TktBitmap& Bitmap, int32_t Size, TAlphaColor Color1, TAlphaColor Color2) {
    Size = std::max(Size, 0);
    Bitmap.SetSize(Size, Size);
    DrawCheckerBoard(Bitmap, 0, Size, Color1, Color2);
}

void DrawCheckerBoard(TktBitmap& Bitmap, int32_t Offset, int32_t Size, TAlphaColor Color1,
                      TAlphaColor Color2) {
    TktBitmapData data;
    if (Size <= 0 || !Bitmap.Map(TMapAccess::Write, data))
        return;
    const int32_t h = Size / 2;
    const int32_t o = Offset;
    data.ClearRect(o, o, o + h, o + h, Color1);
    data.ClearRect(o + h, o + h, o + Size, o + Size, Color1);
    data.ClearRect(o + h, o, o + Size, o + h, Color2);
    data.ClearRect(o, o + h, o + h, o + Size, Color2);
    Bitmap.Unmap(data);
}
