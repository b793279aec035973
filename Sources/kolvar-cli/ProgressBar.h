#pragma once

#include <chrono>
#include <iosfwd>

#include "Executor/SyncProgress.h"

namespace kolvar::cli {

// A progress bar on one terminal line of `err`, redrawn at most every 50 ms
// and always for the final report. Does nothing when not enabled (output
// that is not a terminal, or JSON).
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled);

    void show(const SyncProgress& progress);
    // Clears the line, if anything was drawn.
    void finish();

private:
    std::ostream& err_;
    bool enabled_;
    int width_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace kolvar::cli
