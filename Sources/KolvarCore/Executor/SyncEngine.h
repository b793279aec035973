#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Executor/Executor.h"
#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

class FileSystem;

// The one entry point for a pair: checks its folders, previews (scans and
// plans), runs a plan, and keeps the two-way baseline file. A value made
// afresh for each run; it holds the pair's settings and nothing else. Every
// operation runs synchronously on the caller's thread; engines of different
// pairs may run at once.
class SyncEngine {
public:
    SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
               std::optional<std::string> baselinePath = std::nullopt);
    SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
               std::optional<std::string> baselinePath, FileSystem& fileSystem);

    const std::string& left() const { return left_; }
    const std::string& right() const { return right_; }
    SyncMode mode() const { return mode_; }
    const Scanner& scanner() const { return scanner_; }
    bool useTrash() const { return useTrash_; }
    const std::optional<std::string>& baselinePath() const { return baselinePath_; }

    // Throws SyncError::sameFolder or SyncError::nested.
    void validate() const;
    // Validates, scans both sides at once (a missing left folder is the error
    // reported when both are missing), and plans. Throws SyncError or
    // CancelledError.
    SyncPlan preview(const CancelCheck& isCancelled = {}) const;
    // Applies exactly `plan`; in twoWay mode then rescans both sides (a
    // plan without changes keeps its own scans) and saves the new baseline. Throws CancelledError, or SyncError when a
    // rescan finds a folder gone.
    SyncOutcome run(const SyncPlan& plan, const CancelCheck& isCancelled = {}, const ProgressHandler& progress = {}) const;

    // The baseline tree, or none when there is no path, no file, or the file
    // does not decode.
    std::optional<Tree> loadBaseline() const;
    // Writes the baseline atomically; failures are ignored.
    void saveBaseline(const Tree& tree) const;

private:
    // After a two-way run: puts back the earlier baseline's entries at and
    // below each failed path, so the next run plans those items as this one
    // did (a failed removal is tried again, not undone by a copy back; a
    // failed update is tried again, not taken for a conflict).
    void keepEarlierEntries(Tree& baseline, const std::vector<SyncFailure>& failures) const;

    // How far apart two times may be and still count as the same for this
    // pair: fine only when both folders' file systems keep fine times.
    double timeTolerance() const;
    // Every left entry whose path the right tree holds with a matching entry
    // (times within `timeTolerance`), as pointers into `left`.
    static std::vector<const Tree::value_type*> evenItems(const Tree& left, const Tree& right, double timeTolerance);
    // Writes the encoded baseline unless the file holds it already.
    void saveBaselineText(const std::string& text) const;

    std::string left_;
    std::string right_;
    SyncMode mode_;
    Scanner scanner_;
    bool useTrash_;
    std::optional<std::string> baselinePath_;
    FileSystem* fileSystem_;
};

}  // namespace kolvar
