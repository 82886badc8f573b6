/*
 * Draws with transition effects, an element buffer, a layered-window update and the threaded
 * renderer on GL contexts, then compares pixels read back with expected colours within a small
 * tolerance. The transition tests compile shaders from the transitions folder directly or reach
 * them through a catalogue over a temporary folder, and call Init before Step. Step draws from two
 * single-colour textures, so a sampled pixel tells which slide it came from. The renderer tests
 * ask for a frame with PaintThread, which is finished on another thread, so they wait for a paint
 * callback or for PresentCount to move before they look at pixels.
 */
#include "graphics/gl/tests/KT.GLTestSupport.h"
#include "render/core/KT.DXBase.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::u16string Shipped(const char* Name) {
    return KTStr::FromUTF8(std::string(CR_TRANSITIONS_DIR) + "/" + Name);
}

// Makes an 8 x 8 texture of one colour, given as 0xAARRGGBB. With a single colour, neither the
// sampling position nor stretching changes what a shader reads, so a wrong pixel points at the
// effect and not at the source picture.
std::shared_ptr<IktTexture> Filled(IktContext& Context, TAlphaColor Color) {
    auto texture = Context.CreateTexture2(8, 8, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    std::vector<TAlphaColor> pixels(64, Color);
    // The last argument is the length of a row in bytes: 8 pixels of 4 bytes, 32.
    Context.UpdateTexture(texture, pixels.data(), 8 * 4);
    return texture;
}

// Compiles a shader file into a transition that still needs Init. A compile error is reported here
// with its text and gives null, so callers assert on the result before they use it.
std::unique_ptr<TktDXEffectTransition> Transition(const char* File) {
    std::u16string error;
    auto effect = CompileEffectFile(Shipped(File), error);
    // EXPECT and not ASSERT, because the fatal form returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(effect) << KTStr::ToUTF8(error);
    if (!effect)
        return nullptr;
    return std::make_unique<TktDXEffectTransition>(*effect);
}

} // namespace

// Step takes the incoming slide's share first and the outgoing slide's second. Red 0xFFFF0000 and
// blue 0xFF0000FF at 0.5 each give 255 * 0.5 = 127.5 in both channels, hence 0xFF800080 with a
// tolerance of 2 for rounding.
TEST(KTTransitionGL, TheBlendAtHalfwayIsTheMeanOfBothSlidesAndAtTheEndTheIncoming) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto outgoing = Filled(*target.Context, 0xFFFF0000);
    auto incoming = Filled(*target.Context, 0xFF0000FF);
    auto blend = Transition("ktDXBlend.hlsl");
    ASSERT_TRUE(blend);
    ASSERT_EQ(blend->Init(target.Context, 8, 8), 0) << KTStr::ToUTF8(blend->ErrorText());
    blend->Step(0.5f, 0.5f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(4, 4), 0xFF800080, 2));
    blend->Step(1.0f, 0.0f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(4, 4), 0xFF0000FF, 1));
    // Going back to the start after the end checks that the picture follows from this call's
    // arguments and not from the steps before it.
    blend->Step(0.0f, 1.0f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(4, 4), 0xFFFF0000, 1));
}

TEST(KTTransitionGL, AWipeWithItsInputsSetMovesFromTheOutgoingToTheIncoming) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto outgoing = Filled(*target.Context, 0xFFFF0000);
    auto incoming = Filled(*target.Context, 0xFF00FF00);
    auto wipe = Transition("ktBandWipe.hlsl");
    ASSERT_TRUE(wipe);
    ASSERT_EQ(wipe->Init(target.Context, 8, 8), 0) << KTStr::ToUTF8(wipe->ErrorText());
    TktPropertySet values;
    // No softness and a single band leave one hard edge. At half progress it lies in the middle of
    // the 8 pixels, so the centres of columns 1 and 6 are each 2.5 pixels away from it and
    // rounding can't move them across.
    values.SetPropertyValue(u"Softness", TktFieldType::Numeric, TVariant(0.0));
    values.SetPropertyValue(u"Bands", TktFieldType::Int, TVariant(int32_t{1}));
    wipe->SetValues(values);
    // Direction is set on the filter as a point here; the catalogue tests below send it as text
    // among the slide values.
    wipe->Filter()->SetEffectValue(u"Direction", TPointF{1, 0});
    wipe->Step(0.5f, 0.5f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(1, 4), 0xFF00FF00, 2)); // the wiped half shows the incoming slide
    EXPECT_TRUE(Near(target.At(6, 4), 0xFFFF0000, 2));
}

// The fragment shader uses an undeclared name. Init has to return the error code instead of 0, and
// the text must still be readable afterwards. The check relies on the driver's log quoting the
// name and on nothing else in its wording, which differs between drivers.
TEST(KTTransitionGL, AProgramThatFailsToLinkGivesItsLogAsTheErrorText) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    TktCompiledEffect broken;
    broken.PixelShaderGLSL = "#version 330\nout vec4 c;\nvoid main() { c = undefinedValue; }\n";
    TktDXEffectTransition transition(broken);
    EXPECT_EQ(transition.Init(target.Context, 8, 8), TktDXBaseTransition::E_UNEXPECTED);
    EXPECT_NE(transition.ErrorText().find(u"undefinedValue"), std::u16string::npos)
        << KTStr::ToUTF8(transition.ErrorText());
}

// ---- transitions from the catalogue's databases -----------------------------------------------------

#include "base/test/KT.TestTempFolder.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/engine/CR.Model.Introspection.h"
#include "data/sqlite/CR.SQLiteEngine.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "render/core/CR.PresentationsTransition.h"

#include "base/test/KT.ServiceScope.h"

#include <filesystem>
#include <fstream>

namespace {

// Gives each test its own folder with two shaders in it and a data access whose roots all point
// there, so a test may change a database without touching another test. Members are destroyed in
// reverse order: Access goes before Introspection and Engine, and Folder goes last.
class CatalogueGLTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // folder.
        ASSERT_TRUE(Folder.Valid());
        std::filesystem::create_directories(Folder.At("hlsl"));
        // copy_file without options throws when the destination exists. That holds here because
        // googletest builds a new fixture, and with it a new Folder, for every test.
        for (const char* name : {"ktDXBlend.hlsl", "ktBandWipe.hlsl"})
            std::filesystem::copy_file(std::string(CR_TRANSITIONS_DIR) + "/" + name,
                                       Folder.At("hlsl/") + name);
        TcrAppDataRootPaths roots;
        for (auto& root : roots)
            root = TFilePath(Folder.Path16());
        Access = NewAppDataAccess(Engine, roots);
    }
    // Writes a further shader next to the copied ones. Binary mode keeps the line ends as given,
    // and the temporary stream closes at the end of the statement, so the file is complete before
    // a catalogue is built over the folder.
    void Add(const std::string& Name, const std::string& Text) {
        std::ofstream(Folder.At("hlsl/" + Name), std::ios::binary) << Text;
    }
    // Builds a new catalogue on every call, all of them over the same folder and the same Access,
    // so a change made to a database through Access is there for handles created later.
    std::unique_ptr<TktPresentationsTransition> Catalogue() const {
        return std::make_unique<TktPresentationsTransition>(Access, Folder.Path16() + u"/hlsl",
                                                            Folder.Path16());
    }

    TTestTempFolder Folder;
    std::shared_ptr<IDataEngine> Engine = NewSQLiteEngine();
    TServiceScope<IDataSourceIntrospection> Introspection{Engine};
    std::shared_ptr<IAppDataAccess> Access;
};

} // namespace

TEST_F(CatalogueGLTest, TheBlendFromItsDatabaseMixesBothSlidesAndEndsOnTheIncoming) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto catalogue = Catalogue();
    auto handle = catalogue->CreateTransitionHandle(u"ktDXBlend");
    ASSERT_TRUE(handle);
    // Null stands in the place of the slide's values here, so the blend has to work without any.
    ASSERT_EQ(handle->Init(target.Context, 0, 0, 8, 8, 1000, 2, false, nullptr), 0);
    auto outgoing = Filled(*target.Context, 0xFFFF0000);
    auto incoming = Filled(*target.Context, 0xFF0000FF);
    handle->Step(0.5f, 0.5f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(4, 4), 0xFF800080, 2));
    handle->Step(1.0f, 0.0f, outgoing, incoming);
    EXPECT_TRUE(Near(target.At(4, 4), 0xFF0000FF, 1));
}

TEST_F(CatalogueGLTest, SlideValuesReachTheEffectABooleanInputAmongThem) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto catalogue = Catalogue();
    auto outgoing = Filled(*target.Context, 0xFFFF0000);
    auto incoming = Filled(*target.Context, 0xFF00FF00);
    // Each pass takes a new handle, so the Reverse value of the first pass can't carry over into
    // the second.
    for (const bool reverse : {false, true}) {
        auto handle = catalogue->CreateTransitionHandle(u"ktBandWipe");
        ASSERT_TRUE(handle);
        TktPropertySet values;
        values.SetPropertyValue(u"Softness", TktFieldType::Numeric, TVariant(0.0));
        values.SetPropertyValue(u"Bands", TktFieldType::Int, TVariant(int32_t{1}));
        values.SetPropertyValue(u"Reverse", TktFieldType::Boolean, TVariant(reverse));
        // The direction travels as text, as a slide stores it, and has to be turned into a float2
        // on its way to the shader.
        values.SetPropertyValue(u"Direction", TktFieldType::Str, TVariant(std::u16string(u"1,0")));
        ASSERT_EQ(handle->Init(target.Context, 0, 0, 8, 8, 1000, 2, false, &values), 0);
        // Opaque black is neither slide's colour, so a Step that draws nothing fails both checks
        // instead of passing on pixels left from the pass before.
        target.Context->Clear(0xFF000000);
        handle->Step(0.5f, 0.5f, outgoing, incoming);
        // Reversed, the incoming slide comes in from the other side.
        EXPECT_TRUE(Near(target.At(1, 4), reverse ? 0xFFFF0000 : 0xFF00FF00, 2)) << reverse;
        EXPECT_TRUE(Near(target.At(6, 4), reverse ? 0xFF00FF00 : 0xFFFF0000, 2)) << reverse;
    }
}

// The band wipe's float2 Direction reaches the shader from the slide: its description's default
// "1,0" wipes across, the slide's own "0,1" down; at the midpoint half the output shows each
// slide. Text that is no float2 leaves the input alone.
TEST_F(CatalogueGLTest, AFloat2InputReachesTheShaderFromTheSlideOrItsDescription) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto catalogue = Catalogue();
    auto outgoing = Filled(*target.Context, 0xFFFF0000);
    auto incoming = Filled(*target.Context, 0xFF00FF00);
    TktShowController controller;
    TktSlide* slide =
        controller.PresentationList().CreatePresentation(TPresentationKind::Song)->CreateSlide();
    // The slide keeps its transition under the style "TransitionIn": UID names the effect, and an
    // input's value is stored under its name with "Value-" in front, so Value-Softness feeds the
    // input Softness.
    slide->SetStylePropertyValue(u"TransitionIn", u"UID", TktFieldType::Str, std::u16string(u"ktBandWipe"));
    slide->SetStylePropertyValue(u"TransitionIn", u"Value-Softness", TktFieldType::Numeric, 0.0);
    struct TCase {
        const char16_t* Direction; // the slide's own, or none
        TPoint In, Out;            // a pixel of each half at the midpoint
    };
    // The case without a direction must come first. Both passes share the slide, and once
    // Value-Direction is set it stays, so the description's default could no longer be seen.
    for (const TCase& c : {TCase{nullptr, {1, 4}, {6, 4}}, TCase{u"0,1", {4, 1}, {4, 6}}}) {
        SCOPED_TRACE(c.Direction ? KTStr::ToUTF8(c.Direction) : "default");
        if (c.Direction)
            slide->SetStylePropertyValue(u"TransitionIn", u"Value-Direction", TktFieldType::Str,
                                         std::u16string(c.Direction));
        auto handle = catalogue->CreateTransitionHandle(u"ktBandWipe");
        ASSERT_TRUE(handle);
        // Builds the values for this handle's inputs before Init. The local keeps them alive while
        // Init and Step use the handle, since Init gets only a plain pointer.
        const auto values = slide->CreateTransitionValues(*handle, u"TransitionIn");
        ASSERT_EQ(handle->Init(target.Context, 0, 0, 8, 8, 1000, 2, false, values.get()), 0);
        target.Context->Clear(0xFF000000);
        handle->Step(0.5f, 0.5f, outgoing, incoming);
        EXPECT_TRUE(Near(target.At(c.In.X, c.In.Y), 0xFF00FF00, 2));
        EXPECT_TRUE(Near(target.At(c.Out.X, c.Out.Y), 0xFFFF0000, 2));
    }
    auto wipe = catalogue->CreateTransitionHandle(u"ktBandWipe");
    ASSERT_EQ(wipe->Init(target.Context, 0, 0, 8, 8, 1000, 2, false, nullptr), 0);
    using namespace std::string_view_literals;
    // In order: one component, three, a letter, an empty component, not a number, a value beyond
    // the largest float (about 3.4e38), a trailing NUL, a superscript one and empty text. The sv
    // suffix matters for the NUL: it keeps the length at 4, while a plain pointer would end at the
    // NUL and pass the valid text "1,0".
    for (const std::u16string_view bad :
         {u"1"sv, u"1,0,0"sv, u"x,1"sv, u"1,,0"sv, u"nan,0"sv, u"1e39,0"sv, u"1,0\0"sv, u"\u00b9,0"sv, u""sv})
        EXPECT_FALSE(wipe->DataObject()->Filter()->SetEffectText(u"Direction", bad))
            << KTStr::ToUTF8(std::u16string(bad));
    // Spaces around the numbers and a minus sign are accepted.
    EXPECT_TRUE(wipe->DataObject()->Filter()->SetEffectText(u"Direction", u" 0.5 , -1 "));
    // The text is valid here, so the refusal comes from the unknown input name alone.
    EXPECT_FALSE(wipe->DataObject()->Filter()->SetEffectText(u"Missing", u"1,0"));
}

TEST_F(CatalogueGLTest, InputsWithoutAFieldNameTakeNoIndexAndOwnEasingWins) {
    // The second input has a type but no fieldname. It must be left out without using up a number,
    // which would otherwise shift C from index 1 to 2.
    Add("own.hlsl", R"(/** SHADERDATA
{ "uid": "own", "title": "Own", "easingvisible": false, "easingdefault": 5,
  "inputs": [ { "fieldname": "A", "type": "float" }, { "type": "float" }, { "fieldname": "C", "type": "float2" } ] }
*/
sampler2D DstTexture : register(s0);
float ktProgressF;
float A;
float2 C;
float4 Own(float2 uv : TEXCOORD0) : COLOR { return tex2D(DstTexture, uv) * ktProgressF * A + float4(C, 0, 0); }
technique Own { pass P0 { PixelShader = compile ps_2_0 Own(); } }
)");
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto catalogue = Catalogue();
    auto handle = catalogue->CreateTransitionHandle(u"own");
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->Init(target.Context, 0, 0, 8, 8, 1000, 1, false, nullptr), 0);
    // The 5 comes from easingdefault in the description, which also hides the easing choice. It is
    // not among the numbers passed to Init, so it can't have come from there.
    EXPECT_EQ(handle->Easing(), 5);
    const auto& inputs = handle->DataObject()->InputVariables();
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].Name, u"A");
    EXPECT_EQ(inputs[0].Index, 0);
    EXPECT_EQ(inputs[1].Name, u"C");
    EXPECT_EQ(inputs[1].Index, 1);
    EXPECT_EQ(inputs[1].Kind, TContextShaderVariableKind::Float2);
    // Two floats of 4 bytes each.
    EXPECT_EQ(inputs[1].Size, 8);
}

TEST_F(CatalogueGLTest, ADatabaseWithoutAnInfoRowFailsInit) {
    TGLTarget target(8, 8);
    ASSERT_TRUE(target.Ok);
    auto catalogue = Catalogue();
    // The catalogue item is needed for its FileName, which tells which database to open and
    // damage.
    const auto item = catalogue->CreateTranItemByUID(u"ktDXBlend");
    ASSERT_TRUE(item);
    // Removes the info row before the handle is created. Creating the handle still succeeds; the
    // missing row has to show as an error code from Init.
    Access->OpenTransition(TFilePath(item->FileName), {})->Exec(RawWrite(u"delete from info"));
    auto handle = catalogue->CreateTransitionHandle(u"ktDXBlend");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Init(target.Context, 0, 0, 8, 8, 1000, 2, false, nullptr),
              TktDXBaseTransition::E_UNEXPECTED);
}

// ---- the element buffer -----------------------------------------------------------------------------

#include "presentation/elements/CR.SlideElementBuffer.h"

namespace {

// An 8 x 8 picture of four coloured quarters drawn at Rect on the screen.
void DrawQuarters(IktContext& Context, const std::shared_ptr<IktTexture>& Picture,
                  const TktVectorRectF& Rect) {
    // Clears the matrix and states left by earlier drawing, so both targets start alike. In the
    // buffered test this runs while the buffer is in use, and the picture must still end up at
    // Rect.
    Context.ResetWorldMatrix();
    Context.ResetStates();
    Context.RenderTexture(Picture, Context.Dims()->ScreenToWorldPaintNPA(Rect),
                          TktSamplerStateValue::tsampv_Point);
}

// Red, green, blue and white quarters, so that a picture that is flipped, mirrored or shifted
// differs from the right one. Rows lie one after another: pixel (5, 2) is entry 2 * 8 + 5 = 21,
// which is in the top right quarter and green.
std::shared_ptr<IktTexture> Quarters(IktContext& Context) {
    auto texture = Context.CreateTexture2(8, 8, TPixelFormat::BGRA, {TktResourceType::rtTexture}, nullptr);
    std::vector<TAlphaColor> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[static_cast<size_t>(y * 8 + x)] =
                y < 4 ? (x < 4 ? 0xFFFF0000 : 0xFF00FF00) : (x < 4 ? 0xFF0000FF : 0xFFFFFFFF);
    Context.UpdateTexture(texture, pixels.data(), 8 * 4);
    return texture;
}

} // namespace

TEST(CRSlideElementBufferGL, AnElementPaintedThroughItsBufferLandsPixelForPixelWhereItWouldDirectly) {
    // Two targets of the same size, one per way of drawing. Each gets its own Quarters texture,
    // made on the context that draws it.
    TGLTarget direct(32, 32), buffered(32, 32);
    ASSERT_TRUE(direct.Ok && buffered.Ok);
    // The offsets 10 and 13 differ from each other and from the picture's size, so swapped axes or
    // a forgotten offset would show.
    const TktVectorRectF place = TktVectorRectF::Create(TPointF{10, 13}, 8, 8);
    DrawQuarters(*direct.Context, Quarters(*direct.Context), place);

    TInterfaceList clients;
    auto picture = Quarters(*buffered.Context);
    auto buffer =
        TktSlideElementBuffer::CreateBuffer(buffered.Context, place, place, place.Location(), clients);
    ASSERT_TRUE(buffer);
    // The texture is 16 wide for an element of 8, so the picture doesn't fill it and has to be
    // placed correctly when the buffer is painted.
    EXPECT_EQ(buffer->RenderTexture->Width(), 16u);
    DrawQuarters(*buffered.Context, picture, place);
    buffer->PaintRenderBuffer();
    // The buffer is released before the target is read, so the comparison also covers anything its
    // destructor does to the output.
    buffer.reset();
    // Compares the whole target, so stray pixels around the element count as well. ASSERT stops at
    // the first difference instead of reporting up to 1024 of them.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_TRUE(Near(buffered.At(x, y), direct.At(x, y), 1))
                << x << "," << y << " " << std::hex << buffered.At(x, y) << " " << direct.At(x, y);
}

// ---- layered windows ---------------------------------------------------------------------------------

#include "base/threading/KT.MainThread.h"
#include "graphics/context/KT.ContextBase.h"
#include "render/core/KT.LayeredWindow.h"

namespace {

// Keeps the newest picture and counts the calls instead of showing anything in a window, so the
// test can look at what would have been shown.
class TKeepingUpdater : public TktLayeredWindowUpdater {
public:
    TktLayeredPicture Last;
    int32_t Count = 0;

protected:
    bool UpdateLayeredWindow(IktContextHandle&, const TktLayeredPicture& Picture) override {
        Last = Picture;
        ++Count;
        return true;
    }
};

} // namespace

TEST(KTLayeredWindowGL, AFrameReadBackReachesTheWindowWithItsPixelsAndAlpha) {
    TGLTarget target(8, 4);
    ASSERT_TRUE(target.Ok);
    target.Context->Clear(0x80204060);
    // The expected value is read from the target and not written as a constant, so rounding by the
    // context affects both sides of the comparison alike.
    const TAlphaColor expected = target.At(3, 2);
    auto updater = std::make_shared<TKeepingUpdater>();
    // Registers the updater for the length of the test; UpdateLayeredFromSurface isn't given it
    // and has to find it as a service.
    TServiceScope<TktLayeredWindowUpdater> scope(updater);
    auto handle = std::make_shared<TktContextHandleBase>();
    ASSERT_TRUE(UpdateLayeredFromSurface(handle, target.Target));
    // Runs work queued for the main thread, without waiting. The count is checked only after this,
    // since the update may still be in that queue.
    CheckSynchronize(0);
    ASSERT_EQ(updater->Count, 1);
    ASSERT_EQ(updater->Last.Width, 8);
    ASSERT_EQ(updater->Last.Height, 4);
    // Entry 2 * 8 + 3 = 19 is column 3 of row 2, the pixel read from the target above. This holds
    // for rows stored without padding.
    EXPECT_EQ(updater->Last.Pixels[2 * 8 + 3], expected);
    // Compared with the constant, because an alpha lost in drawing would be missing from both
    // sides of the check above.
    EXPECT_EQ(expected >> 24, 0x80u);
}

// ---- the renderer on a real context ----------------------------------------------------------------

#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "render/core/CR.PresentationsRender.h"
#include "render/core/CR.PresentationsRenderer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Fills the frame with one colour.
struct TFillPainter : IktShowControllerPainter {
    explicit TFillPainter(TktPresentationsRenderer& ARenderer) : Renderer(ARenderer) {}
    void BeginPaint(TktShowController&) override {}
    void Prepare(TktShowController&) override {}
    void Render(TktShowController&) override { Renderer.Context()->Clear(0xFF00FF00); }
    void EndPaint(TktShowController&) override {}
    // Nothing changes between frames here, so a skipped frame would leave the tests waiting for a
    // picture.
    bool CanSkipFrameRender(TktShowController&, int32_t&) override { return false; }
    bool InTransition(TktShowController&) override { return false; }
    TktPresentationsRenderer& Renderer;
};

} // namespace

TEST(KTRendererGL, AFrameDrawnOnTheRenderThreadReachesAPreviewBuffer) {
    // Has to come before Init, which needs a registered context kind to create its context.
    RegisterContextGL();
    TServiceScope<TktTextRenderCacheSource> cache(NewShowTextRenderCache());
    TktShowController controller;
    std::mutex mutex;
    std::condition_variable painted;
    std::vector<uint32_t> pixels;
    auto preview = std::make_shared<TktPaintBuffer>(16);
    // Runs while the test waits on another thread, hence the mutex. It copies the first row out
    // during the call and keeps no pointer into Data. A call without a buffer leaves pixels empty,
    // and the wait below goes on.
    preview->SetOnPaint([&](const std::shared_ptr<IktPaintBufferData>& Data) {
        std::lock_guard lock(mutex);
        if (const uint8_t* bits = Data->GetBuffer())
            pixels.assign(reinterpret_cast<const uint32_t*>(bits),
                          reinterpret_cast<const uint32_t*>(bits) + Data->GetWidth());
        painted.notify_all();
    });
    {
        // The inner block destroys the renderer before the controller, the preview and the mutex
        // its callback uses, and lets the check after the block see what the renderer leaves
        // behind.
        TktPresentationsRenderer renderer(TktPresentationDisplayMode::dmLive,
                                          TktPresentationDisplayType::dtMain);
        ASSERT_TRUE(renderer.Init(nullptr, {0, 0, 32, 16}, true, false, false));
        renderer.SetShowControllerPainter(std::make_shared<TFillPainter>(renderer));
        // The link is made on both sides: the renderer learns of the controller, and the
        // controller of its renderer.
        renderer.AddShowController(&controller);
        controller.SetRenderer(&renderer);
        renderer.AddPreviewWin(preview);
        renderer.PaintThread();
        std::unique_lock lock(mutex);
        // The condition also covers a picture that arrived before the wait began. The limit of 20
        // seconds turns a frame that never comes into a failure instead of a hang.
        ASSERT_TRUE(painted.wait_for(lock, std::chrono::seconds(20), [&] { return !pixels.empty(); }));
        EXPECT_TRUE(Near(pixels[3], 0xFF00FF00, 1));
        // The callback takes the same mutex. Holding it while the preview is removed could block
        // both threads if the removal waits for a callback in progress.
        lock.unlock();
        renderer.RemovePreviewWin(preview);
    }
    // Nobody clears the link by hand, so the renderer has to do it when it is destroyed; otherwise
    // the controller would keep a dangling pointer.
    EXPECT_EQ(controller.Renderer(), nullptr);
}

namespace {

// A live PowerPoint window covering the whole output.
struct TLiveWindow : IktLiveSurfaceData {
    std::shared_ptr<IktTexture> Surface;
    std::shared_ptr<IktTexture> GetSurface() override { return Surface; }
    TktVectorRectF OutputRect() override { return TktVectorRectF::Create(0, 0, 32, 16); }
    void Freeze() override {}
    void UnFreeze() override {}
    uint32_t PreviewInterval() override { return 0; }
    void SetPreviewInterval(uint32_t) override {}
    bool ActivePreview() override { return false; }
    void SetActivePreview(bool) override {}
};

// Asks for the PowerPoint view port and draws a green left half over the live window.
struct TOverLivePainter : TFillPainter {
    using TFillPainter::TFillPainter;
    std::shared_ptr<TLiveWindow> Live = std::make_shared<TLiveWindow>();
    void BeginPaint(TktShowController&) override {
        // Asked for at the start of every frame, so the request doesn't depend on which frame
        // takes it up.
        Renderer.SetNewViewPort(TktRenderViewPort::rvpPowerPoint);
    }
    void Render(TktShowController&) override {
        // Only columns 0 to 15 are cleared to green. The right half stays transparent, and that is
        // where the live window must show.
        Renderer.Context()->Clear(0xFF00FF00, TktVectorRectF::Create(0, 0, 16, 16));
    }
    std::shared_ptr<IktLiveSurfaceData> LiveSurfaceData(TktShowController&, TktRenderViewPort Kind) override {
        return Kind == TktRenderViewPort::rvpPowerPoint ? Live : nullptr;
    }
};

} // namespace

TEST(KTRendererGL, APreviewOfALiveWindowShowsTheWindowUnderTheFramesTransparentParts) {
    RegisterContextGL();
    TServiceScope<TktTextRenderCacheSource> cache(NewShowTextRenderCache());
    TktShowController controller;
    auto slide =
        controller.PresentationList().CreatePresentation(TPresentationKind::PowerPoint)->CreateSlide();
    controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(slide);
    std::mutex mutex;
    std::condition_variable painted;
    std::vector<uint32_t> row; // the middle row of the newest preview picture
    auto preview = std::make_shared<TktPaintBuffer>(16);
    preview->SetOnPaint([&](const std::shared_ptr<IktPaintBufferData>& Data) {
        std::lock_guard lock(mutex);
        // Row 8 of 16. The pitch is in bytes and may be more than width * 4, so the offset is
        // added before the cast to pixels.
        if (const uint8_t* bits = Data->GetBuffer())
            row.assign(reinterpret_cast<const uint32_t*>(bits + 8 * Data->GetPitch()),
                       reinterpret_cast<const uint32_t*>(bits + 8 * Data->GetPitch()) + Data->GetWidth());
        painted.notify_all();
    });
    {
        TktPresentationsRenderer renderer(TktPresentationDisplayMode::dmLive,
                                          TktPresentationDisplayType::dtMain);
        ASSERT_TRUE(renderer.Init(nullptr, {0, 0, 32, 16}, true, false, false));
        auto painter = std::make_shared<TOverLivePainter>(renderer);
        // Made on the renderer's own context, so only possible after Init. The texture is 8 x 8
        // and the window 32 x 16, but a single colour looks the same when stretched.
        painter->Live->Surface = Filled(*renderer.Context(), 0xFFFF0000);
        renderer.SetShowControllerPainter(painter);
        renderer.AddShowController(&controller);
        controller.SetRenderer(&renderer);
        renderer.AddPreviewWin(preview);
        // A stream takes the frames: the live window is grabbed for them.
        renderer.SetEnableRemoteStream(true);
        // The first frame asks for the view port; the frames after it show the live window.
        for (int i = 0; i < 50 && renderer.ViewPort() != TktRenderViewPort::rvpPowerPoint; ++i) {
            // Read before the frame is requested. Read afterwards, it could already include that
            // frame, and the loop would wait its full 20 seconds for another.
            const int64_t before = renderer.PresentCount();
            renderer.PaintThread();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (renderer.PresentCount() == before && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        }
        ASSERT_EQ(renderer.ViewPort(), TktRenderViewPort::rvpPowerPoint);
        {
            std::lock_guard lock(mutex);
            // Drops the pictures of the frames above, so the wait below can't end on one of them.
            row.clear();
        }
        renderer.PaintThread();
        std::unique_lock lock(mutex);
        // A picture of an earlier frame (before the view port) may still be on its way: the wait
        // ends at the first picture with the live window in it.
        painted.wait_for(lock, std::chrono::seconds(20), [&] { return row.size() == 32 && row[28] != 0; });
        ASSERT_EQ(row.size(), 32u);
        EXPECT_TRUE(Near(row[4], 0xFF00FF00, 1)) << std::hex << row[4];   // the frame's own picture
        EXPECT_TRUE(Near(row[28], 0xFFFF0000, 1)) << std::hex << row[28]; // the live window under it
        lock.unlock();
        renderer.RemovePreviewWin(preview);
    }
    // Takes the slide out of the render state while the presentation list that created it still
    // exists.
    controller.RenderState(TktRenderStateSlot::rsActive).SetSlide(nullptr);
}

namespace {

// Fills the frame with a half-transparent premultiplied colour.
struct TSeeThroughPainter : TFillPainter {
    using TFillPainter::TFillPainter;
    void Render(TktShowController&) override { Renderer.Context()->Clear(0x80402010); }
};

} // namespace

TEST(KTRendererGL, TheFrameReachesTheOutputsTargetOverBlackAndOpaque) {
    RegisterContextGL();
    TServiceScope<TktTextRenderCacheSource> cache(NewShowTextRenderCache());
    // An output the size of its target, and one half as wide (its frame drawn stretched).
    for (const int32_t width : {32, 16}) {
        SCOPED_TRACE(width);
        // Declared before the renderer, so it is destroyed after it in every pass.
        TktShowController controller;
        TktPresentationsRenderer renderer(TktPresentationDisplayMode::dmLive,
                                          TktPresentationDisplayType::dtMain);
        ASSERT_TRUE(renderer.Init(nullptr, {0, 0, width, 16}, true, false, false));
        const auto context = renderer.Context();
        auto target =
            context->CreateTexture2(32, 16, TPixelFormat::BGRA,
                                    {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
        ASSERT_NE(target, nullptr);
        // Red makes old content visible: blended over it, the half-transparent frame would give
        // about 0x40 + 0x7F = 0xBF in the red channel instead of 0x40.
        const std::vector<TAlphaColor> red(32 * 16, 0xFFFF0000);
        context->UpdateTexture(target, red.data(), 32 * 4);
        // Must be set before the frame is requested, so that the frame is drawn into this texture,
        // which the test can read.
        context->SetRenderTarget(target);
        renderer.SetShowControllerPainter(std::make_shared<TSeeThroughPainter>(renderer));
        renderer.AddShowController(&controller);
        controller.SetRenderer(&renderer);
        const int64_t before = renderer.PresentCount();
        renderer.PaintThread();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (renderer.PresentCount() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        // Tells a frame that never came apart from one with wrong colours.
        ASSERT_GT(renderer.PresentCount(), before);
        auto lock = target->LockRect(nullptr, TktTextureLockFlag::tlfReadOnly);
        ASSERT_NE(lock, nullptr);
        const auto at = [&](int32_t X, int32_t Y) {
            TAlphaColor c;
            // The pitch counts bytes, so the row offset is added to a byte pointer; memcpy reads
            // the pixel without demanding alignment.
            std::memcpy(&c, lock->Data() + static_cast<ptrdiff_t>(Y) * lock->Pitch() + X * 4, 4);
            return c;
        };
        // The colour 0x80402010 is already multiplied by its alpha, so over black its channels
        // stay 40, 20 and 10 and only the alpha becomes FF. Multiplying again would halve them to
        // 20, 10 and 08.
        EXPECT_TRUE(Near(at(4, 8), 0xFF402010, 1));
        // For the 16 wide output, column 28 lies beyond the frame's own width and is right only if
        // the frame was stretched over the target.
        EXPECT_TRUE(Near(at(28, 8), 0xFF402010, 1));
        // Ends the read lock before the renderer is stopped and the texture goes away.
        lock.reset();
        renderer.StopAnimation();
    }
}
