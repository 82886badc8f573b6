#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.ContentHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* EmptyDigests[] = {
    u"d41d8cd98f00b204e9800998ecf8427e",
    u"da39a3ee5e6b4b0d3255bfef95601890afd80709",
    u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
};
constexpr const char16_t* AbcDigests[] = {
    u"900150983cd24fb0d6963f7d28e17f72",
    u"a9993e364706816aba3e25717850c26c9cd0d89d",
    u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
};

// A temporary folder removed with the fixture.
class KTContentHashFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-contenthash-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    std::u16string WriteFile(const std::string& Name, const std::string& Bytes) {
        const std::filesystem::path path = FFolder / Name;
        std::ofstream(path, std::ios::binary) << Bytes;
        return KTStr::FromUTF8(path.string());
    }

    std::filesystem::path FFolder;
};

TEST(KTContentHashText, KnownVectorsForEveryKind) {
    for (int32_t kind : {HashMD5, HashSHA1, HashSHA256}) {
        EXPECT_EQ(TextHash(kind, u""), EmptyDigests[kind]) << kind;
        EXPECT_EQ(TextHash(kind, u"abc"), AbcDigests[kind]) << kind;
    }
    // The UTF-8 bytes of the text are hashed.
    EXPECT_EQ(TextHash(HashSHA256, u"Gr\u00FC\u00DFe"),
              u"f83e039796c6453a10f5519e39fd113901572316a1a8ea07cb525d2801dfd074");
    EXPECT_EQ(TextHash(3, u"abc"), u"");
    EXPECT_EQ(TextHash(-1, u"abc"), u"");
}

TEST(KTContentHashStream, HashesFromThePositionToTheEnd) {
    std::istringstream stream("xyzabc");
    stream.seekg(3);
    EXPECT_EQ(StreamHash(HashMD5, stream), AbcDigests[HashMD5]);

    // Longer than one 4096-byte block and not a multiple of it.
    const std::string big(2 * 1048576 + 5, 'a');
    std::istringstream bigStream(big);
    EXPECT_EQ(StreamHash(HashSHA256, bigStream),
              u"f077ad66a499663ea49bdb0067bb7d51745c75a651e17c458435756986bbc523");

    std::istringstream empty("");
    EXPECT_EQ(StreamHash(HashSHA1, empty), EmptyDigests[HashSHA1]);
    std::istringstream unknown("abc");
    EXPECT_EQ(StreamHash(7, unknown), u"");
}

TEST_F(KTContentHashFiles, FileHashOfEveryKind) {
    const std::u16string file = WriteFile("abc.txt", "abc");
    for (int32_t kind : {HashMD5, HashSHA1, HashSHA256}) {
        std::u16string digest;
        EXPECT_TRUE(FileHash(kind, file, digest)) << kind;
        EXPECT_EQ(digest, AbcDigests[kind]) << kind;
    }
}

TEST_F(KTContentHashFiles, EmptyFileAndUnknownKindGiveFalseAndKeepTheDigest) {
    const std::u16string empty = WriteFile("empty.bin", "");
    const std::u16string file = WriteFile("abc.txt", "abc");
    std::u16string digest = u"kept";
    EXPECT_FALSE(FileHash(HashMD5, empty, digest));
    EXPECT_FALSE(FileHash(3, file, digest));
    EXPECT_EQ(digest, u"kept");
}

TEST_F(KTContentHashFiles, MissingFileRaisesTheOpenError) {
    std::u16string digest;
    try {
        FileHash(HashMD5, KTStr::FromUTF8((FFolder / "missing.bin").string()), digest);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        EXPECT_NE(e.Message().find(u"Cannot open file \""), std::u16string::npos);
    }
}

TEST_F(KTContentHashFiles, ProgressReportsEachMebibyteBlock) {
    const int64_t size = 2 * 1048576 + 5;
    const std::u16string file = WriteFile("big.bin", std::string(static_cast<size_t>(size), 'a'));
    std::vector<std::pair<int64_t, int64_t>> calls;
    std::u16string digest;
    EXPECT_TRUE(FileHashEx(HashSHA256, file, digest, [&](int64_t Size, int64_t Done) {
        calls.emplace_back(Size, Done);
        return false;
    }));
    EXPECT_EQ(digest, u"f077ad66a499663ea49bdb0067bb7d51745c75a651e17c458435756986bbc523");
    const std::vector<std::pair<int64_t, int64_t>> expected{
        {size, 0}, {size, 1048576}, {size, 2 * 1048576}, {size, size}};
    EXPECT_EQ(calls, expected);
}

TEST_F(KTContentHashFiles, ProgressCancelsBeforeOrDuringHashing) {
    const std::u16string file = WriteFile("big.bin", std::string(1048576 + 1, 'b'));
    for (int64_t cancelAt : {int64_t{0}, int64_t{1048576}}) {
        std::u16string digest = u"kept";
        int calls = 0;
        EXPECT_FALSE(FileHashEx(HashMD5, file, digest, [&](int64_t, int64_t Done) {
            ++calls;
            return Done == cancelAt;
        }));
        EXPECT_EQ(digest, u"kept");
        EXPECT_EQ(calls, cancelAt == 0 ? 1 : 2);
    }
}

} // namespace
