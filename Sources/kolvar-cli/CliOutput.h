#pragma once

#include <cstdint>
#include <string>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "Executor/SyncOutcome.h"
#include "Executor/SyncProgress.h"
#include "Models/SyncPlan.h"

namespace kolvar::cli {

// A JSON string literal. Bytes outside valid UTF-8 are written as the lone
// surrogates U+DC80..U+DCFF (the "surrogateescape" convention), so a reader
// that knows it gets the exact bytes back.
std::string jsonString(std::string_view text);

// A path for a terminal line: control characters and bytes outside valid
// UTF-8 are shown as escapes (\n, \t, \xE9), everything else as it is.
std::string displayPath(std::string_view path);

// Decimal units, as file managers show sizes: "512 bytes", "1.2 kB", "3.4 GB".
std::string formatBytes(std::int64_t bytes);

// {"items","bytes"}: what a plan's removals take away, removed folders'
// contents included.
nlohmann::ordered_json removingDocument(const RemovalTotals& removing);

// One line per change ("add     right  Docs/a.txt  1.2 kB"; a conflict's
// line ends with which copy wins, and why), one per folder the scans could
// not list ("unlisted left   Private/  Permission denied"), one per item a
// side's drive cannot hold ("left out right  a:b.txt  can't be stored on
// exFAT: ':'") and a count line ("3 to remove (39 items, 36.0 kB)" counts
// what removed folders hold), which also says how many links and special
// files the scans passed over and how many items are left out.
std::string planText(const SyncPlan& plan);
// {"format","changes":[{"kind","path","target","isDirectory","bytes", and
//  for a conflict "wins" (the side whose copy keeps the name) and "winning"
//  ("newer", "sameTime", "folder")}],
//  "counts":{"add","update","remove","conflict"},"removing":{"items","bytes"},
//  "bytes","leftEntries","rightEntries","unlisted":[{"side","path","message"}],
//  "passedOver":[{"side","path","kind"}],
//  "leftOut":[{"side","path","fileSystem","reason","detail","message"}]}
// where a left-out item's "side" is the side that cannot hold it.
nlohmann::ordered_json planDocument(const SyncPlan& plan);
std::string planJson(const SyncPlan& plan);

// "Added 3 · Updated 1 · Removed 0 · Conflicts 0 · 12.3 MB copied", then one
// line per failure. `skipped` are the items the plan's scans passed over:
// the line ends with their count when there are any. "Removed" counts
// `removedItems`, the items the removals took away with all that removed
// folders held (see removedItems()); without it, the removals themselves.
// `leftOut` are the items the plan left out because a side cannot hold them:
// one line each ("left out: a:b.txt: can't be stored on exFAT: ':'"); they
// are no failure.
std::string outcomeText(const SyncOutcome& outcome, const std::vector<SkippedItem>& skipped = {},
                        std::optional<std::size_t> removedItems = std::nullopt,
                        const std::vector<UnstorableItem>& leftOut = {});
// {"format","added","updated","removed","removedItems","conflicts","bytes",
//  "failures":[{"path","message"}],"passedOver":[{"side","path","kind"}],
//  ...,"leftOut":[as in the plan]}, and for a run that stopped before its
// end "stopped" (why) and "notReached" (the changes it did not come to).
// "removed" counts removals, and "removedItems" what they took away.
std::string outcomeJson(const SyncOutcome& outcome, const std::vector<SkippedItem>& skipped = {},
                        std::optional<std::size_t> removedItems = std::nullopt,
                        const std::vector<UnstorableItem>& leftOut = {});


// A one-line progress bar of `width` columns for a terminal, starting "\r".
std::string progressLine(const SyncProgress& progress, int width);

}  // namespace kolvar::cli
