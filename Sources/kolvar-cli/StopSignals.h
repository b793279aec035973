#pragma once

#include <memory>

#include "StopRequest.h"

class QSocketNotifier;

namespace kolvar::cli {

// Turns SIGINT and SIGTERM, and SIGHUP unless kept for another use, into requests on a StopRequest, delivered by the
// Qt event loop of the thread that made it, so the handler may use the
// model. A signal handler may do next to nothing; it writes one byte into a
// pipe, and a socket notifier reads it on the main thread.
//
// Each signal's handler is reset after it first arrives: a second Ctrl-C
// ends the process at once, as usual. One instance at a time; its end
// gives the signals their default action again.
class StopSignals {
public:
    StopSignals(StopRequest& stop, bool hangupStops);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal that arrived, 0 while none has.
    int received() const;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool hangupStops_;
};

}  // namespace kolvar::cli
