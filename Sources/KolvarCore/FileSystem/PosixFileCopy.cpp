#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem/Descriptor.h"
#include "FileSystem/PosixFileSystem.h"

// Copying one file: a reflink where the file system has them, else
// copy_file_range, else read and write. Comparing two files byte by byte.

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

// An open source file and what it was when opened.
struct Source {
    Descriptor file;
    struct stat before {};
};

FsStatus openSource(const FolderHandle& folder, const std::string& name, Source& source)
{
    // O_NONBLOCK keeps a pipe that took the file's place from hanging the
    // open; for a regular file it changes nothing.
    source.file.reset(::openat(folder.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.file.valid()) return errno == ELOOP ? FsStatus::failure(EINVAL, "Not a regular file") : FsStatus::fromErrno(errno);
    if (::fstat(source.file.get(), &source.before) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(source.before.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");
    return FsStatus::success();
}

// Copies the content, then the permission bits and the time, into the open
// `destination`.
FsStatus fill(const Source& source, int destination, const CopyWatch& watch)
{
    FsStatus status = copyContents(source.file.get(), destination, source.before.st_dev, watch);
    struct stat after;
    if (status && ::fstat(source.file.get(), &after) == 0 && !sameVersion(source.before, after)) {
        // A copy of a file being written may mix old and new content; given
        // the old time it would look in sync for good. Fail it instead, so
        // the next run copies the finished file.
        status = FsStatus::failure(EAGAIN, "The file changed while it was being copied");
    }
    // The bits and the time are carried over where the destination can keep
    // them; a file system that refuses them (FAT, some shares) still gets
    // the content, which is what must not be lost.
    if (status) {
        (void)::fchmod(destination, source.before.st_mode & 07777);
        const timespec times[2] = {source.before.st_atim, source.before.st_mtim};
        (void)::futimens(destination, times);
    }
    return status;
}

// Whether this process can name an unnamed file through /proc, which
// linkat needs for it without privileges.
bool canNameUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", F_OK) == 0;
    return can;
}

// Reads up to `size` bytes, fewer only at the end of the file.
ssize_t readFully(int file, char* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::read(file, buffer + got, size - got);
        if (read == 0) break;
        if (read < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        got += static_cast<std::size_t>(read);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

FsStatus PosixFileSystem::compareFilesAt(const FolderHandle& aFolder, const std::string& aName, const FolderHandle& bFolder,
                                         const std::string& bName, bool& same)
{
    same = false;
    Source a, b;
    if (auto status = openSource(aFolder, aName, a); !status) return status;
    if (auto status = openSource(bFolder, bName, b); !status) return status;
    if (a.before.st_dev == b.before.st_dev && a.before.st_ino == b.before.st_ino) {
        same = true;
        return FsStatus::success();
    }
    if (a.before.st_size != b.before.st_size) return FsStatus::success();
    // On the stack: buffers from the heap, this large, would be mapped
    // afresh for every file, and their pages faulted in each time. Only the
    // size noted is read: a file that grew since is told by its time below.
    constexpr std::size_t chunk = 64 * 1024;
    char aBytes[chunk], bBytes[chunk];
    for (auto left = static_cast<std::size_t>(a.before.st_size); left > 0;) {
        const std::size_t size = std::min(left, chunk);
        const ssize_t aGot = readFully(a.file.get(), aBytes, size);
        const ssize_t bGot = readFully(b.file.get(), bBytes, size);
        if (aGot < 0 || bGot < 0) return FsStatus::fromErrno(errno);
        if (aGot != bGot || std::memcmp(aBytes, bBytes, static_cast<std::size_t>(aGot)) != 0) return FsStatus::success();
        if (static_cast<std::size_t>(aGot) < size) break;
        left -= size;
    }
    // A file written while it was read may have matched only in part.
    struct stat aAfter, bAfter;
    same = ::fstat(a.file.get(), &aAfter) == 0 && ::fstat(b.file.get(), &bAfter) == 0 && sameVersion(a.before, aAfter) &&
           sameVersion(b.before, bAfter);
    return FsStatus::success();
}

FsStatus PosixFileSystem::copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                     const std::string& toName, const CopyWatch& watch)
{
    Source source;
    if (auto status = openSource(fromFolder, fromName, source); !status) return status;
    const int toParent = toFolder.descriptor();
    Descriptor destination(::openat(toParent, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!destination.valid()) return FsStatus::fromErrno(errno);

    FsStatus status = fill(source, destination.get(), watch);
    if (status && ::close(destination.release()) != 0) status = FsStatus::fromErrno(errno);
    if (!status) {
        destination.reset();
        ::unlinkat(toParent, toName.c_str(), 0);
    }
    return status;
}

FsStatus PosixFileSystem::copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName,
                                          const FolderHandle& toFolder, const std::string& toName, const CopyWatch& watch)
{
    // The copy is made as a file without a name (O_TMPFILE) and named once
    // whole: one entry made in the folder instead of a temporary one and a
    // rename, and nothing left behind by a copy that fails or a process
    // that dies. A file system without unnamed files (FAT, NFS and other
    // shares) answers EOPNOTSUPP or EISDIR to the open.
    if (!canNameUnnamedFiles()) return FileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    Source source;
    if (auto status = openSource(fromFolder, fromName, source); !status) return status;
    const int toParent = toFolder.descriptor();
    Descriptor destination(::openat(toParent, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!destination.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return FileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
        return FsStatus::fromErrno(errno);
    }
    if (auto status = fill(source, destination.get(), watch); !status) return status;

    // Named in one step; a link never replaces what stands at its name.
    const std::string unnamed = "/proc/self/fd/" + std::to_string(destination.get());
    if (::linkat(AT_FDCWD, unnamed.c_str(), toParent, toName.c_str(), AT_SYMLINK_FOLLOW) != 0) return FsStatus::fromErrno(errno);
    // A share may report a failed write only now: the copy is taken back.
    if (::close(destination.release()) != 0) {
        const FsStatus status = FsStatus::fromErrno(errno);
        ::unlinkat(toParent, toName.c_str(), 0);
        return status;
    }
    return FsStatus::success();
}

}  // namespace kolvar
