/*
 * Parses, builds, edits, resolves and compares URLs held as separate parts. Parse cuts the text
 * into fragment, query, scheme, authority and path, and From also removes dot segments. The path
 * is stored escaped, whereas fragment and parameters are stored decoded and escaped again by
 * ToString, so text must be encoded before it goes into FPath but not before it goes into a
 * parameter. The editing methods change a copy and return it, leaving the original URL as it was.
 * The letter-case rule for paths and parameters comes from KTUrl::PartFold.
 */
#include "base/formats/KT.Url.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Intf.h"
#include "base/core/KT.Types.h"
#include "base/core/KT.Utf8.h"

#include <array>

namespace {

// Indexed by the numeric value of TURLScheme and in step with DefaultPorts, so a new scheme must
// go into the enum and both arrays at the same position.
constexpr std::array<std::u16string_view, 6> SchemeTexts = {u"http", u"https", u"ws",
                                                            u"wss",  u"ftp",   u"file"};
constexpr std::array<int32_t, 6> DefaultPorts = {80, 443, 80, 443, 21, 0};

std::u16string Lower(std::u16string_view S) {
    std::u16string r(S);
    for (char16_t& c : r)
        c = FoldUnicodeChar(c);
    return r;
}

// Removes every character up to and including the space, which covers tabs and line breaks too.
std::u16string_view Trim(std::u16string_view S) {
    while (!S.empty() && S.front() <= u' ')
        S.remove_prefix(1);
    while (!S.empty() && S.back() <= u' ')
        S.remove_suffix(1);
    return S;
}

bool IsAlnum(uint8_t B) {
    return (B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9');
}

bool IsUnreserved(uint8_t B) {
    return IsAlnum(B) || B == '-' || B == '.' || B == '_' || B == '~';
}

// Tells which bytes Encode may write as themselves. "%" and "#" are in no set, so they come out
// escaped, and so do the bytes of non-ASCII characters.
bool InSet(uint8_t B, KTUrl::TUrlCharSet Set) {
    using enum KTUrl::TUrlCharSet;
    if (B >= 128)
        return false;
    if (IsUnreserved(B))
        return true;
    const std::string_view subDelims = "!$'()*,;:@";
    if (subDelims.find(static_cast<char>(B)) != std::string_view::npos)
        return true;
    switch (Set) {
    case Path:
        return B == '&' || B == '+' || B == '=' || B == '/';
    // "/" is left out here, so a segment "a/b" becomes "a%2Fb" and stays one segment.
    case Segment:
        return B == '&' || B == '+' || B == '=';
    // "&", "=" and "+" are left out because SplitQuery splits at the first two and decodes the
    // third as a space; a value "a&b" must be written "a%26b".
    case Query:
        return B == '/' || B == '?';
    case Fragment:
        return B == '&' || B == '+' || B == '=' || B == '/' || B == '?';
    }
    RaiseUnhandledCase(u"KTUrl.Encode", Set);
}

void AppendHex(std::u16string& Out, uint8_t B) {
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    Out += u'%';
    Out += digits[B >> 4];
    Out += digits[B & 15];
}

bool IsHexDigit(char16_t C) {
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// Whether B written as itself after Out would complete a "%" kept as text into an escape, which
// the next parse would decode: "%2" followed by "%65" must not become "%2e".
bool WouldFormEscape(std::u16string_view Out, uint8_t B) {
    if (!IsHexDigit(B))
        return false;
    const size_t n = Out.size();
    // B can be the first digit after a "%" or the second after "%" and one digit. The length tests
    // come first so that neither index reaches before the start of Out.
    return (n >= 1 && Out[n - 1] == u'%') || (n >= 2 && Out[n - 2] == u'%' && IsHexDigit(Out[n - 1]));
}

// Escapes made canonical: unreserved characters unescaped, other escapes in upper-case hex. The
// result reads back as itself: an escape stays one where unescaping would make a new escape.
std::u16string CanonicalEscapes(std::u16string_view Path) {
    std::u16string out;
    out.reserve(Path.size());
    for (size_t i = 0; i < Path.size(); ++i) {
        uint8_t b = 0;
        // A "%" without two hex digits behind it is copied as plain text. For example, "%7e%2f%zz"
        // becomes "~%2F%zz".
        if (Path[i] == u'%' && i + 2 < Path.size() && TryHexPairToByte(Path[i + 1], Path[i + 2], b)) {
            if (IsUnreserved(b) && !WouldFormEscape(out, b))
                out += static_cast<char16_t>(b);
            else
                AppendHex(out, b);
            i += 2;
        } else {
            out += Path[i];
        }
    }
    return out;
}

// Digits only, within Integer range; anything else is no port.
int32_t ParsePort(std::u16string_view S) {
    // Nine digits reach at most 999999999, which fits int32_t, so the sum below cannot overflow.
    // Longer text gives 0 even when the extra digits are leading zeros.
    if (S.empty() || S.size() > 9)
        return 0;
    int32_t port = 0;
    for (char16_t c : S) {
        if (c < u'0' || c > u'9')
            return 0;
        port = port * 10 + (c - u'0');
    }
    return port;
}

int32_t DefaultPortOf(std::u16string_view Scheme) {
    for (size_t i = 0; i < SchemeTexts.size(); ++i)
        if (KTStr::Same(Scheme, SchemeTexts[i], TStrFold::Unicode))
            return DefaultPorts[i];
    return 0;
}

// Splits before decoding, so an escaped "%26" stays inside its value. Empty pieces are dropped:
// "a=1&&b" yields a with "1" and b with an empty value.
void SplitQuery(std::u16string_view Query, TArrayBuilder<TUrlParam>& Params) {
    while (!Query.empty()) {
        const size_t amp = Query.find(u'&');
        const std::u16string_view piece = Query.substr(0, amp);
        Query = amp == std::u16string_view::npos ? std::u16string_view() : Query.substr(amp + 1);
        if (piece.empty())
            continue;
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const size_t eq = piece.find(u'=');
        if (eq == std::u16string_view::npos)
            Params.Add(TUrlParam{KTUrl::Decode(piece, true), u""});
        else
            Params.Add(TUrlParam{KTUrl::Decode(piece.substr(0, eq), true),
                                 KTUrl::Decode(piece.substr(eq + 1), true)});
    }
}

std::u16string_view WithoutLeadingSlash(std::u16string_view S) {
    if (!S.empty() && S.front() == u'/')
        S.remove_prefix(1);
    return S;
}

std::u16string PathForEquality(bool Authority, const std::u16string& Path) {
    if (Authority && (Path.empty() || Path.front() != u'/'))
        return u"/" + Path;
    return Path;
}

bool IsSchemeChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'+' ||
           C == u'-' || C == u'.';
}

// The length of the scheme that T starts with, followed by "://"; 0 when there is none. A scheme
// is a letter, then letters, digits, "+", "-" or "." (RFC 3986 section 3.1).
size_t LeadingScheme(std::u16string_view T) {
    if (T.empty() || !((T[0] >= u'a' && T[0] <= u'z') || (T[0] >= u'A' && T[0] <= u'Z')))
        return 0;
    size_t i = 1;
    while (i < T.size() && IsSchemeChar(T[i]))
        ++i;
    // The "//" is required as well, so "mailto:a" gives 0 and Parse treats it as a path.
    return T.substr(i).starts_with(u"://") ? i : 0;
}

// What goes before a path so that it reads back as a path (RFC 3986 section 3.3): under an
// authority a path starts with "/"; without one it may not start with "//" (that would read as
// an authority) nor with a scheme and "://".
std::u16string_view PathPrefix(bool Authority, std::u16string_view Path) {
    if (Path.empty())
        return {};
    if (Authority)
        return Path.front() == u'/' ? u"" : u"/";
    if (Path.starts_with(u"//"))
        return u"/.";
    return LeadingScheme(Path) > 0 ? u"./" : u"";
}

// Order counts: "a=1&b=2" differs from "b=2&a=1" until both URLs have gone through SortParams.
bool SameParams(std::span<const TUrlParam> A, std::span<const TUrlParam> B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i].Name != B[i].Name || A[i].Value != B[i].Value)
            return false;
    return true;
}

std::shared_ptr<IComparer<TUrlParam>> MakeParamComparer() {
    auto byName = TKeyComparer<TUrlParam, std::u16string>::New([](const TUrlParam& P) { return P.Name; },
                                                               TUriPartComparer::Create(TUriPart::Query));
    auto byValue = TKeyComparer<TUrlParam, std::u16string>::New([](const TUrlParam& P) { return P.Value; },
                                                                TUriPartComparer::Create(TUriPart::Query));
    // The value breaks ties between equal names, so the sorted result does not depend on the order
    // the parameters came in.
    return byName->ThenBy(byValue);
}

// Armed once for the process; concurrent first uses may each build one, the first published wins.
const TLazy<IComparer<TUrlParam>>& ParamComparer() {
    static TLazy<IComparer<TUrlParam>> lazy;
    // The initialiser of a local static runs once even when threads race, so Init has finished
    // before a caller gets the reference.
    static const bool armed = (lazy.Init(MakeParamComparer), true);
    (void)armed;
    return lazy;
}

} // namespace

// ---- KTUrl ------------------------------------------------------------------------------------

namespace KTUrl {

std::u16string_view SchemeText(TURLScheme Scheme) {
    const auto i = static_cast<size_t>(Scheme);
    // A number cast to the enum from outside its range raises here instead of reading past the
    // array.
    if (i >= SchemeTexts.size())
        RaiseUnhandledCase(u"KTUrl.SchemeText", Scheme);
    return SchemeTexts[i];
}

int32_t DefaultPort(TURLScheme Scheme) {
    const auto i = static_cast<size_t>(Scheme);
    if (i >= DefaultPorts.size())
        RaiseUnhandledCase(u"KTUrl.DefaultPort", Scheme);
    return DefaultPorts[i];
}

TStrFold PartFold(TUriPart Part) {
    switch (Part) {
    case TUriPart::Scheme:
    case TUriPart::Host:
        return TStrFold::Unicode;
    case TUriPart::UserInfo:
    case TUriPart::Path:
    case TUriPart::Query:
    case TUriPart::Fragment:
        return TStrFold::None;
    }
    RaiseUnhandledCase(u"KTUrl.PartFold", Part);
}

// Works on UTF-8 bytes, so "é" becomes "%C3%A9". Text must be plain: an escape already in it is
// escaped again, "%20" turning into "%2520".
std::u16string Encode(std::u16string_view Text, TUrlCharSet Set) {
    std::u16string out;
    out.reserve(Text.size());
    for (const char ch : KTStr::ToUTF8(Text)) {
        const auto b = static_cast<uint8_t>(ch);
        if (InSet(b, Set))
            out += static_cast<char16_t>(b);
        else
            AppendHex(out, b);
    }
    return out;
}

std::u16string Decode(std::u16string_view Text, bool PlusAsSpace) {
    std::u16string out;
    out.reserve(Text.size());
    std::string bytes;
    // One character can span several escapes, so a run of escaped bytes is gathered and converted
    // together; "%C3" and "%A9" mean nothing when decoded apart.
    auto flush = [&] {
        if (!bytes.empty())
            out += KTStr::FromUTF8(bytes);
        bytes.clear();
    };
    for (size_t i = 0; i < Text.size(); ++i) {
        uint8_t b = 0;
        if (Text[i] == u'%' && i + 2 < Text.size() && TryHexPairToByte(Text[i + 1], Text[i + 2], b)) {
            bytes += static_cast<char>(b);
            i += 2;
            continue;
        }
        // Pending bytes go out before the plain character to keep the order of the text. Only a
        // literal "+" can become a space, since "%2B" took the branch above.
        flush();
        out += PlusAsSpace && Text[i] == u'+' ? u' ' : Text[i];
    }
    flush();
    return out;
}

// Consumes Path from the left and keeps the surviving segments as views into it. "/a/b/../c"
// collects a and b, drops b at "/../", then adds c, which gives "/a/c".
std::u16string RemoveDotSegments(std::u16string_view Path) {
    std::vector<std::u16string_view> segs;
    bool leading = false;
    bool trailing = false;
    size_t i = 0;
    // Stops at the next slash without consuming it, because the tests below recognise dot segments
    // by the slash in front of them.
    auto takeSegment = [&](size_t From) {
        const size_t end = std::min(Path.find(u'/', From), Path.size());
        segs.push_back(Path.substr(From, end - From));
        i = end;
    };
    auto popSegment = [&] {
        // A ".." with nothing left to remove has no effect, so "/../a" becomes "/a".
        if (!segs.empty())
            segs.pop_back();
    };
    while (i < Path.size()) {
        const std::u16string_view rest = Path.substr(i);
        if (rest.starts_with(u"./")) {
            i += 2;
        } else if (rest.starts_with(u"../")) {
            i += 3;
        } else if (rest == u"." || rest == u"..") {
            break;
        } else if (rest.starts_with(u"/./")) {
            // Moves on by two, not three, so that the closing slash of "/./" opens the next
            // segment.
            i += 2;
        } else if (rest == u"/.") {
            trailing = true;
            break;
        } else if (rest.starts_with(u"/../")) {
            popSegment();
            i += 3;
        } else if (rest == u"/..") {
            popSegment();
            trailing = true;
            break;
        } else if (rest.front() == u'/') {
            // Also applies when ".." has emptied the list, so "a/../b" comes out as "/b".
            if (segs.empty())
                leading = true;
            takeSegment(i + 1);
        } else {
            takeSegment(i);
        }
    }
    std::u16string out = leading ? u"/" : u"";
    for (size_t k = 0; k < segs.size(); ++k) {
        if (k > 0)
            out += u'/';
        out += segs[k];
    }
    // A path that ended in a dot segment names a directory and keeps a closing slash: "/a/b/.."
    // gives "/a/". For "/a/.." the output is already "/", and a second slash would change it.
    if (trailing && (!segs.empty() || !leading))
        out += u'/';
    return out;
}

} // namespace KTUrl

// ---- TUriPartComparer -------------------------------------------------------------------------

int32_t TUriPartComparer::Compare(const std::u16string& Left, const std::u16string& Right) const {
    return KTStr::Compare(Left, Right, KTUrl::PartFold(FPart));
}

// ---- TUrl: construction -----------------------------------------------------------------------

TUrl TUrl::Parse(std::u16string_view T) {
    TUrl url;
    // The fragment is cut off first because it may contain "?", and the query next because it may
    // contain "/", "@" and ":", which would upset the authority split below.
    if (const size_t hash = T.find(u'#'); hash != std::u16string_view::npos) {
        url.FFragment = std::u16string(T.substr(hash + 1));
        T = T.substr(0, hash);
    }
    if (const size_t mark = T.find(u'?'); mark != std::u16string_view::npos) {
        SplitQuery(T.substr(mark + 1), url.FParams);
        // Set even when nothing follows the "?", so that ToString can write a bare "?" back.
        url.FHasQuery = true;
        T = T.substr(0, mark);
    }
    bool hasAuthority = true;
    if (const size_t sep = LeadingScheme(T); sep > 0) {
        url.FScheme = Lower(T.substr(0, sep));
        T = T.substr(sep + 3);
    } else if (T.starts_with(u"//")) {
        T = T.substr(2);
    } else {
        hasAuthority = false;
    }
    if (hasAuthority) {
        const size_t slash = std::min(T.find(u'/'), T.size());
        std::u16string_view rest = T.substr(0, slash);
        T = T.substr(slash);
        // The last "@" ends the user info, so an earlier one stays part of it.
        if (const size_t at = rest.rfind(u'@'); at != std::u16string_view::npos) {
            url.FUserInfo = std::u16string(rest.substr(0, at));
            rest = rest.substr(at + 1);
        }
        // The colons of an IPv6 address must not be taken for the port separator: "[::1]:8080"
        // gives host "::1" and port 8080. The brackets are not stored; ToString restores them.
        // Without a closing bracket the whole text is kept as the host.
        if (rest.starts_with(u'[')) {
            const size_t close = rest.find(u']');
            if (close == std::u16string_view::npos) {
                url.FHost = Lower(rest);
            } else {
                url.FHost = Lower(rest.substr(1, close - 1));
                if (rest.substr(close + 1).starts_with(u':'))
                    url.FPort = ParsePort(rest.substr(close + 2));
            }
        } else if (const size_t colon = rest.find(u':'); colon != std::u16string_view::npos) {
            url.FHost = Lower(rest.substr(0, colon));
            url.FPort = ParsePort(rest.substr(colon + 1));
        } else {
            url.FHost = Lower(rest);
        }
    }
    if (url.FPort > 0 && url.FPort == DefaultPortOf(url.FScheme))
        url.FPort = 0;
    // The path stays escaped, since decoding "%2F" would add a separator and change the segments.
    url.FPath = CanonicalEscapes(T);
    if (!url.FFragment.empty())
        url.FFragment = KTUrl::Decode(url.FFragment, false);
    return url;
}

TUrl TUrl::From(std::u16string_view Value) {
    TUrl url = Parse(Value);
    url.FPath = KTUrl::RemoveDotSegments(url.FPath);
    return url;
}

// Answers False for blank text and for text with only a query or fragment, such as "?a=1"; in the
// second case Url is still filled.
bool TUrl::TryFrom(std::u16string_view Value, TUrl& Url) {
    const std::u16string_view trimmed = Trim(Value);
    if (trimmed.empty()) {
        Url = TUrl();
        return false;
    }
    Url = From(trimmed);
    return !Url.FScheme.empty() || !Url.FHost.empty() || !Url.FPath.empty();
}

bool TUrl::IsValid(std::u16string_view Value) {
    TUrl url;
    return TryFrom(Value, url) && !url.FHost.empty();
}

TUrl TUrl::FromFilePath(std::u16string_view Path, TPathEncoding Encoding) {
    TUrl url;
    if (Path.empty())
        return url;
    url.FScheme = u"file";
    const bool windows = KTStr::ResolveEncoding(Encoding) == TPathEncoding::Windows;
    // Two leading delimiters mark a network path, whose server name becomes the host. Once its
    // delimiters are slashes, "//Server/docs" splits into host "server" and path "/docs".
    if (windows && Path.size() >= 2 && IsPathDelim(Path[0]) && IsPathDelim(Path[1])) {
        std::u16string unc = NormalizePath(Path, TPathEncoding::Windows);
        for (char16_t& c : unc)
            if (c == u'\\')
                c = u'/';
        const std::u16string_view rest = std::u16string_view(unc).substr(std::min<size_t>(2, unc.size()));
        const size_t slash = std::min(rest.find(u'/'), rest.size());
        url.FHost = Lower(rest.substr(0, slash));
        url.FPath = KTUrl::Encode(rest.substr(slash), KTUrl::TUrlCharSet::Path);
        return url;
    }
    std::u16string path = NormalizePath(Path, Encoding, u'/');
    if (windows && path.size() >= 2 && path[1] == u':')
        path.insert(0, 1, u'/');
    url.FPath = KTUrl::Encode(path, KTUrl::TUrlCharSet::Path);
    return url;
}

// Path is plain text and gets escaped here; its dot segments are kept. Port is stored as passed,
// with 0 for none.
TUrl TUrl::FromParts(std::u16string_view Scheme, std::u16string_view Host, int32_t Port,
                     std::u16string_view Path) {
    TUrl url;
    url.FScheme = Lower(Scheme);
    url.FHost = Lower(Host);
    url.FPort = Port;
    url.FPath = KTUrl::Encode(Path, KTUrl::TUrlCharSet::Path);
    return url;
}

TUrl TUrl::FromParts(std::u16string_view Scheme, std::u16string_view Host, std::u16string_view Path) {
    return FromParts(Scheme, Host, 0, Path);
}

// Builds a relative path without a leading slash. The segments "a", "" and "b/c" give "a/b%2Fc":
// the empty one is skipped and the inner slash is escaped.
TUrl TUrl::FromSegments(std::span<const std::u16string> Segments) {
    TUrl url;
    for (const std::u16string& segment : Segments) {
        if (segment.empty())
            continue;
        if (!url.FPath.empty())
            url.FPath += u'/';
        url.FPath += KTUrl::Encode(segment, KTUrl::TUrlCharSet::Segment);
    }
    return url;
}

TUrl TUrl::FromSegments(std::initializer_list<std::u16string> Segments) {
    return FromSegments(std::span<const std::u16string>(Segments.begin(), Segments.size()));
}

TUrl::TUrl(TURLScheme Scheme) : FScheme(KTUrl::SchemeText(Scheme)) {}

TUrl::TUrl(const TUrlOrigin& Origin) : TUrl(FromParts(Origin.Scheme, Origin.Host, 0, u"")) {}

TUrl::TUrl(const TUrlOriginPort& Origin) : TUrl(FromParts(Origin.Scheme, Origin.Host, Origin.Port, u"")) {}

TUrl::TUrl(const TUrlPath& Path) : FPath(KTUrl::Encode(Path.Value, KTUrl::TUrlCharSet::Path)) {}

// ---- TUrl: text and equality ------------------------------------------------------------------

std::u16string TUrl::ToString() const {
    std::u16string out;
    if (!FScheme.empty())
        out += FScheme + u":";
    if (HasAuthority()) {
        out += u"//";
        if (!FUserInfo.empty())
            out += FUserInfo + u"@";
        if (FHost.find(u':') != std::u16string::npos)
            out += u"[" + FHost + u"]";
        else
            out += FHost;
        if (FPort > 0)
            out += u":" + KTStr::FromUTF8(std::to_string(FPort));
    }
    out += PathPrefix(HasAuthority(), FPath);
    out += FPath;
    // A parameter is written with "=" even when its value is empty, so a parsed "?a" is written as
    // "?a=".
    if (FParams.Count() > 0) {
        char16_t sep = u'?';
        for (const TUrlParam& p : FParams) {
            out += sep;
            out += KTUrl::Encode(p.Name, KTUrl::TUrlCharSet::Query) + u"=" +
                   KTUrl::Encode(p.Value, KTUrl::TUrlCharSet::Query);
            sep = u'&';
        }
    } else if (FHasQuery) {
        out += u'?';
    }
    if (!FFragment.empty())
        out += u"#" + KTUrl::Encode(FFragment, KTUrl::TUrlCharSet::Fragment);
    return out;
}

// Compares the stored parts, not the text. A bare "?" makes a difference, as does the order of the
// parameters.
bool operator==(const TUrl& A, const TUrl& B) {
    return KTStr::Same(A.FScheme, B.FScheme, TStrFold::Unicode) && A.FUserInfo == B.FUserInfo &&
           KTStr::Same(A.FHost, B.FHost, TStrFold::Unicode) && A.FPort == B.FPort &&
           PathForEquality(A.HasAuthority(), A.FPath) == PathForEquality(B.HasAuthority(), B.FPath) &&
           A.FHasQuery == B.FHasQuery && A.FFragment == B.FFragment && SameParams(A.Params(), B.Params());
}

// ---- TUrl: paths ------------------------------------------------------------------------------

TUrl TUrl::Add(std::u16string_view Segment) const {
    TUrl url = *this;
    std::u16string_view base = FPath;
    while (!base.empty() && base.back() == u'/')
        base.remove_suffix(1);
    while (!Segment.empty() && Segment.front() == u'/')
        Segment.remove_prefix(1);
    std::u16string joined(base);
    // Tests FPath and not base, because the path "/" trims to an empty base but must still give
    // "/c".
    if (!FPath.empty())
        joined += u'/';
    joined += KTUrl::Encode(Segment, KTUrl::TUrlCharSet::Path);
    url.FPath = KTUrl::RemoveDotSegments(joined);
    return url;
}

// The closing slash decides how Resolve merges: "c" against "/a/b" gives "/a/c", against "/a/b/"
// it gives "/a/b/c". An empty path stays empty.
TUrl TUrl::AsDir() const {
    TUrl url = *this;
    if (!url.FPath.empty() && url.FPath.back() != u'/')
        url.FPath += u'/';
    return url;
}

// One closing slash is ignored, so "/a/b" and "/a/b/" both give "/a/". When no other slash is
// left, as for "a" or "/", the path becomes empty.
TUrl TUrl::Parent() const {
    TUrl url = *this;
    std::u16string_view path = FPath;
    if (!path.empty() && path.back() == u'/')
        path.remove_suffix(1);
    const size_t slash = path.rfind(u'/');
    url.FPath =
        slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
    return url;
}

// The name is returned as stored, still escaped, and is empty for a path that ends in "/".
std::u16string TUrl::FileName() const {
    const size_t slash = FPath.rfind(u'/');
    return slash == std::u16string::npos ? FPath : FPath.substr(slash + 1);
}

std::vector<std::u16string> TUrl::Segments() const {
    std::vector<std::u16string> out;
    std::u16string_view rest = FPath;
    while (!rest.empty()) {
        const size_t slash = std::min(rest.find(u'/'), rest.size());
        if (slash > 0)
            out.emplace_back(rest.substr(0, slash));
        // The inner min keeps the step inside the text when the last segment has no slash after
        // it.
        rest = rest.substr(std::min(slash + 1, rest.size()));
    }
    return out;
}

// Path is compared with the stored, escaped form, so a space has to be passed as "%20". One
// leading slash on either side is ignored; a closing slash counts.
bool TUrl::PathEquals(std::u16string_view Path) const {
    return KTStr::Same(WithoutLeadingSlash(FPath), WithoutLeadingSlash(Path),
                       KTUrl::PartFold(TUriPart::Path));
}

bool TUrl::PathStartsWith(std::u16string_view Prefix) const {
    const std::u16string_view path = WithoutLeadingSlash(FPath);
    const std::u16string_view prefix = WithoutLeadingSlash(Prefix);
    if (!KTStr::StartsWith(path, prefix, KTUrl::PartFold(TUriPart::Path)))
        return false;
    // Holds the match to a segment boundary: "/api" matches "/api/x" but not "/apiary". StartsWith
    // has shown that path is no shorter than prefix, so once the sizes differ the index is valid.
    return path.size() == prefix.size() || path[prefix.size()] == u'/';
}

bool TUrl::SameHost(std::u16string_view Host) const {
    return KTStr::Same(FHost, Host, TStrFold::Unicode);
}

TUrl TUrl::Resolve(std::u16string_view Relative) const {
    if (Relative.empty())
        return *this;
    // Parse and not From: the dots of "../c" must survive until the base path stands in front of
    // them.
    return Resolve(Parse(Relative));
}

// An empty host is a valid authority after user info or before a port ("//user@", RFC 3986
// section 3.2), so either one is written with "//" too.
bool TUrl::HasAuthority() const noexcept {
    return !FScheme.empty() || !FUserInfo.empty() || !FHost.empty() || FPort > 0;
}

bool TUrl::IsEmpty() const noexcept {
    return FScheme.empty() && FUserInfo.empty() && FHost.empty() && FPath.empty() && FParams.Count() == 0 &&
           !FHasQuery && FFragment.empty();
}

TUrl TUrl::Resolve(const TUrl& Relative) const {
    if (Relative.IsEmpty())
        return *this;
    if (!Relative.FScheme.empty()) {
        TUrl url = Relative;
        url.FPath = KTUrl::RemoveDotSegments(url.FPath);
        return url;
    }
    TUrl url = *this;
    // List and flag move together; otherwise a bare "?" in Relative would be lost or one from the
    // base would remain.
    auto takeQuery = [&] {
        url.FParams = Relative.FParams;
        url.FHasQuery = Relative.FHasQuery;
    };
    if (Relative.HasAuthority()) {
        url.FUserInfo = Relative.FUserInfo;
        url.FHost = Relative.FHost;
        url.FPort = Relative.FPort;
        url.FPath = KTUrl::RemoveDotSegments(Relative.FPath);
        takeQuery();
    } else if (!Relative.FPath.empty()) {
        if (Relative.FPath.front() == u'/') {
            url.FPath = KTUrl::RemoveDotSegments(Relative.FPath);
        } else {
            // Under an authority an empty base path merges as "/" (RFC 3986 section 5.2.3).
            const std::u16string base = FPath.empty() && HasAuthority() ? std::u16string(u"/") : FPath;
            // The base's last segment gives way to the relative path: "/a/b" with "../c" merges to
            // "/a/../c", which reduces to "/c".
            const size_t slash = base.rfind(u'/');
            const std::u16string merged =
                slash == std::u16string::npos ? Relative.FPath : base.substr(0, slash + 1) + Relative.FPath;
            url.FPath = KTUrl::RemoveDotSegments(merged);
        }
        takeQuery();
    } else if (Relative.FHasQuery) {
        takeQuery();
    }
    // Replaced even by an empty fragment, so the base's own does not carry over to the new target.
    url.FFragment = Relative.FFragment;
    return url;
}

// ---- TUrl: query parameters -------------------------------------------------------------------

int32_t TUrl::FindParam(std::u16string_view Name, bool Last) const {
    int32_t found = -1;
    for (int32_t i = 0; i < FParams.Count(); ++i) {
        if (KTStr::Same(FParams.begin()[i].Name, Name, KTUrl::PartFold(TUriPart::Query))) {
            found = i;
            if (!Last)
                break;
        }
    }
    return found;
}

TUrl TUrl::AddParam(std::u16string_view Name, std::u16string_view Value) const {
    TUrl url = *this;
    url.FParams.Add(TUrlParam{std::u16string(Name), std::u16string(Value)});
    url.FHasQuery = true;
    return url;
}

// The new value takes the place of the last match and earlier ones go: setting a to 9 in
// "a=1&b=2&a=3" gives "b=2&a=9".
TUrl TUrl::SetParam(std::u16string_view Name, std::u16string_view Value) const {
    const int32_t last = FindParam(Name, true);
    if (last < 0)
        return AddParam(Name, Value);
    TUrl url = *this;
    url.FParams.SetItemValue(last, TUrlParam{std::u16string(Name), std::u16string(Value)});
    // Starts below last, since the entry just written has the same name. Running downwards keeps a
    // deletion from shifting entries still to be visited.
    for (int32_t i = last - 1; i >= 0; --i)
        if (KTStr::Same(url.FParams.begin()[i].Name, Name, KTUrl::PartFold(TUriPart::Query)))
            url.FParams.Delete(i);
    url.FHasQuery = true;
    return url;
}

TUrl TUrl::RemoveParam(std::u16string_view Name) const {
    TUrl url = *this;
    for (int32_t i = url.FParams.High(); i >= 0; --i)
        if (KTStr::Same(url.FParams.begin()[i].Name, Name, KTUrl::PartFold(TUriPart::Query)))
            url.FParams.Delete(i);
    // With no parameters left the "?" goes too, including one that had none to begin with.
    if (url.FParams.Count() == 0)
        url.FHasQuery = false;
    return url;
}

bool TUrl::HasParam(std::u16string_view Name) const {
    return FindParam(Name, false) >= 0;
}

// A missing parameter and one with an empty value both give empty text; HasParam tells them apart.
std::u16string TUrl::ParamValue(std::u16string_view Name) const {
    const int32_t i = FindParam(Name, false);
    return i < 0 ? std::u16string() : FParams.begin()[i].Value;
}

std::vector<std::u16string> TUrl::ParamValues(std::u16string_view Name) const {
    std::vector<std::u16string> out;
    for (const TUrlParam& p : FParams)
        if (KTStr::Same(p.Name, Name, KTUrl::PartFold(TUriPart::Query)))
            out.push_back(p.Value);
    return out;
}

// Gives URLs that differ only in parameter order the same form, so that they compare equal.
TUrl TUrl::SortParams() const {
    TUrl url = *this;
    url.FParams.Sort(ParamComparer().Value());
    return url;
}
