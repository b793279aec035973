#include "PairView/ChangesCardRules.h"

#include <algorithm>

#include "PairView/NumberText.h"

namespace kolvar::app {

ChangesCardRules::Content ChangesCardRules::content(const SyncPair& pair, const PairRuntime& state)
{
    if (!pair.hasBothFolders()) return Content::needsFolders;
    const bool syncing = state.phase == PairRuntime::Phase::syncing;
    if (syncing && (!state.plan || state.plan->isEmpty())) return Content::syncing;
    if (!state.plan) return state.phase == PairRuntime::Phase::scanning ? Content::comparing : Content::nothing;
    // Items a drive cannot hold are listed with the plan's rows, also when
    // nothing else is left to do.
    return state.plan->isEmpty() && state.plan->unstorable.empty() ? Content::even : Content::plan;
}

QString ChangesCardRules::detail(const PairRuntime& state)
{
    if (!state.plan || state.plan->isEmpty()) return {};
    const std::int64_t bytes = state.plan->totalBytes();
    return bytes > 0 ? NumberText::bytes(bytes) + QStringLiteral(" to copy") : QString();
}

std::vector<ChangesCardRules::StatTile> ChangesCardRules::statTiles(const SyncPlan& plan, bool useTrash)
{
    const auto count = [&](Change::Kind kind) { return static_cast<std::int64_t>(plan.count(kind)); };
    std::vector<StatTile> tiles{
        {Change::Kind::add, QStringLiteral("New"), count(Change::Kind::add)},
        {Change::Kind::update, QStringLiteral("Updated"), count(Change::Kind::update)},
        {Change::Kind::remove, useTrash ? QStringLiteral("To Trash") : QStringLiteral("Removed"),
         static_cast<std::int64_t>(plan.removing.items)},
    };
    if (const auto conflicts = count(Change::Kind::conflict); conflicts > 0) {
        tiles.push_back({Change::Kind::conflict, QStringLiteral("Conflicts"), conflicts});
    }
    return tiles;
}

std::size_t ChangesCardRules::visibleRows(std::size_t changes, bool showAll)
{
    return std::min(changes, showAll ? expandedLimit : collapsedLimit);
}

QString ChangesCardRules::toggleTitle(std::size_t changes, bool showAll)
{
    if (showAll) return QStringLiteral("Show fewer");
    return QStringLiteral("Show all %1 changes").arg(NumberText::integer(static_cast<std::int64_t>(changes)));
}

QString ChangesCardRules::needsFoldersText()
{
    return QStringLiteral("Choose both folders to see what's different.");
}

QString ChangesCardRules::comparingText()
{
    return QStringLiteral("Comparing folders\u2026");
}

QString ChangesCardRules::syncingText()
{
    return QStringLiteral("Syncing changes\u2026");
}

}  // namespace kolvar::app
