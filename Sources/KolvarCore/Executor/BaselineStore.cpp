/*
 * Reads and writes one pair's baseline file through FileSystem, and BaselineFile does the
 * encoding. A load reads the whole file and decodes it. A save encodes either a given tree or, for
 * saveEven, the entries on which both sides agree. When a run had failures, evenAfter copies the
 * even entries into a new tree, and keepEarlierEntries adds the old baseline's entries under each
 * failed path, so those paths keep their earlier state. Both save paths go through write(), which
 * leaves an unchanged file alone and otherwise replaces it atomically.
 */
#include "Executor/BaselineStore.h"

#include <unordered_set>

#include "Executor/BaselineFile.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"

namespace kolvar {

BaselineStore::BaselineStore(std::optional<std::string> path, FileSystem& fileSystem)
    : path_(std::move(path)), fileSystem_(&fileSystem)
{
}

std::optional<Tree> BaselineStore::load() const
{
    TimeTolerance precision;
    return load(precision);
}

std::optional<Tree> BaselineStore::load(TimeTolerance& precision) const
{
    // Set to zero even when nothing loads, so a caller never keeps a value from an earlier call.
    precision = TimeTolerance::zero();
    if (!path_) return std::nullopt;
    std::string text;
    // A missing or unreadable file and one that will not decode all end as no tree.
    if (!fileSystem_->readFile(*path_, text)) return std::nullopt;
    return BaselineFile::decode(text, precision);
}

std::optional<FileStamp> BaselineStore::stamp() const
{
    if (!path_) return std::nullopt;
    ItemInfo info;
    if (!fileSystem_->details(Place::ofPath(*path_), info)) return std::nullopt;
    return FileStamp{info.size, info.modifiedTime};
}

bool BaselineStore::save(const Tree& tree) const
{
    // With no path, nothing is encoded and the result is false.
    return path_ && write(BaselineFile::encode(tree));
}

bool BaselineStore::saveEven(const Tree& left, const Tree& right, TimeTolerance timeTolerance,
                             const std::vector<SyncFailure>& failures) const
{
    // Without failures the even items are written as they stand in the
    // left tree, without building a tree of them.
    if (failures.empty()) return path_ && write(BaselineFile::encode(evenItems(left, right, timeTolerance)));
    // With failures a real tree is needed, because keepEarlierEntries inserts into it.
    return save(evenAfter(left, right, timeTolerance, failures));
}

Tree BaselineStore::evenAfter(const Tree& left, const Tree& right, TimeTolerance timeTolerance,
                              const std::vector<SyncFailure>& failures) const
{
    const std::vector<const Item*> even = evenItems(left, right, timeTolerance);
    Tree baseline;
    baseline.reserve(even.size());
    // Copies each even entry; the pointers point into left, which is still alive during this call.
    for (const Item* item : even) baseline.insert(*item);
    keepEarlierEntries(baseline, failures);
    return baseline;
}

std::vector<const BaselineStore::Item*> BaselineStore::evenItems(const Tree& left, const Tree& right, TimeTolerance timeTolerance)
{
    std::vector<const Item*> even;
    even.reserve(left.size());
    for (const auto& item : left) {
        // A left entry that is missing on the right, or fails matches, is left out; paths found
        // only on the right are never visited.
        auto other = right.find(item.first);
        if (other != right.end() && item.second.matches(other->second, timeTolerance)) even.push_back(&item);
    }
    return even;
}

void BaselineStore::keepEarlierEntries(Tree& baseline, const std::vector<SyncFailure>& failures) const
{
    if (failures.empty()) return;
    // Reads the file as it stands before this save; if it is missing or bad, nothing is put back.
    const std::optional<Tree> earlier = load();
    if (!earlier) return;
    // The views point into the failures' own paths, which outlive the set.
    std::unordered_set<std::string_view> failed;
    for (const SyncFailure& failure : failures) failed.insert(failure.path);
    for (const auto& [path, entry] : *earlier)
        if (paths::isAtOrBelowAny(path, failed)) baseline.emplace(path, entry);
}

bool BaselineStore::write(const std::string& text) const
{
    const Place file = Place::ofPath(*path_);
    // The result of creating the folder is not checked; if the folder cannot be made, the write
    // below fails instead.
    fileSystem_->createDirectories({file.folder, {}});
    // Most runs end where the last one did: then the file is right already,
    // and rewriting (and flushing) megabytes would only cost time.
    std::string current;
    if (fileSystem_->readFile(*path_, current) && current == text) return true;
    // Only success or failure of the atomic write is passed on; its other details are dropped.
    return static_cast<bool>(fileSystem_->writeFileAtomically(*path_, text));
}

}  // namespace kolvar
