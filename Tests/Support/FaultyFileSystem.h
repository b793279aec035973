#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FileSystem/PosixFileSystem.h"

namespace kolvar::test {

// The real file system with failures on demand: each rule makes one kind of
// primitive fail with an errno value whenever the path it works on contains
// a given text, for a number of times or for good. Since every operation of
// the engine is composed from the primitives, a rule reaches all of them:
// a failing `copyFile` fails the copy into place, a failing `walk` (a
// folder's listing) fails the walk on any thread. Tests run as root, where
// permission bits stop nothing, so this is how they meet a full disk, a
// refused write or a failing rename.
class FaultyFileSystem : public PosixFileSystem {
public:
    // walk: listing a folder; createDirectories: making one folder; copyFile:
    // copying one file; replace and move: a rename over an item or beside
    // it; removeTree: removing one item; the rest as named.
    enum class Operation { walk, createDirectories, copyFile, replace, move, trash, removeTree, setModificationTime, readFile, writeFile };

    // Fail `operation` with `error` on paths containing `pathPart` ("" is
    // every path), `times` times (-1: always). Copies and renames match on
    // either of their two paths.
    void fail(Operation operation, int error, std::string pathPart = {}, int times = -1);
    // Runs `action` once, just before the next `operation` on a path
    // containing `pathPart`: how a test changes the disk between a run's
    // look at an item and its act on it, without timing.
    void before(Operation operation, std::string pathPart, std::function<void()> action);
    void clear();

    FsStatus list(const FolderHandle& folder, const ListingVisitor& visitor) override;
    FsStatus makeFolderAt(const FolderHandle& folder, const std::string& name) override;
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override;
    // Every copy goes through a temporary name and a rename here, so that
    // the rules for copies and renames reach new files too.
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override
    {
        return FileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    }
    FsStatus renameAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                      const std::string& toName, RenameMode mode) override;
    FsStatus removeAt(const FolderHandle& folder, const std::string& name, bool isFolder) override;
    FsStatus setModificationTimeAt(const FolderHandle& folder, const std::string& name, timespec time) override;
    FsStatus trashAt(const FolderHandle& folder, const std::string& name) override;
    FsStatus readFile(const std::string& path, std::string& contents) override;
    FsStatus writeFileAtomically(const std::string& path, std::string_view contents) override;

private:
    struct Rule {
        Operation operation;
        int error;
        std::string pathPart;
        int times;
    };
    struct Hook {
        Operation operation;
        std::string pathPart;
        std::function<void()> action;
    };
    // Runs the hook for this call, if any, then gives the injected failure
    // for it, if any.
    FsStatus check(Operation operation, const std::string& path);

    std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<Hook> hooks_;
};

}  // namespace kolvar::test
