#pragma once

namespace kolvar {

// Times are double-precision seconds since the Unix epoch. Stored files use
// seconds since 2001-01-01 00:00:00 UTC instead (the reference date); the
// conversions below are exact for any time a file system can hold, so a
// stored time reads back as the same double.
using Timestamp = double;

inline constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in Unix time

// 0001-01-01 00:00:00 UTC: the time of an item whose time cannot be read.
inline constexpr Timestamp distantPast = -62135596800.0;

constexpr double toReferenceSeconds(Timestamp unixSeconds) { return unixSeconds - referenceDateOffset; }
constexpr Timestamp fromReferenceSeconds(double referenceSeconds) { return referenceSeconds + referenceDateOffset; }

// The current time.
Timestamp now();

}  // namespace kolvar
