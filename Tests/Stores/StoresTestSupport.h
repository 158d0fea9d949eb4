#pragma once

// What the store tests share: file modes, line splitting, fixed times and hook feed rows.

#include "Overbrow/Intake/HookFeedEntry.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace storestest {

// The permission bits of a path, not following a link.
unsigned mode(const std::filesystem::path &path);
std::vector<std::string> lines(const std::filesystem::path &file);
// A time in UTC, from its parts.
overbrow::IntakeTime utc(int year, int month, int day, int hour = 12, int minute = 0,
                         int second = 0, int millisecond = 0);
// A feed row of one agent session ("claude-code", pid 4242, "ttys001").
overbrow::HookFeedEntry feedRow(tarnwick::HookEventKind kind, overbrow::IntakeTime at,
                                std::string summary = "Bash: ls",
                                std::string payload = R"({"tool_input":{"command":"ls"}})");

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char *zone);
    ~TimeZone();

private:
    std::string saved_;
    bool had_ = false;
};

} // namespace storestest
