// Text readers over outside bytes, in each encoding: the text must not depend on how the stream
// below splits its reads, and reading line by line ends.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Disposable.h"
#include "base/files/KT.TextStreams.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Hands out at most Chunk bytes a read, as a pipe or a slow file may.
class TChunkedStream : public TStreamImpl {
public:
    TChunkedStream(std::span<const uint8_t> Bytes, int64_t Chunk)
        : TStreamImpl(TStreamCloseMode::Recursive), FBytes(Bytes), FChunk(Chunk) {}
    bool Eof() override { return FPosition == static_cast<int64_t>(FBytes.size()); }

protected:
    int64_t DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) override {
        const int64_t left = static_cast<int64_t>(FBytes.size()) - FPosition;
        const int64_t n = std::min({Count, FChunk, left});
        std::memcpy(static_cast<uint8_t*>(Buffer) + Offset, FBytes.data() + FPosition, n);
        FPosition += n;
        return n;
    }
    void DoWriteBytes(const void*, int64_t, int64_t) override { RaiseWriteError(); }

private:
    std::span<const uint8_t> FBytes;
    int64_t FChunk;
    int64_t FPosition = 0;
};

// The whole text, or nothing when the reader refuses the bytes.
std::optional<std::u16string> ReadAll(std::shared_ptr<IInStream> Stream, TTextEncoding Encoding) {
    const auto reader =
        KT::MakeShared<TStreamReader>(std::move(Stream), TStreamCloseMode::Recursive, Encoding);
    std::u16string text;
    if (!KTFuzz::Refusable([&] { text = reader->ReadToEnd(); }))
        return std::nullopt;
    return text;
}

void ReadLines(std::span<const uint8_t> Bytes, TTextEncoding Encoding) {
    const auto reader = KT::MakeShared<TStreamReader>(NewMemoryStream(TBytes(Bytes.begin(), Bytes.end())),
                                                      TStreamCloseMode::Recursive, Encoding);
    size_t lines = 0;
    KTFuzz::Refusable([&] {
        while (!reader->Eof()) {
            reader->ReadLn();
            KT_FUZZ_CHECK(++lines <= Bytes.size() + 1);
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    if (Size < 2)
        return 0;
    const auto encoding = static_cast<TTextEncoding>(Data[0] % 4);
    const int64_t chunk = 1 + Data[1] % 16;
    const std::span<const uint8_t> bytes(Data + 2, Size - 2);

    const auto whole = ReadAll(NewMemoryStream(TBytes(bytes.begin(), bytes.end())), encoding);
    const auto chunked = ReadAll(KT::MakeShared<TChunkedStream>(bytes, chunk), encoding);
    KT_FUZZ_CHECK(whole == chunked);
    ReadLines(bytes, encoding);
    return 0;
}
