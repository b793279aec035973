#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kolvar {

// How often a pair syncs by itself. The value of each case is the interval
// between automatic runs in seconds, and is what "pairs.json" stores.
enum class Schedule : std::int64_t { off = 0, quarterHour = 900, hourly = 3600, daily = 86400 };

// Every case, in the order the schedule picker shows them.
inline constexpr std::array<Schedule, 4> allSchedules{Schedule::off, Schedule::quarterHour, Schedule::hourly,
                                                       Schedule::daily};

constexpr std::int64_t seconds(Schedule schedule) { return static_cast<std::int64_t>(schedule); }

// A case only for exactly 0, 900, 3600 or 86400.
std::optional<Schedule> scheduleFromSeconds(std::int64_t seconds);

// "Never", "Every 15 minutes", "Every hour", "Every day".
QString label(Schedule schedule);

}  // namespace kolvar
