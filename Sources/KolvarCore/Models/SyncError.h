#pragma once

#include <exception>
#include <string>

namespace kolvar {

// The engine's own errors. Each carries only its user-facing description.
class SyncError : public std::exception {
public:
    enum class Kind { folderMissing, sameFolder, nested, folderReplaced };

    static SyncError folderMissing(std::string path) { return SyncError(Kind::folderMissing, std::move(path)); }
    static SyncError sameFolder() { return SyncError(Kind::sameFolder, {}); }
    static SyncError nested() { return SyncError(Kind::nested, {}); }
    // A pair's folder whose path no longer leads to the folder a run
    // started on: its drive was removed (its mount point, bare, stands in
    // its place) or another folder took its place.
    static SyncError folderReplaced(std::string path) { return SyncError(Kind::folderReplaced, std::move(path)); }

    Kind kind() const { return kind_; }
    // The folder's path as given, for `folderMissing` and `folderReplaced`;
    // empty otherwise.
    const std::string& path() const { return path_; }
    // "Can't find ~/Photos. Is the drive connected?" and the like.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const SyncError& a, const SyncError& b) { return a.kind_ == b.kind_ && a.path_ == b.path_; }

private:
    SyncError(Kind kind, std::string path);

    Kind kind_;
    std::string path_;
    std::string description_;
};

// Thrown when a scan, preview or run stops because its cancellation check
// answered true. It is not a SyncError: callers tell it apart from failures.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

}  // namespace kolvar
