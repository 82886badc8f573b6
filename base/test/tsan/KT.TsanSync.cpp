// What ThreadSanitizer (g++ 12) does not see on its own, told to it in the CR_TSAN build of the
// tests, so that its reports are about the code and not about blind spots of the tool.
//
// Timed locks: libstdc++ waits on a steady-clock deadline with pthread_mutex_clocklock and
// pthread_rwlock_clock*lock, which this ThreadSanitizer does not intercept: it never sees those
// acquisitions and reports the matching unlocks as unlocks of unlocked mutexes. Defined here,
// the calls go to the realtime-clock forms it intercepts, the deadline moved to that clock.
//
// Events: an event is an eventfd; SetEvent writes it and a waiter polls it, reading it only to
// reset an auto-reset event. ThreadSanitizer orders a write before a later read of the
// descriptor, but not before a poll that finds it readable, so everything a thread did before
// setting a manual-reset event looked unordered with what its waiter did after the wait. Here a
// write to an eventfd releases, and a poll that finds one readable acquires, as the kernel
// orders them.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);

namespace {

constexpr long NanosPerSecond = 1'000'000'000;

// Abstime on Clock as the same instant on CLOCK_REALTIME (clock steps during a test aside).
timespec RealtimeDeadline(clockid_t Clock, const timespec* Abstime) {
    if (Clock == CLOCK_REALTIME)
        return *Abstime;
    timespec now{}, real{};
    clock_gettime(Clock, &now);
    clock_gettime(CLOCK_REALTIME, &real);
    long long nanos = (Abstime->tv_sec - now.tv_sec) * NanosPerSecond + (Abstime->tv_nsec - now.tv_nsec);
    if (nanos < 0)
        nanos = 0;
    nanos += real.tv_nsec;
    return {real.tv_sec + static_cast<time_t>(nanos / NanosPerSecond), nanos % NanosPerSecond};
}

// Which descriptors are eventfds, and one synchronisation address per descriptor.
constexpr int MaxFd = 1 << 16;
std::atomic<bool> gIsEventFd[MaxFd];
char gSyncAddress[MaxFd];

bool IsEventFd(int Fd) {
    return Fd >= 0 && Fd < MaxFd && gIsEventFd[Fd].load(std::memory_order_relaxed);
}

// The next definition after this program's: ThreadSanitizer's interceptor.
template <class F>
F Next(const char* Name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

} // namespace

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* Mutex, clockid_t Clock, const timespec* Abstime) {
    const timespec deadline = RealtimeDeadline(Clock, Abstime);
    return pthread_mutex_timedlock(Mutex, &deadline);
}

extern "C" int pthread_rwlock_clockrdlock(pthread_rwlock_t* Lock, clockid_t Clock, const timespec* Abstime) {
    const timespec deadline = RealtimeDeadline(Clock, Abstime);
    return pthread_rwlock_timedrdlock(Lock, &deadline);
}

extern "C" int pthread_rwlock_clockwrlock(pthread_rwlock_t* Lock, clockid_t Clock, const timespec* Abstime) {
    const timespec deadline = RealtimeDeadline(Clock, Abstime);
    return pthread_rwlock_timedwrlock(Lock, &deadline);
}

extern "C" int eventfd(unsigned int Initial, int Flags) {
    static const auto next = Next<int (*)(unsigned int, int)>("eventfd");
    const int fd = next(Initial, Flags);
    if (fd >= 0 && fd < MaxFd)
        gIsEventFd[fd].store(true, std::memory_order_relaxed);
    return fd;
}

extern "C" int close(int Fd) {
    static const auto next = Next<int (*)(int)>("close");
    if (IsEventFd(Fd))
        gIsEventFd[Fd].store(false, std::memory_order_relaxed);
    return next(Fd);
}

extern "C" ssize_t write(int Fd, const void* Buffer, size_t Count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (IsEventFd(Fd))
        __tsan_release(&gSyncAddress[Fd]);
    return next(Fd, Buffer, Count);
}

extern "C" int poll(pollfd* Fds, nfds_t Count, int Timeout) {
    static const auto next = Next<int (*)(pollfd*, nfds_t, int)>("poll");
    const int ready = next(Fds, Count, Timeout);
    for (nfds_t i = 0; ready > 0 && i < Count; ++i)
        if ((Fds[i].revents & POLLIN) && IsEventFd(Fds[i].fd))
            __tsan_acquire(&gSyncAddress[Fds[i].fd]);
    return ready;
}
