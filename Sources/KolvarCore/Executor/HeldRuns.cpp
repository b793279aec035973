#include "Executor/HeldRuns.h"

#include <chrono>
#include <set>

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

HeldRuns::HeldRuns(const SyncEngine& engine, HeldScan& held) : engine_(engine), held_(held) {}

SyncPlan HeldRuns::preview(const std::optional<std::vector<ChangedFolder>>& changed, const CancelCheck& isCancelled,
                           std::vector<std::string>* differences)
{
    // Whatever stops this preview leaves `held` for a scan to make again.
    try {
        return patchOrScan(changed, isCancelled, differences);
    } catch (...) {
        held_ = HeldScan{};
        throw;
    }
}

SyncPlan HeldRuns::patchOrScan(const std::optional<std::vector<ChangedFolder>>& changed, const CancelCheck& isCancelled,
                               std::vector<std::string>* differences)
{
    if (changed && canPatch() && patchBoth(foldersToList(held_, *changed), isCancelled)) {
        // A full scan checks the patches now and then: hourly, and after
        // `patchesPerScan` patches once `scanSpacing` has passed, so that a
        // stream of saves costs no more than a scan every few minutes.
        const double age = steadySeconds() - held_.scannedAt;
        const bool scanDue =
            age >= SyncEngine::scanAge || (held_.patches >= SyncEngine::patchesPerScan && age >= SyncEngine::scanSpacing);
        if (scanDue) return scanChecking(isCancelled, differences);
        ++held_.patches;
        const bool twoWay = engine_.mode_ == SyncMode::twoWay;
        SyncPlan plan = planChanged(twoWay ? std::optional(baselineAtEvenPoint(held_)) : std::nullopt);
        if (!twoWay && plan.isEmpty()) held_.sinceEven.clear();
        return plan;
    }
    // The old trees go before the new ones are made: both at once would
    // double what the pair holds.
    held_ = HeldScan{};
    SyncPlan plan = engine_.scanAndPlan(isCancelled);
    hold(plan);
    return plan;
}

SyncPlan HeldRuns::scanChecking(const CancelCheck& isCancelled, std::vector<std::string>* differences)
{
    HeldScan patched = std::move(held_);
    SyncPlan plan = engine_.scanAndPlan(isCancelled);
    if (differences) {
        addDifferences(patched.left.tree, plan.leftTree, *differences);
        addDifferences(patched.right.tree, plan.rightTree, *differences);
    }
    patched = HeldScan{};
    hold(plan);
    return plan;
}

SyncOutcome HeldRuns::apply(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress)
{
    // The executor reads the trees the plan was made from; they are lent to
    // it from `held` for the run.
    SyncPlan lent;
    lent.changes = plan.changes;
    lent.unlisted = plan.unlisted;
    lent.comparison = plan.comparison;
    lent.leftFolder = plan.leftFolder;
    lent.rightFolder = plan.rightFolder;
    lent.leftTree.swap(held_.left.tree);
    lent.rightTree.swap(held_.right.tree);
    struct GiveBack {
        SyncPlan& lent;
        HeldScan& held;
        ~GiveBack()
        {
            held.left.tree.swap(lent.leftTree);
            held.right.tree.swap(lent.rightTree);
        }
    } giveBack{lent, held_};
    return engine_.execute(lent, isCancelled, progress);
}

SyncPlan HeldRuns::settle(const SyncPlan& plan, const SyncOutcome& outcome)
{
    // The folder at the path is not the one the trees and the baseline
    // describe: neither is brought to it.
    if (outcome.stopped) {
        held_ = HeldScan{};
        throw *outcome.stopped;
    }
    const bool clean = outcome.failures.empty() && plan.unlisted.empty();
    if (clean && canPatch() && patchBoth(foldersToList(held_, engine_.foldersTouched(plan)), {})) return settlePatched();
    return settleScanned(plan, outcome);
}

SyncPlan HeldRuns::settlePatched()
{
    if (engine_.mode_ != SyncMode::twoWay) {
        SyncPlan after = planChanged(std::nullopt);
        if (after.isEmpty()) held_.sinceEven.clear();
        return after;
    }
    const BaselineStore& baseline = engine_.baseline_;
    const bool saved = baseline.saveEven(held_.left.tree, held_.right.tree, held_.comparison.timeTolerance);
    SyncPlan after = planChanged(baselineNow(held_));
    held_.baseline = saved ? baseline.stamp() : std::nullopt;
    held_.hasEvenPoint = saved && after.isEmpty() && held_.baseline;
    if (held_.hasEvenPoint) held_.sinceEven.clear();
    return after;
}

SyncPlan HeldRuns::settleScanned(const SyncPlan& plan, const SyncOutcome& outcome)
{
    held_ = HeldScan{};
    SyncEngine::Scans scans = engine_.scanBoth({});
    const bool twoWay = engine_.mode_ == SyncMode::twoWay;
    std::optional<Tree> baseline;
    bool saved = false;
    if (twoWay) {
        // The new baseline: what is even on both sides now, with the left
        // values, and the earlier entries where a change failed.
        baseline = engine_.baseline_.evenAfter(scans.left, scans.right, plan.comparison.timeTolerance, outcome.failures);
        saved = engine_.baseline_.save(*baseline);
    }
    SyncPlan after = engine_.planScans(std::move(scans), std::move(baseline));
    hold(after);
    if (twoWay && saved && outcome.failures.empty() && after.isEmpty() && after.unlisted.empty()) {
        held_.baseline = engine_.baseline_.stamp();
        held_.hasEvenPoint = held_.baseline.has_value();
    }
    return after;
}

void HeldRuns::hold(SyncPlan& plan)
{
    held_ = HeldScan{};
    held_.left.tree = std::move(plan.leftTree);
    held_.right.tree = std::move(plan.rightTree);
    plan.leftTree = {};
    plan.rightTree = {};
    held_.left.totals = plan.leftTotals;
    held_.right.totals = plan.rightTotals;
    for (const SkippedItem& item : plan.skippedItems) (item.side == Side::left ? held_.left : held_.right).skipped.push_back(item);
    held_.comparison = plan.comparison;
    held_.leftRoot = engine_.left_;
    held_.rightRoot = engine_.right_;
    held_.leftFolder = plan.leftFolder;
    held_.rightFolder = plan.rightFolder;
    held_.mode = engine_.mode_;
    held_.excludes = engine_.scanner_.excludes();
    held_.scannedAt = steadySeconds();
    // Two-way has an even point only where a run wrote the baseline from
    // these very trees (see settle).
    held_.hasEvenPoint = engine_.mode_ != SyncMode::twoWay && plan.isEmpty() && plan.unlisted.empty();
}

bool HeldRuns::canPatch() const
{
    if (!held_.hasEvenPoint || held_.leftRoot != engine_.left_ || held_.rightRoot != engine_.right_ ||
        held_.mode != engine_.mode_ || held_.excludes != engine_.scanner_.excludes())
        return false;
    return engine_.mode_ != SyncMode::twoWay || (held_.baseline && engine_.baseline_.stamp() == held_.baseline);
}

bool HeldRuns::patchBoth(const std::vector<ChangedFolder>& folders, const CancelCheck& isCancelled)
{
    const TreePatcher patcher(engine_.scanner_);
    if (!patcher.patch(engine_.left_, Side::left, folders, held_.left, held_.sinceEven, isCancelled)) return false;
    TreePatcher::Touched rightTouched;
    if (!patcher.patch(engine_.right_, Side::right, folders, held_.right, rightTouched, isCancelled)) return false;
    // A path changed on the right alone still has its left entry of the even
    // point.
    for (const auto& item : rightTouched) {
        if (held_.sinceEven.contains(item.first)) continue;
        const auto left = held_.left.tree.find(item.first);
        held_.sinceEven.emplace(item.first, left == held_.left.tree.end() ? std::nullopt : std::optional(left->second));
    }
    return true;
}

SyncPlan HeldRuns::planChanged(const std::optional<Tree>& baseline) const
{
    Tree left, right;
    for (const auto& item : held_.sinceEven) {
        if (const auto found = held_.left.tree.find(item.first); found != held_.left.tree.end()) left.insert(*found);
        if (const auto found = held_.right.tree.find(item.first); found != held_.right.tree.end()) right.insert(*found);
    }
    SyncPlan plan = Planner::plan(engine_.mode_, std::move(left), std::move(right), baseline, held_.comparison);
    // Whether a name can be stored depends on the other names of its folder,
    // so the whole trees are judged, not only the paths that changed.
    planning::leaveOut(plan, engine_.unstorableItems(held_.left.tree, held_.right.tree, baseline));
    plan.leftTree = {};
    plan.rightTree = {};
    plan.skippedItems = held_.left.skipped;
    plan.skippedItems.insert(plan.skippedItems.end(), held_.right.skipped.begin(), held_.right.skipped.end());
    plan.countPassedOverInRemovals();
    plan.leftTotals = held_.left.totals;
    plan.rightTotals = held_.right.totals;
    plan.leftFolder = held_.leftFolder;
    plan.rightFolder = held_.rightFolder;
    return plan;
}

}  // namespace kolvar
