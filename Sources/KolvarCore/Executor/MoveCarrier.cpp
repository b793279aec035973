#include "Executor/MoveCarrier.h"

#include <algorithm>
#include <future>

#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"
#include "Scanner/Scanner.h"

namespace kolvar {

MoveCarrier::MoveCarrier(const SyncPlan& plan, const std::string& left, const std::string& right, FileSystem& fileSystem,
                         const Scanner* scanner)
    : left_(left), right_(right), fileSystem_(fileSystem), scanner_(scanner), moves_(findMoves(plan))
{
    if (moves_.empty()) return;
    carried_.assign(plan.changes.size(), false);
    for (std::size_t index = 0; index < moves_.size(); ++index) moveByRemoval_.emplace(moves_[index].removal, index);
}

bool MoveCarrier::carry(std::size_t index)
{
    const auto found = moveByRemoval_.find(index);
    if (found == moveByRemoval_.end()) return false;
    const PlannedMove& move = moves_[found->second];
    if (!stillAsPlanned(move)) return false;

    const std::string& root = folder(move.side);
    const std::string_view parent = paths::parent(move.to);
    if (!parent.empty() && !fileSystem_.createDirectories({root, std::string(parent)})) return false;
    // The rename never replaces: should anything have appeared at the new
    // path since planning, the move gives way to the ordinary steps, whose
    // add then meets that item as it would have anyway.
    if (!fileSystem_.move({root, move.from}, {root, move.to})) return false;
    for (std::size_t addition : move.additions) carried_[addition] = true;
    return true;
}

bool MoveCarrier::isCarried(std::size_t index) const { return index < carried_.size() && carried_[index]; }

// Both the item leaving and the item arriving must still be what the plan
// saw: a file edited on either side since the scans would otherwise put the
// wrong version in place. The add would have copied the source's current
// content, so the source is looked at as closely as the removed item.
bool MoveCarrier::stillAsPlanned(const PlannedMove& move) const
{
    if (!itemAsPlanned(move.side, move.from, move) || !itemAsPlanned(other(move.side), move.to, move)) return false;
    if (!move.isDirectory) return sameFile(move);
    // The two folders are walked at the same time: a large folder moved
    // would otherwise take two walks, one after the other.
    auto arriving = std::async(std::launch::async, [&] { return contentsAsPlanned(other(move.side), move.to, move.contents); });
    const bool leaving = contentsAsPlanned(move.side, move.from, move.contents);
    return arriving.get() && leaving && sameFolder(move);
}

// Equal sizes and times do not prove the same content: two files written
// within one tick of the clock share a time to the nanosecond, and a rename
// would then put one in the place of the other, which no later run would
// notice. The bytes are compared, through folders held open.
bool MoveCarrier::sameFile(const PlannedMove& move) const
{
    FolderHandle leaving, arriving;
    std::string leavingName, arrivingName;
    if (!fileSystem_.openParent({folder(move.side), move.from}, leaving, leavingName) ||
        !fileSystem_.openParent({folder(other(move.side)), move.to}, arriving, arrivingName))
        return false;
    bool same = false;
    return fileSystem_.compareFilesAt(leaving, leavingName, arriving, arrivingName, same) && same;
}

bool MoveCarrier::sameFolder(const PlannedMove& move) const
{
    FolderHandle leavingRoot, arrivingRoot, leaving, arriving;
    if (!fileSystem_.openFolder(folder(move.side), FolderAccess::locate, leavingRoot) ||
        !fileSystem_.openFolder(folder(other(move.side)), FolderAccess::locate, arrivingRoot) ||
        !fileSystem_.openFolderBeneath(leavingRoot, move.from, FolderAccess::locate, leaving) ||
        !fileSystem_.openFolderBeneath(arrivingRoot, move.to, FolderAccess::locate, arriving))
        return false;
    std::vector<const PlannedMove::Item*> files;
    for (const PlannedMove::Item& item : move.contents)
        if (!item.second.isDirectory) files.push_back(&item);
    // Two threads share the files, each a run of them in path order, so
    // that each opens every folder on its way once.
    const auto middle = files.begin() + static_cast<std::ptrdiff_t>(files.size() / 2);
    auto secondHalf = std::async(std::launch::async, [&] { return sameFiles(leaving, arriving, middle, files.end()); });
    const bool firstHalf = sameFiles(leaving, arriving, files.begin(), middle);
    return secondHalf.get() && firstHalf;
}

bool MoveCarrier::sameFiles(const FolderHandle& leaving, const FolderHandle& arriving, FileIterator first, FileIterator last) const
{
    std::string heldPath;
    FolderHandle leavingHeld, arrivingHeld;
    for (; first != last; ++first) {
        const std::string& path = (*first)->first;
        const std::string_view parent = paths::parent(path);
        if (!parent.empty() && parent != heldPath) {
            if (!fileSystem_.openFolderBeneath(leaving, parent, FolderAccess::locate, leavingHeld) ||
                !fileSystem_.openFolderBeneath(arriving, parent, FolderAccess::locate, arrivingHeld))
                return false;
            heldPath = parent;
        }
        const std::string name(paths::lastComponent(path));
        bool same = false;
        if (!fileSystem_.compareFilesAt(parent.empty() ? leaving : leavingHeld, name, parent.empty() ? arriving : arrivingHeld,
                                        name, same) ||
            !same)
            return false;
    }
    return true;
}

bool MoveCarrier::itemAsPlanned(Side side, const std::string& path, const PlannedMove& move) const
{
    const std::optional<ItemInfo> info = fileSystem_.info({folder(side), path});
    if (!info) return false;
    if (move.isDirectory) return info->type == ItemType::directory;
    return info->type == ItemType::file && info->size == move.entry.size && info->modified == move.entry.modified;
}

bool MoveCarrier::contentsAsPlanned(Side side, const std::string& path, const std::vector<PlannedMove::Item>& contents) const
{
    std::vector<PlannedMove::Item> found;
    bool readable = true;
    const std::string prefix = path + "/";
    const FsStatus status = fileSystem_.walk(paths::join(folder(side), path), [&](std::string_view relative, const std::optional<ItemInfo>& info) {
        if (scanner_ && scanner_->isExcluded(prefix + std::string(relative))) return WalkAction::skipDescendants;
        // A link, a special file, an unreadable item or a folder that could
        // not be listed is nothing the plan knew of.
        if (!info || info->unlistable || (info->type != ItemType::file && info->type != ItemType::directory)) {
            readable = false;
            return WalkAction::stop;
        }
        found.emplace_back(std::string(relative), Scanner::entryOf(*info));
        return WalkAction::proceed;
    });
    if (!status || !readable || found.size() != contents.size()) return false;
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::equal(found.begin(), found.end(), contents.begin(), contents.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first || a.second.isDirectory != b.second.isDirectory) return false;
        return a.second.isDirectory || (a.second.size == b.second.size && a.second.modified == b.second.modified);
    });
}

}  // namespace kolvar
