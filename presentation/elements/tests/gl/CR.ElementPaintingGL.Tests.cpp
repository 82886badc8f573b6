/*
 * Paints real elements into a small off-screen GL target and reads single pixels back to check
 * layers, shadows, reflections, borders, clipping, flips and turns. A stub host supplies the
 * context and the slide rectangle, and stub resources supply data without pictures, so a test sets
 * the texture itself. The order is fixed: the host gets the context, the list gets the host, the
 * element gets a resource, preparing binds its data, the texture is set, and only then does
 * painting show anything. Cached shadow and reflection textures are examined directly on the
 * element. Where no GL context can be made, the tests skip themselves.
 */
#include "base/test/KT.ServiceScope.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.OutlineBitmap.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElementBuffer.h"
#include "presentation/elements/CR.SlideElements.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using RT = TktShowResourceType;
using ET = TktSlideElementType;

// Element positions are fractions of the slide, so with 64 pixels 0.25 falls exactly on pixel 16
// and the expected edges are whole numbers.
constexpr int32_t Size = 64;

// A shown slide filling a Size x Size GL target.
struct THost : IktElementHost, IktShowResourceDataHost {
    // The list is the first member, so it receives the host before FContext and Edit are
    // initialised.
    THost() : List(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    int32_t ResourceDataHostIndex() const noexcept override { return 0; }
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    // Follows FContext, so a test can take the renderer away by resetting that pointer.
    bool HasRenderer() override { return FContext != nullptr; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, Size, Size); }
    bool EditMode() override { return Edit; }

    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
    bool Edit = false;
};

// Opaque image data whose texture the fixture sets.
struct TData : TktShowResourceData {
    TData(RT Type, IktShowResourceDataHost* Host, uint32_t Hash) : TktShowResourceData(Type, Host) {
        // The hash is set on construction, so the data carries it from the moment the resource
        // hands it out.
        SetDataHash(Hash);
    }
    bool GetTransparent() override { return false; }
};

// Video data whose pictures carry alpha.
struct TAlphaVideoData : TData {
    using TData::TData;
    bool UsingAlpha() override { return true; }
};

// Video resource whose data reports alpha, which is what makes an element count as using alpha
// video.
struct TAlphaVideo : TktShowResource {
    explicit TAlphaVideo(std::u16string UID) : TktShowResource(RT::rtVideo, std::move(UID)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        return std::make_shared<TAlphaVideoData>(ResourceType(), Host, Hash);
    }
};

// Image resource whose data starts without a texture; the fixture or the test puts one in after
// preparing.
struct TResource : TktShowResource {
    explicit TResource(std::u16string UID) : TktShowResource(RT::rtImage, std::move(UID)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        return std::make_shared<TData>(ResourceType(), Host, Hash);
    }
};

// Text that keeps its own data (of kind D), never shared.
template <class D>
struct TTextResourceOf : TktTextResource {
    explicit TTextResourceOf(std::u16string UID) : TktTextResource(std::move(UID)) {}
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        // The first call fixes the data together with its hash. Later calls return the same object
        // and ignore the hash they are given.
        if (!Data)
            Data = std::make_shared<D>(ResourceType(), Host, Hash);
        return Data;
    }
    std::shared_ptr<TktShowResourceData> Data;
};
using TTextResource = TTextResourceOf<TData>;

// One element on a GL target, ready to be prepared and painted. Members are destroyed from the
// bottom up, so the list with its element goes before the host, the host before the target, and
// the empty collector service stays in place until the very end.
struct TFixture {
    // Replaces the collector service with none for as long as the fixture lives.
    TServiceScope<TktGarbageCollector> NoCollector{nullptr};
    TGLTarget Target{Size, Size};
    THost Host;
    TktSlideElementList List{nullptr};
    TktSlideElement* Element = nullptr;

    // A white 16 x 16 picture element at (16, 16).
    TFixture() {
        // The context has to be there before the list gets its host, so that the element made next
        // already finds a renderer.
        Host.FContext = Target.Context;
        List.SetHost(&Host);
        Element = List.CreateElement(ET::etImage);
        Element->SetPositionLow({0.25f, 0.25f, 0.25f, 0.25f});
        auto& painter = Element->BackgroundPainter();
        // The counter gives each resource a UID of its own: "R0", "R1" and so on. After '9' it
        // simply runs on through the following characters, which still differ from one another.
        painter.SetResource(std::make_unique<TResource>(u"R" + std::u16string(1, char16_t(u'0' + Count++))));
        // Marks the background as the element's own, so that its resource is used rather than one
        // looked up in a master.
        Element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    }
    // Ends the scene while the target and its context still exist; the members are destroyed only
    // after this body.
    ~TFixture() { Target.Context->EndScene(); }

    // Shape first, then layers; the data exists only after that, which is why the texture is set
    // last. A texture already present is kept, so a test may prepare repeatedly without changing
    // the picture.
    void Prepare() {
        Element->PrepareShape(false);
        Element->PrepareLayers(false);
        auto& data = Element->BackgroundPainter().ResourceData();
        // 4 x 4 pixels of four bytes, all 255, make an opaque white picture.
        if (data && !data->GetTexture())
            data->SetTexture(Target.Texture(4, 4, TPixelFormat::BGRA, std::vector<uint8_t>(4 * 4 * 4, 255)));
    }
    void Paint() {
        // Opaque black is the background, so 0xFF000000 in a check means that nothing was painted
        // there.
        Target.Context->Clear(0xFF000000);
        Element->Paint();
    }
    // Shared by all fixtures in the program, and also used by tests that add resources of their
    // own.
    static inline int Count = 0;
};

// Target pixels are ARGB, so 0xFFFF0000 gives 255 here. The colours given to shadows and borders
// are in the opposite order, with red in the lowest byte.
int Red(TAlphaColor C) {
    return static_cast<int>((C >> 16) & 0xFF);
}
int Green(TAlphaColor C) {
    return static_cast<int>((C >> 8) & 0xFF);
}

} // namespace

// The skip returns from the function it stands in, so this belongs directly in a test body. Inside
// a loop it ends the whole test and not just one pass.
#define REQUIRE_GL(f)                                                                                        \
    if (!(f).Target.Ok)                                                                                      \
    GTEST_SKIP() << "no GL 3.3 core context"

// The element covers 16 to 32 both ways: x = 20 lies inside, while 12 and 34 lie to its left and
// right.
TEST(CRElementPaintingGL, TheLayersPaintInTheirBoxAndHiddenOrEmptyElementsPaintNothing) {
    TFixture f;
    REQUIRE_GL(f);
    f.Prepare();
    ASSERT_NE(f.Element->BackgroundPainter().ResourceData(), nullptr);
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(20, 20), 0xFFFFFFFF));
    EXPECT_TRUE(Near(f.Target.At(12, 20), 0xFF000000));
    EXPECT_TRUE(Near(f.Target.At(34, 20), 0xFF000000));

    f.Element->SetHidden(true);
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(20, 20), 0xFF000000));
    f.Element->SetHidden(false);
    // The width is now 0 with the left edge still at 16. Painting must cope with the empty box and
    // leave even its edge pixel black.
    f.Element->SetPositionLow({0.25f, 0.25f, 0, 0.25f});
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(16, 20), 0xFF000000)) << "zero width";
}

TEST(CRElementPaintingGL, ASharpShadowLiesUnderTheElementAtItsOffsetAndIsCachedUntilAnInputChanges) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetShadow(true);
    f.Element->SetShadowColor(0xFF0000FF); // red in TColor (BGR)
    // Angle 0 moves the shadow from 16 .. 32 to 24 .. 40. At 36 only the shadow is seen, at 20 the
    // element covers everything, and 42 is beyond both.
    f.Element->SetShadowOffset(8);
    f.Element->SetShadowAngle(0); // to the right
    f.Element->SetShadowRadius(0);
    f.Element->SetShadowOpacity(100);
    f.Prepare();
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(20, 20), 0xFFFFFFFF)) << "the element lies over its shadow";
    EXPECT_TRUE(Near(f.Target.At(36, 20), 0xFFFF0000)) << "the shadow at x + 8";
    EXPECT_TRUE(Near(f.Target.At(42, 20), 0xFF000000));
    ASSERT_NE(f.Element->FShadowTexture, nullptr);
    const auto cached = f.Element->FShadowTexture;
    f.Paint();
    EXPECT_EQ(f.Element->FShadowTexture, cached) << "kept while nothing changed";
    EXPECT_TRUE(Near(f.Target.At(36, 20), 0xFFFF0000)) << "the cached shadow is painted";

    // A changed style drops it at the next preparing; "BACKGROUND" never has one.
    f.Element->SetStylePropertyValue(u"Shadow", u"$revision$", TktFieldType::Int64,
                                     TVariant(static_cast<int64_t>(7)));
    // Clearing the flag makes the next Prepare look at the style again. The new revision written
    // above is what tells it that the cached shadow is out of date.
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    EXPECT_EQ(f.Element->FShadowTexture, nullptr);
    f.Element->SetUID(u"BACKGROUND");
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(36, 20), 0xFF000000));
}

// Runs once with a text in the foreground and once with a shape. In both cases the shadow must
// survive a plain re-preparing and be dropped once the content has changed.
TEST(CRElementPaintingGL, ATextOrShapeEditBuildsTheShadowAgain) {
    for (const bool text : {true, false}) {
        TFixture f;
        REQUIRE_GL(f);
        TktElementPainter& layer = text ? f.Element->ForegroundPainter() : f.Element->ShapePainter();
        if (text)
            layer.SetResource(
                std::make_unique<TTextResource>(u"T" + std::u16string(1, char16_t(u'0' + f.Count++))));
        else
            layer.SetResource(
                std::make_unique<TResource>(u"S" + std::u16string(1, char16_t(u'0' + f.Count++))));
        // Checks that the resource has landed in the intended layer before anything is concluded
        // from the shadow.
        ASSERT_EQ(text ? f.Element->HasText() : f.Element->HasShape(), true);
        f.Element->SetShadow(true);
        f.Element->SetShadowOpacity(100);
        f.Element->SetShadowOffset(8);
        f.Prepare();
        ASSERT_NE(layer.ResourceData(), nullptr) << text;
        f.Paint();
        ASSERT_NE(f.Element->FShadowTexture, nullptr) << text;
        // Preparing again is not by itself a reason to rebuild: with the same style and content
        // the texture stays.
        f.Element->SetPreparedFlag(false);
        f.Prepare();
        EXPECT_NE(f.Element->FShadowTexture, nullptr) << text << ": kept while nothing changed";

        // The edit reaches the element as its data's content change.
        layer.DataChanged(layer.ResourceData().get(), ResourceDataFlags::cfChanged);
        // No flag is cleared by hand this time; the reported change alone has to make this call
        // drop the texture. It is built again only by the paint that follows.
        f.Prepare();
        EXPECT_EQ(f.Element->FShadowTexture, nullptr) << text << ": dropped for the new content";
        f.Paint();
        EXPECT_NE(f.Element->FShadowTexture, nullptr) << text << ": made again from it";
    }
}

// The clip rectangle is in the element's own area: it names the part worth painting, either
// because it is visible itself or because its shadow is.
TEST(CRElementPaintingGL, TheClipRectIsThePartOfTheElementWhoseLayersOrShadowLandOnTheOutput) {
    struct {
        float X;
        int32_t ShadowAngle; // -1: no shadow
        float Left, Right;   // empty when equal
    } cases[] = {
        {0.25f, -1, 16, 32},   // wholly on the output
        {0.875f, -1, 56, 64},  // cut at the right edge
        {0.875f, 0, 56, 64},   // a shadow to the right lands off the output
        {0.875f, 180, 56, 72}, // a shadow to the left brings the part off the output back
        {1.125f, -1, 0, 0},    // wholly off the output
        {1.125f, 180, 72, 80}, // only its shadow lands on it
    };
    // Traced for X = 0.875 with angle 180: the element covers 56 .. 72 and its shadow, 16 to the
    // left, 40 .. 56. The part at 64 .. 72 is off the output, but its shadow falls on 48 .. 56, so
    // the clip keeps the full width. For X = 1.125 the element is at 72 .. 88, and only 72 .. 80
    // casts a shadow left of 64.
    for (const auto& c : cases) {
        TFixture f;
        REQUIRE_GL(f);
        f.Element->SetPositionLow({c.X, 0.25f, 0.25f, 0.25f});
        if (c.ShadowAngle >= 0) {
            f.Element->SetShadow(true);
            f.Element->SetShadowOpacity(100);
            f.Element->SetShadowOffset(16);
            f.Element->SetShadowAngle(c.ShadowAngle);
        }
        const TktVectorRectF clip = f.Element->ClipRect();
        // Equal edges mark a row that expects nothing to paint; the position of an empty rectangle
        // is not checked.
        if (c.Left == c.Right) {
            EXPECT_TRUE(clip.IsEmpty()) << c.X << " " << c.ShadowAngle;
            continue;
        }
        EXPECT_NEAR(clip.Left, c.Left, 1e-3) << c.X << " " << c.ShadowAngle;
        EXPECT_NEAR(clip.GetRight(), c.Right, 1e-3) << c.X << " " << c.ShadowAngle;
        EXPECT_NEAR(clip.Top, 16, 1e-3);
        EXPECT_NEAR(clip.Height, 16, 1e-3);
    }
}

namespace {

// Text laid out beyond its element: 8 pixels lower, 12 in its real extent.
struct TOverflowData : TData {
    using TData::TData;
    TktVectorRectF GetMinMaxDims(const TktVectorRectF& Screen) override {
        return TktVectorRectF::Create(Screen.Location(), Screen.Width, Screen.Height + 8);
    }
    TktVectorRectF GetMinMaxDimsReal(const TktVectorRectF& Screen) override {
        return TktVectorRectF::Create(Screen.Location(), Screen.Width, Screen.Height + 12);
    }
};

using TOverflowText = TTextResourceOf<TOverflowData>;

} // namespace

// Goes through the four switches of GetPaintExtent on one element, and then through the case
// without a renderer.
TEST(CRElementPaintingGL, ThePaintExtentTakesTheTextWhenAskedTheRealExtentsTheTurnAndTheHandlesPad) {
    TFixture f;
    REQUIRE_GL(f);
    // A 16 x 8 element at (16, 16) whose text overflows it.
    f.Element->SetPositionLow({0.25f, 0.25f, 0.25f, 0.125f});
    f.Element->ForegroundPainter().SetResource(std::make_unique<TOverflowText>(u"X"));
    f.Prepare();
    ASSERT_TRUE(f.Element->HasText());
    ASSERT_NE(f.Element->ForegroundPainter().ResourceData(), nullptr);
    struct {
        bool ForHandles, Rotated, IncludeText, RealDims;
        int32_t Rotation;
        float Left, Top, Width, Height;
    } const cases[] = {
        {false, false, false, false, 0, 16, 16, 16, 8},   // the element
        {false, false, true, false, 0, 16, 16, 16, 16},   // with its text
        {false, false, true, true, 0, 16, 16, 16, 20},    // with its text's real extent
        {true, false, false, false, 0, -16, -16, 80, 72}, // padded for the sizing handles
        {false, true, false, false, 90, 20, 12, 8, 16},   // turned
        {false, false, false, false, 90, 16, 16, 16, 8},  // turned, but asked unrotated
    };
    // The text adds 8 to the height of 8, or 12 with its real extent, giving 16 and 20. The
    // handles pad by 32 on every side: 16 - 32 = -16, 16 + 64 = 80 and 8 + 64 = 72. The quarter
    // turn is about the centre (24, 20), so 16 x 8 becomes 8 x 16 at (20, 12).
    for (const auto& c : cases) {
        // Set in every row, so a turn does not leak into the next one. The last row is turned too,
        // but asks for the unrotated extent and gets the plain box.
        f.Element->SetRotation(c.Rotation);
        const TktVectorRectF r =
            f.Element->GetPaintExtent(c.ForHandles, c.Rotated, c.IncludeText, c.RealDims);
        const std::string name = std::to_string(c.ForHandles) + std::to_string(c.Rotated) +
                                 std::to_string(c.IncludeText) + std::to_string(c.RealDims);
        EXPECT_NEAR(r.Left, c.Left, 1e-3) << name;
        EXPECT_NEAR(r.Top, c.Top, 1e-3) << name;
        EXPECT_NEAR(r.Width, c.Width, 1e-3) << name;
        EXPECT_NEAR(r.Height, c.Height, 1e-3) << name;
    }
    f.Element->SetRotation(0);
    // The buffer's origin is the top left of the unrotated extent with the text.
    EXPECT_EQ(f.Element->OffsetToElement(true).Y, 0);
    // Nothing paints without a renderer.
    f.Host.FContext = nullptr;
    EXPECT_TRUE(f.Element->GetPaintExtent(false, false, true, true).IsEmpty());
    // Puts the context back, so the element is torn down with its renderer present.
    f.Host.FContext = f.Target.Context;
}

// The pictures of an alpha video can change their outline from frame to frame, so a kept shadow
// could be the wrong shape. An opaque image has no such problem and serves as the counterpart.
TEST(CRElementPaintingGL, AVideoWithAlphaBuildsItsShadowInEveryPaint) {
    for (const bool alpha : {false, true}) {
        TFixture f;
        REQUIRE_GL(f);
        // Replaces the fixture's image. The background is already marked as overridden, so the
        // video takes effect without another flag.
        if (alpha)
            f.Element->BackgroundPainter().SetResource(
                std::make_unique<TAlphaVideo>(u"V" + std::u16string(1, char16_t(u'0' + f.Count++))));
        f.Element->SetShadow(true);
        f.Element->SetShadowOpacity(100);
        f.Element->SetShadowOffset(8);
        f.Prepare();
        // Asked after preparing, because the alpha property belongs to the data and that is bound
        // only then.
        EXPECT_EQ(f.Element->UsesAlphaVideo(), alpha);
        f.Paint();
        const auto first = f.Element->FShadowTexture;
        ASSERT_NE(first, nullptr) << alpha;
        f.Paint();
        EXPECT_EQ(f.Element->FShadowTexture != first, alpha) << (alpha ? "made anew" : "kept");
    }
}

TEST(CRElementPaintingGL, ABlurredShadowFadesSymmetricallyAcrossItsEdge) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetShadow(true);
    f.Element->SetShadowColor(0xFF0000FF);
    // Without an offset the shadow lies right under the element, and just its blurred rim shows,
    // red on black. The red channel therefore measures how strong the shadow is at a pixel.
    f.Element->SetShadowOffset(0);
    f.Element->SetShadowRadius(4);
    f.Element->SetShadowOpacity(100);
    f.Prepare();
    f.Paint();
    // The element's left edge is at x = 16: outside it the halo fades out with distance.
    const int near = Red(f.Target.At(15, 24)), far = Red(f.Target.At(11, 24));
    // One pixel outside the edge the shadow must be partly faded: neither gone nor at full
    // strength, as a sharp one would be.
    EXPECT_GT(near, 40);
    EXPECT_LT(near, 230);
    EXPECT_LT(far, near);
    // Left and right halos mirror each other.
    EXPECT_NEAR(Red(f.Target.At(14, 24)), Red(f.Target.At(33, 24)), 40);
    EXPECT_TRUE(Near(f.Target.At(24, 24), 0xFFFFFFFF));
}

// The element ends at y = 32 and a reflection of size 100 is as high as the element, so it fills
// 32 .. 48. The checks at 33 and 46 lie near its two ends, and 54 lies below it.
TEST(CRElementPaintingGL, TheReflectionHangsBelowTheElementFadingAwayFromIt) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetReflection(true);
    f.Element->SetReflectionSize(100);
    f.Element->SetReflectionOpacity(100);
    f.Element->SetReflectionDistance(0);
    f.Prepare();
    ASSERT_NE(f.Element->FReflectionMask, nullptr);
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(24, 24), 0xFFFFFFFF));
    // The reflected picture is white on black, so one channel is enough to measure how far it has
    // faded.
    const int top = Green(f.Target.At(24, 33)), bottom = Green(f.Target.At(24, 46));
    EXPECT_GT(top, 150) << "bright next to the element";
    EXPECT_LT(bottom, top);
    EXPECT_TRUE(Near(f.Target.At(24, 54), 0xFF000000)) << "no longer than the element";
    EXPECT_TRUE(Near(f.Target.At(12, 36), 0xFF000000));

    // Size 0 leaves it all but invisible.
    f.Element->SetReflectionSize(0);
    // The mask depends on the size. As with the shadow, a new revision together with the cleared
    // flag makes the next Prepare take the changed style into account.
    f.Element->SetStylePropertyValue(u"Reflection", u"$revision$", TktFieldType::Int64,
                                     TVariant(static_cast<int64_t>(3)));
    f.Element->SetPreparedFlag(false);
    f.Prepare();
    f.Paint();
    EXPECT_LT(Green(f.Target.At(24, 33)), 4);
}

TEST(CRElementPaintingGL, WithoutDataOrVisibleBorderAnElementPaintsOnlyInTheEditor) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetShadow(true);
    f.Element->SetShadowOpacity(100);
    f.Element->SetShadowColor(0xFF0000FF);
    f.Element->SetShadowOffset(8);
    // Never prepared: no data bound.
    f.Paint();
    EXPECT_EQ(f.Element->FShadowTexture, nullptr);
    f.Host.Edit = true;
    f.Paint();
    EXPECT_NE(f.Element->FShadowTexture, nullptr) << "the editor paints the empty frame";
}

// Acquiring is counted: with two holders the first release changes nothing, and the second drops
// the mask and the prepared flag, so the element has to be prepared again before its next use.
TEST(CRElementPaintingGL, TheLastReleaseDropsTheDecorations) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetReflection(true);
    f.Element->SetReflectionSize(50);
    f.Element->AquireResourceData();
    f.Element->AquireResourceData();
    f.Prepare();
    ASSERT_NE(f.Element->FReflectionMask, nullptr);
    f.Element->ReleaseResourceData();
    EXPECT_NE(f.Element->FReflectionMask, nullptr);
    f.Element->ReleaseResourceData();
    EXPECT_EQ(f.Element->FReflectionMask, nullptr);
    EXPECT_FALSE(f.Element->PreparedFlag());
}
// Paints the layer into the element's buffer and the buffer onto the target, in place of the
// element's own Paint. The result must sit on the same pixels.
TEST(CRElementPaintingGL, LayersDrawnThroughTheElementBufferLandWhereTheyWouldWithoutIt) {
    TFixture f;
    REQUIRE_GL(f);
    f.Prepare();
    f.Target.Context->Clear(0xFF000000);
    auto buffer = TktSlideElementBuffer::CreateBuffer(*f.Element);
    ASSERT_NE(buffer, nullptr);
    f.Element->BackgroundPainter().Paint(buffer.get());
    buffer->PaintRenderBuffer();
    // Releases the buffer before the target is read.
    buffer.reset();
    // Tests the first and last pixel inside the box and the pixels directly beyond each of its
    // four sides, so a shift by a single pixel would show. The first entry spells out std::tuple
    // because the list's type is deduced from it.
    for (const auto& [x, y, white] : {std::tuple{16, 16, true},
                                      {31, 31, true},
                                      {15, 20, false},
                                      {32, 20, false},
                                      {20, 32, false},
                                      {20, 15, false}})
        EXPECT_TRUE(Near(f.Target.At(x, y), white ? 0xFFFFFFFF : 0xFF000000)) << x << "," << y;
}

namespace {

// A controller that draws line borders with the outline texture the slide draws them with.
struct TBorderHost : THost {
    std::shared_ptr<IktTexture> CreateOutlineTexture(float W, uint8_t Join, float& CutSize) override {
        // Counts the builds, which lets the test tell a kept texture from one made again.
        ++Made;
        TktOutlineParams params;
        params.LineWidth = W;
        params.Join = static_cast<TktElementBorderJoin>(Join);
        // The frame therefore reaches 4 beyond the outer dims, the figure used when the pixels are
        // checked.
        params.Inset = 4;
        // The leading :: selects the free function; without it the name would find this member.
        return ::CreateOutlineTexture(*FContext, params, CutSize);
    }
    TGLTarget* Target = nullptr;
    int Made = 0;
};

} // namespace

// Sets everything up by hand and not through TFixture, because the element needs a host that can
// make outline textures.
TEST(CRElementPaintingGL, ALineBorderFramesTheElementInItsColourAndIsRebuiltOnlyForANewWidth) {
    TServiceScope<TktGarbageCollector> noCollector{nullptr};
    TGLTarget target(Size, Size);
    if (!target.Ok)
        GTEST_SKIP() << "no GL 3.3 core context";
    TBorderHost host;
    host.Target = &target;
    host.FContext = target.Context;
    TktSlideElementList list(nullptr);
    list.SetHost(&host);
    TktSlideElement* element = list.CreateElement(ET::etImage);
    // Half the slide wide and high, so the 2-pixel line, centred on the edge, covers 15 .. 17 on
    // the left and 47 .. 49 on the right.
    element->SetPositionLow({0.25f, 0.25f, 0.5f, 0.5f}); // 16 .. 48
    element->SetBorder(TktElementBorder::ebLine);
    element->SetBorderSize(2);
    element->SetBorderColor(0x0000FF); // red in TColor
    element->BackgroundPainter().SetResource(std::make_unique<TResource>(u"B"));
    element->AddMasterOverride(TktMasterOverrideFlag::mofBackground);
    // Preparing the layers both builds the border texture and binds the background data, whose
    // picture is set below.
    element->PrepareLayers(false);
    ASSERT_NE(element->FBorderTexture, nullptr);
    element->BackgroundPainter().ResourceData()->SetTexture(
        target.Texture(4, 4, TPixelFormat::BGRA, std::vector<uint8_t>(4 * 4 * 4, 255)));
    target.Context->Clear(0xFF000000);
    element->Paint();
    // The frame lies around the outer dims grown by 4 (outer dims 15 .. 49, half the border),
    // its 2-pixel line on the element's edge at 16 and 48 on every side (the corners, C + 1
    // screen pixels for C texture pixels, widen it a little).
    for (const auto& [x, y, full] : {std::tuple{32, 16, true},
                                     {16, 32, true},
                                     {47, 32, true},
                                     {32, 47, true},
                                     {32, 15, false},
                                     {15, 32, false},
                                     {48, 32, false},
                                     {32, 48, false}}) {
        // The inner pixel of the line must be almost pure red, the outer one only more than 120.
        // Little green may show anywhere, since green would come from the white layer.
        const TAlphaColor line = target.At(x, y);
        EXPECT_GT(Red(line), full ? 240 : 120) << "red line at " << x << "," << y;
        EXPECT_LT(Green(line), 30) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{32, 13}, {13, 32}, {51, 32}, {32, 51}})
        EXPECT_TRUE(Near(target.At(x, y), 0xFF000000)) << "nothing outside the line at " << x << "," << y;
    EXPECT_TRUE(Near(target.At(32, 32), 0xFFFFFFFF)) << "the layer inside the frame";
    // Moving keeps the texture; a new width builds a new one.
    element->SetPositionLow({0.2f, 0.25f, 0.5f, 0.5f});
    element->SetPreparedFlag(false);
    element->PrepareLayers(false);
    // Still the texture from the first preparing: the outline depends on the line width and not on
    // where the element is.
    EXPECT_EQ(host.Made, 1);
    element->SetBorderSize(3);
    element->SetStylePropertyValue(u"Border", u"$revision$", TktFieldType::Int64, TVariant(int64_t{1}));
    element->SetPreparedFlag(false);
    element->PrepareLayers(false);
    EXPECT_EQ(host.Made, 2);
    // There is no fixture destructor here, so the scene is ended by hand while the target is still
    // alive.
    target.Context->EndScene();
}

// A wide element red on its left half and green on its right: a flip swaps the halves, and a
// quarter turn turns the picture clockwise on the screen (its left end on top) inside the box,
// which its turned fill still covers.
TEST(CRElementPaintingGL, AFlipMirrorsTheLayerAndAPositiveTurnIsClockwiseOnTheScreen) {
    TFixture f;
    REQUIRE_GL(f);
    f.Element->SetPositionLow({0.25f, 0.375f, 0.5f, 0.25f}); // (16, 24) to (48, 40)
    // Prepared step by step, because the fixture's Prepare would put in its white picture where a
    // two-coloured one is wanted.
    f.Element->PrepareShape(false);
    f.Element->PrepareLayers(false);
    auto& data = f.Element->BackgroundPainter().ResourceData();
    ASSERT_NE(data, nullptr);
    std::vector<uint8_t> pixels;
    // The bytes are in BGRA order: 0, 0, 255, 255 is opaque red for columns 0 and 1, and 0, 255,
    // 0, 255 is opaque green for columns 2 and 3.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), x < 2 ? std::initializer_list<uint8_t>{0, 0, 255, 255}
                                              : std::initializer_list<uint8_t>{0, 255, 0, 255});
    data->SetTexture(f.Target.Texture(4, 4, TPixelFormat::BGRA, pixels));
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(19, 32), 0xFFFF0000)) << "red on the left";
    EXPECT_TRUE(Near(f.Target.At(45, 32), 0xFF00FF00)) << "green on the right";

    auto& painter = f.Element->BackgroundPainter();
    // Flip and rotation are read while painting, so neither needs another preparing.
    painter.SetIsFlipped(true);
    f.Paint();
    EXPECT_TRUE(Near(f.Target.At(19, 32), 0xFF00FF00)) << "flipped: green on the left";
    EXPECT_TRUE(Near(f.Target.At(45, 32), 0xFFFF0000));

    painter.SetIsFlipped(false);
    painter.SetRotation(90);
    f.Paint();
    // The box is 32 x 16. Merely turned about its centre (32, 32) it would cover x 24 .. 40 and y
    // 16 .. 48. Colour at x = 18 and 46 shows that the fill still reaches both ends of the box,
    // and black at y = 20 and 44 that it does not spill over above or below.
    for (const int x : {18, 32, 46}) {
        EXPECT_TRUE(Near(f.Target.At(x, 26), 0xFFFF0000)) << "turned: the left end on top, x " << x;
        EXPECT_TRUE(Near(f.Target.At(x, 38), 0xFF00FF00)) << "the right end below, x " << x;
    }
    EXPECT_TRUE(Near(f.Target.At(32, 20), 0xFF000000)) << "nothing outside the box";
    EXPECT_TRUE(Near(f.Target.At(32, 44), 0xFF000000));
}
