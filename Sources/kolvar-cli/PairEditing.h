#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "SyncPair.h"

namespace kolvar::cli {

// A folder as `pairs add` and `pairs set` store it: absolute (against the
// working folder `workingFolder`), without a trailing "/", its bytes kept.
std::string storedFolder(const std::string& path, const std::string& workingFolder);

// Applies the changes of `pairs add` or `pairs set` to `pair`, with the
// folders already made absolute. Returns why the result cannot be stored
// (both sides the same folder, one inside the other, an empty name, a
// pattern to take away that the pair does not have), leaving `pair` alone.
// Exclusions are added in order, each once.
std::optional<std::string> applyPairEdit(SyncPair& pair, const PairEdit& edit);

// A name that another stored pair than `except` already has.
bool nameIsTaken(const std::vector<SyncPair>& pairs, const QString& name, const QUuid& except = {});

}  // namespace kolvar::cli
