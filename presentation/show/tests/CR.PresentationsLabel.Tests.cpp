// Jumping to a slide by typing a label key, digits and Enter, on a fake tick clock.
#include "base/test/KT.ServiceScope.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.PresentationsLabel.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/tests/CR.SongTestSlides.h"
#include "richtext/song/KT.SongLabels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace songtest;

namespace {

constexpr uint16_t Enter = 13;

struct TLabelFixture {
    // Declared before LabelScope, which is initialised from it; members are built in this order
    // and destroyed in reverse.
    std::shared_ptr<TcrLabelInfos> Labels = std::make_shared<TcrLabelInfos>();
    TServiceScope<TcrLabelInfos> LabelScope{Labels};
    TktShowController Controller;
    TktPresentation* P = Controller.PresentationList().CreatePresentation(TPresentationKind::Song);
    // Carries the typed label key and digits from one key to the next, so a sequence has to run on
    // one fixture.
    TcrLabelKeyDownData State;
    uint32_t Now = 100000;

    TLabelFixture() { AddDefaultLabelInfos(*Labels); }

    // One key: a character ('\r' is Enter), typed Delay ms after the one before. The key's result
    // and the slide number asked for.
    std::pair<bool, int32_t> Type(char16_t C, uint32_t Delay = 500, uint8_t Shift = 0) {
        // The clock moves before the key is handled, so the lambda below reports the time of this
        // key. The unsigned sum may wrap, which the time-out test relies on.
        Now += Delay;
        uint16_t key = C == u'\r' ? Enter : 0;
        char16_t keyChar = C == u'\r' ? 0 : C;
        // A start value that no test expects: -1 is the answer for nothing asked, so a -2 in a
        // result means the call never set the number.
        int32_t slideNo = -2;
        const bool taken = JumpToSlideByLabel(key, keyChar, Shift, P, State, slideNo, [this] { return Now; });
        if (taken && C == u'\r') {
            EXPECT_EQ(key, 0) << "a taken Enter is consumed";
        }
        return {taken, slideNo};
    }
    // Every key of Keys; the result of the last.
    std::pair<bool, int32_t> TypeAll(std::u16string_view Keys, uint32_t Delay = 500) {
        // Only the last key's result is returned, so a case such as "v2\r" checks what Enter
        // gives; an empty string would return {false, -2}.
        std::pair<bool, int32_t> last{false, -2};
        for (char16_t c : Keys)
            last = Type(c, Delay);
        return last;
    }
};

// Verse 1, Chorus (hidden), Verse 2, Verse 3 (repeat), a slide without label, Bridge.
void AddSong(TktPresentation* P) {
    // Slide numbers in the tests are 1-based positions in this order, hidden and unlabelled slides
    // included: Verse 1 is 1, Chorus 2, Verse 2 is 3, Verse 3 is 4 and Bridge 6.
    AddSongSlide(P, u"", {u"#Verse 1", u"Amazing grace"});
    AddSongSlide(P, u"", {u"#Chorus", u"My chains are gone"})->SetHidden(true);
    AddSongSlide(P, u"", {u"#  Verse 2  ", u"Twas grace"});
    AddSongSlide(P, u"", {u"#Verse 3 (repeat)", u"Through many dangers"});
    // Has no leading '#', so "v4" finds no fourth verse and falls back to slide 1.
    AddSongSlide(P, u"", {u"Verse 4", u"not a label paragraph"});
    AddSongSlide(P, u"", {u"#Bridge", u"The earth shall soon"});
}

} // namespace

TEST(CRPresentationsLabel, KeySequencesAskForTheirSlide) {
    struct TCase {
        const char* Name;
        std::u16string Keys; // '\r' is Enter
        bool Taken;
        int32_t SlideNo;
    };
    // A plain number is not checked against the slide count: "12" asks for 12 although the song
    // has six slides. Eleven nines end as 999999999, so the number stops growing at nine digits.
    const TCase cases[] = {
        {"label and number", u"v2\r", true, 3},
        {"a slide after a hidden one keeps its position", u"c\r", true, 2},
        {"digit after label keeps the label; brackets ignored", u"v3\r", true, 4},
        {"no such verse: the first verse", u"v9\r", true, 1},
        {"label without number: the first of it", u"v\r", true, 1},
        {"body text is no label", u"v4\r", true, 1},
        {"a label with two keys", u"b\r", true, 6},
        {"digits alone: a slide number", u"12\r", true, 12},
        {"0 is the chorus", u"0\r", true, 2},
        {"a label key drops the digits before it", u"3v\r", true, 1},
        {"Enter alone is not taken", u"\r", false, -1},
        {"a key of no label is not taken", u"x", false, -1},
        {"a label key is taken, nothing asked yet", u"v", true, -1},
        {"a digit is taken, nothing asked yet", u"7", true, -1},
        {"a number past the 32-bit range stops growing", u"99999999999\r", true, 999999999},
        {"leading zero", u"012\r", true, 12},
    };
    for (const TCase& c : cases) {
        // A fresh fixture for each case, so neither typed keys nor the clock carry over.
        TLabelFixture f;
        AddSong(f.P);
        EXPECT_EQ(f.TypeAll(c.Keys), std::make_pair(c.Taken, c.SlideNo)) << c.Name;
    }
}

TEST(CRPresentationsLabel, DigitsMoreThanSixSecondsApartStartANewNumber) {
    struct TCase {
        uint32_t Start, Pause;
        int32_t SlideNo;
    };
    // Exactly 6000 ms still joins "1" and "2" to 12; one more millisecond leaves only 2.
    // 0xFFFFF000 lies 4096 ms before the wrap: a pause of 0x1100 (4352 ms) ends at tick 0x100 and
    // still joins, while 0x2000 (8192 ms) is too long. With 16 ms the clock has not wrapped, but
    // start plus 6000 has, so comparing against a stored end time would wrongly split the digits.
    const TCase cases[] = {
        {100000, 6000, 12},
        {100000, 6001, 2},
        // The tick count wraps between the digits, or the time-out lies past the wrap.
        {0xFFFFF000u, 0x1100, 12},
        {0xFFFFF000u, 0x2000, 2},
        {0xFFFFF000u, 16, 12},
    };
    for (const TCase& c : cases) {
        TLabelFixture f;
        f.Now = c.Start;
        // No delay, so the first digit falls exactly on Start.
        f.Type(u'1', 0);
        f.Type(u'2', c.Pause);
        EXPECT_EQ(f.Type(u'\r').second, c.SlideNo) << c.Start << " + " << c.Pause;
    }
}

TEST(CRPresentationsLabel, EnterEndsTheTypingAndModifiersChangeTheKey) {
    TLabelFixture f;
    AddSong(f.P);
    EXPECT_EQ(f.TypeAll(u"v2\r"), std::make_pair(true, 3));
    // Enter clears both parts of the state, which is why a second Enter directly after it is not
    // taken.
    EXPECT_EQ(f.State.TypedSlideShortCut, 0);
    EXPECT_EQ(f.State.TypedSlideNo, u"");
    EXPECT_EQ(f.Type(u'\r'), std::make_pair(false, -1));
    // Shift+V is not the verse key.
    EXPECT_EQ(f.Type(u'V', 500, ssShift), std::make_pair(false, -1));
    EXPECT_EQ(f.State.TypedSlideShortCut, 0);
}

TEST(CRPresentationsLabel, ChorusWithoutAChorusSlideAsksForSlideZero) {
    TLabelFixture f;
    AddSongSlide(f.P, u"", {u"#Verse 1", u"a"});
    // The key is still taken when there is no chorus; the answer is 0 rather than -1.
    EXPECT_EQ(f.TypeAll(u"0\r"), std::make_pair(true, 0));
    // Without label infos there is no chorus key either.
    TServiceScope<TcrLabelInfos> none(nullptr);
    EXPECT_EQ(f.TypeAll(u"0\r"), std::make_pair(true, 0));
    // With no label infos "v" matches nothing and leaves no state behind, so the Enter after it is
    // not taken either.
    EXPECT_EQ(f.TypeAll(u"v\r"), std::make_pair(false, -1));
}

TEST(CRPresentationsLabel, FindSlideByLabel) {
    TLabelFixture f;
    AddSong(f.P);
    const TShortCut verse = 86;
    EXPECT_EQ(FindSlideByLabel(f.P, verse, u"2", false), 3);
    // The last argument decides whether a missing number is accepted: with false an empty number
    // finds nothing, with true it gives the first slide of that label.
    EXPECT_EQ(FindSlideByLabel(f.P, verse, u"", false), -1);
    EXPECT_EQ(FindSlideByLabel(f.P, verse, u"", true), 1);
    EXPECT_EQ(FindSlideByLabel(f.P, 110, u"", true), 6); // second shortcut of Bridge's list
    // Modifiers are part of the shortcut, so Ctrl with the verse key matches no label. A zero
    // shortcut and a null presentation also give -1.
    EXPECT_EQ(FindSlideByLabel(f.P, scCtrl | verse, u"", true), -1);
    EXPECT_EQ(FindSlideByLabel(f.P, 0, u"", true), -1);
    EXPECT_EQ(FindSlideByLabel(nullptr, verse, u"1", false), -1);
    // Only the presentation's content element carries the label.
    TktPresentation* other =
        f.Controller.PresentationList().CreatePresentation(TPresentationKind::Presentation);
    AddSongSlide(other, u"", {u"#Verse 1"});
    EXPECT_EQ(FindSlideByLabel(other, verse, u"", true), -1);
}
