#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Executor/SideFolders.h"
#include "Executor/SyncOutcome.h"
#include "Executor/TemporaryJournal.h"
#include "FileSystem/FileSystem.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

// Applies one change of a plan at a time; owns the naming rules for
// temporary, conflict and removed-items paths.
//
// Before it removes or replaces an item it checks that the item is still the
// one the plan's trees hold for it (kind, size and time; for a folder, all it
// holds). An item the trees do not hold was not there when the plan was made:
// it is left alone too, and the change is reported as skipped (see
// isSkipped).
//
// Lives for one run. REQUIRES: one thread at a time; a run that applies
// changes on two threads gives each its own applier (see CopyStretch).
class ChangeApplier {
public:
    // What the appliers of one run share: each of the run's threads applies
    // its changes through an applier of its own, made from the same `Shared`.
    struct Shared {
        const std::string& left;
        const std::string& right;
        bool useTrash;
        FileSystem& fileSystem;
        // The run's local time, for conflict names and the removed-items
        // folder (see Executor::stamp).
        std::string stamp;
        // The plan, with the trees it was made from.
        const SyncPlan& plan;
        TemporaryJournal& leftJournal;
        TemporaryJournal& rightJournal;
        // The scanner the plan's trees came from (see Executor::setScanner);
        // may be null.
        const Scanner* scanner;
        // The folders the run works on (see SideFolders).
        std::optional<FolderInode> leftFolder;
        std::optional<FolderInode> rightFolder;
    };

    // `shared` must outlive the applier.
    explicit ChangeApplier(const Shared& shared);

    // Throws SyncError::folderReplaced when either side's folder is no
    // longer the one the run works on: asked before each change, so that
    // none reaches whatever took its place.
    void confirmSides();

    // Applies `change`, its copy followed by `watch`.
    FsStatus apply(const Change& change, const CopyWatch& watch);

    const Shared& shared() const { return shared_; }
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

    // True for the status of a change left alone on purpose ("changed since
    // the preview"): it carries a reason and no error number, unlike a
    // failure.
    static bool isSkipped(const FsStatus& status) { return status.code == 0 && !status.message.empty(); }

private:
    const std::string& folder(Side side) const { return side == Side::right ? shared_.right : shared_.left; }
    const Tree& tree(Side side) const { return side == Side::right ? shared_.plan.rightTree : shared_.plan.leftTree; }
    TemporaryJournal& journal(Side side) const { return side == Side::right ? shared_.rightJournal : shared_.leftJournal; }

    // An add was planned where nothing stood: should something have appeared
    // there since (a file saved meanwhile, or a link or special file that
    // scans pass over), it is left alone and the add fails, rather than
    // replaced unseen. Updates and conflicts replace the file they planned on.
    static bool replacesExisting(const Change& change) { return change.kind != Change::Kind::add; }

    // True for a file or folder found at a change's path: the kinds of item
    // a plan is made of, never a link or special file.
    static bool isPlannedOn(const std::optional<ItemInfo>& found);

    // True when `found`, at `path` on `side`, is what the plan's tree holds
    // there: a folder for a folder, a file of the same size and time for a
    // file.
    bool matchesPlan(Side side, const std::string& path, const ItemInfo& found) const;

    // True when everything in the folder `name` of `parent` (at `path` on
    // `side`) is what the plan's tree holds, and nothing has come into it
    // since: links and special files only where the scan passed them over,
    // items the scanner's patterns exclude passed over. What the plan saw
    // and is gone since is nothing to lose.
    // Deleting outright (`outright`), a folder that holds items the run
    // never synced is not to be deleted: `leftOutFound` says why, where the
    // contents match the plan but for such items.
    bool contentsMatchPlan(Side side, const std::string& path, const FolderHandle& parent, const std::string& name, bool outright = false, std::string_view* leftOutFound = nullptr);

    // The paths of the links and special files the scan of `side` passed
    // over, gathered from the plan when first asked for.
    const std::unordered_set<std::string>& skippedPaths(Side side);

    SideFolders& folders(Side side) { return side == Side::right ? rightFolders_ : leftFolders_; }

    // The item a change replaces, just before it does: absent (nothing to
    // lose), a link or special file (the rename refuses it by itself), or
    // what the plan saw.
    FsStatus replaceable(const Change& change, const FolderHandle& to, const std::string& toName);

    // Makes the folder at `change`'s path and its missing parents, below
    // the side's folder held open.
    FsStatus makeFolder(const Change& change);

    // Copies the source's file into place at `change`'s path on its target
    // side, through a temporary copy the side's journal notes first; with
    // `replaceExisting`, over what stands there if it is what the plan saw.
    FsStatus copyFile(const Change& change, bool replaceExisting);

    // Calls `copy` with the folder and name of `change`'s source. A source
    // missing from a folder held open since an earlier copy may stand in a
    // folder made afresh at that path meanwhile: then the copy is tried once
    // more from the folder now at the path.
    template <class Copy>
    FsStatus copyFrom(const Change& change, Copy&& copy);

    // Finds the item at `change`'s path on its target side through the
    // folders the run holds, and its details. As for a copy's source, an
    // item missing from a folder held from before is looked for once more
    // in the folder now at the path.
    FsStatus locateTarget(const Change& change, const FolderHandle*& folder, std::string& name, ItemInfo& found);

    // Gives the file at `change`'s path on its target side the permission
    // bits (and, where this process may, the owner and group) of the source's
    // file, when it is still the file the plan saw; one gone since needs
    // nothing.
    FsStatus carryPermissions(const Change& change);

    // A conflict keeps the target's item under its conflict name and brings
    // the source's in its place; a conflict whose source is a folder makes
    // the folder there. The kept copy is then carried to the source side
    // under the same conflict name, so that one run leaves both sides even.
    FsStatus keepBoth(const Change& change);

    // Copies the conflict copy that keepOlderBeside() just made on the
    // change's target side to the same path on its source side. Nothing that
    // stands there is replaced.
    void carryKeptCopy(const Change& change);

    // Renames the target's item to a conflict name free on both sides and
    // brings the source's item in its place; puts the older one back under
    // its own name when that fails.
    FsStatus keepOlderBeside(const Change& change);

    // Whether an item, of any kind, stands at `path` on `side`; one that
    // cannot be looked at counts as there.
    bool isTakenOn(Side side, const std::string& path);

    // Finds the item at `change`'s path on its target side and checks that
    // it is still what the plan saw. `held` is left empty where there is
    // nothing to act on: an item already gone counts as removed; so does one
    // whose place a link or special file has taken since planning, which is
    // left alone. One that cannot be looked at ("Permission denied") is not
    // gone; one below a link or file that took its folder's place is out of
    // the pair, as good as gone.
    FsStatus locatePlanned(const Change& change, const FolderHandle*& held, std::string& name, ItemInfo& found);

    // Removes the item at `change`'s path on its target side, if it is still
    // what the plan saw: to the Trash, to the removed-items folder where the
    // volume has no Trash, or at once without `useTrash`.
    FsStatus remove(const Change& change);

    // No Trash can be used for the item: it is kept in the side's own
    // removed-items folder instead.
    FsStatus keepRemoved(const Change& change);

    // The side's removed-items folder, made open to this user alone when
    // missing. One that another user made, or that others may write into (a
    // shared drive, say), is refused: what is kept there must not become
    // theirs to read or take. A drive that keeps no permission bits of its
    // own (FAT, exFAT, NTFS through FUSE) shows every folder with the bits
    // its mount gives all of them, often open to all: there the folder is
    // no more open than the items were where they stood, and only its owner
    // is looked at.
    FsStatus checkRemovedFolder(Side side);

    static constexpr std::string_view removedFolderName = ".kolvar-removed";

    const Shared& shared_;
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

}  // namespace kolvar
