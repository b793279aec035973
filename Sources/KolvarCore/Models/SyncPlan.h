#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "FileSystem/FolderHandle.h"
#include "FileSystem/StorableNames.h"
#include "Models/Change.h"
#include "Models/Comparison.h"
#include "Models/FileEntry.h"
#include "Models/RemovalTotals.h"

namespace kolvar {

// A folder whose contents a scan could not list, or an item whose details it
// could not read, with the system's text for why ("Permission denied").
// Nothing at or below it is known, so nothing at or below it is planned on
// either side: an item out of sight is not an item removed.
struct UnlistedFolder {
    Side side = Side::left;
    std::string path;
    std::string message;

    friend bool operator==(const UnlistedFolder&, const UnlistedFolder&) = default;
};

// A symbolic link or special file (pipe, socket, device) that a scan passed
// over: such items are never synced, and front ends list them so that none
// is passed over without a word.
struct SkippedItem {
    enum class Kind { symbolicLink, specialFile };

    Side side = Side::left;
    std::string path;
    Kind kind = Kind::symbolicLink;

    friend bool operator==(const SkippedItem&, const SkippedItem&) = default;
};

// An item that the file system of one side cannot hold under its name (a
// FAT, exFAT or NTFS drive: a reserved character, a trailing dot, a name that
// differs only in case from another), found before anything is copied. It is
// left out of the run on both sides and listed apart, with why: nothing is
// copied to `side`, and its copy on the other side is never removed for
// being missing there. A folder is listed alone and takes all it holds with
// it.
struct UnstorableItem {
    // The side that cannot hold it; `path` is the item on the other side.
    Side side = Side::right;
    std::string path;
    FileSystemKind fileSystem = FileSystemKind::other;
    UnstorableReason reason = UnstorableReason::reservedCharacter;
    // See UnstorableName::detail.
    std::string detail;

    // "can't be stored on exFAT: ':'".
    std::string text() const { return unstorableText(fileSystem, reason, detail); }

    friend bool operator==(const UnstorableItem&, const UnstorableItem&) = default;
};

// The size and modification time of a file: enough to tell that nobody
// wrote it since it was looked at.
struct FileStamp {
    std::int64_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// What planning produced: the changes in the order they are applied, the two
// scans they were planned from, and the folders those scans could not list
// (a run reports each of them as a failure), and the links and special files
// they passed over, the items a side cannot hold, and how their items
// were compared.
struct SyncPlan {
    std::vector<Change> changes;
    Tree leftTree;
    Tree rightTree;
    std::vector<UnlistedFolder> unlisted;
    std::vector<SkippedItem> skippedItems;
    // The items a side's file system cannot hold, by side and path; no
    // change of the plan is at or below one of them.
    std::vector<UnstorableItem> unstorable;
    // How items were compared (how far apart two times may be and still
    // count as the same, among others), decided from the file systems of
    // both folders; the run that applies the plan judges what is even
    // afterwards by the same measure.
    Comparison comparison;
    // What each scanned tree holds. A pair's runs hand the trees themselves
    // on to be kept for the next run (see HeldScan), and screens show these.
    TreeTotals leftTotals;
    TreeTotals rightTotals;
    // What the removals take away, removed folders' contents included,
    // worked out by the planner from the trees (which a pair's runs later
    // hand on, see above).
    RemovalTotals removing;
    // Two-way, a plan without changes: the baseline file it was planned
    // with, when that file holds exactly what the trees have even. A run
    // that finds the file unwritten since leaves it as it is.
    std::optional<FileStamp> evenBaseline;
    // The folders the scans walked, as the file system numbers them, where
    // they were noted: a run applies the plan to these folders or to none.
    // Should a path lead elsewhere by then (a drive removed, leaving its
    // bare mount point, or another folder put in its place), the run stops.
    std::optional<FolderInode> leftFolder;
    std::optional<FolderInode> rightFolder;

    bool isEmpty() const { return changes.empty(); }
    // More than `manyRemovals` items removed, and more than `largeShare` of
    // the items in the larger tree: what a drive that did not mount looks
    // like. The items removed are all that `removing` counts, so a single
    // removed folder of 900 photos is 901 of them. An automatic run that
    // would do this is held back, and the command line asks first.
    bool removesMany() const;
    static constexpr std::size_t manyRemovals = 20;
    static constexpr double largeShare = 0.5;
    std::size_t count(Change::Kind kind) const;
    std::int64_t totalBytes() const;
    // The items the plan changes: one for each change but a removal, and
    // every item a removal takes away.
    std::size_t changedItems() const;
    // Adds to `removing` the links and special files that removed folders
    // hold: they go with their folder, so they count among what goes. Called
    // once `changes` and `skippedItems` are both in place.
    void countPassedOverInRemovals();

    friend bool operator==(const SyncPlan&, const SyncPlan&) = default;
};

}  // namespace kolvar
