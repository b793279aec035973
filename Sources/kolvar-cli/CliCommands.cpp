#include "CliCommands.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "CliOutput.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/Paths.h"
#include "ProgressBar.h"

namespace kolvar::cli {

namespace {

SyncEngine engineFor(const CliOptions& options)
{
    std::optional<std::string> baseline = options.baseline;
    if (options.mode == SyncMode::twoWay && !baseline) baseline = defaultBaselinePath(options.left, options.right);
    return SyncEngine(options.left, options.right, options.mode, options.patterns(), !options.deleteAtOnce, baseline);
}

}  // namespace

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

int runPreview(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        const SyncPlan plan = engineFor(options).preview();
        out << (options.json ? planJson(plan) : planText(plan));
        return exitDone;
    } catch (const SyncError& error) {
        err << "kolvar-cli: " << error.description() << '\n';
        return exitCannotStart;
    }
}

int runSync(const CliOptions& options, std::ostream& out, std::ostream& err, const std::atomic<bool>& cancelled,
            bool showProgress)
{
    const SyncEngine engine = engineFor(options);
    const CancelCheck isCancelled = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    SyncPlan plan;
    try {
        plan = engine.preview(isCancelled);
    } catch (const SyncError& error) {
        err << "kolvar-cli: " << error.description() << '\n';
        return exitCannotStart;
    } catch (const CancelledError&) {
        err << "kolvar-cli: stopped\n";
        return exitCancelled;
    }

    ProgressBar bar(err, showProgress);
    try {
        const SyncOutcome outcome = engine.run(plan, isCancelled, [&bar](const SyncProgress& progress) { bar.show(progress); });
        bar.finish();
        out << (options.json ? outcomeJson(outcome) : outcomeText(outcome));
        return outcome.failures.empty() ? exitDone : exitItemFailures;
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
