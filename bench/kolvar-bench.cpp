// Measures pieces of the engine on real trees for bench/run.sh. Each command
// prints "name seconds=S heapMB=M" lines: S the wall time of the measured work
// and M the heap it still holds afterwards above what the process held before.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>

#include <future>

#include "Planner/Planner.h"
#include "Scanner/Scanner.h"

using namespace kolvar;

namespace {

double heapMegabytes()
{
    struct mallinfo2 info = mallinfo2();
    // Sums the bytes malloc has handed out from its arenas and from separate mmapped blocks, in
    // decimal megabytes, so a difference between two calls shows what was allocated and not yet
    // freed in between.
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

template <class Work>
double seconds(Work&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int scan(const char* root)
{
    const double heapBefore = heapMegabytes();
    Tree tree;
    Scanner scanner(Scanner::defaultExcludes());
    // The tree is declared outside the timed work so it survives until the print, and the heap
    // figure then includes it.
    const double elapsed = seconds([&] { tree = scanner.scan(root).tree; });
    std::printf("scan seconds=%.4f heapMB=%.2f entries=%zu\n", elapsed, heapMegabytes() - heapBefore, tree.size());
    return 0;
}

int phases(const char* left, const char* right)
{
    Scanner scanner(Scanner::defaultExcludes());
    Tree l, r;
    const double scanTime = seconds([&] {
        // The right root is scanned on a second thread while this one scans the left, so scanBoth
        // is the time of both scans together.
        auto other = std::async(std::launch::async, [&] { return scanner.scan(right).tree; });
        l = scanner.scan(left).tree;
        r = other.get();
    });
    SyncPlan plan;
    // Both trees are moved in, so copying them is not part of the plan time.
    const double planTime = seconds([&] { plan = Planner::plan(SyncMode::mirror, std::move(l), std::move(r)); });
    TreeTotals totals;
    const double totalsTime = seconds([&] { totals = TreeTotals::of(plan.leftTree); totals = TreeTotals::of(plan.rightTree); });
    // Replacing the plan with an empty one releases its trees, so this times the freeing.
    const double freeTime = seconds([&] { plan = SyncPlan{}; });
    std::printf("scanBoth=%.4f plan=%.4f totals=%.4f free=%.4f\n", scanTime, planTime, totalsTime, freeTime);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: kolvar-bench scan DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // Each command needs its exact argument count; anything else gets the usage message and exit
    // code 2.
    if (command == "scan" && argc == 3) return scan(argv[2]);
    if (command == "phases" && argc == 4) return phases(argv[2], argv[3]);
    return usage();
}
