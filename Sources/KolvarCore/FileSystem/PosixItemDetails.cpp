#include "FileSystem/PosixItemDetails.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileSystem/PosixFileSystem.h"

namespace kolvar {

namespace posix {

namespace {

// POSIX ACLs are extended attributes of the `system.` namespace, whose bytes
// the kernel reads and writes as they are: copying them needs no library.
constexpr char accessAcl[] = "system.posix_acl_access";
constexpr char defaultAcl[] = "system.posix_acl_default";

// What `name` is among the details a copy carries; nothing for the others
// (the `trusted.` and `security.` namespaces belong to the system that set
// them: a capability carried over would act as a set-user-id bit does).
std::optional<UnkeptDetail> detailOf(std::string_view name, bool isFolder)
{
    if (name.starts_with("user.")) return UnkeptDetail::extendedAttributes;
    if (name == accessAcl || (isFolder && name == defaultAcl)) return UnkeptDetail::accessControlLists;
    return std::nullopt;
}

// The names of the extended attributes of `fd`, each ended by a NUL; none
// where it has none or its file system holds none. Most files have none, so
// the first look needs no allocation.
std::string attributeNames(int fd)
{
    char small[512];
    ssize_t length = ::flistxattr(fd, small, sizeof small);
    if (length >= 0) return std::string(small, static_cast<std::size_t>(length));
    std::string names;
    // The list may grow between the two calls: try again with its new size.
    while (errno == ERANGE) {
        length = ::flistxattr(fd, nullptr, 0);
        if (length < 0) return {};
        names.resize(static_cast<std::size_t>(length));
        length = ::flistxattr(fd, names.data(), names.size());
        if (length >= 0) {
            names.resize(static_cast<std::size_t>(length));
            return names;
        }
    }
    return {};
}

// Calls `visit` with each name of a list that flistxattr gave.
template <class Visit>
void forEachName(const std::string& names, Visit&& visit)
{
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = std::min(names.find('\0', at), names.size());
        visit(std::string_view(names).substr(at, end - at));
        at = end + 1;
    }
}

// The value of the attribute `name` of `fd`; false when it is gone since it
// was listed, or cannot be read.
bool attributeValue(int fd, const char* name, std::string& value)
{
    value.resize(1024);
    while (true) {
        ssize_t length = ::fgetxattr(fd, name, value.data(), value.size());
        if (length >= 0) {
            value.resize(static_cast<std::size_t>(length));
            return true;
        }
        if (errno != ERANGE) return false;
        length = ::fgetxattr(fd, name, nullptr, 0);
        if (length < 0) return false;
        value.resize(static_cast<std::size_t>(length));
    }
}

}  // namespace

mode_t carryOwner(const struct stat& from, int to)
{
    // Looked at first: a change of owner is a write to the disk, and most
    // copies already have the right one.
    struct stat now;
    bool same = false;
    if (::fstat(to, &now) == 0) {
        same = now.st_uid == from.st_uid && now.st_gid == from.st_gid;
        // fchownat on the descriptor itself serves one opened with O_PATH
        // too, where fchown does not.
        if (!same && ::geteuid() == 0) {
            same = ::fchownat(to, "", from.st_uid, from.st_gid, AT_EMPTY_PATH) == 0;
        } else if (!same && now.st_gid != from.st_gid) {
            // As cp -p does: the group is kept where the user is a member of it.
            if (::fchownat(to, "", static_cast<uid_t>(-1), from.st_gid, AT_EMPTY_PATH) == 0) same = now.st_uid == from.st_uid;
        }
    }
    constexpr mode_t setIds = S_ISUID | S_ISGID;
    const mode_t mode = from.st_mode & 07777;
    return same ? mode : mode & ~setIds;
}

void carryAttributes(int from, int to, bool isFolder, const UnkeptHandler& unkept)
{
    bool hasAccessAcl = false, hasDefaultAcl = false;
    std::string value;
    forEachName(attributeNames(from), [&](std::string_view listed) {
        const auto detail = detailOf(listed, isFolder);
        if (!detail) return;
        hasAccessAcl = hasAccessAcl || listed == accessAcl;
        hasDefaultAcl = hasDefaultAcl || listed == defaultAcl;
        const std::string name(listed);
        if (!attributeValue(from, name.c_str(), value)) return;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && unkept) unkept(*detail);
    });
    // An item made in a folder with a default ACL was given that ACL, which
    // its source does not have. Looked for first: a removal writes to the
    // disk even when there is nothing to remove.
    if (hasAccessAcl && (hasDefaultAcl || !isFolder)) return;
    forEachName(attributeNames(to), [&](std::string_view held) {
        if ((held == accessAcl && !hasAccessAcl) || (held == defaultAcl && isFolder && !hasDefaultAcl))
            (void)::fremovexattr(to, std::string(held).c_str());
    });
}

}  // namespace posix

namespace {

// Opens the item `name` in `folder` for looking at alone, never through a
// link, and reads its details.
FsStatus openItem(const FolderHandle& folder, const std::string& name, Descriptor& item, struct stat& details)
{
    item = Descriptor(::openat(folder.descriptor(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!item.valid()) return FsStatus::fromErrno(errno);
    if (::fstat(item.get(), &details) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

// Sets the permission bits of the item open as `item`, which may be open
// with O_PATH: fchmod refuses such a descriptor, so the bits then go through
// its entry in /proc, which names the very item open, whatever its path.
int setPermissions(int item, mode_t mode)
{
    if (::fchmod(item, mode) == 0) return 0;
    if (errno != EBADF) return errno;
    const std::string opened = "/proc/self/fd/" + std::to_string(item);
    return ::chmod(opened.c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace

FsStatus PosixFileSystem::carryPermissionsAt(const FolderHandle& fromFolder, const std::string& fromName,
                                             const FolderHandle& toFolder, const std::string& toName)
{
    Descriptor from, to;
    struct stat source, target;
    if (auto status = openItem(fromFolder, fromName, from, source); !status) return status;
    if (auto status = openItem(toFolder, toName, to, target); !status) return status;
    const bool files = S_ISREG(source.st_mode) && S_ISREG(target.st_mode);
    const bool folders = S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode);
    if (!files && !folders) return FsStatus::fromErrno(S_ISDIR(target.st_mode) || S_ISREG(target.st_mode) ? EEXIST : ENOTDIR);
    const mode_t mode = posix::carryOwner(source, to.get());
    if (const int error = setPermissions(to.get(), mode); error != 0) return FsStatus::fromErrno(error);
    return FsStatus::success();
}

FsStatus PosixFileSystem::carryFolderDetails(const FolderHandle& from, const FolderHandle& to, FolderDetails details,
                                             const UnkeptHandler& unkept)
{
    struct stat source;
    if (::fstat(from.descriptor(), &source) != 0) return FsStatus::fromErrno(errno);
    if (details == FolderDetails::all) {
        const mode_t mode = posix::carryOwner(source, to.descriptor());
        posix::carryAttributes(from.descriptor(), to.descriptor(), true, unkept);
        // The bits last: until now the folder was open to this user alone.
        if (::fchmod(to.descriptor(), mode) != 0) return FsStatus::fromErrno(errno);
    }
    // Both times, as cp -a keeps them: the FUSE exFAT driver takes a time
    // left out (UTIME_OMIT) as a call to set the modification time to now.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(to.descriptor(), times) != 0) return FsStatus::fromErrno(errno);
    return FsStatus::success();
}

}  // namespace kolvar
