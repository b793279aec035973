#include "Models/FileTime.h"

#include <cmath>
#include <limits>

namespace kolvar {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();

// Whole seconds and nanoseconds as one count, held at the ends of the span.
std::int64_t combined(std::int64_t seconds, std::int64_t nanoseconds)
{
    if (seconds < earliest / nanosecondsPerSecond) return earliest;
    if (seconds > latest / nanosecondsPerSecond - 1) {
        std::int64_t total = 0;
        if (__builtin_mul_overflow(seconds, nanosecondsPerSecond, &total) ||
            __builtin_add_overflow(total, nanoseconds, &total))
            return latest;
        return total;
    }
    return seconds * nanosecondsPerSecond + nanoseconds;
}

}  // namespace

FileTime fileTimeOf(const timespec& time)
{
    return fileTimeFromNanoseconds(combined(static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)));
}

timespec timespecOf(FileTime time)
{
    // Floor division, so that a time before 1970 gets a nanosecond field in
    // [0, 1e9) as the kernel wants it.
    const std::int64_t count = nanosecondsOf(time);
    std::int64_t seconds = count / nanosecondsPerSecond;
    std::int64_t nanoseconds = count % nanosecondsPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += nanosecondsPerSecond;
        --seconds;
    }
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_nsec = static_cast<long>(nanoseconds);
    return result;
}

FileTime fileTimeFromSeconds(double unixSeconds)
{
    if (std::isnan(unixSeconds)) return unknownFileTime;
    // The whole seconds and the fraction apart: the fraction of a time near
    // today is exact in a double, its product with 1e9 as a whole is not.
    const double whole = std::floor(unixSeconds);
    if (whole < static_cast<double>(earliest / nanosecondsPerSecond) - 1) return unknownFileTime;
    if (whole > static_cast<double>(latest / nanosecondsPerSecond) + 1) return FileTime::max();
    const auto nanoseconds = static_cast<std::int64_t>(std::llround((unixSeconds - whole) * 1e9));
    return fileTimeFromNanoseconds(combined(static_cast<std::int64_t>(whole), nanoseconds));
}

double secondsOf(FileTime time)
{
    const timespec split = timespecOf(time);
    return static_cast<double>(split.tv_sec) + static_cast<double>(split.tv_nsec) / 1e9;
}

}  // namespace kolvar
