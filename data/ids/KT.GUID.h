#pragma once
// Ids that grow with time and never repeat within a process.
//
// 64-bit id: bits 63-16 a millisecond stamp, 15-10 RunCount mod 64, 9-0 UserID mod 1024. Other
// processes compare stored ids for order and equality, so this layout is a stored format.
// Text id: "3-" + 16 hex digits of a microsecond stamp (grouped 8-4-4) + 8 random bytes in 0..254,
// the 38-character shape of the system's GUID text.
//
// The stamps come from the local wall clock (milliseconds where 0001-01-01 is day 1), read at a
// rebase, advanced between rebases by the monotonic tick; a rebase happens when more than 60 s
// have passed since the last one. The last stamp handed out is kept across rebases, so stamps stay
// strictly increasing even when the wall clock moves back.
#include "base/synchronization/KT.CriticalSection.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The three clocks of the generator; tests replace them.
struct TktGUIDClocks {
    std::function<int64_t()> TickMS;    // monotonic milliseconds
    std::function<int64_t()> TickUS;    // monotonic microseconds
    std::function<int64_t()> WallClock; // local wall clock in milliseconds, day 1 = 0001-01-01

    static TktGUIDClocks System();
};

class TktGUID {
public:
    TktGUID();
    explicit TktGUID(TktGUIDClocks Clocks);
    TktGUID(const TktGUID&) = delete;
    TktGUID& operator=(const TktGUID&) = delete;

    int64_t GetSeq64Int();
    // Count ids in one reservation, one millisecond apart; empty for Count <= 0.
    std::vector<int64_t> GetSeq64Ints(int32_t Count);
    // GetSeq64Int as 16 upper-case hex digits.
    std::u16string GetSeq64UID();
    std::u16string GetSeqUID();

    // Set once at start-up, before ids that depend on them are needed.
    int64_t RunCount() const { return FRunCount; }
    void SetRunCount(int64_t Value) { FRunCount = Value; }
    int32_t UserID() const { return FUserID; }
    void SetUserID(int32_t Value) { FUserID = Value; }

private:
    void Rebase();
    int64_t Reserve(int32_t Count);
    int64_t NextMicroStamp();
    // The stamp after LastStamp on one clock pair, reserving Count stamps; rebases when the tick
    // went back or more than RebaseAfter has passed.
    int64_t NextStamp(const std::function<int64_t()>& Tick, const int64_t& BaseTick, int64_t RebaseAfter,
                      const int64_t& BaseStamp, int64_t& LastStamp, int32_t Count);

    TktGUIDClocks FClocks;
    int64_t FBaseTickCount = 0;
    int64_t FBaseTickCountML = 0;
    int64_t FBaseTimeStamp = 0;
    int64_t FBaseTimeStampML = 0;
    int64_t FLastTime = 0;
    int64_t FLastTimeML = 0;
    int64_t FRunCount = 0;
    int32_t FUserID = 0;
    std::mt19937 FRandom;
    TktCriticalSection FLock;
};

// The process generator, created on first use (once, whichever threads call first).
TktGUID& GUIDGen();
