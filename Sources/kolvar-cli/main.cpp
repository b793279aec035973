// kolvar-cli: previews and syncs a pair of folders from the command line, and
// lists, syncs and runs the pairs that Kolvar stores.

#include <atomic>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

#include "CliCommands.h"

#ifdef KOLVAR_CLI_STORED_PAIRS
#include <QCoreApplication>

#include "OwnerClient.h"
#include "OwnerService.h"
#include "PairEditing.h"
#include "StopSignals.h"
#include "StoredPairCommands.h"
#endif

namespace {

std::atomic<bool> cancelled{false};
// The signal that stopped the command, 0 while none has.
std::atomic<int> stopSignal{0};

// Asks on the terminal when both the question and the answer can go
// through one; otherwise there is no one to ask.
kolvar::cli::AskUser terminalAsker()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return {};
    return [](const std::string& question) {
        std::cerr << question << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer)) return false;
        return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
    };
}

void onStopSignal(int number)
{
    // The first Ctrl-C, SIGTERM or SIGHUP stops between two changes or two
    // chunks of a copy; a second one ends the process at once, as usual.
    int none = 0;
    stopSignal.compare_exchange_strong(none, number);
    cancelled.store(true);
    std::signal(number, SIG_DFL);
}

// A stopped command ends with 128 and the number of the signal that stopped
// it, as a shell reports a process that the signal ended.
int statusAfterStop(int status, int signalNumber)
{
    return status == kolvar::cli::exitCancelled && signalNumber > 0 ? 128 + signalNumber : status;
}

// The commands over the stored pairs run the application model, which needs
// Qt's event loop; the others do without it.
int runStoredPairCommand(kolvar::cli::CliOptions options, int argc, char** argv)
{
#ifdef KOLVAR_CLI_STORED_PAIRS
    using namespace kolvar::cli;
    // Folders are stored absolute, as this shell names them.
    const std::string workingFolder = std::filesystem::current_path().string();
    if (options.edit.left) options.edit.left = storedFolder(*options.edit.left, workingFolder);
    if (options.edit.right) options.edit.right = storedFolder(*options.edit.right, workingFolder);
    QCoreApplication application(argc, argv);
    const kolvar::AppModel::Options modelOptions;
    // While the app or the daemon owns the pairs, it does the work; a sync
    // stopped by a signal is stopped there and ends here as below.
    if (OwnerClient::serves(options)) {
        if (auto owner = OwnerClient::find(kolvar::AppModel::supportDir())) {
            StopRequest stop;
            std::optional<StopSignals> stopSignals;
            if (options.command == "sync") stopSignals.emplace(stop, true);
            const int status = owner->run(options, std::cout, std::cerr, terminalAsker(), stop);
            return statusAfterStop(status, stopSignals ? stopSignals->received() : 0);
        }
    }
    if (options.command == "pairs") return runPairs(options, modelOptions, std::cout, std::cerr);
    if (options.command == "pairs show") return runPairShow(options, modelOptions, std::cout, std::cerr);
    if (options.editsStore()) return runPairEdit(options, modelOptions, std::cout, std::cerr);
    if (options.command == "preview") return runPairPreview(options, modelOptions, std::cout, std::cerr);
    StopRequest stop;
    // The daemon keeps SIGHUP for reloading the stored pairs.
    StopSignals stopSignals(stop, options.command != "daemon");
    if (options.command == "daemon") {
        // Offer the pairs on the session bus; without one, the daemon still
        // runs, and other commands refuse while it owns the pairs.
        std::unique_ptr<kolvar::OwnerService> service;
        auto serve = [&service](kolvar::AppModel& model) {
            service = std::make_unique<kolvar::OwnerService>(model);
            QString why;
            if (!service->registerOnSessionBus(&why))
                std::cerr << "kolvar-cli: not offering the pairs to other commands: " << why.toStdString() << '\n';
        };
        return runDaemon(options, modelOptions, std::cout, std::cerr, stop, serve);
    }
    const int status = runPairSync(options, modelOptions, std::cout, std::cerr, stop, isatty(STDERR_FILENO), terminalAsker());
    return statusAfterStop(status, stopSignals.received());
#else
    (void)options, (void)argc, (void)argv;
    std::cerr << "kolvar-cli: this build has no stored pairs (it was made without the app, KOLVAR_BUILD_APP=OFF)\n";
    return kolvar::cli::exitCannotStart;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto options = kolvar::cli::CliOptions::parse(arguments, error);
    if (!options) {
        std::cerr << "kolvar-cli: " << error << "\n(kolvar-cli help shows the usage)\n";
        return kolvar::cli::exitCannotStart;
    }
    if (options->command == "help") {
        std::cout << options->helpText;
        return kolvar::cli::exitDone;
    }
    if (options->usesStore()) return runStoredPairCommand(*options, argc, argv);
    kolvar::cli::keepTreesToProcessEnd();
    if (options->command == "preview") return kolvar::cli::runPreview(*options, std::cout, std::cerr);

    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    const bool showProgress = isatty(STDERR_FILENO) && !options->json;
    const int status = kolvar::cli::runSync(*options, std::cout, std::cerr, cancelled, showProgress, terminalAsker());
    return statusAfterStop(status, stopSignal.load());
}
