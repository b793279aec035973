// kolvar-cli's signals, raised in this process: which ones stop, which one
// asks the daemon to reread, and that a stop signal's second coming ends the
// process (its handler is the default again).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>

#include "ProcessSignals.h"

using namespace kolvar::cli;

namespace {

bool isDefault(int number)
{
    struct sigaction current{};
    sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

// Runs the event loop until the pipe's byte has been handled; the signal's
// handler has written it before raise() returned.
void deliver(const int& handled, int before)
{
    for (int round = 0; round < 100 && handled == before; ++round) QCoreApplication::processEvents();
}

}  // namespace

TEST(ProcessSignals, StopOrRereadAsTheCommandAsks)
{
    using Hangup = ProcessSignals::Hangup;
    struct Case {
        Hangup hangup;
        int signal;
        bool stops;
    };
    const std::vector<Case> cases{
        {Hangup::stops, SIGINT, true},    {Hangup::stops, SIGTERM, true},   {Hangup::stops, SIGHUP, true},
        {Hangup::rereads, SIGINT, true},  {Hangup::rereads, SIGTERM, true}, {Hangup::rereads, SIGHUP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sigdescr_np(c.signal)) + (c.hangup == Hangup::rereads ? ", hangup rereads" : ""));
        int stops = 0, rereads = 0;
        {
            ProcessSignals signalHandling(c.hangup);
            StopRequest stop;
            stop.setHandler([&] { ++stops; });
            signalHandling.deliverOnEventLoop(stop);
            signalHandling.onHangup([&] { ++rereads; });

            ASSERT_EQ(std::raise(c.signal), 0);
            deliver(c.stops ? stops : rereads, 0);
            EXPECT_EQ(stops, c.stops ? 1 : 0);
            EXPECT_EQ(rereads, c.stops ? 0 : 1);
            EXPECT_EQ(signalHandling.stopRequested().load(), c.stops);
            EXPECT_EQ(signalHandling.stopSignal(), c.stops ? c.signal : 0);
            // A second stop signal ends the process; a hangup that rereads
            // is handled every time.
            EXPECT_EQ(isDefault(c.signal), c.stops);
            if (!c.stops) {
                ASSERT_EQ(std::raise(c.signal), 0);
                deliver(rereads, 1);
                EXPECT_EQ(rereads, 2);
                EXPECT_EQ(stops, 0);
            }
        }
        for (int number : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(isDefault(number)) << sigdescr_np(number);
    }
}

// A command without an event loop (a sync of two folders) sees the stop in
// the flag its engine checks, and the first of two signals is the one its
// exit status tells.
TEST(ProcessSignals, TheFirstStopSignalIsTheOneKept)
{
    ProcessSignals signalHandling(ProcessSignals::Hangup::stops);
    EXPECT_FALSE(signalHandling.stopRequested().load());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(signalHandling.stopRequested().load());
    EXPECT_EQ(signalHandling.stopSignal(), SIGTERM);
}
