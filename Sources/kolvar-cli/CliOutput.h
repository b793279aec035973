#pragma once

#include <cstdint>
#include <string>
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

// One line per change ("add     right  Docs/a.txt  1.2 kB") and a count line.
std::string planText(const SyncPlan& plan);
// {"changes":[{"kind","path","target","isDirectory","bytes"}...],"leftEntries":N,"rightEntries":N}
std::string planJson(const SyncPlan& plan);

// "Added 3 · Updated 1 · Removed 0 · Conflicts 0 · 12.3 MB copied", then one
// line per failure.
std::string outcomeText(const SyncOutcome& outcome);
// {"added","updated","removed","conflicts","bytes","failures":[{"path","message"}]}
std::string outcomeJson(const SyncOutcome& outcome);

// A one-line progress bar of `width` columns for a terminal, starting "\r".
std::string progressLine(const SyncProgress& progress, int width);

}  // namespace kolvar::cli
