/*
 * Reads the wall clock as double seconds and writes the current local time as text.
 */
#include "Models/Timestamp.h"

#include <ctime>

namespace kolvar {

Timestamp now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Nanoseconds become the fraction of a second.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string localTimeText(const char* format)
{
    const std::time_t when = std::time(nullptr);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    // strftime gives 0 when the text does not fit in 32 bytes, and the result is then empty.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace kolvar
