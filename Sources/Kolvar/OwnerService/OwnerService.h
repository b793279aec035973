#pragma once

#include <QDBusContext>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>

namespace kolvar {

class AppModel;
struct SyncPair;

// The stored pairs' owner (the app or `kolvar-cli daemon`) serves the
// interface of org.kolvar.Pairs.xml on the D-Bus session bus, so that the
// commands of `kolvar-cli pairs` and `kolvar-cli sync --pair` work while it
// runs and change the pairs through its model: its window and its watchers
// follow at once. It answers with data (OwnerBus.h); kolvar-cli words it.
//
// Only the user who owns the process may call it: a caller with another uid
// gets org.freedesktop.DBus.Error.AccessDenied.
//
// REQUIRES: made, called and destroyed on the model's thread.
class OwnerService : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    explicit OwnerService(AppModel& model, QObject* parent = nullptr);
    ~OwnerService() override;

    // Claims the bus name and exports the object. False, with the reason in
    // `error`, where there is no session bus or another process has the name.
    bool registerOn(QDBusConnection connection, QString* error = nullptr);
    // The same on the session bus; the one call the app's main() makes.
    bool registerOnSessionBus(QString* error = nullptr);

    // The methods of the interface, as org.kolvar.Pairs.xml describes them;
    // the generated adaptor calls them.
    QString SupportFolder();
    QList<QVariantMap> List();
    QVariantMap Add(const QVariantMap& pair);
    QVariantMap Change(const QVariantMap& listed, const QVariantMap& pair);
    bool Remove(const QString& id);
    // Answers once the run has ended (a delayed reply).
    QVariantMap Sync(const QString& id, bool yes);
    bool StopSync();
    int SyncAll();

private:
    // A Sync call waiting for its run.
    struct PendingSync;

    bool callerIsOwner();
    // True when the model's checks refuse `pair` (see pairRefusal); the
    // caller is told why.
    bool refuses(const SyncPair& pair);
    bool nameIsTaken(const QString& name, const QUuid& except) const;

    AppModel& model_;
    // The waiting Sync calls, by the caller's unique bus name.
    std::map<QString, std::shared_ptr<PendingSync>> syncs_;
    QDBusConnection connection_{QString()};
};

}  // namespace kolvar
