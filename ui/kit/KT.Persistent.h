#pragma once
// An object with a change event that update brackets fold into one, and four integer borders
// built on it (the nine-slice map of a picture). Toolkit-free.
#include "base/core/KT.Geometry.h"

#include <cstdint>
#include <functional>

class TktPersistent {
public:
    virtual ~TktPersistent() = default;

    std::function<void(TktPersistent& Sender)> OnChange;

    void BeginUpdate() { ++FLockCount; }
    // Raises EInvalidOperation "LockCount < 0" without a matching BeginUpdate; the outermost one
    // announces a change made inside the bracket, once.
    void EndUpdate();
    // Announces now, or at the end of the bracket; nothing without a listener.
    virtual void Changed();
    int32_t LockCount() const { return FLockCount; }

private:
    int32_t FLockCount = 0;
    bool FWantChange = false;
};

class TktCustomBorders : public TktPersistent {
public:
    int32_t Left() const { return FBorders.Left; }
    int32_t Top() const { return FBorders.Top; }
    int32_t Right() const { return FBorders.Right; }
    int32_t Bottom() const { return FBorders.Bottom; }
    void SetLeft(int32_t Value) { Set(FBorders.Left, Value); }
    void SetTop(int32_t Value) { Set(FBorders.Top, Value); }
    void SetRight(int32_t Value) { Set(FBorders.Right, Value); }
    void SetBottom(int32_t Value) { Set(FBorders.Bottom, Value); }
    const TRect& Borders() const { return FBorders; }
    // Copies Source's borders; announces only when they differ.
    void Assign(const TktCustomBorders& Source);
    bool IsZero() const { return FBorders == TRect{}; }

private:
    void Set(int32_t& Field, int32_t Value);
    TRect FBorders;
};

// The nine-slice map of a picture: left and right widths, top and bottom heights in source
// pixels; all zero means none.
class TktPictureMap : public TktCustomBorders {};

// How a vector picture with a map is stretched: not at all, along its width or its height.
enum class TktSvgCutFlag : uint8_t { scfNone, scfHorz, scfVert };
