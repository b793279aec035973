// Times the planner on large generated trees for bench/sections/20-plan.sh.
//
//   plan-bench plan MODE [ENTRIES]   two trees of ENTRIES items that differ in
//                                    0.1% of them; prints
//                                    "plan mode=M seconds=S cpuSeconds=P entries=N changes=C"
//   plan-bench tidy [CHANGES]        the tidying step alone on a list of
//                                    CHANGES changes; prints
//                                    "tidy seconds=S cpuSeconds=P changes=N kept=K"
//
// S is the best wall time of three runs and P the least processor time
// (the two differ when other work shares the machine); the inputs are
// built, and copied for each run, outside the timing.
//
// The trees live in memory only: names mix words, digits, case, spaces and
// non-ASCII text like the generated trees of the other sections, in folders
// up to four levels deep.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <ctime>

#include "Planner/Planner.h"
#include "Planner/Tidy.h"

using namespace kolvar;

namespace {

const FileTime t0 = fileTimeFromNanoseconds(1'700'000'000'000'000'000);

constexpr int runs = 3;

struct Timing {
    double seconds;     // wall time
    double cpuSeconds;  // time on the processor: what the work costs when the machine is busy
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Work>
Timing measure(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    work();
    return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpuStart};
}

// The best of `runs` runs by wall time, and the least processor time.
struct Best {
    Timing timing{1e9, 1e9};

    void add(Timing run)
    {
        timing.seconds = std::min(timing.seconds, run.seconds);
        timing.cpuSeconds = std::min(timing.cpuSeconds, run.cpuSeconds);
    }
};

std::string itemName(std::mt19937_64& random, std::size_t number)
{
    static const char* words[] = {"report", "photo", "notes", "Budget", "draft", "img", "IMG", "song",
                                  "video", "r\xc3\xa9sum\xc3\xa9", "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5",
                                  "backup", "log", "Readme", "data"};
    static const char* extensions[] = {".txt", ".jpg", ".md", ".pdf", ".png", ".json", ".csv", ".tar.gz", ""};
    std::string name = words[random() % 15];
    if (random() % 5 == 0) name += ' ';
    name += std::to_string(number);
    name += extensions[random() % 9];
    return name;
}

// A tree of `entries` items, one in 25 a folder, folders nested up to four
// levels.
Tree makeTree(std::size_t entries, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    Tree tree;
    tree.reserve(entries);
    std::vector<std::string> folders{""};
    std::vector<int> depths{0};
    for (std::size_t number = 0; tree.size() < entries; ++number) {
        const std::size_t parent = random() % folders.size();
        std::string path = folders[parent].empty() ? itemName(random, number) : folders[parent] + "/" + itemName(random, number);
        if (number % 25 == 0 && depths[parent] < 4) {
            tree.emplace(path, FileEntry{0, t0, true});
            folders.push_back(std::move(path));
            depths.push_back(depths[parent] + 1);
        } else {
            const auto size = static_cast<std::int64_t>(random() % 65536);
            tree.emplace(std::move(path), FileEntry{size, t0 - std::chrono::seconds(random() % 31'536'000), false});
        }
    }
    return tree;
}

// Changes 0.1% of the files of `tree`: a third edited, a third deleted, and
// as many added.
Tree mutated(Tree tree, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const std::size_t count = tree.size() / 1000;
    std::vector<std::string> files;
    for (const auto& [path, entry] : tree)
        if (!entry.isDirectory && random() % 200 == 0) files.push_back(path);
    for (std::size_t index = 0; index < count && index < files.size(); ++index) {
        const std::string& path = files[index];
        switch (index % 3) {
        case 0: tree[path].size += 1, tree[path].modified += std::chrono::seconds(60); break;
        case 1: tree.erase(path); break;
        default: tree.emplace(path + " new", FileEntry{100, t0, false}); break;
        }
    }
    return tree;
}

int plan(const std::string& modeText, std::size_t entries)
{
    const auto mode = syncModeFromText(modeText);
    if (!mode) return 2;
    const Tree original = makeTree(entries, 1);
    const Tree left = mutated(original, 2);
    const Tree right = *mode == SyncMode::twoWay ? mutated(original, 3) : original;
    const std::optional<Tree> baseline = *mode == SyncMode::twoWay ? std::optional<Tree>(original) : std::nullopt;
    Best best;
    std::size_t changes = 0;
    for (int run = 0; run < runs; ++run) {
        Tree leftCopy = left;
        Tree rightCopy = right;
        SyncPlan result;
        best.add(measure([&] { result = Planner::plan(*mode, std::move(leftCopy), std::move(rightCopy), baseline); }));
        changes = result.changes.size();
    }
    std::printf("plan mode=%s seconds=%.4f cpuSeconds=%.4f entries=%zu changes=%zu\n", modeText.c_str(), best.timing.seconds,
                best.timing.cpuSeconds, left.size(), changes);
    return 0;
}

// Every item of a tree as a change, in hash order like a real plan's list:
// the items of one top-level folder in ten are removed on the right (most of
// those removals lie inside removed folders), the rest added there.
int tidy(std::size_t count)
{
    const Tree tree = makeTree(count, 1);
    std::vector<Change> changes;
    changes.reserve(tree.size());
    for (const auto& [path, entry] : tree) {
        const std::string top = path.substr(0, path.find('/'));
        const bool removed = std::hash<std::string>{}(top) % 10 == 0;
        changes.push_back(Change{removed ? Change::Kind::remove : Change::Kind::add, path, Side::right, entry.isDirectory,
                                 removed || entry.isDirectory ? 0 : entry.size});
    }
    Best best;
    std::size_t kept = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<Change> copy = changes;
        std::vector<Change> tidied;
        best.add(measure([&] { tidied = planning::tidy(std::move(copy)); }));
        kept = tidied.size();
    }
    std::printf("tidy seconds=%.4f cpuSeconds=%.4f changes=%zu kept=%zu\n", best.timing.seconds, best.timing.cpuSeconds,
                changes.size(), kept);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: plan-bench plan mirror|update|twoWay [ENTRIES]\n       plan-bench tidy [CHANGES]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "plan" && (argc == 3 || argc == 4))
        return plan(argv[2], argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1'000'000);
    if (command == "tidy" && argc <= 3) return tidy(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1'000'000);
    return usage();
}
