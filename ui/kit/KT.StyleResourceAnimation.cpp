/*
 * Turns two style resources, a start and a stop side, into colours or picture frames handed to
 * callbacks as time advances. Start loads both sides and applies the frame at 0; Tick then maps
 * seconds to normalised time and calls Process, which eases it, flips it for an inverse run and
 * hands it to ProcessAnimation. Each frame records the side the run heads for, and DoUpdateAction
 * goes by that record after an interface colour switch. DoDefaultAction must have run before an
 * idle animation reacts to such a switch.
 */
#include "ui/kit/KT.StyleResourceAnimation.h"

#include "ui/kit/KT.InterfaceColor.h"

#include <algorithm>
#include <cmath>

TktStyleResourceAnimation::TktStyleResourceAnimation() {
    FInterfaceColorChangedId = TktInterfaceColorChangedMessage::Subscribe([this] { DoUpdateAction(); });
}

TktStyleResourceAnimation::~TktStyleResourceAnimation() {
    TktInterfaceColorChangedMessage::Unsubscribe(FInterfaceColorChangedId);
    // The group holds plain pointers and SetLastAction writes through them, so a destroyed member
    // must not stay in the list.
    if (Group)
        std::erase(*Group, this);
}

TAlphaColor TktStyleResourceAnimation::Interpolate(TAlphaColor Start, TAlphaColor Stop, double T) {
    // The weight is the start side's share out of 255. At T = 0.5 it is 128, so a channel going
    // from 0 to 255 gets 255 + ((128 * -255) >> 8) = 127; the shift rounds negative products down.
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

double TktStyleResourceAnimation::Ease(double T, TktInterpolationType Interpolation, TktAnimationType Type) {
    T = std::clamp(T, 0.0, 1.0);
    const auto in = [Interpolation](double X) {
        switch (Interpolation) {
        case TktInterpolationType::Quadratic:
            return X * X;
        case TktInterpolationType::Cubic:
            return X * X * X;
        case TktInterpolationType::Sinusoidal:
            return 1 - std::cos(X * M_PI / 2);
        default:
            return X;
        }
    };
    switch (Type) {
    case TktAnimationType::Out:
        // Out plays the In curve backwards: Quadratic at 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
        // InOut joins two half-size curves, giving 0.125 there and 0.5 in the middle.
        return 1 - in(1 - T);
    case TktAnimationType::InOut:
        return T < 0.5 ? in(T * 2) / 2 : 1 - in((1 - T) * 2) / 2;
    default:
        return in(T);
    }
}

TktPictureFrame TktStyleResourceAnimation::PictureFrame(const std::u16string& Start,
                                                        const std::u16string& Stop, double T, bool Inverse,
                                                        bool Blend) {
    TktPictureFrame frame;
    if (!Inverse) {
        // Without Blend the outgoing picture is opaque up to 0.9 and then drops to 0: at T = 0.95
        // it has opacity 0.5 and the incoming one 0.95.
        frame = {Start, Stop, Blend ? 1 - T : (T < 0.9 ? 1 : (1 - T) * 10), T};
    } else {
        // An inverse run is handed T falling from 1 to 0, so the same drop comes in its last
        // tenth, below 0.1.
        frame = {Stop, Start, Blend ? T : (T > 0.1 ? 1 : T * 10), 1 - T};
    }
    return frame;
}

bool TktStyleResourceAnimation::TriggerMatches(std::u16string_view Text, const TStateOf& Property) {
    if (Text.empty())
        return false;
    size_t start = 0;
    while (start <= Text.size()) {
        const size_t end = std::min(Text.find(u';', start), Text.size());
        const std::u16string_view pair = Text.substr(start, end - start);
        const size_t eq = pair.find(u'=');
        // Names and values are compared as written, without trimming, and a trailing ";" leaves an
        // empty pair that fails the whole text.
        if (eq == std::u16string_view::npos)
            return false;
        const std::u16string_view value = pair.substr(eq + 1);
        bool actual = false;
        if ((value != u"true" && value != u"false") || !Property(pair.substr(0, eq), actual) ||
            actual != (value == u"true"))
            return false;
        start = end + 1;
    }
    return true;
}

bool TktStyleResourceAnimation::PrepareAniType() {
    FType = TktAniType::None;
    if (!StartValue.PictureName().empty() || !StopValue.PictureName().empty())
        FType = TktAniType::Bitmap;
    else if (StartValue.Brush() || StopValue.Brush())
        FType = TktAniType::Color;
    return FType != TktAniType::None;
}

void TktStyleResourceAnimation::LoadValues() {
    PrepareAniType();
    FStartColor = StartValue.Color();
    FStopColor = StopValue.Color();
    FStartPicture = StartValue.PictureName();
    FStopPicture = StopValue.PictureName();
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
    return FType == TktAniType::Bitmap ? ApplyBitmap(Side) : ApplyColor(Side);
}

bool TktStyleResourceAnimation::ApplyColor(TktAnimationDesignator Side) {
    TktStyleResource& value = Side == TktAnimationDesignator::adSrc ? StartValue : StopValue;
    if (!value.StyleResourceItem())
        return false; // no colour on that side
    Apply(value.Color());
    SetLastAction(Side);
    return true;
}

bool TktStyleResourceAnimation::ApplyBitmap(TktAnimationDesignator Side) {
    // These names are copies made by LoadValues, so callers load first.
    const std::u16string& picture = Side == TktAnimationDesignator::adSrc ? FStartPicture : FStopPicture;
    if (picture.empty())
        return false;
    if (OnApplyPicture)
        OnApplyPicture({picture, {}, 1, 0});
    SetLastAction(Side);
    return true;
}

void TktStyleResourceAnimation::Start() {
    // Loading comes before Process(0): FirstFrame, run inside it, may overwrite one loaded colour
    // with the property's current value.
    LoadValues();
    FRunning = true;
    FFirstFrame = true;
    Process(0);
}

void TktStyleResourceAnimation::Stop() {
    FRunning = false;
}

void TktStyleResourceAnimation::StartTrigger(const TStateOf& Property) {
    // Trigger wins when both texts hold; when neither does, a run in progress goes on.
    if (TriggerMatches(Trigger, Property)) {
        Inverse = false;
        Start();
    } else if (TriggerMatches(TriggerInverse, Property)) {
        Inverse = true;
        Start();
    }
}

void TktStyleResourceAnimation::FirstFrame() {
    if (!StartFromCurrent || !CurrentValue || FType != TktAniType::Color)
        return;
    (Inverse ? FStopColor : FStartColor) = CurrentValue();
}

void TktStyleResourceAnimation::Process(double T) {
    if (FFirstFrame) {
        FFirstFrame = false;
        FirstFrame();
    }
    const double eased = Ease(T, Interpolation, AnimationType);
    ProcessAnimation(Inverse ? 1 - eased : eased);
    if (OnProcess)
        OnProcess(*this);
}

void TktStyleResourceAnimation::ProcessAnimation(double T) {
    if (FType == TktAniType::Bitmap) {
        if (OnApplyPicture)
            OnApplyPicture(PictureFrame(FStartPicture, FStopPicture, T, Inverse, Blend));
    } else {
        Apply(Interpolate(FStartColor, FStopColor, T));
    }
    SetLastAction(Inverse ? TktAnimationDesignator::adSrc : TktAnimationDesignator::adDst);
}

void TktStyleResourceAnimation::DoFinish() {
    // Cleared before OnFinish, so that a handler may call Start and the new run stays active.
    FRunning = false;
    if (OnFinish)
        OnFinish(*this);
}

void TktStyleResourceAnimation::Tick(double Seconds) {
    if (!FRunning)
        return;
    // With Duration 0.2 and AutoReverse, 0.3 seconds give t = 1.5, the frame at 0.5 on the way
    // back. A zero Duration jumps straight to the last frame.
    const double t = Duration > 0 ? Seconds / Duration : (AutoReverse ? 2 : 1);
    // With AutoReverse the run goes to its end and back, taking twice as long.
    const double end = AutoReverse ? 2 : 1;
    const double clamped = std::min(t, end);
    Process(clamped <= 1 ? clamped : 2 - clamped);
    if (t >= end)
        DoFinish();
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
    // When the last side has no resource any more, the other one stands in. A stop side standing
    // in for the start is recorded as adNone, so later switches leave an idle animation alone
    // until it applies a side again.
    if (FLastAction == TktAnimationDesignator::adDst)
        ApplySide(TktAnimationDesignator::adSrc);
    else if (ApplySide(TktAnimationDesignator::adDst))
        FLastAction = TktAnimationDesignator::adNone;
}
