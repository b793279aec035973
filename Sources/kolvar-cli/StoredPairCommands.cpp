#include "StoredPairCommands.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <ostream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "HangupSignal.h"
#include "PairStore.h"
#include "ProgressBar.h"
#include "StoredPairOutput.h"
#include "SupportFolderLock.h"

namespace kolvar::cli {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

QString supportDirOf(const AppModel::Options& options)
{
    return options.supportDir.isEmpty() ? AppModel::supportDir() : options.supportDir;
}

// The command name of a running process, from /proc.
std::optional<std::string> processName(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray name = file.readAll().trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

// Takes the store for this process; on failure, says who has it.
bool ownStore(SupportFolderLock& lock, const QString& supportDir, std::ostream& err)
{
    if (lock.tryLock()) return true;
    if (auto pid = lock.ownerProcessId()) {
        const std::string name = processName(*pid).value_or("another process");
        err << "kolvar-cli: the stored pairs are in use by " << name << " (pid " << *pid
            << "); quit it, then try again\n";
    } else {
        err << "kolvar-cli: cannot take ownership of the stored pairs in " << displayPath(utf8(supportDir))
            << ": another process holds them, or the folder cannot be written\n";
    }
    return false;
}

// Says what went wrong with "pairs.json", if anything; true when something did.
bool reportStoreProblem(const AppModel& model, std::ostream& err)
{
    if (model.storeProblem().isEmpty()) return false;
    err << "kolvar-cli: " << displayPath(utf8(model.storeProblem())) << '\n';
    return true;
}

// The one pair `nameOrId` names; otherwise explains why there is none.
std::optional<SyncPair> findPair(const AppModel& model, const std::string& nameOrId, std::ostream& err)
{
    const QList<QUuid> found = model.findPairs(QString::fromStdString(nameOrId));
    if (found.isEmpty()) {
        err << "kolvar-cli: no stored pair is named '" << displayPath(nameOrId)
            << "' or has that id; 'kolvar-cli pairs' lists them\n";
        return std::nullopt;
    }
    if (found.size() > 1) {
        err << "kolvar-cli: " << found.size() << " pairs are named '" << displayPath(nameOrId)
            << "'; give one of their ids instead:\n";
        for (const QUuid& id : found) {
            const SyncPair pair = *model.pair(id);
            err << "  " << utf8(idText(id)) << "  " << displayPath(utf8(pair.leftPath.value_or(QStringLiteral("(none)"))))
                << " \u2192 " << displayPath(utf8(pair.rightPath.value_or(QStringLiteral("(none)")))) << '\n';
        }
        return std::nullopt;
    }
    return model.pair(found.front());
}

QString nameOf(const AppModel& model, const QUuid& id)
{
    auto pair = model.pair(id);
    return pair ? pair->name : idText(id);
}

// A read-only store loads nothing from a damaged file and says nothing;
// look for ourselves, so that an empty list is not taken for no pairs.
bool storeIsUnreadable(const PairStore& store)
{
    QFile file(store.filePath());
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return true;
    return !PairStore::decode(file.readAll().toStdString());
}

bool anyBusy(const AppModel& model)
{
    return std::any_of(model.pairs().begin(), model.pairs().end(),
                       [&](const SyncPair& pair) { return model.state(pair.id).isBusy(); });
}

}  // namespace

int runPairs(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err)
{
    modelOptions.readOnly = true;
    AppModel model(modelOptions);

    // Compare every pair that has both folders, all at once.
    int comparing = 0;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::previewFinished, &loop, [&] {
        if (--comparing == 0) loop.quit();
    });
    for (const SyncPair& pair : model.pairs()) {
        if (model.preview(pair.id)) ++comparing;
    }
    if (comparing > 0) loop.exec();

    if (model.pairs().empty() && storeIsUnreadable(model.store())) {
        err << "kolvar-cli: " << displayPath(utf8(model.store().filePath()))
            << " cannot be read as a list of pairs; Kolvar keeps it aside when it next saves the pairs\n";
        return exitCannotStart;
    }
    std::vector<PairListing> listings;
    for (const SyncPair& pair : model.pairs()) listings.push_back({pair, model.state(pair.id)});
    if (options.json) {
        out << pairsJson(listings, now());
    } else if (listings.empty()) {
        err << "kolvar-cli: no pairs are stored in " << displayPath(utf8(supportDirOf(modelOptions)))
            << "; add them in Kolvar\n";
    } else {
        out << pairsText(listings, now());
    }
    return exitDone;
}

int runPairSync(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
                StopRequest& stop, bool showProgress)
{
    const QString supportDir = supportDirOf(modelOptions);
    SupportFolderLock lock(supportDir);
    if (!ownStore(lock, supportDir, err)) return exitCannotStart;
    modelOptions.readOnly = false;
    AppModel model(modelOptions);
    // Without readable stored pairs, no name can be looked up.
    if (reportStoreProblem(model, err) && model.pairs().empty()) return exitCannotStart;

    const auto pair = findPair(model, *options.pair, err);
    if (!pair) return exitCannotStart;
    if (!pair->hasBothFolders()) {
        const char* missing = pair->leftPath ? "right folder" : pair->rightPath ? "left folder" : "folders";
        err << "kolvar-cli: '" << displayPath(utf8(pair->name)) << "' has no " << missing
            << " yet; choose " << (pair->leftPath || pair->rightPath ? "it" : "them") << " in Kolvar\n";
        return exitCannotStart;
    }

    ProgressBar bar(err, showProgress && !options.json);
    bool applying = false;
    bool stopped = false;
    QObject::connect(&model, &AppModel::runtimeChanged, &model, [&](const QUuid& id) {
        const PairRuntime state = model.state(id);
        if (state.phase == PairRuntime::Phase::syncing) applying = true;
        if (state.progress) bar.show(*state.progress);
    });
    stop.setHandler([&] {
        stopped = true;
        model.cancel(pair->id);
    });
    const std::optional<SyncResult> result = model.syncAndWait(pair->id, AppModel::manualTrigger);
    stop.setHandler({});
    bar.finish();

    if (!result) {
        err << "kolvar-cli: the sync of '" << displayPath(utf8(pair->name)) << "' could not start\n";
        return exitCannotStart;
    }
    if (options.json) out << resultJson(*result, pair->name);
    if (result->record) {
        if (!options.json) out << recordText(*result->record) << '\n';
        return result->record->failures > 0 ? exitItemFailures : exitDone;
    }
    if (stopped) {
        err << (applying ? "kolvar-cli: stopped; the changes made so far stay in place\n" : "kolvar-cli: stopped\n");
        return exitCancelled;
    }
    err << "kolvar-cli: " << displayPath(utf8(result->error.value_or(QStringLiteral("the sync failed")))) << '\n';
    return applying ? exitItemFailures : exitCannotStart;
}

int runDaemon(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
              StopRequest& stop)
{
    const QString supportDir = supportDirOf(modelOptions);
    SupportFolderLock lock(supportDir);
    if (!ownStore(lock, supportDir, err)) return exitCannotStart;
    modelOptions.readOnly = false;
    AppModel model(modelOptions);
    const bool unreadable = reportStoreProblem(model, err);
    // The model follows hand edits of "pairs.json" by itself; SIGHUP asks
    // for a look at once.
    HangupSignal hangup([&] { model.reloadStore(); });
    QObject::connect(&model, &AppModel::storeProblemChanged, &model, [&] { reportStoreProblem(model, err); });

    QObject::connect(&model, &AppModel::syncFinished, &model, [&](const SyncResult& result) {
        const QString name = nameOf(model, result.pairId);
        out << (options.json ? resultJson(result, name) : resultLine(result, name, localTimeText(now()))) << std::flush;
    });
    QObject::connect(&model, &AppModel::previewFinished, &model, [&](const QUuid& id) {
        if (auto error = model.state(id).error)
            err << "kolvar-cli: " << displayPath(utf8(nameOf(model, id))) << ": " << displayPath(utf8(*error)) << '\n';
    });

    model.start();

    int runnable = 0, watched = 0, scheduled = 0;
    for (const SyncPair& pair : model.pairs()) {
        if (!pair.hasBothFolders()) continue;
        ++runnable;
        if (pair.watch) ++watched;
        if (pair.schedule != Schedule::off) ++scheduled;
        if (model.state(pair.id).watchIncomplete) {
            err << "kolvar-cli: " << displayPath(utf8(pair.name))
                << ": some folders cannot be watched (the system's limit of watches?); changes there wait for the "
                   "next scheduled sync\n";
        }
    }
    if (unreadable && model.pairs().empty()) {
        err << "kolvar-cli: no stored pairs can be run until pairs.json is mended; Ctrl-C or SIGTERM stops\n";
    } else {
        err << "kolvar-cli: " << runnable << (runnable == 1 ? " pair" : " pairs") << " with both folders, " << watched
            << " watched, " << scheduled << " on a schedule; Ctrl-C or SIGTERM stops\n";
    }

    // Stopping cancels every run, also one that a pending delayed sync starts
    // meanwhile, and ends the loop once all pairs are idle, so that a sync
    // between its apply and its record is recorded before the process ends.
    QEventLoop loop;
    bool stopping = false;
    auto settle = [&] {
        for (const SyncPair& pair : model.pairs()) {
            if (model.state(pair.id).isBusy()) model.cancel(pair.id);
        }
        if (!anyBusy(model)) loop.quit();
    };
    QObject::connect(&model, &AppModel::runtimeChanged, &loop, [&] {
        if (stopping) QTimer::singleShot(0, &loop, settle);
    });
    stop.setHandler([&] {
        if (stopping) return;
        stopping = true;
        if (anyBusy(model)) err << "kolvar-cli: stopping; waiting for the running syncs to end\n";
        settle();
    });
    loop.exec();
    stop.setHandler({});
    err << "kolvar-cli: stopped\n";
    return exitDone;
}

}  // namespace kolvar::cli
