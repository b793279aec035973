/*
 * Turns plans, sync outcomes and progress into the text and JSON that kolvar-cli prints. In text,
 * paths go through displayPath(); in JSON, through jsonText(). Byte counts shown to people go
 * through formatBytes(). The plan writers and the outcome writers share the passed-over and
 * left-out helpers, so the same items read alike in both. Text is built from words::format and
 * words::count plural patterns, and JSON from ordered_json, so keys come out in the order written.
 */
#include "CliOutput.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "FileSystem/Paths.h"
#include "JsonText.h"
#include "Words.h"

namespace kolvar::cli {

namespace {

// `format` takes one unsigned value; every caller passes a single byte, so the result fits the
// 16-byte buffer.
std::string hexEscape(const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string jsonString(std::string_view text)
{
    // The quoted, escaped string as dumpJson writes it, less the last character of that output.
    std::string out = dumpJson(jsonText(text));
    out.pop_back();
    return out;
}

std::string displayPath(std::string_view path)
{
    std::string out;
    while (!path.empty()) {
        // Walks the path one UTF-8 sequence at a time. A byte for which utf8SequenceLength() gives
        // 0 becomes \xNN. A one-byte control character or DEL becomes \n, \t or \xNN. A backslash
        // is doubled, so an escape in the output can always be told from a literal backslash. For
        // example, a tab becomes the two characters \t, byte 0x01 becomes \x01, and every valid
        // multi-byte character is copied as is.
        const std::size_t length = paths::utf8SequenceLength(path);
        const auto byte = static_cast<unsigned char>(path[0]);
        if (length == 0) {
            out += hexEscape("\\x%02X", byte);
            path.remove_prefix(1);
        } else if (length == 1 && (byte < 0x20 || byte == 0x7F || byte == '\\')) {
            if (byte == '\n') out += "\\n";
            else if (byte == '\t') out += "\\t";
            else if (byte == '\\') out += "\\\\";
            else out += hexEscape("\\x%02X", byte);
            path.remove_prefix(1);
        } else {
            out.append(path.substr(0, length));
            path.remove_prefix(length);
        }
    }
    return out;
}

std::string formatBytes(std::int64_t bytes)
{
    // Below 1000, the exact count is spelled out with a plural word. From 1000 up, the value is
    // divided by 1000 until it would print under 1000.0 at one decimal. So 36000 gives "36.0 kB",
    // 999949 gives "999.9 kB", and 999999 moves on to "1.0 MB" instead of "1000.0 kB". Since bytes
    // is at least 1000 here, the loop runs at least once and `unit` is never -1 at the lookup;
    // units stop at EB.
    if (bytes < 1000) return words::count("{n, plural, one {# byte} other {# bytes}}", bytes);
    const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    while (value >= 999.95 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

namespace {

// The text of a plan's passed-over items for the summary lines; none when
// the scans passed over nothing.
std::string passedOverText(const std::vector<SkippedItem>& skipped)
{
    if (skipped.empty()) return {};
    return words::count("{n, plural, one {# link or special file} other {# links and special files}} passed over",
                        static_cast<long long>(skipped.size()));
}

// One object per passed-over item; an empty array, rather than a missing key, when there are none.
nlohmann::ordered_json passedOverJson(const std::vector<SkippedItem>& skipped)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const SkippedItem& item : skipped) {
        items.push_back({{"side", toText(item.side)},
                         {"path", jsonText(item.path)},
                         {"kind", item.kind == SkippedItem::Kind::symbolicLink ? "symbolicLink" : "specialFile"}});
    }
    return items;
}

// The items a side cannot hold, for the summary lines; none when there are
// none.
std::string leftOutText(const std::vector<UnstorableItem>& leftOut)
{
    if (leftOut.empty()) return {};
    return words::count("{n, plural, one {# item} other {# items}} left out: a drive cannot hold their names",
                        static_cast<long long>(leftOut.size()));
}

nlohmann::ordered_json leftOutJson(const std::vector<UnstorableItem>& leftOut)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const UnstorableItem& item : leftOut) {
        items.push_back({{"side", toText(item.side)},
                         {"path", jsonText(item.path)},
                         {"fileSystem", toText(item.fileSystem)},
                         {"reason", toText(item.reason)},
                         {"detail", jsonText(item.detail)},
                         {"message", jsonText(item.text())}});
    }
    return items;
}

// " (39 items, 36.0 kB)": what the removals take away, removed folders'
// contents included; empty for a plan that removes nothing.
std::string removingText(const SyncPlan& plan)
{
    // Empty when the plan has no remove change, so the summary then reads "0 to remove" with no
    // brackets.
    if (plan.count(Change::Kind::remove) == 0) return {};
    return words::format(" ({items, plural, one {# item} other {# items}}, {bytes})",
                         {{"items", plan.removing.items}, {"bytes", formatBytes(plan.removing.bytes)}});
}

// "  the left copy wins (newer); the right copy is kept as a conflict copy":
// which copy of a conflict stays under its name, and why; empty for any
// other change.
std::string winnerText(const Change& change)
{
    // The winner named is the change's source() and the loser its target, whatever the reason for
    // the win.
    const std::string winner(toText(change.source()));
    const std::string loser(toText(change.target));
    switch (change.winning) {
    case Change::Winning::none: return {};
    case Change::Winning::newer:
        return "  the " + winner + " copy wins (newer); the " + loser + " copy is kept as a conflict copy";
    case Change::Winning::sameTime:
        return "  the " + winner + " copy wins (same time); the " + loser + " copy is kept as a conflict copy";
    case Change::Winning::folder:
        return "  the " + winner + " folder wins; the " + loser + " file is kept as a conflict copy";
    }
    return {};
}

}  // namespace

nlohmann::ordered_json removingDocument(const RemovalTotals& removing)
{
    return {{"items", removing.items}, {"bytes", removing.bytes}};
}

std::string planText(const SyncPlan& plan)
{
    std::string out;
    for (const Change& change : plan.changes) {
        char head[32];
        // Each row opens with fixed-width columns, the kind padded to 8 and the side to 5, e.g.
        // "remove   right  photos/". A folder gets a trailing slash, a permissions-only change
        // says so in place of a size, and folders and removals show no size.
        std::snprintf(head, sizeof head, "%-8s %-5s  ", std::string(toText(change.kind)).c_str(),
                      std::string(toText(change.target)).c_str());
        out += head;
        out += displayPath(change.path);
        if (change.isDirectory) out += "/";
        if (change.permissionsOnly) out += "  permissions only";
        else if (!change.isDirectory && change.kind != Change::Kind::remove) out += "  " + formatBytes(change.bytes);
        out += winnerText(change);
        out += '\n';
    }
    // Unlisted folders and left-out items follow the changes, in rows with the same column widths,
    // so they line up.
    for (const UnlistedFolder& folder : plan.unlisted) {
        char head[32];
        std::snprintf(head, sizeof head, "%-8s %-5s  ", "unlisted", std::string(toText(folder.side)).c_str());
        out += head + displayPath(folder.path) + "/  " + folder.message + "\n";
    }
    for (const UnstorableItem& item : plan.unstorable) {
        char head[32];
        std::snprintf(head, sizeof head, "%-8s %-5s  ", "left out", std::string(toText(item.side)).c_str());
        out += head + displayPath(item.path) + "  " + displayPath(item.text()) + "\n";
    }
    // For example: "4 changes: 3 to add, 0 to update, 1 to remove (5 items, 2.0 kB), 0 conflicts;
    // 12.0 kB to copy". Clauses for unlisted folders, passed-over items and left-out items are
    // then each appended after "; ".
    out += words::format("{changes, plural, one {# change} other {# changes}}: {add} to add, {update} to update, "
                         "{remove} to remove{removing}, "
                         "{conflicts, plural, one {# conflict} other {# conflicts}}; {bytes} to copy",
                         {{"changes", plan.changes.size()},
                          {"add", plan.count(Change::Kind::add)},
                          {"update", plan.count(Change::Kind::update)},
                          {"remove", plan.count(Change::Kind::remove)},
                          {"removing", removingText(plan)},
                          {"conflicts", plan.count(Change::Kind::conflict)},
                          {"bytes", formatBytes(plan.totalBytes())}});
    if (!plan.unlisted.empty())
        out += words::count("; {n, plural, one {# folder} other {# folders}} could not be listed, nothing below "
                            "{n, plural, one {it} other {them}} is changed",
                            static_cast<long long>(plan.unlisted.size()));
    if (!plan.skippedItems.empty()) out += "; " + passedOverText(plan.skippedItems);
    if (!plan.unstorable.empty()) out += "; " + leftOutText(plan.unstorable);
    out += '\n';
    return out;
}

nlohmann::ordered_json planDocument(const SyncPlan& plan)
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const Change& change : plan.changes) {
        // bytes is written for every change, including folders and removals, unlike in the text
        // form.
        nlohmann::ordered_json item{{"kind", toText(change.kind)},
                                    {"path", jsonText(change.path)},
                                    {"target", toText(change.target)},
                                    {"isDirectory", change.isDirectory},
                                    {"bytes", change.bytes}};
        // Present only where it is true, so that every other change reads as before.
        if (change.permissionsOnly) item["permissionsOnly"] = true;
        // A conflict says whose copy stays under the name, and why.
        if (change.kind == Change::Kind::conflict) {
            item["wins"] = toText(change.source());
            item["winning"] = toText(change.winning);
        }
        changes.push_back(std::move(item));
    }
    nlohmann::ordered_json unlisted = nlohmann::ordered_json::array();
    for (const UnlistedFolder& folder : plan.unlisted)
        unlisted.push_back({{"side", toText(folder.side)}, {"path", jsonText(folder.path)}, {"message", jsonText(folder.message)}});
    // removing is always present, and leftEntries and rightEntries come from the two sides' scan
    // totals.
    return {{"format", jsonFormat},
            {"changes", std::move(changes)},
            {"counts",
             {{"add", plan.count(Change::Kind::add)},
              {"update", plan.count(Change::Kind::update)},
              {"remove", plan.count(Change::Kind::remove)},
              {"conflict", plan.count(Change::Kind::conflict)}}},
            {"removing", removingDocument(plan.removing)},
            {"bytes", plan.totalBytes()},
            {"leftEntries", plan.leftTotals.items},
            {"rightEntries", plan.rightTotals.items},
            {"unlisted", std::move(unlisted)},
            {"passedOver", passedOverJson(plan.skippedItems)},
            {"leftOut", leftOutJson(plan.unstorable)}};
}

std::string planJson(const SyncPlan& plan) { return dumpJson(planDocument(plan)); }

std::string outcomeText(const SyncOutcome& outcome, const std::vector<SkippedItem>& skipped,
                        std::optional<std::size_t> removedItems, const std::vector<UnstorableItem>& leftOut)
{
    // When removedItems is given, it replaces outcome.removed in the Removed count; the JSON form
    // keeps both numbers.
    std::string out = words::format("Added {added} · Updated {updated} · Removed {removed} · Conflicts {conflicts} · "
                                    "{bytes} copied",
                                    {{"added", outcome.added},
                                     {"updated", outcome.updated},
                                     {"removed", static_cast<long long>(removedItems.value_or(outcome.removed))},
                                     {"conflicts", outcome.conflicts},
                                     {"bytes", formatBytes(outcome.bytes)}});
    if (!skipped.empty()) out += " · " + passedOverText(skipped);
    out += '\n';
    // One line per failure, change left alone and left-out item, each in the shape "label: path:
    // reason".
    for (const SyncFailure& failure : outcome.failures)
        out += "failed: " + displayPath(failure.path) + ": " + failure.message + "\n";
    for (const SkippedChange& change : outcome.skipped)
        out += "left alone: " + displayPath(change.path) + ": " + change.reason + "\n";
    for (const UnstorableItem& item : leftOut)
        out += "left out: " + displayPath(item.path) + ": " + displayPath(item.text()) + "\n";
    if (outcome.keptWithoutTrash > 0)
        out += words::count("note: {n, plural, one {# removed item was} other {# removed items were}} kept in "
                            ".kolvar-removed, because this drive has no Trash\n",
                            outcome.keptWithoutTrash);
    for (const std::string& notice : outcome.notices) out += "note: " + notice + "\n";
    return out;
}

std::string outcomeJson(const SyncOutcome& outcome, const std::vector<SkippedItem>& skipped,
                        std::optional<std::size_t> removedItems, const std::vector<UnstorableItem>& leftOut)
{
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const SyncFailure& failure : outcome.failures)
        failures.push_back({{"path", jsonText(failure.path)}, {"message", jsonText(failure.message)}});
    // removedItems falls back to removed, so both keys are always present.
    nlohmann::ordered_json document{{"format", jsonFormat},
                                    {"added", outcome.added},
                                    {"updated", outcome.updated},
                                    {"removed", outcome.removed},
                                    {"removedItems", removedItems.value_or(outcome.removed)},
                                    {"conflicts", outcome.conflicts},
                                    {"bytes", outcome.bytes},
                                    {"failures", std::move(failures)},
                                    {"notices", outcome.notices},
                                    {"passedOver", passedOverJson(skipped)}};
    nlohmann::ordered_json leftAlone = nlohmann::ordered_json::array();
    for (const SkippedChange& change : outcome.skipped)
        leftAlone.push_back({{"path", jsonText(change.path)}, {"reason", change.reason}});
    document["leftAlone"] = std::move(leftAlone);
    document["keptWithoutTrash"] = outcome.keptWithoutTrash;
    document["leftOut"] = leftOutJson(leftOut);
    // stopped and notReached appear only for a run that stopped early.
    if (outcome.stopped) {
        document["stopped"] = jsonText(outcome.stopped->description());
        document["notReached"] = outcome.notReached;
    }
    return dumpJson(document);
}

std::string progressLine(const SyncProgress& progress, int width)
{
    // The line opens with \r and ends with ESC[K, so each call overwrites the same terminal line
    // and clears what a longer earlier line left behind. The bar is width − 30 columns, held
    // between 10 and 40: at width 80 it is 40, and a fraction of 0.5 fills 20 of them. The percent
    // is truncated while the bar is rounded, so 0.996 shows 99% beside a full bar.
    const double fraction = std::clamp(progress.fraction(), 0.0, 1.0);
    const int barWidth = std::max(10, std::min(40, width - 30));
    const int filled = static_cast<int>(fraction * barWidth + 0.5);
    char counts[64];
    std::snprintf(counts, sizeof counts, " %3d%%  %d/%d  ", static_cast<int>(fraction * 100), progress.completed, progress.total);
    std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), ' ') + "]" + counts;
    std::string path = displayPath(progress.currentPath);
    // Room is counted in bytes of the line so far, the leading \r included, with one column kept
    // free; at 3 or less the path is dropped. A longer path keeps its last room − 3 bytes, with
    // the start moved past any continuation bytes, and gains a leading "…".
    const int room = width - static_cast<int>(line.size()) - 1;
    if (room <= 3) path.clear();
    else if (static_cast<int>(path.size()) > room) {
        // Keep the end of the path, cut at the start of a character.
        std::size_t start = path.size() - static_cast<std::size_t>(room - 3);
        while (start < path.size() && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80) ++start;
        path = "…" + path.substr(start);
    }
    line += path;
    line += "\x1b[K";
    return line;
}

}  // namespace kolvar::cli
