#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Executor/BaselineStore.h"
#include "Executor/Executor.h"
#include "Executor/HeldScan.h"
#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

class FileSystem;

// The one entry point for a pair: checks its folders, previews (scans and
// plans), runs a plan, and keeps the two-way baseline (see BaselineStore).
// A value made afresh for each run; it holds the pair's settings and nothing
// else. Every operation runs synchronously on the caller's thread; engines
// of different pairs may run at once. The runs of a pair that keeps its
// trees between them are HeldRuns'.
class SyncEngine {
public:
    SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
               std::optional<std::string> baselinePath = std::nullopt);
    SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
               std::optional<std::string> baselinePath, FileSystem& fileSystem);

    const std::string& left() const { return left_; }
    const std::string& right() const { return right_; }
    SyncMode mode() const { return mode_; }
    const Scanner& scanner() const { return scanner_; }
    bool useTrash() const { return useTrash_; }
    // The two-way baseline file; in other modes it is neither read nor
    // written.
    const BaselineStore& baseline() const { return baseline_; }

    // Throws SyncError::sameFolder or SyncError::nested.
    void validate() const;
    // Validates, scans both sides at once (a missing left folder is the error
    // reported when both are missing), and plans. Throws SyncError or
    // CancelledError.
    SyncPlan preview(const CancelCheck& isCancelled = {}) const;
    // Applies exactly `plan`; in twoWay mode then brings the plan's trees to
    // what the run left (by listing again the folders it touched, or after a
    // failure by scanning both sides) and saves the new baseline. Throws
    // CancelledError, or SyncError when a folder is gone. A run stopped
    // because a folder was replaced (see SyncOutcome::stopped) leaves the
    // baseline as it was: the folder at the path now is not the pair's.
    SyncOutcome run(const SyncPlan& plan, const CancelCheck& isCancelled = {}, const ProgressHandler& progress = {}) const;
    // The same, without copying the plan's trees: in twoWay mode they are
    // brought to what the run left and handed back in `plan`.
    SyncOutcome run(SyncPlan&& plan, const CancelCheck& isCancelled = {}, const ProgressHandler& progress = {}) const;

    // --- Runs that keep their trees between them (a pair in the app) ---

    // A preview whose trees go to `held`, a fresh one, while its plan
    // carries only their totals. With `changed`, `held` must be what the
    // pair's last preview or settle left: the folders `changed` names
    // (relative to both folders) are re-listed on both sides and only the
    // paths that changed are planned. It scans both folders instead when
    // `held` was made for other settings or has no even point, when a full
    // scan is due (`scanAge` seconds after the last, or `scanSpacing` seconds
    // after it once `patchesPerScan` patches were made since), or
    // when the patch meets what it cannot keep as a scan would. A scan made
    // because one was due is compared with the patched trees first, and
    // each path where they differ is added to `differences`: a patch must
    // never differ from a scan. Throws as preview() does; `held` must then
    // be dropped.
    SyncPlan preview(HeldScan& held, const std::optional<std::vector<ChangedFolder>>& changed,
                     const CancelCheck& isCancelled = {}, std::vector<std::string>* differences = nullptr) const;
    // Applies `plan`, made by that preview with its trees in `held`, as run()
    // does but without touching the two-way baseline (settle does).
    SyncOutcome apply(const SyncPlan& plan, HeldScan& held, const CancelCheck& isCancelled = {},
                      const ProgressHandler& progress = {}) const;
    // After apply: brings `held` to the folders as the run left them, by
    // re-listing the folders the plan touched (both folders are scanned
    // instead when a change failed, a folder was unlisted or a patch cannot
    // serve), saves the two-way baseline from it, and gives the plan the
    // folders make now. Throws SyncError when a folder is gone, and the
    // outcome's `stopped` when the run stopped, leaving the baseline and an
    // empty `held`.
    SyncPlan settle(const SyncPlan& plan, const SyncOutcome& outcome, HeldScan& held) const;

    static constexpr int patchesPerScan = 10;
    static constexpr double scanAge = 3600;
    static constexpr double scanSpacing = 300;

private:
    // The held runs are made of this engine's steps.
    friend class HeldRuns;

    // Both folders scanned at once, before planning.
    struct Scans {
        Tree left;
        Tree right;
        // Counted by the scans, so that planning need not walk the trees
        // again for them.
        TreeTotals leftTotals;
        TreeTotals rightTotals;
        std::vector<UnlistedFolder> unlisted;
        std::vector<SkippedItem> skipped;
        // The folders walked (see SyncPlan::leftFolder).
        std::optional<FolderInode> leftFolder;
        std::optional<FolderInode> rightFolder;
    };
    Scans scanBoth(const CancelCheck& isCancelled) const;
    // A preview of folders already validated.
    SyncPlan scanAndPlan(const CancelCheck& isCancelled) const;
    // Plans both scans; with the stamp the baseline file had when it was
    // read, a plan without changes records it when the file holds exactly
    // what the scans have even (see SyncPlan::evenBaseline). The baseline's
    // times are as precise as `baselinePrecision` (see Comparison).
    SyncPlan planScans(Scans scans, std::optional<Tree> baseline, std::optional<HeldScan::Stamp> baselineStamp = std::nullopt,
                       TimeTolerance baselinePrecision = TimeTolerance::zero()) const;
    // After `plan` ran: answers true when nothing more is owed, a baseline
    // kept where one is due without changes; false when a two-way run made
    // changes and its baseline is to be saved from the folders as they are.
    bool doneWithoutTrees(const SyncPlan& plan, const SyncOutcome& outcome) const;
    // The folders whose listings hold every item `plan` made, replaced or
    // took out; with `side`, those on that side alone (a change writes only
    // on its target side).
    std::vector<ChangedFolder> foldersTouched(const SyncPlan& plan, std::optional<Side> side = std::nullopt) const;
    // Applies `plan` and reports its unlisted folders as failures.
    SyncOutcome execute(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const;
    // After a two-way run of `plan` with changes: saves the baseline of the
    // folders as the run left them. `left` and `right` hold the plan's trees
    // and are left holding the trees the baseline was made from.
    void saveBaselineAfter(const SyncPlan& plan, const SyncOutcome& outcome, HeldSide& left, HeldSide& right) const;
    // After a clean run of `plan`: its trees (in `left` and `right`) brought
    // to the folders as the run left them by listing again the folders it
    // touched; false when a patch cannot serve and both folders are to be
    // scanned.
    bool patchAfterRun(const SyncPlan& plan, HeldSide& left, HeldSide& right) const;

    // The items of the trees that a side's file system cannot hold, which
    // the plan made from them leaves out (see planning::leaveOut).
    std::vector<UnstorableItem> unstorableItems(const Tree& left, const Tree& right, const std::optional<Tree>& baseline) const;

    // How this pair's items are compared: times within the precision of the
    // coarser of the two folders' file systems, and permission bits where
    // both keep them.
    Comparison comparison() const;

    std::string left_;
    std::string right_;
    SyncMode mode_;
    Scanner scanner_;
    bool useTrash_;
    BaselineStore baseline_;
    FileSystem* fileSystem_;
};

}  // namespace kolvar
