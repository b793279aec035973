#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "FileSystem/Paths.h"
#include "Models/Change.h"
#include "Models/FileEntry.h"

// Small pieces shared by the planning steps (one-way rules, two-way
// reconciliation, tidying). Internal to the planner.
namespace kolvar::planning {

// The bytes a copy of `source` moves: its size for a file, 0 for a directory.
inline std::int64_t copiedBytes(const FileEntry& source) { return source.isDirectory ? 0 : source.size; }

inline Change removal(std::string path, Side target, bool isDirectory)
{
    return Change{Change::Kind::remove, std::move(path), target, isDirectory, 0};
}

// An add on `target` of the item `source` describes (it lives on the other side).
inline Change addition(std::string path, Side target, const FileEntry& source)
{
    return Change{Change::Kind::add, std::move(path), target, source.isDirectory, copiedBytes(source)};
}

// An update of the permission bits alone of the item at `path` on `target`
// from `source`, the matching item on the other side.
inline Change permissionsUpdate(std::string path, Side target, const FileEntry& source)
{
    Change change{Change::Kind::update, std::move(path), target, source.isDirectory, 0};
    change.permissionsOnly = true;
    return change;
}

// A folder made on `target` where a file with news stands: a conflict whose
// source is a folder, so the file is kept under its conflict name and the
// folder made in its place.
inline Change folderOverFile(std::string path, Side target)
{
    return Change{Change::Kind::conflict, std::move(path), target, true, 0, Change::Winning::folder};
}

// Calls `visit` with each proper ancestor of `path`, nearest first
// ("a/b/c" gives "a/b", then "a"); stops early when `visit` returns true.
// Returns whether it stopped early.
template <class Visit>
bool anyAncestor(std::string_view path, Visit&& visit)
{
    for (std::string_view ancestor = paths::parent(path); !ancestor.empty(); ancestor = paths::parent(ancestor))
        if (visit(ancestor)) return true;
    return false;
}

// A set of paths on each side. It holds views: the texts it was given must
// outlive it and stay where they are.
class SidePathSet {
public:
    void insert(Side side, std::string_view path) { sides_[index(side)].insert(path); }
    bool contains(Side side, std::string_view path) const { return sides_[index(side)].contains(path); }
    bool empty() const { return sides_[0].empty() && sides_[1].empty(); }

    // True when a proper ancestor of `path` is in the set for `side`.
    bool containsAncestorOf(Side side, std::string_view path) const
    {
        const auto& set = sides_[index(side)];
        if (set.empty()) return false;
        return anyAncestor(path, [&](std::string_view ancestor) { return set.contains(ancestor); });
    }

private:
    static int index(Side side) { return side == Side::left ? 0 : 1; }

    std::unordered_set<std::string_view> sides_[2];
};

}  // namespace kolvar::planning
