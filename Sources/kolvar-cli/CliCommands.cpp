#include "CliCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sys/ioctl.h>
#include <unistd.h>

#include "CliOutput.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/Paths.h"

namespace kolvar::cli {

namespace {

SyncEngine engineFor(const CliOptions& options)
{
    std::optional<std::string> baseline = options.baseline;
    if (options.mode == SyncMode::twoWay && !baseline) baseline = defaultBaselinePath(options.left, options.right);
    return SyncEngine(options.left, options.right, options.mode, options.patterns(), !options.deleteAtOnce, baseline);
}

int terminalWidth()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Redraws the progress bar at most every 50 ms, and always at the end.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled), width_(terminalWidth()) {}

    void show(const SyncProgress& progress)
    {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (progress.completed != progress.total && now - last_ < std::chrono::milliseconds(50)) return;
        last_ = now;
        err_ << progressLine(progress, width_) << std::flush;
        shown_ = true;
    }

    void finish()
    {
        if (shown_) err_ << "\r\x1b[K" << std::flush;
    }

private:
    std::ostream& err_;
    bool enabled_;
    int width_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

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
