/*
 * Makes a uniquely named folder under $TMPDIR or /tmp with mkdtemp, keeps its canonical path, and
 * builds every helper's path by joining a relative path onto it. The destructor first gives owner
 * rights back to each folder below, so that remove_all can enter folders a test closed, then
 * removes the whole tree and ignores any error. dataHome keeps one such folder for the whole
 * process and points XDG_DATA_HOME at it on its first call.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kolvar::test {

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp overwrites the six X's in place, which
    // is why the pattern is a writable string rather than a literal.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kolvar-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // canonical resolves links and dots in the base, so path() names the folder directly and paths
    // built from it compare equal to resolved ones.
    path_ = fs::canonical(pattern).string();
}

TempFolder::~TempFolder()
{
    // Every step below reports into this error_code instead of throwing, so teardown never throws
    // out of a destructor; the loop stops at the first failing step.
    std::error_code error;
    // Give back write access first, in case a test took it away.
    for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // is_directory follows links, so links are skipped: otherwise permissions would be changed
        // on whatever a link points to, possibly outside the folder.
        if (it->is_directory(error) && !it->is_symlink(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

void TempFolder::write(const std::string& relative, const std::string& contents, double modified) const
{
    fs::path file = fs::path(path_) / relative;
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is closed before the time is set below and no later
    // flush can change that time again; trunc drops earlier contents.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    // A negative `modified`, such as the default -1, keeps the time the write itself gave.
    if (modified >= 0) setModified(relative, modified);
}

void TempFolder::makeFolder(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

void TempFolder::link(const std::string& relative, const std::string& target) const
{
    fs::path item = fs::path(path_) / relative;
    fs::create_directories(item.parent_path());
    fs::create_symlink(target, item);
}

void TempFolder::setModified(const std::string& relative, double modified) const
{
    timespec times[2];
    // Access time (index 0) and modification time (index 1) get the same value: whole seconds by
    // truncation, the fraction as nanoseconds, so 1.25 gives 1 s and 250000000 ns.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(modified);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((modified - static_cast<double>(static_cast<time_t>(modified))) * 1e9);
    // AT_SYMLINK_NOFOLLOW sets the time of a link itself, not of its target; the result is not
    // checked.
    utimensat(AT_FDCWD, (path_ + "/" + relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool TempFolder::exists(const std::string& relative) const
{
    struct stat st;
    // lstat rather than stat, so a link counts as existing even when its target does not.
    return lstat((path_ + "/" + relative).c_str(), &st) == 0;
}

std::string TempFolder::read(const std::string& relative) const
{
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> TempFolder::listing() const
{
    std::set<std::string> items;
    // The iterator does not enter linked folders by default, so a link is listed but nothing below
    // it; unlike the destructor, a failure here throws.
    for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator(); ++it)
        items.insert(fs::relative(it->path(), path_).string());
    return items;
}

const std::string& dataHome()
{
    // Lives until the process ends, and is removed then by the process that
    // made it: a child forked by a test ends without taking it away.
    struct Home {
        Home() : folder(new TempFolder()), maker(::getpid()) { ::setenv("XDG_DATA_HOME", folder->path().c_str(), 1); }
        ~Home()
        {
            if (::getpid() == maker) delete folder;
        }
        TempFolder* folder;
        pid_t maker;
    };
    // A function-local static is built once, on the first call, so XDG_DATA_HOME is set then and
    // the same folder is returned for the rest of the run.
    static const Home home;
    return home.folder->path();
}

}  // namespace kolvar::test
