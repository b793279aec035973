#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Executor/SyncOutcome.h"
#include "Models/FileEntry.h"
#include "Models/SyncPlan.h"

namespace kolvar {

class FileSystem;

// A two-way pair's baseline: the file that holds what was even on both sides
// when the last run ended (its form is BaselineFile's), read and written
// through the file-system unit. A pair without a baseline path has none:
// reads find nothing and writes do nothing.
//
// The file is replaced in one step, so a reader sees the old baseline or
// the new, never half of one. An immutable value; a preview reads the
// baseline on a second thread while the scans run.
class BaselineStore {
public:
    using Item = Tree::value_type;

    BaselineStore(std::optional<std::string> path, FileSystem& fileSystem);

    const std::optional<std::string>& path() const { return path_; }

    // The baseline tree, or none when there is no path, no file, or the file
    // does not decode.
    std::optional<Tree> load() const;
    // The same, and how far its times may lie from those they were taken
    // from (see BaselineFile::decode).
    std::optional<Tree> load(TimeTolerance& precision) const;
    // The file's size and time, which any write changes; none without a
    // file. A run that wrote the baseline knows from it whether another
    // writer came since.
    std::optional<FileStamp> stamp() const;

    // Writes `tree` as the baseline; false when there is no path or it could
    // not be written (the next run then plans from the older one).
    bool save(const Tree& tree) const;
    // Writes what is even in `left` and `right` (see evenItems); after a run
    // with `failures`, with the earlier baseline's entries at and below each
    // failed path (see evenAfter). False as save() is.
    bool saveEven(const Tree& left, const Tree& right, TimeTolerance timeTolerance,
                  const std::vector<SyncFailure>& failures = {}) const;
    // What is even in `left` and `right`, with the earlier baseline's
    // entries at and below each of `failures`' paths put back: the next run
    // then plans those items as this one did (a failed removal is tried
    // again, not undone by a copy back; a failed update is tried again, not
    // taken for a conflict).
    Tree evenAfter(const Tree& left, const Tree& right, TimeTolerance timeTolerance,
                   const std::vector<SyncFailure>& failures) const;

    // Every left entry whose path the right tree holds with a matching entry
    // (times within `timeTolerance`), as pointers into `left`.
    static std::vector<const Item*> evenItems(const Tree& left, const Tree& right, TimeTolerance timeTolerance);

private:
    // Puts the earlier baseline's entries at and below each failed path
    // into `baseline`.
    void keepEarlierEntries(Tree& baseline, const std::vector<SyncFailure>& failures) const;
    // Writes the encoded baseline unless the file holds it already.
    bool write(const std::string& text) const;

    std::optional<std::string> path_;
    FileSystem* fileSystem_;
};

}  // namespace kolvar
