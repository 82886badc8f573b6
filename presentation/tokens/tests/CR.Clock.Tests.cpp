// The service clock: drift-corrected now, weekly intervals, countdown texts, and the intervals
// stored in the profile and reloaded when another process changes them.
#include "presentation/tokens/CR.Clock.h"

#include "base/core/KT.Instant.h"
#include "base/test/KT.TimeZoneScope.h"
#include "data/models/ServiceIntervals_Model.h"
#include "presentation/tokens/tests/CR.TokensTestSupport.h"

#include <gtest/gtest.h>

using namespace KTClock;

namespace {

// Shows minutes only, so seconds never take part in a comparison made through this text.
std::u16string Text(TDateTime Value) {
    return FormatDateTime(u"yyyy-mm-dd hh:nn", Value);
}

// The intervals are read between LockServiceIntervals and its unlock, and the text is returned as
// a copy that stays valid afterwards. The order of the list is part of the text, so comparisons
// check it too.
std::u16string Intervals(TcrClock& Clock) {
    std::u16string text;
    for (const auto& interval : Clock.LockServiceIntervals())
        text += Text(interval->StartTime) + u" - " + Text(interval->EndTime) + u"; ";
    Clock.UnLockServiceIntervals();
    return text;
}

// Days run from 1, Monday 2000-01-10, to 7, Sunday 2000-01-16.
TDateTime Fixed(int32_t Day, uint16_t H, uint16_t N) {
    return TcrClock::EncodeFixedDayOfWeek(Day, EncodeTime(H, N, 0, 0));
}

} // namespace

TEST(CRClock, EncodeFixedDayOfWeekPutsTheTimeOfDayIntoTheFixedWeek) {
    // The date given is dropped: 2024-03-03 is a Sunday, yet day 1 puts its 09:30 on Monday
    // 2000-01-10. A bare time of day works as well.
    EXPECT_EQ(Text(TcrClock::EncodeFixedDayOfWeek(1, DT(2024, 3, 3, 9, 30))), u"2000-01-10 09:30");
    EXPECT_EQ(Text(TcrClock::EncodeFixedDayOfWeek(7, EncodeTime(18, 0, 0, 0))), u"2000-01-16 18:00");
    EXPECT_EQ(IsoDayOfWeek(EncodeDate(2000, 1, 10)), 1);
    EXPECT_EQ(IsoDayOfWeek(EncodeDate(2024, 5, 5)), 7);
}

// Real dates are reduced to weekday and time. Sunday 22:00 to Monday 01:00 ends on 2000-01-17, one
// day past the fixed week. When the end lies before the start, as in the other two cases, the
// interval is kept with no length, ending where it starts.
TEST(CRClock, IntervalsAreNormalisedIntoTheFixedWeek) {
    struct TCase {
        const char* Name;
        TDateTime Start, End;
        const char16_t* Stored;
    } cases[] = {
        {"Sunday night into Monday", DT(2024, 5, 5, 22, 0), DT(2024, 5, 6, 1, 0),
         u"2000-01-16 22:00 - 2000-01-17 01:00; "},
        {"start after end before weekdays count", Fixed(7, 22, 0), Fixed(1, 1, 0),
         u"2000-01-16 22:00 - 2000-01-16 22:00; "},
        {"end before start on one weekday", DT(2024, 5, 5, 12, 0), DT(2024, 5, 5, 10, 0),
         u"2000-01-16 12:00 - 2000-01-16 12:00; "},
    };
    for (const auto& c : cases) {
        // A new clock for each case, so that intervals of earlier cases cannot cause a refusal.
        TcrClock clock;
        EXPECT_TRUE(clock.AddServiceInterval(c.Start, c.End)) << c.Name;
        EXPECT_EQ(Intervals(clock), c.Stored) << c.Name;
    }
}

// 11:00 to 11:30 lies inside a stored interval and 09:00 to 14:00 encloses both; either is
// refused. Sharing just the edge at 12:00 is no overlap. The final list shows that refusals leave
// the stored intervals alone.
TEST(CRClock, OverlappingIntervalsAreRefusedTouchingOnesAccepted) {
    TcrClock clock;
    EXPECT_TRUE(clock.AddServiceInterval(Fixed(7, 10, 0), Fixed(7, 12, 0)));
    EXPECT_TRUE(clock.AddServiceInterval(Fixed(7, 12, 0), Fixed(7, 13, 0)));
    EXPECT_FALSE(clock.AddServiceInterval(Fixed(7, 11, 0), Fixed(7, 11, 30)));
    EXPECT_FALSE(clock.AddServiceInterval(Fixed(7, 9, 0), Fixed(7, 14, 0)));
    EXPECT_EQ(Intervals(clock),
              u"2000-01-16 10:00 - 2000-01-16 12:00; 2000-01-16 12:00 - 2000-01-16 13:00; ");
}

// An interval past Sunday midnight ends in the week after; Monday's intervals lie in the fixed
// week itself, so they meet only when compared a week apart.
TEST(CRClock, OverlapAcrossTheWeekBoundaryIsRefusedInEitherOrder) {
    const TDateTime sunday = DT(2024, 5, 5, 23, 0);
    {
        TcrClock clock;
        EXPECT_TRUE(clock.AddServiceInterval(sunday, DT(2024, 5, 6, 2, 0)));
        EXPECT_EQ(Intervals(clock), u"2000-01-16 23:00 - 2000-01-17 02:00; ");
        // Monday 01:00 is stored as 2000-01-10, the other interval ends on 2000-01-17 at 02:00.
        // Moved on by a week, Monday's interval starts an hour before that end, so they overlap.
        EXPECT_FALSE(clock.AddServiceInterval(Fixed(1, 1, 0), Fixed(1, 3, 0)));
        EXPECT_TRUE(clock.AddServiceInterval(Fixed(1, 2, 0), Fixed(1, 3, 0))) << "touching at Monday 02:00";
    }
    {
        TcrClock clock;
        EXPECT_TRUE(clock.AddServiceInterval(Fixed(1, 1, 0), Fixed(1, 3, 0)));
        // The same pair added in reverse order, so the comparison has to work a week back as well
        // as a week ahead.
        EXPECT_FALSE(clock.AddServiceInterval(sunday, DT(2024, 5, 6, 2, 0)));
        EXPECT_TRUE(clock.AddServiceInterval(sunday, DT(2024, 5, 6, 1, 0))) << "touching at Monday 01:00";
    }
}

// A running countdown shows one second more than is left: 3723000 ms is 1:02:03 and reads
// 01:02:04, and 0 ms reads 00:00:01. Formats without seconds round up, so 75 seconds in "nn" give
// 02. Seconds in braces appear when less than a minute is left, as in 00:00:46, and are dropped at
// 3725 seconds, which read 01:02.
TEST(CRClock, FormatDateDiffTexts) {
    const TDateTime base = DT(2024, 5, 5, 10, 0);
    // Works in whole milliseconds, so the targets are exact to the unit the table is written in.
    const auto at = [&](int64_t MS) { return FromMS(ToMS(base) + MS); };
    struct TCase {
        const char16_t* Format;
        int64_t AheadMS; // negative: Now is past the target
        bool AllowOverRun;
        const char16_t* Text;
        bool Expired;
    } cases[] = {
        {u"hh:nn:ss", 3723000, false, u"01:02:04", false},
        {u"nn:ss", 75000, false, u"01:16", false},
        {u"nn", 75000, false, u"02", false},
        {u"hh:nn", 3600000, false, u"01:01", false},
        {u"nn:{ss}", 5000, false, u"00:00:06", false},
        {u"hh:nn:ss", 90000000, false, u"1 day 01:00:01", false},
        {u"hh:nn:ss", 2 * 86400000LL, false, u"2 days 00:00:01", false},
        {u"hh:nn:ss", -30000, true, u"-00:00:30", false},
        {u"hh:nn:ss", -3600000, true, u"-01:00:00", true},
        {u"hh:nn:ss", -30000, false, u"00:00:00", true},
        {u"hh:nn:ss", 0, false, u"00:00:01", false},
        {u"hh:nn{ss}", 3725000, false, u"01:02", false},
        {u"hh:nn{ss}", 45000, false, u"00:00:46", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that left it untouched would
        // fail the check.
        bool expired = !c.Expired;
        const std::u16string text =
            TcrClock::FormatDateDiff(c.Format, base, base, at(c.AheadMS), false, c.AllowOverRun, expired);
        EXPECT_EQ(text, c.Text) << KTStr::ToUTF8(c.Format) << " " << c.AheadMS;
        EXPECT_EQ(expired, c.Expired) << KTStr::ToUTF8(c.Format) << " " << c.AheadMS;
    }
}

TEST(CRClock, FormatDateDiffWithFixDayAimsAtTheNextDayWhenTheTimeHadPassedAtTheStart) {
    bool expired = false;
    // At 10:00 the target 09:00 had passed: it is tomorrow's 09:00, 23 hours away.
    EXPECT_EQ(TcrClock::FormatDateDiff(u"hh:nn:ss", DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 10, 0),
                                       EncodeTime(9, 0, 0, 0), true, false, expired),
              u"23:00:01");
    // Started at 08:00, the countdown aims at 09:00 of the same day. At 10:00 that has passed and
    // no overrun is allowed, so it stands at zero and is expired.
    EXPECT_EQ(TcrClock::FormatDateDiff(u"hh:nn:ss", DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 8, 0),
                                       EncodeTime(9, 0, 0, 0), true, false, expired),
              u"00:00:00");
    EXPECT_TRUE(expired);
}

TEST_F(TServiceClockTest, CountdownsAimAtTheNearestEdgeWithTheirGrace) {
    TcrClock& clock = ServiceClock();
    bool expired = false;
    // Without any interval there is nothing to count to, and the text is "!".
    EXPECT_EQ(clock.GetCountDownStartTime(u"hh:nn:ss", 0, false, expired), u"!");
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 11, 0)));
    // At 10:10 the start is 600 seconds past and still the target, counted as overrun. At 10:16 it
    // is 960 seconds past, beyond the 900, so the next start counts: a week less 16 minutes, or 6
    // days 23:44, plus the extra second. The end at 11:00 is then 44 minutes away.
    struct TCase {
        TDateTime Now;
        TcrIntervalType Type;
        bool AllowOverRun;
        const char16_t* Text;
    } cases[] = {
        {DT(2024, 5, 5, 9, 0), TcrIntervalType::itStart, false, u"01:00:01"},
        {DT(2024, 5, 5, 10, 10), TcrIntervalType::itStart, true, u"-00:10:00"}, // within 900 s
        {DT(2024, 5, 5, 10, 16), TcrIntervalType::itStart, false, u"6 days 23:44:01"},
        {DT(2024, 5, 5, 10, 16), TcrIntervalType::itEnd, false, u"00:44:01"},
        {DT(2024, 5, 1, 10, 0), TcrIntervalType::itStart, false, u"4 days 00:00:01"}, // Wednesday
    };
    for (const auto& c : cases) {
        SetNow(c.Now);
        const std::u16string text =
            c.Type == TcrIntervalType::itStart
                ? clock.GetCountDownStartTime(u"hh:nn:ss", c.Now, c.AllowOverRun, expired)
                : clock.GetCountDownEndTime(u"hh:nn:ss", c.Now, c.AllowOverRun, expired);
        EXPECT_EQ(text, c.Text) << KTStr::ToUTF8(Text(c.Now));
    }
}

// Berlin's clocks go forward on 2024-03-31 at 02:00 and back on 2024-10-27 at 03:00: the time
// left is real time, while the targets stay at their local times.
TEST_F(TServiceClockTest, CountdownsAcrossAClockChangeCountRealTime) {
    TTimeZoneScope zone("Europe/Berlin");
    bool expired = false;
    // From 01:00 to 04:00 the local clock moves three hours, but one is skipped in March and one
    // repeated in October, which leaves two and four real hours.
    EXPECT_EQ(TcrClock::FormatDateDiff(u"hh:nn:ss", DT(2024, 3, 31, 1, 0), 0, DT(2024, 3, 31, 4, 0), false,
                                       false, expired),
              u"02:00:01");
    EXPECT_EQ(TcrClock::FormatDateDiff(u"hh:nn:ss", DT(2024, 10, 27, 1, 0), 0, DT(2024, 10, 27, 4, 0), false,
                                       false, expired),
              u"04:00:01");
    TcrClock& clock = ServiceClock();
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 11, 0))); // Sundays
    // Both cases run from Saturday 10:00 to the Sunday service at 10:00 across the change: 23
    // hours in March and 25 in October, which shows as 1 day 01:00.
    const struct {
        TDateTime Now;
        const char16_t* Text;
    } cases[] = {
        {DT(2024, 3, 30, 10, 0), u"23:00:01"},
        {DT(2024, 10, 26, 10, 0), u"1 day 01:00:01"},
    };
    for (const auto& c : cases) {
        SetNow(c.Now);
        EXPECT_EQ(clock.GetCountDownStartTime(u"hh:nn:ss", c.Now, false, expired), c.Text)
            << KTStr::ToUTF8(Text(c.Now));
    }
}

// The interval lasts 30 minutes, so an edge holds for 10. At 10:05 the start still counts, as
// overrun. At 10:11 it is let go and the end at 10:30 is 19 minutes ahead. At 10:41 the end is let
// go too, and the next start is a week less 41 minutes away.
TEST_F(TServiceClockTest, AutoCountdownRefersToAnEdgeForAThirdOfAShortInterval) {
    TcrClock& clock = ServiceClock();
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 10, 30))); // G = 600 s
    bool expired = false;
    SetNow(DT(2024, 5, 5, 10, 5));
    EXPECT_EQ(clock.GetCountDownAuto(u"hh:nn:ss", 0, true, expired), u"-00:05:00");
    SetNow(DT(2024, 5, 5, 10, 11));
    EXPECT_EQ(clock.GetCountDownAuto(u"hh:nn:ss", 0, true, expired), u"00:19:01");
    SetNow(DT(2024, 5, 5, 10, 41));
    EXPECT_EQ(clock.GetCountDownAuto(u"hh:nn:ss", 0, false, expired), u"6 days 23:19:01");
}

TEST(CRClock, GetNowAdvancesByTheTickAndResyncsAfterAMinute) {
    TFakeClock fake;
    TktClock clock(fake.Source());
    const TDateTime start = fake.Now;
    fake.Tick += 1500; // the system time stands still: drift
    EXPECT_EQ(ToMS(clock.GetNow()) - ToMS(start), 1500);
    fake.Now = DT(2024, 5, 5, 12, 0);
    // Brings the ticks since the start to exactly 60000, the first difference that is no longer
    // accepted, so the clock reads 12:00 from the system time instead of adding to the old one.
    fake.Tick += 60000 - 1500;
    EXPECT_EQ(Text(clock.GetNow()), u"2024-05-05 12:00") << "a minute on: resynchronised";
}

// The tick is 64-bit: crossing 2^32 milliseconds is an ordinary step. A tick source that goes back
// (a 32-bit count that wrapped) resynchronises at once instead of running the clock backwards.
TEST(CRClock, GetNowAcrossThe32BitTickWrap) {
    TFakeClock fake;
    // The tick starts just below 2^32, so the step of 300 crosses it, and the difference must
    // still come out as 300.
    fake.Tick = 0xFFFFFFFFLL - 100;
    TktClock clock(fake.Source());
    const TDateTime start = fake.Now;
    fake.Tick += 300;
    EXPECT_EQ(ToMS(clock.GetNow()) - ToMS(start), 300);

    fake.Tick = 0xFFFFFFFFLL - 100;
    // SetSource resynchronises at the high tick. The drop to 200 then makes the difference
    // negative, so GetNow takes the new system time, 11:00, and counts on from there.
    clock.SetSource(fake.Source());
    fake.Tick = 200; // wrapped
    fake.Now = DT(2024, 5, 5, 11, 0);
    EXPECT_EQ(Text(clock.GetNow()), u"2024-05-05 11:00");
    fake.Tick += 1000;
    EXPECT_EQ(ToMS(clock.GetNow()) - ToMS(fake.Now), 1000);
}

// Four threads read while the main thread moves the tick on by 100000 ms in total, so it passes
// the 60000 ms limit during the run. The fake system time stands still, so each reading has to lie
// from 0 up to ResyncMS after it; a last time paired with the wrong tick count could fall outside.
TEST(CRClock, GetNowFromManyThreadsStaysConsistent) {
    TFakeClock fake;
    TktClock clock(fake.Source());
    // Atomic because several threads may set it.
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const int64_t d = ToMS(clock.GetNow()) - ToMS(fake.Now);
                if (d < 0 || d >= TktClock::ResyncMS)
                    wrong = true;
            }
        });
    for (int i = 0; i < 2000; ++i)
        fake.Tick += 50;
    // The threads use locals of this test by reference, so they have to end before it returns and
    // before the flag is read.
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(wrong);
}

class CRClockStore : public TProfileTest {};

TEST_F(CRClockStore, IntervalsAreSavedReloadedAndOlderRowsConverted) {
    TcrClock& clock = ServiceClock();
    clock.ConnectToServiceIntervals(Access, nullptr);
    // Held from clearing to saving, so that no other user of the clock sees or saves a half-filled
    // set. The evening interval is added first on purpose; the reloaded list is expected in order
    // of start.
    clock.Lock();
    clock.ClearServiceIntervals();
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 18, 0), DT(2024, 5, 5, 19, 30)));
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 9, 30), DT(2024, 5, 5, 11, 0)));
    clock.SaveServiceIntervals();
    clock.UnLock();
    // A row of an older version carries only the instants; it is converted and written back.
    const auto db = Access->OpenServiceIntervals({});
    ServiceIntervalsMdl::interval t;
    // Leaves both fixed columns null, so that loading has to derive them from the two instants.
    db->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        db->Exec(InsertInto(t.Entity())
                     ->Value(t.start_time(), Param(TInstant::FromLocal(Fixed(3, 19, 0))))
                     ->Value(t.end_time(), Param(TInstant::FromLocal(Fixed(3, 20, 0)))));
    });
    // Disconnecting and clearing empties the clock, so whatever is listed after connecting again
    // must have come from the database.
    clock.DisconnectFromServiceIntervals();
    clock.ClearServiceIntervals();
    clock.ConnectToServiceIntervals(Access, nullptr);
    EXPECT_EQ(Intervals(clock), u"2000-01-12 19:00 - 2000-01-12 20:00; 2000-01-16 09:30 - 2000-01-16 11:00; "
                                u"2000-01-16 18:00 - 2000-01-16 19:30; ");
    const auto nulls =
        db->FetchValue(RawRead(u"select count(*) from interval where start_time_fixed is null"));
    EXPECT_EQ(nulls.GetAsInt64(), 0) << "the older row was rewritten";
    // Three rows mean the two saved intervals and the converted one: the conversion updated its
    // row and did not add another.
    EXPECT_EQ(db->FetchValue(RawRead(u"select count(*) from interval")).GetAsInt64(), 3);
}

TEST_F(CRClockStore, AnotherProcessChangingTheIntervalsReloadsThem) {
    StartMonitor();
    TcrClock& clock = ServiceClock();
    // Unlike the test above, this one passes the monitor, through which the clock learns of
    // changes made elsewhere.
    clock.ConnectToServiceIntervals(Access, Monitor);
    clock.Lock();
    ASSERT_TRUE(clock.AddServiceInterval(DT(2024, 5, 5, 10, 0), DT(2024, 5, 5, 11, 0)));
    clock.SaveServiceIntervals();
    clock.UnLock();
    // The other process replaces the rows by one overlapping pair: the later row is dropped.
    const auto db = OtherProcess()->OpenServiceIntervals({});
    ServiceIntervalsMdl::interval t;
    // Deleting and inserting in one transaction keeps a reload from finding the table empty or
    // half filled.
    db->WithTransaction([&](const std::shared_ptr<IDataSource>&) {
        db->Exec(DeleteFrom(t.Entity()));
        // Both lie on Saturday, and 19:30 to 21:00 overlaps 19:00 to 20:00, so only the first pair
        // can be loaded.
        for (const auto& [s, e] :
             {std::pair{Fixed(6, 19, 0), Fixed(6, 20, 0)}, {Fixed(6, 19, 30), Fixed(6, 21, 0)}})
            db->Exec(InsertInto(t.Entity())
                         ->Value(t.start_time(), Param(TInstant::FromLocal(s)))
                         ->Value(t.end_time(), Param(TInstant::FromLocal(e)))
                         ->Value(t.start_time_fixed(), Param(DateTimeToTicks(s)))
                         ->Value(t.end_time_fixed(), Param(DateTimeToTicks(e))));
    });
    // The reload follows the other process's commit at some later moment, so the list is checked
    // repeatedly until it matches.
    EXPECT_TRUE(ServeUntil([&] { return Intervals(clock) == u"2000-01-15 19:00 - 2000-01-15 20:00; "; }))
        << KTStr::ToUTF8(Intervals(clock));
}
