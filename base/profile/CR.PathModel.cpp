/*
 * Turns path templates into paths by replacing their tokens with folder texts. Each Resolve
 * overload builds the binding list for its kind of template and passes it to ResolveWith, which
 * walks the template once from left to right. The bindings carry the rule that keeps the joints
 * right: a folder value ends with the delimiter its token swallowed, or is empty. No state is kept
 * between calls; the version table is constant.
 */
#include "base/profile/CR.PathModel.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <array>

namespace {

struct TVersionFolders {
    std::u16string_view Ver;
    std::u16string_view AppVer;
};

// Indexed by the value of TAppMajor, so the rows must stay in the order of the enumeration. The
// empty first text makes CR_VER vanish from v5 paths.
constexpr std::array<TVersionFolders, 4> VersionFolders = {{
    {u"", u"Cantorellia/"},
    {u"v6.1/", u"Cantorellia.v6.1/"},
    {u"v7/", u"Cantorellia.v7/"},
    {u"v8/", u"Cantorellia.v8/"},
}};

const TVersionFolders& FoldersOf(TAppMajor Version, std::u16string_view Method) {
    const auto index = static_cast<size_t>(Version);
    // Catches a value outside the enumeration before it is used as an index.
    if (index >= VersionFolders.size())
        RaiseUnhandledCase(Method, Version);
    return VersionFolders[index];
}

// A folder value ends with the delimiter; a blank one binds to nothing, which leaves the
// resolved path relative.
std::u16string DirText(const TFilePath& Folder) {
    const std::u16string& text = Folder.Text();
    // all_of also holds for an empty text, so an empty folder and one of spaces or control
    // characters both give an empty value.
    if (std::all_of(text.begin(), text.end(), [](char16_t C) { return C <= u' '; }))
        return {};
    return Folder.AsDir().Text();
}

void AddRootBinds(TTokenBinds& Binds, const TAppRootPaths& Roots) {
    Binds.push_back({CR_COMP_ROOT, DirText(At(Roots, TAppRoot::Company))});
    Binds.push_back({CR_USER_ROOT, DirText(At(Roots, TAppRoot::User))});
    Binds.push_back({CR_SHARED_ROOT, DirText(At(Roots, TAppRoot::Shared))});
    Binds.push_back({CR_TEMP_ROOT, DirText(At(Roots, TAppRoot::Temp))});
}

TTokenBinds VersionBinds(TAppMajor Version, const TAppRootPaths& Roots) {
    const TVersionFolders& folders = FoldersOf(Version, u"CRPathModel.Resolve");
    TTokenBinds binds;
    AddRootBinds(binds, Roots);
    binds.push_back({CR_VER, std::u16string(folders.Ver)});
    binds.push_back({CR_APP_VER, std::u16string(folders.AppVer)});
    return binds;
}

// The data version folder is fixed here and does not follow the program version, unlike CR_VER and
// CR_APP_VER.
TTokenBinds ProfileBinds(const TFilePath& ProfileRoot, const TFileSeg& OptionsDir) {
    return {{CR_PROFILE, DirText(ProfileRoot)},
            {CR_PROFILE_OPTS, DirText(TFilePath(OptionsDir))},
            {CR_DATA_VER, u"v6.1/"}};
}

} // namespace

std::u16string_view VersionFolder(TAppMajor Version) {
    return FoldersOf(Version, u"VersionFolder").Ver;
}

std::u16string_view AppVersionFolder(TAppMajor Version) {
    return FoldersOf(Version, u"AppVersionFolder").AppVer;
}

namespace CRPathModel {

TFilePath ResolveWith(std::u16string_view Template, const TTokenBinds& Binds, std::u16string_view Context) {
    std::u16string result;
    size_t read = 0;
    // Each search after the first starts behind the token just replaced, so inserted values are
    // not scanned: a "<" inside a folder name or an Id stays plain text.
    for (size_t at = Template.find(u'<'); at != std::u16string_view::npos; at = Template.find(u'<', read)) {
        result.append(Template, read, at - read);
        const auto bind = std::find_if(Binds.begin(), Binds.end(), [&](const TTokenBind& B) {
            // substr stops at the end of the template, so a token cut short there simply compares
            // unequal.
            return Template.substr(at, B.Token.size()) == B.Token;
        });
        if (bind == Binds.end())
            throw TraceRaise(EInternalException(Context, u"unbound token: " + std::u16string(Template)));
        // With v8, the template CR_APP_VER u"Profiles" becomes "Cantorellia.v8/Profiles": the
        // value brings the delimiter, and the token's own is skipped with it.
        result += bind->Value;
        read = at + bind->Token.size();
    }
    result.append(Template, read);
    return TFilePath(std::move(result));
}

TFilePath Resolve(TRootPath Template, const TAppRootPaths& Roots) {
    TTokenBinds binds;
    AddRootBinds(binds, Roots);
    return ResolveWith(Template.Template, binds, u"CRPathModel.Resolve(TRootPath)");
}

TFilePath Resolve(TVerPath Template, TAppMajor Version, const TAppRootPaths& Roots) {
    return ResolveWith(Template.Template, VersionBinds(Version, Roots), u"CRPathModel.Resolve(TVerPath)");
}

// Binds the id token as well; the overload without Id raises for a template that contains it.
TFilePath Resolve(TVerPath Template, TAppMajor Version, const TAppRootPaths& Roots, std::u16string_view Id) {
    TTokenBinds binds = VersionBinds(Version, Roots);
    binds.push_back({CR_ID, std::u16string(Id)});
    return ResolveWith(Template.Template, binds, u"CRPathModel.Resolve(TVerPath, Id)");
}

TFilePath Resolve(TProfPath Template, const TFilePath& ProfileRoot, const TFileSeg& OptionsDir) {
    return ResolveWith(Template.Template, ProfileBinds(ProfileRoot, OptionsDir),
                       u"CRPathModel.Resolve(TProfPath)");
}

TFilePath Resolve(TProfPath Template, const TFilePath& ProfileRoot, const TFileSeg& OptionsDir,
                  std::u16string_view Id) {
    TTokenBinds binds = ProfileBinds(ProfileRoot, OptionsDir);
    binds.push_back({CR_ID, std::u16string(Id)});
    return ResolveWith(Template.Template, binds, u"CRPathModel.Resolve(TProfPath, Id)");
}

TFilePath Resolve(TExternalPath Template, const TFilePath& ProgramFiles) {
    return ResolveWith(Template.Template, {{CR_PROG_FILES, DirText(ProgramFiles)}},
                       u"CRPathModel.Resolve(TExternalPath)");
}

} // namespace CRPathModel
