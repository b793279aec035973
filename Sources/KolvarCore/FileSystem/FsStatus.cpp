#include "FileSystem/FsStatus.h"

#include <cerrno>
#include <cstring>

namespace kolvar {

FsStatus FsStatus::fromErrno(int error)
{
    if (error == 0) error = EIO;
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return {error, text};
}

FsStatus FsStatus::failure(int error, std::string text)
{
    if (text.empty()) return fromErrno(error);
    return {error == 0 ? EIO : error, std::move(text)};
}

}  // namespace kolvar
