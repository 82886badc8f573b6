/*
 * Checks the surface pool against a fake context, so no graphics device is needed. A surface
 * counts as free once the caller drops its pointer, and GetSurface then hands it out again or
 * creates another. The pool serves one size at a time, and the lock type together with the
 * context's sharing support decides the resource types.
 */
#include "render/core/KT.ContextSurfaceBuffer.h"

#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

namespace {

class TSharingContext : public TFakeContext {
public:
    void ShareHandles(bool Value) {
        // Replaces the whole capability set, so without sharing the context reports none at all.
        SetStoredCaps(Value ? TktContextCaps{TktContextCap::ccSharedHandleSupport} : TktContextCaps{});
    }
};

std::shared_ptr<TSharingContext> NewContext(bool Sharing) {
    auto context = std::make_shared<TSharingContext>();
    EXPECT_TRUE(context->InitContext(nullptr));
    context->ShareHandles(Sharing);
    return context;
}

using LT = TktContextSurfaceBufferLockType;
using RT = TktResourceType;

} // namespace

TEST(KTContextSurfaceBuffer, AHeldSurfaceIsNotHandedOutAgainAndFreedOnesAreReusedInCreationOrder) {
    TktContextSurfaceBuffer pool(NewContext(false));
    auto first = pool.GetSurface(64, 32, TPixelFormat::BGRA, LT::ssltFalse);
    auto second = pool.GetSurface(64, 32, TPixelFormat::BGRA, LT::ssltFalse);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // A raw pointer remembers the identity without holding the surface, which a second shared
    // pointer would keep in use.
    const auto* firstRaw = first.get();
    first.reset();
    second.reset();
    EXPECT_EQ(pool.GetSurface(64, 32, TPixelFormat::BGRA, LT::ssltFalse).get(), firstRaw);
    EXPECT_EQ(pool.Count(), 2);
}

TEST(KTContextSurfaceBuffer, AnotherSizeDropsThePoolButHeldSurfacesStayValid) {
    TktContextSurfaceBuffer pool(NewContext(false));
    auto held = pool.GetSurface(64, 32, TPixelFormat::BGRA, LT::ssltFalse);
    // The result is dropped at once, but held still occupies the first surface, so the pool has
    // two before the size changes.
    pool.GetSurface(64, 32, TPixelFormat::BGRA, LT::ssltFalse);
    auto other = pool.GetSurface(16, 16, TPixelFormat::BGRA, LT::ssltFalse);
    ASSERT_TRUE(other);
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_EQ(other->Width(), 16u);
    EXPECT_TRUE(held->Valid());
    EXPECT_EQ(held->Width(), 64u);
}

TEST(KTContextSurfaceBuffer, ResourceTypesFollowTheLockTypeAndTheDevicesSharing) {
    struct TCase {
        LT LockType;
        bool Sharing;
        TktResourceTypes Expected;
    };
    // Without sharing support ssltTrue falls back to a lockable target and loses rtTexture, ending
    // up the same as ssltForce.
    const TCase cases[] = {
        {LT::ssltFalse, true, {RT::rtTexture, RT::rtRenderTarget}},
        {LT::ssltTrue, true, {RT::rtTexture, RT::rtRenderTarget, RT::rtShareable}},
        {LT::ssltTrue, false, {RT::rtRenderTarget, RT::rtLockable}},
        {LT::ssltForce, true, {RT::rtRenderTarget, RT::rtShareable, RT::rtLockable}},
        {LT::ssltForce, false, {RT::rtRenderTarget, RT::rtLockable}},
    };
    for (const auto& c : cases) {
        TktContextSurfaceBuffer pool(NewContext(c.Sharing));
        auto surface = pool.GetSurface(8, 8, TPixelFormat::BGRA, c.LockType);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->ResourceTypes(), c.Expected)
            << "lock type " << static_cast<int>(c.LockType) << " sharing " << c.Sharing;
    }
}
