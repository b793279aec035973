#pragma once

#include <string>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "Scanner/Scanner.h"
#include "Support/TempFolder.h"

namespace kolvar::test {

// Two real folders synced through the engine with the default exclusions,
// and a third that holds the two-way baseline file. Removed items are
// deleted at once unless a run asks for the Trash. All three are removed
// when the pair goes.
struct EnginePair {
    TempFolder left, right, support;

    std::string baseline() const { return support / "baseline.json"; }

    SyncEngine engine(SyncMode mode, FileSystem& fileSystem = FileSystem::standard(), bool useTrash = false) const
    {
        return SyncEngine(left.path(), right.path(), mode, Scanner::defaultExcludes(), useTrash, baseline(), fileSystem);
    }
    // A preview and its run, as a sync from the command line makes them.
    SyncOutcome sync(SyncMode mode, FileSystem& fileSystem = FileSystem::standard(), bool useTrash = false) const
    {
        const SyncEngine made = engine(mode, fileSystem, useTrash);
        return made.run(made.preview());
    }
};

}  // namespace kolvar::test
