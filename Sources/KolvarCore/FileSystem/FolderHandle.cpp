/*
 * Builds item paths from the text a folder handle was opened with.
 */
#include "FileSystem/FolderHandle.h"

#include "FileSystem/Paths.h"

namespace kolvar {

std::string FolderHandle::pathOf(std::string_view name) const { return paths::join(path_, name); }

}  // namespace kolvar
