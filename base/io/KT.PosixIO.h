#pragma once
// Small helpers over POSIX file descriptors shared by the file units.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace KTPosix {

// Closes the descriptor it holds (if any) when it goes.
class TFdGuard {
public:
    explicit TFdGuard(int Fd) noexcept : FFd(Fd) {}
    ~TFdGuard() {
        if (FFd >= 0)
            close(FFd);
    }
    TFdGuard(const TFdGuard&) = delete;
    TFdGuard& operator=(const TFdGuard&) = delete;
    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

// Writes all of Data, going on after partial writes and interrupts; false on any other failure
// (errno tells why).
inline bool WriteAll(int Fd, const char* Data, size_t Size) {
    while (Size > 0) {
        const ssize_t written = write(Fd, Data, Size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Data += written;
        Size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace KTPosix
