#include "base/profile/CR.TokenPath.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const TFilePath Root(u"/P/Resources/");

bool FoldingVolume(const TFilePath&) {
    return false;
}

// Makes the case probe answer "folds case" for one scope.
class TFoldingVolumeScope {
public:
    TFoldingVolumeScope() : FOld(CRTokenPathDetail::SetCaseProbe(FoldingVolume)) {}
    ~TFoldingVolumeScope() { CRTokenPathDetail::SetCaseProbe(FOld); }
    TFoldingVolumeScope(const TFoldingVolumeScope&) = delete;
    TFoldingVolumeScope& operator=(const TFoldingVolumeScope&) = delete;

private:
    TCaseProbe FOld;
};

} // namespace

TEST(CRTokenPath, TokenTableComesFromTheFolderTemplates) {
    struct TCase {
        TcrResource Kind;
        const char16_t* Dir;
        const char16_t* Token;
        const char16_t* Prefix;
    };
    const TCase cases[] = {
        {TcrResource::Video, u"Videos", u"<videos>", u"<video"},
        {TcrResource::Image, u"Images", u"<images>", u"<image"},
        {TcrResource::Audio, u"Audio", u"<audio>", u"<audio"},
        {TcrResource::Presentation, u"Presentations", u"<presentations>", u"<presentations>"},
        {TcrResource::Theme, u"Themes", u"<themes>", u"<themes>"},
        {TcrResource::Schedule, u"Schedules", u"<schedules>", u"<schedules>"},
        {TcrResource::Media, u"SharedMedia", u"<media>", u"<media>"},
        {TcrResource::None, u"", u"", u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        const TTokenEntry& entry = ResourceTokenEntry(c.Kind);
        EXPECT_EQ(entry.Dir.Value, c.Dir);
        EXPECT_EQ(entry.Token.Value, c.Token);
        EXPECT_EQ(ResourceTokenPrefix(c.Kind), c.Prefix);
    }
}

TEST(CRTokenPath, RoundTripBetweenHostPathsAndStoredTexts) {
    const auto map = NewTokenMap(Root);
    struct TCase {
        const char16_t* Host;
        const char16_t* Stored;
    };
    const TCase cases[] = {
        {u"/P/Resources/Videos/Easter/intro.mp4", u"<videos>Easter\\intro.mp4"},
        {u"/P/Resources/Videos", u"<videos>."},
        {u"/P/Resources/Videos/Easter/", u"<videos>Easter\\"},
        {u"/P/Resources/Images/a b/c.png", u"<images>a b\\c.png"},
        {u"/P/Resources/Audio/x.mp3", u"<audio>x.mp3"},
        {u"/P/Resources/Presentations/p.crp", u"<presentations>p.crp"},
        {u"/P/Resources/Themes/t", u"<themes>t"},
        {u"/P/Resources/Schedules/s", u"<schedules>s"},
        {u"/P/Resources/SharedMedia/x.png", u"<media>x.png"},
        // Outside the resource folders: stored as given, read back as given.
        {u"/P/Resources/Videos2/a.mp4", u"/P/Resources/Videos2/a.mp4"},
        {u"/home/me/Music/song.mp3", u"/home/me/Music/song.mp3"},
        // A "\" in a host name would read back as a delimiter: kept as an ordinary path.
        {u"/P/Resources/Videos/a\\b.mp4", u"/P/Resources/Videos/a\\b.mp4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(KTStr::ToUTF8(c.Host));
        EXPECT_EQ(map->ToTokenized(c.Host), c.Stored);
        EXPECT_EQ(map->FromTokenized(c.Stored), TFilePath(c.Host));
        EXPECT_EQ(map->ToTokenized(map->FromTokenized(c.Stored).Text()), c.Stored);
        EXPECT_EQ(map->ToTokenPath(c.Stored).ToTokenized(), c.Stored);
    }
}

TEST(CRTokenPath, ReadingAcceptsOldTokensAnyCaseAndAnyDelimiters) {
    const auto map = NewTokenMap(Root);
    for (const char16_t* stored :
         {u"<VideoResourcesDir>\\Easter/intro.mp4", u"<VIDEOS>Easter\\intro.mp4",
          u"<videoresourcesdir>//Easter\\\\/intro.mp4", u"<videos>/Easter//intro.mp4"}) {
        SCOPED_TRACE(KTStr::ToUTF8(stored));
        EXPECT_EQ(map->FromTokenized(stored).Text(), u"/P/Resources/Videos/Easter/intro.mp4");
        EXPECT_EQ(map->ToTokenPath(stored).ToTokenized(), u"<videos>Easter\\intro.mp4");
        EXPECT_EQ(map->FromTokenizedToRelDir(stored).Text(), u"Easter/");
    }
}

TEST(CRTokenPath, TextsThatAreNeitherPassUnchanged) {
    const auto map = NewTokenMap(Root);
    EXPECT_EQ(map->FromTokenized(u"<other>a.mp4").Text(), u"<other>a.mp4");
    EXPECT_EQ(map->ToTokenized(u"<videos>a.mp4"), u"<videos>a.mp4");
    EXPECT_EQ(map->ToTokenized(u"/elsewhere//a/./b"), u"/elsewhere//a/./b"); // character for character
    EXPECT_FALSE(map->IsInResourceArea(u""));
    EXPECT_FALSE(map->IsInResourceArea(u"   "));
    EXPECT_FALSE(map->IsInResourceArea(u"<videos>a.mp4"));
    EXPECT_TRUE(map->IsInResourceArea(u"/P/Resources/Audio"));
    const TTokenPath none = map->ToTokenPath(u"/elsewhere/a.mp4");
    EXPECT_EQ(none.Resource(), TcrResource::None);
    EXPECT_EQ(none.ToAbsolute().Text(), u"/elsewhere/a.mp4");
    EXPECT_EQ(none.ToTokenized(), u"/elsewhere/a.mp4");
}

// A stored path never resolves outside its resource folder, whatever a database holds.
TEST(CRTokenPath, StoredPathsThatLeaveTheirFolderAreRefused) {
    const auto map = NewTokenMap(Root);
    for (const char16_t* stored :
         {u"<videos>..\\..\\etc\\passwd", u"<videos>..", u"<images>a/../../x.png", u"<media>a\\..\\..",
          u"<VideoResourcesDir>/../x", u"<videos>C:\\Windows\\x", u"<audio>c:x.mp3", u"<themes>\\\\..\\x"}) {
        SCOPED_TRACE(KTStr::ToUTF8(stored));
        TTokenPath path;
        EXPECT_FALSE(TTokenPath::TryFromTokenized(Root, stored, path));
        EXPECT_EQ(path, TTokenPath());
        EXPECT_EQ(map->ToTokenPath(stored).Resource(), TcrResource::None);
        EXPECT_FALSE(map->FromTokenized(stored).StartsWith(Root));
    }
    // Host paths that climb out by ".." are not inside the area either.
    EXPECT_FALSE(map->IsInResourceArea(u"/P/Resources/Videos/../../secret"));
    EXPECT_EQ(map->ToTokenized(u"/P/Resources/Videos/a/../../../x"), u"/P/Resources/Videos/a/../../../x");
    // A name that merely contains dots stays a name.
    EXPECT_EQ(map->FromTokenized(u"<videos>..a\\b..").Text(), u"/P/Resources/Videos/..a/b..");
}

TEST(CRTokenPath, OperatorsKeepKindAndRootAndStayInside) {
    const TTokenPath folder = TTokenPath::From(TcrResource::Video, Root);
    EXPECT_EQ(folder.ToTokenized(), u"<videos>.");
    const TTokenPath file = folder / TFilePath(u"Easter") + TFileExt(u".mp4");
    EXPECT_EQ(file.Resource(), TcrResource::Video);
    EXPECT_EQ(file.Root(), Root);
    EXPECT_EQ(file.Path().Text(), u"Easter.mp4");
    EXPECT_EQ(file.ToTokenized(), u"<videos>Easter.mp4");
    const TTokenPath nested = folder / TFileSeg(u"a\\b") / TFilePath(u"c.mp4");
    EXPECT_EQ(nested.ToTokenized(), u"<videos>a\\b\\c.mp4");
    EXPECT_EQ(nested.RelDir().Text(), u"a/b/");
    EXPECT_EQ(nested.TokenizedDir(), u"<videos>a\\b\\");
    EXPECT_EQ(nested.AbsoluteDir().Text(), u"/P/Resources/Videos/a/b/");
    EXPECT_EQ(nested.FileName().Text(), u"c.mp4");
    EXPECT_EQ((folder / TFilePath(u"x.mp4")).TokenizedDir(), u"<videos>.");
    EXPECT_EQ((folder / TFilePath(u"dir/")).FileName().Text(), u"");

    EXPECT_THROW(folder / TFilePath(u"../Images/x.png"), EInvalidArgumentException);
    EXPECT_THROW(nested / TFilePath(u"..\\..\\..\\x"), EInvalidArgumentException);
    EXPECT_THROW(folder / TFilePath(u"/etc/passwd"), EInvalidArgumentException);
    EXPECT_THROW(folder / TFileSeg(u"C:\\x"), EInvalidArgumentException);
    const TTokenPath none = TTokenPath::From(TcrResource::None, Root) / TFilePath(u"/elsewhere/../x");
    EXPECT_EQ(none.ToTokenized(), u"/elsewhere/../x");
}

TEST(CRTokenPath, CaseFoldedMatchOnlyWhereTheVolumeFoldsCase) {
    const auto map = NewTokenMap(Root);
    // The root does not exist: the probe answers "exact case".
    EXPECT_FALSE(map->IsInResourceArea(u"/p/resources/videos/a.mp4"));
    TFoldingVolumeScope folding;
    EXPECT_EQ(map->ToTokenized(u"/p/resources/videos/Intro.MP4"), u"<videos>Intro.MP4");
    EXPECT_EQ(map->ToTokenized(u"/P/RESOURCES/SHAREDMEDIA"), u"<media>.");
    EXPECT_EQ(map->ToTokenized(u"/p/resources/videos2/a.mp4"), u"/p/resources/videos2/a.mp4");
}

TEST(CRTokenPath, RealCaseSensitiveRootGetsNoFoldedMatch) {
    TTestTempFolder tree;
    ASSERT_TRUE(tree.Valid());
    tree.MakeFolder("Resources/Videos");
    const auto map = NewTokenMap(TFilePath(tree.At16("Resources")));
    EXPECT_TRUE(map->IsInResourceArea(tree.At16("Resources/Videos/a.mp4")));
    EXPECT_FALSE(map->IsInResourceArea(tree.At16("resources/videos/a.mp4")));
}

TEST(CRTokenPath, HostPathTakesExistingNamesThatDifferInCase) {
    TTestTempFolder tree;
    ASSERT_TRUE(tree.Valid());
    tree.Write("Resources/videos/Easter/Intro.MP4", "x");
    const auto map = NewTokenMap(TFilePath(tree.At16("Resources")));
    EXPECT_EQ(map->FromTokenized(u"<videos>easter\\intro.mp4").Text(),
              tree.At16("Resources/videos/Easter/Intro.MP4"));
    EXPECT_EQ(map->FromTokenized(u"<videos>EASTER\\").Text(), tree.At16("Resources/videos/Easter/"));
    // Names past the first one without a match stay as stored.
    EXPECT_EQ(map->FromTokenized(u"<videos>easter\\New\\a.mp4").Text(),
              tree.At16("Resources/videos/Easter/New/a.mp4"));
    // The exact name wins when it exists.
    tree.Write("Resources/videos/Easter/intro.mp4", "y");
    EXPECT_EQ(map->FromTokenized(u"<videos>Easter\\intro.mp4").Text(),
              tree.At16("Resources/videos/Easter/intro.mp4"));
}

TEST(CRTokenPath, ExpandTokenPathGivesTheCanonicalStoredText) {
    struct TCase {
        const char16_t* Value;
        const char16_t* Expanded;
    };
    const TCase cases[] = {
        {u"<VideoResourcesDir>//Easter\\intro.mp4", u"<videos>Easter\\intro.mp4"},
        {u"<ImageResourcesDir>/a//b.png", u"<images>a\\b.png"},
        {u"<AUDIO>x/", u"<audio>x\\"},
        {u"<media>", u"<media>"},
        {u"<other>a//b", u"<other>a//b"},
        {u"C:\\x//y", u"C:\\x//y"},
        {u"", u""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandTokenPath(c.Value), c.Expanded) << KTStr::ToUTF8(c.Value);
    EXPECT_TRUE(SameTokenPath(u"<ImageResourcesDir>/a//b.png", u"<IMAGES>a\\b.png"));
    EXPECT_FALSE(SameTokenPath(u"<images>A\\b.png", u"<images>a\\b.png"));
}

TEST(CRTokenPath, StripResourceTokenAndSplitSegments) {
    TcrResource kind = TcrResource::Video;
    std::u16string rest = u"x";
    EXPECT_TRUE(TryStripResourceToken(u"<ThEmEs>a\\b", kind, rest));
    EXPECT_EQ(kind, TcrResource::Theme);
    EXPECT_EQ(rest, u"a\\b");
    EXPECT_TRUE(TryStripResourceToken(u"<AudioResourcesDir>", kind, rest));
    EXPECT_EQ(kind, TcrResource::Audio);
    EXPECT_EQ(rest, u"");
    EXPECT_FALSE(TryStripResourceToken(u"<video>a", kind, rest));
    EXPECT_EQ(kind, TcrResource::None);
    EXPECT_EQ(rest, u"");

    bool endsWithDelimiter = false;
    EXPECT_EQ(SplitPathSegments(u"\\a//b\\c\\", endsWithDelimiter),
              (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_TRUE(endsWithDelimiter);
    EXPECT_EQ(SplitPathSegments(u"a/b", endsWithDelimiter), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_FALSE(endsWithDelimiter);
    EXPECT_TRUE(SplitPathSegments(u"//", endsWithDelimiter).empty());
    EXPECT_FALSE(endsWithDelimiter);
}
