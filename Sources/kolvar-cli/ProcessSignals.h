#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "StopRequest.h"

class QSocketNotifier;

namespace kolvar::cli {

// SIGINT, SIGTERM and SIGHUP for the whole of kolvar-cli: the one place that
// handles them.
//
// A stop signal (SIGINT, SIGTERM, and SIGHUP unless it rereads) asks the
// command to stop between two changes or two chunks of a copy. Each
// signal's handler is reset after it first arrives, so that a second
// Ctrl-C ends the process at once, as usual. A command whose engine runs on
// this thread checks stopRequested(); a command that runs Qt's event loop
// gets the request on its StopRequest, through deliverOnEventLoop().
// With Hangup::rereads (the daemon), SIGHUP instead asks for a look at the
// stored pairs, as daemons are asked to read their settings again, and
// stays handled.
//
// The handler itself only sets atomics and writes one byte into a pipe; a
// socket notifier reads the pipe on the event loop's thread, where the
// model may be used.
//
// REQUIRES: one instance at a time, made on the main thread. Its end gives
// the three signals their default action again.
class ProcessSignals {
public:
    enum class Hangup { stops, rereads };

    explicit ProcessSignals(Hangup hangup);
    ~ProcessSignals();
    ProcessSignals(const ProcessSignals&) = delete;
    ProcessSignals& operator=(const ProcessSignals&) = delete;

    // Set by the first stop signal, in the handler itself.
    const std::atomic<bool>& stopRequested() const;
    // The first stop signal's number; 0 while none has come.
    int stopSignal() const;

    // From now on, hands stop signals, also one that came before, to `stop`
    // on this thread's Qt event loop. Where no pipe could be made, gives the
    // signals their default action instead, so that they still end the
    // process. REQUIRES: a QCoreApplication; `stop` outlives this object.
    void deliverOnEventLoop(StopRequest& stop);
    // With Hangup::rereads: SIGHUP calls `reread` on the event loop; until
    // it is set, a hangup does nothing. REQUIRES: deliverOnEventLoop().
    void onHangup(std::function<void()> reread);

private:
    void readPipe();

    StopRequest* stop_ = nullptr;
    std::function<void()> reread_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kolvar::cli
