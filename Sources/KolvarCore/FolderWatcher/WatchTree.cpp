/*
 * Keeps one watcher's folders as nodes keyed by watch descriptor, each holding its parent, its own
 * name and its children's descriptors. place adds a folder or re-links it, and path and locate
 * rebuild names by walking parent links up to a root. A move is a detach followed by an attach: in
 * between, the node and everything below it stay stored, but path and locate return nothing for
 * them. erase drops a whole subtree at once.
 */
#include "FolderWatcher/WatchTree.h"

#include <algorithm>

namespace kolvar {

WatchTree::Placement WatchTree::place(int wd, int parent, std::string_view name)
{
    if (parent != none && !contains(parent)) return Placement::refused;
    auto found = nodes_.find(wd);
    if (found == nodes_.end()) {
        nodes_.emplace(wd, Node{parent, std::string(name), {}});
        if (parent != none) nodes_[parent].children.push_back(wd);
        return Placement::added;
    }
    const Node& node = found->second;
    if (node.parent == parent && node.name == name) return Placement::unchanged;
    // A root stays a root, and a folder cannot go below itself: both happen
    // only when one folder is reached twice (nested roots, bind mounts).
    if (node.parent == none || parent == none || isAtOrBelow(parent, wd)) return Placement::refused;
    detach(wd);
    attach(wd, parent, name);
    return Placement::moved;
}

std::optional<std::string> WatchTree::path(int wd) const
{
    std::vector<const std::string*> names;
    for (int current = wd; current != none;) {
        auto found = nodes_.find(current);
        // Reaching a detached node on the way up means an ancestor is mid-move, so no path is
        // given. For root "/w" (wd 1), child "Docs" (2) and grandchild "a" (3), wd 3 yields
        // "/w/Docs/a".
        if (found == nodes_.end() || found->second.parent == detached) return std::nullopt;
        names.push_back(&found->second.name);
        current = found->second.parent;
    }
    std::string result;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!result.empty()) result += '/';
        result += **name;
    }
    return result;
}

std::optional<std::pair<int, std::string>> WatchTree::locate(int wd) const
{
    std::vector<const std::string*> names;
    int current = wd;
    while (true) {
        auto found = nodes_.find(current);
        if (found == nodes_.end() || found->second.parent == detached) return std::nullopt;
        // The root's own name is left out, so the same tree gives the pair {1, "Docs/a"} here, and
        // the root itself gives {1, ""}.
        if (found->second.parent == none) break;
        names.push_back(&found->second.name);
        current = found->second.parent;
    }
    std::string relative;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!relative.empty()) relative += '/';
        relative += **name;
    }
    return std::pair{current, std::move(relative)};
}

std::optional<int> WatchTree::child(int parent, std::string_view name) const
{
    auto found = nodes_.find(parent);
    if (found == nodes_.end()) return std::nullopt;
    for (int wd : found->second.children) {
        // A linear scan of the parent's children, which are stored by descriptor only.
        if (nodes_.at(wd).name == name) return wd;
    }
    return std::nullopt;
}

void WatchTree::detach(int wd)
{
    unlink(wd);
    nodes_.at(wd).parent = detached;
}

void WatchTree::attach(int wd, int parent, std::string_view name)
{
    Node& node = nodes_.at(wd);
    node.parent = parent;
    node.name = name;
    nodes_.at(parent).children.push_back(wd);
}

std::vector<int> WatchTree::erase(int wd)
{
    if (!contains(wd)) return {};
    unlink(wd);
    std::vector<int> erased{wd};
    // A breadth-first walk in which `erased` is both the queue and the result, with wd first. Only
    // wd had to be unlinked, because its descendants go along with it.
    for (std::size_t next = 0; next < erased.size(); ++next) {
        auto found = nodes_.find(erased[next]);
        erased.insert(erased.end(), found->second.children.begin(), found->second.children.end());
        nodes_.erase(found);
    }
    return erased;
}

std::vector<int> WatchTree::all() const
{
    std::vector<int> result;
    result.reserve(nodes_.size());
    for (const auto& [wd, node] : nodes_) result.push_back(wd);
    return result;
}

bool WatchTree::isAtOrBelow(int wd, int ancestor) const
{
    // The walk stops at none (-1) or detached (-2), the only negative parent values.
    for (int current = wd; current >= 0;) {
        if (current == ancestor) return true;
        current = nodes_.at(current).parent;
    }
    return false;
}

void WatchTree::unlink(int wd)
{
    const int parent = nodes_.at(wd).parent;
    auto found = nodes_.find(parent);
    // A root or a detached node has no parent entry, so there is nothing to unlink.
    if (found == nodes_.end()) return;
    auto& siblings = found->second.children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), wd), siblings.end());
}

}  // namespace kolvar
