#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kolvar::cli {

// Turns SIGHUP into a call of `handler` on the thread that made this object,
// delivered by its Qt event loop, as daemons are asked to read their
// settings again. The signal handler only writes one byte into a pipe.
// One instance at a time; its end gives SIGHUP its default action again.
class HangupSignal {
public:
    explicit HangupSignal(std::function<void()> handler);
    ~HangupSignal();
    HangupSignal(const HangupSignal&) = delete;
    HangupSignal& operator=(const HangupSignal&) = delete;

private:
    std::function<void()> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kolvar::cli
