/*
 * Turns stored seconds back into a schedule by matching each case's own value, and gives each case
 * its translated label for the picker.
 */
#include "Schedule.h"

#include <QCoreApplication>

namespace kolvar {

std::optional<Schedule> scheduleFromSeconds(std::int64_t value)
{
    for (Schedule schedule : allSchedules) {
        // Only an exact match counts: 1800 gives none rather than the nearest case.
        if (seconds(schedule) == value) return schedule;
    }
    return std::nullopt;
}

QString label(Schedule schedule)
{
    switch (schedule) {
    case Schedule::off: return QCoreApplication::translate("Schedule", "Never");
    case Schedule::quarterHour: return QCoreApplication::translate("Schedule", "Every 15 minutes");
    case Schedule::hourly: return QCoreApplication::translate("Schedule", "Every hour");
    case Schedule::daily: return QCoreApplication::translate("Schedule", "Every day");
    }
    return {};
}

}  // namespace kolvar
