#include "base/core/KT.Utf8.h"
#include "base/io/KT.Streams.h"
#include "base/test/KT.TestSupport.h"

#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

TBytes BytesOf(std::string_view Text) {
    return TBytes(Text.begin(), Text.end());
}

// ---- close modes ----

// Records whether the layer closed what it wraps.
class TProbeLayer : public TBaseStream {
public:
    TProbeLayer(TStreamCloseMode Mode, int& Closes) : TBaseStream(Mode), FCloses(Closes) {}

protected:
    void DoClose() override { ++FCloses; }

private:
    int& FCloses;
};

struct TCloseCase {
    const char* Name;
    TStreamCloseMode Mode;
    void (*End)(std::shared_ptr<IBaseStream>&);
    int ExpectedCloses;
};

const TCloseCase CloseCases[] = {
    {"RecursiveClose", TStreamCloseMode::Recursive, [](auto& S) { S->Close(); }, 1},
    {"RecursiveDispose", TStreamCloseMode::Recursive, [](auto& S) { S->Dispose(); }, 1},
    {"RecursiveRelease", TStreamCloseMode::Recursive, [](auto& S) { S.reset(); }, 1},
    {"RecursiveCloseLayer", TStreamCloseMode::Recursive, [](auto& S) { S->CloseLayer(); }, 0},
    {"LayerClose", TStreamCloseMode::Layer, [](auto& S) { S->Close(); }, 0},
    {"LayerRelease", TStreamCloseMode::Layer, [](auto& S) { S.reset(); }, 0},
};

TEST(KTStreamsCloseMode, ClosesWhatItWrapsOnlyWhenRecursiveAndNotLayerClosed) {
    for (const TCloseCase& c : CloseCases) {
        SCOPED_TRACE(c.Name);
        int closes = 0;
        std::shared_ptr<IBaseStream> stream = KT::MakeShared<TProbeLayer>(c.Mode, closes);
        EXPECT_EQ(stream->GetCloseMode(), c.Mode);
        EXPECT_FALSE(stream->Closed());
        c.End(stream);
        if (stream) {
            EXPECT_TRUE(stream->Closed());
            stream->Close(); // a second close does nothing
            stream.reset();
        }
        EXPECT_EQ(closes, c.ExpectedCloses);
    }
}

// ---- binary forms over a plain stream ----

// Gives its bytes at most Chunk at a time and collects what is written.
class TChunkStream : public TStreamImpl {
public:
    TChunkStream(TBytes Source, int64_t Chunk)
        : TStreamImpl(TStreamCloseMode::Recursive), FSource(std::move(Source)), FChunk(Chunk) {}
    TBytes Written;
    int Reads = 0;

protected:
    int64_t DoReadBytes(void* Buffer, int64_t Offset, int64_t Count) override {
        ++Reads;
        const int64_t n = std::min({Count, FChunk, static_cast<int64_t>(FSource.size()) - FPos});
        if (n <= 0)
            return 0;
        std::memcpy(static_cast<uint8_t*>(Buffer) + Offset, FSource.data() + FPos, static_cast<size_t>(n));
        FPos += n;
        return n;
    }
    void DoWriteBytes(const void* Buffer, int64_t Offset, int64_t Count) override {
        const auto* data = static_cast<const uint8_t*>(Buffer) + Offset;
        Written.insert(Written.end(), data, data + std::max<int64_t>(Count, 0));
    }

private:
    TBytes FSource;
    int64_t FChunk;
    int64_t FPos = 0;
};

std::shared_ptr<TChunkStream> Chunks(std::string_view Text, int64_t Chunk) {
    return KT::MakeShared<TChunkStream>(BytesOf(Text), Chunk);
}

TEST(KTStreamsImpl, ReadOnceMakesOneReadAndReadFullCollectsUntilTheEnd) {
    auto s = Chunks("abcdefg", 3);
    TBytes buffer(5);
    EXPECT_EQ(s->ReadOnce(buffer), 3);
    EXPECT_EQ(s->Reads, 1);
    EXPECT_EQ(s->ReadFull(buffer, 1, 4), 4);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "adefg");
    EXPECT_EQ(s->ReadFull(buffer), 0);
    EXPECT_TRUE(s->ReadFull(3).empty());
    EXPECT_FALSE(s->Eof()); // a plain stream does not know

    auto t = Chunks("abcdefg", 2);
    EXPECT_EQ(t->ReadOnce(int64_t{5}), BytesOf("ab"));
    EXPECT_EQ(t->ReadFull(int64_t{10}), BytesOf("cdefg"));
}

TEST(KTStreamsImpl, ReadExactRaisesOnAShortRead) {
    auto s = Chunks("abcdef", 2);
    EXPECT_EQ(s->ReadExact(int64_t{4}), BytesOf("abcd"));
    EXPECT_TRUE(s->ReadExact(int64_t{0}).empty());
    EXPECT_TRUE(s->ReadExact(int64_t{-3}).empty());
    try {
        s->ReadExact(int64_t{3});
        ADD_FAILURE() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), u"Stream read error");
    }
    // A count far beyond the data fails by reading, not by allocating it.
    EXPECT_THROW(Chunks("ab", 2)->ReadExact(int64_t{1} << 40), EReadError);
}

TEST(KTStreamsImpl, ArrayRangesOutsideTheArrayRaise) {
    auto s = Chunks("abcdef", 6);
    TBytes buffer(4);
    EXPECT_THROW(s->ReadOnce(buffer, 5), EInvalidArgumentException);
    EXPECT_THROW(s->ReadFull(buffer, 2, 3), EInvalidArgumentException);
    EXPECT_THROW(s->ReadExact(buffer, -1, 2), EInvalidArgumentException);
    EXPECT_EQ(s->ReadFull(buffer, 9, 0), 0); // nothing to read, nothing checked
    EXPECT_EQ(s->ReadExact(buffer, 2, 2), 2);
    EXPECT_EQ(buffer[2], 'a');
}

TEST(KTStreamsImpl, SkipReadsAndDropsUntilTheEnd) {
    auto s = Chunks(std::string(10000, 'x') + "yz", 700);
    EXPECT_EQ(s->Skip(10000), 10000);
    EXPECT_EQ(s->ReadByte(), 'y');
    EXPECT_EQ(s->Skip(50), 1);
    EXPECT_EQ(s->Skip(50), 0);
}

TEST(KTStreamsImpl, StringsAreUTF8WithoutPrefixOrTerminator) {
    auto s = Chunks("", 1);
    EXPECT_EQ(s->WriteString(u"\u00e9"), 2);
    EXPECT_EQ(s->WriteString(u""), 0);
    EXPECT_EQ(s->WriteString(std::string_view("\xff\x01", 2)), 2);
    EXPECT_EQ(s->Written, (TBytes{0xC3, 0xA9, 0xFF, 0x01}));

    auto r = Chunks("\xc3\xa9z", 1);
    EXPECT_EQ(r->ReadString(0), u"");
    EXPECT_EQ(r->Reads, 0);
    EXPECT_EQ(r->ReadString(2), u"\u00e9");
    EXPECT_EQ(r->ReadRawByteString(1), "z");
    EXPECT_THROW(r->ReadString(1), EReadError);
}

TEST(KTStreamsImpl, NegativeStringCountsRaise) {
    auto s = Chunks("abc", 3);
    struct {
        std::function<void()> Call;
        std::u16string Message;
    } cases[] = {
        {[&] { s->ReadString(-1); }, u"TStreamImpl.ReadString: ByteCount is negative"},
        {[&] { s->ReadRawByteString(-1); }, u"TStreamImpl.ReadRawByteString: ByteCount is negative"},
    };
    for (auto& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no exception";
        } catch (const EKTException& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
    }
}

// ---- memory streams ----

TEST(KTStreamsMemory, TypedValuesRoundTripLittleEndian) {
    auto m = NewMemoryStream();
    m->WriteByte(0xAB);
    m->WriteInt8(-2);
    m->WriteInt16(-3);
    m->WriteInt32(0x01020304);
    m->WriteInt64(-5);
    m->WriteUInt8(250);
    m->WriteUInt16(65000);
    m->WriteUInt32(4000000000u);
    m->WriteUInt64(0x8000000000000001ull);
    m->WriteSingle(1.5f);
    m->WriteDouble(-2.25);
    EXPECT_EQ(m->GetSize(), 1 + 1 + 2 + 4 + 8 + 1 + 2 + 4 + 8 + 4 + 8);
    EXPECT_EQ(m->Bytes()[4], 0x04);
    EXPECT_EQ(m->Bytes()[7], 0x01);
    m->Rewind();
    EXPECT_EQ(m->ReadByte(), 0xAB);
    EXPECT_EQ(m->ReadInt8(), -2);
    EXPECT_EQ(m->ReadInt16(), -3);
    EXPECT_EQ(m->ReadInt32(), 0x01020304);
    EXPECT_EQ(m->ReadInt64(), -5);
    EXPECT_EQ(m->ReadUInt8(), 250);
    EXPECT_EQ(m->ReadUInt16(), 65000);
    EXPECT_EQ(m->ReadUInt32(), 4000000000u);
    EXPECT_EQ(m->ReadUInt64(), 0x8000000000000001ull);
    EXPECT_EQ(m->ReadSingle(), 1.5f);
    EXPECT_EQ(m->ReadDouble(), -2.25);
    EXPECT_TRUE(m->Eof());
    EXPECT_THROW(m->ReadByte(), EReadError);
}

TEST(KTStreamsMemory, PositionSizeAndGaps) {
    auto m = NewMemoryStream(BytesOf("abcdef"));
    EXPECT_EQ(m->GetPosition(), 0);
    EXPECT_EQ(m->Seek(-2, TSeekOrigin::soEnd), 4);
    EXPECT_EQ(m->GetAvailable(), 2);
    EXPECT_EQ(m->Skip(5), 5);
    EXPECT_EQ(m->GetAvailable(), -3);
    EXPECT_TRUE(m->Eof()); // past the end is at the end: nothing more can be read
    EXPECT_EQ(m->ReadOnce(int64_t{4}).size(), 0u);
    m->WriteByte('z'); // the gap fills with zero bytes
    EXPECT_EQ(TBytes(m->Bytes().begin(), m->Bytes().end()),
              (TBytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 0, 'z'}));
    m->SetSize(3);
    EXPECT_EQ(m->GetPosition(), 3);
    EXPECT_THROW(m->Seek(-4, TSeekOrigin::soCurrent), EInvalidArgumentException);
    EXPECT_THROW(m->SetSize(-1), EInvalidArgumentException);
    EXPECT_EQ(m->GetPosition(), 3);
}

TEST(KTStreamsMemory, BytesCanBeTakenAndSurviveClose) {
    auto m = NewMemoryStream();
    m->WriteString(u"hello");
    m->Close();
    EXPECT_EQ(TBytes(m->Bytes().begin(), m->Bytes().end()), BytesOf("hello"));
    EXPECT_EQ(m->ReadOnce(int64_t{5}).size(), 0u);
    try {
        m->WriteByte(1);
        ADD_FAILURE() << "no exception";
    } catch (const EKTException& E) {
        EXPECT_EQ(E.Message(), u"TMemoryStream.DoWriteBytes: operation failed - stream is closed");
    }
    EXPECT_EQ(m->TakeBytes(), BytesOf("hello"));
    EXPECT_TRUE(m->Bytes().empty());
}

TEST(KTStreamsMemory, StreamsCopyIntoAndOutOfEachOther) {
    auto source = NewMemoryStream(BytesOf(std::string(70000, 'q') + "end"));
    source->Seek(3, TSeekOrigin::soBeginning);
    auto copy = NewMemoryStream();
    copy->LoadFromStream(*source);
    EXPECT_EQ(copy->GetSize(), 70000);
    EXPECT_EQ(copy->GetPosition(), 0);
    auto target = NewMemoryStream(BytesOf("<"));
    target->Seek(0, TSeekOrigin::soEnd);
    copy->Seek(10, TSeekOrigin::soBeginning);
    copy->SaveToStream(*target);
    EXPECT_EQ(copy->GetPosition(), 10);
    EXPECT_EQ(target->GetSize(), 70001);
    EXPECT_EQ(target->GetAsInStream().get(), static_cast<IInStream*>(target.get()));
    EXPECT_EQ(target->GetAsOutStream().get(), static_cast<IOutStream*>(target.get()));
}

// ---- handle streams ----

class KTStreamsFiles : public TTempFolderTest {
protected:
    std::shared_ptr<THandleStream> Open(const std::string& Name, TFileOpenMode Mode) {
        return KT::MakeShared<THandleStream>(At16(Name), Mode);
    }
};

bool IsOpen(int Fd) {
    return fcntl(Fd, F_GETFD) != -1;
}

TEST_F(KTStreamsFiles, ReadingAnInt32WithTwoBytesLeftRaises) {
    Write(At("f"), "abcdef");
    auto s = Open("f", TFileOpenMode::OpenRead);
    EXPECT_EQ(s->ReadInt32(), 0x64636261);
    EXPECT_EQ(s->GetAvailable(), 2);
    EXPECT_THROW(s->ReadInt32(), EReadError);
}

TEST_F(KTStreamsFiles, SkipPastTheEndCountsInFullAndAnswersEof) {
    Write(At("f"), "abcd");
    auto s = Open("f", TFileOpenMode::OpenRead);
    EXPECT_EQ(s->GetSize(), 4);
    EXPECT_EQ(s->Skip(10), 10);
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->GetAvailable(), -6);
    s->SetPosition(3);
    EXPECT_FALSE(s->Eof());
    s->SetPosition(4);
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(s->ReadOnce(int64_t{1}).size(), 0u);
}

TEST_F(KTStreamsFiles, OwnedHandlesCloseWithTheStreamOthersStayOpen) {
    for (TOwns owns : {TOwns::Yes, TOwns::No}) {
        const int fd = open(At("f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        auto s = KT::MakeShared<THandleStream>(fd, owns);
        EXPECT_EQ(s->GetOwnsHandle(), owns == TOwns::Yes);
        s->Close();
        EXPECT_TRUE(s->Closed());
        EXPECT_EQ(IsOpen(fd), owns == TOwns::No);
        if (owns == TOwns::No)
            close(fd);
    }
}

TEST_F(KTStreamsFiles, CloseLayerLeavesAnOwnedHandleOpenForGood) {
    const int fd = open(At("f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    auto s = KT::MakeShared<THandleStream>(fd, TOwns::Yes);
    s->CloseLayer();
    EXPECT_TRUE(s->Closed());
    s.reset();
    EXPECT_TRUE(IsOpen(fd));
    close(fd);
}

TEST_F(KTStreamsFiles, AClosedStreamReadsNothingAndRefusesWritesAndSeeks) {
    Write(At("f"), "abc");
    auto s = Open("f", TFileOpenMode::OpenReadWrite);
    s->Close();
    EXPECT_EQ(s->GetHandle(), InvalidHandleValue);
    TBytes buffer(3);
    EXPECT_EQ(s->ReadOnce(buffer), 0);
    struct {
        std::function<void()> Call;
        std::u16string Message;
    } cases[] = {
        {[&] { s->WriteByte(1); }, u"THandleStream.DoWriteBytes: operation failed - stream is closed"},
        {[&] { s->GetPosition(); }, u"THandleStream.DoSeek: operation failed - stream is closed"},
    };
    for (auto& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no exception";
        } catch (const EKTException& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
    }
}

TEST_F(KTStreamsFiles, OpenFailuresRaiseTheFileErrorsWithoutLeftovers) {
    TLogCapture log;
    struct {
        const char* Name;
        TFileOpenMode Mode;
        std::string Expected;
    } cases[] = {
        {"missing", TFileOpenMode::OpenRead,
         "Cannot open file \"" + At("missing") + "\". No such file or directory"},
        {"missing", TFileOpenMode::OpenReadWrite,
         "Cannot open file \"" + At("missing") + "\". No such file or directory"},
        {"dir", TFileOpenMode::OpenRead, "Cannot open file \"" + At("dir") + "\". Is a directory"},
        {"dir", TFileOpenMode::Create, "Cannot create file \"" + At("dir") + "\". Is a directory"},
        {"no/f", TFileOpenMode::Create,
         "Cannot create file \"" + At("no/f") + "\". No such file or directory"},
    };
    ASSERT_EQ(mkdir(At("dir").c_str(), 0700), 0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            Open(c.Name, c.Mode);
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& E) {
            EXPECT_EQ(E.what(), c.Expected);
            EXPECT_EQ(E.ClassName(), c.Mode == TFileOpenMode::Create ? u"EFCreateError" : u"EFOpenError");
        }
    }
    EXPECT_TRUE(log.Entries().empty()); // no half-made stream was destroyed
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(KTStreamsFiles, CreateReplacesTheFileWhenClosed) {
    Write(At("f"), "old content");
    auto s = Open("f", TFileOpenMode::Create);
    EXPECT_EQ(s->GetSize(), 0);
    s->WriteString(u"new");
    s->Flush();
    EXPECT_EQ(Read(At("f")), "old content");
    s->Rewind();
    EXPECT_EQ(s->ReadString(3), u"new");
    s->Close();
    EXPECT_EQ(Read(At("f")), "new");
    EXPECT_EQ(EntryCount(), 1u);

    auto fresh = Open("g", TFileOpenMode::Create);
    fresh.reset(); // the last reference closes too
    EXPECT_TRUE(std::filesystem::exists(At("g")));
    EXPECT_EQ(std::filesystem::file_size(At("g")), 0u);
}

TEST_F(KTStreamsFiles, CreateKeepsTheOldFileWhenTheWriterFails) {
    Write(At("f"), "old");
    try {
        auto s = Open("f", TFileOpenMode::Create);
        s->WriteString(u"partial");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Read(At("f")), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(KTStreamsFiles, OpenReadWriteChangesTheFileInPlace) {
    Write(At("f"), "abcdef");
    auto s = Open("f", TFileOpenMode::OpenReadWrite);
    s->Seek(2, TSeekOrigin::soBeginning);
    s->WriteString("XY");
    EXPECT_EQ(s->GetPosition(), 4);
    EXPECT_EQ(Read(At("f")), "abXYef");
}

TEST_F(KTStreamsFiles, MemoryStreamsSaveAndLoadFiles) {
    auto m = NewMemoryStream(BytesOf("payload"));
    m->SaveToFile(At16("m"));
    EXPECT_EQ(Read(At("m")), "payload");
    auto n = NewMemoryStream();
    n->LoadFromFile(At16("m"));
    EXPECT_EQ(TBytes(n->Bytes().begin(), n->Bytes().end()), BytesOf("payload"));
    EXPECT_THROW(n->LoadFromFile(At16("missing")), EFOpenError);
}

// ---- pipes ----

TEST(KTStreamsPipe, AReaderStaysAtItsEndOnceTheWriterIsGone) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    auto reader = KT::MakeShared<THandleStream>(ends[0], TOwns::Yes);
    auto writer = KT::MakeShared<THandleStream>(ends[1], TOwns::Yes);
    writer->WriteString(u"hi");
    writer->Close();
    EXPECT_EQ(reader->ReadString(2), u"hi");
    EXPECT_EQ(reader->ReadOnce(int64_t{4}).size(), 0u);
    EXPECT_TRUE(reader->Eof());
    EXPECT_THROW(reader->ReadByte(), EReadError);
}

} // namespace
