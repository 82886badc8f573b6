/*
 * Builds events and descriptor waits from loops around poll. A wait fixes its deadline once at
 * entry and hands it down, and PollOnce works out the time left for each sleep, so interrupts and
 * lost races do not restart the time-out. WaitHandles checks its input and picks the any or the
 * all loop; WaitHandle is a list of one, while WaitAndConsume adds a read that settles which
 * waiter gets the signal. TSysEvent owns one descriptor and chooses between those two by its reset
 * mode.
 */
#include "base/synchronization/KT.SysEvent.h"

#include "base/core/KT.Exceptions.h"
#include "base/io/KT.PosixIO.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

int32_t TWaitDeadline::RemainingMS() const noexcept {
    if (FInfinite)
        return -1;
    const auto left = FEnd - TClock::now();
    if (left <= TClock::duration::zero())
        return 0;
    // Rounding down would turn the last 0.4 ms into 0, and the wait loops would spin on poll
    // without sleeping until the deadline; rounded up, poll gets 1.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int32_t>(ms);
}

namespace KTSysEvent {

namespace {

constexpr short SignalledBits = POLLIN | POLLHUP;
constexpr short BrokenBits = POLLERR | POLLNVAL;

// One poll over Fds with what is left of the deadline; false on a system failure. EINTR counts
// as "nothing ready yet", the caller's loop then polls again with the time left.
bool PollOnce(pollfd* Fds, nfds_t Count, const TWaitDeadline& Deadline, int& Ready) noexcept {
    Ready = poll(Fds, Count, Deadline.RemainingMS());
    if (Ready >= 0)
        return true;
    Ready = 0;
    return errno == EINTR;
}

uint32_t WaitAny(pollfd* Fds, nfds_t Count, const TWaitDeadline& Deadline) noexcept {
    for (;;) {
        int ready = 0;
        if (!PollOnce(Fds, Count, Deadline, ready))
            return WAIT_FAILED;
        // After a time-out or an interrupted poll, revents carries no news, so the scan is
        // skipped.
        for (nfds_t i = 0; ready > 0 && i < Count; ++i) {
            if (Fds[i].revents & BrokenBits)
                return WAIT_FAILED;
            if (Fds[i].revents & SignalledBits)
                return WAIT_OBJECT_0 + static_cast<uint32_t>(i);
        }
        if (Deadline.Expired())
            return WAIT_TIMEOUT;
    }
}

// Every descriptor must be readable at one look; between looks, sleep on those that were not.
uint32_t WaitAll(pollfd* Fds, nfds_t Count, const TWaitDeadline& Deadline) noexcept {
    pollfd pending[MAXIMUM_WAIT_OBJECTS + 1];
    for (;;) {
        const TWaitDeadline now(0);
        int ready = 0;
        if (!PollOnce(Fds, Count, now, ready))
            return WAIT_FAILED;
        nfds_t waiting = 0;
        for (nfds_t i = 0; i < Count; ++i) {
            if (Fds[i].revents & BrokenBits)
                return WAIT_FAILED;
            if (!(Fds[i].revents & SignalledBits))
                pending[waiting++] = {Fds[i].fd, POLLIN, 0};
        }
        if (waiting == 0)
            return WAIT_OBJECT_0;
        if (Deadline.Expired())
            return WAIT_TIMEOUT;
        // Sleeps only on the missing descriptors: with 0 and 2 missing and 1 readable, polling all
        // three would return at once and spin. Waking proves little, since 1 may have been reset
        // meanwhile, so the loop looks at the full set again.
        if (!PollOnce(pending, waiting, Deadline, ready))
            return WAIT_FAILED;
    }
}

} // namespace

int CreateHandle(bool InitialSet) {
    // WaitAndConsume relies on the non-blocking mode: when another waiter has drained the counter,
    // read must answer EAGAIN instead of blocking past the deadline.
    const int fd = eventfd(InitialSet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        RaiseLastOSErrorTraced();
    return fd;
}

void CloseHandle(int Handle) noexcept {
    if (Handle >= 0)
        KTPosix::Close(Handle);
}

bool SetHandle(int Handle) noexcept {
    const uint64_t one = 1;
    // EAGAIN: the counter is full, so the event is set already.
    return KTPosix::Write(Handle, &one, sizeof one) == sizeof one || errno == EAGAIN;
}

bool ResetHandle(int Handle) noexcept {
    uint64_t count = 0;
    // EAGAIN: nothing to consume, the event is reset already.
    return KTPosix::Read(Handle, &count, sizeof count) == sizeof count || errno == EAGAIN;
}

uint32_t WaitHandle(int Handle, int32_t TimeoutMS) noexcept {
    return WaitHandles(&Handle, 1, false, TimeoutMS);
}

uint32_t WaitAndConsume(int Handle, int32_t TimeoutMS) noexcept {
    const TWaitDeadline deadline(TimeoutMS);
    for (;;) {
        pollfd fd{Handle, POLLIN, 0};
        const uint32_t result = WaitAny(&fd, 1, deadline);
        if (result != WAIT_OBJECT_0)
            return result;
        uint64_t count = 0;
        // The read takes the whole counter and leaves 0, so three Sets before a wait release one
        // waiter, not three.
        if (KTPosix::Read(Handle, &count, sizeof count) == sizeof count)
            return WAIT_OBJECT_0;
        if (errno != EAGAIN)
            return WAIT_FAILED;
        // Another waiter took the signal first.
        if (deadline.Expired())
            return WAIT_TIMEOUT;
    }
}

uint32_t WaitHandles(const int* Handles, uint32_t Count, bool WaitAll, int32_t TimeoutMS,
                     int ExtraHandle) noexcept {
    if (Handles == nullptr || Count == 0 || Count > MAXIMUM_WAIT_OBJECTS)
        return WAIT_FAILED;
    const TWaitDeadline deadline(TimeoutMS);
    pollfd fds[MAXIMUM_WAIT_OBJECTS + 1];
    nfds_t count = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        // poll silently skips negative descriptors, so one let through would never become ready
        // and could leave an unlimited wait hanging.
        if (Handles[i] < 0)
            return WAIT_FAILED;
        fds[count++] = {Handles[i], POLLIN, 0};
    }
    if (ExtraHandle >= 0)
        fds[count++] = {ExtraHandle, POLLIN, 0};
    // The parameter WaitAll hides the function of that name, hence the qualified call.
    return WaitAll ? KTSysEvent::WaitAll(fds, count, deadline) : WaitAny(fds, count, deadline);
}

} // namespace KTSysEvent

TSysEvent::TSysEvent(bool ManualReset, bool InitialSet)
    : FHandle(KTSysEvent::CreateHandle(InitialSet)), FManualReset(ManualReset) {}

TSysEvent::~TSysEvent() {
    KTSysEvent::CloseHandle(FHandle);
}

uint32_t TSysEvent::WaitFor(int32_t TimeoutMS) noexcept {
    return FManualReset ? KTSysEvent::WaitHandle(FHandle, TimeoutMS)
                        : KTSysEvent::WaitAndConsume(FHandle, TimeoutMS);
}
