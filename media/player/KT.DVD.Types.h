#pragma once
// What the media player uses of a DVD source: the navigation's menu input and the picture's
// storage size. The DVD decoders implement these; until they exist no source has them.
#include "base/core/KT.Disposable.h"
#include "base/core/KT.Geometry.h"

#include <cstdint>

class IktDVDPlayer : public virtual IInterface {
public:
    // Guard the DVD state during pointer input.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // True when a menu took the input. Points are in DVD picture coordinates.
    virtual bool KeyDown(uint16_t Key, uint32_t Shift) = 0;
    virtual bool MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
    virtual bool MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
    virtual bool MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) = 0;
};

class IktDVDInfo : public virtual IInterface {
public:
    // Width in the low half, height in the high half.
    virtual uint64_t GetCurrentStorageResolution() = 0;
};
