#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Executor/SyncOutcome.h"
#include "Executor/SyncProgress.h"
#include "Models/SyncPlan.h"
#include "Scanner/Scanner.h"

namespace kolvar {

class FileSystem;

// Applies a plan to the two folders of a pair, one change at a time in plan
// order (see ChangeApplier); in a long stretch of folders made and files
// copied, the folders are made first and the copies go on two threads (see
// CopyStretch). A failing change is recorded in the outcome, in plan order,
// and the run goes on (see RunTally).
// Copies land beside their destination under ".kolvar-" + an identifier and
// are put in place in one step; removals go to the Trash (or to the side's
// ".kolvar-removed/{stamp}" folder where the volume has none, counted in the
// outcome), or are deleted at once when `useTrash` is off. An item to be
// removed or replaced that is no longer what the plan's trees hold is left
// alone and reported as skipped, "changed since the preview". Nothing is ever reached through a symbolic
// link inside either folder. An item the plan removes on one side and adds
// again, byte for byte the same, under another path on that side is renamed
// there instead (see MoveCarrier); the outcome counts it as the plan's
// removal and adds. The folders the run made or changed get their source's
// details at the end (see FolderFinish); what a destination could not keep
// is said once, in the outcome's notices.
class Executor {
public:
    Executor(std::string left, std::string right, bool useTrash);
    Executor(std::string left, std::string right, bool useTrash, FileSystem& fileSystem);

    // Applies `plan`, which must carry the trees it was made from: an item
    // to be removed or replaced that they do not hold is left alone.
    // `isCancelled` is asked before each change and between
    // the chunks of a copy; a cancellation throws CancelledError, leaves
    // applied changes applied and a file stopped partway untouched (its
    // temporary copy removed). `progress` hears of each change before and
    // after it is applied, and of a copy's bytes a few times a second while
    // it runs. Both are called synchronously on the calling thread.
    // The run works on the folders the plan's scans walked (or, where the
    // plan does not name them, on those at the two paths as it starts).
    // Should either path stop leading to its folder (a drive removed, or
    // another folder put in its place), the run stops there and writes
    // nothing more: the outcome's `stopped` says which folder, and its
    // counts what the run did up to there.
    SyncOutcome run(const SyncPlan& plan, const CancelCheck& isCancelled = {}, const ProgressHandler& progress = {}) const;

    // The scanner the plan's trees came from: items its patterns exclude
    // are passed over when a moved folder is compared before its rename.
    // Without it, a folder holding any excluded item is copied, not renamed.
    // `scanner` must outlive the runs.
    void setScanner(const Scanner& scanner) { scanner_ = &scanner; }

    // The name a file's kept conflict copy gets:
    // "report.txt" -> "report (conflict 2025-03-07 14.05.09).txt".
    static std::string conflictPath(const std::string& path, const std::string& stamp);
    // True for the name of a copy on its way into place (".kolvar-" and an
    // identifier). A run removes those that a killed run's journal names
    // (see TemporaryJournal), and no others.
    static bool isTemporaryName(std::string_view name);
    // The current local time as "2025-03-07 14.05.09".
    static std::string stamp();

private:
    struct Run;
    // The steps of run(), in the order it takes them.
    static void applyAll(Run& run);
    // The end of the long stretch of changes to share between two threads
    // that starts at `index` (see CopyStretch); `index` itself where none
    // does.
    static std::size_t longStretchFrom(Run& run, std::size_t index);
    static void applyOne(Run& run, std::size_t index);
    static SyncOutcome finish(Run& run);

    std::string left_;
    std::string right_;
    bool useTrash_;
    FileSystem* fileSystem_;
    const Scanner* scanner_ = nullptr;
};

}  // namespace kolvar
