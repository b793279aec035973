/*
 * Keeps a run's outcome and its progress reports. record sorts each change's result into the
 * outcome and adds the change's bytes to those done. The progress calls report from those totals
 * through the handler, when there is one. starting must come before copying, because copying
 * reports against the change starting last noted. starting and finished report every time, while
 * copy reports are thinned by the throttle.
 */
#include "Executor/RunTally.h"

#include <algorithm>

#include "Executor/ChangeApplier.h"

namespace kolvar {

RunTally::RunTally(const SyncPlan& plan, const ProgressHandler& progress)
    : plan_(plan), progress_(progress), total_(static_cast<int>(plan.changes.size())), bytesTotal_(plan.totalBytes())
{
}

void RunTally::record(const Change& change, const FsStatus& status)
{
    ++recorded_;
    // Tested before success, so a status that counts as skipped is never also taken as a failure.
    if (ChangeApplier::isSkipped(status)) {
        outcome_.skipped.push_back({change.path, status.message});
    } else if (!status) {
        outcome_.failures.push_back({change.path, status.message});
    } else {
        switch (change.kind) {
        case Change::Kind::add: ++outcome_.added; break;
        case Change::Kind::update: ++outcome_.updated; break;
        case Change::Kind::remove: ++outcome_.removed; break;
        case Change::Kind::conflict: ++outcome_.conflicts; break;
        }
        outcome_.bytes += change.bytes;
    }
    // Bytes count as done whatever the status, so the bytes bar still reaches the total when
    // changes fail.
    bytesDone_ += change.bytes;
}

void RunTally::stopAt(const SyncError& error)
{
    outcome_.stopped = error;
    // If a run of 10 changes stops after 4 were recorded, 6 were not reached.
    outcome_.notReached = total_ - recorded_;
}

void RunTally::tell(int completed, std::int64_t bytesBeyond, const std::string& path) const
{
    if (progress_) progress_({completed, total_, bytesDone_ + bytesBeyond, bytesTotal_, path});
}

void RunTally::starting(std::size_t index)
{
    current_ = index;
    tell(static_cast<int>(index), 0, plan_.changes[index].path);
    // Noting the start makes the first copy report wait a whole copyInterval.
    throttle_.note(ProgressThrottle::steadyNow());
}

void RunTally::copying(std::int64_t copied)
{
    if (!due()) return;
    const Change& change = plan_.changes[current_];
    // Capped at the change's planned bytes, so a file that grew since the scan cannot push
    // progress past the plan's total.
    tell(static_cast<int>(current_), std::min(copied, change.bytes), change.path);
}

void RunTally::finished(std::size_t index) const
{
    // The count is index + 1 because this change is now complete.
    tell(static_cast<int>(index) + 1, 0, plan_.changes[index].path);
}

}  // namespace kolvar
