#include "render/core/CR.PresentationsRender.h"

#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.ShowController.h"

#include <gtest/gtest.h>

TEST(CRPresentationsRender, TextDefaultTablesShareByHash) {
    TktTextDefaultHashTable table;
    auto first = std::make_shared<TktPropertySet>();
    EXPECT_EQ(table.Share(7, first), first);
    EXPECT_EQ(table.Share(7, std::make_shared<TktPropertySet>()), first);
    EXPECT_EQ(table.Count(), 1);
}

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
