#include "base/system/KT.PathText.Build.h"

#include <gtest/gtest.h>

namespace {

TEST(KTPathTextBuild, MacrosAndBuildFolders) {
    EXPECT_EQ(ExpandBuildMacros(u"lib/$(PLATFORM)/$(config)"), u"lib/Win64/Release");
    EXPECT_EQ(ExpandBuildMacros(u"$(Platform$(Config)$("), u"$(PlatformRelease$(");
    EXPECT_EQ(StripBuildFolders(u"/x/Win64/Release/"), u"/x/");
    EXPECT_EQ(StripBuildFolders(u"/x/release/"), u"/x/");
    EXPECT_EQ(StripBuildFolders(u"/x/Debug/Release/"), u"/x/Debug/");
    EXPECT_EQ(StripBuildFolders(u"/x/y/"), u"/x/y/");
    EXPECT_EQ(StripBuildFolders(u"Release/"), u"Release/");
    const std::u16string exe = ExeFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), u'/');
    EXPECT_EQ(exe.back(), u'/');
    EXPECT_EQ(BuildRoot(), StripBuildFolders(exe));
    EXPECT_EQ(&BuildRoot(), &BuildRoot());
}

} // namespace
