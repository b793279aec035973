#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kolvar::cli {

// The commands of kolvar-cli. Each is parsed once, from the words that name
// it, and everything after that dispatches on this enum; `sync -n` and
// `sync --dry-run` arrive as preview.
enum class Command { preview, sync, pairs, pairsAdd, pairsSet, pairsRemove, pairsShow, daemon, help };

// A command as the command line names it and help describes it.
struct CommandName {
    Command command;
    // The words that give it: "pairs add".
    std::string_view path;
    // The line help shows beside it.
    std::string_view summary;
};

// Every command once, parents before their subcommands, in the order help
// lists them: the table the parser builds its command tree from, so that
// help, the man page's test and the completions' test all follow it.
std::span<const CommandName> commandNames();

// "pairs add" for Command::pairsAdd.
std::string_view commandPath(Command command);
// The line help shows beside the command.
std::string_view commandSummary(Command command);
// The command that `path` names ("pairs add"); none for words that name no
// command ("pairs list", "Sync", "pairs  add").
std::optional<Command> commandFromPath(std::string_view path);

// `pairs` and its subcommands.
bool isPairsCommand(Command command);

}  // namespace kolvar::cli
