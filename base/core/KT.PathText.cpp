#include "base/core/KT.PathText.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"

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

namespace {

// NormalizePath without its shortcut through IsNormalPath.
std::u16string NormalizedText(std::u16string_view Path, const TDelims& D, TPathEncoding Encoding,
                              char16_t Delim) {
    // Only Windows has UNC roots; a POSIX "//" is just "/".
    const bool unc = D.Windows && StartsWithTwoDelims(Path, D);
    if (unc && Delim != u'\\')
        return std::u16string(Path);
    bool endsWithDelim = false;
    const std::u16string unified = UnifyDelims(Path, D, Delim, unc, endsWithDelim);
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

// Delimiters only Delim, never two in a row, no segment ".", at most one trailing delimiter.
// Segments are split at delimiters alone, so "C:." is one segment, as normalisation keeps it.
bool HasNormalSegments(std::u16string_view Path, const TDelims& D, char16_t Delim) {
    size_t end = Path.size();
    if (D.IsDelim(Path.back()))
        --end;
    size_t segmentStart = 0;
    for (size_t i = 0; i <= end; ++i) {
        if (i < end && !D.IsDelim(Path[i]))
            continue;
        if (i < Path.size() && (Path[i] != Delim || (i > 0 && D.IsDelim(Path[i - 1]))))
            return false;
        if (Path.substr(segmentStart, i - segmentStart) == u".")
            return false;
        segmentStart = i + 1;
    }
    return true;
}

} // namespace

bool IsNormalPath(std::u16string_view Path, TPathEncoding Encoding, char16_t Delim) {
    const TDelims d = DelimsOf(Encoding, u"IsNormalPath");
    if (Path.empty() || Path == u".")
        return true;
    if (Delim == 0)
        Delim = d.Default();
    if (StartsWithTwoDelims(Path, d)) {
        // A UNC root keeps its own spelling; rare enough to compare with the rebuilt text. A POSIX
        // "//" becomes "/".
        return d.Windows && NormalizedText(Path, d, Encoding, Delim) == Path;
    }
    if (d.IsDelim(Path.back()) && TrimmedPathLength(Path, Encoding) == static_cast<int32_t>(Path.size()))
        return Path.back() == Delim; // a root alone, such as "/" or a drive's root
    return HasNormalSegments(Path, d, Delim);
}

std::u16string NormalizePath(std::u16string_view Path, TPathEncoding Encoding, char16_t Delim) {
    const TDelims d = DelimsOf(Encoding, u"NormalizePath");
    if (Delim == 0)
        Delim = d.Default();
    if (Path.empty() || IsNormalPath(Path, Encoding, Delim))
        return std::u16string(Path);
    return NormalizedText(Path, d, Encoding, Delim);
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
    // A root keeps its delimiter: "/" is no empty base.
    const std::u16string_view base = Base.substr(0, static_cast<size_t>(TrimmedPathLength(Base, Encoding)));
    Relative = Path;
    if (base.empty()) {
        // The current folder: it holds every relative path and no rooted one.
        if (Path.empty()) {
            Relative = u".";
            return true;
        }
        // Nor a text that is no relative path at all: blanks only, a name with a misplaced ":".
        std::u16string root, rest;
        SplitRoot(Path, root, rest, Encoding);
        return root.empty() && IsRelativePath(Path, Encoding);
    }
    if (!KTStr::StartsWith(Path, base, Fold))
        return false;
    if (Path.size() == base.size()) {
        Relative = u".";
        return true;
    }
    const bool baseEndsWithDelim = d.IsDelim(base.back());
    if (!baseEndsWithDelim && !d.IsDelim(Path[base.size()]))
        return false; // the base ends inside a name of Path
    // Delimiters doubled after the base belong to it: a relative path never starts rooted.
    size_t start = base.size();
    while (start < Path.size() && d.IsDelim(Path[start]))
        ++start;
    Relative = Path.substr(start);
    if (Relative.empty())
        Relative = u"."; // the base itself, written with its trailing delimiter
    return true;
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
