/*
 * Checks the scanner from two sides: the exclusion matcher on single paths, and full scans of real
 * temporary folders that yield a Tree keyed by relative path. Each scan test builds items with
 * TempFolder, calls scan(root, cancel check, thread count) and compares the tree, the unlisted
 * folders and the running totals with what the folder holds. FaultyFileSystem takes the place of
 * the disk where a listing must fail or a call must throw. Several cases run with one and two
 * threads, so a parallel walk must find exactly what a sequential one finds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <stdexcept>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Scanner/Scanner.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

// Reduces a tree to path and is-folder alone, so tests compare which items were found and their
// kinds without sizes or times, e.g. {"Docs": true, "Docs/a.txt": false}.
std::map<std::string, bool> kinds(const Tree& tree)
{
    std::map<std::string, bool> result;
    for (const auto& [path, entry] : tree) result[path] = entry.isDirectory;
    return result;
}

}  // namespace

TEST(ScannerExclusion, PatternRules)
{
    struct Case {
        std::vector<std::string> patterns;
        std::string path;
        bool excluded;
    };
    const Case cases[] = {
        {{"*.tmp"}, "x.tmp", true},
        {{"*.tmp"}, "a/b/c/x.tmp", true},
        {{"*.tmp"}, "x.tmp.keep", false},
        {{"build"}, "src/build", true},
        {{"build"}, "src/builds", false},
        {{"docs/*.md"}, "docs/a.md", true},
        {{"docs/*.md"}, "docs/sub/b.md", true},     // "*" crosses "/"
        {{"docs/*.md"}, "x/docs/a.md", false},      // anchored at the start
        {{".ds_store"}, ".DS_Store", false},        // case-sensitive
        {{"cache/"}, "cache", false},               // a trailing "/" never matches
        {{"cache/"}, "a/cache", false},
        {{"  *.log\t"}, "a.log", true},             // blanks stripped
        {{"\xc2\xa0*.log\xe3\x80\x80"}, "a.log", true},  // Unicode spaces stripped
        {{"   "}, " ", false},                      // a blank pattern excludes nothing
        {{""}, "", false},
        {{"*"}, ".env", true},                       // "*" matches a leading dot
        {{"a?c"}, "abc", true},
        {{"[ab]x"}, "bx", true},
        {{"[ab]x"}, "cx", false},
        {{"\\*star"}, "*star", true},
        {{"\\*star"}, "xstar", false},
        {{"._*"}, "._resource", true},
        {{".kolvar-*"}, "dir/.kolvar-1234", true},
        {{"*.tmp", "keep"}, "keep", true},
        {{"build", "._*"}, "a/xbuild", false},      // names that start unlike every rule
        {{"build", "._*"}, "a/._x", true},
        {{"build", "docs/*"}, "docs/x", true},     // a path rule is always looked at
    };
    for (const Case& c : cases) {
        Scanner scanner(c.patterns);
        // Only the first pattern is printed, so a failing two-pattern case shows just its first
        // rule.
        EXPECT_EQ(scanner.isExcluded(c.path), c.excluded) << c.patterns[0] << " on " << c.path;
    }
}

TEST(Scanner, DefaultExcludesInOrder)
{
    EXPECT_EQ(Scanner::defaultExcludes(),
              (std::vector<std::string>{".DS_Store", ".localized", "._*", ".Trashes", ".Spotlight-V100", ".fseventsd", ".kolvar-*"}));
    // A default-built Scanner excludes nothing: the defaults apply only when passed in.
    EXPECT_TRUE(Scanner().excludes().empty());
}

TEST(Scanner, RecordsFilesAndFoldersWithValues)
{
    test::TempFolder root;
    root.write("a.txt", "hello", 1'700'000'000.5);
    root.write("Docs/sub/b.md", "", 1'600'000'000.0);
    root.write(".env", "secret");
    root.write(".kolvar-4F1C", "partial copy");
    root.write("build/out.o", "x");
    root.write("src/build/deep/out.o", "x");

    // "build" excludes the top-level build folder and src/build alike, so src stays as a folder
    // with nothing below it. ".env" is kept because only the given patterns apply.
    Tree tree = Scanner({".kolvar-*", "build"}).scan(root.path()).tree;

    EXPECT_EQ(kinds(tree), (std::map<std::string, bool>{
                               {".env", false}, {"Docs", true}, {"Docs/sub", true}, {"Docs/sub/b.md", false}, {"a.txt", false}, {"src", true}}));
    EXPECT_EQ(tree["a.txt"].size, 5);
    // The write time 1'700'000'000.5 s reaches the tree in whole nanoseconds: 1'700'000'000.5 ×
    // 10⁹ = 1'700'000'000'500'000'000.
    EXPECT_EQ(nanosecondsOf(tree["a.txt"].modified), 1'700'000'000'500'000'000);
    EXPECT_EQ(nanosecondsOf(tree["Docs/sub/b.md"].modified), 1'600'000'000'000'000'000);
    // A folder records size 0 whatever it holds.
    EXPECT_EQ(tree["Docs"].size, 0);
}

TEST(Scanner, PassesOverLinksAndSpecialFiles)
{
    test::TempFolder outside;
    outside.write("secret.txt", "x");
    test::TempFolder root;
    root.write("real.txt", "x");
    // Links to a file, to a folder and to nowhere are all left out, so the scan never reaches
    // outside's secret.txt through them.
    root.link("to-file", outside / "secret.txt");
    root.link("to-folder", outside.path());
    root.link("dangling", "/nowhere/at/all");
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = root / "socket";
    // bind is tried only when the path fits sun_path with room for its terminating zero, which
    // address's zero-initialisation supplies. A longer temporary path simply leaves the socket
    // out.
    if (socketPath.size() < sizeof address.sun_path) {
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    Tree tree = Scanner().scan(root.path()).tree;
    // The socket is closed only after the scan, so its file exists during the walk.
    close(sock);
    EXPECT_EQ(kinds(tree), (std::map<std::string, bool>{{"real.txt", false}}));
}

TEST(Scanner, KeepsNamesAsBytes)
{
    test::TempFolder root;
    // Names holding control bytes, a newline or bytes that are not UTF-8 must come back byte for
    // byte.
    const std::string names[] = {"caf\xe9.txt", "with space", "new\nline", "-dash", "résumé", "\x01tab\tname"};
    for (const auto& name : names) root.write("d/" + name, name);
    Tree tree = Scanner().scan(root.path()).tree;
    // Six files plus the folder "d".
    EXPECT_EQ(tree.size(), std::size(names) + 1);
    for (const auto& name : names) {
        ASSERT_TRUE(tree.count("d/" + name)) << name;
        // Each file holds its own name, so its size is the name's length in bytes, e.g. "-dash"
        // gives 5.
        EXPECT_EQ(tree["d/" + name].size, static_cast<std::int64_t>(name.size()));
    }
}

TEST(Scanner, RootThroughLinkGivesPathsBelowTheFolder)
{
    test::TempFolder folder;
    folder.write("real/Docs/a.txt", "x");
    folder.link("alias", folder / "real");
    // A root reached through a link is followed. Paths are relative to the folder it points at,
    // with no "alias" prefix, and a trailing "/" changes nothing.
    Tree tree = Scanner().scan(folder / "alias").tree;
    EXPECT_EQ(kinds(tree), (std::map<std::string, bool>{{"Docs", true}, {"Docs/a.txt", false}}));
    EXPECT_EQ(kinds(Scanner().scan(folder / "alias/").tree), kinds(tree));
}

TEST(Scanner, MissingRootFails)
{
    test::TempFolder folder;
    folder.write("file", "x");
    // A missing path and a regular file both raise folderMissing carrying the root exactly as
    // given.
    for (const std::string& root : {folder / "missing", folder / "file"}) {
        try {
            Scanner().scan(root);
            ADD_FAILURE() << root;
        } catch (const SyncError& error) {
            EXPECT_EQ(error, SyncError::folderMissing(root));
        }
    }

    test::FaultyFileSystem faulty;
    faulty.fail(test::FaultyFileSystem::Operation::walk, EACCES);
    // With walking made to fail with EACCES, scanning an existing folder still throws SyncError
    // rather than returning a tree.
    EXPECT_THROW(Scanner({}, faulty).scan(folder.path()), SyncError);
}

TEST(Scanner, TwoThreadsFindWhatOneFinds)
{
    test::TempFolder root;
    for (int folder = 0; folder < 30; ++folder) {
        // The 20 folders with folder % 3 != 0 put their files two levels deeper. File content is
        // folder index times 'x', so sizes run from 0 to 29.
        const std::string name = "f" + std::to_string(folder) + (folder % 3 ? "/deeper/still" : "");
        for (int file = 0; file < 12; ++file) root.write(name + "/file" + std::to_string(file), std::string(folder, 'x'));
    }
    root.makeFolder("build/out");
    root.write("build/out/skipped", "x");
    chmod((root / "f1/deeper").c_str(), 0);  // root still lists it; what counts is that both agree

    // The second argument is the cancel check, left empty; the third is the thread count.
    const ScanResult parallelScan = Scanner({"build"}).scan(root.path(), {}, 2);
    const ScanResult sequentialScan = Scanner({"build"}).scan(root.path(), {}, 1);
    const Tree& parallel = parallelScan.tree;
    const Tree& sequential = sequentialScan.tree;
    const std::vector<UnlistedFolder>& parallelUnlisted = parallelScan.unlisted;
    const std::vector<UnlistedFolder>& sequentialUnlisted = sequentialScan.unlisted;
    const TreeTotals& parallelTotals = parallelScan.totals;
    const TreeTotals& sequentialTotals = sequentialScan.totals;
    EXPECT_EQ(parallel, sequential);
    // 30 top folders, plus deeper and still in 20 of them (40), plus 30 × 12 files gives 430.
    // Everything under build is excluded.
    EXPECT_EQ(parallel.size(), 30u + 20u * 2u + 30u * 12u);
    EXPECT_EQ(parallelUnlisted.size(), sequentialUnlisted.size());
    // The totals counted on the way are those of the finished tree.
    EXPECT_EQ(parallelTotals, TreeTotals::of(parallel));
    EXPECT_EQ(sequentialTotals, TreeTotals::of(sequential));
}

TEST(Scanner, CancelStopsWithinOneItem)
{
    test::TempFolder root;
    for (int i = 0; i < 20; ++i) root.write("f" + std::to_string(i), "x");
    std::atomic<int> asked = 0;
    // The check turns true on its fourth call. A single folder is walked by one thread, so exactly
    // four calls are made: three that pass and the one that stops.
    EXPECT_THROW(Scanner().scan(root.path(), [&] { return ++asked > 3; }), CancelledError);
    EXPECT_EQ(asked, 4);  // one folder is walked by one thread

    // Across many folders both threads stop soon after the check turns.
    for (int i = 0; i < 40; ++i) root.write("d" + std::to_string(i) + "/sub/f", "x");
    asked = 0;
    EXPECT_THROW(Scanner().scan(root.path(), [&] { return ++asked > 30; }), CancelledError);
    // The check turns true on call 31. The bound leaves room for the few calls the other thread
    // may already be making.
    EXPECT_LE(asked, 33);
}

// Regression: a listing that failed partway (readdir giving EIO) read as the
// end of the folder, so mirror removed what the scan never saw.
TEST(Scanner, FolderWhoseListingFailsIsUnlistable)
{
    test::TempFolder root;
    root.write("Box/Broken/a.txt", "x");
    root.write("Box/Fine/b.txt", "x");
    test::FaultyFileSystem faulty;
    // Only Box/Broken's listing fails with EIO.
    faulty.fail(test::FaultyFileSystem::Operation::walk, EIO, "Box/Broken");
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const ScanResult scanned = Scanner({}, faulty).scan(root.path(), {}, threads);
        const Tree& tree = scanned.tree;
        const std::vector<UnlistedFolder>& unlisted = scanned.unlisted;
        const TreeTotals& totals = scanned.totals;
        // The folder is met twice, once listed and once as unlistable: it counts once.
        EXPECT_EQ(totals, TreeTotals::of(tree));
        // The folder whose listing failed stays in the tree, but a.txt inside it is absent.
        // Box/Fine is listed in full.
        EXPECT_EQ(kinds(tree), (std::map<std::string, bool>{{"Box", true}, {"Box/Broken", true}, {"Box/Fine", true}, {"Box/Fine/b.txt", false}}));
        // The unlisted entry names the side, the relative path and the system's message for EIO.
        EXPECT_EQ(unlisted, (std::vector<UnlistedFolder>{{Side::left, "Box/Broken", "Input/output error"}}));
    }
}

// Regression: an exception on a walking helper thread ended the process.
TEST(Scanner, ExceptionOnAWalkingThreadFailsTheScan)
{
    struct Throwing : test::FaultyFileSystem {
        FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) override
        {
            // Each of the twenty bad.txt files sits in its own folder, so with two threads a
            // walking helper thread meets one too.
            if (name == "bad.txt") throw std::runtime_error("cannot read bad.txt");
            return FaultyFileSystem::detailsAt(folder, name, info);
        }
    } disk;
    test::TempFolder root;
    for (int folder = 0; folder < 20; ++folder) root.write("f" + std::to_string(folder) + "/deeper/bad.txt", "x");
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        try {
            Scanner({}, disk).scan(root.path(), {}, threads);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The exception thrown on a walking thread reaches scan's caller with its message
            // unchanged.
            EXPECT_STREQ(error.what(), "cannot read bad.txt");
        }
    }
}

// Regression: under the C locale "?" matched one byte, so "caf?" did not
// exclude "café".
TEST(ScannerExclusion, PatternsMatchUtf8WhateverTheLocale)
{
    // The C locale is forced because, under it, a byte-wise matcher takes each byte of "é" for a
    // character.
    std::setlocale(LC_ALL, "C");
    struct Case {
        const char* pattern;
        const char* path;
        bool excluded;
    };
    const Case cases[] = {
        {"caf?", "café", true}, {"caf?", "cafés", false}, {"[é]t[é]", "été", true}, {"*?.txt", "ü.txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(PatternMatcher({c.pattern}).isExcluded(c.path), c.excluded) << c.pattern << " ~ " << c.path;
}
