#pragma once
// Sets the process's time zone (TZ) for its lifetime and restores the previous one.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char* Zone) {
        if (const char* previous = std::getenv("TZ"))
            FPrevious = previous;
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~TTimeZoneScope() {
        if (FPrevious)
            setenv("TZ", FPrevious->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

private:
    std::optional<std::string> FPrevious;
};
