#include "Scanner/TreePatcher.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>
#include <unordered_set>

#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// Thrown within a patch that meets what it cannot keep as a scan would.
struct CannotPatch {};

using NameSet = std::unordered_set<std::string, PathHash, std::equal_to<>>;
template <class Value>
using TextMap = std::unordered_map<std::string, Value, PathHash, std::equal_to<>>;

// Counts one more item in `folder`.
void countIn(FolderCounts& counts, std::string_view folder)
{
    if (const auto found = counts.find(folder); found != counts.end())
        ++found->second;
    else
        counts.emplace(std::string(folder), 1);
}

// True when a folder above `path` (not `path` itself) is in `folders`.
template <class Set>
bool belowAny(std::string_view path, const Set& folders)
{
    if (folders.empty()) return false;
    for (auto slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        if (folders.contains(path.substr(0, slash))) return true;
    return false;
}

// One patch of one side: re-lists folders from the top down, walks the
// folders that are new, and at the end takes out what the listings no longer
// hold.
class Patch {
public:
    Patch(const Scanner& scanner, Side side, HeldSide& held, TreePatcher::Touched& touched, const CancelCheck& isCancelled)
        : scanner_(scanner), fileSystem_(scanner.fileSystem()), side_(side), held_(held), touched_(touched),
          isCancelled_(isCancelled)
    {
    }

    void run(const std::string& root, const std::vector<ChangedFolder>& folders)
    {
        FolderHandle rootFolder;
        if (!fileSystem_.openFolder(root, FolderAccess::list, rootFolder)) throw SyncError::folderMissing(root);

        // By depth, so that a folder's listing is read before those of the
        // folders in it: what it finds gone or new decides theirs.
        std::map<std::pair<int, std::string>, bool> work;
        for (const ChangedFolder& folder : folders) {
            if (scanner_.isOutOfSight(folder.path)) continue;
            work[{paths::depth(folder.path), folder.path}] |= folder.wholeTree;
        }
        while (!work.empty()) {
            auto next = work.extract(work.begin());
            const std::string& path = next.key().second;
            if (relisted_.contains(path) || belowAny(path, walked_) || walked_.contains(path)) continue;
            FolderHandle folder;
            const bool isHeldFolder = path.empty() || isFolderInTree(path);
            if (!isHeldFolder || (!path.empty() && !fileSystem_.openFolderBeneath(rootFolder, path, FolderAccess::list, folder))) {
                // Not a folder in the tree, or not one on disk any more (gone,
                // or a file or link in its place, here or above): what stands
                // at its path is for its parent's listing to say.
                const std::string parent(paths::parent(path));
                if (!relisted_.contains(parent)) work.try_emplace({paths::depth(parent), parent}, false);
                continue;
            }
            relist(path.empty() ? rootFolder : folder, path, next.mapped());
        }
        takeOutWhatWent();
        // A scan fails when its root goes while it runs; so does a patch.
        if (!fileSystem_.isDirectory(root)) throw SyncError::folderMissing(root);
    }

private:
    bool isFolderInTree(const std::string& path) const
    {
        const auto found = held_.tree.find(path);
        return found != held_.tree.end() && found->second.isDirectory;
    }

    // What stands at `name` in `folder`, as a walk reports it: nothing when it
    // is gone since the listing named it.
    std::optional<ItemInfo> lookUp(const FolderHandle& folder, const std::string& name, std::optional<ItemType> type)
    {
        if (type == ItemType::symlink) return ItemInfo{.type = ItemType::symlink};
        ItemInfo info;
        const FsStatus status = fileSystem_.detailsAt(folder, name, info);
        if (status) return info;
        if (status.code == ENOENT) return std::nullopt;
        throw CannotPatch{};
    }

    void relist(const FolderHandle& folder, const std::string& path, bool wholeTree)
    {
        relisted_.insert(path);
        if (!path.empty()) {
            ItemInfo self;
            if (!fileSystem_.detailsAt(folder, {}, self)) throw CannotPatch{};
            put(path, Scanner::entryOf(self));
        }
        // The links and special files found here are found again below.
        std::erase_if(held_.skipped, [&](const SkippedItem& item) { return paths::parent(item.path) == path; });

        std::vector<std::pair<std::string, std::optional<ItemType>>> entries;
        const FsStatus listed = fileSystem_.list(folder, [&](const ListedEntry& entry) {
            entries.emplace_back(std::string(entry.name), entry.type);
            return true;
        });
        if (!listed) throw CannotPatch{};

        const std::uint32_t heldBefore = held_.children[path];
        std::uint32_t heldFound = 0;
        NameSet names;
        for (const auto& [name, type] : entries) {
            if (isCancelled_ && isCancelled_()) throw CancelledError();
            std::string child = paths::join(path, name);
            if (scanner_.isExcluded(child)) continue;
            const std::optional<ItemInfo> info = lookUp(folder, name, type);
            if (!info) continue;
            names.insert(name);
            const auto held = held_.tree.find(child);
            const bool wasHeld = held != held_.tree.end();
            const bool wasFolder = wasHeld && held->second.isDirectory;
            if (wasHeld) ++heldFound;

            const ScannedItem item = Scanner::judge(info);
            if (item.kind == ScannedItem::Kind::unknown) throw CannotPatch{};
            if (item.kind == ScannedItem::Kind::skipped) {
                if (wasFolder) emptied_.push_back(child);
                erase(child);
                held_.skipped.push_back({side_, std::move(child), item.skipped});
                continue;
            }
            if (!item.entry.isDirectory) {
                if (wasFolder) emptied_.push_back(child);
                put(child, item.entry);
                continue;
            }
            FolderHandle inner;
            if (!fileSystem_.openFolderBeneath(folder, name, FolderAccess::list, inner)) throw CannotPatch{};
            put(child, item.entry);
            if (!wasFolder) {
                walkNew(inner, child);
            } else if (wholeTree) {
                relist(inner, child, true);
            }
        }
        if (heldFound < heldBefore) losing_.emplace(path, std::move(names));
    }

    // Records everything below a folder that the held side did not have.
    void walkNew(const FolderHandle& folder, const std::string& path)
    {
        walked_.insert(path);
        fileSystem_.walkBelow(folder, path, [&](std::string_view itemPath, const std::optional<ItemInfo>& info) {
            if (isCancelled_ && isCancelled_()) throw CancelledError();
            if (scanner_.isExcluded(itemPath)) return WalkAction::skipDescendants;
            const ScannedItem item = Scanner::judge(info);
            switch (item.kind) {
            case ScannedItem::Kind::unknown:
                throw CannotPatch{};
            case ScannedItem::Kind::skipped:
                held_.skipped.push_back({side_, std::string(itemPath), item.skipped});
                return WalkAction::skipDescendants;
            case ScannedItem::Kind::entry:
                if (item.error) throw CannotPatch{};
                put(std::string(itemPath), item.entry);
                break;
            }
            return WalkAction::proceed;
        });
    }

    void touch(const std::string& path, std::optional<FileEntry> before) { touched_.try_emplace(path, before); }

    void put(const std::string& path, const FileEntry& entry)
    {
        auto [held, added] = held_.tree.try_emplace(path, entry);
        if (added) {
            touch(path, std::nullopt);
            countIn(held_.children, paths::parent(path));
            held_.totals.count(entry);
            if (entry.isDirectory) held_.children.try_emplace(path, 0);
            return;
        }
        FileEntry& current = held->second;
        if (current == entry) return;
        // A folder's time is never compared: a folder stays untouched unless
        // its kind or its permission bits changed.
        if (!(current.isDirectory && entry.isDirectory) || current.permissions != entry.permissions) touch(path, current);
        if (current.isDirectory && !entry.isDirectory) held_.children.erase(path);
        if (!current.isDirectory && entry.isDirectory) held_.children.try_emplace(path, 0);
        held_.totals.count(current, -1);
        held_.totals.count(entry);
        current = entry;
    }

    void erase(const std::string& path)
    {
        const auto held = held_.tree.find(path);
        if (held == held_.tree.end()) return;
        touch(path, held->second);
        held_.totals.count(held->second, -1);
        if (const auto count = held_.children.find(paths::parent(path)); count != held_.children.end() && count->second)
            --count->second;
        if (held->second.isDirectory) held_.children.erase(path);
        held_.tree.erase(held);
    }

    // Takes out the items that re-listed folders no longer hold, with all
    // they held, and what folders that became files or links held: one pass
    // over the tree.
    void takeOutWhatWent()
    {
        if (losing_.empty() && emptied_.empty()) return;
        const NameSet emptied(emptied_.begin(), emptied_.end());
        // Only folders at these depths can rule an item out.
        std::vector<bool> depths;
        const auto mark = [&](std::string_view folder) {
            const std::size_t depth = folder.empty() ? 0 : std::count(folder.begin(), folder.end(), '/') + 1;
            if (depths.size() <= depth) depths.resize(depth + 1);
            depths[depth] = true;
        };
        for (const auto& [folder, names] : losing_) mark(folder);
        for (const std::string& folder : emptied_) mark(folder);

        // Whether `path` went: it, or a folder above it, is missing from a
        // re-listed folder's listing, or it lies in a folder that is now a
        // file or a link.
        const auto went = [&](std::string_view path) {
            std::string_view folder;
            std::size_t start = 0;
            for (std::size_t depth = 0;; ++depth) {
                const std::size_t slash = path.find('/', start);
                if (depth < depths.size() && depths[depth]) {
                    if (depth > 0 && emptied.contains(folder)) return true;
                    const auto listing = losing_.find(folder);
                    if (listing != losing_.end() && !listing->second.contains(path.substr(start, slash - start))) return true;
                }
                if (slash == std::string_view::npos) return false;
                folder = path.substr(0, slash);
                start = slash + 1;
            }
        };
        std::vector<std::pair<std::size_t, std::string>> gone;
        for (const auto& item : held_.tree)
            if (went(item.first)) gone.emplace_back(std::count(item.first.begin(), item.first.end(), '/'), item.first);
        std::erase_if(held_.skipped, [&](const SkippedItem& item) { return went(item.path); });
        // Deepest first, so that each folder's count of what it holds stays
        // right until the folder itself goes.
        std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, path] : gone) erase(path);
    }

    const Scanner& scanner_;
    FileSystem& fileSystem_;
    Side side_;
    HeldSide& held_;
    TreePatcher::Touched& touched_;
    const CancelCheck& isCancelled_;
    NameSet relisted_;
    // Folders walked whole: everything below them is up to date.
    NameSet walked_;
    // Folders now a file or a link: what they held is gone.
    std::vector<std::string> emptied_;
    // Re-listed folders that held items their listing no longer names, with
    // the names it gave.
    TextMap<NameSet> losing_;
};

}  // namespace

bool TreePatcher::patch(const std::string& root, Side side, const std::vector<ChangedFolder>& folders, HeldSide& held,
                        Touched& touched, const CancelCheck& isCancelled) const
{
    if (folders.empty()) {
        // Nothing to list again; a scan would still fail on a root gone.
        if (!scanner_.fileSystem().isDirectory(root)) throw SyncError::folderMissing(root);
        return true;
    }
    countChildren(held);
    try {
        Patch(scanner_, side, held, touched, isCancelled).run(root, folders);
    } catch (const CannotPatch&) {
        return false;
    }
    return true;
}

void TreePatcher::countChildren(HeldSide& held)
{
    if (!held.children.empty()) return;
    held.children.reserve(held.tree.size() / 8 + 1);
    held.children[""] = 0;
    for (const auto& [path, entry] : held.tree) {
        countIn(held.children, paths::parent(path));
        if (entry.isDirectory) held.children.try_emplace(path, 0);
    }
}

}  // namespace kolvar
