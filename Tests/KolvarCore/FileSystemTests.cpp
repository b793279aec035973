#include <cstring>
#include <sys/mount.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem/FileSystem.h"
#include "FileSystem/KeptPermissions.h"
#include "FileSystem/PosixFileSystem.h"
#include "FileSystem/TimePrecision.h"
#include "FileSystem/Trash.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

FileSystem& disk() { return FileSystem::standard(); }

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FileSystem, CopyKeepsBitsAndNanosecondTime)
{
    test::TempFolder folder;
    folder.write("src/a.bin", std::string(300'000, 'k'));
    chmod((folder / "src/a.bin").c_str(), 0751);
    timespec times[2] = {{1'600'000'000, 123456789}, {1'600'000'000, 987654321}};
    utimensat(AT_FDCWD, (folder / "src/a.bin").c_str(), times, 0);
    folder.makeFolder("dst");

    ASSERT_TRUE(disk().copyFile({folder.path(), "src/a.bin"}, {folder.path(), "dst/a.bin"}));
    struct stat st;
    ASSERT_EQ(stat((folder / "dst/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(folder.read("dst/a.bin"), folder.read("src/a.bin"));

    // The name must be free.
    FsStatus again = disk().copyFile({folder.path(), "src/a.bin"}, {folder.path(), "dst/a.bin"});
    EXPECT_FALSE(again);
    EXPECT_EQ(again.message, "File exists");
}

// A folder gets its source's access and modification times, as cp -a
// gives them, for each of the details a run carries. Giving both times at
// once matters on the FUSE exFAT driver, which sets the modification time to
// now when the access time is left out.
TEST(FileSystem, FolderDetailsCarryBothTimes)
{
    for (const FolderDetails details : {FolderDetails::time, FolderDetails::all}) {
        SCOPED_TRACE(details == FolderDetails::time ? "time" : "all");
        test::TempFolder folder;
        folder.makeFolder("src");
        folder.makeFolder("dst");
        const timespec times[2] = {{1'500'000'000, 111}, {1'600'000'000, 222}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder / "src").c_str(), times, 0), 0);
        FolderHandle from, to;
        ASSERT_TRUE(disk().openFolder(folder / "src", FolderAccess::list, from));
        ASSERT_TRUE(disk().openFolder(folder / "dst", FolderAccess::list, to));
        ASSERT_TRUE(disk().carryFolderDetails(from, to, details, {}));
        struct stat st;
        ASSERT_EQ(fstat(to.descriptor(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 222);
        EXPECT_EQ(st.st_atim.tv_sec, 1'500'000'000);
        EXPECT_EQ(st.st_atim.tv_nsec, 111);
    }
}

// A new file is made without a name and named once whole: its folder never
// shows a temporary copy, and a copy that fails or stops leaves nothing.
TEST(FileSystem, NewFileAppearsWholeWithoutATemporaryName)
{
    test::TempFolder folder;
    folder.write("src/a.bin", std::string(300'000, 'k'), 1'600'000'000.5);
    folder.write("outside.txt", "keep");
    folder.makeFolder("dst");
    std::vector<std::string> seenDuringCopy;
    CopyWatch watch;
    watch.copied = [&](std::int64_t) { seenDuringCopy = namesIn(folder / "dst"); };

    ASSERT_TRUE(disk().copyIntoPlace({folder.path(), "src/a.bin"}, {folder.path(), "dst/a.bin"}, ".kolvar-temp", false, watch));
    EXPECT_TRUE(seenDuringCopy.empty());
    EXPECT_EQ(namesIn(folder / "dst"), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(folder.read("dst/a.bin"), folder.read("src/a.bin"));

    // What stands at the name stays, whatever it is.
    folder.link("dst/link", folder / "outside.txt");
    folder.link("dst/dangling", folder / "nothing");
    for (const char* name : {"a.bin", "link", "dangling"}) {
        const FsStatus status =
            disk().copyIntoPlace({folder.path(), "outside.txt"}, {folder.path(), std::string("dst/") + name}, ".kolvar-temp", false);
        EXPECT_EQ(status.message, "File exists") << name;
    }
    EXPECT_EQ(folder.read("dst/a.bin"), folder.read("src/a.bin"));
    EXPECT_EQ(folder.read("outside.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "nothing"));

    // A copy stopped partway leaves nothing.
    watch.copied = {};
    watch.isStopped = [] { return true; };
    EXPECT_EQ(disk().copyIntoPlace({folder.path(), "src/a.bin"}, {folder.path(), "dst/b.bin"}, ".kolvar-temp", false, watch).code,
              ECANCELED);
    EXPECT_EQ(namesIn(folder / "dst"), (std::vector<std::string>{"a.bin", "dangling", "link"}));
}

TEST(FileSystem, CopyRefusesLinksAndSpecialFiles)
{
    test::TempFolder folder;
    folder.write("secret", "x");
    folder.link("link", folder / "secret");
    mkfifo((folder / "pipe").c_str(), 0600);
    EXPECT_FALSE(disk().copyFile({folder.path(), "link"}, {folder.path(), "copy1"}));
    EXPECT_FALSE(disk().copyFile({folder.path(), "pipe"}, {folder.path(), "copy2"}));  // must not hang
    EXPECT_FALSE(folder.exists("copy1"));
    EXPECT_FALSE(folder.exists("copy2"));
}

TEST(FileSystem, NeverWalksThroughALinkBelowTheFolder)
{
    test::TempFolder outside;
    test::TempFolder pair;
    pair.link("Docs", outside.path());
    pair.write("a.txt", "x");

    EXPECT_FALSE(disk().createDirectories({pair.path(), "Docs/new"}));
    EXPECT_FALSE(disk().copyFile({pair.path(), "a.txt"}, {pair.path(), "Docs/a.txt"}));
    EXPECT_FALSE(disk().info({pair.path(), "Docs/x"}));
    EXPECT_FALSE(disk().createDirectories({pair.path(), "../escape"}));
    EXPECT_TRUE(outside.listing().empty());

    // Removing the link removes the link only.
    outside.write("keep.txt", "x");
    EXPECT_TRUE(disk().removeTree({pair.path(), "Docs"}));
    EXPECT_TRUE(outside.exists("keep.txt"));
    EXPECT_FALSE(pair.exists("Docs"));
}

TEST(FileSystem, CreateMoveReplaceRemove)
{
    test::TempFolder folder;
    ASSERT_TRUE(disk().createDirectories({folder.path(), "a/b/c"}));
    EXPECT_TRUE(disk().createDirectories({folder.path(), "a/b/c"}));  // existing is fine
    folder.write("a/file", "old");
    EXPECT_FALSE(disk().createDirectories({folder.path(), "a/file/x"}));

    folder.write("new", "new");
    folder.write("other", "other");
    EXPECT_EQ(disk().move({folder.path(), "other"}, {folder.path(), "a/file"}).message, "File exists");
    EXPECT_TRUE(disk().replace({folder.path(), "new"}, {folder.path(), "a/file"}));
    EXPECT_EQ(folder.read("a/file"), "new");
    EXPECT_TRUE(disk().move({folder.path(), "other"}, {folder.path(), "a/b/moved"}));
    EXPECT_EQ(folder.read("a/b/moved"), "other");

    EXPECT_TRUE(disk().removeTree({folder.path(), "a"}));
    EXPECT_TRUE(folder.listing().empty());
    EXPECT_EQ(disk().removeTree({folder.path(), "a"}).message, "No such file or directory");
}

TEST(FileSystem, AtomicWriteAndRead)
{
    test::TempFolder folder;
    const std::string path = folder / "pairs.json";
    ASSERT_TRUE(disk().writeFileAtomically(path, "first"));
    ASSERT_TRUE(disk().writeFileAtomically(path, "second"));
    std::string contents;
    ASSERT_TRUE(disk().readFile(path, contents));
    EXPECT_EQ(contents, "second");
    EXPECT_EQ(folder.listing(), (std::set<std::string>{"pairs.json"}));  // no temporary left
    EXPECT_EQ(disk().readFile(folder / "missing", contents).message, "No such file or directory");
    EXPECT_FALSE(disk().writeFileAtomically(folder / "no/such/folder/x", "x"));
}

TEST(FileSystem, ModificationTimes)
{
    test::TempFolder folder;
    folder.write("f", "x");
    ASSERT_TRUE(disk().setModificationTime({folder.path(), "f"}, {1'500'000'000, 42}));
    auto time = disk().modificationTime({folder.path(), "f"});
    ASSERT_TRUE(time);
    EXPECT_EQ(time->tv_sec, 1'500'000'000);
    EXPECT_EQ(time->tv_nsec, 42);
}

TEST(FileSystem, TrashGoesToTheHomeTrash)
{
    const std::string trash = test::dataHome() + "/Trash/files/";
    test::TempFolder folder;
    folder.write("Docs/trash-me.txt", "x");
    FsStatus status = disk().trash({folder.path(), "Docs/trash-me.txt"});
    if (!status) GTEST_SKIP() << "no Trash on this volume: " << status.message;
    EXPECT_FALSE(folder.exists("Docs/trash-me.txt"));
    EXPECT_TRUE(std::filesystem::exists(trash + "trash-me.txt"));
}

// A Trash entry is its description in info/ and the item in files/, under a
// name of its own: a second item of the same name never replaces the first.
TEST(Trash, WritesTheDescriptionThenTheItemUnderANameOfItsOwn)
{
    namespace fs = std::filesystem;
    const std::string trash = test::dataHome() + "/Trash/";
    test::TempFolder folder;
    // Not UTF-8, with a space, a percent sign and a newline: kept as bytes.
    const std::string name = "trash writer \xff%\n.txt";
    folder.write("Docs/" + name, "first");
    // Opened by a path that wanders: the entry still names the real one.
    FolderHandle docs;
    ASSERT_TRUE(disk().openFolder(folder / "Docs/../Docs/.", FolderAccess::locate, docs));
    ASSERT_TRUE(Trash(disk()).put(docs, name));
    folder.write("Docs/" + name, "second");
    ASSERT_TRUE(Trash(disk()).put(docs, name));

    EXPECT_FALSE(folder.exists("Docs/" + name));
    EXPECT_EQ(readWhole(trash + "files/" + name), "first");
    EXPECT_EQ(readWhole(trash + "files/" + name + ".2"), "second");
    const std::string info = readWhole(trash + "info/" + name + ".trashinfo");
    const std::string encoded = Trash::encodePath(folder / "Docs") + "/trash%20writer%20%FF%25%0A.txt";
    const std::string start = "[Trash Info]\nPath=" + encoded + "\nDeletionDate=";
    ASSERT_TRUE(info.starts_with(start)) << info;
    EXPECT_TRUE(std::regex_match(info.substr(start.size()), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n)"))) << info;
    EXPECT_TRUE(fs::exists(trash + "info/" + name + ".2.trashinfo"));
    EXPECT_EQ(fs::status(trash + "files").permissions(), fs::perms::owner_all);
}

// An item on another volume than the home Trash goes to the volume's shared
// Trash when it is a real folder with the sticky bit, else to the user's own
// Trash there; its path is written relative to the volume's top. Run on
// /dev/shm, a volume of its own on Linux, when it is one here.
TEST(Trash, ItemOnAnotherVolumeGoesToThatVolumesTrash)
{
    namespace fs = std::filesystem;
    const std::string top = "/dev/shm";
    const std::string user = std::to_string(::getuid());
    struct stat home, volume;
    test::dataHome();
    fs::create_directories(Trash::homePath());
    if (::stat(top.c_str(), &volume) != 0 || ::stat(Trash::homePath().c_str(), &home) != 0 || home.st_dev == volume.st_dev ||
        ::access(top.c_str(), W_OK) != 0 || fs::exists(top + "/.Trash") || fs::exists(top + "/.Trash-" + user))
        GTEST_SKIP() << top << " is no separate volume of this test's own";

    // /dev/shm is held in memory, where no Trash is used: here it passes
    // for a drive.
    struct OnADrive : PosixFileSystem {
        FsStatus fileSystemType(const std::string& path, std::int64_t& type) override
        {
            if (auto status = PosixFileSystem::fileSystemType(path, type); !status) return status;
            if (type == 0x01021994) type = 0xEF53;
            return FsStatus::success();
        }
    } drive;
    {
        char made[] = "/dev/shm/kolvar-test-XXXXXX";
        ASSERT_TRUE(::mkdtemp(made));
        std::ofstream(std::string(made) + "/item.txt") << "volume";
        FolderHandle folder;
        ASSERT_TRUE(disk().openFolder(made, FolderAccess::locate, folder));
        const FsStatus status = Trash(disk()).put(folder, "item.txt");
        EXPECT_EQ(status.code, ENOTSUP) << "held in memory: no Trash";
        EXPECT_TRUE(fs::exists(std::string(made) + "/item.txt"));
        EXPECT_FALSE(fs::exists(top + "/.Trash-" + user));
        fs::remove_all(made);
    }

    // A fresh folder on the volume holding "item.txt", opened.
    const auto folderWithItem = [&](const char* text, FolderHandle& folder) {
        char made[] = "/dev/shm/kolvar-test-XXXXXX";
        EXPECT_TRUE(::mkdtemp(made));
        std::ofstream(std::string(made) + "/item.txt") << text;
        EXPECT_TRUE(disk().openFolder(made, FolderAccess::locate, folder));
        return std::string(made);
    };

    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string trash;  // where the item goes, below the top
    };
    const Case cases[] = {
        {"no shared Trash", [] {}, ".Trash-" + user},
        {"a shared Trash with the sticky bit", [&] { fs::create_directory(top + "/.Trash"); fs::permissions(top + "/.Trash", fs::perms::all | fs::perms::sticky_bit); },
         ".Trash/" + user},
        {"a shared Trash without the sticky bit", [&] { fs::create_directory(top + "/.Trash"); }, ".Trash-" + user},
        {"a shared Trash that is a link", [&] {
             fs::create_directory(top + "/elsewhere");
             fs::permissions(top + "/elsewhere", fs::perms::all | fs::perms::sticky_bit);
             fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash");
         },
         ".Trash-" + user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        FolderHandle folder;
        const std::string folderPath = folderWithItem("volume", folder);
        const FsStatus status = Trash(drive).put(folder, "item.txt");

        EXPECT_TRUE(status) << status.message;
        EXPECT_EQ(readWhole(top + "/" + c.trash + "/files/item.txt"), "volume");
        const std::string info = readWhole(top + "/" + c.trash + "/info/item.txt.trashinfo");
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + folderPath.substr(top.size() + 1) + "/item.txt\n")) << info;
        if (c.trash.starts_with(".Trash-")) { EXPECT_EQ(fs::status(top + "/" + c.trash).permissions(), fs::perms::owner_all); }
        for (const char* made : {"/.Trash", "/.Trash-", "/elsewhere"}) fs::remove_all(top + made + (made == std::string("/.Trash-") ? user : ""));
        fs::remove_all(folderPath);
    }

    // A Trash folder that another user made, or that others may write
    // into, is not used: what went there would be theirs to read or take.
    const std::vector<std::pair<const char*, std::function<void()>>> foreign{
        {"the user's Trash open to all", [&] {
             fs::create_directories(top + "/.Trash-" + user + "/files");
             fs::permissions(top + "/.Trash-" + user, fs::perms::all);
         }},
        {"its files folder open to all", [&] {
             fs::create_directories(top + "/.Trash-" + user + "/files");
             fs::permissions(top + "/.Trash-" + user, fs::perms::owner_all);
             fs::permissions(top + "/.Trash-" + user + "/files", fs::perms::all);
         }},
        {"the user's Trash owned by another", [&] {
             fs::create_directories(top + "/.Trash-" + user);
             fs::permissions(top + "/.Trash-" + user, fs::perms::owner_all);
             if (::getuid() == 0) { ASSERT_EQ(::chown((top + "/.Trash-" + user).c_str(), 65534, 65534), 0); }
             else fs::permissions(top + "/.Trash-" + user, fs::perms::all);
         }},
    };
    for (const auto& [name, prepare] : foreign) {
        SCOPED_TRACE(name);
        prepare();
        FolderHandle folder;
        const std::string folderPath = folderWithItem("private", folder);
        const FsStatus status = Trash(drive).put(folder, "item.txt");
        EXPECT_FALSE(status);
        EXPECT_EQ(readWhole(folderPath + "/item.txt"), "private");
        EXPECT_FALSE(fs::exists(top + "/.Trash-" + user + "/files/item.txt"));
        fs::remove_all(top + "/.Trash-" + user);
        fs::remove_all(folderPath);
    }
}

TEST(Trash, PathsAreEncodedByteByByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/home/me/a b.txt", "/home/me/a%20b.txt"},
        {"/x/caf\xc3\xa9", "/x/caf%C3%A9"},
        {"/x/\xff\x01#?%", "/x/%FF%01%23%3F%25"},
        {"/keep/-._~!$&'()*+,;=:@", "/keep/-._~!$&'()*+,;=:@"},
    };
    for (const auto& [path, encoded] : cases) EXPECT_EQ(Trash::encodePath(path), encoded) << path;
}

TEST(FileSystem, Identifiers)
{
    std::string id = newIdentifier();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(id, newIdentifier());
}

// Two times count as the same within the precision of the coarser of the two
// file systems: exactly where both keep nanoseconds, 100 ns with NTFS, 10 ms
// with exFAT (1 s through the FUSE driver, which keeps whole seconds), 2 s
// with FAT and with any file system that does not say what it keeps. A FUSE
// file system is known by the kind its mount or device tells.
TEST(FileSystem, TimeToleranceByPairOfFileSystemTypes)
{
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    using enum FileSystemKind;
    struct Kind {
        std::int64_t type;
        FileSystemKind fuseKind = other;
    };
    const Kind ext4{0xEF53}, xfs{0x58465342}, btrfs{0x9123683E}, tmpfs{0x01021994}, f2fs{0xF2F52010}, zfs{0x2FC12FC1},
        ntfs3{0x7366746E}, ntfsOld{0x5346544E}, exfatKernel{0x2011BAB0}, fatKernel{0x4D44}, ntfs3g{0x65735546, ntfs},
        fuseExfat{0x65735546, exfat}, fuseFat{0x65735546, fat}, sshfs{0x65735546, other}, nfs{0x6969}, smb{0xFE534D42},
        cifs{0xFF534D42}, unknown{0x12345678}, none{0}, btrfsSigned{static_cast<std::int32_t>(0x9123683E)};
    struct Case {
        const char* name;
        Kind left;
        Kind right;
        TimeTolerance expected;
    };
    const Case cases[] = {
        {"ext4 and ext4", ext4, ext4, nanoseconds(0)},
        {"ext4 and XFS", ext4, xfs, nanoseconds(0)},
        {"Btrfs and tmpfs", btrfs, tmpfs, nanoseconds(0)},
        {"F2FS and ZFS", f2fs, zfs, nanoseconds(0)},
        {"Btrfs as a signed word", btrfsSigned, ext4, nanoseconds(0)},
        {"ext4 and NTFS (ntfs3)", ext4, ntfs3, nanoseconds(100)},
        {"NTFS (old driver) and XFS", ntfsOld, xfs, nanoseconds(100)},
        {"ext4 and ntfs-3g", ext4, ntfs3g, nanoseconds(100)},
        {"NTFS and NTFS", ntfs3, ntfs3, nanoseconds(100)},
        {"ext4 and exFAT", ext4, exfatKernel, milliseconds(10)},
        {"NTFS and exFAT", ntfs3, exfatKernel, milliseconds(10)},
        {"ext4 and FUSE exFAT (whole seconds)", ext4, fuseExfat, seconds(1)},
        {"kernel exFAT and FUSE exFAT", exfatKernel, fuseExfat, seconds(1)},
        {"ext4 and FAT", ext4, fatKernel, seconds(2)},
        {"ext4 and FUSE FAT", ext4, fuseFat, seconds(2)},
        {"exFAT and FAT", exfatKernel, fatKernel, seconds(2)},
        {"ext4 and FUSE of unknown kind (sshfs)", ext4, sshfs, seconds(2)},
        {"NFS and ext4", nfs, ext4, seconds(2)},
        {"ext4 and SMB", ext4, smb, seconds(2)},
        {"CIFS and tmpfs", cifs, tmpfs, seconds(2)},
        {"unknown and ext4", unknown, ext4, seconds(2)},
        {"none and ext4", none, ext4, seconds(2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeToleranceForTypes(c.left.type, c.right.type, c.left.fuseKind, c.right.fuseKind), c.expected) << c.name;
        EXPECT_EQ(timeToleranceForTypes(c.right.type, c.left.type, c.right.fuseKind, c.left.fuseKind), c.expected)
            << c.name << ", the other way round";
    }
}

// Permission bits alone are compared only where both file systems keep each
// item's own.
TEST(FileSystem, KeepsPermissionsByFileSystemType)
{
    struct Case {
        const char* name;
        std::int64_t type;
        bool expected;
    };
    const Case cases[] = {
        {"ext4", 0xEF53, true},      {"XFS", 0x58465342, true},  {"Btrfs", 0x9123683E, true},
        {"tmpfs", 0x01021994, true}, {"overlay", 0x794C7630, true}, {"NFS", 0x6969, true},
        {"FAT", 0x4D44, false},      {"exFAT", 0x2011BAB0, false}, {"NTFS", 0x7366746E, false},
        {"FUSE", 0x65735546, false}, {"CIFS", 0xFF534D42, false}, {"none", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(keepsPermissions(c.type), c.expected) << c.name;
}

TEST(FileSystem, FileSystemTypeOfAFolder)
{
    test::TempFolder folder;
    std::int64_t type = 0;
    ASSERT_TRUE(disk().fileSystemType(folder.path(), type));
    // The tests' temporary folders are on tmpfs or ext4.
    EXPECT_EQ(timeToleranceForType(type), fineTimeTolerance) << std::hex << type;
    EXPECT_EQ(disk().fileSystemType(folder / "missing", type).message, "No such file or directory");
}

// Deleting a tree never reaches into another drive mounted inside it, nor
// removes a drive's mount point itself: both are left, and said.
TEST(FileSystem, RemovingATreeLeavesADriveMountedInsideIt)
{
    test::TempFolder folder;
    folder.write("tree/mine.txt", "m");
    folder.write("tree/drive/.keep", "");
    const std::string drive = folder / "tree/drive";
    if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is refused here: " << std::strerror(errno);
    std::ofstream(drive + "/inner.txt") << "on the drive";

    FolderHandle top, tree;
    ASSERT_TRUE(disk().openFolder(folder.path(), FolderAccess::locate, top));
    ASSERT_TRUE(disk().openFolder(folder / "tree", FolderAccess::locate, tree));
    const FsStatus mountPoint = disk().removeTreeAt(tree, "drive");
    const FsStatus whole = disk().removeTreeAt(top, "tree");
    const std::string inner = readWhole(drive + "/inner.txt");
    ::umount2(drive.c_str(), MNT_DETACH);

    EXPECT_EQ(mountPoint.code, EXDEV);
    EXPECT_EQ(whole.code, EXDEV);
    EXPECT_EQ(inner, "on the drive");
    EXPECT_FALSE(folder.exists("tree/mine.txt"));
}
