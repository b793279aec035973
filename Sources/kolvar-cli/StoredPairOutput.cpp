#include "StoredPairOutput.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

#include "CliOutput.h"
#include "FileSystem/Paths.h"
#include "PairStatus.h"
#include "PairStore.h"

namespace kolvar::cli {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Columns are counted in characters (code points), not bytes.
std::size_t displayWidth(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width)
{
    return text + std::string(width - std::min(width, displayWidth(text)), ' ');
}

std::string folderText(const std::optional<QString>& path)
{
    return path ? displayPath(paths::abbreviateHome(utf8(*path))) : "(none)";
}

std::string foldersText(const SyncPair& pair)
{
    const char* arrow = pair.mode == SyncMode::twoWay ? " \u2194 " : " \u2192 ";
    return folderText(pair.leftPath) + arrow + folderText(pair.rightPath);
}

std::string jsonOrNull(const std::optional<QString>& text) { return text ? jsonString(utf8(*text)) : "null"; }

std::string isoDate(Timestamp time)
{
    const auto msecs = static_cast<qint64>(std::llround(time * 1000.0));
    return utf8(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs));
}

std::string recordJson(const RunRecord& record)
{
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", record.duration);
    return "{\"date\":\"" + isoDate(record.date) + "\",\"added\":" + std::to_string(record.added) +
           ",\"updated\":" + std::to_string(record.updated) + ",\"removed\":" + std::to_string(record.removed) +
           ",\"conflicts\":" + std::to_string(record.conflicts) + ",\"failures\":" + std::to_string(record.failures) +
           ",\"bytes\":" + std::to_string(record.bytes) + ",\"duration\":" + duration +
           ",\"message\":" + jsonOrNull(record.message) + "}";
}

}  // namespace

std::string agoText(Timestamp date, Timestamp now)
{
    struct Unit {
        double seconds;
        const char* name;
    };
    // Largest first; months and years are calendar averages.
    static constexpr std::array<Unit, 7> units{{
        {365.2425 * 86400, "year"},
        {30.436875 * 86400, "month"},
        {7 * 86400, "week"},
        {86400, "day"},
        {3600, "hour"},
        {60, "minute"},
        {1, "second"},
    }};
    const double elapsed = now - date;
    if (!(elapsed >= 45)) return "just now";
    const Unit& unit = *std::find_if(units.begin(), units.end(), [&](const Unit& u) { return elapsed >= u.seconds; });
    const auto count = static_cast<long long>(std::floor(elapsed / unit.seconds));
    return std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s") + " ago";
}

std::string statusText(const PairListing& listing, Timestamp now)
{
    const auto ago = [now](Timestamp date) { return QString::fromStdString(agoText(date, now)); };
    std::string text = utf8(PairStatus::text(listing.pair, listing.state, ago));
    if (PairStatus::kind(listing.pair, listing.state) == PairStatus::Kind::needsAttention)
        text += " \u00B7 " + displayPath(utf8(*listing.state.error));
    return text;
}

std::string pairsText(const std::vector<PairListing>& pairs, Timestamp now)
{
    std::size_t nameWidth = 0, foldersWidth = 0;
    for (const PairListing& listing : pairs) {
        nameWidth = std::max(nameWidth, displayWidth(displayPath(utf8(listing.pair.name))));
        foldersWidth = std::max(foldersWidth, displayWidth(foldersText(listing.pair)));
    }
    std::string out;
    for (const PairListing& listing : pairs) {
        out += padded(displayPath(utf8(listing.pair.name)), nameWidth) + "  ";
        out += padded(std::string(toText(listing.pair.mode)), 6) + "  ";
        out += padded(foldersText(listing.pair), foldersWidth) + "  ";
        out += statusText(listing, now) + "\n";
    }
    return out;
}

std::string pairsJson(const std::vector<PairListing>& pairs, Timestamp now)
{
    std::string out = "[";
    for (const PairListing& listing : pairs) {
        const SyncPair& pair = listing.pair;
        if (out.size() > 1) out += ',';
        out += "{\"id\":\"" + utf8(idText(pair.id)) + "\",\"name\":" + jsonString(utf8(pair.name)) + ",\"mode\":\"" +
               std::string(toText(pair.mode)) + "\",\"leftPath\":" + jsonOrNull(pair.leftPath) +
               ",\"rightPath\":" + jsonOrNull(pair.rightPath) + ",\"status\":" +
               jsonString(utf8(PairStatus::text(pair, listing.state, [now](Timestamp date) {
                   return QString::fromStdString(agoText(date, now));
               }))) +
               ",\"error\":" + jsonOrNull(listing.state.error) +
               ",\"lastSync\":" + (pair.lastSync ? "\"" + isoDate(*pair.lastSync) + "\"" : "null") + "}";
    }
    return out + "]\n";
}

std::string recordText(const RunRecord& record)
{
    if (record.itemCount() == 0) return "Even \u00B7 nothing to change";
    std::string text = "Added " + std::to_string(record.added) + " \u00B7 Updated " + std::to_string(record.updated) +
                       " \u00B7 Removed " + std::to_string(record.removed) + " \u00B7 Conflicts " +
                       std::to_string(record.conflicts) + " \u00B7 " + formatBytes(record.bytes) + " copied";
    if (record.failures > 0) {
        text += " \u00B7 " + std::to_string(record.failures) + " items couldn't be synced";
        if (record.message) text += ", the first: " + displayPath(utf8(*record.message));
    }
    return text;
}

std::string resultText(const SyncResult& result)
{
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
    return "{\"pair\":\"" + utf8(idText(result.pairId)) + "\",\"name\":" + jsonString(utf8(pairName)) +
           ",\"trigger\":" + jsonString(utf8(result.trigger)) +
           ",\"record\":" + (result.record ? recordJson(*result.record) : "null") + ",\"error\":" + jsonOrNull(result.error) +
           ",\"heldBack\":" + (result.heldBack ? "true" : "false") + "}\n";
}

std::string localTimeText(Timestamp time)
{
    const auto msecs = static_cast<qint64>(std::llround(time * 1000.0));
    return utf8(QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace kolvar::cli
