#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Executor/ProgressThrottle.h"
#include "Executor/SyncOutcome.h"
#include "Executor/SyncProgress.h"
#include "FileSystem/FsStatus.h"
#include "Models/SyncPlan.h"

namespace kolvar {

// What a run has done so far, in plan order: the outcome's counts, failures
// and changes left alone, the bytes of the changes recorded, and the
// progress reports made from them. Changes applied on two threads are
// recorded here in plan order once both are done with them (see
// CopyStretch).
//
// Lives for one run. REQUIRES: called on the run's calling thread only; the
// progress handler is called on that thread.
class RunTally {
public:
    // `plan` and `progress` must outlive the tally; `progress` may be empty.
    RunTally(const SyncPlan& plan, const ProgressHandler& progress);

    // Records what applying `change` came to: counted when it was applied,
    // a failure or a change left alone (see ChangeApplier::isSkipped)
    // otherwise. Its bytes count as done either way.
    void record(const Change& change, const FsStatus& status);
    // The run stopped at `error` (a side's folder replaced): the changes not
    // recorded by then were not reached.
    void stopAt(const SyncError& error);

    bool tells() const { return static_cast<bool>(progress_); }
    // Tells of `completed` changes of the plan done and `bytesBeyond` bytes
    // copied beyond those of the changes recorded, at `path`.
    void tell(int completed, std::int64_t bytesBeyond, const std::string& path) const;
    // Tells that the change at `index` is about to be applied; a copy's
    // bytes are told an interval later at the earliest.
    void starting(std::size_t index);
    // Tells that the copy of the change last started has `copied` bytes in
    // place, when a copy's bytes are due (see due).
    void copying(std::int64_t copied);
    // Tells that the change at `index` is done (and recorded).
    void finished(std::size_t index) const;
    // True, a few times a second at most, when a copy's bytes are due to be
    // told.
    bool due() { return throttle_.admit(ProgressThrottle::steadyNow()); }

    SyncOutcome& outcome() { return outcome_; }

private:
    const SyncPlan& plan_;
    const ProgressHandler& progress_;
    const int total_;
    const std::int64_t bytesTotal_;
    SyncOutcome outcome_;
    int recorded_ = 0;
    // The change last started.
    std::size_t current_ = 0;
    std::int64_t bytesDone_ = 0;
    ProgressThrottle throttle_{ProgressThrottle::copyInterval};
};

}  // namespace kolvar
