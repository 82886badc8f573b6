#pragma once
// The service clock: "now" for every running text, and the weekly service intervals (the times
// each week at which a service starts and ends) with the countdown texts over them.
//
// Weekly times are kept in fixed weekly form: a day of the week 2000-01-10 (Monday) to 2000-01-16
// (Sunday) with the local time of day; an interval that runs past Sunday midnight ends in the week
// after. The intervals mirror the profile's ServiceIntervals database while connected; a change
// committed by another process reloads them through the revision monitor.
#include "base/synchronization/KT.CriticalSection.h"
#include "data/access/CR.Data.Profile.h"
#include "data/profiles/CR.RevisionMonitor.h"
#include "presentation/tokens/KT.Clock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TcrClockInterval {
public:
    TcrClockInterval(TDateTime AStart, TDateTime AEnd) : StartTime(AStart), EndTime(AEnd) {}
    TDateTime StartTime;
    TDateTime EndTime;
};

enum class TcrIntervalType : uint8_t { itStart, itEnd, itAuto };
KT_ENUM_INFO("CR.Clock", TcrIntervalType, itStart, itEnd, itAuto)

using TcrClockIntervals = std::vector<std::unique_ptr<TcrClockInterval>>;

class TcrClock : public TktClock {
public:
    // The grace in seconds during which a passed weekly time still counts as the current one.
    static constexpr int64_t GraceSeconds = 900;
    static constexpr int64_t WeekMS = 7 * 86400000LL;

    TcrClock() = default;
    explicit TcrClock(TktClockSource Source) : TktClock(std::move(Source)) {}
    ~TcrClock() override;

    // The weekday (ISO, 1 Monday) in the fixed week plus the time of day of Time.
    static TDateTime EncodeFixedDayOfWeek(int32_t DayOfWeek, TDateTime Time);

    void Lock() { FLock.Acquire(); }
    void UnLock() { FLock.Release(); }
    void ClearServiceIntervals();
    // Normalises and appends; false, adding nothing, when it overlaps an interval (also one shifted
    // by a week either way). Intervals that only touch are accepted.
    bool AddServiceInterval(TDateTime StartTime, TDateTime EndTime);
    const TcrClockIntervals& LockServiceIntervals();
    void UnLockServiceIntervals() { UnLock(); }

    static std::u16string FormatDateDiff(std::u16string_view Format, TDateTime Now, TDateTime ClockStart,
                                         TDateTime DateTime, bool FixDay, bool AllowOverRun, bool& Expired);
    // "!" without intervals (Expired unchanged).
    std::u16string GetCountDownStartTime(std::u16string_view Format, TDateTime ClockStart, bool AllowOverRun,
                                         bool& Expired);
    std::u16string GetCountDownEndTime(std::u16string_view Format, TDateTime ClockStart, bool AllowOverRun,
                                       bool& Expired);
    std::u16string GetCountDownAuto(std::u16string_view Format, TDateTime ClockStart, bool AllowOverRun,
                                    bool& Expired);

    // Binds to the profile's intervals and loads them; a commit of another process reloads.
    void ConnectToServiceIntervals(std::shared_ptr<IProfileDataAccess> DataAccess,
                                   std::shared_ptr<IRevisionMonitor> Revisions);
    void DisconnectFromServiceIntervals();
    // Rewrites every row from the list; nothing while disconnected.
    void SaveServiceIntervals();

private:
    friend class TcrClockTestAccess;

    std::u16string GetCountDownStartEndTime(std::u16string_view Format, TDateTime ClockStart,
                                            bool AllowOverRun, bool& Expired, TcrIntervalType IntervalType);
    static void NormalizeInterval(TDateTime& Start, TDateTime& End);
    static TDateTime NextWeeklyOccurrence(TDateTime T, TDateTime Now, int64_t Grace);
    void LoadServiceIntervals();
    void ReadServiceIntervals();

    TcrClockIntervals FIntervals; // guarded by FLock
    TktCriticalSection FLock;
    std::shared_ptr<IProfileDataAccess> FDataAccess;
    std::shared_ptr<IRevisionMonitor> FRevisions;
    std::shared_ptr<IRevisionWatch> FClockRevWatch;
};

// The process-wide clock: every running text takes its "now" from it. A service (app/startup
// installs it); made on first use where nothing installed one, as in a test.
TcrClock& ServiceClock();
