#include "Scanner/Scanner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "FileSystem/FileSystem.h"

namespace kolvar {

const std::vector<std::string>& Scanner::defaultExcludes()
{
    static const std::vector<std::string> patterns{
        ".DS_Store", ".localized", "._*", ".Trashes", ".Spotlight-V100", ".fseventsd", ".kolvar-*",
    };
    return patterns;
}

const std::vector<std::string>& Scanner::newPairExcludes()
{
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> all = defaultExcludes();
        all.insert(all.end(), {".Trash-*", "lost+found", ".nfs*"});
        return all;
    }();
    return patterns;
}

Scanner::Scanner(std::vector<std::string> excludes) : Scanner(std::move(excludes), FileSystem::standard()) {}

Scanner::Scanner(std::vector<std::string> excludes, FileSystem& fileSystem)
    : excludes_(std::move(excludes)), matcher_(excludes_), fileSystem_(&fileSystem)
{
}

bool Scanner::isOutOfSight(std::string_view relativePath) const
{
    for (auto slash = relativePath.find('/'); slash != std::string_view::npos; slash = relativePath.find('/', slash + 1))
        if (matcher_.isExcluded(relativePath.substr(0, slash))) return true;
    return !relativePath.empty() && matcher_.isExcluded(relativePath);
}

FileEntry Scanner::entryOf(const ItemInfo& info)
{
    const bool isDirectory = info.type == ItemType::directory;
    return FileEntry{isDirectory ? 0 : info.size, info.modified, isDirectory, static_cast<std::uint16_t>(info.permissions & 07777)};
}

ScannedItem Scanner::judge(const std::optional<ItemInfo>& info)
{
    ScannedItem item;
    if (!info || info->unreadable) {
        item.kind = ScannedItem::Kind::unknown;
        item.error = info ? info->unreadable : EIO;
        return item;
    }
    switch (info->type) {
    case ItemType::directory:
        item.entry = entryOf(*info);
        item.error = info->unlistable;
        break;
    case ItemType::file:
        item.entry = entryOf(*info);
        break;
    case ItemType::symlink:
        item.kind = ScannedItem::Kind::skipped;
        break;
    case ItemType::other:
        item.kind = ScannedItem::Kind::skipped;
        item.skipped = SkippedItem::Kind::specialFile;
        break;
    }
    return item;
}

ScanResult Scanner::scan(const std::string& root, const CancelCheck& isCancelled, int threads) const
{
    if (!fileSystem_->isDirectory(root)) throw SyncError::folderMissing(root);

    // The threads each fill a part of the tree; the parts are joined at the
    // end without copying a path.
    threads = std::max(threads, 1);
    std::vector<Tree> parts(static_cast<std::size_t>(threads));
    // A table that starts small is rebuilt again and again as a large tree
    // fills it; a start of some thousand places spares the first rebuilds
    // for a few hundred kilobytes.
    for (Tree& part : parts) part.reserve(16384);
    std::vector<std::vector<UnlistedFolder>> unlistedParts(static_cast<std::size_t>(threads));
    std::vector<std::vector<SkippedItem>> skippedParts(static_cast<std::size_t>(threads));
    std::vector<TreeTotals> totalsParts(static_cast<std::size_t>(threads));
    std::atomic<bool> cancelled{false};
    const FsStatus status = fileSystem_->walkParallel(
        root, threads, [&](int worker, std::string_view path, const std::optional<ItemInfo>& info) {
            if (isCancelled && isCancelled()) {
                cancelled = true;
                return WalkAction::stop;
            }
            if (matcher_.isExcluded(path)) return WalkAction::skipDescendants;
            const auto part = static_cast<std::size_t>(worker);
            const ScannedItem item = judge(info);
            switch (item.kind) {
            case ScannedItem::Kind::unknown:
                // What it is cannot be known: it is left out of the tree and
                // reported, so that nothing is planned for it on either side.
                unlistedParts[part].push_back({Side::left, std::string(path), FsStatus::fromErrno(item.error).message});
                return WalkAction::skipDescendants;
            case ScannedItem::Kind::skipped:
                skippedParts[part].push_back({Side::left, std::string(path), item.skipped});
                return WalkAction::skipDescendants;
            case ScannedItem::Kind::entry: {
                // A folder whose listing failed is visited again: its entry
                // then replaces the first.
                const auto [at, added] = parts[part].try_emplace(std::string(path), item.entry);
                if (!added) {
                    totalsParts[part].count(at->second, -1);
                    at->second = item.entry;
                }
                totalsParts[part].count(item.entry);
                if (item.error)
                    unlistedParts[part].push_back({Side::left, std::string(path), FsStatus::fromErrno(item.error).message});
                break;
            }
            }
            return WalkAction::proceed;
        });
    if (cancelled) throw CancelledError();
    // A folder removed (or a drive gone) while it was walked gives only the
    // part seen before: planning from it would take the rest for removed.
    if (!status || !fileSystem_->isDirectory(root)) throw SyncError::folderMissing(root);

    ScanResult result;
    result.tree = std::move(parts[0]);
    result.totals = totalsParts[0];
    for (std::size_t part = 1; part < parts.size(); ++part) {
        result.tree.merge(parts[part]);
        result.totals.items += totalsParts[part].items;
        result.totals.files += totalsParts[part].files;
        result.totals.bytes += totalsParts[part].bytes;
        // What a merge leaves behind, the tree holds already.
        for (const auto& [path, entry] : parts[part]) result.totals.count(entry, -1);
    }
    for (auto& part : unlistedParts)
        for (auto& folder : part) result.unlisted.push_back(std::move(folder));
    for (auto& part : skippedParts)
        for (auto& item : part) result.skipped.push_back(std::move(item));
    return result;
}

}  // namespace kolvar
