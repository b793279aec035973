#pragma once

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The real disk through POSIX calls on Linux: *at calls on folder
// descriptors, so that no relative path is ever resolved through a symbolic
// link; FICLONE or copy_file_range for copies; GIO for the Trash.
// Stateless, so any number of threads may use one instance.
class PosixFileSystem : public FileSystem {
public:
    bool isDirectory(const std::string& path) override;
    std::optional<ItemInfo> info(const Place& place) override;
    FsStatus walk(const std::string& root, const WalkVisitor& visitor) override;
    FsStatus walkParallel(const std::string& root, int threads, const ParallelWalkVisitor& visitor) override;
    FsStatus createDirectories(const Place& place) override;
    FsStatus copyFile(const Place& from, const Place& to) override;
    FsStatus copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting) override;
    FsStatus replace(const Place& from, const Place& to) override;
    FsStatus move(const Place& from, const Place& to) override;
    FsStatus trash(const Place& place) override;
    FsStatus removeTree(const Place& place) override;
    std::optional<timespec> modificationTime(const Place& place) override;
    FsStatus setModificationTime(const Place& place, timespec time) override;
    FsStatus readFile(const std::string& path, std::string& contents) override;
    FsStatus writeFileAtomically(const std::string& path, std::string_view contents) override;
};

}  // namespace kolvar
