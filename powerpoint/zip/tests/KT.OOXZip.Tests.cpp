#include "powerpoint/zip/KT.OOXZip.h"

#include "powerpoint/test/KT.PptxFixture.h"

#include <gtest/gtest.h>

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

TEST(OOXZip, BytesThatAreNoArchiveAreRefused) {
    TktOOXZip zip;
    EXPECT_THROW(zip.OpenBytes({'P', 'K', 3, 4, 0, 0}), EktOOXZipError);
    EXPECT_FALSE(zip.Active());
    EXPECT_THROW(zip.OpenFile(u"/nonexistent.zip"), EktOOXZipError);
}
