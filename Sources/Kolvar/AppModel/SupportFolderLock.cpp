/*
 * Implements the folder's ownership lock as an exclusive, nonblocking flock on a lock file kept
 * open through fd_. tryLock creates the folder and the file as needed and writes the holder's pid
 * into the file. unlock closes the descriptor, and ownerProcessId reads the pid back for other
 * processes.
 */
#include "SupportFolderLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace kolvar {

SupportFolderLock::SupportFolderLock(QString supportDir) : supportDir_(std::move(supportDir)) {}

SupportFolderLock::~SupportFolderLock() { unlock(); }

QString SupportFolderLock::lockFilePath() const { return supportDir_ + QStringLiteral("/owner.lock"); }

bool SupportFolderLock::tryLock()
{
    // Holding the lock already counts as success; no second descriptor is opened.
    if (fd_ >= 0) return true;
    QDir().mkpath(supportDir_);
    const QByteArray path = QFile::encodeName(lockFilePath());
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    // Tell later contenders who holds it; the lock does not depend on this.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    return true;
}

void SupportFolderLock::unlock()
{
    if (fd_ < 0) return;
    ::close(fd_);  // Closing the only descriptor releases the flock.
    fd_ = -1;
}

std::optional<qint64> SupportFolderLock::ownerProcessId() const
{
    QFile file(lockFilePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    // An empty, garbled, zero or negative pid counts as unknown.
    if (!ok || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace kolvar
