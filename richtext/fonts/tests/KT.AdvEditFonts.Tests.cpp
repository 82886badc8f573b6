// The block table against ICU, fallback defaults and templates, the font-link search and the
// installed-font list on the pinned fonts.
#include "base/core/KT.Str.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "base/test/KT.ServiceScope.h"
#include "base/test/KT.TestTempFolder.h"
#include "richtext/fonts/KT.AdvEditFont.h"
#include "richtext/fonts/KT.AdvEditFontFallback.h"
#include "richtext/fonts/KT.AdvEditUnicodeBlocks.h"
#include "richtext/test/KT.PinnedFonts.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <set>

namespace {

std::string Loose(std::string_view Name) {
    std::string result;
    for (char c : Name)
        if (c != ' ' && c != '-' && c != '_')
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

TEST(UnicodeBlocks, MatchIcuBlocksOneTo262InCodePointOrder) {
    std::set<int> codes;
    for (int32_t i = 0; i < UnicodeBlockCount; ++i) {
        const TUnicodeBlock& b = UnicodeBlock(i);
        const int code = ublock_getCode(static_cast<UChar32>(b.First));
        SCOPED_TRACE(KTStr::ToUTF8(b.Name));
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 262);
        EXPECT_EQ(ublock_getCode(static_cast<UChar32>(b.Last)), code);
        if (b.First > 0) {
            EXPECT_NE(ublock_getCode(static_cast<UChar32>(b.First - 1)), code);
        }
        if (b.Last < 0x10FFFF) {
            EXPECT_NE(ublock_getCode(static_cast<UChar32>(b.Last + 1)), code);
        }
        const char* icuName = u_getPropertyValueName(UCHAR_BLOCK, code, U_LONG_PROPERTY_NAME);
        ASSERT_NE(icuName, nullptr);
        EXPECT_EQ(Loose(KTStr::ToUTF8(b.Name)), Loose(icuName));
        if (i > 0) {
            EXPECT_GT(b.First, UnicodeBlock(i - 1).Last);
        }
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 262u);
    EXPECT_EQ(UnicodeBlock(0).Name, u"Basic Latin");
    EXPECT_EQ(UnicodeBlock(261).Name, u"Supplementary Private Use Area-B");
}

TEST(UnicodeBlocks, BlockOfTextAndName) {
    const int32_t arabic = UnicodeBlockOfName(u"Arabic");
    const int32_t extB = UnicodeBlockOfName(u"cjk unified ideographs extension b");
    ASSERT_GE(arabic, 0);
    ASSERT_GE(extB, 0);
    const struct {
        std::u16string Text;
        int32_t Block;
    } cases[] = {
        {u"", -1},
        {u"\u0627b", arabic},
        {u"\U00020000x", extB},
        {u"\xD840", -1},       // lone high surrogate
        {u"\xDC00\xD840", -1}, // low before high
        {u"\u0870", -1},       // between the blocks of this table
        {u"A", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnicodeBlockOfText(c.Text), c.Block) << KTStr::ToUTF8(c.Text);
    EXPECT_EQ(UnicodeBlockOfCodePoint(-1), -1);
    EXPECT_EQ(UnicodeBlockOfCodePoint(0x110000), -1);
    EXPECT_EQ(UnicodeBlockOfCodePoint(0x10FFFF), 261);
    EXPECT_EQ(UnicodeBlockOfName(u"No Such Block"), -1);
}

TEST(FontFallback, DefaultsNameEveryBlockOfTheirTable) {
    TktAdvFontFallback f;
    f.AddOrSetDefaultFallbacks();
    int32_t withFace = 0;
    for (int32_t i = 0; i < UnicodeBlockCount; ++i)
        withFace += !f.GetFontFallbackForBlock(i).empty();
    EXPECT_EQ(withFace, 149);
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x1F600), u"Symbola");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x0627), u"Arial");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x05D0), u"Times New Roman");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x20000), u"MingLiU-ExtB");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x0041), u"");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x0870), u"");
    EXPECT_EQ(f.GetFontFallbackForScript(u"thai"), u"Tahoma");
    f.AddOrSetFallback(u"No Such Block", u"X");
    f.AddOrSetFallback(u"HEBREW", u"Noto Sans Hebrew");
    EXPECT_EQ(f.GetFontFallbackForCodePoint(0x05D0), u"Noto Sans Hebrew");
    TktAdvFontFallback copy;
    copy.Assign(f);
    EXPECT_EQ(copy.GetFontFallbackForScript(u"Hebrew"), u"Noto Sans Hebrew");
    copy.Clear();
    EXPECT_EQ(copy.GetFontFallbackForScript(u"Arabic"), u"");
}

TEST(FontFallback, TemplatesKeepOnlyChangesAndSkipSurrogateBlocks) {
    TktAdvFontFallback f;
    f.AddOrSetDefaultFallbacks();
    f.AddOrSetFallback(u"Hebrew", u"Noto Sans Hebrew");
    f.AddOrSetFallback(u"Arabic", u"ARIAL"); // equal to the default without letter case
    std::vector<std::u16string> lines;
    f.SaveNonDefaultsToTemplate(lines);
    ASSERT_EQ(lines.size(), 259u);
    int32_t bare = 0;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(u"Surrogate"), std::u16string::npos);
        if (line == u"Hebrew:Noto Sans Hebrew")
            continue;
        EXPECT_EQ(line.back(), u':') << KTStr::ToUTF8(line);
        ++bare;
    }
    EXPECT_EQ(bare, 258);

    f.SaveToTemplate(lines);
    EXPECT_EQ(lines[0], u"Basic Latin:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"Arabic:ARIAL"), lines.end());

    TktAdvFontFallback g;
    g.AddOrSetDefaultFallbacks();
    g.AddOrSetFallbacksFromTemplate(
        {u"  Thai  :  Leelawadee UI  ", u"Lao:", u"Khmer", u":Face", u"Nope:Face", u"Tibetan:a:b"});
    EXPECT_EQ(g.GetFontFallbackForScript(u"Thai"), u"Leelawadee UI");
    EXPECT_EQ(g.GetFontFallbackForScript(u"Lao"), u"Leelawadee UI");
    EXPECT_EQ(g.GetFontFallbackForScript(u"Khmer"), u"Leelawadee UI");
    EXPECT_EQ(g.GetFontFallbackForScript(u"Tibetan"), u"a:b");
}

TEST(FontFallback, TemplateFileRoundTripAndMissingFile) {
    TTestTempFolder folder;
    ASSERT_TRUE(folder.Valid());
    const std::u16string file = KTStr::FromUTF8(folder.At("CustomFontFallbacks.dat"));
    TktAdvFontFallback f;
    f.AddOrSetDefaultFallbacks();
    f.AddOrSetFallback(u"Devanagari", u"Noto Sans Devanagari");
    ASSERT_TRUE(f.SaveNonDefaultsToTemplateFile(file));
    EXPECT_NE(LoadFileAsString(file).find(u"Devanagari:Noto Sans Devanagari\r\n"), std::u16string::npos);

    TktAdvFontFallback g;
    g.AddOrSetDefaultFallbacks();
    g.AddOrSetFallbacksFromTemplateFile(file);
    EXPECT_EQ(g.GetFontFallbackForScript(u"Devanagari"), u"Noto Sans Devanagari");
    EXPECT_EQ(g.GetFontFallbackForScript(u"Bengali"), u"Nirmala UI");
    g.AddOrSetFallbacksFromTemplateFile(KTStr::FromUTF8(folder.At("missing.dat")));
    EXPECT_EQ(g.GetFontFallbackForScript(u"Devanagari"), u"Noto Sans Devanagari");
}

// A search's faces, in order, as far as it yields them.
std::vector<std::u16string> SearchFaces(const std::u16string& Base, const std::u16string& Text) {
    std::vector<std::u16string> faces;
    TFindFontLinkFallback s;
    if (s.StartFontFallbackSearch(Base, Text)) {
        do
            faces.push_back(s.FontName);
        while (s.NextFontFallback());
    }
    EXPECT_FALSE(s.Open());
    return faces;
}

class FontLinkSearch : public ::testing::Test {
protected:
    void SetUp() override { UsePinnedFonts(); }

    TServiceScope<TktAdvFontFallback> FFallbacks{NewFontFallback(u"")};
    TServiceScope<TktFontLinkTable> FLinks{std::make_shared<TktFontLinkTable>(
        std::vector<TFontLinkEntry>{{u"Base Face", {u"Link A", u"Link B"}}, {u"Other", {u"O1"}}}, u"Other")};
};

TEST_F(FontLinkSearch, BlockFaceThenChain) {
    using V = std::vector<std::u16string>;
    // Arabic: the block face, then the run face's linked faces.
    EXPECT_EQ(SearchFaces(u"base face", u"\u0627"), (V{u"Arial", u"Link A", u"Link B"}));
    // A supplementary character's block face.
    EXPECT_EQ(SearchFaces(u"Base Face", u"\U00020000"), (V{u"MingLiU-ExtB", u"Link A", u"Link B"}));
    // A face without links goes on with the default face and its links.
    EXPECT_EQ(SearchFaces(u"Unlinked", u"\u0627"), (V{u"Arial", u"Other", u"O1"}));
    // No block face: straight to the chain.
    EXPECT_EQ(SearchFaces(u"Unlinked", u"abc"), (V{u"Other", u"O1"}));
    EXPECT_EQ(SearchFaces(u"Unlinked", u""), (V{u"Other", u"O1"}));
    EXPECT_EQ(SearchFaces(u"Unlinked", u"\xD800"), (V{u"Other", u"O1"}));
}

TEST_F(FontLinkSearch, EmptyTableYieldsOnlyBlockFaces) {
    TServiceScope<TktFontLinkTable> empty(std::make_shared<TktFontLinkTable>());
    EXPECT_EQ(SearchFaces(u"DejaVu Sans", u"\u05D0"), std::vector<std::u16string>{u"Times New Roman"});
    EXPECT_TRUE(SearchFaces(u"DejaVu Sans", u"abc").empty());
    TFindFontLinkFallback s;
    EXPECT_FALSE(s.StartFontFallbackSearch(u"X", u"abc"));
    EXPECT_EQ(s.LinkListIndex, -1);
    EXPECT_TRUE(s.FontName.empty());
}

TEST(InstalledFonts, PinnedFamiliesEachOnceSorted) {
    UsePinnedFonts();
    TaeFontEnumerator::Reset();
    const std::vector<std::u16string> expected = {u"DejaVu Sans",      u"DejaVu Serif",
                                                  u"Noto Sans Arabic", u"Noto Sans Devanagari",
                                                  u"Noto Sans Hebrew", u"Noto Sans Math"};
    EXPECT_EQ(TaeFontEnumerator::GetValidFonts(), expected);
    EXPECT_TRUE(TaeFontEnumerator::IsValidFont(u"dejavu sans"));
    EXPECT_FALSE(TaeFontEnumerator::IsValidFont(u"Arial"));
    const int32_t version = TaeFontEnumerator::GetVersion();
    TaeFontEnumerator::Reset();
    EXPECT_EQ(TaeFontEnumerator::GetVersion(), version + 1);
    EXPECT_EQ(TaeFontEnumerator::GetValidFonts(), expected);
}

TEST(FontLinks, DefaultSansChainOfPinnedFonts) {
    UsePinnedFonts();
    TTestTempFolder folder;
    const std::u16string file = KTStr::FromUTF8(folder.At("CustomFontFallbacks.dat"));
    ASSERT_TRUE(SaveStringToFile(u"\uFEFFThai:Noto Sans Math\r\n", file));
    TServiceScope<TktFontLinkTable> links(TktFontLinkTable::Build());
    TServiceScope<TktAdvFontFallback> fallbacks(NewFontFallback(file));
    EXPECT_EQ(FontLinkDefaultFace(), u"DejaVu Sans");
    ASSERT_EQ(FontLinkTable(), links.Service());
    ASSERT_EQ(links->Count(), 1);
    const TFontLinkEntry& chain = links->Entry(0);
    EXPECT_EQ(chain.BaseFace, u"DejaVu Sans");
    for (const char16_t* face : {u"Noto Sans Arabic", u"Noto Sans Hebrew", u"Noto Sans Devanagari"})
        EXPECT_NE(std::find(chain.LinkedFaces.begin(), chain.LinkedFaces.end(), face),
                  chain.LinkedFaces.end())
            << KTStr::ToUTF8(face);
    EXPECT_EQ(std::count(chain.LinkedFaces.begin(), chain.LinkedFaces.end(), u"DejaVu Sans"), 0);
    ASSERT_EQ(GlobalFontFallback(), fallbacks.Service());
    EXPECT_EQ(GlobalFontFallback()->GetFontFallbackForScript(u"Thai"), u"Noto Sans Math");
    EXPECT_EQ(GlobalFontFallback()->GetFontFallbackForScript(u"Arabic"), u"Arial");
    // Devanagari in a DejaVu run: the block face, then the chain that reaches Noto.
    const auto faces = SearchFaces(u"DejaVu Sans", u"\u0915");
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces[0], u"Nirmala UI");
    EXPECT_NE(std::find(faces.begin(), faces.end(), u"Noto Sans Devanagari"), faces.end());
}

TEST(FontLinks, ASearchKeepsTheTablesItStartedWith) {
    UsePinnedFonts();
    TServiceScope<TktFontLinkTable> links(
        std::make_shared<TktFontLinkTable>(std::vector<TFontLinkEntry>{{u"Base", {u"A", u"B"}}}, u"Base"));
    TFindFontLinkFallback search;
    ASSERT_TRUE(search.StartFontFallbackSearch(u"Base", u"abc"));
    EXPECT_EQ(search.FontName, u"A");
    {
        // Replaced meanwhile: the running search goes on along its own chain.
        TServiceScope<TktFontLinkTable> other(std::make_shared<TktFontLinkTable>());
        ASSERT_TRUE(search.NextFontFallback());
        EXPECT_EQ(search.FontName, u"B");
        EXPECT_FALSE(search.NextFontFallback());
    }
}

TEST(FontLinks, WithoutInstalledTablesASearchHasNothingToTry) {
    TServiceScope<TktFontLinkTable> noLinks(nullptr);
    TServiceScope<TktAdvFontFallback> noFallbacks(nullptr);
    TFindFontLinkFallback search;
    EXPECT_FALSE(search.StartFontFallbackSearch(u"DejaVu Sans", u"\u0627"));
    EXPECT_FALSE(search.Open());
}

} // namespace
