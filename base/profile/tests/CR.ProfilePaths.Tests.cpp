#include "base/profile/CR.ProfilePaths.h"

#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

TEST(CRProfilePaths, LayoutFollowsTheDataRootAndTheOptionsName) {
    TcrProfilePaths paths;
    paths.Init(TFilePath(u"/p/root"), TFileSeg(u"Default"));
    const std::pair<const TFilePath*, const char16_t*> expected[] = {
        {&paths.FVersionRoot, u"/p/root/v6.1/"},
        {&paths.FDatabaseRoot, u"/p/root/v6.1/Databases/"},
        {&paths.FData, u"/p/root/v6.1/Databases/Data"},
        {&paths.FArchive, u"/p/root/v6.1/Databases/Archive"},
        {&paths.FLocks, u"/p/root/v6.1/Databases/Locks/"},
        {&paths.FOptionsLock, u"/p/root/v6.1/Databases/Locks/profile.lck"},
        {&paths.FDataCacheRoot, u"/p/root/v6.1/Datacache/"},
        {&paths.FDataCacheTemp, u"/p/root/v6.1/Datacache/temp"},
        {&paths.FPosterFrame, u"/p/root/v6.1/Datacache/Posterframes"},
        {&paths.FThumbnail, u"/p/root/v6.1/Datacache/Thumbnails"},
        {&paths.FResourceRoot, u"/p/root/Resources/"},
        {&paths.FOptions, u"/p/root/v6.1/Options/"},
        {&paths.FOptionsProfile, u"/p/root/v6.1/Options/Default.cro/"},
        {&paths.FOptionsProfileData, u"/p/root/v6.1/Options/Default.cro/Data"},
        {&paths.FOptionsProfileArchive, u"/p/root/v6.1/Options/Default.cro/Archive"},
        {&paths.FOptionsThumbnail, u"/p/root/v6.1/Options/Default.cro/Thumbnails"},
        {&paths.FOldDatabaseRoot, u"/p/root/Databases/"},
        {&paths.FOldData, u"/p/root/Databases/Data"},
        {&paths.FOldOptions, u"/p/root/Options"},
        {&paths.FOldOptionsFile, u"/p/root/Options/Default.cro"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(field->Text(), text);
    EXPECT_EQ(paths.ResourcePath(TcrResource::Video).ToAbsolute().Text(), u"/p/root/Resources/Videos");
    EXPECT_EQ(paths.ResourcePath(TcrResource::Media).ToTokenized(), u"<media>.");
    EXPECT_EQ(paths.ResourceLock(TResourceLock::Songs).Text(), u"/p/root/v6.1/Databases/Locks/fb.songs.lck");
    EXPECT_EQ(paths.ResourceItemLock(TResourceItemLock::Media, 42).Text(),
              u"/p/root/v6.1/Databases/Locks/kh.Media.42.lck");

    const TFilePath root(u"/q");
    EXPECT_EQ(TcrProfilePaths::DataPathForRoot(root).Text(), u"/q/v6.1/Databases/Data");
    EXPECT_EQ(TcrProfilePaths::ResourceRootForRoot(root).Text(), u"/q/Resources/");
    EXPECT_EQ(TcrProfilePaths::OptionsForRoot(root).Text(), u"/q/v6.1/Options/");
    EXPECT_EQ(TcrProfilePaths::DatabaseRootForRoot(root).Text(), u"/q/v6.1/Databases/");
    EXPECT_EQ(TcrProfilePaths::OldOptionsForRoot(root).Text(), u"/q/Options");
    EXPECT_EQ(TcrProfilePaths::OldDatabaseRootForRoot(root).Text(), u"/q/Databases/");
}

TEST(CRProfilePaths, MaterializeMakesTheWorkingFolders) {
    TTestTempFolder temp;
    TcrProfilePaths paths;
    paths.Init(temp.At16("profile"), TFileSeg(u"Main"));
    paths.Materialize();
    for (const char* folder :
         {"profile/v6.1/Options/Main.cro/Data", "profile/v6.1/Options/Main.cro/Archive",
          "profile/v6.1/Options/Main.cro/Thumbnails", "profile/v6.1/Databases/Data",
          "profile/v6.1/Databases/Archive", "profile/v6.1/Databases/Locks", "profile/v6.1/Datacache/temp",
          "profile/v6.1/Datacache/Posterframes", "profile/v6.1/Datacache/Thumbnails",
          "profile/Resources/Videos", "profile/Resources/SharedMedia"})
        EXPECT_TRUE(temp.Exists(folder)) << folder;
    EXPECT_FALSE(temp.Exists("profile/Options")); // the old layout is only read
}

TEST(CRProfilePaths, OneTokenMapServesEveryCallerAndCopy) {
    TcrProfilePaths paths;
    paths.Init(TFilePath(u"/p/root"), TFileSeg(u"Default"));
    const TcrProfilePaths copy = paths;
    std::vector<std::future<std::shared_ptr<ITokenMap>>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return paths.Tokens(); }));
    const auto first = copy.Tokens();
    ASSERT_NE(first, nullptr);
    for (auto& call : calls)
        EXPECT_EQ(call.get(), first);
    EXPECT_EQ(first->ToTokenized(u"/p/root/Resources/Videos/a.mp4"), u"<videos>a.mp4");
}

} // namespace
