/*
 * Tracks whether this process holds the support folder's lock. claim tries once; when that fails,
 * it records which process holds the lock and starts a timer whose retry calls claim again until
 * it succeeds. The holder's identity comes from the pid in the lock file and the /proc command
 * name. ownerChanged fires only when that identity differs from the last one noted.
 */
#include "StoreOwnership.h"

#include <QFile>

namespace kolvar {

namespace {

// The command name of a running process, from /proc; "" when it has none.
QString processName(qint64 pid)
{
    // Where /proc/<pid>/comm cannot be opened, the name stays empty; trimmed() drops the file's
    // trailing newline.
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll().trimmed());
}

}  // namespace

StoreOwner storeOwnerOf(const SupportFolderLock& lock)
{
    StoreOwner owner;
    owner.pid = lock.ownerProcessId();
    // With no readable pid, both name and pid stay empty.
    if (owner.pid) owner.name = processName(*owner.pid);
    return owner;
}

StoreOwnership::StoreOwnership(QString supportDir, std::chrono::milliseconds retryInterval, QObject* parent)
    : QObject(parent), lock_(std::move(supportDir))
{
    retry_.setInterval(retryInterval);
    connect(&retry_, &QTimer::timeout, this, &StoreOwnership::retry);
}

bool StoreOwnership::claim()
{
    if (lock_.tryLock()) {
        retry_.stop();
        owner_.reset();
        return true;
    }
    noteOwner();
    retry_.start();
    return false;
}

void StoreOwnership::retry()
{
    // The new owner sets itself up before anyone hears that it owns.
    if (claim()) {
        emit taken();
        emit ownerChanged();
    }
}

void StoreOwnership::noteOwner()
{
    const StoreOwner owner = storeOwnerOf(lock_);
    // Comparing whole owners keeps a timer that fires every interval from re-announcing the same
    // holder.
    if (owner_ == owner) return;
    owner_ = owner;
    emit ownerChanged();
}

QString StoreOwnership::notice(const std::optional<StoreOwner>& owner)
{
    if (!owner) return {};
    QString who = owner->name.isEmpty() ? tr("another process") : owner->name;
    if (owner->pid) who = tr("%1 (process %2)").arg(who, QString::number(*owner->pid));
    return tr("Your pairs are in use by %1. Kolvar takes them over as soon as it stops; until then nothing can be "
              "changed or synced here.")
        .arg(who);
}

}  // namespace kolvar
