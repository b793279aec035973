// The pair screen over a real model and real folders: its edits, the sync
// rule, the drop on a tile, the lists it hands to the views, and the view
// itself built in each state.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ContentView/PairRowModel.h"
#include "PairView/ChangeListModel.h"
#include "PairView/FlowLayoutRules.h"
#include "PairView/HistoryListModel.h"
#include "PairView/PairScreen.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

void writeFile(const QString& path, int size = 10)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'k'));
}

QString textOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

struct PairScreenTest : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;

    void SetUp() override
    {
        AppModel::Options options;
        options.supportDir = folder.filePath("support");
        model = std::make_unique<AppModel>(options);
        PairScreen::setModel(model.get());
    }
    void TearDown() override { PairScreen::setModel(nullptr); }

    QString path(const QString& name) const { return folder.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // A mirror pair whose destination holds three items the source lacks,
    // compared once.
    QUuid pairWithRemovals()
    {
        writeFile(path("Source/keep.txt"));
        for (const char* name : {"old1.txt", "old2.txt", "old3.txt"}) writeFile(path("Backup/") + name);
        const QUuid id = model->addPair(path("Source"), path("Backup"));
        settle(id);
        EXPECT_TRUE(model->preview(id));
        settle(id);
        return id;
    }
    void settle(const QUuid& id)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->state(id).isBusy(); }));
        QCoreApplication::processEvents();  // the screen reads the state on the next turn
    }
};

}  // namespace

TEST_F(PairScreenTest, ChoosingASourceNamesANewPairAfterIt)
{
    QDir().mkpath(path("Photos"));
    QDir().mkpath(path("Backup"));
    const QUuid id = model->addPair();
    PairScreen screen;
    screen.setPairId(textOf(id));
    ASSERT_TRUE(screen.exists());
    EXPECT_EQ(screen.name(), "New pair");
    EXPECT_FALSE(screen.canCompare());

    screen.chooseRight(url("Backup"));
    EXPECT_EQ(screen.name(), "New pair");  // the destination never renames
    screen.chooseLeft(url("Photos"));
    EXPECT_EQ(screen.name(), "Photos");
    EXPECT_EQ(screen.leftPath(), path("Photos"));
    EXPECT_TRUE(screen.canCompare());

    screen.setName("Holiday");
    QDir().mkpath(path("Pictures"));
    screen.chooseLeft(url("Pictures"));
    EXPECT_EQ(screen.name(), "Holiday");  // any other name stays
    settle(id);
}

TEST_F(PairScreenTest, ADropOnATileTakesOnlyAFolder)
{
    QDir().mkpath(path("Music"));
    writeFile(path("song.mp3"));
    const QUuid id = model->addPair();
    PairScreen screen;
    screen.setPairId(textOf(id));

    EXPECT_FALSE(screen.dropOnRight({url("song.mp3")}));
    EXPECT_EQ(screen.rightPath(), "");
    EXPECT_TRUE(screen.dropOnRight({url("Music"), url("song.mp3")}));
    EXPECT_EQ(screen.rightPath(), path("Music"));
    EXPECT_EQ(screen.name(), "New pair");
}

TEST_F(PairScreenTest, SyncNowAsksBeforeMovingItemsToTheTrashAndOtherwiseSyncs)
{
    const QUuid id = pairWithRemovals();
    PairScreen screen;
    screen.setPairId(textOf(id));
    ASSERT_EQ(screen.content(), PairScreen::Plan);
    EXPECT_EQ(screen.confirmationTitle(), "Move 3 items to the Trash?");

    EXPECT_TRUE(screen.requestSync());  // asks; nothing starts
    EXPECT_FALSE(model->state(id).isBusy());

    screen.setUseTrash(false);
    QSignalSpy finished(model.get(), &AppModel::syncFinished);
    EXPECT_FALSE(screen.requestSync());  // deletes outright: no question
    EXPECT_TRUE(model->state(id).isBusy());
    EXPECT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.busy(); }));  // the screen catches up
    EXPECT_TRUE(screen.showsHistory());
    EXPECT_EQ(screen.history()->rowCount(), 1);
    EXPECT_EQ(screen.content(), PairScreen::Even);
}

TEST_F(PairScreenTest, ConfirmedSyncRunsManually)
{
    const QUuid id = pairWithRemovals();
    PairScreen screen;
    screen.setPairId(textOf(id));
    QSignalSpy finished(model.get(), &AppModel::syncFinished);
    screen.confirmSync();
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(finished.first().first().value<SyncResult>().trigger, "Manual");
}

TEST_F(PairScreenTest, PatternsAreAddedTrimmedOnceAndRemovedWithEveryCopy)
{
    const QUuid id = model->addPair();
    model->update(id, [](SyncPair& pair) { pair.excludes = {"a", "*.tmp", "a"}; });
    PairScreen screen;
    screen.setPairId(textOf(id));
    QSignalSpy excludesChanged(&screen, &PairScreen::excludesChanged);

    EXPECT_TRUE(screen.addPattern("  build/\t"));
    EXPECT_FALSE(screen.addPattern("   "));
    EXPECT_FALSE(screen.addPattern("*.tmp"));
    screen.removePattern("a");
    EXPECT_EQ(screen.excludes(), (QStringList{"*.tmp", "build/"}));
    EXPECT_EQ(excludesChanged.count(), 2);
    screen.setWatch(true);  // another edit: the chips stay as they are
    EXPECT_EQ(excludesChanged.count(), 2);
}

TEST_F(PairScreenTest, AScreenOfNoPairShowsNothingAndCallsNothing)
{
    PairScreen screen;
    screen.setPairId(textOf(QUuid::createUuid()));
    EXPECT_FALSE(screen.exists());
    EXPECT_FALSE(screen.requestSync());
    screen.chooseLeft(url("anything"));
    EXPECT_EQ(model->pairCount(), 0);
}

TEST(ChangeListModelTest, AHugePlanNeverBuildsMoreRowsThanTheCardShows)
{
    SyncPlan plan;
    for (int i = 0; i < 100'000; ++i) {
        plan.changes.push_back(Change{Change::Kind::add, "file" + std::to_string(i), Side::right, false, 10});
    }
    ChangeListModel rows;
    rows.setPlan(&plan, SyncMode::mirror, false);
    EXPECT_EQ(rows.rowCount(), 8);

    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.setShowAll(true);
    EXPECT_EQ(rows.rowCount(), 2000);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 8);
    EXPECT_EQ(inserted.first().at(2).toInt(), 1999);

    // The same plan again (a progress report, say) keeps the rows.
    rows.setPlan(&plan, SyncMode::mirror, true);
    EXPECT_EQ(reset.count(), 0);
    rows.setShowAll(false);
    EXPECT_EQ(rows.rowCount(), 8);

    const QModelIndex first = rows.index(0);
    EXPECT_EQ(rows.data(first, ChangeListModel::PathRole).toString(), "file0");
    EXPECT_EQ(rows.data(first, ChangeListModel::SizeRole).toString(), "10 bytes");
    EXPECT_EQ(rows.data(first, ChangeListModel::ArrowRole).toString(), "");
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    rows.setPlan(&plan, SyncMode::twoWay, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.data(first, ChangeListModel::ArrowRole).toString(), "arrow.right");

    SyncPlan small;
    small.changes.push_back(Change{Change::Kind::remove, "gone", Side::right, true, 0});
    rows.setPlan(&small, SyncMode::mirror, false);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows.rowCount(), 1);
    rows.setPlan(nullptr, SyncMode::mirror, false);
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST(HistoryListModelTest, ShowsTheFirstSixRecords)
{
    std::vector<RunRecord> history(10);
    for (int i = 0; i < 10; ++i) history[static_cast<std::size_t>(i)].added = i + 1;
    HistoryListModel rows;
    rows.setHistory(history);
    ASSERT_EQ(rows.rowCount(), 6);
    EXPECT_EQ(rows.data(rows.index(0), HistoryListModel::SummaryRole).toString(), "1 added");
    EXPECT_EQ(rows.data(rows.index(5), HistoryListModel::SummaryRole).toString(), "6 added");

    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    history[8].added = 99;  // beyond the shown rows
    rows.setHistory(history);
    EXPECT_EQ(reset.count(), 0);
}

TEST(FlowLayoutRulesTest, RowsWrapWhenAChildWouldPassTheWidth)
{
    const auto widths = [](std::vector<double> list) {
        std::vector<QSizeF> sizes;
        for (double w : list) sizes.emplace_back(w, 20);
        return sizes;
    };
    auto rows = FlowLayoutRules::arrange(widths({40, 40, 30}), 6, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].items, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(rows[0].width, 86);
    EXPECT_DOUBLE_EQ(rows[1].y, 26);

    EXPECT_EQ(FlowLayoutRules::arrange(widths({40, 40}), 6, 86).size(), 1u);  // 86 is not more than 86
    EXPECT_EQ(FlowLayoutRules::size(widths({40, 40, 30}), 6, std::nullopt), QSizeF(122, 20));
    EXPECT_EQ(FlowLayoutRules::size({}, 6, 100), QSizeF(100, 0));
    EXPECT_EQ(FlowLayoutRules::size({}, 6, std::nullopt), QSizeF(0, 0));

    // A child wider than the width keeps a row of its own.
    rows = FlowLayoutRules::arrange(widths({30, 150, 30}), 6, 100);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].items, (std::vector<int>{1}));
}

TEST(FlowLayoutRulesTest, ChildrenAreCentredOnTheTallestOfTheirRow)
{
    const std::vector<QSizeF> sizes{{40, 20}, {40, 30}, {30, 10}};
    const auto corners = FlowLayoutRules::place(sizes, 6, 100);
    EXPECT_EQ(corners[0], QPointF(0, 5));
    EXPECT_EQ(corners[1], QPointF(46, 0));
    EXPECT_EQ(corners[2], QPointF(0, 36));
}

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
}

}  // namespace

// The screen builds without a QML warning for a pair with no folders, with
// a plan and a history, and with an error, and it binds the plan's rows.
TEST_F(PairScreenTest, TheViewBuildsInEachState)
{
    const QUuid removals = pairWithRemovals();
    model->update(removals, [](SyncPair& pair) { pair.history.push_back(RunRecord{QUuid::createUuid(), 0, 3}); });
    const QUuid empty = model->addPair();
    const QUuid missing = model->addPair(path("gone"), path("Backup"));
    model->preview(missing);
    settle(missing);

    PairRowModel rows(*model);
    PairRowModel::setShared(&rows);
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const QUuid& id : {removals, empty, missing}) {
        warnings.clear();
        QQmlComponent component(&engine, QUrl("qrc:/Kolvar/PairView.qml"));
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"pairId", textOf(id)}}));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(view.get());
        item->setSize({900, 1200});
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    }
    qInstallMessageHandler(previous);
    PairRowModel::setShared(nullptr);
}

// "Sync Now" in the view asks before moving items to the Trash and starts
// nothing; "Sync" in the alert then starts the manual sync.
TEST_F(PairScreenTest, TheViewAsksBeforeMovingItemsToTheTrash)
{
    const QUuid id = pairWithRemovals();
    PairRowModel rows(*model);
    PairRowModel::setShared(&rows);
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QQuickWindow window;
    QQmlComponent component(&engine, QUrl("qrc:/Kolvar/PairView.qml"));
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"pairId", textOf(id)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(view.get());
    item->setParentItem(window.contentItem());
    item->setSize({900, 1000});
    QCoreApplication::processEvents();

    QMetaObject::invokeMethod(view.get(), "syncNow");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("confirmRemovals").toBool(); }));
    EXPECT_FALSE(model->state(id).isBusy());

    QSignalSpy finished(model.get(), &AppModel::syncFinished);
    QObject* dialog = nullptr;  // the alert, which answers "Sync" with syncConfirmed()
    for (QObject* child : view->children()) {
        if (child->metaObject()->indexOfSignal("syncConfirmed()") >= 0) dialog = child;
    }
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog, "syncConfirmed");
    EXPECT_TRUE(finished.wait(10'000));
    PairRowModel::setShared(nullptr);
}
