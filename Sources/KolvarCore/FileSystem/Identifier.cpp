#include "FileSystem/Identifier.h"

#include <cstring>
#include <sys/random.h>
#include <uuid/uuid.h>

namespace kolvar {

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
