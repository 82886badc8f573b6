/*
 * Converts integers, bitmaps and memory streams to the bytes of a blob column and back, and
 * unpacks zlib data that carries a trailer. The integer functions share one pair of byte
 * templates, AppendLE and ReadLE, which fix width and order, so both must change together.
 * Decoding is lenient with lists and pictures: odd lengths are reported and unreadable images
 * become empty bitmaps. UnpackBlob first asks IsPackedBlob where the data ends, then hands only
 * that part to Inflate, which throws on broken or oversized streams.
 */
#include "data/blobs/CR.BlobData.h"

#include "base/core/KT.Utf8.h"
#include "base/settings/KT.Fields.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Shifting instead of copying memory gives the same byte order on every host. A negative value is
// sign extended by the cast, yet only the low sizeof(T) bytes are written.
template <class T>
void AppendLE(TBytes& Bytes, T Value) {
    for (size_t i = 0; i < sizeof(T); ++i)
        Bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(Value) >> (8 * i)));
}

// P must have sizeof(T) readable bytes; nothing is checked here. The closing cast restores the
// sign: four bytes FF read as int32_t give -1.
template <class T>
T ReadLE(const uint8_t* P) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<uint64_t>(P[i]) << (8 * i);
    return static_cast<T>(value);
}

template <class T, class TValues>
TBytes EncodeValues(const TValues& Values) {
    TBytes bytes;
    bytes.reserve(Values.size() * sizeof(T));
    for (auto value : Values)
        AppendLE<T>(bytes, static_cast<T>(value));
    return bytes;
}

// The whole values of Bytes; a remainder is reported, never raised.
template <class T>
std::vector<T> DecodeValues(std::span<const uint8_t> Bytes, std::u16string_view Method) {
    if (Bytes.size() % sizeof(T) != 0)
        CheckOrReport(
            false, Method,
            sizeof(T) == 4 ? u"blob length not a multiple of 4" : u"blob length not a multiple of 8", {});
    // The division drops the remainder: 6 bytes of 4-byte values give 1 value and leave 2 bytes
    // unread.
    std::vector<T> values(Bytes.size() / sizeof(T));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ReadLE<T>(Bytes.data() + i * sizeof(T));
    return values;
}

std::u16string_view ExtensionOf(const TktBitmap& Bitmap, TcrBlobImageFormat Format) {
    switch (Format) {
    case TcrBlobImageFormat::Auto:
        return AutoImageExtension(&Bitmap);
    case TcrBlobImageFormat::JPEG:
        return u".jpg";
    case TcrBlobImageFormat::PNG:
        return u".png";
    case TcrBlobImageFormat::BMP:
        return u".bmp";
    }
    RaiseUnhandledCase(u"CRBlob.EncodeBitmap", Format);
}

constexpr uint32_t PackedMagic = 0x04034B51;

// P rounded up to a multiple of 256: the first guess without a usable stored size and the step
// by which the output grows.
size_t PackedStep(size_t DataLength) {
    // 300 bytes give 512. The minimum of 16 counts only for length 0 and keeps the step above
    // zero.
    return std::max<size_t>(16, (DataLength + 255) / 256 * 256);
}

// Deflate yields at most about 1032 bytes per input byte; a stored size beyond that (or negative,
// as a size of 2^31 and more reads) is no size this stream can have, so it is never allocated. A
// size within that band is still only a claim: the first buffer takes at most a few times the
// packed size (or 1 MiB), and the output grows as inflation proves the claim.
size_t FirstOutputGuess(size_t DataLength, int32_t StoredSize, size_t Limit) {
    const uint64_t band = static_cast<uint64_t>(DataLength) * 1032;
    const size_t cheap = std::max<size_t>(PackedStep(DataLength) * 4, size_t{1} << 20);
    // For 3000 packed bytes and a large Limit the band ends at 3096000: a stored size of 5000 is
    // taken as it is, 3000000 is cut to 1 MiB, and 4000000 falls back to 3072. Limit + 1 leaves
    // room for the byte that shows an overrun.
    if (StoredSize > 0 && static_cast<uint64_t>(StoredSize) <= band)
        return std::min({static_cast<size_t>(StoredSize), cheap, Limit + 1});
    return std::min(PackedStep(DataLength), Limit + 1);
}

[[noreturn]] void RaiseInflateError(int Code, const z_stream& Stream) {
    const char* detail = Stream.msg != nullptr ? Stream.msg : zError(Code);
    throw TraceRaise(EZDecompressionError(u"UnpackBlob: " + KTStr::FromUTF8(detail)));
}

TBytes Inflate(std::span<const uint8_t> Data, int32_t StoredSize, size_t Limit) {
    // Halving the range keeps Limit + 1 and the doubling below from wrapping, even when a caller
    // passes the largest size_t.
    Limit = std::min(Limit, std::numeric_limits<size_t>::max() / 2);
    z_stream stream{};
    int code = inflateInit(&stream);
    if (code != Z_OK)
        RaiseInflateError(code, stream);
    TBytes out(FirstOutputGuess(Data.size(), StoredSize, Limit));
    size_t produced = 0;
    stream.next_in = const_cast<Bytef*>(Data.data());
    stream.avail_in = static_cast<uInt>(Data.size());
    for (;;) {
        // Doubling keeps the copies linear; one byte past the limit tells that it was passed.
        if (produced == out.size()) {
            // Growth is reached only with produced at most Limit, so next is always larger than
            // the present size. From a wrong stored size of 10 for 3000 packed bytes the buffer
            // goes 10, 3082, 6164.
            const size_t next =
                std::min(Limit + 1, std::max(out.size() * 2, out.size() + PackedStep(Data.size())));
            out.reserve(next); // exactly: the vector's own growth would take twice as much
            out.resize(next);
        }
        const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        code = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Tested before the stream end, so a stream that ends at exactly Limit + 1 bytes is
        // refused too, while one of Limit bytes passes.
        if (produced > Limit) {
            inflateEnd(&stream);
            throw TraceRaise(EZDecompressionError(KTStr::FromUTF8(
                "UnpackBlob: the data unpacks to more than " + std::to_string(Limit) + " bytes")));
        }
        if (code == Z_STREAM_END)
            break;
        // Z_BUF_ERROR with output room left means the input ended before the stream did.
        if (code != Z_OK && !(code == Z_BUF_ERROR && stream.avail_out == 0)) {
            // Cut input can first return Z_OK with everything consumed; the next round then makes
            // no progress and lands here.
            if (code == Z_BUF_ERROR)
                stream.msg = const_cast<char*>("unexpected end of data");
            const z_stream failed = stream;
            inflateEnd(&stream);
            RaiseInflateError(code, failed);
        }
    }
    inflateEnd(&stream);
    out.resize(produced);
    return out;
}

} // namespace

namespace CRBlob {

TBytes EncodeInt32List(const TktInt32List* List) {
    return List ? EncodeValues<uint32_t>(List->Values()) : TBytes{};
}

TBytes EncodeInt64List(const TktInt64List* List) {
    return List ? EncodeValues<uint64_t>(List->Values()) : TBytes{};
}

TBytes EncodeInt64s(std::span<const int64_t> Values) {
    return EncodeValues<uint64_t>(Values);
}

TBytes EncodeInt64(int64_t Value) {
    TBytes bytes;
    AppendLE<uint64_t>(bytes, static_cast<uint64_t>(Value));
    return bytes;
}

TBytes EncodeBitmap(const TktBitmap* Bitmap, TcrBlobImageFormat Format) {
    if (!Bitmap || Bitmap->IsEmpty())
        return {};
    const auto stream = NewMemoryStream();
    SaveBitmapToStream(*Bitmap, *stream, ExtensionOf(*Bitmap, Format));
    return stream->TakeBytes();
}

// The old position of the caller's stream is not restored.
TBytes EncodeStream(IMemoryStream* Stream) {
    if (!Stream)
        return {};
    Stream->SetPosition(0);
    const auto bytes = Stream->Bytes();
    return TBytes(bytes.begin(), bytes.end());
}

void DecodeInt32List(std::span<const uint8_t> Bytes, TktInt32List& List) {
    const auto values = DecodeValues<uint32_t>(Bytes, u"CRBlob.DecodeInt32List");
    List.Assign(std::span<const uint32_t>(values), TktListAssignOp::slaCopy);
}

std::vector<int32_t> DecodeInt32s(std::span<const uint8_t> Bytes) {
    return DecodeValues<int32_t>(Bytes, u"CRBlob.DecodeInt32s");
}

void DecodeInt64List(std::span<const uint8_t> Bytes, TktInt64List& List) {
    const auto values = DecodeValues<uint64_t>(Bytes, u"CRBlob.DecodeInt64List");
    List.TktIntList<uint64_t>::Assign(std::span<const uint64_t>(values), TktListAssignOp::slaCopy);
}

std::unique_ptr<TktInt64List> DecodeInt64List(std::span<const uint8_t> Bytes) {
    auto list = std::make_unique<TktInt64List>();
    DecodeInt64List(Bytes, *list);
    return list;
}

std::vector<int64_t> DecodeInt64s(std::span<const uint8_t> Bytes) {
    return DecodeValues<int64_t>(Bytes, u"CRBlob.DecodeInt64s");
}

void AssignInt64List(std::span<const uint8_t> Bytes, TktInt64List& List, TktListAssignOp AOperator) {
    // List stays untouched until the blob is decoded. With {1, 2} in List and {2, 5} in the blob,
    // slaXor leaves {1, 5}.
    TktInt64List temp;
    DecodeInt64List(Bytes, temp);
    List.Assign(temp, AOperator);
}

void DecodeBitmap(std::span<const uint8_t> Bytes, TktBitmap& Bitmap) {
    bool loaded = false;
    if (!Bytes.empty()) {
        try {
            const auto stream = NewMemoryStream(TBytes(Bytes.begin(), Bytes.end()));
            loaded = LoadBitmapFromStream(Bitmap, *stream);
        } catch (const EKTException&) {
            loaded = false;
        }
    }
    // Also clears an earlier picture or a half loaded one. Exceptions outside the EKTException
    // family pass through instead.
    if (!loaded)
        Bitmap.SetSize(0, 0);
}

std::unique_ptr<TktBitmap> DecodeBitmap(std::span<const uint8_t> Bytes, TktBitmapType aType) {
    auto bitmap = TktBitmap::CreateBitmap(aType);
    DecodeBitmap(Bytes, *bitmap);
    return bitmap;
}

void DecodeStream(std::span<const uint8_t> Bytes, IMemoryStream& Stream) {
    // Emptied first, or shorter bytes would leave the tail of the old content behind them.
    Stream.SetSize(0);
    Stream.SetPosition(0);
    Stream.WriteBytes(Bytes);
    Stream.SetPosition(0);
}

std::shared_ptr<IMemoryStream> DecodeStream(std::span<const uint8_t> Bytes) {
    return NewMemoryStream(TBytes(Bytes.begin(), Bytes.end()));
}

TQueryExpr Int64ListParam(const TktInt64List* List) {
    // Without this test an empty list would be sent as a blob of no bytes instead of NULL.
    if (!List || List->IsEmpty())
        return TQueryNull{}.AsExpr();
    return Param(TParamValue(EncodeInt64List(List)));
}

} // namespace CRBlob

bool IsPackedBlob(std::span<const uint8_t> Bytes, int32_t& DataLength, int32_t& UnpackedSize) {
    DataLength = 0;
    UnpackedSize = 0;
    const size_t length = Bytes.size();
    // Ten bytes are the least: magic, stored size and the two length bytes.
    if (length < 10)
        return false;
    const size_t trailer = ReadLE<uint16_t>(Bytes.data() + length - 2);
    // A trailer under 8 has no room for magic and size; one longer than the blob would make p wrap
    // around.
    if (trailer < 8 || trailer + 2 > length)
        return false;
    const size_t p = length - trailer - 2;
    if (ReadLE<uint32_t>(Bytes.data() + p) != PackedMagic)
        return false;
    // Blob columns hold far less than 2 GiB; a longer array is not taken for a packed blob.
    if (p > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    DataLength = static_cast<int32_t>(p);
    // Read signed, so 0xFFFFFFF0 comes out as -16, which FirstOutputGuess does not use.
    UnpackedSize = ReadLE<int32_t>(Bytes.data() + p + 4);
    return true;
}

TBytes UnpackBlob(std::span<const uint8_t> Bytes, size_t Limit) {
    int32_t dataLength = 0;
    int32_t unpackedSize = 0;
    if (!IsPackedBlob(Bytes, dataLength, unpackedSize))
        return TBytes(Bytes.begin(), Bytes.end());
    // Inflate would take empty input for a cut stream and throw.
    if (dataLength == 0)
        return {};
    return Inflate(Bytes.first(static_cast<size_t>(dataLength)), unpackedSize, Limit);
}
