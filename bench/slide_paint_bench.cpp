// One 1920x1080 slide of five elements painted through the element painters into an off-screen
// target, against raw GL drawing the same textures, blur passes and blends on the same surfaceless
// EGL context (finished on the GPU each time):
// - the background: a 1080p picture;
// - a title, a body text and a footer: text pictures with a soft shadow, the title and the footer
//   with a blurred reflection as well;
// - a shape filled with a picture, cut by its mask and stroked by its border.
// "first" paints the slide as it is first shown (every shadow blurred anew), "repaint" as it is
// drawn again (the shadows kept, the reflections made again). Before the timings, both sides count
// the fragments and primitives they draw for one paint: the counts must be equal.
#include "base/core/KT.Services.h"
#include "bench/BenchRatio.h"
#include "graphics/context/KT.FilterGaussianBlur.h"
#include "graphics/gl/KT.Context.GL.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.GarbageCollector.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElementBuffer.h"
#include "presentation/elements/CR.SlideElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The size of both render targets, and what the elements' fractions are taken of: a left edge of
// 0.1 is 192 pixels.
constexpr int SW = 1920, SH = 1080;

using RT = TktShowResourceType;
using ET = TktSlideElementType;

// ---- pictures ----------------------------------------------------------------------------------

std::vector<uint8_t> OpaquePicture(int W, int H, int Seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
    // The fourth byte of each pixel is alpha and stays 255; the others follow their index, cut to
    // a byte. With seed 0, byte 8193 is 8193 * 5 + 1 = 40966, which leaves 6. Another seed gives
    // another pattern.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(i * (5 + Seed) + i / 8192);
    return pixels;
}

// Premultiplied white strokes on clear, as rendered text is.
std::vector<uint8_t> TextPicture(int W, int H) {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
    // The strokes fill the middle three fifths of the height: rows 32 to 129 of 162. Across, 6
    // clear pixels alternate with 12 white ones, and the last 40 of every 200 stay clear, like the
    // space between words.
    for (int y = H / 5; y < H - H / 5; ++y)
        for (int x = 0; x < W; ++x)
            if ((x / 6) % 3 != 0 && (x / 40) % 5 != 4)
                std::fill_n(pixels.begin() + (static_cast<size_t>(y) * W + x) * 4, 4, 255);
    return pixels;
}

// White inside a rounded rectangle (the shape's fill mask), or its 6-pixel outline (the stroke).
std::vector<uint8_t> ShapePicture(int W, int H, bool Outline) {
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
    const float r = 24;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // How far the pixel lies past the straight part towards the left or right edge, and
            // zero between them; dy is the same for top and bottom. Both are above zero only in
            // the corners, where they round the edge.
            const float dx = std::max({r - x, 0.0f, x - (W - 1 - r)});
            const float dy = std::max({r - y, 0.0f, y - (H - 1 - r)});
            const float d = r - std::sqrt(dx * dx + dy * dy); // distance inside the edge
            // At half height, column 0 has d = 24 - 24 = 0 and belongs to the outline, as does
            // column 5; column 6 has d = 6 and is only in the fill. The corner pixel has d = 24 -
            // 33.9, below zero, and stays clear.
            const bool on = Outline ? d >= 0 && d < 6 : d >= 0;
            if (on)
                std::fill_n(pixels.begin() + (static_cast<size_t>(y) * W + x) * 4, 4, 255);
        }
    return pixels;
}

// Returns null when the texture cannot be created, which the slide's constructor turns into Ok =
// false. The row stride is in bytes, four to a pixel.
std::shared_ptr<IktTexture> Upload(IktContext& Context, int W, int H, const std::vector<uint8_t>& Pixels) {
    auto texture = Context.CreateTexture2(static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                                          TPixelFormat::BGRA, TktResourceType::rtTexture, nullptr);
    if (texture)
        texture->UpdateTexture(Pixels.data(), W * 4);
    return texture;
}

// ---- the slide ---------------------------------------------------------------------------------

// A shown slide filling the GL target.
struct TSlideHost : IktElementHost, IktShowResourceDataHost {
    TSlideHost() : List(this) {}
    int32_t ResourceDataVolume(TktShowResourceData&) override { return 0; }
    void ResourceDataChanged(TktShowResourceData&, uint32_t) override {}
    void ResourceDataReady(TktShowResourceData&) override {}
    IktShowResourceDataHost* ShowController() override { return this; }
    TktShowResourceDataList* ResourceDataList() override { return &List; }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    // False until the slide hands over its context, which is why that is done before the element
    // list gets this host.
    bool HasRenderer() override { return FContext != nullptr; }
    void LockShowController() override {}
    void UnLockShowController() override {}
    // The slide covers the whole target, so slide fractions turn into target pixels with no
    // margin.
    TktVectorRectF SlideScreenRect() override { return TktVectorRectF::Create(TPointF{0, 0}, SW, SH); }

    TktShowResourceDataList List;
    std::shared_ptr<IktContext> FContext;
};

// Prepared data holding their picture (and for shapes the fill mask).
struct TPaintData : TktShowResourceData {
    TPaintData(RT Type, IktShowResourceDataHost* Host, uint32_t Hash, bool Transparent)
        : TktShowResourceData(Type, Host), FTransparentPicture(Transparent) {
        SetDataHash(Hash);
    }
    bool GetTransparent() override { return FTransparentPicture; }
    // Null unless a mask has been set, which the slide does only for the shape's own layer.
    std::shared_ptr<IktTexture> GetShapeMaskTexture() override { return Mask; }
    bool FTransparentPicture;
    std::shared_ptr<IktTexture> Mask;
};

struct TPaintResource : TktShowResource {
    TPaintResource(RT Type, std::u16string UID, bool Transparent)
        : TktShowResource(Type, std::move(UID)), FTransparentPicture(Transparent) {}
    // The data start without a picture. The slide uploads one at the element's pixel size once the
    // elements have been prepared.
    std::shared_ptr<TktShowResourceData> CreateResourceData(uint32_t Hash,
                                                            IktShowResourceDataHost* Host) override {
        return std::make_shared<TPaintData>(ResourceType(), Host, Hash, FTransparentPicture);
    }
    bool FTransparentPicture;
};

struct TTextSpec {
    TktElementDims Position; // slide fractions
    bool Reflection;
};
// In pixels the title starts at 192 across and 64.8 down and measures 1536 by 162. Only the body
// has no reflection, which gives the repaint one text that needs no buffer.
constexpr TTextSpec Texts[] = {
    {{0.1f, 0.06f, 0.8f, 0.15f}, true},  // title
    {{0.1f, 0.3f, 0.55f, 0.36f}, false}, // body
    {{0.1f, 0.8f, 0.45f, 0.07f}, true},  // footer
};
constexpr TktElementDims ShapePosition{0.68f, 0.3f, 0.24f, 0.3f};

struct TPaintedSlide {
    // Without a collector the data are freed where they are let go, as in the element tests.
    struct TNoCollector {
        // Being the first member, it is built before the others and destroyed after them, so the
        // collector that was there before comes back only when the elements and their data are
        // gone.
        std::shared_ptr<TktGarbageCollector> Previous = KTServices::Exchange<TktGarbageCollector>(nullptr);
        ~TNoCollector() { KTServices::Exchange<TktGarbageCollector>(std::move(Previous)); }
    } NoCollector;
    std::shared_ptr<TktContextGL> Context;
    std::shared_ptr<IktTexture> Target;
    TSlideHost Host;
    // Declared after the context and the host, the list is destroyed before them, so its elements
    // can still reach both while they go.
    TktSlideElementList List{nullptr};
    TktSlideElement* Background = nullptr;
    std::vector<TktSlideElement*> TextElements;
    TktSlideElement* Shape = nullptr;
    // Stays false when the constructor leaves early or a picture fails; the element pointers may
    // then be null, so callers have to test it before painting.
    bool Ok = false;
    int Count = 0;

    TPaintedSlide() {
        RegisterContextGL();
        Context = std::dynamic_pointer_cast<TktContextGL>(TktContext::Create());
        Context->SetPacing(false);
        if (!Context->InitContext(nullptr))
            return;
        Target =
            Context->CreateTexture2(SW, SH, TPixelFormat::BGRA,
                                    {TktResourceType::rtTexture, TktResourceType::rtRenderTarget}, nullptr);
        Context->Dims()->SetScreenSize(SW, SH, 1);
        Context->SetRenderTarget(Target);
        // The context goes to the host before the host goes to the list, so that elements asking
        // for a renderer find one.
        Host.FContext = Context;
        List.SetHost(&Host);

        // The list is painted in its own order, so the order of creation is the stacking:
        // background, three texts, then the shape.
        Background = List.CreateElement(ET::etImage);
        Background->SetUID(u"BACKGROUND");
        Background->SetPositionLow({0, 0, 1, 1});
        SetLayer(*Background, TktElementPainterType::eptBackground, RT::rtImage, false);

        for (const TTextSpec& spec : Texts) {
            TktSlideElement* text = List.CreateElement(ET::etText);
            text->SetPositionLow(spec.Position);
            SetLayer(*text, TktElementPainterType::eptForeground, RT::rtText, true);
            text->SetShadow(true);
            text->SetShadowColor(0x000000);
            text->SetShadowOffset(6);
            text->SetShadowAngle(315);
            text->SetShadowRadius(8);
            text->SetShadowOpacity(70);
            if (spec.Reflection) {
                text->SetReflection(true);
                text->SetReflectionSize(60);
                text->SetReflectionOpacity(40);
                text->SetReflectionDistance(2);
                text->SetReflectionBlur(3);
            }
            TextElements.push_back(text);
        }

        Shape = List.CreateElement(ET::etShape);
        Shape->SetPositionLow(ShapePosition);
        // The shape has two layers: the picture that fills it, and the shape layer that brings the
        // outline and, further down, the mask cutting the fill.
        SetLayer(*Shape, TktElementPainterType::eptBackground, RT::rtImage, false);
        SetLayer(*Shape, TktElementPainterType::eptShape, RT::rtShape, true);
        Shape->SetBorder(TktElementBorder::ebLine);
        Shape->SetBorderSize(6);
        Shape->SetBorderOpacity(100);
        Shape->SetBorderColor(0xFFFFFF);

        // Preparation comes before the pictures are attached, because the helper below fails for a
        // painter that has no data yet.
        for (TktSlideElement* element : Elements()) {
            element->PrepareShape(false);
            element->PrepareLayers(false);
        }
        // The data's pictures at the elements' sizes, as preparing makes them.
        const auto picture = [&](TktElementPainter& Painter, std::vector<uint8_t> (*Make)(int, int)) {
            const auto& data = Painter.ResourceData();
            if (!data)
                return false;
            // The rounded size on the screen is used here and again in TRawSlide, so both sides
            // draw from textures of the same size.
            const TRect r = Painter.Element()->ScreenDims().Round();
            data->SetSize(r.Width(), r.Height());
            data->SetTexture(Upload(*Context, r.Width(), r.Height(), Make(r.Width(), r.Height())));
            return data->GetTexture() != nullptr;
        };
        // The maker is a plain function pointer, so these lambdas can capture nothing. The seeds,
        // 0 here and 3 for the shape's fill, match those in TRawSlide.
        Ok = picture(Background->BackgroundPainter(), [](int W, int H) { return OpaquePicture(W, H, 0); });
        // Once one picture has failed, the && keeps the remaining ones from being made.
        for (TktSlideElement* text : TextElements)
            Ok = Ok && picture(text->ForegroundPainter(), TextPicture);
        Ok = Ok && picture(Shape->BackgroundPainter(), [](int W, int H) { return OpaquePicture(W, H, 3); });
        Ok = Ok && picture(Shape->ShapePainter(), [](int W, int H) { return ShapePicture(W, H, true); });
        // The cast runs only when all has gone well so far. The mask is the filled rounded
        // rectangle, while the layer's own picture is the outline.
        if (auto* data =
                Ok ? dynamic_cast<TPaintData*>(Shape->ShapePainter().ResourceData().get()) : nullptr) {
            const TRect r = Shape->ScreenDims().Round();
            data->Mask = Upload(*Context, r.Width(), r.Height(), ShapePicture(r.Width(), r.Height(), false));
        }
        // A reflection mask has to exist for exactly the texts that have a reflection, since the
        // raw side draws a mask pass for those and none for the others.
        for (TktSlideElement* text : TextElements)
            Ok = Ok && (text->FReflectionMask != nullptr) == text->Reflection();
        // The scene is opened last, and only if everything before it succeeded. Paint relies on
        // finding it open.
        Ok = Ok && Shape->GetShapeMaskTexture() && Context->BeginScene();
    }
    // Closes the scene that the constructor, or the last Paint, left open.
    ~TPaintedSlide() {
        if (Context)
            Context->EndScene();
    }
    // In paint order.
    std::vector<TktSlideElement*> Elements() const {
        std::vector<TktSlideElement*> elements;
        for (int32_t i = 0; i < List.Count(); ++i)
            elements.push_back(List.Get(i));
        return elements;
    }

    void SetLayer(TktSlideElement& E, TktElementPainterType Layer, RT Type, bool Transparent) {
        // The running count gives each resource its own UID: RA for the background, RB to RD for
        // the texts, RE and RF for the shape's fill and outline.
        E.Painter(Layer).SetResource(std::make_unique<TPaintResource>(
            Type, u"R" + std::u16string(1, char16_t(u'A' + Count++)), Transparent));
        E.AddMasterOverride(
            Layer == TktElementPainterType::eptBackground   ? TktMasterOverrideFlag::mofBackground
            : Layer == TktElementPainterType::eptForeground ? TktMasterOverrideFlag::mofForeground
                                                            : TktMasterOverrideFlag::mofShape);
    }

    // One paint of the slide; Fresh: as first shown, the shadows made anew.
    void Paint(bool Fresh) {
        Context->SetRenderTarget(Target);
        Context->Clear(0xFF000000);
        for (TktSlideElement* element : Elements()) {
            // Only the shadow is dropped. The uploaded pictures and the reflection masks stay, so
            // a fresh paint costs the blurring and not the loading.
            if (Fresh)
                element->FShadowTexture.reset();
            element->Paint();
        }
        // Ends this paint's scene and opens the next at once, so that a scene is open again
        // whenever Paint is entered.
        Context->EndScene();
        Context->BeginScene();
    }
};

// ---- raw GL ------------------------------------------------------------------------------------

GLuint CompileProgram(const char* Fragment) {
    // All the programs share this vertex stage. Positions arrive already in clip coordinates,
    // worked out by Draw on the CPU, so there is no matrix to set.
    const char* vertexSource =
        "#version 330 core\nlayout(location=0) in vec2 p;\nlayout(location=1) in vec2 uv;\n"
        "out vec2 t;\nvoid main(){ t = uv; gl_Position = vec4(p, 0.0, 1.0); }\n";
    GLuint stages[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    glShaderSource(stages[0], 1, &vertexSource, nullptr);
    glShaderSource(stages[1], 1, &Fragment, nullptr);
    GLuint program = glCreateProgram();
    for (GLuint stage : stages) {
        glCompileShader(stage);
        glAttachShader(program, stage);
    }
    glLinkProgram(program);
    // After linking, the stages are no longer needed. GL only marks them while they are attached
    // and frees them together with the program.
    for (GLuint stage : stages)
        glDeleteShader(stage);
    return program;
}

// The blur's pass along one axis: the same 19 taps and weights as the graphics layer's.
std::string BlurFragment(const char* Axis) {
    // One centre tap and nine on each side, tap i lying i / Width away along the axis. Dividing by
    // the sum of the weights keeps the brightness the same however the weights are rounded; as
    // listed they add up to 1.
    return std::string(
               "#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\nuniform float Width;\n"
               "const float Weights[10] = float[](0.13318, 0.12598, 0.10664, 0.08078, 0.05475, 0.03321,"
               " 0.01802, 0.00875, 0.00380, 0.00148);\n"
               "void main(){\n  vec2 axis = ") +
           Axis +
           " / Width;\n  float total = Weights[0];\n  for (int i = 1; i < 10; ++i) total += 2.0 * "
           "Weights[i];\n"
           "  vec4 sum = texture(s, clamp(t, 0.0, 1.0)) * Weights[0];\n  for (int i = 1; i < 10; ++i) {\n"
           "    sum += texture(s, clamp(t + axis * float(i), 0.0, 1.0)) * Weights[i];\n"
           "    sum += texture(s, clamp(t - axis * float(i), 0.0, 1.0)) * Weights[i];\n  }\n  c = sum / "
           "total;\n}\n";
}

struct TRawTexture {
    // FBO stays 0 for textures that are only read from. A Name of 0 marks one that was never made,
    // which PaintText uses to see whether a reflection has a blur.
    GLuint Name = 0, FBO = 0;
    int W = 0, H = 0;
};

// None overwrites; Over expects colour already multiplied by alpha; Decoration expects plain
// colour and multiplies it itself; Multiply scales what is there by the source.
enum class TBlend { None, Over, Decoration, Multiply };

// The slide's GL objects and the rectangles the painters draw, each draw spelt out.
class TRawSlide {
public:
    // Needs a prepared slide, whose GL context is current and whose elements supply the
    // rectangles. The raw slide has to be destroyed before that slide, since its destructor
    // deletes GL objects.
    explicit TRawSlide(TPaintedSlide& Slide) {
        glGenVertexArrays(1, &FVAO);
        glBindVertexArray(FVAO);
        glGenBuffers(1, &FVBO);
        glBindBuffer(GL_ARRAY_BUFFER, FVBO);
        // Room for one quad of four corners, each x, y, u, v. Draw refills it each time; the
        // stride is 16 bytes and the texture coordinates start at byte 8.
        glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<void*>(2 * sizeof(float)));
        FCopy = CompileProgram("#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\n"
                               "void main(){ c = texture(s, t); }\n");
        // Scales all four channels, as suits premultiplied pictures: at an opacity of 0.4, k is
        // 0.4 four times.
        FOpacity = CompileProgram("#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\n"
                                  "uniform vec4 k;\nvoid main(){ c = texture(s, t) * k; }\n");
        // Takes only the alpha from the texture and the colour from k, which turns a blurred
        // picture into a shadow. The colour is not multiplied by alpha, so it has to be drawn with
        // TBlend::Decoration.
        FTint = CompileProgram("#version 330 core\nin vec2 t;\nout vec4 c;\nuniform sampler2D s;\n"
                               "uniform vec4 k;\nvoid main(){ c = vec4(k.rgb, texture(s, t).a * k.a); }\n");
        FBlurX = CompileProgram(BlurFragment("vec2(1.0, 0.0)").c_str());
        FBlurY = CompileProgram(BlurFragment("vec2(0.0, 1.0)").c_str());
        glGenSamplers(3, FSamplers); // point, linear, linear to a clear border
        for (int i = 0; i < 3; ++i) {
            const GLint filter = i == 0 ? GL_NEAREST : GL_LINEAR;
            // The border colour is GL's default, transparent black. When the shape's mask is
            // multiplied in, whatever lies outside it is therefore cleared.
            const GLint wrap = i == 2 ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
            glSamplerParameteri(FSamplers[i], GL_TEXTURE_MIN_FILTER, filter);
            glSamplerParameteri(FSamplers[i], GL_TEXTURE_MAG_FILTER, filter);
            glSamplerParameteri(FSamplers[i], GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(FSamplers[i], GL_TEXTURE_WRAP_T, wrap);
        }
        FTarget = Make(SW, SH, nullptr, true);
        FBackground = Make(SW, SH, OpaquePicture(SW, SH, 0).data(), false);
        for (TktSlideElement* text : Slide.TextElements)
            FTexts.push_back(MakeText(*text));
        MakeShape(*Slide.Shape);
    }
    ~TRawSlide() {
        glBindVertexArray(0);
        glDeleteBuffers(1, &FVBO);
        glDeleteVertexArrays(1, &FVAO);
        for (GLuint program : {FCopy, FOpacity, FTint, FBlurX, FBlurY})
            glDeleteProgram(program);
        glDeleteSamplers(3, FSamplers);
        // FAll holds everything Make has created; the copies in the other members own nothing. GL
        // ignores the name 0, so textures without a framebuffer need no test.
        for (TRawTexture& texture : FAll) {
            glDeleteFramebuffers(1, &texture.FBO);
            glDeleteTextures(1, &texture.Name);
        }
    }

    void Paint(bool Fresh) {
        // The graphics context left its own bindings and states on this GL context.
        glBindVertexArray(FVAO);
        glBindBuffer(GL_ARRAY_BUFFER, FVBO);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        // A value that matches none of the framebuffers, so the first Bind really binds; the
        // target remembered from the last paint may no longer be the current one.
        FBound = ~0u;
        Clear(FTarget);
        // The background picture at full opacity.
        Draw(FTarget, FBackground, FOpacity, 1, TBlend::Over, Rect(0, 0, SW, SH), {1, 1, 1, 1});
        // The same order as the slide's elements, so the blends fall on the same pixels below.
        for (TText& text : FTexts)
            PaintText(text, Fresh);
        PaintShape();
        // Waits until the GPU is done, so the time covers the drawing and not just the queuing of
        // commands.
        glFinish();
    }

private:
    struct TRect4 {
        float X, Y, W, H;
    };
    static TRect4 Rect(float X, float Y, float W, float H) { return {X, Y, W, H}; }
    static TRect4 Of(const TktVectorRectF& R) { return {R.Left, R.Top, R.Width, R.Height}; }
    static TRect4 Moved(TRect4 R, float DX, float DY) { return {R.X + DX, R.Y + DY, R.W, R.H}; }
    // Adds D on all four sides: {10, 20, 100, 50} grown by 8 becomes {2, 12, 116, 66}.
    static TRect4 Grown(TRect4 R, float D) { return {R.X - D, R.Y - D, R.W + 2 * D, R.H + 2 * D}; }

    struct TBlurred {
        // The passes go from A to B and back, because reading a texture while drawing into it is
        // undefined in GL.
        TRawTexture A, B; // A keeps the result
        TRect4 Copy;      // where the source lands in A
        float Radius = 0;
    };
    struct TText {
        TRawTexture Picture, Buffer, Mask;
        TRect4 Screen, Buffered, Layer; // the text on the screen; the buffer there; the text in it
        TBlurred Shadow;
        TRect4 ShadowRect; // on the screen
        float ShadowColour[4];
        bool Reflection = false;
        TRawTexture Reflected; // the buffer's copy multiplied by the mask
        TRect4 MaskRect;       // in the buffer
        TBlurred ReflectionBlur;
        TRect4 Mirrored;
        float ReflectionOpacity = 0;
        // Set once the shadow has been blurred; from then on a repaint can draw it straight from
        // Shadow.A.
        bool ShadowKept = false;
    };

    TRawTexture Make(int W, int H, const void* Pixels, bool Target) {
        TRawTexture texture;
        texture.W = W;
        texture.H = H;
        glGenTextures(1, &texture.Name);
        glBindTexture(GL_TEXTURE_2D, texture.Name);
        // With no smaller levels in use the texture is complete without mipmaps. Filtering and
        // wrapping come from the sampler objects.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The pixels are copied during the call, so callers may pass a temporary's data. With null
        // the contents are undefined, and such a texture has to be cleared or wholly overwritten
        // before it is read.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
        if (Target) {
            glGenFramebuffers(1, &texture.FBO);
            glBindFramebuffer(GL_FRAMEBUFFER, texture.FBO);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name, 0);
        }
        FAll.push_back(texture);
        return texture;
    }

    TBlurred MakeBlur(TRect4 Source, float Radius) {
        TBlurred blur;
        blur.Radius = Radius;
        // The blur spreads past the edges, so the texture grows by the radius on each side,
        // rounded up: with a radius of 8, a source 100 wide gets 116.
        const int w = static_cast<int>(std::ceil(Source.W + 2 * Radius));
        const int h = static_cast<int>(std::ceil(Source.H + 2 * Radius));
        blur.A = Make(w, h, nullptr, true);
        blur.B = Make(w, h, nullptr, true);
        // The source lands 1.07 radii from the corner, 8.56 pixels for a radius of 8. Only its
        // width and height are used, not its place on the screen.
        blur.Copy = Rect(Radius + 0.07f * Radius, Radius + 0.07f * Radius, Source.W, Source.H);
        return blur;
    }

    TText MakeText(TktSlideElement& E) {
        TText text;
        const TktVectorRectF dims = E.ScreenDims();
        const TRect whole = dims.Round();
        text.Picture =
            Make(whole.Width(), whole.Height(), TextPicture(whole.Width(), whole.Height()).data(), false);
        // The rectangle comes from the element buffer's own function, so the raw buffer covers the
        // same pixels as the painters' one.
        const TRect4 buffered = Of(TktSlideElementBuffer::BufferDims(E.ClipRect()));
        text.Buffered = buffered;
        text.Buffer = Make(static_cast<int>(std::ceil(buffered.W)), static_cast<int>(std::ceil(buffered.H)),
                           nullptr, true);
        text.Screen = Of(dims);
        // The same rectangle as on the screen, but measured from the buffer's top left corner.
        text.Layer = Moved(Of(dims), -buffered.X, -buffered.Y);
        const float r = static_cast<float>(E.ShadowBlurRadius());
        text.Shadow = MakeBlur(buffered, r);
        const double angle = E.ShadowAngle() * M_PI / 180;
        // The angle runs anticlockwise while rows count downwards, hence the minus before the
        // sine: an offset of 6 at 315 degrees is 4.24 to the right and 4.24 down. Growing by the
        // radius matches the margin that MakeBlur adds.
        text.ShadowRect = Grown(Moved(buffered, static_cast<float>(E.ShadowOffset() * std::cos(angle)),
                                      static_cast<float>(-E.ShadowOffset() * std::sin(angle))),
                                r);
        const float opacity = E.ShadowOpacity() / 100.0f;
        text.ShadowColour[0] = text.ShadowColour[1] = text.ShadowColour[2] = 0;
        // Rounded to a step of 1/255, as an 8-bit alpha holds it: 70 percent becomes 178 / 255,
        // about 0.698.
        text.ShadowColour[3] = std::nearbyint(opacity * 255) / 255;
        text.Reflection = E.Reflection();
        // Without a reflection the members below stay empty, and PaintText does not touch them.
        if (!text.Reflection)
            return text;
        const TRect outer = E.ScreenOuterDims().Round();
        // The mask is a single column stretched over the text's width, and at most 1024 high.
        const int maskHeight = std::min(outer.Bottom - outer.Top + 8, 1024);
        // An even grey that roughly halves what it is multiplied into. Its values have no bearing
        // on how many fragments are drawn.
        text.Mask =
            Make(1, maskHeight, std::vector<uint8_t>(static_cast<size_t>(maskHeight) * 4, 128).data(), false);
        text.Reflected = Make(text.Buffer.W, text.Buffer.H, nullptr, true);
        text.MaskRect = Grown(Moved(Of(dims), -buffered.X, -buffered.Y), 1);
        const float b = static_cast<float>(E.ReflectionBlurRadius());
        // With no blur radius the blur's textures keep the name 0, and PaintText draws the
        // reflection unblurred.
        if (b != 0)
            text.ReflectionBlur = MakeBlur(buffered, b);
        const TRect4 q = Grown(buffered, b);
        const float mirror = dims.Top + dims.Height;
        const float distance = static_cast<float>(E.ReflectionDistance());
        // Mirrored about the text's bottom edge, the lower side becomes the upper one. With the
        // edge at 200, a rectangle from 30 to 230 and a distance of 2, the top is 400 - 230 + 2 =
        // 172. The picture itself is turned over by FlipV when drawn.
        text.Mirrored = Rect(q.X, 2 * mirror - (q.Y + q.H) + distance, q.W, q.H);
        text.ReflectionOpacity = std::nearbyint(E.ReflectionOpacity() / 100.0f * 255) / 255;
        return text;
    }

    void MakeShape(TktSlideElement& E) {
        const TktVectorRectF dims = E.ScreenDims();
        const TRect whole = dims.Round();
        const int w = whole.Width(), h = whole.Height();
        FShapeFill = Make(w, h, OpaquePicture(w, h, 3).data(), false);
        FShapeMask = Make(w, h, ShapePicture(w, h, false).data(), false);
        FShapeStroke = Make(w, h, ShapePicture(w, h, true).data(), false);
        FShapeBuffered = Of(TktSlideElementBuffer::BufferDims(E.ClipRect()));
        FShapeBuffer = Make(static_cast<int>(std::ceil(FShapeBuffered.W)),
                            static_cast<int>(std::ceil(FShapeBuffered.H)), nullptr, true);
        FShapeLayer = Moved(Of(dims), -FShapeBuffered.X, -FShapeBuffered.Y);
        // The mask covers the shape's paint extent, taken relative to the buffer and one pixel
        // larger on each side, so the multiplying reaches past the fill's edges.
        FShapeMaskRect = Grown(
            Moved(Of(E.GetPaintExtent(true, true, true, true)), -FShapeBuffered.X, -FShapeBuffered.Y), 1);
    }

    void Bind(const TRawTexture& Target) {
        if (FBound == Target.FBO)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, Target.FBO);
        // The viewport follows the target's size, because Draw's conversion to clip coordinates
        // assumes that it spans the whole target.
        glViewport(0, 0, Target.W, Target.H);
        FBound = Target.FBO;
    }
    void Clear(const TRawTexture& Target) {
        Bind(Target);
        // The screen target is cleared to opaque black and the buffers to transparent black; only
        // the latter are noted for the plain write in Draw.
        const bool transparent = Target.FBO != FTarget.FBO;
        glClearColor(0, 0, 0, transparent ? 0.0f : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        FTransparent = transparent ? Target.FBO : 0;
    }
    void SetBlend(TBlend Blend) {
        if (Blend == TBlend::None) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        switch (Blend) {
        case TBlend::Over:
            // The source already carries its alpha, so it is added whole to what is left of the
            // target.
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case TBlend::Decoration:
            // The colour is multiplied by alpha here, as the tint program leaves that out. Alpha
            // itself is still added whole, which gives the target the same coverage as Over.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            // The target times the source, alpha included; nothing of the source is added.
            glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR);
            break;
        }
    }
    // Source drawn into the rectangle R (pixels of Target, rows top-down).
    void Draw(const TRawTexture& Target, const TRawTexture& Source, GLuint Program, int Sampler, TBlend Blend,
              TRect4 R, const float (&K)[4], bool FlipV = false) {
        Bind(Target);
        glUseProgram(Program);
        // GL answers -1 for a program without k, such as the copy and the blur passes, and K is
        // then ignored.
        const GLint k = glGetUniformLocation(Program, "k");
        if (k >= 0)
            glUniform4fv(k, 1, K);
        // As the graphics layer does: over a target just cleared to transparent black, a blend
        // taking the source whole is a plain write.
        const bool overTransparent = std::exchange(FTransparent, 0) == Target.FBO;
        SetBlend(overTransparent && Blend == TBlend::Over ? TBlend::None : Blend);
        glBindTexture(GL_TEXTURE_2D, Source.Name);
        glBindSampler(0, FSamplers[Sampler]);
        const auto x = [&](float X) { return 2 * X / Target.W - 1; };
        // On a target 1080 high, row 0 goes to -1, row 540 to 0 and row 1080 to 1. The first row
        // of a picture thus lands in the first row of the target's memory, and no draw has to turn
        // it over except the reflection.
        const auto y = [&](float Y) { return 2 * Y / Target.H - 1; };
        const float v0 = FlipV ? 1.0f : 0.0f, v1 = 1 - v0;
        const float quad[16] = {x(R.X), y(R.Y),       0, v0, x(R.X + R.W), y(R.Y),       1, v0,
                                x(R.X), y(R.Y + R.H), 0, v1, x(R.X + R.W), y(R.Y + R.H), 1, v1};
        // Goes to whatever buffer is bound to GL_ARRAY_BUFFER; Paint binds FVBO before the first
        // draw.
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
        // Four corners as a strip make two triangles, so each draw adds 2 to the primitive count.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    void Draw(const TRawTexture& Target, const TRawTexture& Source, GLuint Program, int Sampler, TBlend Blend,
              TRect4 R) {
        Draw(Target, Source, Program, Sampler, Blend, R, {1, 1, 1, 1});
    }

    // The source copied into the blur's first target, then two rounds of both passes, the second
    // at half the radius.
    void Blur(TBlurred& Blur, const TRawTexture& Source) {
        // A is cleared because the copy leaves a margin around the source. B needs no clearing:
        // each pass into it covers it whole without blending.
        Clear(Blur.A);
        Draw(Blur.A, Source, FCopy, 0, TBlend::Over, Blur.Copy);
        float radius = Blur.Radius;
        for (int round = 0; round < 2; ++round) {
            // Across from A to B, then down from B to A, so each round, and with it the result,
            // ends in A. With a radius of 8 the rounds use 8 and 4.
            for (int pass = 0; pass < 2; ++pass) {
                const bool toB = pass == 0;
                const GLuint program = toB ? FBlurX : FBlurY;
                // glUniform1f sets the program in use, so it has to be selected here, before Draw
                // selects it again.
                glUseProgram(program);
                // The width comes from the graphics layer's own function, given the size along the
                // pass's axis, so the taps are spaced as in the painters' blur.
                glUniform1f(glGetUniformLocation(program, "Width"),
                            TktFilterGaussianBlur::KernelWidth(radius, toB ? Blur.A.W : Blur.A.H));
                Draw(toB ? Blur.B : Blur.A, toB ? Blur.A : Blur.B, program, 1, TBlend::None,
                     Rect(0, 0, static_cast<float>(Blur.A.W), static_cast<float>(Blur.A.H)));
            }
            radius /= 2;
        }
    }

    void PaintText(TText& Text, bool Fresh) {
        // Even a repaint makes the shadow if there is none yet, so the first call works with
        // either value of Fresh.
        const bool kept = !Fresh && Text.ShadowKept;
        // Drawn before the text on either path, so that the shadow lies underneath it.
        if (kept)
            Draw(FTarget, Text.Shadow.A, FTint, 1, TBlend::Decoration, Text.ShadowRect, Text.ShadowColour);
        // The body text gains most: 8 draws when shown first (the layer, the blur's copy and four
        // passes, the shadow, the buffer) but 2 when repainted.
        if (kept && !Text.Reflection) {
            // Nothing to make from the layer: it goes straight to the screen, unbuffered.
            Draw(FTarget, Text.Picture, FOpacity, 1, TBlend::Over, Text.Screen, {1, 1, 1, 1});
            return;
        }
        Clear(Text.Buffer);
        Draw(Text.Buffer, Text.Picture, FOpacity, 1, TBlend::Over, Text.Layer, {1, 1, 1, 1});
        if (!kept) {
            // The shadow is blurred from the buffer, so the text has to be in it by now.
            Blur(Text.Shadow, Text.Buffer);
            Draw(FTarget, Text.Shadow.A, FTint, 1, TBlend::Decoration, Text.ShadowRect, Text.ShadowColour);
            Text.ShadowKept = true;
        }
        if (Text.Reflection) {
            Clear(Text.Reflected);
            Draw(Text.Reflected, Text.Buffer, FCopy, 0, TBlend::Over,
                 Rect(0, 0, static_cast<float>(Text.Buffer.W), static_cast<float>(Text.Buffer.H)));
            // Multiplying has to follow the copy, as it only weakens what is already in the
            // texture.
            Draw(Text.Reflected, Text.Mask, FCopy, 1, TBlend::Multiply, Text.MaskRect);
            const TRawTexture* reflected = &Text.Reflected;
            if (Text.ReflectionBlur.A.Name != 0) {
                Blur(Text.ReflectionBlur, Text.Reflected);
                reflected = &Text.ReflectionBlur.A;
            }
            // The same factor on all four channels, as the picture is premultiplied; scaling alpha
            // alone would leave the colour too bright.
            const float o = Text.ReflectionOpacity;
            Draw(FTarget, *reflected, FOpacity, 1, TBlend::Over, Text.Mirrored, {o, o, o, o}, true);
        }
        // The text itself goes on last, over its shadow and reflection, pixel for pixel with point
        // sampling.
        Draw(FTarget, Text.Buffer, FCopy, 0, TBlend::Over, Text.Buffered);
    }

    void PaintShape() {
        Clear(FShapeBuffer);
        Draw(FShapeBuffer, FShapeFill, FOpacity, 1, TBlend::Over, FShapeLayer);
        Draw(FShapeBuffer, FShapeMask, FCopy, 2, TBlend::Multiply, FShapeMaskRect);
        // The stroke follows the mask; drawn before it, the outline would be cut as well. Nothing
        // is kept between paints, so the shape costs the same first and later.
        Draw(FShapeBuffer, FShapeStroke, FOpacity, 1, TBlend::Over, FShapeLayer);
        Draw(FTarget, FShapeBuffer, FCopy, 0, TBlend::Over, FShapeBuffered);
    }

    GLuint FVAO = 0, FVBO = 0, FCopy = 0, FOpacity = 0, FTint = 0, FBlurX = 0, FBlurY = 0;
    GLuint FSamplers[3] = {};
    GLuint FBound = ~0u;
    GLuint FTransparent = 0; // the target cleared to transparent black and not drawn into since
    std::vector<TRawTexture> FAll;
    TRawTexture FTarget, FBackground;
    std::vector<TText> FTexts;
    TRawTexture FShapeFill, FShapeMask, FShapeStroke, FShapeBuffer;
    TRect4 FShapeBuffered{}, FShapeLayer{}, FShapeMaskRect{};
};

// ---- counting and timing -----------------------------------------------------------------------

struct TWork {
    GLuint64 Fragments = 0, Primitives = 0;
};

// Draws once with both counters running. They have different targets, so GL allows them at the
// same time; Paint must not start a query of either kind itself.
template <class F>
TWork Count(F Paint) {
    GLuint queries[2];
    glGenQueries(2, queries);
    glBeginQuery(GL_SAMPLES_PASSED, queries[0]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, queries[1]);
    Paint();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glEndQuery(GL_SAMPLES_PASSED);
    TWork work;
    // Asking for the result waits until the GPU has it, so no polling is needed.
    glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &work.Fragments);
    glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &work.Primitives);
    glDeleteQueries(2, queries);
    return work;
}

void ReportWork(bool Fresh) {
    static bool reported[2] = {false, false};
    // Marked as done before any work, so the report is tried once for each variant, however often
    // the benchmark is repeated and for both sides together.
    if (std::exchange(reported[Fresh ? 1 : 0], true))
        return;
    TPaintedSlide slide;
    if (!slide.Ok)
        return;
    // An uncounted paint first, so that the shadows exist when a repaint is counted. The raw side
    // is warmed up in the same way below.
    slide.Paint(true);
    const TWork painters = Count([&] {
        slide.Paint(Fresh);
        glFinish();
    });
    TRawSlide raw(slide);
    raw.Paint(true);
    const TWork direct = Count([&] { raw.Paint(Fresh); });
    // The raw slide has bound framebuffers of its own behind the graphics layer's back, so the
    // layer is told that its target is no longer the bound one.
    TktContextGL::TargetUnbound();
    std::printf("Slide paint (%s): painters %llu fragments, %llu primitives; raw GL %llu fragments, %llu "
                "primitives\n",
                Fresh ? "first" : "repaint", static_cast<unsigned long long>(painters.Fragments),
                static_cast<unsigned long long>(painters.Primitives),
                static_cast<unsigned long long>(direct.Fragments),
                static_cast<unsigned long long>(direct.Primitives));
}

void BM_SlidePaint_Painters(benchmark::State& State, bool Fresh) {
    ReportWork(Fresh);
    TPaintedSlide slide;
    if (!slide.Ok) {
        State.SkipWithError("no GL 3.3 core context or the slide does not prepare");
        return;
    }
    // The first paint, with whatever is set up on first use, is finished before the timing starts.
    // It also leaves the shadows that a repaint reuses.
    slide.Paint(true);
    glFinish();
    for (auto _ : State) {
        slide.Paint(Fresh);
        // Without it the loop would time only the issuing of commands, and the raw side, whose
        // Paint ends with glFinish, would look slower.
        glFinish();
    }
}

void BM_SlidePaint_Raw(benchmark::State& State, bool Fresh) {
    ReportWork(Fresh);
    TPaintedSlide slide; // the same elements give the raw slide its rectangles
    if (!slide.Ok) {
        State.SkipWithError("no GL 3.3 core context or the slide does not prepare");
        return;
    }
    {
        // The block ends the raw slide's life while the context is still there, and before the
        // graphics layer is told about its target.
        TRawSlide raw(slide);
        raw.Paint(true);
        for (auto _ : State)
            raw.Paint(Fresh);
    }
    TktContextGL::TargetUnbound();
}

// Handed to ComputeStatistics, it reports the fastest of the repetitions, the one least disturbed
// by other work on the machine. It needs at least one value.
double Least(const std::vector<double>& Times) {
    return *std::min_element(Times.begin(), Times.end());
}

// Wall-clock time is used because the GPU's work shows up as waiting in glFinish, which CPU time
// may leave out.
BENCHMARK_CAPTURE(BM_SlidePaint_Raw, first, true)
    ->Name("SlidePaint1080p/raw")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(12)
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(BM_SlidePaint_Painters, first, true)
    ->Name("SlidePaint1080p/painters")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(12)
    ->ComputeStatistics("min", Least);
// Fresh is false here, so the same two functions time the slide with its shadows kept.
BENCHMARK_CAPTURE(BM_SlidePaint_Raw, repaint, false)
    ->Name("SlideRepaint1080p/raw")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(12)
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(BM_SlidePaint_Painters, repaint, false)
    ->Name("SlideRepaint1080p/painters")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(12)
    ->ComputeStatistics("min", Least);

} // namespace
