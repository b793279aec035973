#include "Planner/MoveFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

using Item = PlannedMove::Item;
using FolderContents = std::unordered_map<std::string_view, std::vector<Item>>;

const Tree& treeOf(const SyncPlan& plan, Side side) { return side == Side::left ? plan.leftTree : plan.rightTree; }

// A whole-second time may be all a coarse file system keeps, so two versions
// of a file written within one second would look the same.
bool hasFineTime(const FileEntry& entry)
{
    return entry.isDirectory || nanosecondsOf(entry.modified) % 1'000'000'000 != 0;
}

// Sameness for a move: exact, not within the tolerance that sync decisions
// allow, because a rename carries no content across to check against.
bool sameItem(const FileEntry& a, const FileEntry& b)
{
    if (a.isDirectory || b.isDirectory) return a.isDirectory == b.isDirectory;
    return a.size == b.size && a.modified == b.modified;
}

bool sameContents(const std::vector<Item>& a, const std::vector<Item>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Item& x, const Item& y) { return x.first == y.first && sameItem(x.second, y.second); });
}

std::uint64_t hashOf(const std::vector<Item>& contents)
{
    std::uint64_t hash = contents.size();
    const auto mix = [&](std::uint64_t value) { hash = (hash ^ value) * 0x100000001b3ULL; };
    for (const auto& [name, entry] : contents) {
        mix(std::hash<std::string>{}(name));
        mix(entry.isDirectory ? 1 : static_cast<std::uint64_t>(entry.size));
        if (!entry.isDirectory) {
            mix(static_cast<std::uint64_t>(nanosecondsOf(entry.modified)));
        }
    }
    return hash;
}

// True when `path` is `folder` or lies below it.
bool atOrBelow(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The number of items and of bytes below a folder: a cheap first test of
// whether two folders can hold the same.
using Size = std::pair<std::size_t, std::int64_t>;

// The entries of a tree below some folders, found in one pass over the
// tree: the size below each folder, and the entries themselves as pointers
// into the tree, each kept once, with the outermost of the folders it lies
// in (folders may lie inside one another).
class EntriesBelow {
public:
    EntriesBelow(const Tree& tree, const std::unordered_set<std::string_view>& folders)
    {
        if (folders.empty()) return;
        for (std::string_view folder : folders) {
            sizes_[folder];
            std::string_view outermost = folder;
            for (std::string_view above = paths::parent(folder); !above.empty(); above = paths::parent(above))
                if (folders.contains(above)) outermost = above;
            outermost_.emplace(folder, outermost);
        }
        // Most of a tree lies outside all of them: the first component of a
        // path rules it out before its folders are looked up one by one.
        std::unordered_set<std::string_view> tops;
        for (std::string_view folder : folders) tops.insert(folder.substr(0, folder.find('/')));
        for (const Tree::value_type& item : tree) {
            const std::string& path = item.first;
            const std::size_t slash = path.find('/');
            if (slash == std::string::npos || !tops.contains(std::string_view(path).substr(0, slash))) continue;
            std::string_view outermost;
            for (std::string_view above = paths::parent(path); !above.empty(); above = paths::parent(above)) {
                const auto size = sizes_.find(above);
                if (size == sizes_.end()) continue;
                ++size->second.first;
                size->second.second += item.second.isDirectory ? 0 : item.second.size;
                outermost = above;
            }
            if (!outermost.empty()) entries_[outermost].push_back(&item);
        }
    }

    const std::unordered_map<std::string_view, Size>& sizes() const { return sizes_; }

    // What lies below `folder`, by path below it, sorted by path.
    std::vector<Item> contentsOf(std::string_view folder) const
    {
        std::vector<Item> contents;
        const auto found = entries_.find(outermost_.at(folder));
        if (found == entries_.end()) return contents;
        contents.reserve(sizes_.at(folder).first);
        for (const Tree::value_type* item : found->second)
            if (atOrBelow(item->first, folder) && item->first.size() > folder.size())
                contents.emplace_back(item->first.substr(folder.size() + 1), item->second);
        std::sort(contents.begin(), contents.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
        return contents;
    }

private:
    std::unordered_map<std::string_view, Size> sizes_;
    std::unordered_map<std::string_view, std::string_view> outermost_;
    std::unordered_map<std::string_view, std::vector<const Tree::value_type*>> entries_;
};

// Finds the moves of one side.
class SideMoves {
public:
    SideMoves(const SyncPlan& plan, Side side)
        : plan_(plan), side_(side), own_(treeOf(plan, side)), source_(treeOf(plan, other(side)))
    {
        for (std::size_t index = 0; index < plan.changes.size(); ++index) {
            const Change& change = plan.changes[index];
            if (change.target != side) continue;
            if (change.kind == Change::Kind::remove) removals_.push_back(index);
            if (change.kind == Change::Kind::add) additions_.push_back(index);
        }
    }

    void find(std::vector<PlannedMove>& moves)
    {
        if (removals_.empty() || additions_.empty()) return;
        findFolderMoves(moves);
        findFileMoves(moves);
    }

private:
    const Change& change(std::size_t index) const { return plan_.changes[index]; }

    const FileEntry* entry(const Tree& tree, const std::string& path) const
    {
        const auto found = tree.find(path);
        return found == tree.end() ? nullptr : &found->second;
    }

    // A folder a scan could not list may hold anything: nothing in it or
    // around it can be known to be the same.
    bool touchesUnlisted(std::string_view path) const
    {
        for (const UnlistedFolder& folder : plan_.unlisted)
            if (atOrBelow(folder.path, path) || atOrBelow(path, folder.path)) return true;
        return false;
    }

    void findFolderMoves(std::vector<PlannedMove>& moves)
    {
        // Removed folders are never inside one another (tidying left one
        // removal per subtree); added ones may be, and any of them may be
        // where a removed folder went ("Photos/2019" to "Archive/2019",
        // where "Archive" is new as well).
        std::vector<std::size_t> removed;
        std::unordered_set<std::string_view> removedPaths;
        for (std::size_t index : removals_) {
            if (!change(index).isDirectory || touchesUnlisted(change(index).path)) continue;
            removed.push_back(index);
            removedPaths.insert(change(index).path);
        }
        std::unordered_set<std::string_view> addedPaths;
        for (std::size_t index : additions_)
            if (change(index).isDirectory && !touchesUnlisted(change(index).path)) addedPaths.insert(change(index).path);
        if (removed.empty() || addedPaths.empty()) return;

        // Only folders of the size of some folder on the other hand are
        // worth their contents.
        const EntriesBelow removedBelow(own_, removedPaths);
        const EntriesBelow addedBelow(source_, addedPaths);
        std::set<Size> removedSizes, addedSizes;
        for (const auto& [folder, size] : removedBelow.sizes()) removedSizes.insert(size);
        FolderContents addedContents;
        for (const auto& [folder, size] : addedBelow.sizes()) {
            if (!removedSizes.contains(size)) continue;
            addedSizes.insert(size);
            addedContents.emplace(folder, addedBelow.contentsOf(folder));
        }
        if (addedContents.empty()) return;
        std::vector<std::size_t> added;
        for (std::size_t index : additions_)
            if (change(index).isDirectory && addedContents.contains(change(index).path)) added.push_back(index);
        FolderContents removedContents;
        std::erase_if(removed, [&](std::size_t index) {
            const std::string& path = change(index).path;
            if (!addedSizes.contains(removedBelow.sizes().at(path))) return true;
            removedContents.emplace(path, removedBelow.contentsOf(path));
            return false;
        });

        std::unordered_multimap<std::uint64_t, std::size_t> removedByHash;
        for (std::size_t index : removed) removedByHash.emplace(hashOf(removedContents[change(index).path]), index);

        // Each added folder's one matching removed folder, when it has one.
        std::map<std::size_t, std::vector<std::size_t>> claims;  // removal -> additions
        for (std::size_t index : added) {
            const std::vector<Item>& contents = addedContents[change(index).path];
            if (!std::all_of(contents.begin(), contents.end(), [](const Item& item) { return hasFineTime(item.second); })) continue;
            std::vector<std::size_t> matches;
            const auto [first, last] = removedByHash.equal_range(hashOf(contents));
            for (auto candidate = first; candidate != last; ++candidate)
                if (sameContents(removedContents[change(candidate->second).path], contents)) matches.push_back(candidate->second);
            if (matches.size() == 1 && !related(change(matches[0]).path, change(index).path)) claims[matches[0]].push_back(index);
        }
        // A removed folder claimed by two added ones is not certain either.
        std::vector<std::size_t> claimedTwice;
        for (const auto& [removal, additions] : claims)
            if (additions.size() > 1) claimedTwice.push_back(removal);
        for (std::size_t removal : claimedTwice) claims.erase(removal);
        for (const auto& [removal, additions] : claims) {
            const Change& add = change(additions[0]);
            PlannedMove move{side_, change(removal).path, add.path, true, FileEntry{0, unknownFileTime, true},
                             std::move(addedContents[add.path]), removal, {}};
            movedFolders_.insert(add.path);
            carriedBy_.emplace(add.path, moves.size());
            moves.push_back(std::move(move));
        }
        if (movedFolders_.empty()) return;
        // The adds of everything below a moved folder come with the rename,
        // of each moved folder it lies in: should one moved folder arrive
        // inside another, the outer rename brings the inner one's items too.
        for (std::size_t index : additions_) {
            const std::string& path = change(index).path;
            for (std::string_view folder = path; !folder.empty(); folder = paths::parent(folder))
                if (const auto found = carriedBy_.find(folder); found != carriedBy_.end()) moves[found->second].additions.push_back(index);
        }
    }

    void findFileMoves(std::vector<PlannedMove>& moves)
    {
        using Key = std::pair<std::int64_t, FileTime>;
        std::map<Key, std::vector<std::size_t>> removedByKey, addedByKey;
        for (std::size_t index : removals_) {
            const Change& removal = change(index);
            const FileEntry* found = entry(own_, removal.path);
            if (removal.isDirectory || !found || found->isDirectory || !hasFineTime(*found)) continue;
            removedByKey[{found->size, found->modified}].push_back(index);
        }
        if (removedByKey.empty()) return;
        for (std::size_t index : additions_) {
            const Change& add = change(index);
            if (add.isDirectory || isCarried(add.path)) continue;
            const FileEntry* found = entry(source_, add.path);
            if (!found || found->isDirectory) continue;
            addedByKey[{found->size, found->modified}].push_back(index);
        }
        for (const auto& [key, removed] : removedByKey) {
            const auto added = addedByKey.find(key);
            if (removed.size() != 1 || added == addedByKey.end() || added->second.size() != 1) continue;
            const Change& removal = change(removed[0]);
            const Change& add = change(added->second[0]);
            if (removal.path == add.path) continue;
            moves.push_back(PlannedMove{side_, removal.path, add.path, false, *entry(own_, removal.path), {}, removed[0], {added->second[0]}});
        }
    }

    bool isCarried(std::string_view path) const
    {
        for (std::string_view folder = paths::parent(path); !folder.empty(); folder = paths::parent(folder))
            if (movedFolders_.contains(folder)) return true;
        return false;
    }

    // A folder cannot be renamed into itself, nor out of a folder it holds.
    static bool related(std::string_view a, std::string_view b) { return atOrBelow(a, b) || atOrBelow(b, a); }

    const SyncPlan& plan_;
    Side side_;
    const Tree& own_;
    const Tree& source_;
    std::vector<std::size_t> removals_;
    std::vector<std::size_t> additions_;
    std::unordered_set<std::string_view> movedFolders_;
    std::unordered_map<std::string_view, std::size_t> carriedBy_;  // moved-to folder -> index in moves
};

}  // namespace

std::vector<PlannedMove> findMoves(const SyncPlan& plan)
{
    std::vector<PlannedMove> moves;
    SideMoves(plan, Side::left).find(moves);
    SideMoves(plan, Side::right).find(moves);
    std::sort(moves.begin(), moves.end(), [](const PlannedMove& a, const PlannedMove& b) { return a.removal < b.removal; });
    return moves;
}

}  // namespace kolvar
