#include "KT.PathText.h"

#include "KT.Exceptions.h"
#include "KT.PosixIO.h"
#include "KT.Utf8.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The delimiter rules of one resolved encoding.
struct TDelims {
    bool Windows;

    bool IsDelim(char16_t C) const { return Windows ? IsPathDelim(C) : C == u'/'; }
    // Where a file name starts after: a delimiter, or a drive's ":" under Windows.
    bool IsNameBoundary(char16_t C) const { return IsDelim(C) || (Windows && C == u':'); }
    char16_t Default() const { return Windows ? u'\\' : u'/'; }
};

TPathEncoding ResolveFor(TPathEncoding Encoding, std::u16string_view Method) {
    switch (Encoding) {
    case TPathEncoding::Host:
    case TPathEncoding::Posix:
        return TPathEncoding::Posix;
    case TPathEncoding::Windows:
        return TPathEncoding::Windows;
    }
    RaiseUnhandledCase(Method, Encoding);
}

TDelims DelimsOf(TPathEncoding Encoding, std::u16string_view Method) {
    return TDelims{ResolveFor(Encoding, Method) == TPathEncoding::Windows};
}

bool StartsWithTwoDelims(std::u16string_view Path, const TDelims& D) {
    return Path.size() >= 2 && D.IsDelim(Path[0]) && D.IsDelim(Path[1]);
}

size_t FindDelim(std::u16string_view Path, size_t From, const TDelims& D) {
    for (size_t i = From; i < Path.size(); ++i)
        if (D.IsDelim(Path[i]))
            return i;
    return Path.size();
}

// Index after the last name boundary: where the file name starts.
size_t NameStart(std::u16string_view Path, const TDelims& D) {
    for (size_t i = Path.size(); i > 0; --i)
        if (D.IsNameBoundary(Path[i - 1]))
            return i;
    return 0;
}

bool IsBlankChar(char16_t C) {
    return C <= u' ';
}

std::u16string_view TrimBlanks(std::u16string_view Text) {
    while (!Text.empty() && IsBlankChar(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlankChar(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// The extension with a leading "." unless it is empty.
std::u16string DottedExt(std::u16string_view Ext) {
    if (Ext.empty() || Ext.front() == u'.')
        return std::u16string(Ext);
    return u"." + std::u16string(Ext);
}

// Every delimiter becomes Delim and runs collapse to one; a doubled (UNC) start stays doubled.
std::u16string UnifyDelims(std::u16string_view Path, const TDelims& D, char16_t Delim, bool KeepDoubledStart,
                           bool& EndsWithDelim) {
    std::u16string unified;
    unified.reserve(Path.size() + 1);
    bool lastWasDelim = false;
    for (char16_t c : Path) {
        const bool isDelim = D.IsDelim(c);
        if (!isDelim)
            unified += c;
        else if (!lastWasDelim)
            unified += Delim;
        lastWasDelim = isDelim;
    }
    EndsWithDelim = lastWasDelim;
    if (KeepDoubledStart)
        unified.insert(0, 1, Delim);
    return unified;
}

// Rest split at Delim, empty and "." segments dropped, joined with Delim.
std::u16string JoinedSegments(std::u16string_view Rest, char16_t Delim) {
    std::u16string body;
    size_t start = 0;
    while (start <= Rest.size()) {
        size_t end = Rest.find(Delim, start);
        if (end == std::u16string_view::npos)
            end = Rest.size();
        const std::u16string_view segment = Rest.substr(start, end - start);
        if (!segment.empty() && segment != u".") {
            if (!body.empty())
                body += Delim;
            body += segment;
        }
        start = end + 1;
    }
    return body;
}

bool SameFolded(std::u16string_view Text, size_t Pos, std::u16string_view Word) {
    return Text.size() - Pos >= Word.size() &&
           KTStr::Same(Text.substr(Pos, Word.size()), Word, TStrFold::Unicode);
}

} // namespace

std::u16string_view ExtensionText(TExtension Ext) {
    static constexpr std::array<std::u16string_view, 5> Texts = {u"/", u".csv", u".pdf", u".txt", u".rtf"};
    const auto ordinal = static_cast<size_t>(Ext);
    if (ordinal >= Texts.size())
        RaiseUnhandledCase(u"ExtensionText", Ext);
    return Texts[ordinal];
}

namespace KTStr {

TPathEncoding ResolveEncoding(TPathEncoding Encoding) {
    return ResolveFor(Encoding, u"KTStr.ResolveEncoding");
}

bool IsEncodingDelim(char16_t C, TPathEncoding Encoding) {
    return DelimsOf(Encoding, u"KTStr.IsEncodingDelim").IsDelim(C);
}

char16_t DefaultDelim(TPathEncoding Encoding) {
    return DelimsOf(Encoding, u"KTStr.DefaultDelim").Default();
}

} // namespace KTStr

bool SplitDriveOrUNC(std::u16string_view Path, TPathEncoding Encoding, std::u16string& Root,
                     std::u16string& Rest) {
    const TDelims d = DelimsOf(Encoding, u"SplitDriveOrUNC");
    size_t rootEnd = 0;
    if (StartsWithTwoDelims(Path, d)) {
        const size_t serverEnd = FindDelim(Path, 2, d);
        const size_t shareEnd = serverEnd < Path.size() ? FindDelim(Path, serverEnd + 1, d) : Path.size();
        rootEnd = shareEnd < Path.size() ? shareEnd + 1 : Path.size();
    } else if (Path.size() >= 2 && Path[1] == u':') {
        rootEnd = Path.size() > 2 && d.IsDelim(Path[2]) ? 3 : 2;
    } else {
        return false;
    }
    Root = Path.substr(0, rootEnd);
    Rest = Path.substr(rootEnd);
    return true;
}

void SplitRoot(std::u16string_view Path, std::u16string& Root, std::u16string& Rest, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"SplitRoot");
    Root.clear();
    Rest = Path;
    if (Path.empty())
        return;
    if (d.Windows && SplitDriveOrUNC(Path, TPathEncoding::Windows, Root, Rest))
        return;
    if (d.IsDelim(Path[0])) {
        Root = Path.substr(0, 1);
        Rest = Path.substr(1);
    }
}

std::u16string RootOf(std::u16string_view Path) {
    std::u16string root, rest;
    SplitRoot(Path, root, rest, TPathEncoding::Host);
    if (root.size() > 1 && IsHostPathDelim(root.back()))
        root.pop_back();
    return root;
}

int32_t TrimmedPathLength(std::u16string_view Path, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"TrimmedPathLength");
    const auto length = static_cast<int32_t>(Path.size());
    if (length <= 1 || !d.IsDelim(Path.back()))
        return length;
    if (StartsWithTwoDelims(Path, d)) {
        std::u16string root, rest;
        SplitRoot(Path, root, rest, Encoding);
        if (rest.empty())
            return length;
    }
    if (d.Windows && length == 3 && Path[1] == u':')
        return length;
    return length - 1;
}

int32_t ComparePath(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    return KTStr::CompareLen(A.data(), TrimmedPathLength(A), B.data(), TrimmedPathLength(B), Fold);
}

bool SamePath(std::u16string_view A, std::u16string_view B, TStrFold Fold) {
    const int32_t lengthA = TrimmedPathLength(A);
    const int32_t lengthB = TrimmedPathLength(B);
    return lengthA == lengthB && KTStr::CompareLen(A.data(), lengthA, B.data(), lengthB, Fold) == 0;
}

bool IsNormalPath(std::u16string_view Path, TPathEncoding Encoding, char16_t Delim) {
    const TDelims d = DelimsOf(Encoding, u"IsNormalPath");
    if (Path.empty() || Path == u".")
        return true;
    if (Delim == 0)
        Delim = d.Default();
    if (StartsWithTwoDelims(Path, d))
        return false;
    size_t end = Path.size();
    if (d.IsDelim(Path.back())) {
        if (TrimmedPathLength(Path, Encoding) == static_cast<int32_t>(Path.size()))
            return false; // the root's own delimiter
        if (Path.size() >= 2 && d.IsDelim(Path[Path.size() - 2]))
            return false;
        --end;
    }
    size_t segmentStart = 0;
    for (size_t i = 0; i <= end; ++i) {
        if (i < end && !d.IsDelim(Path[i]))
            continue;
        if (i < end && (Path[i] != Delim || (i > 0 && d.IsDelim(Path[i - 1]))))
            return false;
        if (Path.substr(segmentStart, i - segmentStart) == u".")
            return false;
        segmentStart = i + 1;
    }
    return true;
}

std::u16string NormalizePath(std::u16string_view Path, TPathEncoding Encoding, char16_t Delim) {
    const TDelims d = DelimsOf(Encoding, u"NormalizePath");
    if (Delim == 0)
        Delim = d.Default();
    if (Path.empty() || IsNormalPath(Path, Encoding, Delim))
        return std::u16string(Path);
    // Only Windows has UNC roots; a POSIX "//" is just "/".
    const bool unc = d.Windows && StartsWithTwoDelims(Path, d);
    if (unc && Delim != u'\\')
        return std::u16string(Path);
    bool endsWithDelim = false;
    const std::u16string unified = UnifyDelims(Path, d, Delim, unc, endsWithDelim);
    std::u16string root, rest;
    SplitRoot(unified, root, rest, Encoding);
    const std::u16string body = JoinedSegments(rest, Delim);
    if (root.empty() && body.empty())
        return u".";
    std::u16string result = root + body;
    if (endsWithDelim && !body.empty())
        result += Delim;
    return result;
}

std::u16string ToSlashPath(std::u16string_view Path, bool DriveAsFolder) {
    std::u16string slashed = NormalizePath(Path, TPathEncoding::Windows, u'/');
    const bool hasDrive = slashed.size() >= 2 && slashed[1] == u':' &&
                          static_cast<char16_t>(FoldAsciiChar(slashed[0]) - u'a') < 26;
    if (!DriveAsFolder || !hasDrive)
        return slashed;
    std::u16string result{u'/', FoldAsciiChar(slashed[0])};
    if (slashed.size() > 2 && slashed[2] != u'/')
        result += u'/'; // a drive-relative C:a still names a folder below /c
    result.append(slashed, 2);
    return result;
}

namespace {
template <class TParts>
std::u16string JoinParts(const TParts& Parts, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"JoinPathParts");
    std::u16string joined;
    for (const auto& part : Parts) {
        if (part.empty())
            continue;
        if (!joined.empty() && !d.IsDelim(joined.back()) && !d.IsDelim(part.front()))
            joined += d.Default();
        joined += part;
    }
    return joined;
}
} // namespace

std::u16string JoinPathParts(std::initializer_list<std::u16string_view> Parts, TPathEncoding Encoding) {
    return JoinParts(Parts, Encoding);
}

std::u16string JoinPathParts(const std::vector<std::u16string>& Parts, TPathEncoding Encoding) {
    return JoinParts(Parts, Encoding);
}

bool IsRelativePath(std::u16string_view Path, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"IsRelativePath");
    const std::u16string_view trimmed = TrimBlanks(Path);
    if (trimmed.empty())
        return false;
    // A host name may begin with a blank: only the real first character decides.
    if (!d.Windows)
        return Path.front() != u'/';
    if (IsPathDelim(trimmed[0]))
        return false;
    if (trimmed.find(u':') == std::u16string_view::npos)
        return true;
    return trimmed.size() >= 2 && trimmed[1] == u':' && (trimmed.size() == 2 || !IsPathDelim(trimmed[2]));
}

std::u16string ExpandFullPath(std::u16string_view Path) {
    if (Path.empty())
        return {};
    std::u16string full;
    if (!IsHostPathDelim(Path.front())) {
        char buffer[4096];
        if (!getcwd(buffer, sizeof buffer))
            return {};
        full = KTStr::FromUTF8(buffer);
        full += HostPathDelim;
    }
    full += Path;
    std::vector<std::u16string_view> kept;
    const std::u16string_view text = full;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(HostPathDelim, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view segment = text.substr(start, end - start);
        if (segment == u"..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != u".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::u16string result;
    for (auto segment : kept)
        result.append(1, HostPathDelim).append(segment);
    if (result.empty() || IsHostPathDelim(full.back()))
        result += HostPathDelim;
    return result;
}

std::u16string ExpandPathFrom(std::u16string_view Base, std::u16string_view Path) {
    if (IsRelativePath(Path))
        return ExpandFullPath(JoinPathParts({Base, Path}));
    return ExpandFullPath(Path);
}

std::u16string ExcludeTrailingDelim(std::u16string_view Path, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"ExcludeTrailingDelim");
    if (!Path.empty() && d.IsDelim(Path.back()))
        Path.remove_suffix(1);
    return std::u16string(Path);
}

bool MakeRelativePath(std::u16string_view Base, std::u16string_view Path, std::u16string& Relative,
                      TStrFold Fold, TPathEncoding Encoding) {
    const TDelims d = DelimsOf(Encoding, u"MakeRelativePath");
    const std::u16string base = ExcludeTrailingDelim(Base, Encoding);
    if (KTStr::StartsWith(Path, base, Fold)) {
        if (Path.size() == base.size()) {
            Relative = u".";
            return true;
        }
        if (d.IsDelim(Path[base.size()])) {
            Relative = Path.substr(base.size() + 1);
            if (Relative.empty())
                Relative = u"."; // the base itself, written with its trailing delimiter
            return true;
        }
    }
    Relative = Path;
    return false;
}

std::u16string RelativePathFrom(std::u16string_view Base, std::u16string_view Path) {
    std::u16string relative;
    MakeRelativePath(Base, Path, relative, HostPathFold);
    return relative;
}

std::u16string ExtractFileName(std::u16string_view Path, TPathEncoding Encoding) {
    return std::u16string(Path.substr(NameStart(Path, DelimsOf(Encoding, u"ExtractFileName"))));
}

std::u16string ExtractFileExt(std::u16string_view Path, TPathEncoding Encoding) {
    const std::u16string_view name = Path.substr(NameStart(Path, DelimsOf(Encoding, u"ExtractFileExt")));
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

std::u16string ChangeExt(std::u16string_view FileName, std::u16string_view Ext, TPathEncoding Encoding) {
    const size_t nameStart = NameStart(FileName, DelimsOf(Encoding, u"ChangeExt"));
    const size_t dot = FileName.substr(nameStart).rfind(u'.');
    const size_t cut = dot == std::u16string_view::npos ? FileName.size() : nameStart + dot;
    return std::u16string(FileName.substr(0, cut)) + DottedExt(Ext);
}

std::u16string EnsureExt(std::u16string_view FileName, std::u16string_view Ext, TPathEncoding Encoding) {
    const std::u16string dotted = DottedExt(Ext);
    if (KTStr::Same(ExtractFileExt(FileName, Encoding), dotted, TStrFold::Unicode))
        return std::u16string(FileName);
    return std::u16string(FileName) + dotted;
}

std::u16string FileNameNoExt(std::u16string_view Path, TPathEncoding Encoding) {
    std::u16string name = ExtractFileName(Path, Encoding);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    return name;
}

TExtension ExtensionKindOf(std::u16string_view FileName) {
    for (auto kind :
         {TExtension::Unknown, TExtension::csv, TExtension::pdf, TExtension::txt, TExtension::rtf})
        if (HasExtension(FileName, kind))
            return kind;
    return TExtension::Unknown;
}

bool HasExtension(std::u16string_view FileName, TExtension Ext) {
    return KTStr::EndsWith(FileName, ExtensionText(Ext), TStrFold::Unicode);
}

bool HasAnyExtension(std::u16string_view FileName, TExtensionSet Exts) {
    for (auto kind :
         {TExtension::Unknown, TExtension::csv, TExtension::pdf, TExtension::txt, TExtension::rtf})
        if (Exts.Contains(kind) && HasExtension(FileName, kind))
            return true;
    return false;
}

std::u16string_view PlatformName() {
    return u"Win64";
}
std::u16string_view ConfigName() {
    return u"Release";
}

std::u16string ExeFolder() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    const std::u16string program = KTStr::FromUTF8(std::string_view(buffer, static_cast<size_t>(length)));
    return program.substr(0, program.rfind(HostPathDelim) + 1);
}

std::u16string StripBuildFolders(std::u16string_view Folder) {
    std::u16string folder(Folder);
    for (;;) {
        const std::u16string trimmed = ExcludeTrailingDelim(folder);
        const std::u16string name = ExtractFileName(trimmed);
        const bool isBuildFolder = KTStr::Same(name, ConfigName(), TStrFold::Unicode) ||
                                   KTStr::Same(name, PlatformName(), TStrFold::Unicode);
        if (!isBuildFolder || name.size() == trimmed.size())
            return folder;
        folder = trimmed.substr(0, trimmed.size() - name.size());
    }
}

const std::u16string& BuildRoot() {
    static const std::u16string Root = StripBuildFolders(ExeFolder());
    return Root;
}

std::u16string ExpandBuildMacros(std::u16string_view Text) {
    static constexpr std::u16string_view PlatformMacro = u"$(Platform)";
    static constexpr std::u16string_view ConfigMacro = u"$(Config)";
    std::u16string expanded;
    expanded.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (SameFolded(Text, i, PlatformMacro)) {
            expanded += PlatformName();
            i += PlatformMacro.size();
        } else if (SameFolded(Text, i, ConfigMacro)) {
            expanded += ConfigName();
            i += ConfigMacro.size();
        } else {
            expanded += Text[i++];
        }
    }
    return expanded;
}

// ---- File moves ---------------------------------------------------------------------------------

namespace {

using KTPosix::WriteAll;

bool CopyData(int From, int To) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t count = read(From, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!WriteAll(To, buffer.data(), static_cast<size_t>(count)))
            return false;
    }
}

// The folder part of Path with its trailing "/", or "" for a bare name.
std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// A hidden name beside Target; the name part is cut so the whole stays within NAME_MAX.
std::string TempTemplateBeside(const std::string& Target) {
    const std::string folder = FolderOf(Target);
    return folder + "." + Target.substr(folder.size(), 200) + ".XXXXXX";
}

// Makes the rename of an entry in Folder durable; failure only weakens durability.
void SyncFolder(const std::string& Folder) {
    const int fd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Source's data, mode and times into a new file beside Target, flushed, then renamed over Target.
bool CopyOver(int Source, const struct stat& Info, const std::string& Target) {
    std::string temp = TempTemplateBeside(Target);
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return false;
    const struct timespec times[2] = {Info.st_atim, Info.st_mtim};
    bool ok = CopyData(Source, out) && fchmod(out, Info.st_mode & 07777) == 0 && futimens(out, times) == 0 &&
              fsync(out) == 0;
    int error = errno;
    if (close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), Target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    SyncFolder(FolderOf(Target));
    return true;
}

} // namespace

namespace KTPathTextDetail {

bool MoveByCopy(const std::string& Source, const std::string& Target) {
    struct stat info {};
    if (lstat(Source.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV; // only regular files are copied between file systems
        return false;
    }
    const int in = open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const bool copied = CopyOver(in, info, Target);
    const int error = errno;
    close(in);
    errno = error;
    return copied && unlink(Source.c_str()) == 0;
}

} // namespace KTPathTextDetail

bool MoveFileReplace(std::u16string_view Source, std::u16string_view Target) {
    return MoveFileReplaceEx(Source, Target, false);
}

bool MoveFileReplaceEx(std::u16string_view Source, std::u16string_view Target, bool AllowCopy) {
    // A file's own mode never blocks rename(2): a read-only target is replaced like any other.
    const std::string source = KTStr::ToUTF8(Source);
    const std::string target = KTStr::ToUTF8(Target);
    if (rename(source.c_str(), target.c_str()) == 0)
        return true;
    if (errno != EXDEV || !AllowCopy)
        return false;
    return KTPathTextDetail::MoveByCopy(source, target);
}

bool DeleteFileProc(std::u16string_view Path) {
    return unlink(KTStr::ToUTF8(Path).c_str()) == 0;
}

void CloseHandleProc(int Handle) {
    if (Handle >= 0)
        close(Handle);
}

void DoNothing() {}
