/*
 * Tests for the list model that shows sync pairs as rows. Each test builds an AppModel over a
 * fresh temporary support folder, wraps it in a PairRowModel, and drives it through newPair,
 * deletePair, movePair and the folder choosers, reading rows back by role name. Renames and
 * selection changes made directly on the AppModel are expected to reach the row model and its
 * selectionChanged signal. One test ends the first models and builds new ones on the same folder,
 * to check that row order survives a reload.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "ContentView/PairRowModel.h"
#include "Theme/DotTone.h"

using namespace kolvar;
using namespace kolvar::app;
using kolvar::app::DotTone;

namespace {

struct PairRowModelTest : ::testing::Test {
    // Each test gets its own empty folder, removed with the fixture, so no stored pairs carry over
    // between tests.
    QTemporaryDir folder;
    AppModel::Options options() const
    {
        // Pointing supportDir at the fixture folder lets two AppModels in one test share stored
        // state.
        AppModel::Options options;
        options.supportDir = folder.path();
        return options;
    }

    QVariant role(const PairRowModel& rows, int row, const char* name) const
    {
        // Looks the role up by its name in roleNames. A name that is not listed gets key 0 from
        // QHash::key, so a misspelt role reads role 0 instead of failing.
        return rows.data(rows.index(row, 0), rows.roleNames().key(name));
    }
    QStringList names(const PairRowModel& rows) const
    {
        QStringList names;
        // Collects the name role of every row in row order; the order tests compare these lists.
        for (int row = 0; row < rows.rowCount(); ++row) names << role(rows, row, "name").toString();
        return names;
    }
};

}  // namespace

TEST_F(PairRowModelTest, ANewPairIsListedSelectedAndAsksForFolders)
{
    AppModel model(options());
    PairRowModel rows(model);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_FALSE(rows.hasSelectedPair());
    EXPECT_FALSE(rows.canSyncAll());

    rows.newPair();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_TRUE(rows.hasSelectedPair());
    EXPECT_EQ(rows.selectedIndex(), 0);
    EXPECT_EQ(rows.selectedName(), "New pair");
    // A pair without folders reports the choose-folders status with the muted dot, and canSyncAll
    // stays false.
    EXPECT_EQ(role(rows, 0, "status").toString(), "Choose folders");
    EXPECT_EQ(role(rows, 0, "dotTone").toInt(), static_cast<int>(DotTone::muted));
    EXPECT_EQ(role(rows, 0, "modeSymbol").toString(), "square.on.square");
    EXPECT_FALSE(role(rows, 0, "hasLeft").toBool());
    EXPECT_FALSE(rows.canSyncAll());
}

TEST_F(PairRowModelTest, SyncAllIsEnabledOnceOnePairHasBothFolders)
{
    SyncPair bare = SyncPair::make(std::nullopt, std::nullopt);
    SyncPair onlyLeft = SyncPair::make(QString("/a"), std::nullopt);
    SyncPair both = SyncPair::make(QString("/a"), QString("/b"));
    EXPECT_FALSE(PairRowModel::canSyncAll({}));
    EXPECT_FALSE(PairRowModel::canSyncAll({bare, onlyLeft}));
    // One pair with both folders is enough, whatever the others lack; an empty list gives false.
    EXPECT_TRUE(PairRowModel::canSyncAll({bare, both, onlyLeft}));
}

TEST_F(PairRowModelTest, ADraggedRowLandsWhereItCoversHalfAFellow)
{
    struct Case {
        int from;
        double offset;
        int expected;
    };
    // Calls are dropRow(from, offset, rowHeight 40, rows 5). An offset of 20 moves row 0 to row 1
    // while 10 does not, and -21 moves row 2 up while -19 does not. 95 is two rows plus 15, so row
    // 0 lands at 2. Offsets past either end clamp to row 0 or row 4.
    const Case cases[] = {
        {0, 10, 0}, {0, 20, 1}, {0, 95, 2}, {4, -80, 2}, {4, -500, 0}, {1, 1000, 4}, {2, -19, 2}, {2, -21, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(PairRowModel::dropRow(c.from, c.offset, 40, 5), c.expected) << c.offset;
}

TEST_F(PairRowModelTest, DraggingTheLastPairFirstIsStoredAtOnce)
{
    QStringList order;
    {
        AppModel model(options());
        PairRowModel rows(model);
        for (const char* name : {"One", "Two", "Three"}) {
            rows.newPair();
            model.setName(rows.selection(), name);
        }
        // An offset of -80 is two 40-high rows up, taking the third row to the top.
        rows.movePair(2, rows.dropRow(2, -80, 40));
        order = names(rows);
    }
    EXPECT_EQ(order, QStringList({"Three", "One", "Two"}));

    AppModel reloaded(options());
    PairRowModel rows(reloaded);
    EXPECT_EQ(names(rows), order);
}

TEST_F(PairRowModelTest, DeletingTheSelectedPairSelectsTheFirstThenNone)
{
    AppModel model(options());
    PairRowModel rows(model);
    rows.newPair();
    const QString first = rows.selection();
    rows.newPair();
    QSignalSpy selection(&rows, &PairRowModel::selectionChanged);

    // Deleting the selected second pair hands the selection to the first remaining pair and emits
    // selectionChanged. Deleting the last one leaves no selection.
    rows.deletePair(rows.selection());
    EXPECT_EQ(rows.selection(), first);
    EXPECT_EQ(rows.selectedIndex(), 0);
    EXPECT_FALSE(selection.isEmpty());

    rows.deletePair(first);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_FALSE(rows.hasSelectedPair());
}

TEST_F(PairRowModelTest, ChosenFoldersBecomeThePairsPaths)
{
    AppModel model(options());
    PairRowModel rows(model);
    rows.newPair();
    const QString id = rows.selection();

    rows.chooseSource(id, QUrl::fromLocalFile(folder.filePath("Photos")));
    // A URL that is not a local file leaves the destination unset, so the right path reads empty
    // and Sync All stays off.
    rows.chooseDestination(id, QUrl("https://example.org/Photos"));  // not a folder on this machine
    EXPECT_EQ(rows.selectedLeftPath(), folder.filePath("Photos"));
    EXPECT_EQ(rows.selectedRightPath(), "");
    EXPECT_EQ(role(rows, 0, "hasLeft").toBool(), true);
    EXPECT_FALSE(rows.canSyncAll());

    rows.chooseDestination(id, QUrl::fromLocalFile(folder.filePath("Backup")));
    EXPECT_EQ(rows.selectedRightPath(), folder.filePath("Backup"));
    EXPECT_TRUE(rows.canSyncAll());
}

TEST_F(PairRowModelTest, TheWindowIsTitledAfterTheSelectedPair)
{
    AppModel model(options());
    PairRowModel rows(model);
    EXPECT_EQ(rows.windowTitle(), "Kolvar");
    // A pair added directly through the AppModel is also selected, as the title shows.
    const QString id = rows.appModel()->newPair();
    EXPECT_EQ(rows.windowTitle(), "New pair");

    QSignalSpy changed(&rows, &PairRowModel::selectionChanged);
    model.setName(id, "Holiday photos");
    EXPECT_EQ(rows.windowTitle(), "Holiday photos");
    EXPECT_GE(changed.count(), 1);  // a rename retitles the window
    model.setName(id, "  ");  // refused: a pair keeps a name
    EXPECT_EQ(rows.windowTitle(), "Holiday photos");
    // With no selection the title falls back to the application name.
    model.setSelection(std::nullopt);
    EXPECT_EQ(rows.windowTitle(), "Kolvar");
}
