/*
 * Builds the four card values of the pair screen from a pair and its runtime state, by asking the
 * rules classes (header, folder tiles, flow connector, changes card, note rows, options) for each
 * piece and copying the results into plain fields. treeSummaries works out the two tile summaries
 * and the onlyOnDestination count from the plan's totals. Its result goes into both bridgeState
 * and changesState, so a caller computes it first and passes it to both. Every function here only
 * reads its inputs and returns a fresh value, which the screen compares with the previous one
 * before it notifies the view.
 */
#include "PairView/PairCards.h"

#include <QCoreApplication>

#include "PairView/ChangesCardRules.h"
#include "PairView/FlowConnectorRules.h"
#include "PairView/FolderTileRules.h"
#include "PairView/NoteRows.h"
#include "PairView/OptionsRules.h"
#include "PairView/PairHeaderRules.h"

namespace kolvar::app {

HeaderState headerState(const SyncPair& pair, const PairRuntime& state, double now, const QString& locale,
                        bool stopping)
{
    HeaderState header;
    header.name = pair.name;
    header.subtitle = PairHeaderRules::subtitle(pair, now, locale);
    header.busy = state.isBusy();
    // A busy pair can be stopped until `stopping` is set; after a press the button stays disabled
    // until the run ends and isBusy turns false.
    header.canStop = header.busy && !stopping;
    // "Stop" both when the button works and when nothing runs; only a busy pair that is being
    // stopped says "Stopping…". Example: busy true and stopping true make canStop false, so the
    // title is "Stopping…"; busy false gives "Stop".
    header.stopTitle = header.canStop || !header.busy ? QCoreApplication::translate("PairCards", "Stop")
                                                      : QCoreApplication::translate("PairCards", "Stopping\u2026");
    header.canCompare = PairHeaderRules::canCompare(pair);
    header.canSync = PairHeaderRules::canSync(pair, state.phase);
    header.primaryTitle = PairHeaderRules::primaryTitle(state.phase);
    header.needsConfirmation = PairHeaderRules::needsConfirmation(pair, state);
    // removals() yields empty totals without a plan, so the title is still built, counting zero
    // items.
    header.confirmationTitle = PairHeaderRules::confirmationTitle(PairHeaderRules::removals(state), pair.useTrash);
    header.confirmationWarns = PairHeaderRules::confirmationWarns(state);
    // Reads the warns flag set on the line above, so these two lines must stay in this order.
    header.confirmationMessage = PairHeaderRules::confirmationMessage(header.confirmationWarns, pair.useTrash);
    // The DotTone is stored as an int so that QML reads it as a plain property.
    header.confirmationTone = static_cast<int>(PairHeaderRules::confirmationTone(header.confirmationWarns));
    header.showsHistory = PairHeaderRules::showsHistory(pair);
    return header;
}

TreeSummaries treeSummaries(const PairRuntime& state)
{
    // Without a plan both tiles get the summary for no totals, and onlyOnDestination keeps its
    // default of 0.
    if (!state.plan) return {FolderTileRules::summary(nullptr), FolderTileRules::summary(nullptr)};
    return {FolderTileRules::summary(&state.plan->leftTotals), FolderTileRules::summary(&state.plan->rightTotals),
            ChangesCardRules::onlyOnDestination(*state.plan)};
}

BridgeState bridgeState(const SyncPair& pair, const PairRuntime& state, const TreeSummaries& summaries,
                        const QString& home)
{
    BridgeState bridge;
    bridge.mode = QString::fromLatin1(toText(pair.mode));
    bridge.twoWay = pair.mode == SyncMode::twoWay;
    bridge.syncing = state.phase == PairRuntime::Phase::syncing;
    bridge.leftRole = PairHeaderRules::role(pair.mode, Side::left);
    bridge.rightRole = PairHeaderRules::role(pair.mode, Side::right);
    // A folder not chosen yet becomes "", and its name and display path are worked out from that
    // empty text; the tooltip gets the optional itself.
    bridge.leftPath = pair.leftPath.value_or(QString());
    bridge.rightPath = pair.rightPath.value_or(QString());
    bridge.leftName = FolderTileRules::folderName(bridge.leftPath);
    bridge.rightName = FolderTileRules::folderName(bridge.rightPath);
    bridge.leftDisplayPath = FolderTileRules::displayPath(bridge.leftPath, home);
    bridge.rightDisplayPath = FolderTileRules::displayPath(bridge.rightPath, home);
    bridge.leftTooltip = FolderTileRules::tooltip(pair.leftPath);
    bridge.rightTooltip = FolderTileRules::tooltip(pair.rightPath);
    bridge.leftSummary = summaries.left;
    bridge.rightSummary = summaries.right;
    bridge.arrowSymbol = FlowConnectorRules::arrowSymbol(pair.mode);
    bridge.swapShown = FlowConnectorRules::swapShown(pair.mode);
    bridge.swapEnabled = FlowConnectorRules::swapEnabled(pair.mode, bridge.syncing);
    bridge.showsProgress = PairHeaderRules::showsProgress(state);
    // Without a progress report the fraction, path and count keep their defaults (0 and ""), and
    // showsProgress is false as well.
    if (state.progress) {
        bridge.progressFraction = state.progress->fraction();
        bridge.progressPath = QString::fromStdString(state.progress->currentPath);
        bridge.progressCount = PairHeaderRules::progressCount(*state.progress);
    }
    return bridge;
}

ChangesState changesState(const SyncPair& pair, const PairRuntime& state, bool showAll, const TreeSummaries& summaries)
{
    using Content = ChangesCardRules::Content;
    const Content content = ChangesCardRules::content(pair, state);
    // With no plan the count is 0, which is what the show-all toggle and its title are given.
    const std::size_t changes = state.plan ? state.plan->changes.size() : 0;
    ChangesState card;
    // Content is a single value, so at most one of these five flags is true.
    card.showsNeedsFolders = content == Content::needsFolders;
    card.showsComparing = content == Content::comparing;
    card.showsSyncing = content == Content::syncing;
    card.showsEven = content == Content::even;
    card.showsPlan = content == Content::plan;
    card.detail = ChangesCardRules::detail(state);
    card.error = state.error.value_or(QString());
    card.needsFoldersText = ChangesCardRules::needsFoldersText();
    card.comparingText = ChangesCardRules::comparingText();
    card.syncingText = ChangesCardRules::syncingText();
    card.showsToggle = ChangesCardRules::showsToggle(changes);
    card.toggleTitle = ChangesCardRules::toggleTitle(changes, showAll);
    // When changesState is called without summaries, the default {} makes onlyOnDestination 0
    // here.
    const ChangesCardRules::Even even = ChangesCardRules::even(pair, state, summaries.onlyOnDestination);
    card.evenMatches = even.matches;
    card.evenSymbol = even.symbol;
    card.evenTitle = even.title;
    card.evenDetail = even.detail;
    // Without a plan the unread list and its title stay empty.
    if (state.plan) {
        card.unreadNotes = NoteRows::toVariant(NoteRows::ofPlan(*state.plan, pair.mode == SyncMode::twoWay));
        card.unreadTitle = NoteRows::unreadTitle(state.plan->unlisted.size());
    }
    // The run notes are filtered against the plan, or against null when there is none;
    // runNotesLeftOut feeds both the rows and the title.
    const std::vector<RunNote> runNotes = NoteRows::besideUnread(state.runNotes, state.plan ? &*state.plan : nullptr);
    card.runNotes = NoteRows::toVariant(NoteRows::ofRun(runNotes, state.runNotesLeftOut));
    card.runNotesTitle = NoteRows::runTitle(runNotes, state.runNotesLeftOut);
    return card;
}

OptionsState optionsState(const SyncPair& pair, const PairRuntime& state)
{
    OptionsState options;
    options.watch = pair.watch;
    options.watchDetail = OptionsRules::watchDetail(pair.mode);
    // The watch notice is the only option that reads the runtime state; the rest come from the
    // pair alone.
    options.watchNotice = OptionsRules::watchNotice(pair, state);
    options.scheduleIndex = OptionsRules::scheduleIndex(pair.schedule);
    options.scheduleLabels = OptionsRules::scheduleLabels();
    options.useTrash = pair.useTrash;
    return options;
}

}  // namespace kolvar::app
