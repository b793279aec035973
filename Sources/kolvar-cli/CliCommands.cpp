#include "CliCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "CliOutput.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/Paths.h"
#include "ProgressBar.h"

namespace kolvar::cli {

namespace {

bool treesKeptToProcessEnd = false;

// The end of a command's use of its plan.
void release(SyncPlan& plan)
{
    if (!treesKeptToProcessEnd) return;
    // Deliberately never freed: the process ends soon after.
    auto* kept = new SyncPlan;
    kept->leftTree.swap(plan.leftTree);
    kept->rightTree.swap(plan.rightTree);
}

std::string absolutePath(const std::string& path)
{
    if (path.starts_with('/')) return path;
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size())) return path;
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    if (path.empty() || path == ".") return folder;
    std::string_view rest = path;
    if (rest.starts_with("./")) rest.remove_prefix(2);
    return (folder == "/" ? "" : folder) + "/" + std::string(rest);
}

SyncEngine engineFor(const CliOptions& options)
{
    std::optional<std::string> baseline = options.baseline;
    if (options.mode == SyncMode::twoWay && !baseline) baseline = defaultBaselinePath(options.left, options.right);
    // The engine works on whole paths: a folder given relative to here is
    // written into a Trash entry, which must name where the item was.
    return SyncEngine(absolutePath(options.left), absolutePath(options.right), options.mode, options.patterns(),
                      !options.deleteAtOnce, baseline);
}

}  // namespace

void keepTreesToProcessEnd() { treesKeptToProcessEnd = true; }

std::string supportFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && *data == '/' ? std::string(data) : paths::homeFolder() + "/.local/share";
    return base + "/Kolvar";
}

std::string defaultBaselinePath(const std::string& left, const std::string& right)
{
    // FNV-1a over both resolved folders: stable across runs and machines.
    std::uint64_t hash = 14695981039346656037ull;
    const std::string key = paths::resolve(left) + '\0' + paths::resolve(right);
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "cli-%016llx.json", static_cast<unsigned long long>(hash));
    return supportFolder() + "/baselines/" + name;
}


std::string folderText(const std::string& path) { return displayPath(paths::abbreviateHome(absolutePath(path))); }

std::optional<std::string> folderProblem(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    struct stat status{};
    if (::stat(absolute.c_str(), &status) != 0) {
        if (errno == EACCES) return folderText(path) + ": permission denied.";
        return "Can't find " + folderText(path) + ". Is the drive connected?";
    }
    if (!S_ISDIR(status.st_mode)) return folderText(path) + " is not a folder.";
    DIR* folder = ::opendir(absolute.c_str());
    if (!folder) {
        if (errno == EACCES) return folderText(path) + ": permission denied.";
        return folderText(path) + ": " + std::strerror(errno) + ".";
    }
    ::closedir(folder);
    return std::nullopt;
}

std::string startErrorText(const SyncError& error)
{
    if (error.kind() == SyncError::Kind::folderMissing) {
        if (auto problem = folderProblem(error.path())) return *problem;
    }
    return error.description();
}

std::string removalsWarning(const SyncPlan& plan)
{
    return "This sync would remove many items: " + std::to_string(plan.removing.items) + " (" +
           formatBytes(plan.removing.bytes) + "), more than half of the " +
           std::to_string(std::max(plan.leftTotals.items, plan.rightTotals.items)) + " in the larger folder.";
}

bool confirmRemovals(const SyncPlan& plan, const CliOptions& options, const AskUser& ask, std::ostream& err)
{
    if (options.yes || !plan.removesMany()) return true;
    if (ask) {
        if (ask(removalsWarning(plan) + " Go on? [y/N] ")) return true;
        err << "kolvar-cli: nothing was changed\n";
        return false;
    }
    err << "kolvar-cli: " << removalsWarning(plan)
        << " Nothing was changed. Check that both folders are the right ones (a drive that did not mount looks "
           "empty), preview the changes, then run again with --yes to go on.\n";
    return false;
}

int runPreview(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        SyncPlan plan = engineFor(options).preview();
        out << (options.json ? planJson(plan) : planText(plan));
        release(plan);
        return exitDone;
    } catch (const SyncError& error) {
        err << "kolvar-cli: " << startErrorText(error) << '\n';
        return exitCannotStart;
    }
}

int runSync(const CliOptions& options, std::ostream& out, std::ostream& err, const std::atomic<bool>& cancelled,
            bool showProgress, const AskUser& ask)
{
    const SyncEngine engine = engineFor(options);
    const CancelCheck isCancelled = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    SyncPlan plan;
    try {
        plan = engine.preview(isCancelled);
    } catch (const SyncError& error) {
        err << "kolvar-cli: " << startErrorText(error) << '\n';
        return exitCannotStart;
    } catch (const CancelledError&) {
        err << "kolvar-cli: stopped\n";
        return exitCancelled;
    }
    if (!confirmRemovals(plan, options, ask, err)) return exitCannotStart;

    ProgressBar bar(err, showProgress);
    try {
        // Only the trees are taken from the plan (and handed back).
        const SyncOutcome outcome =
            engine.run(std::move(plan), isCancelled, [&bar](const SyncProgress& progress) { bar.show(progress); });
        bar.finish();
        out << (options.json ? outcomeJson(outcome, plan.skippedItems, plan.unstorable)
                             : outcomeText(outcome, plan.skippedItems, plan.unstorable));
        release(plan);
        // A run stopped partway says so where errors go, with what it left.
        if (outcome.stopped)
            err << "kolvar-cli: " << outcome.stopped->description() << " Stopped there; " << outcome.notReached
                << " changes were not made.\n";
        return outcome.succeeded() ? exitDone : exitItemFailures;
    } catch (const CancelledError&) {
        bar.finish();
        err << "kolvar-cli: stopped; the changes made so far stay in place\n";
        return exitCancelled;
    } catch (const SyncError& error) {
        bar.finish();
        err << "kolvar-cli: " << error.description() << '\n';
        return exitItemFailures;
    }
}

}  // namespace kolvar::cli
