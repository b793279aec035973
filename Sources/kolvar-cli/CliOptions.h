#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "Models/SyncMode.h"
#include "PairEdit.h"

namespace kolvar::cli {

// The command line of kolvar-cli, parsed.
struct CliOptions {
    // The command given (Command.h). For Command::help, `helpText` is
    // printed and nothing runs.
    Command command = Command::help;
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
    bool usesStore() const { return isPairsCommand(command) || command == Command::daemon || pair.has_value(); }
    // The command changes the stored pairs.
    bool editsStore() const
    {
        return command == Command::pairsAdd || command == Command::pairsSet || command == Command::pairsRemove;
    }

    // Parses argv without the program name. On bad usage gives nothing and
    // sets `error`; --help, --version and `help [COMMAND]` give
    // Command::help with the text to print.
    static std::optional<CliOptions> parse(const std::vector<std::string>& arguments, std::string& error);
};

// "mirror", "update", "twoWay", and "two-way" for twoWay.
std::optional<SyncMode> modeFromArgument(const std::string& text);
// "never", "15min", "hourly", "daily" as seconds.
std::optional<std::int64_t> scheduleFromArgument(const std::string& text);
// The word the command line uses for a schedule in seconds ("15min").
std::string scheduleArgument(std::int64_t seconds);

// One command of kolvar-cli as `help` shows it: its path ("" for the
// program itself, "pairs add"; see Command.h) and its long options
// ("--mode"), sorted.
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
