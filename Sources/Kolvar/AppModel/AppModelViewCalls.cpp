// The string-id calls that views make: each parses the id, checks its
// argument and hands over to the typed operation; a malformed id changes
// nothing.

#include <QFile>
#include <algorithm>

#include "AppModel.h"

namespace kolvar {

namespace {

// An empty text from a view clears the folder to none, so an empty path is never stored.
std::optional<QString> pathOrNone(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// idFromText decides what a valid id is; text it rejects gives none, and each caller below then
// does nothing.
std::optional<QUuid> uuid(const QString& text) { return idFromText(text.toStdString()); }

}  // namespace

// --- For views -------------------------------------------------------------------

QString AppModel::selectionText() const { return selection_ ? idText(*selection_) : QString(); }

// Unlike the other calls, a malformed id is not ignored here: it reaches setSelection as none.
void AppModel::setSelectionText(const QString& id) { setSelection(uuid(id)); }

// The new pair's id goes back as text, so the view can address the pair in its next calls.
QString AppModel::newPair() { return idText(addPair()); }

void AppModel::deletePair(const QString& id)
{
    if (auto pairId = uuid(id)) deletePair(*pairId);
}

void AppModel::cancel(const QString& id)
{
    if (auto pairId = uuid(id)) cancel(*pairId);
}

void AppModel::preview(const QString& id)
{
    if (auto pairId = uuid(id)) preview(*pairId);
}

void AppModel::sync(const QString& id, const QString& trigger)
{
    if (auto pairId = uuid(id)) sync(*pairId, trigger);
}

void AppModel::syncConfirmed(const QString& id)
{
    // Unlike sync(id, trigger), this passes ManyRemovals::allow with the manual trigger and no
    // gathered changes, for a sync the view has already had confirmed.
    if (auto pairId = uuid(id)) sync(*pairId, manualTrigger, std::nullopt, ManyRemovals::allow);
}

void AppModel::setName(const QString& id, const QString& name)
{
    // A pair always has a name to be listed and asked about by.
    if (name.trimmed().isEmpty()) return;
    // Only the check trims: the name is stored as typed, so " Photos " keeps its spaces.
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.name = name; });
}

void AppModel::setMode(const QString& id, const QString& mode)
{
    auto pairId = uuid(id);
    auto newMode = syncModeFromText(mode.toStdString());
    // Both the id and the mode text must parse; an unknown mode name leaves the pair as it was.
    if (pairId && newMode) update(*pairId, [&](SyncPair& pair) { pair.mode = *newMode; });
}

void AppModel::setLeftPath(const QString& id, const QString& path)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.leftPath = pathOrNone(path); });
}

void AppModel::setRightPath(const QString& id, const QString& path)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.rightPath = pathOrNone(path); });
}

void AppModel::swapFolders(const QString& id)
{
    // The optional paths are swapped whole, so a side with no folder moves to the other side.
    if (auto pairId = uuid(id)) update(*pairId, [](SyncPair& pair) { std::swap(pair.leftPath, pair.rightPath); });
}

void AppModel::addExclude(const QString& id, const QString& pattern)
{
    const QString trimmed = pattern.trimmed();
    auto pairId = uuid(id);
    auto current = pairId ? pair(*pairId) : std::nullopt;
    // Returning early on an empty pattern, an unknown pair or a duplicate skips the update
    // entirely; "  *.tmp " is stored as "*.tmp", and adding it a second time does nothing.
    if (trimmed.isEmpty() || !current || current->excludes.contains(trimmed)) return;
    update(*pairId, [&](SyncPair& edited) { edited.excludes.append(trimmed); });
}

void AppModel::removeExclude(const QString& id, const QString& pattern)
{
    // The pattern is matched as given, without trimming, and removeAll drops every equal entry.
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.excludes.removeAll(pattern); });
}

void AppModel::setWatch(const QString& id, bool watch)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.watch = watch; });
}

void AppModel::setUseTrash(const QString& id, bool useTrash)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.useTrash = useTrash; });
}

void AppModel::setSchedule(const QString& id, int value)
{
    auto pairId = uuid(id);
    auto schedule = scheduleFromSeconds(value);
    // Only seconds that scheduleFromSeconds accepts change the schedule; any other value is
    // ignored.
    if (pairId && schedule) update(*pairId, [&](SyncPair& pair) { pair.schedule = *schedule; });
}

void AppModel::movePair(int from, int to)
{
    if (!canEdit()) return;
    // Reloading first checks the indexes against the stored order rather than a stale copy.
    reloadStore();
    const int count = pairCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    std::vector<SyncPair> moved = pairs_;
    auto first = moved.begin();
    if (from < to) {
        // Moving down: for [A,B,C,D] with from 1 and to 3, the range B,C,D rotates to C,D,B,
        // giving [A,C,D,B].
        std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
        // Moving up: with from 3 and to 1, the range B,C,D rotates to D,B,C, giving [A,D,B,C].
        std::rotate(first + to, first + from, first + from + 1);
    }
    setPairs(std::move(moved));
}

}  // namespace kolvar
