/*
 * Checks and stores edits to pairs. applyPairEdit builds a changed copy of a pair and refuses it
 * at the first problem. addPair and changePair also refuse a name another stored pair has, then
 * hand the result to the model through store(). Every check runs before anything is stored, so a
 * refusal leaves both the pair and the model untouched. storedFolder makes a path absolute and
 * takes out "." and ".." as text, without looking at the disk.
 */
#include "PairEdits.h"

#include <algorithm>

#include "AppModel.h"
#include "FolderPath.h"
#include "Schedule.h"

namespace kolvar {

namespace {

// The test adds "/" to `outer`, so "/a/bc" is not inside "/a/b", while "/" holds every other
// absolute path. Equal paths are not "inside" one another; foldersRefusal checks that case first.
bool isInside(const QString& inner, const QString& outer)
{
    return outer == QLatin1String("/") || inner.startsWith(outer + QLatin1Char('/'));
}

// Stores `edited` in place of the pair `id`, keeping what only runs write:
// the id, the history and the last sync.
PairEditResult store(AppModel& model, const QUuid& id, const SyncPair& edited)
{
    // The whole record is replaced by `edited`, and then the id, history and last sync are put
    // back. For addPair this keeps the id the model gave, not the id of the copy made by
    // SyncPair::make.
    model.update(id, [&](SyncPair& pair) {
        const QUuid kept = pair.id;
        const auto history = pair.history;
        const auto lastSync = pair.lastSync;
        pair = edited;
        pair.id = kept;
        pair.history = history;
        pair.lastSync = lastSync;
    });
    // Reads the pair back, so the result shows what the store now holds; the refusal is left
    // empty.
    return {model.pair(id), {}};
}

std::optional<std::string> nameRefusal(const AppModel& model, const SyncPair& edited)
{
    // The pair's own id is excepted, so a change that keeps the name does not clash with itself.
    if (!nameIsTaken(model.pairs(), edited.name, edited.id)) return std::nullopt;
    return "a pair named '" + edited.name.toStdString() +
           "' exists already; pick another name, so that commands can tell them apart";
}

}  // namespace

std::string storedFolder(const std::string& path, const std::string& workingFolder)
{
    // A relative path is joined to the working folder. For example, "docs/../pics" in "/home/u"
    // becomes "/home/u/docs/../pics", which the loop below turns into "/home/u/pics".
    std::string absolute = path.starts_with('/') ? path : workingFolder + "/" + path;
    // "." and ".." components would make one folder look like two.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The `<=` lets the part after the last "/" be read. Empty parts from "//" or a trailing "/"
    // are skipped, and ".." at the root is dropped, so "/.." gives "/".
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts) joined += "/" + part;
    // When no parts are left, the path is the root.
    return joined.empty() ? "/" : joined;
}

namespace {

// Why a pair's two folders cannot be synced together, if they cannot.
std::optional<std::string> foldersRefusal(const SyncPair& pair)
{
    // A pair with a side not yet chosen has nothing to compare, so it passes.
    if (!pair.leftPath || !pair.rightPath) return std::nullopt;
    if (*pair.leftPath == *pair.rightPath) return "both sides are the same folder; pick two separate folders";
    if (isInside(*pair.leftPath, *pair.rightPath) || isInside(*pair.rightPath, *pair.leftPath))
        return "one folder is inside the other; pick two separate folders";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> applyPairEdit(SyncPair& pair, const PairEdit& edit)
{
    // The edit works on a copy that is assigned only at the end, so every early return leaves
    // `pair` as it was.
    SyncPair changed = pair;
    if (edit.name) {
        // The name is checked after trimming, so a name of only spaces is refused.
        changed.name = QString::fromStdString(*edit.name).trimmed();
        if (changed.name.isEmpty()) return "a pair needs a name";
    }
    if (edit.left) changed.leftPath = folderpath::fromBytes(*edit.left);
    if (edit.right) changed.rightPath = folderpath::fromBytes(*edit.right);
    if (edit.mode) changed.mode = *edit.mode;
    for (const std::string& pattern : edit.addExcludes) {
        const QString text = QString::fromStdString(pattern);
        // Empty patterns and patterns already present are skipped.
        if (!text.isEmpty() && !changed.excludes.contains(text)) changed.excludes.append(text);
    }
    for (const std::string& pattern : edit.removeExcludes) {
        // Removals run after additions, so a pattern both added and removed in one edit ends up
        // gone. One pattern that is missing refuses the whole edit.
        if (!changed.excludes.removeOne(QString::fromStdString(pattern)))
            return "'" + pattern + "' is not one of the pair's exclusion patterns";
    }
    if (edit.useTrash) changed.useTrash = *edit.useTrash;
    if (edit.watch) changed.watch = *edit.watch;
    if (edit.schedule) {
        // Only a count of seconds that scheduleFromSeconds knows is taken; any other count refuses
        // the edit.
        auto schedule = scheduleFromSeconds(*edit.schedule);
        if (!schedule) return "unknown schedule";
        changed.schedule = *schedule;
    }
    // The folder checks run on the result, so a new left side is checked against the right side
    // already stored.
    if (auto problem = foldersRefusal(changed)) return problem;
    pair = std::move(changed);
    return std::nullopt;
}

std::optional<std::string> pairRefusal(const SyncPair& pair)
{
    if (pair.name.trimmed().isEmpty()) return "a pair needs a name";
    return foldersRefusal(pair);
}

bool nameIsTaken(const std::vector<SyncPair>& pairs, const QString& name, const QUuid& except)
{
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const SyncPair& pair) { return pair.id != except && pair.name == name; });
}

PairEditResult addPair(AppModel& model, const PairEdit& edit)
{
    // The edit starts from a new pair with neither folder chosen, so every field the edit leaves
    // out keeps a new pair's setting.
    SyncPair edited = SyncPair::make(std::nullopt, std::nullopt);
    if (auto problem = applyPairEdit(edited, edit)) return {std::nullopt, *problem};
    if (auto problem = nameRefusal(model, edited)) return {std::nullopt, *problem};
    // model.addPair makes the record and its id; store then writes the edited copy over it.
    return store(model, model.addPair(edited.leftPath, edited.rightPath), edited);
}

PairEditResult changePair(AppModel& model, const QUuid& id, const PairEdit& edit)
{
    std::optional<SyncPair> edited = model.pair(id);
    if (!edited) return {std::nullopt, "the pair is no longer stored"};
    if (auto problem = applyPairEdit(*edited, edit)) return {std::nullopt, *problem};
    if (auto problem = nameRefusal(model, *edited)) return {std::nullopt, *problem};
    return store(model, id, *edited);
}

}  // namespace kolvar
