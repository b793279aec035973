#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The kinds of detail a run's copies could not keep, gathered from every
// copying thread, so that the run says each once rather than once per file.
// Lives for one run; `note` and `handler` may be called from any thread.
class UnkeptNotices {
public:
    void note(UnkeptDetail detail) { seen_.fetch_or(bitOf(detail), std::memory_order_relaxed); }
    // A handler that notes here; valid while this lives.
    UnkeptHandler handler()
    {
        return [this](UnkeptDetail detail) { note(detail); };
    }
    // One sentence for each kind noted, for the run's outcome.
    std::vector<std::string> texts() const;
    // "ACLs are not kept on this drive".
    static std::string text(UnkeptDetail detail);

private:
    static unsigned bitOf(UnkeptDetail detail) { return 1u << static_cast<unsigned>(detail); }

    std::atomic<unsigned> seen_{0};
};

}  // namespace kolvar
