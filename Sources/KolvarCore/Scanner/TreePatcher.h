#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Models/FileEntry.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

// Looks paths up by view as well, so that a part of a path needs no copy.
struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using FolderCounts = std::unordered_map<std::string, std::uint32_t, PathHash, std::equal_to<>>;

// One side of a scan, kept after the scan so that it can be brought up to
// date by re-listing only the folders that changed.
struct HeldSide {
    Tree tree;
    // How many entries of `tree` lie directly in each of its folders ("" is
    // the root). Made on the first patch: with it, a re-listed folder tells
    // whether items of it are gone without a look at the whole tree.
    FolderCounts children;
    TreeTotals totals;
    // The links and special files the scan passed over on this side.
    std::vector<SkippedItem> skipped;
};

// A folder to look at again, relative to the scanned folder.
struct ChangedFolder {
    std::string path;
    // Everything below it may have changed, not just its listing.
    bool wholeTree = false;

    friend bool operator==(const ChangedFolder&, const ChangedFolder&) = default;
};

// Brings a held side up to date from the listings of the folders that
// changed, so that it is what a scan of the same folder would give now.
class TreePatcher {
public:
    // Each path whose entry a patch added, changed or took out, once, with
    // the entry it had before the first of these (none when it was added).
    // A folder whose time alone changed is patched but not listed: the time
    // of a folder decides nothing.
    using Touched = std::unordered_map<std::string, std::optional<FileEntry>>;

    explicit TreePatcher(const Scanner& scanner) : scanner_(scanner) {}

    // Patches `held`, the scan of `root` on `side`, given that since it was
    // made nothing changed below `root` except in the listings of `folders`
    // and anywhere below those marked whole. Adds each path it touches to
    // `touched` (a path there already keeps its earlier entry).
    //
    // Answers false when it meets what it cannot keep as a scan would (an
    // item whose details or a folder whose listing cannot be read): `held` is
    // then part-patched and must be dropped for a scan. Throws
    // SyncError::folderMissing as a scan does when `root` cannot be listed,
    // and CancelledError when `isCancelled` answers true; `held` must then be
    // dropped as well.
    bool patch(const std::string& root, Side side, const std::vector<ChangedFolder>& folders, HeldSide& held,
               Touched& touched, const CancelCheck& isCancelled = {}) const;

    // Fills `held.children` from its tree when it is empty.
    static void countChildren(HeldSide& held);

private:
    const Scanner& scanner_;
};

}  // namespace kolvar
