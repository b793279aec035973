// The runs of a pair that keeps its trees between runs: a preview that
// re-lists only the folders that changed, and the step after a run that
// re-lists only the folders the run touched.

#include <chrono>
#include <set>

#include "Executor/BaselineFile.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"
#include "Planner/Planner.h"
#include "Planner/UnstorableItems.h"

namespace kolvar {

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Adds each path where the two trees differ.
void addDifferences(const Tree& patched, const Tree& scanned, std::vector<std::string>& differences)
{
    for (const auto& [path, entry] : scanned) {
        const auto found = patched.find(path);
        if (found == patched.end() || found->second != entry) differences.push_back(path);
    }
    for (const auto& item : patched)
        if (!scanned.contains(item.first)) differences.push_back(item.first);
}

// The baseline the even point implies for the changed paths: their left
// entries then.
Tree baselineAtEvenPoint(const HeldScan& held)
{
    Tree baseline;
    for (const auto& [path, then] : held.sinceEven)
        if (then) baseline.emplace(path, *then);
    return baseline;
}

// The left entry of each changed path that is even on both sides now: what a
// baseline written from the trees now holds at those paths.
Tree baselineNow(const HeldScan& held)
{
    Tree baseline;
    for (const auto& item : held.sinceEven) {
        const auto left = held.left.tree.find(item.first);
        const auto right = held.right.tree.find(item.first);
        if (left != held.left.tree.end() && right != held.right.tree.end() &&
            left->second.matches(right->second, held.comparison.timeTolerance))
            baseline.insert(*left);
    }
    return baseline;
}

// The folders to list again before planning: those that changed, and the
// parents of the paths changed since the even point, so that every path
// planned is planned from fresh listings of both sides (a one-way pair
// watches its source only).
std::vector<ChangedFolder> foldersToList(const HeldScan& held, const std::vector<ChangedFolder>& changed)
{
    if (held.sinceEven.empty()) return changed;
    std::set<std::string> parents;
    for (const auto& item : held.sinceEven) parents.emplace(paths::parent(item.first));
    std::vector<ChangedFolder> folders = changed;
    for (const std::string& parent : parents) folders.push_back({parent, false});
    return folders;
}

}  // namespace

SyncPlan SyncEngine::preview(HeldScan& held, const std::optional<std::vector<ChangedFolder>>& changed,
                             const CancelCheck& isCancelled, std::vector<std::string>* differences) const
{
    validate();
    // Whatever stops this preview leaves `held` for a scan to make again.
    try {
        return previewHeld(held, changed, isCancelled, differences);
    } catch (...) {
        held = HeldScan{};
        throw;
    }
}

SyncPlan SyncEngine::previewHeld(HeldScan& held, const std::optional<std::vector<ChangedFolder>>& changed,
                                 const CancelCheck& isCancelled, std::vector<std::string>* differences) const
{
    if (changed && canPatch(held) && patchBoth(held, foldersToList(held, *changed), isCancelled)) {
        // A full scan checks the patches now and then: hourly, and after
        // `patchesPerScan` patches once `scanSpacing` has passed, so that a
        // stream of saves costs no more than a scan every few minutes.
        const double age = steadySeconds() - held.scannedAt;
        const bool scanDue = age >= scanAge || (held.patches >= patchesPerScan && age >= scanSpacing);
        if (!scanDue) {
            ++held.patches;
            SyncPlan plan = planChanged(held, mode_ == SyncMode::twoWay ? std::optional(baselineAtEvenPoint(held)) : std::nullopt);
            if (mode_ != SyncMode::twoWay && plan.isEmpty()) held.sinceEven.clear();
            return plan;
        }
        // The scan that is due checks the patches.
        HeldScan patched = std::move(held);
        SyncPlan plan = scanAndPlan(isCancelled);
        if (differences) {
            addDifferences(patched.left.tree, plan.leftTree, *differences);
            addDifferences(patched.right.tree, plan.rightTree, *differences);
        }
        patched = HeldScan{};
        hold(plan, held);
        return plan;
    }
    // The old trees go before the new ones are made: both at once would
    // double what the pair holds.
    held = HeldScan{};
    SyncPlan plan = scanAndPlan(isCancelled);
    hold(plan, held);
    return plan;
}

SyncOutcome SyncEngine::apply(const SyncPlan& plan, HeldScan& held, const CancelCheck& isCancelled,
                              const ProgressHandler& progress) const
{
    // The executor reads the trees the plan was made from; they are lent to
    // it from `held` for the run.
    SyncPlan lent;
    lent.changes = plan.changes;
    lent.unlisted = plan.unlisted;
    lent.comparison = plan.comparison;
    lent.leftFolder = plan.leftFolder;
    lent.rightFolder = plan.rightFolder;
    lent.leftTree.swap(held.left.tree);
    lent.rightTree.swap(held.right.tree);
    struct GiveBack {
        SyncPlan& lent;
        HeldScan& held;
        ~GiveBack()
        {
            held.left.tree.swap(lent.leftTree);
            held.right.tree.swap(lent.rightTree);
        }
    } giveBack{lent, held};

    Executor executor(left_, right_, useTrash_, *fileSystem_);
    executor.setScanner(scanner_);
    SyncOutcome outcome = executor.run(lent, isCancelled, progress);
    for (const UnlistedFolder& folder : plan.unlisted) outcome.failures.push_back({folder.path, folder.message});
    return outcome;
}

SyncPlan SyncEngine::settle(const SyncPlan& plan, const SyncOutcome& outcome, HeldScan& held) const
{
    // The folder at the path is not the one the trees and the baseline
    // describe: neither is brought to it.
    if (outcome.stopped) {
        held = HeldScan{};
        throw *outcome.stopped;
    }
    const bool clean = outcome.failures.empty() && plan.unlisted.empty();
    if (clean && canPatch(held)) {
        if (patchBoth(held, foldersToList(held, foldersTouched(plan)), {})) {
            if (mode_ != SyncMode::twoWay) {
                SyncPlan after = planChanged(held, std::nullopt);
                if (after.isEmpty()) held.sinceEven.clear();
                return after;
            }
            std::vector<const Tree::value_type*> even = evenItems(held.left.tree, held.right.tree, held.comparison.timeTolerance);
            const bool saved = baselinePath_ && saveBaselineText(BaselineFile::encode(std::move(even)));
            SyncPlan after = planChanged(held, baselineNow(held));
            held.baseline = saved ? baselineStamp() : std::nullopt;
            held.hasEvenPoint = saved && after.isEmpty() && held.baseline;
            if (held.hasEvenPoint) held.sinceEven.clear();
            return after;
        }
    }

    held = HeldScan{};
    Scans scans = scanBoth({});
    std::optional<Tree> baseline;
    bool saved = false;
    if (mode_ == SyncMode::twoWay) {
        // The new baseline: what is even on both sides now, with the left
        // values, and the earlier entries where a change failed.
        baseline.emplace();
        for (const auto* item : evenItems(scans.left, scans.right, plan.comparison.timeTolerance)) baseline->insert(*item);
        keepEarlierEntries(*baseline, outcome.failures);
        saved = baselinePath_ && saveBaselineText(BaselineFile::encode(*baseline));
    }
    SyncPlan after = planScans(std::move(scans), std::move(baseline));
    hold(after, held);
    if (mode_ == SyncMode::twoWay && saved && outcome.failures.empty() && after.isEmpty() && after.unlisted.empty()) {
        held.baseline = baselineStamp();
        held.hasEvenPoint = held.baseline.has_value();
    }
    return after;
}

void SyncEngine::hold(SyncPlan& plan, HeldScan& held) const
{
    held = HeldScan{};
    held.left.tree = std::move(plan.leftTree);
    held.right.tree = std::move(plan.rightTree);
    plan.leftTree = {};
    plan.rightTree = {};
    held.left.totals = plan.leftTotals;
    held.right.totals = plan.rightTotals;
    for (const SkippedItem& item : plan.skippedItems) (item.side == Side::left ? held.left : held.right).skipped.push_back(item);
    held.comparison = plan.comparison;
    held.leftRoot = left_;
    held.rightRoot = right_;
    held.leftFolder = plan.leftFolder;
    held.rightFolder = plan.rightFolder;
    held.mode = mode_;
    held.excludes = scanner_.excludes();
    held.scannedAt = steadySeconds();
    // Two-way has an even point only where a run wrote the baseline from
    // these very trees (see settle).
    held.hasEvenPoint = mode_ != SyncMode::twoWay && plan.isEmpty() && plan.unlisted.empty();
}

bool SyncEngine::canPatch(const HeldScan& held) const
{
    if (!held.hasEvenPoint || held.leftRoot != left_ || held.rightRoot != right_ || held.mode != mode_ ||
        held.excludes != scanner_.excludes())
        return false;
    return mode_ != SyncMode::twoWay || (held.baseline && baselineStamp() == held.baseline);
}

bool SyncEngine::patchBoth(HeldScan& held, const std::vector<ChangedFolder>& folders, const CancelCheck& isCancelled) const
{
    const TreePatcher patcher(scanner_);
    if (!patcher.patch(left_, Side::left, folders, held.left, held.sinceEven, isCancelled)) return false;
    TreePatcher::Touched rightTouched;
    if (!patcher.patch(right_, Side::right, folders, held.right, rightTouched, isCancelled)) return false;
    // A path changed on the right alone still has its left entry of the even
    // point.
    for (const auto& item : rightTouched) {
        if (held.sinceEven.contains(item.first)) continue;
        const auto left = held.left.tree.find(item.first);
        held.sinceEven.emplace(item.first, left == held.left.tree.end() ? std::nullopt : std::optional(left->second));
    }
    return true;
}

SyncPlan SyncEngine::planChanged(const HeldScan& held, const std::optional<Tree>& baseline) const
{
    Tree left, right;
    for (const auto& item : held.sinceEven) {
        if (const auto found = held.left.tree.find(item.first); found != held.left.tree.end()) left.insert(*found);
        if (const auto found = held.right.tree.find(item.first); found != held.right.tree.end()) right.insert(*found);
    }
    SyncPlan plan = Planner::plan(mode_, std::move(left), std::move(right), baseline, held.comparison);
    // Whether a name can be stored depends on the other names of its folder,
    // so the whole trees are judged, not only the paths that changed.
    planning::leaveOut(plan, unstorableItems(held.left.tree, held.right.tree, baseline));
    plan.leftTree = {};
    plan.rightTree = {};
    plan.skippedItems = held.left.skipped;
    plan.skippedItems.insert(plan.skippedItems.end(), held.right.skipped.begin(), held.right.skipped.end());
    plan.countPassedOverInRemovals();
    plan.leftTotals = held.left.totals;
    plan.rightTotals = held.right.totals;
    plan.leftFolder = held.leftFolder;
    plan.rightFolder = held.rightFolder;
    return plan;
}

std::optional<HeldScan::Stamp> SyncEngine::baselineStamp() const
{
    if (!baselinePath_) return std::nullopt;
    ItemInfo info;
    if (!fileSystem_->details(Place::ofPath(*baselinePath_), info)) return std::nullopt;
    return HeldScan::Stamp{info.size, info.modifiedTime};
}

}  // namespace kolvar
