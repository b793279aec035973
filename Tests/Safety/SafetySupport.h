#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "Support/EnginePair.h"
#include "Support/TempFolder.h"

// Helpers for the safety suite: a byte-exact picture of a folder, and
// kolvar-cli run as a separate process that may be killed, limited or run as
// an unprivileged user.
namespace kolvar::safety {

// Every item below a folder, by relative path: a file as its bytes, a folder
// as "<folder>", a link as "<link to TARGET>", anything else as "<special>".
// Walks with descriptors, so paths longer than PATH_MAX are read too.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& folder);

// Writes a file below `root`, making its folders one at a time with
// descriptors, so that paths far longer than PATH_MAX can be made.
// `modified` in Unix seconds.
void writeBelow(const std::string& root, const std::string& relative, const std::string& contents, double modified);
// Removes the item at `relative` below `root`, however deep, a folder with
// all it holds.
void removeBelow(const std::string& root, const std::string& relative);

// True when a picture holds one of the engine's temporary copies.
bool holdsTemporaries(const Snapshot& snapshot);

using test::EnginePair;

// The unprivileged user the suite runs commands as ("nobody"). Permission
// bits stop it, where they stop nothing for root.
inline constexpr uid_t unprivileged = 65534;
// Hands a folder and all it holds to `user`.
void giveTo(const std::string& path, uid_t user);

struct CliRunOptions {
    // Run as this user (with its group) instead of the suite's.
    std::optional<uid_t> user;
    // XDG_DATA_HOME for the command; the suite's own when empty.
    std::string dataHome;
    // Send SIGKILL this many microseconds after the start.
    std::optional<long> killAfter;
    // Send this signal once a temporary copy (".kolvar-…") shows in the
    // folder `copyingInto`: the command is then in the middle of a copy.
    std::optional<int> signalWhileCopying;
    std::string copyingInto;
    // A limit on the size of any file the command writes (RLIMIT_FSIZE,
    // with SIGXFSZ ignored): writes past it fail as on a full disk.
    std::optional<long> fileSizeLimit;
};

struct CliResult {
    int status = -1;     // the exit status, or -1 when killed
    bool killed = false;
    std::string out;
    std::string err;
};

CliResult runCli(const std::vector<std::string>& arguments, const CliRunOptions& options = {});
// True when `folder` holds an item named ".kolvar-…", a copy on its way.
bool hasTemporaryCopy(const std::string& folder);

// Runs `action` the first time anyone reads `file` after it was made, while
// the reader waits at that read (a fanotify permission event): a change that
// lands exactly in the middle of a copy, whatever the machine's speed. Needs
// CAP_SYS_ADMIN; `available()` is false without it. Every later read goes on
// at once.
class ReadHook {
public:
    ReadHook(const std::string& file, std::function<void()> action);
    ~ReadHook();
    ReadHook(const ReadHook&) = delete;
    ReadHook& operator=(const ReadHook&) = delete;

    bool available() const { return group_ >= 0; }
    bool fired() const { return fired_; }

private:
    void listen();

    int group_ = -1;
    int stop_ = -1;
    std::function<void()> action_;
    std::atomic<bool> fired_{false};
    std::thread listener_;
};

}  // namespace kolvar::safety
