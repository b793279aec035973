#include "CliCommands.h"

#include "Executor/RemovedItems.h"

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
#include "JsonText.h"
#include "ProgressBar.h"
#include "Words.h"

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
    return words::format("This sync would remove many items: {removed} ({bytes}), more than half of the "
                         "{larger, plural, one {# item} other {# items}} in the larger folder.",
                         {{"removed", plan.removing.items},
                          {"bytes", formatBytes(plan.removing.bytes)},
                          {"larger", std::max(plan.leftTotals.items, plan.rightTotals.items)}});
}

std::string refusalJson(std::string_view kind, const std::string& message, const std::optional<RemovalTotals>& removing)
{
    nlohmann::ordered_json error{{"kind", kind}, {"message", jsonText(message)}};
    if (removing) error["removing"] = removingDocument(*removing);
    return dumpJson({{"format", jsonFormat}, {"error", std::move(error)}});
}

bool confirmRemovals(const SyncPlan& plan, const CliOptions& options, const AskUser& ask, std::ostream& err,
                     std::ostream* out)
{
    if (options.yes || !plan.removesMany()) return true;
    // With --json, a refusal is a document on `out` too, for the script
    // that reads it.
    const auto refuseInJson = [&](const std::string& message) {
        if (options.json && out) *out << refusalJson("removalsRefused", message, plan.removing);
    };
    if (ask) {
        if (ask(removalsWarning(plan) + " Go on? [y/N] ")) return true;
        err << "kolvar-cli: nothing was changed\n";
        refuseInJson(removalsWarning(plan) + " Nothing was changed.");
        return false;
    }
    const std::string message =
        removalsWarning(plan) +
        " Nothing was changed. Check that both folders are the right ones (a drive that did not mount looks "
        "empty), preview the changes, then run again with --yes to go on.";
    err << "kolvar-cli: " << message << '\n';
    refuseInJson(message);
    return false;
}

namespace {

bool isMissing(const std::string& path)
{
    struct stat status{};
    return ::lstat(absolutePath(path).c_str(), &status) != 0 && errno == ENOENT;
}

bool isFolder(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder a missing RIGHT would be made in, when that folder exists: a
// missing destination there may be new. When it is missing too, the path
// leads onto a drive that is not connected, and nothing may be made there.
std::optional<std::string> existingParent(const std::string& path)
{
    const std::string parent(paths::parent(paths::standardize(path)));
    if (parent.empty() || !isFolder(parent)) return std::nullopt;
    return parent;
}

// A start error as kolvar-cli says it; for a missing RIGHT in an existing
// folder, with how to make it.
std::string startErrorFor(const SyncError& error, const CliOptions& options)
{
    std::string text = startErrorText(error);
    if (error.kind() == SyncError::Kind::folderMissing && !options.makeRight &&
        paths::standardize(error.path()) == paths::standardize(options.right) && isMissing(options.right) &&
        existingParent(options.right))
        text += " If it is a new folder, add --mkdir to make it.";
    return text;
}

std::string errorKind(const SyncError& error)
{
    switch (error.kind()) {
    case SyncError::Kind::folderMissing: return "folderMissing";
    case SyncError::Kind::sameFolder: return "sameFolder";
    case SyncError::Kind::nested: return "nested";
    case SyncError::Kind::folderReplaced: return "folderReplaced";
    }
    return "folderMissing";
}

// Says why the command cannot start, on `err` and, with --json, as a
// document on `out`; gives exitCannotStart.
int refuse(const CliOptions& options, std::string_view kind, const std::string& message, std::ostream& out,
           std::ostream& err)
{
    err << "kolvar-cli: " << message << '\n';
    if (options.json) out << refusalJson(kind, message);
    return exitCannotStart;
}

int refuse(const CliOptions& options, const SyncError& error, std::ostream& out, std::ostream& err)
{
    return refuse(options, errorKind(error), startErrorFor(error, options), out, err);
}

// A command stopped by a signal: says so, and whether what it changed
// stays (`applied`: it was stopped while applying); with --json, as a
// document too. Gives exitCancelled.
int stopped(const CliOptions& options, bool applied, std::ostream& out, std::ostream& err)
{
    err << (applied ? "kolvar-cli: stopped; the changes made so far stay in place\n" : "kolvar-cli: stopped\n");
    if (options.json)
        out << refusalJson("stopped", applied ? "Stopped; the changes made so far stay in place." : "Stopped; nothing was changed.");
    return exitCancelled;
}

// Why a missing RIGHT may not be made by --mkdir; none when it may.
std::optional<std::string> unmakeable(const CliOptions& options)
{
    const std::string right = folderText(options.right);
    if (!existingParent(options.right)) {
        return "Can't find " + right + " nor the folder it would be made in. Is the drive connected? --mkdir makes "
               "only the last folder of RIGHT, in a folder that exists.";
    }
    if (options.mode == SyncMode::twoWay) {
        // Two-way folders synced before have a baseline: the other side's
        // items would read as removed here, and a missing RIGHT is far more
        // likely a drive that did not mount than a new folder.
        const std::string baseline = options.baseline.value_or(defaultBaselinePath(options.left, options.right));
        struct stat status{};
        if (::stat(baseline.c_str(), &status) == 0)
            return "Can't find " + right + ", which was synced with " + folderText(options.left) +
                   " before. Is the drive connected? --mkdir makes a new folder only.";
    }
    return std::nullopt;
}

// Makes the missing RIGHT for --mkdir, with the permissions of LEFT (never
// wider, whatever the umask takes away). Gives the error, if any.
std::optional<std::string> makeRightFolder(const CliOptions& options)
{
    struct stat left{};
    const mode_t mode = ::stat(absolutePath(options.left).c_str(), &left) == 0 ? (left.st_mode & 0777) : 0700;
    if (::mkdir(absolutePath(options.right).c_str(), mode) == 0) return std::nullopt;
    return folderText(options.right) + ": " + std::strerror(errno) + ".";
}

// The folder a preview with --mkdir plans a missing RIGHT as: empty, made
// afresh in the temporary folder and removed when the preview is done.
class EmptyStandIn {
public:
    EmptyStandIn()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/kolvar-empty-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~EmptyStandIn()
    {
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    EmptyStandIn(const EmptyStandIn&) = delete;
    EmptyStandIn& operator=(const EmptyStandIn&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The plan of LEFT against `empty`, standing in for a RIGHT that --mkdir
// would make. No baseline: unmakeable() refuses where one exists.
SyncPlan previewIntoNewFolder(const CliOptions& options, const EmptyStandIn& empty)
{
    engineFor(options).validate();
    const SyncEngine engine(absolutePath(options.left), empty.path(), options.mode, options.patterns(),
                            !options.deleteAtOnce, std::nullopt);
    return engine.preview();
}

// True when `empty` can stand in for RIGHT: it was made, outside LEFT.
bool standsApart(const EmptyStandIn& empty, const CliOptions& options)
{
    return !empty.path().empty() &&
           !paths::isAtOrBelow(paths::resolve(empty.path()), paths::resolve(absolutePath(options.left)));
}

// Says so when an option given has no effect in the mode given, so that
// nobody takes it for working.
void noteUnusedOptions(const CliOptions& options, std::ostream& err)
{
    if (options.baseline && options.mode != SyncMode::twoWay)
        err << "kolvar-cli: note: --baseline is not used: " << toText(options.mode)
            << " mode keeps no baseline (only twoWay does)\n";
}

}  // namespace

int runPreview(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    noteUnusedOptions(options, err);
    try {
        const bool newRight = options.makeRight && isMissing(options.right);
        if (newRight) {
            if (auto problem = unmakeable(options)) return refuse(options, "folderMissing", *problem, out, err);
        }
        std::optional<EmptyStandIn> empty;
        if (newRight) {
            empty.emplace();
            if (!standsApart(*empty, options))
                return refuse(options, "folderMissing",
                              folderText(options.right) + " does not exist yet, and no empty folder outside " +
                                  folderText(options.left) + " could stand in for it; sync --mkdir makes it",
                              out, err);
        }
        SyncPlan plan = newRight ? previewIntoNewFolder(options, *empty) : engineFor(options).preview();
        if (newRight)
            err << "kolvar-cli: " << folderText(options.right)
                << " does not exist yet: planned as an empty folder, which sync --mkdir makes\n";
        out << (options.json ? planJson(plan) : planText(plan));
        release(plan);
        return exitDone;
    } catch (const SyncError& error) {
        return refuse(options, error, out, err);
    }
}

int runSync(const CliOptions& options, std::ostream& out, std::ostream& err, const std::atomic<bool>& cancelled,
            bool showProgress, const AskUser& ask)
{
    noteUnusedOptions(options, err);
    const SyncEngine engine = engineFor(options);
    const CancelCheck isCancelled = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    if (options.makeRight && isMissing(options.right)) {
        try {
            engine.validate();
        } catch (const SyncError& error) {
            return refuse(options, error, out, err);
        }
        if (auto problem = unmakeable(options)) return refuse(options, "folderMissing", *problem, out, err);
        if (auto problem = makeRightFolder(options)) return refuse(options, "folderMissing", *problem, out, err);
        err << "kolvar-cli: made " << folderText(options.right) << '\n';
    }
    SyncPlan plan;
    try {
        plan = engine.preview(isCancelled);
    } catch (const SyncError& error) {
        return refuse(options, error, out, err);
    } catch (const CancelledError&) {
        return stopped(options, false, out, err);
    }
    if (!confirmRemovals(plan, options, ask, err, &out)) return exitCannotStart;

    // What each removal takes away is counted before the run changes the trees.
    const std::vector<std::size_t> perRemoval = itemsPerRemoval(plan);
    const std::vector<Change> changes = plan.changes;
    ProgressBar bar(err, showProgress);
    try {
        // Only the trees are taken from the plan (and handed back).
        const SyncOutcome outcome =
            engine.run(std::move(plan), isCancelled, [&bar](const SyncProgress& progress) { bar.show(progress); });
        bar.finish();
        const std::size_t removed = removedItems(changes, perRemoval, outcome, plan.removing.items);
        out << (options.json ? outcomeJson(outcome, plan.skippedItems, removed, plan.unstorable)
                             : outcomeText(outcome, plan.skippedItems, removed, plan.unstorable));
        release(plan);
        // A run stopped partway says so where errors go, with what it left.
        if (outcome.stopped)
            err << "kolvar-cli: " << outcome.stopped->description() << " Stopped there; "
                << words::count("{n, plural, one {# change was} other {# changes were}} not made.", outcome.notReached)
                << '\n';
        return outcome.succeeded() ? exitDone : exitItemFailures;
    } catch (const CancelledError&) {
        bar.finish();
        return stopped(options, true, out, err);
    } catch (const SyncError& error) {
        bar.finish();
        err << "kolvar-cli: " << error.description() << '\n';
        if (options.json) out << refusalJson(errorKind(error), error.description());
        return exitItemFailures;
    }
}

}  // namespace kolvar::cli
