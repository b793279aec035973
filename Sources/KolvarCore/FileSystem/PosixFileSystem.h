#pragma once

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The real disk through POSIX calls on Linux: *at calls on folder
// descriptors, so that no relative path is ever resolved through a symbolic
// link; FICLONE or copy_file_range for copies.
// Stateless, so any number of threads may use one instance.
//
// The primitives are spread over files by concern: PosixFileSystem.cpp
// (opening, listing, details, renames, removal, small files),
// PosixFileCopy.cpp (copying and comparing files), PosixItemDetails.cpp
// (owners, bits, extended attributes and ACLs carried from one item to
// another) and PosixWholeFile.cpp (whole-file reads and atomic writes).
class PosixFileSystem : public FileSystem {
public:
    PosixFileSystem();

    FsStatus openFolder(const std::string& path, FolderAccess access, FolderHandle& folder) override;
    FsStatus openFolderBeneath(const FolderHandle& base, std::string_view relative, FolderAccess access,
                               FolderHandle& folder) override;
    bool isFolderAt(const FolderHandle& folder, const std::string& path) override;
    FsStatus list(const FolderHandle& folder, const ListingVisitor& visitor) override;
    FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) override;
    FsStatus makeFolderAt(const FolderHandle& folder, const std::string& name) override;
    FsStatus makePrivateFolderAt(const FolderHandle& folder, const std::string& name) override;
    FsStatus createFileAt(const FolderHandle& folder, const std::string& name, std::string_view contents) override;
    FsStatus openLockedFileAt(const FolderHandle& folder, const std::string& name, bool create, Descriptor& file) override;
    FsStatus appendToFile(const Descriptor& file, std::string_view text) override;
    FsStatus readOpenFile(const Descriptor& file, std::string& contents) override;
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override;
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override;
    FsStatus compareFilesAt(const FolderHandle& aFolder, const std::string& aName, const FolderHandle& bFolder,
                            const std::string& bName, bool& same) override;
    FsStatus renameAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                      const std::string& toName, RenameMode mode) override;
    FsStatus removeAt(const FolderHandle& folder, const std::string& name, bool isFolder) override;
    FsStatus setModificationTimeAt(const FolderHandle& folder, const std::string& name, timespec time) override;
    FsStatus carryFolderDetails(const FolderHandle& from, const FolderHandle& to, FolderDetails details,
                                const UnkeptHandler& unkept) override;
    FsStatus fileSystemType(const std::string& path, std::int64_t& type) override;
    FsStatus carryPermissionsAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                const std::string& toName) override;
    FsStatus readFile(const std::string& path, std::string& contents) override;
    FsStatus readStart(const std::string& path, std::size_t bytes, std::string& contents) override;
    FsStatus writeFileAtomically(const std::string& path, std::string_view contents) override;
};

}  // namespace kolvar
