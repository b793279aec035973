#include "FileSystem/FileSystemKind.h"

#include "FileSystem/FileSystem.h"

#include <array>
#include <charconv>
#include <sys/sysmacros.h>
#include <vector>

namespace kolvar {

namespace {

// statfs's magic numbers (linux/magic.h, and the exFAT and ntfs3 drivers).
constexpr std::int64_t msdosMagic = 0x4d44;
constexpr std::int64_t exfatMagic = 0x2011BAB0;
constexpr std::int64_t ntfsMagic = 0x5346544E;
constexpr std::int64_t fuseMagic = 0x65735546;

// The driver names that FUSE mounts and the kernel give each kind.
struct DriverName {
    std::string_view name;
    FileSystemKind kind;
};
constexpr std::array driverNames{
    DriverName{"exfat", FileSystemKind::exfat},  DriverName{"exfat-fuse", FileSystemKind::exfat},
    DriverName{"ntfs", FileSystemKind::ntfs},    DriverName{"ntfs-3g", FileSystemKind::ntfs},
    DriverName{"ntfs3", FileSystemKind::ntfs},   DriverName{"lowntfs-3g", FileSystemKind::ntfs},
    DriverName{"vfat", FileSystemKind::fat},     DriverName{"msdos", FileSystemKind::fat},
    DriverName{"fat", FileSystemKind::fat},
};

std::optional<FileSystemKind> kindForDriverName(std::string_view name)
{
    for (const DriverName& driver : driverNames)
        if (driver.name == name) return driver.kind;
    return std::nullopt;
}

std::int64_t low32(std::int64_t type) { return type & 0xFFFFFFFF; }

// The fields of one line, split on spaces (mountinfo escapes spaces inside a
// field as "\040", so a plain split is exact).
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = line.find(' ');
        out.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end);
    }
    return out;
}

std::optional<std::uint64_t> deviceOf(std::string_view majorMinor)
{
    const std::size_t colon = majorMinor.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned major = 0, minor = 0;
    const std::string_view majorText = majorMinor.substr(0, colon), minorText = majorMinor.substr(colon + 1);
    if (std::from_chars(majorText.data(), majorText.data() + majorText.size(), major).ec != std::errc{}) return std::nullopt;
    if (std::from_chars(minorText.data(), minorText.data() + minorText.size(), minor).ec != std::errc{}) return std::nullopt;
    return makedev(major, minor);
}

}  // namespace

std::string_view toText(FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::fat: return "FAT";
    case FileSystemKind::exfat: return "exFAT";
    case FileSystemKind::ntfs: return "NTFS";
    case FileSystemKind::other: break;
    }
    return "other";
}

FileSystemKind kindForMagic(std::int64_t fileSystemType)
{
    switch (low32(fileSystemType)) {
    case msdosMagic: return FileSystemKind::fat;
    case exfatMagic: return FileSystemKind::exfat;
    case ntfsMagic: return FileSystemKind::ntfs;
    default: return FileSystemKind::other;
    }
}

bool isFuseMagic(std::int64_t fileSystemType) { return low32(fileSystemType) == fuseMagic; }

std::optional<MountEntry> mountForDevice(std::string_view mountInfo, std::uint64_t device)
{
    std::optional<MountEntry> found;
    while (!mountInfo.empty()) {
        const std::size_t end = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, end);
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the
        // optional fields end at "-", after which come the type and source.
        const std::vector<std::string_view> parts = fields(line);
        if (parts.size() < 3 || deviceOf(parts[2]) != device) continue;
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (separator + 2 >= parts.size()) continue;
        found = MountEntry{device, std::string(parts[separator + 1]), std::string(parts[separator + 2])};
    }
    return found;
}

std::optional<FileSystemKind> kindForFuseMount(const MountEntry& mount)
{
    const std::string_view type = mount.type;
    if (const std::size_t dot = type.find('.'); dot != std::string_view::npos) {
        if (auto kind = kindForDriverName(type.substr(dot + 1))) return kind;
    }
    return kindForDriverName(mount.source);
}

FileSystemKind kindForBootSector(std::string_view sector)
{
    const auto holds = [&](std::size_t offset, std::string_view text) { return sector.substr(std::min(offset, sector.size())).starts_with(text); };
    if (holds(3, "EXFAT   ")) return FileSystemKind::exfat;
    if (holds(3, "NTFS    ")) return FileSystemKind::ntfs;
    if (holds(82, "FAT32   ") || holds(54, "FAT")) return FileSystemKind::fat;
    return FileSystemKind::other;
}

FsStatus FileSystem::fileSystemKind(const std::string& path, FileSystemKind& kind)
{
    kind = FileSystemKind::other;
    std::int64_t type = 0;
    if (FsStatus status = fileSystemType(path, type); !status) return status;
    kind = kindForMagic(type);
    if (!isFuseMagic(type)) return FsStatus::success();

    // A FUSE mount: its line in the mount table, found by the folder's
    // device, names the driver where the mount gave a subtype or a source
    // of its own; otherwise the device it mounts is asked.
    FolderHandle folder;
    ItemInfo info;
    if (FsStatus status = openFolder(path, FolderAccess::locate, folder); !status) return status;
    if (FsStatus status = detailsAt(folder, "", info); !status) return status;
    std::string mountInfo;
    if (!readFile("/proc/self/mountinfo", mountInfo)) return FsStatus::success();
    const std::optional<MountEntry> mount = mountForDevice(mountInfo, info.device);
    if (!mount) return FsStatus::success();
    if (const std::optional<FileSystemKind> named = kindForFuseMount(*mount)) {
        kind = *named;
        return FsStatus::success();
    }
    // Only a "fuseblk" mount is sure to stand on a block device, whose first
    // sector is read; that needs the right to, and without it the kind stays
    // unknown.
    std::string sector;
    if (mount->type.starts_with("fuseblk") && mount->source.starts_with("/dev/") && readStart(mount->source, 512, sector))
        kind = kindForBootSector(sector);
    return FsStatus::success();
}

}  // namespace kolvar
