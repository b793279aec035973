// Names a FAT, exFAT or NTFS drive cannot hold: the rule for one folder's
// names, how a folder's file system is told, and how plans and runs leave
// such items out on both sides.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystemKind.h"
#include "FileSystem/PosixFileSystem.h"
#include "FileSystem/StorableNames.h"
#include "Planner/Planner.h"
#include "Planner/UnstorableItems.h"
#include "Support/EnginePair.h"
#include "Support/PlanBuilders.h"
#include "Support/TempFolder.h"

namespace kolvar {

// gtest finds these printers by argument-dependent lookup, which is why they sit in namespace
// kolvar; the reason is always worded for exFAT, since only reason and detail matter in the
// output.
static void PrintTo(const UnstorableName& name, std::ostream* out)
{
    *out << name.name << " (" << unstorableText(FileSystemKind::exfat, name.reason, name.detail) << ")";
}

static void PrintTo(const UnstorableItem& item, std::ostream* out)
{
    *out << toText(item.side) << ":" << item.path << " (" << item.text() << ")";
}

}  // namespace kolvar

using namespace kolvar;
using Reason = UnstorableReason;

namespace {

// Short names for the kinds; ordinary stands for a file system the rule places no limits on.
constexpr FileSystemKind fat = FileSystemKind::fat;
constexpr FileSystemKind exfat = FileSystemKind::exfat;
constexpr FileSystemKind ntfs = FileSystemKind::ntfs;
constexpr FileSystemKind ordinary = FileSystemKind::other;

// kept lists names the drive already holds. The string_view vectors point into the caller's
// strings, which outlive the call.
std::vector<UnstorableName> judge(FileSystemKind kind, const std::vector<std::string>& names,
                                  const std::vector<std::string>& kept = {})
{
    return unstorableNames(kind, std::vector<std::string_view>(names.begin(), names.end()),
                           std::vector<std::string_view>(kept.begin(), kept.end()));
}

}  // namespace

TEST(StorableNames, CharactersAndEndingsEachDriveRefuses)
{
    struct Case {
        std::string name;
        // What each kind says: none, or the reason and its detail.
        std::optional<std::pair<Reason, std::string>> onFat, onExfat, onNtfs;
    };
    using R = std::pair<Reason, std::string>;
    // Builds a case with one verdict for all three kinds; its name is filled in afterwards.
    const auto same = [](std::optional<R> verdict) { return Case{{}, verdict, verdict, verdict}; };
    std::vector<Case> cases;
    // Each reserved character sits mid-name so no ending rule interferes, and is reported with
    // itself as the detail.
    for (char c : std::string("\"*:<>?\\|")) {
        Case reserved = same(R{Reason::reservedCharacter, std::string(1, c)});
        reserved.name = std::string("a") + c + "b.txt";
        cases.push_back(reserved);
    }
    // Bytes from the bottom, middle and top of the range below 0x20 are all reported as control
    // characters.
    for (char c : {'\x01', '\x09', '\x0A', '\x1F'}) {
        Case control = same(R{Reason::controlCharacter, std::string(1, c)});
        control.name = std::string("a") + c + "b";
        cases.push_back(control);
    }
    // Not valid UTF-8: FAT and exFAT refuse it, NTFS keeps it, as the cases further down expect.
    const std::string notUtf8 = "caf\xE9.txt";
    // 255 bytes passes everywhere; 256 fails on FAT and exFAT but passes on NTFS.
    const std::string longest(255, 'a'), tooLong(256, 'a');
    // 😀 is four bytes and two UTF-16 units: 128 of them are 256 units.
    std::string emoji;
    // 128 × 4 = 512 bytes yet 256 UTF-16 units, so it is too long on FAT and exFAT;
    // emoji.substr(4) drops one, leaving 255 units, and passes.
    for (int i = 0; i < 128; ++i) emoji += "\xF0\x9F\x98\x80";
    const auto everywhere = [&](std::string name, std::optional<R> verdict) {
        Case c = same(std::move(verdict));
        c.name = std::move(name);
        cases.push_back(c);
    };
    // "report. " ends in a space after a dot and is reported as a trailing space: the last
    // character decides.
    everywhere("report.", R{Reason::trailingDot, ""});
    everywhere("report ", R{Reason::trailingSpace, ""});
    everywhere("report. ", R{Reason::trailingSpace, ""});
    // A reserved character is found before the ending.
    everywhere("a:b.", R{Reason::reservedCharacter, ":"});
    // Leading dots and spaces, inner spaces, 0x7F and common punctuation or non-ASCII letters pass
    // on every kind.
    everywhere(".hidden", std::nullopt);
    everywhere(" leading space", std::nullopt);
    everywhere("a.b c", std::nullopt);
    everywhere("del\x7F", std::nullopt);
    everywhere("Grüße & [1] #2 + 100% ; = ' , ~ ^", std::nullopt);
    everywhere(longest, std::nullopt);
    // The three names that split the kinds: NTFS accepts bytes that are not UTF-8 and names past
    // 255 units.
    cases.push_back({notUtf8, R{Reason::notUtf8, ""}, R{Reason::notUtf8, ""}, std::nullopt});
    cases.push_back({tooLong, R{Reason::tooLong, ""}, R{Reason::tooLong, ""}, std::nullopt});
    cases.push_back({emoji, R{Reason::tooLong, ""}, R{Reason::tooLong, ""}, std::nullopt});
    cases.push_back({emoji.substr(4), std::nullopt, std::nullopt, std::nullopt});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // Each name is judged beside fine.txt, which must never be reported, so any extra entry
        // fails the comparison.
        for (const auto& [kind, verdict] : {std::pair(fat, c.onFat), std::pair(exfat, c.onExfat), std::pair(ntfs, c.onNtfs)}) {
            SCOPED_TRACE(std::string(toText(kind)));
            std::vector<UnstorableName> expected;
            if (verdict) expected.push_back({c.name, verdict->first, verdict->second});
            EXPECT_EQ(judge(kind, {c.name, "fine.txt"}), expected);
        }
        EXPECT_TRUE(judge(ordinary, {c.name}).empty()) << "an ordinary file system holds every name";
    }
}

TEST(StorableNames, NamesThatDifferOnlyInCaseKeepOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> kept;
        std::vector<UnstorableName> expected;
    };
    // The detail of a twin is the spelling that is stored.
    const auto twin = [](std::string name, std::string stored) { return UnstorableName{std::move(name), Reason::caseTwin, std::move(stored)}; };
    // Without kept names the first spelling in byte order is stored: "Name.txt" sorts before
    // "name.txt", and "ABC" before "Abc" and "abc". Reports come in byte order of name. A name the
    // drive holds wins over byte order and is never reported, even with a reserved character.
    // Names with their own fault are reported for it and paired with nothing.
    const std::vector<Case> cases{
        {"the first in byte order is stored", {"name.txt", "Name.txt"}, {}, {twin("name.txt", "Name.txt")}},
        {"three spellings keep one", {"abc", "ABC", "Abc", "other"}, {}, {twin("Abc", "ABC"), twin("abc", "ABC")}},
        {"non-ASCII letters by Unicode case", {"ä.txt", "Ä.txt"}, {}, {twin("ä.txt", "Ä.txt")}},
        {"Greek final sigma meets sigma", {"ΟΔΟΣ", "οδος", "οδοσ"}, {}, {twin("οδος", "ΟΔΟΣ"), twin("οδοσ", "ΟΔΟΣ")}},
        {"the Kelvin sign meets K", {"K", "\u212A"}, {}, {twin("\u212A", "K")}},
        {"dotless i stays apart from i, as on exFAT", {"i", "ı"}, {}, {}},
        {"sharp s is not ss", {"straße", "STRASSE"}, {}, {}},
        {"letters beyond the BMP are not matched", {"\U00010400", "\U00010428"}, {}, {}},
        {"accents are not case", {"resume", "résumé"}, {}, {}},
        {"the name the drive holds stays the one stored", {"Name.txt", "name.txt"}, {"name.txt"}, {twin("Name.txt", "name.txt")}},
        {"a held twin is not copied over", {"Photo.JPG"}, {"photo.jpg"}, {twin("Photo.JPG", "photo.jpg")}},
        {"a name the drive holds is storable", {"a:b"}, {"a:b"}, {}},
        {"two names the drive holds are both storable", {"X", "x"}, {"X", "x"}, {}},
        {"a name with a fault is no twin", {"A:b", "a:b"}, {}, {{"A:b", Reason::reservedCharacter, ":"}, {"a:b", Reason::reservedCharacter, ":"}}},
        {"not UTF-8 keeps its bytes apart", {"\xE9", "\xC9"}, {}, {{"\xC9", Reason::notUtf8, ""}, {"\xE9", Reason::notUtf8, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(judge(exfat, c.names, c.kept), c.expected);
    }
    // NTFS ignores case as exFAT does, and keeps bytes that are not UTF-8.
    EXPECT_EQ(judge(ntfs, {"\xE9", "\xE9x", "A", "a"}), (std::vector{twin("a", "A")}));
    EXPECT_TRUE(judge(ordinary, {"Name.txt", "name.txt"}).empty());
}

TEST(StorableNames, TextSaysTheDriveAndWhy)
{
    EXPECT_EQ(unstorableText(exfat, Reason::reservedCharacter, ":"), "can't be stored on exFAT: ':'");
    EXPECT_EQ(unstorableText(exfat, Reason::caseTwin, "Name.txt"), "can't be stored on exFAT: differs only in case from “Name.txt”");
    EXPECT_EQ(unstorableText(fat, Reason::controlCharacter, "\x1F"), "can't be stored on FAT: control character 0x1F");
    EXPECT_EQ(unstorableText(ntfs, Reason::trailingDot, ""), "can't be stored on NTFS: ends with a dot");
}

TEST(FileSystemKind, MountTableAndBootSectorNameTheDriver)
{
    // Lines follow the mountinfo layout: the device as major:minor in the third field, then the
    // type and source after the lone "-". The last line has no "-" and too few fields.
    const std::string mountInfo =
        "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        "45 22 0:52 / /media/stick rw,nosuid,nodev,relatime shared:7 master:2 - fuseblk /dev/sdb1 rw,user_id=0\n"
        "46 22 0:53 / /media/usb rw - fuseblk.exfat /dev/sdc1 rw\n"
        "47 22 0:54 / /media/win rw - fuse ntfs-3g rw\n"
        "48 22 0:55 / /home/me/remote rw - fuse.sshfs me@host: rw\n"
        "49 22 0:52 /sub /mnt/bind rw - fuseblk /dev/sdb9 rw\n"
        "50 22 0:56 / /mnt/broken\n";
    struct Case {
        unsigned minor;
        std::optional<std::string> type, source;
        std::optional<FileSystemKind> kind;
    };
    // All cases but the last use major 0. kindForFuseMount names exFAT from the "fuseblk.exfat"
    // subtype and NTFS from an "ntfs-3g" source; plain fuseblk and sshfs give no kind. Minor 56
    // matches only the broken line and 99 no line, so neither yields an entry.
    const std::vector<Case> cases{
        {52, "fuseblk", "/dev/sdb9", std::nullopt},  // the later line of a bind mount wins
        {53, "fuseblk.exfat", "/dev/sdc1", exfat},
        {54, "fuse", "ntfs-3g", ntfs},
        {55, "fuse.sshfs", "me@host:", std::nullopt},
        {56, std::nullopt, std::nullopt, std::nullopt},
        {99, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        const std::optional<MountEntry> mount = mountForDevice(mountInfo, makedev(0, c.minor));
        ASSERT_EQ(mount.has_value(), c.type.has_value());
        if (!mount) continue;
        EXPECT_EQ(mount->type, *c.type);
        EXPECT_EQ(mount->source, *c.source);
        EXPECT_EQ(kindForFuseMount(*mount), c.kind);
    }
    EXPECT_EQ(mountForDevice(mountInfo, makedev(254, 1))->type, "ext4");

    // A zeroed 512-byte sector with text written at the given offset.
    const auto sector = [](std::size_t offset, std::string text) {
        std::string bytes(512, '\0');
        bytes.replace(offset, text.size(), text);
        return bytes;
    };
    EXPECT_EQ(kindForBootSector(sector(3, "EXFAT   ")), exfat);
    EXPECT_EQ(kindForBootSector(sector(3, "NTFS    ")), ntfs);
    EXPECT_EQ(kindForBootSector(sector(54, "FAT16   ")), fat);
    EXPECT_EQ(kindForBootSector(sector(82, "FAT32   ")), fat);
    // "mkfs.fat" at offset 3 is not a name that sets a kind, and an empty sector gives ordinary
    // rather than an error.
    EXPECT_EQ(kindForBootSector(sector(3, "mkfs.fat")), ordinary);
    EXPECT_EQ(kindForBootSector(""), ordinary);

    // Type values from the file system call mapped to kinds.
    EXPECT_EQ(kindForMagic(0x4d44), fat);
    EXPECT_EQ(kindForMagic(0x2011BAB0), exfat);
    EXPECT_EQ(kindForMagic(static_cast<std::int32_t>(0x5346544E)), ntfs);
    EXPECT_EQ(kindForMagic(0xEF53), ordinary);
}

namespace {

// The real disk, with the folder `fuseFolder` on a FUSE mount whose line in
// the mount table is `mountLine` (its device filled in) and whose device's
// first sector is `bootSector`; "" where reading it is refused.
class FuseMountedFolder : public PosixFileSystem {
public:
    // fuseFolder is the only path whose answers are faked; mountLine is the type and source text
    // placed after "-" in its mount line.
    std::string fuseFolder, mountLine, bootSector;
    // Counts every boot-sector read, refused ones included.
    int sectorReads = 0;

    FsStatus fileSystemType(const std::string& path, std::int64_t& type) override
    {
        // Every path but fuseFolder gets the real answer.
        if (path != fuseFolder) return PosixFileSystem::fileSystemType(path, type);
        type = 0x65735546;
        return FsStatus::success();
    }
    FsStatus readFile(const std::string& path, std::string& contents) override
    {
        if (path != "/proc/self/mountinfo") return PosixFileSystem::readFile(path, contents);
        // The device numbers come from a real stat of fuseFolder, so a lookup by that folder's
        // device lands on the faked line rather than the root line.
        struct stat folder {};
        ::stat(fuseFolder.c_str(), &folder);
        contents = "22 1 254:1 / / rw - ext4 /dev/vda1 rw\n40 22 " + std::to_string(major(folder.st_dev)) + ":" +
                   std::to_string(minor(folder.st_dev)) + " / " + fuseFolder + " rw - " + mountLine + " rw\n";
        return FsStatus::success();
    }
    FsStatus readStart(const std::string& path, std::size_t, std::string& contents) override
    {
        ++sectorReads;
        // Only /dev/sdz1 with a sector set can be read; anything else is refused with EACCES after
        // the count has risen.
        if (path != "/dev/sdz1" || bootSector.empty()) return FsStatus::fromErrno(EACCES);
        contents = bootSector;
        return FsStatus::success();
    }
};

}  // namespace

TEST(FileSystemKind, FuseFolderIsToldByItsMountLineOrItsDevice)
{
    test::TempFolder folder;
    std::string exfatSector(512, '\0');
    exfatSector.replace(3, 8, "EXFAT   ");
    struct Case {
        const char* what;
        std::string mountLine, bootSector;
        FileSystemKind expected;
        int sectorReads;
    };
    // The boot sector is read only for a plain fuseblk mount: a subtype or driver name settles the
    // kind without it. Network mounts and plain fuse mounts are never read, even when their source
    // names a device. An unreadable device still succeeds, with ordinary.
    const std::vector<Case> cases{
        {"subtype", "fuseblk.exfat /dev/sdz1", exfatSector, exfat, 0},
        {"driver as source", "fuse ntfs-3g", {}, ntfs, 0},
        {"plain fuseblk: the device's boot sector", "fuseblk /dev/sdz1", exfatSector, exfat, 1},
        {"plain fuseblk, device not readable", "fuseblk /dev/sdz1", {}, ordinary, 1},
        {"a network mount is never read as a device", "fuse.sshfs me@host:", exfatSector, ordinary, 0},
        {"nor a plain FUSE mount that names a device", "fuse /dev/sdz1", exfatSector, ordinary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FuseMountedFolder fileSystem;
        fileSystem.fuseFolder = folder.path();
        fileSystem.mountLine = c.mountLine;
        fileSystem.bootSector = c.bootSector;
        // Starts as fat so that a result of ordinary shows the value was written.
        FileSystemKind kind = FileSystemKind::fat;
        EXPECT_TRUE(fileSystem.fileSystemKind(folder.path(), kind));
        EXPECT_EQ(kind, c.expected);
        EXPECT_EQ(fileSystem.sectorReads, c.sectorReads);
    }
    FileSystemKind kind = FileSystemKind::fat;
    EXPECT_TRUE(FileSystem::standard().fileSystemKind(folder.path(), kind));
    EXPECT_EQ(kind, ordinary) << "the test folder lives on an ordinary file system";
    // A missing folder makes fileSystemKind return false.
    EXPECT_FALSE(FileSystem::standard().fileSystemKind(folder / "missing", kind));
}

namespace {

using test::t0, test::file, test::dir;

// Most cases judge an exFAT side, so that kind is the default.
UnstorableItem unstorable(Side side, std::string path, Reason reason, std::string detail = {}, FileSystemKind kind = exfat)
{
    return {side, std::move(path), kind, reason, std::move(detail)};
}

// The plan of two trees with the given kinds, as a pair's preview makes it.
SyncPlan planFor(SyncMode mode, Tree left, Tree right, std::optional<Tree> baseline, FileSystemKind leftKind, FileSystemKind rightKind)
{
    // Items are found from the trees before Planner::plan takes them by move; a missing baseline
    // is passed as null.
    std::vector<UnstorableItem> items =
        planning::unstorableItems(mode, left, right, leftKind, rightKind, baseline ? &*baseline : nullptr);
    SyncPlan plan = Planner::plan(mode, std::move(left), std::move(right), baseline);
    // leaveOut drops the changes for those items, and the test expects them back in
    // plan.unstorable.
    planning::leaveOut(plan, std::move(items));
    return plan;
}

using test::changeIds;

}  // namespace

TEST(UnstorableItems, PlansLeaveThemOutOnBothSides)
{
    constexpr Side L = Side::left, R = Side::right;
    struct Case {
        const char* what;
        SyncMode mode;
        FileSystemKind leftKind, rightKind;
        Tree left, right;
        std::optional<Tree> baseline;
        std::vector<std::string> changes;
        std::vector<UnstorableItem> unstorable;
    };
    const Tree hostile{{"a:b.txt", file()},        {"Bad?", dir()},          {"Bad?/inner.txt", file()},
                       {"Bad?/Deep", dir()},       {"Bad?/Deep/x.txt", file()}, {"Docs", dir()},
                       {"Docs/Name.txt", file()},  {"Docs/name.txt", file()}, {"Docs/ok.txt", file()},
                       {"dot.", file()}};
    // Only the top item of each problem is listed: Bad? stands for everything under it, and of the
    // twins Name.txt is stored as first in byte order, leaving name.txt. Items come in byte order
    // of path.
    const std::vector<UnstorableItem> hostileOnRight{
        unstorable(R, "Bad?", Reason::reservedCharacter, "?"),
        unstorable(R, "Docs/name.txt", Reason::caseTwin, "Name.txt"),
        unstorable(R, "a:b.txt", Reason::reservedCharacter, ":"),
        unstorable(R, "dot.", Reason::trailingDot),
    };
    // Expected changes list folders by depth before files by depth. Where the right already holds
    // another spelling, mirror removes it and adds the left's, while update and two-way keep it
    // unless the baseline shows only the left changed. A left-out item keeps its contents on its
    // own side and is not removed there.
    const std::vector<Case> cases{
        {"mirror copies the rest, one line for a folder", SyncMode::mirror, ordinary, exfat, hostile, {}, std::nullopt,
         {"add:right:Docs", "add:right:Docs/Name.txt", "add:right:Docs/ok.txt"}, hostileOnRight},
        {"the same tree onto an ordinary drive copies everything", SyncMode::mirror, exfat, ordinary, hostile, {}, std::nullopt,
         {"add:right:Bad?", "add:right:Docs", "add:right:Bad?/Deep", "add:right:a:b.txt", "add:right:dot.",
          "add:right:Bad?/inner.txt", "add:right:Docs/Name.txt", "add:right:Docs/name.txt", "add:right:Docs/ok.txt",
          "add:right:Bad?/Deep/x.txt"},
         {}},
        {"mirror: the right's other spelling is removed first, so the left one is stored", SyncMode::mirror, ordinary, exfat,
         {{"Photo.JPG", file(2)}}, {{"photo.jpg", file(2)}}, std::nullopt, {"remove:right:photo.jpg", "add:right:Photo.JPG"}, {}},
        {"update keeps the right's spelling and leaves the left one out", SyncMode::update, ordinary, exfat,
         {{"Photo.JPG", file(2)}}, {{"photo.jpg", file(2)}}, std::nullopt, {},
         {unstorable(R, "Photo.JPG", Reason::caseTwin, "photo.jpg")}},
        {"two-way: a twin the baseline holds is not removed for missing on the drive", SyncMode::twoWay, ordinary, exfat,
         {{"Name.txt", file()}, {"name.txt", file()}}, {{"Name.txt", file()}},
         Tree{{"Name.txt", file()}, {"name.txt", file()}}, {}, {unstorable(R, "name.txt", Reason::caseTwin, "Name.txt")}},
        {"two-way: the drive's spelling stays, the new spelling is left out", SyncMode::twoWay, ordinary, exfat,
         {{"Name.txt", file(5)}, {"name.txt", file()}}, {{"name.txt", file()}}, Tree{{"name.txt", file()}}, {},
         {unstorable(R, "Name.txt", Reason::caseTwin, "name.txt")}},
        {"two-way: a name whose case changed on the left reaches the drive in one run", SyncMode::twoWay, ordinary, exfat,
         {{"Photo.JPG", file(2)}}, {{"photo.jpg", file(2)}}, Tree{{"photo.jpg", file(2)}},
         {"remove:right:photo.jpg", "add:right:Photo.JPG"}, {}},
        {"two-way: a name new on the drive keeps its spelling there", SyncMode::twoWay, ordinary, exfat,
         {{"Photo.JPG", file(2)}}, {{"photo.jpg", file(3)}}, Tree{}, {"add:left:photo.jpg"},
         {unstorable(R, "Photo.JPG", Reason::caseTwin, "photo.jpg")}},
        {"two-way: edits of the stored twin still sync", SyncMode::twoWay, ordinary, exfat,
         {{"Name.txt", file(1, t0 + 60)}, {"name.txt", file()}}, {{"Name.txt", file()}}, Tree{{"Name.txt", file()}},
         {"update:right:Name.txt"}, {unstorable(R, "name.txt", Reason::caseTwin, "Name.txt")}},
        {"two-way onto a FAT left side from the right", SyncMode::twoWay, fat, ordinary, {}, {{"what?", file()}, {"fine", file()}},
         std::nullopt, {"add:left:fine"}, {unstorable(L, "what?", Reason::reservedCharacter, "?", fat)}},
        {"two-way: a folder left out keeps its contents on its side", SyncMode::twoWay, ordinary, ntfs,
         {{"Bad|", dir()}, {"Bad|/a.txt", file()}}, {}, Tree{{"Bad|", dir()}, {"Bad|/a.txt", file()}}, {},
         {unstorable(R, "Bad|", Reason::reservedCharacter, "|", ntfs)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncPlan plan = planFor(c.mode, c.left, c.right, c.baseline, c.leftKind, c.rightKind);
        EXPECT_EQ(changeIds(plan), c.changes);
        EXPECT_EQ(plan.unstorable, c.unstorable);
    }
}

TEST(UnstorableItems, RemovalsLeftOutAreNotCounted)
{
    // Two-way, the left's folder "Old:" matches the baseline and the right
    // never held it: without the rule its removal would count 3 items.
    const Tree left{{"Old:", dir()}, {"Old:/a", file(7)}, {"Old:/b", file(9)}, {"gone.txt", file(4)}};
    const Tree baseline{{"Old:", dir()}, {"Old:/a", file(7)}, {"Old:/b", file(9)}, {"gone.txt", file(4)}};
    const SyncPlan plan = planFor(SyncMode::twoWay, left, {}, baseline, ordinary, exfat);
    EXPECT_EQ(changeIds(plan), (std::vector<std::string>{"remove:left:gone.txt"}));
    // One item, gone.txt, with the 4 given to its file(); the folder Old: and its two files are
    // not counted.
    EXPECT_EQ(plan.removing, (RemovalTotals{1, 4}));
}

namespace {

// The real disk, with the folder `exfatFolder` reported as exFAT: the rule
// at work on folders that hold any name, so what the engine copies is what
// the rule lets through.
class ExfatFolder : public PosixFileSystem {
public:
    explicit ExfatFolder(std::string folder) : exfatFolder(std::move(folder)) {}
    std::string exfatFolder;

    FsStatus fileSystemType(const std::string& path, std::int64_t& type) override
    {
        // For the right folder only, reports the type value that kindForMagic maps to exfat above.
        if (path != exfatFolder) return PosixFileSystem::fileSystemType(path, type);
        type = 0x2011BAB0;
        return FsStatus::success();
    }
};

struct Pair : test::EnginePair {
    // Built from right.path(), so the right side is judged as exFAT while the left is judged as it
    // really is.
    ExfatFolder fileSystem{right.path()};

    SyncEngine engine(SyncMode mode) { return EnginePair::engine(mode, fileSystem); }
};

}  // namespace

TEST(UnstorableItems, RunsCopyTheRestAndPlanNothingMore)
{
    for (const SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
        SCOPED_TRACE(std::string(toText(mode)));
        Pair pair;
        // Three left items cannot be stored: a:b.txt, the folder Bad? with its file, and
        // Docs/name.txt, the later twin in byte order.
        pair.left.write("a:b.txt", "colon", t0);
        pair.left.write("Bad?/inner.txt", "inside", t0);
        pair.left.write("Docs/Name.txt", "upper", t0);
        pair.left.write("Docs/name.txt", "lower", t0);
        pair.left.write("ok.txt", "fine", t0);
        SyncEngine engine = pair.engine(mode);

        const SyncPlan plan = engine.preview();
        EXPECT_EQ(plan.unstorable.size(), 3u);
        const SyncOutcome outcome = engine.run(plan);
        EXPECT_TRUE(outcome.succeeded());
        // Docs, Docs/Name.txt and ok.txt.
        EXPECT_EQ(outcome.added, 3);
        EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Docs", "Docs/Name.txt", "ok.txt"}));
        EXPECT_EQ(pair.right.read("Docs/Name.txt"), "upper");

        // Two more runs must plan nothing and report the same items, so a twin missing on the
        // right is never read as deleted there in two-way mode.
        for (int run = 2; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const SyncPlan again = engine.preview();
            EXPECT_TRUE(again.isEmpty()) << testing::PrintToString(changeIds(again));
            EXPECT_EQ(again.unstorable, plan.unstorable);
            EXPECT_TRUE(engine.run(again).succeeded());
            EXPECT_TRUE(pair.left.exists("Docs/name.txt")) << "a twin left out is never removed";
        }
        if (mode == SyncMode::twoWay) {
            // The baseline holds only what reached both sides.
            const std::optional<Tree> baseline = engine.baseline().load();
            ASSERT_TRUE(baseline);
            EXPECT_FALSE(baseline->contains("Docs/name.txt")) << "the right side never held it";
            EXPECT_FALSE(baseline->contains("a:b.txt"));
            EXPECT_TRUE(baseline->contains("Docs/Name.txt"));
        }
    }
}

TEST(UnstorableItems, HeldRunsOfAPairLeaveThemOutToo)
{
    Pair pair;
    pair.left.write("Docs/Name.txt", "upper", t0);
    pair.left.write("ok.txt", "fine", t0);
    SyncEngine engine = pair.engine(SyncMode::twoWay);
    HeldScan held;
    // With no changed folders the preview scans in full and fills held; apply and settle then
    // bring held in line with the run, and an empty result from settle shows nothing is left to
    // do.
    SyncPlan plan = engine.preview(held, std::nullopt);
    SyncOutcome outcome = engine.apply(plan, held);
    ASSERT_TRUE(outcome.succeeded());
    ASSERT_TRUE(engine.settle(plan, outcome, held).isEmpty());

    // A twin appears beside the stored name: the patched preview judges the
    // whole folder, not only the name that changed.
    pair.left.write("Docs/name.txt", "lower", t0);
    // Only Docs is named, not with all it holds; the twin rule still has to judge the new name
    // against Name.txt already in that folder.
    plan = engine.preview(held, std::vector<ChangedFolder>{{"Docs", false}});
    EXPECT_TRUE(plan.isEmpty()) << testing::PrintToString(changeIds(plan));
    EXPECT_EQ(plan.unstorable, (std::vector{unstorable(Side::right, "Docs/name.txt", Reason::caseTwin, "Name.txt")}));
}
