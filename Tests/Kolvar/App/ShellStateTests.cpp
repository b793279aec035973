/*
 * Checks the shell's texts, its sync notices and its state by calling them directly, mostly with
 * tables of cases. Each case carries a label that is printed when it fails. ShellTexts and
 * SyncNotifier::noticeFor are tested as pure functions of a flag, a name or a hand-built
 * SyncResult. AppShell is built over a LoginItem whose entry lies in a temporary folder, so the
 * login switch touches nothing else. A local QObject subclass with storeOwned and storeOwnerNotice
 * properties shows that the shell reads those properties from whatever object it follows, and
 * reports not owned when the object lacks them.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "AppModel.h"
#include "KolvarApp/AppShell.h"
#include "KolvarApp/ShellTexts.h"
#include "KolvarApp/SyncNotifier.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// A model as its developer is extending it: it says when another process
// owns the stored pairs.
class OwnedStoreModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool storeOwned READ storeOwned NOTIFY storeOwnerChanged)
    Q_PROPERTY(QString storeOwnerNotice READ storeOwnerNotice NOTIFY storeOwnerChanged)
public:
    bool storeOwned() const { return owned; }
    // The notice is empty whenever the store isn't owned, which matches what the shell must report
    // for an object without these properties.
    QString storeOwnerNotice() const { return owned ? QStringLiteral("The daemon owns your pairs.") : QString(); }
    // Emits on every call, whether or not the value changed.
    void setOwned(bool value)
    {
        owned = value;
        emit storeOwnerChanged();
    }
    // Starts false, so a shell that follows a fresh model reads not owned until setOwned(true).
    bool owned = false;
signals:
    // One signal serves both properties, so a listener has to re-read both when it fires.
    void storeOwnerChanged();
};

}  // namespace

TEST(ShellTextsTest, TheWindowIsTitledAfterThePairOnScreen)
{
    // showsPair tells a pair's view from the welcome screen; name is the name of the pair that is
    // current, even when it isn't shown.
    struct Case {
        const char* what;
        bool showsPair;
        QString name;
        QString title;
    };
    // The title is the name only when a pair is shown and the name has non-blank text; a stale
    // name, an empty one or one of spaces all give the app name.
    const Case cases[] = {
        {"welcome screen", false, "", "Kolvar"},
        {"welcome screen, a stale name", false, "Photos", "Kolvar"},
        {"a pair", true, "Photos", "Photos"},
        {"a pair whose name was cleared", true, "", "Kolvar"},
        {"a blank name", true, "   ", "Kolvar"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShellTexts::windowTitle(c.showsPair, c.name), c.title) << c.what;
}

TEST(ShellTextsTest, TheTrayNoteSaysWhyTheSwitchDoesNothingWithoutATray)
{
    // With a tray the whole sentence is fixed; without one only key words are checked.
    EXPECT_EQ(ShellTexts::trayNote(true),
              "Pairs keep syncing on their schedule and when files change while Kolvar is in the tray.");
    EXPECT_TRUE(ShellTexts::trayNote(false).contains("no tray"));
    EXPECT_TRUE(ShellTexts::trayNote(false).contains("quits"));
}

// Started at login with no tray, Kolvar has no window and no icon: the note
// says so and how to open it.
TEST(ShellTextsTest, TheLoginNoteSaysHowToOpenKolvarWithoutATray)
{
    // The two cases differ in what they check: with a tray a short phrase, without one both the
    // missing window and how to reach the app.
    EXPECT_TRUE(ShellTexts::loginNote(true).contains("in the tray"));
    EXPECT_TRUE(ShellTexts::loginNote(false).contains("no window and no icon"));
    EXPECT_TRUE(ShellTexts::loginNote(false).contains("Open Kolvar from your applications"));
}

TEST(ShellTextsTest, DeletingAPairAsksByNameAndSaysTheFoldersStay)
{
    // The name goes between curly quotes.
    EXPECT_EQ(ShellTexts::deleteTitle("Photos"), "Delete \u201CPhotos\u201D?");
    // Braces, an ampersand and a hash come back exactly as typed.
    EXPECT_EQ(ShellTexts::deleteTitle("{n} & #1"), "Delete \u201C{n} & #1\u201D?");  // a name is not a pattern
    // A name of only whitespace gives a title without a name.
    EXPECT_EQ(ShellTexts::deleteTitle(" "), "Delete this pair?");
    EXPECT_TRUE(ShellTexts::deleteMessage().contains("folders and everything in them stay"));
}

TEST(ShellTextsTest, ABlankNameIsRefused)
{
    // Null, a single space and a mix of tab, space and newline all count as blank.
    for (const QString& blank : {QString(), QString(" "), QString("\t \n")})
        EXPECT_EQ(ShellTexts::nameProblem(blank), "A pair needs a name.");
    // A name with text, even padded with spaces, is accepted, and that shows as an empty string.
    EXPECT_EQ(ShellTexts::nameProblem(" x "), "");
}

TEST(SyncNotifierTest, OnlyAutomaticRunsThatFailedOrWereHeldBackAreNotified)
{
    // One id serves all cases, since only the trigger, record, error and held-back flag decide the
    // notice.
    const QUuid id = QUuid::createUuid();
    const std::optional<QString> none;
    struct Case {
        const char* what;
        SyncResult result;
        QString name;
        std::optional<QString> summary;
    };
    // A manual run or one the user stopped gets no notice even with an error. An automatic run is
    // notified when it carries an error, with or without a record. The held-back flag turns "sync
    // failed" into "sync held back", and a blank name becomes "A pair".
    const Case cases[] = {
        {"manual run that failed", {id, AppModel::manualTrigger, std::nullopt, QString("Folder missing"), false}, "Photos", none},
        {"automatic run that went well", {id, AppModel::changesTrigger, RunRecord{}, std::nullopt, false}, "Photos", none},
        {"automatic run the user stopped", {id, AppModel::scheduleTrigger, std::nullopt, QString("Sync stopped."), false, true}, "Photos", none},
        {"automatic run that failed", {id, AppModel::scheduleTrigger, std::nullopt, QString("Folder missing"), false}, "Photos", QString("Photos: sync failed")},
        {"automatic run with failed items", {id, AppModel::changesTrigger, RunRecord{}, QString("2 items couldn't be synced."), false}, "Photos", QString("Photos: sync failed")},
        {"automatic run held back", {id, AppModel::changesTrigger, std::nullopt, QString("Held back"), true}, "Photos", QString("Photos: sync held back")},
        {"a pair without a name", {id, AppModel::changesTrigger, std::nullopt, QString("Held back"), true}, " ", QString("A pair: sync held back")},
    };
    for (const Case& c : cases) {
        const auto notice = SyncNotifier::noticeFor(c.result, c.name);
        ASSERT_EQ(notice.has_value(), c.summary.has_value()) << c.what;
        if (!notice) continue;
        EXPECT_EQ(notice->summary, *c.summary) << c.what;
        // The body is the run's error text word for word, which is why every case that expects a
        // notice has an error.
        EXPECT_EQ(notice->body, *c.result.error) << c.what;
    }
}

// A conflict is told whoever started the run, naming the item and the copy
// kept beside it; a failure of an automatic run is told first.
TEST(SyncNotifierTest, KeptConflictsAreNotifiedNamingTheKeptCopy)
{
    const QUuid id = QUuid::createUuid();
    RunRecord one;
    one.conflicts = 1;
    one.notes = {{RunNote::Kind::conflict, "Notes/plan.md", ""}};
    // A copy of one, so the plan.md conflict stays its first note. The failed note and two more
    // conflicts follow, and 3 conflicts less the one that is named gives the "2 more items" of the
    // body.
    RunRecord three = one;
    three.conflicts = 3;
    three.notes.push_back({RunNote::Kind::failed, "x", "Permission denied"});
    three.notes.push_back({RunNote::Kind::conflict, "a.txt", ""});
    three.notes.push_back({RunNote::Kind::conflict, "b.txt", ""});
    // A run names the copy as it kept it: its time, and its number when
    // another item had the name.
    RunRecord named = one;
    // With a kept name the body quotes it whole. With an empty one, as in one, the body shows the
    // item's stem with an ellipsis in place of the conflict's details.
    named.notes = {{RunNote::Kind::conflict, "Notes/plan.md", "plan (conflict 2026-12-17 06.50.02 2).md"}};
    struct Case {
        const char* what;
        SyncResult result;
        std::optional<QString> summary;
        QString body;
    };
    // A manual run's error never replaces its conflict notice, while an automatic run's error
    // turns the notice into a failure. An empty expected body means the body is not checked.
    const Case cases[] = {
        {"a manual run with one conflict", {id, AppModel::manualTrigger, one, std::nullopt, false}, QString("Photos: 1 conflict kept"),
         "Notes/plan.md: Changed on both sides: both copies kept, the other one as \u201Cplan (conflict \u2026).md\u201D."},
        {"an automatic run with three", {id, AppModel::changesTrigger, three, std::nullopt, false}, QString("Photos: 3 conflicts kept"),
         "Notes/plan.md: Changed on both sides: both copies kept, the other one as \u201Cplan (conflict \u2026).md\u201D. "
         "2 more items kept the same way."},
        {"a manual run's failure does not hide its conflicts", {id, AppModel::manualTrigger, three, QString("1 item couldn't be synced"), false},
         QString("Photos: 3 conflicts kept"), ""},
        {"an automatic run's failure comes first", {id, AppModel::changesTrigger, three, QString("1 item couldn't be synced"), false},
         QString("Photos: sync failed"), "1 item couldn't be synced"},
        {"a run that named its kept copy", {id, AppModel::changesTrigger, named, std::nullopt, false}, QString("Photos: 1 conflict kept"),
         "Notes/plan.md: Changed on both sides: both copies kept, the other one as "
         "\u201Cplan (conflict 2026-12-17 06.50.02 2).md\u201D."},
        {"a run without conflicts", {id, AppModel::manualTrigger, RunRecord{}, std::nullopt, false}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Every case uses the same name, so summaries differ only by outcome.
        const auto notice = SyncNotifier::noticeFor(c.result, "Photos");
        ASSERT_EQ(notice.has_value(), c.summary.has_value()) << c.what;
        if (!notice) continue;
        EXPECT_EQ(notice->summary, *c.summary) << c.what;
        if (!c.body.isEmpty()) { EXPECT_EQ(notice->body, c.body) << c.what; }
    }
}

TEST(AppShellTest, ForwardsTheStoreOwnerFromAModelThatKnowsIt)
{
    QTemporaryDir folder;
    // The login entry's path lies inside the temporary folder, in a subfolder that doesn't exist
    // yet.
    AppShell shell(false, LoginItem(folder.filePath("autostart/kolvar.desktop"), "/usr/bin/kolvar"));
    QSignalSpy changed(&shell, &AppShell::storeOwnerChanged);

    OwnedStoreModel model;
    // Following reads the model's value at once, false here.
    shell.followStoreOwner(&model);
    EXPECT_FALSE(shell.storeOwned());
    model.setOwned(true);
    EXPECT_TRUE(shell.storeOwned());
    EXPECT_EQ(shell.storeOwnerNotice(), "The daemon owns your pairs.");
    model.setOwned(false);
    EXPECT_FALSE(shell.storeOwned());
    // The two changes alone would give two signals, so the shell has to emit at least once more,
    // on following or on a change.
    EXPECT_GE(changed.count(), 3);

    // Today's model has no such properties: the store is this process's.
    AppShell other(false, LoginItem(folder.filePath("other.desktop"), "/usr/bin/kolvar"));
    QObject plain;
    // A plain QObject has neither property, and the shell then reports not owned and an empty
    // notice.
    other.followStoreOwner(&plain);
    EXPECT_FALSE(other.storeOwned());
    EXPECT_TRUE(other.storeOwnerNotice().isEmpty());
}

TEST(AppShellTest, TheLoginSwitchFollowsTheEntry)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("autostart/kolvar.desktop");
    AppShell shell(false, LoginItem(path, "/usr/bin/kolvar"));
    QSignalSpy changed(&shell, &AppShell::startAtLoginChanged);
    // Turning the switch on writes the entry, creating its autostart folder on the way.
    shell.setStartAtLogin(true);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(shell.startAtLogin());
    shell.setStartAtLogin(true);
    shell.setStartAtLogin(false);
    EXPECT_FALSE(QFile::exists(path));
    // Two signals, one for on and one for off: the second setStartAtLogin(true) changed nothing
    // and emitted nothing.
    EXPECT_EQ(changed.count(), 2);
}

#include "ShellStateTests.moc"
