/*
 * Reads the first bytes of a file, reads a whole regular file, and replaces a file by writing a
 * temporary sibling that is synced, closed and renamed over it, then syncing its folder. Each call
 * opens its own descriptor and turns a failing errno into an FsStatus.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem/Paths.h"
#include "FileSystem/PosixFileSystem.h"

// Whole-file reads and atomic writes, for the small files a run keeps beside
// the pair (the baseline, the stored pairs).

namespace kolvar {

FsStatus PosixFileSystem::readStart(const std::string& path, std::size_t bytes, std::string& contents)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) return FsStatus::fromErrno(errno);
    contents.assign(bytes, '\0');
    ssize_t got = 0;
    do {
        // One read at offset 0: a file of 100 bytes asked for 4096 leaves contents 100 bytes long.
        got = ::pread(file.get(), contents.data(), bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return FsStatus::fromErrno(errno);
    contents.resize(static_cast<std::size_t>(got));
    return FsStatus::success();
}

FsStatus PosixFileSystem::readFile(const std::string& path, std::string& contents)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return FsStatus::fromErrno(errno);
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return FsStatus::fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return FsStatus::failure(EINVAL, "Not a regular file");
    contents.clear();
    // The size is only a hint: the loop reads until end of file, however large it has grown.
    contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) return FsStatus::success();
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsStatus::fromErrno(errno);
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

FsStatus PosixFileSystem::writeFileAtomically(const std::string& path, std::string_view contents)
{
    const Place target = Place::ofPath(path);
    // "/a/b.json" gives "/a/.b.json.<identifier>.tmp": in the same folder, so the rename does not
    // cross devices, and unique, so O_EXCL meets no leftover.
    const std::string temporary = paths::join(target.folder, "." + target.relative + "." + newIdentifier() + ".tmp");
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.valid()) return FsStatus::fromErrno(errno);

    FsStatus status;
    for (std::size_t written = 0; status && written < contents.size();) {
        ssize_t put = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (put < 0) {
            if (errno != EINTR) status = FsStatus::fromErrno(errno);
            // After a failure the loop ends through its status check.
            continue;
        }
        written += static_cast<std::size_t>(put);
    }
    if (status && ::fsync(file.get()) != 0) status = FsStatus::fromErrno(errno);
    // Released first so that the Descriptor does not close it a second time.
    if (status && ::close(file.release()) != 0) status = FsStatus::fromErrno(errno);
    if (status && ::rename(temporary.c_str(), path.c_str()) != 0) status = FsStatus::fromErrno(errno);
    if (!status) {
        // Closes the descriptor where the failure came before close.
        file.reset();
        ::unlink(temporary.c_str());
        return status;
    }
    // Make the rename itself durable.
    Descriptor folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return status;
}

}  // namespace kolvar
