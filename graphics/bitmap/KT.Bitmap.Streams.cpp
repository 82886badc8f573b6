// TktBitmap: loading and saving through streams and files, and image blocks.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Format.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

[[noreturn]] void RaiseLoadingFailed() {
    throw TraceRaise(EBitmapLoadingFailed(std::u16string(SBitmapLoadingFailed)));
}

// Peeks at up to four bytes and puts the position back, so the later read hands the decoder the
// whole image, signature included. A shorter stream passes on just the bytes it had, not the zero
// padding of Head.
std::u16string DetectType(IRandomInStream& Stream) {
    const int64_t Start = Stream.GetPosition();
    std::array<uint8_t, 4> Head{};
    const int64_t Got = Stream.ReadFull(Head.data(), 4);
    Stream.SetPosition(Start);
    return KTBitmapCodecs::GetImageType(std::span<const uint8_t>(Head.data(), static_cast<size_t>(Got)));
}

// The clamp to 0 turns a position past the end into an empty read instead of a negative count.
TBytes ReadRest(IRandomInStream& Stream) {
    return Stream.ReadFull(std::max<int64_t>(Stream.GetSize() - Stream.GetPosition(), 0));
}

// The result keeps its dot: "a/b.png" gives ".png". A dot in a folder name does not count, so
// "a.b/c" gives an empty text.
std::u16string ExtensionOf(std::u16string_view FileName) {
    const size_t Dot = FileName.find_last_of(u'.');
    const size_t Slash = FileName.find_last_of(u'/');
    if (Dot == std::u16string_view::npos || (Slash != std::u16string_view::npos && Dot < Slash))
        return {};
    return std::u16string(FileName.substr(Dot));
}

} // namespace

// The result of LoadFromStream is dropped: an unrecognised stream raises nothing here and gives
// back the bitmap as CreateBitmap made it.
std::unique_ptr<TktBitmap> TktBitmap::CreateBitmapFromStream(TktBitmapType aType, IRandomInStream& aStream) {
    std::unique_ptr<TktBitmap> Result = CreateBitmap(aType);
    Result->LoadFromStream(aStream);
    return Result;
}

std::unique_ptr<TktBitmap> TktBitmap::CreateBitmapFromFile(TktBitmapType aType,
                                                           std::u16string_view aFileName) {
    std::unique_ptr<TktBitmap> Result = CreateBitmap(aType);
    Result->LoadFromFile(aFileName);
    return Result;
}

// False means the leading bytes match no known type; the stream then stands where it was, but
// FLoadDataType is already empty. Recognised data that fails to decode throws instead.
bool TktBitmap::LoadFromStream(IRandomInStream& Stream) {
    const std::u16string Type = DetectType(Stream);
    {
        std::lock_guard Guard(FMonitor);
        FLoadDataType = Type;
    }
    if (Type.empty())
        return false;
    if (!DecodeInto(Type, ReadRest(Stream)))
        RaiseLoadingFailed();
    return true;
}

bool TktBitmap::LoadFromFile(std::u16string_view AFileName) {
    std::lock_guard Guard(FMonitor);
    const auto File = KT::MakeUnique<THandleStream>(AFileName, TFileOpenMode::OpenRead);
    std::u16string Type = DetectType(*File);
    // Content goes before the name; the extension decides only when the signature is unknown.
    if (Type.empty())
        Type = ExtensionOf(AFileName);
    FLoadDataType = Type;
    if (Type.empty())
        return false;
    if (!DecodeInto(Type, ReadRest(*File)))
        throw TraceRaise(
            EBitmapLoadingFailed(Format(SBitmapLoadingFailedNamed, {std::u16string(AFileName)})));
    FLoadDataType = Type;
    return true;
}

void TktBitmap::SaveToStream(IOutStream& Stream) const {
    const std::vector<uint8_t> Bytes = SaveToBytes();
    Stream.WriteBytes(Bytes);
}

void TktBitmap::SaveToStream(IOutStream& Stream, std::u16string_view Extension) const {
    const std::vector<uint8_t> Bytes = SaveToBytes(Extension);
    Stream.WriteBytes(Bytes);
}

void TktBitmap::SaveToFile(std::u16string_view AFileName) const {
    // Encoding comes before the file is opened for creation, so an encoder that throws leaves the
    // file at that path untouched.
    const std::vector<uint8_t> Bytes = SaveToBytes(ExtensionOf(AFileName));
    const auto File = KT::MakeUnique<THandleStream>(AFileName, TFileOpenMode::Create);
    File->WriteBytes(Bytes);
    File->Close();
}

// Reads a 32-bit length and then that many bytes of image. With Start 4 and Size 50, a length of
// 100 throws and leaves the stream at 50; a length of -5 throws and leaves it at 4.
void TktBitmap::ReadData(IRandomInStream& Stream) {
    const int32_t Length = Stream.ReadInt32();
    const int64_t Start = Stream.GetPosition(), Size = Stream.GetSize();
    const int64_t End = std::min(Start + std::max(Length, 0), Size);
    // Old files may hold any length here: the stream ends at the block's end whatever happens.
    struct TSeekToEnd {
        IRandomInStream& S;
        int64_t End;
        ~TSeekToEnd() {
            // This destructor also runs while an exception unwinds, where a second one escaping
            // would end the program.
            try {
                S.SetPosition(End);
            } catch (...) {
            }
        }
    } SeekToEnd{Stream, End};
    // Tested before ReadFull, so a length that is negative or runs past the stream is never used
    // as a read count.
    if (Length < 0 || Start + Length > Size)
        RaiseLoadingFailed();
    std::lock_guard Guard(FMonitor);
    const TBytes Block = Stream.ReadFull(Length);
    if (static_cast<int64_t>(Block.size()) != Length)
        RaiseLoadingFailed();
    const std::u16string Type = KTBitmapCodecs::GetImageType(Block);
    if (Type.empty() || !DecodeInto(Type, Block))
        RaiseLoadingFailed();
}
