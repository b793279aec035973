// A real exFAT drive (an image file mounted through a loop device, by the
// kernel's driver or exfat-fuse) as the destination of a mirror and a
// two-way pair whose other side holds names exFAT cannot: reserved
// characters, a control character, trailing dots and spaces, bytes that are
// not UTF-8, and names that differ only in case. The runs copy the rest,
// report no failure, remove nothing, and the next runs plan nothing.
//
// Skipped, with why, where this process cannot mount: not root, the tools
// missing, no loop device, or mounting refused (a chroot without FUSE).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// Runs a shell command; gives its exit status and what it printed.
int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveTool(const std::string& name)
{
    std::string output;
    return runCommand("PATH=\"$PATH:/usr/sbin:/sbin\" command -v " + name, output) == 0;
}

bool kernelHasExfat()
{
    std::ifstream filesystems("/proc/filesystems");
    std::string line;
    while (std::getline(filesystems, line))
        if (line.ends_with("\texfat")) return true;
    return false;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// What exFAT cannot hold, each with the reason a plan gives; and what it can.
const std::map<std::string, std::string>& hostileFiles()
{
    static const std::map<std::string, std::string> files{
        {"a:b.txt", "colon"},
        {"what?.txt", "question mark"},
        {"say \"hi\".txt", "quotes"},
        {"star*.txt", "star"},
        {"a<b", "less than"},
        {"a>b", "greater than"},
        {"back\\slash", "backslash"},
        {"pipe|.txt", "bar"},
        {"bell\x07.txt", "control character"},
        {"dot.", "trailing dot"},
        {"space ", "trailing space"},
        {"caf\xe9.txt", "not UTF-8"},
        {"Bad:Folder/inner.txt", "a folder that cannot be stored"},
        {"Bad:Folder/Deeper/more.txt", "and all it holds"},
        {"Docs/name.txt", "lower-case twin"},
        {"ä.txt", "lower-case non-ASCII twin"},
    };
    return files;
}

const std::map<std::string, std::string>& storableFiles()
{
    static const std::map<std::string, std::string> files{
        {"Docs/Name.txt", "upper-case twin, first in byte order"},
        {"Docs/ok.txt", "fine"},
        {"Ä.txt", "upper-case non-ASCII twin"},
        {"Grüße, [1] & #2.txt", "punctuation exFAT allows"},
        {".hidden", "a leading dot"},
    };
    return files;
}

// The picture of a folder holding exactly `files`, folders included.
Snapshot pictureOf(const std::map<std::string, std::string>& files)
{
    Snapshot picture;
    for (const auto& [path, contents] : files) {
        picture[path] = contents;
        for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            picture[path.substr(0, slash)] = "<folder>";
    }
    return picture;
}

void writeAll(const std::string& root, const std::map<std::string, std::string>& files)
{
    for (const auto& [path, contents] : files) writeBelow(root, path, contents, 1'700'000'000);
}

// An exFAT file system made in a sparse image in the test's temporary
// folder and mounted there; unmounted and released whatever the test did.
class ExfatDrive : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting an exFAT image needs root";
        if (!haveTool("mkfs.exfat")) GTEST_SKIP() << "mkfs.exfat is missing (exfatprogs)";
        const bool byKernel = kernelHasExfat();
        if (!byKernel && !haveTool("mount.exfat-fuse"))
            GTEST_SKIP() << "neither the kernel's exfat driver nor mount.exfat-fuse (exfat-fuse) is here";

        const std::string image = scratch / "drive.img";
        const int file = ::open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0) << std::strerror(errno);
        ASSERT_EQ(::ftruncate(file, 64 << 20), 0) << std::strerror(errno);
        ::close(file);
        std::string output;
        if (runCommand("PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.exfat '" + image + "'", output) != 0)
            GTEST_SKIP() << "mkfs.exfat failed: " << output;
        if (runCommand("PATH=\"$PATH:/usr/sbin:/sbin\" losetup -f --show '" + image + "'", output) != 0)
            GTEST_SKIP() << "no loop device for the image: " << output;
        loopDevice = trimmed(output);

        scratch.makeFolder("drive");
        drive = scratch / "drive";
        if (byKernel) {
            if (::mount(loopDevice.c_str(), drive.c_str(), "exfat", 0, nullptr) != 0)
                GTEST_SKIP() << "mounting exFAT was refused: " << std::strerror(errno);
        } else if (runCommand("PATH=\"$PATH:/usr/sbin:/sbin\" mount.exfat-fuse '" + loopDevice + "' '" + drive + "'", output) != 0) {
            GTEST_SKIP() << "mounting exFAT through FUSE was refused: " << output;
        }
        mounted = true;
    }

    void TearDown() override
    {
        if (mounted && ::umount2(drive.c_str(), 0) != 0) ::umount2(drive.c_str(), MNT_DETACH);
        std::string output;
        if (!loopDevice.empty()) runCommand("PATH=\"$PATH:/usr/sbin:/sbin\" losetup -d '" + loopDevice + "'", output);
    }

    // A folder on the drive for one pair.
    std::string folderOnDrive(const std::string& name) const
    {
        const std::string path = drive + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << std::strerror(errno);
        return path;
    }

    test::TempFolder scratch;
    std::string drive;
    std::string loopDevice;
    bool mounted = false;
};

}  // namespace

TEST_F(ExfatDrive, MirrorCopiesWhatTheDriveCanHoldAndSaysWhatItLeftOut)
{
    test::TempFolder left;
    writeAll(left.path(), hostileFiles());
    writeAll(left.path(), storableFiles());
    const std::string right = folderOnDrive("mirror");

    const CliResult preview = runCli({"preview", left.path(), right});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_NE(preview.out.find("left out right  a:b.txt  can't be stored on exFAT: ':'\n"), std::string::npos) << preview.out;
    EXPECT_NE(preview.out.find("left out right  Docs/name.txt  can't be stored on exFAT: differs only in case from “Name.txt”\n"),
              std::string::npos)
        << preview.out;
    EXPECT_NE(preview.out.find("left out right  Bad:Folder  "), std::string::npos) << preview.out;
    EXPECT_EQ(preview.out.find("Bad:Folder/"), std::string::npos) << "one line for a folder:\n" << preview.out;
    EXPECT_NE(preview.out.find("; 15 items left out: a drive cannot hold their names\n"), std::string::npos) << preview.out;

    const CliResult sync = runCli({"sync", left.path(), right});
    EXPECT_EQ(sync.status, 0) << sync.out << sync.err;
    EXPECT_EQ(sync.out.find("failed:"), std::string::npos) << sync.out;
    EXPECT_NE(sync.out.find("left out: space : can't be stored on exFAT: ends with a space\n"), std::string::npos) << sync.out;
    EXPECT_EQ(snapshot(right), pictureOf(storableFiles()));

    const CliResult again = runCli({"preview", left.path(), right});
    EXPECT_NE(again.out.find("\n0 changes: 0 to add"), std::string::npos) << again.out;
    EXPECT_EQ(runCli({"sync", left.path(), right}).status, 0);
    EXPECT_EQ(snapshot(right), pictureOf(storableFiles()));
}

TEST_F(ExfatDrive, TwoWayNeverRemovesNorCopiesAgainWhatTheDriveCannotHold)
{
    EnginePair pair;
    writeAll(pair.left.path(), hostileFiles());
    writeAll(pair.left.path(), storableFiles());
    const std::string right = folderOnDrive("two-way");
    writeBelow(right, "From the drive.txt", "made on the drive", 1'700'000'000);
    const SyncEngine engine(pair.left.path(), right, SyncMode::twoWay, Scanner::defaultExcludes(), false,
                            pair.support / "baseline.json");

    std::map<std::string, std::string> everything = hostileFiles();
    everything.insert(storableFiles().begin(), storableFiles().end());
    everything.emplace("From the drive.txt", "made on the drive");
    std::map<std::string, std::string> onDrive = storableFiles();
    onDrive.emplace("From the drive.txt", "made on the drive");

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const SyncPlan plan = engine.preview();
        EXPECT_EQ(plan.unstorable.size(), 15u);
        if (run > 1) { EXPECT_TRUE(plan.isEmpty()) << plan.changes.front().id(); }
        const SyncOutcome outcome = engine.run(plan);
        EXPECT_TRUE(outcome.succeeded()) << (outcome.failures.empty() ? "" : outcome.failures.front().path + ": " +
                                                                                 outcome.failures.front().message);
        EXPECT_EQ(outcome.removed, 0);
        EXPECT_EQ(snapshot(right), pictureOf(onDrive));
        EXPECT_EQ(snapshot(pair.left.path()), pictureOf(everything)) << "nothing left out is removed where it is";
        const std::optional<Tree> baseline = engine.baseline().load();
        ASSERT_TRUE(baseline);
        EXPECT_FALSE(baseline->contains("Docs/name.txt")) << "the drive never held it";
        EXPECT_FALSE(baseline->contains("ä.txt"));
        EXPECT_TRUE(baseline->contains("Docs/Name.txt"));
    }

    // A name whose case is changed on the left side takes its new spelling
    // on the drive in one run.
    ASSERT_EQ(::rename((pair.left / "Docs/ok.txt").c_str(), (pair.left / "Docs/OK.txt").c_str()), 0);
    const SyncPlan renamed = engine.preview();
    EXPECT_EQ(renamed.unstorable.size(), 15u);
    EXPECT_TRUE(engine.run(renamed).succeeded());
    onDrive.erase("Docs/ok.txt");
    onDrive.emplace("Docs/OK.txt", "fine");
    EXPECT_EQ(snapshot(right), pictureOf(onDrive));
    EXPECT_TRUE(engine.preview().isEmpty());
}
