/*
 * Serves the pair interface on the session bus for an AppModel. Each method first checks that the
 * caller runs as the same user, then converts maps with ownerbus and acts on the model. Add and
 * Change check the pair with pairRefusal and for a clashing name before writing through
 * model_.update. Sync answers late: it stores a PendingSync under the caller's bus name and waits
 * for previewFinished (unless yes is set), then for syncFinished. A single answer lambda sends the
 * reply, disconnects the signals and drops the entry. StopSync finds that entry by the same caller
 * name.
 */
#include "OwnerService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <algorithm>
#include <unistd.h>

#include "AppModel.h"
#include "OwnerBus.h"
#include "OwnerPairsAdaptor.h"
#include "PairEdits.h"
#include "PairStore.h"

namespace kolvar {

using ownerbus::StoreAnswer;
using ownerbus::SyncEnding;

// The state of one delayed Sync call, shared through a shared_ptr by the lambdas that wait on the
// model's signals; call is the message the reply answers.
struct OwnerService::PendingSync {
    QDBusMessage call;
    QUuid pairId;
    // StopSync() was called for it.
    bool stopped = false;
    // Its sync reached the apply step.
    bool applying = false;
    // The connections are made at different stages; disconnect() releases all three, and
    // disconnecting one that was never made does nothing.
    QMetaObject::Connection previewed, synced, phase;

    void disconnect()
    {
        QObject::disconnect(previewed);
        QObject::disconnect(synced);
        QObject::disconnect(phase);
    }
};

OwnerService::OwnerService(AppModel& model, QObject* parent) : QObject(parent), model_(model)
{
    // Types are registered before the adaptor exists, so they are known before any call can
    // arrive.
    ownerbus::registerTypes();
    new OwnerPairsAdaptor(this);
}

OwnerService::~OwnerService()
{
    // connection_ is set only when registerOn succeeded, so only a registration that was actually
    // made is undone.
    if (connection_.isConnected()) {
        connection_.unregisterObject(ownerbus::objectPath);
        connection_.unregisterService(ownerbus::serviceName);
    }
}

// Registers the object before the service. If the name is taken, the object is unregistered again,
// so a failed attempt leaves nothing on the bus and connection_ unset.
bool OwnerService::registerOn(QDBusConnection connection, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (!connection.isConnected()) return fail(QStringLiteral("no D-Bus session bus"));
    if (!connection.registerObject(ownerbus::objectPath, this)) return fail(connection.lastError().message());
    if (!connection.registerService(ownerbus::serviceName)) {
        connection.unregisterObject(ownerbus::objectPath);
        return fail(QStringLiteral("%1 is taken on the session bus").arg(ownerbus::serviceName));
    }
    connection_ = connection;
    return true;
}

bool OwnerService::registerOnSessionBus(QString* error) { return registerOn(QDBusConnection::sessionBus(), error); }

// In-process calls always pass. A bus caller's uid is asked of the bus daemon and compared with
// this process's uid, and on a mismatch the AccessDenied error reply takes the place of the
// method's return value.
bool OwnerService::callerIsOwner()
{
    if (!calledFromDBus()) return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Kolvar's pairs belong to another user"));
    return false;
}

bool OwnerService::refuses(const SyncPair& pair)
{
    // The caller checked the pair too; the store holds only what passes
    // the model's own checks, whoever sends it.
    const auto refusal = pairRefusal(pair);
    if (!refusal) return false;
    // Only a bus caller gets the refusal text; an in-process caller just sees true.
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QString::fromStdString(*refusal));
    return true;
}

// except leaves the pair itself out, so Change can keep an unchanged name; Add passes a null id
// and so excludes nothing.
bool OwnerService::nameIsTaken(const QString& name, const QUuid& except) const
{
    return std::any_of(model_.pairs().begin(), model_.pairs().end(),
                       [&](const SyncPair& pair) { return pair.id != except && pair.name == name; });
}

QString OwnerService::SupportFolder()
{
    if (!callerIsOwner()) return {};
    return model_.store().supportDir();
}

QList<QVariantMap> OwnerService::List()
{
    QList<QVariantMap> listings;
    if (!callerIsOwner()) return listings;
    for (const SyncPair& pair : model_.pairs())
        listings.append(ownerbus::fromListing(PairListing::of(pair, model_.state(pair.id))));
    return listings;
}

QVariantMap OwnerService::Add(const QVariantMap& map)
{
    if (!callerIsOwner()) return {};
    const auto pair = ownerbus::toPair(map);
    if (!pair) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a pair this Kolvar can read"));
        return {};
    }
    if (refuses(*pair)) return {};
    if (nameIsTaken(pair->name, {})) return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::nameTaken, *pair});
    // The model creates the entry from the two folders, and the update then replaces it with
    // withHistoryOf the caller's pair and the new stored pair.
    const QUuid id = model_.addPair(pair->leftPath, pair->rightPath);
    model_.update(id, [&](SyncPair& stored) { stored = withHistoryOf(*pair, stored); });
    return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::stored, *model_.pair(id)});
}

QVariantMap OwnerService::Change(const QVariantMap& listedMap, const QVariantMap& map)
{
    if (!callerIsOwner()) return {};
    const auto listed = ownerbus::toPair(listedMap);
    const auto pair = ownerbus::toPair(map);
    // Both copies must read and share one id; otherwise the edit could not be matched to the
    // listed pair.
    if (!listed || !pair || listed->id != pair->id) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a pair this Kolvar can read"));
        return {};
    }
    if (refuses(*pair)) return {};
    const std::optional<SyncPair> current = model_.pair(pair->id);
    if (!current) return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::gone, *pair});
    // The edit was made on the pair as the caller listed it; settings
    // changed since then stay, and the caller is told.
    if (withHistoryOf(*listed, *current) != *current)
        return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::changedMeanwhile, *current});
    // A name clash is checked last, after the pair is known to still exist and to be unchanged.
    if (nameIsTaken(pair->name, pair->id)) return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::nameTaken, *pair});
    model_.update(pair->id, [&](SyncPair& stored) { stored = withHistoryOf(*pair, stored); });
    return ownerbus::fromStoreAnswer({StoreAnswer::Outcome::stored, *model_.pair(pair->id)});
}

bool OwnerService::Remove(const QString& id)
{
    if (!callerIsOwner()) return false;
    const auto pairId = idFromText(id.toStdString());
    // Unparseable id text or an unknown pair returns false and deletes nothing.
    if (!pairId || !model_.pair(*pairId)) return false;
    model_.deletePair(*pairId);
    return true;
}

QVariantMap OwnerService::Sync(const QString& idText, bool yes)
{
    if (!callerIsOwner()) return {};
    const auto found = idFromText(idText.toStdString());
    if (!found || !model_.pair(*found)) return ownerbus::fromEnding(ownerbus::endingOf(SyncEnding::Outcome::gone));
    const QUuid id = *found;

    // The answer waits for the run: the preview that checks the removals,
    // then the sync itself, each reported by the model's signals.
    setDelayedReply(true);
    auto pending = std::make_shared<PendingSync>();
    pending->call = message();
    pending->pairId = id;
    const QString caller = pending->call.service();
    // A second Sync from the same caller replaces this entry. The earlier call's answer then finds
    // another entry there and leaves it in place.
    syncs_[caller] = pending;
    QDBusConnection bus = connection();
    auto answer = [this, bus, pending, caller](const SyncEnding& ending) mutable {
        pending->disconnect();
        if (auto waiting = syncs_.find(caller); waiting != syncs_.end() && waiting->second == pending) syncs_.erase(waiting);
        bus.send(pending->call.createReply(QVariant(ownerbus::fromEnding(ending))));
    };
    auto startSync = [this, id, answer, pending]() mutable {
        pending->phase = connect(&model_, &AppModel::runtimeChanged, this, [=, this](const QUuid& changed) {
            if (changed == id && model_.state(id).phase == PairRuntime::Phase::syncing) pending->applying = true;
        });
        pending->synced = connect(&model_, &AppModel::syncFinished, this, [=](const SyncResult& result) mutable {
            if (result.pairId != id) return;
            SyncEnding ending;
            ending.result = result;
            ending.applied = pending->applying;
            ending.stopped = pending->stopped;
            answer(ending);
        });
        // The removals were confirmed by the caller (or with --yes).
        if (!model_.sync(id, AppModel::manualTrigger, std::nullopt, AppModel::ManyRemovals::allow))
            answer(ownerbus::endingOf(SyncEnding::Outcome::busy));
    };
    if (yes) {
        startSync();
        // The return value is not sent, because the reply was set to be delayed.
        return {};
    }
    // Disconnects itself on the first preview of this pair, so a later preview cannot start a
    // second run.
    pending->previewed = connect(&model_, &AppModel::previewFinished, this, [=, this](const QUuid& finished) mutable {
        if (finished != id) return;
        QObject::disconnect(pending->previewed);
        if (pending->stopped) return answer(ownerbus::endingOf(SyncEnding::Outcome::stoppedBeforeRun));
        const PairRuntime state = model_.state(id);
        if (state.plan && state.plan->removesMany()) {
            SyncEnding refused = ownerbus::endingOf(SyncEnding::Outcome::removesMany);
            refused.removing = state.plan->removing;
            // For example, with 1200 items on the left and 800 on the right, largerFolder is 1200.
            refused.largerFolder =
                static_cast<std::int64_t>(std::max(state.plan->leftTotals.items, state.plan->rightTotals.items));
            return answer(refused);
        }
        startSync();
    });
    if (!model_.preview(id)) answer(ownerbus::endingOf(SyncEnding::Outcome::busy));
    return {};
}

bool OwnerService::StopSync()
{
    if (!callerIsOwner()) return false;
    // Entries are keyed by the caller's bus name, so a caller can stop only the sync it started.
    const auto waiting = syncs_.find(message().service());
    if (waiting == syncs_.end()) return false;
    // The run ends on its own, between two items; its Sync call answers then.
    waiting->second->stopped = true;
    // StopSync returns at once; the Sync call that is waiting answers later, through its own
    // lambda.
    model_.cancel(waiting->second->pairId);
    return true;
}

int OwnerService::SyncAll()
{
    if (!callerIsOwner()) return 0;
    // Counts the pairs with both folders before syncAll runs; this is how many could run, not how
    // many did.
    const auto runnable = std::count_if(model_.pairs().begin(), model_.pairs().end(),
                                        [](const SyncPair& pair) { return pair.hasBothFolders(); });
    model_.syncAll();
    return static_cast<int>(runnable);
}

}  // namespace kolvar
