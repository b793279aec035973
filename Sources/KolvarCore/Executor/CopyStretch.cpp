/*
 * Splits a stretch of folder-making and file-copying changes between the calling thread and one
 * helper thread. Folders are made first on the caller in plan order, and the file changes are
 * noted in copies_. Then both threads claim copies through one atomic counter, each with its own
 * applier. The caller alone polls cancellation, reports progress and records results in plan order
 * once the helper has joined.
 */
#include "Executor/CopyStretch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace kolvar {

bool CopyStretch::fits(const Change& change)
{
    const bool makesFolder = change.kind == Change::Kind::add && change.isDirectory;
    const bool copiesFile = (change.kind == Change::Kind::add || change.kind == Change::Kind::update) && !change.isDirectory;
    return (makesFolder || copiesFile) && !change.permissionsOnly;
}

CopyStretch::CopyStretch(const SyncPlan& plan, std::size_t first, std::size_t last)
    : plan_(plan), first_(first), last_(last), results_(last - first), applied_(last - first, 0)
{
}

void CopyStretch::run(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled, RunTally& tally)
{
    try {
        makeFolders(applier, watch, isCancelled);
    } catch (const SyncError&) {
        // The folders made before the error are recorded, so the outcome shows them.
        recordApplied(tally);
        throw;
    }
    if (const std::exception_ptr error = copyOnTwoThreads(applier, watch, isCancelled, tally)) {
        // A run stopped because a folder was replaced tells what it did up
        // to there.
        recordApplied(tally);
        std::rethrow_exception(error);
    }
    // A copy stopped partway has removed its temporary copy; the run stops
    // with the changes applied so far applied.
    if (stop_.stop_requested()) throw CancelledError();
    // The caller's applier forgets held folders under every copied path, including those the
    // helper wrote, since the helper's applier no longer exists.
    for (std::size_t at : copies_) applier.changed(plan_.changes[at]);
    for (std::size_t at = first_; at < last_; ++at) tally.record(plan_.changes[at], results_[at - first_]);
    tally.tell(static_cast<int>(last_), 0, plan_.changes[last_ - 1].path);
}

void CopyStretch::makeFolders(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled)
{
    for (std::size_t at = first_; at < last_; ++at) {
        const Change& change = plan_.changes[at];
        if (!change.isDirectory) {
            copies_.push_back(at);
            continue;
        }
        if (isCancelled && isCancelled()) throw CancelledError();
        applier.confirmSides();
        results_[at - first_] = applier.apply(change, watch);
        applied_[at - first_] = 1;
        applier.changed(change);
    }
}

std::exception_ptr CopyStretch::copyOnTwoThreads(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled,
                                                 RunTally& tally)
{
    // The helper hears of a stop only through stop_'s token, which the caller's askStop and either
    // thread's failure request.
    std::jthread helper(&CopyStretch::copyOnHelper, this, std::cref(applier.shared()), watch.unkept, stop_.get_token());
    CopyWatch callerWatch;
    callerWatch.isStopped = [&] { return askStop(isCancelled); };
    callerWatch.unkept = watch.unkept;
    callerWatch.copied = [&](std::int64_t) {
        if (tally.due()) tell(tally);
    };
    std::exception_ptr callerError;
    try {
        // Each claim tells progress first and then checks for a stop. Cancellation is asked
        // between copies, as well as during one through isStopped.
        takeCopies(applier, callerWatch, [&] {
            tell(tally);
            return !askStop(isCancelled);
        });
    } catch (...) {
        callerError = std::current_exception();
        stop_.request_stop();
    }
    // The helper may still be on a large file.
    waitForHelper(isCancelled, tally);
    helper.join();
    return callerError ? callerError : helperError_;
}

void CopyStretch::copyOnHelper(const ChangeApplier::Shared& shared, const UnkeptHandler& unkept, std::stop_token stop)
{
    try {
        // An applier of its own, since one applier serves one thread at a time.
        ChangeApplier applier(shared);
        CopyWatch watch;
        watch.isStopped = [&stop] { return stop.stop_requested(); };
        watch.unkept = unkept;
        takeCopies(applier, watch, [&stop] { return !stop.stop_requested(); });
    } catch (...) {
        helperError_ = std::current_exception();
        stop_.request_stop();
    }
    // Reached after a throw too, so waitForHelper is woken whichever way the helper ends.
    std::lock_guard lock(mutex_);
    helperFinished_ = true;
    helperDone_.notify_one();
}

void CopyStretch::takeCopies(ChangeApplier& applier, const CopyWatch& watch, const std::function<bool()>& goOn)
{
    while (goOn()) {
        // fetch_add hands each thread a distinct slot. With 3 copies, draws of 0, 1 and 2 are
        // copied, and draws of 3 and 4 end both loops.
        const std::size_t taken = next_.fetch_add(1);
        if (taken >= copies_.size()) return;
        const std::size_t at = copies_[taken];
        const Change& change = plan_.changes[at];
        results_[at - first_] = applier.apply(change, watch);
        applied_[at - first_] = 1;
        bytesCopied_ += change.bytes;
        ++copied_;
    }
}

void CopyStretch::waitForHelper(const CancelCheck& isCancelled, RunTally& tally)
{
    const std::chrono::duration<double> interval(ProgressThrottle::copyInterval);
    std::unique_lock lock(mutex_);
    // Each interval the helper has not finished, the lock is dropped to poll cancellation and
    // report progress.
    while (!helperDone_.wait_for(lock, interval, [&] { return helperFinished_; })) {
        lock.unlock();
        askStop(isCancelled);
        tell(tally);
        lock.lock();
    }
}

bool CopyStretch::askStop(const CancelCheck& isCancelled)
{
    if (!stop_.stop_requested() && isCancelled && isCancelled()) stop_.request_stop();
    return stop_.stop_requested();
}

void CopyStretch::tell(RunTally& tally) const
{
    if (!tally.tells() || copies_.empty()) return;
    // next_ runs past the end as threads draw their last slots. With 300 copies and next_ at 302,
    // the path shown is copy 299's.
    const std::size_t shown = std::min(next_.load(), copies_.size() - 1);
    // The count is the changes before the stretch, plus its folders and the copies done. For
    // example, first_ 10, 100 folders and 50 copies give 160.
    const auto foldersMade = static_cast<int>(last_ - first_ - copies_.size());
    tally.tell(static_cast<int>(first_) + foldersMade + copied_.load(), bytesCopied_.load(), plan_.changes[copies_[shown]].path);
}

void CopyStretch::recordApplied(RunTally& tally) const
{
    for (std::size_t at = first_; at < last_; ++at) {
        const FsStatus& result = results_[at - first_];
        // A copy stopped partway failed with ECANCELED and is not recorded; successes and other
        // failures are.
        if (applied_[at - first_] && (result || result.code != ECANCELED)) tally.record(plan_.changes[at], result);
    }
}

}  // namespace kolvar
