#include "Executor/Executor.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "Executor/ChangeApplier.h"
#include "Executor/CopyStretch.h"
#include "Executor/FolderFinish.h"
#include "Executor/MoveCarrier.h"
#include "Executor/RunTally.h"
#include "Executor/TemporaryJournal.h"
#include "Executor/UnkeptNotices.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// The folder at `path` now, as the file system numbers it; none when it
// cannot be opened.
std::optional<FolderInode> folderAt(FileSystem& fileSystem, const std::string& path)
{
    FolderHandle opened;
    if (!fileSystem.openFolder(path, FolderAccess::locate, opened)) return std::nullopt;
    return opened.identity();
}

}  // namespace

// What one run works with, from its first change to its outcome.
struct Executor::Run {
    Run(const Executor& executor, const SyncPlan& runPlan, const CancelCheck& cancelCheck, const ProgressHandler& progress,
        TemporaryJournal& leftJournal, TemporaryJournal& rightJournal)
        : plan(runPlan),
          isCancelled(cancelCheck),
          // The folders the run works on, for all its threads: those the
          // scans walked, or else those at the paths as the run starts.
          shared{executor.left_,
                 executor.right_,
                 executor.useTrash_,
                 *executor.fileSystem_,
                 Executor::stamp(),
                 runPlan,
                 leftJournal,
                 rightJournal,
                 executor.scanner_,
                 runPlan.leftFolder ? runPlan.leftFolder : folderAt(*executor.fileSystem_, executor.left_),
                 runPlan.rightFolder ? runPlan.rightFolder : folderAt(*executor.fileSystem_, executor.right_)},
          applier(shared),
          moves(runPlan, executor.left_, executor.right_, *executor.fileSystem_, executor.scanner_),
          tally(runPlan, progress),
          folderFinish(executor.left_, executor.right_, *executor.fileSystem_, runPlan)
    {
        // A large file's copy reports its bytes as it goes, a few times a
        // second at most, so that a bar moves during it; and it stops
        // between two of its chunks on a cancellation.
        watch.isStopped = isCancelled;
        watch.unkept = unkept.handler();
        if (tally.tells()) watch.copied = [this](std::int64_t copied) { tally.copying(copied); };
    }

    const SyncPlan& plan;
    const CancelCheck& isCancelled;
    ChangeApplier::Shared shared;
    ChangeApplier applier;
    MoveCarrier moves;
    RunTally tally;
    // What the copies could not keep, said once in the outcome.
    UnkeptNotices unkept;
    // The folders the run makes are given their source's details once they
    // are filled, at the end of the run, or when it ends early.
    FolderFinish folderFinish;
    CopyWatch watch;
    // The end of the last stretch found too short to share between two
    // threads: its changes are not looked at again.
    std::size_t shortStretchEnd = 0;
};

Executor::Executor(std::string left, std::string right, bool useTrash)
    : Executor(std::move(left), std::move(right), useTrash, FileSystem::standard())
{
}

Executor::Executor(std::string left, std::string right, bool useTrash, FileSystem& fileSystem)
    : left_(std::move(left)), right_(std::move(right)), useTrash_(useTrash), fileSystem_(&fileSystem)
{
}

std::string Executor::stamp()
{
    return localTimeText("%Y-%m-%d %H.%M.%S");
}

bool Executor::isTemporaryName(std::string_view name)
{
    // ".kolvar-" and an identifier: 36 upper-case hex digits and hyphens.
    constexpr std::string_view prefix = ".kolvar-";
    if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) return false;
    const std::string_view id = name.substr(prefix.size());
    for (std::size_t index = 0; index < id.size(); ++index) {
        const char c = id[index];
        const bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPlace ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string Executor::conflictPath(const std::string& path, const std::string& stamp)
{
    const std::string_view name = paths::lastComponent(path);
    const std::string_view folder = paths::parent(path);
    const std::string suffix = " (conflict " + stamp + ")";
    // The extension follows the last "."; a leading dot (".bashrc") or a
    // trailing one starts none.
    const auto dot = name.rfind('.');
    std::string renamed;
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        renamed = std::string(name) + suffix;
    } else {
        renamed = std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
    }
    return paths::join(folder, renamed);
}

SyncOutcome Executor::run(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    // What a killed run left goes first, whatever this run copies.
    TemporaryJournal leftJournal(*fileSystem_, left_), rightJournal(*fileSystem_, right_);
    leftJournal.clearLeftovers();
    rightJournal.clearLeftovers();
    if (plan.changes.empty()) return {};
    Run run(*this, plan, isCancelled, progress, leftJournal, rightJournal);
    try {
        applyAll(run);
    } catch (const SyncError& error) {
        // A side's folder is no longer the one the run works on: nothing
        // more is written, and the outcome says what was done up to there.
        if (error.kind() != SyncError::Kind::folderReplaced) throw;
        run.tally.stopAt(error);
    }
    return finish(run);
}

void Executor::applyAll(Run& run)
{
    const std::size_t total = run.plan.changes.size();
    for (std::size_t index = 0; index < total;) {
        if (run.isCancelled && run.isCancelled()) throw CancelledError();
        run.applier.confirmSides();
        // A long stretch of folders made and files copied (a first sync, a
        // folder of photos added) is applied on two threads.
        if (const std::size_t end = longStretchFrom(run, index); end > index) {
            CopyStretch(run.plan, index, end).run(run.applier, run.watch, run.isCancelled, run.tally);
            index = end;
        } else {
            applyOne(run, index++);
        }
    }
}

std::size_t Executor::longStretchFrom(Run& run, std::size_t index)
{
    if (index < run.shortStretchEnd) return index;
    const std::vector<Change>& changes = run.plan.changes;
    std::size_t end = index;
    // A change carried out by a rename is no copy to share.
    while (end < changes.size() && CopyStretch::fits(changes[end]) && !run.moves.isCarried(end)) ++end;
    if (end - index >= CopyStretch::shortest) return end;
    run.shortStretchEnd = end;
    return index;
}

void Executor::applyOne(Run& run, std::size_t index)
{
    const Change& change = run.plan.changes[index];
    run.tally.starting(index);
    // A move's removal is its rename, and the adds it carried are done.
    const bool moved = run.moves.isCarried(index) || (change.kind == Change::Kind::remove && run.moves.carry(index));
    const FsStatus status = moved ? FsStatus::success() : run.applier.apply(change, run.watch);
    run.applier.changed(change);
    // A copy stopped partway has removed its temporary copy; the run stops
    // as it would have before the change.
    if (!status && status.code == ECANCELED && run.isCancelled && run.isCancelled()) throw CancelledError();
    run.tally.record(change, status);
    run.tally.finished(index);
}

SyncOutcome Executor::finish(Run& run)
{
    run.folderFinish.finish(run.watch.unkept);
    SyncOutcome& outcome = run.tally.outcome();
    outcome.notices = run.unkept.texts();
    outcome.keptWithoutTrash = run.applier.keptWithoutTrash();
    const std::vector<SyncFailure>& carried = run.applier.carryFailures();
    outcome.failures.insert(outcome.failures.end(), carried.begin(), carried.end());
    outcome.bytes += run.applier.carriedBytes();
    outcome.conflictCopies = run.applier.conflictCopies();
    return std::move(outcome);
}

}  // namespace kolvar
