#include "Daemon.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <ostream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "OwnedStore.h"
#include "StoredPairCommands.h"
#include "StoredPairOutput.h"
#include "Words.h"

namespace kolvar::cli {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

QString nameOf(const AppModel& model, const QUuid& id)
{
    auto pair = model.pair(id);
    return pair ? pair->name : idText(id);
}

bool anyBusy(const AppModel& model)
{
    return std::any_of(model.pairs().begin(), model.pairs().end(),
                       [&](const SyncPair& pair) { return model.state(pair.id).isBusy(); });
}

// Prints each finished sync to `out` and each failed comparison and store
// problem to `err`, for as long as the model lives.
void reportRuns(AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    QObject::connect(&model, &AppModel::storeProblemChanged, &model, [&model, &err] { reportStoreProblem(model, err); });
    QObject::connect(&model, &AppModel::syncFinished, &model, [&model, &options, &out](const SyncResult& result) {
        const QString name = nameOf(model, result.pairId);
        out << (options.json ? resultJson(result, name) : resultLine(result, name, localTimeText(now()))) << std::flush;
    });
    QObject::connect(&model, &AppModel::previewFinished, &model, [&model, &err](const QUuid& id) {
        if (auto error = model.state(id).error)
            err << "kolvar-cli: " << displayPath(utf8(nameOf(model, id))) << ": " << displayPath(utf8(*error)) << '\n';
    });
}

// Says what the daemon runs: how many pairs, watched and on a schedule, and
// which of them cannot be watched in full.
void announce(const AppModel& model, bool unreadable, std::ostream& err)
{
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
        return;
    }
    err << "kolvar-cli: "
        << words::format("{runnable, plural, one {# pair} other {# pairs}} with both folders, {watched} watched, "
                         "{scheduled} on a schedule; Ctrl-C or SIGTERM stops",
                         {{"runnable", runnable}, {"watched", watched}, {"scheduled", scheduled}})
        << '\n';
}

// Runs the event loop until a request on `stop`, then until every pair is
// idle. Stopping cancels every run, also one that a pending delayed sync
// starts meanwhile, so that a sync between its apply and its record is
// recorded before the process ends.
void runUntilStopped(AppModel& model, StopRequest& stop, std::ostream& err)
{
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
}

}  // namespace

int runDaemon(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
              StopRequest& stop, const std::function<void(AppModel&)>& serve)
{
    OwnedStore store(std::move(modelOptions));
    if (!store.model()) {
        reportStoreInUse(store, err);
        return exitCannotStart;
    }
    AppModel& model = *store.model();
    const bool unreadable = reportStoreProblem(model, err);
    reportRuns(model, options, out, err);
    if (serve) serve(model);
    model.start();
    announce(model, unreadable, err);
    runUntilStopped(model, stop, err);
    err << "kolvar-cli: stopped\n";
    return exitDone;
}

}  // namespace kolvar::cli
