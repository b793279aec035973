// Measures pieces of the engine on real trees for bench/run.sh. Each command
// prints "name seconds=S heapMB=M" lines: S the wall time of the measured work
// and M the heap it still holds afterwards above what the process held before.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>

#include "Executor/SyncEngine.h"
#include "Scanner/Scanner.h"

using namespace kolvar;

namespace {

double heapMegabytes()
{
    struct mallinfo2 info = mallinfo2();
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
    const double elapsed = seconds([&] { tree = scanner.scan(root); });
    std::printf("scan seconds=%.4f heapMB=%.2f entries=%zu\n", elapsed, heapMegabytes() - heapBefore, tree.size());
    return 0;
}

// Times the two halves of a sync separately: preview (both scans and the
// plan) and run (applying it).
int sync(const char* left, const char* right)
{
    SyncEngine engine(left, right, SyncMode::mirror, Scanner::defaultExcludes(), false);
    SyncPlan plan;
    const double previewSeconds = seconds([&] { plan = engine.preview(); });
    SyncOutcome outcome;
    const double runSeconds = seconds([&] { outcome = engine.run(plan); });
    std::printf("sync preview=%.4f run=%.4f changes=%zu failures=%zu\n", previewSeconds, runSeconds, plan.changes.size(),
                outcome.failures.size());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: kolvar-bench scan DIR | sync LEFT RIGHT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "scan" && argc == 3) return scan(argv[2]);
    if (command == "sync" && argc == 4) return sync(argv[2], argv[3]);
    return usage();
}
