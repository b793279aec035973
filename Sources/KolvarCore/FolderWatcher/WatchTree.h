#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kolvar {

// The folders one watcher watches, keyed by inotify watch descriptor. Each
// folder knows its parent and its name, never its whole path, so a folder
// moved within the watched tree is moved here by re-linking one node and all
// below it keep valid paths. A root's name is its path as given.
// Not thread-safe: the watchers' reader thread owns every tree.
class WatchTree {
public:
    static constexpr int none = -1;

    enum class Placement {
        added,      // new to the tree
        unchanged,  // already there, at this place
        moved,      // already there, at another place: moved here
        refused,    // already there as a root or above this place: left alone
    };

    // Puts folder `wd` below `parent` (none for a root) under `name`.
    Placement place(int wd, int parent, std::string_view name);

    bool contains(int wd) const { return nodes_.count(wd) != 0; }
    std::size_t size() const { return nodes_.size(); }
    // The folder's path, or nothing while it is detached.
    std::optional<std::string> path(int wd) const;
    std::optional<int> child(int parent, std::string_view name) const;
    // The root the folder is under and its path relative to that root (""
    // for the root itself), or nothing while it is detached.
    std::optional<std::pair<int, std::string>> locate(int wd) const;

    // Cuts a folder loose from its parent (it is being moved); it and all
    // below it stay in the tree until attached again or erased.
    void detach(int wd);
    void attach(int wd, int parent, std::string_view name);
    // Removes the folder and everything below it; gives their descriptors.
    std::vector<int> erase(int wd);
    std::vector<int> all() const;

private:
    static constexpr int detached = -2;

    struct Node {
        int parent = none;
        std::string name;
        std::vector<int> children;
    };

    bool isAtOrBelow(int wd, int ancestor) const;
    void unlink(int wd);

    std::unordered_map<int, Node> nodes_;
};

}  // namespace kolvar
