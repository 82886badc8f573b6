// GIF through giflib: the first frame is read, placed on the logical screen; writing quantises to
// 255 colours and keeps index 255 for pixels that are mostly transparent.
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include "graphics/bitmap/KT.BitmapRowScaler.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace KTBitmapCodecs {

namespace {

// Reads the first frame of a GIF held in memory into a BGRA surface the size of the logical
// screen, or a reduced one above the load limit, and writes a surface as a single-frame GIF.
// Decoding skips to the first image; a frame object then pulls lines from giflib and passes
// composed or empty screen rows to a pair of callbacks, which fill the surface or feed a row
// scaler. Lines arrive strictly in file order, so how rows are visited depends on interlacing and
// size. The memory callbacks find their data through UserData.
struct TMemoryReader {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

int ReadMemory(GifFileType* Gif, GifByteType* Buffer, int Count) {
    auto* R = static_cast<TMemoryReader*>(Gif->UserData);
    // Position never passes the end, so the subtraction cannot wrap. At the end of the data fewer
    // bytes than asked are returned, which giflib takes as a read error.
    const size_t N = std::min(static_cast<size_t>(std::max(Count, 0)), R->Bytes.size() - R->Position);
    if (N > 0)
        std::memcpy(Buffer, R->Bytes.data() + R->Position, N);
    R->Position += N;
    return static_cast<int>(N);
}

int WriteMemory(GifFileType* Gif, const GifByteType* Buffer, int Count) {
    auto* Out = static_cast<std::vector<uint8_t>*>(Gif->UserData);
    Out->insert(Out->end(), Buffer, Buffer + Count);
    return Count;
}

struct TCloseReader {
    void operator()(GifFileType* G) const noexcept { DGifCloseFile(G, nullptr); }
};
using TGifReader = std::unique_ptr<GifFileType, TCloseReader>;

// Skips extension records before the first image, noting the transparent index.
bool SkipToImage(GifFileType* Gif, int& Transparent) {
    for (;;) {
        GifRecordType Type;
        if (DGifGetRecordType(Gif, &Type) == GIF_ERROR)
            return false;
        if (Type == IMAGE_DESC_RECORD_TYPE)
            return true;
        // Reaching the terminator here means the file has no image at all.
        if (Type != EXTENSION_RECORD_TYPE)
            return false;
        int Code = 0;
        GifByteType* Ext = nullptr;
        if (DGifGetExtension(Gif, &Code, &Ext) == GIF_ERROR)
            return false;
        while (Ext != nullptr) {
            // giflib puts the length of the block in Ext[0] and the data after it: Ext[1] holds
            // the flags, whose lowest bit says that Ext[4] is a transparent index. If several such
            // blocks come before the image, the last one counts.
            if (Code == GRAPHICS_EXT_FUNC_CODE && Ext[0] >= 4)
                Transparent = (Ext[1] & 1) ? Ext[4] : -1;
            if (DGifGetExtensionNext(Gif, &Ext) == GIF_ERROR)
                return false;
        }
    }
}

// An interlaced frame stores rows 0, 8, 16 and so on first, then 4, 12, then 2, 6, 10, and last
// all the odd rows.
constexpr int PassStart[4] = {0, 4, 2, 1}, PassStep[4] = {8, 8, 4, 2};

int PassRows(int Height, int Pass) {
    // Rounds up. For a height of 10 the passes have 2, 1, 2 and 5 rows, together 10.
    return Height > PassStart[Pass] ? (Height - PassStart[Pass] + PassStep[Pass] - 1) / PassStep[Pass] : 0;
}

// Where screen rows go: Row(Y) gives the row to compose, Empty(Y) takes a row without a pixel of
// the frame, which costs nothing to compose.
struct TScreenRows {
    std::function<uint8_t*(int32_t)> Row;
    std::function<void(int32_t)> Empty;
};

// The first frame, placed on the logical screen, handed out screen row by screen row. The cost
// follows the frame: only rows that hold some of it are composed.
class TGifFrame {
public:
    // Refers to Gif->Image and the colour maps without copying them, so the image descriptor has
    // to be read before this runs, and the file must stay open as long as the frame is used. The
    // frame's own map wins over the screen's.
    TGifFrame(GifFileType* Gif, int Transparent, TDecodeWork& Work)
        : FGif(Gif), FDesc(Gif->Image),
          FMap(Gif->Image.ColorMap != nullptr ? Gif->Image.ColorMap : Gif->SColorMap),
          FTransparent(Transparent), FWork(Work) {}

    bool Valid() const {
        // The frame may reach past the right or bottom edge of the screen; the row functions clip
        // it. Negative positions are refused because pixel offsets are computed from Left.
        return FMap != nullptr && FDesc.Width > 0 && FDesc.Height > 0 && FDesc.Left >= 0 && FDesc.Top >= 0 &&
               FDesc.Width <= TBitmapSurface::MaxBitmapSize && FDesc.Height <= TBitmapSurface::MaxBitmapSize;
    }
    bool Interlaced() const { return FDesc.Interlace; }

    // Screen rows in order; lines of a frame that is not interlaced are read as they are reached.
    bool Sequential(int32_t ScreenHeight, const TScreenRows& Out) {
        if (!Allocate(1))
            return false;
        for (int32_t Y = 0; Y < ScreenHeight; ++Y) {
            const bool InFrame = Y >= FDesc.Top && Y - FDesc.Top < FDesc.Height;
            // One line is read for each screen row inside the frame, which keeps file and screen
            // in step. Frame lines below the bottom of the screen are never read.
            if (InFrame && DGifGetLine(FGif, FLines.data(), FDesc.Width) == GIF_ERROR)
                return false;
            Put(Out, Y, InFrame ? FLines.data() : nullptr);
        }
        return true;
    }

    // An interlaced frame within the load limit: the part of its lines on the screen is held,
    // then composed.
    bool Whole(int32_t ScreenHeight, const TScreenRows& Out) {
        // With a screen of 100 rows and a frame of 20 rows at Top 90, only the first 10 frame rows
        // are kept.
        const int Kept = std::clamp(ScreenHeight - FDesc.Top, 0, FDesc.Height);
        const auto Visible = static_cast<size_t>(std::clamp(FScreenWidth - FDesc.Left, 0, FDesc.Width));
        std::vector<GifByteType> Scratch;
        try {
            Scratch.resize(static_cast<size_t>(FDesc.Width));
            // Lines are stored cut to the visible part, so Line steps by this width and not by
            // that of the frame. Compose stops at the screen edge and so never reads past it.
            FLineWidth = Visible;
            FLines.assign(static_cast<size_t>(Kept) * Visible, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int Pass = 0; Pass < 4; ++Pass)
            for (int Y = PassStart[Pass]; Y < FDesc.Height; Y += PassStep[Pass]) {
                // Read at full width into Scratch even when the row is not kept, since the next
                // wanted line can only be reached by reading those before it.
                if (DGifGetLine(FGif, Scratch.data(), FDesc.Width) == GIF_ERROR)
                    return false;
                if (Y < Kept && Visible > 0) // no line is held of a frame right of the screen
                    std::memcpy(Line(static_cast<size_t>(Y)), Scratch.data(), Visible);
            }
        for (int32_t Y = 0; Y < ScreenHeight; ++Y) {
            const int FrameRow = Y - FDesc.Top;
            Put(Out, Y, FrameRow >= 0 && FrameRow < Kept ? Line(static_cast<size_t>(FrameRow)) : nullptr);
        }
        return true;
    }

    // An interlaced frame above the load limit: only its last pass is kept, the screen rows of
    // that pass's parity; the earlier passes are read past.
    int KeptPass() const { return FDesc.Height > 1 ? 3 : 0; }
    int32_t KeptScreenRows(int32_t ScreenHeight) const {
        // Top 3 gives (3 + 1) % 2 = 0: screen rows 0, 2, 4 are visited, and screen row 4 is frame
        // row 1, the first of the last pass.
        const int32_t First = (FDesc.Top + PassStart[KeptPass()]) % 2;
        // Has to match the number of rows LastPass hands out, because the scaler is set up with
        // it: 5 screen rows give 3 when First is 0 (0, 2, 4) and 2 when it is 1 (1, 3).
        return ScreenHeight > First ? (ScreenHeight - First + 1) / 2 : 0;
    }
    bool LastPass(int32_t ScreenHeight, const TScreenRows& Out) {
        if (!Allocate(1))
            return false;
        const int Kept = KeptPass();
        for (int Pass = 0; Pass < Kept; ++Pass)
            for (int I = 0; I < PassRows(FDesc.Height, Pass); ++I)
                if (DGifGetLine(FGif, FLines.data(), FDesc.Width) == GIF_ERROR)
                    return false;
        const int32_t First = (FDesc.Top + PassStart[Kept]) % 2;
        for (int32_t Y = First, Row = 0; Y < ScreenHeight; Y += 2, ++Row) {
            const int FrameRow = Y - FDesc.Top;
            const bool InFrame = FrameRow >= 0 && FrameRow < FDesc.Height;
            if (InFrame && DGifGetLine(FGif, FLines.data(), FDesc.Width) == GIF_ERROR)
                return false;
            // Numbered by Row, not by Y: the receiver sees a picture of about half the height
            // without gaps.
            Put(Out, Row, InFrame ? FLines.data() : nullptr);
        }
        return true;
    }

    void SetScreenWidth(int32_t Width) { FScreenWidth = Width; }

private:
    bool Allocate(size_t Lines) {
        try {
            FLineWidth = static_cast<size_t>(FDesc.Width);
            FLines.assign(Lines * FLineWidth, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    GifByteType* Line(size_t I) { return FLines.data() + I * FLineWidth; }

    // A screen row without a line of the frame, or with one wholly right of the screen, is empty.
    void Put(const TScreenRows& Out, int32_t Y, const GifByteType* Line) {
        if (Line == nullptr || FDesc.Left >= FScreenWidth) {
            Out.Empty(Y);
            return;
        }
        // Counts only rows that are really composed, so a caller can measure the work a file
        // caused.
        ++FWork.ComposedRows;
        Compose(Out.Row(Y), Line);
    }

    // One screen row of straight BGRA: the frame's colours, transparent elsewhere.
    void Compose(uint8_t* Out, const GifByteType* Line) const {
        std::memset(Out, 0, static_cast<size_t>(FScreenWidth) * 4);
        for (int X = 0; X < FDesc.Width && FDesc.Left + X < FScreenWidth; ++X) {
            const int I = Line[X];
            // Indices beyond the colour map are left transparent rather than looked up.
            // FTransparent is -1 when there is no transparent index, which no pixel equals.
            if (I == FTransparent || I >= FMap->ColorCount)
                continue;
            const GifColorType& C = FMap->Colors[I];
            uint8_t* P = Out + static_cast<size_t>(FDesc.Left + X) * 4;
            P[0] = C.Blue, P[1] = C.Green, P[2] = C.Red, P[3] = 255;
        }
    }

    GifFileType* FGif;
    const GifImageDesc& FDesc;
    const ColorMapObject* FMap;
    int FTransparent;
    TDecodeWork& FWork;
    // Stays 0 until SetScreenWidth is called, and with 0 every row counts as empty.
    int32_t FScreenWidth = 0;
    size_t FLineWidth = 0;
    std::vector<GifByteType> FLines;
};

bool DecodeFrame(TGifFrame& Frame, int32_t Width, int32_t Height, TBitmapSurface& Result) {
    // Needed before any rows are requested, as clipping and composing both use this width.
    Frame.SetScreenWidth(Width);
    if (!IsAboveLoadLimit(static_cast<uint64_t>(Width), static_cast<uint64_t>(Height))) {
        if (!Result.TrySetSize(Width, Height, TPixelFormat::BGRA))
            return false;
        // The surface starts transparent: an empty row is left as it is.
        const TScreenRows Out{[&Result](int32_t Y) { return Result.ScanLine(Y); }, [](int32_t) {}};
        return Frame.Interlaced() ? Frame.Whole(Height, Out) : Frame.Sequential(Height, Out);
    }
    int32_t W = 0, H = 0;
    LoadSize(static_cast<uint64_t>(Width), static_cast<uint64_t>(Height), W, H);
    // The target size comes from the full screen, so a picture fed with only every second row
    // still keeps its proportions.
    const int32_t SourceRows = Frame.Interlaced() ? Frame.KeptScreenRows(Height) : Height;
    TBitmapRowScaler Scaler;
    if (!Scaler.Begin(static_cast<uint32_t>(Width), static_cast<uint32_t>(SourceRows), W, H, Result))
        return false;
    bool Pending = false; // a row handed out and not yet taken
    // Compose fills the buffer only after this returns, so the row cannot be added here. It is
    // added on the next call of either callback, or after the loop for the last one.
    const TScreenRows Out{[&Scaler, &Pending](int32_t) {
                              if (Pending)
                                  Scaler.AddRow();
                              Pending = true;
                              return Scaler.Row();
                          },
                          [&Scaler, &Pending](int32_t) {
                              if (Pending)
                                  Scaler.AddRow();
                              Pending = false;
                              Scaler.AddEmptyRow();
                          }};
    if (!(Frame.Interlaced() ? Frame.LastPass(Height, Out) : Frame.Sequential(Height, Out)))
        return false;
    if (Pending)
        Scaler.AddRow();
    return Scaler.Done();
}

} // namespace

bool DecodeGIF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface) {
    TDecodeWork Work;
    return DecodeGIF(Bytes, Surface, Work);
}

bool DecodeGIF(std::span<const uint8_t> Bytes, TBitmapSurface& Surface, TDecodeWork& Work) {
    // Declared before Gif so that it outlives it: giflib holds its address until the file is
    // closed.
    TMemoryReader Reader{Bytes};
    int Error = 0;
    TGifReader Gif(DGifOpen(&Reader, ReadMemory, &Error));
    if (!Gif || Gif->SWidth <= 0 || Gif->SHeight <= 0 || Gif->SWidth > TBitmapSurface::MaxBitmapSize ||
        Gif->SHeight > TBitmapSurface::MaxBitmapSize)
        return false;
    int Transparent = -1;
    if (!SkipToImage(Gif.get(), Transparent) || DGifGetImageDesc(Gif.get()) == GIF_ERROR)
        return false;
    TGifFrame Frame(Gif.get(), Transparent, Work);
    TBitmapSurface Result;
    if (!Frame.Valid() || !DecodeFrame(Frame, Gif->SWidth, Gif->SHeight, Result))
        return false;
    Surface = std::move(Result);
    return true;
}

bool EncodeGIF(const TBitmapSurface& Surface, std::vector<uint8_t>& Bytes) {
    // GIF stores the screen and image sizes in 16 bits.
    if (!CanEncode(Surface) || Surface.Width() > 65535 || Surface.Height() > 65535)
        return false;
    const size_t N = static_cast<size_t>(Surface.Width()) * Surface.Height();
    std::vector<GifByteType> Red(N), Green(N), Blue(N), Out(N);
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X) {
            const uint8_t* P = Surface.ScanLine(Y) + static_cast<size_t>(X) * 4;
            const size_t I = static_cast<size_t>(Y) * Surface.Width() + X;
            Blue[I] = P[0], Green[I] = P[1], Red[I] = P[2];
        }
    // One entry fewer than the table holds, so the quantiser never uses index 255 and it stays
    // free for transparency.
    int MapSize = 255;
    GifColorType Colors[256] = {};
    if (GifQuantizeBuffer(Surface.Width(), Surface.Height(), &MapSize, Red.data(), Green.data(), Blue.data(),
                          Out.data(), Colors) == GIF_ERROR)
        return false;
    bool AnyTransparent = false;
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X)
            if (Surface.ScanLine(Y)[static_cast<size_t>(X) * 4 + 3] < 128) {
                // Replaces the index the quantiser chose; the colours of such pixels have still
                // taken part in building the palette.
                Out[static_cast<size_t>(Y) * Surface.Width() + X] = 255;
                AnyTransparent = true;
            }
    std::vector<uint8_t> Result;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Result, WriteMemory, &Error);
    if (Gif == nullptr)
        return false;
    // A GIF colour table has a power of two entries, so all 256 are stored, index 255 included.
    ColorMapObject* Map = GifMakeMapObject(256, Colors);
    bool Ok =
        Map != nullptr && EGifPutScreenDesc(Gif, Surface.Width(), Surface.Height(), 8, 0, Map) != GIF_ERROR;
    if (Ok && AnyTransparent) {
        // The flag byte with the transparency bit set, two bytes of delay, and the transparent
        // index. It has to come before the image it applies to.
        const GifByteType Control[4] = {1, 0, 0, 255};
        Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Control) != GIF_ERROR;
    }
    Ok = Ok && EGifPutImageDesc(Gif, 0, 0, Surface.Width(), Surface.Height(), false, nullptr) != GIF_ERROR;
    for (int32_t Y = 0; Ok && Y < Surface.Height(); ++Y)
        Ok = EGifPutLine(Gif, Out.data() + static_cast<size_t>(Y) * Surface.Width(), Surface.Width()) !=
             GIF_ERROR;
    // Freed on success and failure alike, since giflib made its own copy for the screen
    // descriptor.
    GifFreeMapObject(Map);
    // The close stands left of && so that it runs even after an earlier failure. It also writes
    // the end of the file, so Result is complete only afterwards.
    Ok = EGifCloseFile(Gif, &Error) != GIF_ERROR && Ok;
    if (Ok)
        Bytes = std::move(Result);
    return Ok;
}

} // namespace KTBitmapCodecs
