// Previews and syncs: how the model runs the engine for a pair in the
// background and publishes what happens.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <chrono>

#include "AppModel.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "ProgressThrottle.h"
#include "Scanner/SyncError.h"

namespace kolvar {

struct AppModel::ScanResult {
    std::optional<SyncPlan> plan;
    bool cancelled = false;
    QString error;
};

struct AppModel::ApplyResult {
    std::optional<SyncOutcome> outcome;
    bool cancelled = false;
    QString error;
};

// Everything one sync carries from step to step.
struct AppModel::Run {
    QUuid id;
    QString trigger;
    bool automatic = false;
    SyncEngine engine;
    std::shared_ptr<Task> task;
    QElapsedTimer started;
    bool heldBack = false;
};

namespace {

// Calls the engine and sorts its ending into a value, a cancellation or an
// error's user-facing text.
template <typename Result, typename Work>
Result attempt(Work&& work)
{
    Result result;
    try {
        work(result);
    } catch (const CancelledError&) {
        result.cancelled = true;
    } catch (const SyncError& error) {
        result.error = QString::fromStdString(error.description());
    } catch (const std::exception& error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool shouldHoldBack(bool automatic, const SyncPlan& plan)
{
    const std::size_t removals = plan.count(Change::Kind::remove);
    const std::size_t treeSize = std::max(plan.leftTree.size(), plan.rightTree.size());
    return automatic && removals > AppModel::holdBackRemovals &&
           static_cast<double>(removals) > AppModel::holdBackShare * static_cast<double>(treeSize);
}

QString heldBackNotice(std::size_t removals)
{
    return QStringLiteral("Held back an automatic sync that would remove %1 items. Review the changes, then sync.")
        .arg(removals);
}

}  // namespace

template <typename Result>
void AppModel::inBackground(std::function<Result()> work, std::function<void(Result)> done)
{
    pool_.start([this, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(this, [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
    });
}

std::shared_ptr<AppModel::Task> AppModel::startTask(const QUuid& id)
{
    auto task = std::make_shared<Task>();
    tasks_.insert(id, task);
    return task;
}

void AppModel::endTask(const QUuid& id, const std::shared_ptr<Task>& task)
{
    if (tasks_.value(id) == task) tasks_.remove(id);
}

bool AppModel::preview(const QUuid& id)
{
    auto current = pair(id);
    auto pairEngine = current ? engine(*current) : std::nullopt;
    if (!pairEngine || state(id).isBusy()) return false;

    changeRuntime(id, true, [](PairRuntime& entry) {
        entry.phase = PairRuntime::Phase::scanning;
        entry.error.reset();
    });
    auto task = startTask(id);
    auto cancelled = task->cancelled;
    inBackground<ScanResult>(
        [engine = std::move(*pairEngine), cancelled] {
            return attempt<ScanResult>([&](ScanResult& result) {
                result.plan = engine.preview([cancelled] { return cancelled->load(); });
            });
        },
        [this, id, task](ScanResult result) {
            changeRuntime(id, false, [&](PairRuntime& entry) {
                if (result.plan) {
                    entry.plan = std::move(result.plan);
                } else if (!result.cancelled) {
                    entry.plan.reset();
                    entry.error = result.error;
                }
                entry.phase = PairRuntime::Phase::idle;
            });
            endTask(id, task);
            emit previewFinished(id);
        });
    return true;
}

bool AppModel::sync(const QUuid& id, const QString& trigger)
{
    auto current = pair(id);
    auto pairEngine = current ? engine(*current) : std::nullopt;
    if (!pairEngine || state(id).isBusy()) return false;

    changeRuntime(id, true, [](PairRuntime& entry) {
        entry.phase = PairRuntime::Phase::scanning;
        entry.error.reset();
        entry.heldBack.reset();
    });
    auto run = std::make_shared<Run>(Run{id, trigger, trigger != manualTrigger, std::move(*pairEngine), startTask(id), {}, false});
    run->started.start();
    inBackground<ScanResult>(
        [run] {
            auto cancelled = run->task->cancelled;
            return attempt<ScanResult>([&](ScanResult& result) {
                result.plan = run->engine.preview([cancelled] { return cancelled->load(); });
            });
        },
        [this, run](ScanResult result) { scanned(run, std::move(result)); });
    return true;
}

void AppModel::syncAll()
{
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.hasBothFolders()) sync(pair.id, manualTrigger);
    }
}

void AppModel::scanned(const std::shared_ptr<Run>& run, ScanResult result)
{
    if (!result.plan) {
        finish(run, std::nullopt, result.cancelled ? std::nullopt : std::optional<QString>(result.error), std::nullopt);
        return;
    }
    const SyncPlan& plan = *result.plan;
    if (shouldHoldBack(run->automatic, plan)) {
        const std::size_t removals = plan.count(Change::Kind::remove);
        run->heldBack = true;
        changeRuntime(run->id, false, [&](PairRuntime& entry) { entry.heldBack = static_cast<std::int64_t>(removals); });
        finish(run, std::move(result.plan), heldBackNotice(removals), std::nullopt);
        return;
    }
    if (plan.isEmpty()) {
        RunRecord record;
        record.id = QUuid::createUuid();
        record.date = now();
        record.duration = static_cast<double>(run->started.nsecsElapsed()) / 1e9;
        record.trigger = run->trigger;
        finish(run, std::move(result.plan), std::nullopt, record);
        return;
    }
    changeRuntime(run->id, false, [](PairRuntime& entry) { entry.phase = PairRuntime::Phase::syncing; });

    inBackground<ApplyResult>(
        [this, run, plan = std::move(*result.plan)] {
            auto cancelled = run->task->cancelled;
            auto throttle = std::make_shared<ProgressThrottle>();
            auto report = [this, id = run->id, throttle](const SyncProgress& progress) {
                if (!throttle->admit(progress, steadySeconds())) return;
                QMetaObject::invokeMethod(
                    this,
                    [this, id, progress] {
                        changeRuntime(id, false, [&](PairRuntime& entry) { entry.progress = progress; });
                    },
                    Qt::QueuedConnection);
            };
            return attempt<ApplyResult>([&](ApplyResult& applied) {
                if (cancelled->load()) throw CancelledError();
                applied.outcome = run->engine.run(plan, [cancelled] { return cancelled->load(); }, report);
            });
        },
        [this, run](ApplyResult applied) { this->applied(run, std::move(applied)); });
}

void AppModel::applied(const std::shared_ptr<Run>& run, ApplyResult result)
{
    if (!result.outcome) {
        finish(run, std::nullopt, result.cancelled ? QStringLiteral("Sync stopped.") : result.error, std::nullopt);
        return;
    }
    const SyncOutcome& outcome = *result.outcome;
    RunRecord record;
    record.id = QUuid::createUuid();
    record.date = now();
    record.added = outcome.added;
    record.updated = outcome.updated;
    record.removed = outcome.removed;
    record.conflicts = outcome.conflicts;
    record.failures = static_cast<std::int64_t>(outcome.failures.size());
    record.bytes = outcome.bytes;
    record.duration = static_cast<double>(run->started.nsecsElapsed()) / 1e9;
    record.trigger = run->trigger;
    std::optional<QString> error;
    if (!outcome.failures.empty()) {
        const SyncFailure& first = outcome.failures.front();
        record.message = QString::fromStdString(first.path) + QStringLiteral(": ") + QString::fromStdString(first.message);
        error = QStringLiteral("%1 items couldn't be synced.").arg(outcome.failures.size());
    }

    // The scan for the screen is never cancelled: the run is over.
    inBackground<ScanResult>(
        [run] {
            return attempt<ScanResult>([&](ScanResult& scan) { scan.plan = run->engine.preview(); });
        },
        [this, run, error, record](ScanResult scan) { finish(run, std::move(scan.plan), error, record); });
}

void AppModel::finish(const std::shared_ptr<Run>& run, std::optional<SyncPlan> plan, std::optional<QString> error,
                      std::optional<RunRecord> record)
{
    const QUuid id = run->id;
    changeRuntime(id, false, [&](PairRuntime& entry) {
        entry.phase = PairRuntime::Phase::idle;
        entry.progress.reset();
        entry.plan = std::move(plan);
        entry.error = error;
        entry.quietUntil = now() + std::chrono::duration<double>(options_.quietWindow).count();
    });
    endTask(id, run->task);

    // The engine may have saved a baseline for folders or a mode the pair no
    // longer has (edited or deleted during the run); drop it again so the
    // next two-way plan cannot take it for this pair's history.
    auto current = pair(id);
    const bool settingsMoved = !current || !current->hasBothFolders() ||
                               QFile::encodeName(*current->leftPath).toStdString() != run->engine.left() ||
                               QFile::encodeName(*current->rightPath).toStdString() != run->engine.right() ||
                               current->mode != run->engine.mode();
    if (settingsMoved) removeBaseline(id);

    if (record && current) {
        update(id, [&](SyncPair& edited) {
            edited.lastSync = record->date;
            if (record->itemCount() == 0 && !edited.history.empty()) return;
            edited.history.insert(edited.history.begin(), *record);
            if (edited.history.size() > static_cast<std::size_t>(SyncPair::historyLimit))
                edited.history.resize(SyncPair::historyLimit);
        });
    }
    // A run whose pair is gone records nothing.
    emit syncFinished(SyncResult{id, run->trigger, current ? record : std::nullopt, error, run->heldBack});
}

}  // namespace kolvar
