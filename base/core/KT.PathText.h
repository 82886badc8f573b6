#pragma once
// Paths as plain text: encodings and their delimiters, roots, normal form, joins, relative and
// absolute forms, extensions and path comparison. File operations on paths are in
// KT.PathText.Files.h, the program's folder and the build root in KT.PathText.Build.h.
//
// Host paths are POSIX: "/" is the only delimiter, "\" and ":" are ordinary name characters, and
// the only root is a leading "/". The Windows encoding keeps the parsing of stored paths: "\" and
// "/" both delimit, and drive (C:, C:\) and UNC (\\server\share\) roots exist.
#include "base/core/KT.Str.h"
#include "base/core/KT.TypInfo.h"
#include "base/core/KT.Types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Host resolves to the running platform's encoding (Posix here).
enum class TPathEncoding : uint8_t { Host, Posix, Windows };
KT_ENUM_INFO("KT.PathText", TPathEncoding, Host, Posix, Windows)

// File kinds recognised by their extension; Unknown's text "/" ends no file name.
enum class TExtension : uint8_t { Unknown, csv, pdf, txt, rtf };
KT_ENUM_INFO("KT.PathText", TExtension, Unknown, csv, pdf, txt, rtf)
using TExtensionSet = TFlags<TExtension>;

// "/", ".csv", ".pdf", ".txt", ".rtf".
std::u16string_view ExtensionText(TExtension Ext);

// Host file names compare exactly; a folder whose file system folds case is the exception, and
// only the caller can know that.
inline constexpr TStrFold HostPathFold = TStrFold::None;
inline constexpr char16_t HostPathDelim = u'/';
inline constexpr bool IsHostPathDelim(char16_t C) {
    return C == HostPathDelim;
}

namespace KTStr {
// Host becomes the platform's encoding; values outside the enumeration raise EUnhandledCaseException.
TPathEncoding ResolveEncoding(TPathEncoding Encoding);
bool IsEncodingDelim(char16_t C, TPathEncoding Encoding);
// "/" for Posix, "\" for Windows.
char16_t DefaultDelim(TPathEncoding Encoding);
} // namespace KTStr

// "/" or "\", whatever the encoding.
inline constexpr bool IsPathDelim(char16_t C) {
    return C == u'/' || C == u'\\';
}

// A UNC root (two delimiters, server, delimiter, share, and the delimiter after the share when
// there is one) or a drive root (two characters ending in ":", with the delimiter that follows).
// Delimiters are those of Encoding. False (Root and Rest unchanged) for anything else.
bool SplitDriveOrUNC(std::u16string_view Path, TPathEncoding Encoding, std::u16string& Root,
                     std::u16string& Rest);
// Root is empty for a relative path. Drive and UNC roots exist only under Windows; otherwise the
// root is one leading delimiter.
void SplitRoot(std::u16string_view Path, std::u16string& Root, std::u16string& Rest,
               TPathEncoding Encoding = TPathEncoding::Host);
// The host root, without its final delimiter when longer than one character.
std::u16string RootOf(std::u16string_view Path);

// The length without one trailing delimiter, unless that delimiter belongs to a root ("/", C:\,
// \\server\share\).
int32_t TrimmedPathLength(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);
// KTStr::CompareLen over the trimmed lengths of host paths.
int32_t ComparePath(std::u16string_view A, std::u16string_view B, TStrFold Fold);
bool SamePath(std::u16string_view A, std::u16string_view B, TStrFold Fold);

// Whether NormalizePath would return Path unchanged. Delim #0 takes the encoding's default.
bool IsNormalPath(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host, char16_t Delim = 0);
// Delimiters unified to Delim, runs collapsed, empty and "." segments dropped (".." is kept and
// never resolved), one trailing delimiter kept; "." when nothing remains. Under Windows a UNC
// path keeps its doubled start, and is returned unchanged when Delim is not "\".
std::u16string NormalizePath(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host,
                             char16_t Delim = 0);
// NormalizePath under Windows with "/"; with DriveAsFolder a leading drive X: becomes /x.
std::u16string ToSlashPath(std::u16string_view Path, bool DriveAsFolder);

// The non-empty parts in order, with the encoding's delimiter between two parts unless the text
// so far ends with a delimiter or the next part starts with one. An absolute part is appended
// like any other: joining never confines a part to the text before it.
std::u16string JoinPathParts(std::initializer_list<std::u16string_view> Parts,
                             TPathEncoding Encoding = TPathEncoding::Host);
std::u16string JoinPathParts(const std::vector<std::u16string>& Parts,
                             TPathEncoding Encoding = TPathEncoding::Host);

// False for a blank path. Host: True unless it starts with "/". Windows: False when it starts with
// a delimiter; a text with ":" is relative only as a drive-relative X: or X:name.
bool IsRelativePath(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);
// The absolute host path: relative paths are taken from the current folder, then "." and ".."
// segments are resolved by text (".." never climbs above "/"); a trailing "/" is kept. Empty
// for an empty path, or when the current folder cannot be read.
std::u16string ExpandFullPath(std::u16string_view Path);
// A relative Path joined to Base, then expanded to a full host path.
std::u16string ExpandPathFrom(std::u16string_view Base, std::u16string_view Path);

// True with the text after Base (or "." when equal) when Path equals Base less one trailing
// delimiter or continues it with a delimiter; otherwise False with Path itself. A root base ("/",
// C:\, \\server\share\) keeps its delimiter and holds every path under it; an empty base is the
// current folder and holds every relative path, no rooted one. By text alone: ".." segments in
// Path are not resolved, so this is no test that Path stays inside Base.
bool MakeRelativePath(std::u16string_view Base, std::u16string_view Path, std::u16string& Relative,
                      TStrFold Fold, TPathEncoding Encoding = TPathEncoding::Host);
// The relative text of MakeRelativePath under the host fold.
std::u16string RelativePathFrom(std::u16string_view Base, std::u16string_view Path);
// One trailing delimiter removed.
std::u16string ExcludeTrailingDelim(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);

// The name after the last delimiter (under Windows also after the last ":").
std::u16string ExtractFileName(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);
// From the last "." of the name, the "." included; empty when the name has none.
std::u16string ExtractFileExt(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);
// The extension of the name replaced (or Ext appended when there is none); a non-empty Ext gets a
// leading "." when it lacks one, an empty Ext removes the extension.
std::u16string ChangeExt(std::u16string_view FileName, std::u16string_view Ext,
                         TPathEncoding Encoding = TPathEncoding::Host);
// FileName unchanged when its extension already is Ext (Unicode fold), else Ext appended.
std::u16string EnsureExt(std::u16string_view FileName, std::u16string_view Ext,
                         TPathEncoding Encoding = TPathEncoding::Host);
// The name without folders, cut before its last "." unless that "." starts the name.
std::u16string FileNameNoExt(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);

// The first kind in ordinal order whose text ends the name (Unicode fold); Unknown when none.
TExtension ExtensionKindOf(std::u16string_view FileName);
bool HasExtension(std::u16string_view FileName, TExtension Ext);
bool HasAnyExtension(std::u16string_view FileName, TExtensionSet Exts);
