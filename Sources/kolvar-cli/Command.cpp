/*
 * Holds the one table of command names, with the words that type each command and its help line,
 * and answers lookups over it in both directions. Each lookup is a linear scan of the nine
 * entries; the pairs family is told apart by a switch, not by the words.
 */
#include "Command.h"

#include <algorithm>
#include <array>

namespace kolvar::cli {

namespace {

// Order matters: help lists the entries as they stand here, and the parser's tree needs a parent
// ("pairs") before its subcommands ("pairs add").
constexpr std::array<CommandName, 9> names{{
    {Command::preview, "preview", "show what a sync of LEFT and RIGHT would change; touches nothing"},
    {Command::sync, "sync", "apply those changes, or sync a stored pair with --pair"},
    {Command::pairs, "pairs", "list the stored pairs, or add, change, remove or show one"},
    {Command::pairsAdd, "pairs add", "store a new pair"},
    {Command::pairsSet, "pairs set", "change a stored pair; what is not given stays as it is"},
    {Command::pairsRemove, "pairs remove", "forget a stored pair and its baseline; its folders stay"},
    {Command::pairsShow, "pairs show", "a stored pair's settings and its history"},
    {Command::daemon, "daemon",
     "run the stored pairs' watchers and schedules without a display, one line per run, until stopped"},
    {Command::help, "help", "show the usage of kolvar-cli or of one command"},
}};

const CommandName* find(Command command)
{
    // Null for a value with no entry; the public lookups turn that into an empty string_view.
    const auto* found = std::find_if(names.begin(), names.end(), [&](const CommandName& name) { return name.command == command; });
    return found == names.end() ? nullptr : found;
}

}  // namespace

std::span<const CommandName> commandNames() { return names; }

std::string_view commandPath(Command command)
{
    const CommandName* name = find(command);
    return name ? name->path : std::string_view();
}

std::string_view commandSummary(Command command)
{
    const CommandName* name = find(command);
    return name ? name->summary : std::string_view();
}

std::optional<Command> commandFromPath(std::string_view path)
{
    // An exact byte comparison, so "Sync" and "pairs  add" (two spaces) match no entry.
    const auto* found = std::find_if(names.begin(), names.end(), [&](const CommandName& name) { return name.path == path; });
    if (found == names.end()) return std::nullopt;
    return found->command;
}

bool isPairsCommand(Command command)
{
    // There is no default case, so a compiler's switch-coverage warning flags a new enumerator
    // left out here; the return after the switch covers values outside the enum.
    switch (command) {
    case Command::pairs:
    case Command::pairsAdd:
    case Command::pairsSet:
    case Command::pairsRemove:
    case Command::pairsShow: return true;
    case Command::preview:
    case Command::sync:
    case Command::daemon:
    case Command::help: return false;
    }
    return false;
}

}  // namespace kolvar::cli
