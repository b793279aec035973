/*
 * Turns a Tree into the compact JSON baseline text and back. encode sorts pointers to the entries
 * by path, then writes each entry: the key goes through appendJsonString, the double seconds
 * through appendNumber, and the integers straight through std::to_chars. decode parses the whole
 * text with simdjson's DOM parser and checks the type of every field, returning no tree at the
 * first bad entry. encodeKey and decodeKey sit between the two: a path that is not valid UTF-8
 * becomes a key that starts with a NUL byte and uses percent escapes, and decode turns every key
 * back into its path bytes.
 */
#include "Executor/BaselineFile.h"

#include <algorithm>
#include <charconv>
#include <vector>
#include <cstdio>
#include <simdjson.h>

#include "FileSystem/Paths.h"
#include "Models/Timestamp.h"

namespace kolvar {

namespace {

// Writes text as a quoted JSON string. Bytes of 0x80 and above pass through unchanged, so the
// output is valid JSON only when text is valid UTF-8 already.
void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // Most paths need no escape at all: they are copied in runs, and only
    // the characters JSON cannot hold as they are get written one by one.
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        // Everything from space upward except quote and backslash stays in the current run, UTF-8
        // lead and continuation bytes included.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        // Flushes the run that ends before this byte; the next run starts just after it.
        out.append(text.substr(runStart, index - runStart));
        runStart = index + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
        }
    }
    // The tail after the last escaped byte, or the whole text when nothing was escaped.
    out.append(text.substr(runStart));
    out += '"';
}

// 32 bytes are more than the longest shortest-form text of a double.
void appendNumber(std::string& out, double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest text that reads back exactly
    out.append(buffer, result.ptr);
}

}  // namespace

// A valid UTF-8 path is returned as it stands. Any other path gets one NUL byte, then each
// sequence of nonzero length copied as it is, and each '%' or byte of length 0 written as %XX: a
// '%' becomes %25.
std::string BaselineFile::encodeKey(std::string_view path)
{
    if (paths::isValidUtf8(path)) return std::string(path);
    // The NUL marker: decodeKey treats a key as encoded only when it starts with this byte.
    std::string key(1, '\0');
    while (!path.empty()) {
        const std::size_t length = paths::utf8SequenceLength(path);
        if (length > 0 && path[0] != '%') {
            key.append(path.substr(0, length));
            path.remove_prefix(length);
            continue;
        }
        // Four bytes hold '%', two hex digits and the terminator.
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(path[0]));
        key += escape;
        path.remove_prefix(1);
    }
    return key;
}

std::optional<std::string> BaselineFile::decodeKey(std::string_view key)
{
    // An empty key, or one without the marker, is a plain path and comes back unchanged.
    if (key.empty() || key[0] != '\0') return std::string(key);
    key.remove_prefix(1);
    std::string path;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] != '%') {
            path += key[i];
            continue;
        }
        unsigned int byte = 0;
        // A '%' needs two more characters. After the marker, "a%4" has i=1 and 3 >= 3, so the key
        // is refused.
        if (i + 2 >= key.size()) return std::nullopt;
        // from_chars must consume exactly both digits; it accepts either case, so %ff and %FF give
        // the same byte.
        auto result = std::from_chars(key.data() + i + 1, key.data() + i + 3, byte, 16);
        if (result.ptr != key.data() + i + 3) return std::nullopt;
        path += static_cast<char>(byte);
        // i now points at the second digit; the loop's increment steps past it.
        i += 2;
    }
    return path;
}

// Collects pointers into the tree and passes them to the vector overload, which sorts and writes
// them.
std::string BaselineFile::encode(const Tree& tree)
{
    std::vector<const Item*> items;
    items.reserve(tree.size());
    for (const auto& item : tree) items.push_back(&item);
    return encode(std::move(items));
}

std::string BaselineFile::encode(std::vector<const Item*> items)
{
    // In path order, so that the same tree always gives the same bytes. The
    // paths' texts are copied side by side and sorted beside their items:
    // comparing them then reads neither an item nor texts spread all over
    // the heap.
    std::size_t length = 0;
    // The total path length, so that texts is allocated only once and the string_views into it
    // stay valid.
    for (const Item* item : items) length += item->first.size();
    std::string texts;
    texts.reserve(length);
    std::vector<std::pair<std::string_view, const FileEntry*>> sorted;
    sorted.reserve(items.size());
    for (const Item* item : items) {
        // No reallocation moves the texts: their whole length is reserved.
        sorted.emplace_back(std::string_view(texts.data() + texts.size(), item->first.size()), &item->second);
        texts += item->first;
    }
    // Frees the pointer vector; from here on sorted holds everything the loop needs.
    items = {};
    // A plain byte comparison of the string_views, which gives the byte order of the paths.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string out;
    // Reserves 80 bytes per entry plus the two braces; longer entries simply grow the string.
    out.reserve(sorted.size() * 80 + 2);
    out += '{';
    bool first = true;
    for (const auto& [path, entry] : sorted) {
        if (!first) out += ',';
        first = false;
        if (paths::isValidUtf8(path)) appendJsonString(out, path);
        else appendJsonString(out, encodeKey(path));
        out += ":{\"size\":";
        // 24 bytes hold any 64-bit integer in decimal, sign included.
        char number[24];
        out.append(number, std::to_chars(number, number + sizeof number, entry->size).ptr);
        out += ",\"modified\":";
        appendNumber(out, toReferenceSeconds(secondsOf(entry->modified)));
        out += ",\"modifiedNs\":";
        out.append(number, std::to_chars(number, number + sizeof number, nanosecondsOf(entry->modified)).ptr);
        out += ",\"permissions\":";
        out.append(number, std::to_chars(number, number + sizeof number, entry->permissions).ptr);
        out += entry->isDirectory ? ",\"isDirectory\":true}" : ",\"isDirectory\":false}";
    }
    out += '}';
    return out;
}

// Throws away the precision, for callers that want only the tree.
std::optional<Tree> BaselineFile::decode(std::string_view text)
{
    TimeTolerance precision;
    return decode(text, precision);
}

std::optional<Tree> BaselineFile::decode(std::string_view text, TimeTolerance& precision)
{
    // Stays zero unless some entry lacks "modifiedNs"; a single such entry sets secondsPrecision
    // for the whole tree.
    precision = TimeTolerance::zero();
    // Baselines of large trees run to tens of megabytes; simdjson reads them
    // several times faster than a DOM of nlohmann values.
    simdjson::dom::parser parser;
    // simdjson needs padding after the input, so the text is copied into a padded_string.
    const simdjson::padded_string padded(text);
    simdjson::dom::object document;
    // A parse error, or a top level that is not an object, gives no tree.
    if (parser.parse(padded).get_object().get(document)) return std::nullopt;
    Tree tree;
    tree.reserve(document.size());
    // One bad entry rejects the whole file; the entry is not just dropped.
    for (auto [key, value] : document) {
        simdjson::dom::object entry;
        std::int64_t size = 0;
        double seconds = 0;
        std::int64_t nanoseconds = 0;
        std::uint64_t permissions = 0;
        bool isDirectory = false;
        if (value.get_object().get(entry)) return std::nullopt;
        if (entry["size"].get_int64().get(size)) return std::nullopt;
        if (entry["modified"].get_double().get(seconds)) return std::nullopt;
        if (entry["isDirectory"].get_bool().get(isDirectory)) return std::nullopt;
        FileTime modified;
        // A missing modifiedNs falls back to the double. One that is present but of the wrong type
        // is an error, not a fallback.
        if (const auto exact = entry["modifiedNs"]; exact.error() == simdjson::NO_SUCH_FIELD) {
            modified = fileTimeFromSeconds(fromReferenceSeconds(seconds));
            precision = secondsPrecision;
        } else if (exact.get_int64().get(nanoseconds)) {
            return std::nullopt;
        } else {
            modified = fileTimeFromNanoseconds(nanoseconds);
        }
        // Missing permissions stay 0. Present ones must be an unsigned integer no larger than
        // 07777.
        if (const auto bits = entry["permissions"]; bits.error() != simdjson::NO_SUCH_FIELD) {
            if (bits.get_uint64().get(permissions) || permissions > 07777) return std::nullopt;
        }
        auto path = decodeKey(key);
        // A key that will not decode, or one that decodes to an empty path, rejects the file.
        if (!path || path->empty()) return std::nullopt;
        // Two keys can give the same path, such as "a" and NUL followed by "a"; the one read later
        // wins.
        tree.insert_or_assign(std::move(*path), FileEntry{size, modified, isDirectory, static_cast<std::uint16_t>(permissions)});
    }
    return tree;
}

}  // namespace kolvar
