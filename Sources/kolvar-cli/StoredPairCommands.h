#pragma once

#include <iosfwd>

#include "AppModel.h"
#include "CliOptions.h"
#include "StopRequest.h"

namespace kolvar::cli {

// The commands over the pairs that Kolvar stores. Each makes its own model
// with `modelOptions` (an empty supportDir: the user's support folder), so
// each needs a QCoreApplication and runs on its thread. They return the exit
// statuses of CliCommands.h.
//
// The store has one writer at a time: `sync --pair` and `daemon` take the
// support folder's lock first and refuse to start while another process
// (the app, another kolvar-cli) holds it. `pairs` only reads, so it lists
// the pairs whoever owns them.

// Lists the stored pairs with their mode, folders and status. The status is
// told from a fresh comparison of each pair's folders, as the app's first
// previews do.
int runPairs(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err);

// Syncs the stored pair that options.pair names (its id, else its exact
// name) with the trigger "Manual", and records the run in its history as
// the app does. A request on `stop` cancels the run between two changes.
// Progress goes to `err` when `showProgress` is set.
int runPairSync(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
                StopRequest& stop, bool showProgress);

// Runs the model's automation without a display: watchers, schedules and
// the first previews. Prints one line (or JSON object) per finished sync to
// `out`, and notices to `err`, until a request on `stop`; then cancels the
// running syncs, waits for them to end and returns 0.
int runDaemon(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
              StopRequest& stop);

}  // namespace kolvar::cli
