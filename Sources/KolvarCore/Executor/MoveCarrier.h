#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "Planner/MoveFinder.h"
#include "FileSystem/FolderHandle.h"
#include "Models/SyncPlan.h"

namespace kolvar {

class FileSystem;
class Scanner;

// Carries out a plan's moves (see findMoves) as renames during one run. The
// executor asks it at each removal whether that removal is the first half of
// a move and lets it try the rename; when the rename is done, the adds it
// carried need no copy. A move is carried out only once the item leaving is
// proven to hold the bytes of the item arriving, every file of a folder
// compared with its counterpart. A move whose items no longer look as the
// plan saw them on either side, whose content differs or cannot be read, or
// whose rename fails, is left to the ordinary removal and copies. Lives for
// one run, on the run's thread.
class MoveCarrier {
public:
    // `scanner`, when given, holds the exclusions the plan's scans were made
    // with: excluded items are passed over when a moved folder is compared.
    // Without it every item below the folder counts.
    MoveCarrier(const SyncPlan& plan, const std::string& left, const std::string& right, FileSystem& fileSystem,
                const Scanner* scanner);

    // Tries the move whose removal is the change at `index`. True when the
    // item now stands at its new path; false when there is no such move or
    // it could not be carried out, and the removal is to be applied as usual.
    bool carry(std::size_t index);
    // True when the add at `index` was carried out by a rename already.
    bool isCarried(std::size_t index) const;

private:
    const std::string& folder(Side side) const { return side == Side::right ? right_ : left_; }
    bool stillAsPlanned(const PlannedMove& move) const;
    bool itemAsPlanned(Side side, const std::string& path, const PlannedMove& move) const;
    bool contentsAsPlanned(Side side, const std::string& path, const std::vector<PlannedMove::Item>& contents) const;
    bool sameFile(const PlannedMove& move) const;
    bool sameFolder(const PlannedMove& move) const;
    using FileIterator = std::vector<const PlannedMove::Item*>::const_iterator;
    // True when each of the files [first, last), by path below the two
    // folders, holds the same bytes in both.
    bool sameFiles(const FolderHandle& leaving, const FolderHandle& arriving, FileIterator first, FileIterator last) const;

    const std::string& left_;
    const std::string& right_;
    FileSystem& fileSystem_;
    const Scanner* scanner_;
    std::vector<PlannedMove> moves_;
    std::unordered_map<std::size_t, std::size_t> moveByRemoval_;
    std::vector<bool> carried_;  // by change index
};

}  // namespace kolvar
