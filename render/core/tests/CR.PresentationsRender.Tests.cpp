#include "render/core/CR.PresentationsRender.h"

#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.ShowController.h"

#include <gtest/gtest.h>

TEST(CRPresentationsRender, ControllersShareTheInstalledTextRenderCache) {
    TServiceScope<TktTextRenderCacheSource> source(NewShowTextRenderCache());
    TktShowController a, b;
    ASSERT_NE(a.TextRenderCache(), nullptr);
    EXPECT_EQ(a.TextRenderCache(), b.TextRenderCache());
}

TEST(CRPresentationsRender, RegisteringTheTextRenderCacheInstallsANewSource) {
    TServiceScope<TktTextRenderCacheSource> previous(NewShowTextRenderCache());
    RegisterShowTextRenderCache();
    const auto installed = KTServices::Find<TktTextRenderCacheSource>();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, previous.Service());
}
