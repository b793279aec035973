/*
 * Builds each SyncError's user-facing description once, in its constructor, from its kind and
 * path.
 */
#include "Models/SyncError.h"

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

std::string describe(SyncError::Kind kind, const std::string& path)
{
    switch (kind) {
    case SyncError::Kind::folderMissing:
        // The path is standardized and then shortened at the home folder, as in "~/Photos".
        return "Can't find " + paths::abbreviateHome(paths::standardize(path)) + ". Is the drive connected?";
    case SyncError::Kind::sameFolder: return "Both sides point at the same folder.";
    case SyncError::Kind::nested: return "One folder is inside the other. Pick two separate folders.";
    case SyncError::Kind::folderReplaced:
        return "The folder " + paths::abbreviateHome(paths::standardize(path)) +
               " is no longer the one being synced (its drive was removed or it was replaced).";
    }
    // Reached only for a Kind value outside the enumerators; it gives an empty description.
    return {};
}

}  // namespace

SyncError::SyncError(Kind kind, std::string path)
    : kind_(kind), path_(std::move(path)), description_(describe(kind_, path_))
{
}

}  // namespace kolvar
