#pragma once

#include <QString>
#include <QUuid>
#include <optional>
#include <string>
#include <vector>

#include "PairEdit.h"
#include "SyncPair.h"

namespace kolvar {

class AppModel;

// Adding and changing stored pairs from a PairEdit: the checks an edit must
// pass and the model operations that store it. They print nothing; a
// refusal is a sentence for the caller to show ("one folder is inside the
// other; pick two separate folders").
//
// Threads: the model's thread only.

// A folder as a pair stores it: absolute (against `workingFolder`), with "."
// and ".." taken out and no trailing "/", its bytes kept.
std::string storedFolder(const std::string& path, const std::string& workingFolder);

// Applies `edit` to `pair`, with the folders already absolute. Returns why
// the result cannot be stored (an empty name, both sides the same folder,
// one inside the other, a pattern to take away that the pair does not have),
// leaving `pair` alone. Exclusions are added in order, each once.
std::optional<std::string> applyPairEdit(SyncPair& pair, const PairEdit& edit);

// Why `pair`, whole, cannot be stored: an empty name, both sides the same
// folder, or one inside the other. The checks applyPairEdit() ends with,
// for a pair that arrives whole (from another process).
std::optional<std::string> pairRefusal(const SyncPair& pair);

// A name that another stored pair than `except` already has.
bool nameIsTaken(const std::vector<SyncPair>& pairs, const QString& name, const QUuid& except = {});

// What an addition or a change came to: the pair as the store now holds
// it, or why nothing was stored.
struct PairEditResult {
    std::optional<SyncPair> stored;
    // Empty when the pair was stored.
    std::string refusal;
};

// Stores a new pair made from `edit` (which names it), with the settings of
// a new pair for whatever `edit` does not give. A name another pair has is
// refused, so that the pair can be named on the command line. Starts
// nothing; the model follows up as for any new pair.
PairEditResult addPair(AppModel& model, const PairEdit& edit);
// Applies `edit` to the stored pair `id`, keeping its id, history and last
// sync; the model then follows up as after any change (see
// AppModel::update). The same refusals as addPair().
PairEditResult changePair(AppModel& model, const QUuid& id, const PairEdit& edit);

}  // namespace kolvar
