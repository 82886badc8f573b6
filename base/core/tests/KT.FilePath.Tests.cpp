#include "base/core/KT.Exceptions.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

struct TPathCase {
    std::u16string Path, Expected;
};

TEST(KTFilePathNormalForm, OneTextPerPath) {
    for (auto& c : std::vector<TPathCase>{{u"", u""},
                                          {u"/a//b/./c/", u"/a/b/c/"},
                                          {u"a/./b", u"a/b"},
                                          {u".", u"."},
                                          {u"./", u"."},
                                          {u"./.", u"."},
                                          {u"./a", u"a"},
                                          {u"/", u"/"},
                                          {u"//srv//x", u"/srv/x"},
                                          {u"a/../b", u"a/../b"},
                                          {u" x ", u" x "},
                                          {u"a\\b", u"a\\b"}})
        EXPECT_EQ(TFilePath(c.Path).Text(), c.Expected) << U8(c.Path);
}

TEST(KTFilePathNormalForm, TakesANormalTextWithoutRebuildingIt) {
    std::u16string text = u"/a/long/enough/path/that/is/not/inline/file.txt";
    const char16_t* storage = text.data();
    const TFilePath path(std::move(text));
    EXPECT_EQ(path.Text().data(), storage);
}

TEST(KTFilePathConversions, TextSegmentsAndExtensions) {
    const TFilePath path = u"/a//b";
    const std::u16string& text = path;
    EXPECT_EQ(text, u"/a/b");
    const TFileSeg segment = path;
    EXPECT_EQ(segment.Value, u"/a/b");
    const TFilePath fromSegment = TFileSeg(u"x//y");
    EXPECT_EQ(fromSegment.Text(), u"x/y");
    EXPECT_EQ(TFileSeg(u"x//y").Value, u"x//y"); // segments are never normalised
    EXPECT_EQ(FileExtTmp().Value, u".tmp");
    EXPECT_EQ(FileExtDb().Value, u".db");
    EXPECT_EQ(FileSegAny().Value, u"*");
    EXPECT_EQ(FileSegAnyFile().Value, u"*.*");
    EXPECT_EQ(MakeFileSeg(u"Client (3)", TFileExt(u".lck")).Value, u"Client (3).lck");
    EXPECT_EQ(MakeFileSeg(TFileSeg(u"a"), TFileExt(u"db")).Value, u"a.db");
}

TEST(KTFilePathCompare, HostPathsCompareExactlyAndIgnoreOneTrailingDelimiter) {
    EXPECT_TRUE(TFilePath(u"/a/") == TFilePath(u"/a"));
    EXPECT_TRUE(TFilePath(u"/a/") == u"/a");
    EXPECT_TRUE(u"a" == TFilePath(u"./a/"));
    EXPECT_FALSE(TFilePath(u"/") == TFilePath(u""));
    EXPECT_TRUE(TFilePath(u"/A/B") != TFilePath(u"/a/b"));
    EXPECT_TRUE(TFilePath(u"/A/B").Equals(u"/a/b", TStrFold::Unicode));
    EXPECT_TRUE(TFilePath(u"/A/B").Equals(u"/a/b", TStrFold::Ascii));
    EXPECT_FALSE(TFilePath(u"/Ä").Equals(u"/ä", TStrFold::Ascii));
    EXPECT_TRUE(TFilePath(u"/Ä").Equals(u"/ä", TStrFold::Unicode));
}

TEST(KTFilePathJoin, AppendsTheRightOperandWithOneDelimiter) {
    const TFilePath a = u"/a";
    EXPECT_EQ((a / u"").Text(), u"/a");
    EXPECT_EQ((TFilePath() / a).Text(), u"/a");
    EXPECT_EQ((TFilePath(u"/a/") / u"/b").Text(), u"/a/b");
    EXPECT_EQ((a / u"b//c/").Text(), u"/a/b/c/");
    EXPECT_EQ((a / TFileSeg(u"*.*")).Text(), u"/a/*.*");
    EXPECT_EQ((TFileSeg(u"x") / TFilePath(u"y")).Text(), u"x/y");
    EXPECT_EQ((a + u"b").Text(), u"/a/b"); // + between a path and a text joins
    EXPECT_EQ((u"x" + TFilePath(u"y")).Text(), u"x/y");
    EXPECT_EQ((a + std::u16string(u"b")).Text(), u"/a/b");
    EXPECT_EQ(a.Add(u"b").Text(), u"/a/b");
    EXPECT_EQ(TFilePath::FromSegments({u"/r", u"", u"s/", u"t"}).Text(), u"/r/s/t");
    EXPECT_EQ(TFilePath::FromSegments(std::vector<std::u16string>{u"x", u".", u"y"}).Text(), u"x/y");
    // Joining does not confine: ".." and absolute parts pass through as written.
    EXPECT_EQ((a / u"../x").Text(), u"/a/../x");
}

TEST(KTFilePathJoin, AppendsExtensionsWithExactlyOneDot) {
    EXPECT_EQ((TFilePath(u"a") + TFileExt(u"txt")).Text(), u"a.txt");
    EXPECT_EQ((TFilePath(u"a") + TFileExt(u".txt")).Text(), u"a.txt");
    EXPECT_EQ((TFilePath(u"a.") + TFileExt(u"txt")).Text(), u"a.txt");
    EXPECT_EQ((TFilePath(u"a.") + TFileExt(u".txt")).Text(), u"a..txt");
    EXPECT_EQ((TFilePath(u"a") + TFileExt()).Text(), u"a");
    EXPECT_EQ((TFilePath(u"/d/report") + TExtension::pdf).Text(), u"/d/report.pdf");
    EXPECT_THROW(TFilePath(u"a") + TExtension::Unknown, EInvalidArgumentException);
}

TEST(KTFilePathParts, ParentCutsTheLastSegment) {
    for (auto& c : std::vector<TPathCase>{{u"/a/b/", u"/a"},
                                          {u"/a/b", u"/a"},
                                          {u"/a", u"/"},
                                          {u"/", u"/"},
                                          {u"a", u""},
                                          {u"..", u""},
                                          {u"a/..", u"a"},
                                          {u"a/b", u"a"},
                                          {u"", u""},
                                          {u"  ", u"  "}})
        EXPECT_EQ(TFilePath(c.Path).Parent().Text(), c.Expected) << U8(c.Path);
}

TEST(KTFilePathParts, DirIsTheFolderOfAFile) {
    for (auto& c : std::vector<TPathCase>{{u"/a/b.txt", u"/a/"},
                                          {u"b.txt", u""},
                                          {u"/a/b/", u"/a/b/"},
                                          {u"/", u"/"},
                                          {u"/x", u"/"},
                                          {u"a/..", u"a/.."},
                                          {u".", u"."},
                                          {u"", u""},
                                          {u" ", u" "}})
        EXPECT_EQ(TFilePath(c.Path).Dir().Text(), c.Expected) << U8(c.Path);
}

TEST(KTFilePathParts, NamesStemsAndExtensions) {
    struct TCase {
        std::u16string Path, FileName, Stem, Extension;
    };
    for (auto& c : std::vector<TCase>{{u"/d/a.b.c", u"a.b.c", u"a.b", u".c"},
                                      {u".gitignore", u".gitignore", u".gitignore", u".gitignore"},
                                      {u"a.", u"a.", u"a", u"."},
                                      {u"/d.x/name", u"name", u"name", u""},
                                      {u"/d/", u"", u"", u""},
                                      {u"C:a.txt", u"C:a.txt", u"C:a", u".txt"}}) {
        const TFilePath path(c.Path);
        EXPECT_EQ(path.FileName(), c.FileName) << U8(c.Path);
        EXPECT_EQ(path.Stem(), c.Stem) << U8(c.Path);
        EXPECT_EQ(path.Extension(), c.Extension) << U8(c.Path);
    }
    EXPECT_EQ(TFilePath(u"/x/REPORT.PDF").ExtensionKind(), TExtension::pdf);
    EXPECT_EQ(TFilePath(u"/x/a.doc").ExtensionKind(), TExtension::Unknown);
}

TEST(KTFilePathParts, RootSegmentsAndDepth) {
    struct TCase {
        std::u16string Path, Root;
        std::vector<std::u16string> Segments;
    };
    for (auto& c : std::vector<TCase>{{u"/a/b/", u"/", {u"a", u"b"}},
                                      {u"a/../b", u"", {u"a", u"..", u"b"}},
                                      {u"/", u"/", {}},
                                      {u"", u"", {}},
                                      {u"C:\\x", u"", {u"C:\\x"}}}) {
        const TFilePath path(c.Path);
        EXPECT_EQ(path.Root().Text(), c.Root) << U8(c.Path);
        EXPECT_EQ(path.Segments(), c.Segments) << U8(c.Path);
        EXPECT_EQ(path.Depth(), static_cast<int32_t>(c.Segments.size())) << U8(c.Path);
    }
}

TEST(KTFilePathWindowsForm, ConvertsBetweenStoredAndHostForms) {
    EXPECT_EQ(TFilePath(u"C:\\a\\b").ToUnix(), u"C:/a/b");
    EXPECT_EQ(TFilePath(u"D:\\Music").ToUnix(true), u"/d/Music");
    EXPECT_EQ(TFilePath(u"C:").ToUnix(true), u"/c");
    EXPECT_EQ(TFilePath(u"\\\\srv\\sh\\x").ToUnix(), u"\\\\srv\\sh\\x");
    EXPECT_EQ(TFilePath(u"/home/x/a/").ToWindows(), u"\\home\\x\\a\\");
    EXPECT_EQ(TFilePath(u"sub\\.\\file.mp4").ToWindows(), u"sub\\file.mp4");
    EXPECT_EQ(TFilePath::FromWindows(u"<videos>sub\\file.mp4").Text(), u"<videos>sub/file.mp4");
    EXPECT_EQ(TFilePath::FromWindows(u"C:/a\\\\b\\").Text(), u"C:/a/b/");
    EXPECT_EQ(TFilePath::FromWindows(u"\\rooted\\x").Text(), u"/rooted/x");
    EXPECT_EQ(TFilePath::FromWindows(u"\\\\srv\\sh").Text(), u"\\\\srv\\sh");
    EXPECT_EQ(TFilePath::FromWindows(u"a\\..\\b").ToWindows(), u"a\\..\\b");
}

TEST(KTFilePathExtensions, TestsAndReplacements) {
    const TFilePath file = u"/d/a.txt";
    EXPECT_TRUE(file.HasExtension());
    EXPECT_FALSE(TFilePath(u"/d.x/a").HasExtension());
    EXPECT_TRUE(file.HasExtension(TFileExt()));
    EXPECT_TRUE(file.HasExtension(TFileExt(u".TXT")));
    EXPECT_FALSE(file.HasExtension(TFileExt(u".csv")));
    EXPECT_TRUE(file.HasExtension(TExtension::txt));
    EXPECT_TRUE(file.HasExtension(TExtensionSet{TExtension::csv, TExtension::txt}));
    EXPECT_FALSE(file.HasExtension(TExtensionSet{TExtension::csv}));

    EXPECT_EQ(file.WithExtension(u"csv").Text(), u"/d/a.csv");
    EXPECT_EQ(file.WithExtension(TFileExt(u".db")).Text(), u"/d/a.db");
    EXPECT_EQ(file.WithExtension(TExtension::rtf).Text(), u"/d/a.rtf");
    EXPECT_EQ(file.WithExtension(u"").Text(), u"/d/a");
    EXPECT_EQ(TFilePath(u"/d.x/a").WithExtension(u".txt").Text(), u"/d.x/a.txt");
    EXPECT_EQ(file.RemoveExtension().Text(), u"/d/a");
    EXPECT_EQ(file.EnsureExtension(u".TXT").Text(), u"/d/a.txt");
    EXPECT_EQ(file.EnsureExtension(TFileExt(u"csv")).Text(), u"/d/a.txt.csv");
    EXPECT_EQ(TFilePath(u"a").EnsureExtension(TExtension::pdf).Text(), u"a.pdf");
    EXPECT_THROW(file.WithExtension(TExtension::Unknown), EInvalidArgumentException);
    EXPECT_THROW(file.EnsureExtension(TExtension::Unknown), EInvalidArgumentException);
}

TEST(KTFilePathPrefix, StartsWithComparesRootsAndWholeSegments) {
    struct TCase {
        std::u16string Path, Other;
        bool Starts;
    };
    for (auto& c : std::vector<TCase>{{u"/a/b", u"/a", true},
                                      {u"/a/b", u"/a/", true},
                                      {u"/ab", u"/a", false},
                                      {u"/x", u"/", true},
                                      {u"a/b", u"", true},
                                      {u"/a", u"", false},
                                      {u"/a", u"a", false},
                                      {u"/a", u"/a/b", false},
                                      {u"/A/b", u"/a", false},
                                      // By text: ".." is not resolved, so this is no confinement test.
                                      {u"/a/../b", u"/a", true}})
        EXPECT_EQ(TFilePath(c.Path).StartsWith(c.Other), c.Starts) << U8(c.Path) << " / " << U8(c.Other);
}

TEST(KTFilePathPrefix, EndsWithComparesTrailingSegments) {
    const TFilePath path = u"/a/b/c";
    EXPECT_TRUE(path.EndsWith(u"b/c"));
    EXPECT_TRUE(path.EndsWith(u"/b/c")); // roots are not compared
    EXPECT_TRUE(path.EndsWith(u""));
    EXPECT_FALSE(path.EndsWith(u"x/c"));
    EXPECT_FALSE(path.EndsWith(u"B/c"));
    EXPECT_FALSE(TFilePath(u"c").EndsWith(u"b/c"));
}

TEST(KTFilePathRelative, RelativeToNeedsAWholeSegmentPrefix) {
    EXPECT_EQ(TFilePath(u"/ab/c").RelativeTo(u"/a").Text(), u"/ab/c");
    EXPECT_EQ(TFilePath(u"/a").RelativeTo(u"/a/").Text(), u".");
    EXPECT_EQ(TFilePath(u"/a/b/c").RelativeTo(u"/a/").Text(), u"b/c");
    EXPECT_EQ(TFilePath(u"/a/b/c").RelativeTo(u"/").Text(), u"a/b/c");
    TFilePath relative;
    EXPECT_TRUE(TFilePath(u"/a/b").TryRelativeTo(u"/a", relative));
    EXPECT_EQ(relative.Text(), u"b");
    EXPECT_FALSE(TFilePath(u"/A/b").TryRelativeTo(u"/a", relative));
    EXPECT_EQ(relative.Text(), u"/A/b");
    // The empty path is the current folder: no prefix of a rooted path, as StartsWith has it.
    EXPECT_FALSE(TFilePath(u"/a").TryRelativeTo(TFilePath(), relative));
    EXPECT_EQ(relative.Text(), u"/a");
    EXPECT_FALSE(TFilePath(u"/a").StartsWith(TFilePath()));
    EXPECT_TRUE(TFilePath(u"a/b").TryRelativeTo(TFilePath(), relative));
    EXPECT_EQ(relative.Text(), u"a/b");
}

TEST(KTFilePathDerived, AsDirAndWithFileName) {
    EXPECT_EQ(TFilePath().AsDir().Text(), u"");
    EXPECT_EQ(TFilePath(u"  ").AsDir().Text(), u"  ");
    EXPECT_EQ(TFilePath(u"a").AsDir().Text(), u"a/");
    EXPECT_EQ(TFilePath(u"/").AsDir().Text(), u"/");
    EXPECT_EQ(TFilePath(u"/a/").AsDir().Text(), u"/a/");
    EXPECT_EQ(TFilePath(u"/a/b.txt").WithFileName(u"c.txt").Text(), u"/a/c.txt");
    EXPECT_EQ(TFilePath(u"b.txt").WithFileName(u"c.txt").Text(), u"c.txt");
}

TEST(KTFilePathDerived, OnlyToAbsoluteResolvesDotDot) {
    const TFilePath path = u"x/../y";
    EXPECT_EQ(path.Parent().Text(), u"x/..");
    EXPECT_EQ(path.ToAbsolute(u"/base").Text(), u"/base/y");
    EXPECT_EQ(TFilePath(u"/abs/../z").ToAbsolute(u"/base").Text(), u"/z");
    const std::u16string cwd = KTStr::FromUTF8(std::filesystem::current_path().string());
    EXPECT_EQ(path.ToAbsolute().Text(), TFilePath(cwd + u"/y").Text());
    EXPECT_EQ(TFilePath().ToAbsolute().Text(), u"");
}

} // namespace
