#pragma once
// A colour animation whose start and stop values are style resources (lookup name and state), so
// it animates under the active interface colour. Free of the toolkit: time is handed in by
// Process (normalised 0..1) or by Tick (seconds since Start), so tests and any timer can drive
// it. After an interface-colour switch it reloads its values and re-applies the side it applied
// last; a running animation then finishes on the new colour. Among the animations of one group
// (one control's states) only the one applied last re-applies.
#include "ui/kit/KT.StyleResource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TktAnimationDesignator : uint8_t { adNone, adSrc, adDst };

class TktStyleResourceAnimation {
public:
    TktStyleResourceAnimation();
    ~TktStyleResourceAnimation();
    TktStyleResourceAnimation(const TktStyleResourceAnimation&) = delete;
    TktStyleResourceAnimation& operator=(const TktStyleResourceAnimation&) = delete;

    TktStyleResource StartValue;
    TktStyleResource StopValue;
    double Duration = 0.2; // seconds
    bool Inverse = false;
    bool DefaultStyle = false;
    // Receives every colour the animation applies.
    std::function<void(TAlphaColor)> OnApply;
    // The animations of one control: applying one clears the others' last side.
    std::shared_ptr<std::vector<TktStyleResourceAnimation*>> Group;

    void Start();
    bool Running() const { return FRunning; }
    // Applies the frame at normalised time T (0 start, 1 stop; reversed with Inverse).
    void Process(double T);
    // Seconds since Start; the last frame ends the run.
    void Tick(double Seconds);
    void DoDefaultAction();
    void DoUpdateAction();
    TktAnimationDesignator LastAction() const { return FLastAction; }
    TAlphaColor LastColor() const { return FLastColor; }

    // The channel formula: T = 0 gives Start, T = 1 gives Stop.
    static TAlphaColor Interpolate(TAlphaColor Start, TAlphaColor Stop, double T);

private:
    void LoadValues();
    bool ApplySide(TktAnimationDesignator Side);
    void SetLastAction(TktAnimationDesignator Side);
    void Apply(TAlphaColor Color);

    TAlphaColor FStartColor = 0, FStopColor = 0;
    TktAnimationDesignator FLastAction = TktAnimationDesignator::adNone;
    TAlphaColor FLastColor = 0;
    bool FRunning = false;
    bool FLoaded = false;
    int32_t FInterfaceColorChangedId = 0;
};
