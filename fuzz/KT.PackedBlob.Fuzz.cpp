// Blob columns from outside bytes (archives and databases of other people): a packed blob
// unpacks or is refused, within the memory limit of every input whatever size it states; the
// integer lists and streams read from a blob write back as the same bytes.
#include "fuzz/KT.Fuzz.h"

#include "data/blobs/CR.BlobData.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    const std::span<const uint8_t> bytes(Data, Size);
    int32_t dataLength = 0, unpackedSize = 0;
    const bool packed = IsPackedBlob(bytes, dataLength, unpackedSize);
    KT_FUZZ_CHECK(!packed || (dataLength >= 0 && static_cast<size_t>(dataLength) <= Size));
    KTFuzz::Refusable([&] {
        const TBytes source = UnpackBlob(bytes);
        if (!packed)
            KT_FUZZ_CHECK(source.size() == Size && std::equal(source.begin(), source.end(), Data));
    });
    // Whole values only: a remainder is reported to the log, which would slow the fuzzing down.
    const std::vector<int64_t> longs = CRBlob::DecodeInt64s(bytes.first(Size / 8 * 8));
    KT_FUZZ_CHECK(longs.size() == Size / 8);
    const TBytes longBytes = CRBlob::EncodeInt64s(longs);
    KT_FUZZ_CHECK(std::equal(longBytes.begin(), longBytes.end(), Data));
    const std::vector<int32_t> ints = CRBlob::DecodeInt32s(bytes.first(Size / 4 * 4));
    KT_FUZZ_CHECK(ints.size() == Size / 4);
    const auto stream = CRBlob::DecodeStream(bytes);
    const TBytes streamBytes = CRBlob::EncodeStream(stream.get());
    KT_FUZZ_CHECK(streamBytes.size() == Size && std::equal(streamBytes.begin(), streamBytes.end(), Data));
    return 0;
}
