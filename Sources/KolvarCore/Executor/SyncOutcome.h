#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvar {

// One change that failed during a run, with the system's text for the error.
struct SyncFailure {
    std::string path;
    std::string message;

    friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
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

    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

}  // namespace kolvar
