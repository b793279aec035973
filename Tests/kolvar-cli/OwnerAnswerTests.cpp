// kolvar-cli through the owner of the pairs prints what it prints on its
// own: the owner answers with data, and the command line words it alike.
// The owner is this test's process; the command is the real kolvar-cli.
// Run on a session bus of its own, with dbus-run-session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <fstream>
#include <functional>

#include "AppModel.h"
#include "FolderPath.h"
#include "OwnerBus.h"
#include "OwnerService.h"
#include "PairStore.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;

    friend bool operator==(const CommandRun&, const CommandRun&) = default;
};

std::ostream& operator<<(std::ostream& stream, const CommandRun& run)
{
    return stream << "status " << run.status << ", out:\n" << run.out << "err:\n" << run.err;
}

// Runs kolvar-cli with the support folder in `dataHome`, spinning the event
// loop meanwhile: an owner in this process answers through it.
CommandRun runCli(const std::string& dataHome, const QStringList& arguments)
{
    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), qt(dataHome));
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(KOLVAR_CLI_PATH), arguments);
    QDeadlineTimer deadline(20'000);
    while (command.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return {command.exitCode(), command.readAllStandardOutput().toStdString(),
            command.readAllStandardError().toStdString()};
}

}  // namespace

TEST(OwnerAnswers, KolvarCliPrintsAndStoresAlikeThroughTheOwnerAndOnItsOwn)
{
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus; run under dbus-run-session";
    test::TempFolder data, left, right;
    const QString supportDir = qt(data / "Kolvar");
    // A pair with every field set, a folder whose name is not UTF-8, and a
    // run with failures in its history.
    SyncPair pair = SyncPair::make(qt(left.path()), folderpath::fromBytes(right.path() + "/caf\xe9"));
    pair.name = QStringLiteral("Photos");
    pair.mode = SyncMode::twoWay;
    pair.watch = true;
    pair.useTrash = false;
    pair.schedule = Schedule::hourly;
    pair.lastSync = 1'700'000'000.5;
    RunRecord run;
    run.id = QUuid::createUuid();
    run.date = 1'700'000'000.5;
    run.added = 2;
    run.failures = 1;
    run.bytes = 1234;
    run.trigger = QStringLiteral("Schedule");
    run.message = QStringLiteral("a.txt: Permission denied");
    run.notes = {{RunNote::Kind::failed, QStringLiteral("a.txt"), QStringLiteral("Permission denied")},
                 {RunNote::Kind::conflict, QStringLiteral("b.txt"), QString()}};
    run.notesLeftOut = 3;
    pair.history = {run};
    SyncPair other = SyncPair::make(std::nullopt, std::nullopt);
    // A mirror whose run would remove many items: refused without a terminal.
    test::TempFolder emptied, full;
    for (int index = 0; index < 25; ++index) full.write("old" + std::to_string(index), "x");
    SyncPair backup = SyncPair::make(qt(emptied.path()), qt(full.path()));
    backup.name = QStringLiteral("Backup");
    ASSERT_TRUE(PairStore(supportDir).save({pair, other, backup}));
    const std::string stored = data.read("Kolvar/pairs.json");

    const std::vector<QStringList> commands{
        {"pairs", "show", "Photos"},
        {"pairs", "show", "--json", idText(pair.id).toLower()},
        {"pairs", "show", "Nope"},
        {"sync", "--pair", "New pair"},
        {"sync", "--pair", "Nope", "--json"},
        {"sync", "--pair", "Backup"},
        {"sync", "--pair", "Backup", "--json"},
        {"pairs", "set", "Photos"},
        {"pairs", "set", "Photos", "--name", "New pair"},
        {"pairs", "set", "Photos", "--exclude", "*.tmp", "--no-watch", "--json"},
        {"pairs", "remove", "New pair"},
    };
    std::vector<CommandRun> throughOwner;
    std::vector<SyncPair> ownersPairs;
    {
        AppModel::Options options;
        options.supportDir = supportDir;
        AppModel owner(options);
        OwnerService service(owner);
        QString why;
        ASSERT_TRUE(service.registerOnSessionBus(&why)) << why.toStdString();
        for (const QStringList& arguments : commands) throughOwner.push_back(runCli(data.path(), arguments));
        ownersPairs = owner.pairs();
    }
    // The owner's model made the changes: the commands went through it.
    ASSERT_EQ(ownersPairs.size(), 2u);
    EXPECT_EQ(ownersPairs[0].excludes.back(), QStringLiteral("*.tmp"));
    EXPECT_FALSE(ownersPairs[0].watch);
    EXPECT_EQ(ownersPairs[0].history, pair.history);
    EXPECT_EQ(full.listing().size(), 25u);
    const std::string afterOwner = data.read("Kolvar/pairs.json");

    data.write("Kolvar/pairs.json", stored);
    for (std::size_t index = 0; index < commands.size(); ++index) {
        SCOPED_TRACE(commands[index].join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runCli(data.path(), commands[index]), throughOwner[index]);
    }
    EXPECT_EQ(PairStore::decode(data.read("Kolvar/pairs.json")), PairStore::decode(afterOwner));
}

// `pairs set` through the owner sends the pair as it listed it beside the
// edited one: a setting changed in between (in the app, say) is kept, and
// the edit is refused rather than stored over it.
TEST(OwnerAnswers, AnEditMadeOnAStaleListingIsRefusedAndStoresNothing)
{
    test::TempFolder data, left, right;
    AppModel::Options options;
    options.supportDir = qt(data / "Kolvar");
    AppModel owner(options);
    OwnerService service(owner);
    const QUuid id = owner.addPair(qt(left.path()), qt(right.path()));
    const SyncPair listed = *owner.pair(id);
    SyncPair edited = listed;
    edited.mode = SyncMode::twoWay;

    // Meanwhile the app turns watching on.
    owner.update(id, [](SyncPair& pair) { pair.watch = !pair.watch; });
    const SyncPair changedInApp = *owner.pair(id);
    auto answer = ownerbus::toStoreAnswer(service.Change(ownerbus::fromPair(listed), ownerbus::fromPair(edited)));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, ownerbus::StoreAnswer::Outcome::changedMeanwhile);
    EXPECT_EQ(*owner.pair(id), changedInApp);

    // Made on what the owner holds now, the same edit is stored.
    edited = changedInApp;
    edited.mode = SyncMode::twoWay;
    answer = ownerbus::toStoreAnswer(service.Change(ownerbus::fromPair(changedInApp), ownerbus::fromPair(edited)));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, ownerbus::StoreAnswer::Outcome::stored);
    EXPECT_EQ(owner.pair(id)->mode, SyncMode::twoWay);
    EXPECT_EQ(owner.pair(id)->watch, changedInApp.watch);
}

// A pair that arrives whole is checked by the owner as an edit would be:
// whatever the caller sends, the store never holds a pair without a name or
// with one folder inside the other.
TEST(OwnerAnswers, APairTheModelRefusesIsNotStored)
{
    test::TempFolder data, left;
    AppModel::Options options;
    options.supportDir = qt(data / "Kolvar");
    AppModel owner(options);
    OwnerService service(owner);
    const QString inside = qt(left.path() + "/inner");
    SyncPair nested = SyncPair::make(qt(left.path()), inside);
    SyncPair unnamed = SyncPair::make(qt(left.path()), qt(data.path()));
    unnamed.name = QStringLiteral("  ");
    for (const SyncPair& pair : {nested, unnamed}) EXPECT_TRUE(service.Add(ownerbus::fromPair(pair)).isEmpty());
    EXPECT_TRUE(owner.pairs().empty());

    const QUuid id = owner.addPair(qt(left.path()), qt(data.path()));
    const SyncPair stored = *owner.pair(id);
    SyncPair moved = stored;
    moved.rightPath = inside;
    EXPECT_TRUE(service.Change(ownerbus::fromPair(stored), ownerbus::fromPair(moved)).isEmpty());
    EXPECT_EQ(*owner.pair(id), stored);
}
