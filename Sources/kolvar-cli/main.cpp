// kolvar-cli: previews and syncs a pair of folders from the command line.

#include <atomic>
#include <clocale>
#include <csignal>
#include <iostream>
#include <unistd.h>

#include "CliCommands.h"

namespace {

std::atomic<bool> cancelled{false};

void onInterrupt(int)
{
    // The first Ctrl-C stops between two changes; a second one ends the
    // process at once, as usual.
    cancelled.store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto options = kolvar::cli::CliOptions::parse(arguments, error);
    if (!options) {
        std::cerr << "kolvar-cli: " << error << "\n\n" << kolvar::cli::usageText;
        return kolvar::cli::exitCannotStart;
    }
    if (options->command == "help") {
        std::cout << kolvar::cli::usageText;
        return kolvar::cli::exitDone;
    }
    if (options->command == "preview") return kolvar::cli::runPreview(*options, std::cout, std::cerr);

    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    const bool showProgress = isatty(STDERR_FILENO) && !options->json;
    return kolvar::cli::runSync(*options, std::cout, std::cerr, cancelled, showProgress);
}
