// Damaged, truncated and newer "pairs.json" files.

#include <cerrno>
#include <gtest/gtest.h>

#include "PairStore.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

const std::string valid =
    R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"Photos","leftPath":"/a","rightPath":"/b",)"
    R"("mode":"twoWay","excludes":[".kolvar-*"],"useTrash":true,"watch":false,"schedule":3600,)"
    R"("lastSync":700000000.25,"history":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":700000000.25,)"
    R"("added":1,"updated":2,"removed":3,"conflicts":0,"failures":0,"bytes":42,"duration":1.5,"trigger":"Manual"}]}])";

}  // namespace

// Every damaged file loads no pair, is set aside byte for byte before the
// next write, and the store goes on working.
TEST(StoreSafety, DamagedFilesAreSetAsideWhole)
{
    std::vector<std::string> damaged{"", "\0\0\0", "{}", std::string(1'000'000, '['), valid + "x", "[{\"id\":\"\xff\"}]"};
    for (std::size_t length : {std::size_t{1}, std::size_t{40}, std::size_t{200}, valid.size() - 1}) damaged.push_back(valid.substr(0, length));
    for (const std::string& text : damaged) {
        SCOPED_TRACE(std::to_string(text.size()) + " bytes: " + text.substr(0, 40));
        test::TempFolder support;
        support.write("pairs.json", text);
        PairStore store(QString::fromStdString(support.path()));
        EXPECT_TRUE(store.load().empty());
        ASSERT_TRUE(store.setAsidePath());
        EXPECT_TRUE(store.save({SyncPair::make(QStringLiteral("/x"), QStringLiteral("/y"))}));
        EXPECT_EQ(support.read(store.setAsidePath()->mid(support.path().size() + 1).toStdString()), text);
        EXPECT_EQ(PairStore(QString::fromStdString(support.path())).load().size(), 1u);
    }
}

// A file written by a newer version, with keys this one does not know, loads.
TEST(StoreSafety, NewerFileWithExtraKeysLoads)
{
    std::string newer = valid;
    newer.insert(1 + newer.find('{'), R"("colour":"blue","rules":{"nested":[1,2,{"deep":null}]},)");
    newer.insert(newer.rfind("\"trigger\""), R"("host":"laptop",)");
    auto pairs = PairStore::decode(newer);
    ASSERT_TRUE(pairs);
    ASSERT_EQ(pairs->size(), 1u);
    EXPECT_EQ((*pairs)[0].history.size(), 1u);
}

// A running owner reads the file again when it changes: a hand edit that
// leaves it damaged is set aside byte for byte, and one that cannot be read
// at the moment (an I/O error) is no change, so nothing is set aside.
TEST(StoreSafety, RereadSetsAsideADamagedEditAndIgnoresAFailedRead)
{
    for (const std::string& text : {std::string("[{\"id\":"), std::string("{}"), valid.substr(0, valid.size() - 1)}) {
        SCOPED_TRACE(text.substr(0, 40));
        test::TempFolder support;
        test::FaultyFileSystem disk;
        PairStore store(QString::fromStdString(support.path()), disk);
        store.load();
        const std::vector<SyncPair> pairs{SyncPair::make(QStringLiteral("/x"), QStringLiteral("/y"))};
        ASSERT_TRUE(store.save(pairs));
        EXPECT_EQ(store.reread().change, PairStore::DiskChange::none);  // its own write

        support.write("pairs.json", text);
        disk.fail(test::FaultyFileSystem::Operation::readFile, EIO, "pairs.json", 1);
        EXPECT_EQ(store.reread().change, PairStore::DiskChange::none);
        EXPECT_EQ(support.read("pairs.json"), text);

        EXPECT_EQ(store.reread().change, PairStore::DiskChange::unreadable);
        ASSERT_TRUE(store.setAsidePath());
        EXPECT_EQ(support.read(store.setAsidePath()->mid(support.path().size() + 1).toStdString()), text);
        EXPECT_TRUE(store.save(pairs));
    }
}
