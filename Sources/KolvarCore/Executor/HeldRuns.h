#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Executor/HeldScan.h"
#include "Executor/SyncOutcome.h"
#include "Executor/SyncProgress.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

class SyncEngine;

// The runs of a pair that keeps its trees between them (a pair in the app):
// a preview that re-lists only the folders that changed since the last one,
// and the step after a run that re-lists only the folders the run touched,
// both from and into a HeldScan. Made of the engine's own steps (scanning
// both folders, planning, applying); the contracts are those of
// SyncEngine::preview(HeldScan&, ...), apply and settle, which make one of
// these for each call.
//
// Lives for one call. REQUIRES: the caller's thread only; `held` is not
// touched by anyone else meanwhile.
class HeldRuns {
public:
    HeldRuns(const SyncEngine& engine, HeldScan& held);

    SyncPlan preview(const std::optional<std::vector<ChangedFolder>>& changed, const CancelCheck& isCancelled,
                     std::vector<std::string>* differences);
    SyncOutcome apply(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress);
    SyncPlan settle(const SyncPlan& plan, const SyncOutcome& outcome);

private:
    // preview() of folders validated; may leave `held_` half made.
    SyncPlan patchOrScan(const std::optional<std::vector<ChangedFolder>>& changed, const CancelCheck& isCancelled,
                         std::vector<std::string>* differences);
    // The scan that is due checks the patches: each path where the patched
    // trees and the scan differ goes to `differences`.
    SyncPlan scanChecking(const CancelCheck& isCancelled, std::vector<std::string>* differences);
    // settle() after a clean run whose touched folders could be re-listed.
    SyncPlan settlePatched();
    // settle() by scanning both folders.
    SyncPlan settleScanned(const SyncPlan& plan, const SyncOutcome& outcome);
    // Moves the plan's trees into a fresh `held_`, leaving their totals.
    void hold(SyncPlan& plan);
    // True when `held_` was made for the engine's settings and its even
    // point still stands.
    bool canPatch() const;
    // Re-lists `folders` on both sides; false when a patch cannot serve.
    bool patchBoth(const std::vector<ChangedFolder>& folders, const CancelCheck& isCancelled);
    // The plan of the paths changed since the even point: the whole plan.
    SyncPlan planChanged(const std::optional<Tree>& baseline) const;

    const SyncEngine& engine_;
    HeldScan& held_;
};

}  // namespace kolvar
