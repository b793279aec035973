#include "FileSystem/FileSystem.h"

#include <cstring>
#include <sys/random.h>
#include <uuid/uuid.h>

#include "FileSystem/Paths.h"

namespace kolvar {

Place Place::ofPath(std::string_view absolutePath)
{
    std::string standard = paths::standardize(absolutePath);
    if (standard == "/") return {"/", ""};
    return {std::string(paths::parent(standard).empty() ? "/" : paths::parent(standard)),
            std::string(paths::lastComponent(standard))};
}

std::string Place::fullPath() const { return paths::join(folder, relative); }

FsStatus FileSystem::copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting)
{
    const std::string folder(paths::parent(to.relative));
    if (!folder.empty()) {
        if (auto status = createDirectories({to.folder, folder}); !status) return status;
    }
    const Place temporary{to.folder, paths::join(folder, temporaryName)};
    if (auto status = copyFile(from, temporary); !status) return status;
    FsStatus status = replaceExisting ? replace(temporary, to) : move(temporary, to);
    if (!status) removeTree(temporary);
    return status;
}

FsStatus FileSystem::walkParallel(const std::string& root, int, const ParallelWalkVisitor& visitor)
{
    return walk(root, [&](std::string_view path, const std::optional<ItemInfo>& info) { return visitor(0, path, info); });
}

std::string newIdentifier()
{
    // Random version 4 identifiers from a per-thread pool of kernel random
    // bytes: one getrandom call serves 256 identifiers, where asking libuuid
    // for each costs several system calls per copied file.
    constexpr std::size_t poolSize = 16 * 256;
    thread_local unsigned char pool[poolSize];
    thread_local std::size_t used = poolSize;
    if (used == poolSize) {
        std::size_t filled = 0;
        while (filled < poolSize) {
            ssize_t got = ::getrandom(pool + filled, poolSize - filled, 0);
            if (got > 0) filled += static_cast<std::size_t>(got);
        }
        used = 0;
    }
    uuid_t uuid;
    std::memcpy(uuid, pool + used, sizeof uuid);
    used += sizeof uuid;
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

}  // namespace kolvar
