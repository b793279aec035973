#include "Executor/Executor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Executor/FolderFinish.h"
#include "Executor/MoveCarrier.h"
#include "Executor/SideFolders.h"
#include "Executor/UnkeptNotices.h"
#include "Executor/TemporaryJournal.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/KeptPermissions.h"
#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// The reason given for a change left alone because its item is no longer
// what the plan saw.
constexpr std::string_view changedReason = "changed since the preview";

// A folder the run does not delete outright because it holds what the run
// never syncs: what the pair's patterns leave out, or links and special
// files. The user keeps such items on that side, and nowhere else.
constexpr std::string_view holdsExcludedReason = "it holds items the exclusion patterns leave out";
constexpr std::string_view holdsPassedOverReason = "it holds links or special files the run passes over";

// Conflict names tried, numbered after the first, before a conflict fails.
constexpr int conflictNamesTried = 100;

// A change left alone on purpose is told apart from a failure by carrying
// no error number.
FsStatus leftAlone(std::string_view reason) { return FsStatus{0, std::string(reason)}; }
FsStatus changedSincePreview() { return leftAlone(changedReason); }
bool isSkipped(const FsStatus& status) { return status.code == 0 && !status.message.empty(); }

// Applies one change; owns the naming rules for temporary, conflict and
// removed-items paths. Lives for one run.
//
// Before it removes or replaces an item it checks that the item is still the
// one the plan's trees hold for it (kind, size and time; for a folder, all it
// holds). An item the trees do not hold was not there when the plan was made:
// it is left alone too.
class ChangeApplier {
public:
    // `leftFolder` and `rightFolder` are the folders the run works on (see
    // SideFolders).
    ChangeApplier(const std::string& left, const std::string& right, bool useTrash, FileSystem& fileSystem, std::string stamp,
                  const SyncPlan& plan, TemporaryJournal& leftJournal, TemporaryJournal& rightJournal, const Scanner* scanner,
                  std::optional<FolderInode> leftFolder, std::optional<FolderInode> rightFolder)
        : left_(left),
          right_(right),
          useTrash_(useTrash),
          fileSystem_(fileSystem),
          stamp_(std::move(stamp)),
          plan_(plan),
          leftJournal_(leftJournal),
          rightJournal_(rightJournal),
          scanner_(scanner),
          leftFolders_(fileSystem, left, leftFolder),
          rightFolders_(fileSystem, right, rightFolder)
    {
    }

    // Throws SyncError::folderReplaced when either side's folder is no
    // longer the one the run works on: asked before each change, so that
    // none reaches whatever took its place.
    void confirmSides()
    {
        leftFolders_.confirm();
        rightFolders_.confirm();
    }

    // Applies `change`, its copy followed by `watch`.
    FsStatus apply(const Change& change, const CopyWatch& watch)
    {
        watch_ = &watch;
        const Place target{folder(change.target), change.path};
        switch (change.kind) {
        case Change::Kind::add:
        case Change::Kind::update:
            // A folder's bits are given with the rest of its details once
            // the run is over (see FolderFinish), as for a folder made.
            if (change.permissionsOnly) return change.isDirectory ? FsStatus::success() : carryPermissions(change);
            if (change.isDirectory) return makeFolder(change);
            return copyFile(change, replacesExisting(change));
        case Change::Kind::remove: return remove(change);
        case Change::Kind::conflict: return keepBoth(change);
        }
        return FsStatus::success();
    }

    const std::string& stampText() const { return stamp_; }
    int keptWithoutTrash() const { return keptWithoutTrash_; }
    // Kept conflict copies that could not be carried to the other side,
    // each with why: the copy is safe on its own side, and the next run
    // carries it.
    const std::vector<SyncFailure>& carryFailures() const { return carryFailures_; }
    // The bytes of the conflict copies carried to the other side.
    std::int64_t carriedBytes() const { return carriedBytes_; }
    // The names the applied conflicts kept their other copies under.
    const std::vector<ConflictCopy>& conflictCopies() const { return conflictCopies_; }

    // The run changed the item at `change`'s path on its target side: no
    // folder held open from before may be read from under that path again.
    void changed(const Change& change) { folders(change.target).forget(change.path); }

private:
    const std::string& folder(Side side) const { return side == Side::right ? right_ : left_; }
    const Tree& tree(Side side) const { return side == Side::right ? plan_.rightTree : plan_.leftTree; }
    TemporaryJournal& journal(Side side) { return side == Side::right ? rightJournal_ : leftJournal_; }

    // An add was planned where nothing stood: should something have appeared
    // there since (a file saved meanwhile, or a link or special file that
    // scans pass over), it is left alone and the add fails, rather than
    // replaced unseen. Updates and conflicts replace the file they planned on.
    static bool replacesExisting(const Change& change) { return change.kind != Change::Kind::add; }

    // True for a file or folder found at a change's path: the kinds of item
    // a plan is made of, never a link or special file.
    static bool isPlannedOn(const std::optional<ItemInfo>& found)
    {
        return found && (found->type == ItemType::file || found->type == ItemType::directory);
    }

    // True when `found`, at `path` on `side`, is what the plan's tree holds
    // there: a folder for a folder, a file of the same size and time for a
    // file.
    bool matchesPlan(Side side, const std::string& path, const ItemInfo& found) const
    {
        const Tree& planned = tree(side);
        const auto entry = planned.find(path);
        if (entry == planned.end()) return false;
        if (entry->second.isDirectory) return found.type == ItemType::directory;
        return found.type == ItemType::file && found.size == entry->second.size && found.modified == entry->second.modified;
    }

    // True when everything in the folder `name` of `parent` (at `path` on
    // `side`) is what the plan's tree holds, and nothing has come into it
    // since: links and special files only where the scan passed them over,
    // items the scanner's patterns exclude passed over. What the plan saw
    // and is gone since is nothing to lose.
    // With `excludedFound`, an item the patterns leave out counts as not
    // matching, and `excludedFound` tells whether that was why.
    // Deleting outright (`outright`), a folder that holds items the run
    // never synced is not to be deleted: `leftOutFound` says why, where the
    // contents match the plan but for such items.
    bool contentsMatchPlan(Side side, const std::string& path, const FolderHandle& parent, const std::string& name,
                           bool outright = false, std::string_view* leftOutFound = nullptr)
    {
        FolderHandle opened;
        if (!fileSystem_.openFolderBeneath(parent, name, FolderAccess::list, opened)) return false;
        bool matches = true;
        const std::unordered_set<std::string>& passedOver = skippedPaths(side);
        fileSystem_.walkBelow(opened, path, [&](std::string_view relative, const std::optional<ItemInfo>& info) {
            const std::string item(relative);
            if (scanner_ && scanner_->isExcluded(item)) {
                if (!outright) return WalkAction::skipDescendants;
                if (leftOutFound) *leftOutFound = holdsExcludedReason;
                matches = false;
                return WalkAction::stop;
            }
            const bool planned = isPlannedOn(info);
            const bool known = info && !info->unreadable && !info->unlistable &&
                               (planned ? matchesPlan(side, item, *info) : passedOver.contains(item));
            if (known && !planned && outright) {
                if (leftOutFound) *leftOutFound = holdsPassedOverReason;
                matches = false;
                return WalkAction::stop;
            }
            matches = matches && known;
            return matches ? WalkAction::proceed : WalkAction::stop;
        });
        return matches;
    }

    const std::unordered_set<std::string>& skippedPaths(Side side)
    {
        auto& paths = side == Side::right ? rightSkipped_ : leftSkipped_;
        if (!paths) {
            paths.emplace();
            for (const SkippedItem& item : plan_.skippedItems)
                if (item.side == side) paths->insert(item.path);
        }
        return *paths;
    }

    SideFolders& folders(Side side) { return side == Side::right ? rightFolders_ : leftFolders_; }

    // The item a change replaces, just before it does: absent (nothing to
    // lose), a link or special file (the rename refuses it by itself), or
    // what the plan saw.
    FsStatus replaceable(const Change& change, const FolderHandle& to, const std::string& toName)
    {
        ItemInfo found;
        if (FsStatus looked = fileSystem_.detailsAt(to, toName, found); !looked)
            return looked.code == ENOENT ? FsStatus::success() : looked;
        if (!isPlannedOn(found) || matchesPlan(change.target, change.path, found)) return FsStatus::success();
        return changedSincePreview();
    }

    // Makes the folder at `change`'s path and its missing parents, below
    // the side's folder held open.
    FsStatus makeFolder(const Change& change)
    {
        FolderHandle made;
        return folders(change.target).makeFolder(change.path, made);
    }

    FsStatus copyFile(const Change& change, bool replaceExisting)
    {
        const FolderHandle* to = nullptr;
        FolderHandle opened;
        std::string toName;
        TemporaryJournal& notes = journal(change.target);
        const std::string_view into = paths::parent(change.path);
        CopyWatch watch = *watch_;
        watch.beforeTemporary = [&](const std::string&) { notes.aboutToMake(into); };
        watch.beforeReplace = [&] { return replaceable(change, *to, toName); };
        return copyFrom(change, [&](const FolderHandle& from, const std::string& fromName) {
            if (!to) {
                if (auto status = folders(change.target).writeTo(change.path, opened, to, toName); !status) return status;
            }
            return fileSystem_.copyIntoPlaceAt(from, fromName, *to, toName, notes.newName(), replaceExisting, watch);
        });
    }

    // Calls `copy` with the folder and name of `change`'s source. A source
    // missing from a folder held open since an earlier copy may stand in a
    // folder made afresh at that path meanwhile: then the copy is tried once
    // more from the folder now at the path.
    template <class Copy>
    FsStatus copyFrom(const Change& change, Copy&& copy)
    {
        SideFolders& source = folders(change.source());
        const FolderHandle* from = nullptr;
        std::string fromName;
        bool wasHeld = false;
        if (auto status = source.readFrom(change.path, from, fromName, wasHeld); !status) return status;
        FsStatus status = copy(*from, fromName);
        if (status || status.code != ENOENT || !wasHeld) return status;
        source.forget(paths::parent(change.path));
        if (auto reopened = source.readFrom(change.path, from, fromName, wasHeld); !reopened) return status;
        return copy(*from, fromName);
    }

    // Finds the item at `change`'s path on its target side through the
    // folders the run holds, and its details. As for a copy's source, an
    // item missing from a folder held from before is looked for once more
    // in the folder now at the path.
    FsStatus locateTarget(const Change& change, const FolderHandle*& folder, std::string& name, ItemInfo& found)
    {
        SideFolders& side = folders(change.target);
        bool wasHeld = false;
        if (auto status = side.readFrom(change.path, folder, name, wasHeld); !status) return status;
        FsStatus looked = fileSystem_.detailsAt(*folder, name, found);
        if (looked || looked.code != ENOENT || !wasHeld) return looked;
        side.forget(paths::parent(change.path));
        if (auto status = side.readFrom(change.path, folder, name, wasHeld); !status) return status;
        return fileSystem_.detailsAt(*folder, name, found);
    }

    // Gives the file at `change`'s path on its target side the permission
    // bits (and, where this process may, the owner and group) of the source's
    // file, when it is still the file the plan saw; one gone since needs
    // nothing.
    FsStatus carryPermissions(const Change& change)
    {
        const FolderHandle* held = nullptr;
        std::string name;
        ItemInfo found;
        if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
        if (found.type != ItemType::file) return changedSincePreview();
        return copyFrom(change, [&](const FolderHandle& from, const std::string& fromName) {
            return fileSystem_.carryPermissionsAt(from, fromName, *held, name);
        });
    }

    // A conflict keeps the target's item under its conflict name and brings
    // the source's in its place; a conflict whose source is a folder makes
    // the folder there. The kept copy is then carried to the source side
    // under the same conflict name, so that one run leaves both sides even.
    FsStatus keepBoth(const Change& change)
    {
        FsStatus status = keepOlderBeside(change);
        if (status && !keptName_.empty()) carryKeptCopy(change);
        return status;
    }

    // Copies the conflict copy that keepOlderBeside() just made on the
    // change's target side to the same path on its source side. Nothing that
    // stands there is replaced.
    void carryKeptCopy(const Change& change)
    {
        const std::string keptPath = paths::join(paths::parent(change.path), keptName_);
        const Change carry{Change::Kind::add, keptPath, change.source(), false, 0};
        if (FsStatus carried = copyFile(carry, false); !carried) carryFailures_.push_back({keptPath, carried.message});
        else carriedBytes_ += keptSize_;
        changed(carry);
    }

    FsStatus keepOlderBeside(const Change& change)
    {
        keptName_.clear();
        const Place target{folder(change.target), change.path};
        const auto bringOver = [&](bool replaceExisting) {
            return change.isDirectory ? makeFolder(change) : copyFile(change, replaceExisting);
        };
        const FolderHandle* held = nullptr;
        std::string name;
        ItemInfo found;
        // A link or special file that took the file's place since planning
        // is not kept as the conflict copy: the copy below then refuses to
        // replace it.
        if (!locateTarget(change, held, name, found) || !isPlannedOn(found)) return bringOver(true);
        if (!matchesPlan(change.target, change.path, found)) return changedSincePreview();
        // The conflict name is one taken on neither side: a user's file, or
        // the copy of another conflict in the same second, stays as it is.
        std::string keptName;
        FsStatus renamed = FsStatus::fromErrno(EEXIST);
        for (int number = 1; number <= conflictNamesTried && !renamed && renamed.code == EEXIST; ++number) {
            const std::string stamp = number == 1 ? stamp_ : stamp_ + " " + std::to_string(number);
            keptName = paths::lastComponent(Executor::conflictPath(change.path, stamp));
            if (isTakenOn(change.source(), paths::join(paths::parent(change.path), keptName))) continue;
            renamed = fileSystem_.renameAt(*held, name, *held, keptName, RenameMode::keepExisting);
        }
        if (!renamed) return renamed;
        // Should the newer copy fail to come, the older one goes back under
        // its own name rather than stay renamed. Nothing that appeared at
        // the name meanwhile is replaced.
        FsStatus status = bringOver(false);
        if (status) {
            conflictCopies_.push_back({change.path, keptName});
            // Only a file is carried across; a conflict keeps no folder.
            if (found.type == ItemType::file) keptName_ = keptName;
            keptSize_ = found.size;
            return status;
        }
        bool wasHeld = false;
        const bool putBack = folders(change.target).readFrom(change.path, held, name, wasHeld) &&
                             fileSystem_.renameAt(*held, keptName, *held, name, RenameMode::keepExisting);
        if (!putBack) {
            // The older copy stays renamed: say where, so it is not taken
            // for lost.
            return FsStatus::failure(status.code, status.message + ". The older copy could not be put back; it is now " +
                                                      paths::join(paths::parent(change.path), keptName));
        }
        return status;
    }

    // Whether an item, of any kind, stands at `path` on `side`; one that
    // cannot be looked at counts as there.
    bool isTakenOn(Side side, const std::string& path)
    {
        const FolderHandle* at = nullptr;
        std::string name;
        bool wasHeld = false;
        if (FsStatus opened = folders(side).readFrom(path, at, name, wasHeld); !opened)
            return opened.code != ENOENT && opened.code != ENOTDIR;
        ItemInfo found;
        FsStatus looked = fileSystem_.detailsAt(*at, name, found);
        return looked || looked.code != ENOENT;
    }

    // Finds the item at `change`'s path on its target side and checks that
    // it is still what the plan saw. `held` is left empty where there is
    // nothing to act on: an item already gone counts as removed; so does one
    // whose place a link or special file has taken since planning, which is
    // left alone. One that cannot be looked at ("Permission denied") is not
    // gone; one below a link or file that took its folder's place is out of
    // the pair, as good as gone.
    FsStatus locatePlanned(const Change& change, const FolderHandle*& held, std::string& name, ItemInfo& found)
    {
        const FolderHandle* at = nullptr;
        held = nullptr;
        if (FsStatus looked = locateTarget(change, at, name, found); !looked)
            return looked.code == ENOENT || looked.code == ENOTDIR ? FsStatus::success() : looked;
        if (!isPlannedOn(found)) return FsStatus::success();
        if (!matchesPlan(change.target, change.path, found)) return changedSincePreview();
        held = at;
        return FsStatus::success();
    }

    FsStatus remove(const Change& change)
    {
        const FolderHandle* held = nullptr;
        std::string name;
        ItemInfo found;
        if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
        // Deleting outright, a folder that holds items the patterns leave
        // out is left alone: those were never synced, and are nowhere else.
        // To the Trash, they go with their folder and can be put back.
        std::string_view leftOut;
        if (found.type == ItemType::directory && !contentsMatchPlan(change.target, change.path, *held, name, !useTrash_, &leftOut))
            return leftOut.empty() ? changedSincePreview() : leftAlone(leftOut);
        if (!useTrash_) return fileSystem_.removeTreeAt(*held, name);
        if (fileSystem_.trashAt(*held, name)) return FsStatus::success();
        return keepRemoved(change);
    }

    // No Trash can be used for the item: it is kept in the side's own
    // removed-items folder instead.
    FsStatus keepRemoved(const Change& change)
    {
        FolderHandle keptFolder;
        const FolderHandle* into = nullptr;
        std::string keptName;
        if (auto status = checkRemovedFolder(change.target); !status) return status;
        const std::string kept = std::string(removedFolderName) + "/" + stamp_ + "/" + change.path;
        if (auto status = folders(change.target).writeTo(kept, keptFolder, into, keptName); !status) return status;
        // Opening that folder may have let go of the ones held before: the
        // item is found again, and must still be what the plan saw.
        const FolderHandle* held = nullptr;
        std::string name;
        ItemInfo found;
        if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
        FsStatus moved = fileSystem_.renameAt(*held, name, *into, keptName, RenameMode::keepExisting);
        if (moved) ++keptWithoutTrash_;
        return moved;
    }

    // The side's removed-items folder, made open to this user alone when
    // missing. One that another user made, or that others may write into (a
    // shared drive, say), is refused: what is kept there must not become
    // theirs to read or take. A drive that keeps no permission bits of its
    // own (FAT, exFAT, NTFS through FUSE) shows every folder with the bits
    // its mount gives all of them, often open to all: there the folder is
    // no more open than the items were where they stood, and only its owner
    // is looked at.
    FsStatus checkRemovedFolder(Side side)
    {
        FolderHandle removedFolder;
        if (auto status = folders(side).makeFolder(removedFolderName, removedFolder); !status) return status;
        ItemInfo found;
        if (auto status = fileSystem_.detailsAt(removedFolder, "", found); !status) return status;
        std::int64_t type = 0;
        const bool bitsKept = !fileSystem_.fileSystemType(folder(side), type) || keepsPermissions(type);
        if (found.owner != ::geteuid() || (bitsKept && (found.permissions & (S_IWGRP | S_IWOTH)) != 0))
            return FsStatus::failure(EACCES, "The folder " + removedFolder.path() + " is not this user's own");
        return FsStatus::success();
    }

    static constexpr std::string_view removedFolderName = ".kolvar-removed";

    const std::string& left_;
    const std::string& right_;
    bool useTrash_;
    FileSystem& fileSystem_;
    std::string stamp_;
    const SyncPlan& plan_;
    TemporaryJournal& leftJournal_;
    TemporaryJournal& rightJournal_;
    const Scanner* scanner_;
    SideFolders leftFolders_;
    SideFolders rightFolders_;
    std::optional<std::unordered_set<std::string>> leftSkipped_;
    std::optional<std::unordered_set<std::string>> rightSkipped_;
    int keptWithoutTrash_ = 0;
    const CopyWatch* watch_ = nullptr;
    // The name the last conflict's older copy was kept under, in its folder;
    // empty when it kept none.
    std::string keptName_;
    std::int64_t keptSize_ = 0;
    std::vector<SyncFailure> carryFailures_;
    std::int64_t carriedBytes_ = 0;
    std::vector<ConflictCopy> conflictCopies_;
};

// A change that can go in a stretch applied on two threads: a folder made,
// or a file copied in, and not carried by a rename.
bool isStretchable(const Change& change, std::size_t index, const MoveCarrier& moves)
{
    const bool makesFolder = change.kind == Change::Kind::add && change.isDirectory;
    const bool copiesFile = (change.kind == Change::Kind::add || change.kind == Change::Kind::update) && !change.isDirectory;
    return (makesFolder || copiesFile) && !change.permissionsOnly && !moves.isCarried(index);
}

// Stretches shorter than this are applied one change at a time: a second
// thread pays off over many files, not a few.
constexpr std::size_t shortestStretch = 256;

// The folder at `path` now, as the file system numbers it; none when it
// cannot be opened.
std::optional<FolderInode> folderAt(FileSystem& fileSystem, const std::string& path)
{
    FolderHandle opened;
    if (!fileSystem.openFolder(path, FolderAccess::locate, opened)) return std::nullopt;
    return opened.identity();
}

}  // namespace

Executor::Executor(std::string left, std::string right, bool useTrash)
    : Executor(std::move(left), std::move(right), useTrash, FileSystem::standard())
{
}

Executor::Executor(std::string left, std::string right, bool useTrash, FileSystem& fileSystem)
    : left_(std::move(left)), right_(std::move(right)), useTrash_(useTrash), fileSystem_(&fileSystem)
{
}

std::string Executor::stamp()
{
    return localTimeText("%Y-%m-%d %H.%M.%S");
}

bool Executor::isTemporaryName(std::string_view name)
{
    // ".kolvar-" and an identifier: 36 upper-case hex digits and hyphens.
    constexpr std::string_view prefix = ".kolvar-";
    if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) return false;
    const std::string_view id = name.substr(prefix.size());
    for (std::size_t index = 0; index < id.size(); ++index) {
        const char c = id[index];
        const bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPlace ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string Executor::conflictPath(const std::string& path, const std::string& stamp)
{
    const std::string_view name = paths::lastComponent(path);
    const std::string_view folder = paths::parent(path);
    const std::string suffix = " (conflict " + stamp + ")";
    // The extension follows the last "."; a leading dot (".bashrc") or a
    // trailing one starts none.
    const auto dot = name.rfind('.');
    std::string renamed;
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        renamed = std::string(name) + suffix;
    } else {
        renamed = std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
    }
    return paths::join(folder, renamed);
}

SyncOutcome Executor::run(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    const std::int64_t bytesTotal = plan.totalBytes();
    const int total = static_cast<int>(plan.changes.size());
    // What a killed run left goes first, whatever this run copies.
    TemporaryJournal leftJournal(*fileSystem_, left_), rightJournal(*fileSystem_, right_);
    leftJournal.clearLeftovers();
    rightJournal.clearLeftovers();
    if (total == 0) return {};
    // The folders the run works on, for all its threads: those the scans
    // walked, or else those at the paths as the run starts.
    const std::optional<FolderInode> leftFolder = plan.leftFolder ? plan.leftFolder : folderAt(*fileSystem_, left_);
    const std::optional<FolderInode> rightFolder = plan.rightFolder ? plan.rightFolder : folderAt(*fileSystem_, right_);
    ChangeApplier applier(left_, right_, useTrash_, *fileSystem_, stamp(), plan, leftJournal, rightJournal, scanner_,
                          leftFolder, rightFolder);
    MoveCarrier moves(plan, left_, right_, *fileSystem_, scanner_);
    SyncOutcome outcome;
    std::int64_t bytesDone = 0;
    // The folders the run makes are given their source's details once they
    // are filled, at the end of the run, or when it ends early.
    UnkeptNotices unkept;
    FolderFinish folderFinish(left_, right_, *fileSystem_, plan);

    // A large file's copy reports its bytes as it goes, a few times a second
    // at most, so that a bar moves during it; and it stops between two of its
    // chunks on a cancellation.
    constexpr auto reportEvery = std::chrono::milliseconds(250);
    int index = 0;
    auto lastReport = std::chrono::steady_clock::now();
    CopyWatch watch;
    watch.isStopped = isCancelled;
    watch.unkept = unkept.handler();
    if (progress) {
        watch.copied = [&](std::int64_t copied) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport < reportEvery) return;
            lastReport = now;
            const Change& change = plan.changes[static_cast<std::size_t>(index)];
            progress({index, total, bytesDone + std::min(copied, change.bytes), bytesTotal, change.path});
        };
    }

    // Records a change's result in the outcome.
    int recorded = 0;
    const auto record = [&](const Change& change, const FsStatus& status) {
        ++recorded;
        if (isSkipped(status)) {
            outcome.skipped.push_back({change.path, status.message});
        } else if (!status) {
            outcome.failures.push_back({change.path, status.message});
        } else {
            switch (change.kind) {
            case Change::Kind::add: ++outcome.added; break;
            case Change::Kind::update: ++outcome.updated; break;
            case Change::Kind::remove: ++outcome.removed; break;
            case Change::Kind::conflict: ++outcome.conflicts; break;
            }
            outcome.bytes += change.bytes;
        }
        bytesDone += change.bytes;
    };

    // Applies the changes [first, last), each a folder made or a file
    // copied in, on this thread and one more: the folders first, in plan
    // order, so that every copy finds its folder; then the copies, each
    // thread taking the next one not yet taken. Each copy is put in place in
    // one step, as any copy is. Only this thread asks `isCancelled` and tells
    // `progress`; the other thread is stopped through a flag.
    const auto applyStretch = [&](std::size_t first, std::size_t last) {
        std::vector<FsStatus> results(last - first);
        // Which changes were applied, so that a run stopped partway records
        // them; a copy stopped partway left nothing, and was not made.
        std::vector<char> applied(last - first, 0);
        const auto recordApplied = [&] {
            for (std::size_t at = first; at < last; ++at) {
                const FsStatus& result = results[at - first];
                if (applied[at - first] && (result || result.code != ECANCELED)) record(plan.changes[at], result);
            }
        };
        std::vector<std::size_t> copies;
        try {
            for (std::size_t at = first; at < last; ++at) {
                const Change& change = plan.changes[at];
                if (!change.isDirectory) {
                    copies.push_back(at);
                    continue;
                }
                if (isCancelled && isCancelled()) throw CancelledError();
                applier.confirmSides();
                results[at - first] = applier.apply(change, watch);
                applied[at - first] = 1;
                applier.changed(change);
            }
        } catch (const SyncError&) {
            recordApplied();
            throw;
        }

        std::atomic<std::size_t> next{0};
        std::atomic<int> copied{0};
        std::atomic<std::int64_t> bytesCopied{0};
        std::atomic<bool> stop{false};
        std::exception_ptr helperError;
        std::mutex mutex;
        std::condition_variable helperDone;
        bool helperFinished = false;
        // Takes copies until none is left or the run stops.
        const auto copyWith = [&](ChangeApplier& copier, const CopyWatch& copyWatch, const std::function<bool()>& goOn) {
            while (goOn()) {
                const std::size_t taken = next.fetch_add(1);
                if (taken >= copies.size()) return;
                const Change& change = plan.changes[copies[taken]];
                results[copies[taken] - first] = copier.apply(change, copyWatch);
                applied[copies[taken] - first] = 1;
                bytesCopied += change.bytes;
                ++copied;
            }
        };

        ChangeApplier copier(left_, right_, useTrash_, *fileSystem_, applier.stampText(), plan, leftJournal, rightJournal,
                             scanner_, leftFolder, rightFolder);
        std::thread helper([&] {
            try {
                CopyWatch helperWatch;
                helperWatch.isStopped = [&] { return stop.load(); };
                helperWatch.unkept = watch.unkept;
                copyWith(copier, helperWatch, [&] { return !stop.load(); });
            } catch (...) {
                helperError = std::current_exception();
                stop = true;
            }
            std::lock_guard lock(mutex);
            helperFinished = true;
            helperDone.notify_one();
        });
        const int doneBefore = static_cast<int>(first) + static_cast<int>(last - first - copies.size());
        const auto tell = [&] {
            if (!progress || copies.empty()) return;
            const std::size_t shown = std::min(next.load(), copies.size() - 1);
            progress({doneBefore + copied.load(), total, bytesDone + bytesCopied.load(), bytesTotal,
                      plan.changes[copies[shown]].path});
        };
        // This thread asks whether to stop, for both threads.
        const auto stopped = [&] {
            if (!stop && isCancelled && isCancelled()) stop = true;
            return stop.load();
        };
        CopyWatch mainWatch;
        mainWatch.isStopped = stopped;
        mainWatch.unkept = watch.unkept;
        mainWatch.copied = [&](std::int64_t) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport < reportEvery) return;
            lastReport = now;
            tell();
        };
        std::exception_ptr mainError;
        try {
            copyWith(applier, mainWatch, [&] {
                tell();
                return !stopped();
            });
        } catch (...) {
            mainError = std::current_exception();
            stop = true;
        }
        {
            // The other thread may still be on a large file.
            std::unique_lock lock(mutex);
            while (!helperDone.wait_for(lock, reportEvery, [&] { return helperFinished; })) {
                lock.unlock();
                stopped();
                tell();
                lock.lock();
            }
        }
        helper.join();
        if (mainError || helperError) {
            // A run stopped because a folder was replaced tells what it did
            // up to there.
            recordApplied();
            std::rethrow_exception(mainError ? mainError : helperError);
        }
        // A copy stopped partway has removed its temporary copy; the run
        // stops with the changes applied so far applied.
        if (stop) throw CancelledError();
        for (std::size_t at : copies) applier.changed(plan.changes[at]);
        for (std::size_t at = first; at < last; ++at) record(plan.changes[at], results[at - first]);
        if (progress) progress({static_cast<int>(last), total, bytesDone, bytesTotal, plan.changes[last - 1].path});
    };

    std::size_t shortStretchEnd = 0;
    try {
        for (; index < total; ++index) {
            const Change& change = plan.changes[static_cast<std::size_t>(index)];
            if (isCancelled && isCancelled()) throw CancelledError();
            applier.confirmSides();

            // A long stretch of folders made and files copied (a first sync, a
            // folder of photos added) is applied on two threads.
            if (static_cast<std::size_t>(index) >= shortStretchEnd) {
                auto end = static_cast<std::size_t>(index);
                while (end < plan.changes.size() && isStretchable(plan.changes[end], end, moves)) ++end;
                if (end - static_cast<std::size_t>(index) >= shortestStretch) {
                    applyStretch(static_cast<std::size_t>(index), end);
                    index = static_cast<int>(end) - 1;
                    continue;
                }
                // Too short: its changes are not looked at again.
                shortStretchEnd = end;
            }


            if (progress) progress({index, total, bytesDone, bytesTotal, change.path});
            lastReport = std::chrono::steady_clock::now();

            // A move's removal is its rename, and the adds it carried are done.
            const auto position = static_cast<std::size_t>(index);
            const bool moved = moves.isCarried(position) || (change.kind == Change::Kind::remove && moves.carry(position));
            const FsStatus status = moved ? FsStatus::success() : applier.apply(change, watch);
            applier.changed(change);
            // A copy stopped partway has removed its temporary copy; the run
            // stops as it would have before the change.
            if (!status && status.code == ECANCELED && isCancelled && isCancelled()) throw CancelledError();
            record(change, status);
            if (progress) progress({index + 1, total, bytesDone, bytesTotal, change.path});
        }
    } catch (const SyncError& error) {
        // A side's folder is no longer the one the run works on: nothing
        // more is written, and the outcome says what was done up to there.
        if (error.kind() != SyncError::Kind::folderReplaced) throw;
        outcome.stopped = error;
        outcome.notReached = total - recorded;
    }
    folderFinish.finish(watch.unkept);
    outcome.notices = unkept.texts();
    outcome.keptWithoutTrash = applier.keptWithoutTrash();
    const std::vector<SyncFailure>& carried = applier.carryFailures();
    outcome.failures.insert(outcome.failures.end(), carried.begin(), carried.end());
    outcome.bytes += applier.carriedBytes();
    outcome.conflictCopies = applier.conflictCopies();
    return outcome;
}

}  // namespace kolvar
