/*
 * Hands out copies of one process-wide checkerboard brush, converting a generated bitmap into a Qt
 * image and rebuilding only when the size differs from the last one built.
 */
#include "ui/kit/KT.CheckerBoardBrush.h"

#include "graphics/bitmap/KT.CheckerBoard.h"

#include <QImage>

#include <cstring>
#include <mutex>

namespace {

struct TSharedBrush {
    std::mutex Lock;
    QBrush Brush;
    int32_t Size = 0;
};

TSharedBrush& Shared() {
    static TSharedBrush shared;
    return shared;
}

// The bitmap's pixels are premultiplied BGRA, which is QImage's premultiplied ARGB in memory.
QImage ToImage(TktBitmap& Bitmap) {
    QImage image(Bitmap.Width(), Bitmap.Height(), QImage::Format_ARGB32_Premultiplied);
    TktBitmapData data;
    if (!Bitmap.Map(TMapAccess::Read, data))
        return {};
    // Copied row by row because the bitmap's Pitch and the image's own line length may differ;
    // only the Width * 4 pixel bytes are taken.
    for (int32_t y = 0; y < Bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), data.Data + static_cast<ptrdiff_t>(y) * data.Pitch,
                    static_cast<size_t>(Bitmap.Width()) * 4);
    Bitmap.Unmap(data);
    return image;
}

} // namespace

void AssignCheckerBoard(QBrush& Brush, int32_t Size) {
    if (Size < 2) {
        Brush = QBrush();
        return;
    }
    TSharedBrush& shared = Shared();
    // Held until the copy at the end, so another thread cannot replace the brush between the size
    // check and the assignment.
    std::lock_guard lock(shared.Lock);
    if (shared.Size != Size) {
        std::unique_ptr<TktBitmap> bitmap = CreateDarkCheckerBoardBitmap(Size);
        shared.Brush = QBrush(ToImage(*bitmap));
        shared.Size = Size;
    }
    Brush = shared.Brush;
}
