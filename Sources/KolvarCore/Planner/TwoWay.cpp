#include "Planner/TwoWay.h"

#include <optional>
#include <unordered_map>

#include "Planner/PlanningSupport.h"

namespace kolvar::planning {

bool changed(const FileEntry* entry, const FileEntry* since, TimeTolerance timeTolerance)
{
    if (!entry && !since) return false;
    if (!entry || !since) return true;
    return !entry->matches(*since, timeTolerance);
}

namespace {

const FileEntry* find(const Tree& tree, const std::string& path)
{
    const auto found = tree.find(path);
    return found == tree.end() ? nullptr : &found->second;
}

class Reconciler {
public:
    Reconciler(const Tree& baseline, bool hasBaseline, const Comparison& comparison, std::vector<Change>& changes)
        : baseline_(baseline),
          hasBaseline_(hasBaseline),
          timeTolerance_(comparison.timeTolerance),
          baselineTolerance_(comparison.baselineTolerance()),
          changes_(changes)
    {
    }

    // The main pass for one path; at least one of the entries is present.
    void reconcile(const std::string& path, const FileEntry* left, const FileEntry* right)
    {
        if (!left) return oneSided(path, *right, Side::right);
        if (!right) return oneSided(path, *left, Side::left);
        if (left->isDirectory && right->isDirectory) return;
        if (!left->isDirectory && !right->isDirectory) return bothFiles(path, *left, *right);
        kindClash(path, *left, *right);
    }

private:
    // An item only on `holder`'s side: deleted on the other side when the
    // holder's copy is still the baseline's, otherwise news to copy across.
    void oneSided(const std::string& path, const FileEntry& entry, Side holder)
    {
        if (hasBaseline_) {
            const FileEntry* base = find(baseline_, path);
            if (base && !changed(&entry, base, baselineTolerance_)) {
                changes_.push_back(removal(path, holder, entry.isDirectory));
                return;
            }
        }
        changes_.push_back(addition(path, other(holder), entry));
    }

    void bothFiles(const std::string& path, const FileEntry& left, const FileEntry& right)
    {
        if (left.matches(right, timeTolerance_)) return;
        const FileEntry* base = find(baseline_, path);
        const bool leftChanged = changed(&left, base, baselineTolerance_);
        const bool rightChanged = changed(&right, base, baselineTolerance_);
        if (leftChanged && !rightChanged) {
            changes_.push_back(Change{Change::Kind::update, path, Side::right, false, left.size});
        } else if (!leftChanged && rightChanged) {
            changes_.push_back(Change{Change::Kind::update, path, Side::left, false, right.size});
        } else {
            // The older copy is the target; on equal times the left copy wins.
            const Side target = right.modified > left.modified ? Side::left : Side::right;
            const std::int64_t bytes = target == Side::left ? right.size : left.size;
            const bool sameTime = !(right.modified > left.modified) && !(left.modified > right.modified);
            changes_.push_back(Change{Change::Kind::conflict, path, target, false, bytes,
                                      sameTime ? Change::Winning::sameTime : Change::Winning::newer});
        }
    }

    void kindClash(const std::string& path, const FileEntry& left, const FileEntry& right)
    {
        const FileEntry* base = find(baseline_, path);
        const bool leftChanged = changed(&left, base, baselineTolerance_);
        const bool rightChanged = changed(&right, base, baselineTolerance_);
        if (leftChanged && rightChanged) {
            // News on both sides: the folder stays and the file survives
            // under its conflict name beside it, on its own side.
            const Side fileSide = left.isDirectory ? Side::right : Side::left;
            changes_.push_back(folderOverFile(path, fileSide));
            return;
        }
        const bool rightWins = rightChanged;
        const Side target = rightWins ? Side::left : Side::right;
        const FileEntry& loser = rightWins ? left : right;
        const FileEntry& winner = rightWins ? right : left;
        changes_.push_back(removal(path, target, loser.isDirectory));
        changes_.push_back(addition(path, target, winner));
    }

    const Tree& baseline_;
    bool hasBaseline_;
    TimeTolerance timeTolerance_;
    TimeTolerance baselineTolerance_;
    std::vector<Change>& changes_;
};

// Which removed folders hold news: a change other than a removal inside the
// folder, copying from the side where the folder still exists. Gives one flag
// per entry of `folders` (indices of folder removals in `changes`).
std::vector<bool> foldersHoldingNews(const std::vector<Change>& changes, const std::vector<std::size_t>& folders)
{
    // Keyed by the side the news is copied to, the side opposite the removal.
    std::unordered_map<std::string_view, std::size_t> byNewsTarget[2];
    const auto sideIndex = [](Side side) { return side == Side::left ? 0 : 1; };
    for (std::size_t order = 0; order < folders.size(); ++order) {
        const Change& folder = changes[folders[order]];
        byNewsTarget[sideIndex(other(folder.target))].emplace(folder.path, order);
    }
    std::vector<bool> holdsNews(folders.size(), false);
    for (const Change& change : changes) {
        if (change.kind == Change::Kind::remove) continue;
        const auto& candidates = byNewsTarget[sideIndex(change.target)];
        if (candidates.empty()) continue;
        anyAncestor(change.path, [&](std::string_view ancestor) {
            if (const auto found = candidates.find(ancestor); found != candidates.end()) holdsNews[found->second] = true;
            return false;
        });
    }
    return holdsNews;
}

// The second pass: folders that one side removed while the other side still
// has news inside them are kept and made again on the removing side.
void keepFoldersHoldingNews(std::vector<Change>& changes)
{
    std::vector<std::size_t> folders;
    for (std::size_t index = 0; index < changes.size(); ++index)
        if (changes[index].kind == Change::Kind::remove && changes[index].isDirectory) folders.push_back(index);
    if (folders.empty()) return;

    const std::vector<bool> holdsNews = foldersHoldingNews(changes, folders);
    SidePathSet kept;  // by the side that had removed them
    for (std::size_t order = 0; order < folders.size(); ++order)
        if (holdsNews[order]) kept.insert(changes[folders[order]].target, changes[folders[order]].path);
    if (kept.empty()) return;

    // Withdraw the removals of the kept folders and of everything in them.
    // An add at a kept folder's own path on the removing side is the other
    // half of a kind clash the folder lost: it is withdrawn as well, and the
    // file on the keeping side goes instead.
    std::vector<bool> withdrawn(changes.size(), false);
    SidePathSet clashes;  // by the side that had removed the folder
    for (std::size_t index = 0; index < changes.size(); ++index) {
        const Change& change = changes[index];
        if (change.kind == Change::Kind::remove) {
            withdrawn[index] = kept.contains(change.target, change.path) || kept.containsAncestorOf(change.target, change.path);
        } else if (change.kind == Change::Kind::add && kept.contains(change.target, change.path)) {
            withdrawn[index] = true;
            clashes.insert(change.target, change.path);
        }
    }
    std::vector<Change> made;
    for (std::size_t order = 0; order < folders.size(); ++order) {
        if (!holdsNews[order]) continue;
        const Change& folder = changes[folders[order]];
        const Side keeper = other(folder.target);
        // The file that won the clash is news too (it was changed, or it
        // would not have won): it is kept under its conflict name.
        if (clashes.contains(folder.target, folder.path)) made.push_back(folderOverFile(folder.path, keeper));
        else made.push_back(Change{Change::Kind::add, folder.path, keeper, true, 0});
    }

    std::size_t next = 0;
    for (std::size_t index = 0; index < changes.size(); ++index) {
        if (withdrawn[index]) continue;
        if (next != index) changes[next] = std::move(changes[index]);
        ++next;
    }
    changes.resize(next);
    for (Change& change : made) changes.push_back(std::move(change));
}

}  // namespace

std::vector<Change> twoWay(const Tree& left, const Tree& right, const Tree& baseline, bool hasBaseline,
                           const Comparison& comparison)
{
    std::vector<Change> changes;
    Reconciler reconciler(baseline, hasBaseline, comparison, changes);
    std::size_t sharedPaths = 0;
    for (const auto& [path, leftEntry] : left) {
        const FileEntry* rightEntry = find(right, path);
        if (rightEntry) ++sharedPaths;
        reconciler.reconcile(path, &leftEntry, rightEntry);
    }
    // When every right path was met above, no path is on the right only.
    if (sharedPaths < right.size()) {
        for (const auto& [path, rightEntry] : right)
            if (!left.contains(path)) reconciler.reconcile(path, nullptr, &rightEntry);
    }
    keepFoldersHoldingNews(changes);
    return changes;
}

}  // namespace kolvar::planning
