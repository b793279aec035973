#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kolvar {

// When an item was last modified, in whole nanoseconds since the Unix epoch,
// as Linux file systems keep it: eight bytes, compared exactly. It holds the
// times from 1677-09-21 to 2262-04-11; a time outside that span is held at
// the nearer end of it.
using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// How far apart two file times may be and still count as the same time.
using TimeTolerance = std::chrono::nanoseconds;

// The time given to an item whose time cannot be read, and to times before
// the span a FileTime holds.
inline constexpr FileTime unknownFileTime = FileTime::min();

constexpr FileTime fileTimeFromNanoseconds(std::int64_t nanoseconds) { return FileTime(std::chrono::nanoseconds(nanoseconds)); }
constexpr std::int64_t nanosecondsOf(FileTime time) { return time.time_since_epoch().count(); }

// The time a stat call gives, held at the ends of the span.
FileTime fileTimeOf(const timespec& time);
// The same time for utimensat and futimens, exact.
timespec timespecOf(FileTime time);

// Seconds since the Unix epoch with a fraction (as older stored files hold
// them), to the nearest nanosecond the double allows; held at the ends of the
// span, and a value that is not a number is the unknown time.
FileTime fileTimeFromSeconds(double unixSeconds);
// The time as seconds since the Unix epoch with a fraction, for texts and
// files that show seconds: near 2020 a double keeps about a quarter of a
// microsecond, so the value is for showing, never for comparing.
double secondsOf(FileTime time);

}  // namespace kolvar
