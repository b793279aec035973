#include <gtest/gtest.h>

#include <filesystem>

#include <sstream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "FileSystem/Paths.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::cli;

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun runCli(std::vector<std::string> arguments)
{
    std::string error;
    auto options = CliOptions::parse(arguments, error);
    if (!options) return {exitCannotStart, "", error};
    std::ostringstream out, err;
    std::atomic<bool> cancelled{false};
    int status = options->command == "preview" ? runPreview(*options, out, err) : runSync(*options, out, err, cancelled, false);
    return {status, out.str(), err.str()};
}

struct Folders {
    test::TempFolder left, right;
    std::string data = test::dataHome();
};

}  // namespace

TEST(CliOptions, ParsesAndRejects)
{
    std::string error;
    auto options = CliOptions::parse({"sync", "--mode", "twoWay", "--exclude", "*.tmp", "--json", "--delete", "L", "R"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->mode, SyncMode::twoWay);
    EXPECT_TRUE(options->json);
    EXPECT_TRUE(options->deleteAtOnce);
    EXPECT_EQ(options->patterns().size(), 8u);
    EXPECT_EQ(options->patterns().back(), "*.tmp");
    EXPECT_EQ(CliOptions::parse({"preview", "--no-default-excludes", "--", "-L", "R"}, error)->patterns().size(), 0u);
    EXPECT_EQ(CliOptions::parse({"preview", "--no-default-excludes", "--", "-L", "R"}, error)->left, "-L");

    EXPECT_FALSE(options->usesStore());

    // The stored-pair commands take no folders and none of their options.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"pairs", "--json"}, {"daemon"}, {"sync", "--json", "--pair", "Photos"}}) {
        auto stored = CliOptions::parse(arguments, error);
        ASSERT_TRUE(stored) << arguments[0] << ": " << error;
        EXPECT_TRUE(stored->usesStore()) << arguments[0];
    }
    EXPECT_EQ(CliOptions::parse({"sync", "--pair", "-odd name"}, error)->pair, "-odd name");

    const std::vector<std::vector<std::string>> bad{
        {}, {"copy", "L", "R"}, {"sync", "L"}, {"sync", "L", "R", "X"}, {"sync", "--mode", "both", "L", "R"}, {"sync", "--exclude"}, {"sync", "--fast", "L", "R"},
        {"pairs", "L"}, {"daemon", "--mode", "update"}, {"sync", "--pair"}, {"sync", "--pair", "P", "L", "R"},
        {"sync", "--pair", "P", "--delete"}, {"preview", "--pair", "P"},
    };
    for (const auto& arguments : bad) {
        error.clear();
        EXPECT_FALSE(CliOptions::parse(arguments, error)) << testing::PrintToString(arguments);
        EXPECT_FALSE(error.empty()) << testing::PrintToString(arguments);
    }
    CliOptions::parse({"sync", "--pair", "P", "--exclude", "*.tmp"}, error);
    EXPECT_EQ(error, "--exclude does not go with --pair: stored pairs sync with their own settings");
}

TEST(Cli, PreviewThenSyncMirror)
{
    Folders f;
    f.left.write("Docs/a.txt", "hello");
    f.right.write("cli-extra.txt", "x");
    CliRun preview = runCli({"preview", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.status, exitDone);
    EXPECT_EQ(preview.out,
              "remove   right  cli-extra.txt\n"
              "add      right  Docs/\n"
              "add      right  Docs/a.txt  5 bytes\n"
              "3 changes: 2 to add, 0 to update, 1 to remove, 0 conflicts; 5 bytes to copy\n");

    CliRun json = runCli({"preview", "--json", f.left.path(), f.right.path()});
    EXPECT_EQ(json.out,
              R"({"changes":[{"kind":"remove","path":"cli-extra.txt","target":"right","isDirectory":false,"bytes":0},)"
              R"({"kind":"add","path":"Docs","target":"right","isDirectory":true,"bytes":0},)"
              R"({"kind":"add","path":"Docs/a.txt","target":"right","isDirectory":false,"bytes":5}],"leftEntries":2,"rightEntries":1})"
              "\n");

    CliRun sync = runCli({"sync", "--json", f.left.path(), f.right.path()});
    EXPECT_EQ(sync.status, exitDone);
    EXPECT_EQ(sync.out, "{\"added\":2,\"updated\":0,\"removed\":1,\"conflicts\":0,\"bytes\":5,\"failures\":[]}\n");
    EXPECT_EQ(f.right.listing(), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    EXPECT_TRUE(std::filesystem::exists(f.data + "/Trash/files/cli-extra.txt"));  // to the Trash unless --delete
}

TEST(Cli, CannotStartGivesStatusTwoAndTheMessage)
{
    Folders f;
    f.left.makeFolder("inner");
    CliRun nested = runCli({"sync", f.left.path(), f.left / "inner"});
    EXPECT_EQ(nested.status, exitCannotStart);
    EXPECT_EQ(nested.err, "kolvar-cli: One folder is inside the other. Pick two separate folders.\n");
    CliRun missing = runCli({"preview", f.left / "gone", f.right.path()});
    EXPECT_EQ(missing.status, exitCannotStart);
    EXPECT_NE(missing.err.find("Is the drive connected?"), std::string::npos);
}

TEST(Cli, TwoWayKeepsItsBaselineInTheSupportFolder)
{
    Folders f;
    f.left.write("a.txt", "a");
    f.right.write("b.txt", "b");
    EXPECT_EQ(runCli({"sync", "--mode", "twoWay", f.left.path(), f.right.path()}).status, exitDone);
    const std::string baseline = defaultBaselinePath(f.left.path(), f.right.path());
    EXPECT_TRUE(baseline.starts_with(f.data + "/Kolvar/baselines/"));
    EXPECT_TRUE(std::filesystem::exists(baseline));
    std::filesystem::remove(f.right / "a.txt");
    CliRun preview = runCli({"preview", "--mode", "twoWay", f.left.path(), f.right.path()});
    EXPECT_EQ(preview.out.substr(0, preview.out.find('\n')), "remove   left   a.txt");
}

TEST(CliOutput, EscapesNamesForTerminalAndJson)
{
    EXPECT_EQ(displayPath("caf\xe9/new\nline\\"), "caf\\xE9/new\\nline\\\\");
    EXPECT_EQ(displayPath("résumé"), "résumé");
    EXPECT_EQ(jsonString("caf\xe9 \"q\"\n"), "\"caf\\udce9 \\\"q\\\"\\n\"");
    EXPECT_EQ(formatBytes(0), "0 bytes");
    EXPECT_EQ(formatBytes(999), "999 bytes");
    EXPECT_EQ(formatBytes(1234), "1.2 kB");
    EXPECT_EQ(formatBytes(999'960), "1.0 MB");
    EXPECT_EQ(formatBytes(827'000'000), "827.0 MB");

    // A long path is cut at the start of a character, never inside one.
    std::string path;
    for (int i = 0; i < 20; ++i) path += "é写";
    for (int width = 40; width < 50; ++width) {
        const std::string line = progressLine({1, 2, 50, 100, path}, width);
        EXPECT_TRUE(paths::isValidUtf8(line)) << width;
        EXPECT_NE(line.find("…"), std::string::npos);
    }
}
