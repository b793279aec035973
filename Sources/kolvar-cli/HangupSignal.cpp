/*
 * Carries SIGHUP from the signal handler to the Qt event loop through a nonblocking pipe: the
 * handler writes a byte, and a notifier on the read end drains the pipe and calls the stored
 * handler.
 */
#include "HangupSignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kolvar::cli {

namespace {

// At file scope because the signal handler can reach no object; a second instance would overwrite
// these ends.
int hangupPipe[2] = {-1, -1};

void onHangup(int)
{
    const char byte = 1;
    if (hangupPipe[1] >= 0) (void)!::write(hangupPipe[1], &byte, 1);
}

}  // namespace

HangupSignal::HangupSignal(std::function<void()> handler) : handler_(std::move(handler))
{
    if (::pipe2(hangupPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no handler: SIGHUP keeps its default
    notifier_ = std::make_unique<QSocketNotifier>(hangupPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        // Signals that come before the notifier fires end in one call: every pending byte is read,
        // and the nonblocking read ends the loop once the pipe is empty.
        while (::read(hangupPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (handler_) handler_();
    });
    struct sigaction action{};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

HangupSignal::~HangupSignal()
{
    if (hangupPipe[0] < 0) return;
    std::signal(SIGHUP, SIG_DFL);
    notifier_.reset();
    ::close(hangupPipe[0]);
    ::close(hangupPipe[1]);
    hangupPipe[0] = hangupPipe[1] = -1;
}

}  // namespace kolvar::cli
