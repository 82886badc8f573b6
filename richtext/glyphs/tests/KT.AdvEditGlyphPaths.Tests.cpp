// Glyph keys, the outline converter, DejaVu outlines through FreeType, and the path cache.
#include "richtext/glyphs/KT.AdvEditGlyphPaths.h"

#include "base/containers/KT.Hash.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>

// fontconfig keeps its configuration for the life of the process in blocks the leak checker cannot
// trace (it stores offsets, not pointers).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

const std::u16string Sans = u"DejaVu Sans";
const std::u16string Serif = u"DejaVu Serif";

TEST(GlyphKey, NamesCompareExactlyAndHashWithLookup3) {
    const char* text = "Four score and seven years ago";
    EXPECT_EQ(KTHasher::HashLittle(text, 30, 0), 0x17770551u);
    EXPECT_EQ(KTHasher::HashLittle(text, 30, 1), 0xcd628161u);
    EXPECT_EQ(KTHasher::HashLittle("", 0, 0), 0xdeadbeefu);
    TGlyphIDEqualityComparer comparer;
    TaeTrueTypeGlyphID a{u"Arial", 20, 1, 36, false, 96}, b = a;
    EXPECT_TRUE(comparer.Equals(a, b));
    EXPECT_EQ(comparer.GetHashCode(a), comparer.GetHashCode(b));
    b.Name = u"arial";
    EXPECT_FALSE(comparer.Equals(a, b));
    b = a;
    b.Hinted = true;
    EXPECT_FALSE(comparer.Equals(a, b));
}

TEST(GlyphPaths, SizeForScripts) {
    TaeTextAttributes a;
    EXPECT_EQ(TaeTrueTypeWinGlyphToFMXPath::GlyphSize(a), 20);
    a.SetSuperscriptOn();
    EXPECT_EQ(TaeTrueTypeWinGlyphToFMXPath::GlyphSize(a), 13);
    a.SetScaleFactor(1.5f);
    EXPECT_EQ(TaeTrueTypeWinGlyphToFMXPath::GlyphSize(a), 20); // 30 x 65 / 100 = 19.5, away from zero
}

// Native records written by hand.
struct TOutlineBuilder {
    std::vector<uint8_t> Bytes;
    size_t PolygonStart = 0;

    static TNativePointFx P(double X, double Y) {
        return {TNativeFixed::From16Dot16(static_cast<int32_t>(X * 65536)),
                TNativeFixed::From16Dot16(static_cast<int32_t>(Y * 65536))};
    }
    void Put(const void* Data, size_t Size) {
        Bytes.insert(Bytes.end(), static_cast<const uint8_t*>(Data),
                     static_cast<const uint8_t*>(Data) + Size);
    }
    void Polygon(double X, double Y) {
        PolygonStart = Bytes.size();
        TNativePolygonHeader h;
        h.Start = P(X, Y);
        Put(&h, sizeof h);
    }
    void Curve(uint16_t Type, std::initializer_list<std::pair<double, double>> Points) {
        TNativeCurveHeader c{Type, static_cast<uint16_t>(Points.size())};
        Put(&c, sizeof c);
        for (const auto& [x, y] : Points) {
            const TNativePointFx p = P(x, y);
            Put(&p, sizeof p);
        }
        const auto size = static_cast<uint32_t>(Bytes.size() - PolygonStart);
        std::memcpy(Bytes.data() + PolygonStart, &size, sizeof size);
    }
    std::unique_ptr<TPathData> Convert() const {
        std::unique_ptr<TPathData> path;
        ConvertNativeOutlineToPath(Bytes.data(), static_cast<int32_t>(Bytes.size()), path);
        return path;
    }
};

TEST(GlyphPaths, ConvertsNativeRecords) {
    TOutlineBuilder b;
    b.Polygon(0, 0);
    b.Curve(NativeCurveQSpline, {{2, 2}, {4, 2}, {6, 0}});
    b.Curve(NativeCurveCubic, {{1, 1}, {2, 2}}); // not a multiple of 3: nothing
    b.Curve(NativeCurveLine, {{0, -1.5}});
    auto path = b.Convert();
    TPathData expected;
    expected.MoveTo({0, 0});
    expected.QuadCurveTo({2, 2}, {3, 2});
    expected.QuadCurveTo({4, 2}, {6, 0});
    expected.LineTo({0, -1.5f});
    expected.ClosePath();
    expected.Scale(1, -1);
    EXPECT_EQ(*path, expected);

    std::unique_ptr<TPathData> empty;
    ConvertNativeOutlineToPath(nullptr, 0, empty);
    EXPECT_TRUE(empty->IsEmpty());
    // A header that claims more bytes than the buffer holds stops at the buffer's end.
    b.Bytes.resize(b.Bytes.size() - 3);
    EXPECT_NO_FATAL_FAILURE(b.Convert());
}

TEST(GlyphPaths, DejaVuOutlines) {
    const uint32_t o = GlyphIndexOfChar(Sans, 0, U'o');
    const uint32_t space = GlyphIndexOfChar(Sans, 0, U' ');
    ASSERT_NE(o, 0u);
    TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData);
    auto ring = cache.CreateOrCopyGlyphPathFromCache(Sans, 40, 96, false, false, o, false);
    EXPECT_EQ(ring->ContourCount(), 2);
    // y points down: the glyph sits above the base line, at negative y.
    EXPECT_LT(ring->Points()[0].Point.Y, 0.0f);
    EXPECT_TRUE(cache.CreateOrCopyGlyphPathFromCache(Sans, 40, 96, false, false, space, false)->IsEmpty());
    auto hinted = cache.CreateOrCopyGlyphPathFromCache(Sans, 40, 96, false, false, o, true);
    EXPECT_EQ(cache.GetCacheCount(), 3);
    EXPECT_EQ(cache.GetCacheMisses(), 3);
    auto again = cache.CreateOrCopyGlyphPathFromCache(Sans, 40, 96, false, false, o, false);
    EXPECT_EQ(cache.GetCacheHits(), 1);
    EXPECT_EQ(*again, *ring);
    EXPECT_NE(again.get(), ring.get());
    EXPECT_TRUE(cache.CreateOrCopyGlyphPathFromCache(Sans, 40, 96, false, false, 0xFFFFFF, false)->IsEmpty());
}

TEST(GlyphPaths, OverrideFontSelectsTheFallbackFont) {
    TaeTextAttributes a;
    a.SetFont(Sans);
    a.SetBoldOff();
    TktPointDPIHelper dpi(96);
    const uint32_t index = GlyphIndexOfChar(Serif, 0, U'g');
    auto fromSerif = TaeTrueTypeWinGlyphToFMXPath::CreateGlyphPathDataFMX(a, dpi, index, false, Serif);
    auto direct = TaeTrueTypeWinGlyphToFMXPath::Cache().CreateOrCopyGlyphPathFromCache(Serif, 20, 96, false,
                                                                                       false, index, false);
    auto fromSans = TaeTrueTypeWinGlyphToFMXPath::CreateGlyphPathDataFMX(a, dpi, index, false);
    EXPECT_EQ(*fromSerif, *direct);
    EXPECT_NE(*fromSerif, *fromSans);
}

// A font name is a family value only: a pattern text in it cannot pick a file.
TEST(GlyphPaths, FontNameCannotSetPatternFields) {
    const uint32_t index = GlyphIndexOfChar(Serif, 0, U'g');
    TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData);
    auto injected = cache.CreateOrCopyGlyphPathFromCache(
        u":file=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 20, 96, false, false, index, false);
    auto serif = cache.CreateOrCopyGlyphPathFromCache(u"DejaVu Serif", 20, 96, false, false, index, false);
    auto unknown =
        cache.CreateOrCopyGlyphPathFromCache(u"No Such Family", 20, 96, false, false, index, false);
    EXPECT_NE(*injected, *serif);
    EXPECT_EQ(*injected, *unknown);
}

// A reader that gives every glyph a one-line outline, counting its calls.
struct TFakeOutlines {
    std::atomic<int> Reads{0};
    std::vector<uint8_t> operator()(const TaeTrueTypeGlyphID& Key) {
        ++Reads;
        TOutlineBuilder b;
        b.Polygon(Key.GlyphIndex, 0);
        b.Curve(NativeCurveLine, {{1, 1}});
        return b.Bytes;
    }
};

TEST(GlyphCache, TrimsFrom800ToThe500MostRecent) {
    auto fake = std::make_shared<TFakeOutlines>();
    TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData,
                                           [fake](const TaeTrueTypeGlyphID& K) { return (*fake)(K); });
    for (uint32_t g = 0; g < 799; ++g)
        cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, g, false);
    EXPECT_EQ(cache.GetCacheCount(), 799);
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 0, false); // glyph 0 is recent again
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 799, false);
    EXPECT_EQ(cache.GetCacheCount(), 500);
    const int reads = fake->Reads;
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 0, false);
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 799, false);
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 301, false);
    EXPECT_EQ(fake->Reads, reads); // kept
    cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 300, false);
    EXPECT_EQ(fake->Reads, reads + 1); // trimmed
    cache.Clean(800, 0);
    EXPECT_EQ(cache.GetCacheCount(), 501); // below the threshold: nothing
    cache.Clean(500, 0);
    EXPECT_EQ(cache.GetCacheCount(), 0);
}

// Stamps more than 2^31 apart still order by age.
TEST(GlyphCache, TrimOrdersStampsFarApart) {
    auto fake = std::make_shared<TFakeOutlines>();
    TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData,
                                           [fake](const TaeTrueTypeGlyphID& K) { return (*fake)(K); });
    for (uint32_t g = 0; g < 500; ++g)
        cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, g, false);
    cache.SetLastAccessStampForTest(int64_t{3} << 30);
    for (uint32_t g = 500; g < 800; ++g)
        cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, g, false);
    EXPECT_EQ(cache.GetCacheCount(), 500);
    const int reads = fake->Reads;
    for (uint32_t g = 500; g < 800; ++g)
        cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, g, false);
    EXPECT_EQ(fake->Reads, reads); // the newest 300 all survived
}

TEST(GlyphCache, TwoThreadsMissingOneKeyCountACollision) {
    std::barrier bothInside(2);
    TaeTrueTypeGlyphPaths<TPathData> cache(ConvertNativeOutlineToPath, ClonePathData,
                                           [&](const TaeTrueTypeGlyphID& K) {
                                               bothInside.arrive_and_wait(); // both convert at once
                                               return TFakeOutlines()(K);
                                           });
    std::unique_ptr<TPathData> first, second;
    std::thread a(
        [&] { first = cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 7, false); });
    std::thread b(
        [&] { second = cache.CreateOrCopyGlyphPathFromCache(u"F", 20, 96, false, false, 7, false); });
    a.join();
    b.join();
    EXPECT_EQ(cache.GetCacheCreateCollisions(), 1);
    EXPECT_EQ(cache.GetCacheMisses(), 2);
    EXPECT_EQ(cache.GetCacheCount(), 1);
    EXPECT_EQ(*first, *second);
}

} // namespace
