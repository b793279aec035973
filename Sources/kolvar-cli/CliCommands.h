#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "CliOptions.h"
#include "Models/RemovalTotals.h"
#include "Models/SyncPlan.h"
#include "Models/SyncError.h"

namespace kolvar::cli {

// Exit statuses.
inline constexpr int exitDone = 0;            // every change applied
inline constexpr int exitItemFailures = 1;    // finished, some items failed
inline constexpr int exitCannotStart = 2;     // bad usage, missing or nested folders, removals refused
// Stopped by a signal: the command ends with 128 + the signal's number (130
// Ctrl-C, 143 SIGTERM, 129 SIGHUP); exitCancelled stands for all of them
// until main() knows which.
inline constexpr int exitCancelled = 130;

// The support folder: $XDG_DATA_HOME/Kolvar, else ~/.local/share/Kolvar.
std::string supportFolder();
// The baseline kolvar-cli keeps for a pair of folders when none is given:
// one file per (resolved left, resolved right) in the support folder.
std::string defaultBaselinePath(const std::string& left, const std::string& right);

// A path as the terminal shows it: made absolute against the working
// folder, with "~" for the home folder, control bytes escaped.
std::string folderText(const std::string& path);

// Why a pair's folder cannot be synced, in the user's words: "~/Photos is
// not a folder.", "~/Photos: permission denied.", "Can't find ~/Photos. Is
// the drive connected?"; none when it is a folder that can be listed.
std::optional<std::string> folderProblem(const std::string& path);
// The message for an error that stops a run before it starts: for a folder
// the engine cannot use, what folderProblem() finds.
std::string startErrorText(const SyncError& error);

// "This sync would remove many items: 39 (36.0 kB), more than half of the 40
// in the larger folder.", counting all that removed folders hold.
std::string removalsWarning(const SyncPlan& plan);

// How a command asks the user a yes-or-no question on the terminal. An
// empty function: there is no terminal to ask on.
using AskUser = std::function<bool(const std::string& question)>;

// Checks a plan that removes many items: goes ahead with --yes or when the
// user says yes; otherwise says how to go on and returns false. With --json
// and `out`, the refusal is also a refusalJson() document there.
bool confirmRemovals(const SyncPlan& plan, const CliOptions& options, const AskUser& ask, std::ostream& err,
                     std::ostream* out = nullptr);

// The document a command with --json prints when it does not run or is
// stopped: {"format","error":{"kind","message","removing"?}}. `kind` is
// "folderMissing", "sameFolder", "nested", "folderReplaced",
// "removalsRefused" (with "removing":{"items","bytes"}), "stopped", or for
// a stored pair "cannotStart".
std::string refusalJson(std::string_view kind, const std::string& message,
                        const std::optional<RemovalTotals>& removing = std::nullopt);

// Leaves the trees that runPreview() and runSync() scan (hundreds of
// thousands of paths) to the end of the process instead of freeing them one
// by one, which takes a tenth of a second at 100,000 files. For a program
// that ends after one command; a test runs many in one process.
void keepTreesToProcessEnd();

// Scans, plans and prints the plan. With --mkdir, a missing RIGHT in a
// folder that exists is planned as an empty folder.
int runPreview(const CliOptions& options, std::ostream& out, std::ostream& err);
// Scans, plans, applies and prints the outcome; with --mkdir, first makes a
// missing RIGHT whose parent folder exists (never that parent: a missing
// parent is a drive that is not connected). A plan that removes many
// items goes through confirmRemovals() first. `cancelled` turning true
// stops the run between two changes. Progress goes to `err` when
// `showProgress` is set.
int runSync(const CliOptions& options, std::ostream& out, std::ostream& err, const std::atomic<bool>& cancelled,
            bool showProgress, const AskUser& ask = {});

}  // namespace kolvar::cli
