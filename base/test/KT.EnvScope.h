#pragma once
// Clears the given environment variables for its lifetime and restores them afterwards; Set gives
// one of them a value meanwhile.
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TEnvScope {
public:
    explicit TEnvScope(std::initializer_list<const char*> Names) {
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            FSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~TEnvScope() {
        for (const auto& [name, value] : FSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

    static void Set(const char* Name, const char* Value) { setenv(Name, Value, 1); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};
