#include "Planner/Tidy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "FileSystem/Paths.h"
#include "Planner/NaturalOrder.h"
#include "Planner/PlanningSupport.h"

namespace kolvar::planning {

namespace {

// Marks the removals that a removed ancestor folder on the same side already
// covers.
std::vector<bool> coveredRemovals(const std::vector<Change>& changes)
{
    std::vector<bool> covered(changes.size(), false);
    SidePathSet removedFolders;
    for (const Change& change : changes)
        if (change.kind == Change::Kind::remove && change.isDirectory) removedFolders.insert(change.target, change.path);
    if (removedFolders.empty()) return covered;
    for (std::size_t index = 0; index < changes.size(); ++index) {
        const Change& change = changes[index];
        if (change.kind == Change::Kind::remove)
            covered[index] = removedFolders.containsAncestorOf(change.target, change.path);
    }
    return covered;
}

int group(const Change& change)
{
    if (change.kind == Change::Kind::remove) return 0;
    return change.isDirectory ? 1 : 2;
}

// The natural keys of a set of texts, kept in one shared buffer so that
// building them costs no allocation per text.
class KeyStore {
public:
    explicit KeyStore(std::size_t expectedBytes) { buffer_.reserve(expectedBytes); }

    struct Key {
        // The first eight key bytes, high first and padded with zeros: most
        // comparisons end here without reaching for the key itself.
        std::uint64_t prefix;
        std::uint64_t offset;
        std::uint64_t length;
    };

    Key add(std::string_view text)
    {
        const std::size_t offset = buffer_.size();
        appendNaturalSortKey(buffer_, text);
        const std::size_t length = buffer_.size() - offset;
        std::uint64_t prefix = 0;
        for (std::size_t index = 0; index < 8; ++index)
            prefix = prefix << 8 | (index < length ? static_cast<unsigned char>(buffer_[offset + index]) : 0u);
        return Key{prefix, offset, length};
    }

    int compare(const Key& a, const Key& b) const
    {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        const std::size_t shorter = std::min(a.length, b.length);
        if (int order = std::memcmp(buffer_.data() + a.offset, buffer_.data() + b.offset, shorter); order != 0) return order;
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    }

private:
    std::string buffer_;
};

// The folders that hold the changed items, ranked in natural order. Folders
// whose keys are equal ("Photos" and "photos") share a rank.
//
// Ranking the folders once spares the sort from comparing every path from
// its first byte: siblings share their whole folder path. Because "/" sorts
// before everything else in a key, comparing two paths of one depth by
// (rank of the folder, key of the name) gives the order of their full keys.
class FolderRanks {
public:
    std::uint32_t idOf(std::string_view folder)
    {
        const auto [found, added] = ids_.try_emplace(folder, static_cast<std::uint32_t>(folders_.size()));
        if (added) {
            folders_.push_back(folder);
            depths_.push_back(static_cast<std::uint32_t>(paths::depth(folder)));
        }
        return found->second;
    }

    std::uint32_t depthOf(std::uint32_t id) const { return depths_[id]; }

    // Gives the rank of each folder, by id.
    std::vector<std::uint32_t> rank() const
    {
        std::size_t bytes = 0;
        for (std::string_view folder : folders_) bytes += folder.size();
        KeyStore keys(bytes + bytes / 2 + 64);
        std::vector<KeyStore::Key> folderKeys;
        folderKeys.reserve(folders_.size());
        for (std::string_view folder : folders_) folderKeys.push_back(keys.add(folder));
        std::vector<std::uint32_t> order(folders_.size());
        for (std::uint32_t id = 0; id < order.size(); ++id) order[id] = id;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys.compare(folderKeys[a], folderKeys[b]) < 0; });
        std::vector<std::uint32_t> ranks(folders_.size());
        std::uint32_t rank = 0;
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (position > 0 && keys.compare(folderKeys[order[position - 1]], folderKeys[order[position]]) != 0) ++rank;
            ranks[order[position]] = rank;
        }
        return ranks;
    }

private:
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    std::vector<std::string_view> folders_;
    std::vector<std::uint32_t> depths_;
};

// One change's place in the order: group, depth and folder rank packed into
// one number (2, 30 and 32 bits), then the key of the name.
struct SortEntry {
    std::uint64_t place;
    std::uint64_t namePrefix;
    std::uint64_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t index;  // in the input list

    KeyStore::Key name() const { return {namePrefix, nameOffset, nameLength}; }
};

std::uint64_t place(int group, std::uint32_t depth, std::uint32_t folderRank)
{
    constexpr std::uint32_t deepest = (1u << 30) - 1;
    return static_cast<std::uint64_t>(group) << 62 | static_cast<std::uint64_t>(std::min(depth, deepest)) << 32 | folderRank;
}

}  // namespace

std::vector<Change> tidy(std::vector<Change> changes)
{
    const std::vector<bool> covered = coveredRemovals(changes);

    std::size_t nameBytes = 0;
    for (const Change& change : changes) nameBytes += paths::lastComponent(change.path).size();
    KeyStore names(nameBytes + nameBytes / 2 + 64);
    FolderRanks folders;
    std::vector<SortEntry> entries;
    std::vector<std::uint32_t> folderIds;
    entries.reserve(changes.size());
    folderIds.reserve(changes.size());
    for (std::size_t index = 0; index < changes.size(); ++index) {
        if (covered[index]) continue;
        const std::string& path = changes[index].path;
        const std::string_view name = paths::lastComponent(path);
        const std::uint32_t folder = folders.idOf(paths::parent(path));
        // A path's components are its folder's and, unless empty, its name;
        // counting them per folder spares a walk over every path.
        const std::uint32_t depth = folders.depthOf(folder) + (name.empty() ? 0 : 1);
        const KeyStore::Key nameKey = names.add(name);
        folderIds.push_back(folder);
        entries.push_back(SortEntry{depth, nameKey.prefix, nameKey.offset, static_cast<std::uint32_t>(nameKey.length),
                                    static_cast<std::uint32_t>(index)});
    }
    const std::vector<std::uint32_t> ranks = folders.rank();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        SortEntry& entry = entries[position];
        const auto depth = static_cast<std::uint32_t>(entry.place);
        entry.place = place(group(changes[entry.index]), depth, ranks[folderIds[position]]);
    }

    // The last tie-breaks are the path's bytes and the input position, so the
    // order is total and a plain sort gives what a stable sort would.
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        if (a.place != b.place) return a.place < b.place;
        if (int order = names.compare(a.name(), b.name()); order != 0) return order < 0;
        if (int order = changes[a.index].path.compare(changes[b.index].path); order != 0) return order < 0;
        return a.index < b.index;
    });

    std::vector<Change> tidied;
    tidied.reserve(entries.size());
    for (const SortEntry& entry : entries) tidied.push_back(std::move(changes[entry.index]));
    return tidied;
}

}  // namespace kolvar::planning
