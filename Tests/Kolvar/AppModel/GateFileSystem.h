#pragma once

#include <condition_variable>
#include <mutex>

#include "Support/FaultyFileSystem.h"

namespace kolvar::test {

// The real disk (with FaultyFileSystem's failures on demand) whose first
// file copy waits at a gate until the test opens it. A test can so act while
// a run is certainly in the middle of applying its plan.
class GateFileSystem : public FaultyFileSystem {
public:
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override;

    // Spins the Qt event loop until a copy waits at the gate (or 10 s pass).
    bool waitUntilReached();
    void open();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

}  // namespace kolvar::test
