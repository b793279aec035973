/*
 * Turns kolvar-cli's argument list into a CliOptions, and describes the same command tree for help
 * text and for the list of commands and options. describe() binds each CLI11 subcommand and option
 * either straight into a CliOptions or into a RawText for words that need converting. parse() runs
 * CLI11 over that tree and finds the command path that was chosen. convert() then turns the raw
 * words into modes, schedules and flags, and checks the combinations CLI11 cannot. helpOf() and
 * commandUsages() each build a fresh tree over throwaway options, so neither sees values left by
 * an earlier parse.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <sstream>

#include "Scanner/Scanner.h"

#ifndef KOLVAR_VERSION
// Used when the build defines no version, so versionText() then gives "kolvar-cli 0".
#define KOLVAR_VERSION "0"
#endif

namespace kolvar::cli {

std::string versionText() { return "kolvar-cli " KOLVAR_VERSION; }

// The defaults come first and the user's --exclude words follow them in order; with
// --no-default-excludes only the --exclude words remain, and with neither the list is empty.
std::vector<std::string> CliOptions::patterns() const
{
    std::vector<std::string> result;
    if (defaultExcludes) result = Scanner::newPairExcludes();
    result.insert(result.end(), excludes.begin(), excludes.end());
    return result;
}

std::optional<SyncMode> modeFromArgument(const std::string& text)
{
    // rsync and shell users spell words with hyphens; the stored form is
    // the one the app writes.
    if (text == "two-way") return SyncMode::twoWay;
    // Every spelling other than "two-way" is left to syncModeFromText(), which decides what counts
    // as unknown.
    return syncModeFromText(text);
}

namespace {

// One schedule word and its interval in seconds; the one table serves both parsing and printing,
// so the two directions cannot disagree.
struct ScheduleWord {
    const char* word;
    std::int64_t seconds;
};
constexpr ScheduleWord scheduleWords[] = {{"never", 0}, {"15min", 900}, {"hourly", 3600}, {"daily", 86400}};

}  // namespace

std::optional<std::int64_t> scheduleFromArgument(const std::string& text)
{
    for (const ScheduleWord& entry : scheduleWords)
        if (text == entry.word) return entry.seconds;
    return std::nullopt;
}

std::string scheduleArgument(std::int64_t seconds)
{
    for (const ScheduleWord& entry : scheduleWords)
        if (seconds == entry.seconds) return entry.word;
    // A number of seconds that has no word, such as 7200, comes back as "7200", so any stored
    // interval still prints.
    return std::to_string(seconds);
}

namespace {

// Printed under the top-level help; its statuses match the exit constants in CliCommands.h.
const char* const exitFooter =
    "Exit status: 0 done, 1 some items failed, 2 could not start (bad usage, a\n"
    "folder missing or unreadable, the pairs in use, many removals refused),\n"
    "130, 143 or 129 stopped by Ctrl-C, SIGTERM or SIGHUP (128 + the signal).\n"
    "man kolvar-cli tells every command and field.";

// The text options of one parse, converted and checked once CLI11 is done.
struct RawText {
    std::optional<std::string> mode;
    std::optional<std::string> schedule;
    // Filled after parsing from `left`, `right` and then the words after "--"; convert() requires
    // exactly two.
    std::vector<std::string> folders;
    // The two folders as CLI11 sees them, one positional each, so that the
    // usage line names both.
    std::optional<std::string> left;
    std::optional<std::string> right;
    // Set by -n; parse() turns sync into preview before convert() runs, so a dry run still goes
    // through the folder and --pair checks.
    bool dryRun = false;
    // Both flags of each pair (trash/noTrash, watch/noWatch) are kept, so convert() can refuse a
    // command line that gives both.
    bool noTrash = false;
    bool trash = false;
    bool watch = false;
    bool noWatch = false;
    bool helpAll = false;
    // The words after `help`, looked up as a command path by helpOf().
    std::vector<std::string> helpTopic;
};

// Options shared by preview and sync. --exclude takes one word per occurrence (allow_extra_args
// false), so a following LEFT is not swallowed as a second pattern; --no-default-excludes only
// ever clears defaultExcludes, whatever count CLI11 passes.
void addFolderOptions(CLI::App& command, CliOptions& options, RawText& raw)
{
    command.add_option("--mode", raw.mode, "mirror (default), update, or twoWay (also two-way)");
    command.add_option("--exclude", options.excludes, "a pattern to leave out, added to the ten defaults; repeatable")
        ->allow_extra_args(false);
    command.add_flag_function("--no-default-excludes", [&options](std::int64_t) { options.defaultExcludes = false; },
                              "start from no patterns");
    command.add_option("--baseline", options.baseline,
                       "the two-way baseline file; by default one per pair of folders in the support folder");
    command.add_flag("--no-trash", raw.noTrash, "delete removed items at once instead of moving them to the Trash");
    command.add_flag("--json", options.json, "machine-readable output (man kolvar-cli: JSON OUTPUT)");
}

// Adds `command` under `parent`, named by the last word of its path, with
// the summary of the command table.
CLI::App* addCommand(CLI::App& parent, Command command)
{
    // The name is the text after the last space: "pairs add" gives "add"; for "sync", rfind finds
    // no space, npos + 1 wraps to 0, and the whole path is used.
    const std::string_view path = commandPath(command);
    return parent.add_subcommand(std::string(path.substr(path.rfind(' ') + 1)), std::string(commandSummary(command)));
}

void addFolderPositionals(CLI::App& command, RawText& raw)
{
    // Both positionals are optional to CLI11; convert() checks that two folders arrived in all,
    // counting those after "--".
    command.add_option("LEFT", raw.left, "the source folder");
    command.add_option("RIGHT", raw.right, "the destination folder");
}

// Builds the command tree over `options` and `raw`.
void describe(CLI::App& app, CliOptions& options, RawText& raw)
{
    app.description("Previews and syncs pairs of folders, and keeps the pairs that Kolvar stores.");
    app.footer(exitFooter);
    // Exactly one top-level command must be given; a missing one surfaces as a ParseError that
    // parse() rewords as "no command given".
    app.require_subcommand(1);
    app.set_version_flag("--version", versionText());

    CLI::App* preview = addCommand(app, Command::preview);
    addFolderOptions(*preview, options, raw);
    addFolderPositionals(*preview, raw);
    preview->add_flag("--mkdir", options.makeRight,
                      "plan as if a missing RIGHT were empty, where its parent folder exists; sync --mkdir makes it");

    CLI::App* sync = addCommand(app, Command::sync);
    addFolderOptions(*sync, options, raw);
    // --pair exists only on sync; convert() refuses it alongside folders or the per-folder
    // options.
    sync->add_option("--pair", options.pair, "sync the stored pair with this name or id, recorded in its history");
    sync->add_flag("-n,--dry-run", raw.dryRun, "only show what the sync would change, as preview does");
    sync->add_flag("-y,--yes", options.yes, "go ahead when the sync would remove many items, without asking");
    sync->add_flag("--mkdir", options.makeRight,
                   "make RIGHT when it does not exist yet and its parent folder does (never its parents: a missing "
                   "parent is a drive that is not connected)");
    addFolderPositionals(*sync, raw);

    CLI::App* pairs = addCommand(app, Command::pairs);
    // Zero or one subcommand, so `pairs` alone parses, with "pairs" as the whole command path.
    pairs->require_subcommand(0, 1);
    pairs->add_flag("--json", options.json, "counts and states instead of display text");

    CLI::App* add = addCommand(*pairs, Command::pairsAdd);
    // `pairs add` requires all three positionals, whereas `pairs set` binds the same edit fields
    // to optional named options.
    add->add_option("NAME", options.edit.name, "the pair's name")->required();
    add->add_option("LEFT", options.edit.left, "the source folder")->required();
    add->add_option("RIGHT", options.edit.right, "the destination folder")->required();
    // raw.mode and raw.schedule are bound in several subcommands; only one subcommand is parsed
    // per run, so at most one binding receives a value.
    add->add_option("--mode", raw.mode, "mirror (default), update or twoWay (also two-way)");
    add->add_option("--exclude", options.edit.addExcludes, "a pattern to leave out, added to the defaults; repeatable")
        ->allow_extra_args(false);
    add->add_flag("--watch", raw.watch, "sync when files change in its folders");
    add->add_option("--schedule", raw.schedule, "never (default), 15min, hourly or daily");
    add->add_flag("--no-trash", raw.noTrash, "delete removed items at once instead of moving them to the Trash");
    add->add_flag("--json", options.json, "print the stored pair as JSON");

    CLI::App* set = addCommand(*pairs, Command::pairsSet);
    set->add_option("PAIR", options.pair, "the pair's name or id")->required();
    set->add_option("--name", options.edit.name, "a new name");
    set->add_option("--left", options.edit.left, "a new source folder");
    set->add_option("--right", options.edit.right, "a new destination folder");
    set->add_option("--mode", raw.mode, "mirror, update or twoWay (also two-way)");
    set->add_option("--exclude", options.edit.addExcludes, "add a pattern; repeatable")->allow_extra_args(false);
    set->add_option("--no-exclude", options.edit.removeExcludes, "take a pattern away; repeatable")
        ->allow_extra_args(false);
    set->add_flag("--watch", raw.watch, "sync when files change");
    set->add_flag("--no-watch", raw.noWatch, "stop syncing when files change");
    set->add_option("--schedule", raw.schedule, "never, 15min, hourly or daily");
    set->add_flag("--trash", raw.trash, "move removed items to the Trash");
    set->add_flag("--no-trash", raw.noTrash, "delete removed items at once");
    set->add_flag("--json", options.json, "print the stored pair as JSON");

    CLI::App* remove = addCommand(*pairs, Command::pairsRemove);
    remove->add_option("PAIR", options.pair, "the pair's name or id")->required();

    CLI::App* show = addCommand(*pairs, Command::pairsShow);
    show->add_option("PAIR", options.pair, "the pair's name or id")->required();
    show->add_flag("--json", options.json, "the same as JSON");

    CLI::App* daemon = addCommand(app, Command::daemon);
    daemon->add_flag("--json", options.json, "one JSON object per run");

    CLI::App* help = addCommand(app, Command::help);
    // Any number of words, so `help pairs add` can reach a nested command.
    help->add_option("COMMAND", raw.helpTopic, "a command, such as sync or pairs add");
}

// The command path that was given: "pairs add", "sync".
std::string givenPath(CLI::App& app, CLI::App** leaf)
{
    // Without a filter, CLI11's get_subcommands() lists only the subcommands that were parsed, so
    // following the first one at each level traces the chosen path; when none was parsed the path
    // is empty and `leaf` is the root.
    std::string path;
    CLI::App* current = &app;
    for (;;) {
        const std::vector<CLI::App*> chosen = current->get_subcommands();
        if (chosen.empty()) break;
        current = chosen.front();
        path += (path.empty() ? "" : " ") + current->get_name();
    }
    if (leaf) *leaf = current;
    return path;
}

// The help of `help COMMAND …`, "Usage: kolvar-cli pairs add …"; empty
// when there is no such command. A fresh tree: CLI11 gives the help of the
// subcommand that was parsed when asked for its parent's.
std::string helpOf(const std::vector<std::string>& topic)
{
    CliOptions options;
    RawText raw;
    CLI::App app("", "kolvar-cli");
    describe(app, options, raw);
    CLI::App* current = &app;
    std::string prefix;
    // For topic {"pairs", "add"}: the first word sets the prefix to "kolvar-cli" and moves to
    // pairs; the second appends " pairs" and moves to add, so the usage line reads "kolvar-cli
    // pairs add". get_subcommand throws OptionNotFound for an unknown word, which gives the empty
    // result.
    for (const std::string& word : topic) {
        try {
            prefix += (prefix.empty() ? "kolvar-cli" : " " + current->get_name());
            current = current->get_subcommand(word);
        } catch (const CLI::OptionNotFound&) {
            return {};
        }
    }
    // An empty topic gives the top-level help with an empty prefix.
    return current->help(prefix);
}

void collectUsages(const CLI::App& command, const std::string& path, std::vector<CommandUsage>& usages)
{
    CommandUsage usage{path, {}};
    // Every long name CLI11 holds for the command, with "--" added, including any CLI11 adds
    // itself such as --help.
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) usage.options.push_back("--" + name);
    }
    std::sort(usage.options.begin(), usage.options.end());
    usages.push_back(std::move(usage));
    // A filter that accepts everything lists every subcommand, parsed or not; each subcommand is
    // collected right after its parent, depth first.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
        collectUsages(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), usages);
}

// Splits on whitespace: "pairs add" gives {"pairs", "add"}, and "" gives nothing.
std::vector<std::string> words(const std::string& path)
{
    std::vector<std::string> result;
    std::istringstream stream(path);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

// Returns the first problem as the message to show, or none. It fills `options` as it goes, so
// those options are only meaningful when none comes back.
std::optional<std::string> convert(CliOptions& options, RawText& raw, CLI::App& command)
{
    if (raw.mode) {
        auto mode = modeFromArgument(*raw.mode);
        if (!mode) return "unknown mode '" + *raw.mode + "' (mirror, update or twoWay)";
        options.mode = *mode;
        options.edit.mode = *mode;
    }
    if (raw.schedule) {
        options.edit.schedule = scheduleFromArgument(*raw.schedule);
        // The optional itself is the check: an unknown word leaves it empty.
        if (!options.edit.schedule) return "unknown schedule '" + *raw.schedule + "' (never, 15min, hourly or daily)";
    }
    if (raw.watch && raw.noWatch) return "--watch and --no-watch contradict each other";
    if (raw.trash && raw.noTrash) return "--trash and --no-trash contradict each other";
    // edit.watch and edit.useTrash stay unset unless a flag of their pair was given; when one was,
    // the value is whether the positive flag was the one given.
    if (raw.watch || raw.noWatch) options.edit.watch = raw.watch;
    if (raw.trash || raw.noTrash) options.edit.useTrash = raw.trash;
    // deleteAtOnce follows --no-trash for every command, separately from edit.useTrash.
    options.deleteAtOnce = raw.noTrash;

    const bool folderCommand = options.command == Command::preview || options.command == Command::sync;
    if (!folderCommand) return std::nullopt;
    if (options.pair) {
        if (!raw.folders.empty()) return std::string("--pair takes no folders");
        // Counted on the parsed leaf, so only options actually given count; the message names the
        // first one found in this list.
        for (const char* name : {"--mode", "--exclude", "--no-default-excludes", "--baseline", "--no-trash", "--mkdir"}) {
            if (command.count(name) > 0)
                return std::string(name) + " does not go with --pair: stored pairs sync with their own settings";
        }
        return std::nullopt;
    }
    // Counts LEFT, RIGHT and the words after "--" together: `sync a -- b` gives two, while `sync a
    // b -- c` gives three and is refused.
    if (raw.folders.size() != 2) return std::string("expected two folders, LEFT and RIGHT");
    options.left = raw.folders[0];
    options.right = raw.folders[1];
    return std::nullopt;
}

}  // namespace

std::vector<CommandUsage> commandUsages()
{
    CliOptions options;
    RawText raw;
    CLI::App app("", "kolvar-cli");
    describe(app, options, raw);
    std::vector<CommandUsage> usages;
    collectUsages(app, "", usages);
    return usages;
}

std::optional<CliOptions> CliOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    CliOptions options;
    RawText raw;
    CLI::App app("", "kolvar-cli");
    describe(app, options, raw);
    if (arguments.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    // "--" ends the options: what follows are folders, also when they start
    // with "-". CLI11 hands words after "--" in a subcommand back to the
    // top level, so they are split off here.
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    // CLI11 consumes this vector from its back, so the words before "--" are handed over in
    // reverse order; `trailing` holds the words after "--", and is empty when there is none.
    const std::vector<std::string> trailing(end == arguments.end() ? end : end + 1, arguments.end());
    std::vector<std::string> reversed(std::make_reverse_iterator(end), arguments.rend());
    CLI::App* leaf = &app;
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        options.command = Command::help;
        options.helpText = helpOf(words(givenPath(app, nullptr)));
        return options;
    } catch (const CLI::CallForVersion&) {
        options.command = Command::help;
        options.helpText = versionText() + "\n";
        return options;
    } catch (const CLI::ParseError& failure) {
        error = failure.what();
        // Rewrites CLI11's message, and the first match wins: a first word that names no command,
        // no command at all, the --delete option that does not exist, then a missing or surplus
        // folder for preview or sync. Any other message stays as CLI11 wrote it.
        if (!arguments.front().starts_with("-") && helpOf({arguments.front()}).empty())
            error = "unknown command '" + arguments.front() + "'";
        else if (error.starts_with("A subcommand is required"))
            error = "no command given";
        else if (std::find(arguments.begin(), end, "--delete") != end)
            error = "there is no --delete: mirror mode removes what the source lacks, and --no-trash deletes removed "
                    "items at once instead of moving them to the Trash";
        else if (error.starts_with("LEFT:") || error.starts_with("RIGHT:") ||
                 (error.starts_with("The following argument") &&
                  (arguments.front() == "preview" || arguments.front() == "sync")))
            error = "expected two folders, LEFT and RIGHT";
        return std::nullopt;
    }
    // Reached only after a successful parse, so `leaf` is the command whose given options
    // convert() counts.
    const std::string path = givenPath(app, &leaf);
    const std::optional<Command> command = commandFromPath(path);
    if (!command) {
        // The command tree is built from the command table: only a table
        // and a tree that disagree end here.
        error = "unknown command '" + path + "'";
        return std::nullopt;
    }
    options.command = *command;
    // Help returns before folders are gathered, so it never reaches convert().
    if (options.command == Command::help) {
        options.helpText = helpOf(raw.helpTopic);
        if (options.helpText.empty()) {
            std::string topic;
            // Rejoined with single spaces: `help pairs nope` gives "no command 'pairs nope'".
            for (const std::string& word : raw.helpTopic) topic += (topic.empty() ? "" : " ") + word;
            error = "no command '" + topic + "'";
            return std::nullopt;
        }
        return options;
    }
    // LEFT before RIGHT, then any words after "--".
    for (const auto* folder : {&raw.left, &raw.right})
        if (*folder) raw.folders.push_back(**folder);
    if (!trailing.empty()) {
        if (options.command != Command::preview && options.command != Command::sync) {
            error = "-- goes with preview and sync only";
            return std::nullopt;
        }
        raw.folders.insert(raw.folders.end(), trailing.begin(), trailing.end());
    }
    if (raw.dryRun) options.command = Command::preview;
    if (auto problem = convert(options, raw, *leaf)) {
        error = *problem;
        return std::nullopt;
    }
    return options;
}

}  // namespace kolvar::cli
