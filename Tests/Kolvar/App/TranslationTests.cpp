// Every text the app's C++ shows without a count goes through Qt's
// translation hook, so that a translation added later reaches it. A
// stand-in translator marks each text it is asked for; a text that comes
// back unmarked was never asked for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <functional>

#include "AppModel.h"
#include "KolvarApp/AppSettings.h"
#include "KolvarApp/ShellTexts.h"
#include "KolvarApp/SyncNotifier.h"
#include "PairStatus.h"
#include "PairView/ChangePresentation.h"
#include "PairView/ChangesCardRules.h"
#include "PairView/FolderTileRules.h"
#include "PairView/HistoryRules.h"
#include "PairView/ModePresentation.h"
#include "PairView/NoteRows.h"
#include "PairView/NumberText.h"
#include "PairView/OptionsRules.h"
#include "PairView/PairCards.h"
#include "PairView/PairHeaderRules.h"
#include "Schedule.h"
#include "StoreOwnership.h"
#include "Theme/Format.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// Answers every lookup with the English text between ⟦ and ⟧.
class MarkingTranslator : public QTranslator {
public:
    // Context, disambiguation and plural count are all ignored, so every lookup comes back marked.
    // A text the app shows without asking the translator keeps its plain English and fails its
    // case below.
    QString translate(const char*, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        // The marks are U+27E6 and U+27E7, so "Sync Now" comes back as ⟦Sync Now⟧. A translated
        // format string filled with translated arguments carries marks at both levels, e.g. ⟦%1 of
        // %2⟧ around ⟦right⟧.
        return QStringLiteral("\u27E6") + QString::fromUtf8(sourceText) + QStringLiteral("\u27E7");
    }
    // No translation file is ever loaded, so the translator reports that it holds texts; its
    // answers come from translate alone.
    bool isEmpty() const override { return false; }
};

// Puts the marking translator in place for as long as the object lives and takes it out again in
// the destructor, so the application never keeps a translator that has gone.
struct Installed {
    MarkingTranslator translator;
    Installed() { QCoreApplication::installTranslator(&translator); }
    ~Installed() { QCoreApplication::removeTranslator(&translator); }
};

// Builds expected values the way translate marks a text, for texts the test already holds as
// QString.
QString marked(const QString& text) { return QStringLiteral("\u27E6") + text + QStringLiteral("\u27E7"); }

// A pair with both folders ("/1" and "/2") or with neither; only the mode is changed from what
// make gives.
SyncPair pairWith(bool folders, SyncMode mode = SyncMode::mirror)
{
    // With neither folder, make also gives the default name, which the "a new pair's name" case
    // expects marked as "New pair".
    SyncPair pair = folders ? SyncPair::make(QString("/1"), QString("/2")) : SyncPair::make(std::nullopt, std::nullopt);
    pair.mode = mode;
    return pair;
}

// A runtime in the given phase with the given plan, idle unless told otherwise; every other field
// keeps its default.
PairRuntime stateWith(std::optional<SyncPlan> plan, PairRuntime::Phase phase = PairRuntime::Phase::idle)
{
    PairRuntime state;
    state.plan = std::move(plan);
    state.phase = phase;
    return state;
}

}  // namespace

TEST(TranslationTest, TheAppsTextsGoThroughTheTranslationHook)
{
    // The translator has to be installed before any case runs, because the cases are only
    // evaluated in the loop at the end.
    Installed installed;
    // A fixed time in seconds. synced last ran ten seconds before it, which the header subtitle
    // reports as "just now".
    const double now = 1'800'000'000;
    SyncPair watched = pairWith(true);
    watched.watch = true;
    SyncPair synced = pairWith(true);
    synced.lastSync = now - 10;
    SyncPlan copies;
    // The bytes to copy are the sum of the sizes given here: 2'000 from this add, 0 from the
    // update and 3 from the conflict, i.e. 2'003, as the "bytes to copy" case expects.
    copies.changes.push_back(Change{Change::Kind::add, "1", Side::right, false, 2'000});
    // The trailing true makes sizeText answer "Permissions" for this update rather than a size.
    copies.changes.push_back(Change{Change::Kind::update, "2", Side::right, false, 0, Change::Winning::none, true});
    // Kept in a named variable so that the row-text case can use the same change; Winning::newer
    // is what puts "(newer)" in its row.
    Change conflict{Change::Kind::conflict, "3", Side::left, false, 3, Change::Winning::newer};
    copies.changes.push_back(conflict);
    copies.changes.push_back(Change{Change::Kind::remove, "4", Side::right});
    SyncPlan unread;
    // The plan has nothing to copy and one unreadable entry with the reason "denied", so even()
    // picks the "could be read" title rather than "Everything's even".
    unread.unlisted = {{Side::left, "5", "denied"}};
    PairRuntime failing = stateWith(std::nullopt);
    failing.error = QStringLiteral("denied");
    RunRecord run;
    run.trigger = AppModel::scheduleTrigger;
    SyncResult stopped;
    stopped.trigger = AppModel::changesTrigger;
    stopped.error = QStringLiteral("denied");
    // A copy of stopped with only heldBack set, so the notice changes from "sync failed" to "sync
    // held back"; passing an empty name makes it fall back to the marked "A pair".
    SyncResult heldBack = stopped;
    heldBack.heldBack = true;
    // Ignores the timestamp and answers "8" without asking the translator, which is why "8"
    // appears unmarked inside the expected status.
    const auto ago = [](Timestamp) { return QStringLiteral("8"); };

    // Each case has a label for failure messages, a deferred call that produces the text, and the
    // text expected once every translatable piece is marked.
    const struct {
        const char* what;
        std::function<QString()> text;
        QString expected;
    } cases[] = {
        // The pair screen.
        {"size of a permissions change", [&] { return ChangePresentation::sizeText(copies.changes[1]); },
         marked("Permissions")},
        {"a conflict's row",
         [&] { return ChangePresentation::rowText(conflict); },
         marked("%1 \u2014 the %2 copy wins (newer); the %3 one is kept as a conflict copy")
             .arg("3", marked("right"), marked("left"))},
        {"the counters", [&] {
             // The tiles' labels joined with '|', so a single comparison checks all four labels
             // and their order.
             QStringList labels;
             for (const auto& tile : ChangesCardRules::statTiles(copies, true)) labels << tile.label;
             return labels.join('|');
         },
         QStringList{marked("New"), marked("Updated"), marked("To Trash"), marked("Conflicts")}.join('|')},
        {"the bytes to copy", [&] { return ChangesCardRules::detail(stateWith(copies)); },
         marked("%1 to copy").arg(NumberText::bytes(2'003))},
        {"even", [&] { return ChangesCardRules::even(synced, stateWith(SyncPlan{}), 0).title; },
         marked("Everything's even")},
        {"nothing read", [&] { return ChangesCardRules::even(synced, stateWith(unread), 0).title; },
         marked("Nothing to copy from what could be read")},
        {"show fewer", [] { return ChangesCardRules::toggleTitle(9, true); }, marked("Show fewer")},
        {"no folders", [] { return ChangesCardRules::needsFoldersText(); },
         marked("Choose both folders to see what's different.")},
        {"comparing", [] { return ChangesCardRules::comparingText(); }, marked("Comparing folders\u2026")},
        {"syncing", [] { return ChangesCardRules::syncingText(); }, marked("Syncing changes\u2026")},
        {"subtitle", [&] { return PairHeaderRules::subtitle(watched, now, "en_US"); },
         marked("Never synced") + " \u00B7 " + marked("Watching for changes")},
        {"subtitle after a sync", [&] { return PairHeaderRules::subtitle(synced, now, "en_US"); },
         marked("Last synced %1").arg(marked("just now"))},
        {"Sync Now", [] { return PairHeaderRules::primaryTitle(PairRuntime::Phase::idle); }, marked("Sync Now")},
        {"the question", [] { return PairHeaderRules::confirmationMessage(false, false); },
         marked("These items aren't in the source any more. %1")
             .arg(marked("The Trash is off for this pair: they can't be put back."))},
        {"a role", [] { return PairHeaderRules::role(SyncMode::twoWay, Side::right); }, marked("Right")},
        {"progress", [] { return PairHeaderRules::progressCount(SyncProgress{1, 2, 0, 0, ""}); },
         marked("%1 of %2").arg("1", "2")},
        {"Stop", [&] { return headerState(synced, stateWith(copies, PairRuntime::Phase::syncing), now, "en_US", true).stopTitle; },
         marked("Stopping\u2026")},
        {"a tile's tooltip", [] { return FolderTileRules::tooltip(std::nullopt); }, marked("Choose a folder")},
        {"a chosen tile's tooltip", [] { return FolderTileRules::tooltip(QString("/1")); },
         marked("%1\nClick to choose a different folder").arg("/1")},
        {"a mode", [] { return ModePresentation::title(SyncMode::twoWay); }, marked("Two-way")},
        {"a mode's words", [] { return ModePresentation::description(SyncMode::update); },
         marked("Copies new and newer files across. Never removes anything.")},
        {"watching", [] { return OptionsRules::watchDetail(SyncMode::mirror); }, marked("Watches the source folder.")},
        {"a schedule", [] { return OptionsRules::scheduleLabels().join('|'); },
         QStringList{marked("Never"), marked("Every 15 minutes"), marked("Every hour"), marked("Every day")}.join('|')},
        {"an item left alone", [] {
             // Builds the rows for one skipped note whose reason is "denied" and keeps the first
             // row's reason.
             return NoteRows::ofRun({{RunNote::Kind::skipped, "6", "denied"}}, 0).front().reason;
         },
         marked("Left alone: %1").arg("denied")},
        {"a run with nothing to do", [&] { return HistoryRules::summary(run); }, marked("Already even")},
        {"why a run ran", [&] { return HistoryRules::triggerText(run.trigger); }, marked("Schedule")},
        {"a duration", [] { return Format::duration(0.2, "en_US"); }, marked("under a second")},
        // The pair list and the shell.
        {"a pair's status", [&] { return PairStatus::text(pairWith(false), PairRuntime{}, ago); },
         marked("Choose folders")},
        {"an even pair's status", [&] { return PairStatus::text(synced, stateWith(SyncPlan{}), ago); },
         marked("Even \u00B7 synced %1").arg("8")},
        {"a failing pair's status", [&] { return PairStatus::text(synced, failing, ago); }, marked("Needs attention")},
        {"a new pair's name", [] { return SyncPair::make(std::nullopt, std::nullopt).name; }, marked("New pair")},
        {"the tray's note", [] { return ShellTexts::trayNote(true); },
         marked("Pairs keep syncing on their schedule and when files change while Kolvar is in the tray.")},
        {"a blank name", [] { return ShellTexts::nameProblem(" "); }, marked("A pair needs a name.")},
        {"the appearances", [] { return AppSettings::appearanceLabels().join('|'); },
         QStringList{marked("System"), marked("Light"), marked("Dark")}.join('|')},
        {"the store's owner",
         [] { return StoreOwnership::notice(StoreOwner{QString(), 9}); },
         marked("Your pairs are in use by %1. Kolvar takes them over as soon as it stops; until then nothing can be "
                "changed or synced here.")
             .arg(marked("%1 (process %2)").arg(marked("another process"), "9"))},
        {"a failed run's notice", [&] { return SyncNotifier::noticeFor(stopped, "7")->summary; },
         marked("%1: sync failed").arg("7")},
        {"a held-back run's notice", [&] { return SyncNotifier::noticeFor(heldBack, "")->summary; },
         marked("%1: sync held back").arg(marked("A pair"))},
    };
    // Each text is produced only here, while the translator is installed. EXPECT_EQ carries on
    // after a mismatch and names the case, so every failing text is reported in one run.
    for (const auto& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}
