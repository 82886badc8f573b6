#include "base/io/KT.RetryStreams.h"

#include "base/io/KT.PlatformFiles.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Records the pauses instead of sleeping; runs OnPause (when set) at each one.
struct TPauseRecorder {
    std::vector<int32_t> Pauses;
    std::function<void()> OnPause;

    KTRetry::TRetryTiming Timing() {
        KTRetry::TRetryTiming timing;
        timing.Pause = [this](int32_t ms) {
            Pauses.push_back(ms);
            if (OnPause)
                OnPause();
        };
        return timing;
    }
};

TBytes ToBytes(const std::string& Text) {
    return TBytes(Text.begin(), Text.end());
}

} // namespace

TEST(KTRetryRun, StopsAtFirstSuccessAndPausesInRangeBetweenAttempts) {
    TPauseRecorder recorder;
    int calls = 0;
    EXPECT_TRUE(KTRetry::Run(
        [&] {
            if (++calls < 3)
                throw std::runtime_error("busy");
        },
        recorder.Timing()));
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(recorder.Pauses.size(), 2u);
    for (const int32_t pause : recorder.Pauses) {
        EXPECT_GE(pause, KTRetry::MinPauseMs);
        EXPECT_LE(pause, KTRetry::MaxPauseMs);
    }
}

TEST(KTRetryRun, GivesUpAfterFiveAttemptsWithoutPauseAfterTheLast) {
    TPauseRecorder recorder;
    int calls = 0;
    EXPECT_FALSE(KTRetry::Run([&] { ++calls, throw 42; }, recorder.Timing()));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(recorder.Pauses.size(), 4u);
}

TEST(KTRetryUTF7, EncodesAndRoundTrips) {
    struct TCase {
        std::u16string Text;
        std::string Encoded;
    };
    const TCase cases[] = {
        {u"", ""},
        {u"Hi Mom -\u263A-!", "Hi Mom -+Jjo--+ACE-"},
        {u"A\u2262\u0391.", "A+ImIDkQ-."},
        {u"1 + 1", "1 +- 1"},
        {u"\u65E5\u672C\u8A9E", "+ZeVnLIqe-"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(KTRetry::EncodeUTF7(c.Text), c.Encoded);
        EXPECT_EQ(KTRetry::DecodeUTF7(c.Encoded), c.Text);
    }
    // A surrogate pair and a run followed by a base64 letter survive the round trip.
    const std::u16string tricky = u"x\U0001F600y~\\ABC";
    EXPECT_EQ(KTRetry::DecodeUTF7(KTRetry::EncodeUTF7(tricky)), tricky);
    // Lenient reading: a run without "-", and a high byte.
    EXPECT_EQ(KTRetry::DecodeUTF7("+ZeVnLIqe"), u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(KTRetry::DecodeUTF7("a\xC3"), u"a\uFFFD");
}

TEST(TktMemoryStream, DataStringRoundTripsAsUTF7) {
    auto stream = KT::MakeShared<TktMemoryStream>();
    const std::u16string text = u"Amazing grace + \u00E9\u00E8 \u2014 how sweet";
    stream->SetDataString(text);
    EXPECT_EQ(stream->ByteString(), ""); // at the end after writing
    stream->SetPosition(0);
    EXPECT_EQ(stream->ByteString(), KTRetry::EncodeUTF7(text));
    stream->SetPosition(0);
    EXPECT_EQ(stream->DataString(), text);
    stream->SetPosition(0);
    EXPECT_EQ(stream->GetBytes(), ToBytes(KTRetry::EncodeUTF7(text)));
}

TEST(TktMemoryStream, SetPointerWorksInPlaceAndCannotGrow) {
    uint8_t buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    auto stream = KT::MakeShared<TktMemoryStream>();
    stream->WriteString(std::string_view("owned"));
    stream->SetPointer(buffer, 4);
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_EQ(stream->ByteString(), "abcd");
    stream->SetPosition(1);
    stream->WriteBytes("XY", 2);
    EXPECT_EQ(std::memcmp(buffer, "aXYdef", 6), 0);
    EXPECT_THROW(stream->WriteBytes("12", 2), EWriteError);
    EXPECT_EQ(buffer[4], 'e');
    // Growing goes back to owned memory and leaves the outside buffer alone.
    stream->SetSize(5);
    EXPECT_FALSE(stream->HasOutsideBuffer());
    EXPECT_EQ(stream->GetPosition(), 3);
    stream->SetPosition(0);
    EXPECT_EQ(stream->GetBytes(), (TBytes{'a', 'X', 'Y', 'd', 0}));
    EXPECT_EQ(std::memcmp(buffer, "aXYdef", 6), 0);
}

class TktRetryFileTest : public ::testing::Test {
protected:
    TTestTempFolder FTemp;
    TPauseRecorder FRecorder;
};

TEST_F(TktRetryFileTest, LoadOfMissingFileOrFolderFailsWithoutAttempt) {
    auto stream = KT::MakeShared<TktMemoryStream>();
    EXPECT_FALSE(stream->LoadFromFileRetry(FTemp.At16("missing.bin"), FRecorder.Timing()));
    FTemp.MakeFolder("folder");
    EXPECT_FALSE(stream->LoadFromFileRetry(FTemp.At16("folder"), FRecorder.Timing()));
    ASSERT_EQ(symlink(FTemp.At("missing.bin").c_str(), FTemp.At("dangling").c_str()), 0);
    EXPECT_FALSE(stream->LoadFromFileRetry(FTemp.At16("dangling"), FRecorder.Timing()));
    EXPECT_TRUE(FRecorder.Pauses.empty());
}

TEST_F(TktRetryFileTest, SaveThenLoadThroughSymlink) {
    auto out = KT::MakeShared<TktMemoryStream>(ToBytes("hymn text"));
    ASSERT_TRUE(out->SaveToFileRetry(FTemp.At16("song.txt"), FRecorder.Timing()));
    ASSERT_EQ(symlink(FTemp.At("song.txt").c_str(), FTemp.At("link").c_str()), 0);
    auto in = KT::MakeShared<TktMemoryStream>();
    ASSERT_TRUE(in->LoadFromFileRetry(FTemp.At16("link"), FRecorder.Timing()));
    EXPECT_EQ(in->ByteString(), "hymn text");
    EXPECT_TRUE(FRecorder.Pauses.empty());
}

TEST_F(TktRetryFileTest, LoadWaitsOutAnExclusiveLock) {
    FTemp.Write("busy.bin", "content");
    int lock = OpenLockFileExclusive(FTemp.At16("busy.bin"));
    ASSERT_NE(lock, InvalidHandleValue);
    // The holder lets go during the second pause.
    FRecorder.OnPause = [&] {
        if (FRecorder.Pauses.size() == 2)
            close(std::exchange(lock, InvalidHandleValue));
    };
    auto stream = KT::MakeShared<TktMemoryStream>(ToBytes("old"));
    ASSERT_TRUE(stream->LoadFromFileRetry(FTemp.At16("busy.bin"), FRecorder.Timing()));
    EXPECT_EQ(FRecorder.Pauses.size(), 2u);
    EXPECT_EQ(stream->ByteString(), "content");
}

TEST_F(TktRetryFileTest, LoadHeldLockedFailsAfterFiveAttemptsAndKeepsContent) {
    FTemp.Write("busy.bin", "content");
    const int lock = OpenLockFileExclusive(FTemp.At16("busy.bin"));
    ASSERT_NE(lock, InvalidHandleValue);
    auto stream = KT::MakeShared<TktMemoryStream>(ToBytes("old"));
    EXPECT_FALSE(stream->LoadFromFileRetry(FTemp.At16("busy.bin"), FRecorder.Timing()));
    close(lock);
    EXPECT_EQ(FRecorder.Pauses.size(), 4u);
    EXPECT_EQ(stream->ByteString(), "old");
}

TEST_F(TktRetryFileTest, SaveIntoMissingFolderReportsFalse) {
    auto stream = KT::MakeShared<TktMemoryStream>(ToBytes("x"));
    EXPECT_FALSE(stream->SaveToFileRetry(FTemp.At16("no/such/folder/f.bin"), FRecorder.Timing()));
    EXPECT_EQ(FRecorder.Pauses.size(), 4u);
}

TEST_F(TktRetryFileTest, FileStreamCreatesWithDefaultRightsAndReopens) {
    {
        auto stream =
            TktFileStream::CreateRetry(FTemp.At16("new.bin"), TFileOpenMode::Create, 0, FRecorder.Timing());
        ASSERT_TRUE(stream->IsOpen());
        stream->WriteBytes("abc", 3);
        stream->Close();
    }
    struct stat info {};
    ASSERT_EQ(stat(FTemp.At("new.bin").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0600, 0u);
    auto stream = TktFileStream::CreateRetry(FTemp.At16("new.bin"), TFileOpenMode::OpenRead);
    EXPECT_EQ(stream->ReadRawByteString(3), "abc");
    EXPECT_TRUE(FRecorder.Pauses.empty());
}

TEST_F(TktRetryFileTest, FileStreamThatNeverOpenedHasNoFile) {
    auto stream =
        TktFileStream::CreateRetry(FTemp.At16("missing.bin"), TFileOpenMode::OpenRead, 0, FRecorder.Timing());
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(FRecorder.Pauses.size(), 4u);
    EXPECT_THROW(stream->WriteBytes("a", 1), EKTException);
    EXPECT_THROW(stream->ReadExact(1), EReadError);
}
