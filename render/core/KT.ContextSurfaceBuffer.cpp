/*
 * Picks surfaces from a pool by the exact set of resource types a lock type asks for. Each lock
 * type maps to an ordered list of type sets; GetSurface first searches the pool for them and
 * creates a surface only when none is free. The pool grows until the size or format changes.
 */
#include "render/core/KT.ContextSurfaceBuffer.h"

#include <array>

namespace {

using RT = TktResourceType;

struct TTypeChoice {
    TktResourceTypes Types;
    bool NeedsSharing;
};

// In the order they are tried; a shared choice only where the device shares handles.
std::array<TTypeChoice, 2> ChoicesOf(TktContextSurfaceBufferLockType LockType) {
    switch (LockType) {
    case TktContextSurfaceBufferLockType::ssltForce:
        return {{{{RT::rtRenderTarget, RT::rtShareable, RT::rtLockable}, true},
                 {{RT::rtRenderTarget, RT::rtLockable}, false}}};
    case TktContextSurfaceBufferLockType::ssltTrue:
        return {{{{RT::rtTexture, RT::rtRenderTarget, RT::rtShareable}, true},
                 {{RT::rtRenderTarget, RT::rtLockable}, false}}};
    case TktContextSurfaceBufferLockType::ssltFalse:
        break;
    }
    // The empty second entry only fills the fixed array; both loops of GetSurface skip it.
    return {{{{RT::rtTexture, RT::rtRenderTarget}, false}, {{}, false}}};
}

// One reference is the pool's own, so a count above one in either counter means a user remains.
bool IsFree(IktTexture& Surface) {
    return Surface.RefCount() <= 1 && Surface.RefCountOS() <= 1;
}

} // namespace

std::shared_ptr<IktTexture> TktContextSurfaceBuffer::GetSurface(uint32_t SurfaceWidth, uint32_t SurfaceHeight,
                                                                TPixelFormat Format,
                                                                TktContextSurfaceBufferLockType LockType) {
    if (SurfaceWidth != FSurfaceWidth || SurfaceHeight != FSurfaceHeight || Format != FFormat) {
        FSurfaceWidth = SurfaceWidth;
        FSurfaceHeight = SurfaceHeight;
        FFormat = Format;
        FSurfaces.clear();
    }
    if (!FContext)
        return nullptr;
    const bool sharing = FContext->DeviceCaps().Contains(TktContextCap::ccSharedHandleSupport);
    const auto choices = ChoicesOf(LockType);
    // The whole pool is searched before anything is created. When a shared surface could not be
    // made and the lockable fallback was pooled, the next call reuses that fallback, once free,
    // instead of trying the shared kind again.
    for (const auto& choice : choices) {
        if (choice.Types.Empty() || (choice.NeedsSharing && !sharing))
            continue;
        for (const auto& surface : FSurfaces)
            if (surface->ResourceTypes() == choice.Types && IsFree(*surface))
                return surface;
    }
    for (const auto& choice : choices) {
        if (choice.Types.Empty() || (choice.NeedsSharing && !sharing))
            continue;
        if (auto surface =
                FContext->CreateTexture2(FSurfaceWidth, FSurfaceHeight, FFormat, choice.Types, nullptr)) {
            FSurfaces.push_back(surface);
            return surface;
        }
    }
    return nullptr;
}
