/*
 * Turns the model's finished runs into desktop notifications. On each syncFinished, noticeFor
 * decides whether there is anything to say. show then sends Notify over the session bus without
 * blocking and records the server's id against the pair in shown_. Clicking a recorded
 * notification selects its pair and emits pairOpened. A closed notification's id is dropped from
 * shown_. Without a session bus, nothing is connected or shown.
 */
#include "KolvarApp/SyncNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "AppModel.h"
#include "PairView/NoteRows.h"
#include "Words.h"

namespace kolvar::app {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The freedesktop notification action key for a click on the notification itself.
const QString openAction = QStringLiteral("default");
}  // namespace

SyncNotifier::SyncNotifier(AppModel& model, QObject* parent) : QObject(parent), model_(model)
{
    connect(&model_, &AppModel::syncFinished, this, [this](const SyncResult& result) {
        const auto pair = model_.pair(result.pairId);
        // A pair deleted before its run finished gets no notification.
        if (!pair) return;
        if (const auto notice = noticeFor(result, pair->name)) show(result.pairId, *notice);
    });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // These signals arrive for every application's notifications; the slots ignore ids not in
    // shown_.
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

std::optional<SyncNotifier::Notice> SyncNotifier::noticeFor(const SyncResult& result, const QString& pairName)
{
    const QString name = pairName.trimmed().isEmpty() ? tr("A pair") : pairName;
    // A run counts as failed only with a non-empty error and only if the user did not stop it.
    const bool failed = result.error && !result.error->isEmpty() && !result.stopped;
    // A failed manual run falls through to the conflict check below, so its kept conflicts can
    // still be reported.
    if (failed && result.trigger != AppModel::manualTrigger) {
        if (result.heldBack) return Notice{tr("%1: sync held back").arg(name), *result.error};
        return Notice{tr("%1: sync failed").arg(name), *result.error};
    }
    if (result.record) {
        std::vector<RunNote> conflicts;
        for (const RunNote& note : result.record->notes) {
            if (note.kind == RunNote::Kind::conflict) conflicts.push_back(note);
        }
        if (!conflicts.empty()) {
            const auto n = static_cast<long long>(conflicts.size());
            // The first conflict alone is turned into a row, to get its path and reason for the
            // body.
            const NoteRows::Row first = NoteRows::ofRun({conflicts.front()}, 0).front();
            QString body = tr("%1: %2.").arg(first.path, first.reason);
            // For example, three conflicts in pair "Docs" give the summary "Docs: 3 conflicts
            // kept" and the body "path: reason. 2 more items kept the same way."
            if (n > 1) {
                body += QLatin1Char(' ') + QString::fromStdString(words::count(
                                               "{n, plural, one {# more item} other {# more items}} kept the same way.", n - 1));
            }
            return Notice{QString::fromStdString(words::format(
                              "{name}: {n, plural, one {# conflict} other {# conflicts}} kept",
                              {{"name", name.toStdString()}, {"n", n}})),
                          body};
        }
    }
    return std::nullopt;
}

void SyncNotifier::show(const QUuid& pairId, const Notice& notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kolvar")}};
    // Notify's arguments: app name, 0 to open a new notification rather than replace one, icon,
    // summary, body, action key/label pairs, hints, and a -1 timeout for the server's default.
    call << QStringLiteral("Kolvar") << uint(0) << QStringLiteral("kolvar") << notice.summary << notice.body
         << QStringList{openAction, tr("Open")} << hints << int(-1);
    // Asynchronous, so that a server that never answers cannot hold up the
    // main thread; where none runs the call simply fails.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, pairId](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // Only notifications the server confirmed with an id can later be matched to a click.
        if (!reply.isError()) shown_.insert(reply.value(), pairId);
        done->deleteLater();
    });
}

void SyncNotifier::onActionInvoked(uint notificationId, const QString& action)
{
    const auto found = shown_.constFind(notificationId);
    if (found == shown_.constEnd() || action != openAction) return;
    const QUuid pairId = *found;
    // The pair may have been deleted since the notification went up; the click is then ignored.
    if (model_.pair(pairId)) {
        model_.setSelection(pairId);
        emit pairOpened(pairId);
    }
}

void SyncNotifier::onClosed(uint notificationId, uint)
{
    // The close reason does not matter; the id is simply forgotten.
    shown_.remove(notificationId);
}

}  // namespace kolvar::app
