#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kolvar {

// One progress report of a run: sent before and after each change, and
// while a large file is copied, with `bytesDone` moving within it.
struct SyncProgress {
    int completed = 0;
    int total = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    std::string currentPath;

    // By bytes when the plan copies any (capped at 1), else by changes (not
    // capped), else 1.
    double fraction() const;

    friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
};

// Hears a run's progress reports, on the run's calling thread.
using ProgressHandler = std::function<void(const SyncProgress&)>;

}  // namespace kolvar
