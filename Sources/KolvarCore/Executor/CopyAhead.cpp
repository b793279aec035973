/*
 * Keeps worker threads copying each covered change's source file to a temporary file beside its
 * destination, while the run's thread takes finished copies in change order. Workers claim indexes
 * under one mutex, copy without it and store results by index. take() waits for a slot and
 * advances the window, and the destructor stops the workers and deletes finished copies from
 * taken_ on.
 */
#include "Executor/CopyAhead.h"

#include <cerrno>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

bool isCopiedAhead(const Change& change)
{
    return !change.isDirectory && (change.kind == Change::Kind::add || change.kind == Change::Kind::update);
}

}  // namespace

CopyAhead::CopyAhead(FileSystem& fileSystem, const std::string& left, const std::string& right,
                     const std::vector<Change>& changes, std::size_t first, int workers, std::size_t window)
    : fileSystem_(fileSystem),
      left_(left),
      right_(right),
      changes_(changes),
      first_(first),
      window_(window),
      done_(changes.size()),
      next_(first),
      taken_(first)
{
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

CopyAhead::~CopyAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    // Slots from taken_ on were never handed to the run; each one whose copy succeeded has its
    // temporary file deleted.
    for (std::size_t index = taken_; index < done_.size(); ++index) {
        if (done_[index] && done_[index]->status) fileSystem_.removeTree(done_[index]->temporary);
    }
}

bool CopyAhead::covers(std::size_t index) const
{
    return index >= first_ && index < changes_.size() && isCopiedAhead(changes_[index]);
}

CopyAhead::Copy CopyAhead::take(std::size_t index)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[index].has_value(); });
    Copy result = std::move(*done_[index]);
    done_[index].reset();
    // Raising taken_ lets waiting workers start further ahead; they are woken once the lock is
    // released.
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return result;
}

void CopyAhead::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        while (next_ < changes_.size() && !isCopiedAhead(changes_[next_])) ++next_;
        // With taken_ at 10 (changes before 10 taken) and window_ at 4, positions 10 to 13 may
        // start, and a worker waits before 14.
        changed_.wait(lock, [&] { return stopping_ || next_ >= changes_.size() || next_ < taken_ + window_; });
        if (stopping_ || next_ >= changes_.size()) return;
        const std::size_t index = next_++;
        lock.unlock();
        Copy result = copy(changes_[index]);
        lock.lock();
        done_[index] = std::move(result);
        changed_.notify_all();
    }
}

CopyAhead::Copy CopyAhead::copy(const Change& change)
{
    const std::string& sourceFolder = change.source() == Side::right ? right_ : left_;
    const std::string& targetFolder = change.target == Side::right ? right_ : left_;
    const std::string folder(paths::parent(change.path));
    const Place source{sourceFolder, change.path};
    // The temporary file sits in the destination's folder on the target side, so putting it in
    // place is a rename within that folder.
    const Place temporary{targetFolder, paths::join(folder, ".kolvar-" + newIdentifier())};

    FsStatus status = fileSystem_.copyFile(source, temporary);
    // ENOENT is treated as a missing destination folder only when that folder is absent; a missing
    // source keeps the failure.
    if (status.code == ENOENT && !folder.empty() && !fileSystem_.exists({targetFolder, folder})) {
        // The destination's folder is missing (its own change failed, or was
        // never planned): make it, as a copy in place would.
        status = fileSystem_.createDirectories({targetFolder, folder});
        if (status) status = fileSystem_.copyFile(source, temporary);
    }
    return {std::move(status), temporary};
}

}  // namespace kolvar
