/*
 * Drives one run as a chain of steps. Each engine step runs on the pool through inBackground,
 * which turns the engine's exceptions into fields of a StepResult and queues the named
 * continuation back onto the main thread. scanned chooses between ending, holding back, settling
 * an empty plan and applying; applied builds the run record and then either ends or rescans. Every
 * path finishes in record, which emits the single ended signal. Cancelling sets a shared atomic
 * flag that the engine polls.
 */
#include "SyncRun.h"

#include "Executor/RemovedItems.h"

#include <QThreadPool>
#include <chrono>
#include <set>

#include "Executor/ProgressThrottle.h"
#include "Models/SyncError.h"
#include "Words.h"

namespace kolvar {

// What one background step hands back to the main thread.
struct SyncRun::StepResult {
    std::optional<SyncPlan> plan;
    std::optional<SyncOutcome> outcome;
    bool cancelled = false;
    QString error;
    bool folderMissing = false;
};

namespace {

// Seconds on the steady clock, the time base that ProgressThrottle::admit expects.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString heldBackNotice(std::size_t removals, bool automatic)
{
    // The count goes to the plural rule as a signed number: one removal reads "1 item", two read
    // "2 items".
    const auto n = static_cast<long long>(removals);
    return QString::fromStdString(
        automatic ? words::count("Held back an automatic sync that would remove {n, plural, one {# item} other {# items}}. "
                                 "Review the changes, then sync.",
                                 n)
                  : words::count("Held back a sync that would remove {n, plural, one {# item} other {# items}}. "
                                 "Review the changes, then sync.",
                                 n));
}

// The items a run names: its failures, what it left alone, and the
// conflicts whose both copies it kept; at most
// RunRecord::noteLimit of them, the rest counted.
void noteItems(RunRecord& record, const SyncOutcome& outcome)
{
    std::vector<RunNote> notes;
    std::set<std::string> failed;
    for (const SyncFailure& failure : outcome.failures) {
        failed.insert(failure.path);
        notes.push_back({RunNote::Kind::failed, QString::fromStdString(failure.path), QString::fromStdString(failure.message)});
    }
    for (const SkippedChange& skipped : outcome.skipped) {
        notes.push_back({RunNote::Kind::skipped, QString::fromStdString(skipped.path), QString::fromStdString(skipped.reason)});
    }
    // A conflict is named with the name the run kept its other copy under;
    // one it failed on or left alone kept nothing.
    for (const ConflictCopy& copy : outcome.conflictCopies) {
        if (!failed.contains(copy.path))
            notes.push_back({RunNote::Kind::conflict, QString::fromStdString(copy.path), QString::fromStdString(copy.keptName)});
    }
    // Notes are ordered failures, then skipped items, then conflicts, so trimming to the limit
    // drops conflicts first: 130 notes keep the first 100 and count 30 as left out.
    if (notes.size() > RunRecord::noteLimit) {
        record.notesLeftOut = static_cast<std::int64_t>(notes.size() - RunRecord::noteLimit);
        notes.resize(RunRecord::noteLimit);
    }
    record.notes = std::move(notes);
}

// Builds an Ending from the five fields every path sets; callers and record fill in folderMissing,
// held and patchDifferences.
SyncRun::Ending ending(std::optional<SyncPlan> plan, std::optional<QString> error, std::optional<RunRecord> record,
                       std::optional<std::int64_t> heldBack, bool cancelled)
{
    SyncRun::Ending made;
    made.plan = std::move(plan);
    made.error = std::move(error);
    made.record = std::move(record);
    made.heldBack = heldBack;
    made.cancelled = cancelled;
    return made;
}

}  // namespace

SyncRun::SyncRun(Kind kind, QUuid pairId, QString trigger, bool automatic, SyncEngine engine, QThreadPool& pool,
                 std::shared_ptr<HeldScan> held, std::optional<std::vector<ChangedFolder>> changed, QObject* parent)
    : QObject(parent),
      kind_(kind),
      pairId_(pairId),
      trigger_(std::move(trigger)),
      automatic_(automatic),
      engine_(std::make_shared<const SyncEngine>(std::move(engine))),
      held_(held ? std::move(held) : std::make_shared<HeldScan>()),
      changed_(std::move(changed)),
      pool_(pool)
{
}

void SyncRun::inBackground(std::function<void(StepResult&)> work, void (SyncRun::*next)(StepResult))
{
    // The result lives in a shared_ptr so that the queued lambda can carry it to the main thread
    // after this task returns.
    pool_.start([this, work = std::move(work), next] {
        // The engine's endings become a value, a cancellation or an error's
        // user-facing text.
        auto result = std::make_shared<StepResult>();
        try {
            work(*result);
        } catch (const CancelledError&) {
            // Cancellation leaves error empty, so callers can tell it apart from a failure.
            result->cancelled = true;
        } catch (const SyncError& error) {
            result->error = QString::fromStdString(error.description());
            result->folderMissing = error.kind() == SyncError::Kind::folderMissing;
        } catch (const std::exception& error) {
            result->error = QString::fromStdString(error.what());
        }
        // Queued to the run's own thread, the main one, so every continuation and signal runs
        // there; next is a member pointer such as &SyncRun::scanned.
        QMetaObject::invokeMethod(this, [this, next, result] { (this->*next)(std::move(*result)); },
                                  Qt::QueuedConnection);
    });
}

void SyncRun::start()
{
    started_.start();
    step_ = Step::scan;
    inBackground(
        [this, engine = engine_, cancelled = cancelled_, held = held_](StepResult& result) {
            result.plan = engine->preview(*held, changed_, [cancelled] { return cancelled->load(); }, &patchDifferences_);
        },
        &SyncRun::scanned);
}

void SyncRun::scanned(StepResult result)
{
    // A failed or cancelled scan leaves the held trees incomplete, so they are dropped rather than
    // handed back.
    if (!result.plan) held_.reset();
    if (!result.plan || kind_ == Kind::preview) {
        std::optional<QString> error;
        if (!result.plan && !result.cancelled) error = result.error;
        Ending ended = ending(std::move(result.plan), error, std::nullopt, std::nullopt, result.cancelled);
        ended.folderMissing = result.folderMissing;
        record(std::move(ended));
        return;
    }
    step_ = Step::holdBack;
    // The run is held back before anything is applied: the plan is shown and nothing changes on
    // disk.
    if (shouldHoldBack(manyRemovalsAllowed_, *result.plan)) {
        holdBack(std::move(*result.plan));
        return;
    }
    // An empty plan still rescans when asked to settle, unless quitting asked to skip the rescan;
    // the empty outcome stands for an apply that did nothing.
    if (result.plan->isEmpty() && settleWhenEmpty_ && !skipRescan_) {
        applyRecord_ = freshRecord();
        // rescan reads appliedPlan_, so it must be set before the call.
        appliedPlan_ = SharedPlan(std::move(*result.plan));
        rescan(SyncOutcome{});
        return;
    }
    if (result.plan->isEmpty()) {
        record(ending(std::move(result.plan), std::nullopt, freshRecord(), std::nullopt, false));
        return;
    }

    step_ = Step::apply;
    // The plan being applied stays on screen until the run ends.
    const SharedPlan plan(std::move(*result.plan));
    appliedPlan_ = plan;
    emit applying(plan);
    inBackground(
        [this, engine = engine_, cancelled = cancelled_, held = held_, plan](StepResult& applied) {
            auto throttle = std::make_shared<ProgressThrottle>();
            auto report = [this, throttle](const SyncProgress& progress) {
                if (!throttle->admit(progress, steadySeconds())) return;
                // Each admitted report is queued to the main thread by value; the 0.04-second
                // interval lets about 25 a second through, plus the final one.
                QMetaObject::invokeMethod(this, [this, progress] { emit progressed(progress); }, Qt::QueuedConnection);
            };
            // A cancel that arrives while the task waits in the pool stops it before any change.
            if (cancelled->load()) throw CancelledError();
            applied.outcome = engine->apply(*plan, *held, [cancelled] { return cancelled->load(); }, report);
        },
        &SyncRun::applied);
}

void SyncRun::holdBack(SyncPlan plan)
{
    // The count is read before the plan is moved into the ending.
    const std::size_t removals = plan.removing.items;
    record(ending(std::move(plan), heldBackNotice(removals, automatic_), std::nullopt, static_cast<std::int64_t>(removals), false));
}

void SyncRun::applied(StepResult result)
{
    if (!result.outcome) {
        held_.reset();
        // A stopped apply shows "Sync stopped."; any other failure shows the engine's text;
        // neither writes a record.
        record(ending(std::nullopt, result.cancelled ? tr("Sync stopped.") : result.error, std::nullopt,
                      std::nullopt, result.cancelled));
        return;
    }
    const SyncOutcome& outcome = *result.outcome;
    RunRecord runRecord = freshRecord();
    runRecord.added = outcome.added;
    runRecord.updated = outcome.updated;
    // What the removals took away, all a removed folder held included.
    runRecord.removed = appliedPlan_ ? static_cast<std::int64_t>(removedItems(appliedPlan_->changes, itemsPerRemoval(*appliedPlan_),
                                                                            outcome, appliedPlan_->removing.items))
                                     : outcome.removed;
    runRecord.conflicts = outcome.conflicts;
    runRecord.failures = static_cast<std::int64_t>(outcome.failures.size());
    runRecord.bytes = outcome.bytes;
    if (!outcome.failures.empty()) {
        const SyncFailure& first = outcome.failures.front();
        runRecord.message = tr("%1: %2").arg(QString::fromStdString(first.path), QString::fromStdString(first.message));
        applyError_ = QString::fromStdString(
            words::count("{n, plural, one {# item} other {# items}} couldn't be synced: see the list below.",
                         static_cast<long long>(outcome.failures.size())));
    }
    noteItems(runRecord, outcome);
    // A stopped outcome's description replaces the first-failure message and the error set above.
    if (outcome.stopped) {
        // The changes the run did not come to could not be synced either;
        // why is the run's message.
        runRecord.failures += outcome.notReached;
        runRecord.message = QString::fromStdString(outcome.stopped->description());
        applyError_ = runRecord.message;
    }
    applyRecord_ = runRecord;
    // A folder that is no longer the pair's is not looked at for the screen.
    if (skipRescan_ || outcome.stopped) {
        // Trees that were never brought to what the run did are no use.
        held_.reset();
        record(ending(std::nullopt, applyError_, applyRecord_, std::nullopt, false));
        return;
    }

    rescan(*result.outcome);
}

void SyncRun::rescan(const SyncOutcome& outcome)
{
    // The look for the screen is never cancelled: the run is over. It also
    // writes the two-way baseline.
    step_ = Step::rescan;
    // Captures only shared copies and no this, so the step touches no members while it runs.
    inBackground(
        [engine = engine_, held = held_, applied = appliedPlan_, outcome](StepResult& scan) {
            scan.plan = engine->settle(*applied, outcome, *held);
        },
        &SyncRun::rescanned);
}

void SyncRun::rescanned(StepResult result)
{
    // A failed settle keeps the record but drops the trees; the error stays the apply's, not the
    // rescan's.
    if (!result.plan) held_.reset();
    record(ending(std::move(result.plan), applyError_, applyRecord_, std::nullopt, false));
}

void SyncRun::record(Ending ending)
{
    step_ = Step::record;
    // Moving out leaves held_ empty: from here on, the trees and the patch differences belong to
    // the ending's receiver.
    ending.held = std::move(held_);
    ending.patchDifferences = std::move(patchDifferences_);
    // Emitted once per run, because every path ends with exactly one call to record.
    emit ended(ending);
}

RunRecord SyncRun::freshRecord() const
{
    RunRecord runRecord;
    runRecord.id = QUuid::createUuid();
    // Dated and timed when made: for a settled empty plan that is before its rescan, so the
    // duration leaves the rescan out.
    runRecord.date = now();
    runRecord.duration = static_cast<double>(started_.nsecsElapsed()) / 1e9;
    runRecord.trigger = trigger_;
    return runRecord;
}

}  // namespace kolvar
