// kolvar-cli: previews and syncs a pair of folders from the command line, and
// lists, syncs and runs the pairs that Kolvar stores.

#include <atomic>
#include <clocale>
#include <csignal>
#include <iostream>
#include <unistd.h>

#include "CliCommands.h"

#ifdef KOLVAR_CLI_STORED_PAIRS
#include <QCoreApplication>

#include "StopSignals.h"
#include "StoredPairCommands.h"
#endif

namespace {

std::atomic<bool> cancelled{false};

void onInterrupt(int)
{
    // The first Ctrl-C stops between two changes; a second one ends the
    // process at once, as usual.
    cancelled.store(true);
    std::signal(SIGINT, SIG_DFL);
}

// The commands over the stored pairs run the application model, which needs
// Qt's event loop; the others do without it.
int runStoredPairCommand(const kolvar::cli::CliOptions& options, int argc, char** argv)
{
#ifdef KOLVAR_CLI_STORED_PAIRS
    using namespace kolvar::cli;
    QCoreApplication application(argc, argv);
    const kolvar::AppModel::Options modelOptions;
    if (options.command == "pairs") return runPairs(options, modelOptions, std::cout, std::cerr);
    StopRequest stop;
    StopSignals stopSignals(stop);
    if (options.command == "daemon") return runDaemon(options, modelOptions, std::cout, std::cerr, stop);
    return runPairSync(options, modelOptions, std::cout, std::cerr, stop, isatty(STDERR_FILENO));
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
        std::cout << kolvar::cli::usageText;
        return kolvar::cli::exitDone;
    }
    if (options->usesStore()) return runStoredPairCommand(*options, argc, argv);
    if (options->command == "preview") return kolvar::cli::runPreview(*options, std::cout, std::cerr);

    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    const bool showProgress = isatty(STDERR_FILENO) && !options->json;
    return kolvar::cli::runSync(*options, std::cout, std::cerr, cancelled, showProgress);
}
