#include "graphics/context/KT.FilterGaussianBlur.h"
#include "graphics/gl/tests/KT.GLTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int W = 33, H = 5, Column = 16;

// A black picture with one white column, blurred by one pass of the blur into the target.
std::vector<int> BlurredRow(TGLTarget& T, int32_t Pass) {
    std::vector<uint8_t> pixels(W * H * 4, 0);
    for (int y = 0; y < H; ++y)
        for (int c = 0; c < 4; ++c)
            pixels[(y * W + Column) * 4 + c] = 255;
    auto picture = T.Texture(W, H, TPixelFormat::BGRA, pixels);
    auto filter = TktFilterGaussianBlur::Create(T.Context);
    EXPECT_NE(filter, nullptr);
    if (!filter || !picture)
        return {};
    // One texel between samples: k = 1.
    filter->SetFilterValuesAsFloat(u"Radius", 100.0f / 6.8f);
    filter->SetFilterValuesAsTexture(u"Texture", picture);
    filter->SetFilterValuesAsInteger(u"Width", W);
    filter->SetFilterValuesAsInteger(u"Height", H);
    const auto quad =
        TktVertexBuffer::Create3D(T.Context->Dims()->ScreenToWorldPaint(TktVectorRectF::Create(0, 0, W, H)));
    T.Context->ResetWorldMatrix();
    T.Context->ResetStates();
    if (filter->BeginPass(Pass)) {
        T.Context->DrawPrimitive(TPrimitivesKind::Triangles, quad);
        filter->EndPass();
    }
    filter->ReleaseTextures();
    std::vector<int> row;
    const auto read = T.Read();
    for (int x = 0; x < W; ++x)
        row.push_back(static_cast<int>(read[2 * W + x] & 0xFF));
    return row;
}

} // namespace

TEST(GLBlur, TheFirstPassSpreadsAColumnSymmetricallyOverNineteenSamplesKeepingItsSum) {
    TGLTarget target(W, H);
    if (!target.Ok)
        GTEST_SKIP() << "no GL 3.3 core context";
    const std::vector<int> row = BlurredRow(target, 0);
    ASSERT_EQ(row.size(), static_cast<size_t>(W));
    EXPECT_NEAR(row[Column], 34, 2);
    EXPECT_NEAR(row[Column + 1], 32, 2);
    for (int d = 1; d <= 9; ++d)
        EXPECT_NEAR(row[Column - d], row[Column + d], 1) << d;
    EXPECT_EQ(row[Column + 10], 0);
    EXPECT_EQ(row[Column - 10], 0);
    int sum = 0;
    for (int v : row)
        sum += v;
    EXPECT_NEAR(sum, 255, 12);
}

TEST(GLBlur, TheSecondPassBlursAlongYOnly) {
    TGLTarget target(W, H);
    if (!target.Ok)
        GTEST_SKIP() << "no GL 3.3 core context";
    const std::vector<int> row = BlurredRow(target, 1);
    ASSERT_EQ(row.size(), static_cast<size_t>(W));
    EXPECT_NEAR(row[Column], 255, 2) << "a column blurred along itself stays";
    EXPECT_EQ(row[Column + 1], 0);
}
