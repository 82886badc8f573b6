// Blob encodings of lists, pictures and streams, and packed blobs made here with zlib.
#include "data/blobs/CR.BlobData.h"

#include "base/test/KT.TestSupport.h"
#include "data/core/KT.QueryExprAST.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// The largest single allocation while Watching: a size hint must never turn into memory the data
// does not fill.
namespace {
// Atomic because operator new can run on any thread of the test program, not only the one that
// switches Watching.
std::atomic<bool> Watching{false};
std::atomic<size_t> Largest{0};
} // namespace

// Replaces the global operator new for the whole test program, so vector allocations inside
// UnpackBlob are seen as well. A failed compare_exchange_weak reloads seen, and the loop ends once
// Largest is at least Size.
void* operator new(size_t Size) {
    if (Watching.load(std::memory_order_relaxed)) {
        size_t seen = Largest.load();
        while (Size > seen && !Largest.compare_exchange_weak(seen, Size)) {
        }
    }
    // malloc(0) may return null, but operator new has to give a valid pointer for size 0, hence
    // the 1.
    if (void* block = std::malloc(Size == 0 ? 1 : Size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t Size) {
    return operator new(Size);
}
void operator delete(void* Block) noexcept {
    std::free(Block);
}
void operator delete[](void* Block) noexcept {
    std::free(Block);
}
void operator delete(void* Block, size_t) noexcept {
    std::free(Block);
}
void operator delete[](void* Block, size_t) noexcept {
    std::free(Block);
}

namespace {

// The largest allocation Run makes.
template <class F>
size_t LargestAllocationOf(F&& Run) {
    // Largest is reset before Watching goes on, so earlier allocations do not count. Run has to
    // catch its own exceptions, since one that escapes would leave Watching on. Memory that zlib
    // takes through its default allocator comes from malloc and goes unseen.
    Largest = 0;
    Watching = true;
    Run();
    Watching = false;
    return Largest.load();
}

TBytes Compressed(const TBytes& Source) {
    // compressBound gives the worst case, and compress then overwrites size with the real length
    // for the cut below.
    uLongf size = compressBound(static_cast<uLong>(Source.size()));
    TBytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, Source.data(), static_cast<uLong>(Source.size())), Z_OK);
    packed.resize(size);
    return packed;
}

void AppendLE(TBytes& Bytes, uint64_t Value, int Width) {
    for (int i = 0; i < Width; ++i)
        Bytes.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// Data, the magic, the stored size, Extra trailer bytes and the trailer length.
TBytes Packed(const TBytes& Data, uint32_t StoredSize, int Extra = 0) {
    TBytes blob = Data;
    AppendLE(blob, 0x04034B51, 4);
    AppendLE(blob, StoredSize, 4);
    blob.insert(blob.end(), static_cast<size_t>(Extra), 0xEE);
    // The trailer length leaves out its own two bytes: an Extra of 3 writes 11, for magic, stored
    // size and filler.
    AppendLE(blob, static_cast<uint64_t>(8 + Extra), 2);
    return blob;
}

TBytes Text(const std::string& S) {
    return TBytes(S.begin(), S.end());
}

bool IsNullLiteral(const TQueryExpr& Expr) {
    const auto literal = std::dynamic_pointer_cast<ILiteralExpr>(Expr.Expr());
    return literal && literal->GetState() == TDataValueState::Null;
}

} // namespace

TEST(BlobData, IntegerEncodingsAreLittleEndianWithoutHeader) {
    TktInt64List list;
    list.Add(1);
    list.Add(2);
    const TBytes bytes = CRBlob::EncodeInt64List(&list);
    TBytes expected(16, 0);
    expected[0] = 1;
    expected[8] = 2;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CRBlob::DecodeInt64s(bytes), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(CRBlob::EncodeInt64(-2), (TBytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(CRBlob::EncodeInt64List(nullptr).empty());
    EXPECT_TRUE(CRBlob::EncodeInt32List(nullptr).empty());

    TktInt32List ints;
    ints.Add(0x01020304);
    EXPECT_EQ(CRBlob::EncodeInt32List(&ints), (TBytes{4, 3, 2, 1}));
}

TEST(BlobData, ShortLengthsAreReportedAndTheRemainderDropped) {
    TLogCapture log;
    EXPECT_EQ(CRBlob::DecodeInt32s(TBytes{1, 0, 0, 0, 9, 9}), (std::vector<int32_t>{1}));
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(u"blob length not a multiple of 4"), std::u16string::npos);

    TktInt64List list;
    CRBlob::DecodeInt64List(TBytes(12, 0), list);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_NE(log.Texts().back().find(u"blob length not a multiple of 8"), std::u16string::npos);
}

TEST(BlobData, DecodingEmptiesAndUnsortsTheList) {
    TktInt32List list;
    list.Add(5);
    // Sorted first, so that the closing check sees a state that decoding has changed.
    list.Sort();
    CRBlob::DecodeInt32List(TBytes{}, list);
    EXPECT_EQ(list.Count(), 0);
    CRBlob::DecodeInt32List(TBytes{2, 0, 0, 0, 1, 0, 0, 0}, list);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Sorted());
}

TEST(BlobData, AssignInt64ListCombinesByTheOperator) {
    TktInt64List list;
    list.Add(1);
    list.Add(2);
    CRBlob::AssignInt64List(CRBlob::EncodeInt64s(std::vector<int64_t>{2, 5}), list, TktListAssignOp::slaXor);
    EXPECT_EQ(std::vector<uint64_t>(list.Values().begin(), list.Values().end()),
              (std::vector<uint64_t>{1, 5}));
}

TEST(BlobData, StreamsRoundTripAtPositionZero) {
    const auto stream = CRBlob::DecodeStream(Text("abc"));
    EXPECT_EQ(stream->GetPosition(), 0);
    // A position in the middle shows that encoding starts from the beginning regardless.
    stream->SetPosition(2);
    EXPECT_EQ(CRBlob::EncodeStream(stream.get()), Text("abc"));
    CRBlob::DecodeStream(Text("x"), *stream);
    EXPECT_EQ(stream->GetSize(), 1);
    EXPECT_TRUE(CRBlob::EncodeStream(nullptr).empty());
}

TEST(BlobData, BitmapsPickTheirFormatAndBadBytesGiveAnEmptyBitmap) {
    // Full alpha against zero alpha is what makes Auto choose JPEG for one and PNG for the other;
    // the leading bytes checked below tell the formats apart.
    TktBitmap opaque(4, 3);
    opaque.Clear(0xFF336699);
    TktBitmap clear(4, 3);
    clear.Clear(0x00000000);
    const TBytes jpeg = CRBlob::EncodeBitmap(&opaque, TcrBlobImageFormat::Auto);
    const TBytes png = CRBlob::EncodeBitmap(&clear, TcrBlobImageFormat::Auto);
    ASSERT_GE(jpeg.size(), 4u);
    ASSERT_GE(png.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(CRBlob::EncodeBitmap(&opaque, TcrBlobImageFormat::BMP)[0], 'B');
    EXPECT_TRUE(CRBlob::EncodeBitmap(nullptr, TcrBlobImageFormat::PNG).empty());

    const auto decoded = CRBlob::DecodeBitmap(png, TktBitmapType::btGUI);
    EXPECT_EQ(decoded->Width(), 4);
    // The bitmap still holds the 4 x 3 picture here, so the failed load must clear it.
    CRBlob::DecodeBitmap(Text("not a picture"), *decoded);
    EXPECT_TRUE(decoded->IsEmpty());
}

TEST(BlobData, Int64ListParamOfAnEmptyListIsNull) {
    TktInt64List list;
    EXPECT_TRUE(IsNullLiteral(CRBlob::Int64ListParam(&list)));
    EXPECT_TRUE(IsNullLiteral(CRBlob::Int64ListParam(nullptr)));
    list.Add(3);
    EXPECT_FALSE(IsNullLiteral(CRBlob::Int64ListParam(&list)));
}

TEST(PackedBlob, OtherBytesComeBackUnchanged) {
    const TBytes source = Text("hello hello hello");
    const TBytes packed = Packed(Compressed(source), static_cast<uint32_t>(source.size()));
    TBytes shortTrailer = packed;
    // Low byte of the trailer length: 7 is one short of the minimum.
    shortTrailer[shortTrailer.size() - 2] = 7;
    TBytes longTrailer = packed;
    // Makes the trailer length 0x7FFF, or 32767, far more than the blob has.
    longTrailer[longTrailer.size() - 2] = 0xFF;
    longTrailer[longTrailer.size() - 1] = 0x7F;
    TBytes badMagic = packed;
    // With no extra bytes the magic starts ten from the end: 2 for the length, 4 for the size, 4
    // for itself.
    badMagic[packed.size() - 10] ^= 1;
    for (const TBytes& plain : {TBytes(9, 1), shortTrailer, longTrailer, badMagic}) {
        int32_t p = -1, size = -1;
        EXPECT_FALSE(IsPackedBlob(plain, p, size));
        EXPECT_EQ(p, 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(UnpackBlob(plain), plain);
    }
}

TEST(PackedBlob, TheStoredSizeIsOnlyAGuess) {
    // Text that packs to about half: its band of claimable sizes reaches far beyond its output.
    TBytes source;
    // A fixed seed gives the same text each run. The 16 letters carry four bits per byte, and the
    // shift takes the higher bits, since the low ones of such a generator repeat quickly.
    uint32_t state = 1;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        source.push_back(static_cast<uint8_t>('a' + (state >> 16) % 16));
    }
    const TBytes data = Compressed(source);
    // Checks the setup: the band must exceed 2 MiB, or honouring a false size in it could still
    // pass the bound below.
    ASSERT_GT(data.size() * 1032, size_t{2} << 20);
    // Right, too small, too large, zero, negative (a size of 2^31 and more), beyond what the
    // data can yield, and just within it: the answer is the same and no buffer much beyond the
    // output is taken.
    const uint32_t band = static_cast<uint32_t>(data.size()) * 1032;
    // band - 1 is accepted but held to the 1 MiB first buffer, band + 1 falls back to the packed
    // step, and 10 forces the buffer to grow.
    for (uint32_t stored :
         {5000u, 10u, 6000u, 0u, 0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu, band - 1, band + 1}) {
        const TBytes packed = Packed(data, stored, 3);
        int32_t p = 0, size = 0;
        ASSERT_TRUE(IsPackedBlob(packed, p, size));
        EXPECT_EQ(p, static_cast<int32_t>(data.size()));
        EXPECT_EQ(size, static_cast<int32_t>(stored));
        TBytes unpacked;
        EXPECT_LE(LargestAllocationOf([&] { unpacked = UnpackBlob(packed); }), size_t{2} << 20) << stored;
        EXPECT_EQ(unpacked, source) << stored;
    }
}

// Memory follows what inflation yields, up to the caller's ceiling.
TEST(PackedBlob, TheUnpackedSizeHasACeiling) {
    // Zeros pack so tightly that little input yields 8 MiB. A limit equal to the output is still
    // allowed.
    const TBytes zeros(size_t{8} << 20, 0);
    const TBytes packed = Packed(Compressed(zeros), 1000u << 20);
    EXPECT_EQ(UnpackBlob(packed, zeros.size()), zeros);
    std::string message;
    const size_t largest = LargestAllocationOf([&] {
        try {
            UnpackBlob(packed, 1 << 20);
        } catch (const EZDecompressionError& e) {
            message = e.what();
        }
    });
    EXPECT_EQ(message, "UnpackBlob: the data unpacks to more than 1048576 bytes");
    // The one byte over is what reveals the overrun; a buffer that doubled freely would exceed
    // this.
    EXPECT_LE(largest, (size_t{1} << 20) + 1);
    // One byte past the default limit, and a stored size of 0 gives no hint of it.
    const TBytes beyond(DefaultUnpackLimit + 1, 'x');
    EXPECT_THROW(UnpackBlob(Packed(Compressed(beyond), 0)), EZDecompressionError);
}

TEST(PackedBlob, EmptyDataAndBrokenStreams) {
    EXPECT_TRUE(UnpackBlob(Packed({}, 0)).empty());
    const TBytes data = Compressed(Text("some words to pack"));
    // The last four bytes are the Adler-32 checksum, so all the text inflates but the stream never
    // reports its end.
    EXPECT_THROW(UnpackBlob(Packed(TBytes(data.begin(), data.end() - 4), 18)), EZDecompressionError);
    // These bytes already fail the check of the two-byte zlib header.
    EXPECT_THROW(UnpackBlob(Packed(Text("not zlib at all"), 18)), EZDecompressionError);
}
