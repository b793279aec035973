#include "Executor/SyncEngine.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <future>
#include <set>
#include <unordered_set>

#include <unistd.h>

#include "Executor/HeldRuns.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"
#include "FileSystem/KeptPermissions.h"
#include "FileSystem/TimePrecision.h"
#include "Planner/Planner.h"
#include "Planner/UnstorableItems.h"

namespace kolvar {

namespace {

// True when a file with this stamp was last written more than a second ago.
// File times come from a clock that moves in steps of some milliseconds: two
// writes of the same size within one step would look the same, but no write
// after this moment can look like one a second before it.
bool isSettled(const FileStamp& stamp)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - stamp.modified.tv_sec > 1;
}

// True when `baseline` holds exactly what is even in the trees of `plan`, a
// two-way plan without changes, with the left values. Such a plan leaves
// every item on both sides and matching there: what is even is the whole
// left tree, and no pass over both trees is needed to find it.
bool holdsEvenItems(const Tree& baseline, const SyncPlan& plan)
{
    const Tree& left = plan.leftTree;
    if (left.size() != plan.rightTree.size() || baseline.size() != left.size()) return false;
    return std::all_of(baseline.begin(), baseline.end(), [&](const Tree::value_type& item) {
        const auto found = left.find(item.first);
        return found != left.end() && found->second == item.second;
    });
}

// Takes out of the trees (and the baseline) every item at or below a folder
// that one of the scans could not list or an item whose details it could not
// read: what is out of sight on one side must not read as removed there, nor
// be planned from what the other side holds. The folder itself goes too: an
// unreadable folder that the other side removed may hold unsynced edits.
void leaveOutUnlisted(const std::vector<UnlistedFolder>& unlisted, Tree& left, Tree& right, std::optional<Tree>& baseline)
{
    if (unlisted.empty()) return;
    std::unordered_set<std::string_view> folders;
    for (const UnlistedFolder& folder : unlisted) folders.insert(folder.path);
    const auto atOrBelowUnlisted = [&](const auto& item) { return paths::isAtOrBelowAny(item.first, folders); };
    std::erase_if(left, atOrBelowUnlisted);
    std::erase_if(right, atOrBelowUnlisted);
    if (baseline) std::erase_if(*baseline, atOrBelowUnlisted);
}

}  // namespace

SyncEngine::SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
                       std::optional<std::string> baselinePath)
    : SyncEngine(std::move(left), std::move(right), mode, std::move(excludes), useTrash, std::move(baselinePath),
                 FileSystem::standard())
{
}

SyncEngine::SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
                       std::optional<std::string> baselinePath, FileSystem& fileSystem)
    : left_(std::move(left)),
      right_(std::move(right)),
      mode_(mode),
      scanner_(std::move(excludes), fileSystem),
      useTrash_(useTrash),
      baseline_(std::move(baselinePath), fileSystem),
      fileSystem_(&fileSystem)
{
}

void SyncEngine::validate() const
{
    // Compared as whole components of the real paths, so that "/", a
    // trailing or doubled "/" and links all count.
    const std::string left = paths::resolve(left_);
    const std::string right = paths::resolve(right_);
    if (left == right) throw SyncError::sameFolder();
    if (paths::isAtOrBelow(left, right) || paths::isAtOrBelow(right, left)) throw SyncError::nested();
}

SyncPlan SyncEngine::preview(const CancelCheck& isCancelled) const
{
    validate();
    return scanAndPlan(isCancelled);
}

SyncPlan SyncEngine::scanAndPlan(const CancelCheck& isCancelled) const
{
    // The baseline (megabytes of text for a large pair) is read and decoded
    // while the folders are scanned. Its stamp is taken first: a write
    // after it changes the stamp, whatever the read then saw.
    std::optional<HeldScan::Stamp> stamp;
    TimeTolerance precision = TimeTolerance::zero();
    std::future<std::optional<Tree>> loading;
    if (mode_ == SyncMode::twoWay) {
        loading = std::async(std::launch::async, [this, &stamp, &precision] {
            stamp = baseline_.stamp();
            return baseline_.load(precision);
        });
    }
    Scans scans = scanBoth(isCancelled);
    std::optional<Tree> baseline;
    if (loading.valid()) baseline = loading.get();
    return planScans(std::move(scans), std::move(baseline), stamp, precision);
}

SyncEngine::Scans SyncEngine::scanBoth(const CancelCheck& isCancelled) const
{
    // Both folders are scanned at once, the right one on a second thread.
    // The left one's error wins, so a missing left folder is the error
    // reported when both are missing.
    Scans scans;
    // The folders the scans walk, noted before they start and looked at
    // again once they end: a plan names the folders it was made from.
    FolderHandle leftFolder, rightFolder;
    fileSystem_->openFolder(left_, FolderAccess::locate, leftFolder);
    fileSystem_->openFolder(right_, FolderAccess::locate, rightFolder);
    auto rightScan = std::async(std::launch::async, [&] { return scanner_.scan(right_, isCancelled, 1); });
    ScanResult leftFound, rightFound;
    std::exception_ptr leftError;
    try {
        leftFound = scanner_.scan(left_, isCancelled, 1);
    } catch (...) {
        leftError = std::current_exception();
    }
    try {
        rightFound = rightScan.get();
    } catch (...) {
        if (!leftError) throw;
    }
    if (leftError) std::rethrow_exception(leftError);
    for (const auto& [folder, path] : {std::pair(&leftFolder, &left_), std::pair(&rightFolder, &right_)}) {
        if (folder->isOpen() && !fileSystem_->isFolderAt(*folder, *path)) throw SyncError::folderReplaced(*path);
    }
    scans.leftFolder = leftFolder.identity();
    scans.rightFolder = rightFolder.identity();

    scans.left = std::move(leftFound.tree);
    scans.right = std::move(rightFound.tree);
    scans.leftTotals = leftFound.totals;
    scans.rightTotals = rightFound.totals;
    scans.unlisted = std::move(leftFound.unlisted);
    scans.skipped = std::move(leftFound.skipped);
    for (UnlistedFolder& folder : rightFound.unlisted) {
        folder.side = Side::right;
        scans.unlisted.push_back(std::move(folder));
    }
    for (SkippedItem& item : rightFound.skipped) {
        item.side = Side::right;
        scans.skipped.push_back(std::move(item));
    }
    return scans;
}

SyncPlan SyncEngine::planScans(Scans scans, std::optional<Tree> baseline, std::optional<HeldScan::Stamp> baselineStamp,
                               TimeTolerance baselinePrecision) const
{
    leaveOutUnlisted(scans.unlisted, scans.left, scans.right, baseline);
    Comparison compared = comparison();
    compared.baselinePrecision = baselinePrecision;
    SyncPlan plan = Planner::plan(mode_, std::move(scans.left), std::move(scans.right), baseline, compared);
    planning::leaveOut(plan, unstorableItems(plan.leftTree, plan.rightTree, baseline));
    if (mode_ == SyncMode::twoWay && baselineStamp && isSettled(*baselineStamp) && baseline && plan.isEmpty() &&
        scans.unlisted.empty() && holdsEvenItems(*baseline, plan))
        plan.evenBaseline = baselineStamp;
    plan.unlisted = std::move(scans.unlisted);
    plan.skippedItems = std::move(scans.skipped);
    plan.countPassedOverInRemovals();
    plan.leftFolder = scans.leftFolder;
    plan.rightFolder = scans.rightFolder;
    // Leaving out what could not be listed took entries out of the trees.
    plan.leftTotals = plan.unlisted.empty() ? scans.leftTotals : TreeTotals::of(plan.leftTree);
    plan.rightTotals = plan.unlisted.empty() ? scans.rightTotals : TreeTotals::of(plan.rightTree);
    return plan;
}

SyncPlan SyncEngine::preview(HeldScan& held, const std::optional<std::vector<ChangedFolder>>& changed,
                             const CancelCheck& isCancelled, std::vector<std::string>* differences) const
{
    validate();
    return HeldRuns(*this, held).preview(changed, isCancelled, differences);
}

SyncOutcome SyncEngine::apply(const SyncPlan& plan, HeldScan& held, const CancelCheck& isCancelled,
                              const ProgressHandler& progress) const
{
    return HeldRuns(*this, held).apply(plan, isCancelled, progress);
}

SyncPlan SyncEngine::settle(const SyncPlan& plan, const SyncOutcome& outcome, HeldScan& held) const
{
    return HeldRuns(*this, held).settle(plan, outcome);
}

SyncOutcome SyncEngine::run(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    SyncOutcome outcome = execute(plan, isCancelled, progress);
    if (outcome.stopped || doneWithoutTrees(plan, outcome)) return outcome;
    HeldSide left, right;
    left.tree = plan.leftTree;
    right.tree = plan.rightTree;
    saveBaselineAfter(plan, outcome, left, right);
    return outcome;
}

SyncOutcome SyncEngine::run(SyncPlan&& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    SyncOutcome outcome = execute(plan, isCancelled, progress);
    if (outcome.stopped || doneWithoutTrees(plan, outcome)) return outcome;
    HeldSide left, right;
    left.tree = std::move(plan.leftTree);
    right.tree = std::move(plan.rightTree);
    saveBaselineAfter(plan, outcome, left, right);
    plan.leftTree = std::move(left.tree);
    plan.rightTree = std::move(right.tree);
    return outcome;
}

bool SyncEngine::doneWithoutTrees(const SyncPlan& plan, const SyncOutcome& outcome) const
{
    if (mode_ != SyncMode::twoWay) return true;
    if (!plan.isEmpty()) return false;
    // Without changes, a baseline file that holds what is even and that
    // nobody wrote since the preview is left alone.
    const bool stillEven = plan.evenBaseline && outcome.failures.empty() && baseline_.stamp() == plan.evenBaseline;
    if (!stillEven) baseline_.saveEven(plan.leftTree, plan.rightTree, plan.comparison.timeTolerance, outcome.failures);
    return true;
}

SyncOutcome SyncEngine::execute(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    Executor executor(left_, right_, useTrash_, *fileSystem_);
    executor.setScanner(scanner_);
    SyncOutcome outcome = executor.run(plan, isCancelled, progress);
    for (const UnlistedFolder& folder : plan.unlisted) outcome.failures.push_back({folder.path, folder.message});
    return outcome;
}

void SyncEngine::saveBaselineAfter(const SyncPlan& plan, const SyncOutcome& outcome, HeldSide& left, HeldSide& right) const
{
    // The new baseline: what is even on both sides now, with the left values.
    // After a clean run the plan's scans serve once the folders the run
    // touched are listed again; after any other run both folders are scanned
    // again.
    if (!(outcome.failures.empty() && patchAfterRun(plan, left, right))) {
        Scans scans = scanBoth({});
        left.tree = std::move(scans.left);
        right.tree = std::move(scans.right);
    }
    baseline_.saveEven(left.tree, right.tree, plan.comparison.timeTolerance, outcome.failures);
}

std::vector<ChangedFolder> SyncEngine::foldersTouched(const SyncPlan& plan, std::optional<Side> side) const
{
    // Every item a change made, replaced or took out (a conflict's copy too)
    // is in the listing of its parent folder.
    std::set<std::string> parents;
    bool removes = false;
    for (const Change& change : plan.changes) {
        // A conflict writes on both sides: its kept copy is carried to the
        // source side, beside the item.
        if (side && change.target != *side && change.kind != Change::Kind::conflict) continue;
        parents.emplace(paths::parent(change.path));
        removes = removes || change.kind == Change::Kind::remove;
    }
    // A removed item may go to a Trash or removed-items folder at the top of
    // its folder, which a pair may not leave out.
    if (useTrash_ && removes) parents.emplace();
    std::vector<ChangedFolder> folders;
    folders.reserve(parents.size());
    for (const std::string& parent : parents) folders.push_back({parent, false});
    return folders;
}

bool SyncEngine::patchAfterRun(const SyncPlan& plan, HeldSide& left, HeldSide& right) const
{
    const TreePatcher patcher(scanner_);
    TreePatcher::Touched touched;
    return patcher.patch(left_, Side::left, foldersTouched(plan, Side::left), left, touched) &&
           patcher.patch(right_, Side::right, foldersTouched(plan, Side::right), right, touched);
}

std::vector<UnstorableItem> SyncEngine::unstorableItems(const Tree& left, const Tree& right,
                                                        const std::optional<Tree>& baseline) const
{
    // A folder whose file system cannot be asked is taken to hold any name:
    // the copy then says what the drive refused, as before.
    FileSystemKind leftKind = FileSystemKind::other, rightKind = FileSystemKind::other;
    if (mode_ == SyncMode::twoWay) fileSystem_->fileSystemKind(left_, leftKind);
    fileSystem_->fileSystemKind(right_, rightKind);
    return planning::unstorableItems(mode_, left, right, leftKind, rightKind, baseline ? &*baseline : nullptr);
}

Comparison SyncEngine::comparison() const
{
    // A folder whose file system cannot be asked is taken to keep coarse
    // times and no permission bits: a finer tolerance there would copy
    // unchanged files again and again, a coarser one here only risks missing
    // an edit within two seconds.
    Comparison compared;
    std::int64_t leftType = 0, rightType = 0;
    if (!fileSystem_->fileSystemType(left_, leftType) || !fileSystem_->fileSystemType(right_, rightType)) {
        compared.timeTolerance = coarseTimeTolerance;
        compared.permissions = false;
        return compared;
    }
    // A FUSE file system tells what it is by its mount or its device alone.
    FileSystemKind leftKind = FileSystemKind::other, rightKind = FileSystemKind::other;
    if ((leftType & 0xFFFFFFFF) == fuseType) (void)fileSystem_->fileSystemKind(left_, leftKind);
    if ((rightType & 0xFFFFFFFF) == fuseType) (void)fileSystem_->fileSystemKind(right_, rightKind);
    compared.timeTolerance = timeToleranceForTypes(leftType, rightType, leftKind, rightKind);
    compared.permissions = keepsPermissions(leftType) && keepsPermissions(rightType);
    compared.setIdBits = ::geteuid() == 0;
    return compared;
}

}  // namespace kolvar
