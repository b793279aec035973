// Many rounds of random edits on both sides of a two-way pair, some runs with
// a fault: after every run, each version that one side held and had changed
// since the last run is still there, in place or as a conflict copy.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>

#include "Executor/SyncEngine.h"
#include "SafetySupport.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::safety;
using Fault = test::FaultyFileSystem::Operation;

namespace {

class Rounds {
public:
    explicit Rounds(unsigned seed) : random_(seed) {}

    // One to three random edits on one side.
    void edit(const test::TempFolder& side)
    {
        const int edits = pick(1, 3);
        for (int index = 0; index < edits; ++index) {
            const std::string folder = "D" + std::to_string(pick(0, 2));
            const std::string file = (pick(0, 1) ? folder + "/" : "") + "f" + std::to_string(pick(0, 5));
            std::error_code error;
            switch (pick(0, 9)) {
            case 0: std::filesystem::remove_all(side / folder, error); break;
            case 1:
            case 2: std::filesystem::remove(side / file, error); break;
            case 3:
                // A file in the folder's place, while the other side may
                // still add to the folder or make a file there of its own.
                std::filesystem::remove_all(side / folder, error);
                side.write(folder, next());
                break;
            default:
                // A folder in the place of a file named like it.
                if (std::filesystem::is_regular_file(side / folder) && file.starts_with(folder + "/"))
                    std::filesystem::remove(side / folder, error);
                side.write(file, next(), clock_ += 10);
            }
        }
    }

    test::TempFolder left, right, support;
    std::mt19937 random_;

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // A version no other write shares, of varying length.
    std::string next() { return "version " + std::to_string(++versions_) + std::string(static_cast<std::size_t>(pick(0, 40)), '.'); }

    int versions_ = 0;
    double clock_ = 1'700'000'000;
};

std::multiset<std::string> files(const Snapshot& snapshot)
{
    std::multiset<std::string> contents;
    for (const auto& [path, text] : snapshot)
        if (text != "<folder>") contents.insert(text);
    return contents;
}

}  // namespace

TEST(TwoWayRounds, NoChangedVersionIsEverLost)
{
    for (const unsigned seed : {11u, 2024u, 90210u}) {
        std::cout << "two-way rounds: seed " << seed << std::endl;
        Rounds rounds(seed);
        Snapshot even;  // what both sides held alike after the last run
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
            rounds.edit(rounds.left);
            rounds.edit(rounds.right);
            const Snapshot left = snapshot(rounds.left.path()), right = snapshot(rounds.right.path());
            // The news: versions that differ from what that path held alike.
            std::set<std::string> news;
            for (const Snapshot* side : {&left, &right}) {
                for (const auto& [path, text] : *side) {
                    auto known = even.find(path);
                    // A run's own files (a journal whose removal met an
                    // injected fault) are not the user's news.
                    const bool runsOwn = path.find(".kolvar-") != std::string::npos;
                    if (text != "<folder>" && !runsOwn && (known == even.end() || known->second != text)) news.insert(text);
                }
            }

            test::FaultyFileSystem disk;
            if (round % 4 == 3) disk.fail(Fault::copyFile, ENOSPC, "f" + std::to_string(round % 6), 1);
            if (round % 4 == 1) disk.fail(Fault::removeTree, EACCES, "D" + std::to_string(round % 3), 1);
            const SyncEngine engine(rounds.left.path(), rounds.right.path(), SyncMode::twoWay, Scanner::defaultExcludes(), false,
                                    rounds.support / "baseline.json", disk);
            const SyncPlan plan = engine.preview();
            const SyncOutcome outcome = engine.run(plan);
            std::string trace;
            for (const Change& change : plan.changes) trace += change.id() + "\n";
            for (const auto& failure : outcome.failures) trace += "failed " + failure.path + ": " + failure.message + "\n";
            for (const auto& [path, text] : left) trace += "L " + path + " = " + text.substr(0, 12) + "\n";
            for (const auto& [path, text] : right) trace += "R " + path + " = " + text.substr(0, 12) + "\n";
            SCOPED_TRACE(trace);

            const Snapshot leftAfter = snapshot(rounds.left.path()), rightAfter = snapshot(rounds.right.path());
            const std::multiset<std::string> kept = [&] {
                auto all = files(leftAfter);
                all.merge(files(rightAfter));
                return all;
            }();
            for (const std::string& version : news) EXPECT_TRUE(kept.contains(version)) << "lost: " << version;

            // A failed change leaves the sides' intent as it was: what was alike
            // at and below a failed path stays the reference for it.
            Snapshot nextEven;
            for (const auto& [path, text] : leftAfter)
                if (auto other = rightAfter.find(path); other != rightAfter.end() && other->second == text) nextEven.emplace(path, text);
            for (const auto& failure : outcome.failures)
                for (const auto& [path, text] : even)
                    if (path == failure.path || path.starts_with(failure.path + "/")) nextEven.emplace(path, text);
            even = std::move(nextEven);
        }
        // With no more edits and no faults, the sides come together.
        const SyncEngine engine(rounds.left.path(), rounds.right.path(), SyncMode::twoWay, Scanner::defaultExcludes(), false,
                                rounds.support / "baseline.json");
        for (int settle = 0; settle < 3; ++settle) engine.run(engine.preview());
        EXPECT_EQ(snapshot(rounds.left.path()), snapshot(rounds.right.path())) << "seed " << seed;
    }
}
