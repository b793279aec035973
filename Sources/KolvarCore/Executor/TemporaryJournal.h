#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The temporary copies one run makes on one side of a pair, noted in a
// journal in the side's folder before they are made, so that the next run
// finds exactly what a run killed partway left and removes it, wherever it
// lies and whatever that run copies.
//
// A run's temporary names share a prefix of its own (".kolvar-" and 24
// characters of a random identifier, then a count: each still an identifier
// in form, see Executor::isTemporaryName), so the journal notes the prefix
// once and each folder once, before the first copy into it: one small write
// per folder, none per file, and no flush to disk (the journal is written
// before the copy is made, so both survive a killed process alike). The
// journal (".kolvar-journal-" and the prefix) is held locked while the run
// lasts, so that a run of the same folder going on elsewhere has its copies
// left alone; it is removed when the run ends, by then without temporaries.
// Names like a temporary that no journal notes are never touched: they are
// the user's.
//
// Lives for one run. `nameFor` and `aboutToMake` may be called from several
// threads at once; `clearLeftovers` from one before the run's copies start.
class TemporaryJournal {
public:
    TemporaryJournal(FileSystem& fileSystem, const std::string& root);
    ~TemporaryJournal();
    TemporaryJournal(const TemporaryJournal&) = delete;
    TemporaryJournal& operator=(const TemporaryJournal&) = delete;

    // Removes the temporary copies that the journals of ended runs name,
    // and those journals. Only regular files are removed.
    void clearLeftovers();
    // A temporary name not used before.
    std::string newName();
    // Notes that a temporary copy is about to be made in `folder` (below the
    // side's folder, "" for itself). A journal that cannot be written is
    // passed over: the copy is made all the same.
    void aboutToMake(std::string_view folder);

    static bool isJournalName(std::string_view name);

private:
    // Removes what the journal `name` in the side's folder names, and it,
    // unless a live run holds it.
    void clearJournal(const std::string& name);
    void removeTemporaries(std::string_view folder, std::string_view prefix);

    FileSystem& fileSystem_;
    const std::string& root_;
    FolderHandle rootFolder_;
    // ".kolvar-" and 24 characters of an identifier.
    const std::string prefix_;

    std::mutex mutex_;
    std::uint64_t made_ = 0;
    Descriptor journal_;
    bool unwritable_ = false;
    std::unordered_set<std::string> noted_;
};

}  // namespace kolvar
