#include "graphics/context/KT.TextureToBitmap.h"

#include "graphics/bitmap/KT.BitmapResample.h"
#include "graphics/media/KT.MediaFrames.h"

bool TextureToBitmap(const std::shared_ptr<IktTexture>& Texture, TktBitmap& Bitmap,
                     TktVideoAlphaChannelMode AlphaMode, bool AlphaPacked) {
    if (!Texture)
        return false;
    auto lock =
        Texture->LockRect(nullptr, {TktTextureLockFlag::tlfReadOnly, TktTextureLockFlag::tlfNoSysLock});
    if (!lock)
        return false;
    TktFrameData frame;
    frame.Data[0] = lock->Data();
    frame.LineSize[0] = lock->Pitch();
    // The lock holds the texture's own format: a one-byte texture is never read as four bytes.
    ConvertFrameToBitmap(frame, AVPixelFormatOfTexture(Texture->PixelFormat()), Bitmap,
                         static_cast<int32_t>(Texture->Width()), static_cast<int32_t>(Texture->Height()),
                         AlphaMode, AlphaPacked, false);
    return true;
}
