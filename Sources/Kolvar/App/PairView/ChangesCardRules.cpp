/*
 * Decides the changes card's content, detail text, counters and row limits from a SyncPair and its
 * PairRuntime; each function reads only its arguments and returns a value. Pluralised texts are
 * built by words::count from a pattern, and the rest by tr.
 */
#include "PairView/ChangesCardRules.h"

#include <algorithm>

#include "PairView/NumberText.h"
#include "Words.h"

namespace kolvar::app {

ChangesCardRules::Content ChangesCardRules::content(const SyncPair& pair, const PairRuntime& state)
{
    if (!pair.hasBothFolders()) return Content::needsFolders;
    const bool syncing = state.phase == PairRuntime::Phase::syncing;
    // A sync whose plan is missing or empty shows "syncing", so the card never claims both sides
    // are even while a run is copying.
    if (syncing && (!state.plan || state.plan->isEmpty())) return Content::syncing;
    // Without a plan and outside a sync, a scan shows "comparing" and any other phase shows
    // nothing.
    if (!state.plan) return state.phase == PairRuntime::Phase::scanning ? Content::comparing : Content::nothing;
    // Items a drive cannot hold are listed with the plan's rows, also when
    // nothing else is left to do.
    return state.plan->isEmpty() && state.plan->unstorable.empty() ? Content::even : Content::plan;
}

QString ChangesCardRules::detail(const PairRuntime& state)
{
    if (!state.plan || state.plan->isEmpty()) return {};
    const std::int64_t bytes = state.plan->totalBytes();
    // When the plan's totalBytes is 0, the detail stays empty rather than reading "0 bytes to
    // copy".
    return bytes > 0 ? tr("%1 to copy").arg(NumberText::bytes(bytes)) : QString();
}

std::vector<ChangesCardRules::StatTile> ChangesCardRules::statTiles(const SyncPlan& plan, bool useTrash, SyncMode mode)
{
    // Counts are widened to int64 so every tile holds the same type as the removal count.
    const auto count = [&](Change::Kind kind) { return static_cast<std::int64_t>(plan.count(kind)); };
    std::vector<StatTile> tiles{
        {Change::Kind::add, tr("New"), count(Change::Kind::add)},
        {Change::Kind::update, tr("Updated"), count(Change::Kind::update)},
    };
    if (mode != SyncMode::update) {
        // This uses plan.removing.items, not the count of remove changes, so one removed folder
        // counts everything inside it.
        tiles.push_back({Change::Kind::remove, useTrash ? tr("To Trash") : tr("Removed"),
                         static_cast<std::int64_t>(plan.removing.items)});
    }
    // The conflicts tile is appended only when there are conflicts, so the vector holds 2 to 4
    // tiles: update mode without conflicts gives 2, and any other mode with conflicts gives 4.
    if (const auto conflicts = count(Change::Kind::conflict); conflicts > 0) {
        tiles.push_back({Change::Kind::conflict, tr("Conflicts"), conflicts});
    }
    return tiles;
}

std::int64_t ChangesCardRules::onlyOnDestination(const SyncPlan& plan)
{
    std::int64_t items = 0;
    // The right tree is taken as the destination: each of its paths without an entry under the
    // same path on the left adds one.
    for (const auto& [path, entry] : plan.rightTree) {
        if (!plan.leftTree.contains(path)) ++items;
    }
    return items;
}

ChangesCardRules::Even ChangesCardRules::even(const SyncPair& pair, const PairRuntime& state,
                                              std::int64_t onlyOnDestination)
{
    const auto text = [](const char* pattern, std::size_t n) {
        return QString::fromStdString(words::count(pattern, static_cast<long long>(n)));
    };
    const QString caution = QStringLiteral("exclamationmark.circle.fill");
    // The checks run in priority order: unread items first, since the comparison itself is
    // incomplete, then update-mode leftovers, then watching gaps. Only when all of them pass does
    // the card claim a match.
    if (state.plan && !state.plan->unlisted.empty()) {
        return {false, caution, tr("Nothing to copy from what could be read"),
                text("{n, plural, one {# item} other {# items}} couldn't be read and weren't compared: see the list "
                     "below.",
                     state.plan->unlisted.size())};
    }
    if (pair.mode == SyncMode::update && onlyOnDestination > 0) {
        return {false, caution, tr("Nothing to copy"),
                text("{n, plural, one {# item is} other {# items are}} only on the destination. Update mode leaves "
                     "{n, plural, one {it} other {them}} there.",
                     static_cast<std::size_t>(onlyOnDestination))};
    }
    // Watching gaps matter only for a pair that is set to be watched.
    if (pair.watch && (state.watchIncomplete || state.folderAway)) {
        return {false, caution, tr("Nothing to copy at the last comparison"),
                tr("Not every folder is watched, so a change may go unnoticed. Compare to look again.")};
    }
    return {true, QStringLiteral("checkmark.seal.fill"), tr("Everything's even"),
            tr("Both folders match. Nothing to copy.")};
}

std::size_t ChangesCardRules::visibleRows(std::size_t changes, bool showAll)
{
    // With 30 changes, 8 rows show collapsed and 30 expanded; with 5000 changes, 2000 show
    // expanded.
    return std::min(changes, showAll ? expandedLimit : collapsedLimit);
}

QString ChangesCardRules::toggleTitle(std::size_t changes, bool showAll)
{
    if (showAll) return tr("Show fewer");
    // The title counts all changes, not the visible rows: 5000 changes read "Show all 5000
    // changes" even though at most 2000 rows show.
    return QString::fromStdString(
        words::count("Show all {n, plural, one {# change} other {# changes}}", static_cast<long long>(changes)));
}

QString ChangesCardRules::needsFoldersText()
{
    return tr("Choose both folders to see what's different.");
}

QString ChangesCardRules::comparingText()
{
    return tr("Comparing folders\u2026");
}

QString ChangesCardRules::syncingText()
{
    return tr("Syncing changes\u2026");
}

}  // namespace kolvar::app
