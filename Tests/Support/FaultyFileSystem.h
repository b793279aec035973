#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "FileSystem/FileSystem.h"

namespace kolvar::test {

// The real file system with failures on demand: each rule makes one kind of
// operation fail with an errno value whenever the path it works on contains
// a given text, for a number of times or for good. Tests run as root, where
// permission bits stop nothing, so this is how they meet a full disk, a
// refused write or a failing rename.
class FaultyFileSystem : public FileSystem {
public:
    enum class Operation { walk, createDirectories, copyFile, replace, move, trash, removeTree, setModificationTime, readFile, writeFile };

    // Fail `operation` with `error` on paths containing `pathPart` ("" is
    // every path), `times` times (-1: always). Copies and renames match on
    // either of their two paths.
    void fail(Operation operation, int error, std::string pathPart = {}, int times = -1);
    void clear();

    bool isDirectory(const std::string& path) override;
    std::optional<ItemInfo> info(const Place& place) override;
    FsStatus walk(const std::string& root, const WalkVisitor& visitor) override;
    FsStatus createDirectories(const Place& place) override;
    FsStatus copyFile(const Place& from, const Place& to) override;
    FsStatus replace(const Place& from, const Place& to) override;
    FsStatus move(const Place& from, const Place& to) override;
    FsStatus trash(const Place& place) override;
    FsStatus removeTree(const Place& place) override;
    std::optional<timespec> modificationTime(const Place& place) override;
    FsStatus setModificationTime(const Place& place, timespec time) override;
    FsStatus readFile(const std::string& path, std::string& contents) override;
    FsStatus writeFileAtomically(const std::string& path, std::string_view contents) override;

private:
    struct Rule {
        Operation operation;
        int error;
        std::string pathPart;
        int times;
    };
    // The injected failure for this call, if any.
    FsStatus check(Operation operation, const std::string& path);

    std::mutex mutex_;
    std::vector<Rule> rules_;
    FileSystem& real_ = FileSystem::standard();
};

}  // namespace kolvar::test
