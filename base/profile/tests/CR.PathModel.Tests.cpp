#include "base/profile/CR.PathModel.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TAppRootPaths SameRoots(const TFilePath& Root) {
    return {Root, Root, Root, Root};
}

constexpr TVerPath Profiles{CR_COMP_ROOT u"Tessarine/" CR_APP_VER u"Profiles"};

std::string FailureOf(const std::function<void()>& Resolve) {
    try {
        Resolve();
    } catch (const EInternalException& E) {
        return E.what();
    }
    return "no exception";
}

} // namespace

TEST(CRPathModel, VersionFoldersFollowTheVersionTable) {
    struct TCase {
        TAppMajor Version;
        const char16_t* Profiles;
        const char16_t* Short;
    };
    const TCase cases[] = {
        {TAppMajor::v5, u"/R/Tessarine/Cantorellia/Profiles", u"/R/x/y"},
        {TAppMajor::v6, u"/R/Tessarine/Cantorellia.v6.1/Profiles", u"/R/x/v6.1/y"},
        {TAppMajor::v7, u"/R/Tessarine/Cantorellia.v7/Profiles", u"/R/x/v7/y"},
        {TAppMajor::v8, u"/R/Tessarine/Cantorellia.v8/Profiles", u"/R/x/v8/y"},
    };
    constexpr TVerPath shortVersion{CR_USER_ROOT u"x/" CR_VER u"y"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Version));
        EXPECT_EQ(CRPathModel::Resolve(Profiles, c.Version, SameRoots(u"/R/")).Text(), c.Profiles);
        EXPECT_EQ(CRPathModel::Resolve(shortVersion, c.Version, SameRoots(u"/R")).Text(), c.Short);
    }
}

TEST(CRPathModel, EachRootTokenTakesItsOwnRoot) {
    const TAppRootPaths roots = {TFilePath(u"/company"), TFilePath(u"/user/"), TFilePath(u"/shared"),
                                 TFilePath(u"/tmp/me")};
    constexpr TRootPath all{CR_COMP_ROOT u"a|" CR_USER_ROOT u"b|" CR_SHARED_ROOT u"c|" CR_TEMP_ROOT u"d"};
    EXPECT_EQ(CRPathModel::Resolve(all, roots).Text(), u"/company/a|/user/b|/shared/c|/tmp/me/d");
}

TEST(CRPathModel, BlankRootLeavesARelativePath) {
    for (const char16_t* blank : {u"", u"  "}) {
        const TFilePath path = CRPathModel::Resolve(Profiles, TAppMajor::v8, SameRoots(blank));
        EXPECT_EQ(path.Text(), u"Tessarine/Cantorellia.v8/Profiles");
    }
}

TEST(CRPathModel, ProfileTemplatesBindRootOptionsDataVersionAndId) {
    constexpr TProfPath options{CR_PROFILE CR_DATA_VER u"Options/" CR_PROFILE_OPTS u"Data"};
    EXPECT_EQ(CRPathModel::Resolve(options, TFilePath(u"/p/Prof"), TFileSeg(u"Default.cro")).Text(),
              u"/p/Prof/v6.1/Options/Default.cro/Data");
    constexpr TProfPath item{CR_PROFILE u"Locks/kh.Media." CR_ID u".lck"};
    EXPECT_EQ(CRPathModel::Resolve(item, TFilePath(u"/p/"), TFileSeg(), u"42").Text(),
              u"/p/Locks/kh.Media.42.lck");
    EXPECT_EQ(CRPathModel::Resolve(ProfileResourcesTemplate, TFilePath(u"/p"), TFileSeg()).Text(),
              u"/p/Resources/");
}

TEST(CRPathModel, ExternalTemplateTakesTheProgramFilesFolder) {
    constexpr TExternalPath program{CR_PROG_FILES u"Tessarine/Cantorellia/"};
    EXPECT_EQ(CRPathModel::Resolve(program, TFilePath(u"/opt")).Text(), u"/opt/Tessarine/Cantorellia/");
}

TEST(CRPathModel, UnboundTokenRaisesWithKindAndWholeTemplate) {
    struct TCase {
        const char* Name;
        std::function<void()> Resolve;
        std::u16string Template;
        const char* Kind;
    };
    const TAppRootPaths roots = SameRoots(u"/R");
    // A token of another kind, an unknown name, a token without its delimiter, and a "<" alone.
    const std::u16string profileInVer = u"a/" CR_PROFILE u"b";
    const std::u16string unknown = u"a/<nothing:" CR_PATH_MARKER u">/b";
    const std::u16string noDelim = CR_PATH_TOKEN(u"comp-root") u"b";
    const std::u16string lone = u"pre>fix/" CR_COMP_ROOT u"a<b";
    const std::u16string idWithoutId = CR_COMP_ROOT CR_ID;
    const TCase cases[] = {
        {"other kind", [&] { CRPathModel::Resolve(TVerPath(profileInVer), TAppMajor::v8, roots); },
         profileInVer, "CRPathModel.Resolve(TVerPath)"},
        {"unknown", [&] { CRPathModel::Resolve(TRootPath(unknown), roots); }, unknown,
         "CRPathModel.Resolve(TRootPath)"},
        {"no delimiter", [&] { CRPathModel::Resolve(TRootPath(noDelim), roots); }, noDelim,
         "CRPathModel.Resolve(TRootPath)"},
        {"lone <", [&] { CRPathModel::Resolve(TRootPath(lone), roots); }, lone,
         "CRPathModel.Resolve(TRootPath)"},
        {"id unbound", [&] { CRPathModel::Resolve(TVerPath(idWithoutId), TAppMajor::v8, roots); },
         idWithoutId, "CRPathModel.Resolve(TVerPath)"},
        {"root in profile", [&] { CRPathModel::Resolve(TProfPath(noDelim), TFilePath(u"/p"), TFileSeg()); },
         noDelim, "CRPathModel.Resolve(TProfPath)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = FailureOf(c.Resolve);
        EXPECT_NE(message.find(c.Kind), std::string::npos) << message;
        EXPECT_NE(message.find("unbound token: " + KTStr::ToUTF8(c.Template)), std::string::npos) << message;
    }
}

TEST(CRPathModel, TextWithoutTokensPassesAndValuesAreNotRescanned) {
    EXPECT_EQ(CRPathModel::Resolve(TRootPath(u"/plain/a>b"), SameRoots(u"/R")).Text(), u"/plain/a>b");
    // A root holding "<" is inserted as it is, never taken for a token.
    EXPECT_EQ(CRPathModel::Resolve(TRootPath(CR_COMP_ROOT u"x"), SameRoots(u"/odd<dir")).Text(),
              u"/odd<dir/x");
}
