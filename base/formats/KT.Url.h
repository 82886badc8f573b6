#pragma once
// TUrl: a URL or URI parsed once into its parts and kept in a normal form (lower-case scheme and
// host, default port dropped, canonical percent escapes, dot segments removed), written back to
// text on demand. Paths join with exactly one "/"; query parameters are read, set, removed and
// sorted; relative references resolve against a base as RFC 3986 does. A scheme is read only
// where the text starts with one (a letter, then letters, digits, "+", "-" or ".") and "://".
//
// Composed text reads back as the same parts: a path that would read as an authority or a
// scheme gets "/." or "./" in front, under an authority a path always starts with "/", and an
// authority with user info or a port but an empty host is written too ("//user@").
//
// "file" URIs: FromFilePath with the host encoding takes a POSIX path ("/home/a b" gives
// "file:///home/a%20b"); the Windows encoding keeps stored forms readable (C:\x gives
// "file:///C:/x", \\server\share\x gives "file://server/share/x").
#include "base/containers/KT.DynArray.h"
#include "base/containers/KT.Sort.h"
#include "base/core/KT.PathText.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.TypInfo.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Names and values are decoded.
struct TUrlParam {
    std::u16string Name;
    std::u16string Value;
};

struct TUrlOrigin {
    std::u16string Scheme;
    std::u16string Host;
};

struct TUrlOriginPort {
    std::u16string Scheme;
    std::u16string Host;
    int32_t Port = 0;
};

// A decoded path text.
struct TUrlPath {
    std::u16string Value;
};

enum class TURLScheme : uint8_t { HTTP, HTTPS, WS, WSS, FTP, File };
KT_ENUM_INFO("KT.Url", TURLScheme, HTTP, HTTPS, WS, WSS, FTP, File)

enum class TUriPart : uint8_t { Scheme, UserInfo, Host, Path, Query, Fragment };
KT_ENUM_INFO("KT.Url", TUriPart, Scheme, UserInfo, Host, Path, Query, Fragment)

namespace KTUrl {
// "http", "https", "ws", "wss", "ftp", "file".
std::u16string_view SchemeText(TURLScheme Scheme);
// 80, 443, 80, 443, 21, and 0 (none) for "file".
int32_t DefaultPort(TURLScheme Scheme);
// The fold under which values of the part compare: Unicode for Scheme and Host, else None.
TStrFold PartFold(TUriPart Part);
} // namespace KTUrl

// Compares texts of one URI part under that part's fold.
class TUriPartComparer final : public TComparerBase<std::u16string> {
public:
    explicit TUriPartComparer(TUriPart Part) : FPart(Part) {}
    static std::shared_ptr<IComparerChain<std::u16string>> Create(TUriPart Part) {
        return std::make_shared<TUriPartComparer>(Part);
    }
    int32_t Compare(const std::u16string& Left, const std::u16string& Right) const override;

private:
    TUriPart FPart;
};

class TUrl {
public:
    TUrl() = default;
    // Parsing never fails: malformed input yields whatever parts are found.
    static TUrl From(std::u16string_view Value);
    // False with an empty Url for a blank Value; else True when scheme, host or path is found.
    static bool TryFrom(std::u16string_view Value, TUrl& Url);
    // TryFrom succeeds and a host was found.
    static bool IsValid(std::u16string_view Value);
    static TUrl FromFilePath(std::u16string_view Path, TPathEncoding Encoding = TPathEncoding::Host);
    // The port is kept as given, even when it is the scheme's default.
    static TUrl FromParts(std::u16string_view Scheme, std::u16string_view Host, int32_t Port,
                          std::u16string_view Path);
    static TUrl FromParts(std::u16string_view Scheme, std::u16string_view Host, std::u16string_view Path);
    // Each segment encoded on its own (a "/" inside one is escaped); empty ones skipped.
    static TUrl FromSegments(std::span<const std::u16string> Segments);
    static TUrl FromSegments(std::initializer_list<std::u16string> Segments);

    TUrl(TURLScheme Scheme);
    TUrl(const TUrlOrigin& Origin);
    TUrl(const TUrlOriginPort& Origin);
    TUrl(const TUrlPath& Path);
    explicit TUrl(std::u16string_view Value) : TUrl(From(Value)) {}

    explicit operator TUrlOrigin() const { return {FScheme, FHost}; }
    explicit operator TUrlOriginPort() const { return {FScheme, FHost, FPort}; }
    operator std::u16string() const { return ToString(); }
    std::u16string ToString() const;

    friend bool operator==(const TUrl& A, const TUrl& B);

    const std::u16string& Scheme() const noexcept { return FScheme; }
    const std::u16string& UserInfo() const noexcept { return FUserInfo; }
    const std::u16string& Host() const noexcept { return FHost; }
    int32_t Port() const noexcept { return FPort; }
    // Percent-encoded.
    const std::u16string& Path() const noexcept { return FPath; }
    const std::u16string& Fragment() const noexcept { return FFragment; }
    bool HasQuery() const noexcept { return FHasQuery; }
    std::span<const TUrlParam> Params() const noexcept { return FParams.Elements(); }

    // Paths. Add encodes Segment (a "/" in it still separates), joins it with one "/" and
    // removes dot segments.
    TUrl Add(std::u16string_view Segment) const;
    friend TUrl operator/(const TUrl& Url, std::u16string_view Segment) { return Url.Add(Segment); }
    friend TUrl operator/(const TUrl& Url, const TUrlPath& Path) { return Url.Add(Path.Value); }
    TUrl AsDir() const;
    TUrl Parent() const;
    std::u16string FileName() const;
    // Still encoded.
    std::vector<std::u16string> Segments() const;
    bool PathEquals(std::u16string_view Path) const;
    bool PathStartsWith(std::u16string_view Prefix) const;
    bool SameHost(std::u16string_view Host) const;
    TUrl Resolve(std::u16string_view Relative) const;
    TUrl Resolve(const TUrl& Relative) const;

    // Query parameters; names compare exactly.
    TUrl AddParam(std::u16string_view Name, std::u16string_view Value) const;
    // Replaces the last pair of that name and drops earlier ones; appends when there is none.
    TUrl SetParam(std::u16string_view Name, std::u16string_view Value) const;
    TUrl RemoveParam(std::u16string_view Name) const;
    bool HasParam(std::u16string_view Name) const;
    std::u16string ParamValue(std::u16string_view Name) const;
    std::vector<std::u16string> ParamValues(std::u16string_view Name) const;
    // By name, then by value, ordinally.
    TUrl SortParams() const;

private:
    static TUrl Parse(std::u16string_view Text);
    // Whether the text has "//" and an authority: a scheme or any authority part is set.
    bool HasAuthority() const noexcept;
    bool IsEmpty() const noexcept;
    int32_t FindParam(std::u16string_view Name, bool Last) const;

    std::u16string FScheme;
    std::u16string FUserInfo;
    std::u16string FHost;
    int32_t FPort = 0;
    std::u16string FPath;
    TArrayBuilder<TUrlParam> FParams;
    std::u16string FFragment;
    bool FHasQuery = false;
};

namespace KTUrl {
// Percent-encoding helpers, exposed for the callers that build URL texts by hand.
enum class TUrlCharSet : uint8_t { Path, Segment, Query, Fragment };
KT_ENUM_INFO("KT.Url", TUrlCharSet, Path, Segment, Query, Fragment)
// Characters outside the set become "%" and two upper-case hex digits per UTF-8 byte.
std::u16string Encode(std::u16string_view Text, TUrlCharSet Set);
// "%XY" runs are read as UTF-8; a "%" without two hex digits stays; PlusAsSpace reads "+" as " ".
std::u16string Decode(std::u16string_view Text, bool PlusAsSpace);
// RFC 3986 dot-segment removal.
std::u16string RemoveDotSegments(std::u16string_view Path);
} // namespace KTUrl
