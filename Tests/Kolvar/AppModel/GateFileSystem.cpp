/*
 * Holds file copies at a gate until the test opens it. copyFileAt marks the gate reached under the
 * mutex and then blocks on the condition variable. waitUntilReached polls that flag between
 * event-loop spins, and open releases every waiting copy.
 */
#include "GateFileSystem.h"

#include <QDeadlineTimer>
#include <QTest>

namespace kolvar::test {

FsStatus GateFileSystem::copyFileAt(const FolderHandle& fromFolder, const std::string& fromName,
                                    const FolderHandle& toFolder, const std::string& toName, const CopyWatch& watch)
{
    {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        // Nothing resets open_, so once the gate is open every later copy passes straight through
        // to FaultyFileSystem.
        changed_.wait(lock, [this] { return open_; });
    }
    return FaultyFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
}

bool GateFileSystem::waitUntilReached()
{
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(mutex_);
            if (reached_) return true;
        }
        QTest::qWait(5);
    }
    return false;
}

void GateFileSystem::open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

}  // namespace kolvar::test
