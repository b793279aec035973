// Names the disk allows and text does not (bytes that are not UTF-8,
// newlines, names of 255 bytes, paths far past PATH_MAX, one folder of
// 20,000 files), synced by mirror and two-way, through kolvar-cli and the
// engine: every name arrives byte for byte, the two-way baseline keeps them
// all, and nothing is left to do afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// Builds `levels` nested folders, each named with `nameLength` copies of one letter, and ends in
// bottom.txt; deepPath('a', 40, 120) gives 40 × 121 bytes of folders plus 10 for "bottom.txt",
// 4,850 bytes in all.
std::string deepPath(char first, int levels, std::size_t nameLength)
{
    std::string path;
    // The letter steps through 20 values from `first`, so neighbouring levels have different
    // names; level 20 starts again at `first`.
    for (int level = 0; level < levels; ++level) path += std::string(nameLength, static_cast<char>(first + level % 20)) + "/";
    return path + "bottom.txt";
}

// Each unusual path with its contents.
std::map<std::string, std::string> unusualFiles()
{
    std::string longUtf8;
    // 127 two-byte é sequences make 254 bytes; the "x" added below brings the name to 255.
    for (int index = 0; index < 127; ++index) longUtf8 += "\xc3\xa9";
    // 251 + 4 bytes of ".txt" is 255, the longest single name the test expects the disk to take.
    const std::string longName = std::string(251, 'n') + ".txt";
    std::map<std::string, std::string> files{
        {"caf\xe9.txt", "Latin-1, not UTF-8"},
        {"Fol\xff\xfe" "der/inner\x80.bin", "bad bytes in a folder and a file"},
        {"50%\xff.txt", "the baseline's escape sign beside a bad byte"},
        {"%41 literal.txt", "the escape sign in a good name"},
        {"line\nbreak.txt", "a newline inside"},
        {"Sub/\n", "a newline alone"},
        {"trailing newline\n", "a newline at the end"},
        {"tab\there \"quoted\" back\\slash", "quotes and escapes"},
        {"\x7f\x01 control", "control bytes"},
        {"-leading dash", "an option's look"},
        {longName, "255 bytes"},
        {"Long/" + longName, "255 bytes in a folder"},
        {longUtf8 + "x", "255 bytes of UTF-8"},
        {deepPath('a', 40, 120), "4,850 bytes of path"},
        {deepPath('A', 22, 255), "5,620 bytes of path in names of 255 bytes"},
    };
    // Checks that the last component stays within 255 bytes; with no '/' rfind gives npos, and the
    // unsigned arithmetic wraps so the whole path is measured, e.g. "-leading dash" gives 13.
    for (const auto& [path, contents] : files) EXPECT_LE(path.size() - path.rfind('/') - 1, 255u) << path;
    // Confirms the deep path really runs past 4096 bytes.
    EXPECT_GT(deepPath('a', 40, 120).size(), 4096u);
    return files;
}

// manyName adds 100,000 so every name has six digits (f100000 to f119999), and sorting by name
// matches sorting by index.
constexpr int manyFiles = 20'000;
std::string manyName(int index) { return "Many/f" + std::to_string(100'000 + index); }

// TempFolder's clean-up cannot reach below PATH_MAX: take the deep trees
// away first.
struct DeepTrees {
    // The pair is held by reference: DeepTrees is declared after the pair, so it is destroyed
    // first and the folders still exist when it runs.
    const EnginePair& pair;
    ~DeepTrees()
    {
        for (const auto* side : {&pair.left, &pair.right})
            for (const auto& item : std::filesystem::directory_iterator(side->path())) {
                const std::string name = item.path().filename().string();
                // These prefixes are the top-level folders made by deepPath('a', ...) and
                // deepPath('A', ...), plus FromRight, which holds their two-way copies.
                if (name.starts_with("aaaaaaaaaa") || name.starts_with("AAAAAAAAAA") || name == "FromRight")
                    FileSystem::standard().removeTree({side->path(), name});
            }
    }
};

}  // namespace

TEST(UnusualNames, ArriveByteForByteThroughTheCommandLineAndTheEngine)
{
    const auto files = unusualFiles();
    // Runs four combinations: CLI or engine, each with mirror and two-way, each on fresh folders.
    for (const bool throughCli : {true, false}) {
        for (const SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            SCOPED_TRACE(std::string(throughCli ? "kolvar-cli, " : "engine, ") + std::string(toText(mode)));
            EnginePair pair;
            DeepTrees cleanUp{pair};
            for (const auto& [path, contents] : files) {
                writeBelow(pair.left.path(), path, contents, 1'700'000'000);
                // In two-way mode the right side holds the same names under FromRight, so unusual
                // names must also travel from right to left.
                if (mode == SyncMode::twoWay) writeBelow(pair.right.path(), "FromRight/" + path, contents, 1'700'000'000);
            }
            // The 20,000 files exist only on the left, so every one of them must be copied in a
            // single run.
            for (int index = 0; index < manyFiles; ++index) writeBelow(pair.left.path(), manyName(index), std::to_string(index), 1'700'000'000);

            const std::string modeText(toText(mode));
            // Counts as success only with no failures: the engine's failure list is empty, or the
            // CLI exits with 0 and its JSON holds an empty "failures" array.
            const auto sync = [&] {
                if (!throughCli) return pair.sync(mode).failures.empty();
                const CliResult run = runCli({"sync", "--json", "--no-trash", "--mode", modeText, "--baseline", pair.support / "baseline.json",
                                              pair.left.path(), pair.right.path()});
                EXPECT_EQ(run.status, 0) << run.out << run.err;
                return run.status == 0 && run.out.find(R"("failures":[])") != std::string::npos;
            };
            const auto nothingLeft = [&] {
                // A second preview must find nothing to do, or the names did not round-trip
                // through the scan and the baseline.
                if (!throughCli) return pair.engine(mode).preview().isEmpty();
                return runCli({"preview", "--mode", modeText, "--baseline", pair.support / "baseline.json", pair.left.path(), pair.right.path()})
                    .out.starts_with("0 changes:");
            };

            EXPECT_TRUE(sync());
            const Snapshot left = snapshot(pair.left.path()), right = snapshot(pair.right.path());
            for (const auto& [path, contents] : files) {
                // A missing path is compared as "<missing>", so the failure names the path instead
                // of at() throwing.
                EXPECT_EQ(right.count(path) ? right.at(path) : "<missing>", contents) << path;
                if (mode == SyncMode::twoWay) { EXPECT_EQ(left.count("FromRight/" + path) ? left.at("FromRight/" + path) : "<missing>", contents) << path; }
            }
            EXPECT_EQ(right.at(manyName(manyFiles - 1)), std::to_string(manyFiles - 1));
            EXPECT_TRUE(right == left) << left.size() << " items on the left, " << right.size() << " on the right";
            EXPECT_TRUE(nothingLeft());
            if (mode == SyncMode::twoWay) {
                // The baseline must hold exactly the paths of the left side, folders included, so
                // no odd name was dropped or altered when it was saved.
                const auto baseline = pair.engine(mode).baseline().load();
                ASSERT_TRUE(baseline);
                std::set<std::string> kept, held;
                for (const auto& [path, entry] : *baseline) kept.insert(path);
                for (const auto& [path, contents] : left) held.insert(path);
                EXPECT_TRUE(kept == held) << kept.size() << " paths in the baseline, " << held.size() << " on each side";
            }

            // A removal on the right and edits on the left, all on unusual
            // names: two-way takes the removal across, as only a baseline
            // that kept the name can tell; mirror puts the file back.
            removeBelow(pair.right.path(), "caf\xe9.txt");
            removeBelow(pair.right.path(), "Sub/\n");
            // Time 1'700'000'100 is later than the synced 1'700'000'000, so the edits read as
            // newer on the left.
            writeBelow(pair.left.path(), deepPath('a', 40, 120), "edited deep down", 1'700'000'100);
            writeBelow(pair.left.path(), "Fol\xff\xfe" "der/inner\x80.bin", "edited", 1'700'000'100);
            EXPECT_TRUE(sync());
            EXPECT_TRUE(snapshot(pair.right.path()) == snapshot(pair.left.path()));
            EXPECT_EQ(pair.right.read("Fol\xff\xfe" "der/inner\x80.bin"), "edited");
            EXPECT_EQ(snapshot(pair.right.path()).at(deepPath('a', 40, 120)), "edited deep down");
            // Mirror copies the removed files back from the left; two-way takes the removal
            // across, so they exist only under mirror.
            EXPECT_EQ(pair.left.exists("caf\xe9.txt"), mode == SyncMode::mirror);
            EXPECT_EQ(pair.left.exists("Sub/\n"), mode == SyncMode::mirror);
            EXPECT_TRUE(nothingLeft());
        }
    }
}
