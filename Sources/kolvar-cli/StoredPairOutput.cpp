/*
 * Turns stored pairs, their listed state and finished syncs into the text and JSON that kolvar-cli
 * prints. pairDocument walks a pair's fields through forEachPairField with a writer that has one
 * overload per field type, and listingDocument and pairShowJson both build on it; a listing then
 * swaps the history for a run count and adds the state. Text output pads its columns by code
 * points, words ages through agoText and run summaries through recordText, which resultText and
 * pairShowText reuse. JSON dates are ISO 8601 in UTC, while text dates are in local time.
 */
#include "StoredPairOutput.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>

#include "CliOptions.h"
#include "CliOutput.h"
#include "JsonText.h"
#include "FileSystem/Paths.h"
#include "PairFields.h"
#include "PairStatus.h"
#include "PairStore.h"
#include "FolderPath.h"
#include "Words.h"

namespace kolvar::cli {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Columns are counted in characters (code points), not bytes.
std::size_t displayWidth(std::string_view text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point
    // counts once whatever its length: "→" is three bytes but one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width)
{
    // The min keeps the subtraction from wrapping when the text is already wider than `width`: a
    // 4-column text padded to 6 gains 2 spaces, and a 9-column one gains none and is returned
    // unchanged.
    return text + std::string(width - std::min(width, displayWidth(text)), ' ');
}

std::string folderText(const std::optional<QString>& path)
{
    // A folder not chosen yet shows as "(none)"; a chosen one is turned from its stored form into
    // disk bytes, then shown with the home folder abbreviated.
    return path ? displayPath(paths::abbreviateHome(folderpath::toBytes(*path))) : "(none)";
}

std::string foldersText(const SyncPair& pair)
{
    // Only two-way pairs get the double arrow; every other mode shows a single arrow from left to
    // right.
    const char* arrow = pair.mode == SyncMode::twoWay ? " \u2194 " : " \u2192 ";
    return folderText(pair.leftPath) + arrow + folderText(pair.rightPath);
}

nlohmann::ordered_json textOrNull(const std::optional<QString>& text)
{
    return text ? jsonText(utf8(*text)) : nlohmann::ordered_json();
}

// Paths are kept as the bytes the disk has.
nlohmann::ordered_json pathOrNull(const std::optional<QString>& path)
{
    return path ? jsonText(folderpath::toBytes(*path)) : nlohmann::ordered_json();
}

std::string isoDate(Timestamp time)
{
    // Timestamps are seconds since the epoch; they are rounded to the nearest millisecond before
    // conversion, so 12.3456 s becomes 12346 ms and prints as "…00:00:12.346Z".
    const auto msecs = static_cast<qint64>(std::llround(time * 1000.0));
    return utf8(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs));
}

nlohmann::ordered_json dateOrNull(const std::optional<Timestamp>& time) { return time ? nlohmann::ordered_json(isoDate(*time)) : nlohmann::ordered_json(); }

nlohmann::ordered_json recordDocument(const RunRecord& record)
{
    // The duration is rounded to three decimals before it is written, so 1.23456 goes out as
    // 1.235.
    return {{"id", utf8(idText(record.id))},
            {"date", isoDate(record.date)},
            {"added", record.added},
            {"updated", record.updated},
            {"removed", record.removed},
            {"conflicts", record.conflicts},
            {"failures", record.failures},
            {"bytes", record.bytes},
            {"duration", std::round(record.duration * 1000.0) / 1000.0},
            {"trigger", jsonText(utf8(record.trigger))},
            {"message", textOrNull(record.message)}};
}

// Writes each field of a pair as kolvar-cli's JSON gives it: absent values
// null, dates ISO 8601 in UTC, paths in the disk's bytes, the history as its
// runs.
struct PairDocumentWriter {
    // A reference, so pairDocument's local object is filled in place by each call of the writer.
    nlohmann::ordered_json& document;

    void operator()(std::string_view key, const QUuid& id) { document[key] = utf8(idText(id)); }
    void operator()(std::string_view key, const QString& text) { document[key] = jsonText(utf8(text)); }
    void operator()(std::string_view key, const std::optional<QString>& folder) { document[key] = pathOrNull(folder); }
    void operator()(std::string_view key, SyncMode mode) { document[key] = toText(mode); }
    void operator()(std::string_view key, const QStringList& patterns)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& pattern : patterns) list.push_back(jsonText(utf8(pattern)));
        document[key] = std::move(list);
    }
    void operator()(std::string_view key, bool flag) { document[key] = flag; }
    void operator()(std::string_view key, Schedule schedule) { document[key] = seconds(schedule); }
    void operator()(std::string_view key, const std::optional<Timestamp>& date) { document[key] = dateOrNull(date); }
    void operator()(std::string_view key, const std::vector<RunRecord>& history)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const RunRecord& record : history) list.push_back(recordDocument(record));
        document[key] = std::move(list);
    }
};

}  // namespace

nlohmann::ordered_json pairDocument(const SyncPair& pair)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so the keys come out in the order forEachPairField hands
    // the fields over.
    forEachPairField(pair, PairDocumentWriter{document});
    return document;
}

namespace {

const char* stateWord(PairStatus::Kind kind)
{
    switch (kind) {
    case PairStatus::Kind::comparing: return "comparing";
    case PairStatus::Kind::syncing: return "syncing";
    case PairStatus::Kind::chooseFolders: return "chooseFolders";
    case PairStatus::Kind::needsAttention: return "needsAttention";
    case PairStatus::Kind::notSynced: return "notSynced";
    case PairStatus::Kind::even: return "even";
    case PairStatus::Kind::changesWaiting: return "changesWaiting";
    }
    // Reached only for a value outside the listed kinds, which then gets an empty state word.
    return "";
}

std::string yesNo(bool value) { return value ? "on" : "off"; }

}  // namespace

std::string agoText(Timestamp date, Timestamp now)
{
    struct Unit {
        double seconds;
        const char* pattern;
    };
    // Largest first; months and years are calendar averages.
    static constexpr std::array<Unit, 7> units{{
        {365.2425 * 86400, "{n, plural, one {# year} other {# years}} ago"},
        {30.436875 * 86400, "{n, plural, one {# month} other {# months}} ago"},
        {7 * 86400, "{n, plural, one {# week} other {# weeks}} ago"},
        {86400, "{n, plural, one {# day} other {# days}} ago"},
        {3600, "{n, plural, one {# hour} other {# hours}} ago"},
        {60, "{n, plural, one {# minute} other {# minutes}} ago"},
        {1, "{n, plural, one {# second} other {# seconds}} ago"},
    }};
    const double elapsed = now - date;
    // The negated comparison sends times ahead of `now` (negative elapsed) and a NaN elapsed to
    // "just now", as well as anything under 45 seconds.
    if (!(elapsed >= 45)) return "just now";
    // Elapsed is at least 45 here and the last unit is 1 second, so find_if always finds a unit
    // before the end. 90 s picks minutes and floors 1.5 to give "1 minute ago"; 50 s gives "50
    // seconds ago"; 8 days gives "1 week ago".
    const Unit& unit = *std::find_if(units.begin(), units.end(), [&](const Unit& u) { return elapsed >= u.seconds; });
    return words::count(unit.pattern, static_cast<long long>(std::floor(elapsed / unit.seconds)));
}

std::string statusText(const PairListing& listing, Timestamp now)
{
    const auto ago = [now](Timestamp date) { return QString::fromStdString(agoText(date, now)); };
    std::string text = utf8(PairStatus::text(listing.state.status, ago));
    // The error is dereferenced without a check, so a listing that needs attention must carry an
    // error message.
    if (listing.state.status.kind == PairStatus::Kind::needsAttention)
        text += " \u00B7 " + displayPath(utf8(*listing.state.error));
    return text;
}

std::string pairsText(const std::vector<PairListing>& pairs, Timestamp now)
{
    // A first pass finds the widest name and folders text so that every row lines up; names are
    // measured as they will be displayed.
    std::size_t nameWidth = 0, foldersWidth = 0;
    for (const PairListing& listing : pairs) {
        nameWidth = std::max(nameWidth, displayWidth(displayPath(utf8(listing.pair.name))));
        foldersWidth = std::max(foldersWidth, displayWidth(foldersText(listing.pair)));
    }
    std::string out;
    for (const PairListing& listing : pairs) {
        out += padded(displayPath(utf8(listing.pair.name)), nameWidth) + "  ";
        // The mode column has a fixed width of 6 rather than one measured from the pairs.
        out += padded(std::string(toText(listing.pair.mode)), 6) + "  ";
        out += padded(foldersText(listing.pair), foldersWidth) + "  ";
        out += statusText(listing, now) + "\n";
    }
    return out;
}

nlohmann::ordered_json listingDocument(const PairListing& listing)
{
    // A listing gives the number of runs in place of the history.
    nlohmann::ordered_json document = pairDocument(listing.pair);
    // The full history is dropped here and only its length is added at the end as "runs".
    document.erase("history");
    const PairSummary& state = listing.state;
    document["state"] = stateWord(state.status.kind);
    if (const auto& plan = state.plan) {
        document["changes"] = plan->changes;
        document["counts"] = {{"add", plan->add}, {"update", plan->update}, {"remove", plan->remove}, {"conflict", plan->conflict}};
        document["removing"] = removingDocument(plan->removing);
        document["bytes"] = plan->bytes;
        document["unlisted"] = plan->unlisted;
    } else {
        // Without a plan, the five plan keys are still written as null, so every listing carries
        // the same keys.
        for (const char* key : {"changes", "counts", "removing", "bytes", "unlisted"}) document[key] = nullptr;
    }
    document["progress"] = state.progress ? nlohmann::ordered_json{{"completed", state.progress->completed},
                                                                   {"total", state.progress->total}}
                                          : nlohmann::ordered_json();
    document["error"] = textOrNull(state.error);
    // A held-back value is written as is; none gives null.
    document["heldBack"] = state.heldBack ? nlohmann::ordered_json(*state.heldBack) : nlohmann::ordered_json();
    document["runs"] = listing.pair.history.size();
    return document;
}

std::string pairsJson(const std::vector<PairListing>& pairs)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PairListing& listing : pairs) list.push_back(listingDocument(listing));
    return dumpJson({{"format", jsonFormat}, {"pairs", std::move(list)}});
}

std::string pairShowText(const SyncPair& pair)
{
    std::string excludes;
    // Exclude patterns are joined by two spaces, with none before the first.
    for (const QString& pattern : pair.excludes) excludes += (excludes.empty() ? "" : "  ") + displayPath(utf8(pattern));
    std::string out = displayPath(utf8(pair.name)) + "  (" + utf8(idText(pair.id)) + ")\n";
    out += "  mode      " + std::string(toText(pair.mode)) + "\n";
    out += "  left      " + folderText(pair.leftPath) + "\n";
    out += "  right     " + folderText(pair.rightPath) + "\n";
    out += "  excludes  " + (excludes.empty() ? std::string("(none)") : excludes) + "\n";
    // The trash line explains the setting in words, since "on" or "off" alone does not say what
    // happens to removed items.
    out += "  trash     " + yesNo(pair.useTrash) + (pair.useTrash ? " (removed items go to the Trash)\n" : " (removed items are deleted at once)\n");
    out += "  watch     " + yesNo(pair.watch) + "\n";
    out += "  schedule  " + scheduleArgument(seconds(pair.schedule)) + "\n";
    out += "  last sync " + (pair.lastSync ? localTimeText(*pair.lastSync) : std::string("never")) + "\n";
    // A pair with no runs ends here with one line in place of the history heading and rows.
    if (pair.history.empty()) return out + "history: no runs yet\n";
    out += "history, newest first:\n";
    // Runs are printed in the order the history holds them, each with its trigger padded to 8
    // columns.
    for (const RunRecord& record : pair.history)
        out += "  " + localTimeText(record.date) + "  " + padded(displayPath(utf8(record.trigger)), 8) + "  " + recordText(record) + "\n";
    return out;
}

std::string pairShowJson(const SyncPair& pair)
{
    return dumpJson({{"format", jsonFormat}, {"pair", pairDocument(pair)}});
}

std::string recordText(const RunRecord& record)
{
    // A run whose itemCount() is zero takes the short form and skips the counts and the failure
    // note.
    if (record.itemCount() == 0) return "Even \u00B7 nothing to change";
    std::string text = words::format("Added {added} \u00B7 Updated {updated} \u00B7 Removed {removed} \u00B7 Conflicts "
                                     "{conflicts} \u00B7 {bytes} copied",
                                     {{"added", record.added},
                                      {"updated", record.updated},
                                      {"removed", record.removed},
                                      {"conflicts", record.conflicts},
                                      {"bytes", formatBytes(record.bytes)}});
    // The failure note is added only when some item failed, and it names only the first message,
    // when one was recorded.
    if (record.failures > 0) {
        text += " \u00B7 " + words::count("{n, plural, one {# item} other {# items}} couldn't be synced", record.failures);
        if (record.message) text += ", the first: " + displayPath(utf8(*record.message));
    }
    return text;
}

std::string resultText(const SyncResult& result)
{
    // A record takes precedence; without one the error is shown, and with neither the sync is
    // reported as stopped.
    if (result.record) return recordText(*result.record);
    return result.error ? displayPath(utf8(*result.error)) : "Sync stopped.";
}

std::string resultLine(const SyncResult& result, const QString& pairName, const std::string& time)
{
    return time + "  " + displayPath(utf8(pairName)) + "  " + displayPath(utf8(result.trigger)) + "  " +
           resultText(result) + "\n";
}

std::string resultJson(const SyncResult& result, const QString& pairName)
{
    // Absent record and error become null, so every result document has the same keys on one line.
    return dumpJson({{"format", jsonFormat},
                     {"pair", utf8(idText(result.pairId))},
                     {"name", jsonText(utf8(pairName))},
                     {"trigger", jsonText(utf8(result.trigger))},
                     {"record", result.record ? recordDocument(*result.record) : nlohmann::ordered_json()},
                     {"error", textOrNull(result.error)},
                     {"heldBack", result.heldBack}});
}

std::string localTimeText(Timestamp time)
{
    const auto msecs = static_cast<qint64>(std::llround(time * 1000.0));
    // No time zone is given, so the conversion uses local time, unlike isoDate, which asks for
    // UTC.
    return utf8(QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace kolvar::cli
