// A copy keeps what its original keeps, and shows it to no one new: modes,
// owners, folder times, extended attributes, ACLs and holes come across (as
// rsync -aAX judges), a folder or file is never open to more people than its
// source while the run fills it, a set-user-id bit never passes to another
// owner, and what the destination cannot hold is said once per run.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Executor/FolderFinish.h"
#include "FileSystem/PosixFileSystem.h"
#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// The bytes of a POSIX ACL as the kernel keeps them in its extended
// attribute: a version, then (tag, permissions, id) entries in tag order.
std::string aclBytes(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int at = 0; at < size; ++at) bytes += static_cast<char>((value >> (8 * at)) & 0xff);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}
constexpr std::uint32_t userObject = 0x01, namedUser = 0x02, groupObject = 0x04, mask = 0x10, other = 0x20;
constexpr std::uint32_t noId = 0xffffffff;

// Read and write for the owner and for the user "nobody", nothing for others.
const std::string fileAcl = aclBytes(
    {{userObject, 6, noId}, {namedUser, 6, unprivileged}, {groupObject, 4, noId}, {mask, 6, noId}, {other, 0, noId}});
// What a folder's new items get: the owner all, "nobody" read and enter.
const std::string folderAcl = aclBytes(
    {{userObject, 7, noId}, {namedUser, 5, unprivileged}, {groupObject, 5, noId}, {mask, 5, noId}, {other, 0, noId}});

void setAttribute(const std::string& path, const char* name, const std::string& value)
{
    ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path << " " << name;
}

void setTime(const std::string& path, std::time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Makes a file of `size` bytes holding `data` at each offset given, holes
// elsewhere.
void writeSparse(const std::string& path, off_t size, std::initializer_list<off_t> dataAt, const std::string& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    for (const off_t at : dataAt) ASSERT_EQ(::pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

struct stat statOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

bool sameBytes(const std::string& a, const std::string& b)
{
    std::FILE* first = std::fopen(a.c_str(), "rb");
    std::FILE* second = std::fopen(b.c_str(), "rb");
    bool same = first && second;
    std::string one(1 << 20, '\0'), two(1 << 20, '\0');
    while (same) {
        const std::size_t got = std::fread(one.data(), 1, one.size(), first);
        same = std::fread(two.data(), 1, two.size(), second) == got && one.compare(0, got, two, 0, got) == 0;
        if (got < one.size()) break;
    }
    if (first) std::fclose(first);
    if (second) std::fclose(second);
    return same;
}

// What `command` prints, its errors included.
std::string outputOf(const std::string& command)
{
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "could not run " + command;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

bool haveRsync() { return std::system("command -v rsync >/dev/null 2>&1") == 0; }

// The folders of the tree below, deepest first, and the root last.
const std::vector<std::string> folders = {"Private/Keys", "Private", "Shared/Tools", "Shared", "Tagged", "Inherits", ""};

// A tree with what a home folder holds: a private folder, a program, a
// set-user-id program owned by another user, attributes, ACLs, a disk image
// with holes; every folder with a time of its own.
void makeRichTree(const test::TempFolder& side)
{
    side.write("Private/Keys/id", "key", 1'600'000'000);
    side.write("Private/notes.txt", "notes", 1'600'000'001);
    side.write("Shared/Tools/run", "#!/bin/sh\n", 1'600'000'002);
    side.write("Shared/Tools/setuid", "#!/bin/sh\n", 1'600'000'003);
    side.write("Tagged/photo.jpg", "jpeg", 1'600'000'004);
    side.write("Inherits/plan.txt", "plan", 1'600'000'005);
    ::chmod((side / "Private/Keys/id").c_str(), 0600);
    ::chmod((side / "Shared/Tools/run").c_str(), 0755);
    // Owned by another user, as root would find it in a backup of /usr.
    ASSERT_EQ(::chown((side / "Shared/Tools/setuid").c_str(), unprivileged, unprivileged), 0);
    ::chmod((side / "Shared/Tools/setuid").c_str(), 04755);
    setAttribute(side / "Tagged/photo.jpg", "user.xdg.origin.url", "https://example.org/photo.jpg");
    setAttribute(side / "Tagged", "user.xdg.comment", std::string("holiday\0bytes", 13));
    setAttribute(side / "Inherits/plan.txt", "system.posix_acl_access", fileAcl);
    setAttribute(side / "Inherits", "system.posix_acl_access", folderAcl);
    setAttribute(side / "Inherits", "system.posix_acl_default", folderAcl);
    writeSparse(side / "Shared/disk.img", off_t(64) << 20, {0, off_t(40) << 20}, std::string(70'000, 'd'));
    writeSparse(side / "Shared/empty.img", off_t(1) << 30, {}, "");
    setTime(side / "Shared/disk.img", 1'600'000'006, 0);
    setTime(side / "Shared/empty.img", 1'600'000'007, 0);
    ::chmod((side / "Private/Keys").c_str(), 0700);
    ::chmod((side / "Private").c_str(), 0700);
    ::chmod((side / "Shared/Tools").c_str(), 0750);
    ::chmod((side / "Shared").c_str(), 0755);
    long nanoseconds = 123'456'789;
    for (const std::string& folder : folders) setTime(folder.empty() ? side.path() : side / folder, 1'500'000'000, nanoseconds++);
}

// Looks at the folder each file is copied into, the first time one is: the
// folder is then being filled.
class WatchedCopies : public PosixFileSystem {
public:
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override
    {
        look(toFolder);
        return PosixFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
    }
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override
    {
        look(toFolder);
        return PosixFileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    }

    std::map<std::string, mode_t> modeWhenFilled;

private:
    void look(const FolderHandle& folder)
    {
        struct stat st {};
        ::fstat(folder.descriptor(), &st);
        const std::lock_guard lock(mutex_);
        modeWhenFilled.emplace(folder.path(), st.st_mode & 07777);
    }
    std::mutex mutex_;
};

}  // namespace

TEST(CopyFidelity, AMirrorLeavesNothingForRsyncToCarry)
{
    if (!haveRsync()) GTEST_SKIP() << "rsync is not installed: nothing to judge the copy by";
    EnginePair pair;
    makeRichTree(pair.left);

    const SyncOutcome outcome = pair.sync(SyncMode::mirror);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().path << ": " << outcome.failures.front().message;
    EXPECT_TRUE(outcome.notices.empty()) << outcome.notices.front();

    // As root, owners count; run as a user, rsync would list only them.
    const std::string judged = outputOf("rsync -aAX --no-links --no-devices --no-specials -n -i " + pair.left.path() + "/ " +
                                        pair.right.path() + "/");
    EXPECT_EQ(judged, "");

    // Holes stay holes: no more blocks than the source's. The image with no
    // data at all then holds nothing but zeros, as its source does.
    for (const char* image : {"Shared/disk.img", "Shared/empty.img"}) {
        SCOPED_TRACE(image);
        EXPECT_LE(statOf(pair.right / image).st_blocks, statOf(pair.left / image).st_blocks);
    }
    EXPECT_TRUE(sameBytes(pair.left / "Shared/disk.img", pair.right / "Shared/disk.img"));
}

TEST(CopyFidelity, AFolderIsNeverOpenToMorePeopleThanItsSourceWhileItIsFilled)
{
    struct Case {
        const char* folder;
        mode_t mode;
    };
    const std::vector<Case> cases = {
        {"Private", 0700}, {"Group", 0750}, {"Passage", 0711}, {"Open", 0755}, {"ReadOnly", 0500}, {"Team", 02770},
        // A folder inside a private one, open by itself.
        {"Private/Inner", 0755},
    };
    EnginePair pair;
    for (const Case& item : cases) pair.left.write(std::string(item.folder) + "/file.txt", "x", 1'600'000'000);
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) ::chmod((pair.left / it->folder).c_str(), it->mode);

    WatchedCopies fileSystem;
    const SyncOutcome outcome = pair.sync(SyncMode::mirror, fileSystem);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().path << ": " << outcome.failures.front().message;

    for (const Case& item : cases) {
        SCOPED_TRACE(item.folder);
        const auto filled = fileSystem.modeWhenFilled.find(pair.right / item.folder);
        ASSERT_NE(filled, fileSystem.modeWhenFilled.end());
        // Owner bits open the folder to no one else; the rest must not
        // pass the source's.
        EXPECT_EQ(filled->second & 077 & ~item.mode, 0u) << std::oct << filled->second;
        EXPECT_EQ(statOf(pair.right / item.folder).st_mode & 07777, item.mode);
    }
}

// A set-user-id or set-group-id bit goes with the owner or not at all: as
// root, the copy gets the original's owner and keeps its bits; as a user,
// the copy is that user's and loses them.
TEST(CopyFidelity, ASetUserIdBitNeverPassesToAnotherOwner)
{
    struct Case {
        const char* runAs;
        bool asRoot;
        uid_t owner;
        mode_t expected;
    };
    for (const Case& item : {Case{"root", true, unprivileged, 06755}, Case{"nobody", false, unprivileged, 0755}}) {
        SCOPED_TRACE(item.runAs);
        EnginePair pair;
        test::TempFolder data;
        pair.left.write("tool", "#!/bin/sh\n", 1'600'000'000);
        // Owned by root for the run as a user, by the user for the run as root:
        // either way someone other than who runs it.
        const uid_t sourceOwner = item.asRoot ? unprivileged : 0;
        ASSERT_EQ(::chown((pair.left / "tool").c_str(), sourceOwner, sourceOwner), 0);
        ::chmod((pair.left / "tool").c_str(), 06755);
        if (item.asRoot) {
            EXPECT_TRUE(pair.sync(SyncMode::mirror).failures.empty());
        } else {
            for (const auto* folder : {&pair.right, &data}) giveTo(folder->path(), unprivileged);
            ::chmod(pair.left.path().c_str(), 0755);
            const CliRunOptions asNobody{.user = unprivileged, .dataHome = data.path()};
            const CliResult run = runCli({"sync", "--no-trash", pair.left.path(), pair.right.path()}, asNobody);
            EXPECT_EQ(run.status, 0) << run.out << run.err;
        }
        const struct stat copy = statOf(pair.right / "tool");
        EXPECT_EQ(copy.st_uid, item.owner);
        EXPECT_EQ(copy.st_mode & 07777, item.expected) << std::oct << (copy.st_mode & 07777);
    }
}

// A drive that holds no extended attributes (ramfs here, FAT or a share in
// life) still gets every file; the run says once what it could not keep.
TEST(CopyFidelity, WhatTheDriveCannotHoldIsSaidOncePerRun)
{
    EnginePair pair;
    if (::mount("none", pair.right.path().c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{pair.right.path()};
    for (const char* name : {"a.txt", "b.txt", "Folder/c.txt"}) {
        pair.left.write(name, name, 1'600'000'000);
        setAttribute(pair.left / name, "user.tag", "kept?");
        setAttribute(pair.left / name, "system.posix_acl_access", fileAcl);
    }
    setAttribute(pair.left / "Folder", "system.posix_acl_default", folderAcl);

    const SyncOutcome outcome = pair.sync(SyncMode::mirror);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().path << ": " << outcome.failures.front().message;
    EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
    EXPECT_EQ(outcome.notices,
              (std::vector<std::string>{"Extended attributes are not kept on this drive", "ACLs are not kept on this drive"}));
}

// Which folders a run finishes, and how: those it made get all their
// source's details, those it changed the contents of their time, deepest
// first; a folder changed on both sides keeps its time.
TEST(CopyFidelity, TheFoldersARunFinishes)
{
    using Kind = Change::Kind;
    using Folder = FolderFinish::Folder;
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::vector<Folder> expected;
    };
    const std::vector<Case> cases = {
        {"a folder made and filled",
         {{Kind::add, "A", Side::right, true}, {Kind::add, "A/B", Side::right, true}, {Kind::add, "A/B/f", Side::right}},
         {{Side::right, "A/B", true}, {Side::right, "A", true}, {Side::right, "", false}}},
        {"a file updated, one removed",
         {{Kind::update, "A/f", Side::right}, {Kind::remove, "C/D/g", Side::right}},
         {{Side::right, "C/D", false}, {Side::right, "A", false}}},
        {"a folder removed: its parent only",
         {{Kind::remove, "A/B/f", Side::right}, {Kind::remove, "A/B", Side::right, true}},
         {{Side::right, "A/B", false}, {Side::right, "A", false}}},
        {"a folder in place of a file, as a conflict",
         {{Kind::conflict, "A", Side::left, true}, {Kind::add, "A/f", Side::left}},
         {{Side::left, "A", true}, {Side::left, "", false}}},
        {"two-way: a folder changed on both sides keeps its time",
         {{Kind::add, "A/f", Side::right}, {Kind::add, "A/g", Side::left}, {Kind::add, "B/h", Side::left}},
         {{Side::left, "B", false}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SyncPlan plan;
        plan.changes = item.changes;
        EXPECT_EQ(FolderFinish::foldersOf(plan), item.expected);
    }
}
