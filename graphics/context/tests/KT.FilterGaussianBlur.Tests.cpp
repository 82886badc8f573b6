#include "graphics/context/KT.FilterGaussianBlur.h"
#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FilterGaussianBlur, TheKernelWidthFollowsRadiusAndPassSize) {
    EXPECT_FLOAT_EQ(TktFilterGaussianBlur::KernelWidth(100, 1360), 200.0f);
    EXPECT_FLOAT_EQ(TktFilterGaussianBlur::KernelWidth(100, 680), 100.0f);
    EXPECT_FLOAT_EQ(TktFilterGaussianBlur::KernelWidth(50, 34), 10.0f) << "k = 3.4 for radius 50";
}

TEST(FilterGaussianBlur, ARegisteredFilterGivesOneShaderAPassAndAnUnknownOneNone) {
    auto context = TFakeContext::Create();
    ASSERT_TRUE(context->InitContext(nullptr));
    TktFilterGaussianBlur blur;
    EXPECT_EQ(blur.GetPassCount(), 2);
    EXPECT_EQ(blur.GetFilterType(), TktContextFilterType::ftShader);
    ASSERT_TRUE(blur.InitFilter(context));
    blur.Pass = 0;
    const auto pass0 = blur.GetPixelShader();
    blur.Pass = 1;
    EXPECT_NE(blur.GetPixelShader(), pass0);
    EXPECT_TRUE(blur.GetPixelShader()->GetSourceByArch(TContextShaderArch::GLSL330).IsDefined());
    EXPECT_FALSE(blur.GetPixelShader()->GetSourceByArch(TContextShaderArch::DX9).IsDefined());

    TktContextFilterFMX unknown(u"NoSuchFilter");
    EXPECT_EQ(unknown.GetPassCount(), 0);
    EXPECT_FALSE(unknown.InitFilter(context));
}

// The flag is process-wide, so its test runs in a child of its own.
TEST(FilterGaussianBlurDeathTest, OnceTheBlurFailedOnAContextItIsNeverTriedAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto failing = TFakeContext::Create();
            failing->InitContext(nullptr);
            failing->FailShaders = true;
            auto good = TFakeContext::Create();
            good->InitContext(nullptr);
            const bool first = TktFilterGaussianBlur::Create(failing) == nullptr;
            const bool later = TktFilterGaussianBlur::Create(good) == nullptr;
            std::exit(first && later && TktFilterGaussianBlur::Unavailable() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    auto good = TFakeContext::Create();
    ASSERT_TRUE(good->InitContext(nullptr));
    EXPECT_NE(TktFilterGaussianBlur::Create(good), nullptr) << "this process never failed";
}
