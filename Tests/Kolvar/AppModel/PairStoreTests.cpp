// The "pairs.json" format and the store's reading, writing and setting aside.

#include <QDir>

#include "ModelTestSupport.h"
#include "FolderPath.h"
#include "PairStore.h"
#include "Support/FaultyFileSystem.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

// These ids appear literally in validFile and in the expected texts, upper-case as the encoder
// writes them.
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

// failures follows message, 1 when a message is given and 0 otherwise; bytes beyond 32 bits and a
// nine-decimal duration check that large and fine values survive encoding.
RunRecord record(double date, const QString& trigger, std::optional<QString> message = std::nullopt)
{
    RunRecord run;
    // A fresh id on each call, so two records made here always differ by id.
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
        // quarterHour must be written as 900 seconds.
        pair.schedule = Schedule::quarterHour;
        // The date given in reference-date seconds must come back out as the same 700000000.5 in
        // the file.
        pair.lastSync = fromReferenceSeconds(700000000.5);
        // With no message, record gives added 3 and failures 0; bytes and duration are overwritten
        // below to keep the expected text short.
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
        // A pair with neither folder chosen must lose both path keys in the file, and still come
        // back equal.
        SyncPair unchosen = SyncPair::make(std::nullopt, std::nullopt);
        // Non-ASCII letters and spaces in both paths; the pair's name is taken from the left
        // folder's last part, as checked below.
        SyncPair full = SyncPair::make(QStringLiteral("/home/zoë/Mes documents/Été 2024"),
                                       QStringLiteral("/media/backup disk/Été"));
        full.mode = SyncMode::twoWay;
        full.watch = true;
        full.useTrash = false;
        full.schedule = Schedule::daily;
        // Six decimal places check that the double is written without rounding.
        full.lastSync = 1'722'222'222.123456;
        full.history = {record(1'722'222'222.123456, QStringLiteral("Changes"), QStringLiteral("a/b.txt: Disk full")),
                        record(1'711'111'111.000001, QStringLiteral("Manual"))};
        full.history[0].notes = {{RunNote::Kind::failed, QStringLiteral("a/b.txt"), QStringLiteral("Disk full")},
                                 {RunNote::Kind::skipped, QStringLiteral("c.txt"), QStringLiteral("changed since the preview")},
                                 {RunNote::Kind::conflict, QStringLiteral("Été.txt"), QString()}};
        // A nonzero notesLeftOut checks that this count survives the round trip too.
        full.history[0].notesLeftOut = 7;

        const std::string text = PairStore::encode({unchosen, full});
        auto decoded = PairStore::decode(text);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), 2u);
        QVERIFY(!(*decoded)[0].leftPath && !(*decoded)[0].rightPath);
        QVERIFY((*decoded)[0] == unchosen);
        QVERIFY((*decoded)[1] == full);
        QCOMPARE((*decoded)[1].name, QStringLiteral("Été 2024"));
        // The second record was made without a message, and it must decode as absent, not as an
        // empty string.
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
        // Each row gives the raw path bytes, the text shown to a person, and whether the file
        // keeps the path as a plain string.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("storedAsText");
        QTest::newRow("ascii") << QByteArray("/data/L") << QStringLiteral("/data/L") << true;
        QTest::newRow("utf-8") << QByteArray("/home/zo\xc3\xab") << QStringLiteral("/home/zoë") << true;
        // 0xFF never occurs in valid UTF-8, so it is shown escaped and stored as bytes.
        QTest::newRow("latin-1 byte") << QByteArray("/data/L\xff") << QStringLiteral("/data/L\\xFF") << false;
        // U+FFFD written as valid UTF-8 is real text and must not be taken for a decoding failure.
        QTest::newRow("replacement character is text")
            << QByteArray("/data/L\xef\xbf\xbd") << QStringLiteral("/data/L\uFFFD") << true;
        // A continuation byte with no lead byte before it is invalid UTF-8.
        QTest::newRow("lone continuation") << QByteArray("/x\x80y") << QStringLiteral("/x\\x80y") << false;
        // C0 AF is an overlong form of '/' and is invalid UTF-8, so it must not read as a slash;
        // the literal is split so that b is not taken as another hex digit of \xaf.
        QTest::newRow("overlong slash") << QByteArray("/a\xc0\xaf" "b") << QStringLiteral("/a\\xC0\\xAFb") << false;
        // ED B3 BF encodes a UTF-16 surrogate, which UTF-8 forbids.
        QTest::newRow("encoded surrogate") << QByteArray("/s\xed\xb3\xbf") << QStringLiteral("/s\\xED\\xB3\\xBF") << false;
        // Newline and backslash are valid text and stay stored as strings, but they are escaped
        // when shown, so the shown form cannot be mistaken for a byte escape.
        QTest::newRow("control and backslash") << QByteArray("/a\nb\\c") << QStringLiteral("/a\\nb\\\\c") << true;
    }

    void foldersKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, storedAsText);
        // fromBytes and toBytes must undo each other for every row.
        const QString path = folderpath::fromBytes(bytes.toStdString());
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(path)), bytes);
        QCOMPARE(folderpath::displayText(path), shown);
        QCOMPARE(folderpath::isText(path), storedAsText);
        // Passing through a local URL and back must keep the bytes as well.
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(folderpath::fromLocalUrl(folderpath::toLocalUrl(path)))), bytes);

        const SyncPair pair = SyncPair::make(path, QStringLiteral("/b"));
        const std::string text = PairStore::encode({pair});
        // Exactly the paths that are not text take the {"bytes": ...} object form in the file.
        QCOMPARE(text.find("\"leftPath\":{\"bytes\":") != std::string::npos, !storedAsText);
        auto decoded = PairStore::decode(text);
        QVERIFY(decoded && decoded->size() == 1);
        QCOMPARE(QByteArray::fromStdString(folderpath::toBytes(*(*decoded)[0].leftPath)), bytes);
    }

    // Each case changes one thing in the valid file; a file that does not
    // load is told by where and what is wrong, as kolvar-cli prints it.
    void readsStrictly_data()
    {
        // Each row replaces the first occurrence of from with to in validFile, and an empty
        // problem means the file must load; "wrap" and "cut" instead choose whole texts in
        // readsStrictly.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("problem");
        // Problems name the pair by its number, counting from 1, and its name; problems in a run
        // add the history entry's number.
        const QString pair = QStringLiteral(R"(pair 1 ("Photos"): )");
        const QString run = pair + QStringLiteral("history entry 1: ");
        const QString anId = QStringLiteral(R"(, not an id such as "1B4E28BA-2FA1-11D2-883F-0016D3CCA427")");
        const QString aPath = QStringLiteral(R"(, not a path, or {"bytes": "<hex>"} for a path that is not UTF-8)");
        QTest::newRow("as written") << QByteArray() << QByteArray() << QString();
        // Unknown keys are passed over, not refused.
        QTest::newRow("extra key") << QByteArray(R"("watch":false)") << QByteArray(R"("watch":false,"colour":"red")") << QString();
        // Only the pair id contains this text, so the pair id turns lower-case while the run id is
        // left as it was.
        QTest::newRow("lower-case id") << QByteArray("1B4E28BA-2FA1") << QByteArray("1b4e28ba-2fa1") << QString();
        // 1.0 is integral, so it is accepted as a count.
        QTest::newRow("integral float count") << QByteArray(R"("added":1)") << QByteArray(R"("added":1.0)") << QString();
        // An integer is accepted where a date with a fraction is written.
        QTest::newRow("integer date") << QByteArray(R"("lastSync":700000000.25)") << QByteArray(R"("lastSync":700000000)") << QString();
        QTest::newRow("null date is none") << QByteArray(R"("lastSync":700000000.25)") << QByteArray(R"("lastSync":null)") << QString();
        // Only the four schedules listed in the message load.
        QTest::newRow("schedule 60") << QByteArray(R"("schedule":3600)") << QByteArray(R"("schedule":60)")
                                     << pair + R"("schedule" is 60, not 0, 900, 3600 or 86400)";
        // Removing the comma with the key keeps the JSON valid, so the missing key is the only
        // fault.
        QTest::newRow("no watch") << QByteArray(R"("watch":false,)") << QByteArray() << pair + R"("watch" is missing)";
        QTest::newRow("unknown mode") << QByteArray(R"("twoWay")") << QByteArray(R"("both")")
                                      << pair + R"("mode" is "both", not "mirror", "update" or "twoWay")";
        // Mode names are matched with case.
        QTest::newRow("mode case") << QByteArray(R"("twoWay")") << QByteArray(R"("TwoWay")")
                                   << pair + R"("mode" is "TwoWay", not "mirror", "update" or "twoWay")";
        QTest::newRow("braced id") << QByteArray(R"("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")")
                                   << QByteArray(R"("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}")")
                                   << pair + R"("id" is "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}")" + anId;
        // One hex digit is dropped from the run id, and the message quotes the whole changed id.
        QTest::newRow("short id") << QByteArray("6F9619FF-8B86") << QByteArray("6F9619F-8B86")
                                  << run + R"("id" is "6F9619F-8B86-D011-B42D-00C04FC964FF")" + anId;
        QTest::newRow("date as text") << QByteArray(R"("date":700000000.25)") << QByteArray(R"("date":"2023-03-07")")
                                      << run + R"("date" is "2023-03-07", not a number)";
        QTest::newRow("fractional count") << QByteArray(R"("removed":3)") << QByteArray(R"("removed":3.5)")
                                          << run + R"("removed" is 3.5, not an integer)";
        // Even the largest unsigned 64-bit value is refused with the integer message.
        QTest::newRow("count beyond 64 bits") << QByteArray(R"("bytes":42)") << QByteArray(R"("bytes":18446744073709551615)")
                                              << run + R"("bytes" is 18446744073709551615, not an integer)";
        QTest::newRow("bool as number") << QByteArray(R"("useTrash":true)") << QByteArray(R"("useTrash":1)")
                                        << pair + R"("useTrash" is 1, not true or false)";
        QTest::newRow("path as number") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":7)")
                                        << pair + R"("leftPath" is 7)" + aPath;
        // A well-formed bytes object loads in place of a string path.
        QTest::newRow("path as bytes") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4cff"})")
                                       << QString();
        // g is not a hex digit.
        QTest::newRow("bytes not hex") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4g"})")
                                       << pair + R"("leftPath" is {"bytes":"2f4g"})" + aPath;
        // An odd number of hex digits cannot make whole bytes.
        QTest::newRow("bytes odd") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"bytes":"2f4"})")
                                   << pair + R"("leftPath" is {"bytes":"2f4"})" + aPath;
        // A path object is only accepted with a bytes key.
        QTest::newRow("path object") << QByteArray(R"("leftPath":"/a")") << QByteArray(R"("leftPath":{"text":"/a"})")
                                     << pair + R"("leftPath" is {"text":"/a"})" + aPath;
        // A note of an unknown kind is skipped, and the known note after it still loads.
        QTest::newRow("notes of a kind not known yet are passed over")
            << QByteArray(R"("trigger":"Manual")")
            << QByteArray(R"("trigger":"Manual","notes":[{"kind":"later","path":"a"},{"kind":"failed","path":"b","reason":"r"}])")
            << QString();
        QTest::newRow("notes not a list") << QByteArray(R"("trigger":"Manual")") << QByteArray(R"("trigger":"Manual","notes":3)")
                                          << run + R"("notes" is 3, not a list)";
        QTest::newRow("note without path") << QByteArray(R"("trigger":"Manual")")
                                           << QByteArray(R"("trigger":"Manual","notes":[{"kind":"failed"}])")
                                           << run + R"("notes" item 1: "path" is missing)";
        // from includes the leading comma, so removing it leaves valid JSON.
        QTest::newRow("run without trigger") << QByteArray(R"(,"trigger":"Manual")") << QByteArray()
                                             << run + R"("trigger" is missing)";
        // The inserted 7 becomes entry 1, ahead of the real entry, and is reported first.
        QTest::newRow("run not an object") << QByteArray(R"("history":[)") << QByteArray(R"("history":[7,)")
                                           << pair + "history entry 1: is not an object";
        // Items count from 1, so the added number is item 2.
        QTest::newRow("pattern not text") << QByteArray(R"([".DS_Store"])") << QByteArray(R"([".DS_Store",1])")
                                          << pair + R"("excludes" item 2 is not a string)";
        // With no name, the pair is told by its number alone.
        QTest::newRow("pair without a name is told by its number")
            << QByteArray(R"("name":"Photos",)") << QByteArray() << QStringLiteral(R"(pair 1: "name" is missing)");
        // The first pair is closed and a second object with a bad id follows; the id is reported
        // though every other key is missing too.
        QTest::newRow("second pair") << QByteArray("}]}]") << QByteArray(R"(}]},{"id":"0"}])")
                                     << QStringLiteral(R"(pair 2: "id" is "0")") + anId;
        QTest::newRow("pair not an object") << QByteArray("}]}]") << QByteArray("}]},[]]") << QStringLiteral("pair 2: is not an object");
        // wrap puts the valid list inside an object.
        QTest::newRow("object at top") << QByteArray("wrap") << QByteArray() << QStringLiteral("the top level is not a list of pairs");
        // The text is cut to 7 characters, so the parser fails at column 8, just past the end; its
        // message is passed on as it stands.
        QTest::newRow("cut short") << QByteArray("cut") << QByteArray()
                                   << QStringLiteral("not JSON: parse error at line 1, column 8: syntax error while parsing "
                                                     "value - unexpected end of input; expected '[', '{', or a literal");
        // An x appended after the closing bracket; the parser's message, with its column, is
        // passed on as it stands.
        QTest::newRow("trailing text") << QByteArray("}]}]") << QByteArray("}]}]x")
                                       << QStringLiteral("not JSON: parse error at line 1, column 392: syntax error while "
                                                         "parsing value - invalid literal; last read: '\"Manual\"}]}]x'; "
                                                         "expected end of input");
    }

    void readsStrictly()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, problem);
        QByteArray text = validFile();
        // The marker rows stand for whole texts instead of replacements.
        if (from == "wrap") {
            text = "{\"pairs\":" + text + "}";
        } else if (from == "cut") {
            text = R"([{"id":)";
        } else if (!from.isEmpty()) {
            // Fails the row, naming the text, if validFile no longer holds from.
            QVERIFY2(text.contains(from), from.constData());
            // Only the first occurrence is replaced.
            text.replace(text.indexOf(from), from.size(), to);
        }
        const PairStore::Decoded decoded = PairStore::read(text.toStdString());
        QCOMPARE(QString::fromStdString(decoded.problem), problem);
        // Pairs are present exactly when no problem is reported.
        QCOMPARE(decoded.pairs.has_value(), problem.isEmpty());
        // Every variant that is accepted still holds the single pair.
        if (decoded.pairs) QCOMPARE(decoded.pairs->size(), 1u);
    }

    // The store keeps why its last load could not use the file: the
    // system's text for a failed read, or where the text is wrong.
    void loadSaysWhyItUsedNoFile()
    {
        SupportFolder support;
        // Without the watch key, the file fails to load with a problem naming the pair.
        writeAll(support.pairsFile(), validFile().replace(R"("watch":false,)", ""));
        PairStore readOnly(support.path());
        // A read-only store keeps the problem but must leave the file where it is.
        readOnly.setReadOnly(true);
        QVERIFY(readOnly.load().empty());
        QCOMPARE(readOnly.problem(), std::optional<std::string>(R"(pair 1 ("Photos"): "watch" is missing)"));
        QVERIFY(exists(support.pairsFile()));  // a reader that does not own the file leaves it

        FaultyFileSystem disk;
        // Reading pairs.json fails with EACCES, and the problem is the system's text for that
        // error.
        disk.fail(FaultyFileSystem::Operation::readFile, EACCES, "pairs.json");
        PairStore denied(support.path(), disk);
        QVERIFY(denied.load().empty());
        QCOMPARE(denied.problem(), std::optional<std::string>("Permission denied"));

        // After a valid file, a fresh load finds one pair and reports no problem.
        writeAll(support.pairsFile(), validFile());
        PairStore good(support.path());
        QCOMPARE(good.load().size(), 1u);
        QVERIFY(!good.problem());
    }

    void missingFileLoadsNothingAndSetsNothingAside()
    {
        SupportFolder support;
        PairStore store(support.path());
        QVERIFY(store.load().empty());
        // With no file there is nothing to set aside.
        QVERIFY(!store.setAsidePath());
        QVERIFY(QDir(support.path()).exists());  // made on first use
    }

    void damagedFileIsSetAsideBeforeTheNextWrite()
    {
        SupportFolder support;
        // A schedule of 60 is refused, so the file fails to load.
        const QByteArray damaged = validFile().replace("3600", "60");
        writeAll(support.pairsFile(), damaged);

        PairStore store(support.path());
        QVERIFY(store.load().empty());
        QVERIFY(store.setAsidePath());
        QCOMPARE(readAll(*store.setAsidePath()), damaged);
        // Setting aside moves the file, so nothing is left under its own name.
        QVERIFY(!exists(support.pairsFile()));

        // Saving writes a new pairs.json and leaves the set-aside copy as it was.
        QVERIFY(store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        QCOMPARE(readAll(*store.setAsidePath()), damaged);

        // A second damaged file in the same second gets a name of its own.
        writeAll(support.pairsFile(), "not json");
        PairStore again(support.path());
        QVERIFY(again.load().empty());
        // The second set-aside copy gets a different name, and the first keeps its contents.
        QVERIFY(again.setAsidePath() && *again.setAsidePath() != *store.setAsidePath());
        QCOMPARE(readAll(*again.setAsidePath()), QByteArray("not json"));
        QCOMPARE(readAll(*store.setAsidePath()), damaged);
    }

    void unreadableFileIsSetAsideToo()
    {
        SupportFolder support;
        writeAll(support.pairsFile(), validFile());
        FaultyFileSystem disk;
        // A read failure with EIO sets the file aside just as a parse failure does.
        disk.fail(FaultyFileSystem::Operation::readFile, EIO, "pairs.json");
        PairStore store(support.path(), disk);
        QVERIFY(store.load().empty());
        QVERIFY(store.setAsidePath());
        // Only the store's file system fails, so the set-aside copy is read back in full.
        QCOMPARE(readAll(*store.setAsidePath()), validFile());
    }

    void fileThatCannotBeSetAsideIsNeverReplaced()
    {
        SupportFolder support;
        writeAll(support.pairsFile(), "[{");
        FaultyFileSystem disk;
        // Every move fails, so the damaged file cannot be set aside.
        disk.fail(FaultyFileSystem::Operation::move, EACCES);
        PairStore store(support.path(), disk);
        QVERIFY(store.load().empty());
        // Since the damaged file is still in place, the store refuses to save over it.
        QVERIFY(!store.canSave());
        QVERIFY(!store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        QCOMPARE(readAll(support.pairsFile()), QByteArray("[{"));
    }

    void failedWriteKeepsTheOldFile()
    {
        SupportFolder support;
        // A plain store first saves an empty list, which the file holds as "[]".
        PairStore(support.path()).save({});
        FaultyFileSystem disk;
        // Every write fails as if the disk were full.
        disk.fail(FaultyFileSystem::Operation::writeFile, ENOSPC);
        PairStore store(support.path(), disk);
        QVERIFY(!store.save({SyncPair::make(std::nullopt, std::nullopt)}));
        // The failed save must leave the earlier contents whole.
        QCOMPARE(readAll(support.pairsFile()), QByteArray("[]"));
    }

    void baselineIsNamedAfterThePairId()
    {
        PairStore store(QStringLiteral("/s/Kolvar"));
        // An id given in lower case still names the file in upper case.
        QCOMPARE(store.baselinePath(*idFromText("1b4e28ba-2fa1-11d2-883f-0016d3cca427")),
                 QStringLiteral("/s/Kolvar/baselines/1B4E28BA-2FA1-11D2-883F-0016D3CCA427.json"));
    }

    void supportFolderFollowsDataHome()
    {
        // KOLVAR_TEST_MAIN has set XDG_DATA_HOME before the tests run, so the standard folder lies
        // below the temporary data home.
        QCOMPARE(PairStore::standardSupportDir(),
                 QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Kolvar"));
    }
};

// Runs the suite after XDG_DATA_HOME points at a temporary folder.
KOLVAR_TEST_MAIN(PairStoreTests)
#include "PairStoreTests.moc"
