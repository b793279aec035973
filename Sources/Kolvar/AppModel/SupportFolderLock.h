#pragma once

#include <QString>
#include <optional>

namespace kolvar {

// Ownership of a support folder by one process at a time. Two processes that
// both wrote "pairs.json" would each replace the other's history, so the app
// and any command that changes the pairs take this lock first; a process
// that does not get it must leave the store alone.
//
// The lock is an advisory flock(2) on "owner.lock" in the folder, released
// when the holder closes it or exits (crashes included). The file also
// holds the owner's process id, for messages only.
class SupportFolderLock {
public:
    explicit SupportFolderLock(QString supportDir);
    ~SupportFolderLock();
    SupportFolderLock(const SupportFolderLock&) = delete;
    SupportFolderLock& operator=(const SupportFolderLock&) = delete;

    // Takes ownership without waiting; true when this object holds it (also
    // when it already did). False when another holder has it, or when the
    // lock file cannot be made at all.
    bool tryLock();
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

    // The process id written by the current owner, when one can be read.
    // Meaningful after tryLock() failed.
    std::optional<qint64> ownerProcessId() const;

    QString lockFilePath() const;

private:
    QString supportDir_;
    int fd_ = -1;
};

}  // namespace kolvar
