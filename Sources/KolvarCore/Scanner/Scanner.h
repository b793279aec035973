#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Models/FileEntry.h"
#include "Models/SyncPlan.h"
#include "Scanner/PatternMatcher.h"
#include "Models/SyncError.h"

namespace kolvar {

class FileSystem;
struct ItemInfo;

// What a scan makes of one item it meets below its root (not excluded).
struct ScannedItem {
    enum class Kind {
        // Recorded as `entry`. A folder whose contents cannot be listed is
        // recorded and also reported unlisted, with `error`.
        entry,
        // What it is cannot be known (`error` says why): it is left out and
        // reported unlisted.
        unknown,
        // A link or special file, passed over and reported as `skipped`.
        skipped,
    };
    Kind kind = Kind::entry;
    FileEntry entry;
    int error = 0;
    SkippedItem::Kind skipped = SkippedItem::Kind::symbolicLink;
};

// What a scan of one folder found.
struct ScanResult {
    // Every file and folder below the scan's root that the patterns do not
    // exclude, by path relative to the root.
    Tree tree;
    // The tree's totals, counted on the way.
    TreeTotals totals;
    // Folders whose contents could not be listed (each recorded in `tree`
    // itself) and items whose details could not be read (left out of
    // `tree`), with the side left as it is.
    std::vector<UnlistedFolder> unlisted;
    // Links and special files, passed over, with the side left as it is.
    std::vector<SkippedItem> skipped;
};

// A check asked before each scanned item and each applied change; true stops
// the work with a CancelledError. A scan asks it from its two walking
// threads at once, so it must be safe to call concurrently (an atomic flag).
using CancelCheck = std::function<bool()>;

// Turns one folder into a tree of every file and folder below it that the
// patterns do not exclude. Symbolic links and special files (pipes, sockets,
// devices) are never recorded or followed; an excluded folder is not
// entered. An immutable value: one scanner may serve several threads.
class Scanner {
public:
    // The patterns a new pair starts with; the scanner never adds them itself.
    static const std::vector<std::string>& defaultExcludes();
    // Those and the items a Linux volume keeps for the system, not for the
    // user: a volume's Trash, fsck's lost+found and NFS's silly-renamed
    // files. What a new pair, stored or given on the command line, leaves out.
    static const std::vector<std::string>& newPairExcludes();

    explicit Scanner(std::vector<std::string> excludes = {});
    Scanner(std::vector<std::string> excludes, FileSystem& fileSystem);

    const std::vector<std::string>& excludes() const { return excludes_; }

    // What is below `root` (see ScanResult). Paths are relative to the
    // folder `root` names, also when `root` is reached through a link.
    // Throws SyncError (folderMissing) when `root` is missing, not a folder,
    // or cannot be read, and CancelledError when `isCancelled` answers true.
    // `threads` walk the tree at once (two by default; one when the caller
    // already scans the other side beside it). An exception from any of
    // them fails the scan.
    ScanResult scan(const std::string& root, const CancelCheck& isCancelled = {}, int threads = 2) const;

    bool isExcluded(std::string_view relativePath) const { return matcher_.isExcluded(relativePath); }
    // True when the item at `relativePath` or any folder above it is
    // excluded: a scan never gets there.
    bool isOutOfSight(std::string_view relativePath) const;
    // How a scan records an item a walk reports as `info`.
    static ScannedItem judge(const std::optional<ItemInfo>& info);
    // The entry of a file or folder whose details read as `info`.
    static FileEntry entryOf(const ItemInfo& info);
    FileSystem& fileSystem() const { return *fileSystem_; }

private:
    std::vector<std::string> excludes_;
    PatternMatcher matcher_;
    FileSystem* fileSystem_;
};

}  // namespace kolvar
