#pragma once
// Path templates: literal path text with tokens for what differs between machines, versions and
// profiles, and their resolver.
//
// A token is "<", its name, ":", the fixed marker and ">". Every token but id is followed by the
// host delimiter "/", which belongs to it: the resolver replaces token and delimiter together by
// a folder text that ends with "/" itself (or by nothing for a blank folder, so that the result
// is then relative). The id token stands alone. Templates live only in the program; nothing
// stores them. Write them with the token macros below:
//
//   inline constexpr TVerPath Profiles{CR_COMP_ROOT u"Tessarine/" CR_APP_VER u"Profiles"};
#include "base/core/KT.FilePath.h"
#include "base/profile/CR.PathDefs.h"

#include <string>
#include <string_view>
#include <vector>

#define CR_PATH_MARKER u"5E0C2B7A91D34F86A0B7C3D2E94F1A68"
#define CR_PATH_TOKEN(Name) u"<" Name u":" CR_PATH_MARKER u">"

// Root bindings (resolved by every template kind but the profile and external ones).
#define CR_COMP_ROOT CR_PATH_TOKEN(u"comp-root") u"/"
#define CR_USER_ROOT CR_PATH_TOKEN(u"user-root") u"/"
#define CR_SHARED_ROOT CR_PATH_TOKEN(u"shared-root") u"/"
#define CR_TEMP_ROOT CR_PATH_TOKEN(u"temp-root") u"/"
// Version bindings: the short version folder ("v8/") and the program's version folder
// ("Cantorellia.v8/").
#define CR_VER CR_PATH_TOKEN(u"ver") u"/"
#define CR_APP_VER CR_PATH_TOKEN(u"app-ver") u"/"
// Profile bindings: the profile's data root, its options folder ("Default.cro/") and the data
// version folder ("v6.1/").
#define CR_PROFILE CR_PATH_TOKEN(u"profile") u"/"
#define CR_PROFILE_OPTS CR_PATH_TOKEN(u"profile-opts") u"/"
#define CR_DATA_VER CR_PATH_TOKEN(u"data-ver") u"/"
// A caller-given text, inserted as given (a decimal number).
#define CR_ID CR_PATH_TOKEN(u"id")
// An external folder (a program-files folder).
#define CR_PROG_FILES CR_PATH_TOKEN(u"prog-files") u"/"

// One token (the whole token text with its delimiter, where it has one) and its value.
struct TTokenBind {
    std::u16string Token;
    std::u16string Value;
};
using TTokenBinds = std::vector<TTokenBind>;

// The template kinds; each names the bindings its resolver knows. They view their text, so
// build them from string literals or from text that outlives them.
template <class TKindTag>
struct TPathTemplate {
    std::u16string_view Template;
    constexpr explicit TPathTemplate(std::u16string_view Text) : Template(Text) {}
};
using TRootPath = TPathTemplate<struct TRootPathTag>;         // the four roots
using TVerPath = TPathTemplate<struct TVerPathTag>;           // the roots, ver, app-ver (and id)
using TProfPath = TPathTemplate<struct TProfPathTag>;         // profile, profile-opts, data-ver (and id)
using TExternalPath = TPathTemplate<struct TExternalPathTag>; // prog-files

// "v8/" and "Cantorellia.v8/" for v8; v5 has no short version folder.
std::u16string_view VersionFolder(TAppMajor Version);
std::u16string_view AppVersionFolder(TAppMajor Version);

// The profile's resource folders, below its data root: "Resources/" and, in the order Video,
// Image, Audio, Presentation, Theme, Schedule, Media, one folder of each kind.
inline constexpr TProfPath ProfileResourcesTemplate{CR_PROFILE u"Resources/"};
inline constexpr TProfPath ProfileResourceFolderTemplates[] = {
    TProfPath{CR_PROFILE u"Resources/Videos"},     TProfPath{CR_PROFILE u"Resources/Images"},
    TProfPath{CR_PROFILE u"Resources/Audio"},      TProfPath{CR_PROFILE u"Resources/Presentations"},
    TProfPath{CR_PROFILE u"Resources/Themes"},     TProfPath{CR_PROFILE u"Resources/Schedules"},
    TProfPath{CR_PROFILE u"Resources/SharedMedia"}};

namespace CRPathModel {

// Each resolver replaces every token of its binding set and returns the result in normal form.
// A "<" that starts no bound token (a token of another kind, an unknown name, a token without its
// delimiter) raises EInternalException naming the kind and the whole template.
TFilePath Resolve(TRootPath Template, const TAppRootPaths& Roots);
TFilePath Resolve(TVerPath Template, TAppMajor Version, const TAppRootPaths& Roots);
TFilePath Resolve(TVerPath Template, TAppMajor Version, const TAppRootPaths& Roots, std::u16string_view Id);
TFilePath Resolve(TProfPath Template, const TFilePath& ProfileRoot, const TFileSeg& OptionsDir);
TFilePath Resolve(TProfPath Template, const TFilePath& ProfileRoot, const TFileSeg& OptionsDir,
                  std::u16string_view Id);
TFilePath Resolve(TExternalPath Template, const TFilePath& ProgramFiles);

// The resolver itself: bindings tried in their order at each "<"; Context names the kind in the
// error.
TFilePath ResolveWith(std::u16string_view Template, const TTokenBinds& Binds, std::u16string_view Context);

} // namespace CRPathModel
