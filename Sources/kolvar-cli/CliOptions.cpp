#include "CliOptions.h"

#include "Scanner/Scanner.h"

namespace kolvar::cli {

const char* const usageText =
    "usage: kolvar-cli preview [options] LEFT RIGHT\n"
    "       kolvar-cli sync    [options] LEFT RIGHT\n"
#ifdef KOLVAR_CLI_STORED_PAIRS
    "       kolvar-cli sync    [--json] --pair NAME|ID\n"
    "       kolvar-cli pairs   [--json]\n"
    "       kolvar-cli daemon  [--json]\n"
#endif
    "\n"
    "  preview   show what a sync would change in LEFT and RIGHT\n"
    "  sync      apply those changes\n"
#ifdef KOLVAR_CLI_STORED_PAIRS
    "  sync --pair NAME|ID\n"
    "            sync a pair stored by Kolvar, by its name or id, and record\n"
    "            the run in the pair's history\n"
    "  pairs     list the stored pairs: mode, folders and status (the folders\n"
    "            of each pair are compared to tell its status)\n"
    "  daemon    run the stored pairs' automation without a display (watched\n"
    "            folders, schedules), printing one line per finished sync,\n"
    "            until Ctrl-C or SIGTERM\n"
#endif
    "\n"
    "options for LEFT RIGHT:\n"
    "  --mode mirror|update|twoWay   default mirror\n"
    "  --exclude PATTERN             repeatable; added to the seven default patterns\n"
    "  --no-default-excludes         start from no patterns\n"
    "  --baseline FILE               the two-way baseline; by default one file per pair\n"
    "                                of folders in the support folder\n"
    "  --delete                      delete removed items at once instead of moving\n"
    "                                them to the Trash\n"
    "\n"
    "  --json                        print the plan or the outcome as JSON"
#ifdef KOLVAR_CLI_STORED_PAIRS
    "; also\n"
    "                                for the pairs, and for each run of sync --pair\n"
    "                                and daemon"
#endif
    "\n"
#ifdef KOLVAR_CLI_STORED_PAIRS
    "\n"
    "One process at a time may change the stored pairs: while Kolvar or another\n"
    "kolvar-cli owns them, sync --pair and daemon refuse to start.\n"
#endif
    "\n"
    "exit status: 0 done, 1 some items failed, 2 could not start (bad usage,\n"
    "missing folders"
#ifdef KOLVAR_CLI_STORED_PAIRS
    ", pairs in use"
#endif
    "), 130 stopped\n";

std::vector<std::string> CliOptions::patterns() const
{
    std::vector<std::string> result;
    if (defaultExcludes) result = Scanner::defaultExcludes();
    result.insert(result.end(), excludes.begin(), excludes.end());
    return result;
}

namespace {

bool isFolderCommand(const std::string& command) { return command == "preview" || command == "sync"; }

// What is wrong with the arguments once they are read, if anything.
std::optional<std::string> misuse(const CliOptions& options, const std::vector<std::string>& folders,
                                  const std::vector<std::string>& folderOptions)
{
    if (options.pair && options.command != "sync") return "--pair goes with sync only";
    if (!isFolderCommand(options.command) || options.pair) {
        const std::string subject = options.pair ? "--pair" : "'" + options.command + "'";
        if (!folders.empty()) return subject + " takes no folders";
        if (!folderOptions.empty()) {
            return folderOptions.front() + " does not go with " + subject +
                   ": stored pairs sync with their own settings";
        }
        return std::nullopt;
    }
    if (folders.size() != 2) return "expected two folders, LEFT and RIGHT";
    return std::nullopt;
}

}  // namespace

std::optional<CliOptions> CliOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    CliOptions options;
    if (arguments.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    options.command = arguments[0];
    if (options.command == "help" || options.command == "--help" || options.command == "-h") {
        options.command = "help";
        return options;
    }
    if (!isFolderCommand(options.command) && options.command != "pairs" && options.command != "daemon") {
        error = "unknown command '" + options.command + "'";
        return std::nullopt;
    }

    std::vector<std::string> folders;
    // Options that describe a pair of folders given on the command line.
    std::vector<std::string> folderOptions;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            folders.push_back(argument);
            continue;
        }
        if (argument != "--" && argument != "--json" && argument != "--pair") folderOptions.push_back(argument);
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--mode") {
            std::string text;
            if (!value(text)) return std::nullopt;
            auto mode = syncModeFromText(text);
            if (!mode) {
                error = "unknown mode '" + text + "' (mirror, update or twoWay)";
                return std::nullopt;
            }
            options.mode = *mode;
        } else if (argument == "--exclude") {
            std::string pattern;
            if (!value(pattern)) return std::nullopt;
            options.excludes.push_back(pattern);
        } else if (argument == "--baseline") {
            std::string path;
            if (!value(path)) return std::nullopt;
            options.baseline = path;
        } else if (argument == "--pair") {
            std::string nameOrId;
            if (!value(nameOrId)) return std::nullopt;
            options.pair = nameOrId;
        } else if (argument == "--no-default-excludes") {
            options.defaultExcludes = false;
        } else if (argument == "--delete") {
            options.deleteAtOnce = true;
        } else if (argument == "--json") {
            options.json = true;
        } else {
            error = "unknown option '" + argument + "'";
            return std::nullopt;
        }
    }
    if (auto problem = misuse(options, folders, folderOptions)) {
        error = *problem;
        return std::nullopt;
    }
    if (folders.size() == 2) {
        options.left = folders[0];
        options.right = folders[1];
    }
    return options;
}

}  // namespace kolvar::cli
