#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/SyncMode.h"

namespace kolvar::cli {

// Changes that `pairs add` and `pairs set` make to a stored pair. Only the
// fields given on the command line are set.
struct PairEdit {
    std::optional<std::string> name;
    std::optional<std::string> left;
    std::optional<std::string> right;
    std::optional<SyncMode> mode;
    // Patterns to add, and (for `pairs set`) patterns to take away.
    std::vector<std::string> addExcludes;
    std::vector<std::string> removeExcludes;
    std::optional<bool> useTrash;
    std::optional<bool> watch;
    // Seconds between automatic runs: 0, 900, 3600 or 86400.
    std::optional<std::int64_t> schedule;

    bool isEmpty() const
    {
        return !name && !left && !right && !mode && addExcludes.empty() && removeExcludes.empty() && !useTrash &&
               !watch && !schedule;
    }
};

// The command line of kolvar-cli, parsed.
struct CliOptions {
    // "preview", "sync", "pairs", "pairs add", "pairs set", "pairs remove",
    // "pairs show", "daemon", or "help" (print `helpText` and end).
    std::string command;
    std::string helpText;
    // `sync --pair NAME|ID` and `pairs set|remove|show NAME|ID`: the stored
    // pair the command works on.
    std::optional<std::string> pair;
    std::string left;
    std::string right;
    SyncMode mode = SyncMode::mirror;
    std::vector<std::string> excludes;
    bool defaultExcludes = true;
    std::optional<std::string> baseline;
    // --no-trash: delete removed items at once instead of moving them to the
    // Trash.
    bool deleteAtOnce = false;
    bool json = false;
    // --yes: go ahead with a sync that removes many items without asking.
    bool yes = false;
    // --mkdir: a RIGHT that does not exist yet, in a folder that does, is
    // made by sync (and previewed as empty).
    bool makeRight = false;
    // What `pairs add` and `pairs set` change.
    PairEdit edit;

    // The patterns the scan uses: the defaults (unless switched off), then
    // every --exclude in order.
    std::vector<std::string> patterns() const;
    // The command works on the stored pairs ("pairs …", "daemon", "sync --pair").
    bool usesStore() const { return command.starts_with("pairs") || command == "daemon" || pair.has_value(); }
    // The command changes the stored pairs.
    bool editsStore() const { return command == "pairs add" || command == "pairs set" || command == "pairs remove"; }

    // Parses argv without the program name. On bad usage gives nothing and
    // sets `error`; --help, --version and `help [COMMAND]` give the command
    // "help" with the text to print.
    static std::optional<CliOptions> parse(const std::vector<std::string>& arguments, std::string& error);
};

// "mirror", "update", "twoWay", and "two-way" for twoWay.
std::optional<SyncMode> modeFromArgument(const std::string& text);
// "never", "15min", "hourly", "daily" as seconds.
std::optional<std::int64_t> scheduleFromArgument(const std::string& text);
// The word the command line uses for a schedule in seconds ("15min").
std::string scheduleArgument(std::int64_t seconds);

// One command of kolvar-cli as `help` shows it: its path ("" for the
// program itself, "pairs add") and its long options ("--mode"), sorted.
struct CommandUsage {
    std::string path;
    std::vector<std::string> options;
};
// Every command, parents before their subcommands: what the man page and
// the shell completions must name, as help does.
std::vector<CommandUsage> commandUsages();

// "kolvar-cli 0.1.0".
std::string versionText();

}  // namespace kolvar::cli
