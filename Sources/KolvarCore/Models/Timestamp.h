#pragma once

#include <string>

namespace kolvar {

// A moment shown to people or kept for them: when a pair last synced, when a
// run was made, when a quiet spell ends. Double-precision seconds since the
// Unix epoch; stored files use seconds since 2001-01-01 00:00:00 UTC instead
// (the reference date). The conversions are exact for times between 1970 and
// 2032, so such a stored time reads back as the same double. The times of
// files are never Timestamps: they are FileTimes (FileTime.h), whole
// nanoseconds, compared exactly.
using Timestamp = double;

inline constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in Unix time

// 0001-01-01 00:00:00 UTC: the time of an item whose time cannot be read.
inline constexpr Timestamp distantPast = -62135596800.0;

constexpr double toReferenceSeconds(Timestamp unixSeconds) { return unixSeconds - referenceDateOffset; }
constexpr Timestamp fromReferenceSeconds(double referenceSeconds) { return referenceSeconds + referenceDateOffset; }

// The current time.
Timestamp now();

// The current local time written with strftime's `format` (at most 31
// characters long once written), such as "%Y-%m-%d %H.%M.%S".
std::string localTimeText(const char* format);

}  // namespace kolvar
