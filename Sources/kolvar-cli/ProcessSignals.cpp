/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that records the first stop signal in
 * atomics and writes one byte into a self-pipe; a socket notifier then drains the pipe on the Qt
 * event loop and turns the bytes into a reread callback or a StopRequest. All shared state is
 * namespace-level, since the handler can reach nothing else, which is why only one instance may
 * exist at a time. A hangup or stop reaches the loop only after deliverOnEventLoop() has made the
 * notifier.
 */
#include "ProcessSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kolvar::cli {

namespace {

// What the handler may touch: lock-free atomics and the pipe's write end.
std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};
std::atomic<bool> hangupRereads{false};
std::atomic<bool> stopped{false};
std::atomic<int> firstStop{0};

constexpr char stopByte = 's';
constexpr char hangupByte = 'h';
constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int number)
{
    // write() can change errno; it is put back so the interrupted code sees its own value.
    const int savedErrno = errno;
    char byte = hangupByte;
    // SIGHUP counts as a stop unless the instance was made with Hangup::rereads; then only the
    // hangup byte is written and firstStop stays as it was.
    if (number != SIGHUP || !hangupRereads.load()) {
        int none = 0;
        // The exchange succeeds only while firstStop is 0, so the first stop is kept: SIGINT
        // followed by SIGTERM leaves SIGINT.
        firstStop.compare_exchange_strong(none, number);
        stopped.store(true);
        byte = stopByte;
    }
    const int end = writeEnd.load();
    // The write end is non-blocking, so a full pipe drops the byte instead of blocking inside the
    // handler.
    if (end >= 0) (void)!::write(end, &byte, 1);
    errno = savedErrno;
}

void restoreDefaults()
{
    for (int number : handled) std::signal(number, SIG_DFL);
}

}  // namespace

ProcessSignals::ProcessSignals(Hangup hangup)
{
    // The atomics outlive instances, so each new instance clears what an earlier one recorded.
    stopped.store(false);
    firstStop.store(0);
    hangupRereads.store(hangup == Hangup::rereads);
    int ends[2];
    // Without a pipe the handlers still set the atomics; deliverOnEventLoop() later gives the
    // signals their default action.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd.store(ends[0]);
        writeEnd.store(ends[1]);
    }
    for (int number : handled) {
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // A stop signal's handler is reset as it runs: a second one ends the
        // process. A hangup that only asks for a reread stays handled and
        // must not cut a system call short.
        action.sa_flags = number == SIGHUP && hangup == Hangup::rereads ? SA_RESTART : SA_RESETHAND;
        sigaction(number, &action, nullptr);
    }
}

ProcessSignals::~ProcessSignals()
{
    restoreDefaults();
    notifier_.reset();
    // Taking the descriptors out with exchange(-1) first means a late handler sees no pipe before
    // the ends are closed.
    const int read = readEnd.exchange(-1);
    const int write = writeEnd.exchange(-1);
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
}

const std::atomic<bool>& ProcessSignals::stopRequested() const { return stopped; }

int ProcessSignals::stopSignal() const { return firstStop.load(); }

void ProcessSignals::deliverOnEventLoop(StopRequest& stop)
{
    stop_ = &stop;
    if (readEnd.load() < 0) {
        restoreDefaults();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd.load(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPipe(); });
}

void ProcessSignals::onHangup(std::function<void()> reread) { reread_ = std::move(reread); }

void ProcessSignals::readPipe()
{
    bool stopAsked = false, hangup = false;
    char bytes[16];
    // Reads until the non-blocking pipe is empty, so a batch of signals gives at most one reread
    // and one stop request.
    for (ssize_t count; (count = ::read(readEnd.load(), bytes, sizeof bytes)) > 0;) {
        for (ssize_t i = 0; i < count; ++i) {
            stopAsked = stopAsked || bytes[i] == stopByte;
            hangup = hangup || bytes[i] == hangupByte;
        }
    }
    // When both kinds of byte arrive in one batch, the reread runs before the stop request.
    if (hangup && reread_) reread_();
    if (stopAsked && stop_) stop_->request();
}

}  // namespace kolvar::cli
