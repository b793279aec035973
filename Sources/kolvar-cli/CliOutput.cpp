#include "CliOutput.h"

#include <algorithm>
#include <cstdio>

#include "FileSystem/Paths.h"

namespace kolvar::cli {

namespace {

std::string hexEscape(const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    while (!text.empty()) {
        const std::size_t length = paths::utf8SequenceLength(text);
        if (length == 0) {
            out += hexEscape("\\u%04x", 0xDC00u + static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        const char c = text[0];
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += hexEscape("\\u%04x", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

std::string displayPath(std::string_view path)
{
    std::string out;
    while (!path.empty()) {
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
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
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

std::string planText(const SyncPlan& plan)
{
    std::string out;
    for (const Change& change : plan.changes) {
        char head[32];
        std::snprintf(head, sizeof head, "%-8s %-5s  ", std::string(toText(change.kind)).c_str(),
                      std::string(toText(change.target)).c_str());
        out += head;
        out += displayPath(change.path);
        if (change.isDirectory) out += "/";
        else if (change.kind != Change::Kind::remove) out += "  " + formatBytes(change.bytes);
        out += '\n';
    }
    char summary[200];
    std::snprintf(summary, sizeof summary, "%zu changes: %zu to add, %zu to update, %zu to remove, %zu conflicts; %s to copy\n",
                  plan.changes.size(), plan.count(Change::Kind::add), plan.count(Change::Kind::update),
                  plan.count(Change::Kind::remove), plan.count(Change::Kind::conflict), formatBytes(plan.totalBytes()).c_str());
    out += summary;
    return out;
}

std::string planJson(const SyncPlan& plan)
{
    std::string out = "{\"changes\":[";
    bool first = true;
    for (const Change& change : plan.changes) {
        if (!first) out += ',';
        first = false;
        out += "{\"kind\":\"" + std::string(toText(change.kind)) + "\",\"path\":" + jsonString(change.path) +
               ",\"target\":\"" + std::string(toText(change.target)) + "\",\"isDirectory\":" +
               (change.isDirectory ? "true" : "false") + ",\"bytes\":" + std::to_string(change.bytes) + "}";
    }
    out += "],\"leftEntries\":" + std::to_string(plan.leftTree.size()) +
           ",\"rightEntries\":" + std::to_string(plan.rightTree.size()) + "}\n";
    return out;
}

std::string outcomeText(const SyncOutcome& outcome)
{
    std::string out = "Added " + std::to_string(outcome.added) + " · Updated " + std::to_string(outcome.updated) +
                      " · Removed " + std::to_string(outcome.removed) + " · Conflicts " +
                      std::to_string(outcome.conflicts) + " · " + formatBytes(outcome.bytes) + " copied\n";
    for (const SyncFailure& failure : outcome.failures)
        out += "failed: " + displayPath(failure.path) + ": " + failure.message + "\n";
    return out;
}

std::string outcomeJson(const SyncOutcome& outcome)
{
    std::string out = "{\"added\":" + std::to_string(outcome.added) + ",\"updated\":" + std::to_string(outcome.updated) +
                      ",\"removed\":" + std::to_string(outcome.removed) + ",\"conflicts\":" +
                      std::to_string(outcome.conflicts) + ",\"bytes\":" + std::to_string(outcome.bytes) + ",\"failures\":[";
    bool first = true;
    for (const SyncFailure& failure : outcome.failures) {
        if (!first) out += ',';
        first = false;
        out += "{\"path\":" + jsonString(failure.path) + ",\"message\":" + jsonString(failure.message) + "}";
    }
    out += "]}\n";
    return out;
}

std::string progressLine(const SyncProgress& progress, int width)
{
    const double fraction = std::clamp(progress.fraction(), 0.0, 1.0);
    const int barWidth = std::max(10, std::min(40, width - 30));
    const int filled = static_cast<int>(fraction * barWidth + 0.5);
    char counts[64];
    std::snprintf(counts, sizeof counts, " %3d%%  %d/%d  ", static_cast<int>(fraction * 100), progress.completed, progress.total);
    std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), ' ') + "]" + counts;
    std::string path = displayPath(progress.currentPath);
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
