// kolvar-cli sync killed with SIGKILL at random moments, then run again.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <iostream>
#include <random>

#include "SafetySupport.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

constexpr int fileCount = 24;
const std::string leftover = ".kolvar-0B7E1C53-9D3A-4E7B-8F21-5A6C4D3B2E10";

std::string name(int index) { return "Folder" + std::to_string(index % 3) + "/file" + std::to_string(index) + ".bin"; }

// Versions of one file: old and new differ in size and in every byte, so a
// partial copy matches neither.
std::string version(int index, bool isNew, std::mt19937& random)
{
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 1 << 20)(random) + (isNew ? 7 : 0);
    return std::string(size, static_cast<char>((isNew ? 'A' : 'a') + index % 26));
}

// A pair where every file has an old and a new version. In mirror mode the
// left side holds every new version; in two-way mode each side holds the new
// version of half of the files, and a baseline of the old versions exists.
struct Scenario {
    test::TempFolder left, right;
    std::string mode;
    std::vector<std::string> oldVersions, newVersions;

    Scenario(const std::string& syncMode, std::mt19937& random) : mode(syncMode)
    {
        for (int index = 0; index < fileCount; ++index) {
            oldVersions.push_back(version(index, false, random));
            newVersions.push_back(version(index, true, random));
            left.write(name(index), oldVersions.back(), 1'700'000'000);
            if (mode == "twoWay") right.write(name(index), oldVersions.back(), 1'700'000'000);
        }
        if (mode == "twoWay") sync();  // the baseline
        for (int index = 0; index < fileCount; ++index) {
            const bool onRight = mode == "twoWay" && index % 2 == 1;
            (onRight ? right : left).write(name(index), newVersions[static_cast<std::size_t>(index)], 1'700'000'100);
        }
        // What an earlier killed run left behind.
        left.write("Folder0/" + leftover, "half a copy");
        right.write(leftover, "half a copy");
    }

    std::vector<std::string> arguments(const char* command) const { return {command, "--mode", mode, left.path(), right.path()}; }
    CliResult sync(std::optional<long> killAfter = std::nullopt) const { return runCli(arguments("sync"), {.killAfter = killAfter}); }

    // Every synced file on either side is its old or its new version, whole.
    void expectNoPartialFile() const
    {
        for (const auto* side : {&left, &right}) {
            for (const auto& [path, contents] : snapshot(side->path())) {
                if (contents == "<folder>" || path.find(".kolvar-") != std::string::npos) continue;
                const int index = std::stoi(path.substr(path.find("file") + 4));
                EXPECT_TRUE(contents == oldVersions[static_cast<std::size_t>(index)] || contents == newVersions[static_cast<std::size_t>(index)])
                    << path << " holds " << contents.size() << " bytes";
            }
        }
    }

    void expectFinished() const
    {
        const Snapshot leftFiles = snapshot(left.path()), rightFiles = snapshot(right.path());
        for (int index = 0; index < fileCount; ++index) {
            EXPECT_EQ(rightFiles.at(name(index)), newVersions[static_cast<std::size_t>(index)]) << name(index);
            if (mode == "twoWay") {
                EXPECT_EQ(leftFiles.at(name(index)), newVersions[static_cast<std::size_t>(index)]) << name(index);
            }
        }
        // The planted leftovers stayed where they were and went nowhere else.
        EXPECT_EQ(leftFiles.count(leftover), 0u);
        EXPECT_EQ(rightFiles.count("Folder0/" + leftover), 0u);
        EXPECT_EQ(rightFiles.at(leftover), "half a copy");
    }
};

}  // namespace

TEST(KilledRuns, EveryFileIsOldOrNewAndTheNextRunFinishes)
{
    const unsigned seed = 20240917;
    std::cout << "killed runs: seed " << seed << std::endl;
    std::mt19937 random(seed);
    for (const std::string mode : {"mirror", "twoWay"}) {
        // A whole run, timed, sets the range of the moments to kill at.
        Scenario timing(mode, random);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(timing.sync().status, 0);
        const long wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        timing.expectFinished();

        for (int attempt = 0; attempt < 6; ++attempt) {
            Scenario scenario(mode, random);
            const long moment = std::uniform_int_distribution<long>(0, wholeRun)(random);
            SCOPED_TRACE(mode + ", killed after " + std::to_string(moment) + " µs");
            const CliResult killed = scenario.sync(moment);
            scenario.expectNoPartialFile();

            const CliResult preview = runCli(scenario.arguments("preview"));
            EXPECT_EQ(preview.out.find(".kolvar-"), std::string::npos) << preview.out;
            const CliResult again = scenario.sync();
            EXPECT_EQ(again.status, 0) << again.err << (killed.killed ? "" : " (the first run was not killed)");
            EXPECT_EQ(again.out.find(".kolvar-"), std::string::npos) << again.out;
            scenario.expectFinished();
            EXPECT_EQ(runCli(scenario.arguments("preview")).out.substr(0, 10), "0 changes:") << "nothing is left to do";
        }
    }
}

// A stop by signal in the middle of one large file's copy ends the run
// between two chunks: the command exits with 128 and the signal's number,
// the temporary copy is gone and the destination is the old file.
TEST(StoppedRuns, SignalDuringALargeCopyLeavesTheOldFileAndNoTemporaryCopy)
{
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        test::TempFolder left, right;
        // 2 GB allocated but never written: made at once, yet ext4 writes
        // every byte of its copy, so the copy lasts long enough to be
        // stopped. (A file of holes would be copied at once: holes stay
        // holes.)
        left.write("big.bin", "new");
        const int big = ::open((left / "big.bin").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::fallocate(big, 0, 0, 2'000'000'000), 0);
        ::close(big);
        right.write("big.bin", "old");

        CliRunOptions options;
        options.signalWhileCopying = signalNumber;
        options.copyingInto = right.path();
        const CliResult run = runCli({"sync", left.path(), right.path()}, options);
        EXPECT_FALSE(run.killed) << run.err;
        EXPECT_EQ(run.status, 128 + signalNumber) << run.err;
        EXPECT_FALSE(hasTemporaryCopy(right.path()));
        EXPECT_EQ(right.read("big.bin"), "old");
    }
}
