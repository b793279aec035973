#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileSystem/FileSystem.h"
#include "Models/Change.h"

namespace kolvar {

// Makes the temporary copies of a run's file copies ahead of time, on worker
// threads, so that the run itself only puts each finished copy in place. The
// destination is not touched until the run takes a copy and renames it over
// the destination, so a run that stops early leaves the later destinations
// exactly as they were; the copies it never took are deleted.
//
// Covers the changes from `first` on, which must all be file changes (a
// tidied plan ends with them): adds and updates are copied ahead, conflicts
// are left to the run. Workers stay at most `window` copies ahead of the run.
//
// Thread safety: `take` is called by the run's thread only.
class CopyAhead {
public:
    struct Copy {
        FsStatus status;
        Place temporary;  // the finished copy, when status is ok
    };

    CopyAhead(FileSystem& fileSystem, const std::string& left, const std::string& right, const std::vector<Change>& changes,
              std::size_t first, int workers, std::size_t window);
    // Stops the workers and deletes every copy not taken.
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // True when change `index` is copied ahead.
    bool covers(std::size_t index) const;
    // Waits for the copy of change `index`. REQUIRES: covers(index), and
    // indexes taken in increasing order.
    Copy take(std::size_t index);

private:
    void work();
    Copy copy(const Change& change);

    FileSystem& fileSystem_;
    const std::string& left_;
    const std::string& right_;
    const std::vector<Change>& changes_;
    const std::size_t first_;
    const std::size_t window_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Copy>> done_;  // by change index; guarded by mutex_
    std::size_t next_;                       // the next change to copy; guarded by mutex_
    std::size_t taken_;                      // changes before this one are taken; guarded by mutex_
    bool stopping_ = false;                  // guarded by mutex_
    std::vector<std::thread> workers_;
};

}  // namespace kolvar
