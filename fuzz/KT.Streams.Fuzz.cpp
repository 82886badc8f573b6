// Binary streams over outside bytes, in memory and in a file: a program of reads, seeks and
// skips taken from the input runs over the content. Counts may come from the content itself, as
// a length prefix would. Invariants: a read never reports more than was asked, the position
// stays inside what a seek allowed, and a stream at or past its end answers Eof.
#include "fuzz/KT.Fuzz.h"

#include "base/core/KT.Disposable.h"
#include "base/io/KT.Streams.h"

#include <memory>

namespace {

int64_t CountFrom(IRandomStream& Stream, uint8_t Op) {
    // Half of the counts are small, the rest come from the content, as a length prefix would.
    if (Op & 0x10)
        return Op & 0x0F;
    return Stream.ReadInt32();
}

void ReadOne(IRandomStream& Stream, uint8_t Op) {
    switch (Op % 12) {
    case 0:
        Stream.ReadByte();
        break;
    case 1:
        Stream.ReadInt16();
        break;
    case 2:
        Stream.ReadInt32();
        break;
    case 3:
        Stream.ReadInt64();
        break;
    case 4:
        Stream.ReadDouble();
        break;
    case 5:
        Stream.ReadSingle();
        break;
    case 6:
        Stream.ReadString(CountFrom(Stream, Op));
        break;
    case 7:
        Stream.ReadRawByteString(CountFrom(Stream, Op));
        break;
    case 8: {
        const int64_t count = CountFrom(Stream, Op);
        KT_FUZZ_CHECK(static_cast<int64_t>(Stream.ReadFull(count).size()) <= std::max<int64_t>(count, 0));
        break;
    }
    case 9:
        Stream.Skip(CountFrom(Stream, Op));
        break;
    case 10:
        Stream.Seek(CountFrom(Stream, Op) - 8, static_cast<TSeekOrigin>(Op % 3));
        break;
    case 11:
        Stream.SetPosition(CountFrom(Stream, Op));
        break;
    }
}

void CheckPosition(IRandomStream& Stream) {
    const int64_t position = Stream.GetPosition();
    KT_FUZZ_CHECK(position >= 0);
    if (position >= Stream.GetSize())
        KT_FUZZ_CHECK(Stream.Eof());
}

void Run(IRandomStream& Stream, std::span<const uint8_t> Program) {
    for (const uint8_t op : Program) {
        KTFuzz::Refusable([&] { ReadOne(Stream, op); });
        CheckPosition(Stream);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    KTFuzz::StartLibrary();
    KTFuzz::TParts parts({Data, Size});
    const auto program = parts.Next();
    const auto content = parts.Rest();

    const auto memory = NewMemoryStream(TBytes(content.begin(), content.end()));
    Run(*memory, program);

    const auto name = KTFuzz::WriteTempFile("stream.bin", content);
    const auto file = KT::MakeShared<THandleStream>(name, TFileOpenMode::OpenRead);
    Run(*file, program);
    return 0;
}
