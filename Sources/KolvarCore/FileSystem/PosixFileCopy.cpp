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
#include "FileSystem/PosixItemDetails.h"

// Copying one file: a reflink where the file system has them, else its data
// stretch by stretch (holes stay holes) with copy_file_range, else with read
// and write. Comparing two files byte by byte.

namespace kolvar {

namespace {

// The most one step of a copy moves before it asks whether to stop: small
// enough that a stop takes effect well within half a second even on a slow
// disk, large enough that the extra calls cost nothing measurable.
constexpr std::size_t chunkBytes = 8 << 20;

FsStatus stoppedStatus() { return FsStatus::failure(ECANCELED, "Stopped"); }

// Copies the bytes [start, end) of `source` to the same place in
// `destination`: with copy_file_range while `inKernel` holds, else by reading
// and writing. `inKernel` goes false where copy_file_range cannot copy
// between these two files, which it tells on its first call: only while
// `anyCopied` is false (no byte of the file copied yet, by any range) may
// the copy change its way. `goOn` hears of each chunk copied and says
// whether to go on.
template <class GoOn>
FsStatus copyRange(int source, int destination, off_t start, off_t end, bool& inKernel, bool& anyCopied, GoOn&& goOn)
{
    loff_t from = start, to = start;
    while (from < end && inKernel) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(end - from, chunkBytes));
        const ssize_t copied = ::copy_file_range(source, &from, destination, &to, length, 0);
        if (copied == 0) return FsStatus::success();  // The file ends sooner: its check after the copy fails it.
        if (copied > 0) {
            anyCopied = true;
            if (!goOn(copied)) return stoppedStatus();
            continue;
        }
        if (errno == EINTR) continue;
        if (!anyCopied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            inKernel = false;
            break;
        }
        return FsStatus::fromErrno(errno);
    }
    char buffer[1 << 17];
    while (from < end) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(end - from, sizeof buffer));
        const ssize_t got = ::pread(source, buffer, length, from);
        if (got == 0) return FsStatus::success();
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::pwrite(destination, buffer + written, static_cast<std::size_t>(got - written), from + written);
            if (put < 0) {
                if (errno == EINTR) continue;
                return FsStatus::fromErrno(errno);
            }
            written += put;
        }
        from += got;
        anyCopied = true;
        if (!goOn(got)) return stoppedStatus();
    }
    return FsStatus::success();
}

// Calls `range` for each stretch of `source` that holds data, in order, up
// to `size`; the holes between them are passed over. A file with fewer
// blocks than its size has holes; any other is one stretch, with no need to
// ask where its data lies.
template <class Range>
FsStatus forEachDataRange(int source, const struct stat& st, Range&& range)
{
    const off_t size = st.st_size;
    if (static_cast<off_t>(st.st_blocks) * 512 >= size) return range(0, size);
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(source, at, SEEK_DATA);
        off_t hole = size;
        if (data < 0) {
            if (errno == ENXIO) break;  // Nothing but a hole up to the end.
            data = at;                  // The file system cannot tell: copy the rest.
        } else {
            hole = ::lseek(source, data, SEEK_HOLE);
            if (hole < 0 || hole > size) hole = size;
        }
        if (data >= size) break;
        if (auto status = range(data, hole); !status) return status;
        at = hole;
    }
    return FsStatus::success();
}

FsStatus copyContents(int source, int destination, const struct stat& st, const CopyWatch& watch)
{
    // A reflink is instant where the file system has them (btrfs, xfs), and
    // keeps the holes. Remember a device that has none, rather than asking
    // for every file.
    static std::atomic<dev_t> noCloneDevice{0};
    if (noCloneDevice.load(std::memory_order_relaxed) != st.st_dev) {
        if (::ioctl(destination, FICLONE, source) == 0) return FsStatus::success();
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL) noCloneDevice.store(st.st_dev);
    }

    std::int64_t done = 0;
    // Tells the watch of a chunk copied; false when the copy is to stop.
    auto goOn = [&](std::int64_t bytes) {
        done += bytes;
        if (watch.copied) watch.copied(done);
        return !(watch.isStopped && watch.isStopped());
    };
    // Only the data is copied, each stretch to its own place, so that a
    // sparse file (a disk image) stays sparse and takes no longer to copy
    // than its data; its size then comes from a truncation, which leaves
    // the hole at its end a hole.
    bool inKernel = true, anyCopied = false;
    off_t reached = 0;
    FsStatus status = forEachDataRange(source, st, [&](off_t start, off_t end) {
        reached = end;
        return copyRange(source, destination, start, end, inKernel, anyCopied, goOn);
    });
    if (status && reached < st.st_size && ::ftruncate(destination, st.st_size) != 0) return FsStatus::fromErrno(errno);
    return status;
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

// Copies the content, then the owner, the extended attributes and ACL, the
// permission bits and the time, into the open `destination`. It was made
// open to this user alone, so it is never open to more people than its
// source, and the bits come after the owner, which would clear a
// set-user-id bit.
FsStatus fill(const Source& source, int destination, const CopyWatch& watch)
{
    FsStatus status = copyContents(source.file.get(), destination, source.before, watch);
    struct stat after;
    if (status && ::fstat(source.file.get(), &after) == 0 && !sameVersion(source.before, after)) {
        // A copy of a file being written may mix old and new content; given
        // the old time it would look in sync for good. Fail it instead, so
        // the next run copies the finished file.
        status = FsStatus::failure(EAGAIN, "The file changed while it was being copied");
    }
    // The details are carried over where the destination can keep them; a
    // file system that refuses them (FAT, some shares) still gets the
    // content, which is what must not be lost.
    if (status) {
        const mode_t mode = posix::carryOwner(source.before, destination);
        posix::carryAttributes(source.file.get(), destination, false, watch.unkept);
        (void)::fchmod(destination, mode);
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
