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

bool WatchBook::place(Owner owner, int wd, int parent, std::string_view name, Effects& effects)
{
    Book& book = books_.at(owner);
    const auto placement = book.tree.place(wd, parent, name);
    if (placement == WatchTree::Placement::refused) {
        if (!isWatched(wd)) effects.toRemove.push_back(wd);
        return false;
    }
    if (placement == WatchTree::Placement::added) owners_[wd].push_back(owner);
    return true;
}

void WatchBook::handle(const WatchEvent& event, Effects& effects)
{
    if (event.mask & IN_Q_OVERFLOW) {
        // Events were lost, folders made meanwhile among them.
        for (const auto& [owner, book] : books_) effects.changed.push_back(owner);
        effects.rescan = true;
        return;
    }
    auto found = owners_.find(event.wd);
    if (found == owners_.end()) return;
    // A copy: releasing a folder changes the list.
    const std::vector<Owner> owners = found->second;
    for (Owner owner : owners) handleFor(owner, books_.at(owner), event, effects);
}

void WatchBook::handleFor(Owner owner, Book& book, const WatchEvent& event, Effects& effects)
{
    if (event.mask & IN_IGNORED) {
        // The folder is gone (deleted, or its volume unmounted); that was
        // reported by the event before this one.
        release(owner, book, event.wd, true, effects);
        return;
    }
    effects.changed.push_back(owner);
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
        auto found = owners_.find(gone);
        if (found == owners_.end()) continue;
        auto& owners = found->second;
        owners.erase(std::remove(owners.begin(), owners.end(), owner), owners.end());
        if (!owners.empty()) continue;
        owners_.erase(found);
        // The system has already dropped a watch it reported as ignored.
        if (!(kernelDropped && gone == wd)) effects.toRemove.push_back(gone);
    }
}

}  // namespace kolvar
