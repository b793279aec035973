// kolvar-cli: previews and syncs a pair of folders from the command line, and
// lists, syncs and runs the pairs that Kolvar stores.
//
// main() parses the command line once into CliOptions (CliOptions.h; the
// commands are the table of Command.h) and hands the command to the code
// that runs it: CliCommands.h for two folders given on the command line,
// StoredPairCommands.h and Daemon.h for the stored pairs, OwnerClient.h
// while the app or the daemon owns them. Signals are ProcessSignals.h's.

#include <QCoreApplication>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "CliCommands.h"
#include "Daemon.h"
#include "OwnerClient.h"
#include "OwnerService.h"
#include "PairEdits.h"
#include "ProcessSignals.h"
#include "StoredPairCommands.h"

namespace {

using namespace kolvar::cli;

// Asks on the terminal when both the question and the answer can go
// through one; otherwise there is no one to ask.
AskUser terminalAsker()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return {};
    return [](const std::string& question) {
        std::cerr << question << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
        return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
    };
}

// A stopped command ends with 128 and the number of the signal that stopped
// it, as a shell reports a process that the signal ended.
int statusAfterStop(int status, int signalNumber)
{
    return status == exitCancelled && signalNumber > 0 ? 128 + signalNumber : status;
}

// `preview` and `sync` of two folders given on the command line. The engine
// runs on this thread and checks for a stop between two changes.
int runFolderCommand(const CliOptions& options)
{
    keepTreesToProcessEnd();
    if (options.command == Command::preview) return runPreview(options, std::cout, std::cerr);
    ProcessSignals processSignals(ProcessSignals::Hangup::stops);
    const bool showProgress = isatty(STDERR_FILENO) && !options.json;
    const int status = runSync(options, std::cout, std::cerr, processSignals.stopRequested(), showProgress, terminalAsker());
    return statusAfterStop(status, processSignals.stopSignal());
}

// The command in the app or the daemon that owns the stored pairs.
int runInOwner(const OwnerClient& owner, const CliOptions& options)
{
    StopRequest stop;
    // Only a sync runs long enough to be stopped; the others end at once.
    std::unique_ptr<ProcessSignals> processSignals;
    if (options.command == Command::sync) {
        processSignals = std::make_unique<ProcessSignals>(ProcessSignals::Hangup::stops);
        processSignals->deliverOnEventLoop(stop);
    }
    const int status = owner.run(options, std::cout, std::cerr, terminalAsker(), stop);
    return statusAfterStop(status, processSignals ? processSignals->stopSignal() : 0);
}

int runStoredPairSync(const CliOptions& options)
{
    ProcessSignals processSignals(ProcessSignals::Hangup::stops);
    StopRequest stop;
    processSignals.deliverOnEventLoop(stop);
    const int status = runPairSync(options, {}, std::cout, std::cerr, stop, isatty(STDERR_FILENO), terminalAsker());
    return statusAfterStop(status, processSignals.stopSignal());
}

int runDaemonCommand(const CliOptions& options)
{
    ProcessSignals processSignals(ProcessSignals::Hangup::rereads);
    StopRequest stop;
    processSignals.deliverOnEventLoop(stop);
    std::unique_ptr<kolvar::OwnerService> service;
    const auto serve = [&](kolvar::AppModel& model) {
        // The model follows hand edits of "pairs.json" by itself; SIGHUP
        // asks for a look at once.
        processSignals.onHangup([&model] { model.reloadStore(); });
        // Offer the pairs on the session bus; without one, the daemon still
        // runs, and other commands refuse while it owns the pairs.
        service = std::make_unique<kolvar::OwnerService>(model);
        QString why;
        if (!service->registerOnSessionBus(&why))
            std::cerr << "kolvar-cli: not offering the pairs to other commands: " << why.toStdString() << '\n';
    };
    return runDaemon(options, {}, std::cout, std::cerr, stop, serve);
}

// The commands over the stored pairs run the application model, which needs
// Qt's event loop. While the app or the daemon owns the pairs, it does the
// work, and a sync stopped by a signal is stopped there.
int runStoredPairCommand(CliOptions options, int argc, char** argv)
{
    // Folders are stored absolute, as this shell names them.
    const std::string workingFolder = std::filesystem::current_path().string();
    if (options.edit.left) options.edit.left = kolvar::storedFolder(*options.edit.left, workingFolder);
    if (options.edit.right) options.edit.right = kolvar::storedFolder(*options.edit.right, workingFolder);
    QCoreApplication application(argc, argv);
    if (OwnerClient::serves(options)) {
        if (auto owner = OwnerClient::find(kolvar::AppModel::supportDir())) return runInOwner(*owner, options);
    }
    switch (options.command) {
    case Command::pairs: return runPairs(options, {}, std::cout, std::cerr);
    case Command::pairsShow: return runPairShow(options, {}, std::cout, std::cerr);
    case Command::pairsAdd:
    case Command::pairsSet:
    case Command::pairsRemove: return runPairEdit(options, {}, std::cout, std::cerr);
    case Command::preview: return runPairPreview(options, {}, std::cout, std::cerr);
    case Command::sync: return runStoredPairSync(options);
    case Command::daemon: return runDaemonCommand(options);
    case Command::help: break;
    }
    return exitCannotStart;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto options = CliOptions::parse(arguments, error);
    if (!options) {
        std::cerr << "kolvar-cli: " << error << "\n(kolvar-cli help shows the usage)\n";
        return exitCannotStart;
    }
    if (options->command == Command::help) {
        std::cout << options->helpText;
        return exitDone;
    }
    return options->usesStore() ? runStoredPairCommand(*options, argc, argv) : runFolderCommand(*options);
}
