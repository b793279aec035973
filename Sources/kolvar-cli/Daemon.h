#pragma once

#include <functional>
#include <iosfwd>

#include "AppModel.h"
#include "CliOptions.h"
#include "StopRequest.h"

namespace kolvar::cli {

// `kolvar-cli daemon`: runs the stored pairs' automation without a display
// (watchers, schedules and the first previews) in a model of its own, which
// owns the store for as long as the daemon runs (OwnedStore). Prints one
// line (or JSON object) per finished sync to `out`, and notices to `err`,
// until a request on `stop`; then cancels the running syncs, waits for them
// to end, so that a sync between its apply and its record is recorded, and
// returns 0. Refuses with exitCannotStart while another process owns the
// store.
//
// `serve`, when given, is called with the model before the automation
// starts: the tool offers the model on the session bus there, and hands it
// SIGHUP, which asks for a look at "pairs.json" at once (the model also
// follows hand edits of the file by itself).
//
// REQUIRES: a QCoreApplication; runs its event loop on the calling thread.
int runDaemon(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
              StopRequest& stop, const std::function<void(AppModel&)>& serve = {});

}  // namespace kolvar::cli
