// Measures the folder watcher for bench/sections/40-watch.sh: the time to
// start watching a tree, and what each watched folder costs.
// Prints "watch seconds=S folders=N heapBytesPerFolder=H kernelBytesPerFolder=K complete=C":
// S the wall time of creating the watcher (the first one of the process, so
// the shared inotify instance and its thread are included), H the heap the
// watcher holds per folder, K the kernel's inotify marks per folder as
// /sys/kernel/slab counts them (0 where it cannot be read). A watch also
// keeps its folder's inode in memory, which neither figure counts.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include "FolderWatcher/FolderWatcher.h"

using namespace kolvar;

namespace {

double heapBytes()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Bytes the kernel holds in the caches of inotify marks and of their links
// to inodes, machine-wide (caches that the kernel merged with others count
// those too, so the difference is a close estimate).
double inotifyMarkBytes()
{
    double total = 0;
    for (const char* cache : {"inotify_inode_mark", "fsnotify_mark_connector"}) {
        const std::string folder = std::string("/sys/kernel/slab/") + cache;
        double objects = 0, size = 0;
        std::ifstream(folder + "/objects") >> objects;
        std::ifstream(folder + "/slab_size") >> size;
        total += objects * size;
    }
    return total;
}

int start(const char* root)
{
    const double heapBefore = heapBytes();
    const double kernelBefore = inotifyMarkBytes();
    const auto begin = std::chrono::steady_clock::now();
    auto watcher = FolderWatcher::create({root}, 1.5, [] {});
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!watcher) {
        std::fprintf(stderr, "no inotify instance\n");
        return 1;
    }
    const double folders = static_cast<double>(watcher->watchedFolderCount());
    const double kernel = inotifyMarkBytes() - kernelBefore;
    std::printf("watch seconds=%.4f folders=%zu heapBytesPerFolder=%.0f kernelBytesPerFolder=%.0f complete=%d\n", elapsed,
                watcher->watchedFolderCount(), (heapBytes() - heapBefore) / folders, kernel > 0 ? kernel / folders : 0.0,
                watcher->isComplete() ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "start") return start(argv[2]);
    std::fprintf(stderr, "usage: watch-bench start DIR\n");
    return 2;
}
