#pragma once

#include <atomic>
#include <iosfwd>
#include <string>

#include "CliOptions.h"

namespace kolvar::cli {

// Exit statuses.
inline constexpr int exitDone = 0;            // every change applied
inline constexpr int exitItemFailures = 1;    // finished, some items failed
inline constexpr int exitCannotStart = 2;     // bad usage, missing or nested folders
inline constexpr int exitCancelled = 130;     // stopped by Ctrl-C

// The support folder: $XDG_DATA_HOME/Kolvar, else ~/.local/share/Kolvar.
std::string supportFolder();
// The baseline kolvar-cli keeps for a pair of folders when none is given:
// one file per (resolved left, resolved right) in the support folder.
std::string defaultBaselinePath(const std::string& left, const std::string& right);

// Scans, plans and prints the plan.
int runPreview(const CliOptions& options, std::ostream& out, std::ostream& err);
// Scans, plans, applies and prints the outcome. `cancelled` turning true
// stops the run between two changes. Progress goes to `err` when
// `showProgress` is set.
int runSync(const CliOptions& options, std::ostream& out, std::ostream& err, const std::atomic<bool>& cancelled,
            bool showProgress);

}  // namespace kolvar::cli
