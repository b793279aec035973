#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvar {

// The kinds of file system whose rules for names are narrower than Linux's:
// the ones drives shared with other systems use. Every other file system
// (ext4, XFS, Btrfs, tmpfs, network and unknown FUSE file systems) is
// `other`: it holds every name Linux hands it.
enum class FileSystemKind { other, fat, exfat, ntfs };

// "FAT", "exFAT", "NTFS"; "other" for the rest.
std::string_view toText(FileSystemKind kind);

// The kind for statfs's `f_type` (MSDOS_SUPER_MAGIC for FAT, the exFAT and
// ntfs3 drivers' own numbers); `other` for FUSE and everything else. Pure.
FileSystemKind kindForMagic(std::int64_t fileSystemType);

// True for the `f_type` of a FUSE file system, whose kind only the mount
// table can tell.
bool isFuseMagic(std::int64_t fileSystemType);

// One line of /proc/self/mountinfo, the fields this unit reads.
struct MountEntry {
    // The device number the mount's items carry (st_dev).
    std::uint64_t device = 0;
    // "fuseblk", "fuse.sshfs", "ext4".
    std::string type;
    // The mount's source: a device ("/dev/sdb1") or a name the driver chose.
    std::string source;
};

// The mount whose device number is `device` (st_dev, major:minor in the
// third field), from the text of /proc/self/mountinfo. When several lines
// name the device (a bind mount) the last one wins, as the newest mount
// does. Pure.
std::optional<MountEntry> mountForDevice(std::string_view mountInfo, std::uint64_t device);

// The kind a FUSE mount's entry tells: its subtype ("fuseblk.exfat",
// "fuse.ntfs-3g"), or a source that names the driver ("exfat", "ntfs-3g").
// None when the entry does not say (exfat-fuse and ntfs-3g mount a device as
// plain "fuseblk"); the device's boot sector may then tell. Pure.
std::optional<FileSystemKind> kindForFuseMount(const MountEntry& mount);

// The kind a volume's first sector names: "EXFAT   " or "NTFS    " as the
// OEM name at byte 3, "FAT" at byte 54 (FAT12/16) or "FAT32   " at byte 82.
// `other` when it names none of them. Pure.
FileSystemKind kindForBootSector(std::string_view sector);

}  // namespace kolvar
