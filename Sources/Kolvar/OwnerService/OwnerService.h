#pragma once

#include <QDBusContext>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>

namespace kolvar {

class AppModel;

// The stored pairs' owner (the app or `kolvar-cli daemon`) serves the
// commands of `kolvar-cli pairs` and `kolvar-cli sync --pair` on the D-Bus
// session bus, so that they work while it runs and change the pairs through
// its model: its window and its watchers follow at once.
//
// Bus name "org.kolvar.Kolvar", object "/org/kolvar/Kolvar", interface
// "org.kolvar.Pairs". Every method answers (status, out, err): the exit
// status and the two texts that kolvar-cli would print itself. Edits are an
// a{sv} of "name", "left" and "right" (ay, the folders' bytes, absolute),
// "mode" (s), "addExcludes" and "removeExcludes" (as), "useTrash" and
// "watch" (b), "schedule" (x, seconds).
//
// Only the user who owns the process may call it: a caller with another uid
// gets org.freedesktop.DBus.Error.AccessDenied.
//
// REQUIRES: made, called and destroyed on the model's thread.
class OwnerService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kolvar.Pairs")

public:
    static inline const QString serviceName = QStringLiteral("org.kolvar.Kolvar");
    static inline const QString objectPath = QStringLiteral("/org/kolvar/Kolvar");
    static inline const QString interfaceName = QStringLiteral("org.kolvar.Pairs");

    explicit OwnerService(AppModel& model, QObject* parent = nullptr);
    ~OwnerService() override;

    // Claims the bus name and exports the object. False, with the reason in
    // `error`, where there is no session bus or another process has the name.
    bool registerOn(QDBusConnection connection, QString* error = nullptr);
    // The same on the session bus; the one call the app's main() makes.
    bool registerOnSessionBus(QString* error = nullptr);

public slots:
    // The support folder whose pairs this owner keeps; a client of another
    // folder must not use it.
    QString SupportFolder();
    int List(bool json, QString& out, QString& err);
    int Show(const QString& pair, bool json, QString& out, QString& err);
    int Add(const QString& name, const QVariantMap& edit, bool json, QString& out, QString& err);
    int Set(const QString& pair, const QVariantMap& edit, bool json, QString& out, QString& err);
    int Remove(const QString& pair, QString& out, QString& err);
    // Syncs the pair with the trigger "Manual" and answers when the run has
    // ended. A plan that removes many items is refused with status 2 and
    // `removesMany` set, unless `yes`. A run stopped by StopSync() answers
    // 130 unless it was recorded, as a sync stopped in kolvar-cli ends.
    int Sync(const QString& pair, bool yes, bool json, QString& out, QString& err, bool& removesMany);
    // Stops the sync that the calling connection asked for and still waits
    // for; its Sync call answers once the run has ended. False when there
    // is none.
    bool StopSync();
    // Starts a manual sync of every pair with both folders; answers at once.
    int SyncAll(QString& out, QString& err);

private:
    // A Sync call waiting for its run.
    struct PendingSync;

    bool callerIsOwner();

    AppModel& model_;
    // The waiting Sync calls, by the caller's unique bus name.
    std::map<QString, std::shared_ptr<PendingSync>> syncs_;
    QDBusConnection connection_{QString()};
};

}  // namespace kolvar
