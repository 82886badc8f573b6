#include "base/profile/CR.TokenPath.h"

#include "base/core/KT.CharSet.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.StrBuilder.h"
#include "base/core/KT.Utf8.h"
#include "base/io/KT.PlatformFiles.h"
#include "base/profile/CR.PathModel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// ---- Token table --------------------------------------------------------------------------------

struct TTokenTexts {
    std::u16string_view Token;
    std::u16string_view OldToken;
};

constexpr std::array<TTokenTexts, ConcreteResourceCount> TokenTexts = {{
    {u"<videos>", u"<VideoResourcesDir>"},
    {u"<images>", u"<ImageResourcesDir>"},
    {u"<audio>", u"<AudioResourcesDir>"},
    {u"<presentations>", u""},
    {u"<themes>", u""},
    {u"<schedules>", u""},
    {u"<media>", u""},
}};

// The folder names come from the profile's folder templates, so that renaming a folder there
// renames it here.
std::array<TTokenEntry, ConcreteResourceCount + 1> BuildTokenTable() {
    std::array<TTokenEntry, ConcreteResourceCount + 1> table;
    const TFilePath resources = CRPathModel::Resolve(ProfileResourcesTemplate, TFilePath(), TFileSeg());
    for (size_t i = 0; i < ConcreteResourceCount; ++i) {
        const TFilePath folder =
            CRPathModel::Resolve(ProfileResourceFolderTemplates[i], TFilePath(), TFileSeg());
        TTokenEntry& entry = table[i + 1];
        entry.Dir = TFileSeg(TFilePath(RelativePathFrom(resources.Text(), folder.Text())).Text());
        entry.Token.Value = TokenTexts[i].Token;
        entry.OldToken.Value = TokenTexts[i].OldToken;
        entry.TokenPrefix = entry.OldToken.Value.empty()
                                ? entry.Token.Value
                                : CommonPrefix(entry.Token.Value, entry.OldToken.Value, TStrFold::Unicode);
    }
    return table;
}

const std::array<TTokenEntry, ConcreteResourceCount + 1>& TokenTable() {
    static const std::array<TTokenEntry, ConcreteResourceCount + 1> table = BuildTokenTable();
    return table;
}

std::atomic<TCaseProbe> CaseProbe{PlatformVolumeCaseProbe};

// ---- Stored texts -------------------------------------------------------------------------------

// Each run of "/" and "\" becomes one Delim; a run at the start is dropped.
std::u16string NormalizeDelims(std::u16string_view Text, char16_t Delim) {
    std::u16string result;
    result.reserve(Text.size());
    bool inRun = false;
    for (char16_t c : Text) {
        if (IsPathDelim(c)) {
            inRun = true;
            continue;
        }
        if (inRun && !result.empty())
            result += Delim;
        inRun = false;
        result += c;
    }
    if (inRun && !result.empty())
        result += Delim;
    return result;
}

bool IsDriveSegment(std::u16string_view Segment) {
    return Segment.size() >= 2 && Segment[1] == u':' &&
           static_cast<char16_t>(FoldAsciiChar(Segment[0]) - u'a') < 26;
}

// A path below a resource folder: no ".." segment climbs out, no drive roots it elsewhere.
// Delimiters are already single "/" without one in front.
bool StaysInside(std::u16string_view Relative) {
    if (IsDriveSegment(Relative.substr(0, Relative.find(u'/'))))
        return false;
    for (size_t start = 0; start <= Relative.size();) {
        const size_t end = std::min(Relative.find(u'/', start), Relative.size());
        if (Relative.substr(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

// ---- Host names ---------------------------------------------------------------------------------

bool PathExists(const TFilePath& Path) {
    struct stat info {};
    return lstat(KTStr::ToUTF8(Path.Text()).c_str(), &info) == 0;
}

// The entry of Folder equal to Name under the Unicode fold (the least in exact order when there
// are several); empty when there is none.
std::u16string FindFoldedEntry(const TFilePath& Folder, std::u16string_view Name) {
    DIR* dir = opendir(KTStr::ToUTF8(Folder.Text()).c_str());
    if (dir == nullptr)
        return {};
    std::u16string found;
    while (const dirent* entry = readdir(dir)) {
        // A name that is no valid UTF-8 would not convert back to itself.
        if (!KTStr::IsValidUTF8(entry->d_name))
            continue;
        const std::u16string name = KTStr::FromUTF8(entry->d_name);
        if (name != u"." && name != u".." && KTStr::Same(name, Name, TStrFold::Unicode) &&
            (found.empty() || name < found))
            found = name;
    }
    closedir(dir);
    return found;
}

// Folder / Relative, where each name that does not exist is replaced by an existing one that
// differs only in letter case, up to the first name without such a match.
TFilePath WithExistingCase(const TFilePath& Folder, const TFilePath& Relative) {
    const TFilePath exact = Folder / Relative;
    if (IsRelativePath(Folder.Text()) || PathExists(exact))
        return exact;
    TFilePath current = Folder;
    bool matching = true;
    for (const std::u16string& segment : Relative.Segments()) {
        TFilePath next = current.Add(segment);
        if (matching && !PathExists(next)) {
            const std::u16string found = FindFoldedEntry(current, segment);
            matching = !found.empty();
            if (matching)
                next = current.Add(found);
        }
        current = std::move(next);
    }
    return IsHostPathDelim(LastChar(Relative.Text())) ? current.AsDir() : current;
}

bool IsBlank(std::u16string_view Text) {
    return std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C <= u' '; });
}

} // namespace

const TTokenEntry& ResourceTokenEntry(TcrResource Kind) {
    const auto index = static_cast<size_t>(Kind);
    if (index >= TokenTable().size())
        RaiseUnhandledCase(u"ResourceTokenEntry", Kind);
    return TokenTable()[index];
}

// ---- TTokenPath ---------------------------------------------------------------------------------

TTokenPath::TTokenPath(TcrResource Resource, TFilePath Root, TFilePath Path)
    : FResource(Resource), FRoot(std::move(Root)), FPath(std::move(Path)) {}

bool TTokenPath::TryMake(TcrResource Resource, const TFilePath& Root, std::u16string_view Path,
                         TTokenPath& TokenPath) {
    const std::u16string relative = NormalizeDelims(Path, HostPathDelim);
    if (!StaysInside(relative))
        return false;
    TokenPath = TTokenPath(Resource, Root, TFilePath(relative.empty() ? std::u16string(u".") : relative));
    return true;
}

TTokenPath TTokenPath::From(const TFilePath& Root, const TFilePath& Value) {
    TTokenPath result;
    if (TryFromTokenized(Root, Value.Text(), result) || TryFromAbsolute(Root, Value, result))
        return result;
    return TTokenPath(TcrResource::None, Root, Value);
}

TTokenPath TTokenPath::From(TcrResource Resource, const TFilePath& Root) {
    if (Resource == TcrResource::None)
        return TTokenPath(TcrResource::None, Root, TFilePath());
    ResourceTokenEntry(Resource); // refuses a value outside the enumeration
    return TTokenPath(Resource, Root, TFilePath(u"."));
}

bool TTokenPath::TryFromTokenized(const TFilePath& Root, std::u16string_view Value, TTokenPath& TokenPath) {
    TcrResource kind = TcrResource::None;
    std::u16string rest;
    if (TryStripResourceToken(Value, kind, rest) && TryMake(kind, Root, rest, TokenPath))
        return true;
    TokenPath = TTokenPath();
    return false;
}

bool TTokenPath::TryFromAbsolute(const TFilePath& Root, const TFilePath& Value, TTokenPath& TokenPath) {
    TokenPath = TTokenPath();
    if (IsBlank(Value.Text()))
        return false;
    const auto tryPass = [&](TStrFold Fold, bool& Matched) {
        for (TcrResource kind : ConcreteResources) {
            const TFilePath folder = Root / TFilePath(ResourceTokenEntry(kind).Dir);
            std::u16string relative;
            if (!MakeRelativePath(folder.Text(), Value.Text(), relative, Fold))
                continue;
            Matched = true;
            // A "\" in a host name would read back as a delimiter: such a path stays ordinary.
            return relative.find(u'\\') == std::u16string::npos && TryMake(kind, Root, relative, TokenPath);
        }
        return false;
    };
    bool matched = false;
    const bool found = tryPass(TStrFold::None, matched);
    if (matched || CaseProbe.load()(Root))
        return found;
    return tryPass(TStrFold::Unicode, matched);
}

TFilePath TTokenPath::AbsoluteOf(const TFilePath& Path) const {
    if (FResource == TcrResource::None)
        return Path;
    return WithExistingCase(FRoot, TFilePath(ResourceTokenEntry(FResource).Dir) / Path);
}

std::u16string TTokenPath::TokenizedOf(const TFilePath& Path) const {
    if (FResource == TcrResource::None)
        return Path.Text();
    std::u16string relative = Path.Text().empty() ? std::u16string(u".") : Path.Text();
    std::replace(relative.begin(), relative.end(), HostPathDelim, u'\\');
    return ResourceTokenEntry(FResource).Token.Value + relative;
}

TFilePath TTokenPath::ToAbsolute() const {
    return AbsoluteOf(FPath);
}

std::u16string TTokenPath::ToTokenized() const {
    return TokenizedOf(FPath);
}

TFilePath TTokenPath::AbsoluteDir() const {
    return AbsoluteOf(FPath.Dir());
}

std::u16string TTokenPath::TokenizedDir() const {
    return TokenizedOf(FPath.Dir());
}

TFilePath TTokenPath::RelDir() const {
    return FPath.Dir();
}

TFilePath TTokenPath::FileName() const {
    const std::u16string& text = FPath.Text();
    if (!text.empty() && IsPathDelim(text.back()))
        return TFilePath();
    return TFilePath(FPath.FileName());
}

TTokenPath TTokenPath::Joined(const TTokenPath& Left, const TFilePath& NewPath, std::u16string_view Method) {
    if (Left.FResource == TcrResource::None)
        return TTokenPath(TcrResource::None, Left.FRoot, NewPath);
    TTokenPath result;
    if (!TryMake(Left.FResource, Left.FRoot, NewPath.Text(), result))
        RaiseInvalidArgument(Method, u"Right", u"the path leaves its resource folder: " + NewPath.Text());
    return result;
}

TTokenPath operator+(const TTokenPath& Left, const TFileExt& Ext) {
    return TTokenPath::Joined(Left, Left.FPath + Ext, u"TTokenPath.+");
}

TTokenPath operator/(const TTokenPath& Left, const TFilePath& Right) {
    if (Left.FResource != TcrResource::None && !IsRelativePath(Right.Text()) && !Right.Text().empty())
        RaiseInvalidArgument(u"TTokenPath./", u"Right",
                             u"an absolute path is no part of a resource folder: " + Right.Text());
    return TTokenPath::Joined(Left, Left.FPath / Right, u"TTokenPath./");
}

TTokenPath operator/(const TTokenPath& Left, const TFileSeg& Right) {
    return Left / TFilePath(Right.Value);
}

// ---- TTokenMap ----------------------------------------------------------------------------------

TFilePath TTokenMap::FromTokenized(std::u16string_view Value) const {
    TTokenPath path;
    if (TTokenPath::TryFromTokenized(FRoot, Value, path))
        return path.ToAbsolute();
    return TFilePath(Value);
}

TFilePath TTokenMap::FromTokenizedToRelDir(std::u16string_view Value) const {
    return ToTokenPath(Value).RelDir();
}

std::u16string TTokenMap::ToTokenized(std::u16string_view Value) const {
    TTokenPath path;
    if (TTokenPath::TryFromAbsolute(FRoot, TFilePath(Value), path))
        return path.ToTokenized();
    return std::u16string(Value);
}

bool TTokenMap::IsInResourceArea(std::u16string_view Value) const {
    TTokenPath path;
    return TTokenPath::TryFromAbsolute(FRoot, TFilePath(Value), path);
}

TTokenPath TTokenMap::ToTokenPath(std::u16string_view Value) const {
    return TTokenPath::From(FRoot, TFilePath(Value));
}

std::shared_ptr<ITokenMap> NewTokenMap(const TFilePath& Root) {
    return std::make_shared<TTokenMap>(Root);
}

// ---- Stored texts -------------------------------------------------------------------------------

bool TryStripResourceToken(std::u16string_view Value, TcrResource& Kind, std::u16string& Rest) {
    for (TcrResource kind : ConcreteResources) {
        const TTokenEntry& entry = ResourceTokenEntry(kind);
        for (const TFileToken* token : {&entry.Token, &entry.OldToken}) {
            if (!token->Value.empty() && KTStr::StartsWith(Value, token->Value, TStrFold::Unicode)) {
                Kind = kind;
                Rest = Value.substr(token->Value.size());
                return true;
            }
        }
    }
    Kind = TcrResource::None;
    Rest.clear();
    return false;
}

std::u16string ExpandTokenPath(std::u16string_view Value) {
    TcrResource kind = TcrResource::None;
    std::u16string rest;
    if (!TryStripResourceToken(Value, kind, rest))
        return std::u16string(Value);
    return ResourceTokenEntry(kind).Token.Value + NormalizeDelims(rest, u'\\');
}

bool SameTokenPath(std::u16string_view A, std::u16string_view B) {
    return ExpandTokenPath(A) == ExpandTokenPath(B);
}

std::u16string ResourceTokenPrefix(TcrResource Kind) {
    return ResourceTokenEntry(Kind).TokenPrefix;
}

std::vector<std::u16string> SplitPathSegments(std::u16string_view Value, bool& EndsWithDelimiter) {
    std::vector<std::u16string> segments = SplitByChars(Value, TCharSet{u'/', u'\\'}, true);
    EndsWithDelimiter = !segments.empty() && IsPathDelim(Value.back());
    return segments;
}

// ---- Case probe ---------------------------------------------------------------------------------

bool PlatformVolumeCaseProbe(const TFilePath& Root) {
    return GetFolderCaseSensitivity(Root.Text()) != TFolderCaseSensitivity::CaseInsensitive;
}

namespace CRTokenPathDetail {

TCaseProbe SetCaseProbe(TCaseProbe Probe) {
    return CaseProbe.exchange(Probe != nullptr ? Probe : PlatformVolumeCaseProbe);
}

} // namespace CRTokenPathDetail
