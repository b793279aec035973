#include "FileSystem/MountInfo.h"

namespace kolvar {

namespace {

// The `index`th field (from 0) of a line whose fields are separated by
// single spaces; empty past the end.
std::string_view field(std::string_view line, int index)
{
    for (; index > 0; --index) {
        const auto space = line.find(' ');
        if (space == std::string_view::npos) return {};
        line.remove_prefix(space + 1);
    }
    return line.substr(0, line.find(' '));
}

}  // namespace

std::optional<std::string> mountTypeOfDevice(std::string_view mountInfo, std::uint32_t major, std::uint32_t minor)
{
    // A line: mount id, parent id, major:minor, root, mount point, options,
    // optional fields, "-", type, source, super options.
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    while (!mountInfo.empty()) {
        const auto end = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, end);
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
        if (field(line, 2) != device) continue;
        const auto separator = line.find(" - ");
        if (separator == std::string_view::npos) continue;
        const std::string_view type = field(line.substr(separator + 3), 0);
        if (!type.empty()) return std::string(type);
    }
    return std::nullopt;
}

}  // namespace kolvar
