// The pair screen over a real model and real folders: its edits, the sync
// rule, the drop on a tile, the lists it hands to the views, and the view
// itself built in each state.
#include <gtest/gtest.h>

#include <QDateTime>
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
#include "Theme/Clock.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// Makes the parent folders first because opening a file for writing does not create missing
// folders, then fills the file with size bytes of 'k'. With the default size of 10, three files
// make the 30 bytes that the trash question counts. A failed open ends only this helper, not the
// calling test.
void writeFile(const QString& path, int size = 10)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'k'));
}

// Tests pass ids to the screen and to the model's text-keyed calls in this form: upper case,
// without braces.
QString textOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Each test gets its own temporary folder and a fresh model. The model is declared after the
// folder, so it is destroyed before the folder is deleted.
struct PairScreenTest : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;

    void SetUp() override
    {
        AppModel::Options options;
        // Keeps the model's support files inside the temporary folder, so saved state does not
        // carry over from one test to the next.
        options.supportDir = folder.filePath("support");
        model = std::make_unique<AppModel>(options);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // A mirror pair whose destination holds three items the source lacks,
    // compared once.
    QUuid pairWithRemovals()
    {
        writeFile(path("Source/keep.txt"));
        // Each of the three backup files is 10 bytes, so the plan removes 3 items of 30 bytes in
        // all.
        for (const char* name : {"old1.txt", "old2.txt", "old3.txt"}) writeFile(path("Backup/") + name);
        const QUuid id = model->addPair(path("Source"), path("Backup"));
        // The first settle waits for any work started by adding the pair. The preview must then
        // finish before the plan can be read.
        settle(id);
        EXPECT_TRUE(model->preview(id));
        settle(id);
        return id;
    }
    void settle(const QUuid& id)
    {
        // Polls while processing events. It fails the expectation on timeout but lets the test go
        // on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->state(id).isBusy(); }));
        QCoreApplication::processEvents();  // the screen reads the state on the next turn
    }
};

// The pair's view as the app loads it, in a window of its own, over the
// shared list of pairs.
struct LoadedView {
    // Members are destroyed in reverse order, so the view goes before the engine and the row list
    // it reads.
    PairRowModel rows;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    LoadedView(AppModel& model, const QString& pairId) : rows(model)
    {
        // Points the QML at this list of rows. Callers set the shared pointer back to null before
        // this object dies.
        PairRowModel::setShared(&rows);
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine, QUrl("qrc:/Kolvar/PairView.qml"));
        // The pair id is passed as an initial property, so it is already set when the view's
        // bindings are first evaluated.
        view.reset(component.createWithInitialProperties({{"pairId", pairId}}));
        // On failure, the component's errors are kept and view stays null, so a test can assert on
        // view and print error.
        if (!view) {
            error = component.errorString();
            return;
        }
        // Places the item in a window's scene as the app does. The window itself is never shown.
        qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    }
};

}  // namespace

TEST_F(PairScreenTest, OnlyANewPairTakesTheNameOfItsSource)
{
    QDir().mkpath(path("Photos"));
    QDir().mkpath(path("Backup"));
    // A pair made with no folders: it keeps the default name and cannot be compared.
    const QUuid id = model->addPair();
    PairScreen screen;
    screen.setModel(model.get());
    screen.setPairId(textOf(id));
    ASSERT_TRUE(screen.exists());
    EXPECT_EQ(screen.header().name, "New pair");
    EXPECT_FALSE(screen.header().canCompare);
    // While the name is still the default, a source path gives the last part of its folder path as
    // the suggested name.
    EXPECT_EQ(screen.nameForSource(path("Photos")), "Photos");

    // The screen follows edits made through the model.
    model->setLeftPath(textOf(id), path("Photos"));
    // Setting both folders is what turns canCompare on.
    model->setRightPath(textOf(id), path("Backup"));
    model->setName(textOf(id), "Holiday");
    EXPECT_EQ(screen.header().name, "Holiday");
    EXPECT_TRUE(screen.header().canCompare);
    EXPECT_EQ(screen.bridge().leftName, "Photos");
    EXPECT_EQ(screen.bridge().rightPath, path("Backup"));
    // Once the pair has a name of its own, no source path suggests a new one.
    EXPECT_EQ(screen.nameForSource(path("Pictures")), "");  // any other name stays
    // Waits out any work the edits started before the fixture is torn down.
    settle(id);
}

TEST_F(PairScreenTest, OnlyALocalFolderIsChosenOrTakenFromADrop)
{
    QDir().mkpath(path("Music"));
    writeFile(path("song.mp3"));
    const struct {
        QUrl url;
        QString chosen;
    } choices[] = {
        {url("Music"), path("Music")},
        {QUrl::fromLocalFile(path("Music") + "/"), path("Music")},
        {QUrl::fromLocalFile("/"), "/"},
        {QUrl("https://example.org/Music"), ""},
    };
    for (const auto& choice : choices) {
        // Prints the url on failure, so the failing case can be told apart.
        EXPECT_EQ(PairScreen::chosenFolder(choice.url), choice.chosen) << choice.url.toString().toStdString();
    }

    // A file alone, or an empty drop, yields no folder. With a folder and a file, the folder is
    // taken.
    EXPECT_EQ(PairScreen::droppedFolder({url("song.mp3")}), "");
    EXPECT_EQ(PairScreen::droppedFolder({}), "");
    EXPECT_EQ(PairScreen::droppedFolder({url("Music"), url("song.mp3")}), path("Music"));
}

TEST_F(PairScreenTest, SyncNowAsksBeforeMovingItemsToTheTrashOnly)
{
    const QUuid id = pairWithRemovals();
    PairScreen screen;
    screen.setModel(model.get());
    screen.setPairId(textOf(id));
    ASSERT_TRUE(screen.changesCard().showsPlan);
    EXPECT_TRUE(screen.header().needsConfirmation);
    // The three backup files at 10 bytes each give the 30 bytes in the title.
    EXPECT_EQ(screen.header().confirmationTitle, "Move 3 items (30 bytes) to the Trash?");
    // Moving only three loose files to the Trash asks without a warning. Compare the backup of
    // folders further down, where warns is true.
    EXPECT_FALSE(screen.header().confirmationWarns);

    model->setUseTrash(textOf(id), false);  // deletes outright: no question
    EXPECT_FALSE(screen.header().needsConfirmation);
    EXPECT_TRUE(screen.header().canSync);
    // The spy is made before the sync starts, so the finish signal cannot be missed.
    QSignalSpy finished(model.get(), &AppModel::syncFinished);
    model->sync(textOf(id), screen.manualTrigger());
    EXPECT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.header().busy; }));  // the screen catches up
    EXPECT_TRUE(screen.header().showsHistory);
    // The finished sync adds one record, and the card turns from the plan to the even state.
    EXPECT_EQ(screen.history()->rowCount(), 1);
    EXPECT_TRUE(screen.changesCard().showsEven);
    EXPECT_FALSE(screen.changesCard().showsPlan);
}

TEST_F(PairScreenTest, PatternsAreAddedTrimmedOnceAndTheChipsRebuiltOnlyWhenTheyChange)
{
    const QUuid id = model->addPair();
    model->update(id, [](SyncPair& pair) { pair.excludes = {"a", "*.tmp", "a"}; });
    PairScreen screen;
    screen.setModel(model.get());
    screen.setPairId(textOf(id));
    // The spy starts after the pair id is set, so the screen's first load of the chips is not
    // counted.
    QSignalSpy excludesChanged(&screen, &PairScreen::excludesChanged);

    const struct {
        QString text;
        bool adds;
    } texts[] = {{"  build/\t", true}, {"   ", false}, {"*.tmp", false}, {"*.TMP", true}, {"", false}};
    for (const auto& text : texts) EXPECT_EQ(screen.addsPattern(text.text), text.adds) << text.text.toStdString();

    model->addExclude(textOf(id), "  build/\t");
    model->removeExclude(textOf(id), "a");
    // The stored pattern is the trimmed "build/", and no "a" remains, though it was seeded twice.
    EXPECT_EQ(screen.excludes(), (QStringList{"*.tmp", "build/"}));
    // One signal for each of the two exclude edits.
    EXPECT_EQ(excludesChanged.count(), 2);
    model->setWatch(textOf(id), true);  // another edit: the chips stay as they are
    EXPECT_EQ(excludesChanged.count(), 2);
    EXPECT_TRUE(screen.options().watch);
}

TEST_F(PairScreenTest, AScreenOfNoPairOrNoModelShowsNothing)
{
    const QUuid id = model->addPair();
    PairScreen unknown;
    unknown.setModel(model.get());
    unknown.setPairId(textOf(QUuid::createUuid()));
    EXPECT_FALSE(unknown.exists());
    EXPECT_FALSE(unknown.header().canSync);
    EXPECT_EQ(unknown.nameForSource(path("Photos")), "");
    EXPECT_FALSE(unknown.addsPattern("new"));

    PairScreen unplugged;
    unplugged.setPairId(textOf(id));
    EXPECT_FALSE(unplugged.exists());
    unplugged.setModel(model.get());
    EXPECT_TRUE(unplugged.exists());
}

TEST(ChangeListModelTest, AHugePlanNeverBuildsMoreRowsThanTheCardShows)
{
    SyncPlan plan;
    // 100,000 one-file adds on the right side, each 10 bytes.
    for (int i = 0; i < 100'000; ++i) {
        plan.changes.push_back(Change{Change::Kind::add, "file" + std::to_string(i), Side::right, false, 10});
    }
    ChangeListModel rows;
    rows.setPlan(&plan, SyncMode::mirror, false);
    // Collapsed, the card shows 8 rows however long the plan is.
    EXPECT_EQ(rows.rowCount(), 8);

    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.setShowAll(true);
    // Expanding stops at 2,000 rows, not 100,000.
    EXPECT_EQ(rows.rowCount(), 2000);
    ASSERT_EQ(inserted.count(), 1);
    // Expanding appends rows 8 through 1999, that is 1,992 rows, with a single insert rather than
    // a reset.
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
    // In mirror mode the row has no arrow. Switching the same plan to two-way updates the shown
    // rows with one dataChanged instead of a reset.
    EXPECT_EQ(rows.data(first, ChangeListModel::ArrowRole).toString(), "");
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    rows.setPlan(&plan, SyncMode::twoWay, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.data(first, ChangeListModel::ArrowRole).toString(), "arrow.right");

    SyncPlan small;
    small.changes.push_back(Change{Change::Kind::remove, "gone", Side::right, true, 0});
    // A different plan does reset the list.
    rows.setPlan(&small, SyncMode::mirror, false);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows.rowCount(), 1);
    // A null plan leaves no rows.
    rows.setPlan(nullptr, SyncMode::mirror, false);
    EXPECT_EQ(rows.rowCount(), 0);
}

// Items a drive cannot hold follow the changes, one row each with why, and
// are counted apart from them.
TEST(ChangeListModelTest, ItemsADriveCannotHoldFollowTheChanges)
{
    SyncPlan plan;
    for (int i = 0; i < 10; ++i) plan.changes.push_back(Change{Change::Kind::add, "file" + std::to_string(i), Side::right, false, 10});
    plan.unstorable.push_back({Side::right, "a:b.txt", FileSystemKind::exfat, UnstorableReason::reservedCharacter, ":"});
    plan.unstorable.push_back({Side::right, "Docs/name.txt", FileSystemKind::exfat, UnstorableReason::caseTwin, "Name.txt"});
    ChangeListModel rows;
    rows.setPlan(&plan, SyncMode::mirror, false);
    // The 8 shown changes come first, then both left-out items. The left-out rows are not held to
    // the 8-row limit.
    ASSERT_EQ(rows.rowCount(), 8 + 2);
    const QModelIndex leftOut = rows.index(8);
    // The row names the file system and the offending character.
    EXPECT_EQ(rows.data(leftOut, ChangeListModel::PathRole).toString(), QString::fromUtf8("a:b.txt — can't be stored on exFAT: ':'"));
    EXPECT_EQ(rows.data(leftOut, ChangeListModel::SizeRole).toString(), "left out");
    EXPECT_EQ(rows.data(rows.index(9), ChangeListModel::PathRole).toString(),
              QString::fromUtf8("Docs/name.txt — can't be stored on exFAT: differs only in case from “Name.txt”"));
    EXPECT_EQ(rows.data(rows.index(7), ChangeListModel::PathRole).toString(), "file7");

    rows.setShowAll(true);
    EXPECT_EQ(rows.rowCount(), 10 + 2);
    // Expanded, all 10 changes come first, so the left-out rows start at index 10.
    EXPECT_EQ(rows.data(rows.index(10), ChangeListModel::SizeRole).toString(), "left out");
    rows.setShowAll(false);
    EXPECT_EQ(rows.rowCount(), 8 + 2);
}

TEST(HistoryListModelTest, ShowsTheFirstSixRecords)
{
    std::vector<RunRecord> history(10);
    // Records carry 1 to 10 added files in order, so a row's summary shows which record it came
    // from.
    for (int i = 0; i < 10; ++i) history[static_cast<std::size_t>(i)].added = i + 1;
    HistoryListModel rows;
    rows.setHistory(history);
    ASSERT_EQ(rows.rowCount(), 6);
    EXPECT_EQ(rows.data(rows.index(0), HistoryListModel::SummaryRole).toString(), "1 added");
    // Rows follow the vector's order, and records 7 to 10 are not shown.
    EXPECT_EQ(rows.data(rows.index(5), HistoryListModel::SummaryRole).toString(), "6 added");

    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    history[8].added = 99;  // beyond the shown rows
    rows.setHistory(history);
    // A change only in a record that is not shown leaves the six rows alone.
    EXPECT_EQ(reset.count(), 0);
}

TEST(FlowLayoutRulesTest, RowsWrapWhenAChildWouldPassTheWidth)
{
    const auto widths = [](std::vector<double> list) {
        std::vector<QSizeF> sizes;
        for (double w : list) sizes.emplace_back(w, 20);
        return sizes;
    };
    // With widths 40, 40 and 30, spacing 6 and width 100: 40 + 6 + 40 = 86 fits, but adding 6 + 30
    // makes 122, which wraps. The second row starts at the first row's height 20 plus spacing 6,
    // which is 26.
    auto rows = FlowLayoutRules::arrange(widths({40, 40, 30}), 6, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].items, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(rows[0].width, 86);
    EXPECT_DOUBLE_EQ(rows[1].y, 26);

    EXPECT_EQ(FlowLayoutRules::arrange(widths({40, 40}), 6, 86).size(), 1u);  // 86 is not more than 86
    // With no width given, everything stays on one row: 40 + 6 + 40 + 6 + 30 = 122 wide, and as
    // tall as its tallest child, 20.
    EXPECT_EQ(FlowLayoutRules::size(widths({40, 40, 30}), 6, std::nullopt), QSizeF(122, 20));
    // With no children, the size is the given width, or zero without one, and the height is 0.
    EXPECT_EQ(FlowLayoutRules::size({}, 6, 100), QSizeF(100, 0));
    EXPECT_EQ(FlowLayoutRules::size({}, 6, std::nullopt), QSizeF(0, 0));

    // A child wider than the width keeps a row of its own.
    rows = FlowLayoutRules::arrange(widths({30, 150, 30}), 6, 100);
    // Traced: 30 + 6 + 150 passes 100, so 150 wraps and sits alone though it is too wide, and then
    // the last 30 wraps after it.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].items, (std::vector<int>{1}));
}

TEST(FlowLayoutRulesTest, ChildrenAreCentredOnTheTallestOfTheirRow)
{
    const std::vector<QSizeF> sizes{{40, 20}, {40, 30}, {30, 10}};
    const auto corners = FlowLayoutRules::place(sizes, 6, 100);
    // The first row holds the 20- and 30-high children (86 fits in 100), so the 20-high one is
    // moved down by (30 - 20) / 2 = 5. The third child wraps to 30 + 6 = 36, and as the only one
    // in its row it is not moved.
    EXPECT_EQ(corners[0], QPointF(0, 5));
    EXPECT_EQ(corners[1], QPointF(46, 0));
    EXPECT_EQ(corners[2], QPointF(0, 36));
}

namespace {

// Kept at file scope because a Qt message handler is a plain function with no context to carry a
// list.
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are ignored. Warnings, critical and fatal messages are all
    // collected.
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
}

}  // namespace

// The screen builds without a QML warning for a pair with no folders, with
// a plan and a history, and with an error, and it binds the plan's rows.
// Regression: the sidebar said "synced 45 seconds ago" beside the header's
// "Last synced just now", each aged by a timer of its own. Both read the
// one clock.
TEST_F(PairScreenTest, TheSidebarAndTheHeaderAgeTheLastSyncByOneClock)
{
    const double lastSync = QDateTime::currentSecsSinceEpoch() - 7200;
    const QUuid id = model->addPair(path("Source"), path("Backup"));
    model->update(id, [&](SyncPair& pair) { pair.lastSync = lastSync; });
    // The shared clock is set to 50 seconds after the last sync, so both texts read this time and
    // not the real one, two hours later.
    Clock::shared().setNow(lastSync + 50);
    PairRowModel rows(*model);
    PairScreen screen;
    screen.setModel(model.get());
    screen.setPairId(textOf(id));
    EXPECT_EQ(rows.data(rows.index(0, 0), PairListModel::StatusRole).toString(), "Even \u00B7 synced 50 seconds ago");
    EXPECT_TRUE(screen.header().subtitle.startsWith("Last synced 50 seconds ago")) << screen.header().subtitle.toStdString();

    // A tick moves both.
    QSignalSpy headers(&screen, &PairScreen::headerChanged);
    // 3,600 seconds later both texts show 1 hour, and the header reports exactly one change.
    Clock::shared().setNow(lastSync + 3600);
    EXPECT_EQ(rows.data(rows.index(0, 0), PairListModel::StatusRole).toString(), "Even \u00B7 synced 1 hour ago");
    EXPECT_TRUE(screen.header().subtitle.startsWith("Last synced 1 hour ago")) << screen.header().subtitle.toStdString();
    EXPECT_EQ(headers.count(), 1);
    Clock::shared().tick();
}

// A focused control below or above the fold scrolls into view with a margin,
// by the least scroll; one in view moves nothing.
TEST(PairScreenScrollTest, AFocusedControlScrollsIntoView)
{
    struct Case {
        const char* what;
        double top, bottom, contentY;
        double expected;
    };
    // A view 500 high over content 2,000 high, with a margin of 16.
    const Case cases[] = {
        {"in view", 100, 140, 0, 0},
        {"below the fold", 600, 640, 0, 156},
        {"just inside the margin below", 460, 484, 0, 0},
        {"above, scrolled past", 100, 140, 300, 84},
        {"taller than the view shows its top", 600, 1300, 0, 584},
        {"near the end stays within the content", 1950, 1990, 0, 1500},
        {"near the start", 4, 30, 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PairScreen::contentYToShow(c.top, c.bottom, c.contentY, 500, 2000, 16), c.expected) << c.what;
}

TEST_F(PairScreenTest, TheViewBuildsInEachState)
{
    const QUuid removals = pairWithRemovals();
    // Adds a run record, so this pair's view also has a history to show.
    model->update(removals, [](SyncPair& pair) {
        RunRecord run;
        run.id = QUuid::createUuid();
        run.added = 3;
        pair.history.push_back(run);
    });
    const QUuid empty = model->addPair();
    const QUuid missing = model->addPair(path("gone"), path("Backup"));
    // A preview of a source folder that does not exist leaves the pair in its error state. The
    // result is not checked here.
    model->preview(missing);
    settle(missing);

    PairRowModel rows(*model);
    PairRowModel::setShared(&rows);
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    // Catches the warnings the views print. The previous handler is put back after the loop.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const QUuid& id : {removals, empty, missing}) {
        // Cleared per pair, so a warning is reported against the view that caused it.
        warnings.clear();
        QQmlComponent component(&engine, QUrl("qrc:/Kolvar/PairView.qml"));
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"pairId", textOf(id)}}));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(view.get());
        // Giving the view a size and running the event loop lets layout and bindings run, which is
        // where warnings would appear.
        item->setSize({900, 1200});
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    }
    qInstallMessageHandler(previous);
    PairRowModel::setShared(nullptr);
}

// A backup of three folders against an empty source: the view asks about
// all 39 items, with the warning, and removes nothing until answered.
TEST_F(PairScreenTest, TheViewWarnsBeforeEmptyingABackupOfFolders)
{
    QDir().mkpath(path("Camera"));
    for (const char* year : {"2019", "2020", "2021"})
        for (int i = 0; i < 12; ++i) writeFile(path("Camera Backup/") + year + "/" + QString::number(i) + ".jpg", 1000);
    const QUuid id = model->addPair(path("Camera"), path("Camera Backup"));
    settle(id);
    EXPECT_TRUE(model->preview(id));
    settle(id);
    LoadedView loaded(*model, textOf(id));
    ASSERT_TRUE(loaded.view) << loaded.error.toStdString();
    QObject* view = loaded.view.get();
    QCoreApplication::processEvents();

    // Only asks. The checks below show nothing started and no file was removed.
    QMetaObject::invokeMethod(view, "syncNow");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("confirmRemovals").toBool(); }));
    QObject* dialog = nullptr;
    // The alert is found as the child that has a syncConfirmed() signal. If several match, the
    // last one is kept.
    for (QObject* child : view->children()) {
        if (child->metaObject()->indexOfSignal("syncConfirmed()") >= 0) dialog = child;
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("heading").toString(), "Move 39 items (36.0 kB) to the Trash?");
    EXPECT_TRUE(dialog->property("warns").toBool());
    EXPECT_FALSE(model->state(id).isBusy());
    EXPECT_EQ(QDir(path("Camera Backup/2019")).entryList(QDir::Files).size(), 12);
    // Cleared before the loaded view and its rows are destroyed at the end of the test.
    PairRowModel::setShared(nullptr);
}

// "Sync Now" in the view asks before moving items to the Trash and starts
// nothing; "Sync" in the alert then starts the manual sync.
TEST_F(PairScreenTest, TheViewAsksBeforeMovingItemsToTheTrash)
{
    const QUuid id = pairWithRemovals();
    LoadedView loaded(*model, textOf(id));
    ASSERT_TRUE(loaded.view) << loaded.error.toStdString();
    QObject* view = loaded.view.get();
    auto* item = qobject_cast<QQuickItem*>(view);
    item->setSize({900, 1000});
    QCoreApplication::processEvents();

    QMetaObject::invokeMethod(view, "syncNow");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->property("confirmRemovals").toBool(); }));
    EXPECT_FALSE(model->state(id).isBusy());

    QSignalSpy finished(model.get(), &AppModel::syncFinished);
    QObject* dialog = nullptr;  // the alert, which answers "Sync" with syncConfirmed()
    for (QObject* child : view->children()) {
        if (child->metaObject()->indexOfSignal("syncConfirmed()") >= 0) dialog = child;
    }
    ASSERT_TRUE(dialog);
    // Emits the alert's answer as if "Sync" had been chosen, which starts the manual sync.
    QMetaObject::invokeMethod(dialog, "syncConfirmed");
    ASSERT_TRUE(finished.wait(10'000));
    // The first argument of the first finish signal is the result, whose trigger names how the
    // sync was started.
    EXPECT_EQ(finished.first().first().value<SyncResult>().trigger, "Manual");
    PairRowModel::setShared(nullptr);
}
