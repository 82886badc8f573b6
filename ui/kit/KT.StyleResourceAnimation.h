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
// What the animated property takes: a colour, or a picture (gradients are not in our styles).
enum class TktAniType : uint8_t { None, Color, Gradient, Bitmap };
enum class TktInterpolationType : uint8_t { Linear, Quadratic, Cubic, Sinusoidal };
enum class TktAnimationType : uint8_t { In, Out, InOut };

// One frame of a picture animation: the first picture drawn, then the second, each with its
// opacity (names are "collection/image" of the sides' picture resources).
struct TktPictureFrame {
    std::u16string First, Second;
    double FirstOpacity = 0, SecondOpacity = 0;
};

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
    // Pictures cross-fade (otherwise the outgoing one stays until the last tenth).
    bool Blend = false;
    // A run starts from the property's current value (CurrentValue) instead of its start side.
    bool StartFromCurrent = false;
    bool AutoReverse = false;
    TktInterpolationType Interpolation = TktInterpolationType::Linear;
    TktAnimationType AnimationType = TktAnimationType::In;
    // The animated property's name ("Fill", "TextSettings.FontColor"); kept for the owner.
    std::u16string PropertyName;
    // "IsHot=true;IsPressed=false": StartTrigger starts a run when all hold, and an inverse run
    // when all of TriggerInverse hold.
    std::u16string Trigger, TriggerInverse;
    // Receives every colour the animation applies.
    std::function<void(TAlphaColor)> OnApply;
    // Receives every picture frame of a picture animation.
    std::function<void(const TktPictureFrame&)> OnApplyPicture;
    std::function<TAlphaColor()> CurrentValue;
    std::function<void(TktStyleResourceAnimation&)> OnProcess;
    std::function<void(TktStyleResourceAnimation&)> OnFinish;
    // The animations of one control: applying one clears the others' last side.
    std::shared_ptr<std::vector<TktStyleResourceAnimation*>> Group;

    void Start();
    bool Running() const { return FRunning; }
    // Applies the frame at normalised time T (0 start, 1 stop; reversed with Inverse).
    void Process(double T);
    // Seconds since Start; the last frame ends the run.
    void Tick(double Seconds);
    void Stop();
    void DoDefaultAction();
    void DoUpdateAction();
    // Starts (or starts inverted) when the trigger texts hold for the states Property answers.
    using TStateOf = std::function<bool(std::u16string_view Name, bool& Value)>;
    void StartTrigger(const TStateOf& Property);
    TktAniType AniType() const { return FType; }
    // Decides what the sides animate: pictures when either side names one, else colours.
    bool PrepareAniType();
    TktAnimationDesignator LastAction() const { return FLastAction; }
    TAlphaColor LastColor() const { return FLastColor; }

    // The channel formula: T = 0 gives Start, T = 1 gives Stop.
    static TAlphaColor Interpolate(TAlphaColor Start, TAlphaColor Stop, double T);
    // The opacities of a picture frame at normalised time T.
    static TktPictureFrame PictureFrame(const std::u16string& Start, const std::u16string& Stop, double T,
                                        bool Inverse, bool Blend);
    // Eases normalised time.
    static double Ease(double T, TktInterpolationType Interpolation, TktAnimationType Type);
    // Whether every "Name=true|false" of Text (joined by ";") holds; an empty text never does.
    static bool TriggerMatches(std::u16string_view Text, const TStateOf& Property);

protected:
    virtual void FirstFrame();
    virtual void ProcessAnimation(double T);
    virtual void DoFinish();

private:
    void LoadValues();
    bool ApplySide(TktAnimationDesignator Side);
    bool ApplyColor(TktAnimationDesignator Side);
    bool ApplyBitmap(TktAnimationDesignator Side);
    void SetLastAction(TktAnimationDesignator Side);
    void Apply(TAlphaColor Color);

    TAlphaColor FStartColor = 0, FStopColor = 0;
    TktAnimationDesignator FLastAction = TktAnimationDesignator::adNone;
    TAlphaColor FLastColor = 0;
    std::u16string FStartPicture, FStopPicture;
    TktAniType FType = TktAniType::None;
    bool FRunning = false;
    bool FFirstFrame = false;
    bool FLoaded = false;
    int32_t FInterfaceColorChangedId = 0;
};
