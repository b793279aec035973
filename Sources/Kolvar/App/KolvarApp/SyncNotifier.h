#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "SyncResult.h"

namespace kolvar {
class AppModel;
}

namespace kolvar::app {

// Tells the user, through the desktop's notifications
// (org.freedesktop.Notifications on the session bus), when an automatic
// run failed or was held back, and when any run kept both copies of an item
// changed on both sides, naming the pair and the kept copy; clicking the notification
// selects the pair and asks for the main window. Where no session bus or
// no notification server runs, nothing is shown and nothing else changes.
// Main thread only.
class SyncNotifier : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString summary;
        QString body;
    };

    // Follows `model`'s finished runs; `model` must outlive the notifier.
    explicit SyncNotifier(AppModel& model, QObject* parent = nullptr);

    // What to tell the user about a finished run of the pair `pairName`:
    // an automatic run's failure or hold-back; else the conflicts any run
    // kept, the first one named with the name of its kept copy; nothing for
    // a manual run's failure (the user is looking), a run that went well,
    // or a run the user stopped.
    static std::optional<Notice> noticeFor(const SyncResult& result, const QString& pairName);

signals:
    // The user clicked the notification about this pair.
    void pairOpened(const QUuid& pairId);

private slots:
    void onActionInvoked(uint notificationId, const QString& action);
    void onClosed(uint notificationId, uint reason);

private:
    void show(const QUuid& pairId, const Notice& notice);

    AppModel& model_;
    // The pair each shown notification is about, by the server's id.
    QHash<uint, QUuid> shown_;
};

}  // namespace kolvar::app
