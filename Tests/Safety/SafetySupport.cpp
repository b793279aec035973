/*
 * Implements the safety suite's helpers on raw POSIX calls. The folder picture, ownership change
 * and file writer walk with directory descriptors (openat, fstatat, mkdirat), so no long path is
 * ever built. runCli forks kolvar-cli with its output captured in a temporary folder and optional
 * limits, user change or signals. ReadHook holds a reader at a fanotify permission event while its
 * action runs on a listener thread, until its destructor wakes that thread through an eventfd.
 */
#include "SafetySupport.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/TempFolder.h"

namespace kolvar::safety {

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[1 << 16];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Takes ownership of `fd`: fdopendir adopts it, and closedir or the failure branch closes it, so
// each level of recursion holds only its own folder's descriptor.
void snapshotFolder(int fd, const std::string& prefix, Snapshot& out)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW pictures a link as itself, never its target; an item that vanishes
        // between readdir and fstatat is skipped.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out[path] = "<folder>";
            // O_NOFOLLOW keeps a folder swapped for a link after fstatat from being entered; if
            // the open fails, the folder still shows as "<folder>" with nothing below it.
            int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) snapshotFolder(child, path, out);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t length = ::readlinkat(::dirfd(dir), name.c_str(), target, sizeof target);
            // readlinkat writes no terminator, so the returned length bounds the copy; a failed
            // read (-1) gives "<link to >".
            out[path] = "<link to " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0) + ">";
        } else if (S_ISREG(st.st_mode)) {
            int file = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_CLOEXEC);
            out[path] = file >= 0 ? readAll(file) : "<unreadable>";
            if (file >= 0) ::close(file);
        } else {
            out[path] = "<special>";
        }
    }
    ::closedir(dir);
}

// Takes ownership of `fd` as snapshotFolder does; the folder itself is handed over first, then
// each entry without following links, and errors are ignored.
void giveFolder(int fd, uid_t user)
{
    ::fchown(fd, user, user);
    DIR* dir = ::fdopendir(fd);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        ::fchownat(::dirfd(dir), name.c_str(), user, user, AT_SYMLINK_NOFOLLOW);
        int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) giveFolder(child, user);
    }
    ::closedir(dir);
}

}  // namespace

void writeBelow(const std::string& root, const std::string& relative, const std::string& contents, double modified)
{
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    // Each slash-separated part is made (mkdirat failing harmlessly when it exists) and opened
    // below the previous descriptor, which is then closed; "a/b/c.txt" makes a, then b, and writes
    // c.txt inside b.
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string name = relative.substr(start, slash - start);
        ::mkdirat(folder, name.c_str(), 0755);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    const int file = ::openat(folder, relative.substr(start).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (folder >= 0) ::close(folder);
    if (file < 0) throw std::runtime_error("cannot write " + relative);
    if (::write(file, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) throw std::runtime_error("short write");
    const auto seconds = static_cast<time_t>(modified);
    // Access time gets the whole seconds; modification time also gets the fraction as nanoseconds,
    // so 1700000000.5 becomes {1700000000, 500000000}.
    const timespec times[2] = {{seconds, 0}, {seconds, static_cast<long>((modified - static_cast<double>(seconds)) * 1e9)}};
    ::futimens(file, times);
    ::close(file);
}

void removeBelow(const std::string& root, const std::string& relative)
{
    if (!FileSystem::standard().removeTree({root, relative})) throw std::runtime_error("cannot remove " + relative);
}

bool holdsTemporaries(const Snapshot& snapshot)
{
    // Matches ".kolvar-" anywhere in the relative path, so a temporary copy in a subfolder counts
    // too.
    for (const auto& [path, contents] : snapshot)
        if (path.find(".kolvar-") != std::string::npos) return true;
    return false;
}

Snapshot snapshot(const std::string& folder)
{
    Snapshot out;
    // A missing or unopenable folder gives an empty picture, the same as an empty folder.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) snapshotFolder(fd, "", out);
    return out;
}

void giveTo(const std::string& path, uid_t user)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) giveFolder(fd, user);
}

bool hasTemporaryCopy(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) found = found || std::string_view(entry->d_name).starts_with(".kolvar-");
    ::closedir(listing);
    return found;
}

CliResult runCli(const std::vector<std::string>& arguments, const CliRunOptions& options)
{
    test::TempFolder outputs;
    // The output folder goes to the user so that a child running as that user can create "out" and
    // "err" in it.
    if (options.user) giveTo(outputs.path(), *options.user);
    const std::string outPath = outputs / "out", errPath = outputs / "err";
    const std::string dataHome = options.dataHome.empty() ? test::dataHome() : options.dataHome;

    std::vector<std::string> argv{KOLVAR_CLI_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers point into argv's strings, which stay in place until execv in the child.
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // Privileges drop as setgroups, setgid, then setuid, since after setuid the group can no
    // longer be changed; any failure, like a failed execv, exits with 127.
    if (child == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes then fail with EFBIG
            rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.user) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0) ::_exit(127);
        }
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    if (options.killAfter) {
        ::usleep(static_cast<useconds_t>(*options.killAfter));
        ::kill(child, SIGKILL);
    }
    if (options.signalWhileCopying) {
        // Looks for the temporary copy every millisecond, for 30 seconds at most.
        for (int tries = 0; tries < 30'000 && !hasTemporaryCopy(options.copyingInto); ++tries) ::usleep(1000);
        ::kill(child, *options.signalWhileCopying);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the status is always the child's.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    CliResult result;
    result.killed = WIFSIGNALED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(outPath, std::ios::binary), err(errPath, std::ios::binary);
    std::ostringstream outText, errText;
    outText << out.rdbuf();
    errText << err.rdbuf();
    result.out = outText.str();
    result.err = errText.str();
    return result;
}

ReadHook::ReadHook(const std::string& file, std::function<void()> action) : action_(std::move(action))
{
    // FAN_CLASS_CONTENT is what allows permission events; FAN_NONBLOCK makes a read with nothing
    // queued fail at once, and the loop returns to poll.
    group_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (group_ < 0) return;
    if (::fanotify_mark(group_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0) {
        ::close(group_);
        group_ = -1;
        return;
    }
    // The eventfd lets the destructor wake the listener out of its poll.
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    listener_ = std::thread([this] { listen(); });
}

ReadHook::~ReadHook()
{
    if (group_ < 0) return;
    const std::uint64_t one = 1;
    (void)::write(stop_, &one, sizeof one);
    listener_.join();
    ::close(stop_);
    ::close(group_);  // allows any read still waiting
}

void ReadHook::listen()
{
    alignas(fanotify_event_metadata) char buffer[4096];
    while (true) {
        pollfd waits[2] = {{group_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins even over queued events; closing the group afterwards lets any
        // reader still held go on.
        if (waits[1].revents) return;
        const ssize_t length = ::read(group_, buffer, sizeof buffer);
        if (length <= 0) continue;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            // exchange runs the action only on the first event, on this thread while the reader
            // waits; later events are allowed at once.
            if (!fired_.exchange(true)) action_();
            // Each event must be answered, or its reader stays blocked.
            const fanotify_response allow{event->fd, FAN_ALLOW};
            (void)::write(group_, &allow, sizeof allow);
            if (event->fd >= 0) ::close(event->fd);
        }
    }
}

}  // namespace kolvar::safety
