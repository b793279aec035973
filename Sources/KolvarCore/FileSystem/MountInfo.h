#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvar {

// The file system type of the mount whose device is `major`:`minor`, as a
// /proc/self/mountinfo text lists it (the field after " - ": "ext4",
// "fuseblk", "fuse.sshfs"); none when no line lists that device. Bind mounts
// of one device share its type, so the first line that lists it serves.
std::optional<std::string> mountTypeOfDevice(std::string_view mountInfo, std::uint32_t major, std::uint32_t minor);

}  // namespace kolvar
