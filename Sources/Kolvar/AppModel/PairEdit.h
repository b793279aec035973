#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Models/SyncMode.h"

namespace kolvar {

// Changes to one stored pair, as `kolvar-cli pairs add` and `pairs set` take
// them: only the fields given are set. Folders are the disk's bytes;
// applyPairEdit() (PairEdits.h) checks and applies them.
struct PairEdit {
    std::optional<std::string> name;
    std::optional<std::string> left;
    std::optional<std::string> right;
    std::optional<SyncMode> mode;
    // Patterns to add, and (for a change) patterns to take away.
    std::vector<std::string> addExcludes;
    std::vector<std::string> removeExcludes;
    std::optional<bool> useTrash;
    std::optional<bool> watch;
    // Seconds between automatic runs: 0, 900, 3600 or 86400.
    std::optional<std::int64_t> schedule;

    bool isEmpty() const
    {
        return !name && !left && !right && !mode && addExcludes.empty() && removeExcludes.empty() && !useTrash &&
               !watch && !schedule;
    }
};

}  // namespace kolvar
