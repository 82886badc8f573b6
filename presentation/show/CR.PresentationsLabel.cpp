/*
 * Turns successive key presses into a slide number. JumpToSlideByLabel gathers a label shortcut
 * and digits in the caller's State, then resolves them on Enter, either by searching the slides
 * with FindSlideByLabel or by converting the digits directly. The search holds the presentation's
 * lock throughout and locks each text resource only while its heading is read. Since State carries
 * the entry from call to call, a control must pass the same object for each key.
 */
#include "presentation/show/CR.PresentationsLabel.h"

#include "base/core/KT.Str.h"
#include "base/core/KT.Types.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.Slide.h"
#include "richtext/song/KT.AdvEditRTFSong.h"
#include "richtext/song/KT.SongLabels.h"

#include <limits>

namespace {

class TLabelListLock {
public:
    explicit TLabelListLock(TcrLabelInfos& L) : FL(L) { FL.LockList(); }
    ~TLabelListLock() { FL.UnLockList(); }
    TLabelListLock(const TLabelListLock&) = delete;
    TLabelListLock& operator=(const TLabelListLock&) = delete;

private:
    TcrLabelInfos& FL;
};

class TResourceLock {
public:
    explicit TResourceLock(TktShowResource& R) : FR(R) { FR.Lock(); }
    ~TResourceLock() { FR.UnLock(); }
    TResourceLock(const TResourceLock&) = delete;
    TResourceLock& operator=(const TResourceLock&) = delete;

private:
    TktShowResource& FR;
};

bool LabelHasShortCut(TShortCut ShortCut) {
    const auto labels = GlobalLabelInfos();
    if (!labels)
        return false;
    // Declared after labels, so the list is unlocked, even on the early return, before that handle
    // goes away.
    TLabelListLock lock(*labels);
    for (const auto& [name, info] : labels->ToArray(TcrLabelInfoSortFlag::lisfNone))
        if (HotKeyInList(ShortCut, info->ShortCut))
            return true;
    return false;
}

// Digits only; a number past the 32-bit range is no slide number.
bool IsSlideNumber(std::u16string_view Digits) {
    if (Digits.empty())
        return false;
    int64_t value = 0;
    for (char16_t c : Digits) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        // Testing after each digit keeps the 64-bit value from overflowing however long the text
        // is: 2147483647 passes, 2147483648 is refused.
        if (value > std::numeric_limits<int32_t>::max())
            return false;
    }
    return true;
}

// Needs text that IsSlideNumber accepted, as nothing here guards against overflow; "007" gives 7.
int32_t SlideNumber(std::u16string_view Digits) {
    int32_t value = 0;
    for (char16_t c : Digits)
        value = value * 10 + (c - u'0');
    return value;
}

// The tick can stay as it is, because with no digits stored its age makes no difference.
void ClearTyping(TcrLabelKeyDownData& State) {
    State.TypedSlideShortCut = 0;
    State.TypedSlideNo.clear();
}

std::u16string SongLabel(TktTextResource& Resource) {
    TResourceLock lock(Resource);
    return GetParagraphsText(Resource.Text(), SongHeadingTemplateStyle, false);
}

} // namespace

int32_t FindSlideByLabel(TktPresentation* Presentation, TShortCut ShortCut, std::u16string_view Number,
                         bool AnyNumber) {
    // Lists never hold the empty shortcut: a label without a key is never jumped to.
    if (!Presentation || ShortCut == 0)
        return -1;
    TScopedLock<TktPresentation> lock(*Presentation);
    const std::u16string contentUID = Presentation->ContentUID();
    const int32_t count = Presentation->SlideCount();
    for (int32_t i = 0; i < count; ++i) {
        TktTextResource* resource = Presentation->GetSlide(i)->GetTextResource(contentUID);
        if (!resource)
            continue;
        std::u16string shortCuts, number;
        if (!SplitSlideLabel(SongLabel(*resource), shortCuts, number, false))
            continue;
        if (HotKeyInList(ShortCut, shortCuts) &&
            (AnyNumber || KTStr::Same(number, Number, TStrFold::Unicode)))
            return i + 1;
    }
    return -1;
}

bool JumpToSlideByLabel(uint16_t& Key, char16_t& KeyChar, uint8_t Shift, TktPresentation* Presentation,
                        TcrLabelKeyDownData& State, int32_t& SlideNo, const TcrLabelTickSource& Ticks) {
    SlideNo = -1;
    const auto now = [&Ticks] { return Ticks ? Ticks() : GetTickCount(); };
    const TShortCut shortCut = KeyToShortCut(Key, KeyChar, Shift);
    // Tested before the digits, so a digit key that is itself a label's shortcut selects the
    // label. A new label also discards digits typed earlier.
    if (LabelHasShortCut(shortCut)) {
        State.TypedSlideShortCut = shortCut;
        State.TypedSlideNo.clear();
        State.TypedSlideTick = now();
        return true;
    }
    if (KeyChar >= u'0' && KeyChar <= u'9') {
        const uint32_t tick = now();
        // Unsigned difference: right across the tick count's wrap.
        std::u16string candidate =
            tick - State.TypedSlideTick <= LabelDigitTimeoutMS ? State.TypedSlideNo : u"";
        // After "1", a "2" within 6000 ms makes "12"; at 6001 ms it makes "2". Only the digits
        // expire, a label typed before them stays.
        candidate += KeyChar;
        State.TypedSlideTick = tick;
        // A digit that would push the number out of range is swallowed and the earlier number
        // kept, though the timeout has been restarted.
        if (IsSlideNumber(candidate))
            State.TypedSlideNo = std::move(candidate);
        return true;
    }
    if (Key != 13)
        return false;
    if (State.TypedSlideShortCut != 0) {
        SlideNo = FindSlideByLabel(Presentation, State.TypedSlideShortCut, State.TypedSlideNo, false);
        // When no slide has that label and number, the first slide with the label is used,
        // whatever its number.
        if (SlideNo == -1)
            SlideNo = FindSlideByLabel(Presentation, State.TypedSlideShortCut, u"", true);
    } else {
        // Enter with nothing typed is not taken, so Key stays 13 for the caller.
        if (State.TypedSlideNo.empty())
            return false;
        if (State.TypedSlideNo == u"0") {
            const auto labels = GlobalLabelInfos();
            // Without labels or a chorus shortcut the 0 passed makes the search return -1, and "0"
            // is then converted to slide number 0 below.
            SlideNo = FindSlideByLabel(Presentation, labels ? labels->ChorusShortCut() : 0, u"", true);
        }
        if (SlideNo == -1) {
            if (State.TypedSlideNo.empty() || State.TypedSlideNo == u".") {
                ClearTyping(State);
                return false;
            }
            SlideNo = SlideNumber(State.TypedSlideNo);
        }
    }
    // Enter ends the entry even when the label search found nothing; the result is then true with
    // SlideNo at -1.
    ClearTyping(State);
    Key = 0;
    return true;
}
