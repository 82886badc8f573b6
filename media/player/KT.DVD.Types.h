#pragma once
// What the media player uses of a DVD source: the navigation's menu input and chapter steps, and
// the picture's storage size. The DVD decoders implement these; until they exist no source has them.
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
    // The next or previous chapter of the title; False when there is none.
    virtual bool DVDNextChapter() = 0;
    virtual bool DVDPrevChapter() = 0;
};

class IktDVDInfo : public virtual IInterface {
public:
    // Width in the low half, height in the high half.
    virtual uint64_t GetCurrentStorageResolution() = 0;
};

// 16 colours of a DVD program chain, each 0x00RRGGBB.
struct TktDVD_PGC_ColorTableRGB {
    uint32_t Colors[16] = {};
};

enum class TktDVDButtonMode : uint8_t { mSelected, mAction };

struct TktDVD_VM_BtnHilightInfo {
    int32_t ButtonNum = 0;
    TktDVDButtonMode Mode = TktDVDButtonMode::mSelected;
    int64_t PTS = 0;
    // Byte 0: emphasis-2 colour index (high nibble) and emphasis-1 (low); byte 1: pattern and
    // background; byte 2: emphasis-2 and emphasis-1 contrasts; byte 3: pattern and background.
    uint8_t Pallet[4] = {};
    TRect Area; // in video coordinates
};

struct TktDVD_VM_HilightState {
    bool Valid = false;
    TktDVD_VM_BtnHilightInfo Selected;
    TktDVD_VM_BtnHilightInfo Activated;
};
