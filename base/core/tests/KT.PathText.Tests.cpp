#include "base/core/KT.Exceptions.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Utf8.h"

#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using enum TPathEncoding;

std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

TEST(KTPathTextEncoding, HostIsPosixAndBadValuesRaise) {
    EXPECT_EQ(KTStr::ResolveEncoding(Host), Posix);
    EXPECT_EQ(KTStr::ResolveEncoding(Windows), Windows);
    EXPECT_TRUE(KTStr::IsEncodingDelim(u'/', Host));
    EXPECT_FALSE(KTStr::IsEncodingDelim(u'\\', Host));
    EXPECT_TRUE(KTStr::IsEncodingDelim(u'\\', Windows));
    EXPECT_TRUE(KTStr::IsEncodingDelim(u'/', Windows));
    EXPECT_EQ(KTStr::DefaultDelim(Host), u'/');
    EXPECT_EQ(KTStr::DefaultDelim(Windows), u'\\');
    const auto bad = static_cast<TPathEncoding>(7);
    EXPECT_THROW(KTStr::ResolveEncoding(bad), EUnhandledCaseException);
    EXPECT_THROW(KTStr::IsEncodingDelim(u'/', bad), EUnhandledCaseException);
    EXPECT_THROW(NormalizePath(u"a", bad), EUnhandledCaseException);
}

TEST(KTPathTextRoot, SplitsDriveUncAndLeadingDelimiter) {
    struct TCase {
        std::u16string Path;
        TPathEncoding Encoding;
        std::u16string Root, Rest;
    };
    for (auto& c : std::vector<TCase>{{u"", Windows, u"", u""},
                                      {u"C:\\x\\y", Windows, u"C:\\", u"x\\y"},
                                      {u"C:x", Windows, u"C:", u"x"},
                                      {u"C:", Windows, u"C:", u""},
                                      {u"\\\\srv\\share\\x", Windows, u"\\\\srv\\share\\", u"x"},
                                      {u"//srv/share", Windows, u"//srv/share", u""},
                                      {u"\\\\srv", Windows, u"\\\\srv", u""},
                                      {u"\\x", Windows, u"\\", u"x"},
                                      {u"x\\y", Windows, u"", u"x\\y"},
                                      {u"/home/x", Host, u"/", u"home/x"},
                                      {u"C:/x", Host, u"", u"C:/x"},
                                      {u"\\x", Host, u"", u"\\x"},
                                      {u"//srv/share", Posix, u"/", u"/srv/share"}}) {
        std::u16string root = u"?", rest = u"?";
        SplitRoot(c.Path, root, rest, c.Encoding);
        EXPECT_EQ(root, c.Root) << U8(c.Path);
        EXPECT_EQ(rest, c.Rest) << U8(c.Path);
    }
    std::u16string root, rest;
    EXPECT_FALSE(SplitDriveOrUNC(u"\\x", Windows, root, rest));
    EXPECT_EQ(RootOf(u"/a/b"), u"/");
    EXPECT_EQ(RootOf(u"a/b"), u"");
    EXPECT_EQ(RootOf(u"C:\\x"), u"");
}

TEST(KTPathTextTrim, KeepsTheDelimiterOfARoot) {
    struct TCase {
        std::u16string Path;
        TPathEncoding Encoding;
        int32_t Length;
    };
    for (auto& c : std::vector<TCase>{{u"", Windows, 0},
                                      {u"C:\\", Windows, 3},
                                      {u"\\", Windows, 1},
                                      {u"\\\\srv\\share\\", Windows, 12},
                                      {u"C:\\a\\", Windows, 4},
                                      {u"a/", Windows, 1},
                                      {u"/", Host, 1},
                                      {u"/a/", Host, 2},
                                      {u"a\\", Host, 2},
                                      {u"C:/", Host, 2}})
        EXPECT_EQ(TrimmedPathLength(c.Path, c.Encoding), c.Length) << U8(c.Path);
}

TEST(KTPathTextCompare, IgnoresOneTrailingDelimiterAndFoldsAsAsked) {
    EXPECT_TRUE(SamePath(u"/x/a/", u"/X/A", TStrFold::Unicode));
    EXPECT_TRUE(SamePath(u"/x/a/", u"/X/A", TStrFold::Ascii));
    EXPECT_FALSE(SamePath(u"/x/a/", u"/X/A", TStrFold::None));
    EXPECT_TRUE(SamePath(u"/x/a/", u"/x/a", HostPathFold));
    EXPECT_FALSE(SamePath(u"/x/a//", u"/x/a", HostPathFold));
    EXPECT_FALSE(SamePath(u"/", u"", HostPathFold));
    EXPECT_FALSE(SamePath(u"a\\", u"a", HostPathFold)); // "\" is a name character on the host
    EXPECT_EQ(ComparePath(u"/a/", u"/a", HostPathFold), 0);
    EXPECT_LT(ComparePath(u"/a", u"/b/", HostPathFold), 0);
    EXPECT_GT(ComparePath(u"/ab", u"/a/", HostPathFold), 0);
}

TEST(KTPathTextNormalize, WindowsForm) {
    struct TCase {
        std::u16string Path;
        char16_t Delim;
        std::u16string Normal;
    };
    for (auto& c : std::vector<TCase>{{u"", 0, u""},
                                      {u"C:/a\\\\b/", 0, u"C:\\a\\b\\"},
                                      {u"a//b/./c/", 0, u"a\\b\\c\\"},
                                      {u"..\\a", 0, u"..\\a"},
                                      {u"./", 0, u"."},
                                      {u".\\.", 0, u"."},
                                      {u".\\a", 0, u"a"},
                                      {u"\\\\srv\\\\share", 0, u"\\\\srv\\share"},
                                      {u"//srv/sh//x", 0, u"\\\\srv\\sh\\x"},
                                      {u"\\\\srv\\sh\\x", u'/', u"\\\\srv\\sh\\x"},
                                      {u"/", 0, u"\\"},
                                      {u"C:/", 0, u"C:\\"},
                                      {u"C:\\a\\b", u'/', u"C:/a/b"},
                                      {u"a\\..\\b", 0, u"a\\..\\b"},
                                      {u" x ", 0, u" x "}})
        EXPECT_EQ(NormalizePath(c.Path, Windows, c.Delim), c.Normal) << U8(c.Path);
}

TEST(KTPathTextNormalize, HostForm) {
    struct TCase {
        std::u16string Path, Normal;
    };
    for (auto& c : std::vector<TCase>{{u"C:/a\\\\b/", u"C:/a\\\\b/"},
                                      {u"/a//b/./c/", u"/a/b/c/"},
                                      {u"//srv//x", u"/srv/x"},
                                      {u"///", u"/"},
                                      {u"./", u"."},
                                      {u"./.", u"."},
                                      {u"a/../b", u"a/../b"},
                                      {u"a\\b", u"a\\b"},
                                      {u"/.", u"/"}})
        EXPECT_EQ(NormalizePath(c.Path), c.Normal) << U8(c.Path);
}

TEST(KTPathTextNormalize, IsStableAndAgreesWithIsNormalPath) {
    static constexpr char16_t Alphabet[] = u"a./\\:C ";
    std::mt19937 random(7);
    for (auto encoding : {Host, Windows}) {
        for (int i = 0; i < 20000; ++i) {
            std::u16string path(random() % 9, u'a');
            for (auto& c : path)
                c = Alphabet[random() % 7];
            const std::u16string normal = NormalizePath(path, encoding);
            ASSERT_EQ(NormalizePath(normal, encoding), normal) << U8(path);
            ASSERT_TRUE(IsNormalPath(normal, encoding)) << U8(normal);
            // The shortcut makes "normal == path" hold for every path IsNormalPath accepts; the
            // other direction is what can fail.
            ASSERT_EQ(IsNormalPath(path, encoding), normal == path) << U8(path);
        }
    }
}

TEST(KTPathTextNormalize, RootsThatNormalizeToThemselvesAreNormal) {
    struct TCase {
        std::u16string Path;
        TPathEncoding Encoding;
        char16_t Delim;
        bool Normal;
    };
    for (auto& c : std::vector<TCase>{{u"/", Host, 0, true},
                                      {u"\\", Windows, 0, true},
                                      {u"/", Windows, 0, false},
                                      {u"/", Windows, u'/', true},
                                      {u"C:\\", Windows, 0, true},
                                      {u"C:/", Windows, 0, false},
                                      {u"C:", Windows, 0, true},
                                      {u"\\\\srv\\share\\", Windows, 0, true},
                                      {u"\\\\srv\\share", Windows, 0, true},
                                      {u"\\\\srv\\share\\a\\", Windows, 0, true},
                                      {u"\\\\srv\\\\share", Windows, 0, false},
                                      {u"//srv/share/", Windows, u'/', true},
                                      {u"a/", Windows, 0, false},
                                      {u"a\\/", Windows, 0, false},
                                      {u"//", Host, 0, false},
                                      {u"/a/", Host, 0, true}}) {
        EXPECT_EQ(IsNormalPath(c.Path, c.Encoding, c.Delim), c.Normal) << U8(c.Path);
        EXPECT_EQ(NormalizePath(c.Path, c.Encoding, c.Delim) == c.Path, c.Normal) << U8(c.Path);
    }
}

TEST(KTPathTextNormalize, SlashPathConvertsDrives) {
    EXPECT_EQ(ToSlashPath(u"C:\\a\\b", false), u"C:/a/b");
    EXPECT_EQ(ToSlashPath(u"C:\\a\\b", true), u"/c/a/b");
    EXPECT_EQ(ToSlashPath(u"D:\\Music", true), u"/d/Music");
    EXPECT_EQ(ToSlashPath(u"C:", true), u"/c");
    EXPECT_EQ(ToSlashPath(u"C:a", true), u"/c/a");
    EXPECT_EQ(ToSlashPath(u"\\\\srv\\sh\\x", true), u"\\\\srv\\sh\\x");
    EXPECT_EQ(ToSlashPath(u"1:\\x", true), u"1:/x");
}

TEST(KTPathTextJoin, InsertsOneDelimiterOfTheEncoding) {
    EXPECT_EQ(JoinPathParts({u"/a", u"b", u"", u"c/", u"/d"}), u"/a/b/c//d");
    EXPECT_EQ(JoinPathParts({u"a\\", u"b"}), u"a\\/b");
    EXPECT_EQ(JoinPathParts({u"a\\", u"b", u"c"}, Windows), u"a\\b\\c");
    EXPECT_EQ(JoinPathParts({u"C:\\a", u"\\b"}, Windows), u"C:\\a\\b");
    EXPECT_EQ(JoinPathParts({u"", u""}), u"");
    EXPECT_EQ(JoinPathParts(std::vector<std::u16string>{u"x", u"y"}), u"x/y");
}

TEST(KTPathTextRelative, IsRelativePathPerEncoding) {
    struct TCase {
        std::u16string Path;
        TPathEncoding Encoding;
        bool Relative;
    };
    for (auto& c : std::vector<TCase>{{u"  a\\b  ", Windows, true},
                                      {u"\\a", Windows, false},
                                      {u"C:\\a", Windows, false},
                                      {u"C:a", Windows, true},
                                      {u"C:", Windows, true},
                                      {u"a:b", Windows, true},
                                      {u"ab:c", Windows, false},
                                      {u"  ", Windows, false},
                                      {u"", Host, false},
                                      {u" \t", Host, false},
                                      {u"a/b", Host, true},
                                      {u"C:/a", Host, true},
                                      {u"\\a", Host, true},
                                      {u" /a", Host, true},
                                      {u"/a", Host, false}})
        EXPECT_EQ(IsRelativePath(c.Path, c.Encoding), c.Relative) << U8(c.Path);
}

TEST(KTPathTextRelative, MakeRelativePathNeedsAWholeSegmentPrefix) {
    struct TCase {
        std::u16string Base, Path;
        TStrFold Fold;
        TPathEncoding Encoding;
        bool Inside;
        std::u16string Relative;
    };
    for (auto& c : std::vector<TCase>{
             {u"/a/", u"/a/b/c", HostPathFold, Host, true, u"b/c"},
             {u"/a", u"/ab", HostPathFold, Host, false, u"/ab"},
             {u"/a", u"/a", HostPathFold, Host, true, u"."},
             {u"/a", u"/a/", HostPathFold, Host, true, u"."},
             {u"/", u"/a/b", HostPathFold, Host, true, u"a/b"},
             {u"/A", u"/a/b", HostPathFold, Host, false, u"/a/b"},
             {u"/A", u"/a/b", TStrFold::Unicode, Host, true, u"b"},
             {u"/a", u"/a\\b", HostPathFold, Host, false, u"/a\\b"},
             {u"C:\\a\\", u"C:\\a\\b\\c", HostPathFold, Windows, true, u"b\\c"},
             {u"C:\\a", u"C:\\ab", HostPathFold, Windows, false, u"C:\\ab"},
             // A root base keeps its delimiter; an empty base holds only
             // relative paths.
             {u"", u"/a", HostPathFold, Host, false, u"/a"},
             {u"", u"a/b", HostPathFold, Host, true, u"a/b"},
             {u"", u"", HostPathFold, Host, true, u"."},
             {u"/", u"", HostPathFold, Host, false, u""},
             {u"/", u"a", HostPathFold, Host, false, u"a"},
             {u"/", u"/", HostPathFold, Host, true, u"."},
             {u"", u"\\a", HostPathFold, Windows, false, u"\\a"},
             {u"", u"C:a", HostPathFold, Windows, false, u"C:a"},
             // Blanks only, or a ":" after the first name: no relative path.
             {u"", std::u16string(1, u'\0'), HostPathFold, Host, false, std::u16string(1, u'\0')},
             {u"", u" ", HostPathFold, Windows, false, u" "},
             {u"", u"x :\\a", HostPathFold, Windows, false, u"x :\\a"},
             {u"\\", u"\\a\\b", HostPathFold, Windows, true, u"a\\b"},
             {u"\\", u"C:\\a", HostPathFold, Windows, false, u"C:\\a"},
             {u"C:\\", u"C:\\a\\b", HostPathFold, Windows, true, u"a\\b"},
             {u"\\\\s\\sh\\", u"\\\\s\\sh\\x", HostPathFold, Windows, true, u"x"},
             // Doubled delimiters after the base: the rest is never rooted.
             {u"/x", u"/x//a", HostPathFold, Host, true, u"a"},
             {u"/x/", u"/x//a", HostPathFold, Host, true, u"a"},
             {u"/", u"//a", HostPathFold, Host, true, u"a"},
             {u"/x", u"/x//", HostPathFold, Host, true, u"."},
             {u"C:\\x", u"C:\\x\\/a", HostPathFold, Windows, true, u"a"}}) {
        std::u16string relative;
        EXPECT_EQ(MakeRelativePath(c.Base, c.Path, relative, c.Fold, c.Encoding), c.Inside) << U8(c.Path);
        EXPECT_EQ(relative, c.Relative) << U8(c.Path);
    }
    EXPECT_EQ(RelativePathFrom(u"/a", u"/a/b"), u"b");
    EXPECT_EQ(RelativePathFrom(u"/a", u"/c"), u"/c");
}

TEST(KTPathTextRelative, ExpandsAgainstTheCurrentFolderOrABase) {
    EXPECT_EQ(ExpandFullPath(u"/a/b/../c/./d/"), u"/a/c/d/");
    EXPECT_EQ(ExpandFullPath(u"/a/.."), u"/");
    EXPECT_EQ(ExpandFullPath(u"/../../x"), u"/x");
    EXPECT_EQ(ExpandFullPath(u""), u"");
    const std::u16string cwd = KTStr::FromUTF8(std::filesystem::current_path().string());
    EXPECT_EQ(ExpandFullPath(u"x/./y"), cwd + u"/x/y");
    EXPECT_EQ(ExpandPathFrom(u"/base/dir", u"../x"), u"/base/x");
    EXPECT_EQ(ExpandPathFrom(u"/base/dir/", u"x"), u"/base/dir/x");
    EXPECT_EQ(ExpandPathFrom(u"/base", u"/abs/./y"), u"/abs/y");
}

TEST(KTPathTextExtension, NamesStemsAndExtensions) {
    EXPECT_EQ(FileNameNoExt(u"/x/.profile"), u".profile");
    EXPECT_EQ(FileNameNoExt(u"a.b.c"), u"a.b");
    EXPECT_EQ(FileNameNoExt(u"/x.d/name"), u"name");
    EXPECT_EQ(FileNameNoExt(u"C:\\x\\.profile", Windows), u".profile");
    EXPECT_EQ(FileNameNoExt(u"C:a.txt", Windows), u"a");
    EXPECT_EQ(ExtractFileExt(u"/x.d/name"), u"");
    EXPECT_EQ(ExtractFileExt(u".gitignore"), u".gitignore");
    EXPECT_EQ(ChangeExt(u"/d.x/a.txt", u"csv"), u"/d.x/a.csv");
    EXPECT_EQ(ChangeExt(u"/d.x/a", u".csv"), u"/d.x/a.csv");
    EXPECT_EQ(ChangeExt(u"a.txt", u""), u"a");
    EXPECT_EQ(EnsureExt(u"a.txt", u".TXT"), u"a.txt");
    EXPECT_EQ(EnsureExt(u"a.txt", u"csv"), u"a.txt.csv");
    EXPECT_EQ(EnsureExt(u"a", u""), u"a");
}

TEST(KTPathTextExtension, KindsMatchWithoutLetterCase) {
    EXPECT_EQ(ExtensionKindOf(u"REPORT.PDF"), TExtension::pdf);
    EXPECT_EQ(ExtensionKindOf(u"x.doc"), TExtension::Unknown);
    EXPECT_EQ(ExtensionKindOf(u"a.Csv"), TExtension::csv);
    EXPECT_TRUE(HasExtension(u"notes.TXT", TExtension::txt));
    EXPECT_FALSE(HasExtension(u"notes.txt.bak", TExtension::txt));
    EXPECT_TRUE(HasAnyExtension(u"a.rtf", {TExtension::txt, TExtension::rtf}));
    EXPECT_FALSE(HasAnyExtension(u"a.rtf", {TExtension::txt, TExtension::pdf}));
    EXPECT_FALSE(HasAnyExtension(u"a.rtf", TExtensionSet()));
    EXPECT_EQ(ExtensionText(TExtension::rtf), u".rtf");
    EXPECT_THROW(ExtensionText(static_cast<TExtension>(9)), EUnhandledCaseException);
}

} // namespace
