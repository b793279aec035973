#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"
#include "Scanner/TreePatcher.h"

namespace kolvar {

// What a pair's last scan found on both sides, kept by its owner between
// runs, so that a run started by changes on disk re-lists only the folders
// that changed instead of scanning both folders (see SyncEngine::preview).
// The trees live here rather than in the plans the runs hand out.
//
// Planning from the paths that changed alone gives the whole plan when every
// other path stands as it stood at a moment when the two trees planned to
// nothing: the even point. `sinceEven` keeps the paths changed since then.
struct HeldScan {
    HeldSide left;
    HeldSide right;
    Comparison comparison;

    // The trees planned to nothing at some point (and, two-way, the baseline
    // file then held exactly the left tree), and only the paths in
    // `sinceEven` have changed on either side since; each is kept with the
    // left entry it had at that point, which (two-way) is also its baseline
    // entry. Without an even point the next run scans.
    bool hasEvenPoint = false;
    TreePatcher::Touched sinceEven;

    // Two-way: the baseline file as this scan's run wrote it. Another
    // writer's baseline ends the even point.
    using Stamp = FileStamp;
    std::optional<Stamp> baseline;

    // What the trees were scanned for; other settings never use them.
    std::string leftRoot;
    std::string rightRoot;
    // The folders the last full scan walked (see SyncPlan::leftFolder): the
    // trees are theirs, and so are the plans made from them.
    std::optional<FolderInode> leftFolder;
    std::optional<FolderInode> rightFolder;
    SyncMode mode = SyncMode::mirror;
    std::vector<std::string> excludes;

    // Patched previews since the last full scan, and when that was
    // (seconds on the steady clock).
    int patches = 0;
    double scannedAt = 0;
};

}  // namespace kolvar
