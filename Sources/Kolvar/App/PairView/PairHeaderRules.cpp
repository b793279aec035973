/*
 * Implements the header rules as static functions over a SyncPair and its PairRuntime: the
 * subtitle, which buttons work, the confirmation dialog's texts and tone, the tile roles and the
 * progress count. canSync depends on foldersOverlap. needsConfirmation and confirmationWarns both
 * test the plan's removesMany, so a plan that removes many items always asks and always warns.
 * Most texts go through tr(); the confirmation title uses words::format for its plural of items.
 */
#include "PairView/PairHeaderRules.h"

#include "PairView/NumberText.h"
#include "Theme/Format.h"
#include "FileSystem/Paths.h"
#include "FolderPath.h"
#include "Words.h"

namespace kolvar::app {

namespace {
const QString separator = QStringLiteral(" \u00B7 ");
}

QString PairHeaderRules::subtitle(const SyncPair& pair, double now, const QString& locale)
{
    QStringList pieces;
    // Example: a pair with a last sync, watching on and a non-off schedule gives "Last synced
    // {ago} · Watching for changes · {schedule label in lower case}".
    pieces << (pair.lastSync ? tr("Last synced %1").arg(Format::ago(*pair.lastSync, now, locale)) : tr("Never synced"));
    if (pair.watch) pieces << tr("Watching for changes");
    if (pair.schedule != Schedule::off) pieces << label(pair.schedule).toLower();
    return pieces.join(separator);
}

bool PairHeaderRules::foldersOverlap(const SyncPair& pair)
{
    if (!pair.hasBothFolders()) return false;
    const auto trimmed = [](const QString& path) {
        std::string bytes = folderpath::toBytes(path);
        while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
        return bytes;
    };
    const std::string left = trimmed(*pair.leftPath);
    const std::string right = trimmed(*pair.rightPath);
    // Tested both ways, so either folder at or inside the other counts; two identical paths
    // overlap too.
    return paths::isAtOrBelow(left, right) || paths::isAtOrBelow(right, left);
}

bool PairHeaderRules::canSync(const SyncPair& pair, PairRuntime::Phase phase)
{
    return pair.hasBothFolders() && phase == PairRuntime::Phase::idle && !foldersOverlap(pair);
}

QString PairHeaderRules::primaryTitle(PairRuntime::Phase phase)
{
    return phase == PairRuntime::Phase::syncing ? tr("Syncing\u2026") : tr("Sync Now");
}

RemovalTotals PairHeaderRules::removals(const PairRuntime& state)
{
    return state.plan ? state.plan->removing : RemovalTotals{};
}

bool PairHeaderRules::needsConfirmation(const SyncPair& pair, const PairRuntime& state)
{
    if (!state.plan) return false;
    // With the Trash on, any removal asks; with it off, only a plan that removesMany asks.
    // Example: Trash off and three removals that are not many gives false.
    return (pair.useTrash && state.plan->count(Change::Kind::remove) > 0) || state.plan->removesMany();
}

bool PairHeaderRules::confirmationWarns(const PairRuntime& state)
{
    return state.plan && state.plan->removesMany();
}

QString PairHeaderRules::confirmationTitle(const RemovalTotals& removals, bool useTrash)
{
    // The byte text is converted to std::string and the count widened to long long, the forms
    // passed to words::format.
    const std::string size = NumberText::bytes(removals.bytes).toStdString();
    const auto items = static_cast<long long>(removals.items);
    return QString::fromStdString(
        useTrash ? words::format("Move {n, plural, one {# item} other {# items}} ({size}) to the Trash?",
                                 {{"n", items}, {"size", size}})
                 : words::format("Delete {n, plural, one {# item} other {# items}} ({size})?", {{"n", items}, {"size", size}}));
}

QString PairHeaderRules::confirmationMessage(bool warns, bool useTrash)
{
    const QString back = useTrash ? tr("You can put them back from the Trash.")
                                   : tr("The Trash is off for this pair: they can't be put back.");
    // Without a warning the message is only why the items go, followed by the Trash sentence.
    if (!warns) return tr("These items aren't in the source any more. %1").arg(back);
    return tr("That is many items: more than half of what the larger folder holds. Check that both folders are the "
              "right ones; a drive that did not mount looks empty. %1")
        .arg(back);
}

QString PairHeaderRules::role(SyncMode mode, Side side)
{
    if (mode == SyncMode::twoWay) return side == Side::left ? tr("Left") : tr("Right");
    return side == Side::left ? tr("Source") : tr("Destination");
}

bool PairHeaderRules::showsProgress(const PairRuntime& state)
{
    return state.phase == PairRuntime::Phase::syncing && state.progress.has_value();
}

QString PairHeaderRules::progressCount(const SyncProgress& progress)
{
    // A run that copies bytes shows bytes; a run with a bytesTotal of 0 falls back to item counts.
    if (progress.bytesTotal > 0) {
        return tr("%1 of %2").arg(NumberText::bytes(progress.bytesDone), NumberText::bytes(progress.bytesTotal));
    }
    return tr("%1 of %2").arg(NumberText::integer(progress.completed), NumberText::integer(progress.total));
}

}  // namespace kolvar::app
