#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem/PosixFileSystem.h"

// Copying one file: a reflink where the file system has them, else
// copy_file_range, else read and write.

namespace kolvar {

namespace {

// The most one step of a copy moves before it asks whether to stop: small
// enough that a stop takes effect well within half a second even on a slow
// disk, large enough that the extra calls cost nothing measurable.
constexpr std::size_t chunkBytes = 8 << 20;

FsStatus stoppedStatus() { return FsStatus::failure(ECANCELED, "Stopped"); }

FsStatus copyContents(int source, int destination, dev_t sourceDevice, const CopyWatch& watch)
{
    // A reflink is instant where the file system has them (btrfs, xfs).
    // Remember a device that has none, rather than asking for every file.
    static std::atomic<dev_t> noCloneDevice{0};
    if (noCloneDevice.load(std::memory_order_relaxed) != sourceDevice) {
        if (::ioctl(destination, FICLONE, source) == 0) return FsStatus::success();
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL) noCloneDevice.store(sourceDevice);
    }

    std::int64_t done = 0;
    // Tells the watch of a chunk copied; false when the copy is to stop.
    auto goOn = [&](std::int64_t bytes) {
        done += bytes;
        if (watch.copied) watch.copied(done);
        return !(watch.isStopped && watch.isStopped());
    };

    bool firstCall = true;
    while (true) {
        ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, chunkBytes, 0);
        if (copied == 0) return FsStatus::success();
        if (copied > 0) {
            firstCall = false;
            if (!goOn(copied)) return stoppedStatus();
            continue;
        }
        if (errno == EINTR) continue;
        if (firstCall && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
        return FsStatus::fromErrno(errno);
    }

    // copy_file_range is not available between these two files: plain copy.
    char buffer[1 << 17];
    while (true) {
        ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0) return FsStatus::success();
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        for (ssize_t written = 0; written < got;) {
            ssize_t put = ::write(destination, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                return FsStatus::fromErrno(errno);
            }
            written += put;
        }
        if (!goOn(got)) return stoppedStatus();
    }
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

FsStatus PosixFileSystem::copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                     const std::string& toName, const CopyWatch& watch)
{
    // O_NONBLOCK keeps a pipe that took the file's place from hanging the
    // open; for a regular file it changes nothing.
    Descriptor source(::openat(fromFolder.descriptor(), fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid()) return errno == ELOOP ? FsStatus::failure(EINVAL, "Not a regular file") : FsStatus::fromErrno(errno);
    struct stat before;
    if (::fstat(source.get(), &before) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(before.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");

    const int toParent = toFolder.descriptor();
    Descriptor destination(::openat(toParent, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!destination.valid()) return FsStatus::fromErrno(errno);

    FsStatus status = copyContents(source.get(), destination.get(), before.st_dev, watch);
    struct stat after;
    if (status && ::fstat(source.get(), &after) == 0 && !sameVersion(before, after)) {
        // A copy of a file being written may mix old and new content; given
        // the old time it would look in sync for good. Fail it instead, so
        // the next run copies the finished file.
        status = FsStatus::failure(EAGAIN, "The file changed while it was being copied");
    }
    // The bits and the time are carried over where the destination can keep
    // them; a file system that refuses them (FAT, some shares) still gets
    // the content, which is what must not be lost.
    if (status) {
        (void)::fchmod(destination.get(), before.st_mode & 07777);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        (void)::futimens(destination.get(), times);
    }
    if (status && ::close(destination.release()) != 0) status = FsStatus::fromErrno(errno);
    if (!status) {
        destination.reset();
        ::unlinkat(toParent, toName.c_str(), 0);
    }
    return status;
}

}  // namespace kolvar
