// Zip packages: masks as one table, passes with progress and abort, packages read and written by
// the zip and unzip tools, and crafted packages that must write nothing outside the work folder.
#include "data/archives/KT.ZipArchive.h"

#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using KTStr::FromUTF8;

TEST(ZipMaskTest, EntryMatchesMasks) {
    struct TCase {
        const char16_t* Entry;
        const char16_t* Masks;
        bool Expected;
    };
    const TCase cases[] = {
        {u"main.db", u"*.*", true},
        {u"media/a/b.png", u"*.*", true},
        {u"README", u"*.*", true},
        {u"main.db", u"main.db", true},
        {u"sub/main.db", u"main.db", true},
        {u"media/x.png", u"media\\*", true},
        {u"media/sub/x.png", u"media\\*", false},
        {u"other/x.png", u"media\\*", false},
        {u"main.db", u"MAIN.DB", true},
        {u"Main.DB", u"main.db", true},
        {u"a.txt", u"a.txt;b.txt", true},
        {u"b.txt", u" a.txt ; b.txt ", true},
        {u"c.txt", u"a.txt;b.txt", false},
        {u"media/", u"media", true},
        {u"ab", u"a?", true},
        {u"a", u"a?", false},
        {u"", u"*", false},
        {u"x", u"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ZipEntryInMaskList(c.Entry, TktFileMaskList(c.Masks)), c.Expected)
            << KTStr::ToUTF8(c.Entry) << " vs " << KTStr::ToUTF8(c.Masks);
}

TEST(ZipNameTest, ConfinedNameParts) {
    using V = std::vector<std::u16string>;
    const std::pair<std::u16string, V> cases[] = {
        {u"a/b.png", {u"a", u"b.png"}},
        {u"a\\b.png", {u"a", u"b.png"}},
        {u"./a//b", {u"a", u"b"}},
        {u"a..b", {u"a..b"}},
        {u"../a", {}},
        {u"a/..", {}},
        {u"a\\..\\..\\b", {}},
        {u"/etc/passwd", {}},
        {u"\\server\\share", {}},
        {u"C:a", {}},
        {u"c:/a", {}},
        {std::u16string(u"a\0b", 3), {}},
        {u"", {}},
        {u".", {}},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ConfinedNameParts(name), expected) << KTStr::ToUTF8(name);
}

class ZipTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Temp.Valid()); }

    static int Run(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()); }

    // A package made with libzip, so that tests can put in what no tool of ours writes.
    struct TCrafted {
        std::string Name;
        std::string Data;
        bool Symlink = false;
        int32_t Method = ZIP_CM_STORE;
    };
    std::string Craft(const std::string& File, const std::vector<TCrafted>& Entries) {
        const std::string path = Temp.At(File);
        int error = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const TCrafted& e : Entries) {
            zip_source_t* src = zip_source_buffer(zip, e.Data.data(), e.Data.size(), 0);
            const zip_int64_t index = zip_file_add(zip, e.Name.c_str(), src, ZIP_FL_ENC_RAW);
            EXPECT_GE(index, 0) << e.Name;
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.Method, 0);
            if (e.Symlink)
                zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
        EXPECT_EQ(zip_close(zip), 0);
        return path;
    }

    std::shared_ptr<TktZip> OpenForExtract(const std::string& Package, const std::string& Into) {
        auto zip = TktZip::Create();
        EXPECT_TRUE(zip->Open(FromUTF8(Package), TktZipFileMode::ReadDenyWrite));
        zip->SetBaseDir(Temp.At16(Into));
        return zip;
    }

    TTestTempFolder Temp;
};

TEST_F(ZipTest, ExtractsWhatTheZipToolWrote) {
    Temp.Write("src/main.db", "database");
    Temp.Write("src/media/a.png", "png bytes");
    Temp.Write("src/media/sub/b.png", "deeper");
    ASSERT_EQ(Run("cd " + Temp.At("src") + " && zip -r ../pkg.crsx main.db media"), 0);
    auto zip = OpenForExtract(Temp.At("pkg.crsx"), "out");
    std::vector<int32_t> percents;
    zip->SetOnProgress([&](TktZip&, int32_t P, bool&) { percents.push_back(P); });
    zip->ExtractFiles(u"main.db;media\\*");
    EXPECT_EQ(Temp.Read("out/main.db"), "database");
    EXPECT_EQ(Temp.Read("out/media/a.png"), "png bytes");
    EXPECT_FALSE(Temp.Exists("out/media/sub/b.png"));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    zip->ExtractFiles(u"*.*");
    EXPECT_EQ(Temp.Read("out/media/sub/b.png"), "deeper");
}

TEST_F(ZipTest, NoMatchingEntryWritesNothingAndReportsNothing) {
    Temp.Write("src/a.txt", "a");
    ASSERT_EQ(Run("cd " + Temp.At("src") + " && zip ../pkg.zip a.txt"), 0);
    auto zip = OpenForExtract(Temp.At("pkg.zip"), "out");
    int calls = 0;
    zip->SetOnProgress([&](TktZip&, int32_t, bool&) { ++calls; });
    zip->AddExtractFileMask(u"none.txt");
    zip->ExtractFiles();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(Temp.At("out")));
}

TEST_F(ZipTest, CompressedPackageIsReadByUnzipWithStoredFolders) {
    Temp.Write("work/main.db", std::string(10000, 'x'));
    Temp.Write("work/media/pic.png", std::string(5000, 'y'));
    Temp.Write("work/media/Store/raw.bin", std::string(5000, 'z'));
    auto zip = TktZip::Create();
    ASSERT_TRUE(zip->Open(Temp.At16("out.crpx"), TktZipFileMode::Create));
    zip->SetBaseDir(Temp.At16("work"));
    std::dynamic_pointer_cast<TktZip>(zip)->StoreDirNames().push_back(u"Store");
    zip->AddFiles(u"main.db", false);
    zip->AddFilesRecursive(u"media", false);
    zip->AddFilesRecursive(u"media/*.*", false);
    std::vector<int32_t> percents;
    zip->SetOnProgress([&](TktZip&, int32_t P, bool&) { percents.push_back(P); });
    zip->CompressFiles();
    zip->Close();
    ASSERT_EQ(Run("unzip -t " + Temp.At("out.crpx")), 0);
    ASSERT_EQ(Run("cd " + Temp.Path() + " && mkdir un && cd un && unzip ../out.crpx"), 0);
    EXPECT_EQ(Temp.Read("un/media/Store/raw.bin"), std::string(5000, 'z'));
    EXPECT_EQ(percents.back(), 100);
    int error = 0;
    zip_t* check = zip_open(Temp.At("out.crpx").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(check, nullptr);
    zip_stat_t info;
    ASSERT_EQ(zip_stat(check, "media/Store/raw.bin", 0, &info), 0);
    EXPECT_EQ(info.comp_method, ZIP_CM_STORE);
    ASSERT_EQ(zip_stat(check, "main.db", 0, &info), 0);
    EXPECT_EQ(info.comp_method, ZIP_CM_DEFLATE);
    EXPECT_GE(zip_name_locate(check, "media/", 0), 0);
    zip_discard(check);
}

TEST_F(ZipTest, AbortDuringCompressionLeavesAValidPackageOfFinishedFiles) {
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        Temp.Write(std::string("work/") + name, std::string(200000, name[0]));
    auto zip = TktZip::Create();
    ASSERT_TRUE(zip->Open(Temp.At16("out.zip"), TktZipFileMode::Create));
    zip->SetBaseDir(Temp.At16("work"));
    for (const char16_t* name : {u"a.bin", u"b.bin", u"c.bin"})
        zip->AddFiles(name, false);
    auto* object = dynamic_cast<TktZip*>(zip.get());
    object->SetOnFileProgress(
        [](TktZip&, const std::u16string& Name, int32_t, bool& Abort) { Abort = Abort || Name == u"a.bin"; });
    zip->CompressFiles();
    zip->Close();
    ASSERT_EQ(Run("unzip -t " + Temp.At("out.zip")), 0);
    int error = 0;
    zip_t* check = zip_open(Temp.At("out.zip").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(zip_get_num_entries(check, 0), 1);
    EXPECT_GE(zip_name_locate(check, "a.bin", 0), 0);
    zip_discard(check);
}

TEST_F(ZipTest, OpenAcceptsNewEmptyFilesAndRefusesText) {
    auto zip = TktZip::Create();
    EXPECT_TRUE(zip->Open(Temp.At16("new.zip"), TktZipFileMode::Create));
    zip->Close();
    Temp.Write("empty.zip", "");
    EXPECT_TRUE(zip->Open(Temp.At16("empty.zip"), TktZipFileMode::ReadDenyWrite));
    Temp.Write("text.crsx", "just some text");
    EXPECT_FALSE(zip->Open(Temp.At16("text.crsx"), TktZipFileMode::ReadDenyWrite));
    EXPECT_FALSE(zip->Open(Temp.At16("missing.zip"), TktZipFileMode::ReadDenyWrite));
    EXPECT_FALSE(TktZip::IsValid(Temp.At16("text.crsx")));
    EXPECT_FALSE(TktZip::IsValid(Temp.At16("empty.zip")));
}

TEST_F(ZipTest, StreamRoundTrip) {
    Temp.Write("work/a.txt", "alpha");
    auto stream = std::make_shared<TMemoryStream>();
    auto zip = TktZip::Create();
    ASSERT_TRUE(zip->Open(stream));
    zip->SetBaseDir(Temp.At16("work"));
    zip->AddFiles(u"a.txt", false);
    zip->CompressFiles();
    ASSERT_TRUE(zip->Open(stream));
    zip->SetBaseDir(Temp.At16("back"));
    zip->ExtractFiles(u"*.*");
    EXPECT_EQ(Temp.Read("back/a.txt"), "alpha");
}

TEST_F(ZipTest, HostileEntriesFailThePassBeforeAnythingIsWritten) {
    const std::vector<std::pair<std::string, TCrafted>> hostile = {
        {"dotdot", {"../escape.txt", "x"}},
        {"nested dotdot", {"a/../../escape.txt", "x"}},
        {"backslash dotdot", {"..\\escape.txt", "x"}},
        {"absolute", {"/tmp/escape.txt", "x"}},
        {"rooted backslash", {"\\escape.txt", "x"}},
        {"drive", {"C:escape.txt", "x"}},
        {"symlink", {"link", "/etc", true}},
    };
    for (const auto& [label, entry] : hostile) {
        const std::string package = Craft("hostile.zip", {{"first.txt", "first"}, entry});
        auto zip = OpenForExtract(package, "work/" + label);
        EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException) << label;
        EXPECT_FALSE(Temp.Exists("work/" + label + "/first.txt")) << label;
        EXPECT_FALSE(Temp.Exists("escape.txt")) << label;
        EXPECT_FALSE(Temp.Exists("work/escape.txt")) << label;
    }
}

TEST_F(ZipTest, NonAsciiNamesTravelAsUtf8) {
    Temp.Write("work/lied-\xC3\xA4.txt", "umlaut");
    auto zip = TktZip::Create();
    ASSERT_TRUE(zip->Open(Temp.At16("u.zip"), TktZipFileMode::Create));
    zip->SetBaseDir(Temp.At16("work"));
    zip->AddFiles(u"*.txt", false);
    zip->CompressFiles();
    zip->Close();
    ASSERT_EQ(Run("cd " + Temp.Path() + " && mkdir un && cd un && unzip ../u.zip"), 0);
    EXPECT_EQ(Temp.Read("un/lied-\xC3\xA4.txt"), "umlaut");
}

TEST_F(ZipTest, BackslashSeparatedNamesStayInside) {
    const std::string package = Craft("slash.zip", {{"dir\\file.txt", "inside"}});
    auto zip = OpenForExtract(package, "work");
    zip->ExtractFiles(u"*.*");
    EXPECT_EQ(Temp.Read("work/dir/file.txt"), "inside");
}

TEST_F(ZipTest, ExtractionDoesNotFollowALinkInTheWorkFolder) {
    Temp.MakeFolder("outside");
    Temp.MakeFolder("work");
    ASSERT_EQ(symlink(Temp.At("outside").c_str(), Temp.At("work/media").c_str()), 0);
    const std::string package = Craft("link.zip", {{"media/x.txt", "x"}});
    auto zip = OpenForExtract(package, "work");
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_FALSE(Temp.Exists("outside/x.txt"));
}

TEST_F(ZipTest, BadCrcFailsThePass) {
    const std::string payload = "payload-with-a-unique-text";
    const std::string package = Craft("crc.zip", {{"f.txt", payload}});
    std::string bytes = Temp.Read("crc.zip");
    const size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P';
    Temp.Write("crc.zip", bytes);
    auto zip = OpenForExtract(package, "work");
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_FALSE(Temp.Exists("work/f.txt"));
}

TEST_F(ZipTest, EmptyFilesReportFullProgress) {
    Temp.Write("work/empty.txt", "");
    auto zip = TktZip::Create();
    ASSERT_TRUE(zip->Open(Temp.At16("e.zip"), TktZipFileMode::Create));
    zip->SetBaseDir(Temp.At16("work"));
    zip->AddFiles(u"empty.txt", false);
    std::vector<int32_t> percents;
    zip->SetOnProgress([&](TktZip&, int32_t P, bool&) { percents.push_back(P); });
    zip->CompressFiles();
    zip->Close();
    EXPECT_EQ(percents, std::vector<int32_t>{100});
    auto reader = OpenForExtract(Temp.At("e.zip"), "out");
    percents.clear();
    reader->SetOnProgress([&](TktZip&, int32_t P, bool&) { percents.push_back(P); });
    reader->ExtractFiles(u"*.*");
    EXPECT_TRUE(Temp.Exists("out/empty.txt"));
    EXPECT_EQ(percents, std::vector<int32_t>{100});
}

TEST_F(ZipTest, BoundPackageKeepsOtherWritersOut) {
    Temp.Write("src/a.txt", "a");
    ASSERT_EQ(Run("cd " + Temp.At("src") + " && zip ../pkg.zip a.txt"), 0);
    auto zip = OpenForExtract(Temp.At("pkg.zip"), "out");
    EXPECT_TRUE(IsFileLocked(Temp.At16("pkg.zip")));
    zip->Close();
    EXPECT_FALSE(IsFileLocked(Temp.At16("pkg.zip")));
}

// The declared unpacked size of every entry named Name, in its local and its central header.
void DeclareSize(std::string& Bytes, const std::string& Name, uint32_t Size) {
    const auto patch = [&](const std::string& Signature, size_t SizeAt, size_t NameAt) {
        for (size_t at = Bytes.find(Signature); at != std::string::npos; at = Bytes.find(Signature, at + 1))
            if (Bytes.compare(at + NameAt, Name.size(), Name) == 0)
                std::memcpy(&Bytes[at + SizeAt], &Size, sizeof Size); // little-endian, as zip is
    };
    patch(std::string("PK\x03\x04", 4), 22, 30);
    patch(std::string("PK\x01\x02", 4), 24, 46);
}

TEST_F(ZipTest, AnEntryStopsAtItsDeclaredSizeAndProgressStaysWithinAHundred) {
    const std::string package =
        Craft("lie.zip", {{"big.txt", std::string(1 << 20, 'z'), false, ZIP_CM_DEFLATE}});
    std::string bytes = Temp.Read("lie.zip");
    DeclareSize(bytes, "big.txt", 1024);
    Temp.Write("lie.zip", bytes);
    auto zip = OpenForExtract(package, "work");
    int32_t highest = 0;
    zip->SetOnProgress([&](TktZip&, int32_t P, bool&) { highest = std::max(highest, P); });
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_LE(highest, 100);
    EXPECT_FALSE(Temp.Exists("work/big.txt"));
}

TEST_F(ZipTest, APackageDeclaringMoreThanTheRoomIsRefusedBeforeWriting) {
    const std::string package =
        Craft("room.zip", {{"a.bin", std::string(100000, 'a')}, {"sub/b.bin", std::string(100000, 'b')}});
    auto zip = OpenForExtract(package, "work");
    zip->SetMaxExtractSize(150000);
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_FALSE(Temp.Exists("work/a.bin"));
    zip->SetMaxExtractSize(TktZip::DefaultMaxExtractSize);
    std::u16string asked;
    zip->SetFreeSpaceQuery([&](const std::u16string& Folder) {
        asked = Folder;
        return int64_t{199999};
    });
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_EQ(asked, Temp.At16("work"));
    EXPECT_FALSE(Temp.Exists("work/a.bin"));
    zip->SetFreeSpaceQuery([](const std::u16string&) { return int64_t{200000}; });
    zip->ExtractFiles(u"*.*");
    EXPECT_EQ(Temp.Read("work/sub/b.bin"), std::string(100000, 'b'));
}

// A few hundred bytes of bzip2 that unpack to many megabytes: no zip we write packs tighter than
// deflate does.
TEST_F(ZipTest, AnEntryPackedTighterThanDeflateCanIsRefusedBeforeWriting) {
    ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1));
    const std::string package =
        Craft("bomb.zip",
              {{"first.txt", "first"}, {"zeros.bin", std::string(16 << 20, '\0'), false, ZIP_CM_BZIP2}});
    ASSERT_LT(Temp.Read("bomb.zip").size(), 1000u);
    auto zip = OpenForExtract(package, "work");
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_FALSE(Temp.Exists("work/first.txt"));
    EXPECT_FALSE(Temp.Exists("work/zeros.bin"));
    // Deflate at its tightest stays within the bound.
    const std::string deflated =
        Craft("zeros.zip", {{"zeros.bin", std::string(4 << 20, '\0'), false, ZIP_CM_DEFLATE}});
    OpenForExtract(deflated, "work2")->ExtractFiles(u"*.*");
    EXPECT_EQ(std::filesystem::file_size(Temp.At("work2/zeros.bin")), 4u << 20);
}

TEST_F(ZipTest, AnAbortWithinAnEntryRemovesItsPartialFile) {
    std::string data(4 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string package =
        Craft("abort.zip", {{"done.bin", "done"}, {"big.bin", data}, {"after.bin", "x"}});
    auto zip = OpenForExtract(package, "work");
    int32_t last = 0;
    zip->SetOnProgress([&](TktZip&, int32_t P, bool& Abort) {
        last = P;
        Abort = P >= 10;
    });
    zip->ExtractFiles(u"*.*");
    EXPECT_LT(last, 50);
    EXPECT_EQ(Temp.Read("work/done.bin"), "done");
    EXPECT_FALSE(Temp.Exists("work/big.bin"));
    EXPECT_FALSE(Temp.Exists("work/after.bin"));
}

// A folder chain deeper than any path the system takes, made by the package itself.
std::string DeepName(int Depth, const std::string& Leaf) {
    std::string name;
    for (int i = 0; i < Depth; ++i)
        name += "d/";
    return name + Leaf;
}

TEST_F(ZipTest, AFailedPassRemovesWhatItWroteAtAnyDepthAndKeepsWhatWasThere) {
    const std::string payload = "payload-with-a-unique-text";
    const std::string package = Craft("fail.zip", {{"keep/new.txt", "new"},
                                                   {DeepName(2100, "deep.txt"), "deep"},
                                                   {"top.txt", "top"},
                                                   {"z.txt", payload}});
    std::string bytes = Temp.Read("fail.zip");
    const size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P'; // the last entry fails its CRC
    Temp.Write("fail.zip", bytes);
    Temp.Write("work/keep/old.txt", "old");
    auto zip = OpenForExtract(package, "work");
    EXPECT_THROW(zip->ExtractFiles(u"*.*"), EKTException);
    EXPECT_EQ(Temp.Read("work/keep/old.txt"), "old");
    EXPECT_FALSE(Temp.Exists("work/keep/new.txt"));
    EXPECT_FALSE(Temp.Exists("work/top.txt"));
    EXPECT_FALSE(Temp.Exists("work/d"));
    EXPECT_FALSE(Temp.Exists("work/z.txt"));
}

} // namespace
