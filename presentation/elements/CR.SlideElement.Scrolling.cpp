// Scrolling text: a text element runs its lines across the output like a ticker, or shows each
// line still and slides the next one up. The element keeps the phase, the clock and the reached
// positions; the text's painter runs the step on every paint.
#include "base/core/KT.HighResTimer.h"
#include "graphics/context/KT.ContextDims.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ResourceDataPainting.h"
#include "presentation/elements/CR.SlideElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The sine ease-out applied four times: a fast start that settles softly; 1 from 1 on.
double SineEaseOut(double X) {
    // The exact 1 matters, because ScrollVPos compares the result with 1 to end the slide. The
    // curve is steep at first: 0.5 becomes 0.707, 0.896, 0.987 and at last 0.9998.
    if (X >= 1)
        return 1;
    for (int i = 0; i < 4; ++i)
        X = std::sin(X * std::numbers::pi / 2);
    return X;
}

constexpr double VertSlideMs = 3200;
constexpr uint8_t TstNone = 0, TstStatic = 1, TstScrolling = 2;

} // namespace

int64_t IktElementHost::TickMilliseconds() {
    return GetHighResTickCountUS() / 1000;
}

int64_t TktSlideElement::NowMilliseconds() const {
    IktElementHost* host = Host();
    return host ? host->TickMilliseconds() : GetHighResTickCountUS() / 1000;
}

namespace {

// Time kept from earlier runs plus the run in progress: 2000 ms kept and a run begun 500 ms ago
// give 2500. Once stopped, the kept time alone counts.
int64_t Elapsed(const TktSlideElement& E) {
    return E.FScrollElapsed + (E.FScrolling ? E.NowMilliseconds() - E.FScrollStarted : 0);
}

} // namespace

bool TktSlideElement::Scrolling() const {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    return FScrolling;
}

void TktSlideElement::SetScrolling(bool Value) {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    // Starting a clock that already runs must not move FScrollStarted, or the time since the first
    // start would be lost.
    if (Value == FScrolling)
        return;
    // The clock continues from its elapsed time, or stops keeping it.
    if (Value)
        FScrollStarted = NowMilliseconds();
    else
        FScrollElapsed += NowMilliseconds() - FScrollStarted;
    FScrolling = Value;
}

void TktSlideElement::SetScrollDir(TktScrollDir Value) {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    // Setting the current phase again is ignored, so a caller that wants to restart it goes
    // through sdNone first.
    if (Value == FScrollDir)
        return;
    FScrollDir = Value;
    FScrollPosOffset = 0;
    FLastScrollPos = 0;
    // The new phase starts at zero with its clock stopped; it moves once SetScrolling(true) is
    // called.
    FScrolling = false;
    FScrollElapsed = 0;
    FScrollStarted = 0;
    if (Value != TktScrollDir::sdNone)
        SetScrollCompleted(false);
}

bool TktSlideElement::ScrollCompleted() const {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    return FScrollCompleted;
}

void TktSlideElement::SetScrollCompleted(bool Value) {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    if (Value == FScrollCompleted)
        return;
    FScrollCompleted = Value;
    // SetScrolling takes FScrollingLock again while it is held here, so the lock has to be
    // re-entrant.
    if (Value)
        SetScrolling(false);
}

int32_t TktSlideElement::ScrollSpeed() const {
    IktElementHost* host = Host();
    int32_t speed;
    if (Fuid == u"MESSAGE_ALERT" && host) {
        speed = host->MessageScrollSpeed();
        // A changed speed continues from where the text is.
        if (speed != FLastScrollSpeed && FLastScrollSpeed != -1)
            RestartScrollTiming();
    } else {
        speed =
            static_cast<int32_t>(GetStylePropertyValue(u"Text_Format", u"ScrollSpeed", TVariant(50)).VInt());
    }
    // The raw value is remembered, since the comparison above is made with the raw value too.
    FLastScrollSpeed = speed;
    // Beyond 100 the period would reach zero or below and the text never leave: clamp.
    return std::clamp(speed, 0, 100);
}

void TktSlideElement::SetScrollSpeed(int32_t Value) {
    IktElementHost* host = Host();
    if (Fuid == u"MESSAGE_ALERT" && host)
        host->SetMessageScrollSpeed(Value);
    else
        SetStylePropertyValue(u"Text_Format", u"ScrollSpeed", TktFieldType::Int, TVariant(Value));
}

void TktSlideElement::RestartScrollTiming() const {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    // Banks the last reported position and counts time from zero, so a new speed applies to the
    // distance still to come. Otherwise the whole elapsed time would be rescaled and the text
    // would jump.
    FScrollPosOffset = FLastScrollPos;
    FScrollElapsed = 0;
    FScrollStarted = NowMilliseconds();
}

float TktSlideElement::ScrollPos() const {
    // Read before the offset below, because a changed speed makes ScrollSpeed move
    // FScrollPosOffset.
    const int32_t speed = ScrollSpeed();
    // Milliseconds to cross one output width: 15000 at speed 0, 8000 at 50, 1000 at 100. At speed
    // 50 and a width of 1920, 4000 ms give position 960.
    const double period = 15000 - (speed / 100.0) * 14000;
    float width = 0;
    if (IktElementHost* host = Host()) {
        const TPointF size = host->OutputSize();
        width = FirstAspectSliceRect(TRectF{0, 0, size.X, size.Y}).Width();
    }
    // An output of no size would never let the text leave: one screen of the slide instead.
    if (width <= 0)
        width = std::max(ScreenDims().Width, 1.0f);
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    const float position =
        FScrollPosOffset +
        static_cast<float>(std::nearbyint(width * static_cast<double>(Elapsed(*this)) / period));
    FLastScrollPos = position;
    return position;
}

float TktSlideElement::ScrollVPos() const {
    if (ScrollDir() != TktScrollDir::sdVert)
        return ScrollVOffset();
    const double p = std::min(1.0, SineEaseOut(static_cast<double>(Elapsed(*this)) / VertSlideMs));
    const float h = ScreenDims().Height;
    // Reading the position also ends the slide, so ScrollingStep calls this before it tests
    // ScrollCompleted.
    if (p == 1)
        const_cast<TktSlideElement*>(this)->SetScrollCompleted(true);
    // ScrollingStep has already raised the offset by one height, so the slide starts one height
    // back: with both at 1080 it runs from 0 to 1080.
    return h * static_cast<float>(p) + ScrollVOffset() - h;
}

void TktSlideElement::ScrollingStep(TktVectorRectF& R, TktResourceDataPainting& Data) {
    if (FWantMessageTimer && Data.TextChanged())
        StartMessageTimer();
    const uint8_t scrolling = Data.TextScrollingOrd();
    if (scrolling == TstNone) {
        if (HasPainters())
            R.Offset(ForegroundPainter().TextOffset());
        return;
    }
    const TktScrollDir phase = ScrollDir();
    const bool restart = (FWantTextChanged && Data.TextChanged()) || (!FWantTextChanged && FMessageChanged);
    // A vertical slide is not cut short; the change flags stay set, and the restart follows when
    // the slide is over.
    if (restart && phase != TktScrollDir::sdVert) {
        SetScrollVOffset(0);
        SetScrollDir(TktScrollDir::sdNone);
        SetScrollDir(scrolling == TstScrolling ? TktScrollDir::sdHorz : TktScrollDir::sdStatic);
        FMessageChanged = false;
        FWantTextChanged = false;
        Data.SetTextChanged(false);
    }
    IktElementHost* host = Host();
    const float v = ScrollVPos();
    R.Offset(0, host && host->MessageAlertLocation() != 0 ? -v : v);
    std::shared_ptr<IktContext> context = Context();
    const float s = context ? context->Dims()->ScreenWidth() : ScreenDims().Width;

    const TktScrollDir current = ScrollDir();
    if (current == TktScrollDir::sdHorz) {
        // The text enters at the right edge and has left when its right end is below 0: on a
        // screen of 1920, a text 600 wide is done past position 2520.
        R.Left = s - ScrollPos();
        if (R.Left + R.Width < 0 && !FMessageChanged)
            SetScrollCompleted(true);
    } else if (current == TktScrollDir::sdStatic) {
        // A still line uses the position as a mere timer and stays until it exceeds one screen
        // width.
        if (ScrollPos() > s && !FMessageChanged)
            SetScrollCompleted(true);
    }

    if (ScrollCompleted()) {
        if (current == TktScrollDir::sdVert) {
            SetScrollDir(scrolling == TstStatic ? TktScrollDir::sdStatic : TktScrollDir::sdHorz);
            SetScrolling(true);
        } else if (current == TktScrollDir::sdHorz || current == TktScrollDir::sdStatic) {
            const float h = ScreenDims().Height;
            const int32_t lines = Data.VisibleLineCount();
            // Compares with the offset of the last line: 3 lines of height 1080 move on at 0 and
            // 1080 and stop at 2160.
            if (h * static_cast<float>(lines - 1) > ScrollVOffset()) {
                SetScrollVOffset(ScrollVOffset() + h);
                if (phase == TktScrollDir::sdStatic) {
                    SetScrollDir(TktScrollDir::sdVert);
                } else {
                    SetScrollDir(TktScrollDir::sdNone);
                    SetScrollDir(TktScrollDir::sdHorz);
                }
                SetScrolling(true);
            } else {
                // The completed flag stays set, so the branch below does not start the clock
                // again; a text change does.
                SetScrolling(false);
            }
        }
    } else if (!Scrolling() && !FMessageTransitioning && ScrollDir() != TktScrollDir::sdNone) {
        SetScrolling(true);
    }
}
