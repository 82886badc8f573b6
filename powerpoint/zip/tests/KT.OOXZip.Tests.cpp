#include "powerpoint/zip/KT.OOXZip.h"

#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace KTPptxFixture;

TEST(OOXZip, FindsExactNamesFirstThenWithoutCase) {
    TktOOXZip zip;
    zip.OpenBytes(Zip({{"a/B.xml", "exact"}, {"a/b.XML", "other"}}));
    EXPECT_EQ(zip.Read(zip.Find(u"a/b.XML")), std::vector<uint8_t>({'o', 't', 'h', 'e', 'r'}));
    EXPECT_GE(zip.Find(u"A/B.XML"), 0);
    EXPECT_EQ(zip.Find(u"a/c.xml"), -1);
    EXPECT_EQ(zip.Find(std::u16string(u"a/B.xml\0x", 9)), -1);
}

TEST(OOXZip, TheSizeCapHoldsWhileInflating) {
    // A highly compressible entry: small in the archive, large once inflated.
    TktOOXZip zip;
    zip.OpenBytes(Zip({{"bomb.xml", std::string(4 << 20, 'a')}}));
    zip.SetMaxEntrySize(1 << 20);
    EXPECT_THROW(zip.Read(zip.Find(u"bomb.xml")), EktOOXZipError);
}

// An entry whose declared size is under the limit but whose data inflates beyond it: the limit
// holds while inflating, the declared size is not trusted.
TEST(OOXZip, AnEntryThatLiesAboutItsSizeStopsAtTheLimit) {
    std::vector<uint8_t> bytes = Zip({{"big.txt", std::string(1 << 16, 'a')}});
    // The inflated size as the local and the central header give it, made to say 1024.
    const auto declare = [&](const char* Signature, size_t Offset) {
        const auto at = std::search(bytes.begin(), bytes.end(), Signature, Signature + 4);
        ASSERT_NE(at, bytes.end());
        const uint32_t size = 1024;
        std::memcpy(&*(at + static_cast<ptrdiff_t>(Offset)), &size, 4);
    };
    declare("PK\3\4", 22);
    declare("PK\1\2", 24);
    TktOOXZip zip;
    zip.OpenBytes(bytes);
    std::string text;
    EXPECT_FALSE(zip.ReadWithin(zip.Find(u"big.txt"), 4096, text)) << text.size();
}

TEST(OOXZip, BytesThatAreNoArchiveAreRefused) {
    TktOOXZip zip;
    EXPECT_THROW(zip.OpenBytes({'P', 'K', 3, 4, 0, 0}), EktOOXZipError);
    EXPECT_FALSE(zip.Active());
    EXPECT_THROW(zip.OpenFile(u"/nonexistent.zip"), EktOOXZipError);
}
