#pragma once
// Byte forms of what database blob columns and typed fields hold: integer lists and arrays (the
// values little-endian one after another, no header, no count), pictures (the image file bytes)
// and memory streams; and the packed blob, a zlib stream followed by a small trailer, in which
// bible verse text and the song words of older schedule files are stored.
//
// Packed blob of L bytes, with T the trailer length and P = L - T - 2:
//   0 .. P-1      zlib stream (header, deflate data, Adler-32) of the source bytes
//   P .. P+3      magic 0x04034B51, little-endian
//   P+4 .. P+7    stored size of the source bytes, 32-bit little-endian (a hint only)
//   P+8 .. L-3    further trailer bytes, not read
//   L-2 .. L-1    T, unsigned 16-bit little-endian
#include "base/containers/KT.Int32List.h"
#include "base/containers/KT.Int64List.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Types.h"
#include "base/io/KT.Streams.h"
#include "data/core/KT.QueryBuilder.h"
#include "graphics/bitmap/KT.Bitmap.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The stored image formats (their numbers are stored).
enum class TcrBlobImageFormat : uint8_t { Auto, JPEG, PNG, BMP };
KT_ENUM_INFO("CR.BlobData", TcrBlobImageFormat, Auto, JPEG, PNG, BMP)

// A packed blob whose data is no valid zlib stream or ends early.
class EZDecompressionError : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EZDecompressionError)
};

namespace CRBlob {
TBytes EncodeInt32List(const TktInt32List* List);
TBytes EncodeInt64List(const TktInt64List* List);
TBytes EncodeInt64s(std::span<const int64_t> Values);
TBytes EncodeInt64(int64_t Value);
// No bytes for a missing or empty bitmap. Auto: ".png" with transparency, else ".jpg".
TBytes EncodeBitmap(const TktBitmap* Bitmap, TcrBlobImageFormat Format);
// The whole content from position 0; no bytes for a missing or empty stream.
TBytes EncodeStream(IMemoryStream* Stream);

// Lengths that are no multiple of the value width are reported ("blob length not a multiple of
// 4" or "of 8", never raised) and the trailing bytes dropped. Lists end up unsorted.
void DecodeInt32List(std::span<const uint8_t> Bytes, TktInt32List& List);
std::vector<int32_t> DecodeInt32s(std::span<const uint8_t> Bytes);
void DecodeInt64List(std::span<const uint8_t> Bytes, TktInt64List& List);
std::unique_ptr<TktInt64List> DecodeInt64List(std::span<const uint8_t> Bytes);
std::vector<int64_t> DecodeInt64s(std::span<const uint8_t> Bytes);
// Decodes into a temporary list and combines it into List by the operator.
void AssignInt64List(std::span<const uint8_t> Bytes, TktInt64List& List, TktListAssignOp AOperator);
// Empty or unreadable bytes leave the bitmap 0 x 0.
void DecodeBitmap(std::span<const uint8_t> Bytes, TktBitmap& Bitmap);
std::unique_ptr<TktBitmap> DecodeBitmap(std::span<const uint8_t> Bytes, TktBitmapType aType);
// The stream holds exactly the bytes, at position 0.
void DecodeStream(std::span<const uint8_t> Bytes, IMemoryStream& Stream);
std::shared_ptr<IMemoryStream> DecodeStream(std::span<const uint8_t> Bytes);

// The list's bytes as a blob parameter; the NULL literal for a missing or empty list.
TQueryExpr Int64ListParam(const TktInt64List* List);
} // namespace CRBlob

// Whether Bytes is a packed blob; DataLength is P and UnpackedSize the stored size (both 0 when
// it is not one).
bool IsPackedBlob(std::span<const uint8_t> Bytes, int32_t& DataLength, int32_t& UnpackedSize);
// The most bytes one packed blob may unpack to unless the caller says otherwise (a bible book's
// text is far smaller).
constexpr size_t DefaultUnpackLimit = size_t{64} << 20;
// The source bytes of a packed blob; anything else unchanged. Raises EZDecompressionError for
// packed data that does not inflate to its stream end or inflates to more than Limit bytes.
TBytes UnpackBlob(std::span<const uint8_t> Bytes, size_t Limit = DefaultUnpackLimit);
