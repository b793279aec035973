/*
 * Keeps, for one side and one run, a journal of the folders where that run's temporary copies go,
 * and clears what the journals of ended runs name. The journal is made on the first aboutToMake:
 * it holds the run's prefix ended by a NUL, then gains each new folder once, and the destructor
 * removes it. clearLeftovers lists the side's folder for journal names. For each journal not held
 * locked, it reads the records and removes the regular files in the named folders that carry that
 * journal's prefix and a temporary's form.
 */
#include "Executor/TemporaryJournal.h"

#include <cstdio>
#include <vector>

#include "Executor/Executor.h"
#include "FileSystem/Identifier.h"
#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

constexpr std::string_view temporaryStart = ".kolvar-";
constexpr std::string_view journalStart = ".kolvar-journal-";
// The part of an identifier a run's names share: "1B4E28BA-2FA1-11D2-883F-".
constexpr std::size_t sharedLength = 24;

// The journal's records: the prefix, then one folder per record, each ended
// by a NUL byte (a path may hold any other byte).
std::vector<std::string_view> recordsOf(std::string_view text)
{
    // Text after the last NUL is never a record, so a write cut short by a killed run yields no
    // partial folder name.
    std::vector<std::string_view> records;
    for (std::size_t end; (end = text.find('\0')) != std::string_view::npos; text.remove_prefix(end + 1))
        records.push_back(text.substr(0, end));
    return records;
}

}  // namespace

TemporaryJournal::TemporaryJournal(FileSystem& fileSystem, const std::string& root)
    : fileSystem_(fileSystem),
      root_(root),
      prefix_(std::string(temporaryStart) + newIdentifier().substr(0, sharedLength))
{
}

TemporaryJournal::~TemporaryJournal()
{
    // Only a journal this run made is removed; its name is rebuilt from the prefix the same way
    // aboutToMake built it.
    if (!journal_.valid()) return;
    fileSystem_.removeAt(rootFolder_, std::string(journalStart) + prefix_.substr(temporaryStart.size()), false);
}

bool TemporaryJournal::isJournalName(std::string_view name)
{
    // The length must be exact, and the shared part, put back behind ".kolvar-" with a 12-digit
    // count of zeros, must pass as a run's temporary name: a journal's name is exactly a prefix
    // any temporary of that run carries.
    return name.size() == journalStart.size() + sharedLength && name.starts_with(journalStart) &&
           Executor::isTemporaryName(std::string(temporaryStart) + std::string(name.substr(journalStart.size())) +
                                     "000000000000");
}

std::string TemporaryJournal::newName()
{
    std::uint64_t count;
    {
        // Only the count is taken under the lock; formatting the name needs no shared state.
        std::lock_guard lock(mutex_);
        count = made_++;
    }
    char digits[16];
    // The count's low 48 bits as 12 upper-case hex digits, zero-padded: count 26 gives the ending
    // 00000000001A.
    std::snprintf(digits, sizeof digits, "%012llX", static_cast<unsigned long long>(count & 0xFFFFFFFFFFFFull));
    return prefix_ + digits;
}

void TemporaryJournal::clearLeftovers()
{
    // When the side's folder cannot be opened there is nothing to clear.
    if (!rootFolder_.isOpen() && !fileSystem_.openFolder(root_, FolderAccess::locate, rootFolder_)) return;
    std::vector<std::string> journals;
    fileSystem_.list(rootFolder_, [&](const ListedEntry& entry) {
        if (isJournalName(entry.name)) journals.emplace_back(entry.name);
        return true;
    });
    // Names are gathered first and cleared after the listing ends, so removals do not happen
    // mid-listing.
    for (const std::string& name : journals) clearJournal(name);
}

void TemporaryJournal::clearJournal(const std::string& name)
{
    Descriptor file;
    std::string text;
    // A journal held locked is a run's still going.
    if (!fileSystem_.openLockedFileAt(rootFolder_, name, false, file) || !fileSystem_.readOpenFile(file, text)) return;
    // The first record must be the prefix this journal's name implies; otherwise no folder is
    // touched, though the journal is still removed.
    const std::vector<std::string_view> records = recordsOf(text);
    const std::string expected = std::string(temporaryStart) + name.substr(journalStart.size());
    if (!records.empty() && records.front() == expected) {
        for (std::size_t at = 1; at < records.size(); ++at) removeTemporaries(records[at], records.front());
    }
    fileSystem_.removeAt(rootFolder_, name, false);
}

void TemporaryJournal::removeTemporaries(std::string_view folder, std::string_view prefix)
{
    FolderHandle opened;
    const FolderHandle* held = &rootFolder_;
    if (!folder.empty()) {
        // An empty folder record means the side's folder itself; a noted folder that cannot be
        // opened is passed over.
        if (!fileSystem_.openFolderBeneath(rootFolder_, folder, FolderAccess::locate, opened)) return;
        held = &opened;
    }
    std::vector<std::string> leftovers;
    fileSystem_.list(*held, [&](const ListedEntry& entry) {
        if (entry.name.starts_with(prefix) && Executor::isTemporaryName(entry.name)) leftovers.emplace_back(entry.name);
        return true;
    });
    for (const std::string& name : leftovers) {
        ItemInfo found;
        // Only regular files go, so a folder bearing such a name stays.
        if (fileSystem_.detailsAt(*held, name, found) && found.type == ItemType::file) fileSystem_.removeAt(*held, name, false);
    }
}

void TemporaryJournal::aboutToMake(std::string_view folder)
{
    std::lock_guard lock(mutex_);
    // Once the journal proved unwritable, nothing more is tried; a folder already noted needs no
    // second record.
    if (unwritable_ || noted_.contains(std::string(folder))) return;
    // The journal is made lazily, on the first folder, and its first record is the prefix.
    if (!journal_.valid()) {
        const std::string name = std::string(journalStart) + prefix_.substr(temporaryStart.size());
        const std::string first = prefix_ + '\0';
        if ((!rootFolder_.isOpen() && !fileSystem_.openFolder(root_, FolderAccess::locate, rootFolder_)) ||
            !fileSystem_.openLockedFileAt(rootFolder_, name, true, journal_) || !fileSystem_.appendToFile(journal_, first)) {
            unwritable_ = true;
            return;
        }
    }
    // A failed append leaves the folder unnoted, so the next copy into it tries again.
    if (!fileSystem_.appendToFile(journal_, std::string(folder) + '\0')) return;
    noted_.emplace(folder);
}

}  // namespace kolvar
