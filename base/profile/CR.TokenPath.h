#pragma once
// Stored paths of a profile's resources. A database refers to a file in one of the profile's
// resource folders by a token naming the folder, directly followed by the path inside it with "\"
// delimiters: "<videos>Easter\intro.mp4"; the folder itself is "<videos>.". Any other path is
// stored as it is. Profiles thus move between folders and machines without rewriting databases.
//
// Reading accepts the tokens in any letter case, the old tokens "<VideoResourcesDir>",
// "<ImageResourcesDir>" and "<AudioResourcesDir>", any runs of "/" and "\" in the path, and
// delimiters after the token (dropped).
//
// A stored path never leaves its resource folder: a path with a ".." segment or a drive after the
// token is no token path (it passes through as an ordinary text and never resolves below the
// resources), and a host path whose part below the folder cannot be stored faithfully (a ".."
// segment, or a "\" in a name) is kept as an ordinary path.
//
// Host paths compare exactly. The case-folded match against the resource folders is made only
// where the root's file system folds case (the case probe). Converting a stored path to a host
// path takes a file's name without letter case when the exact name does not exist, as the
// stored paths of profiles made on Windows need.
//
// Every routine here is safe to call from any thread: the token table and the case probe are
// fixed after their first use.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.FilePath.h"
#include "base/core/KT.TypInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TcrResource : uint8_t { None, Video, Image, Audio, Presentation, Theme, Schedule, Media };
KT_ENUM_INFO("CR.TokenPath", TcrResource, None, Video, Image, Audio, Presentation, Theme, Schedule, Media)

// The resource kinds proper: Video to Media.
using TcrConcreteResource = TcrResource;
inline constexpr TcrResource FirstConcreteResource = TcrResource::Video;
inline constexpr TcrResource LastConcreteResource = TcrResource::Media;
inline constexpr size_t ConcreteResourceCount = 7;
inline constexpr std::array<TcrResource, ConcreteResourceCount> ConcreteResources = {
    TcrResource::Video, TcrResource::Image,    TcrResource::Audio, TcrResource::Presentation,
    TcrResource::Theme, TcrResource::Schedule, TcrResource::Media};
// The index of a concrete kind in a TcrResourcePaths.
inline constexpr size_t ConcreteResourceIndex(TcrConcreteResource Kind) {
    return static_cast<size_t>(Kind) - static_cast<size_t>(FirstConcreteResource);
}

struct TFileToken {
    std::u16string Value;
    friend bool operator==(const TFileToken&, const TFileToken&) = default;
};

// One row of the token table.
struct TTokenEntry {
    TFileSeg Dir;               // the folder's name below the profile's "Resources" folder
    TFileToken Token;           // written
    TFileToken OldToken;        // still read, or empty
    std::u16string TokenPrefix; // what every stored text of the kind begins with, in any form
};

// The table row of a kind; the row of None is empty.
const TTokenEntry& ResourceTokenEntry(TcrResource Kind);

class TTokenPath {
public:
    // Empty: None, no root, no path.
    TTokenPath() = default;

    // A stored text, else a host path inside one of Root's resource folders, else a None path
    // holding Value as it is.
    static TTokenPath From(const TFilePath& Root, const TFilePath& Value);
    // The kind's folder itself.
    static TTokenPath From(TcrResource Resource, const TFilePath& Root);
    // False (and an empty TokenPath) unless Value begins with a resource token and its path stays
    // inside the folder.
    static bool TryFromTokenized(const TFilePath& Root, std::u16string_view Value, TTokenPath& TokenPath);
    // False (and an empty TokenPath) unless Value lies in one of Root's resource folders: by exact
    // text, or case-folded where the root's file system folds case.
    static bool TryFromAbsolute(const TFilePath& Root, const TFilePath& Value, TTokenPath& TokenPath);

    TcrResource Resource() const noexcept { return FResource; }
    // The profile's resource root: the folder holding the resource folders.
    const TFilePath& Root() const noexcept { return FRoot; }
    // For a resource kind the path below its folder ("." for the folder); else the whole path.
    const TFilePath& Path() const noexcept { return FPath; }

    // Root / the kind's folder / Path, each name that does not exist replaced by an existing one
    // that differs only in letter case; Path for None.
    TFilePath ToAbsolute() const;
    // The kind's token followed by Path with "\" delimiters; the text of Path for None.
    std::u16string ToTokenized() const;
    // As ToAbsolute and ToTokenized, for the folder of Path.
    TFilePath AbsoluteDir() const;
    std::u16string TokenizedDir() const;
    TFilePath RelDir() const;
    // The name of Path; empty when Path ends with a delimiter.
    TFilePath FileName() const;

    // Each keeps kind and root. For a resource kind "/" and "\" both delimit, as in stored texts,
    // and a part that is absolute or would climb out of the folder ("..") raises
    // EInvalidArgumentException.
    friend TTokenPath operator+(const TTokenPath& Left, const TFileExt& Ext);
    friend TTokenPath operator/(const TTokenPath& Left, const TFilePath& Right);
    friend TTokenPath operator/(const TTokenPath& Left, const TFileSeg& Right);

    friend bool operator==(const TTokenPath&, const TTokenPath&) = default;

private:
    TTokenPath(TcrResource Resource, TFilePath Root, TFilePath Path);
    // Path: a relative text below the kind's folder, any delimiters.
    static bool TryMake(TcrResource Resource, const TFilePath& Root, std::u16string_view Path,
                        TTokenPath& TokenPath);
    static TTokenPath Joined(const TTokenPath& Left, const TFilePath& NewPath, std::u16string_view Method);
    std::u16string TokenizedOf(const TFilePath& Path) const;
    TFilePath AbsoluteOf(const TFilePath& Path) const;

    TcrResource FResource = TcrResource::None;
    TFilePath FRoot;
    TFilePath FPath;
};

using TcrResourcePaths = std::array<TTokenPath, ConcreteResourceCount>; // by ConcreteResourceIndex

// The converter of one profile, whose resource root it keeps.
class ITokenMap : public virtual IInterface {
public:
    // The host path of a stored text; any other text as a path.
    virtual TFilePath FromTokenized(std::u16string_view Value) const = 0;
    // RelDir of ToTokenPath.
    virtual TFilePath FromTokenizedToRelDir(std::u16string_view Value) const = 0;
    // The stored text of a host path inside the resource folders; any other text as it is.
    virtual std::u16string ToTokenized(std::u16string_view Value) const = 0;
    // Whether the host path lies inside the resource folders (a stored text does not).
    virtual bool IsInResourceArea(std::u16string_view Value) const = 0;
    virtual TTokenPath ToTokenPath(std::u16string_view Value) const = 0;
};

class TTokenMap : public ITokenMap {
public:
    explicit TTokenMap(TFilePath Root) : FRoot(std::move(Root)) {}

    TFilePath FromTokenized(std::u16string_view Value) const override;
    TFilePath FromTokenizedToRelDir(std::u16string_view Value) const override;
    std::u16string ToTokenized(std::u16string_view Value) const override;
    bool IsInResourceArea(std::u16string_view Value) const override;
    TTokenPath ToTokenPath(std::u16string_view Value) const override;

private:
    const TFilePath FRoot;
};

std::shared_ptr<ITokenMap> NewTokenMap(const TFilePath& Root);

// ---- Stored texts -------------------------------------------------------------------------------

// The canonical form of a stored text: a leading token (any form) becomes the kind's current
// token and the rest gets single "\" delimiters, none at its start; other texts stay as they are.
std::u16string ExpandTokenPath(std::u16string_view Value);
// ExpandTokenPath of both, compared exactly.
bool SameTokenPath(std::u16string_view A, std::u16string_view B);
// The prefix every stored text of the kind begins with (case-folded), whichever token it uses.
std::u16string ResourceTokenPrefix(TcrResource Kind);
// Value split at "/" and "\", empty segments dropped; EndsWithDelimiter when some segment results
// and Value ends with a delimiter.
std::vector<std::u16string> SplitPathSegments(std::u16string_view Value, bool& EndsWithDelimiter);
// The first kind (Video to Media) whose current, else old, token begins Value (case-folded), and
// the text after it; False with None and an empty Rest when none does.
bool TryStripResourceToken(std::u16string_view Value, TcrResource& Kind, std::u16string& Rest);

// ---- Case probe ---------------------------------------------------------------------------------

// True when names below Root must be compared with exact case: also when Root cannot be examined.
using TCaseProbe = bool (*)(const TFilePath& Root);
bool PlatformVolumeCaseProbe(const TFilePath& Root);

namespace CRTokenPathDetail {
// Replaces the case probe (tests only: stand-in file systems that fold case); the previous one.
TCaseProbe SetCaseProbe(TCaseProbe Probe);
} // namespace CRTokenPathDetail
