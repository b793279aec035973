#include "FileSystem/FileSystem.h"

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

std::string newIdentifier()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

}  // namespace kolvar
