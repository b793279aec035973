#include "OwnerService.h"

#include "Words.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "AppModel.h"
#include "CliCommands.h"
#include "StoredPairCommands.h"

namespace kolvar {

struct OwnerService::PendingSync {
    QDBusMessage call;
    QUuid pairId;
    // StopSync() was called for it.
    bool stopped = false;
    // Its sync reached the apply step.
    bool applying = false;
    QMetaObject::Connection previewed, synced, phase;

    void disconnect()
    {
        QObject::disconnect(previewed);
        QObject::disconnect(synced);
        QObject::disconnect(phase);
    }
};

namespace {

using cli::CliOptions;

QString text(const std::ostringstream& stream) { return QString::fromStdString(stream.str()); }

std::optional<std::string> bytesOf(const QVariantMap& edit, const QString& key)
{
    if (!edit.contains(key)) return std::nullopt;
    return edit.value(key).toByteArray().toStdString();
}

std::vector<std::string> listOf(const QVariantMap& edit, const QString& key)
{
    std::vector<std::string> list;
    for (const QString& item : edit.value(key).toStringList()) list.push_back(item.toStdString());
    return list;
}

// The edit as `pairs add` or `pairs set` parsed it on the caller's side.
PairEdit pairEdit(const QVariantMap& edit)
{
    PairEdit result;
    if (edit.contains(QStringLiteral("name"))) result.name = edit.value(QStringLiteral("name")).toString().toStdString();
    result.left = bytesOf(edit, QStringLiteral("left"));
    result.right = bytesOf(edit, QStringLiteral("right"));
    if (edit.contains(QStringLiteral("mode")))
        result.mode = syncModeFromText(edit.value(QStringLiteral("mode")).toString().toStdString());
    result.addExcludes = listOf(edit, QStringLiteral("addExcludes"));
    result.removeExcludes = listOf(edit, QStringLiteral("removeExcludes"));
    if (edit.contains(QStringLiteral("useTrash"))) result.useTrash = edit.value(QStringLiteral("useTrash")).toBool();
    if (edit.contains(QStringLiteral("watch"))) result.watch = edit.value(QStringLiteral("watch")).toBool();
    if (edit.contains(QStringLiteral("schedule")))
        result.schedule = edit.value(QStringLiteral("schedule")).toLongLong();
    return result;
}

}  // namespace

OwnerService::OwnerService(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

OwnerService::~OwnerService()
{
    if (connection_.isConnected()) {
        connection_.unregisterObject(objectPath);
        connection_.unregisterService(serviceName);
    }
}

bool OwnerService::registerOn(QDBusConnection connection, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (!connection.isConnected()) return fail(QStringLiteral("no D-Bus session bus"));
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return fail(connection.lastError().message());
    if (!connection.registerService(serviceName)) {
        connection.unregisterObject(objectPath);
        return fail(QStringLiteral("%1 is taken on the session bus").arg(serviceName));
    }
    connection_ = connection;
    return true;
}

bool OwnerService::registerOnSessionBus(QString* error) { return registerOn(QDBusConnection::sessionBus(), error); }

bool OwnerService::callerIsOwner()
{
    if (!calledFromDBus()) return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Kolvar's pairs belong to another user"));
    return false;
}

QString OwnerService::SupportFolder()
{
    if (!callerIsOwner()) return {};
    return model_.store().supportDir();
}

int OwnerService::List(bool json, QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::pairs;
    options.json = json;
    std::ostringstream o, e;
    const int status = cli::listPairs(model_, options, o, e);
    out = text(o), err = text(e);
    return status;
}

int OwnerService::Show(const QString& pair, bool json, QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::pairsShow;
    options.pair = pair.toStdString();
    options.json = json;
    std::ostringstream o, e;
    const int status = cli::showPair(model_, options, o, e);
    out = text(o), err = text(e);
    return status;
}

int OwnerService::Add(const QString& name, const QVariantMap& edit, bool json, QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::pairsAdd;
    options.edit = pairEdit(edit);
    options.edit.name = name.toStdString();
    options.json = json;
    std::ostringstream o, e;
    const int status = cli::editPair(model_, options, o, e);
    out = text(o), err = text(e);
    return status;
}

int OwnerService::Set(const QString& pair, const QVariantMap& edit, bool json, QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::pairsSet;
    options.pair = pair.toStdString();
    options.edit = pairEdit(edit);
    options.json = json;
    std::ostringstream o, e;
    const int status = cli::editPair(model_, options, o, e);
    out = text(o), err = text(e);
    return status;
}

int OwnerService::Remove(const QString& pair, QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::pairsRemove;
    options.pair = pair.toStdString();
    std::ostringstream o, e;
    const int status = cli::editPair(model_, options, o, e);
    out = text(o), err = text(e);
    return status;
}

int OwnerService::Sync(const QString& pair, bool yes, bool json, QString& out, QString& err, bool& removesMany)
{
    removesMany = false;
    if (!callerIsOwner()) return cli::exitCannotStart;
    CliOptions options;
    options.command = cli::Command::sync;
    options.pair = pair.toStdString();
    options.yes = yes;
    options.json = json;
    out.clear();
    std::ostringstream refusal;
    const auto found = cli::findPair(model_, *options.pair, refusal);
    if (!found || cli::refuseUnsyncable(*found, refusal)) {
        err = text(refusal);
        return cli::exitCannotStart;
    }

    // The answer waits for the run: the preview that checks the removals,
    // then the sync itself, each reported by the model's signals.
    setDelayedReply(true);
    auto pending = std::make_shared<PendingSync>();
    pending->call = message();
    pending->pairId = found->id;
    const QString caller = pending->call.service();
    syncs_[caller] = pending;
    const QUuid id = found->id;
    const QString name = found->name;
    QDBusConnection bus = connection();
    auto answer = [this, bus, pending, caller](int status, const std::string& printed, const std::string& warned,
                                               bool many) mutable {
        pending->disconnect();
        if (auto waiting = syncs_.find(caller); waiting != syncs_.end() && waiting->second == pending) syncs_.erase(waiting);
        bus.send(pending->call.createReply(
            {status, QString::fromStdString(printed), QString::fromStdString(warned), many}));
    };
    const QString busy = QStringLiteral("kolvar-cli: '%1' is being compared or synced; try again when it is done\n").arg(name);
    auto startSync = [this, id, options, name, busy, answer, pending]() mutable {
        pending->phase = connect(&model_, &AppModel::runtimeChanged, this, [=, this](const QUuid& changed) {
            if (changed == id && model_.state(id).phase == PairRuntime::Phase::syncing) pending->applying = true;
        });
        pending->synced = connect(&model_, &AppModel::syncFinished, this, [=](const SyncResult& result) mutable {
            if (result.pairId != id) return;
            std::ostringstream o, e;
            const int status = cli::printPairSyncEnding(result, name, options, pending->applying, pending->stopped, o, e);
            answer(status, o.str(), e.str(), false);
        });
        // The removals were confirmed by the caller (or with --yes).
        if (!model_.sync(id, AppModel::manualTrigger, std::nullopt, AppModel::ManyRemovals::allow)) answer(cli::exitCannotStart, {}, busy.toStdString(), false);
    };
    if (yes) {
        startSync();
        return 0;
    }
    pending->previewed = connect(&model_, &AppModel::previewFinished, this, [=, this](const QUuid& finished) mutable {
        if (finished != id) return;
        QObject::disconnect(pending->previewed);
        if (pending->stopped) {
            std::ostringstream e;
            answer(cli::reportStopped(false, e), {}, e.str(), false);
            return;
        }
        const PairRuntime state = model_.state(id);
        if (state.plan && state.plan->removesMany()) {
            std::ostringstream reason;
            cli::confirmRemovals(*state.plan, options, {}, reason);
            answer(cli::exitCannotStart, cli::removalsWarning(*state.plan), reason.str(), true);
            return;
        }
        startSync();
    });
    if (!model_.preview(id)) answer(cli::exitCannotStart, {}, busy.toStdString(), false);
    return 0;
}

bool OwnerService::StopSync()
{
    if (!callerIsOwner()) return false;
    const auto waiting = syncs_.find(message().service());
    if (waiting == syncs_.end()) return false;
    // The run ends on its own, between two items; its Sync call answers then.
    waiting->second->stopped = true;
    model_.cancel(waiting->second->pairId);
    return true;
}

int OwnerService::SyncAll(QString& out, QString& err)
{
    if (!callerIsOwner()) return cli::exitCannotStart;
    int runnable = 0;
    for (const SyncPair& pair : model_.pairs()) runnable += pair.hasBothFolders() ? 1 : 0;
    model_.syncAll();
    out = QString::fromStdString(
        words::count("Started a sync of {n, plural, one {# pair} other {# pairs}}; pairs already busy go on with what "
                     "they do\n",
                     runnable));
    err.clear();
    return cli::exitDone;
}

}  // namespace kolvar
