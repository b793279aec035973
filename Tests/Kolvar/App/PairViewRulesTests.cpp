// The rules behind the pair screen's texts, counts and enabled states.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <numbers>

#include "PairView/ChangePresentation.h"
#include "PairView/ChangesCardRules.h"
#include "PairView/FlowConnectorRules.h"
#include "PairView/FolderTileRules.h"
#include "PairView/HistoryRules.h"
#include "PairView/ModePresentation.h"
#include "PairView/NoteRows.h"
#include "PairView/OptionsRules.h"
#include "PairView/PairCards.h"
#include "PairView/PairHeaderRules.h"
#include "Planner/Planner.h"

using namespace kolvar;
using namespace kolvar::app;
using Kind = Change::Kind;
using Phase = PairRuntime::Phase;

namespace {

// Fixed clock in seconds; lastSync values in the cases are offsets from it.
const double fixedNow = 1'800'000'000;

SyncPair pairWith(std::optional<QString> left, std::optional<QString> right)
{
    return SyncPair::make(std::move(left), std::move(right));
}

// Items are named item0, item1, ... by their running index across all kinds. All target the right
// side, none is a folder, and each is 100 bytes except removals, which are 0. So {{add, 2},
// {remove, 3}} gives item0 to item4 and removal totals of 3 items and 0 bytes.
SyncPlan planOf(std::initializer_list<std::pair<Kind, int>> counts)
{
    SyncPlan plan;
    for (const auto& [kind, count] : counts) {
        for (int i = 0; i < count; ++i) {
            plan.changes.push_back(Change{kind, "item" + std::to_string(plan.changes.size()), Side::right, false,
                                          kind == Kind::remove ? 0 : 100});
        }
    }
    // The plan's trees stay empty here, so the removal totals come from the changes alone.
    plan.removing = RemovalTotals::of(plan.changes, plan.leftTree, plan.rightTree);
    return plan;
}

// A plan made from trees, with their totals, as a scan gives it.
SyncPlan planned(Tree left, Tree right)
{
    // Mirror mode plans removals for whatever only the right tree holds. The tree totals are
    // filled in as well, so the rules under test have both folders' sizes to weigh removals
    // against.
    SyncPlan plan = Planner::plan(SyncMode::mirror, std::move(left), std::move(right));
    plan.leftTotals = TreeTotals::of(plan.leftTree);
    plan.rightTotals = TreeTotals::of(plan.rightTree);
    return plan;
}

// `folders` folders of `files` 1,000-byte files each, or with no folders the
// files side by side: the same photos nested or flat.
Tree photos(int folders, int files)
{
    Tree tree;
    // With no folders the loop still runs once with an empty prefix, giving flat files. photos(3,
    // 12) holds folders Y0 to Y2 and 36 files of 1,000 bytes: 39 entries and 36,000 bytes.
    for (int f = 0; f < std::max(folders, 1); ++f) {
        const std::string folder = folders > 0 ? "Y" + std::to_string(f) + "/" : "";
        // Folder entries are 0 bytes with the folder flag set, so they add to item counts but not
        // to byte totals.
        if (folders > 0) tree["Y" + std::to_string(f)] = FileEntry{0, fileTimeFromNanoseconds(1), true};
        for (int i = 0; i < files; ++i) tree[folder + std::to_string(i) + ".jpg"] = FileEntry{1000, fileTimeFromNanoseconds(1), false};
    }
    return tree;
}

PairRuntime stateWith(std::optional<SyncPlan> plan, Phase phase = Phase::idle)
{
    PairRuntime state;
    state.plan = std::move(plan);
    state.phase = phase;
    return state;
}

}  // namespace

TEST(PairHeaderRulesTest, SubtitleNamesLastSyncWatchingAndSchedule)
{
    struct Case {
        std::optional<double> lastSync;
        bool watch;
        Schedule schedule;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, false, Schedule::off, "Never synced"},
        {std::nullopt, true, Schedule::daily, "Never synced \u00B7 Watching for changes \u00B7 every day"},
        {fixedNow - 10, false, Schedule::quarterHour, "Last synced just now \u00B7 every 15 minutes"},
        {fixedNow - 2 * 3600, false, Schedule::hourly, "Last synced 2 hours ago \u00B7 every hour"},
    };
    // The subtitle joins the last sync (or "Never synced"), "Watching for changes" when watch is
    // on, and the schedule, with middle dots; Schedule::off adds nothing. The folders are left
    // unset, and no expected text mentions them.
    for (const Case& c : cases) {
        SyncPair pair = pairWith(std::nullopt, std::nullopt);
        pair.lastSync = c.lastSync;
        pair.watch = c.watch;
        pair.schedule = c.schedule;
        EXPECT_EQ(PairHeaderRules::subtitle(pair, fixedNow, "en_US"), c.expected);
    }
}

TEST(PairHeaderRulesTest, SyncNowAsksFirstOnlyWhenThePlanMovesItemsToTheTrash)
{
    struct Case {
        const char* what;
        std::optional<SyncPlan> plan;
        bool useTrash;
        bool asks;
    };
    // Whether Sync Now asks depends on where removals go and how many there are. Three removals
    // ask only with the Trash on, thirty ask even without it, and a pair never compared or with no
    // removals does not ask.
    const Case cases[] = {
        {"3 removals to the Trash", planOf({{Kind::add, 2}, {Kind::remove, 3}}), true, true},
        {"3 removals deleted outright", planOf({{Kind::remove, 3}}), false, false},
        {"never compared", std::nullopt, true, false},
        {"no removals", planOf({{Kind::add, 1}, {Kind::update, 1}}), true, false},
        // A sync that removes many is held back until confirmed, so it asks
        // with the Trash off too.
        {"30 of 30 deleted outright", planOf({{Kind::remove, 30}}), false, true},
    };
    for (const Case& c : cases) {
        SyncPair pair = pairWith(QString("/a"), QString("/b"));
        pair.useTrash = c.useTrash;
        EXPECT_EQ(PairHeaderRules::needsConfirmation(pair, stateWith(c.plan)), c.asks) << c.what;
    }
    EXPECT_EQ(PairHeaderRules::removals(stateWith(planOf({{Kind::remove, 3}}))), (RemovalTotals{3, 0}));
    // With false the title says Delete rather than moving to the Trash. planOf removals weigh 0
    // bytes, hence "(0 bytes)".
    EXPECT_EQ(PairHeaderRules::confirmationTitle(RemovalTotals{30, 0}, false), "Delete 30 items (0 bytes)?");
    // A second argument of false gives the wording without the Trash, which ends by saying the
    // items can't be restored.
    EXPECT_TRUE(PairHeaderRules::confirmationMessage(true, false).endsWith("they can't be put back."));
    // No plan gives empty removal totals.
    EXPECT_EQ(PairHeaderRules::removals(stateWith(std::nullopt)), RemovalTotals{});
}

TEST(PairHeaderRulesTest, ConfirmationTitleKeepsItsWordingAndGroupsTheCount)
{
    // Counts are grouped and sizes use decimal units with one decimal: 36,000 bytes is 36.0 kB and
    // 1,500,000 is 1.5 MB. One item and one byte take the singular.
    EXPECT_EQ(PairHeaderRules::confirmationTitle({3, 30}), "Move 3 items (30 bytes) to the Trash?");
    EXPECT_EQ(PairHeaderRules::confirmationTitle({1, 1}), "Move 1 item (1 byte) to the Trash?");
    EXPECT_EQ(PairHeaderRules::confirmationTitle({39, 36'000}), "Move 39 items (36.0 kB) to the Trash?");
    EXPECT_EQ(PairHeaderRules::confirmationTitle({1234, 1'500'000}), "Move 1,234 items (1.5 MB) to the Trash?");
}

// The question counts what removed folders hold, and weighs more (a warning,
// in the removed colour) when that is many: the same 36 photos ask alike
// flat or in three folders, and three of them ask plainly.
TEST(PairHeaderRulesTest, TheQuestionCountsWhatGoesAndWarnsWhenItIsMany)
{
    struct Case {
        const char* what;
        SyncPlan plan;
        QString title;
        bool warns;
    };
    // photos(3, 12) against an empty source removes 3 folders and their 36 files: 39 items and
    // 36.0 kB, everything on the right, so it warns; 36 flat photos warn alike. 37 of 40 removes 3
    // items (3.0 kB), too few to warn. photos(2, 12) against photos(3, 12) removes Y2 and its 12
    // files, 13 of 39 items, which is not more than half.
    const Case cases[] = {
        {"an empty source against three folders", planned({}, photos(3, 12)), "Move 39 items (36.0 kB) to the Trash?", true},
        {"an empty source against the same photos, flat", planned({}, photos(0, 36)), "Move 36 items (36.0 kB) to the Trash?", true},
        {"three photos of forty", planned(photos(0, 37), photos(0, 40)), "Move 3 items (3.0 kB) to the Trash?", false},
        {"one folder of 13 beside two kept", planned(photos(2, 12), photos(3, 12)), "Move 13 items (12.0 kB) to the Trash?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncPair pair = pairWith(QString("/a"), QString("/b"));
        pair.useTrash = true;
        // The Trash is on, so every case asks, and the flag, title, tone and message the header
        // state carries must agree with one another.
        const HeaderState header = headerState(pair, stateWith(c.plan), 0, "en_US", false);
        EXPECT_TRUE(header.needsConfirmation);
        EXPECT_EQ(header.confirmationTitle, c.title);
        EXPECT_EQ(header.confirmationWarns, c.warns);
        // The tone is the removed colour when the question warns, and the accent otherwise.
        EXPECT_EQ(header.confirmationTone, static_cast<int>(c.warns ? DotTone::removed : DotTone::accent));
        EXPECT_EQ(header.confirmationMessage, PairHeaderRules::confirmationMessage(c.warns));
    }
    EXPECT_EQ(PairHeaderRules::confirmationMessage(false),
              "These items aren't in the source any more. You can put them back from the Trash.");
    EXPECT_EQ(PairHeaderRules::confirmationMessage(true),
              "That is many items: more than half of what the larger folder holds. Check that both folders are the "
              "right ones; a drive that did not mount looks empty. You can put them back from the Trash.");
}

TEST(PairHeaderRulesTest, ButtonsFollowTheFoldersAndThePhase)
{
    const SyncPair both = pairWith(QString("/a"), QString("/b"));
    const SyncPair onlyLeft = pairWith(QString("/a"), std::nullopt);
    // Compare needs both folders; Sync also needs the idle phase.
    EXPECT_TRUE(PairHeaderRules::canCompare(both));
    EXPECT_FALSE(PairHeaderRules::canCompare(onlyLeft));
    EXPECT_TRUE(PairHeaderRules::canSync(both, Phase::idle));
    EXPECT_FALSE(PairHeaderRules::canSync(both, Phase::scanning));
    EXPECT_FALSE(PairHeaderRules::canSync(both, Phase::syncing));
    EXPECT_FALSE(PairHeaderRules::canSync(onlyLeft, Phase::idle));
    EXPECT_EQ(PairHeaderRules::primaryTitle(Phase::idle), "Sync Now");
    // Only syncing changes the primary title; a comparison in progress keeps "Sync Now", which
    // canSync has turned off.
    EXPECT_EQ(PairHeaderRules::primaryTitle(Phase::scanning), "Sync Now");
    EXPECT_EQ(PairHeaderRules::primaryTitle(Phase::syncing), "Syncing\u2026");
}

// Sync Now stays off for folders the engine would refuse to sync.
TEST(PairHeaderRulesTest, SyncNowIsOffForTheSameOrNestedFolders)
{
    struct Case {
        QString left;
        QString right;
        bool canSync;
    };
    // The same folder, a trailing slash, either folder inside the other, and the root against
    // anything are refused. "/data/ab" and "/data/a" share a string prefix but not a path
    // component, so they are allowed: the check works on whole components.
    const Case cases[] = {
        {"/data/a", "/data/b", true},
        {"/data/a", "/data/a", false},
        {"/data/a", "/data/a/", false},
        {"/data/a", "/data/a/backup", false},
        {"/data/a/inner", "/data/a", false},
        {"/", "/data", false},
        {"/data/ab", "/data/a", true},
        {"/data/a", "/data/ab", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PairHeaderRules::canSync(pairWith(c.left, c.right), Phase::idle), c.canSync)
            << c.left.toStdString() << " " << c.right.toStdString();
        // canCompare asks only for both folders, so a pair refused for syncing can still be
        // compared.
        EXPECT_TRUE(PairHeaderRules::canCompare(pairWith(c.left, c.right)));  // which says why
    }
}

TEST(PairHeaderRulesTest, TilesAreLeftAndRightOnlyInTwoWayMode)
{
    EXPECT_EQ(PairHeaderRules::role(SyncMode::twoWay, Side::left), "Left");
    EXPECT_EQ(PairHeaderRules::role(SyncMode::twoWay, Side::right), "Right");
    // Mirror and update both name the sides as source and destination.
    for (SyncMode mode : {SyncMode::mirror, SyncMode::update}) {
        EXPECT_EQ(PairHeaderRules::role(mode, Side::left), "Source");
        EXPECT_EQ(PairHeaderRules::role(mode, Side::right), "Destination");
    }
}

TEST(PairHeaderRulesTest, ProgressShowsOnlyWhileApplyingWithAReport)
{
    PairRuntime state = stateWith(planOf({{Kind::add, 1}}), Phase::syncing);
    // Syncing without a progress report shows no bar.
    EXPECT_FALSE(PairHeaderRules::showsProgress(state));
    state.progress = SyncProgress{1200, 3400, 0, 0, "a.txt"};
    EXPECT_TRUE(PairHeaderRules::showsProgress(state));
    // With the third and fourth figures at zero, the first two are shown as grouped plain counts.
    EXPECT_EQ(PairHeaderRules::progressCount(*state.progress), "1,200 of 3,400");
    // One large file: the count of bytes moves while the change count stays.
    EXPECT_EQ(PairHeaderRules::progressCount(SyncProgress{0, 1, 700'000'000, 1'400'000'000, "disk.img"}),
              "700.0 MB of 1.4 GB");
    // Scanning hides the bar even though a report is present.
    state.phase = Phase::scanning;
    EXPECT_FALSE(PairHeaderRules::showsProgress(state));
    EXPECT_DOUBLE_EQ((SyncProgress{0, 0, 0, 0, ""}.fraction()), 1.0);  // nothing to do: a full bar
}

TEST(PairHeaderRulesTest, HistoryCardOnlyOnceThePairHasRun)
{
    SyncPair pair = pairWith(QString("/a"), QString("/b"));
    // A pair with an empty history shows no card; one RunRecord is enough.
    EXPECT_FALSE(PairHeaderRules::showsHistory(pair));
    pair.history.push_back(RunRecord{});
    EXPECT_TRUE(PairHeaderRules::showsHistory(pair));
}

TEST(FolderTileRulesTest, SummaryCountsFilesAndTheirBytes)
{
    // Nothing compared yet: nothing said, not a stray dash.
    EXPECT_EQ(FolderTileRules::summary(nullptr), "");
    // Three files of 1, 2 and 3 bytes plus two folders. The summary counts files only, giving 3
    // files and 6 bytes.
    const Tree tree{{"a", {1, {}, false}}, {"b", {2, {}, false}}, {"c/d", {3, {}, false}},
                    {"c", {0, {}, true}},  {"e", {0, {}, true}}};
    const TreeTotals totals = TreeTotals::of(tree);
    EXPECT_EQ(FolderTileRules::summary(&totals), "3 files \u00B7 6 bytes");
    const TreeTotals one = TreeTotals::of(Tree{{"big", {1'500'000, {}, false}}});
    // A single 1,500,000-byte file takes the singular "file" and reads 1.5 MB.
    EXPECT_EQ(FolderTileRules::summary(&one), "1 file \u00B7 1.5 MB");
    const TreeTotals empty;
    // Default TreeTotals are zero and still produce a full summary.
    EXPECT_EQ(FolderTileRules::summary(&empty), "0 files \u00B7 0 bytes");
}

TEST(FolderTileRulesTest, NameAndPathOfAChosenFolder)
{
    // folderName gives the last path component.
    EXPECT_EQ(FolderTileRules::folderName("/home/ana/Photos"), "Photos");
    EXPECT_EQ(FolderTileRules::displayPath("/home/ana/Photos", "/home/ana"), "~/Photos");
    EXPECT_EQ(FolderTileRules::displayPath("/home/ana", "/home/ana"), "~");
    // Home is replaced by ~ only at a component boundary. A path that merely starts with the same
    // characters stays whole.
    EXPECT_EQ(FolderTileRules::displayPath("/home/anabel/Photos", "/home/ana"), "/home/anabel/Photos");
    // The tile may shorten the path; its tooltip holds it whole.
    EXPECT_EQ(FolderTileRules::tooltip(QString("/media/ana/Backup Drive/Photos/2024/Summer")),
              "/media/ana/Backup Drive/Photos/2024/Summer\nClick to choose a different folder");
    // With no folder the tooltip invites a choice.
    EXPECT_EQ(FolderTileRules::tooltip(std::nullopt), "Choose a folder");
}

TEST(FolderTileRulesTest, ADropChoosesOnlyAFirstItemThatIsAFolder)
{
    QTemporaryDir root;
    // A real temporary tree is needed because droppedFolder checks that the item exists and is a
    // directory.
    QDir(root.path()).mkpath("Photos");
    QDir(root.path()).mkpath("Music");
    QFile file(root.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl photos = QUrl::fromLocalFile(root.filePath("Photos"));
    const QUrl music = QUrl::fromLocalFile(root.filePath("Music"));
    const QUrl notes = QUrl::fromLocalFile(root.filePath("notes.txt"));

    // Only the first URL counts. A folder followed by another gives the first folder; a file first
    // gives nothing even with a folder after it.
    EXPECT_EQ(FolderTileRules::droppedFolder({photos, music}), root.filePath("Photos"));
    EXPECT_EQ(FolderTileRules::droppedFolder({QUrl::fromLocalFile(root.filePath("Photos") + "/")}),
              root.filePath("Photos"));
    EXPECT_EQ(FolderTileRules::droppedFolder({}), std::nullopt);
    EXPECT_EQ(FolderTileRules::droppedFolder({notes, photos}), std::nullopt);
    // A path that doesn't exist and a URL that isn't a local file both give nullopt.
    EXPECT_EQ(FolderTileRules::droppedFolder({QUrl::fromLocalFile(root.filePath("gone"))}), std::nullopt);
    EXPECT_EQ(FolderTileRules::droppedFolder({QUrl("https://example.com/Photos")}), std::nullopt);
}

TEST(FlowConnectorRulesTest, DotsCrossAThirdApartAndTheMiddleOneReturnsInTwoWayMode)
{
    // At a quarter crossing past a whole one.
    const double seconds = (7 + 0.25) / 0.9;
    // Dots cross 0.9 times a second, so 7.25 / 0.9 s is 7.25 crossings. The first dot sits at the
    // fractional 0.25, and the others a third and two thirds ahead.
    const auto mirror = FlowConnectorRules::dots(seconds, SyncMode::mirror);
    const auto twoWay = FlowConnectorRules::dots(seconds, SyncMode::twoWay);
    const double expected[] = {0.25, 0.25 + 1.0 / 3, 0.25 + 2.0 / 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mirror[i].position, expected[i], 1e-9) << i;
        // Opacity is sin(π × position): zero at both ends and full in the middle.
        EXPECT_NEAR(mirror[i].opacity, std::sin(expected[i] * std::numbers::pi), 1e-9) << i;
    }
    EXPECT_NEAR(twoWay[0].position, 0.25, 1e-9);
    // In two-way mode the middle dot runs the other way, at 1 − position.
    EXPECT_NEAR(twoWay[1].position, 1 - (0.25 + 1.0 / 3), 1e-9);
    EXPECT_NEAR(twoWay[2].position, 0.25 + 2.0 / 3, 1e-9);

    const auto start = FlowConnectorRules::dots(0, SyncMode::mirror);
    EXPECT_NEAR(start[0].opacity, 0, 1e-9);  // invisible at the ends of the track
    // dotX maps a position onto a track 96 wide with 6 kept at each end: 6 + 0.5 × 84 = 48.
    EXPECT_DOUBLE_EQ(FlowConnectorRules::dotX(0, 96), 6);
    EXPECT_DOUBLE_EQ(FlowConnectorRules::dotX(0.5, 96), 48);
    EXPECT_DOUBLE_EQ(FlowConnectorRules::dotX(1, 96), 90);
}

TEST(FlowConnectorRulesTest, ArrowAndSwapFollowTheModeAndTheSync)
{
    EXPECT_EQ(FlowConnectorRules::arrowSymbol(SyncMode::twoWay), "arrow.left.arrow.right");
    EXPECT_EQ(FlowConnectorRules::arrowSymbol(SyncMode::mirror), "arrow.right");
    // Swap is enabled in mirror when not syncing and off during a sync; in two-way mode it is
    // neither shown nor enabled.
    EXPECT_TRUE(FlowConnectorRules::swapEnabled(SyncMode::mirror, false));
    EXPECT_FALSE(FlowConnectorRules::swapEnabled(SyncMode::update, true));
    EXPECT_FALSE(FlowConnectorRules::swapShown(SyncMode::twoWay));
    EXPECT_FALSE(FlowConnectorRules::swapEnabled(SyncMode::twoWay, false));
}

TEST(ModePresentationTest, CardsInDeclarationOrderWithTheirTexts)
{
    // Modes are listed as strings in SyncMode declaration order; an unknown name gives an empty
    // title.
    EXPECT_EQ(ModePresentation::modes(), (QStringList{"mirror", "update", "twoWay"}));
    EXPECT_EQ(ModePresentation::title(QString("twoWay")), "Two-way");
    EXPECT_EQ(ModePresentation::symbol(QString("update")), "arrow.up.doc");
    EXPECT_EQ(ModePresentation::description(QString("mirror")),
              "The destination becomes an exact copy. Anything extra goes to the Trash.");
    EXPECT_EQ(ModePresentation::title(QString("sideways")), "");
}

TEST(ChangesCardRulesTest, ContentIsDecidedInOrder)
{
    using Content = ChangesCardRules::Content;
    const SyncPair both = pairWith(QString("/a"), QString("/b"));
    const SyncPair onlyLeft = pairWith(QString("/a"), std::nullopt);
    SyncPlan leavingOut;
    // The right side's file system can't store this name because of a reserved character. Listing
    // such an item makes an otherwise empty plan show as a plan.
    leavingOut.unstorable.push_back({Side::right, "a:b", FileSystemKind::exfat, UnstorableReason::reservedCharacter, ":"});
    struct Case {
        const char* what;
        const SyncPair& pair;
        PairRuntime state;
        Content expected;
    };
    // A missing folder wins even while scanning. Without a plan, scanning shows comparing and idle
    // shows nothing. An empty plan is even. A plan with changes stays on screen during a new
    // comparison or its own sync, but an empty or missing plan during a sync shows syncing.
    const Case cases[] = {
        {"a folder missing, while scanning", onlyLeft, stateWith(std::nullopt, Phase::scanning), Content::needsFolders},
        {"first comparison", both, stateWith(std::nullopt, Phase::scanning), Content::comparing},
        {"no plan, idle", both, stateWith(std::nullopt), Content::nothing},
        {"empty plan", both, stateWith(SyncPlan{}), Content::even},
        {"no changes, but items the drive cannot hold are listed", both, stateWith(leavingOut), Content::plan},
        {"a plan stays during a new comparison", both, stateWith(planOf({{Kind::add, 1}}), Phase::scanning),
         Content::plan},
        {"the plan on screen stays during its sync", both, stateWith(planOf({{Kind::add, 1}}), Phase::syncing),
         Content::plan},
        {"never even while a sync copies", both, stateWith(SyncPlan{}, Phase::syncing), Content::syncing},
        {"a sync with no plan on screen", both, stateWith(std::nullopt, Phase::syncing), Content::syncing},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangesCardRules::content(c.pair, c.state), c.expected) << c.what;
}

TEST(ChangesCardRulesTest, DetailOnlyForAPlanThatCopiesBytes)
{
    // Only bytes to add or update count: 3 additions of 100 bytes give 300. Removals weigh 0, so
    // they produce no detail.
    EXPECT_EQ(ChangesCardRules::detail(stateWith(planOf({{Kind::add, 3}}))), "300 bytes to copy");
    EXPECT_EQ(ChangesCardRules::detail(stateWith(planOf({{Kind::remove, 3}}))), "");
    EXPECT_EQ(ChangesCardRules::detail(stateWith(SyncPlan{})), "");
    EXPECT_EQ(ChangesCardRules::detail(stateWith(std::nullopt)), "");
}

TEST(ChangesCardRulesTest, StatTilesNameTheTrashAndShowConflictsOnlyWhenThereAreAny)
{
    using Tile = ChangesCardRules::StatTile;
    const SyncPlan removals = planOf({{Kind::remove, 4}});
    // The add, update and remove tiles appear even with zero counts; the remove label depends on
    // the Trash flag.
    EXPECT_EQ(ChangesCardRules::statTiles(removals, true),
              (std::vector<Tile>{{Kind::add, "New", 0}, {Kind::update, "Updated", 0}, {Kind::remove, "To Trash", 4}}));
    EXPECT_EQ(ChangesCardRules::statTiles(removals, false)[2].label, "Removed");
    // A conflict tile is appended only when the plan has conflicts.
    const auto withConflict = ChangesCardRules::statTiles(planOf({{Kind::add, 2}, {Kind::conflict, 1}}), true);
    ASSERT_EQ(withConflict.size(), 4u);
    EXPECT_EQ(withConflict[3], (Tile{Kind::conflict, "Conflicts", 1}));

    // The removal tile counts what removed folders hold, nested or flat.
    EXPECT_EQ(ChangesCardRules::statTiles(planned({}, photos(3, 12)), true)[2], (Tile{Kind::remove, "To Trash", 39}));
    EXPECT_EQ(ChangesCardRules::statTiles(planned({}, photos(0, 36)), false)[2], (Tile{Kind::remove, "Removed", 36}));
}

TEST(ChangesCardRulesTest, UpdateModeHasNoRemovalTile)
{
    // In update mode the removal tile is dropped, leaving add and update.
    const auto tiles = ChangesCardRules::statTiles(planOf({{Kind::add, 1}}), true, SyncMode::update);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1].kind, Kind::update);
}

// "Both folders match" only when a comparison of every folder found nothing
// in either direction.
TEST(ChangesCardRulesTest, EvenIsClaimedOnlyWhenTrue)
{
    SyncPair mirror = pairWith(QString("/a"), QString("/b"));
    SyncPair update = mirror;
    update.mode = SyncMode::update;
    SyncPair watched = mirror;
    watched.mode = SyncMode::twoWay;
    watched.watch = true;
    SyncPlan unreadable;
    // A right-side folder that couldn't be listed leaves the comparison incomplete even with no
    // changes.
    unreadable.unlisted = {{Side::right, "Private", "Permission denied"}};
    PairRuntime notWatching = stateWith(SyncPlan{});
    notWatching.watchIncomplete = true;
    PairRuntime folderAway = stateWith(SyncPlan{});
    folderAway.folderAway = true;
    struct Case {
        const char* what;
        const SyncPair& pair;
        PairRuntime state;
        std::int64_t onlyOnDestination;
        bool matches;
        QString detail;
    };
    // A match needs an empty plan, nothing only on the destination and nothing unread. For a
    // watched pair it also needs complete watching and no folder away. A count of 1 takes "item
    // ... it", and 2 the plural.
    const Case cases[] = {
        {"a true match", mirror, stateWith(SyncPlan{}), 0, true, "Both folders match. Nothing to copy."},
        {"update leaves extra items", update, stateWith(SyncPlan{}), 2, false,
         "2 items are only on the destination. Update mode leaves them there."},
        {"one extra item", update, stateWith(SyncPlan{}), 1, false,
         "1 item is only on the destination. Update mode leaves it there."},
        {"update without extras", update, stateWith(SyncPlan{}), 0, true, "Both folders match. Nothing to copy."},
        {"a folder that couldn't be read", mirror, stateWith(unreadable), 0, false,
         "1 item couldn't be read and weren't compared: see the list below."},
        {"a watched pair not watching everything", watched, notWatching, 0, false,
         "Not every folder is watched, so a change may go unnoticed. Compare to look again."},
        {"a watched folder away", watched, folderAway, 0, false,
         "Not every folder is watched, so a change may go unnoticed. Compare to look again."},
        {"an unwatched pair claims what it compared", mirror, notWatching, 0, true,
         "Both folders match. Nothing to copy."},
    };
    for (const Case& c : cases) {
        const auto even = ChangesCardRules::even(c.pair, c.state, c.onlyOnDestination);
        EXPECT_EQ(even.matches, c.matches) << c.what;
        EXPECT_EQ(even.detail, c.detail) << c.what;
        // The seal symbol appears exactly when matches is true.
        EXPECT_EQ(even.symbol == "checkmark.seal.fill", c.matches) << c.what;
    }
}

TEST(ChangesCardRulesTest, OnlyOnDestinationCountsWhatTheSourceLacks)
{
    const FileEntry file{1, {}, false}, folder{0, {}, true};
    // Update mode leaves extras alone, so the plan is empty while the destination still holds Old,
    // Old/x and b. A folder and its contents count separately, giving 3.
    SyncPlan plan = Planner::plan(SyncMode::update, {{"a", file}}, {{"a", file}, {"Old", folder}, {"Old/x", file}, {"b", file}});
    EXPECT_EQ(ChangesCardRules::onlyOnDestination(plan), 3);
    EXPECT_TRUE(plan.isEmpty());
}

// Every item a run names gets a row with its reason; the folders a
// comparison could not read come first on the pair screen.
TEST(NoteRowsTest, NameEachItemWithItsReason)
{
    using Row = NoteRows::Row;
    // The second argument of ofRun is the number of items beyond the list, shown as an extra last
    // row.
    const std::vector<RunNote> notes{
        {RunNote::Kind::failed, "Docs/a.txt", "No space left on device"},
        {RunNote::Kind::skipped, "b.txt", "changed since the preview"},
        {RunNote::Kind::conflict, "Notes/plan.md", ""},
        {RunNote::Kind::conflict, "README", ""},
        {RunNote::Kind::conflict, "Notes/todo.md", "todo (conflict 2026-12-17 06.50.02 2).md"},
    };
    const auto rows = NoteRows::ofRun(notes, 0);
    ASSERT_EQ(rows.size(), 5u);
    // A failure gets the exclamation mark in the removed tone, with its reason unchanged.
    EXPECT_EQ(rows[0], (Row{"exclamationmark.circle.fill", DotTone::removed, "Docs/a.txt", "No space left on device"}));
    EXPECT_EQ(rows[1].reason, "Left alone: changed since the preview");
    EXPECT_EQ(rows[1].tone, DotTone::conflict);
    // Without a stored name, the conflict copy's name is built from the file name with "(conflict
    // …)" before the extension. A name without an extension gets it at the end.
    EXPECT_EQ(rows[2].reason,
              "Changed on both sides: both copies kept, the other one as \u201Cplan (conflict \u2026).md\u201D");
    EXPECT_EQ(rows[3].reason, "Changed on both sides: both copies kept, the other one as \u201CREADME (conflict \u2026)\u201D");
    // A run that said the name it kept the other copy under is quoted
    // exactly, its number included.
    EXPECT_EQ(rows[4].reason, "Changed on both sides: both copies kept, the other one as "
                              "\u201Ctodo (conflict 2026-12-17 06.50.02 2).md\u201D");

    // A count of 1 adds one row in the singular; an empty list with 40 still gets the row.
    const auto bounded = NoteRows::ofRun({notes[0]}, 1);
    ASSERT_EQ(bounded.size(), 2u);
    EXPECT_EQ(bounded[1].path, "and 1 more item");
    EXPECT_EQ(NoteRows::ofRun({}, 40).back().path, "and 40 more items");

    SyncPlan plan;
    plan.unlisted = {{Side::right, "Private", "Permission denied"}, {Side::left, "Work/locked", "Permission denied"}};
    // ofPlan lists unread folders with a trailing slash. With the flag false the sides read source
    // and destination; with true, left and right.
    const auto unread = NoteRows::ofPlan(plan, false);
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].path, "Private/");
    EXPECT_EQ(unread[0].reason, "Couldn't read this on the destination: Permission denied");
    EXPECT_EQ(unread[1].reason, "Couldn't read this on the source: Permission denied");
    EXPECT_EQ(NoteRows::ofPlan(plan, true)[0].reason, "Couldn't read this on the right: Permission denied");
}

// The pair screen lists, after a run, each item it could not sync with its
// reason, below the folders the comparison could not read.
TEST(ChangesCardRulesTest, TheCardNamesUnreadFoldersThenTheLastRunsItems)
{
    const SyncPair pair = pairWith(QString("/a"), QString("/b"));
    SyncPlan plan = planOf({{Kind::add, 1}});
    plan.unlisted = {{Side::left, "Locked", "Permission denied"}};
    PairRuntime state = stateWith(plan);
    state.error = "1 item couldn't be synced: see the list below.";
    state.runNotes = {{RunNote::Kind::failed, "big.iso", "No space left on device"}};
    state.runNotes.push_back({RunNote::Kind::conflict, "a.txt", ""});
    // changesState turns rows into maps keyed path, reason and tone. Unread folders come from the
    // plan, and run rows from state.runNotes.
    const ChangesState card = changesState(pair, state, false);
    ASSERT_EQ(card.unreadNotes.size(), 1);
    EXPECT_EQ(card.unreadNotes[0].toMap()["path"].toString(), "Locked/");
    EXPECT_EQ(card.unreadTitle, "1 item couldn't be read, so it wasn't compared");
    ASSERT_EQ(card.runNotes.size(), 2);
    EXPECT_EQ(card.runNotes[0].toMap()["path"].toString(), "big.iso");
    EXPECT_EQ(card.runNotes[0].toMap()["reason"].toString(), "No space left on device");
    EXPECT_EQ(card.runNotes[0].toMap()["tone"].toInt(), static_cast<int>(DotTone::removed));
    // The title counts run notes by kind: one failure and one conflict.
    EXPECT_EQ(card.runNotesTitle, "The last sync: 1 failed, 1 conflict kept");
    const ChangesState calm = changesState(pair, stateWith(SyncPlan{}), false);
    EXPECT_TRUE(calm.unreadNotes.isEmpty() && calm.runNotes.isEmpty());
    EXPECT_TRUE(calm.unreadTitle.isEmpty() && calm.runNotesTitle.isEmpty());
    EXPECT_EQ(NoteRows::unreadTitle(2), "2 items couldn't be read, so they weren't compared");
    // runTitle's second argument adds the items beyond the list as "4 more".
    EXPECT_EQ(NoteRows::runTitle({{RunNote::Kind::skipped, "b", "changed"}}, 4), "The last sync: 1 left alone, 4 more");
}

// A run reports each folder it could not read as a failure; after the run
// the plan on screen names the same folder in the unread list, and the run's
// list leaves it out rather than name it twice.
TEST(ChangesCardRulesTest, AnUnreadFolderIsNamedOnceAfterARun)
{
    const SyncPair pair = pairWith(QString("/a"), QString("/b"));
    SyncPlan plan = planOf({});
    plan.unlisted = {{Side::left, "Locked", "Permission denied"}};
    PairRuntime state = stateWith(plan);
    // The failure for Locked matches a folder the plan lists as unread, so it is dropped. The
    // skipped note with the same path is kept, so only failures are merged.
    state.runNotes = {{RunNote::Kind::failed, "Locked", "Permission denied"},
                      {RunNote::Kind::failed, "big.iso", "No space left on device"},
                      {RunNote::Kind::skipped, "Locked", "changed since the preview"}};
    const ChangesState card = changesState(pair, state, false);
    ASSERT_EQ(card.unreadNotes.size(), 1);
    EXPECT_EQ(card.unreadNotes[0].toMap()["path"].toString(), "Locked/");
    ASSERT_EQ(card.runNotes.size(), 2);
    EXPECT_EQ(card.runNotes[0].toMap()["path"].toString(), "big.iso");
    EXPECT_EQ(card.runNotes[1].toMap()["path"].toString(), "Locked");
    EXPECT_EQ(card.runNotesTitle, "The last sync: 1 failed, 1 left alone");

    // Once the folder can be read again, the run's failure is the only
    // place that names it.
    state.plan = planOf({});
    const ChangesState readable = changesState(pair, state, false);
    EXPECT_TRUE(readable.unreadNotes.isEmpty());
    EXPECT_EQ(readable.runNotes.size(), 3);
    EXPECT_EQ(readable.runNotesTitle, "The last sync: 2 failed, 1 left alone");
}

TEST(ChangesCardRulesTest, ListLimitAndShowAllButton)
{
    struct Case {
        std::size_t changes;
        bool showAll;
        std::size_t rows;
        bool toggle;
        QString title;
    };
    // Collapsed lists show at most 8 rows and expanded ones at most 2000. The toggle appears only
    // above 8, and its title groups the count.
    const Case cases[] = {
        {0, false, 0, false, "Show all 0 changes"},   {8, false, 8, false, "Show all 8 changes"},
        {9, false, 8, true, "Show all 9 changes"},    {9, true, 9, true, "Show fewer"},
        {2500, false, 8, true, "Show all 2,500 changes"}, {2500, true, 2000, true, "Show fewer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangesCardRules::visibleRows(c.changes, c.showAll), c.rows) << c.changes;
        EXPECT_EQ(ChangesCardRules::showsToggle(c.changes), c.toggle) << c.changes;
        EXPECT_EQ(ChangesCardRules::toggleTitle(c.changes, c.showAll), c.title) << c.changes;
    }
}

// A conflict's row says which copy keeps the name, and why; other rows are
// their path alone.
TEST(ChangePresentationTest, AConflictRowSaysWhichCopyWins)
{
    // The target is the side that loses. With target left and newer winning, the right copy wins
    // and the left one is kept as a conflict copy.
    const auto conflict = [](Side target, Change::Winning winning) {
        Change change{Change::Kind::conflict, "Notes.md", target, false, 3};
        change.winning = winning;
        return change;
    };
    const struct {
        Change change;
        QString text;
    } cases[] = {
        {Change{Change::Kind::update, "Notes.md", Side::right, false, 3}, "Notes.md"},
        {conflict(Side::left, Change::Winning::newer),
         "Notes.md \u2014 the right copy wins (newer); the left one is kept as a conflict copy"},
        {conflict(Side::right, Change::Winning::sameTime),
         "Notes.md \u2014 the left copy wins (same time); the right one is kept as a conflict copy"},
        {conflict(Side::right, Change::Winning::folder),
         "Notes.md \u2014 the left folder wins; the right file is kept as a conflict copy"},
    };
    // Rows for changes other than conflicts show the path alone.
    for (const auto& each : cases) EXPECT_EQ(ChangePresentation::rowText(each.change), each.text);
}

TEST(ChangePresentationTest, SizeColumnArrowAndSymbols)
{
    const Change removedFolder{Kind::remove, "Old", Side::right, true, 0};
    const Change addedFolder{Kind::add, "New", Side::right, true, 0};
    const Change file{Kind::update, "a.txt", Side::left, false, 1'500};
    // A removed folder shows no size, an added one says Folder, and a file shows its size: 1,500
    // bytes reads 1.5 kB.
    EXPECT_EQ(ChangePresentation::sizeText(removedFolder), "");
    EXPECT_EQ(ChangePresentation::sizeText(addedFolder), "Folder");
    EXPECT_EQ(ChangePresentation::sizeText(file), "1.5 kB");
    EXPECT_EQ(ChangePresentation::symbol(removedFolder.kind), "trash.circle.fill");
    EXPECT_EQ(ChangePresentation::itemSymbol(removedFolder), "folder.fill");
    EXPECT_EQ(ChangePresentation::itemSymbol(file), "doc");

    // Arrows appear only in two-way mode and point toward the change's target side.
    EXPECT_EQ(ChangePresentation::arrowSymbol(file, SyncMode::update), "");
    EXPECT_EQ(ChangePresentation::arrowSymbol(file, SyncMode::twoWay), "arrow.left");
    EXPECT_EQ(ChangePresentation::arrowSymbol(addedFolder, SyncMode::twoWay), "arrow.right");

    EXPECT_EQ(ChangePresentation::tone(Kind::add), DotTone::added);
    EXPECT_EQ(ChangePresentation::tone(Kind::update), DotTone::accent);
    EXPECT_EQ(ChangePresentation::tone(Kind::remove), DotTone::removed);
    EXPECT_EQ(ChangePresentation::tone(Kind::conflict), DotTone::conflict);
}

TEST(OptionsRulesTest, AddPatternTrimsSpacesAndTabsAndRefusesBlanksAndDuplicates)
{
    const QStringList excludes{".DS_Store", "*.tmp"};
    struct Case {
        QString typed;
        std::optional<QString> added;
    };
    // Spaces and tabs are trimmed from both ends before the duplicate check, so " *.tmp " is
    // refused; blanks give nothing.
    const Case cases[] = {
        {"  build/ \t", "build/"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"*.tmp", std::nullopt},
        {" *.tmp ", std::nullopt},
        {"*.TMP", "*.TMP"},        // equality is case-sensitive
        {"cache\n", "cache\n"},    // line breaks are not trimmed
    };
    for (const Case& c : cases) EXPECT_EQ(OptionsRules::patternToAdd(c.typed, excludes), c.added) << c.typed.toStdString();
}

TEST(OptionsRulesTest, WatchRowAndScheduleEntries)
{
    EXPECT_EQ(OptionsRules::watchDetail(SyncMode::mirror), "Watches the source folder.");
    EXPECT_EQ(OptionsRules::watchDetail(SyncMode::twoWay), "Watches both folders.");
    // scheduleIndex and scheduleAt follow the label order, Never at 0 through daily at 3; an index
    // past the end gives nullopt.
    EXPECT_EQ(OptionsRules::scheduleLabels(), (QStringList{"Never", "Every 15 minutes", "Every hour", "Every day"}));
    EXPECT_EQ(OptionsRules::scheduleIndex(Schedule::hourly), 2);
    EXPECT_EQ(OptionsRules::scheduleAt(3), Schedule::daily);
    EXPECT_EQ(OptionsRules::scheduleAt(4), std::nullopt);
}

TEST(OptionsRulesTest, UnwatchedFoldersAreToldOnlyWhileWatching)
{
    SyncPair pair = pairWith(QString("/a"), QString("/b"));
    PairRuntime state;
    state.watchIncomplete = true;
    // The notice needs both watch on and incomplete watching; either alone gives an empty string.
    EXPECT_EQ(OptionsRules::watchNotice(pair, state), "");
    pair.watch = true;
    EXPECT_TRUE(OptionsRules::watchNotice(pair, state).contains("can't be watched"));
    state.watchIncomplete = false;
    EXPECT_EQ(OptionsRules::watchNotice(pair, state), "");
}

TEST(HistoryRulesTest, SummaryLeavesOutZeroCounts)
{
    struct Case {
        RunRecord record;
        QString summary;
    };
    const auto record = [](std::int64_t added, std::int64_t updated, std::int64_t removed, std::int64_t conflicts,
                           std::int64_t failures) {
        RunRecord r;
        r.added = added;
        r.updated = updated;
        r.removed = removed;
        r.conflicts = conflicts;
        r.failures = failures;
        return r;
    };
    // Zero counts are dropped and the rest joined by commas, with grouped numbers and "conflict"
    // in the singular at 1. All zeros reads "Already even".
    const Case cases[] = {
        {record(3, 0, 1, 0, 0), "3 added, 1 removed"},
        {record(0, 0, 0, 2, 1), "2 conflicts kept, 1 failed"},
        {record(0, 0, 0, 1, 0), "1 conflict kept"},
        {record(0, 1, 0, 0, 0), "1 updated"},
        {record(1500, 0, 0, 0, 0), "1,500 added"},
        {record(0, 0, 0, 0, 0), "Already even"},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoryRules::summary(c.record), c.summary);
}

TEST(HistoryRulesTest, MarkDetailAndBytes)
{
    RunRecord record;
    record.trigger = "Schedule";
    record.duration = 0.4;
    // The date is a local wall time converted to seconds since the epoch, the unit RunRecord
    // holds.
    record.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toMSecsSinceEpoch() / 1000.0;
    // No failures gives the check mark in the added tone. Zero bytes gives no bytes text, and 0.4
    // s reads "under a second".
    EXPECT_EQ(HistoryRules::markSymbol(record), "checkmark.circle.fill");
    EXPECT_EQ(HistoryRules::markTone(record), DotTone::added);
    EXPECT_EQ(HistoryRules::bytesText(record), "");
    EXPECT_EQ(HistoryRules::detail(record, "en_US"), "Mar 5, 2026, 2:07 PM \u00B7 Schedule \u00B7 under a second");

    // Any failure switches the mark to the exclamation in the removed tone; 2,000,000 bytes read
    // 2.0 MB.
    record.failures = 2;
    record.bytes = 2'000'000;
    EXPECT_EQ(HistoryRules::markSymbol(record), "exclamationmark.circle.fill");
    EXPECT_EQ(HistoryRules::markTone(record), DotTone::removed);
    EXPECT_EQ(HistoryRules::bytesText(record), "2.0 MB");
}

TEST(HistoryRulesTest, TheTimeIsTheLocalesShortTime)
{
    RunRecord record;
    record.trigger = "Manual";
    record.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toMSecsSinceEpoch() / 1000.0;
    const struct {
        const char* locale;
        const char* when;
    } cases[] = {
        {"en_GB", "5 Mar 2026, 14:07"},
        {"de_DE", "5. M\u00e4rz 2026, 14:07"},
    };
    for (const auto& c : cases) {
        const QString detail = HistoryRules::detail(record, c.locale);
        // The part of the detail before the first middle dot is the locale's date and short time.
        EXPECT_EQ(detail.section(QString(" \u00B7 "), 0, 0), QString(c.when)) << c.locale;
    }
}

TEST(PairCardsTest, StopSaysStoppingFromThePressUntilTheRunHasEnded)
{
    const SyncPair pair = pairWith(QString("/a"), QString("/b"));
    const struct {
        Phase phase;
        bool stopping;
        const char* title;
        bool canStop;
    } cases[] = {
        {Phase::syncing, false, "Stop", true},
        {Phase::syncing, true, "Stopping\u2026", false},
        {Phase::scanning, true, "Stopping\u2026", false},
        {Phase::idle, true, "Stop", false},  // hidden once the run has ended
    };
    // In any busy phase, a pressed Stop reads "Stopping…" and is disabled. Once idle the title
    // returns to Stop and Stop stays off. busy is any phase other than idle.
    for (const auto& c : cases) {
        const HeaderState header = headerState(pair, stateWith(std::nullopt, c.phase), 0, "en_US", c.stopping);
        EXPECT_EQ(header.stopTitle, c.title);
        EXPECT_EQ(header.canStop, c.canStop);
        EXPECT_EQ(header.busy, c.phase != Phase::idle);
    }
}
