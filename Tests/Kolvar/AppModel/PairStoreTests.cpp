// The "pairs.json" format and the store's reading, writing and setting aside.

#include <QDir>

#include "ModelTestSupport.h"
#include "FolderPath.h"
#include "PairStore.h"
#include "Support/FaultyFileSystem.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

const char* const pairId = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
const char* const runId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// A valid file with one pair and one run; tests change one thing in it.
QByteArray validFile()
{
    return QByteArrayLiteral(
        R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"Photos","leftPath":"/a","rightPath":"/b",)"
        R"("mode":"twoWay","excludes":[".DS_Store"],"useTrash":true,"watch":false,"schedule":3600,)"
        R"("lastSync":700000000.25,"history":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":700000000.25,)"
        R"("added":1,"updated":2,"removed":3,"conflicts":0,"failures":0,"bytes":42,"duration":1.5,"trigger":"Manual"}]}])");
}

RunRecord record(double date, const QString& trigger, std::optional<QString> message = std::nullopt)
{
    RunRecord run;
    run.id = QUuid::createUuid();
    run.date = date;
    run.added = 3;
    run.failures = message ? 1 : 0;
    run.bytes = 1'234'567'890'123;
    run.duration = 0.123456789;
    run.trigger = trigger;
    run.message = std::move(message);
    return run;
}

}  // namespace

class PairStoreTests : public QObject {
    Q_OBJECT

private slots:
    void writesTheExactFormat()
    {
        SyncPair pair;
        pair.id = *idFromText(pairId);
        pair.name = QStringLiteral("Photos");
        pair.leftPath = QStringLiteral("/a");
        pair.mode = SyncMode::update;
        pair.excludes = {QStringLiteral("*.tmp")};
        pair.schedule = Schedule::quarterHour;
        pair.lastSync = fromReferenceSeconds(700000000.5);
        RunRecord run = record(fromReferenceSeconds(700000000.5), QStringLiteral("Schedule"));
        run.id = *idFromText(runId);
        run.bytes = 7;
        run.duration = 2.5;
        pair.history = {run};

        // Compact, keys in field order, reference-date seconds, upper-case
        // ids, and no "rightPath" or "message" for the absent values.
        QCOMPARE(QByteArray::fromStdString(PairStore::encode({pair})),
                 QByteArrayLiteral(
                     R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"Photos","leftPath":"/a",)"
                     R"("mode":"update","excludes":["*.tmp"],"useTrash":true,"watch":false,"schedule":900,)"
                     R"("lastSync":700000000.5,"history":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                     R"("date":700000000.5,"added":3,"updated":0,"removed":0,"conflicts":0,"failures":0,)"
                     R"("bytes":7,"duration":2.5,"trigger":"Schedule"}]}])"));
    }

    void roundTripsEveryValue()
    {
        SyncPair unchosen = SyncPair::make(std::nullopt, std::nullopt);
        SyncPair full = SyncPair::make(QStringLiteral("/home/zoë/Mes documents/Été 2024"),
                                       QStringLiteral("/media/backup disk/Été"));
        full.mode = SyncMode::twoWay;
        full.watch = true;
        full.useTrash = false;
        full.schedule = Schedule::daily;
        full.lastSync = 1'722'222'222.123456;
        full.history = {record(1'722'222'222.123456, QStringLiteral("Changes"), QStringLiteral("a/b.txt: Disk full")),
                        record(1'711'111'111.000001, QStringLiteral("Manual"))};
        full.history[0].notes = {{RunNote::Kind::failed, QStringLiteral("a/b.txt"), QStringLiteral("Disk full")},
                                 {RunNote::Kind::skipped, QStringLiteral("c.txt"), QStringLiteral("changed since the preview")},
                                 {RunNote::Kind::conflict, QStringLiteral("Été.txt"), QString()}};
        full.history[0].notesLeftOut = 7;

        const std::string text = PairStore::encode({unchosen, full});
        auto decoded = PairStore::decode(text);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), 2u);
        QVERIFY(!(*decoded)[0].leftPath && !(*decoded)[0].rightPath);
        QVERIFY((*decoded)[0] == unchosen);
        QVERIFY((*decoded)[1] == full);
        QCOMPARE((*decoded)[1].name, QStringLiteral("Été 2024"));
        QVERIFY(!(*decoded)[1].history[1].message);
        // The pair without folders is written without their keys.
        const std::string first = text.substr(0, text.find("},{"));
        QVERIFY(first.find("leftPath") == std::string::npos && first.find("rightPath") == std::string::npos);
    }

    // A folder whose name is not UTF-8 keeps its bytes through the model
    // and the file, and is shown escaped; the file holds it in a form that
    // a reader of text alone rejects instead of reading another folder.
    void foldersKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("storedAsText");
        QTest::newRow("ascii") << QByteArray("/data/L") << QStringLiteral("/data/L") << true;
        QTest::newRow("utf-8") << QByteArray("/home/zo\xc3\xab") << QStringLiteral("/home/zoë") << true;
        QTest::newRow("latin-1 byte") << QByteArray("/data/L\xff") << QStringLiteral("/data/L\\xFF") << false;
        QTest::newRow("replacement character is text")
            << QByteArray("/data/L\xef\xbf\xbd") << QStringLiteral("/data/L\uFFFD") << true;
        QTest::newRow("lone continuation") << QByteArray("/x\x80y") << QStringLiteral("/x\\x80y") << false;
        QTest::newRow("overlong slash") << QByteArray("/a\xc0\xaf" "b") << QStringLiteral("/a\\xC0\\xAFb") << false;
        QTest::newRow("encoded surrogate") << QByteArray("/s\xed\xb3\xbf") << QStringLiteral("/s\\xED\\xB3\\xBF") << false;
        QTest::newRow("control and backslash") << QByteArray("/a\nb\\c") << QStringLiteral("/a\\nb\\\\c") << true;
    }

    void foldersKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, storedAsText);
        const QString path = folderpath::fromBytes(bytes.toStdString());
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(path)), bytes);
        QCOMPARE(folderpath::displayText(path), shown);
        QCOMPARE(folderpath::isText(path), storedAsText);
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(folderpath::fromLocalUrl(folderpath::toLocalUrl(path)))), bytes);

        const SyncPair pair = SyncPair::make(path, QStringLiteral("/b"));
        const std::string text = PairStore::encode({pair});
        QCOMPARE(text.find("\"leftPath\":{\"bytes\":") != std::string::npos, !storedAsText);
        auto decoded = PairStore::decode(text);
        QVERIFY(decoded && decoded->size() == 1);
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(*(*decoded)[0].leftPath)), bytes);
    }

    void readsStrictly_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("loads");
        QTest::newRow("as written") << QByteArray() << QByteArray() << true;
        QTest::newRow("extra key") << QByteArray(R"("watch":false)") << QByteArray(R"("watch":false,"colour":"red")") << true;
        QTest::newRow("lower-case id") << QByteArray("1B4E28BA-2FA1") << QByteArray("1b4e28ba-2fa1") << true;
        QTest::newRow("integral float count") << QByteArray(R"("added":1)") << QByteArray(R"("added":1.0)") << true;
        QTest::newRow("integer date") << QByteArray(R"("lastSync":700000000.25)") << QByteArray(R"("lastSync":700000000)") << true;
        QTest::newRow("schedule 60") << QByteArray(R"("schedule":3600)") << QByteArray(R"("schedule":60)") << false;
        QTest::newRow("no watch") << QByteArray(R"("watch":false,)") << QByteArray() << false;
        QTest::newRow("unknown mode") << QByteArray(R"("twoWay")") << QByteArray(R"("both")") << false;
        QTest::newRow("mode case") << QByteArray(R"("twoWay")") << QByteArray(R"("TwoWay")") << false;
        QTest::newRow("braced id") << QByteArray(R"("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")")
                                   << QByteArray(R"("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}")") << false;
        QTest::newRow("short id") << QByteArray("6F9619FF-8B86") << QByteArray("6F9619F-8B86") << false;
        QTest::newRow("date as text") << QByteArray(R"("date":700000000.25)") << QByteArray(R"("date":"2023-03-07")") << false;
        QTest::newRow("fractional count") << QByteArray(R"("removed":3)") << QByteArray(R"("removed":3.5)") << false;
        QTest::newRow("bool as number") << QByteArray(R"("useTrash":true)") << QByteArray(R"("useTrash":1)") << false;
        QTest::newRow("path as number") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":7)") << false;
        QTest::newRow("path as bytes") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4cff"})")
                                       << true;
        QTest::newRow("bytes not hex") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4g"})")
                                       << false;
        QTest::newRow("bytes odd") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4"})") << false;
        QTest::newRow("path object") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"text":"/a"})") << false;
        QTest::newRow("notes of a kind not known yet are passed over")
            << QByteArray(R"("trigger":"Manual")")
            << QByteArray(R"("trigger":"Manual","notes":[{"kind":"later","path":"a"},{"kind":"failed","path":"b","reason":"r"}])")
            << true;
        QTest::newRow("notes not a list") << QByteArray(R"("trigger":"Manual")") << QByteArray(R"("trigger":"Manual","notes":3)")
                                          << false;
        QTest::newRow("run without trigger") << QByteArray(R"(,"trigger":"Manual")") << QByteArray() << false;
        QTest::newRow("pattern not text") << QByteArray(R"([".DS_Store"])") << QByteArray("[1]") << false;
        QTest::newRow("object at top") << QByteArray("wrap") << QByteArray() << false;
        QTest::newRow("trailing text") << QByteArray("}]}]") << QByteArray("}]}]x") << false;
    }

    void readsStrictly()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, loads);
        QByteArray text = validFile();
        if (from == "wrap") {
            text = "{\"pairs\":" + text + "}";
        } else if (!from.isEmpty()) {
            QVERIFY2(text.contains(from), from.constData());
            text.replace(text.indexOf(from), from.size(), to);
        }
        auto decoded = PairStore::decode(text.toStdString());
        QCOMPARE(decoded.has_value(), loads);
        if (loads) QCOMPARE(decoded->size(), 1u);
    }

    void missingFileLoadsNothingAndSetsNothingAside()
    {
        SupportFolder support;
        PairStore store(support.path());
        QVERIFY(store.load().empty());
        QVERIFY(!store.setAsidePath());
        QVERIFY(QDir(support.path()).exists());  // made on first use
    }

    void damagedFileIsSetAsideBeforeTheNextWrite()
    {
        SupportFolder support;
        const QByteArray damaged = validFile().replace("3600", "60");
        writeAll(support.pairsFile(), damaged);

        PairStore store(support.path());
        QVERIFY(store.load().empty());
        QVERIFY(store.setAsidePath());
        QCOMPARE(readAll(*store.setAsidePath()), damaged);
        QVERIFY(!exists(support.pairsFile()));

        QVERIFY(store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        QCOMPARE(readAll(*store.setAsidePath()), damaged);

        // A second damaged file in the same second gets a name of its own.
        writeAll(support.pairsFile(), "not json");
        PairStore again(support.path());
        QVERIFY(again.load().empty());
        QVERIFY(again.setAsidePath() && *again.setAsidePath() != *store.setAsidePath());
        QCOMPARE(readAll(*again.setAsidePath()), QByteArray("not json"));
        QCOMPARE(readAll(*store.setAsidePath()), damaged);
    }

    void unreadableFileIsSetAsideToo()
    {
        SupportFolder support;
        writeAll(support.pairsFile(), validFile());
        FaultyFileSystem disk;
        disk.fail(FaultyFileSystem::Operation::readFile, EIO, "pairs.json");
        PairStore store(support.path(), disk);
        QVERIFY(store.load().empty());
        QVERIFY(store.setAsidePath());
        QCOMPARE(readAll(*store.setAsidePath()), validFile());
    }

    void fileThatCannotBeSetAsideIsNeverReplaced()
    {
        SupportFolder support;
        writeAll(support.pairsFile(), "[{");
        FaultyFileSystem disk;
        disk.fail(FaultyFileSystem::Operation::move, EACCES);
        PairStore store(support.path(), disk);
        QVERIFY(store.load().empty());
        QVERIFY(!store.canSave());
        QVERIFY(!store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        QCOMPARE(readAll(support.pairsFile()), QByteArray("[{"));
    }

    void failedWriteKeepsTheOldFile()
    {
        SupportFolder support;
        PairStore(support.path()).save({});
        FaultyFileSystem disk;
        disk.fail(FaultyFileSystem::Operation::writeFile, ENOSPC);
        PairStore store(support.path(), disk);
        QVERIFY(!store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        QCOMPARE(readAll(support.pairsFile()), QByteArray("[]"));
    }

    void baselineIsNamedAfterThePairId()
    {
        PairStore store(QStringLiteral("/s/Kolvar"));
        QCOMPARE(store.baselinePath(*idFromText("1b4e28ba-2fa1-11d2-883f-0016d3cca427")),
                 QStringLiteral("/s/Kolvar/baselines/1B4E28BA-2FA1-11D2-883F-0016D3CCA427.json"));
    }

    void supportFolderFollowsDataHome()
    {
        QCOMPARE(PairStore::standardSupportDir(),
                 QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Kolvar"));
    }
};

KOLVAR_TEST_MAIN(PairStoreTests)
#include "PairStoreTests.moc"
