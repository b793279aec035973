#include "Schedule.h"

namespace kolvar {

std::optional<Schedule> scheduleFromSeconds(std::int64_t value)
{
    for (Schedule schedule : allSchedules) {
        if (seconds(schedule) == value) return schedule;
    }
    return std::nullopt;
}

QString label(Schedule schedule)
{
    switch (schedule) {
    case Schedule::off: return QStringLiteral("Never");
    case Schedule::quarterHour: return QStringLiteral("Every 15 minutes");
    case Schedule::hourly: return QStringLiteral("Every hour");
    case Schedule::daily: return QStringLiteral("Every day");
    }
    return {};
}

}  // namespace kolvar
