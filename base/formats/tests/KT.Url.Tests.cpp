/*
 * Checks how TUrl takes text apart into scheme, user info, host, port, path, query and fragment,
 * and how it writes those parts back as text. Many tests are tables whose loop builds or parses a
 * row and compares the parts or the composed text with the expected ones. The rule behind much of
 * it is that composed text, parsed again, gives an equal URL, so normalising happens once and then
 * stays stable. Later tests cover escaping, dot segments, joining, resolving references, query
 * edits, file paths, equality and rejected input. Operations such as Resolve, SetParam and
 * SortParams return a new URL and leave their source unchanged.
 */
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.Url.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Turning results into UTF-8 lets the tables give expected values as plain narrow literals and use
// them in failure messages.
std::string U8(std::u16string_view Text) {
    return KTStr::ToUTF8(Text);
}

std::string Text(const TUrl& Url) {
    return U8(Url.ToString());
}

// One parse with its expected parts. Port is 0 when the text has no usable port or names the
// default of its scheme. The query has no field of its own and shows only in Composed.
struct TParseCase {
    const char16_t* Input;
    const char16_t* Scheme;
    const char16_t* UserInfo;
    const char16_t* Host;
    int32_t Port;
    const char16_t* Path;
    const char16_t* Fragment;
    const char16_t* Composed;
};

// Scheme and host are lowercased, while user info and path keep their case. Port 443 is dropped
// for https and wss but kept for ws, where it is not the default. User info ends at the last "@",
// so "a@b@h" gives "a@b" and "h". An unclosed "[" stays in the host, and composing adds a pair of
// brackets around it. Escapes of unreserved characters are decoded ("%41" becomes "A"), others
// stay with uppercase digits ("%2f" becomes "%2F").
const TParseCase ParseCases[] = {
    {u"HTTPS://Example.COM:443/a/b?x=1#top", u"https", u"", u"example.com", 0, u"/a/b", u"top",
     u"https://example.com/a/b?x=1#top"},
    {u"http://User:Pw@Host:8080/p", u"http", u"User:Pw", u"host", 8080, u"/p", u"",
     u"http://User:Pw@host:8080/p"},
    {u"http://a@b@h/p", u"http", u"a@b", u"h", 0, u"/p", u"", u"http://a@b@h/p"},
    {u"http://[FE80::1]:8080/x", u"http", u"", u"fe80::1", 8080, u"/x", u"", u"http://[fe80::1]:8080/x"},
    {u"wss://[::1]:443", u"wss", u"", u"::1", 0, u"", u"", u"wss://[::1]"},
    {u"http://[::1/x", u"http", u"", u"[::1", 0, u"/x", u"", u"http://[[::1]/x"},
    {u"ftp://h:21/f", u"ftp", u"", u"h", 0, u"/f", u"", u"ftp://h/f"},
    {u"ws://h:443/", u"ws", u"", u"h", 443, u"/", u"", u"ws://h:443/"},
    {u"custom://h:80", u"custom", u"", u"h", 80, u"", u"", u"custom://h:80"},
    {u"http://h:abc/x", u"http", u"", u"h", 0, u"/x", u"", u"http://h/x"},
    {u"mailto:me@host", u"", u"", u"", 0, u"mailto:me@host", u"", u"mailto:me@host"},
    {u"//cdn.Host/lib.js", u"", u"", u"cdn.host", 0, u"/lib.js", u"", u"//cdn.host/lib.js"},
    {u"rel/a/../b", u"", u"", u"", 0, u"rel/b", u"", u"rel/b"},
    {u"http://h/%7e%41%2f%2a%e2%82%ac", u"http", u"", u"h", 0, u"/~A%2F%2A%E2%82%AC", u"",
     u"http://h/~A%2F%2A%E2%82%AC"},
    {u"http://h/a%zz%4", u"http", u"", u"h", 0, u"/a%zz%4", u"", u"http://h/a%zz%4"},
    {u"http://h/a/b/../c/./d", u"http", u"", u"h", 0, u"/a/c/d", u"", u"http://h/a/c/d"},
    {u"http://h/#a+b%20c%C3%BC", u"http", u"", u"h", 0, u"/", u"a+b c\u00FC", u"http://h/#a+b%20c%C3%BC"},
    {u"file:///C:/x/y.db", u"file", u"", u"", 0, u"/C:/x/y.db", u"", u"file:///C:/x/y.db"},
    {u"file://Server/share/f", u"file", u"", u"server", 0, u"/share/f", u"", u"file://server/share/f"},
    {u"file:///home/a%20b", u"file", u"", u"", 0, u"/home/a%20b", u"", u"file:///home/a%20b"},
};

TEST(KTUrlParse, TableOfPartsAndComposedText) {
    for (const TParseCase& c : ParseCases) {
        // Adds the input to the message of a failing check, since the rows share the same lines.
        SCOPED_TRACE(U8(c.Input));
        const TUrl url = TUrl::From(c.Input);
        EXPECT_EQ(U8(url.Scheme()), U8(c.Scheme));
        EXPECT_EQ(U8(url.UserInfo()), U8(c.UserInfo));
        EXPECT_EQ(U8(url.Host()), U8(c.Host));
        EXPECT_EQ(url.Port(), c.Port);
        EXPECT_EQ(U8(url.Path()), U8(c.Path));
        EXPECT_EQ(U8(url.Fragment()), U8(c.Fragment));
        EXPECT_EQ(Text(url), U8(c.Composed));
        // The composed text is a fixed point.
        EXPECT_EQ(TUrl::From(url.ToString()), url);
    }
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", at the start of the text.
TEST(KTUrlParse, SchemeIsOnlyALeadingNameBeforeColonSlashSlash) {
    // When the leading name is not a valid scheme, the whole text becomes the path and the host
    // stays empty, even if "://" follows later. The row "A+b.c-9" uses the permitted punctuation
    // and comes out lowercased.
    const std::tuple<const char16_t*, const char*, const char*, const char*> cases[] = {
        {u"/proxy/http://example.com/a", "", "", "/proxy/http://example.com/a"},
        {u"a/b://h/x", "", "", "a/b://h/x"},
        {u"1http://h/x", "", "", "1http://h/x"},
        {u"ht tp://h/x", "", "", "ht tp://h/x"},
        {u"-x://h/x", "", "", "-x://h/x"},
        {u"A+b.c-9://H/x", "a+b.c-9", "h", "/x"},
        {u"mailto:x@y", "", "", "mailto:x@y"},
    };
    for (const auto& [input, scheme, host, path] : cases) {
        const TUrl url = TUrl::From(input);
        EXPECT_EQ(U8(url.Scheme()), scheme) << U8(input);
        EXPECT_EQ(U8(url.Host()), host) << U8(input);
        EXPECT_EQ(U8(url.Path()), path) << U8(input);
    }
}

// A path must never compose into text that reads back with a host or a scheme.
TEST(KTUrlParse, PathsComposeSoThatTheyReadBackAsPaths) {
    const std::pair<TUrl, const char*> cases[] = {
        {TUrl::From(u"/.//evil.example/x"), "/.//evil.example/x"},
        {TUrl(TUrlPath{u"//evil.example/x"}), "/.//evil.example/x"},
        {TUrl(TUrlPath{u"http://evil.example/x"}), "./http://evil.example/x"},
        {TUrl::From(u"file://").Resolve(u"etc/passwd"), "file:///etc/passwd"},
        {TUrl::FromParts(u"file", u"", u"etc/passwd"), "file:///etc/passwd"},
        {TUrl::FromParts(u"file", u"", u"//evil/x"), "file:////evil/x"},
        {TUrl::FromParts(u"http", u"h", u"//evil/x"), "http://h//evil/x"},
        {TUrl(TUrlPath{u"a:b/c"}), "a:b/c"},
    };
    for (const auto& [url, text] : cases) {
        EXPECT_EQ(Text(url), text);
        const TUrl again = TUrl::From(url.ToString());
        EXPECT_EQ(U8(again.Scheme()), U8(url.Scheme())) << text;
        EXPECT_EQ(U8(again.Host()), U8(url.Host())) << text;
        EXPECT_EQ(again, url) << text;
    }
    // The slash is part of the stored path and is not merely added while composing.
    EXPECT_EQ(U8(TUrl::From(u"file://").Resolve(u"etc/passwd").Path()), "/etc/passwd");
}

// "//user@" is an authority with an empty host: user info and port are kept in the text.
TEST(KTUrlParse, AuthorityWithAnEmptyHostReadsBackWithItsUserInfoAndPort) {
    // Equality alone could hide a part lost on both sides, so the text is checked as well. In the
    // last row the reference brings its own authority, so only the scheme is taken from the base
    // and "h" disappears.
    const std::pair<TUrl, const char*> cases[] = {
        {TUrl::From(u"//0@"), "//0@"},
        {TUrl::From(u"//u:pw@:8080/p"), "//u:pw@:8080/p"},
        {TUrl::From(u"//:8080"), "//:8080"},
        {TUrl::From(u"//u@").Add(u"x"), "//u@/x"},
        {TUrl::From(u"http://h/a").Resolve(u"//u@/b"), "http://u@/b"},
    };
    for (const auto& [url, text] : cases) {
        EXPECT_EQ(Text(url), text);
        const TUrl again = TUrl::From(url.ToString());
        EXPECT_EQ(U8(again.UserInfo()), U8(url.UserInfo())) << text;
        EXPECT_EQ(again.Port(), url.Port()) << text;
        EXPECT_EQ(again, url) << text;
    }
}

// A "%" kept as text never joins an unescaped character into a new escape: each parse would
// decode one more level, and an encoded dot segment would climb.
TEST(KTUrlParse, WrittenTextParsesBackToTheSameUrl) {
    // In "%2%65" the escape stands for "e"; decoding it would leave "%2e", which the next parse
    // would read as a dot. The escape is therefore kept. In "%2g%41%7e" the "g" already breaks up
    // the loose "%2", so decoding to "A~" cannot form a new escape.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"http://h/a/%2%65%2%65/b", "http://h/a/%2%65%2%65/b"},
        {u"http://h/%%6565", "http://h/%%6565"},
        {u"http://h/%4%31x", "http://h/%4%31x"},
        {u"http://h/%%41%4g", "http://h/%%41%4g"},
        {u"http://h/%2g%41%7e", "http://h/%2gA~"},
    };
    for (const auto& [input, text] : cases) {
        const TUrl url = TUrl::From(input);
        EXPECT_EQ(Text(url), text);
        EXPECT_EQ(Text(TUrl::From(url.ToString())), text);
    }
}

TEST(KTUrlParse, QuerySplitsDecodesAndRecomposes) {
    // The empty piece between the two "&" is skipped, which leaves five parameters. A piece splits
    // at its first "=", so "c" has the value "x=y", and its second "=" is written as "%3D". A "+"
    // is read as a blank but written as "%20", and "b" gains an "=".
    const TUrl url = TUrl::From(u"http://h/p?a=1&&b&c=x=y&q=a+b%20c%C3%BC&e=");
    ASSERT_EQ(url.Params().size(), 5u);
    EXPECT_EQ(U8(url.ParamValue(u"b")), "");
    EXPECT_TRUE(url.HasParam(u"b"));
    EXPECT_EQ(U8(url.ParamValue(u"c")), "x=y");
    EXPECT_EQ(U8(url.ParamValue(u"q")), U8(u"a b c\u00FC"));
    EXPECT_EQ(Text(url), "http://h/p?a=1&b=&c=x%3Dy&q=a%20b%20c%C3%BC&e=");

    // A lone "?" is a query without parameters and differs from having no query, both in the text
    // and in equality.
    const TUrl bare = TUrl::From(u"http://h/p?");
    EXPECT_TRUE(bare.HasQuery());
    EXPECT_EQ(Text(bare), "http://h/p?");
    EXPECT_FALSE(bare == TUrl::From(u"http://h/p"));
}

TEST(KTUrlEncode, PercentRoundTripsAndCharacterSets) {
    // FromParts takes the path as raw text, so "%" becomes "%25" and is not read as the start of
    // an escape. "?" and "#" must be escaped, or they would end the path; "&", "+" and "=" have no
    // such role there and stay.
    const std::u16string raw = u"/a b/\u00FC%&+=?#";
    const TUrl url = TUrl::FromParts(u"HTTP", u"Host", raw);
    EXPECT_EQ(U8(url.Path()), "/a%20b/%C3%BC%25&+=%3F%23");
    EXPECT_EQ(TUrl::From(url.ToString()), url);

    // In a parameter the roles are reversed: "&", "=" and "+" are escaped because they separate or
    // stand for a blank, while "/" and "?" may stay.
    const TUrl q = TUrl::From(u"http://h").AddParam(u"k&=+", u"v /?\u00FC");
    EXPECT_EQ(Text(q), "http://h?k%26%3D%2B=v%20/?%C3%BC");
    const TUrl back = TUrl::From(q.ToString());
    EXPECT_EQ(U8(back.ParamValue(u"k&=+")), U8(u"v /?\u00FC"));

    EXPECT_EQ(U8(KTUrl::Encode(u"a/b", KTUrl::TUrlCharSet::Segment)), "a%2Fb");
    // The second argument decides whether "+" becomes a blank. Malformed escapes such as "%zz" and
    // a final "%" stay as text. In the next check "%C3" is only the first byte of a two-byte UTF-8
    // sequence, so it decodes to the replacement character.
    EXPECT_EQ(U8(KTUrl::Decode(u"%41%zz%C3%BC+%", true)), U8(u"A%zz\u00FC %"));
    EXPECT_EQ(U8(KTUrl::Decode(u"%C3+", false)), U8(u"\uFFFD+"));
}

TEST(KTUrlPath, DotSegmentRemoval) {
    // A final "." or ".." leaves the slash of its folder, so "/a/b/.." becomes "/a/". Climbing
    // stops at the root: "/../../x" gives "/x". Once ".." has removed the first segment of a
    // relative path, the rest starts with a slash, as in "a/../b" to "/b".
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"/a/b/../c/./d", "/a/c/d"}, {u"/a/b/..", "/a/"}, {u"../a", "a"},   {u"a/../b", "/b"},
        {u"/a/b/", "/a/b/"},          {u"/..", "/"},       {u"/a/.", "/a/"}, {u".", ""},
        {u"/../../x", "/x"},          {u"a/.", "a/"},      {u"/", "/"},      {u"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(U8(KTUrl::RemoveDotSegments(in)), out) << U8(in);
}

TEST(KTUrlPath, JoinsParentsAndSegments) {
    // Joining puts exactly one slash between the two sides, whether neither or both bring one. A
    // leading slash on the right does not restart at the root: "/x/../y" ends up as "/a/y".
    const TUrl base = TUrl::From(u"http://h/a/");
    EXPECT_EQ(Text(base / u"b c/d"), "http://h/a/b%20c/d");
    EXPECT_EQ(Text(base / u"/x/../y"), "http://h/a/y");
    EXPECT_EQ(Text(TUrl::From(u"http://h") / u"api" / TUrlPath{u"v1"}), "http://h/api/v1");

    // Parent removes the last segment but keeps the slash before it, and a trailing slash does not
    // count as a segment of its own. That is why "/a/b/c" and "/a/b/c/" have the same parent,
    // although FileName is "c" for one and empty for the other.
    const TUrl deep = TUrl::From(u"http://h/a/b/c?x=1");
    EXPECT_EQ(U8(deep.Parent().Path()), "/a/b/");
    EXPECT_EQ(U8(deep.AsDir().Parent().Path()), "/a/b/");
    EXPECT_EQ(U8(TUrl(TUrlPath{u"abc"}).Parent().Path()), "");
    EXPECT_EQ(U8(deep.FileName()), "c");
    EXPECT_EQ(U8(deep.AsDir().FileName()), "");
    EXPECT_EQ(U8(deep.AsDir().Path()), "/a/b/c/");
    EXPECT_EQ(U8(TUrl::From(u"http://h").AsDir().Path()), "");
    EXPECT_EQ(deep.Segments(), (std::vector<std::u16string>{u"a", u"b", u"c"}));

    // The leading slash is optional in these comparisons, but letter case counts. A prefix must
    // end at a segment border, so "api" does not match "/apix".
    EXPECT_TRUE(deep.PathEquals(u"a/b/c"));
    EXPECT_FALSE(deep.PathEquals(u"/A/b/c"));
    EXPECT_TRUE(deep.PathStartsWith(u"a/b"));
    EXPECT_TRUE(deep.PathStartsWith(u"/a/b/c"));
    EXPECT_FALSE(deep.PathStartsWith(u"/a/b/"));
    EXPECT_FALSE(TUrl::From(u"http://h/apix").PathStartsWith(u"api"));
    EXPECT_TRUE(deep.SameHost(u"H"));

    // Empty segments are left out, and a slash inside a segment is escaped so that it cannot split
    // the segment in two.
    EXPECT_EQ(Text(TUrl::FromSegments({u"a/b", u"", u"c d"})), "a%2Fb/c%20d");
}

TEST(KTUrlResolve, ReferencesAgainstBase) {
    // A relative path replaces what follows the last slash of the base, so "g" takes the place of
    // "d;p". "?y" keeps the path and replaces the query; "#s" keeps both and replaces the
    // fragment. An empty reference returns the base with its fragment. Parameters without a value
    // gain an "=" in the result, as in "?q=".
    const TUrl base = TUrl::From(u"http://a/b/c/d;p?q#f");
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"g", "http://a/b/c/g"},
        {u"./g", "http://a/b/c/g"},
        {u"g/", "http://a/b/c/g/"},
        {u"/g", "http://a/g"},
        {u"//g/x/../y", "http://g/y"},
        {u"?y", "http://a/b/c/d;p?y="},
        {u"g?y#s", "http://a/b/c/g?y=#s"},
        {u"#s", "http://a/b/c/d;p?q=#s"},
        {u"../g", "http://a/b/g"},
        {u"../..", "http://a/"},
        {u"../../../g", "http://a/g"},
        {u".", "http://a/b/c/"},
        {u"..", "http://a/b/"},
        {u"https://x/./y", "https://x/y"},
        {u"", "http://a/b/c/d;p?q=#f"},
    };
    for (const auto& [rel, out] : cases)
        EXPECT_EQ(Text(base.Resolve(rel)), out) << U8(rel);
    // With no path in the base there is no slash to continue from, so one is added after the host.
    EXPECT_EQ(Text(TUrl::From(u"http://h").Resolve(u"x")), "http://h/x");
}

TEST(KTUrlQuery, SetRemoveAndValues) {
    // SetParam removes every parameter of that name and appends the new one at the end, so the two
    // "a" entries become a single "a=9" after "b=2". Names are case-sensitive, which makes "A" an
    // additional parameter. ParamValue returns the first match.
    const TUrl url = TUrl::From(u"http://h/?a=1&b=2&a=3");
    EXPECT_EQ(Text(url.SetParam(u"a", u"9")), "http://h/?b=2&a=9");
    EXPECT_EQ(Text(url.SetParam(u"A", u"9")), "http://h/?a=1&b=2&a=3&A=9");
    EXPECT_EQ(url.ParamValues(u"a"), (std::vector<std::u16string>{u"1", u"3"}));
    EXPECT_EQ(U8(url.ParamValue(u"a")), "1");
    EXPECT_FALSE(url.HasParam(u"B"));
    EXPECT_EQ(Text(url.RemoveParam(u"a")), "http://h/?b=2");

    // Removing the last parameter also removes the "?", unlike parsing a URL that ends in a bare
    // "?".
    const TUrl none = url.RemoveParam(u"a").RemoveParam(u"b");
    EXPECT_FALSE(none.HasQuery());
    EXPECT_EQ(Text(none), "http://h/");
    EXPECT_TRUE(TUrl::From(u"http://h").SetParam(u"k", u"").HasQuery());

    // Copies share storage until one changes.
    const TUrl copy = url;
    const TUrl changed = copy.AddParam(u"z", u"1");
    EXPECT_EQ(Text(url), "http://h/?a=1&b=2&a=3");
    EXPECT_EQ(Text(changed), "http://h/?a=1&b=2&a=3&z=1");
}

TEST(KTUrlQuery, SortParamsOrdinalByNameThenValue) {
    // Ordinal order compares character codes: "B" (0x42) comes before "a" (0x61), and the value
    // "10" before "2" because values are compared as text and not as numbers.
    const TUrl url = TUrl::From(u"http://h/?b=2&a=2&a=10&B=0&a=1");
    EXPECT_EQ(Text(url.SortParams()), "http://h/?B=0&a=1&a=10&a=2&b=2");
    EXPECT_EQ(Text(url), "http://h/?b=2&a=2&a=10&B=0&a=1");

    // The comparer depends on the part it is created for: hosts ignore letter case, paths do not.
    const auto cmp = TUriPartComparer::Create(TUriPart::Host);
    EXPECT_EQ(cmp->Compare(u"Host", u"hOST"), 0);
    EXPECT_NE(TUriPartComparer::Create(TUriPart::Path)->Compare(u"A", u"a"), 0);
}

TEST(KTUrlConstruct, FilePaths) {
    using enum TPathEncoding;
    // The encoding decides what a backslash means: an ordinary character escaped as "%5C" in the
    // Host row, a separator under Windows. A drive path gets a leading slash, and the first name
    // after a double separator becomes the host, lowercased like other hosts. The Host rows expect
    // a platform whose paths use "/".
    const std::tuple<const char16_t*, TPathEncoding, const char*> cases[] = {
        {u"/home/a b/\u00FC.db", Host, "file:///home/a%20b/%C3%BC.db"},
        {u"/x//y/./z", Posix, "file:///x/y/z"},
        {u"/a\\b", Host, "file:///a%5Cb"},
        {u"C:\\Data\\x.db", Windows, "file:///C:/Data/x.db"},
        {u"c:/Data", Windows, "file:///c:/Data"},
        {u"\\\\Server\\share\\f.db", Windows, "file://server/share/f.db"},
        {u"//Server", Windows, "file://server"},
    };
    for (const auto& [path, enc, out] : cases) {
        SCOPED_TRACE(U8(path));
        const TUrl url = TUrl::FromFilePath(path, enc);
        EXPECT_EQ(Text(url), out);
        EXPECT_EQ(TUrl::From(url.ToString()), url);
    }
    EXPECT_EQ(Text(TUrl::FromFilePath(u"")), "");
}

TEST(KTUrlConstruct, ConversionsAndEquality) {
    EXPECT_EQ(Text(TUrl(TURLScheme::HTTPS)), "https://");
    // A port passed in explicitly is written even when it is the default of the scheme, whereas
    // parsing drops a default port.
    EXPECT_EQ(Text(TUrl(TUrlOriginPort{u"HTTP", u"Host", 80})), "http://host:80");
    EXPECT_EQ(Text(TUrl(TUrlOrigin{u"http", u"h"})), "http://h");
    const TUrlOriginPort origin = static_cast<TUrlOriginPort>(TUrl::From(u"ws://H:81/x"));
    EXPECT_EQ(U8(origin.Host), "h");
    EXPECT_EQ(origin.Port, 81);
    EXPECT_EQ(Text(TUrl::FromParts(u"http", u"h", u"x")), "http://h/x");
    EXPECT_EQ(static_cast<std::u16string>(TUrl(u"http://h/x")), u"http://h/x");

    // Equality works on normalised parts, so the case of scheme and host does not matter. The
    // order of parameters does, and so does letter case in user info, path and fragment.
    EXPECT_EQ(TUrl::FromParts(u"http", u"h", u"x"), TUrl::From(u"HTTP://H/x"));
    EXPECT_NE(TUrl::From(u"http://h/?a=1&b=2"), TUrl::From(u"http://h/?b=2&a=1"));
    EXPECT_NE(TUrl::From(u"http://U@h/"), TUrl::From(u"http://u@h/"));
    EXPECT_NE(TUrl::From(u"http://h/#a"), TUrl::From(u"http://h/#A"));
    EXPECT_NE(TUrl::From(u"http://h/A"), TUrl::From(u"http://h/a"));
}

TEST(KTUrlErrors, CheckedEntriesAndBadEnumerations) {
    // The URL starts out filled so that the next checks can show a failed TryFrom resetting it to
    // an empty one. Blanks around the text are trimmed. A query and fragment alone are refused,
    // but a relative path is accepted.
    TUrl url = TUrl::From(u"http://h");
    EXPECT_FALSE(TUrl::TryFrom(u" \t ", url));
    EXPECT_EQ(url, TUrl());
    EXPECT_FALSE(TUrl::TryFrom(u"?x=1#f", url));
    EXPECT_TRUE(TUrl::TryFrom(u"  http://h/x  ", url));
    EXPECT_EQ(Text(url), "http://h/x");
    EXPECT_TRUE(TUrl::TryFrom(u"relative/x", url));

    // IsValid is stricter than TryFrom: it turns down a relative path, and also a file URL without
    // a host.
    EXPECT_TRUE(TUrl::IsValid(u" https://h "));
    EXPECT_FALSE(TUrl::IsValid(u"relative/path"));
    EXPECT_FALSE(TUrl::IsValid(u"file:///C:/x"));
    EXPECT_FALSE(TUrl::IsValid(u""));

    // The casts produce values outside the known enumerators; the lookups must throw for these
    // instead of returning some text, port or folding rule.
    EXPECT_THROW(KTUrl::SchemeText(static_cast<TURLScheme>(6)), EUnhandledCaseException);
    EXPECT_THROW(KTUrl::DefaultPort(static_cast<TURLScheme>(200)), EUnhandledCaseException);
    EXPECT_THROW(KTUrl::PartFold(static_cast<TUriPart>(6)), EUnhandledCaseException);
}

} // namespace
