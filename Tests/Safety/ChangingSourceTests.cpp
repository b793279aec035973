// A source file that changes or goes away while the run copies it: the item
// is reported, its destination keeps the old content, no temporary copy is
// left, and the next run carries the finished file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "FileSystem/PosixFileSystem.h"
#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// The real disk, where one source file is removed at the moment its copy is
// asked for, by the run.
class VanishingSource : public PosixFileSystem {
public:
    // The written-to cases pass an empty path here.
    explicit VanishingSource(std::string file) : file_(std::move(file)) {}

    // The source is unlinked just before the base class copies it, so the copy finds it gone. Both
    // copy entry points are overridden because the run may take either.
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override
    {
        if (fromFolder.pathOf(fromName) == file_) ::unlink(file_.c_str());
        return PosixFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
    }
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override
    {
        if (fromFolder.pathOf(fromName) == file_) ::unlink(file_.c_str());
        return PosixFileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    }

private:
    std::string file_;
};

}  // namespace

TEST(ChangingSources, FileChangedOrGoneDuringItsCopyIsReportedAndLeftForTheNextRun)
{
    struct Case {
        const char* name;
        bool gone;
        int others;  // more files to add beside it
    };
    const Case cases[] = {
        {"written to during its copy", false, 0},
        {"written to during its copy among many", false, 20},
        {"removed as its copy starts", true, 0},
        {"removed as its copy among many starts", true, 20},
    };
    // The 1 MiB of 'n' written before the run, plus the text the hook appends during the copy. The
    // next run must carry exactly this.
    const std::string finished = std::string(1 << 20, 'n') + " and the end written meanwhile";
    // Set when a written-to case is skipped, so that the skip is reported after every removal case
    // has run.
    bool withoutHook = false;
    for (const Case& c : cases) {
        for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(toText(mode)));
            EnginePair pair;
            pair.left.write("doc.txt", "old", 1'700'000'000);
            pair.right.write("doc.txt", "old", 1'700'000'000);
            // Both sides start equal at "old", so the second run sees doc.txt changed only on the
            // left.
            pair.sync(mode);  // the two-way baseline
            pair.left.write("doc.txt", std::string(1 << 20, 'n'), 1'700'000'100);
            // With 20 others, the run also adds More and its 20 files. This checks that one
            // failing item leaves the rest of the run going.
            for (int index = 0; index < c.others; ++index) pair.left.write("More/f" + std::to_string(index), "f", 1'700'000'000);

            const std::string source = pair.left / "doc.txt";
            // The hook's action appends to the source, so the file changes while its copy is in
            // progress.
            ReadHook hook(source, [&] { std::ofstream(source, std::ios::app) << " and the end written meanwhile"; });
            // The removal cases need no hook, so they run either way.
            if (!c.gone && !hook.available()) {
                withoutHook = true;  // fanotify permission events need CAP_SYS_ADMIN
                continue;
            }
            VanishingSource disk(c.gone ? source : std::string());
            const SyncOutcome outcome = pair.sync(mode, disk);
            EXPECT_TRUE(c.gone || hook.fired());

            ASSERT_EQ(outcome.failures.size(), 1u);
            EXPECT_EQ(outcome.failures[0].path, "doc.txt");
            EXPECT_EQ(outcome.failures[0].message, c.gone ? std::strerror(ENOENT) : "The file changed while it was being copied");
            // doc.txt is an update, never an add. With 20 others the count is 21, the files plus
            // their folder. With none it is 0.
            EXPECT_EQ(outcome.added, c.others ? c.others + 1 : 0) << "the others and their folder";
            const Snapshot right = snapshot(pair.right.path());
            // The failed copy must not touch the destination.
            EXPECT_EQ(right.at("doc.txt"), "old");
            EXPECT_FALSE(holdsTemporaries(right));

            // This run uses the plain disk and has no hook, so the copy now completes.
            const SyncOutcome next = pair.sync(mode);
            EXPECT_TRUE(next.failures.empty());
            EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
            if (c.gone) {
                EXPECT_FALSE(pair.right.exists("doc.txt")) << "the removal reaches the other side";
            } else {
                EXPECT_EQ(pair.right.read("doc.txt"), finished);
            }
            // Nothing is left to plan once the finished file or the removal has been carried.
            EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
        }
    }
    if (withoutHook) GTEST_SKIP() << "no fanotify permission events here: only the removed sources were tried";
}
