#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Helpers for the safety suite: a byte-exact picture of a folder, and
// kolvar-cli run as a separate process that may be killed, limited or run as
// an unprivileged user.
namespace kolvar::safety {

// Every item below a folder, by relative path: a file as its bytes, a folder
// as "<folder>", a link as "<link to TARGET>", anything else as "<special>".
// Walks with descriptors, so paths longer than PATH_MAX are read too.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& folder);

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

}  // namespace kolvar::safety
