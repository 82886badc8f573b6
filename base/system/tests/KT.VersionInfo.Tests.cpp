#include "base/system/KT.VersionInfo.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/system/CantorelliaVersion.h"
#include "base/system/KT.Utils.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, CompareVersionsUsesThePartsBothHave) {
    struct TCase {
        std::u16string_view A, B;
        int32_t Expected;
    };
    for (const TCase& c : {
             TCase{u"1.4.0.5", u"1.4", 0},
             TCase{u"1.4", u"1.4.0.5", 0},
             TCase{u"2.3.A", u"2.3.B", -1},
             TCase{u"2.3.B", u"2.3.0", -1},
             TCase{u"2.3.0", u"2.3.A", 1},
             TCase{u"1.10", u"1.9", 1},
             TCase{u"8.0.1", u"8.1.0", -1},
             TCase{u" 1 . 2 ", u"1.2", 0},
             TCase{u"1..2", u"1.A.2", 0}, // an empty part counts as A
             TCase{u"", u"", 0},
             TCase{u"3", u"2.9.9", 1},
         })
        EXPECT_EQ(CompareVersions(c.A, c.B), c.Expected)
            << KTStr::ToUTF8(c.A) << " vs " << KTStr::ToUTF8(c.B);
}

TEST(VersionInfo, VersionToInt64FillsFourSixteenBitFieldsFromTheTop) {
    EXPECT_EQ(VersionToInt64(u"1.2.3.4"),
              (uint64_t{3} << 48) | (uint64_t{4} << 32) | (uint64_t{5} << 16) | 6);
    EXPECT_EQ(VersionToInt64(u"1.2.3.4.99"), VersionToInt64(u"1.2.3.4"));
    EXPECT_EQ(VersionToInt64(u"B"), uint64_t{1} << 48);
    EXPECT_EQ(VersionToInt64(u""), 0u);
}

TEST(VersionInfo, APartThatIsNoNumberRaisesAConversionError) {
    for (std::u16string_view version : {u"1.x", u"1.2.3.4.beta", u"1.a"}) {
        try {
            VersionToInt64(version);
            ADD_FAILURE() << KTStr::ToUTF8(version);
        } catch (const EConvertError& e) {
            EXPECT_NE(e.Message().find(u"is not a valid integer value"), std::u16string::npos);
        }
    }
    EXPECT_THROW(CompareVersions(u"1.x", u"1.0"), EConvertError);
}

TEST(VersionInfo, PartsThatWouldWrapTheirFieldAreRefused) {
    EXPECT_EQ(VersionToInt64(u"65533.0"), (uint64_t{0xFFFF} << 48) | (uint64_t{2} << 32));
    // 65534 + 2 once wrapped to 0: "1.65534" packed as "1.A" and compared older than "1.1".
    for (std::u16string_view version :
         {u"1.65534", u"1.65535", u"1.70000", u"-1", u"1.-2", u"1.2.3.4.65534", u"2147483647"}) {
        try {
            VersionToInt64(version);
            ADD_FAILURE() << KTStr::ToUTF8(version);
        } catch (const EConvertError& e) {
            EXPECT_NE(e.Message().find(u"is not a valid version part (0 to 65533)"), std::u16string::npos)
                << KTStr::ToUTF8(e.Message());
        }
    }
    EXPECT_THROW(CompareVersions(u"1.65534", u"1.1"), EConvertError);
    EXPECT_THROW(CompareVersions(u"1.1", u"1.-1"), EConvertError);
    EXPECT_EQ(CompareVersions(u"1.65533", u"1.1"), 1);
}

TEST(VersionInfo, ProgramRecordTakesTheFileVersionWithoutAFinalZero) {
    struct TCase {
        std::u16string_view FileVersion, ProductBuild, Expected;
    };
    for (const TCase& c :
         {TCase{u"9.9.9.9", u"1.4.2.0", u"1.4.2"}, TCase{u"9.9.9.9", u"1.4.2.10", u"1.4.2.10"},
          TCase{u"8.0.0.0", u"", u"8.0.0"}, TCase{u"1.0.0.0", u"1.0.0", u"1.0"}, TCase{u"", u"", u""}}) {
        TVersionInfo info;
        info.FileVersion = c.FileVersion;
        info.ProductBuild = c.ProductBuild;
        EXPECT_EQ(CompleteAppVersionInfo(info).ProductBuild, c.Expected);
    }
}

TEST(VersionInfo, OnlyTheRunningProgramHasAVersionRecord) {
    EXPECT_EQ(ReadVersionInfo(u"/no/such/file"), TVersionInfo{});
    EXPECT_EQ(ReadVersionInfo(u"/bin/sh"), TVersionInfo{});
    EXPECT_EQ(ReadVersionInfo(u""), TVersionInfo{});

    const std::u16string fileVersion = Format(
        u"%d.%d.%d.0", {CANTORELLIA_VERSION_MAJOR, CANTORELLIA_VERSION_MINOR, CANTORELLIA_VERSION_PATCH});
    const TVersionInfo own = ReadVersionInfo(ExeFileName());
    EXPECT_EQ(own.ProductName, u"Cantorellia");
    EXPECT_EQ(own.FileVersion, fileVersion);
    EXPECT_EQ(own.ProductVersion, CANTORELLIA_VERSION_TEXT);

    const TVersionInfo& app = AppVersionInfo();
    EXPECT_EQ(app.FileVersion, fileVersion);
    EXPECT_EQ(app.ProductBuild, fileVersion.substr(0, fileVersion.size() - 2));
}

} // namespace
