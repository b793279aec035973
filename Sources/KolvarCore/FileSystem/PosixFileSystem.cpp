#include "FileSystem/PosixFileSystem.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

Timestamp timestampOf(const struct stat& st)
{
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

ItemInfo infoOf(const struct stat& st)
{
    ItemInfo info;
    if (S_ISDIR(st.st_mode)) info.type = ItemType::directory;
    else if (S_ISREG(st.st_mode)) info.type = ItemType::file;
    else if (S_ISLNK(st.st_mode)) info.type = ItemType::symlink;
    else info.type = ItemType::other;
    info.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    info.modified = timestampOf(st);
    return info;
}

// A link met where a folder is expected reads better as "Not a directory"
// than as the kernel's "Too many levels of symbolic links".
int folderErrno()
{
    return errno == ELOOP ? ENOTDIR : errno;
}

bool isPlainComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != "..";
}

// True when every "/"-separated component is a plain name (no "", "." or "..").
bool isPlainPath(std::string_view path)
{
    while (true) {
        auto slash = path.find('/');
        if (!isPlainComponent(path.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// Opens `relative` below the folder `base` as a folder (O_PATH), without
// following any link on the way.
Fd openBeneath(int base, const std::string& relative)
{
    static std::atomic<bool> haveOpenat2{true};
    if (haveOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
        // The kernel takes less than PATH_MAX bytes of path at once: a deeper
        // path is opened a run of whole components at a time, each run
        // beneath the folder that the one before reached.
        Fd fd;
        int error = 0;
        for (std::string_view rest = relative;;) {
            std::size_t length = rest.size();
            if (length >= PATH_MAX) {
                const auto slash = rest.rfind('/', PATH_MAX - 1);
                if (slash != std::string_view::npos && slash > 0) length = slash;
            }
            const std::string run(rest.substr(0, length));
            Fd next(static_cast<int>(::syscall(SYS_openat2, fd.valid() ? fd.get() : base, run.c_str(), &how, sizeof how)));
            error = next.valid() ? 0 : errno;
            fd = std::move(next);
            if (error != 0 || length == rest.size()) break;
            rest.remove_prefix(length + 1);
        }
        if (error != ENOSYS) {
            errno = error == EXDEV ? EINVAL : error;
            return fd;
        }
        haveOpenat2.store(false);
    }
    // An older kernel: one component at a time.
    Fd current(::dup(base));
    std::string_view rest = relative;
    while (current.valid() && !rest.empty()) {
        auto slash = rest.find('/');
        std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        current = Fd(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

// Opens the folder that holds `place`, walking `place.relative` without
// following links, and gives the item's name within it.
FsStatus openParent(const Place& place, Fd& parent, std::string& name)
{
    if (place.relative.empty()) {
        Place outer = Place::ofPath(place.folder);
        if (outer.relative.empty()) return FsStatus::fromErrno(EINVAL);
        return openParent(outer, parent, name);
    }
    if (!isPlainPath(place.relative)) return FsStatus::fromErrno(EINVAL);
    Fd root(::open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return FsStatus::fromErrno(errno);
    const std::string_view folder = paths::parent(place.relative);
    name.assign(paths::lastComponent(place.relative));
    if (folder.empty()) {
        parent = std::move(root);
        return FsStatus::success();
    }
    parent = openBeneath(root.get(), std::string(folder));
    return parent.valid() ? FsStatus::success() : FsStatus::fromErrno(folderErrno());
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

// Walks one open folder. Returns false when the visitor asked to stop.
// Hands a folder still to be walked to another thread; false when it is the
// caller's to walk. Takes the descriptor when it answers true.
using FolderSpill = std::function<bool(int fd, const std::string& relative)>;

bool walkFolder(int fd, std::string& relative, const WalkVisitor& visitor, const FolderSpill* spill = nullptr)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return true;
    }
    const int dirFd = ::dirfd(dir);
    const std::size_t baseLength = relative.size();
    bool keepGoing = true;
    while (keepGoing) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;

        if (baseLength) relative += '/';
        relative += name;

        std::optional<ItemInfo> info;
        if (entry->d_type == DT_LNK) {
            info = ItemInfo{.type = ItemType::symlink};
        } else {
            struct stat st;
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) info = infoOf(st);
            // A folder removed since the listing named it: what it held is
            // unknown, which is not the same as gone.
            else if (errno == ENOENT && entry->d_type == DT_DIR) info = ItemInfo{.type = ItemType::directory, .unlistable = ENOENT};
        }
        Fd child;
        if (info && info->type == ItemType::directory) {
            child.reset(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.valid()) info->unlistable = errno;
        }
        const WalkAction action = visitor(relative, info);
        if (action == WalkAction::stop) {
            keepGoing = false;
        } else if (action == WalkAction::proceed && child.valid()) {
            if (spill && (*spill)(child.get(), relative)) child.release();
            else keepGoing = walkFolder(child.release(), relative, visitor, spill);
        }
        relative.resize(baseLength);
    }
    // A folder removed while it was listed may have been listed in part:
    // visit it again as one whose contents could not be listed.
    struct stat st;
    if (keepGoing && baseLength && ::fstat(dirFd, &st) == 0 && st.st_nlink == 0) {
        ItemInfo removed = infoOf(st);
        removed.unlistable = ENOENT;
        keepGoing = visitor(relative, removed) != WalkAction::stop;
    }
    ::closedir(dir);
    return keepGoing;
}

FsStatus copyContents(int source, int destination, dev_t sourceDevice)
{
    // A reflink is instant where the file system has them (btrfs, xfs).
    // Remember a device that has none, rather than asking for every file.
    static std::atomic<dev_t> noCloneDevice{0};
    if (noCloneDevice.load(std::memory_order_relaxed) != sourceDevice) {
        if (::ioctl(destination, FICLONE, source) == 0) return FsStatus::success();
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL) noCloneDevice.store(sourceDevice);
    }

    bool firstCall = true;
    while (true) {
        ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, 1 << 30, 0);
        if (copied == 0) return FsStatus::success();
        if (copied > 0) {
            firstCall = false;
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
    }
}

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Renames, replacing the file that stands at the new name. A link or special
// file found there instead took the file's place after it was planned on: it
// is left alone (EEXIST). Gives errno or 0.
int renameOver(int fromDir, const std::string& fromName, int toDir, const std::string& toName)
{
    struct stat st;
    if (::fstatat(toDir, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return EEXIST;
    return ::renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0 ? 0 : errno;
}

// Renames only when nothing stands at the new name (EEXIST otherwise).
// Gives errno or 0.
int renameBeside(int fromDir, const std::string& fromName, int toDir, const std::string& toName)
{
    if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot refuse to replace by itself: look first.
    struct stat st;
    if (::fstatat(toDir, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameOver(fromDir, fromName, toDir, toName);
}

// Opens the folders of both places (once when they are the same folder, as
// for a copy put in place beside its temporary name) and renames with
// `rename`, which gives errno or 0.
FsStatus renameBetween(const Place& from, const Place& to,
                       int (*rename)(int, const std::string&, int, const std::string&))
{
    Fd fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    const bool sameFolder = from.folder == to.folder && paths::parent(from.relative) == paths::parent(to.relative) &&
                            !to.relative.empty() && !from.relative.empty();
    if (sameFolder) {
        toName.assign(paths::lastComponent(to.relative));
        if (!isPlainComponent(toName)) return FsStatus::fromErrno(EINVAL);
    } else if (auto status = openParent(to, toParent, toName); !status) {
        return status;
    }
    const int error = rename(fromParent.get(), fromName, sameFolder ? fromParent.get() : toParent.get(), toName);
    return error == 0 ? FsStatus::success() : FsStatus::fromErrno(error);
}

// Copies the regular file `fromName` in `fromParent` to the new name
// `toName` in `toParent`, with its permission bits and times. A failed copy
// leaves nothing behind.
FsStatus copyBetween(int fromParent, const std::string& fromName, int toParent, const std::string& toName)
{
    // O_NONBLOCK keeps a pipe that took the file's place from hanging the
    // open; for a regular file it changes nothing.
    Fd source(::openat(fromParent, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid()) return errno == ELOOP ? FsStatus::failure(EINVAL, "Not a regular file") : FsStatus::fromErrno(errno);
    struct stat before;
    if (::fstat(source.get(), &before) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(before.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");

    Fd destination(::openat(toParent, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!destination.valid()) return FsStatus::fromErrno(errno);

    FsStatus status = copyContents(source.get(), destination.get(), before.st_dev);
    struct stat after;
    if (status && ::fstat(source.get(), &after) == 0 && !sameVersion(before, after)) {
        // A copy of a file being written may mix old and new content; given
        // the old time it would look in sync for good. Fail it instead, so
        // the next run copies the finished file.
        status = FsStatus::failure(EAGAIN, "The file changed while it was being copied");
    }
    if (status && ::fchmod(destination.get(), before.st_mode & 07777) != 0) status = FsStatus::fromErrno(errno);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (status && ::futimens(destination.get(), times) != 0) status = FsStatus::fromErrno(errno);
    if (status && ::close(destination.release()) != 0) status = FsStatus::fromErrno(errno);
    if (!status) {
        destination.reset();
        ::unlinkat(toParent, toName.c_str(), 0);
    }
    return status;
}

FsStatus removeFolderContents(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int error = errno;
        ::close(fd);
        return FsStatus::fromErrno(error);
    }
    const int dirFd = ::dirfd(dir);
    FsStatus result;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (::unlinkat(dirFd, name, 0) == 0) continue;
        if (errno != EISDIR && errno != EPERM) {
            if (result) result = FsStatus::fromErrno(errno);
            continue;
        }
        int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            if (result) result = FsStatus::fromErrno(folderErrno());
            continue;
        }
        if (auto status = removeFolderContents(child); !status) {
            if (result) result = status;
            continue;
        }
        if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && result) result = FsStatus::fromErrno(errno);
    }
    ::closedir(dir);
    return result;
}

}  // namespace

FileSystem& FileSystem::standard()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

bool PosixFileSystem::isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<ItemInfo> PosixFileSystem::info(const Place& place)
{
    Fd parent;
    std::string name;
    if (!openParent(place, parent, name)) return std::nullopt;
    struct stat st;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return infoOf(st);
}

FsStatus PosixFileSystem::walk(const std::string& root, const WalkVisitor& visitor)
{
    raiseDescriptorLimit();
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FsStatus::fromErrno(errno);
    std::string relative;
    relative.reserve(512);
    walkFolder(fd, relative, visitor);
    return FsStatus::success();
}

FsStatus PosixFileSystem::walkParallel(const std::string& root, int threads, const ParallelWalkVisitor& visitor)
{
    if (threads <= 1) return FileSystem::walkParallel(root, threads, visitor);
    raiseDescriptorLimit();
    int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return FsStatus::fromErrno(errno);

    // Folders waiting for a thread, as open descriptors with their paths.
    // A thread walks depth first and hands a subfolder over only while some
    // thread could use it, so few descriptors wait at any time.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<int, std::string>> waiting;
        int idle = 0;
        int busy = 0;
        bool stopped = false;
    } shared;
    shared.waiting.emplace_back(rootFd, std::string());
    constexpr std::size_t enough = 8;

    const auto work = [&](int worker) {
        const WalkVisitor visit = [&](std::string_view path, const std::optional<ItemInfo>& info) {
            return visitor(worker, path, info);
        };
        const FolderSpill spill = [&](int fd, const std::string& relative) {
            std::lock_guard lock(shared.mutex);
            if (shared.stopped || shared.waiting.size() >= enough || (shared.idle == 0 && !shared.waiting.empty())) return false;
            shared.waiting.emplace_back(fd, relative);
            shared.changed.notify_one();
            return true;
        };
        std::unique_lock lock(shared.mutex);
        while (true) {
            ++shared.idle;
            shared.changed.wait(lock, [&] { return shared.stopped || !shared.waiting.empty() || shared.busy == 0; });
            --shared.idle;
            if (shared.stopped || shared.waiting.empty()) break;
            auto [fd, relative] = std::move(shared.waiting.back());
            shared.waiting.pop_back();
            ++shared.busy;
            lock.unlock();
            const bool keepGoing = walkFolder(fd, relative, visit, &spill);
            lock.lock();
            --shared.busy;
            if (!keepGoing) shared.stopped = true;
            shared.changed.notify_all();
        }
        shared.changed.notify_all();
    };

    std::vector<std::thread> helpers;
    for (int worker = 1; worker < threads; ++worker) helpers.emplace_back(work, worker);
    work(0);
    for (std::thread& helper : helpers) helper.join();
    for (auto& [fd, relative] : shared.waiting) ::close(fd);  // left by a stop
    return FsStatus::success();
}

FsStatus PosixFileSystem::createDirectories(const Place& place)
{
    if (place.relative.empty()) {
        // The folder itself, with its parents, links followed.
        std::string path = paths::standardize(place.folder);
        if (isDirectory(path)) return FsStatus::success();
        std::string_view parentPath = paths::parent(path);
        if (!parentPath.empty()) {
            if (auto status = createDirectories(Place{std::string(parentPath), {}}); !status) return status;
        }
        if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && isDirectory(path))) {
            return FsStatus::fromErrno(errno);
        }
        return FsStatus::success();
    }

    if (!isPlainPath(place.relative)) return FsStatus::fromErrno(EINVAL);
    Fd current(::open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return FsStatus::fromErrno(errno);
    // Usually the folder is there already: one look settles it.
    if (openBeneath(current.get(), place.relative).valid()) return FsStatus::success();
    std::string_view rest = place.relative;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (::mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST) return FsStatus::fromErrno(errno);
        Fd next(::openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return FsStatus::fromErrno(folderErrno());
        current = std::move(next);
    }
    return FsStatus::success();
}

FsStatus PosixFileSystem::copyFile(const Place& from, const Place& to)
{
    Fd fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    if (auto status = openParent(to, toParent, toName); !status) return status;
    return copyBetween(fromParent.get(), fromName, toParent.get(), toName);
}

FsStatus PosixFileSystem::copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting)
{
    // The same steps as the composed version in FileSystem, with each folder
    // opened once.
    Fd fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    if (auto status = openParent(to, toParent, toName); !status) {
        if (status.code != ENOENT) return status;
        const std::string_view folder = paths::parent(to.relative);
        if (auto made = createDirectories({to.folder, std::string(folder)}); !made) return made;
        if (auto again = openParent(to, toParent, toName); !again) return again;
    }
    if (auto status = copyBetween(fromParent.get(), fromName, toParent.get(), temporaryName); !status) return status;
    const int error = replaceExisting ? renameOver(toParent.get(), temporaryName, toParent.get(), toName)
                                      : renameBeside(toParent.get(), temporaryName, toParent.get(), toName);
    if (error != 0) {
        ::unlinkat(toParent.get(), temporaryName.c_str(), 0);
        return FsStatus::fromErrno(error);
    }
    return FsStatus::success();
}

FsStatus PosixFileSystem::replace(const Place& from, const Place& to)
{
    return renameBetween(from, to, renameOver);
}

FsStatus PosixFileSystem::move(const Place& from, const Place& to)
{
    return renameBetween(from, to, renameBeside);
}

FsStatus PosixFileSystem::trash(const Place& place)
{
    // Make sure the item is reached without links before GIO, which takes a
    // path text, moves it.
    Fd parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    struct stat st;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FsStatus::fromErrno(errno);

    GFile* file = g_file_new_for_path(place.fullPath().c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed) return FsStatus::success();
    FsStatus status = FsStatus::failure(EIO, error ? error->message : "");
    if (error) g_error_free(error);
    return status;
}

FsStatus PosixFileSystem::removeTree(const Place& place)
{
    Fd parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    if (::unlinkat(parent.get(), name.c_str(), 0) == 0) return FsStatus::success();
    if (errno != EISDIR && errno != EPERM) return FsStatus::fromErrno(errno);
    int folder = ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return FsStatus::fromErrno(folderErrno());
    if (auto status = removeFolderContents(folder); !status) return status;
    if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

std::optional<timespec> PosixFileSystem::modificationTime(const Place& place)
{
    Fd parent;
    std::string name;
    if (!openParent(place, parent, name)) return std::nullopt;
    struct stat st;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st.st_mtim;
}

FsStatus PosixFileSystem::setModificationTime(const Place& place, timespec time)
{
    Fd parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(parent.get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

FsStatus PosixFileSystem::readFile(const std::string& path, std::string& contents)
{
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return FsStatus::fromErrno(errno);
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");
    contents.clear();
    contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) return FsStatus::success();
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

FsStatus PosixFileSystem::writeFileAtomically(const std::string& path, std::string_view contents)
{
    const Place target = Place::ofPath(path);
    const std::string temporary = paths::join(target.folder, "." + target.relative + "." + newIdentifier() + ".tmp");
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.valid()) return FsStatus::fromErrno(errno);

    FsStatus status;
    for (std::size_t written = 0; status && written < contents.size();) {
        ssize_t put = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (put < 0) {
            if (errno != EINTR) status = FsStatus::fromErrno(errno);
            continue;
        }
        written += static_cast<std::size_t>(put);
    }
    if (status && ::fsync(file.get()) != 0) status = FsStatus::fromErrno(errno);
    if (status && ::close(file.release()) != 0) status = FsStatus::fromErrno(errno);
    if (status && ::rename(temporary.c_str(), path.c_str()) != 0) status = FsStatus::fromErrno(errno);
    if (!status) {
        file.reset();
        ::unlink(temporary.c_str());
        return status;
    }
    // Make the rename itself durable.
    Fd folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return status;
}

}  // namespace kolvar
