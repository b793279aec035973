/*
 * Turns SIGINT, SIGTERM and, when asked, SIGHUP into calls of a StopRequest: the handler restores
 * the default action, keeps the first signal's number and writes a byte into a self-pipe, and a
 * notifier on the creating thread drains the pipe and calls request(). The pipe ends live at
 * namespace level so the handler can reach them, hence one instance at a time.
 */
#include "StopSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kolvar::cli {

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<int> firstSignal{0};

void onSignal(int number)
{
    std::signal(number, SIG_DFL);
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    const char byte = 1;
    if (pipeEnds[1] >= 0) (void)!::write(pipeEnds[1], &byte, 1);
}

}  // namespace

StopSignals::StopSignals(StopRequest& stop, bool hangupStops) : hangupStops_(hangupStops)
{
    firstSignal.store(0);
    // When pipe2 fails no handler is installed, and the destructor, seeing pipeEnds[0] below 0,
    // restores nothing.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no handlers: signals end the process
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [&stop] {
        char bytes[16];
        // All waiting bytes are drained, so several signals in one batch make one request.
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        stop.request();
    });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (hangupStops_) sigaction(SIGHUP, &action, nullptr);
}

int StopSignals::received() const { return firstSignal.load(); }

StopSignals::~StopSignals()
{
    if (pipeEnds[0] < 0) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (hangupStops_) std::signal(SIGHUP, SIG_DFL);
    notifier_.reset();
    const int readEnd = pipeEnds[0];
    const int writeEnd = pipeEnds[1];
    pipeEnds[0] = pipeEnds[1] = -1;
    ::close(readEnd);
    ::close(writeEnd);
}

}  // namespace kolvar::cli
