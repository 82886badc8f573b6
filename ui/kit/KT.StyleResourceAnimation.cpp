#include "ui/kit/KT.StyleResourceAnimation.h"

#include "ui/kit/KT.InterfaceColor.h"

#include <algorithm>
#include <cmath>

TktStyleResourceAnimation::TktStyleResourceAnimation() {
    FInterfaceColorChangedId = TktInterfaceColorChangedMessage::Subscribe([this] { DoUpdateAction(); });
}

TktStyleResourceAnimation::~TktStyleResourceAnimation() {
    TktInterfaceColorChangedMessage::Unsubscribe(FInterfaceColorChangedId);
    if (Group)
        std::erase(*Group, this);
}

TAlphaColor TktStyleResourceAnimation::Interpolate(TAlphaColor Start, TAlphaColor Stop, double T) {
    const int32_t weight = 255 - static_cast<int32_t>(std::trunc(std::clamp(T, 0.0, 1.0) * 255));
    TAlphaColor result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t start = int32_t(Start >> shift) & 0xFF;
        const int32_t stop = int32_t(Stop >> shift) & 0xFF;
        const int32_t channel = stop + ((weight * (start - stop)) >> 8); // arithmetic shift
        result |= TAlphaColor(std::clamp(channel, 0, 255)) << shift;
    }
    return result;
}

void TktStyleResourceAnimation::LoadValues() {
    FStartColor = StartValue.Color();
    FStopColor = StopValue.Color();
}

void TktStyleResourceAnimation::Apply(TAlphaColor Color) {
    FLastColor = Color;
    if (OnApply)
        OnApply(Color);
}

void TktStyleResourceAnimation::SetLastAction(TktAnimationDesignator Side) {
    FLastAction = Side;
    if (Side == TktAnimationDesignator::adNone || !Group)
        return;
    for (TktStyleResourceAnimation* other : *Group)
        if (other != this)
            other->FLastAction = TktAnimationDesignator::adNone;
}

bool TktStyleResourceAnimation::ApplySide(TktAnimationDesignator Side) {
    TktStyleResource& value = Side == TktAnimationDesignator::adSrc ? StartValue : StopValue;
    if (!value.StyleResourceItem())
        return false; // no colour on that side
    Apply(value.Color());
    SetLastAction(Side);
    return true;
}

void TktStyleResourceAnimation::Start() {
    LoadValues();
    FRunning = true;
    Process(0);
}

void TktStyleResourceAnimation::Process(double T) {
    const double t = Inverse ? 1 - T : T;
    Apply(Interpolate(FStartColor, FStopColor, t));
    SetLastAction(Inverse ? TktAnimationDesignator::adSrc : TktAnimationDesignator::adDst);
}

void TktStyleResourceAnimation::Tick(double Seconds) {
    if (!FRunning)
        return;
    const double t = Duration > 0 ? Seconds / Duration : 1;
    Process(std::min(t, 1.0));
    if (t >= 1)
        FRunning = false;
}

void TktStyleResourceAnimation::DoDefaultAction() {
    FLoaded = true;
    if (!DefaultStyle)
        return;
    LoadValues();
    if (!ApplySide(TktAnimationDesignator::adSrc))
        ApplySide(TktAnimationDesignator::adDst);
}

void TktStyleResourceAnimation::DoUpdateAction() {
    if (FRunning) { // the frames to come use the new colour's values
        LoadValues();
        return;
    }
    if (!FLoaded || FLastAction == TktAnimationDesignator::adNone)
        return;
    LoadValues();
    if (ApplySide(FLastAction))
        return;
    if (FLastAction == TktAnimationDesignator::adDst)
        ApplySide(TktAnimationDesignator::adSrc);
    else if (ApplySide(TktAnimationDesignator::adDst))
        FLastAction = TktAnimationDesignator::adNone;
}
