/*
 * Tests the command-line front end: parsing into CliOptions, the table of commands and its help,
 * the text and JSON printed for plans and outcomes, the guard against syncs that remove many
 * items, the making of a missing destination, and the man page and shell completions checked
 * against help. Most tests build real folders with TempFolder, run a command in-process through
 * runCli and compare its exit status and captured streams. Others give hand-built SyncPlan and
 * SyncOutcome values straight to the output functions. Every run shares the data home from
 * dataHome, so the Trash and two-way baselines land in a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CliCommands.h"
#include "CliOutput.h"
#include "Executor/RemovedItems.h"
#include "JsonText.h"
#include "FileSystem/Paths.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::cli;

namespace kolvar::cli {

// A command in a failed expectation: "pairs add" rather than its bytes.
void PrintTo(Command command, std::ostream* out) { *out << '"' << commandPath(command) << '"'; }

}  // namespace kolvar::cli

namespace {

// Exit status and both captured streams of one in-process run.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Parses as the program does; a parse failure gives exitCannotStart with the parser's message as
// standard error. Preview goes to runPreview, every other command to runSync with a cancel flag
// that stays false and no AskUser, which the refusal tests rely on to stand for a run without a
// terminal.
CliRun runCli(std::vector<std::string> arguments)
{
    std::string error;
    auto options = CliOptions::parse(arguments, error);
    if (!options) return {exitCannotStart, "", error};
    std::ostringstream out, err;
    std::atomic<bool> cancelled{false};
    int status = options->command == Command::preview ? runPreview(*options, out, err) : runSync(*options, out, err, cancelled, false);
    return {status, out.str(), err.str()};
}

// Two fresh folders for a pair plus the shared data home; reading dataHome here sets XDG_DATA_HOME
// before any command runs.
struct Folders {
    test::TempFolder left, right;
    std::string data = test::dataHome();
};

}  // namespace

TEST(CliOptions, ParsesAndRejects)
{
    std::string error;
    // Options may come before the folders; --no-trash is read as deleteAtOnce, and --exclude takes
    // the next word as its pattern.
    auto options = CliOptions::parse({"sync", "--mode=two-way", "--exclude", "*.tmp", "--json", "--no-trash", "L", "R"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, Command::sync);
    EXPECT_EQ(options->mode, SyncMode::twoWay);
    EXPECT_TRUE(options->json);
    EXPECT_TRUE(options->deleteAtOnce);
    // The seven defaults, the three of Linux volumes, then the pattern given.
    EXPECT_EQ(options->patterns().size(), 11u);
    // Seven defaults take indexes 0 to 6 and the three volume patterns 7 to 9, so index 8 is the
    // second of those and index 10 is "*.tmp".
    EXPECT_EQ(options->patterns()[8], "lost+found");
    EXPECT_EQ(options->patterns().back(), "*.tmp");
    // After "--" a word starting with a dash is a folder, not an option, and --no-default-excludes
    // leaves no patterns at all when none is given.
    EXPECT_EQ(CliOptions::parse({"preview", "--no-default-excludes", "--", "-L", "R"}, error)->patterns().size(), 0u);
    EXPECT_EQ(CliOptions::parse({"preview", "--no-default-excludes", "--", "-L", "R"}, error)->left, "-L");
    // Folders on the command line mean no stored pair is used.
    EXPECT_FALSE(options->usesStore());

    // -n and --dry-run are spellings of preview.
    for (const char* flag : {"-n", "--dry-run"}) {
        auto dry = CliOptions::parse({"sync", flag, "--mode", "update", "L", "R"}, error);
        ASSERT_TRUE(dry) << error;
        EXPECT_EQ(dry->command, Command::preview) << flag;
        EXPECT_EQ(dry->mode, SyncMode::update);
    }

    // The stored-pair commands take no folders and none of their options.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"pairs", "--json"}, {"daemon"}, {"sync", "--json", "--pair", "Photos"},
                                               {"pairs", "show", "Photos"}, {"pairs", "remove", "Photos"}}) {
        auto stored = CliOptions::parse(arguments, error);
        ASSERT_TRUE(stored) << arguments[0] << ": " << error;
        EXPECT_TRUE(stored->usesStore()) << arguments[0];
    }
    // A value joined with '=' is taken whole, even when it starts with a dash and holds a space.
    EXPECT_EQ(CliOptions::parse({"sync", "--pair=-odd name"}, error)->pair, "-odd name");

    // Each must fail with a message: no words, an unknown command, one or three folders, an
    // unknown mode, an option missing its value, unknown options, pair commands given folders,
    // options that do not go with --pair or with a command, and a help topic that does not exist.
    const std::vector<std::vector<std::string>> bad{
        {}, {"copy", "L", "R"}, {"sync", "L"}, {"sync", "L", "R", "X"}, {"sync", "--mode", "both", "L", "R"},
        {"sync", "--exclude"}, {"sync", "--fast", "L", "R"}, {"sync", "--delete", "L", "R"},
        {"pairs", "L"}, {"daemon", "--mode", "update"}, {"sync", "--pair"}, {"sync", "--pair", "P", "L", "R"},
        {"sync", "--pair", "P", "--no-trash"}, {"preview", "--pair", "P"}, {"pairs", "add", "P", "L"},
        {"pairs", "add", "P", "L", "R", "--schedule", "weekly"}, {"pairs", "set", "P", "--watch", "--no-watch"},
        {"help", "nope"}, {"pairs", "set", "P", "--", "x"},
    };
    // error is cleared first so the non-empty check sees only this parse's message.
    for (const auto& arguments : bad) {
        error.clear();
        EXPECT_FALSE(CliOptions::parse(arguments, error)) << testing::PrintToString(arguments);
        EXPECT_FALSE(error.empty()) << testing::PrintToString(arguments);
    }
    EXPECT_EQ(CliOptions::parse({"sync", "--mode", "two-way", "--baseline", "b.json", "L", "R"}, error)->baseline, "b.json");
    // The result is ignored; only the message is checked.
    CliOptions::parse({"sync", "--pair", "P", "--exclude", "*.tmp"}, error);
    EXPECT_EQ(error, "--exclude does not go with --pair: stored pairs sync with their own settings");
    // Exact wording for some of the failures above; each parse overwrites error with its own
    // message.
    const std::vector<std::pair<std::vector<std::string>, std::string>> messages{
        {{}, "no command given"},
        {{"copy", "L", "R"}, "unknown command 'copy'"},
        {{"sync", "L", "R", "X"}, "expected two folders, LEFT and RIGHT"},
        {{"sync", "--pair", "P", "--mkdir"}, "--mkdir does not go with --pair: stored pairs sync with their own settings"},
        {{"sync", "--delete", "L", "R"}, "there is no --delete: mirror mode removes what the source lacks, and "
                                         "--no-trash deletes removed items at once instead of moving them to the Trash"},
    };
    for (const auto& [arguments, message] : messages) {
        CliOptions::parse(arguments, error);
        EXPECT_EQ(error, message);
    }
}

// A command is told by the exact words that name it, and the parser's
// command tree, which help, the man page and the completions follow, holds
// exactly the commands of the table, in its order.
TEST(Command, IsToldByTheWordsThatNameItAndNoOthers)
{
    struct Case {
        std::string_view path;
        std::optional<Command> command;
    };
    // Lookup matches the whole string exactly: wrong case, doubled or trailing spaces, a
    // subcommand alone and option words all give no command.
    const std::vector<Case> cases{
        {"preview", Command::preview},
        {"sync", Command::sync},
        {"pairs", Command::pairs},
        {"pairs add", Command::pairsAdd},
        {"pairs set", Command::pairsSet},
        {"pairs remove", Command::pairsRemove},
        {"pairs show", Command::pairsShow},
        {"daemon", Command::daemon},
        {"help", Command::help},
        {"", std::nullopt},
        {"copy", std::nullopt},
        {"Sync", std::nullopt},
        {"add", std::nullopt},  // a subcommand without its command
        {"pairs list", std::nullopt},
        {"pairs  add", std::nullopt},
        {"pairs add ", std::nullopt},
        {"sync --pair", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + std::string(c.path) + "'");
        EXPECT_EQ(commandFromPath(c.path), c.command);
        // Only real commands are looked up the other way, so each valid path turns into its
        // command and back into the same words.
        if (c.command) {
            EXPECT_EQ(commandPath(*c.command), c.path);
        }
    }

    // Entries of commandUsages with an empty path are left out, so the order of the named commands
    // can be compared with commandNames one to one.
    std::vector<std::string> tree, table;
    for (const CommandUsage& usage : commandUsages())
        if (!usage.path.empty()) tree.push_back(usage.path);
    for (const CommandName& name : commandNames()) table.emplace_back(name.path);
    EXPECT_EQ(tree, table);

    // Each command's words on the command line give that command; -n gives
    // preview, also for a stored pair.
    const std::vector<std::pair<std::vector<std::string>, Command>> parsed{
        {{"preview", "L", "R"}, Command::preview},
        {{"sync", "L", "R"}, Command::sync},
        {{"sync", "-n", "L", "R"}, Command::preview},
        {{"sync", "--pair", "P", "--dry-run"}, Command::preview},
        {{"pairs"}, Command::pairs},
        {{"pairs", "add", "N", "L", "R"}, Command::pairsAdd},
        {{"pairs", "set", "P", "--watch"}, Command::pairsSet},
        {{"pairs", "remove", "P"}, Command::pairsRemove},
        {{"pairs", "show", "P"}, Command::pairsShow},
        {{"daemon"}, Command::daemon},
        {{"help", "pairs", "add"}, Command::help},
    };
    // Each parse gets a fresh error string, so a failure prints only its own message.
    for (const auto& [arguments, command] : parsed) {
        std::string error;
        const auto options = CliOptions::parse(arguments, error);
        ASSERT_TRUE(options) << testing::PrintToString(arguments) << ": " << error;
        EXPECT_EQ(options->command, command) << testing::PrintToString(arguments);
    }
}

TEST(CliOptions, PairEditsCarryOnlyWhatWasGiven)
{
    std::string error;
    // --exclude=*.tmp becomes an added exclude, and --schedule 15min is stored as 900, that is 15
    // × 60.
    auto add = CliOptions::parse({"pairs", "add", "Photos", "L", "R", "--mode", "two-way", "--exclude=*.tmp", "--watch",
                                  "--schedule", "15min", "--no-trash"},
                                 error);
    ASSERT_TRUE(add) << error;
    EXPECT_EQ(add->command, Command::pairsAdd);
    EXPECT_TRUE(add->editsStore());
    EXPECT_EQ(add->edit.name, "Photos");
    EXPECT_EQ(add->edit.left, "L");
    EXPECT_EQ(add->edit.right, "R");
    EXPECT_EQ(add->edit.mode, SyncMode::twoWay);
    EXPECT_EQ(add->edit.addExcludes, std::vector<std::string>{"*.tmp"});
    EXPECT_EQ(add->edit.watch, true);
    EXPECT_EQ(add->edit.schedule, 900);
    EXPECT_EQ(add->edit.useTrash, false);

    // pairs set names the pair in `pair`, not in edit.name; --no-exclude goes to removeExcludes,
    // and --trash gives useTrash true.
    auto set = CliOptions::parse({"pairs", "set", "Photos", "--no-watch", "--trash", "--no-exclude", ".DS_Store"}, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->pair, "Photos");
    EXPECT_EQ(set->edit.watch, false);
    EXPECT_EQ(set->edit.useTrash, true);
    EXPECT_EQ(set->edit.removeExcludes, std::vector<std::string>{".DS_Store"});
    // Anything not given stays unset: no name, folders, mode or schedule.
    EXPECT_FALSE(set->edit.name || set->edit.left || set->edit.mode || set->edit.schedule);
    // With no options at all the edit is empty.
    EXPECT_TRUE(CliOptions::parse({"pairs", "set", "Photos"}, error)->edit.isEmpty());
}

TEST(CliOptions, HelpAndVersionAreCommandsOfTheirOwn)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string contains;
    };
    // Each case must parse to Command::help with a text holding the given piece; --version is
    // taken as help too, its text the version line.
    const std::vector<Case> cases{
        {{"--version"}, "kolvar-cli 0.1.0\n"},
        {{"help"}, "pairs"},
        {{"--help"}, "Exit status: 0 done"},
        {{"help", "sync"}, "--dry-run"},
        // Both folders are named in the usage line, and every way a signal
        // can end a command in the exit statuses.
        {{"help", "preview"}, "Usage: kolvar-cli preview [OPTIONS] [LEFT] [RIGHT]"},
        {{"help", "sync"}, "[LEFT] [RIGHT]"},
        {{"--help"}, "130, 143 or 129 stopped by Ctrl-C, SIGTERM or SIGHUP"},
        {{"sync", "--help"}, "--dry-run"},
        {{"help", "pairs", "add"}, "--schedule"},
        {{"pairs", "set", "--help"}, "--no-exclude"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto options = CliOptions::parse(c.arguments, error);
        ASSERT_TRUE(options) << testing::PrintToString(c.arguments) << error;
        EXPECT_EQ(options->command, Command::help);
        EXPECT_NE(options->helpText.find(c.contains), std::string::npos) << options->helpText;
    }
}

TEST(Cli, PreviewThenSyncMirror)
{
    Folders f;
    f.left.write("Docs/a.txt", "hello");
    f.right.write("cli-extra.txt", "x");
    // Mirror is the mode when none is given: the right gets what the left holds and loses what it
    // lacks. The removal is listed first, then the folder before the file in it, a folder shown
    // with a trailing slash. The summary's one removed item is cli-extra.txt and its one byte.
    CliRun preview = runCli({"preview", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.status, exitDone);
    EXPECT_EQ(preview.out,
              "remove   right  cli-extra.txt\n"
              "add      right  Docs/\n"
              "add      right  Docs/a.txt  5 bytes\n"
              "3 changes: 2 to add, 0 to update, 1 to remove (1 item, 1 byte), 0 conflicts; 5 bytes to copy\n");

    // JSON names a folder without the slash and gives it 0 bytes; leftEntries counts Docs and
    // Docs/a.txt, rightEntries the one file.
    CliRun json = runCli({"preview", "--json", f.left.path(), f.right.path()});
    EXPECT_EQ(json.out,
              R"({"format":1,"changes":[{"kind":"remove","path":"cli-extra.txt","target":"right","isDirectory":false,"bytes":0},)"
              R"({"kind":"add","path":"Docs","target":"right","isDirectory":true,"bytes":0},)"
              R"({"kind":"add","path":"Docs/a.txt","target":"right","isDirectory":false,"bytes":5}],)"
              R"("counts":{"add":2,"update":0,"remove":1,"conflict":0},"removing":{"items":1,"bytes":1},"bytes":5,)"
              R"("leftEntries":2,"rightEntries":1,)"
              R"("unlisted":[],"passedOver":[],"leftOut":[]})"
              "\n");

    // With no folders among the removals, removedItems equals removed: one file.
    CliRun sync = runCli({"sync", "--json", f.left.path(), f.right.path()});
    EXPECT_EQ(sync.status, exitDone);
    EXPECT_EQ(sync.out, R"({"format":1,"added":2,"updated":0,"removed":1,"removedItems":1,"conflicts":0,"bytes":5,"failures":[],"notices":[],"passedOver":[],"leftAlone":[],"keptWithoutTrash":0,"leftOut":[]})"
                        "\n");
    EXPECT_EQ(f.right.listing(), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    EXPECT_TRUE(std::filesystem::exists(f.data + "/Trash/files/cli-extra.txt"));  // to the Trash unless --delete
}

// A file whose permission bits alone changed is listed as an update of its
// permissions, with nothing to copy, in text and JSON.
TEST(Cli, PreviewMarksAnUpdateOfPermissionsOnly)
{
    Folders f;
    // The first sync makes the right an equal copy; changing only the mode afterwards leaves size
    // and contents as they were.
    f.left.write("secret.txt", "hello", 1'700'000'000);
    ::chmod((f.left / "secret.txt").c_str(), 0644);
    ASSERT_EQ(runCli({"sync", f.left.path(), f.right.path()}).status, exitDone);
    ::chmod((f.left / "secret.txt").c_str(), 0600);

    CliRun preview = runCli({"preview", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.out,
              "update   right  secret.txt  permissions only\n"
              "1 change: 0 to add, 1 to update, 0 to remove, 0 conflicts; 0 bytes to copy\n");
    CliRun json = runCli({"preview", "--json", f.left.path(), f.right.path()});
    // The JSON line carries bytes 0 and a permissionsOnly flag set to true.
    EXPECT_NE(json.out.find(R"({"kind":"update","path":"secret.txt","target":"right","isDirectory":false,"bytes":0,"permissionsOnly":true})"),
              std::string::npos)
        << json.out;
}

TEST(Cli, CannotStartGivesStatusTwoAndSaysWhy)
{
    Folders f;
    f.left.makeFolder("inner");
    f.left.write("file.txt", "x");
    // A right folder inside the left is refused with exitCannotStart and a message on standard
    // error.
    CliRun nested = runCli({"sync", f.left.path(), f.left / "inner"});
    EXPECT_EQ(nested.status, exitCannotStart);
    EXPECT_EQ(nested.err, "kolvar-cli: One folder is inside the other. Pick two separate folders.\n");

    // The folder named in full (relative to the working folder, "~" for
    // home), and the cause when it is not a missing drive.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // HOME and the working folder both point at the left folder, so the relative "gone" and the
    // absolute file path both print as ~/...; both are restored after the loop.
    setenv("HOME", f.left.path().c_str(), 1);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(f.left.path());
    // A path through a file counts as missing, not as "not a folder".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"gone", "kolvar-cli: Can't find ~/gone. Is the drive connected?\n"},
        {f.left / "file.txt", "kolvar-cli: ~/file.txt is not a folder.\n"},
        {"file.txt/below", "kolvar-cli: Can't find ~/file.txt/below. Is the drive connected?\n"},
    };
    for (const auto& [left, message] : cases) {
        CliRun missing = runCli({"preview", left, f.right.path()});
        EXPECT_EQ(missing.status, exitCannotStart) << left;
        EXPECT_EQ(missing.err, message);
    }
    std::filesystem::current_path(cwd);
    setenv("HOME", home.c_str(), 1);

    if (::geteuid() != 0) {  // root reads every folder
        f.left.makeFolder("closed");
        std::filesystem::permissions(f.left / "closed", std::filesystem::perms::none);
        // The message is the home-abbreviated, escaped path followed by the cause.
        EXPECT_EQ(folderProblem(f.left / "closed"), displayPath(paths::abbreviateHome(f.left / "closed")) + ": permission denied.");
        std::filesystem::permissions(f.left / "closed", std::filesystem::perms::owner_all);
    }
}

// A plan of `removals` removals of files on the right beside trees of these
// sizes.
SyncPlan removalPlan(std::size_t removals, std::size_t leftEntries, std::size_t rightEntries)
{
    // Each change gives only its kind and path, and the trees stay empty, so the removal totals
    // hold no bytes; only the items field of each side's totals is set.
    SyncPlan plan;
    for (std::size_t i = 0; i < removals; ++i) plan.changes.push_back(Change{Change::Kind::remove, "f" + std::to_string(i)});
    plan.removing = RemovalTotals::of(plan.changes, plan.leftTree, plan.rightTree);
    plan.leftTotals.items = leftEntries;
    plan.rightTotals.items = rightEntries;
    return plan;
}

// Three folders of twelve 1,000-byte photos in `folder`: 39 items.
void writeNestedBackup(const test::TempFolder& folder)
{
    // 36 files in 3 folders make 39 items and 36,000 bytes, which the messages print as 36.0 kB.
    for (const std::string year : {"2019", "2020", "2021"})
        for (int i = 0; i < 12; ++i) folder.write(year + "/" + std::to_string(i) + ".jpg", std::string(1000, 'x'));
}

TEST(Cli, ManyRemovalsFollowTheHoldBackRule)
{
    struct Case {
        std::size_t removals, left, right;
        bool many;
    };
    // As the cases show it, many means more than 20 removals and more than half the items of the
    // larger side: 21 against 21 or 41 is many, 21 against 42 is exactly half and not more, and 20
    // is never many.
    const std::vector<Case> cases{
        {20, 0, 20, false},  // 20 is not more than 20, whatever the trees
        {21, 0, 21, true},   {21, 41, 0, true},
        {21, 0, 42, false},  // 21 is not more than half of 42
        {21, 42, 30, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removalPlan(c.removals, c.left, c.right).removesMany(), c.many) << c.removals << " of " << c.left << "/" << c.right;
    // No trees means 0 bytes, and 40 is the larger of the two item counts.
    EXPECT_EQ(removalsWarning(removalPlan(30, 0, 40)),
              "This sync would remove many items: 30 (0 bytes), more than half of the 40 items in the larger folder.");
}

TEST(Cli, ASyncOfAnEmptyFolderOverAFullOneAsksOrRefuses)
{
    Folders f;
    // Thirty one-byte files: 30 removals, more than 20 and all 30 items of the larger side.
    for (int i = 0; i < 30; ++i) f.right.write("photo" + std::to_string(i) + ".jpg", "x");
    const auto before = f.right.listing();
    std::string error;
    // Builds its own arguments so it can hand an AskUser to runSync, which runCli never does;
    // --no-trash removes at once, so the emptied right can be checked directly.
    auto sync = [&](std::vector<std::string> extra, const AskUser& ask) {
        std::vector<std::string> arguments{"sync", "--no-trash"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(f.left.path());
        arguments.push_back(f.right.path());
        std::ostringstream out, err;
        std::atomic<bool> cancelled{false};
        const int status = runSync(*CliOptions::parse(arguments, error), out, err, cancelled, false, ask);
        return CliRun{status, out.str(), err.str()};
    };

    // Without a terminal: refused, with the way on.
    CliRun refused = sync({}, {});
    EXPECT_EQ(refused.status, exitCannotStart);
    EXPECT_EQ(refused.err, "kolvar-cli: This sync would remove many items: 30 (30 bytes), more than half of the 30 items in the "
                           "larger folder. "
                           "Nothing was changed. Check that both folders are the right ones (a drive that did not mount "
                           "looks empty), preview the changes, then run again with --yes to go on.\n");
    // On a terminal the answer decides; no is the default.
    std::string asked;
    // The question is the warning with the prompt appended; answering no ends with exitCannotStart
    // and changes nothing.
    CliRun declined = sync({}, [&](const std::string& question) {
        asked = question;
        return false;
    });
    EXPECT_EQ(declined.status, exitCannotStart);
    EXPECT_EQ(asked, "This sync would remove many items: 30 (30 bytes), more than half of the 30 items in the larger folder. "
                     "Go on? [y/N] ");
    EXPECT_EQ(declined.err, "kolvar-cli: nothing was changed\n");
    EXPECT_EQ(f.right.listing(), before);

    // A yes removes all thirty files.
    CliRun agreed = sync({}, [](const std::string&) { return true; });
    EXPECT_EQ(agreed.status, exitDone) << agreed.err;
    EXPECT_TRUE(f.right.listing().empty());

    // The right is filled again, then --yes goes on with no AskUser at all.
    for (int i = 0; i < 30; ++i) f.right.write("photo" + std::to_string(i) + ".jpg", "x");
    CliRun yes = sync({"--yes"}, {});
    EXPECT_EQ(yes.status, exitDone) << yes.err;
    EXPECT_TRUE(f.right.listing().empty());
}

// A backup of nested folders against an empty source: the plan lists three
// folders, and the guard counts the 39 items in them.
TEST(Cli, AnEmptySourceOverNestedFoldersIsRefusedWithoutATerminal)
{
    Folders f;
    writeNestedBackup(f.right);
    const auto before = f.right.listing();
    // A default mirror sync, with no --no-trash: refused, nothing printed to standard output and
    // nothing moved.
    CliRun refused = runCli({"sync", f.left.path(), f.right.path()});
    EXPECT_EQ(refused.status, exitCannotStart);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kolvar-cli: This sync would remove many items: 39 (36.0 kB), more than half of the 39 items in the "
                           "larger folder. Nothing was changed. Check that both folders are the right ones (a drive that "
                           "did not mount looks empty), preview the changes, then run again with --yes to go on.\n");
    EXPECT_EQ(f.right.listing(), before);
    // The refused run put nothing in the Trash either.
    EXPECT_FALSE(std::filesystem::exists(f.data + "/Trash/files/2019"));

    std::string asked;
    std::ostringstream out, err;
    std::atomic<bool> cancelled{false};
    std::string error;
    // The same sync asked on a terminal, with the answer no.
    const int declined = runSync(*CliOptions::parse({"sync", f.left.path(), f.right.path()}, error), out, err, cancelled,
                                 false, [&](const std::string& question) {
                                     asked = question;
                                     return false;
                                 });
    EXPECT_EQ(declined, exitCannotStart);
    EXPECT_EQ(asked, "This sync would remove many items: 39 (36.0 kB), more than half of the 39 items in the larger folder. "
                     "Go on? [y/N] ");
    EXPECT_EQ(f.right.listing(), before);
}

// The preview says what the removals take away beside the number of lines
// that remove: in the summary line and in a "removing" object of the JSON.
TEST(Cli, PreviewCountsWhatRemovedFoldersHold)
{
    Folders f;
    writeNestedBackup(f.right);
    f.right.write("loose.txt", "12345");
    CliRun preview = runCli({"preview", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.status, exitDone);
    // Takes the last line: the search starts before the final newline and finds the one that ends
    // the line before.
    EXPECT_EQ(preview.out.substr(preview.out.rfind('\n', preview.out.size() - 2) + 1),
              "4 changes: 0 to add, 0 to update, 4 to remove (40 items, 36.0 kB), 0 conflicts; 0 bytes to copy\n");

    // Four changes are the three folders and loose.txt; they take away 40 items, 39 plus
    // loose.txt, and 36,005 bytes, 36,000 plus its 5.
    const auto json = nlohmann::json::parse(runCli({"preview", "--json", f.left.path(), f.right.path()}).out);
    EXPECT_EQ(json["counts"]["remove"], 4);
    EXPECT_EQ(json["removing"], nlohmann::json({{"items", 40}, {"bytes", 36'005}}));
}

TEST(Cli, TwoWayKeepsItsBaselineInTheSupportFolder)
{
    Folders f;
    f.left.write("a.txt", "a");
    f.right.write("b.txt", "b");
    // The mode is spelled twoWay here and two-way elsewhere, and both runs succeed.
    EXPECT_EQ(runCli({"sync", "--mode", "twoWay", f.left.path(), f.right.path()}).status, exitDone);
    // With no --baseline, the path is made from the two folders and lies under the data home.
    const std::string baseline = defaultBaselinePath(f.left.path(), f.right.path());
    EXPECT_TRUE(baseline.starts_with(f.data + "/Kolvar/baselines/"));
    EXPECT_TRUE(std::filesystem::exists(baseline));
    // After the sync both sides hold a.txt and b.txt; the baseline knows a.txt was on the right,
    // so its removal there is planned as a removal on the left rather than a copy back.
    std::filesystem::remove(f.right / "a.txt");
    CliRun preview = runCli({"preview", "--mode", "twoWay", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.out.substr(0, preview.out.find('\n')), "remove   left   a.txt");
}

TEST(CliOutput, UnlistedFoldersShowInTextAndJson)
{
    // Two and one items on the sides and no removals.
    SyncPlan plan = removalPlan(0, 2, 1);
    plan.changes.push_back(Change{Change::Kind::add, "a.txt", Side::right, false, 3});
    plan.unlisted.push_back({Side::left, "Private", "Permission denied"});
    // An unlisted folder gets its own line and a note in the summary that nothing below it is
    // changed.
    EXPECT_EQ(planText(plan), "add      right  a.txt  3 bytes\n"
                              "unlisted left   Private/  Permission denied\n"
                              "1 change: 1 to add, 0 to update, 0 to remove, 0 conflicts; 3 bytes to copy; 1 folder "
                              "could not be listed, nothing below it is changed\n");
    EXPECT_NE(planJson(plan).find(R"("unlisted":[{"side":"left","path":"Private","message":"Permission denied"}])"),
              std::string::npos)
        << planJson(plan);
}

// Items a side's drive cannot hold are listed apart in the preview, named
// as left out after a run that otherwise succeeded, and carried in the JSON
// with their bytes (a control character and a name that is not UTF-8).
TEST(CliOutput, ItemsADriveCannotHoldAreListedAsLeftOut)
{
    SyncPlan plan = removalPlan(0, 2, 1);
    plan.changes.push_back(Change{Change::Kind::add, "Name.txt", Side::right, false, 3});
    // Each entry gives the side, the path, the drive's kind of file system, the reason and its
    // detail.
    plan.unstorable = {
        {Side::right, "a:b.txt", FileSystemKind::exfat, UnstorableReason::reservedCharacter, ":"},
        {Side::right, "bell\x07", FileSystemKind::fat, UnstorableReason::controlCharacter, "\x07"},
        {Side::right, "name.txt", FileSystemKind::exfat, UnstorableReason::caseTwin, "Name.txt"},
        {Side::left, "caf\xe9", FileSystemKind::exfat, UnstorableReason::notUtf8, ""},
    };
    // Names are escaped for the terminal as displayPath does; a case twin's detail is the name it
    // clashes with, which is also being added.
    EXPECT_EQ(planText(plan), "add      right  Name.txt  3 bytes\n"
                              "left out right  a:b.txt  can't be stored on exFAT: ':'\n"
                              "left out right  bell\\x07  can't be stored on FAT: control character 0x07\n"
                              "left out right  name.txt  can't be stored on exFAT: differs only in case from “Name.txt”\n"
                              "left out left   caf\\xE9  can't be stored on exFAT: not UTF-8\n"
                              "1 change: 1 to add, 0 to update, 0 to remove, 0 conflicts; 3 bytes to copy; 4 items left "
                              "out: a drive cannot hold their names\n");
    // One left-out item takes the singular.
    plan.unstorable.resize(1);
    EXPECT_NE(planText(plan).find("; 1 item left out: a drive"), std::string::npos) << planText(plan);
    plan.unstorable.push_back({Side::right, "bell\x07", FileSystemKind::fat, UnstorableReason::controlCharacter, "\x07"});
    const std::string listed =
        R"("leftOut":[{"side":"right","path":"a:b.txt","fileSystem":"exFAT","reason":"reservedCharacter","detail":":",)"
        R"("message":"can't be stored on exFAT: ':'"},)"
        R"({"side":"right","path":"bell\u0007","fileSystem":"FAT","reason":"controlCharacter","detail":"\u0007",)"
        R"("message":"can't be stored on FAT: control character 0x07"}])";
    EXPECT_NE(planJson(plan).find(listed), std::string::npos) << planJson(plan);

    SyncOutcome outcome;
    outcome.added = 1;
    // After a run the left-out items follow the counts, one line each.
    EXPECT_EQ(outcomeText(outcome, {}, std::nullopt, plan.unstorable),
              "Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 0 bytes copied\n"
              "left out: a:b.txt: can't be stored on exFAT: ':'\n"
              "left out: bell\\x07: can't be stored on FAT: control character 0x07\n");
    EXPECT_NE(outcomeJson(outcome, {}, std::nullopt, plan.unstorable).find(listed), std::string::npos);
}

TEST(CliOutput, EscapesNamesForTerminalAndJson)
{
    // A byte outside UTF-8 prints as \x and two upper-case hex digits, newline and backslash are
    // escaped too, and valid UTF-8 such as résumé stays as it is.
    EXPECT_EQ(displayPath("caf\xe9/new\nline\\"), "caf\\xE9/new\\nline\\\\");
    EXPECT_EQ(displayPath("résumé"), "résumé");
    EXPECT_EQ(jsonString("caf\xe9 \"q\"\n"), "\"caf\\udce9 \\\"q\\\"\\n\"");
    // Each byte outside UTF-8 becomes its own escape; valid text stays as it is.
    EXPECT_EQ(jsonString("\xff\x80é写\x01"), "\"\\udcff\\udc80é写\\u0001\"");
    EXPECT_EQ(dumpJson({{"path", jsonText("a\xe9")}}), "{\"path\":\"a\\udce9\"}\n");
    // Whole bytes below 1000, then one decimal with 1000-based units: 1234 gives 1.2 kB, and
    // 999,960 rounds to 1.0 MB rather than 1000.0 kB.
    EXPECT_EQ(formatBytes(0), "0 bytes");
    EXPECT_EQ(formatBytes(999), "999 bytes");
    EXPECT_EQ(formatBytes(1234), "1.2 kB");
    EXPECT_EQ(formatBytes(999'960), "1.0 MB");
    EXPECT_EQ(formatBytes(827'000'000), "827.0 MB");

    // A long path is cut at the start of a character, never inside one.
    std::string path;
    // Each "é写" is two characters of 2 and 3 bytes, so widths 40 to 49 would fall at different
    // byte positions and some would split a character.
    for (int i = 0; i < 20; ++i) path += "é写";
    for (int width = 40; width < 50; ++width) {
        const std::string line = progressLine({1, 2, 50, 100, path}, width);
        EXPECT_TRUE(paths::isValidUtf8(line)) << width;
        // An ellipsis at every width means the path is always shortened.
        EXPECT_NE(line.find("…"), std::string::npos);
    }
}

// Links and special files are never synced; the preview and the sync say how
// many were passed over, and the JSON names each, its bytes recoverable.
TEST(Cli, LinksAndSpecialFilesPassedOverAreCountedAndListed)
{
    Folders f;
    f.left.write("a.txt", "hello");
    // A link whose name holds a byte outside UTF-8 on the left and a named pipe on the right: one
    // item of each kind the scan passes over.
    ASSERT_EQ(::symlink("a.txt", (f.left.path() + "/l\xe9nk").c_str()), 0);
    ASSERT_EQ(::mkfifo((f.right.path() + "/pipe").c_str(), 0600), 0);
    const std::string listed =
        R"("passedOver":[{"side":"left","path":"l\udce9nk","kind":"symbolicLink"},)"
        R"({"side":"right","path":"pipe","kind":"specialFile"}])";

    CliRun preview = runCli({"preview", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.out, "add      right  a.txt  5 bytes\n"
                           "1 change: 1 to add, 0 to update, 0 to remove, 0 conflicts; 5 bytes to copy; "
                           "2 links and special files passed over\n");
    CliRun json = runCli({"preview", "--json", f.left.path(), f.right.path()});
    EXPECT_NE(json.out.find(listed), std::string::npos) << json.out;

    // The sync copies only a.txt, yet still ends with exitDone and counts the two passed over.
    CliRun sync = runCli({"sync", f.left.path(), f.right.path()});
    EXPECT_EQ(sync.status, exitDone);
    EXPECT_EQ(sync.out, "Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 5 bytes copied · "
                        "2 links and special files passed over\n");
    CliRun syncJson = runCli({"sync", "--json", f.left.path(), f.right.path()});
    EXPECT_NE(syncJson.out.find(listed), std::string::npos) << syncJson.out;
}

// A destination that does not exist yet: refused with the way to make it
// when the folder it would be in exists, made by --mkdir, and never made
// where that folder is missing too (the drive is not connected) or where a
// two-way baseline says the folder was synced before.
TEST(Cli, AMissingDestinationIsMadeOnlyWithMkdirAndOnlyInAFolderThatExists)
{
    Folders f;
    f.left.write("Docs/a.txt", "hello");
    // `parent` holds the destinations; HOME points at it so messages print them as ~/...
    test::TempFolder parent;
    const std::string fresh = parent / "Backup";
    const std::string unplugged = parent / "Drive/Backup";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", parent.path().c_str(), 1);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string err;  // the start of what is said on standard error
        bool made;
    };
    // The cases run in order on the same folders; only the last makes Backup, so every earlier one
    // finds it missing.
    const std::vector<Case> cases{
        {"without --mkdir: refused, with the way on", {"sync", f.left.path(), fresh}, exitCannotStart,
         "kolvar-cli: Can't find ~/Backup. Is the drive connected? If it is a new folder, add --mkdir to make it.\n",
         false},
        {"its parent missing: refused without a word of --mkdir", {"sync", f.left.path(), unplugged}, exitCannotStart,
         "kolvar-cli: Can't find ~/Drive/Backup. Is the drive connected?\n", false},
        {"--mkdir with its parent missing: refused, nothing made", {"sync", "--mkdir", f.left.path(), unplugged},
         exitCannotStart, "kolvar-cli: Can't find ~/Drive/Backup nor the folder it would be made in.", false},
        {"--mkdir inside the source: refused, nothing made", {"sync", "--mkdir", f.left.path(), f.left / "Backup"},
         exitCannotStart, "kolvar-cli: One folder is inside the other.", false},
        {"preview --mkdir: planned as empty, nothing made", {"preview", "--mkdir", f.left.path(), fresh}, exitDone,
         "kolvar-cli: ~/Backup does not exist yet: planned as an empty folder, which sync --mkdir makes\n", false},
        {"sync --mkdir: made and said", {"sync", "--mkdir", f.left.path(), fresh}, exitDone, "kolvar-cli: made ~/Backup\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        // The last argument is the destination, and it must exist only where the case made it.
        EXPECT_EQ(std::filesystem::exists(c.arguments.back()), c.made);
        // No case may make the missing parent or a folder inside the source.
        EXPECT_FALSE(std::filesystem::exists(parent / "Drive"));
        EXPECT_FALSE(std::filesystem::exists(f.left / "Backup"));
        if (c.arguments.front() == "preview") {
            EXPECT_EQ(run.out, "add      right  Docs/\nadd      right  Docs/a.txt  5 bytes\n"
                               "2 changes: 2 to add, 0 to update, 0 to remove, 0 conflicts; 5 bytes to copy\n");
        }
    }
    // The folder made by --mkdir received the synced file.
    EXPECT_EQ(parent.read("Backup/Docs/a.txt"), "hello");

    // A two-way RIGHT that was synced before and is gone now is a drive
    // that did not mount, not a new folder: --mkdir leaves it alone.
    const std::string twoWay = parent / "TwoWay";
    // The first two-way sync with --mkdir makes TwoWay and records the pair, which the message
    // below names.
    ASSERT_EQ(runCli({"sync", "--mode", "two-way", "--mkdir", f.left.path(), twoWay}).status, exitDone);
    std::filesystem::remove_all(twoWay);
    // The folder is gone now while the record of the earlier sync remains, so the run refuses
    // rather than making it again.
    const CliRun again = runCli({"sync", "--mode", "two-way", "--mkdir", f.left.path(), twoWay});
    EXPECT_EQ(again.status, exitCannotStart);
    EXPECT_TRUE(again.err.starts_with("kolvar-cli: Can't find ~/TwoWay, which was synced with")) << again.err;
    EXPECT_FALSE(std::filesystem::exists(twoWay));
    EXPECT_EQ(f.left.listing(), (std::set<std::string>{"Docs", "Docs/a.txt"}));

    // The empty folder a preview plans against is never one inside LEFT,
    // which the scan of LEFT would meet.
    f.left.makeFolder("tmp");
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    // TMPDIR points inside LEFT for this one run, then goes back to its saved value, or is unset
    // if there was none.
    setenv("TMPDIR", (f.left / "tmp").c_str(), 1);
    const CliRun inside = runCli({"preview", "--mkdir", f.left.path(), parent / "Other"});
    tmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(inside.status, exitCannotStart);
    EXPECT_EQ(inside.err, "kolvar-cli: ~/Other does not exist yet, and no empty folder outside " +
                              displayPath(paths::abbreviateHome(f.left.path())) +
                              " could stand in for it; sync --mkdir makes it\n");
    EXPECT_TRUE(f.left.listing().contains("tmp"));
    // Three items, Docs, Docs/a.txt and tmp: the refused preview left nothing new in LEFT.
    EXPECT_EQ(f.left.listing().size(), 3u);
    setenv("HOME", home.c_str(), 1);
}

// A made destination is never open to more people than the source.
TEST(Cli, AFolderMadeByMkdirTakesTheSourcesPermissions)
{
    Folders f;
    ::chmod(f.left.path().c_str(), 0700);
    test::TempFolder parent;
    ASSERT_EQ(runCli({"sync", "--mkdir", f.left.path(), parent / "Backup"}).status, exitDone);
    struct stat made{};
    ASSERT_EQ(::stat((parent / "Backup").c_str(), &made), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

// With --json, a command that does not run still prints one document: a
// script reads why from it.
TEST(Cli, RefusalsWithJsonPrintADocument)
{
    Folders f;
    writeNestedBackup(f.right);
    // Parses standard output as one JSON document of format 1 and returns its error object.
    const auto errorOf = [](const CliRun& run) {
        const auto document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["format"], 1);
        return document["error"];
    };
    const CliRun removals = runCli({"sync", "--json", f.left.path(), f.right.path()});
    EXPECT_EQ(removals.status, exitCannotStart);
    const auto refused = errorOf(removals);
    EXPECT_EQ(refused["kind"], "removalsRefused");
    EXPECT_TRUE(refused["message"].get<std::string>().starts_with("This sync would remove many items: 39")) << refused;
    // The error carries the same removal totals as the guard's message.
    EXPECT_EQ(refused["removing"]["items"], 39);

    struct Case {
        std::vector<std::string> arguments;
        const char* kind;
    };
    // A missing left folder for sync and preview, a right folder inside the left, and --mkdir
    // where the parent is missing too.
    const std::vector<Case> cases{
        {{"sync", "--json", f.left / "gone", f.right.path()}, "folderMissing"},
        {{"preview", "--json", f.left / "gone", f.right.path()}, "folderMissing"},
        {{"sync", "--json", f.right.path(), f.right / "2019"}, "nested"},
        {{"sync", "--json", "--mkdir", f.left.path(), f.right / "gone/deeper"}, "folderMissing"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, exitCannotStart) << c.arguments.back();
        EXPECT_EQ(errorOf(run)["kind"], c.kind) << run.out;
        // Standard error repeats the JSON message after the program's prefix.
        EXPECT_EQ("kolvar-cli: " + errorOf(run)["message"].get<std::string>() + "\n", run.err);
    }
}

// "Removed" after a sync counts what the removals took away, not the lines
// of the plan: three folders removed are the 39 items they held.
TEST(Cli, RemovedCountsTheItemsRemovedFoldersHeld)
{
    Folders f;
    writeNestedBackup(f.right);
    f.left.write("keep.txt", "k");
    // --yes gets past the guard; the plan removes three folders, and the summary counts the 39
    // items in them.
    const CliRun text = runCli({"sync", "--yes", "--no-trash", f.left.path(), f.right.path()});
    EXPECT_EQ(text.status, exitDone) << text.err;
    EXPECT_EQ(text.out, "Added 1 · Updated 0 · Removed 39 · Conflicts 0 · 1 byte copied\n");

    // The backup is written again, so the JSON run removes the same three folders.
    writeNestedBackup(f.right);
    const CliRun json = runCli({"sync", "--yes", "--no-trash", "--json", f.left.path(), f.right.path()});
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["removed"], 3);
    EXPECT_EQ(document["removedItems"], 39);
}

// Counts the removals that failed or were left alone out, and those a run
// that stopped did not reach.
TEST(CliOutput, RemovedItemsCountOnlyRemovalsThatWereMade)
{
    SyncPlan plan;
    // A holds x and B, B holds y, C holds z; b and d are files.
    plan.rightTree = {{"A", FileEntry{0, {}, true}}, {"A/x", FileEntry{1, {}, false}}, {"A/B", FileEntry{0, {}, true}},
                      {"A/B/y", FileEntry{1, {}, false}}, {"b", FileEntry{1, {}, false}}, {"C", FileEntry{0, {}, true}},
                      {"C/z", FileEntry{1, {}, false}}, {"d", FileEntry{1, {}, false}}};
    plan.changes = {Change{Change::Kind::remove, "A", Side::right, true}, Change{Change::Kind::remove, "b"},
                    Change{Change::Kind::add, "n"}, Change{Change::Kind::remove, "C", Side::right, true},
                    Change{Change::Kind::remove, "d"}};
    const std::vector<std::size_t> perRemoval = itemsPerRemoval(plan);
    // One count per change, in plan order: A with x, B and y is 4, b is 1, the add is 0, C with z
    // is 2, d is 1.
    EXPECT_EQ(perRemoval, (std::vector<std::size_t>{4, 1, 0, 2, 1}));
    struct Case {
        const char* name;
        SyncOutcome outcome;
        std::size_t removed;
    };
    SyncOutcome failed;
    failed.failures = {{"C", "Permission denied"}};
    SyncOutcome leftAlone;
    leftAlone.skipped = {{"A", "changed since the preview"}};
    SyncOutcome stopped;
    stopped.notReached = 2;
    // A failure and a skip name the folder by path; `stopped` leaves the last two changes of the
    // plan, C and d, unreached.
    const std::vector<Case> cases{
        {"all made", {}, 9}, {"a failed folder", failed, 6}, {"a folder left alone", leftAlone, 4}, {"stopped", stopped, 5}};
    // Every removal made: what the plan said they take away, which counts
    // what the trees do not hold too (a link in a removed folder, here).
    const std::size_t planned = 9;
    // All made gives the planned 9; otherwise the counts of the removals made are summed: without
    // C 4+1+1 = 6, without A 1+2+1 = 4, without C and d 4+1 = 5.
    for (const Case& c : cases) EXPECT_EQ(removedItems(plan.changes, perRemoval, c.outcome, planned), c.removed) << c.name;
}

// Counted texts take the singular for one.
TEST(CliOutput, CountedTextsHaveRealPluralForms)
{
    SyncOutcome outcome;
    outcome.keptWithoutTrash = 1;
    // Items kept without a Trash add a note line after the summary.
    EXPECT_EQ(outcomeText(outcome),
              "Added 0 · Updated 0 · Removed 0 · Conflicts 0 · 0 bytes copied\n"
              "note: 1 removed item was kept in .kolvar-removed, because this drive has no Trash\n");
    outcome.keptWithoutTrash = 2;
    EXPECT_NE(outcomeText(outcome).find("note: 2 removed items were kept"), std::string::npos);
    SkippedItem link{Side::left, "l", SkippedItem::Kind::symbolicLink};
    // The second argument is the passed-over items; one takes the singular form.
    EXPECT_EQ(outcomeText({}, {link}), "Added 0 · Updated 0 · Removed 0 · Conflicts 0 · 0 bytes copied · "
                                       "1 link or special file passed over\n");
    const struct {
        std::int64_t bytes;
        const char* text;
    } sizes[]{{0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {999, "999 bytes"}, {1000, "1.0 kB"}};
    for (const auto& size : sizes) EXPECT_EQ(formatBytes(size.bytes), size.text);
    SyncPlan plan;
    plan.changes = {Change{Change::Kind::conflict, "a", Side::right, false, 1, Change::Winning::newer}};
    // A lone conflict: "1 conflict" and "1 byte to copy", both singular.
    EXPECT_EQ(planText(plan).substr(planText(plan).find('\n') + 1),
              "1 change: 0 to add, 0 to update, 0 to remove, 1 conflict; 1 byte to copy\n");
}

// A two-way preview says which copy of each conflict wins and why, in text
// and JSON; one sync leaves the pair even, with the kept copy on both sides.
TEST(Cli, ConflictsSayWhichCopyWinsAndOneSyncLeavesThePairEven)
{
    Folders f;
    test::TempFolder support;
    const std::string baseline = support / "pair.json";
    // The same contents and an old time on both sides; the first sync records them as the state
    // both sides later changed from.
    f.left.write("Notes.md", "base", 1'600'000'000);
    f.right.write("Notes.md", "base", 1'600'000'000);
    f.left.write("Same.md", "base", 1'600'000'000);
    f.right.write("Same.md", "base", 1'600'000'000);
    const std::vector<std::string> twoWay{"--mode", "two-way", "--baseline", baseline, f.left.path(), f.right.path()};
    const auto command = [&](std::vector<std::string> head) {
        head.insert(head.end(), twoWay.begin(), twoWay.end());
        return head;
    };
    ASSERT_EQ(runCli(command({"sync"})).status, exitDone);
    // Both sides change both files. Notes.md: the right's copy is later (…200 against …100) and
    // wins, and its 11 bytes are copied to the left. Same.md: equal times, and the left copy wins,
    // its 4 bytes going right: 15 bytes in all.
    f.left.write("Notes.md", "left edit", 1'600'000'100);
    f.right.write("Notes.md", "right edit!", 1'600'000'200);
    f.left.write("Same.md", "left", 1'600'000'300);
    f.right.write("Same.md", "right", 1'600'000'300);

    const CliRun preview = runCli(command({"preview"}));
    EXPECT_EQ(preview.out,
              "conflict left   Notes.md  11 bytes  the right copy wins (newer); the left copy is kept as a conflict copy\n"
              "conflict right  Same.md  4 bytes  the left copy wins (same time); the right copy is kept as a conflict copy\n"
              "2 changes: 0 to add, 0 to update, 0 to remove, 2 conflicts; 15 bytes to copy\n");
    const auto json = nlohmann::json::parse(runCli(command({"preview", "--json"})).out);
    EXPECT_EQ(json["changes"][0]["wins"], "right");
    EXPECT_EQ(json["changes"][0]["winning"], "newer");
    EXPECT_EQ(json["changes"][1]["wins"], "left");
    EXPECT_EQ(json["changes"][1]["winning"], "sameTime");

    const CliRun sync = runCli(command({"sync"}));
    EXPECT_EQ(sync.status, exitDone) << sync.err;
    EXPECT_TRUE(sync.out.starts_with("Added 0 · Updated 0 · Removed 0 · Conflicts 2 · ")) << sync.out;
    // Each side ends with the two files and two conflict copies: four items under the same names.
    EXPECT_EQ(f.left.listing(), f.right.listing());
    EXPECT_EQ(f.left.listing().size(), 4u);
    // A third run has nothing left to do.
    EXPECT_EQ(runCli(command({"preview"})).out, "0 changes: 0 to add, 0 to update, 0 to remove, 0 conflicts; 0 bytes to copy\n");
}

namespace {

std::string packagingFile(const std::string& relative)
{
    // KOLVAR_PACKAGING_DIR names the packaging folder; a file that cannot be opened reads as
    // empty.
    std::ifstream file(std::string(KOLVAR_PACKAGING_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every "--word" in `text`.
std::set<std::string> longOptionsIn(const std::string& text)
{
    std::set<std::string> found;
    // Group 2 is the option. A line start or a character that is neither a dash nor a word
    // character must come before it, so "a--b" does not count, and it must end in a letter, so
    // "--no-trash-" gives "--no-trash".
    static const std::regex option(R"((^|[^-\w])(--[a-z][a-z-]*[a-z]))");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator(); ++match)
        found.insert((*match)[2]);
    return found;
}

// The words offered by the first compgen -W "…" on the line of `branch`
// in the bash completion.
std::set<std::string> bashOffers(const std::string& bash, const std::string& branch)
{
    std::istringstream lines(bash);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(branch);
        // The branch must be the first text on its line after spaces, so a mention later in a line
        // is not taken.
        if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
        std::smatch words;
        // A line of the branch without compgen -W is passed over; the first one that has it gives
        // the answer.
        if (!std::regex_search(line, words, std::regex(R"re(compgen -W "([^"]*)")re"))) continue;
        std::string list = words[1];
        // Variables of the script stand for their lists.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"$commands", "preview sync pairs daemon help"},
                                          {"$pair_commands", "add set remove show"}}) {
            // Only the first use of each variable is replaced.
            if (auto found = list.find(name); found != std::string::npos) list.replace(found, name.size(), value);
        }
        std::istringstream split(list);
        return {std::istream_iterator<std::string>(split), std::istream_iterator<std::string>()};
    }
    // Empty when no such line exists.
    return {};
}

}  // namespace

// The man page and the bash, zsh and fish completions name every command
// and long option that help shows, and no option that help does not.
TEST(CliUsage, ManPageAndCompletionsSayWhatHelpSays)
{
    const std::string man = packagingFile("man/kolvar-cli.1");
    std::string manText = man;
    // The man page writes a dash as "\-"; turning each back into "-" lets options be found as help
    // spells them.
    for (std::size_t at; (at = manText.find("\\-")) != std::string::npos;) manText.replace(at, 2, "-");
    const std::string bash = packagingFile("completions/kolvar-cli.bash");
    const std::string zsh = packagingFile("completions/_kolvar-cli");
    // fish names a long option "-l mode" in its complete lines.
    const std::string fish = std::regex_replace(packagingFile("completions/kolvar-cli.fish"),
                                                std::regex(R"((^complete .*) -l ([a-z]))", std::regex::multiline), "$1 --$2");
    // A file that cannot be read is empty; stopping here avoids a run of misleading failures
    // below.
    ASSERT_FALSE(man.empty() || bash.empty() || zsh.empty() || fish.empty());
    const std::vector<std::pair<std::string, const std::string*>> shells{{"bash", &bash}, {"zsh", &zsh}, {"fish", &fish}};

    // --help is known without being looked for in the pages, since every command takes it.
    std::set<std::string> known{"--help"};
    for (const CommandUsage& usage : commandUsages()) {
        SCOPED_TRACE("command '" + usage.path + "'");
        if (!usage.path.empty()) {
            EXPECT_NE(manText.find(".B kolvar-cli " + usage.path), std::string::npos) << "not in the man page's synopsis";
            // Only the last word of a command is sought in the completions: "pairs add" as "add".
            const std::string word = usage.path.substr(usage.path.rfind(' ') + 1);
            for (const auto& [shell, text] : shells)
                EXPECT_NE(text->find(word), std::string::npos) << "not in the " << shell << " completion";
        }
        for (const std::string& option : usage.options) {
            known.insert(option);
            if (option == "--help") continue;
            EXPECT_NE(manText.find(option), std::string::npos) << option << " is not in the man page";
            for (const auto& [shell, text] : shells)
                EXPECT_TRUE(longOptionsIn(*text).contains(option)) << option << " is not in the " << shell << " completion";
        }
    }
    // The reverse check: no completion offers an option help does not know.
    for (const auto& [shell, text] : shells) {
        for (const std::string& option : longOptionsIn(*text))
            EXPECT_TRUE(known.contains(option)) << shell << " offers " << option << ", which help does not know";
    }

    // After "help", bash offers the commands help takes: the top-level ones,
    // and after "help pairs" the pairs commands.
    std::set<std::string> topLevel, pairCommands;
    for (const CommandUsage& usage : commandUsages()) {
        if (usage.path.empty()) continue;
        if (usage.path.find(' ') == std::string::npos) topLevel.insert(usage.path);
        else if (usage.path.starts_with("pairs ")) pairCommands.insert(usage.path.substr(6));
    }
    // Starts the search at the "help)" case of the bash script, so bashOffers finds the branches
    // inside it rather than the same words earlier.
    const auto cut = [&](const std::string& from) { return bash.substr(bash.find(from)); };
    // The "" branch, with no word after help yet, offers the top-level commands; the pairs branch
    // offers the words after "pairs ".
    EXPECT_EQ(bashOffers(cut("        help)"), "\"\")"), topLevel);
    EXPECT_EQ(bashOffers(cut("        help)"), "pairs)"), pairCommands);
}

// A baseline given to a mode that keeps none is said to be unused, not
// silently ignored.
TEST(Cli, ABaselineOutsideTwoWayIsSaidToBeUnused)
{
    Folders f;
    test::TempFolder support;
    const std::string baseline = support / "pair.json";
    for (const char* mode : {"mirror", "update"}) {
        for (const char* command : {"preview", "sync"}) {
            // Every mode and command must succeed and print the note on standard error.
            const CliRun run = runCli({command, "--mode", mode, "--baseline", baseline, f.left.path(), f.right.path()});
            EXPECT_EQ(run.status, exitDone);
            EXPECT_EQ(run.err, std::string("kolvar-cli: note: --baseline is not used: ") + mode +
                                   " mode keeps no baseline (only twoWay does)\n");
        }
    }
    // Two-way uses the baseline: no note, and the file exists afterwards.
    EXPECT_EQ(runCli({"sync", "--mode", "two-way", "--baseline", baseline, f.left.path(), f.right.path()}).err, "");
    EXPECT_TRUE(std::filesystem::exists(baseline));
}
