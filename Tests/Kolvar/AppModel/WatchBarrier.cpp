/*
 * Writes numbered marks into its own watched folder and waits, up to 10 s each, for its handler to
 * count them.
 */
#include "WatchBarrier.h"

#include <QTest>

namespace kolvar::test {

WatchBarrier::WatchBarrier()
{
    watcher_ = FolderWatcher::create({folder_.path()}, 0.0, [this] { ++calls_; });
}

WatchBarrier::~WatchBarrier() = default;

bool WatchBarrier::pass()
{
    return watcher_ && roundTrip() && roundTrip();
}

bool WatchBarrier::roundTrip()
{
    const int before = calls_;
    // Each mark gets a new name, so each write makes a new file.
    folder_.write("mark" + std::to_string(++writes_), "m");
    return QTest::qWaitFor([&] { return calls_ > before; }, 10'000);
}

}  // namespace kolvar::test
