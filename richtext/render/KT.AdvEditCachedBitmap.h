#pragma once
// The 8-bit coverage masks of the text renderer: built once, then shared read-only by the mask
// caches and every render that holds them; a mask dies with its last reference.
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Geometry.h"
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A mask whose pixels would not fit one buffer: refused whole, never kept with rows cut off.
class EMaskTooLarge : public EKTException {
public:
    using EKTException::EKTException;
    KT_EXCEPTION_CLASS_NAME(EMaskTooLarge)
};

class IaeCachedBitmap {
public:
    virtual ~IaeCachedBitmap() = default;
    virtual TktBitmapData GetBitmapData() const = 0;
    virtual bool GetIsEmpty() const = 0;
    virtual int64_t GetRowID() const = 0;
    virtual int64_t GetDataSize() const = 0;
    virtual int64_t GetCacheAccessStamp() const = 0;
    virtual void SetCacheAccessStamp(int64_t Value) = 0;
    virtual TRect GetPathBounds() const = 0;
};
using PaeCachedBitmap = std::shared_ptr<IaeCachedBitmap>;

// Largest pixel buffer of one mask, in bytes.
inline constexpr int64_t MaxCachedBitmapBytes = 100'000'000;

class TCachedBitmap final : public IaeCachedBitmap {
public:
    // A buffer of PathBounds' size filled with FillValue; none for an empty rectangle. Raises
    // EMaskTooLarge when the buffer would exceed MaxCachedBitmapBytes.
    TCachedBitmap(const TRect& PathBounds, TPixelFormat PixelFormat, uint8_t FillValue);

    TktBitmapData GetBitmapData() const override { return FBitmapData; }
    bool GetIsEmpty() const override;
    int64_t GetRowID() const override { return FRowID; }
    int64_t GetDataSize() const override { return static_cast<int64_t>(FData.size()); }
    int64_t GetCacheAccessStamp() const override { return FCacheAccessStamp.load(); }
    void SetCacheAccessStamp(int64_t Value) override { FCacheAccessStamp.store(Value); }
    TRect GetPathBounds() const override { return FPathBounds; }

private:
    int64_t FRowID;
    std::vector<uint8_t> FData;
    TktBitmapData FBitmapData;
    std::atomic<int64_t> FCacheAccessStamp{0};
    TRect FPathBounds;
};

PaeCachedBitmap NewCachedBitmapMask8(const TRect& PathBounds, uint8_t FillValue);

bool IsEmptyRect(const TRect& R) noexcept;
