/*
 * Checks how the show's services are wired: that controllers share the installed text cache, that
 * registering replaces the cache source, and that renderers from the factory come with a working
 * controller painter.
 */
#include "render/core/CR.PresentationsRender.h"

#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/show/CR.ShowController.h"
#include "render/core/CR.PresentationsRenderer.h"

#include <gtest/gtest.h>

TEST(CRPresentationsRender, ControllersShareTheInstalledTextRenderCache) {
    TServiceScope<TktTextRenderCacheSource> source(NewShowTextRenderCache());
    TktShowController a, b;
    ASSERT_NE(a.TextRenderCache(), nullptr);
    EXPECT_EQ(a.TextRenderCache(), b.TextRenderCache());
}

// An older source is installed first, so a registration that finds one and leaves it in place
// would fail the comparison at the end.
TEST(CRPresentationsRender, RegisteringTheTextRenderCacheInstallsANewSource) {
    TServiceScope<TktTextRenderCacheSource> previous(NewShowTextRenderCache());
    RegisterShowTextRenderCache();
    const auto installed = KTServices::Find<TktTextRenderCacheSource>();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, previous.Service());
}

TEST(CRPresentationsRender, RenderersFromTheFactoryPaintTheirControllersThroughTheControllersOwnSteps) {
    const auto factory = NewPresentationsRendererFactory();
    auto made =
        factory->Create(TktPresentationDisplayMode::dmLive, TktPresentationDisplayType::dtMain, nullptr);
    auto* renderer = dynamic_cast<TktPresentationsRenderer*>(made.get());
    ASSERT_NE(renderer, nullptr);
    const auto painter = renderer->ShowControllerPainter();
    ASSERT_NE(painter, nullptr) << "without it no frame reaches a controller";
    TktShowController controller;
    EXPECT_FALSE(painter->InTransition(controller));
    // Each route writes to a sum of its own, so the painter has to match the controller in both
    // the answer and the number it reports.
    int32_t sum = 0, ownSum = 0;
    EXPECT_EQ(painter->CanSkipFrameRender(controller, sum), controller.CanSkipFrameRender(ownSum));
    EXPECT_EQ(sum, ownSum);
}
