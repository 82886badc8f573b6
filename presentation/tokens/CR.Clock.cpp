/*
 * Turns weekly service times into countdown texts and keeps the list of those times in step with
 * the profile's database. A time is moved into one fixed week of January 2000 before it is stored
 * or compared; a countdown maps it back onto the week of the current time, picks the nearest and
 * formats the distance. Connecting sets up a revision watch and then loads, and loading and saving
 * both work on the same list under FLock. Locked methods call each other, as when a load adds
 * intervals and then saves them, so FLock has to be re-entrant.
 */
#include "presentation/tokens/CR.Clock.h"

#include "base/core/KT.DateUtils.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Instant.h"
#include "base/core/KT.Services.h"
#include "data/core/KT.QueryBuilder.h"
#include "data/models/ServiceIntervals_Model.h"

#include <cstdio>
#include <limits>
#include <mutex>

using namespace KTClock;

namespace {

constexpr int64_t DayMS = 86400000;

// Absolute and truncated: 1999 ms in either direction give 1, so a caller that needs to know which
// time came first must compare them itself.
int64_t WholeSeconds(int64_t AMS, int64_t BMS) {
    return (AMS > BMS ? AMS - BMS : BMS - AMS) / 1000;
}

// The universal milliseconds of a local time: time left is counted in real time, so a clock
// change between now and the target does not add or take away an hour.
int64_t RealMS(int64_t LocalMS) {
    // Rounded: the date-time in between holds the milliseconds only to within a few ticks.
    const int64_t ticks = TInstant::FromLocal(FromMS(LocalMS)).Ticks();
    return KTTicksDetail::FloorDiv(ticks + TicksPerMillisecond / 2, TicksPerMillisecond);
}

// The formats used here yield plain ASCII, so widening each char is enough. The longest result, a
// 64-bit number with the days suffix, takes 27 of the 32 bytes.
void AppendNumber(std::u16string& Text, const char* Format, int64_t Value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, Format, static_cast<long long>(Value));
    for (const char* p = buffer; *p; ++p)
        Text.push_back(static_cast<char16_t>(*p));
}

// A shared edge is left out of each test: 09:00 to 10:00 and 10:00 to 11:00 do not overlap, since
// S2 equals E. The tests run both ways round because an interval that encloses the other has
// neither of its own ends inside it.
bool Overlaps(int64_t S, int64_t E, int64_t S2, int64_t E2) {
    return (S2 >= S && S2 <= E && S2 != E) || (E2 >= S && E2 <= E && E2 != S) ||
           (S >= S2 && S <= E2 && S != E2) || (E >= S2 && E <= E2 && E != S2);
}

// Fixed weekly values are stored as local ticks and as the instant of that local value.
int64_t FixedTicks(TDateTime Value) {
    return DateTimeToTicks(Value);
}

// The fixed local ticks win, as they do not depend on the time zone; the instant serves only a row
// without them. Converted is set but not cleared here, so one flag can collect over all rows
// whether a rewrite is needed.
TDateTime ReadStoredTime(const TPropValue& Fixed, const TPropValue& Instant, bool& Converted) {
    if (Fixed.IsNull() || Fixed.IsEmpty()) {
        Converted = true;
        const TInstant value =
            (Instant.IsNull() || Instant.IsEmpty()) ? TInstant(ZeroDateTicks) : Instant.GetAsInstant();
        return TicksToDateTime(value.ToLocalTicks());
    }
    return TicksToDateTime(Fixed.GetAsInt64());
}

} // namespace

// The watch's callback holds a bare this, so the watch has to go before the members do.
TcrClock::~TcrClock() {
    DisconnectFromServiceIntervals();
}

TDateTime TcrClock::EncodeFixedDayOfWeek(int32_t DayOfWeek, TDateTime Time) {
    // 10 January 2000 is a Monday, so day 3 at 18:30 becomes 12 January 18:30. The date part of
    // Time is dropped.
    return FromMS(ToMS(EncodeDate(2000, 1, 10)) + (DayOfWeek - 1) * DayMS + TimeOfDayMS(Time));
}

void TcrClock::ClearServiceIntervals() {
    std::lock_guard guard(FLock);
    FIntervals.clear();
}

// Sunday 23:00 to Monday 01:00 has weekdays 7 and 1, so the end, first placed at 10 January 01:00,
// moves on a week to 17 January 01:00 and stays after the start. Such an interval comes out
// unchanged when it is read back and added again. A start later than its end gives an empty
// interval at the start.
void TcrClock::NormalizeInterval(TDateTime& Start, TDateTime& End) {
    if (ToMS(Start) > ToMS(End))
        End = Start;
    const int32_t dS = IsoDayOfWeek(Start);
    const int32_t dE = IsoDayOfWeek(End);
    Start = EncodeFixedDayOfWeek(dS, Start);
    End = EncodeFixedDayOfWeek(dE, End);
    if (dE < dS)
        End = FromMS(ToMS(End) + WeekMS);
}

bool TcrClock::AddServiceInterval(TDateTime StartTime, TDateTime EndTime) {
    std::lock_guard guard(FLock);
    NormalizeInterval(StartTime, EndTime);
    const int64_t s = ToMS(StartTime);
    const int64_t e = ToMS(EndTime);
    for (const auto& interval : FIntervals) {
        const int64_t s2 = ToMS(interval->StartTime);
        const int64_t e2 = ToMS(interval->EndTime);
        // An interval past Sunday midnight meets Monday's intervals only a week on or back.
        for (const int64_t shift : {int64_t{0}, -WeekMS, WeekMS})
            if (Overlaps(s, e, s2 + shift, e2 + shift))
                return false;
    }
    FIntervals.push_back(std::make_unique<TcrClockInterval>(StartTime, EndTime));
    return true;
}

// The lock is still held on return, and the reference may be used only until the caller's matching
// UnLockServiceIntervals.
const TcrClockIntervals& TcrClock::LockServiceIntervals() {
    Lock();
    return FIntervals;
}

std::u16string TcrClock::FormatDateDiff(std::u16string_view Format, TDateTime Now, TDateTime ClockStart,
                                        TDateTime DateTime, bool FixDay, bool AllowOverRun, bool& Expired) {
    int64_t target = ToMS(DateTime);
    if (FixDay) {
        // Only the time of day of DateTime counts here: with a clock started at 22:00, a target of
        // 01:00 means 01:00 the next day.
        target = DateMS(ClockStart) + TimeOfDayMS(DateTime);
        if (ToMS(ClockStart) > target)
            target += DayMS;
    }
    const auto has = [&](std::u16string_view Part) { return Format.find(Part) != std::u16string_view::npos; };
    const bool H = has(u"hh:");
    const bool N = has(u"nn");
    const bool NC = N && has(u"nn:");
    const bool S = has(u"ss");
    const bool SB = S && has(u"{ss}");
    const int64_t now = RealMS(ToMS(Now));
    target = RealMS(target);
    const bool ahead = now <= target;
    std::u16string text;
    int64_t secs = 0, days = 0, hours = 0, mins = 0, secs60 = 0;
    if (AllowOverRun || ahead) {
        // Time left is counted up to the next second, so 400 ms before the target still show as 1.
        // Past the target the count is truncated, and the minus sign waits for the first full
        // second.
        secs = WholeSeconds(now, target);
        if (ahead)
            ++secs;
        else if (secs != 0)
            text = u"-";
        days = secs / 86400;
        hours = (secs / 3600) % 24;
        mins = (secs / 60) % 60;
        secs60 = secs % 60;
        if (ahead) {
            // Units the format leaves out are rounded up into the one it shows: with hh:nn, 4
            // minutes 10 seconds left give 251 seconds, 4 whole minutes, and are shown as 5.
            if (!N)
                ++hours;
            if (!S)
                ++mins;
        }
    }
    // With overrun allowed, the countdown runs on below zero and expires one full hour after the
    // target; without it, it expires as soon as the target has passed and the text stays at zero.
    Expired = !ahead && (!AllowOverRun || (now > target ? now - target : target - now) / 3600000 >= 1);
    if (days == 1)
        AppendNumber(text, "%lld day ", days);
    else if (days > 1)
        AppendNumber(text, "%lld days ", days);
    // In the last minute {ss} gives the full form with zero hours and minutes, even where the
    // format has no hours.
    if (SB && secs < 60) {
        AppendNumber(text, "00:00:%.2lld", secs60);
        return text;
    }
    // Hours are written even when the format omits them, because the minutes wrap at 60: 5400
    // counted seconds under nn:ss read 01:30:00 and not 30:00.
    if (H || hours > 0)
        AppendNumber(text, "%.2lld:", hours);
    if (NC) {
        AppendNumber(text, "%.2lld:", mins);
        if (S)
            AppendNumber(text, "%.2lld", secs60);
    } else if (N) {
        AppendNumber(text, "%.2lld", mins);
    }
    return text;
}

// Only the weekday and time of day of T matter, so an end kept in the following week works like
// any other. With a grace of 900 seconds, a time of Sunday 10:00 is still this Sunday's at 10:10
// (600 seconds past) and next Sunday's at 10:16 (960 seconds past).
TDateTime TcrClock::NextWeeklyOccurrence(TDateTime T, TDateTime Now, int64_t Grace) {
    const int64_t now = ToMS(Now);
    int64_t e = DateMS(Now) + TimeOfDayMS(T) + (IsoDayOfWeek(T) - IsoDayOfWeek(Now)) * DayMS;
    if (e < now && WholeSeconds(e, now) > Grace)
        e += WeekMS;
    return FromMS(e);
}

std::u16string TcrClock::GetCountDownStartEndTime(std::u16string_view Format, TDateTime ClockStart,
                                                  bool AllowOverRun, bool& Expired,
                                                  TcrIntervalType IntervalType) {
    std::lock_guard guard(FLock);
    if (FIntervals.empty())
        return u"!";
    const TDateTime now = GetNow();
    const int64_t nowMS = ToMS(now);
    TDateTime best = now;
    // The distance is absolute, so a time still within its grace can beat a coming one that is
    // further off. On a tie the earlier entry in the list stays.
    int64_t minDiff = std::numeric_limits<int64_t>::max();
    for (const auto& interval : FIntervals) {
        TDateTime c = 0;
        switch (IntervalType) {
        case TcrIntervalType::itStart:
            c = NextWeeklyOccurrence(interval->StartTime, now, GraceSeconds);
            break;
        case TcrIntervalType::itEnd:
            c = NextWeeklyOccurrence(interval->EndTime, now, GraceSeconds);
            break;
        case TcrIntervalType::itAuto: {
            const int64_t d = WholeSeconds(ToMS(interval->StartTime), ToMS(interval->EndTime));
            // Short intervals get a third of their length as grace, so a 30 minute one has 600
            // seconds; at 45 minutes the third reaches the full 900.
            const int64_t g = d > 2700 ? GraceSeconds : d / 3;
            const TDateTime cs = NextWeeklyOccurrence(interval->StartTime, now, g);
            const TDateTime ce = NextWeeklyOccurrence(interval->EndTime, now, g);
            // During its grace the start is the earlier of the two. Once that is over the start
            // jumps a week ahead, and the countdown turns to the end.
            c = ToMS(cs) < ToMS(ce) ? cs : ce;
            break;
        }
        default:
            RaiseUnhandledCase(u"TcrClock.GetCountDownStartEndTime", IntervalType);
        }
        const int64_t diff = WholeSeconds(ToMS(c), nowMS);
        if (diff < minDiff) {
            best = c;
            minDiff = diff;
        }
    }
    return FormatDateDiff(Format, now, ClockStart, best, false, AllowOverRun, Expired);
}

std::u16string TcrClock::GetCountDownStartTime(std::u16string_view Format, TDateTime ClockStart,
                                               bool AllowOverRun, bool& Expired) {
    return GetCountDownStartEndTime(Format, ClockStart, AllowOverRun, Expired, TcrIntervalType::itStart);
}

std::u16string TcrClock::GetCountDownEndTime(std::u16string_view Format, TDateTime ClockStart,
                                             bool AllowOverRun, bool& Expired) {
    return GetCountDownStartEndTime(Format, ClockStart, AllowOverRun, Expired, TcrIntervalType::itEnd);
}

std::u16string TcrClock::GetCountDownAuto(std::u16string_view Format, TDateTime ClockStart, bool AllowOverRun,
                                          bool& Expired) {
    return GetCountDownStartEndTime(Format, ClockStart, AllowOverRun, Expired, TcrIntervalType::itAuto);
}

void TcrClock::ConnectToServiceIntervals(std::shared_ptr<IProfileDataAccess> DataAccess,
                                         std::shared_ptr<IRevisionMonitor> Revisions) {
    // An earlier watch must go first, or its callback would keep reloading this clock.
    DisconnectFromServiceIntervals();
    {
        std::lock_guard guard(FLock);
        FDataAccess = std::move(DataAccess);
        FRevisions = std::move(Revisions);
        // Watching starts before the first load, so that a commit between the two is noticed.
        // Without a monitor the intervals are loaded just once.
        if (FRevisions)
            FClockRevWatch = FRevisions->Watch(TRevisionMdl::ServiceIntervals, {u"interval"},
                                               [this] { LoadServiceIntervals(); });
    }
    LoadServiceIntervals();
}

void TcrClock::DisconnectFromServiceIntervals() {
    std::shared_ptr<IRevisionWatch> watch;
    {
        std::lock_guard guard(FLock);
        // Taken out under the lock but disposed after it is released: the watch's callback needs
        // FLock, and a Dispose that waited for a running callback would deadlock. The intervals
        // already loaded stay in the list.
        watch = std::move(FClockRevWatch);
        FDataAccess.reset();
        FRevisions.reset();
    }
    if (watch)
        watch->Dispose();
}

void TcrClock::LoadServiceIntervals() {
    std::lock_guard guard(FLock);
    if (!FDataAccess)
        return;
    // A commit landing while we read is read again.
    do {
        if (FClockRevWatch)
            FClockRevWatch->MarkDataRev();
        ReadServiceIntervals();
    } while (FClockRevWatch && FClockRevWatch->SyncFoundNewerRev());
}

void TcrClock::ReadServiceIntervals() {
    // The order of the selected columns is the order of the indexes used on each row below.
    const std::shared_ptr<IDataSource> db = FDataAccess->OpenServiceIntervals({});
    ServiceIntervalsMdl::interval t;
    const std::shared_ptr<IDataObjList> rows = db->Fetch(SelectFrom(t.Entity())
                                                             ->Select(t.start_time_fixed())
                                                             ->Select(t.start_time())
                                                             ->Select(t.end_time_fixed())
                                                             ->Select(t.end_time())
                                                             ->OrderBy(t.start_time_fixed()));
    // Cleared only after the fetch, so a query that throws leaves the old list in place.
    FIntervals.clear();
    bool converted = false;
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        const std::shared_ptr<IDataObj> row = rows->GetItem(i);
        const TDateTime start = ReadStoredTime(row->GetByIndex(0), row->GetByIndex(1), converted);
        const TDateTime end = ReadStoredTime(row->GetByIndex(2), row->GetByIndex(3), converted);
        AddServiceInterval(start, end); // an overlapping row is dropped
    }
    // The rewrite stores the list, not the rows read, so rows dropped for overlapping leave the
    // database with it.
    if (converted)
        SaveServiceIntervals();
}

void TcrClock::SaveServiceIntervals() {
    std::lock_guard guard(FLock);
    if (!FDataAccess)
        return;
    const std::shared_ptr<IDataSource> db = FDataAccess->OpenServiceIntervals({});
    ServiceIntervalsMdl::interval t;
    // The delete and the inserts share one transaction, so a failure partway does not leave the
    // table empty or half filled.
    db->BeginTransaction();
    try {
        db->Exec(DeleteFrom(t.Entity()));
        for (const auto& interval : FIntervals)
            db->Exec(InsertInto(t.Entity())
                         ->Value(t.start_time(), Param(TInstant::FromLocal(interval->StartTime)))
                         ->Value(t.end_time(), Param(TInstant::FromLocal(interval->EndTime)))
                         ->Value(t.start_time_fixed(), Param(FixedTicks(interval->StartTime)))
                         ->Value(t.end_time_fixed(), Param(FixedTicks(interval->EndTime))));
    } catch (...) {
        // Doomed before it is ended, so that ending it discards the work instead of committing it;
        // the caller still gets the exception.
        db->DoomTransaction();
        db->EndTransaction();
        throw;
    }
    db->EndTransaction();
    if (FClockRevWatch)
        FClockRevWatch->Sync(); // our own write calls nobody back
}

TcrClock& ServiceClock() {
    return *KTServices::FindOrInstall<TcrClock>([] { return std::make_shared<TcrClock>(); });
}
