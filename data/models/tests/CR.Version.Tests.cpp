#include "data/models/CR.Model.h"
#include "data/models/CR.Version.h"

#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Fields(uint64_t A, uint64_t B, uint64_t C, uint64_t D) {
    return static_cast<int64_t>(A << 48 | B << 32 | C << 16 | D);
}

std::u16string ErrorOf(std::u16string_view Text) {
    try {
        (void)TcrVersion(Text);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return u"<no error>";
}

} // namespace

TEST(VersionRecord, PacksItsPartsIntoFieldsFromTheTop) {
    const std::pair<std::u16string_view, int64_t> cases[] = {{u"6.5.1.0", Fields(8, 7, 3, 2)},
                                                             {u"0", Fields(2, 0, 0, 0)},
                                                             {u"", 0},
                                                             {u"8.1.0.0", Fields(10, 3, 2, 2)},
                                                             {u"6.8.1.0", Fields(8, 10, 3, 2)},
                                                             {u"8.0.7.0", Fields(10, 2, 9, 2)},
                                                             {u" 8 . 1 ", Fields(10, 3, 0, 0)},
                                                             {u"8..1", Fields(10, 0, 3, 0)},
                                                             {u"\t8.\x01"
                                                              u"1",
                                                              Fields(10, 3, 0, 0)},
                                                             {u"1.2.3.4.5", Fields(3, 4, 5, 6)},
                                                             {u"1.2.3.4.x", Fields(3, 4, 5, 6)},
                                                             {u"6.B.5", Fields(8, 1, 7, 0)},
                                                             {u"a.b.A.B", Fields(0, 1, 0, 1)},
                                                             {u"-1.-2", Fields(1, 0, 0, 0)},
                                                             {u"65533.0", Fields(65535, 2, 0, 0)},
                                                             {u".", 0},
                                                             {u"...", 0}};
    for (const auto& [text, packed] : cases) {
        const TcrVersion version(text);
        EXPECT_EQ(version.FInt, packed) << KTStr::ToUTF8(text);
        EXPECT_EQ(std::u16string(version), text);
    }
}

TEST(VersionRecord, PartsOutsideTheFieldsRaise) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"65534.0", u"Version field \"65534\" out of range in \"65534.0\""},
        {u"1.-3", u"Version field \"-3\" out of range in \"1.-3\""},
        // n + 2 is taken in 64 bits: the largest 32-bit part is out of range, not wrapped round.
        {u"2147483647", u"Version field \"2147483647\" out of range in \"2147483647\""},
        {u"1.-2147483648", u"Version field \"-2147483648\" out of range in \"1.-2147483648\""},
        // Beyond 32 bits the integer conversion refuses the part.
        {u"2147483648", u"'2147483648' is not a valid integer value"},
        {u"1.99999999999999999999", u"'99999999999999999999' is not a valid integer value"},
        {u"8.x", u"'x' is not a valid integer value"},
        {u"8.AB", u"'AB' is not a valid integer value"}};
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ErrorOf(text), message) << KTStr::ToUTF8(text);
}

TEST(VersionRecord, OrdersByThePackedValueAlone) {
    EXPECT_TRUE(TcrVersion(u"6.B.5") < TcrVersion(u"6.0.0.0"));
    EXPECT_TRUE(TcrVersion(u"8.1.0") == TcrVersion(u"8.1.0.A"));
    EXPECT_TRUE(TcrVersion(u"8.1") != TcrVersion(u"8.1.0"));
    EXPECT_TRUE(TcrVersion(u"8.1.0") < TcrVersion(u"8.1.0.0"));
    EXPECT_TRUE(TcrVersion(u"b") == TcrVersion(u"B"));
    EXPECT_TRUE(TcrVersion(u"10.0") > TcrVersion(u"9.65533"));
}

// A first part from 32766 on packs into the sign bit; it still orders as the larger number.
TEST(VersionRecord, PartsInRangeOrderAsNumbers) {
    const std::u16string_view ascending[] = {u"A",     u"B",     u"0",     u"1",     u"32765",      u"32766",
                                             u"32767", u"32768", u"65532", u"65533", u"65533.65533"};
    for (size_t i = 1; i < std::size(ascending); ++i)
        EXPECT_TRUE(TcrVersion(ascending[i - 1]) < TcrVersion(ascending[i]))
            << KTStr::ToUTF8(ascending[i - 1]) << " < " << KTStr::ToUTF8(ascending[i]);
    EXPECT_TRUE(In(TcrVersion(u"32766"), TcrVersionRange{u"40000", u"0"}));
}

TEST(VersionRecord, ARangeContainsBothOfItsBounds) {
    const TcrVersionRange range{u"8.1.0.0", u"6.5.1.0"};
    for (std::u16string_view inside : {u"8.1.0.0", u"6.5.1.0", u"7.0.0.0"})
        EXPECT_TRUE(In(TcrVersion(inside), range)) << KTStr::ToUTF8(inside);
    for (std::u16string_view outside : {u"6.5.0.9", u"8.1.0.1"})
        EXPECT_FALSE(range.Contains(TcrVersion(outside))) << KTStr::ToUTF8(outside);
}

TEST(VersionRecord, DataLayoutConstants) {
    EXPECT_EQ(ProfileDataVersion().FVersion.FStr, u"8.1.0.0");
    EXPECT_EQ(ProfileDataVersion().FMinVersion.FStr, u"6.5.1.0");
    EXPECT_EQ(DocumentDataVersion().FVersion.FInt, Fields(10, 2, 9, 2));
    EXPECT_EQ(DocumentDataVersion().FMinVersion.FStr, u"6.5.1.0");
    EXPECT_EQ(KeysRebuildVersion().FInt, Fields(8, 10, 3, 2));
    EXPECT_TRUE(DocumentDataVersion().FVersion < ProfileDataVersion().FVersion);
}
