#pragma once

#include <sys/stat.h>

#include "FileSystem/FileSystem.h"

// What a copied file or a made folder takes over from its source besides its
// content: its owner, permission bits, extended attributes and ACLs. Shared
// by the copy of a file and the finish of a folder, so both keep the same
// rules. Each works on open descriptors, never on a path.
namespace kolvar::posix {

// Gives the open item `to` the owner and group of `from` where this process
// may: run as root, both; otherwise the group alone, where the user is a
// member of it. Returns the permission bits `to` is then to get: those of
// `from`, less its set-user-id and set-group-id bits unless `to`'s owner and
// group are now `from`'s, so that no other user is handed them.
mode_t carryOwner(const struct stat& from, int to);

// Copies the extended attributes of the `user.` namespace and the ACL (with
// its default ACL, for a folder) of the open item `from` to the open item
// `to`, and takes from `to` an ACL that it got from its folder where `from`
// has none. Each one `to` cannot hold is told to `unkept` and passed over.
void carryAttributes(int from, int to, bool isFolder, const UnkeptHandler& unkept);

}  // namespace kolvar::posix
