#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

#include "Executor/ChangeApplier.h"
#include "Executor/RunTally.h"
#include "FileSystem/FileSystem.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

// Shares a long stretch of a plan's changes, each a folder made or a file
// copied in (a first sync, a folder of photos added), between the calling
// thread and one helper thread.
//
// The folders come first, made in plan order on the calling thread, so that
// every copy finds its folder. Then each thread takes the next copy not yet
// taken until none is left or the stretch stops; each copy is put in place
// in one step, as any copy is. Only the calling thread asks whether to stop
// and tells of progress: the helper hears of a stop through the stretch's
// stop token, and a failure that ends either thread's copies stops the
// other's too. Results are kept by plan position and recorded in plan order,
// whichever thread applied them.
//
// Lives for one stretch. REQUIRES: run() is called once, on the thread that
// applies the rest of the run.
class CopyStretch {
public:
    // Stretches shorter than this are applied one change at a time: a second
    // thread pays off over many files, not a few.
    static constexpr std::size_t shortest = 256;

    // True for a change that can go in a stretch: a folder made or a file
    // copied in, not a change of permissions alone. (A change carried out
    // by a rename goes in none either; the executor knows those.)
    static bool fits(const Change& change);

    // The changes [first, last) of `plan`, each one that fits.
    CopyStretch(const SyncPlan& plan, std::size_t first, std::size_t last);

    // Applies the stretch and records every change's result in `tally`, in
    // plan order, and tells of progress through it. `applier` applies on
    // this thread; the helper gets an applier of its own, made from the
    // same shared state. A copy's details it cannot keep go to
    // `watch.unkept`, from either thread.
    //
    // Throws CancelledError once `isCancelled` answers true, with the
    // copies under way stopped partway (their temporary copies removed) and
    // the changes applied so far left applied. Throws what either thread
    // threw (SyncError::folderReplaced) once both have stopped, with the
    // changes applied up to then recorded.
    void run(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled, RunTally& tally);

private:
    // Makes the stretch's folders in plan order and notes its copies.
    void makeFolders(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled);
    // Copies on this thread and the helper until none is left or the
    // stretch stops; what either thread threw, or nothing.
    std::exception_ptr copyOnTwoThreads(ChangeApplier& applier, const CopyWatch& watch, const CancelCheck& isCancelled,
                                        RunTally& tally);
    void copyOnHelper(const ChangeApplier::Shared& shared, const UnkeptHandler& unkept, std::stop_token stop);
    // Takes copies until none is left or `goOn` answers false.
    void takeCopies(ChangeApplier& applier, const CopyWatch& watch, const std::function<bool()>& goOn);
    // Waits for the helper to finish its last copy, asking whether to stop
    // and telling of progress meanwhile.
    void waitForHelper(const CancelCheck& isCancelled, RunTally& tally);
    // Asks `isCancelled` and stops the stretch when it answers true; true
    // once the stretch is stopped, for whatever reason.
    bool askStop(const CancelCheck& isCancelled);
    void tell(RunTally& tally) const;
    // Records the changes applied, but for copies stopped partway.
    void recordApplied(RunTally& tally) const;

    const SyncPlan& plan_;
    const std::size_t first_;
    const std::size_t last_;
    // By position in the stretch; each written by the thread that applied
    // the change, read once both threads are done.
    std::vector<FsStatus> results_;
    std::vector<char> applied_;
    // The positions in the plan of the stretch's copies.
    std::vector<std::size_t> copies_;
    // The next of `copies_` not yet taken.
    std::atomic<std::size_t> next_{0};
    std::atomic<int> copied_{0};
    std::atomic<std::int64_t> bytesCopied_{0};
    std::stop_source stop_;
    std::exception_ptr helperError_;
    std::mutex mutex_;
    std::condition_variable helperDone_;
    bool helperFinished_ = false;  // REQUIRES: mutex_ held
};

}  // namespace kolvar
