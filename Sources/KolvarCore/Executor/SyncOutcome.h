#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/SyncError.h"

namespace kolvar {

// One change that failed during a run, with the system's text for the error.
struct SyncFailure {
    std::string path;
    std::string message;

    friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

// A change that a run left alone on purpose, with why ("changed since the
// preview": the item it would have removed or replaced is no longer what the
// plan saw). Not a failure: nothing went wrong, and the next preview plans
// the item afresh.
struct SkippedChange {
    std::string path;
    std::string reason;

    friend bool operator==(const SkippedChange&, const SkippedChange&) = default;
};

// A conflict whose other copy a run kept beside it: the conflict's path and
// the name, in the same folder, that the other copy was kept under
// ("report (conflict 2025-03-07 14.05.09).txt").
struct ConflictCopy {
    std::string path;
    std::string keptName;

    friend bool operator==(const ConflictCopy&, const ConflictCopy&) = default;
};

// What a run did. Only changes applied without error count.
struct SyncOutcome {
    int added = 0;
    int updated = 0;
    int removed = 0;
    int conflicts = 0;
    std::int64_t bytes = 0;
    std::vector<SyncFailure> failures;
    // What the run could not keep, each said once ("ACLs are not kept on
    // this drive"); the files were copied without it.
    std::vector<std::string> notices;
    std::vector<SkippedChange> skipped;
    // Removed items that went to the side's ".kolvar-removed" folder instead
    // of the Trash, because no Trash could be used on their drive; counted in
    // `removed` too.
    int keptWithoutTrash = 0;
    // Set when the run stopped before its end because one of the pair's
    // folders was no longer the folder it started on (SyncError's
    // `folderReplaced`): nothing was written after that, the counts and
    // failures above say what the run did up to there, and the changes it
    // did not come to are `notReached`. Such a run did not succeed, even
    // without failures.
    std::optional<SyncError> stopped;
    int notReached = 0;
    // Each conflict the run applied, with the name its other copy was kept
    // under, in the order applied; only the run knows that name (its time
    // and, where another item had it, its number).
    std::vector<ConflictCopy> conflictCopies;

    // True when every change was applied.
    bool succeeded() const { return failures.empty() && !stopped; }

    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

}  // namespace kolvar
