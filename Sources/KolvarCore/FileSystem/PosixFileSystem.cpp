#include "FileSystem/PosixFileSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

ItemInfo infoOf(const struct stat& st)
{
    ItemInfo info;
    if (S_ISDIR(st.st_mode)) info.type = ItemType::directory;
    else if (S_ISREG(st.st_mode)) info.type = ItemType::file;
    else if (S_ISLNK(st.st_mode)) info.type = ItemType::symlink;
    else info.type = ItemType::other;
    info.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    info.modified = fileTimeOf(st.st_mtim);
    info.modifiedTime = st.st_mtim;
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    info.owner = static_cast<std::uint32_t>(st.st_uid);
    return info;
}

std::optional<ItemType> typeOf(unsigned char direntType)
{
    switch (direntType) {
    case DT_REG: return ItemType::file;
    case DT_DIR: return ItemType::directory;
    case DT_LNK: return ItemType::symlink;
    case DT_UNKNOWN: return std::nullopt;
    default: return ItemType::other;
    }
}

// A link met where a folder is expected reads better as "Not a directory"
// than as the kernel's "Too many levels of symbolic links".
FsStatus folderFailure(int error) { return FsStatus::fromErrno(error == ELOOP ? ENOTDIR : error); }

int openFlags(FolderAccess access)
{
    return (access == FolderAccess::list ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
}

// Opens `relative` below the folder `base` with openat2, which refuses every
// link and every way out of `base` by itself. Gives ENOSYS on a kernel
// without it.
Descriptor openWithOpenat2(int base, std::string_view relative, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    // The kernel takes less than PATH_MAX bytes of path at once: a deeper
    // path is opened a run of whole components at a time, each run beneath
    // the folder that the one before reached.
    Descriptor fd;
    for (std::string_view rest = relative;;) {
        std::size_t length = rest.size();
        if (length >= PATH_MAX) {
            const auto slash = rest.rfind('/', PATH_MAX - 1);
            if (slash != std::string_view::npos && slash > 0) length = slash;
        }
        const std::string run(rest.substr(0, length));
        const bool last = length == rest.size();
        const int runFlags = last ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.flags = static_cast<std::uint64_t>(runFlags);
        Descriptor next(static_cast<int>(::syscall(SYS_openat2, fd.valid() ? fd.get() : base, run.c_str(), &how, sizeof how)));
        if (!next.valid()) {
            errno = errno == EXDEV ? EINVAL : errno;
            return next;
        }
        fd = std::move(next);
        if (last) return fd;
        rest.remove_prefix(length + 1);
    }
}

// The same, one component at a time, for a kernel without openat2.
Descriptor openComponentwise(int base, std::string_view relative, int flags)
{
    Descriptor current(::dup(base));
    while (current.valid() && !relative.empty()) {
        const auto slash = relative.find('/');
        const std::string part(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
        const int partFlags = relative.empty() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC;
        current = Descriptor(::openat(current.get(), part.c_str(), partFlags | O_NOFOLLOW));
    }
    return current;
}

// Renames, replacing the file that stands at the new name. A link or special
// file found there instead took the file's place after it was planned on: it
// is left alone (EEXIST). Gives errno or 0.
int renameOver(int fromDir, const char* fromName, int toDir, const char* toName)
{
    struct stat st;
    if (::fstatat(toDir, toName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return EEXIST;
    return ::renameat(fromDir, fromName, toDir, toName) == 0 ? 0 : errno;
}

// Renames only when nothing stands at the new name (EEXIST otherwise).
// Gives errno or 0.
int renameBeside(int fromDir, const char* fromName, int toDir, const char* toName)
{
    if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot refuse to replace by itself: look first.
    struct stat st;
    if (::fstatat(toDir, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameOver(fromDir, fromName, toDir, toName);
}

// A deep tree keeps one descriptor open per level; lift the soft limit once.
void raiseDescriptorLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

}  // namespace

FileSystem& FileSystem::standard()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

PosixFileSystem::PosixFileSystem() { raiseDescriptorLimit(); }

FsStatus PosixFileSystem::openFolder(const std::string& path, FolderAccess access, FolderHandle& folder)
{
    Descriptor fd(::open(path.c_str(), openFlags(access)));
    if (!fd.valid()) return FsStatus::fromErrno(errno);
    // Noted once: whether the path still leads here is asked again and
    // again during a run, and an open folder stays the same folder.
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return FsStatus::fromErrno(errno);
    folder = FolderHandle(std::move(fd), path, access, FolderInode{st.st_dev, st.st_ino});
    return FsStatus::success();
}

FsStatus PosixFileSystem::openFolderBeneath(const FolderHandle& base, std::string_view relative, FolderAccess access,
                                            FolderHandle& folder)
{
    if (!paths::isPlainRelative(relative)) return FsStatus::fromErrno(EINVAL);
    const int flags = openFlags(access);
    Descriptor fd;
    if (relative.find('/') == std::string_view::npos) {
        // One plain name: O_NOFOLLOW alone keeps it from leaving `base`.
        fd = Descriptor(::openat(base.descriptor(), std::string(relative).c_str(), flags | O_NOFOLLOW));
    } else {
        static std::atomic<bool> haveOpenat2{true};
        if (haveOpenat2.load(std::memory_order_relaxed)) {
            fd = openWithOpenat2(base.descriptor(), relative, flags);
            if (!fd.valid() && errno == ENOSYS) haveOpenat2.store(false);
        }
        if (!haveOpenat2.load(std::memory_order_relaxed)) fd = openComponentwise(base.descriptor(), relative, flags);
    }
    if (!fd.valid()) return folderFailure(errno);
    folder = FolderHandle(std::move(fd), base.pathOf(relative), access);
    return FsStatus::success();
}

bool PosixFileSystem::isFolderAt(const FolderHandle& folder, const std::string& path)
{
    FolderInode held;
    if (folder.identity()) {
        held = *folder.identity();
    } else {
        struct stat st;
        if (::fstat(folder.descriptor(), &st) != 0) return false;
        held = {st.st_dev, st.st_ino};
    }
    struct stat found;
    return ::stat(path.c_str(), &found) == 0 && held.device == found.st_dev && held.inode == found.st_ino;
}

FsStatus PosixFileSystem::list(const FolderHandle& folder, const ListingVisitor& visitor)
{
    // A listing of its own, so that several listings of one handle, on
    // several threads, never share a position, unless the handle's owner
    // lists it once and alone. The entries are read straight
    // from the kernel: a directory stream would ask for the folder's details
    // and flags first, two more calls for every folder a walk lists.
    Descriptor own;
    if (!folder.isListedOnlyOnce()) {
        own.reset(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!own.valid()) return FsStatus::fromErrno(errno);
    }
    const int fd = own.valid() ? own.get() : folder.descriptor();
    // On the heap: the visitor may list the folders inside this one before
    // it returns, each with a buffer of its own.
    constexpr std::size_t bufferSize = 32 * 1024;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    while (true) {
        const ssize_t length = ::getdents64(fd, buffer.get(), bufferSize);
        // The end of the listing, or a failure to read it (EIO): a failure
        // must not pass for the end.
        if (length < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        if (length == 0) return FsStatus::success();
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (paths::isDotOrDotDot(name)) continue;
            if (!visitor({name, typeOf(entry->d_type)})) return FsStatus::success();
        }
    }
}

FsStatus PosixFileSystem::detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info)
{
    struct stat st;
    if (name.empty()) {
        if (::fstat(folder.descriptor(), &st) != 0) return FsStatus::fromErrno(errno);
        if (st.st_nlink == 0) return FsStatus::fromErrno(ENOENT);
    } else if (::fstatat(folder.descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return FsStatus::fromErrno(errno);
    }
    info = infoOf(st);
    return FsStatus::success();
}

FsStatus PosixFileSystem::makeFolderAt(const FolderHandle& folder, const std::string& name)
{
    if (::mkdirat(folder.descriptor(), name.c_str(), 0700) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

FsStatus PosixFileSystem::renameAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                   const std::string& toName, RenameMode mode)
{
    const auto rename = mode == RenameMode::replaceFile ? renameOver : renameBeside;
    const int error = rename(fromFolder.descriptor(), fromName.c_str(), toFolder.descriptor(), toName.c_str());
    return error == 0 ? FsStatus::success() : FsStatus::fromErrno(error);
}

FsStatus PosixFileSystem::removeAt(const FolderHandle& folder, const std::string& name, bool isFolder)
{
    if (::unlinkat(folder.descriptor(), name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

FsStatus PosixFileSystem::setModificationTimeAt(const FolderHandle& folder, const std::string& name, timespec time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(folder.descriptor(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

FsStatus PosixFileSystem::fileSystemType(const std::string& path, std::int64_t& type)
{
    struct statfs info;
    if (::statfs(path.c_str(), &info) != 0) return FsStatus::fromErrno(errno);
    type = static_cast<std::int64_t>(info.f_type);
    return FsStatus::success();
}

FsStatus PosixFileSystem::makePrivateFolderAt(const FolderHandle& folder, const std::string& name)
{
    if (::mkdirat(folder.descriptor(), name.c_str(), 0700) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

namespace {

// Writes all of `text` to `fd`. Gives errno or 0.
int writeAll(int fd, std::string_view text)
{
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

}  // namespace

FsStatus PosixFileSystem::createFileAt(const FolderHandle& folder, const std::string& name, std::string_view contents)
{
    Descriptor file(::openat(folder.descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return FsStatus::fromErrno(errno);
    int error = writeAll(file.get(), contents);
    if (error == 0 && ::close(file.release()) != 0) error = errno;
    if (error == 0) return FsStatus::success();
    ::unlinkat(folder.descriptor(), name.c_str(), 0);
    return FsStatus::fromErrno(error);
}

FsStatus PosixFileSystem::openLockedFileAt(const FolderHandle& folder, const std::string& name, bool create, Descriptor& file)
{
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    Descriptor opened(::openat(folder.descriptor(), name.c_str(), flags, 0600));
    if (!opened.valid()) return FsStatus::fromErrno(errno);
    struct stat st;
    if (::fstat(opened.get(), &st) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");
    if (::flock(opened.get(), LOCK_EX | LOCK_NB) != 0) return FsStatus::fromErrno(errno);
    file = std::move(opened);
    return FsStatus::success();
}

FsStatus PosixFileSystem::appendToFile(const Descriptor& file, std::string_view text)
{
    const int error = writeAll(file.get(), text);
    return error == 0 ? FsStatus::success() : FsStatus::fromErrno(error);
}

FsStatus PosixFileSystem::readOpenFile(const Descriptor& file, std::string& contents)
{
    contents.clear();
    char buffer[1 << 14];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(file.get(), buffer, sizeof buffer, at);
        if (got == 0) return FsStatus::success();
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        contents.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

}  // namespace kolvar
