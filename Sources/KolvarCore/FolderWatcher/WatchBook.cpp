#include "FolderWatcher/WatchBook.h"

#include <algorithm>
#include <sys/inotify.h>

namespace kolvar {

void WatchBook::addOwner(Owner owner) { books_.try_emplace(owner); }

void WatchBook::removeOwner(Owner owner, Effects& effects)
{
    auto found = books_.find(owner);
    if (found == books_.end()) return;
    Book& book = found->second;
    for (int wd : book.tree.all()) {
        if (book.tree.contains(wd)) release(owner, book, wd, false, effects);
    }
    books_.erase(found);
}

bool WatchBook::place(const Folder& folder, int wd, Effects& effects)
{
    Book& book = books_.at(folder.owner);
    const std::string_view name = std::string_view(folder.path).substr(folder.nameStart);
    const auto placement = book.tree.place(wd, folder.parent, name);
    if (placement == WatchTree::Placement::refused) {
        if (!isWatched(wd)) effects.toRemove.push_back(wd);
        return false;
    }
    if (placement == WatchTree::Placement::added) {
        if (!isWatched(wd)) ++watchCount_;
        owners_.emplace(wd, folder.owner);
    }
    if (folder.parent == WatchTree::none) book.roots[folder.root] = wd;
    return true;
}

void WatchBook::releaseRoot(Owner owner, std::size_t root, Effects& effects)
{
    Book& book = books_.at(owner);
    auto found = book.roots.find(root);
    if (found == book.roots.end()) return;
    const int wd = found->second;
    book.roots.erase(found);
    if (book.tree.contains(wd)) release(owner, book, wd, false, effects);
    effects.rootsGone.emplace_back(owner, root);
}

void WatchBook::handle(const WatchEvent& event, Effects& effects)
{
    if (event.mask & IN_Q_OVERFLOW) {
        // Events were lost, folders made meanwhile among them.
        for (const auto& [owner, book] : books_) effects.lost.push_back(owner);
        effects.rescan = true;
        return;
    }
    // A copy: releasing a folder changes the list.
    std::vector<Owner> owners;
    for (auto [at, end] = owners_.equal_range(event.wd); at != end; ++at) owners.push_back(at->second);
    for (Owner owner : owners) handleFor(owner, books_.at(owner), event, effects);
}

void WatchBook::handleFor(Owner owner, Book& book, const WatchEvent& event, Effects& effects)
{
    const auto root = rootAt(book, event.wd);
    if (root && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
        // The root was deleted, moved away or unmounted: whatever is at its
        // path from now on is another folder, watched only once it is found.
        const bool kernelDropped = event.mask & IN_IGNORED;
        book.roots.erase(*root);
        release(owner, book, event.wd, kernelDropped, effects);
        effects.rootsGone.emplace_back(owner, *root);
        return;
    }
    if (event.mask & IN_IGNORED) {
        // The folder is gone (deleted, or its volume unmounted); that was
        // reported by the event before this one.
        release(owner, book, event.wd, true, effects);
        return;
    }
    // A folder below a root that is deleted, moved or unmounted is reported
    // by its parent's events too, and may be cut loose by now.
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return;
    noteChange(owner, book, event, effects);
    if (!(event.mask & IN_ISDIR) || event.name.empty()) return;
    if (event.mask & IN_MOVED_FROM) {
        if (auto child = book.tree.child(event.wd, event.name)) {
            book.tree.detach(*child);
            book.moving[event.cookie] = *child;
        }
        return;
    }
    if (!(event.mask & (IN_CREATE | IN_MOVED_TO))) return;
    if (auto moved = book.moving.find(event.cookie); (event.mask & IN_MOVED_TO) && moved != book.moving.end()) {
        book.tree.attach(moved->second, event.wd, event.name);
        book.moving.erase(moved);
        return;
    }
    if (auto parentPath = book.tree.path(event.wd)) {
        std::string path = *parentPath + '/';
        const std::size_t nameStart = path.size();
        path += event.name;
        effects.toWatch.push_back({owner, event.wd, std::move(path), nameStart});
    }
}

void WatchBook::noteChange(Owner owner, const Book& book, const WatchEvent& event, Effects& effects) const
{
    auto where = book.tree.locate(event.wd);
    const auto root = where ? rootAt(book, where->first) : std::nullopt;
    if (!root) {
        // A folder cut loose by half a rename: where it is cannot be said.
        effects.lost.push_back(owner);
        return;
    }
    std::string& folder = where->second;
    // A folder made or moved in changes its parent's listing, and all of it
    // is new.
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && !event.name.empty()) {
        std::string child = folder.empty() ? std::string(event.name) : folder + '/' + std::string(event.name);
        effects.changed.push_back({owner, *root, std::move(child), true});
    }
    effects.changed.push_back({owner, *root, std::move(folder), false});
}

std::optional<std::size_t> WatchBook::rootAt(const Book& book, int wd) const
{
    for (const auto& [place, rootWd] : book.roots) {
        if (rootWd == wd) return place;
    }
    return std::nullopt;
}

void WatchBook::settleMoves(Effects& effects)
{
    // Both halves of a rename are queued together, so a half still alone
    // once the queue is empty means the folder left the watched tree. Should
    // the other half come after all, the folder is watched afresh.
    for (auto& [owner, book] : books_) {
        for (const auto& [cookie, wd] : book.moving) {
            if (book.tree.contains(wd) && !book.tree.path(wd)) release(owner, book, wd, false, effects);
        }
        book.moving.clear();
    }
}

std::size_t WatchBook::folderCount(Owner owner) const
{
    auto found = books_.find(owner);
    return found == books_.end() ? 0 : found->second.tree.size();
}

std::optional<std::string> WatchBook::path(Owner owner, int wd) const
{
    auto found = books_.find(owner);
    if (found == books_.end()) return std::nullopt;
    return found->second.tree.path(wd);
}

void WatchBook::release(Owner owner, Book& book, int wd, bool kernelDropped, Effects& effects)
{
    for (int gone : book.tree.erase(wd)) {
        auto [at, end] = owners_.equal_range(gone);
        while (at != end && at->second != owner) ++at;
        if (at == end) continue;
        owners_.erase(at);
        if (isWatched(gone)) continue;
        --watchCount_;
        // The system has already dropped a watch it reported as ignored.
        if (!(kernelDropped && gone == wd)) effects.toRemove.push_back(gone);
    }
}

}  // namespace kolvar
