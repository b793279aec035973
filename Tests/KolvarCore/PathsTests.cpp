/*
 * Tests the string helpers for paths: joining, last component, parent, depth, lexical
 * standardizing, link resolution that keeps a missing tail, UTF-8 checking, and containment by
 * whole components.
 */
#include <gtest/gtest.h>

#include "FileSystem/Paths.h"
#include "Support/TempFolder.h"

using namespace kolvar;

TEST(Paths, JoinSplitDepth)
{
    EXPECT_EQ(paths::join("/a", "b/c"), "/a/b/c");
    EXPECT_EQ(paths::join("/a/", "b"), "/a/b");
    EXPECT_EQ(paths::join("/a", ""), "/a");
    EXPECT_EQ(paths::lastComponent("Docs/a.txt"), "a.txt");
    EXPECT_EQ(paths::lastComponent("a.txt"), "a.txt");
    EXPECT_EQ(paths::parent("Docs/sub/a.txt"), "Docs/sub");
    EXPECT_EQ(paths::parent("a.txt"), "");
    EXPECT_EQ(paths::depth("a/b/c"), 3);
    // Empty components from leading, doubled or trailing slashes are not counted.
    EXPECT_EQ(paths::depth("/a//b/"), 2);
}

TEST(Paths, Standardize)
{
    EXPECT_EQ(paths::standardize("/a/./b/../c//d/"), "/a/c/d");
    // Going up from the root stays at the root.
    EXPECT_EQ(paths::standardize("/.."), "/");
}

TEST(Paths, ResolveFollowsLinksAndKeepsMissingTail)
{
    test::TempFolder folder;
    folder.makeFolder("real/sub");
    folder.link("alias", folder / "real");
    // alias links to real, so resolving through it yields the real path. Components that do not
    // exist are appended unchanged after the resolved part.
    EXPECT_EQ(paths::resolve(folder / "alias/sub"), folder / "real/sub");
    EXPECT_EQ(paths::resolve(folder / "alias/missing/x"), folder / "real/missing/x");
}

TEST(Paths, Utf8Validity)
{
    EXPECT_TRUE(paths::isValidUtf8("résumé данные 写真"));
    EXPECT_FALSE(paths::isValidUtf8("caf\xe9"));
    EXPECT_FALSE(paths::isValidUtf8("\xc0\xaf"));          // overlong "/"
    EXPECT_FALSE(paths::isValidUtf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(paths::isValidUtf8("\xe2\x82"));          // cut short
}

TEST(Paths, AtOrBelowByWholeComponents)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a", true},  {"/a", "/a", true},   {"/a", "/a/", true},  {"/a/bc", "/a/b", false},
        {"/ab", "/a", false},  {"/a", "/a/b", false}, {"/etc", "/", true}, {"/", "/", true},
    };
    // Containment compares whole components: /a/bc is not under /a/b though it starts with it as
    // text. A trailing slash on the folder is ignored, and / holds everything.
    for (const Case& c : cases) EXPECT_EQ(paths::isAtOrBelow(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
