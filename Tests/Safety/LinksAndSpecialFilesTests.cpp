// Symbolic links, pipes and sockets in either folder of a pair, some standing
// where the other side has a file or a folder. Nothing is followed, nothing
// outside the pair is touched, no pipe is opened, a link or special file is
// never deleted or replaced, and what could not be done is reported.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

void makePipe(const test::TempFolder& side, const std::string& relative)
{
    ASSERT_EQ(::mkfifo((side / relative).c_str(), 0644), 0) << relative;
}

void makeSocket(const test::TempFolder& side, const std::string& relative)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = side / relative;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << relative;
    ::close(fd);
}

// A chain of folders whose path passes 4096 bytes, ending in `last`.
std::string deepFolder(const std::string& last)
{
    std::string path;
    for (int level = 0; level < 20; ++level) path += std::string(250, static_cast<char>('a' + level)) + "/";
    return path + last;
}

// Puts a link at `relative` below `root`, making the folders above it with
// descriptors, however deep.
void linkBelow(const std::string& root, const std::string& relative, const std::string& target)
{
    writeBelow(root, relative, "", 0);
    const std::size_t slash = relative.rfind('/');
    const std::string folder = relative.substr(0, slash), name = relative.substr(slash + 1);
    removeBelow(root, relative);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t start = 0, end; start <= folder.size(); start = end + 1) {
        end = std::min(folder.find('/', start), folder.size());
        const int next = ::openat(fd, folder.substr(start, end - start).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_EQ(::symlinkat(target.c_str(), fd, name.c_str()), 0);
    ::close(fd);
}

bool atOrBelow(const std::string& path, const std::string& root) { return path == root || path.starts_with(root + "/"); }

}  // namespace

TEST(LinksAndSpecialFiles, NothingIsFollowedReplacedOrOpenedAndWhatCannotBeDoneIsReported)
{
    for (const bool throughCli : {false, true}) {
        for (const SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            SCOPED_TRACE(std::string(throughCli ? "kolvar-cli, " : "engine, ") + std::string(toText(mode)));
            EnginePair pair;
            test::TempFolder outside;
            outside.write("secret.txt", "outside the pair", 1'600'000'000);
            outside.write("Dir/x.txt", "outside the pair", 1'600'000'000);
            const Snapshot outsideBefore = snapshot(outside.path());

            // Where the left has a file or a folder, the right has a link or a
            // special file ...
            pair.left.write("Folder/c.txt", "c", 1'700'000'000);
            pair.right.link("Folder", outside / "Dir");
            pair.left.write("Plain.txt", "plain", 1'700'000'000);
            pair.right.link("Plain.txt", outside / "secret.txt");
            pair.left.write("pipe.txt", "not a pipe", 1'700'000'000);
            makePipe(pair.right, "pipe.txt");
            pair.left.write("Docs/sock", "not a socket", 1'700'000'000);
            pair.right.makeFolder("Docs");
            makeSocket(pair.right, "Docs/sock");
            const std::string deepLink = deepFolder("linked");
            writeBelow(pair.left.path(), deepLink + "/bottom.txt", "deep", 1'700'000'000);
            linkBelow(pair.right.path(), deepLink, outside / "Dir");
            // ... and the other way round.
            pair.left.link("Twin", outside / "secret.txt");
            pair.right.write("Twin", "right's file", 1'700'000'000);
            pair.left.link("TwinDir", outside / "Dir");
            pair.right.write("TwinDir/keep.txt", "right's folder", 1'700'000'000);
            pair.left.write("Docs/free.txt", "free", 1'700'000'000);
            // Links and special files with nothing across from them.
            pair.left.link("Docs/ToOutside", outside.path());
            makePipe(pair.left, "Docs/leftpipe");
            makeSocket(pair.left, "leftsock");
            makePipe(pair.right, "Docs/rightpipe");
            pair.right.link("Docs/rightlink", "../Plain.txt");

            const Snapshot leftBefore = snapshot(pair.left.path()), rightBefore = snapshot(pair.right.path());
            std::vector<SyncFailure> failures;
            if (throughCli) {
                const CliResult run = runCli({"sync", "--json", "--no-trash", "--mode", std::string(toText(mode)), "--baseline",
                                              pair.support / "baseline.json", pair.left.path(), pair.right.path()});
                EXPECT_EQ(run.status, 1) << run.err;
                // One failure per object of the JSON array.
                for (std::size_t at = run.out.find(R"({"path":")"); at != std::string::npos; at = run.out.find(R"({"path":")", at + 1)) {
                    const std::size_t pathEnd = run.out.find('"', at + 9), message = run.out.find(R"("message":")", pathEnd);
                    failures.push_back({run.out.substr(at + 9, pathEnd - at - 9),
                                        run.out.substr(message + 11, run.out.find('"', message + 11) - message - 11)});
                }
            } else {
                failures = pair.sync(mode).failures;
            }

            // Each add onto a link or special file is refused, and each copy
            // into a linked folder fails: nothing else.
            std::vector<std::pair<std::string, std::string>> blocked{
                {"Plain.txt", "File exists"}, {"pipe.txt", "File exists"}, {"Docs/sock", "File exists"},
                {"Folder", "Not a directory"}, {deepLink, "Not a directory"}};
            if (mode == SyncMode::twoWay) {
                blocked.push_back({"Twin", "File exists"});
                blocked.push_back({"TwinDir", "Not a directory"});
            }
            for (const auto& [root, message] : blocked) {
                bool reported = false;
                for (const SyncFailure& failure : failures) {
                    if (!atOrBelow(failure.path, root)) continue;
                    reported = true;
                    EXPECT_EQ(failure.message, message) << failure.path;
                }
                EXPECT_TRUE(reported) << root;
            }
            for (const SyncFailure& failure : failures) {
                bool expected = false;
                for (const auto& [root, message] : blocked) expected = expected || atOrBelow(failure.path, root);
                EXPECT_TRUE(expected) << failure.path << ": " << failure.message;
            }

            EXPECT_EQ(snapshot(outside.path()), outsideBefore);
            const Snapshot left = snapshot(pair.left.path()), right = snapshot(pair.right.path());
            for (const Snapshot* before : {&leftBefore, &rightBefore}) {
                const Snapshot& after = before == &leftBefore ? left : right;
                for (const auto& [path, contents] : *before)
                    if (contents.starts_with("<link") || contents == "<special>") { EXPECT_EQ(after.count(path) ? after.at(path) : "<gone>", contents) << path; }
            }
            EXPECT_FALSE(holdsTemporaries(left));
            EXPECT_FALSE(holdsTemporaries(right));
            // What was free to sync is synced.
            EXPECT_EQ(right.at("Docs/free.txt"), "free");
            if (mode == SyncMode::twoWay) {
                EXPECT_EQ(right.at("Twin"), "right's file");
                EXPECT_EQ(right.at("TwinDir/keep.txt"), "right's folder");
            }
            FileSystem::standard().removeTree({pair.left.path(), deepLink.substr(0, 250)});
            FileSystem::standard().removeTree({pair.right.path(), deepLink.substr(0, 250)});
        }
    }
}

// An item that turns into a link or a pipe between planning and applying was
// never planned on: an update onto it is refused, a removal finds its item
// gone, a copy from it neither follows nor opens it (a pipe would hang the
// run), and the link or pipe stays as it is.
TEST(LinksAndSpecialFiles, ItemTurnedIntoALinkOrPipeSincePlanningIsLeftAlone)
{
    struct Case {
        const char* name;
        const char* path;
        bool pipe;
        int others;  // more files to add beside it
        std::vector<SyncFailure> failures;
        bool onSource = false;
    };
    const Case cases[] = {
        {"update onto a link", "u.txt", false, 0, {{"u.txt", "File exists"}}},
        {"update onto a pipe", "u.txt", true, 0, {{"u.txt", "File exists"}}},
        {"update among many onto a link", "u.txt", false, 20, {{"u.txt", "File exists"}}},
        {"removal of a file that is now a link", "r.txt", false, 0, {}},
        {"removal of a file that is now a pipe", "r.txt", true, 0, {}},
        {"update from a file that is now a pipe", "u.txt", true, 0, {{"u.txt", "Not a regular file"}}, true},
        {"update among many from a file that is now a link", "u.txt", false, 20, {{"u.txt", "Not a regular file"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePair pair;
        test::TempFolder outside;
        outside.write("secret.txt", "outside", 1'600'000'000);
        pair.right.write("u.txt", "old", 1'700'000'000);
        pair.left.write("u.txt", "new", 1'700'000'100);
        pair.right.write("r.txt", "to remove", 1'700'000'000);
        for (int index = 0; index < c.others; ++index) pair.left.write("More/f" + std::to_string(index), "f", 1'700'000'000);

        const SyncEngine engine = pair.engine(SyncMode::mirror);
        const SyncPlan plan = engine.preview();
        const std::string item = (c.onSource ? pair.left : pair.right) / c.path;
        bool swapped = false;
        const SyncOutcome outcome = engine.run(plan, {}, [&](const SyncProgress& progress) {
            if (swapped || progress.currentPath != c.path) return;
            swapped = true;
            ::unlink(item.c_str());
            if (c.pipe) ::mkfifo(item.c_str(), 0644);
            else ::symlink((outside / "secret.txt").c_str(), item.c_str());
        });

        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(outcome.removed, 1);
        const Snapshot right = snapshot(pair.right.path());
        EXPECT_EQ(snapshot((c.onSource ? pair.left : pair.right).path()).at(c.path),
                  c.pipe ? "<special>" : "<link to " + outside / "secret.txt" + ">");
        if (c.onSource) { EXPECT_EQ(right.at(c.path), "old"); }
        EXPECT_FALSE(holdsTemporaries(right));
        EXPECT_EQ(outside.read("secret.txt"), "outside");
        EXPECT_EQ(right.count("More/f0"), c.others ? 1u : 0u);
    }
}

// A two-way conflict whose file on the losing side turned into a link since
// planning: the link is neither renamed to the conflict name nor replaced.
TEST(LinksAndSpecialFiles, ConflictOntoALinkSincePlanningLeavesTheLinkInPlace)
{
    EnginePair pair;
    test::TempFolder outside;
    outside.write("secret.txt", "outside", 1'600'000'000);
    pair.left.write("Notes.md", "same", 1'700'000'000);
    pair.right.write("Notes.md", "same", 1'700'000'000);
    pair.sync(SyncMode::twoWay);
    pair.left.write("Notes.md", "left, older", 1'700'000'100);
    pair.right.write("Notes.md", "right, newer", 1'700'000'200);

    const SyncEngine engine = pair.engine(SyncMode::twoWay);
    const SyncPlan plan = engine.preview();
    ASSERT_EQ(plan.count(Change::Kind::conflict), 1u);
    ::unlink((pair.left / "Notes.md").c_str());
    ::symlink((outside / "secret.txt").c_str(), (pair.left / "Notes.md").c_str());
    const SyncOutcome outcome = engine.run(plan);

    EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"Notes.md", "File exists"}}));
    EXPECT_EQ(snapshot(pair.left.path()), (Snapshot{{"Notes.md", "<link to " + outside / "secret.txt" + ">"}}));
    EXPECT_EQ(outside.read("secret.txt"), "outside");
}
