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

Scanner::Scanner(std::vector<std::string> excludes) : Scanner(std::move(excludes), FileSystem::standard()) {}

Scanner::Scanner(std::vector<std::string> excludes, FileSystem& fileSystem)
    : excludes_(std::move(excludes)), matcher_(excludes_), fileSystem_(&fileSystem)
{
}

Tree Scanner::scan(const std::string& root, const CancelCheck& isCancelled, std::vector<UnlistedFolder>* unlisted, int threads,
                   std::vector<SkippedItem>* skipped) const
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
    std::atomic<bool> cancelled{false};
    const FsStatus status = fileSystem_->walkParallel(
        root, threads, [&](int worker, std::string_view path, const std::optional<ItemInfo>& info) {
            if (isCancelled && isCancelled()) {
                cancelled = true;
                return WalkAction::stop;
            }
            if (matcher_.isExcluded(path)) return WalkAction::skipDescendants;
            const auto part = static_cast<std::size_t>(worker);
            Tree& tree = parts[part];
            if (!info || info->unreadable) {
                // What it is cannot be known: it is left out of the tree and
                // reported, so that nothing is planned for it on either side.
                unlistedParts[part].push_back({Side::left, std::string(path), FsStatus::fromErrno(info ? info->unreadable : EIO).message});
                return WalkAction::skipDescendants;
            }
            switch (info->type) {
            case ItemType::directory:
                tree.insert_or_assign(std::string(path), FileEntry{0, info->modified, true});
                if (info->unlistable)
                    unlistedParts[static_cast<std::size_t>(worker)].push_back(
                        {Side::left, std::string(path), FsStatus::fromErrno(info->unlistable).message});
                return WalkAction::proceed;
            case ItemType::file:
                tree.insert_or_assign(std::string(path), FileEntry{info->size, info->modified, false});
                return WalkAction::proceed;
            case ItemType::symlink:
                skippedParts[part].push_back({Side::left, std::string(path), SkippedItem::Kind::symbolicLink});
                return WalkAction::skipDescendants;
            case ItemType::other:
                skippedParts[part].push_back({Side::left, std::string(path), SkippedItem::Kind::specialFile});
                return WalkAction::skipDescendants;
            }
            return WalkAction::proceed;
        });
    if (cancelled) throw CancelledError();
    // A folder removed (or a drive gone) while it was walked gives only the
    // part seen before: planning from it would take the rest for removed.
    if (!status || !fileSystem_->isDirectory(root)) throw SyncError::folderMissing(root);

    Tree tree = std::move(parts[0]);
    for (std::size_t part = 1; part < parts.size(); ++part) tree.merge(parts[part]);
    if (unlisted) {
        for (auto& part : unlistedParts)
            for (auto& folder : part) unlisted->push_back(std::move(folder));
    }
    if (skipped) {
        for (auto& part : skippedParts)
            for (auto& item : part) skipped->push_back(std::move(item));
    }
    return tree;
}

}  // namespace kolvar
